/*
 * Runs the tool's bundle commands and judges them by exit code, standard output and standard
 * error. SetUp lays out three source files and only chooses the bundle's path, so a test that
 * needs a real bundle calls Create first. Tests of odd or damaged bundles write bytes from
 * BuildBundle, at times patched or cut, straight to that path instead. Exit code 0 stands for
 * success, 1 for a failed operation and 2 for wrong usage.
 */
#include "tool_runner.h"

#include "authoring/bundle_writer.h"
#include "data/bundle_reader.h"
#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// The 256 bytes include zero and LF, so a member that passes through a C string or line-ending
// conversion comes back short or changed.
std::string EveryByte()
{
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// Counts LF characters, so a message without a final LF gives 0 and expecting 1 also demands that
// the line is ended.
int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// A folder that does not exist counts as empty, because the caller only asks whether anything was
// written. The error_code overloads keep a failing query from throwing.
bool IsEmptyFolder(const std::string& dir)
{
    std::error_code ec;
    return !fs::exists(dir, ec) || fs::is_empty(dir, ec);
}

class BundleTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestFolder("bundle-tool");
        WriteNativeFile(dir + "/src/Struct.cfs", "screen");
        WriteNativeFile(dir + "/src/Кнопка.bmp", EveryByte());
        WriteNativeFile(dir + "/src/empty.wav", "");
        bundle = dir + "/Mev.dhl";
    }

    RToolRun Create()
    {
        return RunTool({"bundle", "create", bundle, dir + "/src/Struct.cfs", dir + "/src/Кнопка.bmp", dir + "/src/empty.wav"});
    }

    std::string dir;
    std::string bundle;
};

} // namespace

TEST_F(BundleTool, CreateThenListNamesAndSizes)
{
    ASSERT_EQ(Create().exitCode, 0);
    const RToolRun list = RunTool({"bundle", "list", bundle});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "Struct.cfs\t6\nКнопка.bmp\t256\nempty.wav\t0\n");
}

// Reads the result with TReadBin instead of cat, so a mistake shared by the two commands cannot
// hide. The upper-case name must find Кнопка.bmp, which takes case folding of Cyrillic letters
// too.
TEST_F(BundleTool, CreatedBundleIsWhatTheViewerReads)
{
    ASSERT_EQ(Create().exitCode, 0);
    InitSharedPathsFrom(dir, dir);
    TReadBin reader;
    reader.Open(NativeToWin(bundle));
    std::string block;
    EXPECT_EQ(reader.ReadToBuffer("КНОПКА.BMP"_w, block), 256);
    EXPECT_EQ(block, EveryByte());
}

