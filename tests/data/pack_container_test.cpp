/*
 * Builds containers from in-memory trees, real folders or hand-edited images, opens them through
 * the reader and checks lookup, listing, unpacking, the fallback to disk and the refusal of
 * damaged data. The reader keeps one open container and one base path as shared state, so the
 * fixture writes a file, opens it, sets the base path and closes the container after each test.
 * Trees pass through LayoutPack to become an image and WritePackImage to become bytes, and damage
 * can be done at either stage. Folder tests go through BuildPackFromFolder instead, which also
 * applies the naming rules.
 */
#include "data/pack_container.h"

#include "authoring/pack_writer.h"
#include "data/errors.h"
#include "data/paths.h"
#include "data/text.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

RPackNode File(const std::string& name, const std::string& bytes)
{
    RPackNode n;
    n.name = name;
    n.bytes = bytes;
    return n;
}

// Children keep the order given here, which the listing tests rely on. Lookups fold the requested
// path to upper case before comparing, so trees made by hand spell their names in upper case.
RPackNode Dir(const std::string& name, std::vector<RPackNode> children)
{
    RPackNode n;
    n.name = name;
    n.isDir = true;
    n.children = std::move(children);
    return n;
}

// The repeated sentence makes the text shrink well under compression. With zero paragraphs the
// page is still not empty, since the head and closing tags remain.
std::string Page(const std::string& title, int paragraphs)
{
    std::string html = "<html><head><title>" + title + "</title></head><body>\n";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>Paragraph " + std::to_string(i) + " of " + title + ": check the torque of every bolt.</p>\n";
    return html + "</body></html>\n";
}

// The standard fixes the output of mt19937 for a given seed, so a test can call this again with
// the same arguments to get the expected bytes instead of keeping a copy.
std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Stores the lowest byte first whatever the host's byte order: 1000, or 0x3E8, becomes E8 03 00
// 00. The four bytes must already exist, because the string is not extended.
void Put32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and fill the higher bits with ones.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Every letter folded the given way except yo and its capital, which the container keeps apart.
std::string FoldExceptYo(const std::string& s, char (*fold)(char))
{
    std::string out = s;
    // In the container's code page each letter is one byte, so the first byte of the literal is
    // the whole letter.
    for (char& c : out)
        if (c != "ё"_w[0] && c != "Ё"_w[0]) c = fold(c);
    return out;
}

std::string Slashes(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A path that cannot be loaded gives nullopt, while an empty file gives an empty string, so the
// two stay distinct in comparisons.
std::optional<std::string> Loaded(const std::string& path)
{
    TMemoryStream stream;
    if (LoadFromPack(path, stream) != 0) return std::nullopt;
    // A successful load must leave the stream rewound, so that the caller reads from the first
    // byte.
    EXPECT_EQ(stream.Position(), 0);
    return std::string(stream.View());
}

TDynamicStringArray Listed()
{
    TDynamicStringArray list;
    ListPackFiles(list);
    return list;
}

// A manual on the disc drive: data root d:\manual\, run folder d:\manual\run\ holding the
// container, the base path set to the data root as the viewer sets it.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = MakeTestFolder("pack");
        m_dataDir = m_root + "/manual";
        m_runDir = m_dataDir + "/run";
        fs::create_directories(m_runDir);
        InitSharedPathsFrom(m_runDir);
        // The tests below spell their paths with this drive and folder, so a different mapping
        // stops the test here instead of causing misleading lookup failures later.
        ASSERT_EQ(ExeDir, "d:\\manual\\run\\");
        ASSERT_EQ(DataDir, "d:\\manual\\");
    }
    // The open container outlives the fixture object, so without this the next test would start
    // with the previous one's files.
    void TearDown() override { ClosePackFile(); }

    // The base path is set after opening because opening clears it. Each call overwrites the same
    // native file, so a test may open several containers in turn.
    void OpenBytes(const std::string& bytes)
    {
        WriteNativeFile(m_runDir + "/interface.dat", bytes);
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
    }
    void OpenTree(const RPackNode& root) { OpenBytes(WritePackImage(LayoutPack(root))); }
    // Takes an image that a test has put together or altered itself, which allows records that
    // LayoutPack would not produce from a tree.
    void OpenImage(const RPackImage& image) { OpenBytes(WritePackImage(image)); }

    std::string m_root;
    std::string m_dataDir;
    std::string m_runDir;
};

// The folder of the task: Cyrillic and mixed-case names, two folders deep, 1025 files in one
// folder, dot-named files and folders, an empty file and one that does not compress.
std::map<std::string, std::string> MakeManualFolder(const std::string& folder)
{
    // This map is also the expected content: it is returned so that the test can compare each
    // lookup with the bytes written to disk.
    std::map<std::string, std::string> files; // relative native path (UTF-8) -> bytes
    files["index.htm"] = Page("Index", 40);
    files["ReadMe.TXT"] = "Read me first.\r\n";
    files["Html/Глава Один/Раздел/Схема Двигателя.htm"] = Page("Схема", 30);
    files["Html/Глава Один/Раздел/pic.GIF"] = RandomBytes(3000, 7);
    files["Html/Глава Один/оглавление.HTM"] = Page("Оглавление", 5);
    files["Html/empty.css"] = "";
    files["Ёлка.htm"] = "capital yo";
    files["ёжик.htm"] = "small yo";
    files[".hidden.htm"] = "hidden";
    files[".svn/entries"] = "hidden folder";
    // The paragraph count runs from 0 to 6, so neighbouring files differ in size as well as in
    // title.
    for (int i = 0; i < 1025; ++i)
        files["Many/Page" + std::to_string(i) + ".htm"] = Page("P" + std::to_string(i), i % 7);
    for (const auto& [path, bytes] : files) WriteNativeFile(folder + "/" + path, bytes);
    return files;
}

