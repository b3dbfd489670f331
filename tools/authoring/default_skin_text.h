#pragma once

// The coded texts of the default skin that a made manual gets when its source brings none.

#include <string>

// The screen description and dialog description of the default skin (Windows-1251 text, CR LF),
// for a manual of this title (Windows-1251) whose reading screen opens startPage ("html\...").
std::string DefaultStructText(const std::string& title, const std::string& startPage);
std::string DefaultDialogText();
