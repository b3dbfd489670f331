/*
 * Drives the tool's cfs encode and decode commands on small files and compares what they print or
 * write with expected bytes. Encode takes UTF-8 text and writes the coded Windows-1251 form;
 * decode prints UTF-8 again, and with --raw both work on the Windows-1251 bytes as they are. File
 * writes an input and returns its path, so calls to it can stand inside an argument list. Some
 * tests use EncodeCfsLines or DecodeCfs for one direction, so that only one of the two commands is
 * under test.
 */
#include "tool_runner.h"

#include "authoring/cfs_writer.h"
#include "data/cfs.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace std::string_literals;

class CfsTool : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTestFolder("cfs-tool"); }

    std::string File(const std::string& name, const std::string& bytes)
    {
        WriteNativeFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }

    std::string dir;
};

int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

} // namespace

TEST_F(CfsTool, EncodeThenDecodePrintsTheInputBack)
{
    std::string longText;
    for (int i = 0; i < 500; ++i) longText += "строка " + std::to_string(i) + (i % 3 ? " ёЁ№€" : "") + "\n";
    // The non-empty inputs end in LF and hold no CR LF pair, because decode ends its lines in LF
    // and could not give other input back unchanged. A CR without an LF after it is ordinary text
    // and must survive.
    const std::vector<std::string> inputs = {
        "",
        "\n",
        "\n\n\n",
        "abc\n",
        "title=Руководство по ремонту\nlist=[a;b;\nc]\n",
        "a\rb\n",
        "a\r\rb\n",
        "trailing blanks  \t\n",
        "«Я» and ‰\n",
        longText,
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        const std::string in = File("in.txt", input);
        const std::string out = dir + "/out.cfs";
        ASSERT_EQ(RunTool({"cfs", "encode", in, out}).exitCode, 0);
        const RToolRun decoded = RunTool({"cfs", "decode", out});
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.out, input);
        EXPECT_EQ(decoded.err, "");
    }
}

TEST_F(CfsTool, EncodedFileHoldsWindows1251LinesJoinedWithCrLf)
{
    const std::string out = dir + "/out.cfs";
    ASSERT_EQ(RunTool({"cfs", "encode", File("in.txt", "Кнопка=1\r\nвторая\n\nпоследняя"), out}).exitCode, 0);
    TDynamicStringArray lines;
    DecodeCfs(ReadNativeFile(out), lines, false);
    EXPECT_EQ(lines, (TDynamicStringArray{"Кнопка=1"_w, "вторая"_w, "", "последняя"_w}));
    // Without a final LF the last line is still a line; decode ends every line in LF.
    EXPECT_EQ(RunTool({"cfs", "decode", out}).out, "Кнопка=1\nвторая\n\nпоследняя\n");
}

// Joining one empty line gives no text, the same as joining no lines. The single byte is what lets
// decode print an LF for one and nothing for the other.
TEST_F(CfsTool, EmptyInputGivesAnEmptyFileAndOneEmptyLineOneByte)
{
    const std::string out = dir + "/out.cfs";
    ASSERT_EQ(RunTool({"cfs", "encode", File("empty.txt", ""), out}).exitCode, 0);
    EXPECT_EQ(ReadNativeFile(out), "");
    ASSERT_EQ(RunTool({"cfs", "encode", File("one.txt", "\n"), out}).exitCode, 0);
    EXPECT_EQ(ReadNativeFile(out).size(), 1u);
}

TEST_F(CfsTool, DecodesTheCheckValue)
{
    // Fixed bytes test the decoder without the encoder, where a round trip would miss a change
    // made to both. The s suffix matters: the literal starts with a zero byte and would otherwise
    // become an empty string.
    EXPECT_EQ(RunTool({"cfs", "decode", File("check.cfs", "\x00\x5D\x91\x4A\x6E\x01"s)}).out, "abc\n");
}

