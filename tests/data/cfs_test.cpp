/*
 * Tests the decoding of stored configuration text into lines, and then the functions that read
 * numbers, strings, colours, lists and paths out of such lines. The decoding tests mostly encode a
 * text with the authoring writer and expect DecodeCfs to give it back. The value tests run in the
 * ValueReaders fixture, which sets the shared terminators and the two root folders first, because
 * the readers depend on them. Positions within a line count from 1, as the start values in the
 * tables show.
 */
#include "data/cfs.h"
#include "data/errors.h"
#include "data/paths.h"

#include "authoring/cfs_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

using namespace std::string_literals;

TDynamicStringArray Decoded(std::string_view stored, bool lowerCase = false)
{
    TDynamicStringArray lines;
    DecodeCfs(stored, lines, lowerCase);
    return lines;
}

// Puts CR LF between lines and none after the last, the reverse of the split: "abc\r\n" decodes to
// "abc" and "", which join to the same text again.
std::string Joined(const TDynamicStringArray& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Every byte value in turn, so the coding is checked over the whole code page.
std::string AllBytes(std::size_t length, unsigned seed)
{
    // The generator gives the same numbers for the same seed on any platform, so a length that
    // fails does so again with the same bytes.
    std::mt19937 random(seed);
    std::string s(length, '\0');
    for (auto& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

} // namespace

TEST(DecodeCfs, CheckValueGivesAbc)
{
    // Fixed bytes, not the writer's output: a mistake shared by writer and reader would cancel out
    // in the other tests but not here. Three characters take six stored bytes.
    EXPECT_EQ(Decoded("\x00\x5D\x91\x4A\x6E\x01"s), TDynamicStringArray{"abc"});
}

TEST(DecodeCfs, TextsComeBackAsTheirLines)
{
    struct RCase {
        const char* what;
        std::string text;
        TDynamicStringArray lines;
    };
    // Only the pair CR LF ends a line, so n pairs give n + 1 lines: three pairs alone make four
    // empty lines. A lone CR or LF stays in its line, and in "a\r\r\nb" the first CR belongs to
    // the text before the break.
    const std::vector<RCase> cases = {
        {"empty text", "", {""}},
        {"one line", "abc", {"abc"}},
        {"CR LF at the end", "abc\r\n", {"abc", ""}},
        {"CR LF only", "\r\n", {"", ""}},
        {"CR LF in the middle", "ab\r\ncd", {"ab", "cd"}},
        {"lone CR", "a\rb", {"a\rb"}},
        {"lone LF", "a\nb", {"a\nb"}},
        {"LF CR is no break", "a\n\rb", {"a\n\rb"}},
        {"CR before CR LF", "a\r\r\nb", {"a\r", "b"}},
        {"CR at the end", "abc\r", {"abc\r"}},
        {"empty lines", "\r\n\r\n\r\n", {"", "", "", ""}},
        {"Cyrillic", "Заголовок=Руководство\r\nкнопка=[Ёж;ёлка]"_w, {"Заголовок=Руководство"_w, "кнопка=[Ёж;ёлка]"_w}},
        {"NUL bytes", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decoded(EncodeCfs(c.text)), c.lines);
        EXPECT_EQ(Decoded(EncodeCfsLines(c.lines)), c.lines);
    }
}

TEST(DecodeCfs, LongTextsOfEveryLengthParityComeBack)
{
    // 127 and 128 characters stand on either side of a stored length of 256, where the addend starts at 0.
    for (std::size_t length : {1u, 2u, 3u, 127u, 128u, 129u, 999u, 1000u, 4097u, 65536u}) {
        SCOPED_TRACE(length);
        const std::string text = AllBytes(length, static_cast<unsigned>(length));
        const std::string stored = EncodeCfs(text);
        EXPECT_EQ(stored.size(), 2 * length);
        // The random bytes may hold CR LF by chance, so the texts are compared joined and not as
        // one expected line.
        EXPECT_EQ(Joined(Decoded(stored)), text);
    }
}

TEST(DecodeCfs, ZeroLinesAndOneEmptyLineDiffer)
{
    EXPECT_EQ(EncodeCfsLines({}), "");
    EXPECT_TRUE(Decoded("").empty());
    const std::string oneEmpty = EncodeCfsLines({""});
    // An empty line has no characters to store, so a single byte marks it; a file of no bytes is
    // left to mean no lines.
    EXPECT_EQ(oneEmpty.size(), 1u);
    EXPECT_EQ(Decoded(oneEmpty), TDynamicStringArray{""});
}

TEST(DecodeCfs, AnyOneByteFileIsOneEmptyLine)
{
    for (int b : {0, 1, 0x0D, 0x7F, 0xFF}) EXPECT_EQ(Decoded(std::string(1, static_cast<char>(b))), TDynamicStringArray{""});
}

TEST(DecodeCfs, TheLastByteOfAnOddLengthFileCarriesNothing)
{
    // Ten characters fill 20 bytes, and the 21st has no partner. The results are compared with one
    // another and not with the original text, since the added byte changes the stored length, on
    // which the coding depends.
    std::string stored = EncodeCfs("odd length") + 'x';
    const TDynamicStringArray first = Decoded(stored);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].size(), 10u);
    for (int b : {0, 0x41, 0xFF}) {
        stored.back() = static_cast<char>(b);
        EXPECT_EQ(Decoded(stored), first);
    }
}

