#pragma once

// The layouts of "Dialog.cfs" as they are read. They stand beside the screen description, away
// from the dialog window, so that the check of a manual reads them without linking any widget.

#include "data/text.h"
#include "screen/screen_description.h"

#include <string>
#include <vector>

// A button of the dialog: the screen button's record and where it goes when a message widens
// the layout ("left", "middle" or anything else for the right).
struct RDialogBtn : RBtn {
    std::string align;
};
using TDynamicDialogBtnArray = std::vector<RDialogBtn>;

// The layouts of "Dialog.cfs" by index (the file numbers them from 1). A layout's text area
// counts only when its "_text" element was read.
struct RDialogLayouts {
    TDynamicStringArray Pictures; // bundle members of the backgrounds
    std::vector<RText> Texts;
    std::vector<bool> TextRead;
    std::vector<TDynamicDialogBtnArray> Buttons;
    std::vector<TDynamicSwthGrpArray> Switches;

    // The text area of a layout; nullptr when it has none.
    const RText* TextArea(int layout) const;
};
// Reads the decoded, lower-cased lines.
RDialogLayouts ReadDialogLayouts(const TDynamicStringArray& lines);
