#include "cli.h"

#include "authoring/index_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const char* const kHelp =
    "usage: manual-tool index build PAGES_DIR OUT_DIR\n"
    "\n"
    "Builds the word index of the manual's pages: keywords.idx, index.idx and files.idx in OUT_DIR,\n"
    "which is the manual's run folder. Every *.htm and *.html page under PAGES_DIR is indexed by the\n"
    "words of its visible text and listed with its <title>; page paths are written relative to\n"
    "OUT_DIR. Pages are Windows-1251 unless they declare UTF-8. A page whose path holds \"#:#\" or a\n"
    "line end is refused; \"#:#\" in a title is dropped. The three files are replaced together: when\n"
    "one cannot be written, the old index stays as it was.\n";

int Build(const std::string& pagesDir, const std::string& outDir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(pagesDir, ec)) return Fail(pagesDir, "no such folder");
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
    const auto pageCount = index.files.empty() ? 0 : std::count(index.files.begin(), index.files.end(), '\n') + 1;
    std::printf("indexed %ld pages, %zu words\n", static_cast<long>(pageCount), index.wordCount);
    return 0;
}

} // namespace

int RunIndexCommand(const TArgs& args)
{
    if (WantsHelp(args) || args.empty()) {
        if (args.empty()) return UsageError("index: no command given", kHelp);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args[0] != "build") return UsageError("index: unknown command: " + args[0], kHelp);
    if (args.size() != 3) return UsageError("index build: needs PAGES_DIR and OUT_DIR", kHelp);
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
