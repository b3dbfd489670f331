/*
 * Tests the word index of a manual at two levels. The IndexBuilder tests call the library on page
 * bytes: ExtractPageText turns HTML into a title and a text, SplitWords turns text into words, and
 * BuildWordIndex makes three lists from a set of pages. The IndexTool tests run the command on
 * real folders and look at the exit code, the messages and the files left behind. The lists lean
 * on each other: line n of the index list belongs to keyword n and names pages by their line in
 * the file list, so all three must come from the same run.
 */
#include "authoring/index_builder.h"
#include "data/text.h"

#include "common/test_env.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

TEST(IndexBuilder, VisibleTextAndTitleOfAPage)
{
    // Runs of blanks and line breaks in the title shrink to one blank. The style, the script and
    // the comment leave nothing behind, and the end of the heading becomes a line break, while the
    // b element inside a word adds no gap.
    const std::string html = *Utf8ToCp1251(
        "<html><head><title> Тормоза\n и  диски </title><style>p {color: red}</style>"
        "<script>var hidden = 1;</script></head><body><!-- comment words -->"
        "<h1>Снятие</h1><p><b>Дв</b>игатель&nbsp;V8 &amp; &#1050;ПП &lt;x&gt;</p></body></html>");
    const RPageText page = ExtractPageText(html);
    EXPECT_EQ(page.title, "Тормоза и диски"_w);
    EXPECT_EQ(page.text, "Снятие\nДвигатель V8 & КПП <x>"_w);
}

// A page is indexed under the words the viewer shows: an element inside a word, whatever its
// name, joins it; the XML declaration of an XHTML page and the options of a drop-down list are
// no text of the page.
TEST(IndexBuilder, IndexesTheWordsTheViewerShows)
{
    struct RCase {
        const char* html;
        std::vector<const char*> words; // every keyword of the page, in byte order
    };
    // The title "Колесо" of the second page is absent from its expected words: keywords come from
    // the page text, and the title goes to the file list instead.
    const std::vector<RCase> cases = {
        {"<p>Дв<code>игатель</code> <acronym>GIMP</acronym>ing ма<blink>сл</blink>о <kbd>Сня</kbd><tt>ть</tt></p>",
         {"gimping", "двигатель", "масло", "снять"}},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"xhtml1-strict.dtd\">"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Колесо</title></head><body><p>Снятие</p></body></html>",
         {"снятие"}},
        {"<p>Выберите <select name=part><option>Первый<option selected>Второй</select> узел</p>", {"выберите", "узел"}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.html);
        std::string expected;
        // The keyword list has a line break between words and none after the last, so the first
        // word is added without one. Latin words come first because windows-1251 places Cyrillic
        // letters above ASCII: "gimping" before "двигатель".
        for (const char* word : c.words) expected += (expected.empty() ? "" : "\r\n") + *Utf8ToCp1251(word);
        EXPECT_EQ(Cp1251ToUtf8(BuildWordIndex({{"html\\a.htm", *Utf8ToCp1251(c.html)}}).keywords), Cp1251ToUtf8(expected));
    }
}

TEST(IndexBuilder, CharacterReferencesReadAsThePageShowsThem)
{
    struct RCase {
        const char* html;
        const char* text;
    };
    // The words of a reference the page shows as a sign are no words of the page (a sign the code
    // page lacks reads as a blank); one the viewer does not know stays as the text it shows, and
    // the old names need no ";".
    for (const RCase& c : {RCase{"4&times;4 &plusmn;5 &middot; &rarr; &sup3;", "4 4 ±5 ·    "},
                           RCase{"&laquo;Нива&raquo; &ndash; &#x41A;&#1055;&#1055;", "«Нива» – КПП"},
                           RCase{"&unknownname; &amp", "&unknownname; &"},
                           RCase{"&copy2027 &ampx; &#1234567890123; &#0;", "©2027 &x;    "}}) {
        // Blanks at the end of the text are kept and compared. The first case ends in four: two
        // typed in the page, one for the arrow and one for the raised three, neither of which
        // windows-1251 has.
        const std::string html = "<html><body><p>" + *Utf8ToCp1251(c.html) + "</p></body></html>";
        EXPECT_EQ(ExtractPageText(html).text, *Utf8ToCp1251(c.text)) << c.html;
    }
    // The middle dot is in the code page and stays in the text, but it is no letter, so this page
    // gives an empty word list.
    const std::vector<std::string> words = SplitWords(ExtractPageText("<p>&middot; &times; &rarr;</p>").text);
    // words.front() is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(words.empty()) << words.front();
}