TEST_F(BundleTool, CatPrintsTheMemberBytesWhateverTheCase)
{
    ASSERT_EQ(Create().exitCode, 0);
    struct RCase {
        std::string name, bytes;
    };
    for (const auto& c : std::vector<RCase>{{"STRUCT.CFS", "screen"}, {"кнопка.BMP", EveryByte()}, {"empty.wav", ""}}) {
        const RToolRun run = RunTool({"bundle", "cat", bundle, c.name});
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(run.out, c.bytes) << c.name;
    }
    const RToolRun missing = RunTool({"bundle", "cat", bundle, "About.cfs"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(LineCount(missing.err), 1);
    EXPECT_NE(missing.err.find("About.cfs"), std::string::npos);
}

TEST_F(BundleTool, ExtractWritesEveryMember)
{
    ASSERT_EQ(Create().exitCode, 0);
    const std::string out = dir + "/out/deeper";
    ASSERT_EQ(RunTool({"bundle", "extract", bundle, out}).exitCode, 0);
    EXPECT_EQ(ReadNativeFile(out + "/Struct.cfs"), "screen");
    EXPECT_EQ(ReadNativeFile(out + "/Кнопка.bmp"), EveryByte());
    EXPECT_EQ(ReadNativeFile(out + "/empty.wav"), "");
}

TEST_F(BundleTool, ExtractWritesOnlyTheFirstOfEqualNames)
{
    // Built directly because create refuses names that differ only in case. The last check needs a
    // file system that tells letter case apart; elsewhere A.BMP would find the a.bmp just written.
    WriteNativeFile(bundle, BuildBundle({{"a.bmp", "first"}, {"A.BMP", "second"}}));
    const std::string out = dir + "/out";
    ASSERT_EQ(RunTool({"bundle", "extract", bundle, out}).exitCode, 0);
    EXPECT_EQ(ReadNativeFile(out + "/a.bmp"), "first");
    EXPECT_FALSE(fs::exists(out + "/A.BMP"));
}

// The good member comes first, so an empty out folder shows that all names are checked before the
// first write. From out, ../escaped.txt would land in dir, where the last check looks. The name
// holding an LF must still give a one-line message, so it cannot be printed as it is.
TEST_F(BundleTool, ExtractRefusesNamesThatAreNotPlainFileNames)
{
    for (const std::string name : {"../escaped.txt", "sub/file.txt", "..\\escaped.txt", "sub\\file.txt", ".", "..", "",
                                   "/etc/passwd", "line\nend/file.txt"}) {
        SCOPED_TRACE(name);
        WriteNativeFile(bundle, BuildBundle({{"good.txt", "good"}, {name, "evil"}}));
        const std::string out = dir + "/out";
        const RToolRun run = RunTool({"bundle", "extract", bundle, out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(LineCount(run.err), 1) << run.err;
        EXPECT_TRUE(IsEmptyFolder(out));
        EXPECT_FALSE(fs::exists(dir + "/escaped.txt"));
    }
}

TEST_F(BundleTool, DamagedBundlesFailWithOneLine)
{
    const std::vector<RBundleMember> members = {{"a.bmp", "12345"}};
    const std::string good = BuildBundle(members);
    std::string pastEnd = good;
    // The name a.bmp takes 5 bytes, so the patched field starts 4 + 5 + 4 = 13 bytes into the
    // member's header; a name of another length needs another sum. The value 6 is one more than
    // the 5 bytes the member holds.
    PatchLe32(pastEnd, BundleHeaderOffset(members, 0) + 4 + 5 + 4, 6);
    struct RCase {
        const char* what;
        std::string bytes;
        std::vector<std::string> args;
    };
    const std::vector<RCase> cases = {
        {"list of an empty file", "", {"list"}},
        {"list of a cut index", good.substr(0, 9), {"list"}},
        {"cat of a cut index", good.substr(0, 9), {"cat", "a.bmp"}},
        {"cat past the end", pastEnd, {"cat", "a.bmp"}},
        {"extract past the end", pastEnd, {"extract", dir + "/out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteNativeFile(bundle, c.bytes);
        // The first entry of args is the command and goes before the bundle's path; the others,
        // such as a.bmp for cat, follow the path.
        std::vector<std::string> args = {"bundle", c.args[0], bundle};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(LineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(bundle), std::string::npos) << run.err;
    }
    const RToolRun folder = RunTool({"bundle", "list", dir});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(LineCount(folder.err), 1);
}

TEST_F(BundleTool, ListOfAnEmptyBundlePrintsNothing)
{
    // A bundle of no members is not a file of no bytes: DamagedBundlesFailWithOneLine expects list
    // to fail on the latter.
    WriteNativeFile(bundle, BuildBundle({}));
    const RToolRun run = RunTool({"bundle", "list", bundle});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

TEST_F(BundleTool, CreateRefusesWhatItCannotName)
{
    WriteNativeFile(dir + "/x/a.txt", "1");
    WriteNativeFile(dir + "/y/A.TXT", "2");
    WriteNativeFile(dir + "/галочка✓.txt", "3");
    WriteNativeFile(bundle, "old bundle");
    struct RCase {
        const char* what;
        std::vector<std::string> files;
        std::string named;
    };
    // The first two files clash although they lie in different folders, since only the last part
    // of a path counts as the name. The message must name the file at fault, not a good one before
    // it.
    const std::vector<RCase> cases = {
        {"same name twice", {dir + "/x/a.txt", dir + "/y/A.TXT"}, "A.TXT"},
        {"name outside the code page", {dir + "/галочка✓.txt"}, "галочка✓.txt"},
        {"missing file", {dir + "/x/a.txt", dir + "/missing.bmp"}, "missing.bmp"},
        {"a folder", {dir + "/x"}, "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"bundle", "create", bundle};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(LineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(ReadNativeFile(bundle), "old bundle");
    }
}

TEST_F(BundleTool, UsageAndHelp)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"bundle"}, {"bundle", "create", "out.dhl"}, {"bundle", "list"}, {"bundle", "cat", "a"},
             {"bundle", "extract", "a"}, {"bundle", "list", "a", "b"}, {"bundle", "pack", "a"}}) {
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
    }
    const RToolRun help = RunTool({"bundle", "list", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("bundle extract"), std::string::npos);
}

TEST_F(BundleTool, ExtractOfABundleDamagedInItsLastMemberWritesNothing)
{
    const std::vector<RBundleMember> members = {{"a.bmp", "first"}, {"b.bmp", "second"}, {"c.bmp", "third"}};
    std::string bytes = BuildBundle(members);
    PatchLe32(bytes, BundleHeaderOffset(members, 2) + 4 + 5 + 4, 6);
    WriteNativeFile(bundle, bytes);
    const std::string out = dir + "/out";
    const RToolRun run = RunTool({"bundle", "extract", bundle, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("c.bmp lies past the end of the file"), std::string::npos) << run.err;
    // Stricter than IsEmptyFolder: not even the output folder may appear, so the last member's
    // bounds have to be checked before the two good members are written.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BundleTool, ListShowsControlCharactersAndBackslashesEscaped)
{
    // Tab and LF separate the columns and rows of the listing, so inside a name they print as \x09
    // and \x0A. A backslash is doubled, which keeps the third name, a literal x\x0A, from reading
    // like an escaped LF.
    WriteNativeFile(bundle, BuildBundle({{"a\nb.bmp", "1"}, {"tab\there", "22"}, {"x\\x0A", ""}}));
    const RToolRun run = RunTool({"bundle", "list", bundle});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "a\\x0Ab.bmp\t1\ntab\\x09here\t2\nx\\\\x0A\t0\n");
}
