/*
 * Runs the pack commands of manual-tool through RunTool and checks exit code, both output streams
 * and what is left on disk. Exit code 0 stands for success, 1 for bad input and 2 for wrong
 * arguments. Containers come from two sources: the create command run on a real folder, or
 * LayoutPack and WritePackImage, which build one in memory and so can hold names and damage that
 * create would not produce. Refused or failed commands must also leave the disk as it was, so
 * those tests look at the folder afterwards.
 */
#include "authoring/pack_writer.h"
#include "common/test_env.h"
#include "data/text.h"
#include "tools/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

// The repeated paragraphs compress well, in contrast to Noise, so both kinds of data go through
// the packer. Zero paragraphs still give a complete page.
std::string Page(const std::string& title, int paragraphs)
{
    std::string html = "<html><head><title>" + title + "</title></head><body>\n";
    for (int i = 0; i < paragraphs; ++i) html += "<p>Step " + std::to_string(i) + ": loosen the nut.</p>\n";
    return html + "</body></html>\n";
}

// The seed is fixed, so every run gets the same bytes and a failure can be repeated. Two calls
// with different lengths share their beginning.
std::string Noise(std::size_t n)
{
    std::mt19937 rng(11);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Relative native path (UTF-8) -> bytes: Cyrillic and mixed-case names, two folders deep, 1025
// files in one folder, dot-named ones.
std::map<std::string, std::string> ManualFiles()
{
    std::map<std::string, std::string> files;
    files["Index.HTM"] = Page("Index", 30);
    files["Html/Глава/Раздел/Схема.htm"] = Page("Схема", 12);
    files["Html/Глава/рисунок.GIF"] = Noise(2000);
    files["Html/empty.css"] = "";
    files["Ёлка.htm"] = "capital yo";
    // The length is given because the text holds a zero byte; without it the string would end
    // after "with". Ten counts the zero, the carriage return and the line feed.
    files["ёж.htm"] = std::string("with\0nul\r\n", 10);
    files[".hidden"] = "hidden";
    files["Html/.cache/x.bin"] = "hidden folder";
    // The pages have zero to four paragraphs in turn, so neighbouring files differ in size as well
    // as in title.
    for (int i = 0; i < 1025; ++i) files["Many/p" + std::to_string(i) + ".htm"] = Page("P" + std::to_string(i), i % 5);
    return files;
}

std::string WriteFolder(const std::map<std::string, std::string>& files)
{
    const std::string folder = MakeTestFolder("pack-source");
    for (const auto& [path, bytes] : files) WriteNativeFile(folder + "/" + path, bytes);
    return folder;
}

// The stored spelling of a relative native path, in UTF-8 as the tool prints it.
std::string Stored(const std::string& utf8, char separator)
{
    // Normalising works on code page 1251 bytes, the form in which names are stored, so the text
    // is converted first and turned back at the end.
    std::string s = *Utf8ToCp1251(utf8);
    PackNormalise(s);
    // Normalised names have backslashes between folders. The list prints them so, but a path on
    // disk needs forward slashes.
    if (separator == '/') std::replace(s.begin(), s.end(), '\\', '/');
    return Cp1251ToUtf8(s);
}

// The spelling a user might type: small letters (yo apart) and forward slashes.
std::string Typed(const std::string& utf8)
{
    // Lowering goes byte by byte, which works because code page 1251 has one byte for each letter;
    // on UTF-8 it would tear letters apart.
    std::string s = *Utf8ToCp1251(utf8);
    for (char& c : s)
        if (c != "Ё"_w[0]) c = LocaleLower(c);
    return Cp1251ToUtf8(s);
}

// A line end closes a line and does not open another: "a\nb\n" gives two lines, and an empty text
// gives none. A last line without its line end still counts.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // On a last line without a line end the count is huge, and substr cuts it at the end of
        // the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The contract for bad input: exit code 1, nothing on standard output, and a single line on
// standard error that starts with the tool's name. Since line ends are counted, a name that
// contains one must not be printed raw.
void ExpectOneErrorLine(const RToolRun& run, const std::string& mentions)
{
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("manual-tool: ")) << run.err;
    EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err;
}

