#pragma once

// Captions of the skinned buttons and switches, drawn by the viewer onto their pictures.

#include <QRect>
#include <QString>

#include <string>

class QImage;

// The extra advance in pixels after every character of a caption.
inline constexpr int LetterSpacing = -1;

struct RCaptionFont {
    std::string name; // Windows-1251
    int size = 0;     // points, as the data give them (96 pixels to the inch); 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int color = 0; // 0x00BBGGRR
};

// Draws the text one character at a time from the rectangle's left edge, left- and top-aligned and
// clipped to the rectangle; each character advances by its width in bold plus LetterSpacing, so
// every state of a caption takes the same room whatever its style.
void DrawCaption(QImage& picture, const QRect& rect, const std::string& text, const RCaptionFont& font);
