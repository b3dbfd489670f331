/*
 * Builds a manual's word index and searches it from the command line. Building collects the pages,
 * makes the three index texts in memory and writes them as one set. Searching converts the words
 * to Windows-1251, points the shared paths at the run folder, opens its container if there is one,
 * and lets the search class do the lookup. The paths must be set before the container is opened,
 * and the container before the index files are looked for. The two commands use exit status 1
 * differently: a failure for build, no match for find.
 */
#include "cli.h"

#include "authoring/index_builder.h"
#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "search/make_find.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const char* const kHelp =
    "usage: manual-tool index build PAGES_DIR OUT_DIR\n"
    "       manual-tool index find RUN_DIR WORD...\n"
    "\n"
    "Builds the word index of the manual's pages: keywords.idx, index.idx and files.idx in OUT_DIR,\n"
    "which is the manual's run folder. Every *.htm and *.html page under PAGES_DIR is indexed by the\n"
    "words of its visible text and listed with its <title>; page paths are written relative to\n"
    "OUT_DIR. Pages are Windows-1251 unless they declare UTF-8. A page whose path holds \"#:#\" or a\n"
    "line end is refused; \"#:#\" in a title is dropped. The three files are replaced together: when\n"
    "one cannot be written, the old index stays as it was.\n"
    "\n"
    "index find looks the words, joined by single blanks, up in the index of the manual whose run\n"
    "folder is RUN_DIR, as the viewer's search of all pages does: the index files are read from the\n"
    "manual's interface.dat when it holds them and from RUN_DIR otherwise, a keyword matches a whole\n"
    "line of keywords.idx without regard to letter case. Each page found is printed as its path in\n"
    "files.idx, a tab and its title. Exit status 0 when pages were found, 1 when none, 2 on an error.\n";

// Exceptions from collecting and indexing the pages pass through to RunIndexCommand, which reports
// them. They arise before anything is written, so the index files are still untouched then.
int Build(const std::string& pagesDir, const std::string& outDir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(pagesDir, ec)) return Fail(pagesDir, "no such folder");
    // The error code is not examined, because the folder test that follows decides: a folder that
    // already exists is as good as a new one.
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) return Fail(outDir, "cannot make the folder");

    const RWordIndex index = BuildWordIndex(CollectPages(pagesDir, outDir));
    // The three files are read together, line numbers of one pointing into the others, so they are
    // replaced as one set.
    const std::vector<std::pair<std::string, std::string>> files = {
        {(fs::path(outDir) / "keywords.idx").string(), index.keywords},
        {(fs::path(outDir) / "index.idx").string(), index.index},
        {(fs::path(outDir) / "files.idx").string(), index.files},
    };
    std::string failed;
    std::string error;
    if (!WriteFilesTogether(files, failed, error)) return Fail(failed, error + "; the old index is kept");
    // Counts lines with no line end after the last one: "a\nb" holds one '\n' and gives 2. Empty
    // text is handled apart, as it would otherwise count as 1.
    const auto pageCount = index.files.empty() ? 0 : std::count(index.files.begin(), index.files.end(), '\n') + 1;
    std::printf("indexed %ld pages, %zu words\n", static_cast<long>(pageCount), index.wordCount);
    return 0;
}

// An error of index find: one line naming the file, exit status 2.
int FindError(const std::string& file, const std::string& problem)
{
    // Fail would return 1, which for find means that no page matched.
    std::fprintf(stderr, "manual-tool: %s: %s\n", file.c_str(), problem.c_str());
    return 2;
}

