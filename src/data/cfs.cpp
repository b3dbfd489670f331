/*
 * Turns the stored bytes of a configuration file into text lines and reads values out of such
 * lines: numbers, strings, colours, bracketed lists, window outlines and command parameters.
 * DecodeCfs produces the lines, and the getters take 1-based positions in them. The number and
 * text getters answer bad input with a default, while SetWindowShape throws. List items and
 * command parameters pass through ExpandPath, which depends on the globals CdRoot and ExeDir being
 * set by then.
 */
#include "data/cfs.h"

#include "data/errors.h"
#include "data/paths.h"

#include <cstdint>
#include <limits>

namespace {

std::bitset<256> MakeTerminators()
{
    std::bitset<256> set;
    set.set(0);
    set.set(static_cast<unsigned char>(';'));
    return set;
}

constexpr std::size_t kMaxShapePoints = 2000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTerminator(char c) { return ValueTerminators[static_cast<unsigned char>(c)]; }

// The 0-based index of a 1-based position; positions before the line's start count as its start.
std::size_t IndexOf(int position) { return position < 1 ? 0 : static_cast<std::size_t>(position) - 1; }

// A plain decimal 32-bit integer: an optional sign and at least one digit, nothing else.
bool ParseDecimal(std::string_view s, int& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
        // Stops before the accumulator could overflow, however many digits follow.
        if (v > std::int64_t{std::numeric_limits<int>::max()} + 1) return false;
    }
    if (negative) v = -v;
    // The loop lets 2147483648 through because -2147483648 is valid; without a minus sign it is
    // refused here. The output is written only on success.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
    value = static_cast<int>(v);
    return true;
}

// The run-time library's string-to-integer conversion: a malformed number throws.
int StrToInt(std::string_view s)
{
    int v = 0;
    if (!ParseDecimal(TrimBlanks(s), v))
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

// A negative component, such as the -1 of an unreadable number, counts as 0, and larger ones wrap,
// so 300 gives 44.
int ColorComponent(int v) { return v < 0 ? 0 : v % 256; }

} // namespace

std::bitset<256> ValueTerminators = MakeTerminators();

void FillValueTerminators() { ValueTerminators = MakeTerminators(); }

// Each sum adds the stored byte and a key that starts as the length and doubles, modulo 256. The
// bytes 1 2 3 4 use the keys 4, 8 and 16 and give the sums 1, 7, 18 and 38; the text is then 38,
// 7. The exact length matters, since it seeds the key.
void DecodeCfs(std::string_view stored, TDynamicStringArray& lines, bool lowerCase)
{
    lines.clear();
    const std::size_t n = stored.size();
    if (n == 0) return;

    std::string sums(n, '\0');
    unsigned k = n % 256;
    unsigned char t = static_cast<unsigned char>(stored[0]);
    sums[0] = static_cast<char>(t);
    for (std::size_t i = 1; i < n; ++i) {
        t = static_cast<unsigned char>(t + static_cast<unsigned char>(stored[i]) + k);
        sums[i] = static_cast<char>(t);
        k = (2 * k) % 256;
    }

    // The text is the odd positions of the sums, the last one first.
    const std::size_t m = n / 2;
    std::string text(m, '\0');
    for (std::size_t j = 0; j < m; ++j) text[j] = sums[2 * (m - 1 - j) + 1];

    // Text that ends in CR LF yields an empty last line; a CR or LF on its own stays in its line.
    lines.emplace_back();
    for (std::size_t j = 0; j < m; ++j) {
        if (text[j] == '\r' && j + 1 < m && text[j + 1] == '\n') {
            lines.emplace_back();
            ++j;
            continue;
        }
        lines.back() += lowerCase ? AsciiLower(text[j]) : text[j];
    }
}

void DecodeCfs(const std::string& block, int count, TDynamicStringArray& lines, bool lowerCase)
{
    // A failed read's -1 ends here as no lines; cast to an unsigned size it would select the whole
    // block.
    if (count < 1) {
        lines.clear();
        return;
    }
    DecodeCfs(std::string_view(block).substr(0, static_cast<std::size_t>(count)), lines, lowerCase);
}

// Takes the first run of digits and minus signs, so "12-3" is one malformed number and gives -1. A
// stored -1 looks the same as a missing value.
int GetIntValue(std::string_view line, int start)
{
    std::size_t i = IndexOf(start);
    while (i < line.size() && !IsDigit(line[i]) && line[i] != '-') ++i;
    if (i >= line.size()) return -1;
    std::size_t end = i;
    while (end < line.size() && (IsDigit(line[end]) || line[end] == '-')) ++end;
    int v = -1;
    return ParseDecimal(line.substr(i, end - i), v) ? v : -1;
}

std::string GetStrValue(std::string_view line, int start)
{
    const std::size_t from = IndexOf(start);
    if (from >= line.size()) return {};
    std::size_t end = from;
    while (end < line.size() && !IsTerminator(line[end])) ++end;
    return TrimBlanks(line.substr(from, end - from));
}

// For "Color=255,128,0" from 1, red is read at position 7, green at 7 + 3 + 1 = 11 and blue at 7 +
// 3 + 3 + 2 = 15. The result is 255 + 256 * 128 = 33023, with red in the lowest byte.
int GetColorValue(std::string_view line, int start)
{
    std::size_t i = IndexOf(start);
    while (i < line.size() && !IsDigit(line[i])) ++i;
    if (i >= line.size()) return 0;
    // The components stand where the printed lengths of the numbers before them say.
    const auto at = static_cast<std::int64_t>(i) + 1;
    const int r = GetIntValue(line, static_cast<int>(at));
    const auto lengthR = static_cast<std::int64_t>(std::to_string(r).size());
    const int g = GetIntValue(line, static_cast<int>(at + lengthR + 1));
    const auto lengthG = static_cast<std::int64_t>(std::to_string(g).size());
    const int b = GetIntValue(line, static_cast<int>(at + lengthR + lengthG + 2));
    return ColorComponent(r) + 256 * ColorComponent(g) + 65536 * ColorComponent(b);
}

