/*
 * Gathers the pages below a folder, draws title and visible text out of their HTML, and builds
 * three texts that refer to each other by line number. A page's number is its place in the
 * collected list, counted from 1, and is also its line in the files text; line k of the index text
 * holds the page numbers for the word on line k of the keywords text. The folder walk therefore
 * sorts its entries, so that the same folder gives the same numbers. Text is brought to
 * Windows-1251 first, so later steps can take one byte as one character.
 */
#include "index_builder.h"

#include "authoring/file_input.h"
#include "platform/html/html_names.h"
#include "search/page_scan_text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Tags that sit inside a word (<b>Дв</b>игатель is one word); every other tag separates words.
constexpr std::array<std::string_view, 13> kInlineTags = {
    "a", "b", "big", "em", "font", "i", "s", "small", "span", "strong", "sub", "sup", "u",
};

// Enough for the longest character reference the viewer knows, and a long numeric one.
constexpr std::size_t kLongestReference = 64;

char ToCp1251OrBlank(char32_t u)
{
    // A character the code page lacks becomes a blank and so parts words.
    const int b = cp1251::FromUnicode(u);
    return b < 0 ? ' ' : static_cast<char>(b);
}


std::string Utf8ToCp1251Lenient(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out += ToCp1251OrBlank(cp1251::NextUtf8(s, i));
    return out;
}

// The character reference at text[i] == '&' as the viewer reads it; advances i past it. A
// reference the viewer does not know stays as text, as it does on screen.
std::string DecodeEntity(const std::string& text, std::size_t& i)
{
    // The reader of references works on UTF-16. Each byte gives one unit of the window, so the
    // length read there is also the number of bytes to move on in text.
    std::u16string window;
    const std::size_t end = std::min(text.size(), i + 1 + kLongestReference);
    for (std::size_t k = i + 1; k < end; ++k)
        window.push_back(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(text[k]))));
    std::u16string chars;
    i += 1 + ReadCharacterReference(window, 0, chars);
    std::string out;
    for (const char16_t c : chars) out += c == 0xA0 ? ' ' : ToCp1251OrBlank(c);
    return out;
}

std::string CollapseBlanks(const std::string& s)
{
    std::string out;
    for (char c : s) {
        // Control bytes and the no-break space count as blanks. One is written only after other
        // text, and a last one is taken off at the end.
        if (static_cast<unsigned char>(c) <= 0x20 || c == '\xA0') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::size_t FindAsciiBlind(const std::string& text, std::string_view what, std::size_t from)
{
    for (std::size_t i = from; i + what.size() <= text.size(); ++i)
        if (AsciiSameText(std::string_view(text).substr(i, what.size()), what)) return i;
    return std::string::npos;
}

bool IsLetterOrDigit(char c)
{
    // A byte whose case can be changed is a letter. Digits have no case and are tested apart;
    // everything else, such as "-" or "_", ends a word.
    const auto b = static_cast<unsigned char>(c);
    if (b >= '0' && b <= '9') return true;
    return LocaleLower(c) != c || LocaleUpper(c) != c;
}

// What separates a page's path from its title in files.idx.
constexpr std::string_view kIndexSeparator = "#:#";

// A title the separator cannot cut: every "#:#" is dropped, those that dropping forms included.
std::string DropSeparators(std::string title)
{
    // The search starts again from the front after each cut: "##:#:#" loses its middle and becomes
    // "#:#", which the next round drops. Each round shortens the title, so the loop ends.
    for (auto at = title.find(kIndexSeparator); at != std::string::npos; at = title.find(kIndexSeparator))
        title.erase(at, kIndexSeparator.size());
    return title;
}

} // namespace

RPageText ExtractPageText(const std::string& rawHtml)
{
    const std::string html = DeclaresUtf8(rawHtml) ? Utf8ToCp1251Lenient(rawHtml) : rawHtml;
    RPageText page;
    std::string titleRaw;
    // Where text goes at the moment: the title tag turns it to titleRaw and its closing tag back,
    // so title words are not part of the page's text.
    std::string* sink = &page.text;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            *sink += DecodeEntity(html, i);
            continue;
        }
        if (c != '<') {
            *sink += c;
            ++i;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            const auto end = html.find("-->", i + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        std::size_t j = i + 1;
        const bool closing = j < html.size() && html[j] == '/';
        if (closing) ++j;
        const std::size_t nameStart = j;
        while (j < html.size() && (std::isalnum(static_cast<unsigned char>(html[j])) || html[j] == '!')) ++j;
        // A "<" with no name after it, as in "a < b", is plain text. "!" counts as a name
        // character so that a doctype is passed over like a tag.
        if (j == nameStart) {
            *sink += c;
            ++i;
            continue;
        }
        const std::string name = AsciiLower(std::string_view(html).substr(nameStart, j - nameStart));
        char quote = 0;
        // A ">" inside a quoted attribute value does not end the tag.
        while (j < html.size() && (quote || html[j] != '>')) {
            if (quote && html[j] == quote) quote = 0;
            else if (!quote && (html[j] == '"' || html[j] == '\'')) quote = html[j];
            ++j;
        }
        i = std::min(j + 1, html.size());
        if (!closing && (name == "script" || name == "style")) {
            // i stops at the closing tag, not behind it, so the loop reads that tag as usual.
            // Without this jump, program text and style rules would be indexed as words.
            const auto end = FindAsciiBlind(html, "</" + name, i);
            i = end == std::string::npos ? html.size() : end;
            continue;
        }
        if (name == "title") {
            sink = closing ? &page.text : &titleRaw;
            continue;
        }
        if (std::find(kInlineTags.begin(), kInlineTags.end(), name) == kInlineTags.end()) *sink += ' ';
    }
    page.title = CollapseBlanks(titleRaw);
    // A frame set shows its frames, pages of their own; the text it holds for readers without
    // frames is never on screen.
    const std::size_t frameSet = FindAsciiBlind(html, "<frameset", 0);
    // Without a body tag the second search gives npos, which is greater than any place, so the
    // frame set wins then too. The title is kept.
    if (frameSet != std::string::npos && frameSet < FindAsciiBlind(html, "<body", 0)) page.text.clear();
    page.text = CollapseBlanks(page.text);
    return page;
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !IsLetterOrDigit(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && IsLetterOrDigit(text[i])) ++i;
        if (i - start >= 2) words.push_back(LocaleLower(std::string_view(text).substr(start, i - start)));
    }
    return words;
}

