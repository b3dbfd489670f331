// The coded-file decoder and every value reader on arbitrary bytes: the readers stop at the end
// of their data, and only a malformed outline point may throw.

#include "data/cfs.h"
#include "data/errors.h"
#include "data/paths.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Most results are dropped, since returning at all is the test; only the list index and the
// polygon size are checked.
void ReadEveryValue(const TDynamicStringArray& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int length = static_cast<int>(line.size());
        // Starts on and beyond both ends: a line of 4 characters gets -1 to 5 and 9, an empty one
        // gets -1 to 3 and 5.
        for (int start : {-1, 0, 1, 2, 3, length / 2, length - 1, length, length + 1, length + 5}) {
            GetIntValue(line, start);
            GetStrValue(line, start);
            GetColorValue(line, start);
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            // The character after "=", counted from 1: in "a=5" eq is 1 and at is 3, the "5". When
            // "=" ends the line, at lies one past the end.
            const int at = static_cast<int>(eq) + 2;
            GetIntValue(line, at);
            GetStrValue(line, at);
            GetColorValue(line, at);
        }

        int index = static_cast<int>(i);
        TDynamicStringArray items;
        GetListValue(lines, index, items);
        // GetListValue may move the index forward, but not back and not past the last line.
        if (index < static_cast<int>(i) || index >= static_cast<int>(lines.size())) std::abort();

        // Set again because GetListValue may have moved it.
        index = static_cast<int>(i);
        std::vector<QPoint> polygon;
        try {
            SetWindowShape(lines, index, polygon);
        } catch (const EConvertError&) {
        }
        // Checked after a throw too, when the polygon may be partly filled.
        if (polygon.size() > 2000) std::abort();

        GetFirstParam(line);
        GetLastParam(line);
        ExpandPath(line);
        ResolvePath(line, line);
        ResolvePath(ExeDir, line);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once before the first input, so all inputs share these folders.
    FillValueTerminators();
    ExeDir = "d:\\manual\\run\\";
    CdRoot = "d:\\";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view stored(reinterpret_cast<const char*>(data), size);
    TDynamicStringArray lines;
    for (bool lowerCase : {false, true}) {
        DecodeCfs(stored, lines, lowerCase);
        ReadEveryValue(lines);
    }
    // The raw bytes as lines too, so the readers meet text the coder would never produce.
    TDynamicStringArray raw;
    std::size_t from = 0;
    // With "<=" an empty input still gives one empty line, and "a\n" gives "a" and an empty line.
    while (from <= stored.size()) {
        const auto lf = stored.find('\n', from);
        raw.emplace_back(stored.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
        if (lf == std::string_view::npos) break;
        from = lf + 1;
    }
    ReadEveryValue(raw);
    return 0;
}
