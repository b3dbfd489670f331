/*
 * Keeps the bytes in one string with a read and write position that each method holds within
 * 0..Size(), which Read relies on when it subtracts the two.
 */
#include "data/memory_stream.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::SetSize(std::int64_t size)
{
    // A negative size counts as 0.
    m_bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    // Shrinking below the position pulls it back to the new end.
    m_position = std::min(m_position, Size());
}

void TMemoryStream::SetPosition(std::int64_t position)
{
    m_position = std::clamp<std::int64_t>(position, 0, Size());
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    const auto available = static_cast<std::size_t>(Size() - m_position);
    const std::size_t n = std::min(count, available);
    if (n > 0) std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += static_cast<std::int64_t>(n);
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count)
{
    // Bytes after the position are overwritten first; only the excess makes the stream longer.
    const auto end = static_cast<std::size_t>(m_position) + count;
    if (end > m_bytes.size()) m_bytes.resize(end);
    if (count > 0) std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position = static_cast<std::int64_t>(end);
}

void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_position = 0;
}

void TMemoryStream::Assign(std::string bytes)
{
    m_bytes = std::move(bytes);
    m_position = 0;
}
