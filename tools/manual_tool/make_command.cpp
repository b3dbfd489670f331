/*
 * Runs the make command: it reads the options into one record, looks for a viewer next to the
 * running tool, sets up Qt without a display and hands the work to MakeManual. Progress comes back
 * through a callback and is drawn on standard error, while the closing summary goes to standard
 * output. After a successful make the hook installed by main is called on the new run folder, and
 * its verdict can still turn the exit status into a failure.
 */
#include "cli.h"

#include "authoring/manual_maker.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* const kHelp =
    "usage: manual-tool make SRC_DIR OUT_DIR [--title TEXT] [--contents PAGE] [--start PAGE] [--force]\n"
    "                        [--threads N]\n"
    "\n"
    "Makes in OUT_DIR a complete manual from the HTML pages of SRC_DIR, ready for manual-viewer:\n"
    "  OUT_DIR/run/html     the pages (converted to Windows-1251 from their declared charset, UTF-8\n"
    "                       when they declare none) and every other file, in SRC_DIR's folders\n"
    "  OUT_DIR/run/interface.dat  the pages and pictures packed; a name the container cannot hold\n"
    "                       (a piece over 63 bytes, names differing only in letter case) stays on\n"
    "                       disk only and is listed\n"
    "  OUT_DIR/run/Mev.dhl  a default skin (title and reading screens, search dialog) and the trees:\n"
    "                       the contents from the nested lists of --contents PAGE, else from a\n"
    "                       sitemap (*.hhc) of SRC_DIR, else from the folders and the pages' titles;\n"
    "                       a second tree of the titles in alphabetical order\n"
    "  OUT_DIR/run/*.idx    the word index of the search\n"
    "  OUT_DIR/README.txt   how to start it; a link to manual-viewer goes into run when the viewer\n"
    "                       stands beside this tool\n"
    "--title sets the manual's title (else the start page's title); --start the page the reading\n"
    "screen opens (else the contents page, else index.htm); PAGE is a path below SRC_DIR, or an\n"
    "absolute path or one from the current folder that leads to a page inside SRC_DIR.\n"
    "An OUT_DIR that is not empty is refused unless --force; the manual is made beside OUT_DIR and\n"
    "renamed into place, so a failure leaves OUT_DIR as it was. SRC_DIR is only read. A page that\n"
    "cannot be read or decoded is reported by name and the rest go on. --threads sets how many\n"
    "threads compress the container (default: one per core).\n";

// The viewer beside the running tool, as an installation places them.
std::string ViewerBesideTool()
{
    std::error_code ec;
    // On Linux this link leads to the running binary itself, so the folder is found however the
    // tool was started, through PATH or from another folder. When the link cannot be read, or no
    // regular file of that name stands there, the result is an empty string.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path viewer = self.parent_path() / "manual-viewer";
    return std::filesystem::is_regular_file(viewer, ec) ? viewer.string() : std::string();
}

// A line that rewrites itself on a terminal, for trees too big to wait on in silence.
class TProgressLine {
public:
    // Called for every progress report, but prints only when the step or the whole percentage
    // changes. With 1000 files, the reports for 10 to 19 done all come to 1%, so only the first of
    // them is drawn.
    void operator()(const char* step, std::size_t done, std::size_t total)
    {
        // Nothing is drawn when standard error is not a terminal, so logs and pipes get no
        // carriage returns, nor for a step of fewer than 300 files.
        if (!m_on || total < kLeast) return;
        const std::size_t percent = total ? done * 100 / total : 100;
        // Steps are compared by address, not by text, so the caller should pass the same string
        // constant throughout a step; another address merely draws the line again. The final
        // report is let through even when the percentage is unchanged, because it is the one that
        // ends the line.
        if (step == m_step && percent == m_percent && done != total) return;
        m_step = step;
        m_percent = percent;
        // The carriage return goes back to the start of the line, and the three trailing blanks
        // cover what a slightly longer previous text left behind.
        std::fprintf(stderr, "\r%s %zu of %zu files (%zu%%)   ", step, done, total, percent);
        if (done == total) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    static constexpr std::size_t kLeast = 300;
    // Asked once, when the object is made, and kept for the whole run.
    bool m_on = isatty(STDERR_FILENO) == 1;
    const char* m_step = nullptr;
    std::size_t m_percent = 0;
};

} // namespace

