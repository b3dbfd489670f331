/*
 * Checks one manual folder and turns the report into terminal output and an exit status. Requests
 * for help are answered first, then the argument count is tested, and only after that is the
 * folder read.
 */
#include "cli.h"

#include "authoring/manual_check.h"

#include <cstdio>

namespace {

const char* const kHelp =
    "usage: manual-tool check RUN_DIR\n"
    "\n"
    "Reads the manual in RUN_DIR as the viewer would and lists, one line each as\n"
    "FILE:LINE: error: message or FILE:LINE: note: message, what the viewer would silently skip or\n"
    "get wrong: coded files that do not decode, elements that lack a key or take keys of the next\n"
    "element, keys found inside another word or value, pictures, pages, sounds and clips that exist\n"
    "nowhere, tree entries and index lines whose pages are missing, and names the container cannot\n"
    "store. Line 0 stands for the file as a whole. An error is something the viewer will misread or\n"
    "miss; a note is something that works as it stands and is worth knowing, such as a file whose\n"
    "name is too long for the container and that the viewer reads from the disk.\n"
    "\n"
    "exit status: 0 without errors (notes alone leave it 0), 1 with errors, 2 when RUN_DIR is not a\n"
    "manual (no folder, no Mev.dhl).\n";

} // namespace

int RunCheckCommand(const TArgs& args)
{
    if (WantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // This test also guards the front() call below, which needs a list that is not empty.
    if (args.size() != 1) return UsageError("check takes one run folder", kHelp);
    const RCheckReport report = CheckManual(args.front());
    // Without a manual there are no findings to list, so the reason goes to standard error and
    // standard output stays empty. Both ways out take their status from the report.
    if (!report.IsManual) {
        std::fprintf(stderr, "manual-tool: %s\n", report.Reason.c_str());
        return report.ExitStatus();
    }
    WriteStdout(report.Text());
    return report.ExitStatus();
}
