#pragma once

// What the reading of the dialog's layouts and the dialog window share; it stands with the
// reader, below the window.

#include <string_view>

// Layout lines and command words are known by a word they hold anywhere in them.
inline bool Has(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }
