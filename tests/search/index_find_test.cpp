#include "search/make_find.h"

#include "authoring/pack_writer.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the line that came with false too, since false means that no further line follows, not
// that none was read. Two line ends therefore give three lines, and empty data gives one empty
// line.
std::vector<std::string> ReadAllLines(const std::string& bytes, std::vector<bool>* more = nullptr)
{
    TMemoryStream stream;
    stream.Assign(bytes);
    std::vector<std::string> lines;
    std::string line;
    bool going = true;
    while (going) {
        going = ReadTextLine(stream, line);
        lines.push_back(line);
        if (more) more->push_back(going);
    }
    return lines;
}

TEST(ReadTextLine, LinesEndAtACarriageReturnAndLineFeedsAreDropped)
{
    struct RCase {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A carriage return closes a line and a line feed vanishes wherever it stands: "a\n\rb" reads
    // as "a" and "b", and the three carriage returns of "\r\r\n\r" give four empty lines.
    const std::vector<RCase> cases = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"CR alone", "one\rtwo\r", {"one", "two", ""}},
        {"unterminated last line", "one\r\n two ", {"one", " two "}},
        {"LF alone is one line", "one\ntwo\nthree", {"onetwothree"}},
        {"LF before CR", "a\n\rb", {"a", "b"}},
        {"empty data", "", {""}},
        {"empty lines", "\r\r\n\r", {"", "", "", ""}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> more;
        EXPECT_EQ(ReadAllLines(c.bytes, &more), c.lines);
        // Every line but the last reports that more may follow.
        for (std::size_t i = 0; i < more.size(); ++i) EXPECT_EQ(more[i], i + 1 < more.size()) << i;
    }
}

// Position 6 lies just past the four letters of "skip" and its two line end bytes. The old text
// shows that a read replaces the string and does not append. It returns true because the line end
// after "keep" opens one more, empty line.
TEST(ReadTextLine, GoesOnFromTheStreamPosition)
{
    TMemoryStream stream;
    stream.Assign("skip\r\nkeep\r\n");
    stream.SetPosition(6);
    std::string line = "old text";
    EXPECT_TRUE(ReadTextLine(stream, line));
    EXPECT_EQ(line, "keep");
}

// A piece followed by a separator is trimmed, and dropped when nothing is left; the piece after
// the last separator keeps its blanks. Dropping moves later pieces forward, so "#:#title" has the
// title at index 0, and only the count of pieces shows that the path was missing.
TEST(SplitText, PiecesBetweenSeparators)
{
    struct RCase {
        const char* separator;
        std::string text;
        MyArray pieces;
    };
    const std::vector<RCase> cases = {
        {":", "", {}},
        {":", "12", {"12"}},
        {":", "1:2:3", {"1", "2", "3"}},
        {":", " 1 : 2 ", {"1", " 2 "}},     // the last piece keeps its blanks
        {":", "1::2", {"1", "2"}},         // an empty piece is dropped
        {":", ": :", {}},                  // only separators and blanks
        {":", "  ", {"  "}},               // no separator: the text as it stands
        {"#:#", "a#:#", {"a", ""}},        // the only separator at the end: a second, empty piece
        {"#:#", "a#:##:#", {"a", ""}},     // the blank between is dropped, the empty end kept
        {"#:#", "path #:# title", {"path", " title"}},
        {"#:#", "#:#title", {"title"}},    // an empty path drops out, the title moves forward
        {"#:#", "a#:#b#:#c", {"a", "b", "c"}},
        {"#:#", "a#:b", {"a#:b"}},         // the whole separator must stand
        {"##", "a###b", {"a", "#b"}},      // occurrences do not overlap
        {":", "\t1\x01:2", {"1", "2"}},    // bytes up to 32 are blanks
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(std::string(c.separator) + " in [" + c.text + "]");
        EXPECT_EQ(SplitText(c.separator, c.text), c.pieces);
    }
}

