#pragma once

// The coded configuration files (.cfs) that lay out every window, and the small value readers
// with which their lines are taken apart. A reader finds a key by a plain substring search and
// reads its value from a 1-based position in the line; a value runs to the next ";" or to the end
// of the line. Every reader stops at the end of its data and reports what it has.

#include "data/text.h"

#include <QPoint>

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

// The bytes that end a string value or a list item (NUL standing for the end of the line).
extern std::bitset<256> ValueTerminators;
// Fills the set with NUL and ";"; the start-up calls it before any file is read.
void FillValueTerminators();

// Turns the stored bytes of a coded file into its lines (Windows-1251, without terminators),
// replacing what the list held; with lowerCase the letters A-Z are lowered as they are appended.
void DecodeCfs(std::string_view stored, TDynamicStringArray& lines, bool lowerCase);
// The same for the first count bytes of a block read from the bundle (BinBuffer, BinSize): a
// count below 1 gives no lines, a count beyond the block is cut to the block.
void DecodeCfs(const std::string& block, int count, TDynamicStringArray& lines, bool lowerCase);

// The integer of the first run of "-" and digits from start on; -1 when there is none or it is
// not a 32-bit decimal integer.
int GetIntValue(std::string_view line, int start);
// The text from start up to the first terminator, trimmed of blanks and control characters.
std::string GetStrValue(std::string_view line, int start);
// A colour reference 0x00BBGGRR from "R,G,B" found at or after start; a component that cannot
// be read counts as 0.
int GetColorValue(std::string_view line, int start);

// The items of the bracketed list that begins on line index, each trimmed and path-expanded; a
// list may span lines. On return index is the line of the closing "]" (or the last line when the
// list is never closed). An empty line inside a list gives one empty item.
void GetListValue(const TDynamicStringArray& lines, int& index, TDynamicStringArray& items);

// The window outline listed at line index: up to 2000 points "x,y", read as GetListValue reads
// the list. A number that is not an integer throws EConvertError.
void SetWindowShape(const TDynamicStringArray& lines, int& index, std::vector<QPoint>& polygon);

// The parameters of a command string name=first or name=first=last, each path-expanded.
std::string GetFirstParam(std::string_view command);
std::string GetLastParam(std::string_view command);

// A value with its path macros expanded: "<cd>" becomes CdRoot, a relative path is resolved
// against ExeDir, full paths and plain words stay.
std::string ExpandPath(std::string_view value);
// Joins a relative path to a base folder and folds its ".." pieces; a path that begins with "\"
// and every ".." stop at the first folder below the drive's root.
std::string ResolvePath(std::string_view base, std::string_view relative);
