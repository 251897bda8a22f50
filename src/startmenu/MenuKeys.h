// Keyboard reach of the start menu and its submenus: what a key does and
// where the highlight goes. Rows count from the top of a column as it
// stands on the screen; -1 is no row (nothing highlighted yet).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zem {

enum class MenuKey { None, Up, Down, Home, End, Activate, Right, Left, Escape };

// Up, Down, Home, End; Enter and Space activate; Right enters a submenu,
// Left and Escape step back. Any other key code gives None.
MenuKey MenuKeyOf(int keyCode);

// The items in the order they stand, top first, as indices into tops (the
// items' Top values); equal tops keep their index order.
std::vector<int> ItemsTopDown(const std::vector<float>& tops);

// The row after a move among `rows` rows: the first Down highlights the top
// row and the first Up the bottom one; Up and Down wrap around; Home and End
// go to the ends. Other keys leave the row as it is.
int NextRow(int row, MenuKey key, int rows);

// The first-letter rule: the next row after `row`, wrapping, whose caption
// starts with the letter (ignoring case and leading blanks); with the row
// itself the only match it stays; -1 when no caption starts with it.
int RowOfLetter(const QStringList& captions, int row, QChar letter);

}  // namespace zem