TEST(PackTool, CreateListCatAndExtractGiveEveryFileBack)
{
    const auto files = ManualFiles();
    const std::string source = WriteFolder(files);
    const std::string work = MakeTestFolder("pack-tool");
    const std::string container = work + "/interface.dat";

    const RToolRun create = RunTool({"pack", "create", container, source});
    ASSERT_EQ(create.exitCode, 0) << create.err;
    // The tool must add nothing of its own: its file equals, byte for byte, what the library
    // builds from the same folder.
    EXPECT_EQ(ReadNativeFile(container), BuildPackFromFolder(source));

    const RToolRun list = RunTool({"pack", "list", container});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::set<std::string> expected;
    // Entries with a dot-named part are packed but not listed. Of the 1033 files, .hidden and
    // Html/.cache/x.bin drop out here, which leaves 1031, while cat and extract below must still
    // deliver them.
    for (const auto& [path, bytes] : files)
        if (path[0] != '.' && path.find("/.") == std::string::npos) expected.insert(Stored(path, '\\'));
    const auto lines = Lines(list.out);
    // The set in the next check would swallow a name listed twice, so the number of lines is
    // compared as well.
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);

    for (const auto& [path, bytes] : files) {
        // Asks in small letters and with forward slashes, so the lookup has to match names
        // whatever their case and separator.
        const RToolRun cat = RunTool({"pack", "cat", container, Typed(path)});
        ASSERT_EQ(cat.exitCode, 0) << path << ": " << cat.err;
        ASSERT_EQ(cat.out, bytes) << path;
    }

    const std::string out = work + "/extracted";
    const RToolRun extract = RunTool({"pack", "extract", container, out});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    std::size_t extracted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) extracted += entry.is_regular_file();
    // The total catches files extracted under an unexpected name, which the comparison by path
    // below would not notice.
    EXPECT_EQ(extracted, files.size());
    for (const auto& [path, bytes] : files) EXPECT_EQ(ReadNativeFile(out + "/" + Stored(path, '/')), bytes) << path;
}

TEST(PackTool, EveryLevelAnswersHelp)
{
    const std::vector<std::vector<std::string>> calls = {
        {"pack", "--help"},         {"pack", "-h"},        {"pack", "create", "--help"},
        {"pack", "list", "--help"}, {"pack", "cat", "-h"}, {"pack", "extract", "--help"},
    };
    for (const auto& args : calls) {
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0) << args[1];
        // Help that was asked for goes to standard output with exit code 0. Usage shown because of
        // wrong arguments goes to standard error with exit code 2, as the next test checks.
        EXPECT_TRUE(run.out.starts_with("usage: manual-tool pack")) << run.out;
        EXPECT_TRUE(run.err.empty());
    }
}

TEST(PackTool, WrongArgumentsAreUsageErrors)
{
    // Covers a missing or unknown command and too few or too many arguments. The files named here
    // are not created, yet the code must be 2 and not 1, so arguments are judged before a
    // container is opened.
    const std::vector<std::vector<std::string>> calls = {
        {"pack"},
        {"pack", "frobnicate"},
        {"pack", "create", "out.dat"},
        {"pack", "list"},
        {"pack", "list", "a", "b"},
        {"pack", "cat", "a"},
        {"pack", "extract", "a"},
    };
    for (const auto& args : calls) {
        const RToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("usage: manual-tool pack"), std::string::npos) << run.err;
    }
}

// One failing call: what labels it in the test output, and mentions is a piece of text the error
// line must contain.
struct RErrorCase {
    const char* what;
    std::vector<std::string> args;
    std::string mentions;
};

