/*
 * Looks a word up in three text files chained by line number: the line on which the keyword stands
 * in the first selects a line of page numbers in the second, and each of those numbers selects a
 * line with path and title in the third. TMakeFind::Find walks this chain, opening the files one
 * after another and reading them through ReadTextLine, then cuts the lines apart with SplitText.
 * Failures to find or open a file go to one message handler shared by the whole program, while a
 * word that isn't in the index just gives false.
 */
#include "search/make_find.h"

#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/text.h"

#include <charconv>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Returned by reference so that SetFindMessageHandler can swap the stored handler in place.
TFindMessage& MessageHandler()
{
    static TFindMessage handler;
    return handler;
}

void Tell(const std::string& text, bool warning)
{
    // Calling an empty std::function would throw, hence the test.
    if (MessageHandler()) MessageHandler()(text, warning);
}

// Opens an index file for its step; a file that exists but cannot be read is told once.
std::unique_ptr<TComprStream> OpenIndexFile(const std::string& path, std::string_view name)
{
    try {
        return std::make_unique<TComprStream>(path, kFmOpenRead);
    } catch (const std::exception&) {
        Tell("Индексный файл не найден ("_w + std::string(name) + ")", true);
        return nullptr;
    }
}

// A page number of index.idx: decimal digits with blanks around them, nothing else. Anything else
// is passed over rather than read as some other page.
std::optional<long> PageNumber(std::string_view piece)
{
    // " 12 " gives 12; "12a" fails because parsing stops before the end, and "-3" because it is
    // negative. Zero passes here and is dropped by the range test in Find.
    const std::string text = TrimBlanks(piece);
    if (text.empty()) return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

} // namespace

// For "ab\r\ncd" the first call gives "ab" and true, the second skips the line feed and gives "cd"
// and false. Data ending in a carriage return therefore yields one more, empty line.
bool ReadTextLine(TMemoryStream& stream, std::string& line)
{
    line.clear();
    char byte = 0;
    while (stream.Read(&byte, 1) == 1) {
        if (byte == '\r') return true;
        if (byte != '\n') line.push_back(byte);
    }
    return false;
}

MyArray SplitText(std::string_view separator, std::string_view text)
{
    MyArray pieces;
    std::string piece;
    bool separatorMet = false;
    std::size_t i = 0;
    while (i < text.size()) {
        // The test for an empty separator matters: it would match everywhere and advance i by
        // nothing, so the loop would never end.
        if (!separator.empty() && text.substr(i, separator.size()) == separator) {
            separatorMet = true;
            std::string stripped = TrimBlanks(piece);
            if (!stripped.empty()) pieces.push_back(std::move(stripped));
            piece.clear();
            i += separator.size();
            continue;
        }
        piece.push_back(text[i]);
        ++i;
    }
    // An empty last piece is kept only after exactly one other: "path#:#" gives the path and an
    // empty title, while "1:2:" gives just "1" and "2".
    if (!piece.empty() || (separatorMet && pieces.size() == 1)) pieces.push_back(std::move(piece));
    return pieces;
}

// Hands back the previous handler, so a caller can put it back later.
TFindMessage SetFindMessageHandler(TFindMessage handler) { return std::exchange(MessageHandler(), std::move(handler)); }

void TMakeFind::SetIndexPath(const std::string& folder)
{
    m_indexPath = folder;
    // FileName adds its own backslash, so a trailing one would be doubled.
    if (!m_indexPath.empty() && m_indexPath.back() == '\\') m_indexPath.pop_back();
}

std::string TMakeFind::FileName(std::string_view name) const { return m_indexPath + "\\" + std::string(name); }

bool TMakeFind::IndexFilesPresent() const
{
    return PackFileExists(FileName("keywords.idx")) && PackFileExists(FileName("index.idx")) &&
           PackFileExists(FileName("files.idx"));
}

// The result isn't cleared here and stays untouched on the early returns; a caller wanting only
// this search's pages clears it beforehand.
bool TMakeFind::Find(const std::string& word, RFindResult& result, bool caseSensitive) const
{
    if (!IndexFilesPresent()) {
        Tell("Индескный(е) файл(ы) не найден"_w, false);
        return false;
    }

    // Lines count from 1, which leaves 0 to mean that the word wasn't found.
    long keyword = 0;
    {
        const auto keywords = OpenIndexFile(FileName("keywords.idx"), "keywords.idx");
        if (!keywords) return false;
        std::string line;
        bool more = true;
        for (long number = 1; more; ++number) {
            // The line is compared even when more turns false, so a last keyword without a
            // carriage return is still found.
            more = ReadTextLine(*keywords, line);
            const bool same = line.size() == word.size() && (caseSensitive ? line == word : LocaleSameText(line, word));
            if (same) {
                keyword = number;
                break;
            }
        }
    }
    if (keyword == 0) return false;

    std::string pageList;
    {
        const auto index = OpenIndexFile(FileName("index.idx"), "index.idx");
        if (!index) return false;
        long read = 0;
        bool more = true;
        while (read < keyword && more) {
            // Each round overwrites pageList; for keyword 3 the third line is what remains.
            more = ReadTextLine(*index, pageList);
            ++read;
        }
        if (read < keyword) return false;
    }

    std::vector<std::string> lines; // files.idx, page n at n - 1
    {
        const auto files = OpenIndexFile(FileName("files.idx"), "files.idx");
        if (!files) return false;
        for (bool more = true; more;) {
            lines.emplace_back();
            more = ReadTextLine(*files, lines.back());
        }
    }
    // Each page once and in files.idx order, whatever the order and the repeats of the numbers.
    std::vector<bool> listed(lines.size(), false);
    // With "7:2:7" the marks for pages 2 and 7 are set, and the loop below lists page 2 first and
    // page 7 once. Numbers beyond the last line of files.idx are ignored.
    for (const std::string& piece : SplitText(":", pageList))
        if (const auto number = PageNumber(piece); number && *number >= 1 && static_cast<std::size_t>(*number) <= lines.size())
            listed[static_cast<std::size_t>(*number - 1)] = true;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!listed[n]) continue;
        // A line that does not name both a path and a title is no page to list.
        MyArray pieces = SplitText("#:#", lines[n]);
        if (pieces.size() >= 2 && !pieces[0].empty()) {
            result.Files.push_back(std::move(pieces[0]));
            result.Titles.push_back(std::move(pieces[1]));
        }
    }
    return !result.Files.empty();
}
