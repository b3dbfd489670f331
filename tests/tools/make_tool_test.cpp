// manual-tool make: the page conversion, the content trees, the parallel packing, and the command
// run as a user runs it on a generated source folder.

#include "authoring/contents_tree.h"
#include "authoring/pack_writer.h"
#include "authoring/page_convert.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"
#include "make_fixture.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives the windows-1251 bytes of a UTF-8 literal. The result of the conversion is dereferenced
// directly, so pass only text that the code page can hold.
std::string W(const std::string& utf8) { return *Utf8ToCp1251(utf8); }

// The entries of a tree, as "depth|page|caption" in UTF-8, for readable failures.
std::vector<std::string> Shown(const std::vector<RTreeEntry>& entries)
{
    std::vector<std::string> out;
    // Depth, page and caption are joined into one string so that a single vector comparison checks
    // nesting, order and links together.
    for (const RTreeEntry& e : entries)
        out.push_back(std::to_string(e.depth) + "|" + Cp1251ToUtf8(e.page) + "|" + Cp1251ToUtf8(e.caption));
    return out;
}

// Every file below a folder with its bytes, by path.
std::map<std::string, std::string> Files(const std::string& dir)
{
    std::map<std::string, std::string> files;
    // is_regular_file() follows links, so links to files are excluded by the second check. Empty
    // folders leave no trace in the map; a test that cares about them has to look for them itself.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink())
            files[fs::relative(e.path(), dir).generic_string()] = ReadNativeFile(e.path().string());
    return files;
}

// The viewer's own form of a native path, with the shared paths set from its folder.
std::string Win(const std::string& native)
{
    // The shared paths are set before the conversion, which relies on them. They stay set to this
    // folder afterwards, so callers hand the result straight to the call that opens the file.
    const std::string folder = fs::path(native).parent_path().string();
    InitSharedPathsFrom(folder, folder);
    return NativeToWin(native);
}

// Reads one member of a bundle and decodes it into lines, returned in UTF-8. If nothing is read,
// decoding is skipped and the list stays empty, so the comparison in the calling test fails. Blank
// lines are dropped, but leading tabs are kept, since they carry the depth of a tree entry.
std::vector<std::string> DecodedMember(const std::string& bundle, const std::string& name)
{
    TReadBin bin;
    bin.Open(Win(bundle));
    std::string buffer;
    const int size = bin.ReadToBuffer(name, buffer);
    TDynamicStringArray lines;
    if (size > 0) DecodeCfs(buffer, size, lines, false);
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!line.empty()) out.push_back(Cp1251ToUtf8(line));
    return out;
}

} // namespace

