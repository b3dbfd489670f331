#pragma once

// The skins' pictures are files of the interface bundle; every window that draws one reads it
// the same way, and every window that shows the manual's icon reads that the same way too.

#include <QIcon>
#include <QImage>

#include <string>

class TReadBin;

// A picture of the bundle as a 32-bit image; null when the member is missing or unreadable.
QImage ReadSkinPicture(const TReadBin& bundle, const std::string& member);
// An icon of the bundle, with its transparency; null when the member is missing or unreadable.
QIcon ReadBundleIcon(const TReadBin& bundle, const std::string& member);