int RunMakeCommand(const TArgs& args)
{
    if (WantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    RMakeOptions options;
    std::vector<std::string> places;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i past it, so the loop does not see it
        // again as an option or a folder. It is taken whatever it looks like: "--title --force"
        // gives the title "--force". False means the option was the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--force") options.force = true;
        else if (a == "--title") { if (!value(options.title)) return UsageError("make: --title needs a text", kHelp); }
        else if (a == "--contents") { if (!value(options.contents)) return UsageError("make: --contents needs a page", kHelp); }
        else if (a == "--start") { if (!value(options.start)) return UsageError("make: --start needs a page", kHelp); }
        else if (a == "--threads") {
            std::string n;
            // value() has to run first, since the other tests look at what it put into n. Only one
            // to four digits pass, so "-1", "4x" and "10000" are refused and the conversion below
            // can neither throw nor overflow; the largest count is 9999.
            if (!value(n) || n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 4)
                return UsageError("make: --threads needs a number", kHelp);
            options.threads = static_cast<unsigned>(std::stoul(n));
        } else if (a.starts_with("--")) return UsageError("make: unknown option: " + a, kHelp);
        else places.push_back(a);
    }
    if (places.size() != 2) return UsageError("make: needs SRC_DIR and OUT_DIR", kHelp);
    options.srcDir = places[0];
    options.outDir = places[1];
    options.viewer = ViewerBesideTool();

    // The skin is drawn with QPainter; no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // static, and the array ends in a null pointer like the one main gets.
    static int argc = 1;
    static char name[] = "manual-tool";
    static char* argv[] = {name, nullptr};
    // The constructor chooses the platform plugin, so the environment variable must be set before
    // this line. A value the user has already set is kept.
    QGuiApplication app(argc, argv);

    TProgressLine line;
    // The line object is captured by reference and outlives the call, so its last step and
    // percentage carry over from one report to the next.
    const RMakeReport report = MakeManual(options, [&](const char* step, std::size_t done, std::size_t total) {
        line(step, done, total);
    });
    // Printed before the result is looked at, so the problems with single pages are shown for a
    // failed make too.
    for (const std::string& p : report.problems) std::fprintf(stderr, "manual-tool: %s\n", p.c_str());
    if (!report.ok) return Fail(options.outDir, report.error + "; nothing was made");
    for (const std::string& d : report.diskOnly)
        std::fprintf(stderr, "manual-tool: kept on disk only, not in interface.dat: %s\n", d.c_str());
    std::printf("made %s: %zu pages, %zu pictures, %zu other files, %llu bytes; contents from the %s, %zu entries; "
                "%zu entries in the alphabetical tree; %zu files on disk only; %s; %.1f s\n",
                options.outDir.c_str(), report.pages, report.pictures, report.otherFiles,
                static_cast<unsigned long long>(report.bytes), report.treeSource.c_str(), report.tree1Entries,
                report.tree2Entries, report.diskOnly.size(),
                report.viewerLinked ? "viewer linked in run" : "no viewer beside the tool to link", report.seconds);
    // An unset hook converts to false and the check is skipped. Findings make the command fail,
    // but nothing here removes the manual: it stays in OUT_DIR for the user to look at.
    if (const TMakeCheck& check = MakeCheckHook()) {
        const std::string runDir = (std::filesystem::path(options.outDir) / "run").string();
        if (check(runDir) != 0) return Fail(runDir, "the check of the made manual has findings (above)");
    }
    return 0;
}
