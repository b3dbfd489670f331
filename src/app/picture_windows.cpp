/*
 * Goes through the windows that bear the picture title, passes over its own, and restores the
 * first that reports the page on view.
 */
#include "app/picture_windows.h"

#include "app/instance_messages.h"
#include "components/main_window.h"
#include "app/standard_window.h"

bool TPictureWindows::BringPageToFront(const std::string& page)
{
    const TWindowHandle own = WindowHandleOf(m_window.WindowWidget());
    for (const TWindowHandle window : FindWindowsByTitle(PictureWindowTitle())) {
        if (window == own || !m_messages.AskPageOnView(window, page)) continue;
        RestoreWindow(window);
        return true;
    }
    return false;
}
