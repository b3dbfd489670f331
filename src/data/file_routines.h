#pragma once

// Small routines many parts of the system share: the file listing by masks, the copy of a file
// of the disk or the container, and two list searches.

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

// Copies a file of the disk, or of the container when the disk has none, replacing the target
// and creating its folder. The target is replaced only by a whole copy: a source that cannot be
// read, or a copy that fails, leaves it as it was. A target that is the source itself is left
// alone (replacing it would destroy it); false then, and when nothing could be copied.
bool CopyWinFile(const std::string& from, const std::string& to);
