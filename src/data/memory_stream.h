#pragma once

// A stream held whole in memory: what the container and the bundle fill, and what the readers of
// pages, pictures and configuration files take their bytes from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TMemoryStream {
public:
    TMemoryStream() = default;
    virtual ~TMemoryStream() = default;

    std::int64_t Size() const { return static_cast<std::int64_t>(m_bytes.size()); }
    // Growing fills with zero bytes; the position stays where it was.
    void SetSize(std::int64_t size);
    std::int64_t Position() const { return m_position; }
    // Clamped to 0..Size().
    void SetPosition(std::int64_t position);

    // Copies up to count bytes from the position on and advances; returns the number copied.
    std::size_t Read(void* buffer, std::size_t count);
    // Writes at the position, growing the stream as needed, and advances.
    void Write(const void* buffer, std::size_t count);
    void Clear();

    const char* Memory() const { return m_bytes.data(); }
    std::string_view View() const { return m_bytes; }
    // Takes the bytes over whole; the position becomes 0.
    void Assign(std::string bytes);

private:
    std::string m_bytes;
    std::int64_t m_position = 0;
};
