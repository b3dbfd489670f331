#pragma once

// The 3D car clip: a looping video in a fixed rectangle of the main window's first screen, so
// that a picture area switches between the still 2D picture under it and an animated 3D view. It
// keeps three pictures of the rectangle (the 2D picture, the 3D view's backdrop and a snapshot of
// the last frame), so that a pause leaves the frame in place in the window's back buffer and the
// window can be repainted from there.

#include "components/components.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class IMainWindow;
class TMPlayer;

class TMyAviPlayer : public ICarClip {
public:
    // The main window is the clip's surface, its display and the owner of its player.
    explicit TMyAviPlayer(IMainWindow& window);
    ~TMyAviPlayer() override;

    void Setup(const QRect& rect, const std::string& file) override;
    void SetShown(bool on) override;
    bool Shown() const override { return m_shown; }
    bool Playing() const override;
    void PauseWithSnapshot() override;
    bool PausedOrStopped() const override;
    void PaintSnapshot(QImage& canvas) override;
    void ResumeUnlessUserPaused() override;
    void Stop() override;
    bool Contains(QPoint point) const override { return ClipRect.contains(point); }
    bool HandleClick(QPoint point) override;
    void ReleasePlayer() override;

    // True when the program has paused the clip (or not yet started it), or the device is stopped
    // or paused; a playing device is asked once more after a short wait.
    bool IsStopped();
    // The player's end: a clip that is on view and not held plays again from its start.
    void ReplayAtEnd();
    void ResumeClip();

    bool Halted = true;
    bool UserPaused = false;
    QRect ClipRect;
    QImage Underlay;
    QImage Backdrop;
    QImage Snapshot;

    TMPlayer* Player() const { return m_player; }
    // The control the video is drawn into while the clip plays; null when there is none.
    QWidget* VideoControl() const;

    // How long IsStopped lets a playing device settle before it asks again; bounds every wait for
    // the device.
    static constexpr int kSettleMs = 100;
    static constexpr int kPollMs = 10;
    static constexpr int kWaitLimitMs = 1000;

private:
    // The player's commands, where a missing device ends the command quietly.
    bool PlayClip();
    void PauseClip();
    void WaitUntilStopped();
    void ShowVideo(bool shown);
    // Copies the picture to the rectangle's place in the back buffer, and onto the window.
    void PaintIntoBackBuffer(const QImage& picture);
    void PaintOntoWindow(const QImage& picture);
    QImage WindowPicture() const;

    IMainWindow& m_window;
    QPointer<QWidget> Surface;
    QPointer<QWidget> DisplayWindow;
    QPointer<TMPlayer> m_player;
    bool m_shown = false;
};

// The maker of the first "3d" command.
std::unique_ptr<ICarClip> MakeCarClip(IMainWindow& window);