TEST(DecodeCfs, LowerCaseLowersLatinCapitalsOnly)
{
    // The characters @ and [ stand right before A and right after Z in the code, so they catch a
    // range that is one too wide. Cyrillic capitals must stay as they are.
    const std::string stored = EncodeCfs("Title=ABC xyz\r\nКнопка=ПУСК Ё[]@Z"_w);
    EXPECT_EQ(Decoded(stored, true), (TDynamicStringArray{"title=abc xyz", "Кнопка=ПУСК Ё[]@z"_w}));
    EXPECT_EQ(Decoded(stored, false), (TDynamicStringArray{"Title=ABC xyz", "Кнопка=ПУСК Ё[]@Z"_w}));
}

TEST(DecodeCfs, ReplacesWhatTheListHeld)
{
    TDynamicStringArray lines = {"old", "lines"};
    DecodeCfs(EncodeCfs("new"), lines, false);
    EXPECT_EQ(lines, TDynamicStringArray{"new"});
    DecodeCfs("", lines, false);
    EXPECT_TRUE(lines.empty());
}

TEST(DecodeCfs, BlockFormTakesTheCountGivenAndNoMore)
{
    const std::string stored = EncodeCfs("abc");
    const std::string block = stored + "garbage after the member";
    TDynamicStringArray lines = {"old"};
    DecodeCfs(block, static_cast<int>(stored.size()), lines, false);
    EXPECT_EQ(lines, TDynamicStringArray{"abc"});
    // -1 is the size ReadToBuffer returns for a missing member. Such a count empties the list even
    // though the block holds readable bytes.
    for (int count : {-1, 0}) {
        lines = {"old"};
        DecodeCfs(block, count, lines, false);
        EXPECT_TRUE(lines.empty()) << count;
    }
    // A count larger than the block is cut down to what is there.
    DecodeCfs(stored, 1000, lines, false);
    EXPECT_EQ(lines, TDynamicStringArray{"abc"});
}

TEST(EncodeCfs, IsReproducibleAndScramblesItsText)
{
    const std::string text = "title=Руководство по ремонту"_w;
    const std::string stored = EncodeCfs(text);
    EXPECT_EQ(EncodeCfs(text), stored);
    EXPECT_EQ(stored.find("title"), std::string::npos);
    // A line with CR LF inside would come back as two lines, so the writer refuses it.
    EXPECT_THROW(EncodeCfsLines({"one\r\ntwo"}), std::invalid_argument);
}

namespace {

class ValueReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillValueTerminators();
        // The expected paths below are built on these two: relative values resolve against ExeDir,
        // and <cd> stands for CdRoot.
        ExeDir = "d:\\manual\\run\\";
        CdRoot = "d:\\";
    }
};

} // namespace

