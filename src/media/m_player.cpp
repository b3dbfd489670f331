#include "media/m_player.h"

#include "data/paths.h"
#include "data/qt_text.h"
#include "platform/face_window.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Opening waits for the media framework to have read the file; a framework that never answers
// makes the open fail rather than hang the window.
constexpr int kOpenLimitMs = 5000;
// A play with the wait flag waits for the rest of the medium and this much more.
constexpr int kPlayWaitSlackMs = 5000;

std::function<bool()>& OutputCheck()
{
    static std::function<bool()> check;
    return check;
}

bool HaveSoundOutput()
{
    if (OutputCheck()) return OutputCheck()();
    return !QMediaDevices::audioOutputs().isEmpty();
}

std::uint16_t NextDeviceId()
{
    static std::uint16_t last = 0;
    if (++last == 0) ++last;
    return last;
}

} // namespace

TVideoSurface::TVideoSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TVideoSurface::SetFrame(const QVideoFrame& frame)
{
    if (!frame.isValid()) return;
    m_frame = frame.toImage();
    ++m_frames;
    update();
}

void TVideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PrepareFacePainter(painter);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), m_frame);
}

TMPlayer::TMPlayer(QWidget* parent)
    : QObject(parent),
      m_endWatch([this] { return m_state == TState::Playing ? m_player : nullptr; },
                 [this] {
                     // Paused, not stopped, so a video keeps its last frame.
                     m_player->pause();
                     PlayEnded();
                 })
{
}

TMPlayer::~TMPlayer()
{
    Close();
    DestroyDevice();
}

std::function<bool()> TMPlayer::SetOutputCheck(std::function<bool()> check)
{
    return std::exchange(OutputCheck(), std::move(check));
}

bool TMPlayer::SoundOutputPresent() { return HaveSoundOutput(); }

QAudioOutput* TMPlayer::AudioOutput()
{
    if (!m_output) m_output = new QAudioOutput(this);
    return m_output;
}

TMPlayer::RFlags TMPlayer::TakeFlags(bool notifyByDefault)
{
    RFlags flags;
    if (notifyByDefault) {
        flags.notify = !m_useNotify || m_notify;
        flags.wait = m_useWait && m_wait;
    } else {
        flags.wait = !m_useWait || m_wait;
        flags.notify = m_useNotify && m_notify;
    }
    m_useNotify = false;
    m_useWait = false;
    return flags;
}

void TMPlayer::SetNotify(bool notify)
{
    m_notify = notify;
    m_useNotify = true;
}

void TMPlayer::SetWait(bool wait)
{
    m_wait = wait;
    m_useWait = true;
}

void TMPlayer::RequireOpen() const
{
    if (!m_opened) throw EMCIDeviceError("No MCI device open");
}

int TMPlayer::Fail(int error)
{
    m_error = error;
    return error;
}

void TMPlayer::PostNotify(TMPNotifyValues value)
{
    // Delivered later, as a posted message is, and only while the player exists.
    QTimer::singleShot(0, this, [this, value] {
        m_notifyValue = value;
        if (OnNotify) OnNotify(this);
    });
}

void TMPlayer::EndPending(bool byNotifyRequest)
{
    if (!m_pending) return;
    m_pending = false;
    PostNotify(byNotifyRequest ? nvSuperseded : nvAborted);
}

bool TMPlayer::LoadAndWait(const std::string& native)
{
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(AudioOutput());
    m_sink = new QVideoSink(m_player);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &TMPlayer::FrameArrived);

    bool settled = false;
    bool failed = false;
    QEventLoop loop;
    connect(m_player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) failed = true;
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia || failed) {
            settled = true;
            loop.quit();
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error error, const QString&) {
        if (error == QMediaPlayer::NoError) return;
        failed = true;
        settled = true;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_player->setSource(QUrl::fromLocalFile(QString::fromStdString(native)));
    if (!settled) {
        limit.start(kOpenLimitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    disconnect(m_player, nullptr, &loop, nullptr);
    if (!settled) return Fail(kMciErrDeviceNotReady), false;
    if (failed) return false;

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { MediaStatusChanged(status); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
        if (error != QMediaPlayer::NoError) PlayFailed();
    });
    // A medium played again may reach its end without a change of status (it never left its
    // end), but the player stops: a stop nobody asked for is the end.
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state != QMediaPlayer::StoppedState || m_state != TState::Playing) return;
        QTimer::singleShot(0, this, [this, player = QPointer<QMediaPlayer>(m_player)] {
            if (player && player == m_player && m_state == TState::Playing &&
                m_player->playbackState() == QMediaPlayer::StoppedState)
                PlayEnded();
        });
    });
    return true;
}

