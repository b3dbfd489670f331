#include "app/picture_windows.h"

#include "app/instance_messages.h"
#include "app/main_form.h"
#include "app/standard_window.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// How long a picture window has to answer, in steps.
constexpr int kReplySteps = 10;
constexpr int kReplyStepMs = 50;

} // namespace

bool TPictureWindows::BringPageToFront(const std::string& page)
{
    const TWindowHandle own = WindowHandleOf(&m_form);
    const RInstanceRecord query = PageRecord(kRecordIsPageOnView, page);
    for (const TWindowHandle window : FindWindowsByTitle(PictureWindowTitle())) {
        if (window == own) continue;
        m_form.ReplyArrived = false;
        m_form.ReplyYes = false;
        SendCopyData(window, query, own);
        // The reply is sent back while the send waits; one that is posted instead comes in here.
        for (int step = 0; step < kReplySteps && !m_form.ReplyArrived; ++step) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!m_form.ReplyArrived) QThread::msleep(kReplyStepMs);
        }
        if (m_form.ReplyArrived && m_form.ReplyYes) {
            RestoreWindow(window);
            return true;
        }
    }
    return false;
}

void BuildPictureWindows(IMainWindow& window, TComponents& components)
{
    if (auto* form = dynamic_cast<TMainForm*>(&window)) components.PictureWindows = std::make_unique<TPictureWindows>(*form);
}
