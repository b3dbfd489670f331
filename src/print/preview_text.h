#pragma once

// What the pieces of the print preview share; each keeps the rest of its helpers to itself.

#include "data/qt_text.h"
#include "data/text.h"

#include <QString>

namespace preview {

// The captions of the preview's tables, written in UTF-8 like every text of the system.
inline QString Text(const char* utf8) { return ToQString(Utf8ToCp1251(utf8).value_or(std::string())); }

} // namespace preview
