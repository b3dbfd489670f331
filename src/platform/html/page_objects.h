#pragma once

// What the page viewer reports of a page: its form lists and the object under a point.

#include <string>

// A drop-down list of a form on view: its name, the chosen entry's value (its text when it has no
// value) and text, Windows-1251.
struct RFormControl {
    std::string Name;
    std::string Value;
    std::string Text;
};

// What lies under a point of a page: a picture (its full Windows path and its title, else its alt
// text) or text.
struct RHtmlObject {
    bool IsPicture = false;
    std::string Source;
    std::string ToolTip;
};