TEST(MakePageConvert, CharsetsDeclarationsAndCharacterReferences)
{
    struct RCase {
        const char* name;
        std::string page;     // as the author wrote it
        bool ok;
        std::string expected; // UTF-8 of the Windows-1251 result, or a piece of the problem
    };
    // A declared charset is replaced in place, leaving the quotes and letter case around it as
    // they were. Characters outside windows-1251 become decimal references, such as U+263A as
    // 9786, while the euro sign has a byte of its own and stays. In the "not UTF-8" case the byte
    // D0 opens a two-byte sequence, but E5 cannot continue one. C0 80 is a two-byte spelling of
    // U+0000, which UTF-8 forbids.
    const RCase cases[] = {
        {"meta charset", "<html><head><meta charset=\"utf-8\"><title>Щётка</title></head></html>", true,
         "<html><head><meta charset=\"windows-1251\"><title>Щётка</title></head></html>"},
        {"http-equiv", "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">Ж</head>", true,
         "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">Ж</head>"},
        {"none declared: UTF-8, a declaration added in the head", "<html><head ><title>Ось</title></head></html>", true,
         "<html><head ><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>Ось"
         "</title></head></html>"},
        {"no head: the declaration opens the page", "<p>Ось</p>", true,
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><p>Ось</p>"},
        {"outside the code page", "<meta charset=utf-8>€ ☺ 漢 😀", true,
         "<meta charset=windows-1251>€ &#9786; &#28450; &#128512;"},
        {"koi8-r", "<meta charset=\"koi8-r\">\xF4\xCF\xD2\xCD\xCF\xDA", true, "<meta charset=\"windows-1251\">Тормоз"},
        {"windows-1251 as it is", "<meta charset='windows-1251'>\xD0\xE5\xEC\xED\xE8", true,
         "<meta charset='windows-1251'>Ремни"},
        {"byte order mark", "\xEF\xBB\xBF<p>Ось</p>", true,
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><p>Ось</p>"},
        {"not UTF-8", "<html><body>\xD0\xE5\xEC</body></html>", false, "is not valid utf-8"},
        {"overlong UTF-8", "<meta charset=utf-8>\xC0\x80", false, "is not valid utf-8"},
        {"unknown charset", "<meta charset=\"x-klingon\">", false, "x-klingon"},
    };
    for (const RCase& c : cases) {
        const RConvertedPage page = ConvertPageToCp1251(c.page);
        EXPECT_EQ(page.ok, c.ok) << c.name;
        // A converted page is compared whole; for a refused one it is enough that the problem text
        // contains the expected piece.
        if (c.ok) EXPECT_EQ(Cp1251ToUtf8(page.bytes), c.expected) << c.name;
        else EXPECT_NE(page.problem.find(c.expected), std::string::npos) << c.name << ": " << page.problem;
    }
}

TEST(MakeContents, NestedListsGiveTheDepthsAndLinksResolveAgainstThePagesFolder)
{
    // The lists mix ul, ol and dl, and each level of nesting adds one to the depth. Links outside
    // a list or inside a comment are ignored. From "часть/", "../top.htm#x" resolves to
    // "top.htm#x" and keeps its anchor, while "../../up.htm" would leave the source folder and is
    // dropped, as are bare anchors, mail and web addresses. A semicolon in a caption becomes a
    // comma because the tree file puts a semicolon between page and caption.
    const std::string html = W(
        "<p><a href=\"outside.htm\">Вне списка</a></p><!-- <ul><li><a href=\"c.htm\">Комментарий</a></li></ul> -->"
        "<UL><LI><A HREF=\"a.htm\">Первый</A>"
        "<ol><li><a href='../top.htm#x'>Выше &amp; дальше</a><dl><dd><a href=sub/b%20c.htm>Третий\n  уровень</a></dd>"
        "</dl></li><li><a href=\"#here\">Здесь</a> <a href=\"mailto:a@b\">Почта</a>"
        "<a href=\"http://x.org/y.htm\">Сайт</a><a href=\"../../up.htm\">Наружу</a></li></ol></li>"
        "<li><a href=\"d.htm\">Раздел; второй</a></li></UL>");
    EXPECT_EQ(Shown(TreeFromLists(html, W("часть/"))),
              (std::vector<std::string>{"0|часть/a.htm|Первый", "1|top.htm#x|Выше & дальше",
                                        "2|часть/sub/b c.htm|Третий уровень", "0|часть/d.htm|Раздел, второй"}));
}

TEST(MakeContents, SitemapObjectsInNestedLists)
{
    // Name and Local may come in either order, and the list items have no closing tags, so depth
    // has to come from the UL elements. The properties object and the item without a Local value
    // give no entry.
    const std::string hhc =
        "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Engine\">"
        "<param name=\"Local\" value=\"engine\\index.htm\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Local\" value=\"engine\\pistons.htm#p\">"
        "<param name=\"Name\" value=\"Pistons\"></OBJECT></UL>"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"No page\"></OBJECT></UL></BODY></HTML>";
    EXPECT_EQ(Shown(TreeFromSitemap(hhc, "")),
              (std::vector<std::string>{"0|engine/index.htm|Engine", "1|engine/pistons.htm#p|Pistons"}));
}

TEST(MakeContents, FoldersTitlesAndTheAlphabeticalTree)
{
    const std::vector<RTitledPage> pages = {
        {"b/z.htm", W("Ёлка")},  {"b/index.htm", W("Раздел Б")}, {"a.htm", W("ель")},
        {"c/d/e.htm", ""},       {"b/a.htm", W("Ежи")},          {"f.htm", W("Жук")},
    };
    // Pages of a folder come before its subfolders. Folder b has an index page, which becomes the
    // folder's own entry with its title and is not repeated below it. Folders c and d have none,
    // so each takes its folder name as caption and links to the first page below it, c/d/e.htm.
    // That page has no title and shows its file name.
    EXPECT_EQ(Shown(TreeFromFolders(pages)),
              (std::vector<std::string>{"0|a.htm|ель", "0|f.htm|Жук", "0|b/index.htm|Раздел Б", "1|b/a.htm|Ежи",
                                        "1|b/z.htm|Ёлка", "0|c/d/e.htm|c", "1|c/d/e.htm|d", "2|c/d/e.htm|e.htm"}));
    // Letter case aside, ё right after е.
    EXPECT_EQ(Shown(AlphabeticalTree(pages)),
              (std::vector<std::string>{"0|c/d/e.htm|e.htm", "0|b/a.htm|Ежи", "0|a.htm|ель", "0|b/z.htm|Ёлка",
                                        "0|f.htm|Жук", "0|b/index.htm|Раздел Б"}));
    // Depth becomes leading tabs, and the jump from 0 to 2 is written as given. A semicolon or
    // line break inside a caption would break the line format, so they turn into a comma and a
    // blank.
    EXPECT_EQ(TreeLines({{0, "a/b.htm#x", "Cap;tion"}, {2, "c.htm", "Line\rbreak"}}),
              (std::vector<std::string>{"html\\a\\b.htm#x;Cap,tion", "\t\thtml\\c.htm;Line break"}));
}

TEST(MakePack, ParallelPackingGivesTheBytesOfTheSequentialOne)
{
    RPackNode root;
    root.isDir = true;
    for (int d = 0; d < 4; ++d) {
        RPackNode dir;
        dir.isDir = true;
        dir.name = "DIR" + std::to_string(d);
        for (int f = 0; f < 40; ++f) {
            RPackNode file;
            file.name = "F" + std::to_string(f) + ".HTM";
            // The number at the end makes the contents of each of these files unique, so bytes
            // stored under the wrong name cannot go unnoticed. Sizes jump about: file 30 has a run
            // of 2910 letters and file 31 one of 7, so threads finish out of order.
            file.bytes = std::string(static_cast<std::size_t>(f * 97 % 3000), static_cast<char>('a' + f % 7)) +
                         std::to_string(d * 1000 + f);
            dir.children.push_back(std::move(file));
        }
        root.children.push_back(std::move(dir));
        RPackNode loose;
        loose.name = "LOOSE" + std::to_string(d);
        loose.bytes = "short";
        root.children.push_back(std::move(loose));
    }
    const std::string sequential = WritePackImage(LayoutPack(root));
    // The tree holds 164 files, so 500 threads are more than there is work for; 0 must be accepted
    // as well.
    for (const unsigned threads : {0u, 1u, 3u, 16u, 500u})
        EXPECT_EQ(WritePackImage(LayoutPackParallel(root, threads)), sequential) << threads << " threads";
    // Any level gives the same bytes whatever the threads, and a container that reads back.
    const std::string fast = WritePackImage(LayoutPackParallel(root, 1, TPackCompression::Auto, 1));
    EXPECT_EQ(WritePackImage(LayoutPackParallel(root, 7, TPackCompression::Auto, 1)), fast);
    const std::string path = MakeTestFolder("pack-level") + "/fast.dat";
    WriteNativeFile(path, fast);
    OpenPackFile(Win(path));
    TMemoryStream stream;
    ASSERT_EQ(LoadFromPack("DIR2\\F39.HTM", stream), 0);
    // Folders and loose files alternate below the root, so DIR2 is child 4. Its file 39 has 39 *
    // 97 % 3000 = 783 letters and the four digits "2039", 787 bytes in all.
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(root.children[4].children[39].bytes.size()));
    // The container is opened without a handle and stays open between calls, so it is closed here
    // before another test opens its own.
    ClosePackFile();
}

// The container WritePackFile writes of a tree into a new file of a folder.
std::string Streamed(const RPackNode& root, const std::string& folder, const RPackWriteOptions& options)
{
    const std::string path = folder + "/streamed.dat";
    // The file is truncated on each call, so one folder serves many runs without bytes of a longer
    // earlier container remaining at the end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    try {
        WritePackFile(root, fd, path, options);
    } catch (...) {
        ::close(fd);
        // The descriptor belongs to this helper and is closed on both ways out. The error goes on
        // to the caller, and the partly written file stays in the folder.
        throw;
    }
    ::close(fd);
    return ReadNativeFile(path);
}

TEST(MakePack, StreamedPackingGivesTheBytesOfTheInMemoryOneWhateverTheWindow)
{
    // Files read from disk (pictures that do not compress, text that does, empty ones, some far
    // over a quarter of the small windows) and files held in memory, in two folders.
    const std::string source = MakeTestFolder("stream-source");
    // The fixed seed gives the same contents on each run, so a failure can be repeated.
    std::mt19937 random(7);
    RPackNode root;
    root.isDir = true;
    for (int d = 0; d < 2; ++d) {
        RPackNode dir;
        dir.isDir = true;
        dir.name = "DIR" + std::to_string(d);
        for (int f = 0; f < 12; ++f) {
            // Sizes run from 0 for file 0 up to 54000 for file 6; the remainder brings file 7 down
            // from 73500 to 3500, so large and small files are mixed in the stored order.
            std::string bytes(static_cast<std::size_t>(f * f * 1500 % 70000), '\0');
            // Every third file gets random bytes, which do not shrink; the others use five
            // characters and compress well.
            for (char& c : bytes) c = f % 3 == 0 ? static_cast<char>(random()) : "ab c\n"[random() % 5];
            RPackNode file;
            file.name = "F" + std::to_string(f) + (f % 3 == 0 ? ".JPG" : ".HTM");
            // Files 1, 5 and 9 stay in memory. File 9 is one of the random ones, so both kinds of
            // content occur in memory as well as on disk.
            if (f % 4 == 1) {
                file.bytes = bytes;
            } else {
                file.source = source + "/" + dir.name + file.name;
                WriteNativeFile(file.source, bytes);
            }
            dir.children.push_back(std::move(file));
        }
        root.children.push_back(std::move(dir));
    }
    const std::string folder = MakeTestFolder("stream-out");
    using C = TPackCompression;
    for (const C files : {C::Auto, C::Never, C::Always, C::StoredBlocks}) {
        for (const C directory : {C::Auto, C::Never}) {
            RPackImage image = LayoutPack(root, files);
            image.directoryCompression = directory;
            // The in-memory writer gives the reference, made once for each pair of compression
            // choices and compared with all the thread and window settings below.
            const std::string expected = WritePackImage(image);
            struct RCase {
                unsigned threads;
                std::size_t window;
            };
            // Windows of 1 and 1000 bytes are smaller than any file that is not empty, the
            // smallest having 1500 bytes, so a file larger than the window must still get through.
            // 40000 bytes hold some files but not the largest, and 64 MiB hold the whole tree.
            for (const RCase c : {RCase{1, 1}, RCase{3, 1000}, RCase{0, 40000}, RCase{5, std::size_t{64} << 20}}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(files)) + "/" + std::to_string(static_cast<int>(directory)) +
                             ": " + std::to_string(c.threads) + " threads, window " + std::to_string(c.window));
                // The level 9 here has to agree with the one LayoutPack uses by default, or the
                // bytes could not match the reference.
                EXPECT_EQ(Streamed(root, folder, {directory, files, 9, c.threads, c.window}), expected);
            }
        }
    }
    // Another level gives the bytes of that level in memory.
    EXPECT_EQ(Streamed(root, folder, {C::Auto, C::Auto, 1, 2, 5000}),
              WritePackImage(LayoutPackParallel(root, 1, C::Auto, 1)));
}

