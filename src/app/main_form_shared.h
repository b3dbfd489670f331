#pragma once

// What the pieces of the main window share: the sound names that stand for no sound, and the
// outline of the window while it opens and closes.

#include "app/window_effects.h"

#include <QRegion>

#include <string>

// A button's sound, unless the description says it has none.
inline bool HasSound(const std::string& wav) { return !wav.empty() && wav != "no"; }

// The window's mask for an outline of the opening or closing effect.
QRegion RegionOf(const RWindowOutline& outline);
