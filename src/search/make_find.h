#pragma once

// The manual's prebuilt word index: keywords.idx (one keyword or phrase per line), index.idx (for
// keyword k, the files.idx line numbers of its pages, separated by ":") and files.idx (per page its
// path, "#:#" and its title). All three are Windows-1251 text whose lines end at a carriage return;
// line feeds are dropped wherever they stand. Nothing here draws: the messages go through a hook.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream;

using MyArray = std::vector<std::string>;

// The pages a search found: entry i of both lists describes the same page.
struct RFindResult {
    std::vector<std::string> Files;
    std::vector<std::string> Titles;
    void Clear()
    {
        Files.clear();
        Titles.clear();
    }
};

// Reads the next line from the stream's position into line, without its end. True when the line
// ended with a carriage return (more may follow); false when the data ended first, line then
// holding what stood after the last line end.
bool ReadTextLine(TMemoryStream& stream, std::string& line);

// The pieces of text between the separators. Pieces before a separator lose their blanks (bytes up
// to 32) and are dropped when nothing is left; the last piece is kept as it stands.
MyArray SplitText(std::string_view separator, std::string_view text);

// How the index tells the reader of a failure: the text (Windows-1251) and whether it is a warning
// rather than a plain message. Without a handler the messages are dropped.
using TFindMessage = std::function<void(const std::string& text, bool warning)>;
TFindMessage SetFindMessageHandler(TFindMessage handler);

class TMakeFind {
public:
    // The folder holding the three files; one trailing "\" is dropped.
    void SetIndexPath(const std::string& folder);
    const std::string& IndexPath() const { return m_indexPath; }
    // All three files exist, in the container or on disk.
    bool IndexFilesPresent() const;
    // Appends the pages holding the word, in files.idx order and each once; true when the result
    // lists at least one page afterwards.
    bool Find(const std::string& word, RFindResult& result, bool caseSensitive) const;

private:
    std::string FileName(std::string_view name) const;
    std::string m_indexPath;
};