TEST(IndexBuilder, AFrameSetShowsNoTextOfItsOwn)
{
    // The noframes body is dropped along with the frames, while the title is still taken so the
    // page can be listed.
    const RPageText frames = ExtractPageText(*Utf8ToCp1251(
        "<html><head><title>Справочник</title></head><frameset cols=\"190,*\"><frame src=\"toc.htm\">"
        "<noframes><body><p>Откройте оглавление</p></body></noframes></frameset></html>"));
    EXPECT_EQ(frames.title, "Справочник"_w);
    EXPECT_EQ(frames.text, "");
    // The word "frameset" in a page's text is text.
    EXPECT_EQ(ExtractPageText("<html><body><p>&lt;frameset&gt; tag</p></body></html>").text, "<frameset> tag");
}

TEST(IndexBuilder, PagesDeclaringUtf8AreConverted)
{
    // The page is passed as raw UTF-8, and its own meta element is what makes ExtractPageText
    // convert it. The Chinese sign has no place in windows-1251 and turns into a blank, hence two
    // blanks at the end.
    const RPageText page = ExtractPageText(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<title>Коробка</title></head><body>Сцепление 漢</body></html>");
    EXPECT_EQ(page.title, "Коробка"_w);
    EXPECT_EQ(page.text, "Сцепление  "_w);
}

TEST(IndexBuilder, WordsAreRunsOfLettersInSmallLetters)
{
    // A hyphen ends a word, digits belong to it ("5W40" gives "5w40"), and the single letters "a"
    // and "б" are left out. The words keep the order of the text; sorting is left to
    // BuildWordIndex.
    EXPECT_EQ(SplitWords("Масло-фильтр, ЁЖ 5W40 a б"_w),
              (std::vector<std::string>{"масло"_w, "фильтр"_w, "ёж"_w, "5w40"}));
}

TEST(IndexBuilder, EachPageOnceUnderEveryWordInByteOrder)
{
    const std::vector<RIndexPage> pages = {
        {"html\\a.htm", "<title>A</title><p>oil filter oil</p>"},
        {"html\\b.htm", "<p>Filter brake</p>"},
    };
    const RWordIndex index = BuildWordIndex(pages);
    EXPECT_EQ(index.keywords, "brake\r\nfilter\r\noil");
    // Line n lists the pages of keyword n, numbered from 1 and joined by ":". "filter" stands on
    // both pages, so its line is "1:2"; "oil" occurs twice on page 1 but gives a single "1".
    EXPECT_EQ(index.index, "2\r\n1:2\r\n1");
    // A page without a title is listed under its file name, as b.htm is here.
    EXPECT_EQ(index.files, "html\\a.htm#:#A\r\nhtml\\b.htm#:#b.htm");
    EXPECT_EQ(index.wordCount, 3u);
}

TEST(IndexTool, BuildsTheThreeFilesBesideTheRunFiles)
{
    const std::string root = MakeTestFolder("index");
    WriteNativeFile(root + "/html/Двигатель.htm",
                    *Utf8ToCp1251("<title>Двигатель</title><body>Поршни и кольца</body>"));
    WriteNativeFile(root + "/html/sub/b.HTML", "<title>B</title><body>pistons</body>");
    WriteNativeFile(root + "/html/notes.txt", "not a page");
    const RToolRun run = RunTool({"index", "build", root + "/html", root + "/run"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The text file is skipped, and the extension counts in any letter case. The three words are
    // "pistons", "поршни" and "кольца": "и" is a single letter, and titles add no words.
    EXPECT_EQ(run.out, "indexed 2 pages, 3 words\n");
    // Paths are written relative to the output folder. The page in "sub" is page 1 because "s" is
    // a smaller byte than the Cyrillic "Д", and the numbers in index.idx follow that order.
    EXPECT_EQ(ReadNativeFile(root + "/run/files.idx"),
              "..\\html\\sub\\b.HTML#:#B\r\n..\\html\\Двигатель.htm#:#Двигатель"_w);
    EXPECT_EQ(ReadNativeFile(root + "/run/keywords.idx"), "pistons\r\nкольца\r\nпоршни"_w);
    EXPECT_EQ(ReadNativeFile(root + "/run/index.idx"), "1\r\n2\r\n2");
}

TEST(IndexTool, ErrorsNameTheFolder)
{
    const std::string root = MakeTestFolder("index-errors");
    const RToolRun missing = RunTool({"index", "build", root + "/none", root + "/run"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.err, "manual-tool: " + root + "/none: no such folder\n");
    EXPECT_FALSE(std::filesystem::exists(root + "/run/files.idx"));

    // A missing argument is a usage error and exits with 2, apart from the 1 that the tests below
    // expect when the work itself fails.
    EXPECT_EQ(RunTool({"index", "build", root}).exitCode, 2);
    const RToolRun help = RunTool({"index", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("index build PAGES_DIR OUT_DIR"), std::string::npos);
}

TEST(IndexBuilder, TheSeparatorOfPathAndTitleNeverStandsInEither)
{
    struct RCase {
        const char* title;
        const char* listed;
    };
    // Removal has to repeat until no separator is left: taking "#:#" out of "x##:#:#y" joins its
    // ends to "x#:#y", which holds one again. A title that ends up empty gives way to the file
    // name.
    for (const auto& c : std::vector<RCase>{{"A#:#B", "AB"}, {"x##:#:#y", "xy"}, {"#:#", "a.htm"}}) {
        SCOPED_TRACE(c.title);
        const RWordIndex index = BuildWordIndex({{"html\\a.htm", std::string("<title>") + c.title + "</title>"}});
        EXPECT_EQ(index.files, std::string("html\\a.htm#:#") + c.listed);
    }
    // A path must go on naming its file, so it cannot be trimmed like a title; it is refused
    // instead. Line breaks are refused too because files.idx holds one page to a line.
    for (const char* path : {"html\\a#:#b.htm", "html\\a\rb.htm", "html\\a\nb.htm"})
        EXPECT_THROW(BuildWordIndex({{path, "<title>T</title>"}}), std::invalid_argument) << path;
}

TEST(IndexTool, APageWhosePathHoldsTheSeparatorIsRefusedByName)
{
    const std::string root = MakeTestFolder("index-separator");
    WriteNativeFile(root + "/html/a.htm", "<title>A</title>");
    WriteNativeFile(root + "/html/b#:#c.htm", "<title>B</title>");
    const RToolRun run = RunTool({"index", "build", root + "/html", root + "/run"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "manual-tool: " + root + "/html/b#:#c.htm: the path holds \"#:#\", which files.idx cannot hold\n");
    EXPECT_FALSE(std::filesystem::exists(root + "/run/files.idx"));
}

TEST(IndexTool, AFileThatCannotBeReplacedLeavesTheOldIndexWhole)
{
    namespace fs = std::filesystem;
    const std::vector<std::string> names = {"keywords.idx", "index.idx", "files.idx"};
    // Each file is blocked in turn, so the failure strikes at every position in the order of
    // replacement, including after other files have already been replaced.
    for (const std::string& blocked : names) {
        SCOPED_TRACE(blocked);
        const std::string root = MakeTestFolder("index-set");
        WriteNativeFile(root + "/html/a.htm", "<title>A</title><body>brake</body>");
        ASSERT_EQ(RunTool({"index", "build", root + "/html", root + "/run"}).exitCode, 0);
        std::map<std::string, std::string> old;
        for (const auto& name : names) old[name] = ReadNativeFile(root + "/run/" + name);
        // A folder in the way makes the rename fail, for root too.
        fs::remove(root + "/run/" + blocked);
        WriteNativeFile(root + "/run/" + blocked + "/inside", "x");
        // The second page would change all three files: a second keyword, a second index line and
        // a second path. An old file that was replaced and not put back therefore shows up as a
        // difference.
        WriteNativeFile(root + "/html/b.htm", "<title>B</title><body>clutch</body>");

        const RToolRun run = RunTool({"index", "build", root + "/html", root + "/run"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(root + "/run/" + blocked + ": "), std::string::npos) << run.err;
        // The listing must hold exactly the three names, so temporary or backup files left in the
        // folder also fail the test.
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(root + "/run")) left.insert(entry.path().filename().string());
        EXPECT_EQ(left, std::set<std::string>(names.begin(), names.end()));
        for (const auto& name : names) {
            // The blocked name is now a folder, so there are no bytes to compare.
            if (name == blocked) continue;
            EXPECT_EQ(ReadNativeFile(root + "/run/" + name), old[name]) << name;
        }
    }
}
