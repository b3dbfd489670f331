/*
 * Converts Windows-1251 to and from UTF-8 and folds letter case byte by byte. Each case rule is
 * one function from byte to byte, which SameFolded uses to compare and MapBytes to rewrite, so
 * folded text keeps its length and offsets. The locale rule reads tables built at compile time,
 * the ASCII rule plain ranges, and PackNormalise has a rule of its own that must not be swapped
 * for either.
 */
#include "data/text.h"

namespace {

struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
};

// Capital and small letter of the Cyrillic letters outside the a..ya block.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kCyrillicPairs = {{
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
}};

constexpr CaseTables MakeLocaleTables()
{
    CaseTables t;
    // Starting from identity makes digits, signs and other caseless bytes map to themselves.
    for (int c = 0; c < 256; ++c) {
        t.lower[c] = static_cast<unsigned char>(c);
        t.upper[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        t.lower[c] = static_cast<unsigned char>(c + 32);
        t.upper[c + 32] = static_cast<unsigned char>(c);
    }
    for (int c = 0xC0; c <= 0xDF; ++c) {
        t.lower[c] = static_cast<unsigned char>(c + 32);
        t.upper[c + 32] = static_cast<unsigned char>(c);
    }
    // These pairs have no common distance (0x80 to 0x90, but 0x81 to 0x83), so they need a list.
    for (auto [cap, small] : kCyrillicPairs) {
        t.lower[cap] = small;
        t.upper[small] = cap;
    }
    return t;
}

// Being a compile-time constant, the table is ready even for code that runs during static
// initialisation.
constexpr CaseTables kLocale = MakeLocaleTables();

void AppendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        // Three bytes are enough, since no code point of the code page exceeds 0xFFFF. Byte 0x88
        // is U+20AC and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

template <typename Fold>
bool SameFolded(std::string_view a, std::string_view b, Fold fold)
{
    // Folding never changes a length, so texts of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

template <typename Fold>
std::string MapBytes(std::string_view s, Fold fold)
{
    std::string out(s);
    for (char& c : out) c = fold(c);
    return out;
}

} // namespace

std::string Cp1251ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) AppendUtf8(out, cp1251::ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // NextUtf8 moves i forward. Its error value is in no table, so malformed input also ends
        // as -1 and gives nullopt.
        const int b = cp1251::FromUnicode(cp1251::NextUtf8(utf8, i));
        if (b < 0) return std::nullopt;
        out += static_cast<char>(b);
    }
    return out;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string AsciiLower(std::string_view s) { return MapBytes(s, [](char c) { return AsciiLower(c); }); }
std::string AsciiUpper(std::string_view s) { return MapBytes(s, [](char c) { return AsciiUpper(c); }); }

bool AsciiSameText(std::string_view a, std::string_view b)
{
    return SameFolded(a, b, [](char c) { return AsciiLower(c); });
}

// The cast comes before the indexing because char may be signed, and a Cyrillic byte would then be
// a negative index.
char LocaleLower(char c) { return static_cast<char>(kLocale.lower[static_cast<unsigned char>(c)]); }
char LocaleUpper(char c) { return static_cast<char>(kLocale.upper[static_cast<unsigned char>(c)]); }
std::string LocaleLower(std::string_view s) { return MapBytes(s, [](char c) { return LocaleLower(c); }); }
std::string LocaleUpper(std::string_view s) { return MapBytes(s, [](char c) { return LocaleUpper(c); }); }

bool LocaleSameText(std::string_view a, std::string_view b)
{
    return SameFolded(a, b, [](char c) { return LocaleLower(c); });
}

// Unlike LocaleUpper this leaves small yo (0xB8) alone, so names differing only in the case of yo
// stay different. 0xE0 becomes 0xC0 and 0xFF becomes 0xDF.
void PackNormalise(std::string& s)
{
    for (char& c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '/') c = '\\';
        else if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 0x20);
        else if (b >= 0xE0) c = static_cast<char>(b - 0x20);
    }
}

std::string TrimBlanks(std::string_view s)
{
    // The unsigned casts below keep bytes from 0x80 up from comparing as negative and being
    // trimmed. Text of blanks alone gives an empty string.
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 0x20) --last;
    return std::string(s.substr(first, last - first));
}
