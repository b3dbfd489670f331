#pragma once

// The start clip: a video shown once while the program starts, in a borderless window of its own,
// framed by a bevel in the middle of the screen or centred on a black screen. When it has played,
// cannot be played, or the user presses Escape or clicks it, the start-up goes on, once.

#include "components/components.h"
#include "media/m_player.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class IMainWindow;

class TStartClip : public QWidget, public IStartClip {
    Q_OBJECT
public:
    // fileName is the clip's full Windows path; a background that is neither empty nor "no" puts
    // the clip on a black screen. finished runs once, when the clip is over for whatever reason.
    TStartClip(std::string fileName, std::string background, std::function<void()> finished,
               ICodecInstaller* codecs = nullptr);
    ~TStartClip() override;

    // Told when the clip cannot be opened for want of a decoder.
    std::function<void(const RMissingDecoder& missing)> OnMissingDecoder;

    // The bevel's width around a framed clip.
    static constexpr int kBevel = 10;
    // Play commands given to a device that does not report playing, one per wait tick.
    static constexpr int kMaxTries = 10;

    bool FullScreen() const { return m_fullScreen; }
    bool Finished() const { return m_done; }
    int Tries() const { return FTries; }
    TMPlayer* Player() const { return StartClipPlayer; }
    // The control the video is drawn into.
    QWidget* DisplayControl() const { return m_client; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StartPlaying();
    void WaitForPlaying();
    void WatchEnd();
    void Interrupt();
    void FinishStartClip();
    bool OpenClip();
    // Sizes and centres the window and the video for a picture of w by h.
    void PlaceVideo(int w, int h);

    std::string m_fileName;
    std::string m_background;
    std::function<void()> m_finished;
    ICodecInstaller* m_codecs;
    TMPlayer* StartClipPlayer = nullptr;
    QWidget* m_client = nullptr;
    QTimer FStartTimer;
    QTimer FWaitTimer;
    QTimer FEndTimer;
    int FTries = 0;
    bool m_fullScreen = false;
    bool m_awaitingSize = false;
    bool m_done = false;
};

// The maker the start-up calls: the clip named by the description's "rolic" beside the run files.
std::unique_ptr<IStartClip> MakeStartClip(IMainWindow& window, std::function<void()> finished);