std::string ToPackPath(const std::string& utf8RelativePath)
{
    // The conversion result is dereferenced unchecked, so the argument must consist of characters
    // that Windows-1251 has.
    std::string p = *Utf8ToCp1251(utf8RelativePath);
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

std::string Normalised(std::string s)
{
    PackNormalise(s);
    return s;
}

TEST_F(PackTest, FolderContainerAnswersEveryLookupInAnyCaseAndSlash)
{
    const std::string source = m_root + "/source";
    const auto files = MakeManualFolder(source);
    OpenBytes(BuildPackFromFolder(source));

    for (const auto& [native, bytes] : files) {
        SCOPED_TRACE(native);
        const std::string rel = ToPackPath(native);
        // The entry number found for the path as written is the reference. Comparing numbers below
        // shows that the other spellings reach the same record, not merely one with equal bytes.
        const int entry = FindPackFile(DataDir + rel);
        ASSERT_GE(entry, 0);
        // These mix absolute and relative paths, both letter cases, both slashes and one leading
        // separator. Yo is left alone in each, since folding it would name another file.
        const std::vector<std::string> spellings = {
            Slashes(FoldExceptYo(DataDir + rel, LocaleLower)),
            FoldExceptYo(DataDir + rel, LocaleUpper),
            Slashes(FoldExceptYo(rel, LocaleUpper)),
            "\\" + FoldExceptYo(rel, LocaleLower),
            "/" + Slashes(rel),
        };
        for (const auto& s : spellings) EXPECT_EQ(FindPackFile(s), entry) << Cp1251ToUtf8(s);
        EXPECT_EQ(Loaded(Slashes(FoldExceptYo(DataDir + rel, LocaleLower))), bytes);
    }

    // Yo is not folded: each yo name is found only with the letter as it was written.
    EXPECT_GE(FindPackFile("d:\\manual\\ЁЛКА.htm"_w), 0);
    EXPECT_EQ(FindPackFile("d:\\manual\\ёлка.htm"_w), -1);
    EXPECT_GE(FindPackFile("d:\\manual\\ёЖИК.htm"_w), 0);
    EXPECT_EQ(FindPackFile("d:\\manual\\ЁЖИК.htm"_w), -1);

    std::set<std::string> expected;
    // Testing the first character of the whole path is enough here because both dot names,
    // .hidden.htm and .svn, stand at the top level. They account for the two files missing from
    // the listing.
    for (const auto& [native, bytes] : files)
        if (native[0] != '.') expected.insert(Normalised(ToPackPath(native)));
    const TDynamicStringArray list = Listed();
    EXPECT_EQ(list.size(), files.size() - 2);
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()), expected);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const std::string& p) { return p.starts_with("MANY\\"); }),
              1025);

    std::set<std::string> walked;
    // Passing true makes the walk include dot-named files and the contents of dot-named folders,
    // which the listing leaves out.
    WalkPackFiles(true, [&](const std::string& path, int) { walked.insert(path); });
    EXPECT_EQ(walked.size(), files.size());
    EXPECT_TRUE(walked.count(".HIDDEN.HTM"));
    EXPECT_TRUE(walked.count(".SVN\\ENTRIES"));
}

TEST_F(PackTest, ListingIsDepthFirstInStoredOrderAndSkipsDotNames)
{
    OpenTree(Dir("", {
                         File("Z.HTM", "z"),
                         Dir("B", {File("2.HTM", "b2"), Dir(".GIT", {File("X", "x")}), File("1.HTM", "b1")}),
                         File(".HIDDEN", "h"),
                         Dir("A", {Dir("C", {File("D.HTM", "d")})}),
                         Dir("EMPTY", {}),
                         File("A.HTM", "a"),
                     }));
    // A directory is descended into at the place where its entry stands, so B's files come between
    // Z.HTM and A's. 2.HTM stays before 1.HTM because nothing is sorted. X has no dot of its own
    // but is hidden by its parent .GIT, and EMPTY contributes nothing.
    EXPECT_EQ(Listed(), (TDynamicStringArray{"Z.HTM", "B\\2.HTM", "B\\1.HTM", "A\\C\\D.HTM", "A.HTM"}));
    // Hidden names are still looked up.
    EXPECT_EQ(Loaded("b\\.git\\x"), "x");
    EXPECT_EQ(Loaded(".hidden"), "h");
}

TEST_F(PackTest, EmptyContainerAndNoContainerHoldNothing)
{
    EXPECT_EQ(FindPackFile("d:\\manual\\a.htm"), -1);
    EXPECT_TRUE(Listed().empty());
    // An empty root is a valid container: opening succeeds, and the answers are the same as with
    // no container open.
    OpenTree(Dir("", {}));
    EXPECT_EQ(FindPackFile("a.htm"), -1);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(PackEntryCount(), 0);
}

