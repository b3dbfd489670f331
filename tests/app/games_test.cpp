/*
 * Exercises GameStartOf, RunGame and DelGame against a temporary folder that plays the disc and a
 * registry hive kept inside it. Register writes a game's values, MakeProgram puts a reporting
 * program where one is expected to start, and AwaitReport reads back the folder and arguments that
 * program saw. Values and programs must be in place before the command is issued. DelGameTest adds
 * a filled game folder and an uninstaller that may take the hive with it, and this decides whether
 * DelGame deletes the game's files.
 */
#include "app/games.h"

#include "data/paths.h"
#include "data/text.h"
#include "platform/registry.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A disc with the manual in d:\manual\run\, a machine hive of the test's own, and programs
// that report their current folder and arguments.
class GamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        disc = MakeTestFolder("games");
        fs::create_directories(disc + "/manual/run");
        InitSharedPathsFrom(disc + "/manual/run");
        // The optional lets the hook be built here, once disc is known; it then stays until the
        // fixture object is destroyed, after TearDown.
        machineFolder.emplace(SetMachineRegistryFolder, disc + "/machine");
    }

    // Values left out of the list are not written, which is how games without a folder or a
    // program are made. A failed assertion returns from this helper only: the test is marked as
    // failed but goes on.
    static void Register(const std::string& game, const std::vector<std::pair<std::string, std::string>>& values)
    {
        TRegistry registry(THive::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kelmora\\" + game, true));
        for (const auto& [name, value] : values) ASSERT_TRUE(registry.WriteString(name, value));
    }

    // A program that reports its current folder and its arguments beside it.
    std::string MakeProgram(const std::string& nativePath, const std::string& extraLines = {})
    {
        // Each call replaces the path, so AwaitReport and the checks on report follow the program
        // made last.
        report = WriteReportingProgram(nativePath, extraLines);
        return nativePath;
    }

    // Without the leading :: the name would find this member, which takes no argument.
    std::string AwaitReport() const { return ::AwaitReport(report); }

    std::string disc;
    std::string report;
    std::optional<TScopedHook<std::string>> machineFolder;
};

} // namespace

TEST_F(GamesTest, AnInstalledGameStartsInItsFolderWithTheParametersAfterExe)
{
    Register("Game", {{"instdir", "d:\\G\\"}, {"exename", "game.exe -w"}});
    MakeProgram(disc + "/G/game.exe");

    // The command holds the fallback program, then the game's name. Game has both values, so the
    // fallback plays no part: "game.exe -w" is cut right after ".exe" and the parameters keep
    // their leading blank.
    const RGameStart start = GameStartOf("rungame=setup\\install.exe=Game");
    EXPECT_EQ(start.file, "d:\\G\\game.exe");
    EXPECT_EQ(start.parameters, " -w");
    EXPECT_EQ(start.folder, "d:\\G\\");

    ASSERT_TRUE(RunGame("rungame=setup\\install.exe=Game"));
    // The report gives the current folder, then the argument in brackets. The blank before -w only
    // separates, so it does not reach the program.
    EXPECT_EQ(AwaitReport(), disc + "/G\n[-w]\n");
}

// With nothing registered under Game the relative fallback is taken from the run folder, but the
// program starts in setup\, where it lies.
TEST_F(GamesTest, AGameNotInstalledRunsTheFallbackInItsOwnFolder)
{
    MakeProgram(disc + "/manual/run/setup/install.exe");

    const RGameStart start = GameStartOf("rungame=setup\\install.exe=Game");
    EXPECT_EQ(start.file, "d:\\manual\\run\\setup\\install.exe");
    EXPECT_EQ(start.parameters, "");
    EXPECT_EQ(start.folder, "d:\\manual\\run\\setup\\");

    ASSERT_TRUE(RunGame("rungame=setup\\install.exe=Game"));
    EXPECT_EQ(AwaitReport(), disc + "/manual/run/setup\n");
}

