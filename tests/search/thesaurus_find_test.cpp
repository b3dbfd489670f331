// The thesaurus index: the page of its first line, in a run folder made for each case.

#include "search/thesaurus_find.h"

#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "authoring/pack_writer.h"

#include "common/test_env.h"

#include <gtest/gtest.h>


namespace {

// A run folder with a container (holding the index when packed is set) and, else, the index
// on disk; the manual becomes the running one.
std::string Manual(const std::string& name, const std::string* index, bool packed = false)
{
    // The container and the loose index share this folder, so a case differs only in where the
    // index lies. The name keeps the folders of different cases apart.
    const std::string run = MakeTestFolder(name) + "/run";
    RPackNode root;
    root.isDir = true;
    // The readme gives the container content even when the index is missing or lies on disk.
    root.children.push_back({"readme.txt", false, "probe", {}});
    // The container's names start at the data folder, above the run folder, and are kept in
    // capitals.
    if (index && packed) root.children.push_back({"RUN", true, {}, {{"TEZAURUS.IDX", false, *index, {}}}});
    // Written in each case, with or without the index inside, so a container is there to be opened
    // beside a loose index too.
    WriteNativeFile(run + "/interface.dat", WritePackImage(LayoutPack(root)));
    if (index && !packed) WriteNativeFile(run + "/tezaurus.idx", *index);
    // One test opens many manuals in turn, so the container left from the case before is closed
    // before the next folder is opened.
    ClosePackFile();
    OpenDemoManual(run);
    return run;
}

// Closes the container after each test, so none stays open on a folder that a later test may build
// anew.
class ThesaurusFindTest : public ::testing::Test {
protected:
    void TearDown() override { ClosePackFile(); }
};

} // namespace

// The target is the piece between the first and the second "~" of the first line, with blanks
// trimmed and line feeds dropped. "Te\nrm~tez\naurus\\b.htm\r" gives "tezaurus\\b.htm", so only a
// carriage return ends the line.
TEST_F(ThesaurusFindTest, TheFirstLineNamesThePageWhenItHasATarget)
{
    struct Case {
        const char* what;
        std::string index;
        bool found;
        std::string target;
    };
    // In the cases "no separator" and "an empty first line" the second line does hold a target,
    // which shows that the search does not go on past the first line.
    const std::vector<Case> cases = {
        {"the demo's form", "Тезаурус~tezaurus\\index.htm\r\nАБС~tezaurus\\a_g.htm#abs\r\n"_w, true, "tezaurus\\index.htm"},
        {"blanks around, an anchor", "Term ~  tezaurus\\a.htm#abs \t\r", true, "tezaurus\\a.htm#abs"},
        {"no line end", "Term~a.htm", true, "a.htm"},
        {"line feeds inside", "Te\nrm~tez\naurus\\b.htm\r", true, "tezaurus\\b.htm"},
        {"no term before the separator", "~tezaurus\\x.htm\r", true, "tezaurus\\x.htm"},
        {"a third piece", "Term~first.htm~second.htm\r", true, "first.htm"},
        {"no separator", "tezaurus\\index.htm\rTerm~a.htm\r", false, ""},
        {"nothing after the separator", "Term~\r", false, ""},
        {"only blanks after the separator", "Term~   \t\r", false, ""},
        {"an empty file", "", false, ""},
        {"an empty first line", "\rTerm~a.htm\r", false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case runs twice, from disk and from the container, and n names a folder for each
        // run: eleven cases give case0 to case21.
        for (const bool packed : {false, true}) {
            Manual("case" + std::to_string(n++), &c.index, packed);
            TMakeTesaurusFind find;
            find.SetIndexPath(ExeDir);
            int warnings = 0;
            find.SetWarning([&](const std::string&) { ++warnings; });
            // The starting text shows whether a search that finds nothing leaves the caller's
            // string alone.
            std::string target = "untouched";
            EXPECT_EQ(find.FindTarget(target), c.found) << c.what << (packed ? " (packed)" : "");
            EXPECT_EQ(target, c.found ? c.target : "untouched") << c.what;
            // An index without a target is a normal outcome and raises no warning.
            EXPECT_EQ(warnings, 0) << c.what;
        }
    }
}

// Both spellings of the folder must end up the same, and before any call the path is empty.
TEST_F(ThesaurusFindTest, TheIndexFolderIsKeptWithoutItsTrailingSeparator)
{
    TMakeTesaurusFind find;
    EXPECT_EQ(find.IndexPath(), "");
    find.SetIndexPath("c:\\manual\\run\\");
    EXPECT_EQ(find.IndexPath(), "c:\\manual\\run");
    find.SetIndexPath("c:\\manual\\run");
    EXPECT_EQ(find.IndexPath(), "c:\\manual\\run");
}

// Neither the disk nor the container holds an index here, and that counts as nothing found, not as
// an error.
TEST_F(ThesaurusFindTest, AMissingIndexFindsNothingWithoutAWord)
{
    Manual("missing", nullptr);
    TMakeTesaurusFind find;
    find.SetIndexPath(ExeDir);
    int warnings = 0;
    find.SetWarning([&](const std::string&) { ++warnings; });
    std::string target;
    EXPECT_FALSE(find.FindTarget(target));
    EXPECT_EQ(warnings, 0);
}

TEST_F(ThesaurusFindTest, AnIndexThatCannotBeReadIsTold)
{
    // The container lists the index, and its stored bytes do not unpack; no copy lies on disk.
    const std::string run = MakeTestFolder("unreadable") + "/run";
    RPackNode root;
    root.isDir = true;
    root.children.push_back({"RUN", true, {}, {{"TEZAURUS.IDX", false, std::string(400, 'T') + "~a.htm\r", {}}}});
    // Compression is forced so that reading the index has to unpack it. Bytes stored as they are
    // would be read back whatever they hold.
    RPackImage image = LayoutPack(root, TPackCompression::Always);
    // Only the data is overwritten. The list of names stays whole, so the index can still be
    // looked up.
    for (char& c : image.data) c = static_cast<char>(0xFF);
    WriteNativeFile(run + "/interface.dat", WritePackImage(image));
    ClosePackFile();
    OpenDemoManual(run);
    // Makes sure the index is found by name, so the failure below comes from reading it and not
    // from a missing file.
    ASSERT_TRUE(PackFileExists(ExeDir + "tezaurus.idx"));

    TMakeTesaurusFind find;
    find.SetIndexPath(ExeDir);
    std::vector<std::string> warnings;
    find.SetWarning([&](const std::string& text) { warnings.push_back(text); });
    std::string target = "untouched";
    EXPECT_FALSE(find.FindTarget(target));
    EXPECT_EQ(target, "untouched");
    // Exactly one warning is expected, naming the file without its folder.
    EXPECT_EQ(warnings, std::vector<std::string>{"Индексный файл не найден (tezaurus.idx)"_w});
}
