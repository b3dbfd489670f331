/*
 * Checks the translation between Windows paths and native files in both directions, and the shared
 * folder variables that rest on it. Before each test the fixture builds a disc folder and calls
 * InitSharedPathsFrom, after which the disc reads as drive d: and the rest of the host as c:.
 * Windows paths are held in Windows-1251 and native ones in UTF-8, hence the _w on Cyrillic
 * literals. The shared variables are global: tests that initialise them again leave them changed
 * until the next SetUp.
 */
#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How a native path outside the disc reads on the host drive.
std::string OnHostDrive(std::string native)
{
    // The swap may run on UTF-8 bytes because '/' never occurs inside a multi-byte letter:
    // "/tmp/a" ends as "c:\tmp\a". The text must fit Windows-1251, or the dereference below has no
    // value to read.
    std::replace(native.begin(), native.end(), '/', '\\');
    return "c:" + *Utf8ToCp1251(native);
}

// A disc folder holding one manual with its run folder, pages and a file in mixed case.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        disc = MakeTestFolder("disc");
        run = disc + "/Manual/run";
        fs::create_directories(run);
        WriteNativeFile(disc + "/Manual/Html/Дом.htm", "page");
        // No disc folder is named here, so it is worked out from the run folder: for
        // disc/Manual/run it is two levels up.
        InitSharedPathsFrom(run);
    }
    std::string disc;
    std::string run;
};

} // namespace

