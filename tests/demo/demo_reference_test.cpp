// Checks the demo manual the build generated: every coded file decodes to its source, and every
// picture, page, sound and clip a coded file names is there.

#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string kRunDir = DEMO_RUN_DIR;
const std::string kSourceDir = DEMO_SOURCE_DIR;

// Opens the demo's pack and its bundle for each test. The pack is shared state that outlives the
// fixture, so TearDown closes it; the bundle is a member and goes with the fixture.
class DemoManual : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the file names below are built from ExeDir and DataDir, which it
        // sets.
        InitSharedPathsFrom(kRunDir);
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
        bundle.Open(ExeDir + "Mev.dhl");
    }
    void TearDown() override { ClosePackFile(); }

    // The lines of a coded member, decoded as the viewer decodes it.
    TDynamicStringArray Decoded(const std::string& member) const
    {
        std::string block;
        const int size = bundle.ReadToBuffer(member, block);
        TDynamicStringArray lines;
        // The trees keep their letter case; every other window's file is lower-cased.
        const bool lower = !AsciiLower(member).starts_with("tree");
        // A negative size means the member could not be read, and the caller then gets no lines.
        if (size >= 0) DecodeCfs(block, size, lines, lower);
        return lines;
    }

    std::vector<std::string> CodedMembers() const
    {
        std::vector<std::string> names;
        // The ending is compared in any case, but the name is handed on as the bundle spells it.
        for (const auto& item : bundle.Items())
            if (AsciiLower(item.Name).ends_with(".cfs")) names.push_back(item.Name);
        return names;
    }

    TReadBin bundle;
};

// The source text of a coded member: demo/config/<name>.txt or demo/trees/<name>.txt.
std::optional<TDynamicStringArray> SourceLines(const std::string& member)
{
    // Cuts off ".cfs", so the name must have at least those four characters; CodedMembers gives
    // only such names.
    const std::string stem = member.substr(0, member.size() - 4);
    // If both folders had a file of this name, the one in config would win.
    for (const char* folder : {"config", "trees"}) {
        const fs::path path = fs::path(kSourceDir) / folder / (stem + ".txt");
        if (!fs::exists(path)) continue;
        const auto text = Utf8ToCp1251(ReadNativeFile(path.string()));
        // A source that does not fit Windows-1251 is reported in the same way as one that is
        // absent.
        if (!text) return std::nullopt;
        TDynamicStringArray lines;
        std::string line;
        for (char c : *text) {
            if (c == '\n') {
                // Drops the carriage return of a Windows line end, so "a\r\n\r\nb" gives "a", an
                // empty line and "b".
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        // Keeps a last line without a line break; a text that ends in one gets no extra empty
        // line.
        if (!line.empty()) lines.push_back(line);
        return lines;
    }
    return std::nullopt;
}

// Written in lower case with the dot, as the lookup lowers the extension before it asks.
const std::set<std::string> kFileExtensions = {
    ".bmp", ".ico", ".htm", ".html", ".txt", ".inf", ".diz", ".gif", ".jpg", ".jpeg", ".png", ".css",
    ".wav", ".mp3", ".mpa", ".avi", ".mpg", ".rar", ".zip", ".ttf", ".idx",
};

// The words of a line that name files: runs between separators that end in a known extension
// (an anchor after it is dropped).
std::vector<std::string> FileNamesIn(const std::string& line)
{
    std::vector<std::string> names;
    std::string word;
    // Ends the current word and keeps it if it names a file. The word is cleared before the early
    // return, or the next one would grow onto it.
    auto flush = [&] {
        std::string name = word.substr(0, word.find('#'));
        word.clear();
        const auto dot = name.rfind('.');
        if (dot == std::string::npos) return;
        if (kFileExtensions.count(AsciiLower(name.substr(dot)))) names.push_back(TrimBlanks(name));
    };
    for (char c : line) {
        // A space is no separator, so file names with spaces stay whole. The line
        // "1;Pic.bmp;a.htm#top" yields "Pic.bmp" and "a.htm".
        if (c == ';' || c == '=' || c == '[' || c == ']' || c == '"' || c == '\'' || c == '\t' || c == ',') flush();
        else word += c;
    }
    // The last word has no separator behind it.
    flush();
    return names;
}

} // namespace

TEST_F(DemoManual, EveryCodedFileDecodesToItsSource)
{
    const auto members = CodedMembers();
    // Without this, a bundle with no coded files would pass, as the loop would check nothing.
    ASSERT_FALSE(members.empty());
    for (const auto& member : members) {
        const auto source = SourceLines(member);
        ASSERT_TRUE(source.has_value()) << "no source for " << member;
        TDynamicStringArray raw;
        std::string block;
        const int size = bundle.ReadToBuffer(member, block);
        // Decoded without lowering, unlike most files in Decoded, because the source is compared
        // letter for letter.
        DecodeCfs(block, size, raw, false);
        EXPECT_EQ(raw, *source) << member;
    }
}

TEST_F(DemoManual, EveryFileTheCodedFilesNameIsThere)
{
    std::vector<std::string> missing;
    for (const auto& member : CodedMembers()) {
        for (const auto& line : Decoded(member)) {
            for (const auto& name : FileNamesIn(line)) {
                const std::string lower = AsciiLower(name);
                const bool picture = lower.ends_with(".bmp") || lower.ends_with(".ico");
                // Pictures may live in the bundle; other kinds are looked up by path only.
                if (picture && bundle.Exists(name)) continue;
                // A name with a drive is taken as it stands; others are expanded first and,
                // failing that, tried below the run folder.
                const std::string path = name.find(":\\") != std::string::npos ? name : ExpandPath(name);
                if (PackFileExists(path) || PackFileExists(ExeDir + name)) continue;
                // Collected so that one run reports them all, each with the coded file that names
                // it.
                missing.push_back(Cp1251ToUtf8(member + ": " + name));
            }
        }
    }
    for (const auto& m : missing) ADD_FAILURE() << "missing " << m;
}
