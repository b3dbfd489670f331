#pragma once

// The threaded timer of the effects: a worker thread of its own sleeps the interval and hands
// each tick to the main thread, waiting until it has run, so ticks of a few milliseconds stay
// regular while the main thread is busy and never overlap.

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// Created disabled. Every property is set and read on the main thread, and the ticks run there:
// TickCount + 1, then OnTimer. A tick is never delivered while the timer is disabled (not even
// one already on its way), after the application began to quit, or without an application.
// Disabling or destroying the timer from its own handler is allowed.
class TSuperTimer : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(TSuperTimer* sender)>;

    explicit TSuperTimer(QObject* owner = nullptr);
    // Ends the worker; no tick is delivered after this.
    ~TSuperTimer() override;

    bool Enabled() const { return m_enabled; }
    // Enabling restarts TickCount at 0 and the worker's sleep; disabling holds the worker.
    void SetEnabled(bool enabled);

    std::uint16_t Interval() const { return m_interval; }
    // A different value holds the worker while it changes, then applies the enabled state again
    // (an enabled timer restarts its sleep and its TickCount).
    void SetInterval(std::uint16_t milliseconds);

    TThreadPriority Priority() const { return m_priority; }
    // Taken by the worker when it starts; a priority the system refuses is ignored.
    void SetPriority(TThreadPriority priority) { m_priority = priority; }

    const THandler& OnTimer() const { return m_onTimer; }
    void SetOnTimer(THandler handler) { m_onTimer = std::move(handler); }

    int TickCount() const { return m_tickCount; }

    // Runs one tick now, as the worker would have it run: nothing unless the timer is enabled
    // and ticks may be delivered. Lets a caller step an effect without waiting for real time.
    void Tick();

    // False once the application began to quit, and while there is none. Main thread only.
    static bool TicksAllowed();

private:
    void StartWorker();
    void WorkerLoop();
    // Runs the tick the worker posted as number seq and then releases the worker.
    void DeliverTick(std::uint64_t seq);
    // Drops the tick on its way and restarts the worker's wait, under the lock.
    void RestartWorkerLocked();

    bool m_enabled = false;
    std::uint16_t m_interval = 1000;
    TThreadPriority m_priority = TThreadPriority::Higher;
    THandler m_onTimer;
    int m_tickCount = 0;
    bool m_inTick = false;

    // Shared with the worker.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_run = false;              // the worker may time ticks
    bool m_quit = false;             // the worker ends
    std::uint64_t m_generation = 0;  // changes whenever the worker must start its wait anew
    std::uint64_t m_pendingSeq = 0;  // the tick the worker waits for; 0 when none
    std::uint64_t m_lastSeq = 0;
    std::uint16_t m_workerInterval = 1000;

    std::thread m_worker;
};