// Returns 0 or 1 for the outcome of the search and 2 for whatever kept it from being made.
int Find(const std::string& runDir, const TArgs& words)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(runDir, ec)) return FindError(runDir, "no such folder");
    std::string query;
    for (const std::string& word : words) {
        std::string cp1251;
        std::string problem;
        // The index is compared as Windows-1251, so a word with a character outside that code page
        // is an error, not a search without hits.
        if (!Utf8ToCp1251WithReason(word, cp1251, problem)) return FindError(word, problem);
        query += (query.empty() ? "" : " ") + cp1251;
    }

    // The manual as the viewer opens it: its container first, then the disk beside it. A run
    // folder without a container is read from the disk alone, as before a manual is packed.
    InitSharedPathsFrom(fs::absolute(runDir, ec).string());
    const std::string container = (fs::path(runDir) / "interface.dat").string();
    if (WinFileExists(ExeDir + "interface.dat")) {
        try {
            // Errors name the container by the path as the user typed it, not by the absolute one
            // used to open it.
            OpenPackFile(ExeDir + "interface.dat");
        } catch (const EPackError& e) {
            return FindError(container, e.what());
        } catch (const std::exception&) {
            return FindError(container, "cannot be read");
        }
        SetPackBasePath(DataDir);
    }

    // All three files are checked up front, so that an incomplete index ends with status 2 and is
    // not taken for a search that found nothing. PackFileExists comes after the container is
    // opened, so files held there count too.
    for (const char* name : {"keywords.idx", "index.idx", "files.idx"})
        if (!PackFileExists(ExeDir + name))
            return FindError((fs::path(runDir) / name).string(), "no such file in the folder or the container");

    std::string unreadable;
    // The search reports an unreadable file through this handler, so the result alone would not
    // show it. Only the first warning is kept; messages that are not warnings are ignored.
    const TFindMessage previousHandler = SetFindMessageHandler([&](const std::string& text, bool warning) {
        if (!warning || !unreadable.empty()) return;
        // The warning names the file in brackets at its end.
        const std::size_t open = text.rfind('(');
        // The length leaves out the bracket on both sides: in "Cannot read (files.idx)", 23
        // characters with the bracket at 12, it is 23 - 12 - 2 = 9, giving "files.idx". A text
        // without a bracket is taken whole.
        unreadable = open == std::string::npos ? text : text.substr(open + 1, text.size() - open - 2);
    });
    TMakeFind find;
    find.SetIndexPath(ExeDir);
    RFindResult result;
    const bool found = find.Find(query, result, false);
    // The handler refers to the local unreadable, so the earlier one is put back as soon as the
    // search returns.
    SetFindMessageHandler(previousHandler);
    if (!unreadable.empty()) return FindError((fs::path(runDir) / unreadable).string(), "cannot be read");

    // Files and Titles run in parallel, one title for each path. Control characters are escaped,
    // so the tab between the two fields is the only one on its line.
    std::string out;
    for (std::size_t i = 0; i < result.Files.size(); ++i)
        out += ListedName(result.Files[i], false) + "\t" + ListedName(result.Titles[i], false) + "\n";
    WriteStdout(out);
    return found ? 0 : 1;
}

} // namespace

int RunIndexCommand(const TArgs& args)
{
    // Help is looked for among all arguments, so a search word spelled -h also prints the help.
    if (WantsHelp(args) || args.empty()) {
        if (args.empty()) return UsageError("index: no command given", kHelp);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args[0] == "find") {
        // The count includes "find" itself: the command, the folder and one word make 3.
        if (args.size() < 3) return UsageError("index find: needs RUN_DIR and at least one WORD", kHelp);
        return Find(args[1], TArgs(args.begin() + 2, args.end()));
    }
    if (args[0] != "build") return UsageError("index: unknown command: " + args[0], kHelp);
    if (args.size() != 3) return UsageError("index build: needs PAGES_DIR and OUT_DIR", kHelp);
    // The order of the handlers matters: filesystem_error derives from runtime_error and would be
    // caught by the second one if that stood first. It is reported under the pages folder.
    try {
        return Build(args[1], args[2]);
    } catch (const std::filesystem::filesystem_error& e) {
        return Fail(args[1], e.what());
    } catch (const std::runtime_error& e) {
        // The collector's messages begin with the file they are about.
        std::fprintf(stderr, "manual-tool: %s\n", e.what());
        return 1;
    }
}
