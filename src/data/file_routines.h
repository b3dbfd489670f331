#pragma once

// Small routines many parts of the system share: the file listing by masks and two list searches.

#include "data/text.h"

#include <string>

// Lists the files under a Windows-form folder that match any of the masks, breadth first: a
// folder's files come before those of its sub-folders, and with includeDirs each folder (with its
// trailing "\") stands before its own files. The masks are lower-cased in the caller's list.
// Masks follow the Windows rules without regard to letter case: "*" and "?", "*.*" matches every
// name (one without a dot too), a mask ending in "." matches names without a dot. Names beginning
// with "." count as hidden: such files are listed, such folders are not entered. A folder's
// entries come in byte order of their names; a name Windows-1251 cannot hold is passed over.
void FindFiles(const std::string& dir, TDynamicStringArray& masks, bool recursive,
               TDynamicStringArray& result, bool includeDirs);

// Whether a lower-cased file name matches one lower-cased mask.
bool MaskMatches(std::string_view nameLower, std::string_view maskLower);

// The index of the first element equal to value.
bool IndexOfInt(const TDynamicIntArray& list, int value, int& index);

// Whether some element equals s without regard to ASCII letter case.
bool StrInArray(const TDynamicStringArray& list, std::string_view s);