// The three index files in a folder of their own; files are written with CR LF unless told.
class IndexFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClosePackFile();
        m_root = MakeTestFolder("index-find");
        InitSharedPathsFrom(m_root + "/manual/run");
        std::filesystem::create_directories(m_root + "/manual/run");
        m_messageHandler.emplace(SetFindMessageHandler, [this](const std::string& text, bool warning) {
            m_messages.push_back((warning ? "warning: " : "message: ") + Cp1251ToUtf8(text));
        });
    }
    void TearDown() override { ClosePackFile(); }

    // Puts CR LF between the lines and none after the last: {"a", "b"} gives "a\r\nb". A final
    // line end needs an empty string as the last element.
    static std::string Lines(const std::vector<std::string>& lines)
    {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
        return out;
    }

    void WriteIndex(const std::string& keywords, const std::string& index, const std::string& files)
    {
        WriteNativeFile(m_root + "/manual/run/keywords.idx", keywords);
        WriteNativeFile(m_root + "/manual/run/index.idx", index);
        WriteNativeFile(m_root + "/manual/run/files.idx", files);
    }

    // Find through a fresh object, as the search does; the pages as "path|title".
    std::vector<std::string> Found(const std::string& word, bool caseSensitive = false, bool* result = nullptr)
    {
        TMakeFind find;
        find.SetIndexPath(ExeDir);
        RFindResult found;
        const bool any = find.Find(word, found, caseSensitive);
        if (result) *result = any;
        EXPECT_EQ(found.Files.size(), found.Titles.size());
        // Holds because found starts out empty. Find answers for its own call, so with earlier
        // entries it can return false beside a filled result.
        EXPECT_EQ(any, !found.Files.empty());
        std::vector<std::string> pages;
        for (std::size_t i = 0; i < found.Files.size(); ++i) pages.push_back(found.Files[i] + "|" + found.Titles[i]);
        return pages;
    }

    std::string m_root;
    std::vector<std::string> m_messages;
    std::optional<TScopedHook<TFindMessage>> m_messageHandler;
};

TEST_F(IndexFindTest, TheIndexFolderLosesOneTrailingBackslash)
{
    TMakeFind find;
    EXPECT_EQ(find.IndexPath(), "");
    find.SetIndexPath("d:\\manual\\run\\");
    EXPECT_EQ(find.IndexPath(), "d:\\manual\\run");
    find.SetIndexPath("d:\\manual\\run\\\\");
    EXPECT_EQ(find.IndexPath(), "d:\\manual\\run\\");
    find.SetIndexPath("d:\\manual\\run");
    EXPECT_EQ(find.IndexPath(), "d:\\manual\\run");
}

// Pages 1 to 3 with Russian titles, then pages 4 to 58 named by their numbers.
std::string FilesIdx()
{
    // The line number is the page number: three lines here and 55 from the loop make 58. On the
    // second line the path loses its blank, while the title keeps the blanks on both sides.
    std::string files = "html\\a.htm#:#" + "Первая"_w + "\r\nhtml\\b.htm #:# " + "Вторая"_w + " \r\nhtml\\c.htm#:#" + "Третья"_w;
    for (int n = 4; n <= 58; ++n) files += "\r\nhtml\\p" + std::to_string(n) + ".htm#:#P" + std::to_string(n);
    return files;
}

