// The main window's closing: the other windows of the manual asked to close, the closing effect
// on the window's outline, and what the end of the program stores and releases.

#include "app/main_form.h"

#include "app/main_form_shared.h"
#include "data/busy.h"
#include "data/paths.h"
#include "media/window_fade.h"
#include "platform/fonts.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include <set>

namespace {

// The windows of the manual that the shutdown closes, and whether every one of that title goes.
struct RClosedTitle {
    std::string title;
    bool all;
};

std::vector<RClosedTitle> ClosedTitles()
{
    const std::string manual = "Руководство по ремонту и эксплуатации автомобиля"_w;
    return {
        {"Помощь"_w, false},
        {"Тезаурус"_w, false},
        {"Электросхема"_w, true},
        {"Help System: " + manual, true},
        {"Справка: "_w + manual, true},
        {"Help Topics: " + manual, true},
        {manual, true},
    };
}

constexpr int kCloseRetryMs = 20;

} // namespace

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_auxMode) {
        event->accept();
        return;
    }
    event->ignore();
    if (Busy && !m_closing) {
        // A page scan lets events through while it runs: it is stopped first, and the window closes
        // once the loop has left and the busy state is over.
        if (m_components.TextSearch) m_components.TextSearch->SetIdle(true);
        QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
        return;
    }
    if (!m_closing) StartClosing();
    if (m_clipTimer) m_clipTimer->stop();
    if (m_components.CarClip) m_components.CarClip->ReleasePlayer();
}

void TMainForm::StartClosing()
{
    m_closing = true;
    const TWindowHandle own = WindowHandleOf(this);
    for (const auto& [title, all] : ClosedTitles()) {
        // A window that does not close when asked is asked once; the walk always ends.
        std::set<TWindowHandle> asked;
        TWindowHandle handle = 0;
        while (FindWindowByTitle(title, handle) && handle != own && asked.insert(handle).second) {
            CloseWindow(handle);
            if (!all) break;
        }
    }
    if (m_components.About) m_components.About->CloseAbout();
    if (m_components.Dialog && m_components.Dialog->Visible()) m_components.Dialog->CloseDialog();
    if (!m_auxMode) {
        std::set<TWindowHandle> asked;
        TWindowHandle handle = 0;
        while (FindWindowByTitle("Увеличенная картинка"_w, handle) && handle != own && asked.insert(handle).second)
            CloseWindow(handle);
    }
    m_closeA = 0;
    m_closeB = 0;
    m_effectTimer = std::make_unique<TSuperTimer>(this);
    m_effectTimer->SetInterval(2);
    m_effectTimer->SetOnTimer([this](TSuperTimer*) { ClosingTick(); });
    m_effectTimer->SetEnabled(true);
}

void TMainForm::ClosingTick()
{
    TClosingOutline closing{m_closeA, m_closeB};
    RWindowOutline outline;
    const bool more = closing.Step(width(), height(), outline);
    m_closeA = closing.a;
    m_closeB = closing.b;
    if (more) {
        SetOutline(RegionOf(outline));
        return;
    }
    m_effectTimer->SetEnabled(false);
    m_components.CarClip.reset();
    EndProgram();
}

void TMainForm::EndProgram()
{
    if (m_ended) return;
    m_ended = true;
    hide();
    const auto& buttons = m_desc.Buttons(m_curScreen);
    if (m_exitButton >= 0 && static_cast<std::size_t>(m_exitButton) < buttons.size() && HasSound(buttons[m_exitButton].wav) && WavOn())
        PlayExitSound(ExeDir + buttons[m_exitButton].wav);
    if (BGSoundOn() && m_components.Media) m_components.Media->StopBGMusic();
    for (const auto& font : m_fonts) RemoveFontFile(font);
    m_fonts.clear();
    m_pathInput.reset(); // keeps the folders typed into it
    if (!m_auxMode) StoreSwitchStates();
    QApplication::quit();
}
