// Speed of the page viewer on the demo manual: opening and laying out one page read from the
// container, and loading a run of pages into a hidden viewer without pictures (the engine's
// cost alone, as when a page that is not on view is printed). Then a contents page of an exported manual (about
// 200 KB of nested lists of links) opened with and without its large style sheet. Two runs
// report the heap the pages take (the MB counter) rather than a time.

#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The demo's pages, as the content trees name them.
const std::vector<std::string> kPages = {
    "html\\start.htm", "html\\welcome.htm", "html\\search.htm", "html\\media.htm",
    "html\\Maintenance\\torques.htm", "html\\Maintenance\\techdata.htm", "html\\Maintenance\\tools.htm",
    "html\\Maintenance\\oil.htm", "html\\Maintenance\\tyres.htm", "html\\Maintenance\\maintenance.htm",
    "html\\Maintenance\\filters.htm", "html\\Maintenance\\troubles.htm", "html\\Maintenance\\fluids.htm",
    "html\\Engine\\pistons.htm", "html\\Engine\\lubrication.htm", "html\\Engine\\Valves.htm",
    "html\\Engine\\engine.htm", "html\\Engine\\timing.htm", "html\\Engine\\compression.htm",
    "html\\brakes\\bleeding.htm", "html\\brakes\\brakes.htm", "html\\brakes\\ABS.htm", "html\\brakes\\pads.htm",
    "html\\Fuel\\sensors.htm", "html\\Fuel\\injectors.htm", "html\\Fuel\\fuelpump.htm", "html\\Fuel\\fuel.htm",
    "html\\Transmission\\gearbox.htm", "html\\Transmission\\clutch.htm", "html\\Transmission\\cvjoints.htm",
    "html\\Electrics\\alternator.htm", "html\\Electrics\\battery.htm", "html\\Electrics\\wiring.htm",
    "html\\Electrics\\starter.htm", "html\\Electrics\\electrics.htm", "html\\Electrics\\Fuses.htm",
    "html\\Electrics\\lights.htm", "html\\ignition\\ignition.htm", "html\\ignition\\coils.htm",
    "html\\ignition\\plugs.htm", "html\\cooling\\radiator.htm", "html\\cooling\\cooling.htm",
    "html\\cooling\\thermostat.htm", "html\\Suspension\\alignment.htm", "html\\Suspension\\suspension.htm",
    "html\\Suspension\\struts.htm", "html\\body\\body.htm", "html\\body\\paint.htm",
    "html\\steering\\powersteering.htm", "html\\steering\\steering.htm", "html\\Info\\parts.htm",
    "html\\Info\\commands.htm", "html\\Info\\about.htm", "html\\Info\\toc.htm", "html\\Info\\downloads.htm",
};

void OpenAndLayOutPage(benchmark::State& state)
{
    THTMLViewer viewer;
    viewer.resize(640, 421);
    const std::string page = ExeDir + "html\\Maintenance\\torques.htm";
    for (auto _ : state) {
        viewer.LoadFromFile(page);
        benchmark::DoNotOptimize(viewer.PlainText().size());
    }
}
BENCHMARK(OpenAndLayOutPage)->Unit(benchmark::kMillisecond);

