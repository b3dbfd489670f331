// The screen description's two passes on arbitrary coded files, and on raw lines that the coder
// would never produce: both passes stop at the end of their lines, no screen number outside the
// allowed range grows the per-screen lists, and no line yields more records than it can hold.

#include "screen/screen_description.h"

#include "data/cfs.h"
#include "data/paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void ReadAndCheck(const TDynamicStringArray& lines)
{
    TScreenDescription desc;
    ReadHeader(lines, desc);
    ReadElements(lines, desc);
    const std::size_t screens = std::max({desc.BtnList.size(), desc.SwthOneList.size(), desc.SwthGrpList.size(),
                                          desc.ScreenPics.size(), desc.PopupList.size()});
    if (screens > static_cast<std::size_t>(kMaxScreenNumber)) std::abort();
    // Every record starts on a line of its own; a _screen line adds the window's two buttons.
    std::size_t elements = 0;
    for (int screen = -1; screen <= static_cast<int>(screens); ++screen) {
        elements += desc.Buttons(screen).size() + desc.SwitchesOne(screen).size() + desc.SwitchesGrp(screen).size() +
                    desc.Popups(screen).size();
        desc.ScreenPic(screen);
    }
    if (elements > 2 * lines.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FillValueTerminators();
    ExeDir = "d:\\manual\\run\\";
    CdRoot = "d:\\";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // As the viewer reads Struct.cfs: decoded with its letters A-Z lowered.
    TDynamicStringArray lines;
    DecodeCfs(bytes, lines, true);
    ReadAndCheck(lines);

    TDynamicStringArray raw;
    std::size_t from = 0;
    while (from <= bytes.size()) {
        const auto lf = bytes.find('\n', from);
        std::string_view line = bytes.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        raw.emplace_back(line);
        if (lf == std::string_view::npos) break;
        from = lf + 1;
    }
    ReadAndCheck(raw);
    return 0;
}