TEST_F(ValueReaders, GetIntValue)
{
    struct RCase {
        std::string line;
        int start;
        int expected;
    };
    // The reader skips to the first digit or sign and takes the run of digits and signs from
    // there. The whole run must be one number within int, so "12-3" and "5-" give -1 and not 12 or
    // 5. Position 11 of the first line is the h of height, which leads to 480. A start below 1
    // counts as 1, and one past the end finds nothing. Since negative numbers are read too, -1
    // alone does not prove that a number is missing.
    const std::vector<RCase> cases = {
        {"width=640;height=480", 1, 640},
        {"width=640;height=480", 11, 480},
        {"x=-7", 1, -7},
        {"x=+5", 1, 5},
        {"no digit here", 1, -1},
        {"", 1, -1},
        {"v=12-3", 1, -1},
        {"v=-", 1, -1},
        {"v=--5", 1, -1},
        {"v=5-", 1, -1},
        {"v=2147483647", 1, INT_MAX},
        {"v=-2147483648", 1, INT_MIN},
        {"v=2147483648", 1, -1},
        {"v=-2147483649", 1, -1},
        {"v=99999999999999999999999999999", 1, -1},
        {"v=0042;", 1, 42},
        {"a=1 b=2", 4, 2},
        {"a=1", 4, -1},
        {"a=1", 1000, -1},
        {"a=1", 0, 1},
        {"a=1", -5, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(GetIntValue(c.line, c.start), c.expected) << c.line << " @" << c.start;
}

TEST_F(ValueReaders, GetStrValue)
{
    struct RCase {
        std::string line;
        int start;
        std::string expected;
    };
    // "title=" has 6 characters, so its value starts at 7. The value runs to the first semicolon,
    // NUL or end of line and loses its outer blanks but not the inner ones.
    const std::vector<RCase> cases = {
        {"title=  Руководство ;more"_w, 7, "Руководство"_w},
        {"title=abc", 7, "abc"},
        {"title=\t a b \t", 7, "a b"},
        {"title=;x", 7, ""},
        {"", 1, ""},
        {"title=abc", 10, ""},
        {"title=abc", 100, ""},
        {"title=ab\0cd;"s, 7, "ab"},
        {"title=abc", 0, "title=abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetStrValue(c.line, c.start), c.expected) << c.line << " @" << c.start;
}

TEST_F(ValueReaders, GetColorValue)
{
    struct RCase {
        std::string line;
        int start;
        int r, g, b;
    };
    // Red is the lowest byte of the result, and only the low 8 bits of a component count: 256
    // gives 0, 257 gives 1 and 511 gives 255. In "007,1,2" red is 7, one character when printed,
    // so the search for green starts while still inside "007" and finds 7 again; blue then finds
    // the 1.
    const std::vector<RCase> cases = {
        {"255,128,0", 1, 255, 128, 0},
        {"color=10,20,30;font=x", 1, 10, 20, 30},
        {"c1=1,2,3", 4, 1, 2, 3},
        {"256,257,511", 1, 0, 1, 255},
        // The places of green and blue come from the printed lengths, not from the text.
        {"007,1,2", 1, 7, 7, 1},
        {"1,  2,3", 1, 1, 2, 2},
        // A sign before red is skipped over.
        {"-5,1,2", 1, 5, 1, 2},
        // Components that cannot be read count as 0.
        {"255", 1, 255, 0, 0},
        {"no digits", 1, 0, 0, 0},
        {"", 1, 0, 0, 0},
        {"1,2,99999999999", 1, 1, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetColorValue(c.line, c.start), c.r + 256 * c.g + 65536 * c.b) << c.line << " @" << c.start;
}

TEST_F(ValueReaders, GetListValue)
{
    struct RCase {
        const char* what;
        TDynamicStringArray lines;
        int index;
        TDynamicStringArray items;
        int indexAfter;
    };
    // A line end closes an item just as a semicolon does, so "a;" followed by "b]" gives an empty
    // item between a and b. An empty rest before ] is dropped instead, and "[a;]" gives only a.
    // The index ends on the line with ], or on the last line when the list is never closed;
    // without a list it stays where it was.
    const std::vector<RCase> cases = {
        {"one line", {"list=[a;b;c]"}, 0, {"a", "b", "c"}, 0},
        {"empty list", {"list=[]"}, 0, {}, 0},
        {"; before ]", {"list=[a;]"}, 0, {"a"}, 0},
        {"two ; in a row", {"list=[a;;b]"}, 0, {"a", "", "b"}, 0},
        {"blanks trimmed", {"list=[ a ;\tb  ]"}, 0, {"a", "b"}, 0},
        {"two lines", {"list=[a;b", "c;d]", "after"}, 0, {"a", "b", "c", "d"}, 1},
        {"; at a line break", {"list=[a;", "b]"}, 0, {"a", "", "b"}, 1},
        {"[ at the end of a line", {"list=[", "a]"}, 0, {"", "a"}, 1},
        {"from a later line", {"x", "list=[p;q]", "y"}, 1, {"p", "q"}, 1},
        {"text after ]", {"list=[a]b;c"}, 0, {"a"}, 0},
        {"] before [", {"a]b[c]"}, 0, {"c"}, 0},
        {"NUL ends the line", {"list=[a\0b;c"s, "d]"}, 0, {"a", "d"}, 1},
        {"no [", {"list=a;b"}, 0, {}, 0},
        {"empty line inside", {"list=[a", "", "b]"}, 0, {"a", "", "b"}, 2},
        {"unclosed on one line", {"list=[a;b"}, 0, {"a", "b"}, 0},
        {"unclosed over lines", {"list=[a", "b;", "c"}, 0, {"a", "b", "", "c"}, 2},
        {"index past the end", {"list=[a]"}, 5, {}, 5},
        {"negative index", {"list=[a]"}, -1, {}, -1},
        {"no lines", {}, 0, {}, 0},
        {"items expanded",
         {"list=[pic.bmp;exit;<cd>video\\a.avi;c:\\x.txt]"},
         0,
         {"d:\\manual\\run\\pic.bmp", "exit", "d:\\video\\a.avi", "c:\\x.txt"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int index = c.index;
        // The old item shows that the result is cleared even when the index lies outside the
        // lines.
        TDynamicStringArray items = {"stale"};
        GetListValue(c.lines, index, items);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(index, c.indexAfter);
    }
}

TEST_F(ValueReaders, SetWindowShapeReadsPoints)
{
    const TDynamicStringArray lines = {"vertexmain=[0,0;640, 0; 640 ,480", "-5,-6]", "next"};
    int index = 0;
    // This old point must vanish, since the polygon is replaced and not extended.
    std::vector<QPoint> polygon = {QPoint(9, 9)};
    SetWindowShape(lines, index, polygon);
    EXPECT_EQ(polygon, (std::vector<QPoint>{{0, 0}, {640, 0}, {640, 480}, {-5, -6}}));
    EXPECT_EQ(index, 1);
}

TEST_F(ValueReaders, SetWindowShapeRejectsMalformedPoints)
{
    // Each point needs exactly two whole numbers within int. 3000000000 is above 2147483647, and
    // the empty item between two semicolons is no point either.
    for (const char* line : {"v=[1,2;x,3]", "v=[5]", "v=[1,]", "v=[,1]", "v=[1,2,3]", "v=[3000000000,1]", "v=[1.5,2]",
                             "v=[1;2]", "v=[1,2;;3,4]"}) {
        int index = 0;
        std::vector<QPoint> polygon;
        EXPECT_THROW(SetWindowShape({line}, index, polygon), EConvertError) << line;
    }
}

TEST_F(ValueReaders, SetWindowShapeReadsAtMost2000Points)
{
    std::string line = "v=[";
    for (int i = 0; i < 2000; ++i) line += std::to_string(i) + "," + std::to_string(-i) + ";";
    // This rest would throw if it were read as a point; that it does not shows that reading stops
    // after the 2000th.
    line += "not a point]";
    int index = 0;
    std::vector<QPoint> polygon;
    SetWindowShape({line}, index, polygon);
    ASSERT_EQ(polygon.size(), 2000u);
    EXPECT_EQ(polygon.back(), QPoint(1999, -1999));
}

TEST_F(ValueReaders, CommandParameters)
{
    struct RCase {
        std::string command;
        std::string first, last;
    };
    // The first parameter lies between the first and the last =, so "a=b=c=d" gives "b=c" and "d".
    // With a single = the text after it is the first parameter and the last one is empty. Both are
    // expanded as paths: "..\save" climbs from d:\manual\run to d:\manual\save.
    const std::vector<RCase> cases = {
        {"exit", "", ""},
        {"html2=pages\\brakes.htm", "d:\\manual\\run\\pages\\brakes.htm", ""},
        {"run=tools\\game=level1", "d:\\manual\\run\\tools\\game", "level1"},
        {"a=b=c=d", "b=c", "d"},
        {"go=1", "1", ""},
        {"go=", "", ""},
        {"go==", "", ""},
        {"copy=<cd>video=..\\save\\a.avi", "d:\\video", "d:\\manual\\save\\a.avi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFirstParam(c.command), c.first) << c.command;
        EXPECT_EQ(GetLastParam(c.command), c.last) << c.command;
    }
}

TEST_F(ValueReaders, ExpandPath)
{
    struct RCase {
        std::string value, expected;
    };
    // Only the first <cd> is replaced, and it wins over a drive letter after it. A value that
    // already names a drive is left alone, even with .. inside, and so are plain words and numbers
    // such as exit and 42. Otherwise the part after the last = is resolved against ExeDir and the
    // text before it is kept.
    const std::vector<RCase> cases = {
        {"x=<cd>video\\a.avi", "x=d:\\video\\a.avi"},
        {"<cd>a<cd>b", "d:\\a<cd>b"},
        {"<cd>c:\\x", "d:\\c:\\x"},
        {"c:\\windows\\a.txt", "c:\\windows\\a.txt"},
        {"x=c:\\a\\..\\b", "x=c:\\a\\..\\b"},
        {"exit", "exit"},
        {"42", "42"},
        {"", ""},
        {"html\\a.htm", "d:\\manual\\run\\html\\a.htm"},
        {"a.htm", "d:\\manual\\run\\a.htm"},
        {"html2=pages\\a.htm", "html2=d:\\manual\\run\\pages\\a.htm"},
        {"a=b=..\\x.htm", "a=b=d:\\manual\\x.htm"},
        {"\\html\\a.htm", "d:\\manual\\html\\a.htm"},
        {"..\\..\\..\\x", "d:\\manual\\x"},
        {"Картинки\\фото.bmp"_w, "d:\\manual\\run\\Картинки\\фото.bmp"_w},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.value), c.expected) << c.value;
}

TEST_F(ValueReaders, ResolvePath)
{
    struct RCase {
        std::string base, relative, expected;
    };
    // A leading backslash means one folder up, the same as "..\", and not the root of the drive.
    // However many steps up are asked for, the result lies at most one folder above the base: from
    // D:\MANUAL\RUN it stops at D:\MANUAL, from D:\MANUAL at D:\. Steps back within the relative
    // path are taken in full, so "a\b\..\..\c" ends in RUN itself. A single dot is kept as
    // written.
    const std::vector<RCase> cases = {
        {"D:\\MANUAL\\RUN\\", "html\\a.htm", "D:\\MANUAL\\RUN\\html\\a.htm"},
        {"D:\\MANUAL\\RUN\\", "..\\html\\a.htm", "D:\\MANUAL\\html\\a.htm"},
        {"D:\\MANUAL\\RUN\\", "\\html\\a.htm", "D:\\MANUAL\\html\\a.htm"},
        {"D:\\MANUAL\\RUN\\", "..\\..\\x", "D:\\MANUAL\\x"},
        {"D:\\MANUAL\\RUN\\", "..\\..\\..\\..\\..\\x", "D:\\MANUAL\\x"},
        {"D:\\MANUAL\\RUN\\", "\\..\\..\\x", "D:\\MANUAL\\x"},
        {"D:\\MANUAL\\RUN\\", "a\\b\\..\\..\\c", "D:\\MANUAL\\RUN\\c"},
        {"D:\\MANUAL\\RUN\\", ".\\a.htm", "D:\\MANUAL\\RUN\\.\\a.htm"},
        {"D:\\MANUAL\\RUN\\", "  a.htm \t", "D:\\MANUAL\\RUN\\a.htm"},
        {"D:\\MANUAL\\RUN", "a.htm", "D:\\MANUAL\\RUN\\a.htm"},
        {"D:\\", "..\\a.htm", "D:\\a.htm"},
        {"D:\\MANUAL", "..\\a.htm", "D:\\a.htm"},
        {"manual\\run", "..\\..\\a", "manual\\a"},
        {"run", "..\\a", "run\\a"},
        {"", "a", "\\a"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
}

TEST(ValueTerminatorSet, HoldsNulAndSemicolonOnly)
{
    FillValueTerminators();
    // The set is shared by the process and may have been filled by earlier tests; an exact count
    // of 2 shows that filling it again adds nothing.
    EXPECT_EQ(ValueTerminators.count(), 2u);
    EXPECT_TRUE(ValueTerminators[0]);
    EXPECT_TRUE(ValueTerminators[';']);
}
