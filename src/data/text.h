#pragma once

// The system's strings are 8-bit Windows-1251, as in the data. This unit holds the code page
// conversion, the three letter-case rules and the container's own name normalisation, each once.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A list of lines or names, Windows-1251.
using TDynamicStringArray = std::vector<std::string>;
using TDynamicIntArray = std::vector<int>;

namespace cp1251 {

// Unicode code point of every byte 0x80..0xFF. The one hole of the code page (0x98) maps to
// U+0098, so that every byte has a code point and text survives a round trip through UTF-8.
inline constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char32_t ToUnicode(unsigned char c) { return c < 0x80 ? c : kHighHalf[c - 0x80]; }

// The byte of a code point, or -1 when the code page has none.
constexpr int FromUnicode(char32_t u)
{
    if (u < 0x80) return static_cast<int>(u);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == u) return static_cast<int>(0x80 + i);
    return -1;
}

// Decodes one UTF-8 sequence at s[i] and advances i; a malformed sequence gives 0xFFFFFFFF.
constexpr char32_t NextUtf8(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t u = 0;
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) { extra = 1; u = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; u = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; u = b0 & 0x07; }
    else { ++i; return 0xFFFFFFFF; }
    if (i + extra >= s.size()) { i = s.size(); return 0xFFFFFFFF; }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { i += k; return 0xFFFFFFFF; }
        u = (u << 6) | (b & 0x3F);
    }
    i += extra + 1;
    // Overlong forms and surrogates are not UTF-8 (C0 80 would smuggle in a NUL).
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (u < kLeast[extra] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return 0xFFFFFFFF;
    return u;
}

} // namespace cp1251

// Windows-1251 text to UTF-8; every byte converts.
std::string Cp1251ToUtf8(std::string_view text);
// UTF-8 text to Windows-1251; nullopt when the text is not UTF-8 or holds a character the code
// page lacks.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// ASCII-only letter case: A-Z and a-z, nothing else.
char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool AsciiSameText(std::string_view a, std::string_view b);

// "Locale-aware" letter case: Latin letters and every Cyrillic letter of Windows-1251, yo included.
char LocaleLower(char c);
char LocaleUpper(char c);
std::string LocaleLower(std::string_view s);
std::string LocaleUpper(std::string_view s);
bool LocaleSameText(std::string_view a, std::string_view b);

// The packed container's normalised form, made in place: "/" to "\", ASCII small letters and
// the small Cyrillic letters a..ya (0xE0..0xFF) to capitals; yo and everything else stay.
void PackNormalise(std::string& s);

// Whitespace trimming as the configuration readers do it: every byte up to 0x20 at both ends.
std::string TrimBlanks(std::string_view s);

namespace cp1251 {

// A UTF-8 string literal as a template argument, for the compile-time conversion below.
template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    constexpr Utf8Literal(const char (&s)[N])
    {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
    constexpr std::string_view view() const { return {bytes, N - 1}; }
};

consteval std::size_t ConvertedLength(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const char32_t u = NextUtf8(s, i);
        if (FromUnicode(u) < 0) throw "character outside Windows-1251";
    }
    return n;
}

template <Utf8Literal S>
struct Converted {
    static constexpr std::size_t size = ConvertedLength(S.view());
    static constexpr std::array<char, size + 1> bytes = [] {
        std::array<char, size + 1> out{};
        const std::string_view s = S.view();
        std::size_t n = 0;
        for (std::size_t i = 0; i < s.size();)
            out[n++] = static_cast<char>(FromUnicode(NextUtf8(s, i)));
        return out;
    }();
};

} // namespace cp1251

// "Файл"_w: the system's own Russian text, written in UTF-8 in the source and converted to
// Windows-1251 at compile time (a character the code page lacks does not compile).
template <cp1251::Utf8Literal S>
std::string operator""_w()
{
    using C = cp1251::Converted<S>;
    return std::string(C::bytes.data(), C::size);
}
