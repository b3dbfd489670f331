#pragma once

// The media framework does not always report the end of a short medium: now and then its
// position stops just short of the end and stays there, and whoever waits for that end waits for
// good. A play that has stood still that near its end has ended; this watch says so.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class QMediaPlayer;

class TLostEndWatch : public QObject {
public:
    // How long a play may stand still, and how near to its end, before it counts as ended.
    static constexpr int kStillMs = 1000;
    static constexpr int kIntervalMs = 200;

    // player gives the player at each look while its play goes on, and null once the play is
    // over, which ends the watch; lost is called once when the play has stood still near its
    // end, and the watch then stops.
    TLostEndWatch(std::function<QMediaPlayer*()> player, std::function<void()> lost, QObject* owner = nullptr);

    // Watches the play just started or resumed.
    void Start();
    void Stop() { m_timer.stop(); }

private:
    void Look();

    std::function<QMediaPlayer*()> m_player;
    std::function<void()> m_lost;
    QTimer m_timer;
    std::int64_t m_position = -1;
    QElapsedTimer m_stillFor;
};
