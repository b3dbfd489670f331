/*
 * Runs the tool's "index find" command as a separate call and checks its exit code, its printed
 * lines and its error text. The tests expect exit code 0 with one line of path, tab and title per
 * page, 1 with no output when no keyword matches, and 2 with a message on a single line for an
 * error. The demo tests work out the expected pages by scanning the page texts themselves, so the
 * index is checked against a second source. The fixture tests write a tiny manual below m_root and
 * then vary where its index lies or damage it.
 */
#include "authoring/index_builder.h"
#include "authoring/pack_writer.h"
#include "data/text.h"

#include "common/test_env.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lines the tool printed, split at the tab: path and title.
std::vector<std::pair<std::string, std::string>> Listed(const std::string& out)
{
    std::vector<std::pair<std::string, std::string>> pages;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // With no tab in the line, find gives npos: substr(0, npos) then takes the whole line as
        // the path and the title stays empty, which the caller reports as a failure.
        const std::size_t tab = line.find('\t');
        pages.emplace_back(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    return pages;
}

TEST(IndexFindTool, ListsTheDemoPagesThatShowTheWord)
{
    const std::string run = DEMO_RUN_DIR;
    // What the pages show, read independently of the index: the pages whose visible text holds
    // the word, in the order the index lists its pages.
    const std::vector<RIndexPage> pages = CollectPages(run + "/html", run);
    struct RCase {
        std::vector<std::string> args;
        std::string word; // small letters, Windows-1251
    };
    // The arguments are UTF-8 in mixed letter case, while the words to look for are lower-case
    // Windows-1251, the form SplitWords returns.
    const std::vector<RCase> cases = {
        {{"двигатель"}, "двигатель"_w},
        {{"ТОРМОЗНОЙ"}, "тормозной"_w},
        {{"Масло"}, "масло"_w},
        {{"свечи"}, "свечи"_w},
        {{"Dexron"}, "dexron"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> expected;
        for (const RIndexPage& page : pages) {
            const RPageText text = ExtractPageText(page.html);
            const std::vector<std::string> words = SplitWords(text.text);
            // Page paths are held in Windows-1251 but the tool prints UTF-8, so the path is
            // converted before it can be compared.
            if (std::find(words.begin(), words.end(), c.word) != words.end()) expected.push_back(Cp1251ToUtf8(page.path));
        }
        ASSERT_FALSE(expected.empty()) << "the demo should show the word";
        std::vector<std::string> args = {"index", "find", run};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RToolRun result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<std::string> listed;
        for (const auto& [path, title] : Listed(result.out)) {
            listed.push_back(path);
            EXPECT_FALSE(title.empty()) << path;
        }
        // Comparing vectors checks order and repeats too: a page listed twice or out of index
        // order fails.
        EXPECT_EQ(listed, expected);
    }
}

TEST(IndexFindTool, APhraseAndAWordNotIndexed)
{
    const std::string run = DEMO_RUN_DIR;
    // The index holds single words: a phrase of two is no keyword.
    const RToolRun phrase = RunTool({"index", "find", run, "тормозной", "диск"});
    // Finding nothing is told apart from an error by the code alone: 1 with both streams empty
    // here, 2 with a message in the error tests.
    EXPECT_EQ(phrase.exitCode, 1);
    EXPECT_EQ(phrase.out, "");
    EXPECT_EQ(phrase.err, "");
    const RToolRun none = RunTool({"index", "find", run, "квазар"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
}

class IndexFindToolFiles : public ::testing::Test {
protected:
    void SetUp() override { m_root = MakeTestFolder("index-find-tool"); }

    // A manual with its index in its run folder, or packed into its container only.
    std::string WriteManual(bool packed)
    {
        const std::string keywords = "brake\r\n" + "колодки"_w + "\r\ntab";
        const std::string index = "1:2\r\n2\r\n3";
        const std::string files =
            "html\\brakes.htm#:#Brakes\r\nhtml\\pads.htm#:#" + "Замена колодок"_w + "\r\nhtml\\t.htm#:#a\tb";
        const std::string run = m_root + "/manual/run";
        fs::create_directories(run);
        // When packed, the index files go to a separate source folder, which leaves the run folder
        // with nothing but the container. Packing from the parent of that folder keeps "run" as
        // part of the member names.
        const std::string folder = packed ? m_root + "/packsrc/run" : run;
        WriteNativeFile(folder + "/keywords.idx", keywords);
        WriteNativeFile(folder + "/index.idx", index);
        WriteNativeFile(folder + "/files.idx", files);
        // The container's name in capitals, as a disc written elsewhere may spell it.
        if (packed) WriteNativeFile(run + "/INTERFACE.DAT", BuildPackFromFolder(m_root + "/packsrc"));
        return run;
    }

    std::string m_root;
};

TEST_F(IndexFindToolFiles, ReadsTheIndexFromTheDiskOrTheContainer)
{
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "on disk");
        // The framework has already called SetUp once. Calling it again renews m_root for each
        // pass, as the packed pass proves something only if no loose index files from the first
        // pass lie in its run folder.
        SetUp();
        const std::string run = WriteManual(packed);
        // The query is in capitals and the keyword in small letters, so the match has to ignore
        // letter case, for Latin here and for Cyrillic below.
        const RToolRun brake = RunTool({"index", "find", run, "BRAKE"});
        EXPECT_EQ(brake.exitCode, 0) << brake.err;
        EXPECT_EQ(brake.out, "html\\brakes.htm\tBrakes\nhtml\\pads.htm\tЗамена колодок\n");
        const RToolRun pads = RunTool({"index", "find", run, "КОЛОДКИ"});
        EXPECT_EQ(pads.exitCode, 0) << pads.err;
        EXPECT_EQ(pads.out, "html\\pads.htm\tЗамена колодок\n");
        // A title's control characters are spelt out, so that each page keeps one line.
        EXPECT_EQ(RunTool({"index", "find", run, "tab"}).out, "html\\t.htm\ta\\x09b\n");
    }
}

TEST_F(IndexFindToolFiles, ErrorsNameTheFileOnOneLine)
{
    const std::string run = WriteManual(false);
    // The other two files stay, so the message has to name the one that is missing. The file is
    // not restored, and the later calls in this test run without it.
    fs::remove(run + "/index.idx");
    const RToolRun missing = RunTool({"index", "find", run, "brake"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "manual-tool: " + run + "/index.idx: no such file in the folder or the container\n");

    const RToolRun folder = RunTool({"index", "find", m_root + "/none", "brake"});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err, "manual-tool: " + m_root + "/none: no such folder\n");

    // A word the code page cannot hold.
    const RToolRun word = RunTool({"index", "find", run, "brake", "漢字"});
    EXPECT_EQ(word.exitCode, 2);
    EXPECT_EQ(std::count(word.err.begin(), word.err.end(), '\n'), 1) << word.err;
    EXPECT_NE(word.err.find("漢字"), std::string::npos) << word.err;

    // index.idx is still gone from the disk, so the tool has to turn to the container, and the
    // error must then name the container instead of the missing index file.
    WriteNativeFile(run + "/interface.dat", "not a container");
    const RToolRun damaged = RunTool({"index", "find", run, "brake"});
    EXPECT_EQ(damaged.exitCode, 2);
    // A search by rfind from position 0 can match at the start only, which makes this a test of
    // the prefix. The reason after the prefix is left open.
    EXPECT_EQ(damaged.err.rfind("manual-tool: " + run + "/interface.dat: ", 0), 0u) << damaged.err;
    EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;

    // A run folder without a word is wrong usage and gives 2, not the 1 of a search that found
    // nothing.
    EXPECT_EQ(RunTool({"index", "find", run}).exitCode, 2);
    EXPECT_NE(RunTool({"index", "--help"}).out.find("index find RUN_DIR WORD..."), std::string::npos);
}

TEST_F(IndexFindToolFiles, AnIndexFileThatCannotBeReadIsNamed)
{
    // The container names files.idx, but its record does not unpack as recorded and the disk has
    // no copy.
    const std::string run = m_root + "/manual/run";
    fs::create_directories(run);
    RPackNode folder{"RUN", true, {}, {{"FILES.IDX", false, "html\\a.htm#:#A", {}},
                                       {"INDEX.IDX", false, "1", {}},
                                       {"KEYWORDS.IDX", false, "a", {}}}};
    // Compression is asked for even on members this short, so that reading one means unpacking it
    // and the wrong size set below comes to light.
    RPackImage image = LayoutPack(RPackNode{"", true, {}, {folder}}, TPackCompression::Always);
    for (RPackEntry& entry : image.entries)
        if (PackEntryName(entry) == "FILES.IDX") entry.Size += 5;
    WriteNativeFile(run + "/interface.dat", WritePackImage(image));
    const RToolRun result = RunTool({"index", "find", run, "a"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // The message gives the path the file would have in the run folder, although it exists in the
    // container alone.
    EXPECT_EQ(result.err, "manual-tool: " + run + "/files.idx: cannot be read\n");
}

} // namespace
