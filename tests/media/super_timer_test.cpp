/*
 * Checks a timer whose worker thread queues ticks that run on the main thread. Tests that want
 * real ticks set an interval of 1 ms and run events until a condition holds. Others keep the main
 * thread asleep until a tick is queued, then disable, change or destroy the timer and see whether
 * that tick still arrives. Handlers run on the main thread, so plain integers are enough as
 * counters. Quitting the application cannot be undone, so that case runs in a child process.
 */
#include "media/super_timer.h"

#include "effect_pictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

// Long enough that the worker never ticks by itself during a test.
constexpr std::uint16_t kNeverInterval = 60000;

// Keeps the main thread away from its events long enough for the worker to queue its next tick
// and wait for it.
void LetTheWorkerQueueATick() { QThread::msleep(30); }

TEST(SuperTimerTest, StartsDisabledWithTheDefaults)
{
    TSuperTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_EQ(timer.Priority(), TThreadPriority::Higher);
    EXPECT_EQ(timer.TickCount(), 0);
    EXPECT_FALSE(timer.OnTimer());
}

// The waits here ask for at least a number of calls, since one run of events may deliver more
// ticks than were asked for.
TEST(SuperTimerTest, TicksRunOnTheMainThreadAndCountUp)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    timer.SetPriority(TThreadPriority::Highest);
    int calls = 0;
    bool onMainThread = true;
    TSuperTimer* sender = nullptr;
    timer.SetOnTimer([&](TSuperTimer* s) {
        ++calls;
        sender = s;
        // Once false it stays false, so a single tick on a wrong thread is enough to fail the
        // test.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        // The count goes up before the handler is called: the first call already reads 1.
        EXPECT_EQ(s->TickCount(), calls);
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 5; }));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(sender, &timer);
}

// The count survives disabling and goes back to zero on enabling.
TEST(SuperTimerTest, EnablingAgainRestartsTheTickCount)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return timer.TickCount() >= 3; }));
    timer.SetEnabled(false);
    EXPECT_GE(timer.TickCount(), 3);
    timer.SetEnabled(true);
    // No events have run since the timer was enabled, so no tick can have been counted yet and the
    // value is exactly 0.
    EXPECT_EQ(timer.TickCount(), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return timer.TickCount() >= 1; }));
}

TEST(SuperTimerTest, AQueuedTickIsDeliveredWhileEnabled)
{
    // The control for the next test: the same wait does queue a tick.
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer.SetEnabled(true);
    // A first tick proves that the worker is up, so the sleep below is spent on queueing and not
    // on starting the thread.
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 1; }));
    const int before = calls;
    LetTheWorkerQueueATick();
    // Delivers only what is posted to this timer. The worker waits for its tick before it queues
    // another, so exactly one call is added however long the sleep was.
    QCoreApplication::sendPostedEvents(&timer);
    EXPECT_EQ(calls, before + 1);
}

TEST(SuperTimerTest, DisablingDropsEvenATickAlreadyQueued)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 1; }));
    const int before = calls;
    const int countBefore = timer.TickCount();
    LetTheWorkerQueueATick();
    // The tick is already in the event queue at this point, so stopping the worker alone would not
    // be enough to hold it back.
    timer.SetEnabled(false);
    QCoreApplication::sendPostedEvents(&timer);
    // Gives a tick that the worker might still send later the time to show up.
    RunEventsFor(30);
    EXPECT_EQ(calls, before);
    EXPECT_EQ(timer.TickCount(), countBefore);
}

TEST(SuperTimerTest, DisablingInsideItsOwnTickStopsIt)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer* sender) {
        // The handler switches off its own timer while the worker is waiting for this very tick to
        // finish.
        if (++calls == 3) sender->SetEnabled(false);
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return !timer.Enabled(); }));
    RunEventsFor(30);
    EXPECT_EQ(calls, 3);
    // And it starts again from its own tick count.
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    // The calls go on from 3, so reaching 5 takes two ticks of the restarted timer.
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 5; }));
}

