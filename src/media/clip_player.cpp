/*
 * Ties one sound and video player to the window's clip areas and to the background music, so that
 * starting a clip turns the music off. PlayClip chooses what is to happen at the end, opens the
 * medium and plays it; the player's notification later brings ClipEnded, which carries that choice
 * out. CreateClipPlayer has to run first, since the clip commands do nothing without the player.
 * Player errors arrive as exceptions and are caught here, so a failed command does not reach the
 * caller as one.
 */
#include "media/clip_player.h"

#include "components/main_window.h"
#include "data/paths.h"
#include "data/text.h"
#include "platform/color_ref.h"
#include "platform/registry.h"

#include <QApplication>
#include <QMouseEvent>

#include <set>

namespace {

// One set for the whole process, shared by all media windows, so a format named in one is not
// named again in another.
std::set<std::string>& ReportedDecoders()
{
    static std::set<std::string> reported;
    return reported;
}

// The hourglass while a medium opens.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. Copying is deleted
    // because a copy would pop twice.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

TColorWinControl::TColorWinControl(IMainWindow& window, QWidget* parent, const QColor& color)
    : QWidget(parent), m_window(window)
{
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, color);
    setPalette(colors);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends moves only while a mouse button is held.
    setMouseTracking(true);
}

void TColorWinControl::mouseMoveEvent(QMouseEvent* event)
{
    // Over a clip no element of the window is lit.
    m_window.PassPointerMove(QPoint(-1, -1));
    // An accepted move is not passed on by Qt to the parent widget.
    event->accept();
}

TSound::TSound(QWidget* parent) : TMPlayer(parent) {}

TSound::~TSound()
{
    // Closing comes first because the video surface is a child of its area. Were the area deleted
    // while a video is open, the player would move the video to a window of its own. Areas already
    // deleted with their parent window read as null here, and deleting null does nothing.
    Close();
    for (const auto& area : Areas) delete area.data();
}

TMediaWindow::TMediaWindow(IMainWindow& window) : m_window(window)
{
    m_music = std::make_unique<TBGMusic>(nullptr, SettingsKey(), window.Description().DefPlayList);
    m_music->OnFailed = [this] { SetBGSound(false); };
    m_music->OnMissingDecoder = [this](const RMissingDecoder& missing) { ReportMissingDecoder(missing); };
}

TMediaWindow::~TMediaWindow()
{
    // The sound goes before the music, which its end handler uses.
    m_sound.reset();
    m_music.reset();
}

std::string TMediaWindow::SettingsKey() const { return ManualSettingsKey(m_window.Title()); }

void TMediaWindow::ForgetReportedDecoders() { ReportedDecoders().clear(); }

bool TMediaWindow::BGSound() const
{
    const IOptionsDialog* options = m_window.WindowComponents().Options.get();
    return options && options->BGSound();
}

void TMediaWindow::SetBGSound(bool on)
{
    if (IOptionsDialog* options = m_window.WindowComponents().Options.get()) options->SetBGSound(on);
}

void TMediaWindow::ReportMissingDecoder(const RMissingDecoder& missing)
{
    // The insertion fails for a format already in the set, so the status line shows each format
    // once.
    if (!ReportedDecoders().insert(missing.Format).second) return;
    m_window.ShowStatus("Нет декодера для формата "_w + missing.Format + ": установите пакет "_w + missing.Package);
}

void TMediaWindow::InstallCodecs()
{
    if (ICodecInstaller* codecs = m_window.WindowComponents().Codecs.get()) codecs->InstallXingMpeg();
}

void TMediaWindow::CreateClipPlayer(const TDynamicClipArray& clips)
{
    // Made even when there are no clips, because plain sounds need the player too.
    m_sound = std::make_unique<TSound>();
    m_sound->OnNotify = [this](TMPlayer*) { ClipEnded(); };
    if (clips.empty()) return;
    for (const RClip& clip : clips) {
        auto* area = new TColorWinControl(m_window, m_window.WindowWidget(), FromColorRef(clip.bgcolor));
        // The fields vw and vh hold the right and bottom edges, not sizes: vx 100 and vw 420 give
        // a width of 320.
        area->setGeometry(clip.vx, clip.vy, clip.vw - clip.vx, clip.vh - clip.vy);
        area->hide();
        // The three lists grow together; index i means the same clip in each of them.
        m_sound->Areas.emplace_back(area);
        m_sound->AreaScreens.push_back(clip.Screen);
        m_sound->AreaHtml.push_back(clip.html);
    }
    m_sound->PrevScreen = -1;
    ShowForScreen();
}

