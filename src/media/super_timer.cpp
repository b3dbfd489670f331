#include "media/super_timer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Set while there is no application or it began to quit; the worker reads it, so it is atomic.
std::atomic<bool> g_ticksBlocked{true};
// The application whose end is watched; main thread only.
QCoreApplication* g_watchedApp = nullptr;

void OnApplicationGone()
{
    g_ticksBlocked = true;
    g_watchedApp = nullptr;
}

// Main thread only.
void WatchApplication()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        g_ticksBlocked = true;
        return;
    }
    if (app == g_watchedApp) return;
    g_watchedApp = app;
    g_ticksBlocked = false;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { g_ticksBlocked = true; });
    qAddPostRoutine(OnApplicationGone);
}

// Linux gives threads of the normal policy only a nice value; raising it needs a privilege, and
// a refusal leaves the thread as it was.
void ApplyPriority(TThreadPriority priority)
{
    if (priority == TThreadPriority::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        return;
    }
    int nice = 0;
    switch (priority) {
    case TThreadPriority::Lowest: nice = 10; break;
    case TThreadPriority::Lower: nice = 5; break;
    case TThreadPriority::Normal: nice = 0; break;
    case TThreadPriority::Higher: nice = -5; break;
    case TThreadPriority::Highest: nice = -10; break;
    case TThreadPriority::TimeCritical: nice = -15; break;
    case TThreadPriority::Idle: break;
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

} // namespace

TSuperTimer::TSuperTimer(QObject* owner) : QObject(owner) { WatchApplication(); }

TSuperTimer::~TSuperTimer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_run = false;
        m_pendingSeq = 0;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
    // Ticks still queued for this object are discarded with it by QObject.
}

bool TSuperTimer::TicksAllowed()
{
    WatchApplication();
    return !g_ticksBlocked;
}

void TSuperTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (enabled) {
        m_tickCount = 0;
        WatchApplication();
        StartWorker();
    }
    {
        std::lock_guard lock(m_mutex);
        m_run = enabled;
        RestartWorkerLocked();
    }
    m_wake.notify_all();
}

void TSuperTimer::SetInterval(std::uint16_t milliseconds)
{
    if (milliseconds == m_interval) return;
    m_interval = milliseconds;
    {
        std::lock_guard lock(m_mutex);
        RestartWorkerLocked();
    }
    m_wake.notify_all();
    if (m_enabled) m_tickCount = 0;
}

void TSuperTimer::RestartWorkerLocked()
{
    ++m_generation;
    m_pendingSeq = 0;
    m_workerInterval = m_interval;
}

void TSuperTimer::StartWorker()
{
    if (m_worker.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_workerInterval = m_interval;
    }
    const TThreadPriority priority = m_priority;
    m_worker = std::thread([this, priority] {
        ApplyPriority(priority);
        WorkerLoop();
    });
}

void TSuperTimer::WorkerLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_run) {
            m_wake.wait(lock, [this] { return m_quit || m_run; });
            continue;
        }
        const std::uint64_t generation = m_generation;
        const auto changed = [this, generation] { return m_quit || m_generation != generation; };
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_workerInterval);
        if (m_wake.wait_until(lock, deadline, changed)) continue;
        if (g_ticksBlocked) {
            // Nothing would run the tick; wait to be enabled anew or ended.
            m_wake.wait(lock, changed);
            continue;
        }
        const std::uint64_t seq = ++m_lastSeq;
        m_pendingSeq = seq;
        lock.unlock();
        QMetaObject::invokeMethod(this, [this, seq] { DeliverTick(seq); }, Qt::QueuedConnection);
        lock.lock();
        m_wake.wait(lock, [this, seq] { return m_quit || m_pendingSeq != seq; });
    }
}

void TSuperTimer::DeliverTick(std::uint64_t seq)
{
    {
        std::lock_guard lock(m_mutex);
        // Disabled, re-timed or ending since the worker posted it.
        if (m_pendingSeq != seq) return;
    }
    QPointer<TSuperTimer> alive(this);
    Tick();
    if (!alive) return;
    {
        std::lock_guard lock(m_mutex);
        if (m_pendingSeq != seq) return;
        m_pendingSeq = 0;
    }
    m_wake.notify_all();
}

void TSuperTimer::Tick()
{
    if (!m_enabled || m_inTick || !TicksAllowed()) return;
    m_inTick = true;
    ++m_tickCount;
    QPointer<TSuperTimer> alive(this);
    // A copy, so a handler that replaces itself or destroys the timer keeps running safely.
    const THandler handler = m_onTimer;
    try {
        if (handler) handler(this);
    } catch (...) {
        // A failing handler costs its tick only.
    }
    if (alive) m_inTick = false;
}