TEST_F(CfsTool, LowerLowersLatinCapitalsOnly)
{
    const std::string coded = File("s.cfs", EncodeCfsLines({"TITLE=Руль ПРИВОД XY"_w}));
    EXPECT_EQ(RunTool({"cfs", "decode", "--lower", coded}).out, "title=Руль ПРИВОД xy\n");
    EXPECT_EQ(RunTool({"cfs", "decode", coded, "--lower"}).out, "title=Руль ПРИВОД xy\n");
    EXPECT_EQ(RunTool({"cfs", "decode", coded}).out, "TITLE=Руль ПРИВОД XY\n");
}

TEST_F(CfsTool, RawTakesAndGivesTheDecodedBytes)
{
    const std::string text = "a\r\nb\xC0\r\r\n\x98\x00z"s; // Windows-1251 text, not UTF-8
    const std::string out = dir + "/raw.cfs";
    ASSERT_EQ(RunTool({"cfs", "encode", "--raw", File("raw.txt", text), out}).exitCode, 0);
    EXPECT_EQ(RunTool({"cfs", "decode", "--raw", out}).out, text);
    // Only a CR LF pair ends a line, so the text splits in three and the extra CR after \xC0
    // stays. \xC0 prints as Cyrillic А, and \x98, which Windows-1251 leaves unassigned, becomes
    // U+0098, the bytes C2 98.
    EXPECT_EQ(RunTool({"cfs", "decode", out}).out, "a\nbА\r\n\xC2\x98\x00z\n"s);

    const std::string coded = File("lines.cfs", EncodeCfsLines({"one", "", "Два"_w}));
    EXPECT_EQ(RunTool({"cfs", "decode", "--raw", coded}).out, "one\r\n\r\n\xC4\xE2\xE0"s);
}

TEST_F(CfsTool, BadTextIsOneLineNamingFileAndLine)
{
    struct RCase {
        const char* what;
        std::string input;
        std::string line;
    };
    const std::vector<RCase> cases = {
        {"not UTF-8", "ok\nok\nbad \xFF byte\n", "line 3"},
        {"cut sequence", "\xD0", "line 1"},
        {"outside the code page", "ok\nгалочка ✓\n", "line 2"},
        {"CJK", "漢字\n", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = File("bad.txt", c.input);
        // The output exists beforehand, so the last check can show that a failed encode leaves the
        // old content in place.
        const std::string out = File("out.cfs", "good old file");
        const RToolRun run = RunTool({"cfs", "encode", in, out});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(LineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(in), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.line + ":"), std::string::npos) << run.err;
        EXPECT_EQ(ReadNativeFile(out), "good old file");
    }
}

TEST_F(CfsTool, UnreadableInputAndUnwritableOutputFail)
{
    const RToolRun missing = RunTool({"cfs", "decode", dir + "/missing.cfs"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(LineCount(missing.err), 1);
    EXPECT_NE(missing.err.find("missing.cfs"), std::string::npos);

    // Encode does not create missing folders on the way to its output.
    const RToolRun folder = RunTool({"cfs", "encode", File("in.txt", "a\n"), dir + "/no/such/folder/out.cfs"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(LineCount(folder.err), 1);
    EXPECT_NE(folder.err.find("out.cfs"), std::string::npos);
}

TEST_F(CfsTool, UsageAndHelp)
{
    // The option --lower belongs to decode, so encode answers it with 2 for wrong usage, not 1 for
    // a failed run.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"cfs"}, {"cfs", "encode", "only-one"}, {"cfs", "decode"}, {"cfs", "decode", "a", "b"},
             {"cfs", "encode", "--lower", "a", "b"}, {"cfs", "decode", "--bogus", "a"}, {"cfs", "scramble", "a"}}) {
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_EQ(run.out, "");
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"cfs", "--help"}, {"cfs", "encode", "--help"}, {"cfs", "decode", "-h"}}) {
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("cfs encode"), std::string::npos);
    }
}
