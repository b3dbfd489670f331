/*
 * Plays a clip over a rectangle of the main window and keeps a matching still picture in the
 * window's back buffer for when the video is hidden. Setup comes first: it fixes the rectangle and
 * surface, saves the pictures and opens the clip; SetShown then switches between the clip and the
 * saved 2D view, and HandleClick between playing and a frozen frame. Halted marks a pause made
 * here and stops the replay at the clip's end, while UserPaused keeps ResumeUnlessUserPaused from
 * undoing a click. Waiting runs a nested event loop, so state can change during a wait.
 */
#include "media/avi_player.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "media/m_player.h"
#include "platform/bundle_picture.h"
#include "platform/face_window.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

namespace {

const char* const kBackdropMember = "3d_bg.bmp";

// Lets the player's own events through for a while; the user's input waits.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool StoppedOrPaused(TMPModes mode) { return mode == mpStopped || mode == mpPaused; }

} // namespace

TMyAviPlayer::TMyAviPlayer(IMainWindow& window) : m_window(window) {}

// ReleasePlayer clears m_player before it schedules the deletion, so a released player is not
// deleted again here.
TMyAviPlayer::~TMyAviPlayer() { delete m_player.data(); }

QWidget* TMyAviPlayer::VideoControl() const { return m_player ? m_player->Surface() : nullptr; }

QImage TMyAviPlayer::WindowPicture() const
{
    QImage picture;
    if (Surface && Surface->isVisible()) {
        picture = Surface->grab(ClipRect).toImage();
    } else if (const QImage* buffer = m_window.BackBuffer()) {
        // A window not on view yet has not composed its face: its back buffer holds its picture.
        picture = buffer->copy(ClipRect);
    } else if (Surface) {
        picture = Surface->grab(ClipRect).toImage();
    }
    if (picture.isNull()) return picture;
    // On a scaled screen a grab can hold more pixels than the rectangle has units.
    if (picture.size() != ClipRect.size()) picture = picture.scaled(ClipRect.size());
    return picture.convertToFormat(QImage::Format_RGB32);
}

void TMyAviPlayer::PaintIntoBackBuffer(const QImage& picture)
{
    QImage* buffer = m_window.BackBuffer();
    if (picture.isNull() || !buffer || buffer->isNull()) return;
    QPainter painter(buffer);
    painter.drawImage(ClipRect.topLeft(), picture);
}

void TMyAviPlayer::PaintOntoWindow(const QImage& picture)
{
    if (picture.isNull() || !Surface) return;
    // Only a TFaceWindow takes the picture directly; another widget is just asked to repaint the
    // rectangle.
    if (auto* face = qobject_cast<TFaceWindow*>(Surface.data())) face->DrawOnFace(picture, ClipRect.topLeft());
    else Surface->update(ClipRect);
}

void TMyAviPlayer::ShowVideo(bool shown)
{
    // The video stands over the window only while it plays; paused, the window shows its frame
    // from the back buffer, so other screens and repaints are not covered by it.
    QWidget* video = VideoControl();
    if (!video) return;
    // Clicks pass through the video to the widget below it.
    video->setAttribute(Qt::WA_TransparentForMouseEvents);
    video->setVisible(shown);
    // Controls made by later screen switches are not to cover the 3D view.
    if (shown) video->raise();
}

bool TMyAviPlayer::PlayClip()
{
    if (!m_player || !m_player->Opened()) return false;
    try {
        m_player->Play();
    } catch (const EMCIDeviceError&) {
        return false;
    }
    // Reached only when Play did not throw, so a clip that fails to start never covers the window.
    ShowVideo(true);
    return true;
}

void TMyAviPlayer::PauseClip()
{
    if (!m_player || !m_player->Opened()) return;
    try {
        m_player->Pause();
    } catch (const EMCIDeviceError&) {
    }
}

void TMyAviPlayer::Setup(const QRect& rect, const std::string& file)
{
    QWidget* surface = m_window.WindowWidget();
    // A blank name or a missing window leaves the earlier setup untouched.
    if (!surface || file.find_first_not_of(" \t") == std::string::npos) return;
    ClipRect = rect;
    Surface = surface;
    DisplayWindow = surface;
    // Taken before the new clip is opened; SetShown paints it back when the clip is switched off.
    Underlay = WindowPicture();
    Backdrop = QImage();
    // Without this member Backdrop stays null and painting it does nothing; a member that cannot
    // be read is replaced by the underlay.
    if (ReadBin && ReadBin->Exists(kBackdropMember)) {
        Backdrop = ReadSkinPicture(*ReadBin, kBackdropMember);
        if (Backdrop.isNull()) Backdrop = Underlay;
    }
    Halted = false;
    if (m_player) {
        try {
            m_player->Stop();
        } catch (const EMCIDeviceError&) {
        }
    } else {
        m_player = new TMPlayer(surface);
    }
    m_player->AutoRewind = true;
    m_player->SetWait(false);
    m_player->DeviceType = dtAutoSelect;
    m_player->SetDisplay(DisplayWindow);
    m_player->FileName = file;
    try {
        m_player->Open();
    } catch (const EMCIDeviceError&) {
        return;
    }
    m_player->SetDisplayRect(ClipRect);
    ShowVideo(false);
    m_player->OnNotify = [this](TMPlayer*) { ReplayAtEnd(); };
}

