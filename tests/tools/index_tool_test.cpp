#include "authoring/index_builder.h"
#include "data/text.h"

#include "common/test_env.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(IndexBuilder, VisibleTextAndTitleOfAPage)
{
    const std::string html = *Utf8ToCp1251(
        "<html><head><title> Тормоза\n и  диски </title><style>p {color: red}</style>"
        "<script>var hidden = 1;</script></head><body><!-- comment words -->"
        "<h1>Снятие</h1><p><b>Дв</b>игатель&nbsp;V8 &amp; &#1050;ПП &lt;x&gt;</p></body></html>");
    const RPageText page = ExtractPageText(html);
    EXPECT_EQ(page.title, "Тормоза и диски"_w);
    EXPECT_EQ(page.text, "Снятие Двигатель V8 & КПП <x>"_w);
}

TEST(IndexBuilder, PagesDeclaringUtf8AreConverted)
{
    const RPageText page = ExtractPageText(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<title>Коробка</title></head><body>Сцепление 漢</body></html>");
    EXPECT_EQ(page.title, "Коробка"_w);
    EXPECT_EQ(page.text, "Сцепление"_w);
}

TEST(IndexBuilder, WordsAreRunsOfLettersInSmallLetters)
{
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
    EXPECT_EQ(index.index, "2\r\n1:2\r\n1");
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
    EXPECT_EQ(run.out, "indexed 2 pages, 3 words\n");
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

    EXPECT_EQ(RunTool({"index", "build", root}).exitCode, 2);
    const RToolRun help = RunTool({"index", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("index build PAGES_DIR OUT_DIR"), std::string::npos);
}