RWordIndex BuildWordIndex(const std::vector<RIndexPage>& pages)
{
    // The map keeps the words in byte order, and the set keeps page numbers rising and free of
    // repeats however often a page shows the word.
    std::map<std::string, std::set<int>> pagesOfWord;
    RWordIndex result;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const RPageText page = ExtractPageText(pages[n].html);
        for (const auto& word : SplitWords(page.text)) pagesOfWord[word].insert(static_cast<int>(n + 1));
        if (pages[n].path.find(kIndexSeparator) != std::string::npos ||
            pages[n].path.find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument("files.idx cannot hold the path " + pages[n].path);
        std::string title = DropSeparators(page.title);
        if (title.empty()) {
            const auto slash = pages[n].path.find_last_of("\\/");
            title = slash == std::string::npos ? pages[n].path : pages[n].path.substr(slash + 1);
        }
        // Line ends stand between lines, not after the last one. The same holds for the two texts
        // below.
        if (n > 0) result.files += "\r\n";
        result.files += pages[n].path + std::string(kIndexSeparator) + title;
    }
    bool first = true;
    for (const auto& [word, numbers] : pagesOfWord) {
        // Both texts get their line end together, which keeps a word and its pages on the same
        // line number. A word on pages 1 and 3 gives "1:3".
        if (!first) {
            result.keywords += "\r\n";
            result.index += "\r\n";
        }
        first = false;
        result.keywords += word;
        bool firstNumber = true;
        for (int number : numbers) {
            if (!firstNumber) result.index += ':';
            firstNumber = false;
            result.index += std::to_string(number);
        }
    }
    result.wordCount = pagesOfWord.size();
    return result;
}

namespace {

bool IsPageName(const std::string& name)
{
    const std::string lower = AsciiLower(name);
    return lower.ends_with(".htm") || lower.ends_with(".html");
}

void CollectFrom(const fs::path& folder, const fs::path& runDir, std::vector<RIndexPage>& pages)
{
    std::vector<fs::directory_entry> entries;
    // A directory iterator promises no order, so the entries are gathered and sorted first; page
    // numbers would otherwise differ from run to run.
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // This skips folders whose names start with a dot as well, with all they hold.
        if (name.starts_with(".")) continue;
        if (entry.is_directory()) {
            CollectFrom(entry.path(), runDir, pages);
            continue;
        }
        if (!entry.is_regular_file() || !IsPageName(name)) continue;
        std::string relative = entry.path().lexically_relative(runDir).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        auto path = Utf8ToCp1251(relative);
        if (!path) throw std::runtime_error(entry.path().string() + ": name cannot be written in Windows-1251");
        if (relative.find(kIndexSeparator) != std::string::npos)
            throw std::runtime_error(entry.path().string() + ": the path holds \"#:#\", which files.idx cannot hold");
        if (relative.find_first_of("\r\n") != std::string::npos)
            throw std::runtime_error(entry.path().string() + ": the path holds a line end, which files.idx cannot hold");
        std::string bytes;
        std::string error;
        if (!ReadRegularFile(entry.path().string(), bytes, error))
            throw std::runtime_error(entry.path().string() + ": cannot be read: " + error);
        pages.push_back({std::move(*path), std::move(bytes)});
    }
}

} // namespace

std::vector<RIndexPage> CollectPages(const std::string& pagesDir, const std::string& runDir)
{
    std::vector<RIndexPage> pages;
    // lexically_relative compares the paths piece by piece without looking at the disk, so both
    // must be in the same resolved form; a symbolic link or ".." in one alone would give wrong
    // paths.
    CollectFrom(fs::weakly_canonical(pagesDir), fs::weakly_canonical(runDir), pages);
    return pages;
}
