// What every command of the tool does with the files it is given and the files it writes.

#include "tool_runner.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Counts newlines, so a last line without one is not counted; a message of one line has to end
// properly to give 1.
int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
// gives 0, which equals none of the modes tested.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(ToolFiles, WritingOverAnOutputKeepsItsPermissions)
{
    const std::string dir = MakeTestFolder("tool-modes");
    WriteNativeFile(dir + "/in.txt", "title=x\n");
    WriteNativeFile(dir + "/pages/a.htm", "a");
    struct RCase {
        const char* what;
        std::string out;
        std::vector<std::string> args;
    };
    const std::vector<RCase> cases = {
        {"cfs encode", dir + "/Struct.cfs", {"cfs", "encode", dir + "/in.txt", dir + "/Struct.cfs"}},
        {"bundle create", dir + "/Mev.dhl", {"bundle", "create", dir + "/Mev.dhl", dir + "/in.txt"}},
        {"pack create", dir + "/interface.dat", {"pack", "create", dir + "/interface.dat", dir + "/pages"}},
    };
    for (const auto& c : cases) {
        // A new file under the common umask 022 would get 0644, which is none of these, so an
        // output that was replaced without its mode shows up. The trace prints the mode in
        // decimal: 0600 appears as 384.
        for (const mode_t mode : {0600, 0664, 0755}) {
            SCOPED_TRACE(std::string(c.what) + " over mode " + std::to_string(mode));
            WriteNativeFile(c.out, "old");
            // chmod is not subject to the umask, so the file has exactly this mode before the tool
            // runs.
            ASSERT_EQ(::chmod(c.out.c_str(), mode), 0);
            const RToolRun run = RunTool(c.args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(ReadNativeFile(c.out), "old");
            EXPECT_EQ(ModeOf(c.out), mode);
        }
    }
}

TEST(ToolFiles, InputsThatAreNotRegularFilesAreRefused)
{
    const std::string dir = MakeTestFolder("tool-inputs");
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteNativeFile(dir + "/in.txt", "x");
    // Reading either input would not end: a fifo without a writer blocks, and /dev/zero has no
    // end. The tool has to look at the kind of file before it reads.
    for (const std::string& input : {fifo, std::string("/dev/zero")}) {
        const std::vector<std::vector<std::string>> calls = {
            {"cfs", "encode", input, dir + "/out.cfs"},
            {"cfs", "decode", input},
            {"bundle", "create", dir + "/out.dhl", dir + "/in.txt", input},
            {"bundle", "list", input},
            {"bundle", "extract", input, dir + "/out"},
            {"pack", "list", input},
            {"pack", "cat", input, "a.htm"},
            {"pack", "extract", input, dir + "/out"},
        };
        for (const auto& args : calls) {
            SCOPED_TRACE(args[0] + " " + args[1] + " " + input);
            const RToolRun run = RunTool(args);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(LineCount(run.err), 1) << run.err;
            EXPECT_NE(run.err.find(input), std::string::npos) << run.err;
        }
    }
    // The refused create and extract calls must not leave even an empty output behind.
    EXPECT_FALSE(fs::exists(dir + "/out.cfs"));
    EXPECT_FALSE(fs::exists(dir + "/out.dhl"));
    EXPECT_FALSE(fs::exists(dir + "/out"));
}