TEST_F(PathsTest, SharedPathsStandOnTheDiscDrive)
{
    // The folder variables end in a backslash, so a file name can be appended directly.
    EXPECT_EQ(ExeDir, "d:\\Manual\\run\\");
    EXPECT_EQ(CdRoot, "d:\\");
    EXPECT_EQ(DataDir, "d:\\Manual\\");
    EXPECT_EQ(DiscRoot(), disc);
    ASSERT_FALSE(TempDir.empty());
    EXPECT_EQ(TempDir.back(), '\\');
    const auto nativeTemp = WinToNative(TempDir);
    ASSERT_TRUE(nativeTemp);
    struct stat st {};
    ASSERT_EQ(::stat(nativeTemp->c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(nativeTemp->starts_with(TestHome()));
    EXPECT_EQ(*WinToNative(WinDir + "fonts"), TestHome() + "/.local/share/fonts");
}

TEST_F(PathsTest, DataDirDropsOnlyTheFirstRunFolder)
{
    // "run" is matched in any case and the leftmost one goes: RUN is dropped, the inner run stays.
    EXPECT_EQ(DataDirOf("d:\\a\\RUN\\run\\"), "d:\\a\\run\\");
    EXPECT_EQ(DataDirOf("d:\\a\\b\\"), "d:\\a\\b\\");
}

TEST_F(PathsTest, WindowsPathsFindNativeFilesInAnyCase)
{
    const std::string page = disc + "/Manual/Html/Дом.htm";
    // All seven must reach the same file. In the fourth, ".." cancels "run", while "." and the
    // doubled separator vanish; in the fifth, ".." stops at the drive's root. The sixth has no
    // drive letter and falls on the disc, and the last reaches the disc through the host drive.
    const std::vector<std::string> spellings = {
        "d:\\Manual\\Html\\Дом.htm"_w,
        "D:\\MANUAL\\HTML\\ДОМ.HTM"_w,
        "d:/manual/html/дом.htm"_w,
        "d:\\manual\\run\\..\\.\\html\\\\дом.htm"_w,
        "d:\\..\\..\\manual\\html\\дом.htm"_w,
        "\\manual\\html\\дом.htm"_w,
        "c:" + *Utf8ToCp1251(disc) + "/manual/html/дом.htm"_w,
    };
    for (const auto& s : spellings) {
        EXPECT_EQ(WinToNative(s), page) << Cp1251ToUtf8(s);
        EXPECT_TRUE(WinFileExists(s)) << Cp1251ToUtf8(s);
        EXPECT_FALSE(WinDirectoryExists(s));
    }
    EXPECT_TRUE(WinDirectoryExists("d:\\MANUAL\\html\\"));
}

TEST_F(PathsTest, MissingPiecesAreKeptAsGiven)
{
    // Folders that exist take their spelling from the disc, so "manual" becomes "Manual"; from the
    // first missing piece on, the given letters stay. A result therefore does not mean that the
    // file exists.
    EXPECT_EQ(WinToNative("d:\\manual\\html\\New\\Файл.txt"_w), disc + "/Manual/Html/New/Файл.txt");
    EXPECT_FALSE(WinFileExists("d:\\manual\\html\\New\\Файл.txt"_w));
}

TEST_F(PathsTest, UnmappedDrivesAndNetworkPathsNameNothing)
{
    for (const char* s : {"e:\\manual\\html\\x.htm", "\\\\server\\share\\x.htm", "//server/share/x", ""}) {
        EXPECT_FALSE(WinToNative(s).has_value()) << s;
        EXPECT_FALSE(WinFileExists(s)) << s;
    }
}

TEST_F(PathsTest, RelativePathsStartAtTheCurrentFolder)
{
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const auto saved = fs::current_path();
    fs::current_path(run);
    EXPECT_EQ(WinToNative("..\\HTML\\дом.htm"_w), disc + "/Manual/Html/Дом.htm");
    fs::current_path(saved);
}

TEST_F(PathsTest, NativePathsTakeTheDriveOfTheirPlace)
{
    EXPECT_EQ(NativeToWin(disc + "/Manual/Html/Дом.htm"), "d:\\Manual\\Html\\Дом.htm"_w);
    EXPECT_EQ(NativeToWin(disc), "d:\\");
    EXPECT_EQ(NativeToWin(run + "/"), "d:\\Manual\\run\\");
    EXPECT_EQ(NativeToWin("/usr/share/doc"), "c:\\usr\\share\\doc");
    EXPECT_EQ(NativeToWin(disc + "x/file"), OnHostDrive(disc + "x/file")); // a neighbour, not inside
    EXPECT_EQ(NativeToWin("/tmp/漢字"), "");
    EXPECT_EQ(NativeToWin("relative/path"), "");
}

TEST_F(PathsTest, TheDiscFolderCanBeNamed)
{
    // With Manual itself as the disc, the run folder sits directly below the root and the data
    // folder is the root.
    InitSharedPathsFrom(run, disc + "/Manual");
    EXPECT_EQ(ExeDir, "d:\\run\\");
    EXPECT_EQ(DataDir, "d:\\");
    // A disc folder that does not contain the run folder leaves the run folder on c:, and CdRoot
    // follows it there.
    InitSharedPathsFrom(run, "/nonexistent/elsewhere");
    EXPECT_EQ(ExeDir, OnHostDrive(run + "/"));
    EXPECT_EQ(CdRoot, "c:\\");
}

TEST_F(PathsTest, TheExecutableFolderIsWhereItWasStartedFrom)
{
    const std::string bin = MakeTestFolder("bin");
    WriteNativeFile(bin + "/viewer", "#!/bin/sh\n");
    ::chmod((bin + "/viewer").c_str(), 0755);
    fs::create_symlink(bin + "/viewer", run + "/viewer");

    // The answer is the folder of the link, not bin, where the link points.
    EXPECT_EQ(StartedFromDir((run + "/viewer").c_str()), run + "/");
    EXPECT_EQ(StartedFromDir((run + "/../run/./viewer").c_str()), run + "/");

    const auto saved = fs::current_path();
    fs::current_path(disc + "/Manual");
    EXPECT_EQ(StartedFromDir("run/viewer"), run + "/");
    fs::current_path(saved);

    // Copied into a string, since the pointer from getenv may not outlive the setenv below.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ("/nonexistent:" + run).c_str(), 1);
    EXPECT_EQ(StartedFromDir("viewer"), run + "/");
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(PathsTest, TheEnvironmentNamesTheRunFolder)
{
    setenv(kRunDirVariable, run.c_str(), 1);
    InitSharedPaths("/usr/bin/elsewhere");
    // Removed before the check, so that a failure cannot leave the variable set for later tests.
    unsetenv(kRunDirVariable);
    EXPECT_EQ(ExeDir, "d:\\Manual\\run\\");
}