// No program is made here: GameStartOf derives its answer from the command and the hive, whether
// or not the files exist.
TEST_F(GamesTest, TheProgramToStartFollowsTheRegistryValues)
{
    // This folder has no closing backslash and gains one in the result; ".EXE" in capitals still
    // marks the cut.
    Register("Upper", {{"instdir", "d:\\Games\\Upper"}, {"exename", "RACE.EXE /full -x"}});
    // Without ".exe" there is no cut, so the whole value, blank included, is the file.
    Register("NoExe", {{"instdir", "d:\\Games\\NoExe\\"}, {"exename", "start here"}});
    Register("NoProgram", {{"instdir", "d:\\Games\\NoProgram\\"}});
    Register("EmptyProgram", {{"instdir", "d:\\Games\\EmptyProgram\\"}, {"exename", ""}});
    // A program without a folder still counts as installed: the empty folder gains a backslash,
    // giving \game.exe in \.
    Register("NoFolder", {{"exename", "game.exe"}});
    {
        // A value of another type cannot be read as a string: it counts as empty.
        TRegistry registry(THive::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kelmora\\WrongType", true));
        ASSERT_TRUE(registry.WriteString("instdir", "d:\\Games\\WrongType\\"));
        ASSERT_TRUE(registry.WriteInteger("exename", 7));
    }

    struct RCase {
        std::string command;
        RGameStart start;
    };
    // In the last rows <cd> gives the disc's root, so the run folder is not put before it. A
    // fallback without ".exe" stays as written, with an empty folder, and when only one "=" is
    // present the text after it is taken as the file.
    const std::vector<RCase> cases = {
        {"rungame=setup\\install.exe=Upper", {"d:\\Games\\Upper\\RACE.EXE", " /full -x", "d:\\Games\\Upper\\"}},
        // Game names meet in any letter case, as registry keys do.
        {"rungame=setup\\install.exe=upper", {"d:\\Games\\Upper\\RACE.EXE", " /full -x", "d:\\Games\\Upper\\"}},
        {"rungame=setup\\install.exe=NoExe", {"d:\\Games\\NoExe\\start here", "", "d:\\Games\\NoExe\\"}},
        {"rungame=setup\\install.exe=NoProgram", {"d:\\manual\\run\\setup\\install.exe", "", "d:\\manual\\run\\setup\\"}},
        {"rungame=setup\\install.exe=EmptyProgram", {"d:\\manual\\run\\setup\\install.exe", "", "d:\\manual\\run\\setup\\"}},
        {"rungame=setup\\install.exe=WrongType", {"d:\\manual\\run\\setup\\install.exe", "", "d:\\manual\\run\\setup\\"}},
        {"rungame=setup\\install.exe=NoFolder", {"\\game.exe", "", "\\"}},
        // The fallback is split at ".exe" the same way.
        {"rungame=setup\\install.exe /s=Missing", {"d:\\manual\\run\\setup\\install.exe", " /s", "d:\\manual\\run\\setup\\"}},
        {"rungame=<cd>setup.exe=Missing", {"d:\\setup.exe", "", "d:\\"}},
        {"rungame=setup=Missing", {"setup", "", ""}},
        {"rungame=Missing", {"Missing", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const RGameStart start = GameStartOf(c.command);
        EXPECT_EQ(start.file, c.start.file);
        EXPECT_EQ(start.parameters, c.start.parameters);
        EXPECT_EQ(start.folder, c.start.folder);
    }
}

TEST_F(GamesTest, AStartThatFindsNoProgramFails)
{
    // Registry values alone do not make a start succeed: no file is put at d:\G\game.exe. The
    // second command has no values and no fallback file, the third no parts at all.
    Register("Game", {{"instdir", "d:\\G\\"}, {"exename", "game.exe -w"}});
    EXPECT_FALSE(RunGame("rungame=setup\\install.exe=Game"));
    EXPECT_FALSE(RunGame("rungame=setup\\install.exe=Other"));
    EXPECT_FALSE(RunGame("rungame"));
}

namespace {

// An installed game: the uninstaller's record in d:\G\, "instdir" one folder below it, files
// and folders some of which are read-only, and the stand-in uninstaller in the Windows folder.
class DelGameTest : public GamesTest {
protected:
    void SetUp() override
    {
        // This comes first because it sets disc, from which game is built, and the hive Register
        // writes to.
        GamesTest::SetUp();
        game = disc + "/G";
        WriteNativeFile(game + "/Uninst.isu", "record");
        WriteNativeFile(game + "/bin/game.exe", "program");
        WriteNativeFile(game + "/data/level1.dat", "1");
        WriteNativeFile(game + "/data/deep/deeper/x.dat", "x");
        // Root ignores these modes; for any other user the locked folder must be made writable
        // before its file can go.
        WriteNativeFile(game + "/readonly.txt", "r");
        fs::permissions(game + "/readonly.txt", fs::perms::owner_read, fs::perm_options::replace);
        WriteNativeFile(game + "/locked/inner.dat", "i");
        // The mode is set after inner.dat is written, since without write permission an ordinary
        // user could add nothing to the folder.
        fs::permissions(game + "/locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        WriteNativeFile(disc + "/Other/keep.txt", "other game");
        Register("Game", {{"instdir", "d:\\G\\bin\\"}, {"exename", "bin\\game.exe"}});
    }
    void TearDown() override
    {
        // After a full deletion the folder is gone; the error code keeps that from throwing. Where
        // it remains, write permission returns so that its file can be removed.
        std::error_code ec;
        fs::permissions(game + "/locked", fs::perms::owner_all, fs::perm_options::replace, ec);
        GamesTest::TearDown();
    }

    // The uninstaller reports its arguments; the one that unregisters the game takes the
    // machine hive away with it.
    void MakeUninstaller(bool unregisters)
    {
        const auto native = WinToNative(WinDir + "IsUninst.exe");
        ASSERT_TRUE(native);
        // The hive goes only after the pause, so a caller that did not wait for the end would
        // still find the game registered.
        const std::string extra = "sleep 0.2\n" + (unregisters ? "rm -f '" + RegistryFile(THive::LocalMachine) + "'\n" : "");
        MakeProgram(*native, extra);
    }

    std::string DelGameMessages(const std::string& command)
    {
        // Each message is closed with "|", so an empty result means none was sent and a repeated
        // one would show.
        std::string messages;
        DelGame(command, [&](const std::string& text) { messages += text + "|"; });
        return messages;
    }

    std::string game;
};

} // namespace

TEST_F(DelGameTest, TheUninstallerRunsOnTheFolderOfItsRecordAndIsWaitedFor)
{
    MakeUninstaller(false);
    EXPECT_EQ(DelGameMessages("delgame=Game"), "");
    ASSERT_TRUE(fs::exists(report)) << "the uninstaller has ended before the call returns";
    // The folder was found by walking up from "instdir"; the quote before it stays open.
    const std::string out = ReadNativeFile(report);
    // Only the end is compared, because the report begins with the uninstaller's current folder,
    // which this test leaves open.
    EXPECT_TRUE(out.ends_with("\n[-fd:\\G\\Uninst.isu]\n")) << out;
}

TEST_F(DelGameTest, AGameStillRegisteredKeepsItsFiles)
{
    MakeUninstaller(false);
    DelGameMessages("delgame=Game");
    // The report proves that the uninstaller ran, so the files stay because the registration does,
    // not because the call stopped early.
    ASSERT_TRUE(fs::exists(report));
    for (const char* file : {"/Uninst.isu", "/bin/game.exe", "/data/level1.dat", "/data/deep/deeper/x.dat",
                             "/readonly.txt", "/locked/inner.dat"})
        EXPECT_TRUE(fs::exists(game + file)) << file;
}

TEST_F(DelGameTest, AnUnregisteredGameLosesEveryFileAndFolder)
{
    MakeUninstaller(true);
    EXPECT_EQ(DelGameMessages("delgame=Game"), "");
    ASSERT_TRUE(fs::exists(report));
    EXPECT_FALSE(fs::exists(game)) << "read-only files and folders go too";
    EXPECT_TRUE(fs::exists(disc + "/Other/keep.txt"));
    EXPECT_TRUE(fs::exists(disc + "/manual/run"));
}

TEST_F(DelGameTest, ALinkInTheGameFolderNeverLeadsTheDeletionOutside)
{
    WriteNativeFile(disc + "/Outside/keep.txt", "not the game's");
    WriteNativeFile(disc + "/Outside/sub/keep.txt", "not the game's");
    fs::create_directory_symlink(disc + "/Outside", game + "/data/escape");
    fs::create_symlink(disc + "/Other/keep.txt", game + "/linked.txt");
    MakeUninstaller(true);
    DelGameMessages("delgame=Game");
    EXPECT_TRUE(fs::exists(disc + "/Outside/keep.txt"));
    EXPECT_TRUE(fs::exists(disc + "/Outside/sub/keep.txt"));
    EXPECT_TRUE(fs::exists(disc + "/Other/keep.txt"));
    // symlink_status looks at the link and not at its target, so a link left dangling would still
    // be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(game + "/linked.txt"))) << "the link itself goes";
    EXPECT_FALSE(fs::exists(game));
}

TEST_F(DelGameTest, AGameNotInstalledGetsTheMessageAndNothingRuns)
{
    // The uninstaller is in place, so a missing report means it was not started, not that it could
    // not be found.
    MakeUninstaller(true);
    Register("NoFolder", {{"exename", "game.exe"}});
    Register("EmptyFolder", {{"instdir", ""}});
    Register("NoRecord", {{"instdir", "d:\\Other\\bin\\"}});
    Register("Unmapped", {{"instdir", "q:\\G\\"}});
    const std::string notInstalled = "Игра не установлена."_w + "|";
    for (const char* command : {"delgame=Missing", "delgame=NoFolder", "delgame=EmptyFolder", "delgame=NoRecord",
                                "delgame=Unmapped", "delgame", "delgame="}) {
        EXPECT_EQ(DelGameMessages(command), notInstalled) << command;
    }
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(fs::exists(game + "/Uninst.isu"));
    EXPECT_TRUE(fs::exists(disc + "/Other/keep.txt"));
    // Without a receiver the message is simply dropped.
    DelGame("delgame=Missing", {});
}
