// What the shell used while it started and holds nothing any more goes back
// to the system once the bar runs: the free pages of the C library's heap,
// and the pages of the main thread's stack below the caller. The start runs
// deep (the loader, Qt's own start, the first forms); the event loop runs
// shallow, and what lies below it on the stack is dead by definition. A call
// that goes that deep again gets fresh zero pages, as on its first time.
#pragma once

#include <cstddef>

namespace zem {

// Gives back the main thread's stack pages below the caller, but for a
// margin for the calls made from there. Returns the bytes given back; 0 when
// called on another thread or when the stack cannot be found.
std::size_t ReleaseStackBelowCaller();

// The heap's free pages (malloc_trim) and the stack below the caller.
void TrimAfterStart();

}  // namespace zem
