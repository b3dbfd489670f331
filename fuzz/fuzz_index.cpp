// The word index (keywords.idx, index.idx, files.idx) and the thesaurus index (tezaurus.idx) on
// arbitrary bytes: the input holds the four files one after another, separated by NUL bytes. A
// lookup lists at most one page per line of files.idx, each with a path and a title, and tells
// whether it found any; the pieces of a split are as the index readers take them; the thesaurus gives a target without blanks around it, or none.

#include "data/memory_stream.h"
#include "data/paths.h"
#include "data/text.h"
#include "search/make_find.h"
#include "search/thesaurus_find.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One run folder per fuzzing process, its files rewritten for every input.
struct RFuzzFolder {
    fs::path native;
    std::string win;
    RFuzzFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz-index-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        native = pattern;
        win = NativeToWin(native.string());
        if (win.empty()) std::abort();
        if (win.back() != '\\') win += '\\';
    }
    ~RFuzzFolder()
    {
        std::error_code ignored;
        fs::remove_all(native, ignored);
    }
    void Write(const char* name, std::string_view bytes) const
    {
        std::FILE* out = std::fopen((native / name).c_str(), "wb");
        if (!out) std::abort();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
};

std::vector<std::string> Lines(std::string_view bytes)
{
    TMemoryStream stream;
    stream.Assign(std::string(bytes));
    std::vector<std::string> lines;
    for (bool more = true; more;) {
        lines.emplace_back();
        more = ReadTextLine(stream, lines.back());
    }
    return lines;
}

void Lookup(const std::string& folder, const std::string& word, bool caseSensitive, std::size_t fileLines)
{
    TMakeFind find;
    find.SetIndexPath(folder);
    RFindResult result;
    const bool found = find.Find(word, result, caseSensitive);
    if (found != !result.Files.empty()) std::abort();
    if (result.Files.size() != result.Titles.size() || result.Files.size() > fileLines) std::abort();
    for (const std::string& path : result.Files)
        if (path.empty() || path.find("#:#") != std::string::npos) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ExeDir = "d:\\manual\\run\\";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const RFuzzFolder folder;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[4];
    std::size_t from = 0;
    for (std::size_t i = 0; i < 4 && from <= input.size(); ++i) {
        const std::size_t nul = i < 3 ? input.find('\0', from) : std::string_view::npos;
        const std::size_t end = nul == std::string_view::npos ? input.size() : nul;
        parts[i] = input.substr(from, end - from);
        from = end + 1;
    }
    folder.Write("keywords.idx", parts[0]);
    folder.Write("index.idx", parts[1]);
    folder.Write("files.idx", parts[2]);
    folder.Write("tezaurus.idx", parts[3]);

    const std::vector<std::string> keywords = Lines(parts[0]);
    const std::size_t fileLines = Lines(parts[2]).size();
    // The first keywords, the last one and a word of none, in both letter-case modes.
    std::vector<std::string> words(keywords.begin(), keywords.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(keywords.size(), 3)));
    words.push_back(keywords.back());
    words.push_back(LocaleUpper(keywords.front()));
    words.emplace_back("\xE0\xE1\xE2 no such word");
    for (const std::string& word : words)
        for (const bool caseSensitive : {false, true}) Lookup(folder.win, word, caseSensitive, fileLines);

    // Every piece but the last lost its blanks and is not empty.
    for (const char* separator : {":", "#:#", "~", ""}) {
        const MyArray pieces = SplitText(separator, parts[1].substr(0, 4096));
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
            if (pieces[i].empty() || static_cast<unsigned char>(pieces[i].front()) <= 32 ||
                static_cast<unsigned char>(pieces[i].back()) <= 32)
                std::abort();
    }

    TMakeTesaurusFind thesaurus;
    thesaurus.SetIndexPath(folder.win);
    std::string target;
    if (thesaurus.FindTarget(target)) {
        if (target.empty() || static_cast<unsigned char>(target.front()) <= 32 || static_cast<unsigned char>(target.back()) <= 32)
            std::abort();
    }
    return 0;
}