TEST(MakePack, AFileThatCannotBeReadStopsTheWritingAndIsNamed)
{
    const std::string folder = MakeTestFolder("stream-fail");
    RPackNode root;
    root.isDir = true;
    for (int f = 0; f < 30; ++f) {
        RPackNode file;
        // Starting at 100 keeps all names the same length, so sorting by name gives the order of
        // creation, and child 17 precedes child 23 in the stored order.
        file.name = "F" + std::to_string(100 + f);
        file.source = folder + "/" + file.name;
        WriteNativeFile(file.source, std::string(static_cast<std::size_t>(3000 + f), 'x'));
        root.children.push_back(std::move(file));
    }
    const std::string missing = root.children[17].source;
    fs::remove(missing);
    // A second unreadable file further on: a folder stands where the file was. With four threads
    // it may be met before the missing one, yet the error must name the missing one.
    const std::string inFolder = root.children[23].source;
    fs::remove(inFolder);
    fs::create_directory(inFolder);
    const std::set<std::string> before = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }();
    // The files have 90435 bytes together. The windows hold less than one file, about three, and
    // all of them, so the second bad file may or may not be under way when the first fails.
    for (const std::size_t window : {std::size_t{1}, std::size_t{10000}, std::size_t{1} << 26}) {
        SCOPED_TRACE(window);
        try {
            Streamed(root, folder, {TPackCompression::Auto, TPackCompression::Auto, 9, 4, window});
            // Returning without an exception is itself a failure, since the catch block holds the
            // checks.
            ADD_FAILURE() << "no error";
        } catch (const EPackWriteError& e) {
            EXPECT_EQ(e.File(), missing); // the first in the stored order, whichever thread read it
            EXPECT_NE(e.Problem().find("cannot be read"), std::string::npos) << e.what();
        }
    }
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(folder)) after.insert(e.path().filename().string());
    // The output file is expected to remain, because the caller of WritePackFile created it.
    // Anything else that is new in the folder would be a leftover of the writer.
    after.erase("streamed.dat");
    EXPECT_EQ(after, before);
}