TEST(PackTool, BadInputGetsOneLineNamingTheFile)
{
    const std::string work = MakeTestFolder("pack-errors");
    const std::string good = work + "/good.dat";
    // A node holds a name, a folder flag, the bytes and the children. The root is a folder without
    // a name.
    WriteNativeFile(good, WritePackImage(LayoutPack(RPackNode{"", true, "", {RPackNode{"A.HTM", false, "a", {}}}})));
    const std::string junk = work + "/junk.dat";
    WriteNativeFile(junk, "this is not a container at all");
    RPackImage damagedImage = LayoutPack(RPackNode{"", true, "", {RPackNode{"A.HTM", false, Page("x", 50), {}}}});
    // Changed after the layout, so the recorded size no longer agrees with the stored bytes while
    // the container itself still opens. That separates "damaged" from "not a packed container".
    damagedImage.entries[0].Size += 1;
    const std::string damaged = work + "/damaged.dat";
    WriteNativeFile(damaged, WritePackImage(damagedImage));

    // One byte over the limit of 63.
    const std::string longName(64, 'x');
    const std::string tooLong = work + "/too-long";
    WriteNativeFile(tooLong + "/" + longName, "x");
    const std::string foreign = work + "/foreign";
    WriteNativeFile(foreign + "/日本.htm", "x");
    const std::string clash = work + "/clash";
    // Two files on a file system that tells case apart, but one name once stored. Neither may
    // silently replace the other.
    WriteNativeFile(clash + "/Page.htm", "1");
    WriteNativeFile(clash + "/PAGE.htm", "2");
    const std::string ok = work + "/ok";
    WriteNativeFile(ok + "/a.htm", "a");

    const std::vector<RErrorCase> cases = {
        {"missing container", {"pack", "list", work + "/none.dat"}, "none.dat: no such file"},
        {"not a container", {"pack", "list", junk}, "junk.dat: not a packed container"},
        {"a folder", {"pack", "cat", work, "a.htm"}, "is a folder"},
        {"path not held", {"pack", "cat", good, "b.htm"}, "holds no file b.htm"},
        {"damaged file", {"pack", "cat", damaged, "a.htm"}, "damaged"},
        {"damaged file extracted", {"pack", "extract", damaged, work + "/out-damaged"}, "damaged"},
        {"missing folder", {"pack", "create", work + "/new.dat", work + "/none"}, "none: is not a folder"},
        {"name over 63 bytes", {"pack", "create", work + "/new.dat", tooLong}, longName + ": name is over 63 bytes"},
        {"name outside the code page", {"pack", "create", work + "/new.dat", foreign}, "日本.htm: name cannot be"},
        {"names equal in capitals", {"pack", "create", work + "/new.dat", clash}, "same stored name"},
        {"output folder missing", {"pack", "create", work + "/none/new.dat", ok}, "none/new.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOneErrorLine(RunTool(c.args), c.mentions);
    }
    // All the failing create calls that aim at new.dat share this one path, so a single check
    // shows that none of them left a file there.
    EXPECT_FALSE(fs::exists(work + "/new.dat"));
}

TEST(PackTool, FailedCreateLeavesTheOldContainerInPlace)
{
    const std::string work = MakeTestFolder("pack-atomic");
    const std::string container = work + "/interface.dat";
    WriteNativeFile(container, "the old container");
    // A name of 70 bytes makes create fail.
    WriteNativeFile(work + "/bad/" + std::string(70, 'n'), "x");
    ExpectOneErrorLine(RunTool({"pack", "create", container, work + "/bad"}), "over 63 bytes");
    EXPECT_EQ(ReadNativeFile(container), "the old container");
    // Besides the old container, no temporary file may stay in the folder.
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_TRUE(entry.path().filename() == "interface.dat" || entry.path().filename() == "bad") << entry.path();
}

TEST(PackTool, AFileThatFailsToReadMidwayLeavesTheOldContainerInPlace)
{
    // The tool's own memory file lists as a regular file and fails to read at its start; the
    // files before it are read, packed and written first.
    std::map<std::string, std::string> files;
    // Noise hardly compresses, so about eight million bytes are on their way before the failure.
    // The names start with A to come before M.bin, and Z.htm would come after it.
    for (int i = 0; i < 40; ++i) files["A" + std::to_string(i) + ".jpg"] = Noise(200000 + static_cast<std::size_t>(i));
    files["Z.htm"] = Page("Z", 3);
    const std::string source = WriteFolder(files);
    fs::create_symlink("/proc/self/mem", source + "/M.bin");
    const std::string work = MakeTestFolder("pack-midway");
    const std::string container = work + "/interface.dat";
    WriteNativeFile(container, "the old container");
    ExpectOneErrorLine(RunTool({"pack", "create", container, source}), "M.bin: cannot be read");
    EXPECT_EQ(ReadNativeFile(container), "the old container");
    // The part already written must be gone too, not merely kept from replacing the container.
    for (const auto& entry : fs::directory_iterator(work)) EXPECT_EQ(entry.path().filename(), "interface.dat");
}

TEST(PackTool, ExtractRefusesNamesThatAreNotPlain)
{
    struct RCase {
        const char* what;
        RPackNode root;
    };
    auto file = [](std::string name) { return RPackNode{std::move(name), false, "evil", {}}; };
    auto dir = [](std::string name, std::vector<RPackNode> children) {
        return RPackNode{std::move(name), true, "", std::move(children)};
    };
    // Several cases put a harmless A in front. If extract wrote files while still checking names,
    // A would be left on disk and give it away.
    const std::vector<RCase> cases = {
        {"parent folder", dir("", {file("A"), dir("..", {file("EVIL")})})},
        {"parent inside a name", dir("", {file("A"), file("..\\..\\EVIL")})},
        {"slash inside a name", dir("", {file("A"), file("X/../../EVIL")})},
        {"current folder", dir("", {dir(".", {file("EVIL")})})},
        {"empty name", dir("", {dir("SUB", {file("")})})},
        {"empty name at the root", dir("", {file("A"), file("")})},
        {"line end in the name", dir("", {file("A"), file("..\\LINE\nEND")})},
        {"absolute path", dir("", {file("\\TMP\\EVIL")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string work = MakeTestFolder("pack-climb");
        const std::string container = work + "/evil.dat";
        WriteNativeFile(container, WritePackImage(LayoutPack(c.root)));
        // The target lies two folders below the work folder, so that a name climbing out would
        // still land where the walk below looks: from a/b, ..\..\EVIL leads to EVIL beside the
        // container.
        ExpectOneErrorLine(RunTool({"pack", "extract", container, work + "/a/b"}), "refuses the name");
        // Nothing is written, inside the folder or out of it.
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(work)) left.push_back(entry.path().string());
        // The container must be the sole thing left; even the folders a and a/b may not have been
        // created.
        EXPECT_EQ(left, std::vector<std::string>{container});
    }
}

TEST(PackTool, ExtractOfAContainerDamagedInItsLastFileWritesNothing)
{
    const std::string work = MakeTestFolder("pack-damaged-last");
    RPackImage image = LayoutPack(RPackNode{"", true, "", {
        RPackNode{"A.HTM", false, Page("a", 20), {}},
        RPackNode{"SUB", true, "", {RPackNode{"B.HTM", false, Page("b", 20), {}}}},
        RPackNode{"Z.HTM", false, Page("z", 20), {}},
    }});
    // The entry is looked up by name, so the test does not depend on where the layout places it.
    for (RPackEntry& e : image.entries)
        if (PackEntryName(e) == "Z.HTM") e.Size += 1;
    const std::string container = work + "/interface.dat";
    WriteNativeFile(container, WritePackImage(image));
    const std::string out = work + "/out";
    ExpectOneErrorLine(RunTool({"pack", "extract", container, out}), "Z.HTM is damaged");
    // A.HTM and SUB\B.HTM are intact, yet not even the output folder may appear: all files are
    // checked before the first is written.
    EXPECT_FALSE(fs::exists(out));
}

TEST(PackTool, ExtractIntoAFolderWithSomethingInTheWayWritesNothing)
{
    struct RCase {
        const char* what;
        // Puts the obstacle in place. It runs once both folders exist and before the extraction.
        std::function<void(const std::string& out, const std::string& outside)> obstruct;
        std::string mentions;
    };
    const std::vector<RCase> cases = {
        {"a link where a folder goes",
         [](const std::string& out, const std::string& outside) { fs::create_directory_symlink(outside, out + "/SUB"); },
         "SUB: is a link"},
        {"a file where a folder goes",
         [](const std::string& out, const std::string&) { WriteNativeFile(out + "/SUB", "file"); }, "SUB: is in the way"},
        {"a folder where a file goes",
         [](const std::string& out, const std::string&) { fs::create_directories(out + "/Z.HTM/inside"); },
         "Z.HTM: is a folder in the way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string work = MakeTestFolder("pack-in-the-way");
        const std::string container = work + "/interface.dat";
        WriteNativeFile(container, WritePackImage(LayoutPack(RPackNode{"", true, "", {
            RPackNode{"A.HTM", false, "a", {}},
            RPackNode{"SUB", true, "", {RPackNode{"B.HTM", false, "b", {}}}},
            RPackNode{"Z.HTM", false, "z", {}},
        }})));
        const std::string out = work + "/out";
        const std::string outside = work + "/outside";
        fs::create_directories(out);
        fs::create_directories(outside);
        c.obstruct(out, outside);
        ExpectOneErrorLine(RunTool({"pack", "extract", container, out}), c.mentions);
        // A.HTM has nothing in its way and comes first in the container, so its absence shows that
        // all targets are examined before any is written.
        EXPECT_FALSE(fs::exists(out + "/A.HTM"));
        // Had the link been followed, B.HTM would have ended up here.
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

TEST(PackTool, ExtractWritesWhatALookupFindsAndWarnsOfTheRest)
{
    auto file = [](std::string name, std::string bytes) { return RPackNode{std::move(name), false, std::move(bytes), {}}; };
    auto dir = [](std::string name, std::vector<RPackNode> children) {
        return RPackNode{std::move(name), true, "", std::move(children)};
    };
    struct RCase {
        const char* what;
        RPackNode root;
        // The first of two entries with the same name wins, as it does in a lookup. With file X
        // ahead of folder X, the file is written and X\Y cannot be reached; in the opposite order
        // X/Y is written and the file is passed over.
        std::map<std::string, std::string> written; // relative native path -> bytes
        std::string passedOver;
    };
    const std::vector<RCase> cases = {
        {"file before folder", dir("", {file("X", "file"), dir("X", {file("Y", "inside")})}), {{"X", "file"}}, "X\\Y"},
        {"folder before file", dir("", {dir("X", {file("Y", "inside")}), file("X", "file")}), {{"X/Y", "inside"}}, "X"},
        {"two files", dir("", {file("X", "first"), file("X", "second")}), {{"X", "first"}}, "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string work = MakeTestFolder("pack-same-name");
        const std::string container = work + "/interface.dat";
        WriteNativeFile(container, WritePackImage(LayoutPack(c.root)));
        const std::string out = work + "/out";
        const RToolRun run = RunTool({"pack", "extract", container, out});
        // A passed-over entry is a warning and not a failure, so the code stays 0 although
        // standard error is not empty.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "manual-tool: " + container + ": passes over " + c.passedOver +
                               ": an entry of the same name before it is the one a lookup finds\n");
        std::map<std::string, std::string> written;
        // Folders are left out of the comparison; just files and their bytes count.
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file())
                written[entry.path().lexically_relative(out).string()] = ReadNativeFile(entry.path().string());
        EXPECT_EQ(written, c.written);
    }
}

TEST(PackTool, ListShowsControlCharactersEscaped)
{
    const std::string work = MakeTestFolder("pack-list-controls");
    const std::string container = work + "/interface.dat";
    WriteNativeFile(container, WritePackImage(LayoutPack(RPackNode{"", true, "", {
        RPackNode{"A\nB.HTM", false, "1", {}},
        RPackNode{"DIR\t", true, "", {RPackNode{"C\r\x7F\x1B.HTM", false, "2", {}}}},
    }})));
    const RToolRun run = RunTool({"pack", "list", container});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Control characters appear as \x and two hexadecimal digits, so a name with a line end still
    // takes one line. In the second line the backslash before C is the folder separator and the
    // others begin escapes.
    EXPECT_EQ(run.out, "A\\x0AB.HTM\nDIR\\x09\\C\\x0D\\x7F\\x1B.HTM\n");
}

TEST(PackTool, CreateStoresTheDirectoryOrTheFilesAsTheyAreWhenAsked)
{
    std::map<std::string, std::string> files;
    // Twenty similar pages give both the directory and the files something to compress; otherwise
    // switching compression off could leave the bytes unchanged.
    for (int i = 0; i < 20; ++i) files["Html/p" + std::to_string(i) + ".htm"] = Page("P" + std::to_string(i), 10);
    const std::string source = WriteFolder(files);
    const std::string work = MakeTestFolder("pack-stored");
    const std::string container = work + "/interface.dat";
    const auto never = TPackCompression::Never;
    const auto automatic = TPackCompression::Auto;
    struct RCase {
        // The options for the command line, at least one, since the trace label reads the first.
        // The two fields below are the settings they should amount to.
        std::vector<std::string> options;
        TPackCompression directory, files;
    };
    const std::vector<RCase> cases = {
        {{"--store-directory"}, never, automatic},
        {{"--store-files"}, automatic, never},
        {{"--store-files", "--store-directory"}, never, never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front() + (c.options.size() > 1 ? " and more" : ""));
        std::vector<std::string> args = {"pack", "create"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {container, source});
        const RToolRun create = RunTool(args);
        ASSERT_EQ(create.exitCode, 0) << create.err;
        const std::string bytes = ReadNativeFile(container);
        EXPECT_EQ(bytes, BuildPackFromFolder(source, c.directory, c.files));
        // Guards the check above: if the default gave the same bytes, an ignored option would go
        // unnoticed.
        EXPECT_NE(bytes, BuildPackFromFolder(source));
        // Reading needs no option: the same call must return the page however the container was
        // stored.
        const RToolRun cat = RunTool({"pack", "cat", container, "html/p7.htm"});
        EXPECT_EQ(cat.out, files["Html/p7.htm"]);
    }
    const RToolRun unknown = RunTool({"pack", "create", "--store-nothing", container, source});
    // An option the tool does not know counts as a wrong argument, hence 2, although the container
    // and the folder both exist.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown option: --store-nothing"), std::string::npos);
}

} // namespace
