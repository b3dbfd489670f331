#include "platform/sound.h"

#include "data/paths.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

std::optional<std::string> ExistingFile(std::string_view winPath)
{
    const auto native = WinToNative(winPath);
    struct stat st {};
    if (!native || ::stat(native->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return native;
}

} // namespace

TSoundChannel& TSoundChannel::Instance()
{
    // Owned by the application, so that the player is gone before the application is.
    static QPointer<TSoundChannel> channel;
    if (!channel) {
        channel = new TSoundChannel;
        channel->setParent(QCoreApplication::instance());
    }
    return *channel;
}

TSoundChannel::TSoundChannel()
    : m_endWatch([this] { return m_active ? m_player : nullptr; },
                 [this] {
                     // Marked ended first, so that the stop's own status changes are not taken
                     // for another end.
                     m_active = false;
                     m_player->stop();
                     emit Ended(true);
                 })
{
    MakePlayer();
}

TSoundChannel::~TSoundChannel() = default;

// A player that failed is replaced by a new one: what its media pipeline still reports of the
// failed file must not be taken for the next sound.
void TSoundChannel::MakePlayer()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
    }
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    m_playerFailed = false;
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (!m_active) return;
        if (status == QMediaPlayer::EndOfMedia) {
            Finish(true);
        } else if (status == QMediaPlayer::InvalidMedia) {
            m_playerFailed = true;
            Finish(false);
        }
    });
    // A stop the media status did not explain is the end as well.
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (!m_active || state != QMediaPlayer::StoppedState) return;
        QTimer::singleShot(0, this, [this, sound = m_sound] {
            if (m_active && m_sound == sound) Finish(m_player->mediaStatus() == QMediaPlayer::EndOfMedia);
        });
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
        if (error == QMediaPlayer::NoError) return;
        m_playerFailed = true;
        if (m_active) Finish(false);
    });
}

void TSoundChannel::Finish(bool playedToEnd)
{
    m_active = false;
    emit Ended(playedToEnd);
}

void TSoundChannel::Stop()
{
    if (!m_active) return;
    // Marked ended first, so that the stop's own status changes are not taken for the end.
    m_active = false;
    m_player->stop();
    emit Ended(false);
}

bool TSoundChannel::Play(std::string_view winPath)
{
    const auto native = ExistingFile(winPath);
    if (!native) return false;
    // Without a sound server the media pipeline can lock up inside its next change of source,
    // which at the end of the program would keep it from ever ending: no device, no sound.
    if (QMediaDevices::audioOutputs().isEmpty()) return false;
    Stop();
    if (m_playerFailed) MakePlayer();
    ++m_sound;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(*native));
    // The same file again would only be rewound, and a pipeline rewound after its end does not
    // always report the next end: it is loaded afresh instead.
    if (m_player->source() == url) m_player->setSource(QUrl());
    m_active = true;
    m_player->setSource(url);
    m_player->play();
    m_endWatch.Start();
    return true;
}

bool TSoundChannel::PlayToEnd(std::string_view winPath, std::chrono::milliseconds limit)
{
    Stop();
    bool ended = false;
    bool playedToEnd = false;
    QEventLoop loop;
    const auto connection = connect(this, &TSoundChannel::Ended, &loop, [&](bool toEnd) {
        ended = true;
        playedToEnd = toEnd;
        loop.quit();
    });
    if (!Play(winPath)) {
        disconnect(connection);
        return false;
    }
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    connect(&limitTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    limitTimer.start(limit);
    if (!ended) loop.exec();
    disconnect(connection);
    if (!ended) Stop();
    return ended && playedToEnd;
}

bool PlaySoundAsync(std::string_view winPath)
{
    return QCoreApplication::instance() && TSoundChannel::Instance().Play(winPath);
}

bool PlaySoundToEnd(std::string_view winPath, std::chrono::milliseconds limit)
{
    return QCoreApplication::instance() && TSoundChannel::Instance().PlayToEnd(winPath, limit);
}
