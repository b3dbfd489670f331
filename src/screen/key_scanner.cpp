/*
 * Walks the lines of a decoded layout file forward and hands each key it finds to a reader that
 * stores the value in the caller's variable. The key functions build those readers as lambdas
 * holding the target by reference, so nothing is stored until a scan reaches the key. ScanKeys is
 * ScanElementKeys with no text keys, so one loop serves both. An observer held for the whole file
 * hears where a scan starts, what it finds and which key it gave up on.
 */
#include "screen/key_scanner.h"

#include "data/cfs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

IKeyScanObserver* g_observer = nullptr;

int ClampedPosition(std::int64_t position) { return static_cast<int>(std::min<std::int64_t>(position, INT_MAX)); }

bool InLines(const TDynamicStringArray& lines, int line)
{
    return line >= 0 && static_cast<std::size_t>(line) < lines.size();
}

// Finds key in the current line and, when it is there, lets its reader take the value. A reader
// may move the line forward (a list), never backward and never past the last line.
bool ReadIfPresent(const TDynamicStringArray& lines, int& line, const RKey& key, bool textKey = false)
{
    const std::size_t pos = lines[static_cast<std::size_t>(line)].find(key.key);
    if (pos == std::string::npos) return false;
    const int before = line;
    RKeyHit hit{lines, line, pos, key.key.size()};
    // Told before the value is read, because the reader may move line and the hit would then point
    // elsewhere.
    if (g_observer) g_observer->KeyFound(hit, key.key, textKey ? IKeyScanObserver::TextKey : IKeyScanObserver::MainKey);
    if (key.read) key.read(hit);
    // Holds the promise above whatever the reader did, so the scan loop cannot go back or index
    // past the last line.
    line = std::clamp(line, before, static_cast<int>(lines.size()) - 1);
    return true;
}

} // namespace

IKeyScanObserver* SetKeyScanObserver(IKeyScanObserver* observer)
{
    return std::exchange(g_observer, std::move(observer));
}

IKeyScanObserver* KeyScanObserver() { return g_observer; }

int RKeyHit::KeyStart() const { return ClampedPosition(std::int64_t(keyPos) + 1); }

// For "vx=12" with the key at 0, KeyStart gives 1 and this gives 0 + 2 + 2 = 4, the 1-based place
// of the "1".
int RKeyHit::ValueStart() const { return ClampedPosition(std::int64_t(keyPos) + std::int64_t(keyLength) + 2); }

TFontStyles FontStylesFrom(std::string_view words)
{
    const auto has = [words](std::string_view word) { return words.find(word) != std::string_view::npos; };
    return {has("bold"), has("italic"), has("underline"), has("strikeout")};
}

RKey IntKey(std::string key, int& value)
{
    return {std::move(key), [&value](RKeyHit& hit) { value = GetIntValue(hit.Text(), hit.KeyStart()); }};
}

RKey StrKey(std::string key, std::string& value)
{
    return {std::move(key), [&value](RKeyHit& hit) { value = GetStrValue(hit.Text(), hit.ValueStart()); }};
}

RKey PathKey(std::string key, std::string& value)
{
    return {std::move(key),
            [&value](RKeyHit& hit) { value = ExpandPath(GetStrValue(hit.Text(), hit.ValueStart())); }};
}

RKey ColorKey(std::string key, int& value)
{
    return {std::move(key), [&value](RKeyHit& hit) { value = GetColorValue(hit.Text(), hit.KeyStart()); }};
}

RKey ListKey(std::string key, TDynamicStringArray& value)
{
    return {std::move(key), [&value](RKeyHit& hit) { GetListValue(hit.lines, hit.line, value); }};
}

RKey FlagKey(std::string key, bool& value)
{
    return {std::move(key), [&value](RKeyHit& hit) { value = GetStrValue(hit.Text(), hit.ValueStart()) == "on"; }};
}

RKey FontStyleKey(std::string key, TFontStyles& value)
{
    return {std::move(key),
            [&value](RKeyHit& hit) { value = FontStylesFrom(GetStrValue(hit.Text(), hit.ValueStart())); }};
}

RScanEnd ScanKeys(const TDynamicStringArray& lines, int start, const TKeyTable& keys)
{
    return ScanElementKeys(lines, start, keys, {});
}

RScanEnd ScanElementKeys(const TDynamicStringArray& lines, int start, const TKeyTable& mainKeys,
                         const TKeyTable& textKeys)
{
    if (!InLines(lines, start)) return {start, false};
    if (g_observer) g_observer->ScanStarted(lines, start);
    int line = start;
    std::size_t next = 0;
    while (next < mainKeys.size()) {
        if (ReadIfPresent(lines, line, mainKeys[next])) {
            // The line stays put, and the next search begins again at its front, so keys sharing a
            // line may stand there in either order.
            ++next;
            continue;
        }
        // Reached on the line of a main key too, once the next main key is not on it; the line of
        // the last main key is the exception, as the loop ends there.
        for (const RKey& textKey : textKeys) ReadIfPresent(lines, line, textKey, true);
        // A key that never comes stops the scan here instead of past the end.
        if (static_cast<std::size_t>(line) + 1 >= lines.size()) {
            if (g_observer) g_observer->KeyMissing(line, mainKeys[next].key);
            return {line, false};
        }
        ++line;
    }
    return {line, true};
}
