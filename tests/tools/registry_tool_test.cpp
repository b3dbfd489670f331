/*
 * Drives the tool's registry command as a child process and checks its exit code, standard output
 * and standard error. What one side stores is then looked at from the other: the tool writes and
 * TRegistry in the test process reads, and in one case the reverse. Both sides must see the same
 * hives, so the fixture points two environment variables into a fresh folder before either of them
 * runs, and the child inherits them. Failing calls go through ExpectFailure, where exit code 1 is
 * a request that could not be carried out and 2 a command line that was not understood.
 */
#include "tool_runner.h"

#include "data/text.h"
#include "platform/registry.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each test has hives of its own; the tool, started as a child, finds them through the same
// environment.
class RegistryTool : public ::testing::Test {
protected:
    // Has to come before the first RunTool or TRegistry of a test, since the environment is the
    // one thing that tells both where the hives lie.
    void SetUp() override
    {
        dir = MakeTestFolder("registry-tool");
        // The final 1 lets setenv replace a value that is already set; with 0 the value from
        // outside would win and the test would work on other hives.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv(kMachineRegistryVariable, (dir + "/machine").c_str(), 1);
    }
    // The environment belongs to the whole test process, so a later test would inherit these
    // folders. XDG_CONFIG_HOME goes back to the .config folder under the test home instead of
    // being unset.
    void TearDown() override
    {
        unsetenv(kMachineRegistryVariable);
        setenv("XDG_CONFIG_HOME", (TestHome() + "/.config").c_str(), 1);
    }

    // Checks that a failing run left standard output empty and put the expected message first on
    // standard error. With exit code 1 that line must be all there is; with 2 more may follow it,
    // which leaves room for the usage text.
    static void ExpectFailure(const RToolRun& run, int exitCode, const std::string& firstLine)
    {
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, "");
        // The added newline makes this a match of the whole first line, so a message that goes on
        // after the expected words fails.
        EXPECT_TRUE(run.err.starts_with(firstLine + "\n")) << run.err;
        if (exitCode == 1) {
            EXPECT_EQ(run.err, firstLine + "\n") << "one line";
        }
    }

    // Folder of the running test; the "config" and "machine" subfolders named in SetUp lie below
    // it.
    std::string dir;
};

} // namespace

