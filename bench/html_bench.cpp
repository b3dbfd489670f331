// Speed of the page viewer on the demo manual: opening and laying out one page read from the
// container, and loading a run of pages into a hidden viewer without pictures, as the text
// search does when it walks the manual.

#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <cstdlib>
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
        benchmark::DoNotOptimize(viewer.document()->documentLayout()->documentSize());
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
            benchmark::DoNotOptimize(viewer.document()->characterCount());
        }
    }
    state.counters["pages"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(LoadPagesHiddenWithoutPictures)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    FillValueTerminators();
    InitSharedPathsFrom(DEMO_RUN_DIR);
    OpenPackFile(ExeDir + "interface.dat");
    SetPackBasePath(DataDir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClosePackFile();
    return 0;
}