void TMPlayer::DestroyDevice()
{
    DropSurface();
    if (!m_player) return;
    m_player->disconnect(this);
    m_player->stop();
    m_player->setAudioOutput(nullptr);
    m_player->setVideoSink(nullptr);
    // The framework may still be inside a call of this player: it goes once that has returned.
    m_player->deleteLater();
    m_player = nullptr;
    m_sink = nullptr;
}

void TMPlayer::Open()
{
    if (m_deviceId != 0) Close();
    const RFlags flags = TakeFlags(false);
    m_missingDecoder.reset();
    m_format = {};
    const auto native = FileName.empty() ? std::nullopt : WinToNative(FileName);
    struct stat st {};
    int error = 0;
    if (FileName.empty()) {
        error = kMciErrFilenameRequired;
    } else if (!native || ::stat(native->c_str(), &st) != 0) {
        error = kMciErrFileNotFound;
    } else if (!S_ISREG(st.st_mode) || ::access(native->c_str(), R_OK) != 0) {
        error = kMciErrFileRead;
    } else if (!HaveSoundOutput()) {
        // Without a sound server the media framework can lock up in its next change of source,
        // and then the program never ends: no output, no device.
        error = kMciErrDeviceNotInstalled;
    } else {
        m_format = ReadMediaFormat(*native);
        m_error = 0;
        const bool loaded = LoadAndWait(*native);
        if (loaded) {
            // A stream the header declares but the framework cannot decode is dropped by it
            // without a word; the file then wants a decoder.
            if (m_format.Known && m_format.HasVideo && !m_player->hasVideo()) {
                m_missingDecoder = RMissingDecoder{DescribeStream(m_format, true), DecoderPackage(m_format, true)};
            } else if (m_format.Known && m_format.HasAudio && !m_format.HasVideo && !m_player->hasAudio()) {
                m_missingDecoder = RMissingDecoder{DescribeStream(m_format, false), DecoderPackage(m_format, false)};
            }
            if (m_missingDecoder) error = kMciErrCannotLoadDriver;
        } else if (m_error == kMciErrDeviceNotReady) {
            error = kMciErrDeviceNotReady;
        } else if (m_format.Known) {
            // A whole header of a format we know, and yet the framework cannot read it.
            const bool video = m_format.HasVideo;
            m_missingDecoder = RMissingDecoder{DescribeStream(m_format, video), DecoderPackage(m_format, video)};
            error = kMciErrCannotLoadDriver;
        } else {
            error = kMciErrInvalidFile;
        }
    }
    if (error != 0) {
        DestroyDevice();
        m_error = error;
        throw EMCIDeviceError(ErrorMessage());
    }
    m_error = 0;
    m_opened = true;
    m_deviceId = NextDeviceId();
    m_state = TState::Stopped;
    m_pending = false;
    m_atEnd = false;
    m_startAt.reset();
    m_timeFormat = 0;
    m_canPlay = true;
    m_canRecord = false;
    m_canEject = false;
    m_hasVideo = m_player->hasVideo();
    m_canStep = m_hasVideo;
    m_defaultWidth = m_hasVideo ? std::max(0, m_format.Width) : 0;
    m_defaultHeight = m_hasVideo ? std::max(0, m_format.Height) : 0;
    m_displayRect.reset();
    if (m_hasVideo) AttachSurface();
    if (flags.notify) PostNotify(nvSuccessful);
}

void TMPlayer::Close()
{
    if (m_deviceId == 0) return;
    const RFlags flags = TakeFlags(false);
    EndPending(flags.notify);
    DestroyDevice();
    m_opened = false;
    m_deviceId = 0;
    m_state = TState::Stopped;
    m_hasVideo = false;
    m_error = 0;
    if (flags.notify) PostNotify(nvSuccessful);
}

int TMPlayer::Play()
{
    RequireOpen();
    if (AutoRewind && Length() > 0 && Position() == Length()) Rewind();
    const RFlags flags = TakeFlags(true);
    EndPending(flags.notify);
    m_error = 0;
    if (m_atEnd) {
        // At the end there is nothing left to play: the play is over at once.
        m_state = TState::Stopped;
        if (flags.notify) PostNotify(nvSuccessful);
        return 0;
    }
    if (m_surface && !m_display) m_surface->show();
    m_state = TState::Playing;
    m_pending = flags.notify;
    m_player->play();
    m_endWatch.Start();
    // The place of a seek made at the end is forgotten by the framework's play, which starts
    // from the beginning; a seek there again right at the start is avoided, it can stall the play.
    if (m_startAt) {
        if (std::abs(m_player->position() - *m_startAt) > 50) m_player->setPosition(*m_startAt);
        m_startAt.reset();
    }
    if (flags.wait) {
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        const qint64 limit = std::max<qint64>(0, m_player->duration() - m_player->position()) + kPlayWaitSlackMs;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_state != TState::Playing || clock.elapsed() > limit) loop.quit();
        });
        poll.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return 0;
}

