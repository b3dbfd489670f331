// The reading of "About.cfs" into its records: no picture and no window, so the viewer's about
// box and the check of a manual read the file alike.

#include "screen/about_description.h"

#include "data/cfs.h"
#include "data/errors.h"
#include "screen/key_scanner.h"

#include <algorithm>

namespace {

bool Has(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

} // namespace

// Goes over the lines twice: first for the picture and the outline, then for the texts and
// buttons, so the records may stand in any order in the file.
RAboutDescription ReadAboutDescription(const TDynamicStringArray& lines)
{
    RAboutDescription desc;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        // The line counter is not moved here, so the lines after this one are still searched for
        // "vertex".
        if (Has(line, "picture")) ScanKeys(lines, i, {StrKey("picture", desc.picture)});
        if (Has(line, "vertex")) {
            int at = i;
            std::vector<QPoint> outline;
            try {
                // Read into a local list and moved over only on success, so a failure halfway
                // leaves no partial outline in the description.
                SetWindowShape(lines, at, outline);
                desc.outline = std::move(outline);
            } catch (const EConvertError&) {
                // An outline that cannot be read leaves the box rectangular.
            }
            // Skips the lines the outline took, and never steps back.
            i = std::max(i, at);
        }
    }
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (Has(line, "text")) {
            RAboutText text;
            const RScanEnd end = ScanKeys(lines, i,
                                          {IntKey("vx", text.vx), IntKey("vy", text.vy), StrKey("font", text.font),
                                           IntKey("size", text.size), StrKey("style", text.style),
                                           ColorKey("color", text.color), StrKey("value", text.value),
                                           StrKey("idenf", text.idenf)});
            // An incomplete record is dropped, but its lines are skipped all the same, so they are
            // not taken for the start of another.
            if (end.complete) desc.texts.push_back(std::move(text));
            i = end.line;
        } else if (Has(line, "button")) {
            RAboutBtn button;
            // The right and bottom edges, the link flag and its target are not read from the file
            // and keep their defaults here.
            const RScanEnd end = ScanKeys(lines, i,
                                          {IntKey("vx", button.Left), IntKey("vy", button.Top),
                                           StrKey("fn1", button.fn1), StrKey("fn2", button.fn2),
                                           StrKey("hint", button.hint), StrKey("wav", button.wav)});
            if (end.complete) desc.buttons.push_back(std::move(button));
            i = end.line;
        }
    }
    return desc;
}