TEST_F(IndexFindTest, KeywordsAndPages)
{
    WriteIndex(*Utf8ToCp1251(Lines({"масло", "тормоз", "тормозной диск", "Ёлка", "масло", "oil", "мотор", "pads", "far"})),
               Lines({"2", "57:12:57", "1", "3", "1", " 3 : 1 ", "99", "2:x:1:-1::", "2:999"}),
               FilesIdx());
    struct RCase {
        const char* name;
        std::string word;
        bool caseSensitive;
        std::vector<std::string> pages;
    };
    const std::vector<RCase> cases = {
        {"whole line", "тормоз"_w, false, {"html\\p12.htm|P12", "html\\p57.htm|P57"}},
        {"not a longer form", "тормо"_w, false, {}},
        {"not a part of a phrase", "диск"_w, false, {}},
        {"a phrase", "тормозной диск"_w, false, {"html\\a.htm|Первая"}},
        {"capitals find small letters", "ТОРМОЗ"_w, false, {"html\\p12.htm|P12", "html\\p57.htm|P57"}},
        {"small letters find capitals, yo too", "ёЛКА"_w, false, {"html\\c.htm|Третья"}},
        {"case-sensitive: letters must agree", "ТОРМОЗ"_w, true, {}},
        {"case-sensitive: exact", "Ёлка"_w, true, {"html\\c.htm|Третья"}},
        {"first duplicate wins", "масло"_w, false, {"html\\b.htm| Вторая "}},
        {"Latin letters fold too", "OIL", false, {"html\\a.htm|Первая", "html\\c.htm|Третья"}},
        {"number beyond files.idx", "мотор"_w, false, {}},
        {"non-decimal numbers skipped", "PADS", false, {"html\\a.htm|Первая", "html\\b.htm| Вторая "}},
        {"one number beyond, one within", "far", false, {"html\\b.htm| Вторая "}},
        {"no such word", "колесо"_w, false, {}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        for (const std::string& page : c.pages) expected.push_back(*Utf8ToCp1251(page));
        EXPECT_EQ(Found(c.word, c.caseSensitive), expected);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(IndexFindTest, LinesOfFilesIdxWithoutPathOrTitleAreSkipped)
{
    // Lines: 1 no separator, 2 empty path, 3 blank path, 4 a page, 5 empty title, 6 the empty
    // line after a final CR LF.
    WriteIndex("w", "6:5:4:3:2:1", Lines({"html\\a.htm", "#:#Title", "  #:#Title", "html\\d.htm#:#D", "html\\e.htm#:#", ""}));
    EXPECT_EQ(Found("w"), (std::vector<std::string>{"html\\d.htm|D", "html\\e.htm|"}));
    WriteIndex("w", "1:2:6", Lines({"html\\a.htm", "#:#Title", "html\\d.htm#:#D", "", "", ""}));
    bool any = true;
    EXPECT_TRUE(Found("w", false, &any).empty());
    EXPECT_FALSE(any);
}

TEST_F(IndexFindTest, LineEndsOfAnyKindAndUnterminatedLastLines)
{
    struct RCase {
        const char* name;
        const char* end;
        bool terminated;
    };
    for (const RCase& c : std::vector<RCase>{{"CR LF", "\r\n", true}, {"CR", "\r", true}, {"CR LF, open end", "\r\n", false}}) {
        SCOPED_TRACE(c.name);
        const auto join = [&](const std::vector<std::string>& lines) {
            std::string out;
            for (const std::string& line : lines) out += line + c.end;
            if (!c.terminated) out.resize(out.size() - std::string(c.end).size());
            return out;
        };
        WriteIndex(join({"brake", "oil filter"}), join({"2", "1:2"}), join({"html\\a.htm#:#A", "html\\b.htm#:# B page "}));
        EXPECT_EQ(Found("oil filter"), (std::vector<std::string>{"html\\a.htm|A", "html\\b.htm| B page "}));
        EXPECT_EQ(Found("brake"), (std::vector<std::string>{"html\\b.htm| B page "}));
    }
    // Line feeds alone end nothing: the whole file is one keyword.
    WriteIndex("brake\noil", "1", "html\\a.htm#:#A");
    EXPECT_TRUE(Found("brake").empty());
    EXPECT_EQ(Found("brakeoil"), (std::vector<std::string>{"html\\a.htm|A"}));
}

// A damaged pair: a long page list of numbers out of order, repeated, past the end, zero, too
// large for any number and not numbers at all, over a long files.idx.
TEST_F(IndexFindTest, ADamagedPairListsEachNamedPageOnceInFilesOrder)
{
    std::vector<std::string> files;
    for (int n = 1; n <= 3000; ++n) files.push_back("html\\p" + std::to_string(n) + ".htm#:#P" + std::to_string(n));
    files[1499] = "no separator";
    std::string list = "0:99999999999999999999999:3001:x:-2";
    for (int n = 3000; n >= 1; n -= 2) list += ":" + std::to_string(n) + ":" + std::to_string(n) + ": 1500 ";
    WriteIndex("w", list, Lines(files));
    std::vector<std::string> expected;
    for (int n = 2; n <= 3000; n += 2)
        if (n != 1500) expected.push_back("html\\p" + std::to_string(n) + ".htm|P" + std::to_string(n));
    EXPECT_EQ(Found("w"), expected);
}

TEST_F(IndexFindTest, AKeywordBeyondTheEndOfIndexIdxFindsNothing)
{
    WriteIndex(Lines({"a", "b", "c"}), Lines({"1", "1"}), "html\\a.htm#:#A");
    EXPECT_EQ(Found("b"), (std::vector<std::string>{"html\\a.htm|A"}));
    EXPECT_TRUE(Found("c").empty());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(IndexFindTest, FindOnlyAppendsToTheResult)
{
    WriteIndex("a", "1", "html\\a.htm#:#A");
    TMakeFind find;
    find.SetIndexPath(ExeDir);
    RFindResult result;
    result.Files = {"x"};
    result.Titles = {"X"};
    EXPECT_TRUE(find.Find("a", result, false));
    // New pages go behind what the caller already had, so one result can collect several searches.
    // For a fresh answer the caller must empty both lists.
    EXPECT_EQ(result.Files, (std::vector<std::string>{"x", "html\\a.htm"}));
    // A word not among the keywords stops at once, whatever the result held before.
    EXPECT_FALSE(find.Find("none", result, false));
    EXPECT_EQ(result.Files.size(), 2u);
}

TEST_F(IndexFindTest, MissingFilesAreToldThroughTheHook)
{
    const std::vector<std::string> names = {"keywords.idx", "index.idx", "files.idx"};
    for (const std::string& missing : names) {
        SCOPED_TRACE(missing);
        m_messages.clear();
        WriteIndex("a", "1", "html\\a.htm#:#A");
        std::filesystem::remove(m_root + "/manual/run/" + missing);
        TMakeFind find;
        find.SetIndexPath(ExeDir);
        EXPECT_FALSE(find.IndexFilesPresent());
        EXPECT_TRUE(Found("a").empty());
        EXPECT_EQ(m_messages, (std::vector<std::string>{"message: Индескный(е) файл(ы) не найден"}));
    }
    // Without a handler the message goes nowhere.
    const TScopedHook noHandler(SetFindMessageHandler, nullptr);
    EXPECT_TRUE(Found("a").empty());
}

TEST_F(IndexFindTest, AFileThatExistsButCannotBeReadIsNamed)
{
    const std::vector<std::string> names = {"keywords.idx", "index.idx", "files.idx"};
    for (const std::string& unreadable : names) {
        SCOPED_TRACE(unreadable);
        m_messages.clear();
        // The container lists the file, but its record promises more bytes than it unpacks to,
        // and the disk has no copy to fall back on.
        RPackNode run{"RUN", true, {}, {{"FILES.IDX", false, "html\\a.htm#:#A", {}},
                                         {"INDEX.IDX", false, "1", {}},
                                         {"KEYWORDS.IDX", false, "a", {}}}};
        RPackImage image = LayoutPack(RPackNode{"", true, {}, {run}}, TPackCompression::Always);
        // The size is raised after the layout, so the packed bytes stay whole and just the record
        // disagrees. For keywords.idx the content "a" unpacks to 1 byte while the record says 6.
        for (RPackEntry& entry : image.entries)
            if (AsciiSameText(PackEntryName(entry), unreadable)) entry.Size += 5;
        WriteNativeFile(m_root + "/manual/run/interface.dat", WritePackImage(image));
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
        TMakeFind find;
        find.SetIndexPath(ExeDir);
        // Presence goes by the container's listing, so the answer is still yes and the trouble
        // shows when the content is read. Hence a warning with the file's name, not the message
        // for missing files.
        EXPECT_TRUE(find.IndexFilesPresent());
        EXPECT_TRUE(Found("a").empty());
        EXPECT_EQ(m_messages, (std::vector<std::string>{"warning: Индексный файл не найден (" + unreadable + ")"}));
        ClosePackFile();
    }
}

TEST_F(IndexFindTest, IndexFilesComeFromTheContainerBeforeTheDisk)
{
    // The container's copy answers; the disk holds another index under the same names.
    const std::string source = m_root + "/packsrc";
    WriteNativeFile(source + "/run/keywords.idx", "brake\r\n" + "колодки"_w);
    WriteNativeFile(source + "/run/index.idx", "2\r\n1:2");
    WriteNativeFile(source + "/run/files.idx", "html\\pads.htm#:#" + "Колодки"_w + "\r\nhtml\\discs.htm#:#Discs");
    WriteIndex("колодки"_w, "1", "html\\disk.htm#:#Disk");
    WriteNativeFile(m_root + "/manual/run/interface.dat", BuildPackFromFolder(source));
    OpenPackFile(ExeDir + "interface.dat");
    SetPackBasePath(DataDir);
    EXPECT_EQ(Found("КОЛОДКИ"_w), (std::vector<std::string>{"html\\pads.htm|" + "Колодки"_w, "html\\discs.htm|Discs"}));
    EXPECT_EQ(Found("brake"), (std::vector<std::string>{"html\\discs.htm|Discs"}));

    // Only the container holds them: still found.
    std::filesystem::remove(m_root + "/manual/run/keywords.idx");
    std::filesystem::remove(m_root + "/manual/run/index.idx");
    std::filesystem::remove(m_root + "/manual/run/files.idx");
    EXPECT_EQ(Found("brake"), (std::vector<std::string>{"html\\discs.htm|Discs"}));
    EXPECT_TRUE(m_messages.empty());
}

} // namespace
