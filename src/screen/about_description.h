#pragma once

// The records of "About.cfs" as they are read. They stand beside the screen description, away
// from the about box, so that the check of a manual reads the file without linking any widget;
// the box builds its pictures and controls over them.

#include "data/text.h"

#include <QPoint>

#include <string>
#include <vector>

// A button or a link of the box, in box coordinates (right and bottom exclusive).
struct RAboutBtn {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    std::string fn1; // bundle members of the normal and the hover picture; "url" for a link
    std::string fn2;
    std::string hint;
    std::string wav; // relative to the run folder, "no" for none
    bool IsLink = false;
    std::string Target; // what a link opens
};

// A line of text as the file gives it, before it is drawn.
struct RAboutText {
    int vx = 0;
    int vy = 0;
    std::string font;
    int size = 0;
    std::string style;
    int color = 0;
    std::string value;
    std::string idenf;
};

// The records of "About.cfs" (decoded lines, lower-cased): the background picture's member, the
// outline, the texts and the buttons in the order they stand.
struct RAboutDescription {
    std::string picture;
    std::vector<QPoint> outline;
    std::vector<RAboutText> texts;
    std::vector<RAboutBtn> buttons;
};
RAboutDescription ReadAboutDescription(const TDynamicStringArray& lines);
