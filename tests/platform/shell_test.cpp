/*
 * Tests how Windows command lines are split and how programs, documents and web addresses are
 * opened. The splitting tests compare strings only; the others build a disc folder that the data
 * address as drive d:. Programs there are small ones that write their current folder and arguments
 * to a report, which the tests then compare. Requests meant for the desktop end in a hook that
 * records the URL, so no real browser or viewer is opened.
 */
#include "platform/shell.h"

#include "data/paths.h"
#include "data/text.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct RSplitCase {
    std::string line;
    std::vector<std::string> pieces;
};

// After the program name, backslashes count only before a quote: each pair gives one, and an odd
// one left over makes the quote literal. So three and a quote in a\\\"b give a\"b, while four in
// a\\\\"b c" give two and open a quoted part. Two quotes inside a quoted part give one quote and
// end that part, which is why c and d are separate after a"b"". A quote left open runs to the end
// of the line.
const std::vector<RSplitCase> kCommandLines = {
    {"", {}},
    {"   \t ", {}},
    {"prog", {"prog"}},
    {"prog a b", {"prog", "a", "b"}},
    {"  prog \t a\t\tb  ", {"prog", "a", "b"}},
    {"\"c:\\Program Files\\x.exe\" -w", {"c:\\Program Files\\x.exe", "-w"}},
    // The program name knows no escapes: a backslash before its closing quote is plain.
    {"\"c:\\dir\\\" a", {"c:\\dir\\", "a"}},
    {"c:\\dir\\prog.exe \"a b c\" d e", {"c:\\dir\\prog.exe", "a b c", "d", "e"}},
    {"p \"ab\\\"c\" \"\\\\\" d", {"p", "ab\"c", "\\", "d"}},
    {"p a\\\\\\b d\"e f\"g h", {"p", "a\\\\\\b", "de fg", "h"}},
    {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
    {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
    {"p \"\"", {"p", ""}},
    {"p \"\" x", {"p", "", "x"}},
    {"p \"\"\"\"", {"p", "\""}},
    {"p a\"b\"\" c d", {"p", "ab\"", "c", "d"}},
    {"p \"a b", {"p", "a b"}},
    {"p c:\\games\\ \"c:\\games\\\\\"", {"p", "c:\\games\\", "c:\\games\\"}},
    // The games' uninstaller: the quote before the folder is never closed.
    {"c:\\windows\\IsUninst.exe -f\"c:\\Games\\Race Car\\Uninst.isu",
     {"c:\\windows\\IsUninst.exe", "-fc:\\Games\\Race Car\\Uninst.isu"}},
    {"\"c:\\unclosed program name", {"c:\\unclosed program name"}},
    {"\"c:\\x.exe\"tail more", {"c:\\x.exe", "tail", "more"}},
    {"d:\\run\\manual d:\\run\\html\\Тормоза.htm /t", {"d:\\run\\manual", "d:\\run\\html\\Тормоза.htm", "/t"}},
};

} // namespace

TEST(ShellSplitTest, CommandLinesSplitByTheWindowsRules)
{
    for (const auto& c : kCommandLines) EXPECT_EQ(SplitCommandLine(c.line), c.pieces) << c.line;
}

TEST(ShellSplitTest, ParametersSplitByTheRulesForArguments)
{
    EXPECT_EQ(SplitParameters(""), std::vector<std::string>{});
    // Leading blanks must not produce an empty first piece.
    EXPECT_EQ(SplitParameters(" -w"), std::vector<std::string>{"-w"});
    // Unlike a program name, a first parameter in quotes takes escapes.
    EXPECT_EQ(SplitParameters("\"a\\\"b\" c"), (std::vector<std::string>{"a\"b", "c"}));
    EXPECT_EQ(SplitParameters("d:\\html\\a.htm /h"), (std::vector<std::string>{"d:\\html\\a.htm", "/h"}));
}

namespace {

// A disc with a run folder, a program of the test's own and what the desktop was asked to open.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        disc = MakeTestFolder("disc");
        fs::create_directories(disc + "/manual/run");
        // The run folder must exist first. From it the shared paths are set up so that d:\manual
        // means the manual folder of this disc.
        InitSharedPathsFrom(disc + "/manual/run");
        // The hook captures the fixture, so it looks at opensSucceed on each call and a test can
        // change the answer midway.
        urlOpener.emplace(SetUrlOpener, [this](const QUrl& url) {
            opened.push_back(url);
            return opensSucceed;
        });
    }

    // A program that reports its current folder and its arguments beside it.
    std::string MakeProgram(const std::string& nativePath, const std::string& extraLine = {})
    {
        // Only the latest program's report path is kept; AwaitReport and the tests look there.
        report = WriteReportingProgram(nativePath, extraLine);
        return nativePath;
    }

    // The leading colons are needed because this member hides the free function of the same name.
    std::string AwaitReport() const { return ::AwaitReport(report); }

    std::string disc;
    std::string report;
    std::vector<QUrl> opened;
    bool opensSucceed = true;
    // Being optional, the hook can be set in SetUp instead of at construction. As the last member
    // it is destroyed first, while the list it writes to still exists.
    std::optional<TScopedHook<TUrlOpener>> urlOpener;
};

} // namespace

