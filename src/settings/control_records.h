#pragma once

// The screen description's records of the text labels ("_text") and the path inputs ("_path"),
// field for field as the description's reader fills them. Rectangles are left, top, right and
// bottom window coordinates.

#include <string>
#include <vector>

// One text label.
struct RText {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    std::string font;
    int size = 0;      // points
    std::string style; // style words, kept as written
    int color = 0;     // colour reference 0x00BBGGRR
    std::string value; // the first text
    int number = 0;
    int Screen = 0;    // screen index, from 0
    std::string ident;
};
using TDynamicTextArray = std::vector<RText>;

// One path input field.
struct RPathInput {
    int vx = 0;
    int vy = 0;
    int vw = 0;
    int vh = 0;
    std::string pathdef; // the default folder
    int Screen = 0;
    std::string hint;
};
using TDynamicPathInputArray = std::vector<RPathInput>;
