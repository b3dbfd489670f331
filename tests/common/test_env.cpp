/*
 * Gives the tests their files: TestHome makes one temporary folder at its first call, and
 * MakeTestFolder hands out numbered folders below it. WriteReportingProgram and AwaitReport work
 * as a pair, the one writing a script and the other polling for the report that script leaves.
 * OpenManual points the shared paths at a run folder and then opens the container found there.
 */
#include "test_env.h"

#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

const std::string& TestHome()
{
    static const std::string home = [] {
        // The system's temp folder is taken from TMPDIR, so the first call has to come before the
        // test main redirects that variable. mkdtemp fills in the six X's in place.
        std::string pattern = (fs::temp_directory_path() / "manual-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the test home");
        return pattern;
    }();
    return home;
}

std::string MakeTestFolder(const std::string& name)
{
    static std::atomic<int> serial{0};
    // One counter serves all names: "find" may give find-1 and the next "run" run-2.
    const fs::path dir = fs::path(TestHome()) / "work" / (name + "-" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void WriteNativeFile(const std::string& path, const std::string& bytes)
{
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadNativeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string WriteReportingProgram(const std::string& nativePath, const std::string& extraLines)
{
    const std::string report = fs::path(nativePath).parent_path().string() + "/report.txt";
    fs::remove(report);
    // The extra lines must end in a newline, as the "{" follows them directly. The rename lets
    // AwaitReport see a complete report or none.
    WriteNativeFile(nativePath, "#!/bin/sh\n" + extraLines + "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                                    report + ".part' && mv '" + report + ".part' '" + report + "'\n");
    fs::permissions(nativePath, fs::perms::owner_all);
    return report;
}

std::string AwaitReport(const std::string& reportPath)
{
    // Gives up after 2000 waits of 10 ms, about 20 s.
    for (int i = 0; i < 2000 && !fs::exists(reportPath); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(reportPath) ? ReadNativeFile(reportPath) : std::string("no report");
}

void OpenManual(const std::string& nativeRunDir)
{
    FillValueTerminators();
    InitSharedPathsFrom(nativeRunDir);
    OpenPackFile(ExeDir + "interface.dat");
    SetPackBasePath(DataDir);
}

void OpenDemoManual(const std::string& nativeRunDir) { OpenManual(nativeRunDir); }

std::string ShotsFolder()
{
    const char* folder = std::getenv("MANUAL_SHOTS_DIR");
    if (!folder || !*folder) return {};
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}
