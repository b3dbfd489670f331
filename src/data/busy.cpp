/*
 * Leaving without a QCoreApplication skips the event pass and just clears the cursor and the flag.
 */
#include "data/busy.h"

#include <QCoreApplication>

#include <utility>

bool Busy = false;

namespace {
std::function<void(bool)> g_cursorHook;
}

std::function<void(bool busy)> SetBusyCursorHook(std::function<void(bool busy)> hook)
{
    // The former hook goes back to the caller, who can reinstall it later.
    return std::exchange(g_cursorHook, std::move(hook));
}

void SetBusy(bool flag)
{
    if (flag) {
        if (g_cursorHook) g_cursorHook(true);
        Busy = true;
        return;
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (g_cursorHook) g_cursorHook(false);
    Busy = false;
}
