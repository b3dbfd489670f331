/*
 * Checks the file search, the mask matching, the list lookups and the busy flag. The search tests
 * share a fixture that writes a small tree and maps it to drive d:, so they pass Windows paths and
 * compare whole result lists, order included. The busy test needs the application object of the
 * test main, as it relies on a queued event being delivered.
 */
#include "data/busy.h"
#include "data/file_routines.h"
#include "data/paths.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>

namespace {

// Every test gets a new tree, with upper-case, hidden and Cyrillic names, and nested folders to
// tell a breadth-first walk from a depth-first one.
class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTestFolder("find");
        for (const char* f : {"top/b.htm", "top/A.HTM", "top/.hidden.htm", "top/notes.txt", "top/x/one.htm",
                              "top/x/deep/two.html", "top/x/deep/deeper/three.htm", "top/y/four.htm",
                              "top/.git/skip.htm", "top/Дом/пять.htm"})
            WriteNativeFile(root + "/" + f, "x");
        // The second argument stands for drive d:, so "d:\top" is root/top.
        InitSharedPathsFrom(root + "/run", root);
    }
    std::string root;
};

} // namespace

// Files of one level come before those of the next: the .htm files of top, then those of x, y and
// Дом, then deep, then deeper. Within a folder "." (0x2E) sorts before "A" (0x41) and "A" before
// "b" (0x62). A hidden file is listed but the hidden folder .git is not entered, and the mask is
// lower-cased in the caller's list.
TEST_F(FindFilesTest, ListsBreadthFirstInByteOrder)
{
    TDynamicStringArray masks = {"*.HTM*"};
    TDynamicStringArray found;
    FindFiles("d:\\top", masks, true, found, false);
    EXPECT_EQ(masks, TDynamicStringArray{"*.htm*"});
    const TDynamicStringArray expected = {
        "d:\\top\\.hidden.htm", "d:\\top\\A.HTM", "d:\\top\\b.htm",
        "d:\\top\\x\\one.htm", "d:\\top\\y\\four.htm", "d:\\top\\Дом\\пять.htm"_w,
        "d:\\top\\x\\deep\\two.html", "d:\\top\\x\\deep\\deeper\\three.htm",
    };
    EXPECT_EQ(found, expected);
}

// With the last argument true, each folder is listed with a closing backslash, the starting one
// included, whose own backslash is not doubled.
TEST_F(FindFilesTest, FoldersStandBeforeTheirFiles)
{
    TDynamicStringArray masks = {"*.*"};
    TDynamicStringArray found;
    FindFiles("d:\\top\\x\\", masks, true, found, true);
    const TDynamicStringArray expected = {
        "d:\\top\\x\\", "d:\\top\\x\\one.htm", "d:\\top\\x\\deep\\", "d:\\top\\x\\deep\\two.html",
        "d:\\top\\x\\deep\\deeper\\", "d:\\top\\x\\deep\\deeper\\three.htm",
    };
    EXPECT_EQ(found, expected);
}

// Mask order outranks name order, so notes.txt leads. The folder is found whatever its case, yet
// results keep the caller's spelling "TOP". Without recursion x and y add nothing.
TEST_F(FindFilesTest, EachMaskListsItsFilesInTurn)
{
    TDynamicStringArray masks = {"*.txt", "?.htm"};
    TDynamicStringArray found;
    FindFiles("d:\\TOP", masks, false, found, false);
    EXPECT_EQ(found, (TDynamicStringArray{"d:\\TOP\\notes.txt", "d:\\TOP\\A.HTM", "d:\\TOP\\b.htm"}));
}

// The result list is emptied first, even for an empty folder name. A missing folder on d: still
// lists itself when folders are asked for, but yields no files.
TEST_F(FindFilesTest, MissingOrEmptyFolders)
{
    TDynamicStringArray masks = {"*.*"};
    TDynamicStringArray found = {"stale"};
    FindFiles("", masks, true, found, true);
    EXPECT_TRUE(found.empty());
    FindFiles("d:\\nothing", masks, true, found, false);
    EXPECT_TRUE(found.empty());
    FindFiles("d:\\nothing", masks, true, found, true);
    EXPECT_EQ(found, TDynamicStringArray{"d:\\nothing\\"});
    FindFiles("q:\\top", masks, true, found, false);
    EXPECT_TRUE(found.empty());
}

// "*.*" also takes names without a dot, while "*." takes only those. A mask must cover the whole
// name, so "*.ttf" refuses font.ttf.bak.
TEST(FileRoutines, WindowsMasks)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"readme", "*.*", true},      {"a.b.c", "*.*", true},      {"font.ttf", "*.ttf", true},
        {"font.ttf.bak", "*.ttf", false}, {"page.html", "*.htm*", true}, {"page.htm", "*.htm*", true},
        {"page.shtml", "*.htm*", false}, {"a.htm", "?.htm", true},  {"ab.htm", "?.htm", false},
        {"makefile", "*.", true},     {"make.txt", "*.", false},   {"x", "*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskMatches(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

// The first match counts: 3 in {5, 3, 7, 3} is at index 1. StrInArray ignores case for Latin
// letters but not for Cyrillic ones.
TEST(FileRoutines, ListSearches)
{
    int index = -1;
    EXPECT_FALSE(IndexOfInt({}, 3, index));
    EXPECT_TRUE(IndexOfInt({5, 3, 7, 3}, 3, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(IndexOfInt({5, 7}, 3, index));

    const TDynamicStringArray list = {"Mpegaudio", "Дом"_w};
    EXPECT_TRUE(StrInArray(list, "MPEGAUDIO"));
    EXPECT_TRUE(StrInArray(list, "Дом"_w));
    EXPECT_FALSE(StrInArray(list, "дом"_w));
    EXPECT_FALSE(StrInArray({}, "x"));
}

TEST(FileRoutines, EventsWaitingWhenBusyEndsStillFindItSet)
{
    std::vector<bool> seen;
    std::vector<bool> cursor;
    // Declared after the vector it writes to, so the former hook is back before that vector goes.
    const TScopedHook cursorHook(SetBusyCursorHook, [&](bool busy) { cursor.push_back(busy); });
    SetBusy(true);
    EXPECT_TRUE(Busy);
    // A click queued during the long operation.
    QTimer::singleShot(0, [&] { seen.push_back(Busy); });
    // No event loop has run since the timer was set, so its callback fires inside this call. It
    // must see the flag still set, which is why seen holds true although Busy() is false
    // afterwards.
    SetBusy(false);
    EXPECT_FALSE(Busy);
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}
