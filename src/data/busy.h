#pragma once

// The busy state of a long operation: while Busy is set the command dispatcher drops every
// command, and the pointer shows the hourglass.

#include <functional>

extern bool Busy;

// Entering sets the cursor first and then the flag. Leaving first lets the waiting events through,
// so clicks made during the operation still meet Busy and are dropped, then clears both.
void SetBusy(bool flag);

// What shows and hides the hourglass; the main window installs it. Without one, only the flag
// changes.
std::function<void(bool busy)> SetBusyCursorHook(std::function<void(bool busy)> hook);
