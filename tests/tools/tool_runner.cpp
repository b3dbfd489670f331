/*
 * Starts a program as a child process, feeds it the input, waits for it, and returns its exit code
 * with both output streams. The public functions differ only in the program, input and working
 * folder they hand to the shared Run.
 */
#include "tool_runner.h"

#include <QProcess>
#include <QStringList>

RToolRun RunTool(const std::vector<std::string>& args, const std::string& input)
{
    return RunToolAt(MANUAL_TOOL_PATH, args, input);
}

namespace {

RToolRun Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
             const std::string& folder)
{
    QStringList arguments;
    for (const auto& a : args) arguments << QString::fromStdString(a);
    QProcess process;
    if (!folder.empty()) process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QString::fromStdString(program), arguments);
    RToolRun run;
    // A program that does not start gives the default result: exit code -1 and no output.
    if (!process.waitForStarted()) return run;
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // After a crash exitCode() has no meaning, so -1 stands for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace

RToolRun RunToolAt(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    return Run(program, args, input, {});
}

RToolRun RunToolIn(const std::string& folder, const std::vector<std::string>& args)
{
    return Run(MANUAL_TOOL_PATH, args, {}, folder);
}
