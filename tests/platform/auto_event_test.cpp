/*
 * Checks an event that one successful wait uses up. A signal set while nobody waits is kept for
 * the next wait, but two of them count as one. Waits of zero length read the state without
 * blocking.
 */
#include "platform/auto_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(AutoEventTest, StartsUnsignalledAndKeepsItsName)
{
    TAutoResetEvent event("Adj_Volume");
    EXPECT_EQ(event.Name(), "Adj_Volume");
    EXPECT_FALSE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(20ms));
}

TEST(AutoEventTest, ASuccessfulWaitClearsTheSignal)
{
    TAutoResetEvent event("Adj_Volume");
    event.Set();
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(0ms));

    // Signals do not add up.
    event.Set();
    event.Set();
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(0ms));

    // A wait that times out leaves a later signal for the next wait.
    EXPECT_FALSE(event.Wait(5ms));
    event.Set();
    // The signal is already set, so the ten seconds are only an upper limit.
    EXPECT_TRUE(event.Wait(10s));
}

TEST(AutoEventTest, ASetFromAnotherThreadReleasesTheWaiter)
{
    TAutoResetEvent event("Adj_Volume");
    std::thread fade([&] {
        std::this_thread::sleep_for(50ms);
        event.Set();
    });
    EXPECT_TRUE(event.Wait(10s));
    fade.join();
    // The waiter used up the signal, so none is left.
    EXPECT_FALSE(event.Wait(0ms));
}

TEST(AutoEventTest, OneSetReleasesOneOfSeveralWaiters)
{
    TAutoResetEvent event;
    std::atomic<int> started{0};
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            ++started;
            // The two waiters that are not released leave through this time limit, which lets the
            // joins return.
            if (event.Wait(1500ms)) ++released;
        });
    }
    while (started < 3) std::this_thread::yield();
    // The counter rises just before each wait, so this pause gives the threads time to get into
    // it.
    std::this_thread::sleep_for(100ms);
    event.Set();
    for (auto& w : waiters) w.join();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(event.Wait(0ms));
}