void TMediaWindow::ShowForScreen()
{
    if (!m_sound) return;
    const int screen = m_window.ScreenOnView();
    for (std::size_t i = 0; i < m_sound->Areas.size(); ++i) {
        TColorWinControl* area = m_sound->Areas[i];
        if (!area) continue;
        if (m_sound->AreaScreens[i] == screen) area->show();
        // Shown again on the same screen, an area stays on view.
        else if (m_sound->AreaScreens[i] == m_sound->PrevScreen) area->hide();
    }
    // Set after the loop, which compares with the screen left behind. Going from screen 2 to 3
    // shows the areas of 3 and hides those of 2.
    m_sound->PrevScreen = screen;
}

bool TMediaWindow::StopMusicForClip()
{
    if (!BGSound()) return false;
    m_music->StopBGMusic(false);
    SetBGSound(false);
    return true;
}

void TMediaWindow::PlayOn()
{
    TSound& sound = *m_sound;
    if (sound.Opened()) {
        const TMPModes mode = sound.Mode();
        if (mode == mpPlaying) return;
        // A length of 0 never counts as the end. With a length of 30000, position 12000 goes on
        // from there and 30000 plays the last clip anew.
        const bool atEnd = sound.Length() > 0 && sound.Position() >= sound.Length();
        if (mode == mpPaused || !atEnd) {
            StopMusicForClip();
            try {
                // Resume also serves a stopped clip: the player turns it into a play from the
                // present position.
                sound.Resume();
            } catch (const EMCIDeviceError&) {
            }
            return;
        }
    }
    if (!m_last) return;
    // Copied because PlayClip takes the names by reference and assigns m_last itself. The stored
    // file name is never empty, so PlayClip does not come back here.
    const RLastClip last = *m_last;
    PlayClip(last.File, last.Page, last.Mode);
}

// The end asked of a clip is the sound's end action, by the same numbers.
static_assert(int(kClipEndNothing) == kEndNothing && int(kClipEndCloseSound) == kEndCloseSound &&
              int(kClipEndClose) == kEndClose);

void TMediaWindow::PlayClip(const std::string& file, const std::string& page, TClipEnd end)
{
    if (!m_sound) return;
    if (file.empty()) {
        PlayOn();
        return;
    }
    TSound& sound = *m_sound;
    // A sound started while another plays keeps that one's duty to close or to bring the music
    // back. If sound A interrupted the music and B replaces A, the music is already off, yet the
    // action stays kEndResumeMusic and the music returns after B.
    if (end == kClipEndCloseSound) {
        if (sound.Mode() == mpPlaying) {
            if (sound.EndAction != kEndClose && sound.EndAction != kEndResumeMusic) sound.EndAction = kEndCloseSound;
        } else {
            sound.EndAction = kEndClose;
        }
    } else {
        sound.EndAction = end;
    }
    // StopMusicForClip must stay the left operand, since the music has to stop whatever end was
    // asked for.
    if (StopMusicForClip() && end == kClipEndCloseSound) sound.EndAction = kEndResumeMusic;
    TWaitCursor hourglass;
    sound.FileName = file;
    if (file.find(".wav") != std::string::npos) {
        try {
            sound.Open();
        } catch (const EMCIDeviceError&) {
            if (sound.MissingDecoder()) ReportMissingDecoder(*sound.MissingDecoder());
        }
    } else {
        const int screen = m_window.ScreenOnView();
        for (std::size_t i = 0; i < sound.Areas.size(); ++i) {
            // The first area of the screen on view takes the video. The display is set before
            // Open, which attaches the surface to it; without a match the former display stays.
            if (sound.AreaScreens[i] != screen || !sound.Areas[i]) continue;
            sound.SetDisplay(sound.Areas[i]);
            if (IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get()) frame->ShowPage(sound.AreaHtml[i], page);
            break;
        }
        try {
            sound.Open();
        } catch (const EMCIDeviceError&) {
            const int error = sound.Error();
            // A second try is pointless when the file itself is at fault. A missing decoder is
            // reported only if the second try fails as well.
            if (error != kMciErrFileNotFound && error != kMciErrInvalidFile && error != kMciErrFileRead) {
                InstallCodecs();
                try {
                    sound.Open();
                } catch (const EMCIDeviceError&) {
                    if (sound.MissingDecoder()) ReportMissingDecoder(*sound.MissingDecoder());
                }
            }
        }
    }
    // A failed open leaves the previous clip remembered. Play then throws because nothing is open,
    // and that is swallowed below.
    if (sound.Opened()) m_last = RLastClip{file, page, end};
    try {
        sound.Play();
    } catch (const EMCIDeviceError&) {
    }
}