int TMPlayer::Stop()
{
    RequireOpen();
    const RFlags flags = TakeFlags(false);
    EndPending(flags.notify);
    // The position stays where the play was, as a stopped device keeps it.
    if (m_state != TState::Stopped) m_player->pause();
    m_state = TState::Stopped;
    m_error = 0;
    if (flags.notify) PostNotify(nvSuccessful);
    return 0;
}

int TMPlayer::Pause()
{
    RequireOpen();
    const RFlags flags = TakeFlags(false);
    EndPending(flags.notify);
    m_error = 0;
    if (m_state == TState::Playing) {
        m_player->pause();
        m_state = TState::Paused;
    }
    if (flags.notify) PostNotify(nvSuccessful);
    return 0;
}

int TMPlayer::Resume()
{
    RequireOpen();
    if (m_state != TState::Paused) {
        // Only a paused device resumes; the one-shot requests are left for the play.
        m_error = kMciErrNonApplicableFunction;
        return Play();
    }
    const RFlags flags = TakeFlags(true);
    EndPending(flags.notify);
    m_error = 0;
    m_state = TState::Playing;
    m_pending = flags.notify;
    m_player->play();
    m_endWatch.Start();
    return 0;
}

void TMPlayer::TogglePause()
{
    RequireOpen();
    if (Mode() == mpPlaying) {
        Pause();
    } else if (Mode() == mpPaused) {
        Resume();
    }
}

int TMPlayer::Seek(int position)
{
    RequireOpen();
    return SeekWith(position, TakeFlags(false));
}

int TMPlayer::SeekWith(int position, RFlags flags)
{
    const qint64 length = m_player->duration();
    if (position < 0 || (length > 0 && position > length)) return Fail(kMciErrOutOfRange);
    EndPending(flags.notify);
    m_error = 0;
    // A seek leaves the device stopped at the new place.
    if (m_state != TState::Stopped) m_player->pause();
    m_state = TState::Stopped;
    m_player->setPosition(position);
    m_atEnd = length > 0 && position >= length;
    // The framework may forget a place set while it has not played yet; the play sets it again.
    m_startAt = position;
    if (flags.notify) PostNotify(nvSuccessful);
    return 0;
}

int TMPlayer::Rewind()
{
    RequireOpen();
    return SeekWith(0, RFlags{false, true});
}

int TMPlayer::SetTimeFormat(int format)
{
    if (!m_opened) return Fail(kMciErrInvalidDeviceId);
    // The command always asks to be notified, and no window hears its own notification; a play
    // waiting for its end hears that it was superseded.
    EndPending(true);
    if (format != 0) return Fail(kMciErrBadTimeFormat);
    m_timeFormat = format;
    m_error = 0;
    return 0;
}

int TMPlayer::Length()
{
    RequireOpen();
    return static_cast<int>(std::max<qint64>(0, m_player->duration()));
}

int TMPlayer::Position()
{
    if (!m_opened || !m_player) return 0;
    if (m_startAt && m_state != TState::Playing) return static_cast<int>(*m_startAt);
    if (m_atEnd) return static_cast<int>(std::max<qint64>(0, m_player->duration()));
    return static_cast<int>(std::max<qint64>(0, m_player->position()));
}

TMPModes TMPlayer::Mode() const
{
    if (!m_opened) return mpNotReady;
    switch (m_state) {
    case TState::Playing: return mpPlaying;
    case TState::Paused: return mpPaused;
    case TState::Stopped: break;
    }
    return mpStopped;
}

void TMPlayer::MediaStatusChanged(int status)
{
    if (status == QMediaPlayer::EndOfMedia && m_state == TState::Playing) PlayEnded();
    if (status == QMediaPlayer::InvalidMedia && m_state == TState::Playing) PlayFailed();
}

void TMPlayer::PlayEnded()
{
    m_state = TState::Stopped;
    m_atEnd = true;
    m_startAt.reset();
    if (m_pending) {
        m_pending = false;
        PostNotify(nvSuccessful);
    }
}

void TMPlayer::PlayFailed()
{
    m_error = kMciErrInternal;
    if (m_state == TState::Playing) m_state = TState::Stopped;
    if (m_pending) {
        m_pending = false;
        PostNotify(nvFailure);
    }
}