// May run events for kSettleMs: a device that seems to be playing is asked a second time after a
// pause. Playing and PausedOrStopped answer at once from the current mode.
bool TMyAviPlayer::IsStopped()
{
    if (Halted || !m_player) return true;
    if (StoppedOrPaused(m_player->Mode())) return true;
    Settle(kSettleMs);
    // The player may have been released while events ran, so the pointer is tested again.
    return !m_player || StoppedOrPaused(m_player->Mode());
}

void TMyAviPlayer::WaitUntilStopped()
{
    // A device that never reports its pause cannot hold the window.
    QElapsedTimer clock;
    clock.start();
    while (!IsStopped() && clock.elapsed() < kWaitLimitMs) Settle(kPollMs);
}

bool TMyAviPlayer::Playing() const
{
    return !Halted && m_player && m_player->Opened() && m_player->Mode() == mpPlaying;
}

bool TMyAviPlayer::PausedOrStopped() const { return Halted || !m_player || StoppedOrPaused(m_player->Mode()); }

void TMyAviPlayer::SetShown(bool on)
{
    if (!Surface || !Surface->isVisible()) {
        if (m_player && m_player->Opened()) {
            try {
                m_player->Stop();
            } catch (const EMCIDeviceError&) {
            }
        }
        ShowVideo(false);
        // With the window out of view the clip is recorded as off, whatever was asked.
        on = false;
    } else if (m_shown && !on) {
        PauseClip();
        WaitUntilStopped();
        // Set only after the wait: IsStopped answers true as soon as Halted is set, so setting it
        // earlier would end the wait before the device had paused.
        Halted = true;
        ShowVideo(false);
        PaintIntoBackBuffer(Underlay);
        PaintOntoWindow(Underlay);
    } else if (on) {
        // A clip that cannot play leaves the 2D view on.
        if (!PlayClip()) return;
        Halted = false;
        UserPaused = false;
        PaintIntoBackBuffer(Backdrop);
    }
    m_shown = on;
}

void TMyAviPlayer::ReplayAtEnd()
{
    // Halted separates a pause made here from the clip's own end; only the latter starts it again.
    if (m_shown && !Halted && IsStopped()) PlayClip();
}

bool TMyAviPlayer::HandleClick(QPoint point)
{
    if (!m_shown || !ClipRect.contains(point)) return false;
    if (IsStopped()) {
        UserPaused = false;
        // If the clip does not start, Halted keeps its value and the frozen frame stays.
        if (PlayClip()) Halted = false;
    } else {
        UserPaused = true;
        PauseWithSnapshot();
    }
    return true;
}

void TMyAviPlayer::PauseWithSnapshot()
{
    if (!m_shown) return;
    // Black stands in until a first frame has been taken.
    if (Snapshot.isNull()) {
        Snapshot = QImage(ClipRect.size(), QImage::Format_RGB32);
        Snapshot.fill(Qt::black);
    }
    const QWidget* video = VideoControl();
    // Only the video on view is the frame to keep: once it is hidden the window may show another
    // screen under the rectangle, and the frame taken before stays.
    const bool frameOnView = video && video->isVisible();
    PauseClip();
    WaitUntilStopped();
    Halted = true;
    if (frameOnView) {
        // The frame is taken after the pause has settled and before ShowVideo hides the video, so
        // the rectangle still shows it.
        const QImage picture = WindowPicture();
        if (!picture.isNull()) Snapshot = picture;
    }
    ShowVideo(false);
    PaintIntoBackBuffer(Snapshot);
    PaintOntoWindow(Snapshot);
}

void TMyAviPlayer::PaintSnapshot(QImage& canvas)
{
    if (!m_shown || !m_player || !StoppedOrPaused(m_player->Mode()) || Snapshot.isNull() || canvas.isNull()) return;
    QPainter painter(&canvas);
    painter.drawImage(ClipRect.topLeft(), Snapshot);
}

void TMyAviPlayer::ResumeClip()
{
    // Must be cleared first, since ReplayAtEnd does nothing while it is set.
    Halted = false;
    ReplayAtEnd();
    PaintIntoBackBuffer(Backdrop);
}

void TMyAviPlayer::ResumeUnlessUserPaused()
{
    if (!UserPaused) ResumeClip();
}

void TMyAviPlayer::Stop()
{
    if (!m_player || !m_player->Opened()) return;
    try {
        m_player->Stop();
    } catch (const EMCIDeviceError&) {
    }
}

void TMyAviPlayer::ReleasePlayer()
{
    if (!m_player) return;
    TMPlayer* player = m_player;
    // Cleared before Close, so a notification raised while closing finds no player and cannot
    // start the clip again.
    m_player = nullptr;
    player->Close();
    player->FileName.clear();
    player->SetDisplayRect(QRect());
    player->SetDisplay(nullptr);
    player->setParent(nullptr);
    // The release may come inside the player's own notification.
    player->deleteLater();
}

std::unique_ptr<ICarClip> MakeCarClip(IMainWindow& window) { return std::make_unique<TMyAviPlayer>(window); }
