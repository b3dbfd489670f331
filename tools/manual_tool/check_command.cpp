/*
 * Checks a manual's run folder and prints the findings. CheckManual does the reading and judging;
 * the code here chooses the output stream and hands on the exit status that the report works out.
 */
#include "cli.h"

#include "authoring/manual_check.h"

#include <cstdio>

namespace {

const char* const kHelp =
    "usage: manual-tool check RUN_DIR\n"
    "\n"
    "Reads the manual in RUN_DIR as the viewer would and lists, one line each as FILE:LINE: message,\n"
    "what the viewer would silently skip or get wrong: coded files that do not decode, elements that\n"
    "lack a key or take keys of the next element, keys found inside another word or value, pictures,\n"
    "pages, sounds and clips that exist nowhere, tree entries and index lines whose pages are\n"
    "missing, and names the container cannot store. Line 0 stands for the file as a whole.\n"
    "\n"
    "exit status: 0 clean, 1 with findings, 2 when RUN_DIR is not a manual (no folder, no Mev.dhl).\n";

} // namespace

int RunCheckCommand(const TArgs& args)
{
    if (WantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.size() != 1) return UsageError("check takes one run folder", kHelp);
    const RCheckReport report = CheckManual(args.front());
    // Without a manual there is a reason in place of findings. It goes to stderr, so stdout stays
    // empty for a script that collects the findings.
    if (!report.IsManual) {
        std::fprintf(stderr, "manual-tool: %s\n", report.Reason.c_str());
        return report.ExitStatus();
    }
    WriteStdout(report.Text());
    return report.ExitStatus();
}