TEST_F(ShellTest, AProgramStartsWithItsParametersInTheGivenFolder)
{
    const std::string program = MakeProgram(disc + "/manual/Games/Гонки/race.exe");
    const std::string folder = disc + "/manual/Games";
    // The data spell the names in another letter case.
    const bool started = ShellOpen("d:\\MANUAL\\games\\ГОНКИ\\Race.EXE"_w, " -w \"two words\" Привет"_w, "d:\\manual\\GAMES"_w);
    ASSERT_TRUE(started);
    // The report has the current folder on its first line and then each argument in brackets. The
    // folder appears as spelled on disk, the quoted words arrive as one argument, and the
    // Windows-1251 text arrives as UTF-8.
    EXPECT_EQ(AwaitReport(), folder + "\n[-w]\n[two words]\n[Привет]\n");
    EXPECT_TRUE(opened.empty()) << "a program is started, not handed to the desktop";
}

TEST_F(ShellTest, ParametersReachTheProgramWithoutAnyShell)
{
    MakeProgram(disc + "/manual/run/tool");
    // To a shell this would be four touch commands and a redirection. Here it is split at blanks
    // only, so signs such as ; and | arrive as ordinary arguments.
    const std::string dangerous = "; touch pwned1 $(touch pwned2) `touch pwned3` | touch pwned4 > out &";
    ASSERT_TRUE(ShellOpen("d:\\manual\\run\\tool", dangerous, "d:\\manual\\run"));
    const std::string out = AwaitReport();
    EXPECT_EQ(out, disc + "/manual/run\n[;]\n[touch]\n[pwned1]\n[$(touch]\n[pwned2)]\n[`touch]\n[pwned3`]\n[|]\n[touch]\n"
                          "[pwned4]\n[>]\n[out]\n[&]\n");
    // The program runs in this folder, so a shell would have left these files here.
    for (const char* name : {"pwned1", "pwned2", "pwned3", "pwned4", "out"})
        EXPECT_FALSE(fs::exists(disc + "/manual/run/" + name)) << name;
}

