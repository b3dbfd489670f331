// Speed of an archive's listing: its folders derived and linked and every page's text made, for an
// archive of many files in many folders without folder entries of their own.

#include "archive/rar_listing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Files spread over folders two levels deep: top0..topN\sub0..subM\file.
TListFiles ManyFiles(int tops, int subs, int filesPerFolder)
{
    TListFiles files;
    for (int t = 0; t < tops; ++t)
        for (int s = 0; s < subs; ++s)
            for (int f = 0; f < filesPerFolder; ++f)
                files.push_back({"top" + std::to_string(t) + "\\sub" + std::to_string(s) + "\\file" + std::to_string(f) + ".txt",
                                 static_cast<std::uint32_t>(1000 * f + 17), 0x30AC4A00u});
    return files;
}

void BM_ListingOfManyFolders(benchmark::State& state)
{
    const int tops = static_cast<int>(state.range(0));
    const TListFiles files = ManyFiles(tops, 20, 10);
    for (auto _ : state) {
        TListDir folders{{std::string(), std::string(), 0, 0}};
        AddMissingFolders(folders, files);
        const TInfoFiles infos = BuildInfoFiles(folders, files, 0x5A2B3C4Du);
        std::size_t bytes = 0;
        for (const RInfoFiles& info : infos) bytes += FolderPageText("d:\\files\\big.rar", info).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
// 10 to 100 top folders of 20 sub-folders: 2,000 to 20,000 files in 210 to 2,100 folders.
BENCHMARK(BM_ListingOfManyFolders)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
