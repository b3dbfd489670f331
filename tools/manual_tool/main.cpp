/*
 * Routes the command line of the manual tool. The first argument picks a command group and is
 * taken off the list, the rest goes to that group's handler, and the handler's return value
 * becomes the exit status. Before any routing, a hook is installed that the make command calls on
 * the run folder it has just made. A standard exception that escapes a handler is reported under
 * the group's name.
 */
#include "cli.h"

#include "authoring/manual_check.h"
#include "authoring/manual_maker.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

const char* const kHelp =
    "usage: manual-tool <group> <command> [arguments]\n"
    "\n"
    "Authoring tool of the manual's data files.\n"
    "\n"
    "groups:\n"
    "  cfs      code and decode configuration files (.cfs)\n"
    "  bundle   build, list and read the interface bundle (Mev.dhl)\n"
    "  pack     build, list and read the packed container (interface.dat)\n"
    "  index    build the word index of the pages (keywords.idx, index.idx, files.idx)\n"
    "  registry read and write the registry's values (settings, the games' records)\n"
    "  check    check a manual's run folder for what the viewer would skip or misread\n"
    "  make     make a complete manual from a folder of HTML pages\n"
    "\n"
    "Every group and command takes --help.\n";

} // namespace

int main(int argc, char** argv)
{
    // make checks what it made. The names it keeps on disk only are in its own report already;
    // an error the check finds is printed with the rest and fails the run.
    MakeCheckHook() = [](const std::string& runDir) {
        RCheckReport report = CheckManual(runDir);
        // The removal comes before the status and the text are asked for, so both are taken from
        // the shortened list of findings.
        std::erase_if(report.Findings, [](const RCheckFinding& f) { return f.Kind == TCheckKind::UnstorableName; });
        if (report.ExitStatus() != 0) std::fputs(report.Text().c_str(), stderr);
        return report.ExitStatus();
    };
    TArgs args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command group given", kHelp);
    // A copy, not a reference: after the erase below, a reference to the front would name the next
    // argument, and the group name is still needed by the catch block and the last error.
    const std::string group = args.front();
    args.erase(args.begin());
    try {
        if (group == "-h" || group == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (group == "cfs") return RunCfsCommand(args);
        if (group == "bundle") return RunBundleCommand(args);
        if (group == "pack") return RunPackCommand(args);
        if (group == "index") return RunIndexCommand(args);
        if (group == "registry") return RunRegistryCommand(args);
        if (group == "check") return RunCheckCommand(args);
        if (group == "make") return RunMakeCommand(args);
    } catch (const std::exception& e) {
        return Fail(group, e.what());
    }
    return UsageError("unknown command group: " + group, kHelp);
}