// The lines "x=[a;b" and "c]" give a, b and c, and index moves to the second line, so the caller
// can go on after the list. Without a "[" index stays put. "[]" gives no items, but "[a;;b]" keeps
// the empty one.
void GetListValue(const TDynamicStringArray& lines, int& index, TDynamicStringArray& items)
{
    items.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return;
    std::size_t pos = lines[index].find('[');
    if (pos == std::string::npos) return;
    ++pos;

    std::size_t i = static_cast<std::size_t>(index);
    for (;;) {
        const std::string& line = lines[i];
        if (pos < line.size() && line[pos] == ']') break;
        const std::size_t from = pos;
        while (pos < line.size() && line[pos] != ']' && !IsTerminator(line[pos])) ++pos;
        items.push_back(TrimBlanks(std::string_view(line).substr(from, pos - from)));
        if (pos < line.size() && line[pos] == ']') break;
        if (pos < line.size() && line[pos] == ';') {
            ++pos;
            continue;
        }
        // The end of the line (a NUL stands for it): the list goes on at the next line, and an
        // unclosed list ends with the last one.
        if (i + 1 >= lines.size()) break;
        ++i;
        pos = 0;
    }
    index = static_cast<int>(i);
    for (auto& item : items) item = ExpandPath(item);
}

// Items look like "10,20". A malformed one throws, with the points before it already in polygon;
// points past the limit are ignored unread.
void SetWindowShape(const TDynamicStringArray& lines, int& index, std::vector<QPoint>& polygon)
{
    polygon.clear();
    TDynamicStringArray items;
    GetListValue(lines, index, items);
    for (std::size_t n = 0; n < items.size() && n < kMaxShapePoints; ++n) {
        const std::string& item = items[n];
        const auto comma = item.find(',');
        if (comma == std::string::npos) throw EConvertError("'' is not a valid integer value");
        const int x = StrToInt(std::string_view(item).substr(0, comma));
        const int y = StrToInt(std::string_view(item).substr(comma + 1));
        polygon.emplace_back(x, y);
    }
}

// For "x=a=b" this gives a and GetLastParam gives b. With a single "=" everything after it is the
// first parameter, and the last is empty.
std::string GetFirstParam(std::string_view command)
{
    const auto first = command.find('=');
    if (first == std::string_view::npos) return {};
    const auto last = command.rfind('=');
    if (first == last) return ExpandPath(command.substr(first + 1));
    return ExpandPath(command.substr(first + 1, last - first - 1));
}

std::string GetLastParam(std::string_view command)
{
    const auto first = command.find('=');
    const auto last = command.rfind('=');
    if (first == std::string_view::npos || first == last) return {};
    return ExpandPath(command.substr(last + 1));
}

// The order of the tests matters: full paths and plain words or numbers must leave unchanged
// before the rest is resolved against ExeDir. Text up to the last "=" is kept as a prefix.
std::string ExpandPath(std::string_view value)
{
    const auto cd = value.find("<cd>");
    if (cd != std::string_view::npos)
        return std::string(value.substr(0, cd)) + CdRoot + std::string(value.substr(cd + 4));
    if (value.find(":\\") != std::string_view::npos) return std::string(value);
    if (value.find_first_of(".\\") == std::string_view::npos) return std::string(value);
    const auto equals = value.rfind('=');
    if (equals == std::string_view::npos) return ResolvePath(ExeDir, value);
    return std::string(value.substr(0, equals + 1)) + ResolvePath(ExeDir, value.substr(equals + 1));
}

std::string ResolvePath(std::string_view base, std::string_view relative)
{
    std::string b(base);
    // The anchor is the "\" that ".." cannot climb above and that a leading "\" starts from. It is
    // index 2 in "C:\App", but index 6 in "C:\App\Data", where the first folder counts as part of
    // the root.
    std::size_t anchor = 0;
    const auto drive = b.find(":\\");
    if (drive != std::string::npos) {
        const auto next = b.find('\\', drive + 2);
        anchor = next != std::string::npos ? next : drive + 1;
    } else {
        anchor = b.find('\\');
        if (anchor == std::string::npos) {
            b += '\\';
            anchor = b.size() - 1;
        }
    }
    if (b.back() != '\\') b += '\\';

    const std::string r = TrimBlanks(relative);
    std::string result = !r.empty() && r[0] == '\\' ? b.substr(0, anchor + 1) + r.substr(1) : b + r;

    // Every step shortens the text, so the folding ends; the anchor always names a "\" of it.
    for (auto p = result.find("\\..\\"); p != std::string::npos; p = result.find("\\..\\")) {
        if (p > anchor) {
            // The anchor lies before p, so a "\" is always found. "C:\App\..\a.htm" has p = 6 and
            // slash = 2; erasing 7 characters from index 3 leaves "C:\a.htm".
            const auto slash = result.rfind('\\', p - 1);
            result.erase(slash + 1, p + 4 - (slash + 1));
        } else {
            // At the root the ".." is dropped without removing a folder, and an anchor further
            // right moves back with the text.
            result.erase(p + 1, 3);
            if (anchor > p) anchor = anchor >= p + 4 ? anchor - 3 : p;
        }
    }
    return result;
}