// Restarting from within a tick must not leave the worker stuck, so the test asks for four such
// rounds.
TEST(SuperTimerTest, DisablingAndEnablingInsideItsTickKeepsTicking)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer* sender) {
        ++calls;
        sender->SetEnabled(false);
        sender->SetEnabled(true);
        // The running tick had been counted, but the restart put the count back to 0 before the
        // handler returned.
        EXPECT_EQ(sender->TickCount(), 0);
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 4; }));
}

TEST(SuperTimerTest, DestroyingInsideItsOwnTickIsSafe)
{
    auto* timer = new TSuperTimer;
    timer->SetInterval(1);
    int calls = 0;
    bool destroyed = false;
    // The shared pointer is captured so that the handler has something of its own to read after
    // the timer is gone.
    timer->SetOnTimer([&, captured = std::make_shared<int>(7)](TSuperTimer* sender) {
        ++calls;
        if (calls == 2) {
            delete sender;
            destroyed = true;
            // The handler's own captures outlive the timer until it returns.
            EXPECT_EQ(*captured, 7);
        }
    });
    timer->SetEnabled(true);
    // Waits on a local flag, because the timer pointer is no longer valid after the second call.
    ASSERT_TRUE(RunEventsUntil([&] { return destroyed; }));
    RunEventsFor(30);
    EXPECT_EQ(calls, 2);
}

TEST(SuperTimerTest, DestroyingWhileATickIsQueuedDeliversNothing)
{
    auto timer = std::make_unique<TSuperTimer>();
    timer->SetInterval(1);
    int calls = 0;
    timer->SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer->SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 1; }));
    const int before = calls;
    LetTheWorkerQueueATick();
    // This runs on the thread that would have to run the queued tick, so a destructor that waited
    // for the tick would never return.
    timer.reset();
    RunEventsFor(30);
    EXPECT_EQ(calls, before);
}

TEST(SuperTimerTest, DestroyingAnEnabledTimerThatNeverTickedEndsItsWorker)
{
    // Twenty rounds vary how far the worker has got when the timer is destroyed. With an interval
    // of 60000 ms, a destructor that sat out the interval would stall the test.
    for (int i = 0; i < 20; ++i) {
        TSuperTimer timer;
        timer.SetInterval(kNeverInterval);
        timer.SetEnabled(true);
    }
    // There is no value to check: reaching this line means that every worker has ended.
    SUCCEED();
}

TEST(SuperTimerTest, AFailingHandlerCostsOnlyItsTick)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) {
        ++calls;
        // The exception must stop short of the event loop, and the worker must be released all the
        // same. Three calls show that the ticks go on.
        throw std::runtime_error("handler failed");
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 3; }));
    EXPECT_GE(timer.TickCount(), 3);
}

// The handler runs events for 10 ms on a 1 ms timer, so a second tick would have ample time to
// enter while the first is still active. The depth would then reach 2.
TEST(SuperTimerTest, TicksNeverOverlapEvenWhenTheHandlerRunsEvents)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) {
        ++depth;
        deepest = std::max(deepest, depth);
        ++calls;
        RunEventsFor(10);
        --depth;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return calls >= 4; }));
    EXPECT_EQ(deepest, 1);
}

TEST(SuperTimerTest, ChangingTheIntervalRestartsAnEnabledTimer)
{
    TSuperTimer timer;
    timer.SetInterval(1);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer.SetEnabled(true);
    ASSERT_TRUE(RunEventsUntil([&] { return timer.TickCount() >= 2; }));
    // An equal value changes nothing.
    const int count = timer.TickCount();
    // No events run between the two reads, so a changed count could only come from a restart.
    timer.SetInterval(1);
    EXPECT_EQ(timer.TickCount(), count);

    LetTheWorkerQueueATick();
    // Setting a new interval must drop the tick queued just above as well as reset the count.
    timer.SetInterval(kNeverInterval);
    EXPECT_EQ(timer.Interval(), kNeverInterval);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.TickCount(), 0);
    const int before = calls;
    QCoreApplication::sendPostedEvents(&timer);
    RunEventsFor(30);
    EXPECT_EQ(calls, before);

    // The worker is now waiting on the long interval and has to give up that wait for the new
    // value to take effect.
    timer.SetInterval(2);
    ASSERT_TRUE(RunEventsUntil([&] { return timer.TickCount() >= 2; }));
}