void TMediaWindow::ClipEnded()
{
    // A play cut short by a seek or a close reports another value, and its end action must not
    // run.
    if (!m_sound || m_sound->NotifyValue() != nvSuccessful) return;
    switch (m_sound->EndAction) {
    case kEndCloseSound:
        m_sound->Close();
        m_sound->EndAction = kEndNothing;
        break;
    case kEndClose:
        m_sound->Close();
        break;
    case kEndResumeMusic: {
        TWaitCursor hourglass;
        // The option goes on before the start and off again if the music cannot begin.
        SetBGSound(true);
        if (!m_music->StartBGMusic()) SetBGSound(false);
        break;
    }
    default:
        break;
    }
}

void TMediaWindow::Stop()
{
    if (!m_sound) return;
    try {
        m_sound->TMPlayer::Stop();
    } catch (const EMCIDeviceError&) {
    }
}

void TMediaWindow::SetNotify(bool notify)
{
    // The request lasts for one command: the player clears it when it next reads its flags.
    if (m_sound) m_sound->SetNotify(notify);
}

void TMediaWindow::TogglePause()
{
    if (!m_sound) return;
    try {
        m_sound->TogglePause();
    } catch (const EMCIDeviceError&) {
    }
}

void TMediaWindow::StepForward()
{
    if (!m_sound) return;
    try {
        TSound& s = *m_sound;
        s.SetTimeFormat(0);
        // Positions are milliseconds, so the step is ten seconds. At 18000 of 25000 it goes to
        // 25000, where Play rewinds if AutoRewind is set and otherwise ends at once.
        if (s.Length() < s.Position() + 10000)
            s.Seek(s.Length());
        else
            s.Seek(s.Position() + 10000);
        s.Play();
    } catch (const EMCIDeviceError&) {
    }
}

void TMediaWindow::StepBack()
{
    if (!m_sound) return;
    try {
        TSound& s = *m_sound;
        s.SetTimeFormat(0);
        // Stops at 0, as the player refuses a negative position: 8000 goes to 0, 25000 to 15000.
        // Seek leaves the player stopped, hence the Play after it.
        if (s.Position() <= 10000)
            s.Seek(0);
        else
            s.Seek(s.Position() - 10000);
        s.Play();
    } catch (const EMCIDeviceError&) {
    }
}

void TMediaWindow::ToggleBGMusic()
{
    if (BGSound()) {
        SetBGSound(false);
        m_music->StopBGMusic(true);
    } else {
        if (m_sound) m_sound->Close();
        SetBGSound(true);
        StartBGMusic();
    }
    TRegistry reg;
    if (reg.OpenKey(SettingsKey(), true)) {
        // The option is read again here, so a start that failed at once is stored as off.
        reg.WriteBool("BGSound", BGSound());
        reg.CloseKey();
    }
}

void TMediaWindow::StartBGMusic()
{
    if (!m_music->StartBGMusic()) SetBGSound(false);
}

void TMediaWindow::StopBGMusic() { m_music->StopBGMusic(true); }

void BuildMediaWindow(IMainWindow& window, TComponents& components)
{
    auto media = std::make_unique<TMediaWindow>(window);
    media->CreateClipPlayer(window.Description().ClipList);
    components.Media = std::move(media);
}
