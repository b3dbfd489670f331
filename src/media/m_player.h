#pragma once

// The one player of sound and video files: the background music, the clips of the screens and
// the sounds of links. It is shaped after the media control interface the manual's data were
// made for: one device open at a time, one-shot notify and wait requests consumed by the next
// command, notifications (successful, superseded, aborted, failure) delivered later on the main
// thread, and the interface's error numbers. Qt Multimedia plays the files; video is drawn into
// a control of the caller's, its display, or into a window of the player's own.

#include "media/media_format.h"
#include "platform/end_watch.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

enum TMPDeviceTypes {
    dtAutoSelect, dtAVIVideo, dtCDAudio, dtDAT, dtDigitalVideo, dtMMMovie, dtOther, dtOverlay, dtScanner,
    dtSequencer, dtVCR, dtVideodisc, dtWaveAudio
};

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// The error numbers of the media control interface that the player gives.
inline constexpr int kMciErrInvalidDeviceId = 257;
inline constexpr int kMciErrCannotLoadDriver = 266; // a decoder the file needs is missing
inline constexpr int kMciErrInternal = 277;
inline constexpr int kMciErrDeviceNotReady = 276;
inline constexpr int kMciErrFileNotFound = 275;
inline constexpr int kMciErrOutOfRange = 282;
inline constexpr int kMciErrBadTimeFormat = 293;
inline constexpr int kMciErrInvalidFile = 296;
inline constexpr int kMciErrNonApplicableFunction = 302;
inline constexpr int kMciErrFilenameRequired = 304;
inline constexpr int kMciErrDeviceNotInstalled = 306; // no sound output at all
inline constexpr int kMciErrFileRead = 348;

// Raised by Open and by the operations that need an open device.
class EMCIDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The display's picture of the clip: the latest frame, scaled into the control.
class TVideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit TVideoSurface(QWidget* parent = nullptr);
    void SetFrame(const QVideoFrame& frame);
    const QImage& Frame() const { return m_frame; }
    int FrameCount() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    int m_frames = 0;
};

// A decoder the last Open wanted: the format in the reader's words and the package that has it.
struct RMissingDecoder {
    std::string Format;  // Windows-1251
    std::string Package;
};

class TMPlayer : public QObject {
    Q_OBJECT
public:
    // The parent window receives nothing; it owns the player.
    explicit TMPlayer(QWidget* parent = nullptr);
    ~TMPlayer() override;

    // Published properties.
    std::string FileName; // a Windows path, Windows-1251
    TMPDeviceTypes DeviceType = dtAutoSelect;
    bool AutoRewind = false;
    bool Shareable = false;
    std::function<void(TMPlayer* sender)> OnNotify;
    // Raised once when the first picture of a video gives the size its header did not.
    std::function<void(TMPlayer* sender)> OnPictureSize;

    QWidget* Display() const { return m_display; }
    void SetDisplay(QWidget* display);

    // The operations. Those that need an open device raise EMCIDeviceError ("No MCI device
    // open") without one; the others record their result in Error and return it.
    void Open();
    void Close();
    int Play();
    int Stop();
    int Pause();
    int Resume();
    void TogglePause();
    int Seek(int position);
    int Rewind();
    int SetTimeFormat(int format);
    int Length();
    int Position();
    TMPModes Mode() const;
    // Rectangles are left, top, width, height inside the display. An empty size is the picture's
    // own, also when that is only known from the first picture.
    void SetDisplayRect(const QRect& rect);
    QRect GetDisplayRect() const;
    std::string ErrorMessage() const;

    // The one-shot requests: the next command carries (or does not carry) the flag.
    void SetNotify(bool notify);
    void SetWait(bool wait);
    bool Notify() const { return m_notify; }
    bool Wait() const { return m_wait; }

    int Error() const { return m_error; }
    TMPNotifyValues NotifyValue() const { return m_notifyValue; }
    bool Opened() const { return m_opened; }
    std::uint16_t DeviceID() const { return m_deviceId; }
    bool CanPlay() const { return m_canPlay; }
    bool CanRecord() const { return m_canRecord; }
    bool CanEject() const { return m_canEject; }
    bool CanStep() const { return m_canStep; }
    bool HasVideo() const { return m_hasVideo; }
    int DefaultWidth() const { return m_defaultWidth; }
    int DefaultHeight() const { return m_defaultHeight; }
    int TimeFormat() const { return m_timeFormat; }

    // The output the music's fades act on; it lives as long as the player, across devices.
    QAudioOutput* AudioOutput();
    // What shows the video while a device with video is open; null otherwise.
    TVideoSurface* Surface() const { return m_surface; }
    // Set when the last Open failed for want of a decoder.
    const std::optional<RMissingDecoder>& MissingDecoder() const { return m_missingDecoder; }

    // Whether the system has a sound output to play to; replaceable for tests.
    static std::function<bool()> SetOutputCheck(std::function<bool()> check);
    static bool SoundOutputPresent();

private:
    struct RFlags {
        bool notify = false;
        bool wait = false;
    };
    enum class TState { Stopped, Playing, Paused };

    RFlags TakeFlags(bool notifyByDefault);
    void RequireOpen() const;
    int SeekWith(int position, RFlags flags);
    int Fail(int error);
    void PostNotify(TMPNotifyValues value);
    // A command that changes the play ends the notification waiting for the play's end.
    void EndPending(bool byNotifyRequest);
    void MediaStatusChanged(int status);
    void PlayEnded();
    void PlayFailed();
    void AttachSurface();
    void DropSurface();
    void FrameArrived(const QVideoFrame& frame);
    bool LoadAndWait(const std::string& native);
    void DestroyDevice();

    QPointer<QWidget> m_display;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QVideoSink* m_sink = nullptr;
    QPointer<TVideoSurface> m_surface;
    QMetaObject::Connection m_displayGone;
    std::optional<QRect> m_displayRect;

    bool m_opened = false;
    std::uint16_t m_deviceId = 0;
    int m_error = 0;
    TMPNotifyValues m_notifyValue = nvSuccessful;
    bool m_notify = false;
    bool m_useNotify = false;
    bool m_wait = false;
    bool m_useWait = false;
    bool m_canPlay = false;
    bool m_canRecord = false;
    bool m_canEject = false;
    bool m_canStep = false;
    bool m_hasVideo = false;
    int m_defaultWidth = 0;
    int m_defaultHeight = 0;
    int m_timeFormat = 0;
    TState m_state = TState::Stopped;
    bool m_pending = false; // a play's end is to be notified
    bool m_atEnd = false;
    std::optional<std::int64_t> m_startAt;
    TLostEndWatch m_endWatch;
    std::optional<RMissingDecoder> m_missingDecoder;
    RMediaFormat m_format;
};