TEST_F(ShellTest, DocumentsFoldersAndAddressesGoToTheDesktop)
{
    // The number sign would begin a fragment if the path were pasted into a URL as it is, so the
    // expected value is built with fromLocalFile.
    WriteNativeFile(disc + "/manual/html/Схема #1.htm", "page");
    WriteNativeFile(disc + "/manual/readme.txt", "text");

    struct RCase {
        std::string file;
        QUrl expected;
    };
    const std::vector<RCase> cases = {
        {"d:\\manual\\HTML\\схема #1.htm"_w,
         QUrl::fromLocalFile(QString::fromStdString(disc + "/manual/html/Схема #1.htm"))},
        {"d:\\manual\\README.TXT", QUrl::fromLocalFile(QString::fromStdString(disc + "/manual/readme.txt"))},
        {"d:\\manual\\html", QUrl::fromLocalFile(QString::fromStdString(disc + "/manual/html"))},
        {"http://www.example.ru/a b?x=1", QUrl(QStringLiteral("http://www.example.ru/a b?x=1"))},
        {"HTTPS://example.ru/", QUrl(QStringLiteral("https://example.ru/"))},
        {"mailto:avto@example.ru", QUrl(QStringLiteral("mailto:avto@example.ru"))},
        {"www.example.ru", QUrl(QStringLiteral("http://www.example.ru"))},
    };
    for (const auto& c : cases) {
        opened.clear();
        // Parameters have no meaning for a document or an address, and the expected URLs show no
        // trace of them.
        EXPECT_TRUE(ShellOpen(c.file, "ignored", "")) << c.file;
        ASSERT_EQ(opened.size(), 1u) << c.file;
        EXPECT_EQ(opened[0], c.expected) << c.file << " -> " << opened[0].toString().toStdString();
    }
    opened.clear();
    opensSucceed = false;
    EXPECT_FALSE(ShellOpen("d:\\manual\\readme.txt")) << "the desktop's failure is reported";
}

TEST_F(ShellTest, MissingFilesAndFoldersAreReported)
{
    // This program exists, so the last call below can fail only because of its folder.
    MakeProgram(disc + "/manual/run/tool");
    EXPECT_FALSE(ShellOpen(""));
    EXPECT_FALSE(ShellOpen("d:\\manual\\missing.exe", "-w"));
    EXPECT_FALSE(ShellOpen("d:\\manual\\missing.htm"));
    EXPECT_FALSE(ShellOpen("q:\\unmapped\\drive.exe"));
    EXPECT_FALSE(ShellOpen("\\\\server\\share\\x.exe"));
    EXPECT_FALSE(ShellOpen("d:\\manual\\run\\tool", "", "d:\\no such folder"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ShellTest, ACommandLineRunsAndIsWaitedFor)
{
    // The uninstaller's form: a quoted program name with a blank, and an argument whose quote
    // is never closed. The program takes a moment before its report, which must exist on return.
    const std::string program = MakeProgram(disc + "/win dir/IsUninst.exe", "sleep 0.3\n");
    const std::string line = "\"d:\\win dir\\IsUninst.exe\" -f\"c:\\Games\\Race Car\\Uninst.isu";
    ASSERT_TRUE(RunCommandLineAndWait(line));
    // Checked directly, without AwaitReport: polling would hide a return that came before the
    // program had finished its 0.3 seconds of sleep.
    ASSERT_TRUE(fs::exists(report));
    const std::string out = ReadNativeFile(report);
    EXPECT_TRUE(out.ends_with("\n[-fc:\\Games\\Race Car\\Uninst.isu]\n")) << out;
}

TEST_F(ShellTest, ACommandLineStartsWithoutWaiting)
{
    MakeProgram(disc + "/manual/run/manual-viewer");
    // Only the program name is looked up on disk, in any letter case. The document path stays in
    // its Windows form and is merely converted to UTF-8.
    ASSERT_TRUE(StartCommandLine("d:\\manual\\run\\MANUAL-VIEWER d:\\manual\\run\\html\\Тормоза.htm /t"_w));
    const std::string out = AwaitReport();
    EXPECT_TRUE(out.ends_with("\n[d:\\manual\\run\\html\\Тормоза.htm]\n[/t]\n")) << out;
}

TEST_F(ShellTest, ACommandLineWithoutAProgramFails)
{
    WriteNativeFile(disc + "/manual/run/notes.txt", "not a program");
    // Besides blank lines and a program that is not there, these name an existing text file, a
    // folder, and an empty program name in quotes.
    const std::string lines[] = {"", "  ", "d:\\manual\\run\\missing.exe -f", "d:\\manual\\run\\notes.txt",
                                 "d:\\manual\\run", "\"\" arg"};
    for (const auto& line : lines) {
        EXPECT_FALSE(RunCommandLineAndWait(line)) << line;
        EXPECT_FALSE(StartCommandLine(line)) << line;
    }
    // Unlike ShellOpen, a command line naming a document or folder is not passed to the desktop.
    EXPECT_TRUE(opened.empty());
}
