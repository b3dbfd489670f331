#include "cli.h"

#include "authoring/index_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

const char* const kHelp =
    "usage: manual-tool index build PAGES_DIR OUT_DIR\n"
    "\n"
    "Builds the word index of the manual's pages: keywords.idx, index.idx and files.idx in OUT_DIR,\n"
    "which is the manual's run folder. Every *.htm and *.html page under PAGES_DIR is indexed by the\n"
    "words of its visible text and listed with its <title>; page paths are written relative to\n"
    "OUT_DIR. Pages are Windows-1251 unless they declare UTF-8.\n";

int Build(const std::string& pagesDir, const std::string& outDir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(pagesDir, ec)) return Fail(pagesDir, "no such folder");
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) return Fail(outDir, "cannot make the folder");

    const RWordIndex index = BuildWordIndex(CollectPages(pagesDir, outDir));
    const std::pair<const char*, const std::string*> files[] = {
        {"keywords.idx", &index.keywords}, {"index.idx", &index.index}, {"files.idx", &index.files}};
    for (const auto& [name, bytes] : files) {
        const std::string path = (fs::path(outDir) / name).string();
        std::string error;
        if (!WriteFileAtomic(path, *bytes, error)) return Fail(path, error);
    }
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
    } catch (const std::exception& e) {
        return Fail(args[1], e.what());
    }
}
