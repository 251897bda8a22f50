// The desktop window on the offscreen platform with the fake platform: the
// bar started as the program does, a few folders in the fake file system,
// the window shown as the desktop switch shows it.
#pragma once

#include "desktop/QuickDesktop.h"
#include "fakes/BarHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace zem::test {

inline QStringList ItemTexts(const ListView& view) {
    QStringList out;
    for (int i = 1; i <= view.ItemCount(); ++i) out << view.Item(i).text;
    return out;
}

// The colour of a picture at a point, as an RGB value.
inline QRgb PixelOf(const QPixmap& pm, QPoint p = QPoint(5, 5)) {
    return pm.toImage().pixel(p) & 0xFFFFFF;
}

// A user's click and double click at a point of a widget, the mouse moved
// there first.
inline void ClickAt(QWidget* w, QPoint p) {
    test::Hover(w, p);
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
}
inline void DoubleClickAt(QWidget* w, QPoint p) {
    test::Hover(w, p);
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

class DesktopTest : public BarTest {
public:
    void SetUp() override {
        StartBar(0);
        shell.icons.byExtension = {{"TXT", FakeIcons::Solid(Qt::red)},
                                   {"EXE", FakeIcons::Solid(Qt::blue)},
                                   {"DOC", FakeIcons::Solid(Qt::green)}};
    }
    // Loads and shows the desktop window as the switch does.
    QuickDesktop& Open() {
        QuickDesktop& d = shell.forms.Get<QuickDesktop>();
        d.Show();
        desk = &d;
        return d;
    }
    void SetDesktopPath(const QString& path) { shell.registry.PutString("DesktopPath", path); }

    // The user's choice of a pattern from the filter box's list.
    void ChoosePattern(const QString& pattern) {
        const int i = int(DesktopPatterns().indexOf(pattern));
        ASSERT_GE(i, 0) << pattern.toStdString();
        Q_EMIT static_cast<QComboBox*>(desk->cboExtension.Widget())->activated(i);
    }
    // The row of a folder box entry by its text.
    int DirRow(const QString& text) {
        QListWidget* list = desk->DesktopDir.ListWidget();
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->text() == text) return r;
        ADD_FAILURE() << "no folder entry " << text.toStdString();
        return 0;
    }
    void ClickDirEntry(const QString& text) {
        QListWidget* list = desk->DesktopDir.ListWidget();
        const QRect r = list->visualItemRect(list->item(DirRow(text)));
        test::Hover(list->viewport(), r.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    void DoubleClickDirEntry(const QString& text) {
        QListWidget* list = desk->DesktopDir.ListWidget();
        const QPoint p = list->visualItemRect(list->item(DirRow(text))).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, p);
    }
    // The mouse onto an item of the icon view (its picture).
    void HoverItem(int index) {
        test::Hover(desk->Desktopfile.Viewport(), desk->Desktopfile.PictureRect(index).center());
    }
    void ClickView(QPoint p) { ClickAt(desk->Desktopfile.Viewport(), p); }
    void DoubleClickView(QPoint p) { DoubleClickAt(desk->Desktopfile.Viewport(), p); }
    // A point of the background: left of the six icons' labels and below them.
    void DoubleClickBackground() {
        const QPoint p(4, 500);
        QWidget* c = desk->Client();
        QTest::mouseClick(c, Qt::LeftButton, {}, p);
        QTest::mousePress(c, Qt::LeftButton, {}, p);
        QTest::mouseDClick(c, Qt::LeftButton, {}, p);
        QTest::mouseRelease(c, Qt::LeftButton, {}, p);
    }

    QuickDesktop* desk = nullptr;
};

}  // namespace zem::test
