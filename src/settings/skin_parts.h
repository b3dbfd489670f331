#pragma once

// What every skinned window takes from the manual's data: its pictures, read from the interface
// bundle, and the fonts its records name.

#include <QFont>
#include <QImage>

#include <string>

class TReadBin;

// A picture of the bundle as a 32-bit image; null when the member is missing or unreadable.
QImage ReadSkinPicture(const TReadBin& bundle, const std::string& member);

// The font a record names: points at 96 pixels to the inch (0 keeps the default size) and the
// style words "bold", "italic", "underline" and "strikeout".
QFont SkinFont(const std::string& name, int points, const std::string& style);
