/*
 * Turns a folder of HTML pages into the three texts of the word index. CollectPages reads the
 * pages in a fixed order, and BuildWordIndex numbers them in that order, takes their words through
 * ExtractPageText and SplitWords, and joins the lines. A page's number is its line in files.idx
 * counted from 1, so the order of the pages decides what index.idx holds.
 */
#include "index_builder.h"

#include "authoring/file_input.h"
#include "search/page_text.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The page's text in the code page: a character it lacks reads as a blank, so that it ends a word.
std::string ToCp1251OrBlanks(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        const int b = cp1251::FromUnicode(c);
        out += b < 0 ? ' ' : static_cast<char>(b);
    }
    return out;
}

// Bytes up to 0x20 and the no-break space 0xA0 count as blanks. Leading ones are not written
// because out is still empty, and a single trailing one is removed at the end, so " a \r\n b "
// gives "a b".
std::string CollapseBlanks(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == '\xA0') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A letter is a byte that has another form in the other case. Both tests are needed, since a small
// letter changes only in LocaleUpper and a capital only in LocaleLower.
bool IsLetterOrDigit(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= '0' && b <= '9') return true;
    return LocaleLower(c) != c || LocaleUpper(c) != c;
}

// What separates a page's path from its title in files.idx.
constexpr std::string_view kIndexSeparator = "#:#";

// A title the separator cannot cut: every "#:#" is dropped, those that dropping forms included.
std::string DropSeparators(std::string title)
{
    // Each search starts again from the front, because an erasure can join a new separator:
    // "##:#:#" loses the one at 1, becomes "#:#" and ends empty.
    for (auto at = title.find(kIndexSeparator); at != std::string::npos; at = title.find(kIndexSeparator))
        title.erase(at, kIndexSeparator.size());
    return title;
}

} // namespace

RPageText ExtractPageText(const std::string& html)
{
    const RPageReading reading = ReadPageBytes(html);
    RPageText page;
    page.title = CollapseBlanks(ToCp1251OrBlanks(reading.Title));
    for (const std::u16string& paragraph : reading.Paragraphs) {
        if (!page.text.empty()) page.text += '\n';
        page.text += ToCp1251OrBlanks(paragraph);
    }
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
    // The map gives the keywords in byte order, and the set gives each word's page numbers
    // ascending and without repeats.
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
            // A title that held nothing but separators also ends up here.
            const auto slash = pages[n].path.find_last_of("\\/");
            title = slash == std::string::npos ? pages[n].path : pages[n].path.substr(slash + 1);
        }
        if (n > 0) result.files += "\r\n";
        result.files += pages[n].path + std::string(kIndexSeparator) + title;
    }
    bool first = true;
    // Both texts advance together, so line k of index.idx belongs to line k of keywords.idx. With
    // "abc" on page 1 and "def" on pages 1 and 3, they are "abc", "def" and "1", "1:3".
    for (const auto& [word, numbers] : pagesOfWord) {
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
    // The system lists a folder in no fixed order; without the sort the page numbers could differ
    // from run to run.
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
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
        // The same limits as in BuildWordIndex, tested here so that the message can name the
        // native file.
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
    // lexically_relative compares only the text of paths, so both folders are first brought to one
    // form, with links and ".." resolved.
    CollectFrom(fs::weakly_canonical(pagesDir), fs::weakly_canonical(runDir), pages);
    return pages;
}