void TMPlayer::SetDisplay(QWidget* display)
{
    if (display == m_display) return;
    if (m_opened && m_hasVideo && display) {
        m_display = display;
        AttachSurface();
        return;
    }
    m_display = display;
}

void TMPlayer::AttachSurface()
{
    DropSurface();
    auto* surface = new TVideoSurface(m_display ? m_display.data() : nullptr);
    m_surface = surface;
    if (m_display) {
        // Told when the display goes, so that the video goes on in a window of its own.
        m_displayGone = connect(m_display.data(), &QObject::destroyed, this, [this] {
            m_display = nullptr;
            if (m_opened && m_hasVideo) AttachSurface();
        });
    } else {
        surface->setWindowTitle(ToQString(FileName));
        surface->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    const QRect placed = m_displayRect.value_or(QRect(0, 0, m_defaultWidth, m_defaultHeight));
    if (m_display) {
        surface->setGeometry(placed.isEmpty() ? m_display->rect() : placed);
        surface->show();
    } else {
        surface->resize(placed.isEmpty() ? QSize(320, 240) : placed.size());
        if (m_state == TState::Playing) surface->show();
    }
}

void TMPlayer::DropSurface()
{
    disconnect(m_displayGone);
    if (m_surface) {
        m_surface->hide();
        delete m_surface.data();
    }
    m_surface = nullptr;
}

void TMPlayer::FrameArrived(const QVideoFrame& frame)
{
    if (!m_surface || !frame.isValid()) return;
    const bool sizeLearnt = m_defaultWidth == 0 && m_defaultHeight == 0 && !frame.size().isEmpty();
    if (sizeLearnt) {
        // The header gave no size: the first picture does.
        m_defaultWidth = frame.width();
        m_defaultHeight = frame.height();
        const QPoint at = m_displayRect ? m_displayRect->topLeft() : QPoint(0, 0);
        if (!m_displayRect || (m_displayRect->width() == 0 && m_displayRect->height() == 0)) {
            if (m_displayRect) m_displayRect = QRect(at, QSize(m_defaultWidth, m_defaultHeight));
            if (m_display)
                m_surface->setGeometry(QRect(at, QSize(m_defaultWidth, m_defaultHeight)));
            else
                m_surface->resize(m_defaultWidth, m_defaultHeight);
        }
    }
    m_surface->SetFrame(frame);
    // Last: the handler may place the video anew, or close the device.
    if (sizeLearnt && OnPictureSize) OnPictureSize(this);
}

void TMPlayer::SetDisplayRect(const QRect& rect)
{
    if (!m_opened || !m_hasVideo) return;
    QRect placed = rect;
    if (rect.width() == 0 && rect.height() == 0) placed = QRect(rect.left(), rect.top(), m_defaultWidth, m_defaultHeight);
    m_displayRect = placed;
    if (!m_surface) return;
    if (m_display)
        m_surface->setGeometry(placed);
    else
        m_surface->resize(placed.size());
}

QRect TMPlayer::GetDisplayRect() const
{
    if (!m_opened || !m_hasVideo || !m_surface) return {};
    return m_display ? m_surface->geometry() : QRect(QPoint(0, 0), m_surface->size());
}

std::string TMPlayer::ErrorMessage() const
{
    switch (m_error) {
    case 0: return "The specified command was carried out.";
    case kMciErrInvalidDeviceId: return "Invalid device ID. Use the ID given to the device when the device was opened.";
    case kMciErrCannotLoadDriver: return "The specified device driver could not be loaded: a decoder for this format is missing.";
    case kMciErrFileNotFound: return "Cannot find the specified file. Make sure the path and filename are correct.";
    case kMciErrDeviceNotReady: return "The device is not ready.";
    case kMciErrInternal: return "A problem occurred in initializing MCI.";
    case kMciErrOutOfRange: return "The specified parameter is out of range for the specified command.";
    case kMciErrBadTimeFormat: return "The specified value for the time format is invalid.";
    case kMciErrInvalidFile: return "The specified file cannot be played on the specified MCI device. The file may be corrupt, or not in the correct format.";
    case kMciErrNonApplicableFunction: return "The specified MCI command sequence cannot be performed in the given order.";
    case kMciErrFilenameRequired: return "A valid filename is required.";
    case kMciErrDeviceNotInstalled: return "The specified device is not installed on the system.";
    case kMciErrFileRead: return "A problem occurred in reading the specified file.";
    default: break;
    }
    return "Unknown error code";
}
