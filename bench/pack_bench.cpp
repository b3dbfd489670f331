// Speed of the packed container: opening a large directory, looking paths up, and reading pages
// through TComprStream against inflating the same stored bytes with zlib alone.

#include "authoring/pack_writer.h"
#include "data/pack_container.h"
#include "data/paths.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kIndexDirs = 100;
constexpr int kIndexFilesPerDir = 199; // with the directory entries: 20,000 entries
constexpr int kLookups = 10000;
constexpr int kPages = 400;
constexpr std::size_t kPageSize = 256 * 1024; // 400 pages: 100 MiB

// HTML-like text of a repair manual: tags, Russian and English words, numbers.
std::string MakePage(std::mt19937& rng, std::size_t size)
{
    static const std::vector<std::string> words = {
        "Снимите",  "крышку", "двигателя", "затяните",   "болты", "моментом", "Н·м",       "проверьте", "зазор",
        "клапанов", "ремень", "привода",   "генератора", "the",   "bolt",     "torque",    "gasket",    "replace",
        "check",    "valve",  "clearance", "см.",        "рис.",  "раздел",   "осторожно", "масло",     "фильтр"};
    static const std::vector<std::string> tags = {
        "<p>", "</p>\n", "<b>", "</b>", "<td>", "</td>", "<br>\n", "<a href=\"../glava2/page12.htm\">", "</a>", "<li>"};
    std::string page = "<html><head><title>Раздел</title><link rel=stylesheet href=\"../main.css\"></head><body>\n";
    while (page.size() < size) {
        // One draw serves twice: its remainders choose the kind of piece and the bits above the
        // lowest eight choose the piece. 2322 divides by 9, and 2322 >> 8 is 9, so the last tag is
        // added; 2561 divides by 13 but not by 9, so the number 10 is added.
        const auto r = rng();
        if (r % 9 == 0) {
            page += tags[(r >> 8) % tags.size()];
        } else if (r % 13 == 0) {
            page += std::to_string((r >> 8) % 1000) + " ";
        } else {
            page += words[(r >> 8) % words.size()] + " ";
        }
    }
    // The last piece may run past the size, so the page is cut to exactly size bytes, even in the
    // middle of a tag or a letter.
    page.resize(size);
    return page;
}

// The fixture containers, built once in a folder under TMPDIR and removed at the end.
class TBenchFixture {
public:
    TBenchFixture()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, and pattern holds
        // the finished name afterwards.
        std::string pattern = (fs::temp_directory_path() / "pack-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder");
        m_folder = pattern;
        std::mt19937 rng(1);

        RPackNode index{"", true, "", {}};
        for (int d = 0; d < kIndexDirs; ++d) {
            RPackNode dir{"DIR" + std::to_string(d), true, "", {}};
            for (int f = 0; f < kIndexFilesPerDir; ++f) {
                const std::string name = "PAGE" + std::to_string(f) + ".HTM";
                dir.children.push_back({name, false, "<html>" + name + "</html>", {}});
                // About one file in fifty, so some 400 paths, asked for in lower case with a
                // forward slash although the files are made with upper-case names.
                if (rng() % 50 == 0)
                    m_lookups.push_back("dir" + std::to_string(d) + "/page" + std::to_string(f) + ".htm");
            }
            index.children.push_back(std::move(dir));
        }
        // Fills the list up with mixed case and backslashes; a path may occur twice. For r =
        // 1234567 the folder is 67 and the page is 4822 % 199 = 46, so Dir67\Page46.htm. The
        // numbers stay within the ranges built above, since BM_Lookups10000 expects every path to
        // be found.
        while (m_lookups.size() < static_cast<std::size_t>(kLookups)) {
            const auto r = rng();
            m_lookups.push_back("Dir" + std::to_string(r % kIndexDirs) + "\\Page" +
                                std::to_string((r >> 8) % kIndexFilesPerDir) + ".htm");
        }
        m_indexFile = Write("index.dat", WritePackImage(LayoutPack(index)));