void LoadPagesHiddenWithoutPictures(benchmark::State& state)
{
    THTMLViewer viewer;
    viewer.hide();
    viewer.SetViewImages(false);
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            viewer.LoadFromFile(ExeDir + kPages[i % kPages.size()]);
            benchmark::DoNotOptimize(viewer.PlainText().size());
        }
    }
    state.counters["pages"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(LoadPagesHiddenWithoutPictures)->Unit(benchmark::kMillisecond);

// What shown pages cost: 30 viewers, each with a different page of the demo laid out and drawn
// once (so its pictures are decoded), as the heap grows for them, in MB; the time is not the
// point. The drawing goes to one shared picture, so no window's backing store is counted.
void MemoryOfThirtyShownPages(benchmark::State& state)
{
    for (auto _ : state) {
        QImage canvas(640, 421, QImage::Format_RGB32);
        const std::size_t before = mallinfo2().uordblks;
        std::vector<std::unique_ptr<THTMLViewer>> viewers;
        for (int i = 0; i < 30; ++i) {
            auto viewer = std::make_unique<THTMLViewer>();
            viewer->resize(640, 421);
            viewer->LoadFromFile(ExeDir + kPages[static_cast<std::size_t>(i) % kPages.size()]);
            viewer->render(&canvas);
            viewers.push_back(std::move(viewer));
        }
        QCoreApplication::processEvents();
        state.counters["MB"] = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(MemoryOfThirtyShownPages)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a reader's session costs: one shown viewer that opens 30 pages of the demo one after
// another, each drawn once, as the heap grows for it, in MB; only the last page is kept.
void MemoryAfterOpeningThirtyPages(benchmark::State& state)
{
    for (auto _ : state) {
        QImage canvas(640, 421, QImage::Format_RGB32);
        const std::size_t before = mallinfo2().uordblks;
        auto viewer = std::make_unique<THTMLViewer>();
        viewer->resize(640, 421);
        for (int i = 0; i < 30; ++i) {
            viewer->LoadFromFile(ExeDir + kPages[static_cast<std::size_t>(i) % kPages.size()]);
            viewer->render(&canvas);
        }
        QCoreApplication::processEvents();
        state.counters["MB"] = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(MemoryAfterOpeningThirtyPages)->Iterations(1)->Unit(benchmark::kMillisecond);

// A sheet as exported manuals carry them: about 150 KB of commented rules (markup in the
// comments), at-rules, vendor prefixes, long selector lists and pseudo-classes.
std::string LargeSheet()
{
    // The HTML comment mark opened here is closed in the last piece below, so the rules stand
    // between the two and a CSS reader has to step over both marks.
    std::string css = "@charset \"windows-1251\";\n/* Manual sheet. Use <p class=\"note\"> for notes. */\n<!--\n"
                      "@import url(\"print.css\") print;\n"
                      "@font-face { font-family: Manual; src: url(fonts/manual.eot); src: url(fonts/manual.woff) format(\"woff\") }\n"
                      "@page { size: 21cm 29.7cm; margin: 2cm }\n@page :first { margin-top: 4cm }\n";
    // The number gives each section class names of its own, x0 to x599. ContentsPage takes its
    // heading classes from the same range, so some of these rules match there while the selectors
    // on the s, t, l, g and c classes match nothing.
    for (int i = 0; i < 600; ++i) {
        const std::string n = std::to_string(i);
        css += "/* Section " + n + " <div class=\"s" + n + "\"> ... </div> */\n"
               "div.s" + n + " > p.t" + n + ", div.s" + n + " ul.l" + n + " li, table.g" + n + " td.c" + n +
               ", .x" + n + " { -webkit-box-sizing: border-box; -moz-box-sizing: border-box; box-sizing: border-box;"
               " font-family: Arial, Helvetica, sans-serif; font-size: 10pt; margin: 0 0 4px 12px;"
               " -ms-filter: none; filter: none; zoom: 1; background: #f8f8f8 none repeat scroll 0 0 }\n"
               ".x" + n + ":hover, .x" + n + ":focus, .x" + n + "::after { color: #ff00ff; content: \"\" }\n"
               "@media print { .x" + n + " { display: none } }\n"
               "@media screen and (max-width: 600px) { .s" + n + " { width: 100% } }\n";
    }
    css += "body { font-family: Arial; font-size: 9pt; color: #000000; background-color: #ffffff }\n"
           "a { color: #1d4f91; text-decoration: none } a:hover { text-decoration: underline }\n"
           "ul.toc li { margin-left: 8px; list-style-type: square }\n-->\n";
    return css;
}

// The contents page: nested lists of links, about 195 KB, Windows-1251.
std::string ContentsPage(bool withSheet)
{
    std::string body;
    // Byte escapes give the Windows-1251 codes that the page declares, whatever the encoding of
    // this source.
    const std::string entry = "\xD0\xE5\xEC\xEE\xED\xF2 \xF3\xE7\xEB\xE0"; // a Russian entry text
    // The size is tested between chapters, so the last one is written whole and the body ends a
    // little over 190,000 bytes. The remainder by 600 keeps the heading class within those of
    // LargeSheet.
    for (int chapter = 0; body.size() < 190000; ++chapter) {
        body += "<h3 class=\"x" + std::to_string(chapter % 600) + "\">" + entry + " " + std::to_string(chapter) +
                "</h3>\n<ul class=\"toc\">\n";
        for (int i = 0; i < 12; ++i) {
            body += "<li><a href=\"pages/c" + std::to_string(chapter) + "_" + std::to_string(i) + ".htm\">" + entry + " " +
                    std::to_string(i) + "</a>\n<ul><li><a href=\"pages/d" + std::to_string(i) + ".htm#s\">" + entry +
                    "</a></li></ul></li>\n";
        }
        body += "</ul>\n";
    }
    // The link is the only difference between the two pages, so the gap between their times is the
    // cost of the sheet.
    const std::string head = withSheet ? "<link rel=\"stylesheet\" type=\"text/css\" href=\"manual.css\">" : "";
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>toc</title>" +
           head + "</head><body>" + body + "</body></html>";
}

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The contents page read from disk; the range argument says whether it links its sheet.
void OpenContentsPage(benchmark::State& state)
{
    static QTemporaryDir folder;
    static const bool written = [] {
        WriteFile(folder.filePath(QStringLiteral("manual.css")), LargeSheet());
        WriteFile(folder.filePath(QStringLiteral("toc.htm")), ContentsPage(false));
        WriteFile(folder.filePath(QStringLiteral("tocsheet.htm")), ContentsPage(true));
        return true;
    }();
    benchmark::DoNotOptimize(written);
    const std::string page = NativeToWin(folder.path().toStdString() + (state.range(0) ? "/tocsheet.htm" : "/toc.htm"));
    THTMLViewer viewer;
    viewer.resize(640, 421);
    for (auto _ : state) {
        viewer.LoadFromFile(page);
        benchmark::DoNotOptimize(viewer.PlainText().size());
    }
    state.SetLabel(state.range(0) ? "with its sheet" : "without a sheet");
}
BENCHMARK(OpenContentsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is made, which picks its platform plugin then. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    FillValueTerminators();
    // Goes before the next two calls, which use ExeDir and DataDir. The container then stays open
    // for all the benchmarks and is closed after the last.
    InitSharedPathsFrom(DEMO_RUN_DIR);
    OpenPackFile(ExeDir + "interface.dat");
    SetPackBasePath(DataDir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClosePackFile();
    return 0;
}
