#pragma once

// The listing of a RAR archive as pages: its folders with their files and links to each other,
// and the texts of the generated pages. Plain functions over records, without any window; all
// strings are Windows-1251, paths inside the archive separated by "\".

#include "data/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A link from one folder's page to another folder's.
struct RListDir {
    std::string Name;
    std::string Page;
    std::int32_t Unused = 0;
    std::uint32_t Time = 0; // DOS date (high word) and time (low word)
};
using TListDir = std::vector<RListDir>;

struct RListFiles {
    std::string Name; // the path within the archive
    std::uint32_t Size = 0;
    std::uint32_t Time = 0;
};
using TListFiles = std::vector<RListFiles>;

// One folder of the archive and what its page shows.
struct RInfoFiles {
    std::string Name; // without trailing "\"; empty for the top level
    std::string Page; // the file name of its page
    TListDir SubDirs;
    TListFiles FileList;
};
using TInfoFiles = std::vector<RInfoFiles>;

// The archive path made one file name: the last "\", "/", ":" or "." becomes "_", then every other
// "\", "/" and ":" does (d:\docs\manual.rar -> d__docs_manual_rar).
std::string FlattenArchivePath(std::string_view path);

// The folder part of a path within the archive (empty at the top level) and its last part.
std::string ParentOf(std::string_view path);
std::string LastPartOf(std::string_view path);

// "999 байт", "1 Кбайт", "2 500 Кбайт": kilobytes of 1000 bytes, halves to the even neighbour,
// groups of thousands apart.
std::string SizeText(std::uint32_t size);
// "dd mmm yy hh:nn" with the short month name; empty for 0 and for a date that names no day.
std::string TimeText(std::uint32_t dosTime);
// The DOS date and time of this moment, local time.
std::uint32_t DosTimeNow();

// Adds the folders that files lie in and the parents of every folder, where the list lacks them,
// each with the time of the entry that needed it. folders starts with the top level. Names are
// compared without regard to ASCII letter case.
void AddMissingFolders(TListDir& folders, const TListFiles& files);

// One record per folder, in list order, each with its page "as_" + index + pageTime + ".htm",
// its files, a ".." link to its parent (not at the top level) and links to its sub-folders.
TInfoFiles BuildInfoFiles(const TListDir& folders, const TListFiles& files, std::uint32_t pageTime);

// Text with &, <, > and " spelled as entities.
std::string EscapeHtml(std::string_view text);

// Whether the page may link to an entry: extraction writes it under the same name, and the link
// text names nothing but that file.
bool CanLinkEntry(std::string_view name);

// The texts of the generated pages, lines ended with CR LF.
std::string FrameSetPageText(const std::string& archivePath, const std::string& topPage);
std::string BarPageText();
std::string FolderPageText(const std::string& archivePath, const RInfoFiles& folder);
