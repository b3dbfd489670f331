#pragma once

// The media's still and animated pictures: the piston of the title screen (a GIF), the slide
// show's slides and the start clip's background.

#include <QString>

namespace demo_media {

// Frames drawn with QPainter, put together by ImageMagick (Qt writes no GIF).
void MakePistonGif(const QString& path, const QString& workDir);

void MakeSlides(const QString& dir);

// The start clip's background: a dark screen with the title, 24-bit.
void MakeStartBackground(const QString& path);

} // namespace demo_media
