#pragma once

// A process-wide hook set for one test: the setter hands back what it replaces, and that is put
// back when the test's scope ends, however it ends, so no test leaves its hook to the next.

#include <utility>

template <class THook>
class TScopedHook {
public:
    using TSetter = THook (*)(THook);

    template <class TValue>
    TScopedHook(TSetter set, TValue&& hook) : m_set(set), m_previous(set(THook(std::forward<TValue>(hook))))
    {
    }
    ~TScopedHook() { m_set(std::move(m_previous)); }
    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;

private:
    TSetter m_set;
    THook m_previous;
};

template <class THook, class TValue>
TScopedHook(THook (*)(THook), TValue&&) -> TScopedHook<THook>;
