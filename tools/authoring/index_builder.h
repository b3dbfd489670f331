#pragma once

// Builds the manual's word index (keywords.idx, index.idx, files.idx) from its pages.

#include "data/text.h"

#include <string>
#include <vector>

// A page to index: its path relative to the run folder ("html\a.htm", Windows-1251) and its bytes.
struct RIndexPage {
    std::string path;
    std::string html;
};

// What a page shows, read by the search's own page reader: its title with its blanks collapsed,
// and its text, one line per paragraph the viewer's search goes through, both Windows-1251 (a
// character the code page lacks reads as a blank). A page that declares UTF-8 is converted;
// everything else is taken as Windows-1251.
struct RPageText {
    std::string title;
    std::string text;
};

RPageText ExtractPageText(const std::string& html);

// The words of a text: runs of letters and digits of at least two characters, in small letters.
std::vector<std::string> SplitWords(const std::string& cp1251Text);

// The contents of the three index files: Windows-1251, lines joined by CR LF. Keywords stand in
// byte order; each page is listed under every word it shows, once; a page without a title is
// listed under its file name. "#:#" is dropped from titles; a path holding it or a line end
// throws std::invalid_argument, since files.idx could not give it back.
struct RWordIndex {
    std::string keywords;
    std::string index;
    std::string files;
    std::size_t wordCount = 0;
};

RWordIndex BuildWordIndex(const std::vector<RIndexPage>& pages);

// The pages (*.htm, *.html, in any letter case) under a native folder, depth first in byte order
// of their names, with paths relative to the native run folder. Throws std::runtime_error naming
// a file that cannot be read or a path that Windows-1251 or files.idx cannot hold.
std::vector<RIndexPage> CollectPages(const std::string& pagesDir, const std::string& runDir);
