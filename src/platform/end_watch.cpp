/*
 * Polls a player's position on a timer and restarts a clock at each change; when the clock runs
 * long enough near the end, the callback reports the end.
 */
#include "platform/end_watch.h"

#include <QMediaPlayer>

TLostEndWatch::TLostEndWatch(std::function<QMediaPlayer*()> player, std::function<void()> lost, QObject* owner)
    : QObject(owner), m_player(std::move(player)), m_lost(std::move(lost))
{
    connect(&m_timer, &QTimer::timeout, this, &TLostEndWatch::Look);
}

void TLostEndWatch::Start()
{
    m_position = -1;
    m_stillFor.start();
    if (!m_timer.isActive()) m_timer.start(kIntervalMs);
}

void TLostEndWatch::Look()
{
    QMediaPlayer* player = m_player();
    if (!player) {
        Stop();
        return;
    }
    const qint64 position = player->position();
    if (position != m_position) {
        m_position = position;
        m_stillFor.restart();
        return;
    }
    const qint64 length = player->duration();
    // Standing still at 4300 of 5000 ms leaves 700, so the play has ended; at 3000, or with no
    // known length, the watch goes on.
    if (m_stillFor.elapsed() < kStillMs || length <= 0 || length - position > kStillMs) return;
    // Stopped first, so a callback that calls Start keeps its new watch.
    Stop();
    m_lost();
}
