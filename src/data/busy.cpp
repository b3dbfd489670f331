/*
 * Calls do not nest: the first SetBusy(false) clears the state, however many calls set it. Without
 * an application object the event pass is skipped.
 */
#include "data/busy.h"

#include <QCoreApplication>

bool Busy = false;

namespace {
std::function<void(bool)> g_cursorHook;
}

void SetBusyCursorHook(std::function<void(bool busy)> hook) { g_cursorHook = std::move(hook); }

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
