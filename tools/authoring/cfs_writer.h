#pragma once

// The writer of the coded configuration files: the exact inverse of DecodeCfs, so that the
// authors write plain text and the manual ships it coded.

#include "data/text.h"

#include <string>
#include <string_view>

// Codes a text (Windows-1251, lines separated by CR LF) so that DecodeCfs gives it back; the
// bytes that carry nothing come from a fixed sequence, so the same text always gives the same
// file. The empty text is one empty line.
std::string EncodeCfs(std::string_view text);

// Codes lines joined with CR LF; no lines give no bytes. A line may not hold CR LF itself
// (std::invalid_argument), since that would read back as two lines.
std::string EncodeCfsLines(const TDynamicStringArray& lines);