TEST_F(PackTest, FolderWriterIsDeterministicAndStoresNamesInByteOrder)
{
    const std::vector<std::string> names = {"b.htm", "Я.htm", "a_b.htm", "A.htm", "ж.htm", "ё.htm", "Ё.htm", "1.htm"};
    const std::string first = m_root + "/first";
    const std::string second = m_root + "/second";
    for (const auto& n : names) WriteNativeFile(first + "/" + n, n);
    // Creating the files in reverse may change the order in which the file system enumerates them;
    // the container must come out identical, byte for byte.
    for (auto it = names.rbegin(); it != names.rend(); ++it) WriteNativeFile(second + "/" + *it, *it);
    const std::string bytes = BuildPackFromFolder(first);
    EXPECT_EQ(BuildPackFromFolder(second), bytes);

    OpenBytes(bytes);
    // The order is that of the stored, folded names. In Windows-1251 the capital yo is 0xA8, the
    // small one 0xB8, Ж 0xC6 and Я 0xDF. Sorting the names as written would differ, since small ж
    // is 0xE6 and would land after Я.
    EXPECT_EQ(Listed(),
              (TDynamicStringArray{"1.HTM", "A.HTM", "A_B.HTM", "B.HTM", "Ё.HTM"_w, "ё.HTM"_w, "Ж.HTM"_w, "Я.HTM"_w}));
}

TEST_F(PackTest, FolderWriterCompressesOnlyWhatShrinks)
{
    const std::string source = m_root + "/source";
    WriteNativeFile(source + "/page.htm", Page("Compressible", 50));
    WriteNativeFile(source + "/noise.bin", RandomBytes(5000, 3));
    const std::string bytes = BuildPackFromFolder(source);
    // The directory block of zero-padded names always shrinks.
    EXPECT_NE(Get32(bytes, 0) ^ kPackDiffMask, 0u);
    OpenBytes(bytes);
    const auto page = PackEntryAt(FindPackFile("page.htm"));
    const auto noise = PackEntryAt(FindPackFile("noise.bin"));
    ASSERT_TRUE(page && noise);
    EXPECT_LT(page->PackedSize, page->Size);
    // Equal sizes are how a record shows that its file is stored uncompressed. Random bytes would
    // only grow under compression.
    EXPECT_EQ(noise->PackedSize, noise->Size);
    EXPECT_EQ(Loaded("noise.bin"), RandomBytes(5000, 3));
}

// One folder the writer must refuse. The error text has to contain the problem and the native path
// of each file in named, spelled as on disk.
struct RWriterErrorCase {
    const char* what;
    std::vector<std::string> files; // relative, UTF-8
    std::vector<std::string> named; // the files the error must name
    const char* problem;
};

