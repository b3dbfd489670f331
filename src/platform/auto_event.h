#pragma once

// A named event that resets itself, as the music's fade-out signals the end of its ramp to the
// main thread: set from any thread, waited for with a time limit, and cleared again by the wait
// that takes the signal. It lives within the process.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

class TAutoResetEvent {
public:
    // Not signalled at creation.
    explicit TAutoResetEvent(std::string name = {});
    TAutoResetEvent(const TAutoResetEvent&) = delete;
    TAutoResetEvent& operator=(const TAutoResetEvent&) = delete;

    const std::string& Name() const { return m_name; }

    // Signals the event; signals that come before anyone waits do not add up. Safe from any thread.
    void Set();
    // Whether the event was signalled within the limit (at once for a signal already there); a
    // successful wait clears the signal, so of several waiters one is released per Set.
    bool Wait(std::chrono::milliseconds limit);

private:
    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
};
