#pragma once

// Pages read for searching only: the text a reader sees in a page, without laying it out or
// reading its pictures.

#include <string>
#include <string_view>
#include <vector>

// Whether the page (a Windows path, read through the container or the disk) shows the query
// (Windows-1251) within one paragraph; letter case counts only with matchCase. A page that cannot
// be read holds nothing.
bool PageHoldsText(const std::string& winPath, const std::string& query, bool matchCase);

// The same for the bytes of an HTML page already in memory (a frame set shows nothing here).
bool PageBytesHoldText(std::string_view bytes, const std::string& query, bool matchCase);

// The paragraphs the viewer's search would go through in the page, as PageParagraphs gives them;
// none for a page that cannot be read.
std::vector<std::u16string> PageParagraphsOf(const std::string& winPath);

// What a page held in memory shows: its title as the viewer gives it, and the paragraphs the
// viewer's search would go through (none for a frame set, whose frames are pages of their own).
// Of its sheets only its own style elements are read: nothing names the folder it stands in.
struct RPageReading {
    std::u16string Title;
    std::vector<std::u16string> Paragraphs;
};
RPageReading ReadPageBytes(std::string_view bytes);

// Forgets the style sheets read so far, for a manual whose files are replaced while it runs.
void ForgetPageSheets();