TEST_F(PackTest, FolderWriterRefusesNamesItCannotStore)
{
    const std::string n63(63, 'n');
    const std::string n1024 = [] {
        std::string p;
        // Sixteen pieces of 61 characters with their slashes make 976, and the last 49 bring the
        // path to 1025, one over the limit. Each piece stays under 63 bytes, so only the total
        // length can be refused.
        for (int i = 0; i < 16; ++i) p += std::string(60, 'd') + "/";
        return p + std::string(49, 'f');
    }();
    std::string cyr64;
    for (int i = 0; i < 64; ++i) cyr64 += "ж";
    // The names that clash differ only in letter case, so these cases need a native file system
    // that keeps such names apart; elsewhere the second write would replace the first. In the
    // third case, x exists only as the folder that holds the file 1.
    const std::vector<RWriterErrorCase> cases = {
        {"latin letter case", {"sub/a.htm", "sub/A.HTM"}, {"sub/A.HTM", "sub/a.htm"}, "same stored name"},
        {"cyrillic letter case", {"Глава.htm", "глава.htm"}, {"Глава.htm", "глава.htm"}, "same stored name"},
        {"a file and a folder", {"x/1", "X"}, {"x", "X"}, "same stored name"},
        {"64 bytes", {n63 + "x"}, {n63 + "x"}, "over 63 bytes"},
        {"64 cyrillic letters", {cyr64}, {cyr64}, "over 63 bytes"},
        {"outside the code page", {"日本.htm"}, {"日本.htm"}, "Windows-1251"},
        {"path over the limit", {n1024}, {n1024}, "over 1024 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = MakeTestFolder("refused");
        for (const auto& f : c.files) WriteNativeFile(source + "/" + f, "x");
        try {
            BuildPackFromFolder(source);
            ADD_FAILURE() << "no error";
        } catch (const EPackWriteError& e) {
            EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.what();
            for (const auto& n : c.named)
                EXPECT_NE(std::string(e.what()).find(source + "/" + n), std::string::npos) << e.what();
        }
    }

    const std::string fifo = MakeTestFolder("fifo");
    // A pipe is neither a regular file nor a folder. It must be refused by its type, since an
    // ordinary open for reading would wait for a writer and hang the test.
    ASSERT_EQ(::mkfifo((fifo + "/pipe").c_str(), 0600), 0);
    EXPECT_THROW(BuildPackFromFolder(fifo), EPackWriteError);
    EXPECT_THROW(BuildPackFromFolder(m_root + "/missing"), EPackWriteError);
}

TEST_F(PackTest, FolderWriterTakesTheLongestNamesThatFit)
{
    const std::string source = m_root + "/source";
    std::string cyr63;
    // These 63 letters take 126 bytes in UTF-8 but 63 in Windows-1251, so the name fits only if
    // the limit counts stored bytes.
    for (int i = 0; i < 63; ++i) cyr63 += "ж";
    const std::string path1024 = [] {
        std::string p;
        // Here 16 times 61 plus 48 gives exactly 1024 characters, the longest path accepted.
        for (int i = 0; i < 16; ++i) p += std::string(60, 'd') + "/";
        return p + std::string(48, 'f');
    }();
    WriteNativeFile(source + "/" + std::string(63, 'n'), "latin");
    WriteNativeFile(source + "/" + cyr63, "cyrillic");
    WriteNativeFile(source + "/" + path1024, "deep");
    // The two yo names do not clash, because the letter is not folded and their stored bytes
    // therefore differ.
    WriteNativeFile(source + "/ё.htm", "small yo");
    WriteNativeFile(source + "/Ё.htm", "capital yo");
    OpenBytes(BuildPackFromFolder(source));
    EXPECT_EQ(Loaded(std::string(63, 'n')), "latin");
    EXPECT_EQ(Loaded(*Utf8ToCp1251(cyr63)), "cyrillic");
    EXPECT_EQ(Loaded(ToPackPath(path1024)), "deep");
    EXPECT_EQ(Loaded("ё.htm"_w), "small yo");
    EXPECT_EQ(Loaded("Ё.htm"_w), "capital yo");
}

// The container of the lookup table: HTML\A.HTM, a directory "C:" at the root, HTML\SUB\B.HTM.
RPackNode LookupTree()
{
    return Dir("", {
                       Dir("HTML", {File("A.HTM", "a"), Dir("SUB", {File("B.HTM", "b")})}),
                       Dir("C:", {File("X.HTM", "c")}),
                   });
}

// One path and its outcome. Each file in the tree has different bytes, so the content alone tells
// which one was reached.
struct RLookupCase {
    const char* path;
    const char* found; // the file's bytes, or nullptr when not found
};

TEST_F(PackTest, LookupFollowsThePathRules)
{
    OpenTree(LookupTree());
    const std::vector<RLookupCase> cases = {
        {"d:\\manual\\html\\a.htm", "a"},
        {"D:/MANUAL/HTML/A.HTM", "a"},
        {"d:/Manual\\Html/sub\\b.HTM", "b"},
        {"html\\a.htm", "a"},
        {"\\html\\a.htm", "a"},
        {"/html/a.htm", "a"},
        {"d:\\manual\\\\html\\a.htm", "a"}, // the base path ends in "\", then one leading "\" is skipped
        {"\\\\html\\a.htm", nullptr},
        {"html\\\\a.htm", nullptr},
        {"html\\a.htm\\", nullptr},
        {"html\\", nullptr},
        {"html", nullptr},
        {"", nullptr},
        {"\\", nullptr},
        {"html\\sub", nullptr},
        {"html\\.\\a.htm", nullptr},
        {"html\\sub\\..\\a.htm", nullptr},
        {"d:\\manual\\d:\\manual\\html\\a.htm", nullptr}, // the prefix goes once
        {"x\\d:\\manual\\html\\a.htm", nullptr},          // and only at the start
        {"e:\\manual\\html\\a.htm", nullptr},
        {"c:\\x.htm", "c"}, // outside the base path the drive is a piece like any other
        {"c:\\html\\a.htm", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto loaded = Loaded(c.path);
        if (c.found) {
            EXPECT_EQ(loaded, std::string(c.found));
        } else {
            EXPECT_FALSE(loaded);
            // Loading also fails for a file that is found but does not unpack, so the lookup is
            // checked separately to prove that the path itself matched nothing.
            EXPECT_EQ(FindPackFile(c.path), -1);
        }
    }
}

TEST_F(PackTest, BasePathIsAPlainBytePrefixAndOpeningClearsIt)
{
    OpenTree(LookupTree());
    // The base path is given with a forward slash and no separator at its end, and still matches
    // paths written with backslashes.
    SetPackBasePath("d:/manual");
    EXPECT_EQ(Loaded("d:\\manual\\html\\a.htm"), "a");
    // The prefix is cut without regard to piece boundaries: removing d:\manual from
    // d:\manualhtml\a.htm leaves html\a.htm, which exists. A caller who wants whole folders must
    // end the base path with a separator, as DataDir does.
    EXPECT_EQ(Loaded("d:\\manualhtml\\a.htm"), "a");
    SetPackBasePath("");
    EXPECT_EQ(Loaded("d:\\manual\\html\\a.htm"), std::nullopt);
    EXPECT_EQ(Loaded("html\\a.htm"), "a");

    SetPackBasePath(DataDir);
    // Reopening the same file drops the base path, so the absolute path stops matching while the
    // relative one still works.
    OpenPackFile(ExeDir + "interface.dat");
    EXPECT_EQ(FindPackFile("d:\\manual\\html\\a.htm"), -1);
    EXPECT_GE(FindPackFile("html\\a.htm"), 0);
}

TEST_F(PackTest, PathsOverTheLimitAreNotFound)
{
    // 16 directories of 60 letters and a file of 48: exactly 1024 characters.
    RPackNode node = File(std::string(48, 'F'), "deep");
    std::string path = std::string(48, 'f');
    // Tree and path are wrapped together from the inside out, so the last letter used names the
    // outermost directory. Each round adds 61 characters to the path, 976 in all on top of the 48.
    for (int i = 0; i < 16; ++i) {
        const std::string name(60, static_cast<char>('A' + i));
        node = Dir(name, {node});
        path = std::string(60, static_cast<char>('a' + i)) + "\\" + path;
    }
    OpenTree(Dir("", {node}));
    ASSERT_EQ(path.size(), kPackPathLimit);
    EXPECT_EQ(Loaded(path), "deep");
    // The length is checked on the path as passed in, before anything is cut off. One leading
    // separator makes 1025 and the ten characters of the base path make 1034, so both fail
    // although the remainder would fit.
    EXPECT_EQ(FindPackFile("\\" + path), -1);
    EXPECT_EQ(FindPackFile(DataDir + path), -1);
    EXPECT_EQ(Listed(), TDynamicStringArray{Normalised(path)});
}

TEST_F(PackTest, FirstEntryOfANameDecidesBetweenFileAndDirectory)
{
    struct RCase {
        const char* what;
        RPackNode root;
        const char* asFile;
        const char* underDir;
    };
    // The first entry with the name settles the matter. A later one of the other kind is not
    // tried, even when the path could only succeed through it.
    const std::vector<RCase> cases = {
        {"file first", Dir("", {File("A", "file"), Dir("A", {File("B", "inner")})}), "file", nullptr},
        {"directory first", Dir("", {Dir("A", {File("B", "inner")}), File("A", "file")}), nullptr, "inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenTree(c.root);
        EXPECT_EQ(Loaded("a"), c.asFile ? std::optional<std::string>(c.asFile) : std::nullopt);
        EXPECT_EQ(Loaded("a\\b"), c.underDir ? std::optional<std::string>(c.underDir) : std::nullopt);
    }
}

TEST_F(PackTest, FindPackEntryAndLoadPackEntryTakeOnlyWhatTheyAreMeantTo)
{
    // The entries are numbered 0, 1 and 2 in this order. Directory numbers are a separate series:
    // the root is 0 and D is 1.
    OpenTree(Dir("", {File("A", "a"), Dir("D", {}), File("A", "second")}));
    EXPECT_EQ(FindPackEntry("A", 0, kPackKindFile), 0);
    EXPECT_EQ(FindPackEntry("A", 0, kPackKindDir), -1);
    EXPECT_EQ(FindPackEntry("D", 0, kPackKindDir), 1);
    EXPECT_EQ(FindPackEntry("a", 0, kPackKindFile), -1); // the piece is compared as given
    EXPECT_EQ(FindPackEntry("A", 1, kPackKindFile), -1); // an empty directory
    // Directory 2 is one past the last, and -1 below it is before the first; both give "not found"
    // instead of reading outside the table.
    EXPECT_EQ(FindPackEntry("A", 2, kPackKindFile), -1);
    EXPECT_EQ(FindPackEntry("A", -1, kPackKindFile), -1);

    TMemoryStream stream;
    stream.Assign("kept");
    // These are the "not found" result, a directory, the number just past the last entry and one
    // far beyond. Since -1 is accepted and refused, a lookup result can be passed on without a
    // check.
    for (int entry : {-1, 1, 3, 1 << 30}) EXPECT_EQ(LoadPackEntry(entry, stream), -1) << entry;
    EXPECT_EQ(stream.View(), "kept");
    // A lookup by name stops at the first A, so this second one can be reached only by its number.
    EXPECT_EQ(LoadPackEntry(2, stream), 0);
    EXPECT_EQ(stream.View(), "second");
}

TEST_F(PackTest, EveryStorageFormReadsBack)
{
    const std::string page = Page("Stored", 20);
    for (auto dirMode : {TPackCompression::Never, TPackCompression::Auto, TPackCompression::StoredBlocks}) {
        for (auto fileMode : {TPackCompression::Never, TPackCompression::Auto, TPackCompression::StoredBlocks}) {
            // Both modes show up in a failure message as the two digits of one number, the
            // directory's first.
            SCOPED_TRACE(static_cast<int>(dirMode) * 10 + static_cast<int>(fileMode));
            RPackImage image = LayoutPack(Dir("", {File("PAGE.HTM", page), File("EMPTY", "")}), fileMode);
            image.directoryCompression = dirMode;
            const std::string bytes = WritePackImage(image);
            // The value is read as signed because the StoredBlocks form takes more room than its
            // contents and makes the difference negative. A reader must therefore treat any
            // nonzero value as packed, not just a positive one.
            const auto difference = static_cast<std::int32_t>(Get32(bytes, 0) ^ kPackDiffMask);
            if (dirMode == TPackCompression::Never) {
                EXPECT_EQ(difference, 0);
            } else if (dirMode == TPackCompression::Auto) {
                EXPECT_GT(difference, 0);
            } else {
                EXPECT_LT(difference, 0);
            }
            OpenBytes(bytes);
            EXPECT_EQ(Loaded("page.htm"), page);
            // An empty file must load as empty in each form, not count as missing.
            EXPECT_EQ(Loaded("empty"), "");
        }
    }
}

TEST_F(PackTest, ContainerCopyComesFirstAndTheDiskStandsBehindIt)
{
    WriteNativeFile(m_dataDir + "/html/both.htm", "disk copy");
    WriteNativeFile(m_dataDir + "/html/disk.htm", "disk only");
    // A folder and a pipe carry names that look like pages, to show that the fallback to disk
    // accepts only regular files.
    fs::create_directories(m_dataDir + "/html/folder.htm");
    ASSERT_EQ(::mkfifo((m_dataDir + "/html/fifo.htm").c_str(), 0600), 0);
    const std::string elsewhere = MakeTestFolder("elsewhere") + "/page.htm";
    WriteNativeFile(elsewhere, "outside");
    const std::string elsewhereWin = NativeToWin(elsewhere);
    ASSERT_EQ(elsewhereWin.substr(0, 3), "c:\\");
    // PAGE.HTM at the container's root shares its name with the file outside the data root. If the
    // lookup fell back to the bare file name, the wrong bytes would come out.
    OpenTree(Dir("", {Dir("HTML", {File("BOTH.HTM", "container copy"), File("PACKED.HTM", "packed only")}),
                      File("PAGE.HTM", "wrong")}));

    EXPECT_EQ(TComprStream("d:\\manual\\html\\both.htm", kFmOpenRead).View(), "container copy");
    EXPECT_EQ(TComprStream("d:\\manual\\html\\packed.htm", kFmOpenReadDenyWrite).View(), "packed only");
    // The file on disk is named in lower case, so the fallback has to ignore letter case just as
    // the container does.
    const TComprStream fromDisk("D:\\MANUAL\\HTML\\DISK.HTM", kFmOpenRead);
    EXPECT_EQ(fromDisk.View(), "disk only");
    EXPECT_EQ(fromDisk.Position(), 0);
    EXPECT_EQ(TComprStream(elsewhereWin, kFmOpenRead).View(), "outside");

    for (const char* missing :
         {"d:\\manual\\html\\none.htm", "d:\\manual\\html\\folder.htm", "d:\\manual\\html\\fifo.htm", "q:\\a.htm"}) {
        try {
            TComprStream s(missing, kFmOpenRead);
            ADD_FAILURE() << missing;
        } catch (const EFOpenError& e) {
            // The message is exactly the path that was requested, with nothing added.
            EXPECT_STREQ(e.what(), missing);
        }
    }

    EXPECT_TRUE(PackFileExists("d:\\manual\\html\\both.htm"));
    EXPECT_TRUE(PackFileExists("d:\\manual\\html\\disk.htm"));
    EXPECT_TRUE(PackFileExists("d:/manual/html/packed.htm"));
    EXPECT_FALSE(PackFileExists("d:\\manual\\html\\none.htm"));
    EXPECT_FALSE(PackFileExists("d:\\manual\\html\\folder.htm"));
    EXPECT_FALSE(PackFileExists("d:\\manual\\html"));

    // With the container closed, the same path yields the disk copy, and the file that existed
    // only in the container is gone.
    ClosePackFile();
    EXPECT_EQ(TComprStream("d:\\manual\\html\\both.htm", kFmOpenRead).View(), "disk copy");
    EXPECT_FALSE(PackFileExists("d:\\manual\\html\\packed.htm"));
}

TEST_F(PackTest, OpeningAnotherContainerReleasesTheFirst)
{
    OpenTree(Dir("", {File("FIRST", "1")}));
    OpenTree(Dir("", {File("SECOND", "2")}));
    // The first container's names must not linger beside the second's, although both were opened
    // from the same file path.
    EXPECT_EQ(Loaded("first"), std::nullopt);
    EXPECT_EQ(Loaded("second"), "2");
    EXPECT_EQ(Listed(), TDynamicStringArray{"SECOND"});
}

TEST_F(PackTest, MissingContainerRaisesFileOpenError)
{
    fs::create_directories(m_runDir + "/folder.dat");
    ASSERT_EQ(::mkfifo((m_runDir + "/fifo.dat").c_str(), 0600), 0);
    // The four cases are an absent file, a folder, a pipe and a drive with no mapping. They raise
    // the file-open error, which keeps them apart from a container that opens but is damaged.
    for (const std::string& name :
         {ExeDir + "none.dat", ExeDir + "folder.dat", ExeDir + "fifo.dat", std::string("q:\\interface.dat")}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(OpenPackFile(name), EFOpenError);
    }
}

TEST_F(PackTest, DirectoryThatLeadsBackIntoItselfEndsTheWalk)
{
    // Root: LOOP -> root, F; a chain of directories whose two entries each lead to the next one,
    // so a walk that entered a directory once per entry would take 2^40 steps.
    RPackImage image;
    image.dirs.push_back({0, 3});
    image.entries.push_back(MakePackEntry("LOOP", kPackKindDir, 0, 0, 0));
    image.entries.push_back(AddPackFile(image, "F", "f"));
    image.entries.push_back(MakePackEntry("CHAIN", kPackKindDir, 1, 0, 0));
    const int depth = 40;
    for (int i = 0; i < depth; ++i) {
        const auto first = static_cast<std::int32_t>(image.entries.size());
        // This directory will itself take number dirs.size(), so the next one is a number further.
        // In the first round the root alone exists: the new directory is 1, which CHAIN points to,
        // and its entries lead to 2.
        const auto next = static_cast<std::int32_t>(image.dirs.size() + 1);
        if (i + 1 < depth) {
            image.dirs.push_back({first, 2});
            image.entries.push_back(MakePackEntry("A", kPackKindDir, next, 0, 0));
            image.entries.push_back(MakePackEntry("B", kPackKindDir, next, 0, 0));
        } else {
            image.dirs.push_back({first, 1});
            image.entries.push_back(AddPackFile(image, "END", "end"));
        }
    }
    OpenImage(image);
    std::string chain = "CHAIN\\";
    for (int i = 0; i + 1 < depth; ++i) chain += "A\\";
    // The walk enters a directory once, by the first entry that reaches it. LOOP adds nothing
    // because the root is already entered, and END appears only under the path of A pieces, not
    // under the paths through B.
    EXPECT_EQ(Listed(), (TDynamicStringArray{"F", chain + "END"}));
    // A lookup has no such memory and follows the loop as often as the path asks, bounded by the
    // path limit.
    EXPECT_EQ(Loaded("loop\\loop\\loop\\f"), "f");
    std::string around;
    while (around.size() + 5 <= kPackPathLimit - 1) around += "LOOP\\";
    // The loop above stops at 204 rounds, or 1020 characters, so adding F gives 1021 and fits. One
    // more round gives 1026, which is over 1024.
    EXPECT_EQ(Loaded(around + "F"), "f");
    EXPECT_EQ(Loaded(around + "LOOP\\F"), std::nullopt);
    std::string otherWay = "CHAIN\\";
    for (int i = 0; i + 1 < depth; ++i) otherWay += "B\\";
    EXPECT_EQ(Loaded(otherWay + "END"), "end");
}

// Root HTML -> directory 1 holding A.HTM (compressed) and OK.HTM (stored, last in the data area).
RPackImage DamageBase(TPackCompression directory)
{
    // The damage cases rely on this numbering: entry 0 is HTML, 1 is A.HTM and 2 is OK.HTM, with
    // directory 0 as the root and 1 as HTML. A directory entry keeps its directory's number in
    // Offset.
    RPackImage image =
        LayoutPack(Dir("", {Dir("HTML", {File("A.HTM", Page("Damaged", 40)), File("OK.HTM", "sound")})}));
    image.directoryCompression = directory;
    return image;
}

// XOR undoes itself, so the same mask hides a value and brings it back.
std::uint32_t Masked(std::uint32_t value, std::uint32_t mask) { return value ^ mask; }

// damageImage changes records before the image is written, so the header and block still agree
// with each other; damageBytes changes the finished file. Either may be empty, and calling an
// empty std::function throws, so a loop must test it first or use cases that supply it.
struct RDamageCase {
    const char* what;
    TPackCompression directory;
    std::function<void(RPackImage&)> damageImage;
    std::function<void(std::string&)> damageBytes;
};

// Offsets in a container whose directory block is stored uncompressed.
constexpr std::size_t kDirCountAt = kPackHeaderSize;
// An uncompressed directory block begins with two 32-bit counts, directories and then entries.
// Under compression they have no fixed place, which is why the cases that overwrite them ask for
// Never.
constexpr std::size_t kEntryCountAt = kPackHeaderSize + 4;

TEST_F(PackTest, DamagedHeaderOrDirectoryMakesOpeningFail)
{
    using C = TPackCompression;
    // Unmasks both header words, lets the case compute a new difference from them and masks the
    // result again. The function is captured by copy because the returned lambda outlives this
    // call.
    auto difference = [](std::function<std::uint32_t(std::uint32_t diff, std::uint32_t stored)> f) {
        return [f](std::string& b) {
            const std::uint32_t diff = Get32(b, 0) ^ kPackDiffMask;
            const std::uint32_t stored = Get32(b, 4) ^ kPackSizeMask;
            Put32(b, 0, Masked(f(diff, stored), kPackDiffMask));
        };
    };
    auto word = [](std::size_t at, std::uint32_t v) { return [=](std::string& b) { Put32(b, at, v); }; };
    // The sound image has two directories and three entries, so a root or directory number of 2 is
    // the first invalid one. Directory 1 starts at entry 1, so a count of 3 would end at 4, past
    // the third record. Two values of 0x7FFFFFFF added in 32 bits wrap to -2, which would slip
    // under a plain upper-bound test.
    const std::vector<RDamageCase> cases = {
        {"empty file", C::Auto, {}, [](std::string& b) { b.clear(); }},
        {"half a header", C::Auto, {}, [](std::string& b) { b.resize(4); }},
        {"seven bytes", C::Auto, {}, [](std::string& b) { b.resize(7); }},
        {"header only", C::Auto, {}, [](std::string& b) { b.resize(8); }},
        {"cut inside the block", C::Auto, {}, [](std::string& b) { b.resize(20); }},
        {"block past the end", C::Auto, {},
         [](std::string& b) { Put32(b, 4, Masked(static_cast<std::uint32_t>(b.size()), kPackSizeMask)); }},
        {"huge stored size", C::Auto, {}, word(4, Masked(0xFFFFFFF0u, kPackSizeMask))},
        {"block does not inflate", C::Auto, {},
         [](std::string& b) {
             // The range starts beyond the 8-byte file header and the first bytes of the block, so
             // the compressed data is hit while both sizes stay right. XOR with a nonzero value
             // changes every byte touched.
             for (std::size_t i = 12; i < 40; ++i) b[i] = static_cast<char>(b[i] ^ 0x5A);
         }},
        {"block unpacks short of its size", C::Auto, {}, difference([](auto d, auto) { return d + 1; })},
        {"block unpacks past its size", C::Auto, {}, difference([](auto d, auto) { return d - 1; })},
        {"absurd unpacked size", C::Auto, {}, difference([](auto, auto) { return 0x7FFFFFF0u; })},
        {"sizes that sum to nothing", C::Auto, {}, difference([](auto, auto stored) { return 0u - stored; })},
        {"raw block too short for its header", C::Never, {}, word(4, Masked(8, kPackSizeMask))},
        {"directory count past the block", C::Never, {}, word(kDirCountAt, 1000)},
        {"negative directory count", C::Never, {}, word(kDirCountAt, 0xFFFFFFFFu)},
        {"entry count past the block", C::Never, {}, word(kEntryCountAt, 4)},
        {"huge entry count", C::Never, {}, word(kEntryCountAt, 0x40000000u)},
        {"negative entry count", C::Never, {}, word(kEntryCountAt, 0x80000000u)},
        {"root out of range", C::Auto, [](RPackImage& i) { i.rootDir = 2; }, {}},
        {"negative root", C::Auto, [](RPackImage& i) { i.rootDir = -1; }, {}},
        {"directory entries past the records", C::Auto, [](RPackImage& i) { i.dirs[1].Count = 3; }, {}},
        {"negative first entry", C::Auto, [](RPackImage& i) { i.dirs[1].FirstEntry = -1; }, {}},
        {"negative entry count of a directory", C::Auto, [](RPackImage& i) { i.dirs[1].Count = -1; }, {}},
        {"entries that overflow", C::Auto, [](RPackImage& i) { i.dirs[1] = {0x7FFFFFFF, 0x7FFFFFFF}; }, {}},
        {"directory index out of range", C::Auto, [](RPackImage& i) { i.entries[0].Offset = 2; }, {}},
        {"negative directory index", C::Auto, [](RPackImage& i) { i.entries[0].Offset = -1; }, {}},
        {"file offset past the end", C::Auto,
         [](RPackImage& i) { i.entries[2].Offset = static_cast<std::int32_t>(i.data.size()); }, {}},
        {"file size past the end", C::Auto, [](RPackImage& i) { i.entries[2].PackedSize += 1; }, {}},
        {"huge file offset", C::Auto, [](RPackImage& i) { i.entries[1].Offset = 0x7FFFFFFF; }, {}},
        {"negative file offset", C::Auto, [](RPackImage& i) { i.entries[1].Offset = -1; }, {}},
        {"negative stored size", C::Auto, [](RPackImage& i) { i.entries[1].PackedSize = -5; }, {}},
        {"negative unpacked size", C::Auto, [](RPackImage& i) { i.entries[1].Size = -5; }, {}},
        {"data area cut short", C::Auto, {}, [](std::string& b) { b.pop_back(); }},
    };
    const std::string sound = WritePackImage(DamageBase(C::Auto));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A sound container is opened before each damaged one, so that the checks after the
        // failure can show that it was dropped too and does not stay in use.
        OpenBytes(sound);
        ASSERT_EQ(Loaded("html\\ok.htm"), "sound");
        RPackImage image = DamageBase(c.directory);
        if (c.damageImage) c.damageImage(image);
        std::string bytes = WritePackImage(image);
        if (c.damageBytes) c.damageBytes(bytes);
        // The file is written without OpenBytes so that the open call stands alone inside the try
        // block.
        WriteNativeFile(m_runDir + "/interface.dat", bytes);
        try {
            OpenPackFile(ExeDir + "interface.dat");
            ADD_FAILURE() << "opened";
        } catch (const EPackError& e) {
            EXPECT_STRNE(e.what(), "");
        }
        // Nothing of the container opened before, nor of the damaged one, is left.
        EXPECT_EQ(FindPackFile("html\\ok.htm"), -1);
        EXPECT_TRUE(Listed().empty());
        EXPECT_EQ(PackEntryCount(), 0);
    }
}

TEST_F(PackTest, FileThatDoesNotUnpackAsRecordedIsNotHeld)
{
    // In these cases the records stay within the file, so opening succeeds and the damage shows
    // only when the entry is unpacked. The last case points A.HTM at the five raw bytes of OK.HTM
    // while keeping its own larger size.
    const std::vector<RDamageCase> cases = {
        {"stream damaged", TPackCompression::Auto,
         [](RPackImage& i) {
             // Offset counts from the start of the data area. This changes 20 bytes, starting ten
             // bytes into A.HTM's stream and so past the zlib header.
             for (int k = 10; k < 30; ++k) i.data[i.entries[1].Offset + k] ^= 0x33;
         },
         {}},
        {"unpacks to less than recorded", TPackCompression::Auto, [](RPackImage& i) { i.entries[1].Size += 1; }, {}},
        {"unpacks to more than recorded", TPackCompression::Auto, [](RPackImage& i) { i.entries[1].Size -= 1; }, {}},
        {"absurd unpacked size", TPackCompression::Auto, [](RPackImage& i) { i.entries[1].Size = 0x7FFFFFFF; }, {}},
        {"stream cut before its end", TPackCompression::Auto, [](RPackImage& i) { i.entries[1].PackedSize -= 4; },
         {}},
        {"not a zlib stream at all", TPackCompression::Auto,
         [](RPackImage& i) { i.entries[1].Offset = i.entries[2].Offset; i.entries[1].PackedSize = 5; }, {}},
    };
    const std::string diskCopy = m_dataDir + "/html/a.htm";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RPackImage image = DamageBase(c.directory);
        // The file has to be compressed for these cases to mean anything: with equal sizes it
        // would be copied out raw and no unpacking would take place.
        ASSERT_LT(image.entries[1].PackedSize, image.entries[1].Size);
        c.damageImage(image);
        OpenImage(image);
        TMemoryStream stream;
        stream.Assign("kept");
        EXPECT_EQ(LoadPackEntry(FindPackFile("html\\a.htm"), stream), -1);
        // A failed load must leave the caller's stream as it was, with no partly unpacked bytes.
        EXPECT_EQ(stream.View(), "kept");
        EXPECT_EQ(LoadFromPack("html\\a.htm", stream), -1);
        // The damage is confined to one entry; its neighbour still loads from the same open
        // container.
        EXPECT_EQ(Loaded("html\\ok.htm"), "sound");

        // The copy written at the end of the previous round must go first, or the next line would
        // find it and not throw. In the first round there is nothing to remove, which is not an
        // error.
        fs::remove(diskCopy);
        EXPECT_THROW(TComprStream("d:\\manual\\html\\a.htm", kFmOpenRead), EFOpenError);
        // An entry that cannot be unpacked counts as not held, so the same path now falls through
        // to the disk.
        WriteNativeFile(diskCopy, "disk copy");
        EXPECT_EQ(TComprStream("d:\\manual\\html\\a.htm", kFmOpenRead).View(), "disk copy");
    }
}

} // namespace
