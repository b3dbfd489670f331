#pragma once

// The reading of a page's files by the viewers: every document, sheet and picture goes through
// the container layer by its Windows path, and is counted.

#include <cstdint>
#include <optional>
#include <string>

// The whole file; throws as TComprStream does when neither the container nor the disk has it.
std::string ReadPageFile(const std::string& winPath);
// The same for a layout, which leaves out what it cannot read: nothing when the file exists
// nowhere or cannot be read.
std::optional<std::string> ReadPageFileIfThere(const std::string& winPath);
// Files the viewers have read through TComprStream in this process: documents, sheets, pictures.
std::uint64_t HtmlFilesRead();