TEST_F(RegistryTool, StringsGoInAsWindows1251AndComeOutAsUtf8)
{
    // Key and value hold Cyrillic letters, and the value ends in a backslash that has to be kept
    // as plain data.
    const RToolRun set = RunTool({"registry", "set-string", "HKLM", "SOFTWARE\\Kelmora\\Гонки", "instdir", "d:\\Игры\\Гонки\\"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "");

    TRegistry registry(THive::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kelmora\\Гонки"_w, false));
    // The stored text is compared with a _w literal and the printed text below with a plain one,
    // so the conversion is checked once in each direction.
    EXPECT_EQ(registry.ReadString("instdir"), "d:\\Игры\\Гонки\\"_w);

    // The key and the name are spelled in another case than when written, Cyrillic letters
    // included, so the lookup has to ignore case beyond ASCII. The tool adds one newline to the
    // value it prints.
    const RToolRun get = RunTool({"registry", "get", "HKLM", "software\\kelmora\\ГОНКИ", "InstDir"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "d:\\Игры\\Гонки\\\n");
}

TEST_F(RegistryTool, EveryTypeIsPrintedInItsOwnForm)
{
    ASSERT_EQ(RunTool({"registry", "set-int", "HKCU", "SOFTWARE\\Torvemsa\\Manual", "BGSound", "1"}).exitCode, 0);
    // The lowest 32-bit integer; its counterpart one above the highest is refused in
    // BadArgumentsGetTheUsage.
    ASSERT_EQ(RunTool({"registry", "set-int", "HKCU", "SOFTWARE\\Torvemsa\\Manual", "Left", "-2147483648"}).exitCode, 0);
    // An empty name addresses the key's default value, which is different from a named value
    // holding empty text, as written on the next line.
    ASSERT_EQ(RunTool({"registry", "set-string", "HKCU", "SOFTWARE\\Torvemsa\\Manual", "", "default"}).exitCode, 0);
    ASSERT_EQ(RunTool({"registry", "set-string", "HKCU", "SOFTWARE\\Torvemsa\\Manual", "Empty", ""}).exitCode, 0);
    {
        // The block ends this object before the tool is started again and has to find the binary
        // value written here.
        TRegistry registry(THive::CurrentUser);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Torvemsa\\Manual", false));
        EXPECT_EQ(registry.ReadInteger("BGSound"), 1);
        EXPECT_EQ(registry.ReadString("BGSound"), std::nullopt) << "an integer stays an integer";
        // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
        // literal would have a wider type.
        EXPECT_EQ(registry.ReadInteger("Left"), -2147483647 - 1);
        EXPECT_EQ(registry.ReadString(""), "default");
        // The length is given because the first byte is zero: built from the bare literal, the
        // string would be empty.
        ASSERT_TRUE(registry.WriteBinary("Favorites", std::string("\x00\x7f\xff", 3)));
    }
    struct RCase {
        std::string name;
        std::string printed;
    };
    // The empty string prints as a newline alone. Binary data prints as two lowercase hex digits a
    // byte with leading zeros kept, so the bytes 00 7f ff become 007fff.
    const std::vector<RCase> cases = {
        {"BGSound", "1\n"}, {"Left", "-2147483648\n"}, {"", "default\n"}, {"Empty", "\n"}, {"Favorites", "007fff\n"},
    };
    for (const auto& c : cases) {
        const RToolRun get = RunTool({"registry", "get", "HKCU", "SOFTWARE\\Torvemsa\\Manual", c.name});
        EXPECT_EQ(get.exitCode, 0) << c.name << ": " << get.err;
        EXPECT_EQ(get.out, c.printed) << c.name;
    }
}

TEST_F(RegistryTool, HivesAreSeparateAndNamedInAnyForm)
{
    // The same key and name go into three hives with different texts, so two hives sharing storage
    // would show as an overwritten value. Each hive is then read under another spelling than the
    // one it was written with.
    ASSERT_EQ(RunTool({"registry", "set-string", "hkcu", "K", "v", "user"}).exitCode, 0);
    ASSERT_EQ(RunTool({"registry", "set-string", "HKEY_LOCAL_MACHINE", "K", "v", "machine"}).exitCode, 0);
    ASSERT_EQ(RunTool({"registry", "set-string", "HKCR", "K", "v", "classes"}).exitCode, 0);
    EXPECT_EQ(RunTool({"registry", "get", "HKEY_CURRENT_USER", "K", "v"}).out, "user\n");
    EXPECT_EQ(RunTool({"registry", "get", "HKLM", "K", "v"}).out, "machine\n");
    EXPECT_EQ(RunTool({"registry", "get", "hkey_classes_root", "K", "v"}).out, "classes\n");
    TRegistry machine(THive::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("K", false));
    EXPECT_EQ(machine.ReadString("v"), "machine");
}

TEST_F(RegistryTool, AValueIsDeletedOnce)
{
    ASSERT_EQ(RunTool({"registry", "set-string", "HKLM", "SOFTWARE\\Kelmora\\Game", "instdir", "d:\\G\\"}).exitCode, 0);
    ASSERT_EQ(RunTool({"registry", "set-string", "HKLM", "SOFTWARE\\Kelmora\\Game", "exename", "game.exe"}).exitCode, 0);
    // The name is given in capitals while the value was stored in lower case; deletion ignores
    // case as reading does.
    const RToolRun removed = RunTool({"registry", "delete-value", "HKLM", "SOFTWARE\\Kelmora\\Game", "INSTDIR"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "");

    TRegistry registry(THive::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kelmora\\Game", false));
    EXPECT_EQ(registry.ReadString("instdir"), std::nullopt);
    EXPECT_EQ(registry.ReadString("exename"), "game.exe") << "the other value stays";

    // The second deletion fails because the value is gone while its key remains, so the message
    // names the value. In the call after it the key itself is absent, and the path stops at the
    // key.
    ExpectFailure(RunTool({"registry", "delete-value", "HKLM", "SOFTWARE\\Kelmora\\Game", "instdir"}), 1,
                  "manual-tool: HKLM\\SOFTWARE\\Kelmora\\Game\\instdir: no such value");
    ExpectFailure(RunTool({"registry", "delete-value", "HKLM", "SOFTWARE\\Kelmora\\Other", "instdir"}), 1,
                  "manual-tool: HKLM\\SOFTWARE\\Kelmora\\Other: no such key");
}

TEST_F(RegistryTool, MissingKeysAndValuesAreReportedOnOneLine)
{
    // One stored value makes the key exist, which is what separates "no such value" from "no such
    // key" in the calls below.
    ASSERT_EQ(RunTool({"registry", "set-string", "HKLM", "SOFTWARE\\Kelmora\\Game", "instdir", "d:\\G\\"}).exitCode, 0);
    ExpectFailure(RunTool({"registry", "get", "HKLM", "SOFTWARE\\Kelmora\\Nope", "instdir"}), 1,
                  "manual-tool: HKLM\\SOFTWARE\\Kelmora\\Nope: no such key");
    ExpectFailure(RunTool({"registry", "get", "HKLM", "SOFTWARE\\Kelmora\\Game", "exename"}), 1,
                  "manual-tool: HKLM\\SOFTWARE\\Kelmora\\Game\\exename: no such value");
    // The default value has no name to print, so the message puts (default) in its place.
    ExpectFailure(RunTool({"registry", "get", "HKLM", "SOFTWARE\\Kelmora\\Game", ""}), 1,
                  "manual-tool: HKLM\\SOFTWARE\\Kelmora\\Game\\(default): no such value");
    // Reading creates nothing.
    TRegistry registry(THive::LocalMachine);
    // With false OpenKey does not create the key, so this check cannot bring about what it looks
    // for.
    EXPECT_FALSE(registry.OpenKey("SOFTWARE\\Kelmora\\Nope", false));
}

TEST_F(RegistryTool, TextWindows1251CannotHoldIsRefused)
{
    // The snowman is U+2603. The message gives the code point, so the character can be identified
    // even where the terminal cannot draw it.
    ExpectFailure(RunTool({"registry", "set-string", "HKCU", "K", "v", "снег ☃"}), 1,
                  "manual-tool: HKCU\\K\\v: value holds a character that Windows-1251 lacks (U+2603)");
    ExpectFailure(RunTool({"registry", "set-string", "HKCU", "Ключ☃", "v", "x"}), 1,
                  "manual-tool: HKCU\\Ключ☃: key holds a character that Windows-1251 lacks (U+2603)");
    // Key K does not exist, since the first call was refused, yet the complaint is about the name:
    // the conversion is checked before the key is looked up. The path stops at the key here.
    ExpectFailure(RunTool({"registry", "get", "HKCU", "K", "имя✓"}), 1,
                  "manual-tool: HKCU\\K: value name holds a character that Windows-1251 lacks (U+2713)");
    TRegistry registry(THive::CurrentUser);
    EXPECT_FALSE(registry.OpenKey("K", false)) << "nothing was written";
}

TEST_F(RegistryTool, AHiveThatCannotBeWrittenFails)
{
    // A regular file stands where a folder is needed, so nothing can be created below it whatever
    // rights the user has; permission bits would not stop root.
    WriteNativeFile(dir + "/not-a-folder", "file");
    setenv(kMachineRegistryVariable, (dir + "/not-a-folder/machine").c_str(), 1);
    ExpectFailure(RunTool({"registry", "set-string", "HKLM", "K", "v", "x"}), 1,
                  "manual-tool: " + dir + "/not-a-folder/machine/local-machine.ini: cannot be written");
}

TEST_F(RegistryTool, BadArgumentsGetTheUsage)
{
    struct RCase {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // The number cases mark the limits of what set-int takes: no trailing letters, no empty text,
    // no plus sign, no hex, and nothing above 2147483647. An empty hive or number leaves the
    // message ending in a space, which the comparison includes.
    const std::vector<RCase> cases = {
        {{"registry"}, "manual-tool: registry: no command given"},
        {{"registry", "delete-key", "HKCU", "K"}, "manual-tool: registry: unknown command: delete-key"},
        {{"registry", "get", "HKCU", "K"}, "manual-tool: registry get: needs HIVE KEY NAME"},
        {{"registry", "get", "HKCU", "K", "v", "extra"}, "manual-tool: registry get: needs HIVE KEY NAME"},
        {{"registry", "set-string", "HKCU", "K", "v"}, "manual-tool: registry set-string: needs HIVE KEY NAME VALUE"},
        {{"registry", "set-int", "HKCU", "K", "v"}, "manual-tool: registry set-int: needs HIVE KEY NAME NUMBER"},
        {{"registry", "delete-value", "HKCU", "K"}, "manual-tool: registry delete-value: needs HIVE KEY NAME"},
        {{"registry", "get", "HKEY_USERS", "K", "v"}, "manual-tool: registry get: unknown hive: HKEY_USERS"},
        {{"registry", "set-string", "", "K", "v", "x"}, "manual-tool: registry set-string: unknown hive: "},
        {{"registry", "set-int", "HKCU", "K", "v", "12x"}, "manual-tool: registry set-int: not a decimal 32-bit integer: 12x"},
        {{"registry", "set-int", "HKCU", "K", "v", ""}, "manual-tool: registry set-int: not a decimal 32-bit integer: "},
        {{"registry", "set-int", "HKCU", "K", "v", "2147483648"},
         "manual-tool: registry set-int: not a decimal 32-bit integer: 2147483648"},
        {{"registry", "set-int", "HKCU", "K", "v", "+1"}, "manual-tool: registry set-int: not a decimal 32-bit integer: +1"},
        {{"registry", "set-int", "HKCU", "K", "v", "0x10"}, "manual-tool: registry set-int: not a decimal 32-bit integer: 0x10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        // Several of these calls would store something under K if the arguments were acted on
        // before being checked; the lookup after the loop shows that none did.
        const RToolRun run = RunTool(c.args);
        ExpectFailure(run, 2, c.firstLine);
        EXPECT_NE(run.err.find("usage: manual-tool registry"), std::string::npos) << "the usage follows";
    }
    TRegistry registry(THive::CurrentUser);
    EXPECT_FALSE(registry.OpenKey("K", false)) << "nothing was written";
}

TEST_F(RegistryTool, EveryLevelAnswersHelp)
{
    struct RCase {
        std::vector<std::string> args;
        std::string usage;
    };
    // Help wins over missing arguments: "set-int HKCU -h" lacks three of its four, yet exits with
    // 0 and prints to standard output. The single commands' usage is matched up to the newline,
    // the group's only by its beginning.
    const std::vector<RCase> cases = {
        {{"registry", "--help"}, "usage: manual-tool registry <command>"},
        {{"registry", "-h"}, "usage: manual-tool registry <command>"},
        {{"registry", "set-string", "--help"}, "usage: manual-tool registry set-string HIVE KEY NAME VALUE\n"},
        {{"registry", "set-int", "HKCU", "-h"}, "usage: manual-tool registry set-int HIVE KEY NAME NUMBER\n"},
        {{"registry", "get", "--help"}, "usage: manual-tool registry get HIVE KEY NAME\n"},
        {{"registry", "delete-value", "--help"}, "usage: manual-tool registry delete-value HIVE KEY NAME\n"},
    };
    for (const auto& c : cases) {
        const RToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.usage;
        EXPECT_TRUE(run.out.starts_with(c.usage)) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const RToolRun top = RunTool({"--help"});
    // The leading newline and the two spaces tie the match to an entry in the list of commands,
    // not to the word somewhere in a sentence.
    EXPECT_NE(top.out.find("\n  registry "), std::string::npos) << top.out;
    TRegistry registry(THive::CurrentUser);
    EXPECT_FALSE(registry.OpenKey("HKCU", false)) << "help writes nothing";
}
