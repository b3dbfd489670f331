#include "authoring/cfs_writer.h"

#include <cstdint>
#include <stdexcept>

namespace {

// A small linear congruential generator with a fixed seed: the filler bytes look random and
// are the same on every run.
class TFiller {
public:
    unsigned char Next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<unsigned char>(m_state >> 16);
    }

private:
    std::uint32_t m_state = 0x5EED1251u;
};

} // namespace

std::string EncodeCfs(std::string_view text)
{
    const std::size_t m = text.size();
    // One stored byte decodes to one empty line, as does an empty text.
    const std::size_t n = m == 0 ? 1 : 2 * m;

    // The running sums: the text at the odd positions, the last character first.
    TFiller filler;
    std::string sums(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        sums[i] = i % 2 == 1 ? text[m - 1 - (i - 1) / 2] : static_cast<char>(filler.Next());

    std::string stored(n, '\0');
    stored[0] = sums[0];
    unsigned k = n % 256;
    for (std::size_t i = 1; i < n; ++i) {
        stored[i] = static_cast<char>(static_cast<unsigned char>(sums[i]) - static_cast<unsigned char>(sums[i - 1]) - k);
        k = (2 * k) % 256;
    }
    return stored;
}

std::string EncodeCfsLines(const TDynamicStringArray& lines)
{
    if (lines.empty()) return {};
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("\r\n") != std::string::npos)
            throw std::invalid_argument("line " + std::to_string(i + 1) + " holds CR LF");
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return EncodeCfs(text);
}
