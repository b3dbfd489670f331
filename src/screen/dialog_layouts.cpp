// The reading of "Dialog.cfs" into its layouts: no picture and no window, so the viewer's dialog
// and the check of a manual read the file alike.

#include "screen/dialog_layouts.h"

#include "data/cfs.h"
#include "screen/dialog_words.h"
#include "screen/key_scanner.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Grows the list to hold count entries and never shrinks it, so elements may come with their
// numbers out of order without losing earlier ones. Entries added to fill a gap are default ones.
template <typename TList>
void Reach(TList& list, int count)
{
    if (list.size() < static_cast<std::size_t>(count)) list.resize(static_cast<std::size_t>(count));
}

// Ties each key word to a field of t, which the scan then fills, so t has to outlive the table.
TKeyTable TextAreaKeys(RText& t)
{
    return {IntKey("vx", t.vx),     IntKey("vy", t.vy),       IntKey("vw", t.vw),
            StrKey("font", t.font), IntKey("size", t.size),   StrKey("style", t.style),
            ColorKey("color", t.color), StrKey("value", t.value)};
}

// The same for a button; all but "align" are fields of the screen button's record it derives from.
TKeyTable DialogButtonKeys(RDialogBtn& b)
{
    return {IntKey("vx", b.vx),       IntKey("vy", b.vy),   StrKey("align", b.align),
            StrKey("fn1", b.fn1),     StrKey("fn2", b.fn2), StrKey("fn3", b.fn3),
            StrKey("go", b.go),       StrKey("hint", b.hint), StrKey("wav", b.wav)};
}

enum class TDialogKind { Picture, Text, Button, Switch };

// The first of these words that a line holds decides its kind.
constexpr std::array<std::pair<std::string_view, TDialogKind>, 4> kKindWords = {{
    {"_picture", TDialogKind::Picture},
    {"_text", TDialogKind::Text},
    {"_button", TDialogKind::Button},
    {"switchgrp", TDialogKind::Switch},
}};

} // namespace

const RText* RDialogLayouts::TextArea(int layout) const
{
    // A layout may have an entry in Texts merely because a later one made the list grow; TextRead
    // tells the two apart. The pointer leads into Texts and does not survive a change of that
    // list's size.
    if (layout < 0 || static_cast<std::size_t>(layout) >= Texts.size()) return nullptr;
    const auto index = static_cast<std::size_t>(layout);
    return index < TextRead.size() && TextRead[index] ? &Texts[index] : nullptr;
}

RDialogLayouts ReadDialogLayouts(const TDynamicStringArray& lines)
{
    RDialogLayouts layouts;
    const int count = static_cast<int>(lines.size());
    // No step in the loop header: a line of no known kind moves on by one, and an element moves
    // past its last line.
    for (int i = 0; i < count;) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        // Searched in the order of the words, not by their place in the line, so "_picture" wins
        // over "_text" on a line holding both.
        const auto kind = std::find_if(kKindWords.begin(), kKindWords.end(),
                                       [&line](const auto& entry) { return Has(line, entry.first); });
        if (kind == kKindWords.end()) {
            ++i;
            continue;
        }
        const int n = GetIntValue(line, 1);
        // The upper bound also limits how far a number in the file can make the lists grow.
        const bool usable = n >= 1 && n <= kMaxScreenNumber;
        // The 0 for an unusable number is a mere filler; each case leaves before it would index
        // with it.
        const auto at = static_cast<std::size_t>(usable ? n - 1 : 0);
        int end = i;
        switch (kind->second) {
        case TDialogKind::Picture: {
            std::string picture;
            // The scan comes before the check of the number, here and in the other cases, so that
            // the lines of an element with an unusable number are still skipped.
            end = ScanKeys(lines, i, {StrKey("picture", picture)}).line;
            if (!usable) break;
            Reach(layouts.Pictures, n);
            // A picture also makes room for the layout's buttons and switches, so a layout with a
            // background alone has empty lists at its index.
            Reach(layouts.Buttons, n);
            Reach(layouts.Switches, n);
            layouts.Pictures[at] = picture;
            break;
        }
        case TDialogKind::Text: {
            RText text;
            end = ScanKeys(lines, i, TextAreaKeys(text)).line;
            if (!usable) break;
            Reach(layouts.Texts, n);
            // Brought to the length of Texts, so that the last entries of both lists belong to the
            // same layout.
            Reach(layouts.TextRead, static_cast<int>(layouts.Texts.size()));
            // The last entry, as the file is written: one text area per layout, in layout order.
            layouts.Texts.back() = text;
            layouts.TextRead.back() = true;
            break;
        }
        case TDialogKind::Button: {
            RDialogBtn button;
            end = ScanKeys(lines, i, DialogButtonKeys(button)).line;
            if (!usable) break;
            Reach(layouts.Buttons, n);
            // Several buttons may carry the same layout number; they gather in the order of the
            // file.
            layouts.Buttons[at].push_back(std::move(button));
            break;
        }
        case TDialogKind::Switch: {
            RSwthGrp sw;
            end = ScanElementKeys(lines, i, SwthGrpMainKeys(sw), SwthGrpTextKeys(sw)).line;
            if (!usable) break;
            Reach(layouts.Switches, n);
            layouts.Switches[at].push_back(std::move(sw));
            break;
        }
        }
        // The scan reports the last line it used, so the next element is looked for from the one
        // after.
        i = end + 1;
    }
    return layouts;
}
