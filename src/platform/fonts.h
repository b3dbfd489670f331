#pragma once

// Font files registered for this process, as AddFontResource and RemoveFontResource register
// them: the true-type fonts beside the manual's run files at start-up, removed at the end, and
// the fonts the font installer copies. Files are Windows-form, Windows-1251 paths. Needs the
// GUI application.

#include <string_view>

// Registers a font file until it is removed or the process ends; a file registered twice needs
// two removals. False when the file is missing or holds no font.
bool AddFontFile(std::string_view winPath);
// Takes back one registration of the file; false when it was not registered.
bool RemoveFontFile(std::string_view winPath);