// The interval may be set at any time, but only enabling starts the ticks.
TEST(SuperTimerTest, ChangingTheIntervalOfADisabledTimerKeepsItDisabled)
{
    TSuperTimer timer;
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer.SetInterval(1);
    RunEventsFor(20);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(calls, 0);
}

// With the long interval the worker adds no ticks of its own, so the counts come from the calls by
// hand alone. The first call is ignored because the timer is still disabled.
TEST(SuperTimerTest, ATickRunByHandNeedsAnEnabledTimer)
{
    TSuperTimer timer;
    timer.SetInterval(kNeverInterval);
    int calls = 0;
    timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
    timer.Tick();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(timer.TickCount(), 0);
    timer.SetEnabled(true);
    timer.Tick();
    timer.Tick();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(timer.TickCount(), 2);
}

TEST(SuperTimerTest, PrioritiesAreStoredAndTheWorkerRunsWithAny)
{
    const TThreadPriority all[] = {TThreadPriority::Idle,   TThreadPriority::Lowest,
                                   TThreadPriority::Lower,  TThreadPriority::Normal,
                                   TThreadPriority::Higher, TThreadPriority::Highest,
                                   TThreadPriority::TimeCritical};
    for (TThreadPriority priority : all) {
        TSuperTimer timer;
        timer.SetPriority(priority);
        EXPECT_EQ(timer.Priority(), priority);
        timer.SetInterval(1);
        int calls = 0;
        timer.SetOnTimer([&](TSuperTimer*) { ++calls; });
        timer.SetEnabled(true);
        // The number of the priority is printed on failure to tell which round it was.
        ASSERT_TRUE(RunEventsUntil([&] { return calls >= 2; })) << static_cast<int>(priority);
    }
}

// In a child process: the application quits while a 1 ms timer runs. No tick may come after
// the quit began, and ending the timer afterwards must not wait for a tick nobody will run.
[[noreturn]] void QuitWhileATimerRuns(bool destroyTimer)
{
    // A hang here would otherwise stall the whole suite.
    std::thread([] {
        // The exit code 3 differs from the 0 and 1 used below, so a hang can be told from a failed
        // check.
        std::this_thread::sleep_for(std::chrono::seconds(60));
        _exit(3);
    }).detach();

    auto* timer = new TSuperTimer;
    timer->SetInterval(1);
    std::atomic<int> calls{0};
    std::atomic<bool> quitting{false};
    std::atomic<int> afterQuit{0};
    // Raised as the event loop ends, this flag separates ticks before the quit from ticks after
    // it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    timer->SetOnTimer([&](TSuperTimer*) {
        if (quitting) ++afterQuit;
        // Compared for equality, so that the quit is requested once even if more ticks follow.
        if (++calls == 5) QCoreApplication::quit();
    });
    timer->SetEnabled(true);
    QCoreApplication::exec();
    // The worker has most likely queued its next tick by now.
    QThread::msleep(30);
    // Runs events once more after the loop has ended, so a tick that is still queued would be
    // delivered and counted here.
    RunEventsFor(30);
    const bool allowed = TSuperTimer::TicksAllowed();
    if (destroyTimer) delete timer;
    // std::exit does not unwind this function, so the locals that the handler refers to stay valid
    // even when the timer was left running.
    std::exit(afterQuit == 0 && calls >= 5 && !allowed ? 0 : 1);
}

TEST(SuperTimerDeathTest, QuittingTheApplicationWhileATimerRunsNeitherTicksNorHangs)
{
    // This style starts the test program anew for the child. A plain fork would carry over only
    // the calling thread, not the others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitWhileATimerRuns(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(QuitWhileATimerRuns(false), ::testing::ExitedWithCode(0), "");
}

} // namespace
