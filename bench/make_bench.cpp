// manual-tool make on 2,000 generated pages with a picture each, against tar czf of the same
// folder; the container packing with one thread and with every core. Beside each time stands the
// peak resident memory of the run (peak_MiB), the whole process's with its Qt set-up included.

#include "authoring/manual_maker.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 20;
constexpr int kPagesPerFolder = 100;

// Makes the parent folders first, since a file stream cannot create them. The unnamed stream is
// closed at the end of its statement, so each file is complete before the next step.
void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds an uncompressed 24-bit BMP in memory: 14 bytes of file header, 40 of picture header, then
// the rows. Header fields that are not put keep the zeros the string is filled with.
std::string Bmp(int w, int h, std::mt19937& random)
{
    // Rows of a BMP are padded to a multiple of 4 bytes: a width of 3 takes 9 bytes and gets 12,
    // while the width of 160 used here takes 480 and needs no padding.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string out(54 + static_cast<std::size_t>(row * h), '\0');
    // Writes the low n bytes of v, lowest first, the byte order of BMP fields.
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<std::uint32_t>(out.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // A drawing-like picture: flat areas with a little noise, as scanned diagrams have.
    const std::uint8_t base = static_cast<std::uint8_t>(random() & 0xFF);
    // Bands 24 bytes (8 pixels) wide and 16 rows high step through base, base + 40 and base + 80;
    // about one byte in eight gets up to 15 more. Sums over 255 wrap in the cast.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            out[54 + static_cast<std::size_t>(y * row + x)] =
                static_cast<char>(base + ((x / 24 + y / 16) % 3) * 40 + (random() % 8 == 0 ? random() % 16 : 0));
    return out;
}

// The folder is generated on the first call and its path is kept for later ones. The benchmarks
// call this before their timed loops, so the generation is not measured. The fixed seed gives the
// same pages in each run, and the process id keeps the folders of parallel runs apart.
const fs::path& Source()
{
    static const fs::path source = [] {
        const fs::path dir = fs::temp_directory_path() / ("make-bench-" + std::to_string(getpid()));
        std::mt19937 random(2000);
        const char* const words[] = {"двигатель", "поршень", "кольцо", "клапан", "ремень", "натяжитель",
                                     "шкив", "прокладка", "головка", "блок", "масло", "фильтр", "насос"};
        std::string contents = "<html><head><meta charset=\"utf-8\"><title>Оглавление</title></head><body><ul>\n";
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = "part" + std::to_string(f);
            contents += "<li><a href=\"" + folder + "/page0.htm\">Раздел " + std::to_string(f) + "</a><ul>\n";
            for (int p = 0; p < kPagesPerFolder; ++p) {
                const std::string name = "page" + std::to_string(p);
                std::string body;
                // The 13 must stay the number of entries in words. Every twelfth word ends a
                // sentence and a line.
                for (int w = 0; w < 500; ++w) body += std::string(words[random() % 13]) + (w % 12 == 11 ? ".\n" : " ");
                Write(dir / folder / (name + ".htm"),
                      "<html><head><meta charset=\"utf-8\"><title>Страница " + std::to_string(f) + "." +
                          std::to_string(p) + "</title></head><body><h1>Страница</h1><p>" + body +
                          "</p><img src=\"pics/" + name + ".bmp\"></body></html>\n");
                Write(dir / folder / "pics" / (name + ".bmp"), Bmp(160, 120, random));
                contents += "<li><a href=\"" + folder + "/" + name + ".htm\">Страница " + std::to_string(p) + "</a></li>\n";
            }
            contents += "</ul></li>\n";
        }
        Write(dir / "index.htm", contents + "</ul></body></html>\n");
        return dir;
    }();
    return source;
}

// The kernel's record of the process's peak resident memory starts again from what is resident now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reads the line of the form "VmHWM:  204800 kB": the number after the 6 characters of the label
// is in units of 1024 bytes, so this one gives 200. The result is 0 when the line is not found.
double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The output folder stands beside the source folder, not inside it, so it never becomes part of
// the input. It is removed only after the loop, so later iterations meet the output of earlier
// ones, hence force.
void Make(benchmark::State& state)
{
    const fs::path out = Source().string() + "-out";
    RMakeOptions options;
    options.srcDir = Source().string();
    options.outDir = out.string();
    options.contents = "index.htm";
    options.force = true;
    options.threads = static_cast<unsigned>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        // The reset comes before each run so that the peak read afterwards belongs to that run;
        // the counter shows the highest of them.
        ResetPeakMemory();
        const RMakeReport report = MakeManual(options);
        if (!report.ok) state.SkipWithError(report.error.c_str());
        peak = std::max(peak, PeakMemoryMiB());
    }
    state.counters["peak_MiB"] = peak;
    fs::remove_all(out);
}
// The argument is the thread count, 0 standing for every core. Real time is used because the CPU
// time of the main thread would leave out the work of other threads.
BENCHMARK(Make)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// With -C the archive holds paths from the folder's own name on, not from the root. The archive
// lies beside the folder, so tar does not pack its own output.
void TarCzf(benchmark::State& state)
{
    const std::string archive = Source().string() + ".tar.gz";
    const std::string command = "tar czf '" + archive + "' -C '" + Source().parent_path().string() + "' '" +
                                Source().filename().string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("tar czf failed");
    fs::remove(archive);
}
// tar runs in a child process, whose work only real time shows.
BENCHMARK(TarCzf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// Qt takes its own arguments out of argv first, then the benchmark library does; whatever is left
// ends the program before pages are generated.
int main(int argc, char** argv)
{
    // The skin is drawn with QPainter; no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code the removal reports a failure instead of throwing at the very end.
    std::error_code ec;
    fs::remove_all(Source(), ec);
    return 0;
}
