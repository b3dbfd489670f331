#include "app/picture_windows.h"

#include "app/instance_messages.h"
#include "app/main_form.h"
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

void BuildPictureWindows(IMainWindow& window, TComponents& components)
{
    if (auto* form = dynamic_cast<TMainForm*>(&window)) components.PictureWindows = std::make_unique<TPictureWindows>(window, form->Messages());
}
