/*
 * Keeps one flag under a mutex: Set raises it and wakes one waiter, and Wait lowers it in the same
 * locked step that sees it raised.
 */
#include "platform/auto_event.h"

#include <algorithm>
#include <utility>

TAutoResetEvent::TAutoResetEvent(std::string name) : m_name(std::move(name)) {}

void TAutoResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_changed.notify_one();
}

bool TAutoResetEvent::Wait(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // A negative limit becomes 0, so the call only polls the flag.
    const auto deadline = std::chrono::steady_clock::now() + std::max(limit, std::chrono::milliseconds(0));
    if (!m_changed.wait_until(lock, deadline, [this] { return m_signalled; })) return false;
    m_signalled = false;
    return true;
}
