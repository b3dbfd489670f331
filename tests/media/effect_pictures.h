#pragma once

// Pictures and helpers shared by the effect tests.

#include <QImage>
#include <QString>

#include <functional>

class TFastBMP;

// A button face: a rounded, shaded plate of the colour with the label in its middle.
QImage MakeButtonPicture(QSize size, QColor plate, const QString& label);
// A picture whose pixels all differ from their neighbours, for exact comparisons.
QImage MakePattern(QSize size, int seed);
// A scene for the reveal: rings and stripes, so a column out of place shows.
QImage MakeScene(QSize size);

QRgb PixelOf(const TFastBMP& buffer, int x, int y);

// Runs the event loop until the condition holds; false when it still fails after a long guard
// time (a hang, not a speed limit).
bool RunEventsUntil(const std::function<bool()>& condition);
// Runs the event loop for a while, for ticks that must not come.
void RunEventsFor(int milliseconds);

// Saves a picture for a person to look at when MANUAL_SHOTS_DIR names a folder.
void SaveShot(const QImage& picture, const QString& name);