        RPackNode pages{"", true, "", {}};
        RPackNode html{"HTML", true, "", {}};
        for (int p = 0; p < kPages; ++p)
            html.children.push_back({"P" + std::to_string(p) + ".HTM", false, MakePage(rng, kPageSize), {}});
        pages.children.push_back(std::move(html));
        // The image is kept because it is used twice: its stored bytes are copied out for the zlib
        // benchmark, and the same image becomes pages.dat. So both readers work on the same
        // compressed data.
        const RPackImage image = LayoutPack(pages);
        for (const RPackEntry& e : image.entries) {
            if (e.Kind != kPackKindFile) continue;
            // Offset counts from the start of image.data. uncompress needs a buffer of the full
            // unpacked size, so that size is kept with the bytes.
            m_stored.push_back(
                {image.data.substr(static_cast<std::size_t>(e.Offset), static_cast<std::size_t>(e.PackedSize)),
                 static_cast<std::size_t>(e.Size)});
            m_pagePaths.push_back("html\\" + PackEntryName(e));
        }
        m_pagesFile = Write("pages.dat", WritePackImage(image));
    }

    ~TBenchFixture()
    {
        // The container is closed before its file is removed, and the error code keeps a failed
        // removal from throwing out of the destructor.
        ClosePackFile();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    const std::string& IndexFile() const { return m_indexFile; }
    const std::string& PagesFile() const { return m_pagesFile; }
    const std::vector<std::string>& Lookups() const { return m_lookups; }
    const std::vector<std::string>& PagePaths() const { return m_pagePaths; }
    const std::vector<std::pair<std::string, std::size_t>>& Stored() const { return m_stored; }

private:
    // Writes a container and gives its Windows path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string native = m_folder + "/" + name;
        std::ofstream(native, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return NativeToWin(native);
    }

    std::string m_folder;
    std::string m_indexFile;
    std::string m_pagesFile;
    std::vector<std::string> m_lookups;
    std::vector<std::string> m_pagePaths;
    std::vector<std::pair<std::string, std::size_t>> m_stored; // stored bytes and unpacked size
};

// The benchmark functions get nothing but the State, so the fixture reaches them through this
// pointer. It owns nothing; main sets it before the runs and clears it after.
TBenchFixture* g_fixture = nullptr;

void BM_OpenContainerOf20000Entries(benchmark::State& state)
{
    for (auto _ : state) OpenPackFile(g_fixture->IndexFile());
    state.counters["entries"] = PackEntryCount();
}

void BM_Lookups10000(benchmark::State& state)
{
    OpenPackFile(g_fixture->IndexFile());
    for (auto _ : state) {
        int found = 0;
        for (const auto& path : g_fixture->Lookups()) found += FindPackFile(path) >= 0;
        // A lookup that misses may not cost the same as one that hits, so the timing counts only
        // if all 10,000 paths are found.
        if (found != kLookups) state.SkipWithError("a lookup failed");
        benchmark::DoNotOptimize(found);
    }
}

void BM_ReadPagesThroughTComprStream(benchmark::State& state)
{
    OpenPackFile(g_fixture->PagesFile());
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& path : g_fixture->PagePaths()) {
            TComprStream stream(path, kFmOpenRead);
            bytes += stream.Size();
            benchmark::DoNotOptimize(stream.Memory());
        }
    }
    state.SetBytesProcessed(bytes);
}

void BM_InflatePagesWithZlib(benchmark::State& state)
{
    std::string out;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [stored, size] : g_fixture->Stored()) {
            out.resize(size);
            // uncompress reads the room in out from length and writes back the number of bytes
            // made, so it is set anew for each page.
            uLongf length = static_cast<uLongf>(size);
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(stored.data()),
                           static_cast<uLong>(stored.size())) != Z_OK)
                state.SkipWithError("uncompress failed");
            bytes += static_cast<std::int64_t>(length);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_OpenContainerOf20000Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookups10000)->Unit(benchmark::kMillisecond);
// The two page readers need the same time unit, since main divides one time by the other.
BENCHMARK(BM_ReadPagesThroughTComprStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflatePagesWithZlib)->Unit(benchmark::kMillisecond);

// Keeps the time of every run so the ratio of the two page readers can be printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    // Notes the times and then hands the runs on, so the table is still printed. Averages over
    // repetitions and failed runs are left out, and a repeated run replaces the one before.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Times() const { return m_times; }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Options are read first, so a wrong one ends the program before the fixture packs 100 MiB of
    // pages.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TBenchFixture fixture;
    g_fixture = &fixture;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.Times();
    // The times are found by registered name, so these strings must follow the function names.
    // Either can be missing when a filter is given or a run failed, and then no ratio is printed.
    // 300 ms against 250 ms prints 1.20.
    const auto read = t.find("BM_ReadPagesThroughTComprStream");
    const auto inflate = t.find("BM_InflatePagesWithZlib");
    if (read != t.end() && inflate != t.end() && inflate->second > 0)
        std::printf("container read / plain inflate: %.2f\n", read->second / inflate->second);
    g_fixture = nullptr;
    benchmark::Shutdown();
    return 0;
}