// Gives each test a fresh source folder written by WriteMakeFixture and a base folder to put
// manuals in. The source is recorded before the test and compared after it, so every test also
// checks that the tool leaves its input alone. A test that adds files to the source must record it
// again, or TearDown reports its own files as a change.
class MakeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = MakeTestFolder("make");
        src = base + "/source";
        fixture = WriteMakeFixture(src);
        srcBefore = Files(src);
    }
    void TearDown() override { EXPECT_EQ(Files(src), srcBefore) << "the source folder changed"; }

    // Runs the command on the fixture with its contents page named. Extra arguments go at the end;
    // a test that needs another source or no contents page calls RunTool itself.
    RToolRun Make(const std::string& out, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"make", src, out, "--contents", fixture.contents};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args);
    }
    // The folders beside out, to see that none is left over from a run.
    std::set<std::string> Siblings() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(base)) names.insert(e.path().filename().string());
        return names;
    }

    std::string base;
    std::string src;
    RMakeFixture fixture;
    // Path and bytes of each source file, also used as the expected contents of files that must be
    // copied unchanged.
    std::map<std::string, std::string> srcBefore;
};

TEST_F(MakeTool, MakesEveryPartOfTheManual)
{
    const std::string out = base + "/manual";
    const RToolRun run = Make(out, {"--title", "Пробник: ремонт"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string runDir = out + "/run";
    for (const char* name : {"Mev.dhl", "interface.dat", "keywords.idx", "index.idx", "files.idx"})
        EXPECT_TRUE(fs::is_regular_file(runDir + "/" + name)) << name;
    EXPECT_NE(ReadNativeFile(out + "/README.txt").find("manual-viewer"), std::string::npos);

    // Pages converted, everything else as it was.
    for (const RFixturePage& p : fixture.pages) {
        // The title is looked for in windows-1251 bytes, which proves that the text was converted
        // and not just the charset declaration.
        const std::string page = ReadNativeFile(runDir + "/html/" + p.path);
        EXPECT_NE(page.find(W(p.title)), std::string::npos) << p.path;
        EXPECT_NE(page.find("charset=\"windows-1251\""), std::string::npos) << p.path;
    }
    // Pictures and the style sheet must be copied byte for byte; a conversion meant for text would
    // damage them.
    for (const RFixturePicture& p : fixture.pictures)
        EXPECT_EQ(ReadNativeFile(runDir + "/html/" + p.path), srcBefore.at(p.path)) << p.path;
    EXPECT_EQ(ReadNativeFile(runDir + "/html/style/site.css"), srcBefore.at("style/site.css"));

    // The container holds all but the picture whose name is too long, which the report names.
    OpenPackFile(Win(runDir + "/interface.dat"));
    // The lookup must ignore letter case and take both kinds of slash: here the folders are in
    // capitals and the page path keeps its "/", while the calls below use small letters and
    // backslashes. A negative result means that the name is absent.
    for (const RFixturePage& p : fixture.pages) EXPECT_TRUE(FindPackFile("RUN\\HTML\\" + p.path) >= 0) << p.path;
    EXPECT_TRUE(FindPackFile("run\\html\\pictures\\engine.bmp") >= 0);
    EXPECT_TRUE(FindPackFile("run\\html\\brakes\\pads\\pad picture.bmp") >= 0);
    EXPECT_TRUE(FindPackFile("run\\files.idx") >= 0);
    EXPECT_FALSE(FindPackFile("run\\html\\" + fixture.longPicture) >= 0);
    ClosePackFile();
    EXPECT_NE(run.err.find(fixture.longPicture), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("6 pages, 3 pictures"), std::string::npos) << run.out;
    // The one file left out is the picture with the long name; it is still copied to disk, as the
    // comparison above has shown.
    EXPECT_NE(run.out.find("1 files on disk only"), std::string::npos) << run.out;

    // The trees: the contents page's nesting, and every page by title.
    std::vector<std::string> expected;
    // The expected lines are built in the form of the tree file: a tab for each level, the page, a
    // semicolon and the caption.
    for (const RFixtureEntry& e : fixture.tree)
        expected.push_back(std::string(static_cast<std::size_t>(e.depth), '\t') + e.page + ";" + e.caption);
    EXPECT_EQ(DecodedMember(runDir + "/Mev.dhl", "tree1.cfs"), expected);
    // The second tree is flat and sorted by title, so pages from different folders stand side by
    // side and the start page comes fifth, under "Р".
    EXPECT_EQ(DecodedMember(runDir + "/Mev.dhl", "tree2.cfs"),
              (std::vector<std::string>{"html\\engine\\engine.htm;Двигатель", "html\\engine\\parts\\valves.htm;Клапаны",
                                        "html\\brakes\\pads\\pads.htm;Колодки",
                                        "html\\engine\\parts\\pistons.htm;Поршни и кольца",
                                        "html\\index.htm;Руководство по ремонту «Пробник»",
                                        "html\\brakes\\brakes.htm;Тормоза"}));
    const auto structLines = DecodedMember(runDir + "/Mev.dhl", "Struct.cfs");
    // The title contains a colon and a blank and must reach the settings unchanged.
    EXPECT_NE(std::find(structLines.begin(), structLines.end(), "title=Пробник: ремонт"), structLines.end());
    // The word index lists each page under its own word.
    const std::string keywords = Cp1251ToUtf8(ReadNativeFile(runDir + "/keywords.idx"));
    for (const RFixturePage& p : fixture.pages) EXPECT_NE(keywords.find(p.word), std::string::npos) << p.word;
}

// The picture whose name is too long for the container stays on disk, where the viewer reads it:
// worth a note, no error.
TEST_F(MakeTool, AMadeManualChecksClean)
{
    const std::string out = base + "/manual";
    ASSERT_EQ(Make(out).exitCode, 0);
    // The check command is given the run folder, not the folder of the manual around it.
    const RToolRun check = RunTool({"check", out + "/run"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find("html/" + fixture.longPicture + ":0: note: "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("\nclean: nothing the viewer would skip or misread, 1 note(s)\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("error:"), std::string::npos) << check.out;
}

TEST_F(MakeTool, TheSameInputGivesTheSameBytes)
{
    // One run is held to a single thread and the other takes the default, so the order in which
    // threads finish must not reach the files.
    ASSERT_EQ(Make(base + "/one", {"--threads", "1"}).exitCode, 0);
    ASSERT_EQ(Make(base + "/two").exitCode, 0);
    for (const char* name : {"Mev.dhl", "interface.dat", "keywords.idx", "index.idx", "files.idx"})
        EXPECT_EQ(ReadNativeFile(base + "/one/run/" + name), ReadNativeFile(base + "/two/run/" + name)) << name;
    // The two manuals lie in different folders, so this also proves that no file holds the path of
    // its output folder, the time of the run or anything else that varies.
    EXPECT_EQ(Files(base + "/one"), Files(base + "/two"));
}

TEST_F(MakeTool, AFolderThatIsNotEmptyIsReplacedOnlyWithForceAndAFailureLeavesItAsItWas)
{
    const std::string out = base + "/manual";
    WriteNativeFile(out + "/notes.txt", "mine");
    // Recorded before the runs, so that a working folder left beside the output shows up as an
    // extra name.
    const std::set<std::string> siblings = Siblings();

    RToolRun run = Make(out);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(Files(out), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));

    // A failure after the conversion has begun: a source with no page the viewer can show.
    const std::string empty = base + "/nopages";
    WriteNativeFile(empty + "/picture.bmp", SolidBmp(2, 2, 1, 2, 3));
    // The force option allows the replacement, but the old folder may go only once the new manual
    // is complete. This run fails first, so the notes must still be there.
    run = RunTool({"make", empty, out, "--force"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no page"), std::string::npos) << run.err;
    EXPECT_EQ(Files(out), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
    std::set<std::string> expected = siblings;
    // The page-less source was made below base by the test itself and has to be allowed for.
    expected.insert("nopages");
    EXPECT_EQ(Siblings(), expected);

    run = Make(out, {"--force"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Replacing means that the old contents go; the new manual is not merged into them.
    EXPECT_FALSE(fs::exists(out + "/notes.txt"));
    EXPECT_TRUE(fs::is_regular_file(out + "/run/Mev.dhl"));
    EXPECT_EQ(Siblings(), expected);

    // An empty folder is simply filled, a missing one made with its parents; a folder inside the
    // source is refused.
    fs::create_directories(base + "/fresh");
    EXPECT_EQ(Make(base + "/fresh").exitCode, 0);
    EXPECT_EQ(Make(base + "/new/parent/manual").exitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(base + "/new/parent/manual/run/interface.dat"));
    // An output folder inside the source would become part of its own input. TearDown checks as
    // well that nothing was written there.
    run = Make(src + "/inside");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(fs::exists(src + "/inside"));
}

TEST_F(MakeTool, ProblemPagesAreReportedByNameAndTheRestGoOn)
{
    // The title is in windows-1251, but the page declares no charset and is therefore read as
    // UTF-8, where D1 cannot be followed by F2.
    WriteNativeFile(src + "/engine/old.htm", "<html><head><title>\xD1\xF2\xE0\xF0\xFB\xE9</title></head></html>");
    WriteNativeFile(src + "/engine/alien.htm", "<html><head><meta charset=\"x-unknown\"></head></html>");
    // The two pages are now part of the source, so the record is renewed for TearDown and for the
    // comparison below.
    srcBefore = Files(src);
    const RToolRun run = Make(base + "/manual");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("engine/old.htm: is not valid utf-8"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("engine/alien.htm: declares the charset \"x-unknown\""), std::string::npos) << run.err;
    // The count stays at the six pages of the fixture: a page that cannot be converted is not
    // counted, and it does not make the run fail.
    EXPECT_NE(run.out.find("6 pages"), std::string::npos) << run.out;
    // Kept as the author wrote them, but neither in the trees nor in the index.
    EXPECT_EQ(ReadNativeFile(base + "/manual/run/html/engine/old.htm"), srcBefore.at("engine/old.htm"));
    EXPECT_EQ(ReadNativeFile(base + "/manual/run/files.idx").find("old.htm"), std::string::npos);
}

TEST_F(MakeTool, WithoutAContentsPageTheFoldersMakeTheTree)
{
    const RToolRun run = RunTool({"make", src, base + "/manual"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // None of the subfolders has an index page, so brakes.htm appears twice: once for its folder,
    // captioned "brakes", and one level deeper under its own title. Pages go by file name here,
    // not by title: pistons.htm precedes valves.htm although "Клапаны" sorts before "Поршни".
    EXPECT_EQ(DecodedMember(base + "/manual/run/Mev.dhl", "tree1.cfs"),
              (std::vector<std::string>{"html\\index.htm;Руководство по ремонту «Пробник»",
                                        "html\\brakes\\brakes.htm;brakes", "\thtml\\brakes\\brakes.htm;Тормоза",
                                        "\thtml\\brakes\\pads\\pads.htm;pads",
                                        "\t\thtml\\brakes\\pads\\pads.htm;Колодки",
                                        "html\\engine\\engine.htm;engine", "\thtml\\engine\\engine.htm;Двигатель",
                                        "\thtml\\engine\\parts\\pistons.htm;parts",
                                        "\t\thtml\\engine\\parts\\pistons.htm;Поршни и кольца",
                                        "\t\thtml\\engine\\parts\\valves.htm;Клапаны"}));
}

TEST_F(MakeTool, NamesEqualButForLetterCaseStayOnDisk)
{
    // The fixture already has pictures/engine.bmp, so the two names differ in letter case alone.
    // This needs a file system that keeps them apart.
    WriteNativeFile(src + "/pictures/Engine.BMP", SolidBmp(2, 2, 9, 9, 9));
    srcBefore = Files(src);
    const RToolRun run = Make(base + "/manual");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("pictures/Engine.BMP: another name differs from it only in letter case"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("pictures/engine.bmp: another name"), std::string::npos) << run.err;
    OpenPackFile(Win(base + "/manual/run/interface.dat"));
    // The container finds names without regard to case, so it could not tell which picture is
    // meant. Both are left out and both are reported.
    EXPECT_FALSE(FindPackFile("run\\html\\pictures\\engine.bmp") >= 0);
    ClosePackFile();
    EXPECT_TRUE(fs::is_regular_file(base + "/manual/run/html/pictures/Engine.BMP"));
}

TEST_F(MakeTool, TheViewerBesideTheToolIsLinkedIntoTheRunFolder)
{
    // The tool finds its own folder through the system, so it runs here from a folder of its own.
    const std::string bin = base + "/bin";
    fs::create_directories(bin);
    fs::copy_file(MANUAL_TOOL_PATH, bin + "/manual-tool");
    // The viewer has to exist before the run, since the tool looks for it while making the manual.
    WriteReportingProgram(bin + "/manual-viewer");
    RToolRun run = RunToolAt(bin + "/manual-tool", {"make", src, base + "/with", "--contents", fixture.contents});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The link holds the full path of the viewer, so it does not depend on where the manual lies.
    EXPECT_EQ(fs::read_symlink(base + "/with/run/manual-viewer"), fs::path(bin + "/manual-viewer"));
    EXPECT_NE(run.out.find("viewer linked"), std::string::npos) << run.out;

    run = Make(base + "/without");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // symlink_status looks at the link itself; a plain exists() would follow it and miss a link
    // whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base + "/without/run/manual-viewer")));
    EXPECT_NE(ReadNativeFile(base + "/without/README.txt").find("не найдена"), std::string::npos);
}

TEST_F(MakeTool, APageIsTakenBelowTheSourceFolderOrByAPathThatLeadsIntoIt)
{
    fs::create_directory_symlink(src, base + "/link");
    // This page does exist, so the refusals below are about where it lies and not about a missing
    // file.
    WriteNativeFile(base + "/loose.htm", "<html><head><title>Чужая</title></head></html>");
    struct RCase {
        const char* what;
        std::string folder; // the current folder of the run; empty: the test's own
        std::string source;
        std::string option;
        std::string page;
        std::string refusal; // empty: taken
    };
    // A relative page may be given from the source folder or from the current one, and links are
    // followed before deciding whether it lies inside. The option is varied too, as both options
    // must obey the same rule.
    const std::vector<RCase> cases = {
        {"below the source folder", {}, src, "--start", "brakes/../brakes/brakes.htm", {}},
        {"absolute", {}, src, "--start", src + "/brakes/brakes.htm", {}},
        {"from the current folder", base, src, "--start", "source/brakes/brakes.htm", {}},
        {"up from the current folder", src + "/engine", src, "--start", "../brakes/brakes.htm", {}},
        {"through a link to the source folder", base, src, "--start", "link/brakes/brakes.htm", {}},
        {"the source folder by its link", {}, base + "/link", "--start", src + "/brakes/brakes.htm", {}},
        {"the contents page, absolute", {}, src, "--contents", src + "/index.htm", {}},
        {"outside the source folder", {}, src, "--start", base + "/loose.htm", "lies outside"},
        {"up out of the source folder", src, src, "--contents", "../loose.htm", "lies outside"},
        {"no such file", base, src, "--start", "source/none.htm", "no such page"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RCase& c = cases[i];
        SCOPED_TRACE(c.what);
        // Each case gets its own output folder; a shared one would be refused as not empty after
        // the first success.
        const std::string out = base + "/out" + std::to_string(i);
        const RToolRun run = RunToolIn(c.folder, {"make", c.source, out, c.option, c.page});
        if (!c.refusal.empty()) {
            EXPECT_EQ(run.exitCode, 1);
            // The message must repeat the option and the page as the user typed them, followed by
            // the reason.
            EXPECT_NE(run.err.find(c.option + " " + c.page + ": " + c.refusal), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The loop goes on to the other cases after a failed run, but there is no output to read
        // for this one.
        if (run.exitCode != 0) continue;
        // A contents page shows in the report of the run, while a start page has to be looked up
        // in the settings inside the bundle.
        if (c.option == "--contents") {
            EXPECT_NE(run.out.find("contents from the contents page"), std::string::npos) << run.out;
            continue;
        }
        const auto lines = DecodedMember(out + "/run/Mev.dhl", "Struct.cfs");
        // However the page was given, the stored path must have the same form, below "html" with
        // backslashes.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("html\\brakes\\brakes.htm") != std::string::npos;
        }));
    }
}
