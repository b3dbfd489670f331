// The check of a manual, on copies of the generated demo manual damaged one way each.

#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "authoring/manual_check.h"
#include "authoring/pack_writer.h"
#include "common/test_env.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/text.h"
#include "tools/tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kDemoRoot = DEMO_DATA_ROOT;

// A copy of the demo's data root, and the pieces of its bundle to damage.
struct TDemoCopy {
    std::string root;
    std::string run;
    // The bundle's contents held in memory. Changes made here reach the disk only through
    // WriteBundle, which writes the whole bundle anew, so every member has to be loaded, not just
    // the damaged ones.
    std::vector<RBundleMember> members;

    explicit TDemoCopy(const std::string& name)
    {
        root = MakeTestFolder(name);
        // Symbolic links are copied as links, so what they point to is not duplicated.
        fs::copy(kDemoRoot, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        run = root + "/run";
        TReadBin bundle;
        bundle.Open(NativeToWinForTest(run + "/Mev.dhl"));
        for (const RBin& item : bundle.Items()) {
            std::string bytes;
            bundle.ReadToBuffer(item.Name, bytes);
            members.push_back({item.Name, bytes});
        }
    }

    // Gives the reader a path with a drive letter: "/tmp/x/run/Mev.dhl" becomes
    // "c:/tmp/x/run/Mev.dhl".
    static std::string NativeToWinForTest(const std::string& native) { return "c:" + native; }

    // Finds the member whatever the letter case of its name. The reference points into the vector,
    // so adding a member may leave it dangling; take the bytes out before a push_back.
    RBundleMember& Member(const std::string& name)
    {
        for (RBundleMember& m : members)
            if (AsciiSameText(m.name, name)) return m;
        // An exception fails the test, so a demo that no longer has the member is noticed rather
        // than left undamaged.
        throw std::runtime_error("no member " + name);
    }
    // The lines of a coded member as written (letter case kept).
    TDynamicStringArray Lines(const std::string& name)
    {
        // Decodes afresh on each call, so it shows the edits already set by SetLines but not yet
        // written to disk.
        TDynamicStringArray lines;
        DecodeCfs(Member(name).bytes, lines, false);
        return lines;
    }
    void SetLines(const std::string& name, const TDynamicStringArray& lines)
    {
        Member(name).bytes = EncodeCfsLines(lines);
    }
    void WriteBundle() { WriteNativeFile(run + "/Mev.dhl", BuildBundle(members)); }

    // Rebuilds the container from the run folder's pages, index files and the notes beside it, as
    // the demo's generator packs them.
    void Repack()
    {
        // The staging folder lies beside the copy, not in it, so the files collected for packing
        // never become part of the manual being checked.
        const std::string stage = root + "-pack";
        fs::create_directories(stage + "/run");
        for (const char* folder : {"html", "help", "tezaurus"})
            fs::copy(run + "/" + folder, stage + "/run/" + folder, fs::copy_options::recursive);
        // Takes the index files alone from the top of the run folder; the bundle and the old
        // container there must stay out of the new one.
        for (const auto& entry : fs::directory_iterator(run))
            if (entry.path().extension() == ".idx")
                fs::copy(entry.path(), stage + "/run/" + entry.path().filename().string());
        fs::copy(root + "/man", stage + "/man", fs::copy_options::recursive);
        WriteNativeFile(run + "/interface.dat", BuildPackFromFolder(stage));
        // Needed for a second Repack on the same copy: fs::copy throws when a target file already
        // exists.
        fs::remove_all(stage);
    }
};

// The index of the first line holding text, from 0.
int LineOf(const TDynamicStringArray& lines, const std::string& text, int from = 0)
{
    // Starting from an element's heading finds that element's own key instead of an equal one
    // further up.
    for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    throw std::runtime_error("no line holds " + text);
}

// The lines of an index file of the copy, and writing them back (the container too).
TDynamicStringArray IndexLines(TDemoCopy& c, const std::string& name)
{
    TDynamicStringArray lines;
    const std::string text = ReadNativeFile(c.run + "/" + name);
    std::size_t from = 0;
    // Cuts at each CR LF. A last line without one is added after the loop, and a closing CR LF
    // makes no empty line: "a\r\nb" gives two lines, "a\r\n" gives one.
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

void SetIndexLines(TDemoCopy& c, const std::string& name, const TDynamicStringArray& lines)
{
    std::string text;
    // Puts the break between lines and none after the last, so a file that ended in CR LF comes
    // back without it.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    WriteNativeFile(c.run + "/" + name, text);
    // The container holds its own copy of the index files; left as it was, it would disagree with
    // the loose file and could add a finding the case does not expect.
    c.Repack();
}

// The first index line that lists a single page, from 0.
int SinglePageLine(const TDynamicStringArray& index)
{
    // A colon marks a line with more than one page, so the first non-empty line without one will
    // do.
    for (std::size_t i = 0; i < index.size(); ++i)
        if (!index[i].empty() && index[i].find(':') == std::string::npos) return static_cast<int>(i);
    throw std::runtime_error("no keyword of one page");
}

// Replaces one line of a coded member and writes the bundle; the line's number from 1.
int EditMemberLine(TDemoCopy& c, const std::string& member, const std::string& from, const std::string& to,
                   int after = 0)
{
    // Replaces the first occurrence in the first matching line at or after the index given. The
    // search counts from 0 and the findings from 1, hence the added one in the result.
    TDynamicStringArray lines = c.Lines(member);
    const int at = LineOf(lines, from, after);
    lines[at].replace(lines[at].find(from), from.size(), to);
    c.SetLines(member, lines);
    c.WriteBundle();
    return at + 1;
}

std::string Listing(const RCheckReport& report) { return report.Text(); }

TEST(CheckTool, TheDemoChecksClean)
{
    // Runs on the demo itself, which is not changed. The damage cases build on this result: they
    // can expect exactly one finding because the undamaged manual has none.
    const RCheckReport report = CheckManual(kDemoRoot + "/run");
    EXPECT_TRUE(report.IsManual);
    EXPECT_TRUE(report.Findings.empty()) << Listing(report);
    EXPECT_EQ(report.ExitStatus(), 0);
}

struct RDamage {
    const char* name;
    // Damages the copy and gives the file and line (from 1) the one finding must name.
    std::function<std::pair<std::string, int>(TDemoCopy&)> damage;
    TCheckKind kind;
    TCheckLevel level = TCheckLevel::Error;
};

// A case is shown by its name, so the test's name stays the same from build to build (gtest would
// print the record's bytes, pointers among them).
void PrintTo(const RDamage& damage, std::ostream* out) { *out << damage.name; }

class CheckToolDamage : public ::testing::TestWithParam<RDamage> {};

TEST_P(CheckToolDamage, ReportsExactlyThatFindingOnItsLine)
{
    const RDamage& d = GetParam();
    TDemoCopy copy(std::string("check-") + d.name);
    const auto [file, line] = d.damage(copy);
    const RCheckReport report = CheckManual(copy.run);
    // An ASSERT, since front() below needs an element. Asking for exactly one also catches a
    // damage that sets off further findings.
    ASSERT_EQ(report.Findings.size(), 1u) << Listing(report);
    const RCheckFinding& f = report.Findings.front();
    EXPECT_EQ(f.File, file) << f.Message;
    EXPECT_EQ(f.Line, line) << f.Message;
    EXPECT_EQ(f.Kind, d.kind) << f.Message;
    EXPECT_EQ(f.Level, d.level) << f.Message;
    // A note is printed, and leaves the manual clean.
    const bool error = d.level == TCheckLevel::Error;
    // Only an error changes the exit status; a note leaves it at 0.
    EXPECT_EQ(report.ExitStatus(), error ? 1 : 0);
    const std::string text = report.Text();
    // rfind from position 0 is a test for a prefix: the text must begin with something like
    // "Struct.cfs:12: error: ".
    EXPECT_EQ(text.rfind(file + ":" + std::to_string(line) + (error ? ": error: " : ": note: "), 0), 0u) << text;
    EXPECT_NE(text.find(error ? "\n1 error(s) in 1 file(s)\n" : "\nclean: nothing the viewer would skip or misread, 1 note(s)\n"),
              std::string::npos)
        << text;
}

// The line of tezaurus.idx (from 0) whose target is replaced by a page that exists nowhere.
std::pair<std::string, int> BreakThesaurusLine(TDemoCopy& c, int at)
{
    TDynamicStringArray lines = IndexLines(c, "tezaurus.idx");
    std::string& line = lines[static_cast<std::size_t>(at)];
    line = line.substr(0, line.find('~')) + "~tezaurus\\none.htm";
    SetIndexLines(c, "tezaurus.idx", lines);
    return {"tezaurus.idx", at + 1};
}

// Each name serves as the folder name of the copy and as the test's name, so no two may be the
// same.
const RDamage kDamages[] = {
    {"missing-picture",
     [](TDemoCopy& c) {
         TDynamicStringArray lines = c.Lines("Struct.cfs");
         const int at = LineOf(lines, "fn2=big_book_mv.bmp");
         // The 11 is the length of "big_book_mv"; the extension after it stays, so the line keeps
         // its form and merely names a picture the bundle lacks.
         lines[at].replace(lines[at].find("big_book_mv"), 11, "big_book_xx");
         c.SetLines("Struct.cfs", lines);
         c.WriteBundle();
         return std::pair<std::string, int>{"Struct.cfs", at + 1};
     },
     TCheckKind::MissingName},
    {"key-missing",
     [](TDemoCopy& c) {
         // The first big button loses its sound: its scan takes the next element's.
         TDynamicStringArray lines = c.Lines("Struct.cfs");
         const int head = LineOf(lines, "1 button vx=31 vy=436");
         const int wav = LineOf(lines, "wav=", head);
         // The removed line comes after the heading, so head still points to the right line, and
         // the finding names the heading rather than the place of the lost key.
         lines.erase(lines.begin() + wav);
         c.SetLines("Struct.cfs", lines);
         c.WriteBundle();
         return std::pair<std::string, int>{"Struct.cfs", head + 1};
     },
     TCheckKind::MissingKey},
    {"key-word-in-picture-name",
     [](TDemoCopy& c) {
         TDynamicStringArray lines = c.Lines("Struct.cfs");
         const int at = LineOf(lines, "fn3=big_book_dn.bmp");
         lines[at].replace(lines[at].find("big_book_dn.bmp"), 15, "go_up.bmp");
         c.SetLines("Struct.cfs", lines);
         // The new picture is added under its own name, or the line would also be reported for a
         // missing one. The bytes are copied into the new record before the vector grows.
         c.members.push_back({"go_up.bmp", c.Member("big_book_dn.bmp").bytes});
         c.WriteBundle();
         return std::pair<std::string, int>{"Struct.cfs", at + 1};
     },
     TCheckKind::KeyInValue},
    {"tree-entry-to-missing-page",
     [](TDemoCopy& c) {
         TDynamicStringArray lines = c.Lines("tree1.cfs");
         const int at = LineOf(lines, "pistons.htm;");
         lines[at].replace(lines[at].find("pistons.htm"), 11, "pistonz.htm");
         c.SetLines("tree1.cfs", lines);
         c.WriteBundle();
         return std::pair<std::string, int>{"tree1.cfs", at + 1};
     },
     TCheckKind::TreePage},
    {"undecodable-coded-file",
     [](TDemoCopy& c) {
         // The text stored as it is, never coded.
         TDynamicStringArray lines = c.Lines("About.cfs");
         std::string plain;
         for (const std::string& l : lines) plain += l + "\r\n";
         c.Member("About.cfs").bytes = plain;
         c.WriteBundle();
         TDynamicStringArray noise;
         // The expected line is found by decoding the plain text as if it were coded and taking
         // the first line with a byte that readable text would not hold. The outer loop ends once
         // first is set.
         DecodeCfs(plain, noise, true);
         int first = 0;
         for (std::size_t i = 0; i < noise.size() && first == 0; ++i)
             for (const char ch : noise[i])
                 if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\t') || ch == '\x7F' || ch == '\x98') {
                     first = static_cast<int>(i + 1);
                     break;
                 }
         return std::pair<std::string, int>{"About.cfs", first};
     },
     TCheckKind::Unreadable},
    {"files-idx-line-to-missing-page",
     [](TDemoCopy& c) {
         const std::string path = c.run + "/files.idx";
         std::string text = ReadNativeFile(path);
         const std::size_t at = text.find("html\\Engine\\pistons.htm#:#");
         // Line numbers are counted by the CRs before the match: with none the line is 1, with two
         // it is 3.
         int line = 1;
         for (std::size_t i = 0; i < at; ++i)
             if (text[i] == '\r') ++line;
         // The 23 characters are the path alone; the "#:#" after it, used to find the right entry,
         // stays in place.
         text.replace(at, 23, "html\\Engine\\pistonz.htm");
         WriteNativeFile(path, text);
         c.Repack();
         return std::pair<std::string, int>{"files.idx", line};
     },
     TCheckKind::IndexMismatch},
    {"name-too-long-for-the-container",
     [](TDemoCopy& c) {
         const std::string name(66, 'p');
         WriteNativeFile(c.run + "/html/" + name + ".gif", "GIF89a");
         return std::pair<std::string, int>{"html/" + name + ".gif", 0};
     },
     TCheckKind::UnstorableName, TCheckLevel::Note},
    {"missing-sound",
     [](TDemoCopy& c) {
         return std::pair<std::string, int>{"Struct.cfs", EditMemberLine(c, "Struct.cfs", "wav=sounds\\popup.wav",
                                                                         "wav=sounds\\plop.wav")};
     },
     TCheckKind::MissingName},
    {"page-of-a-command",
     [](TDemoCopy& c) {
         return std::pair<std::string, int>{"Struct.cfs", EditMemberLine(c, "Struct.cfs", "go=screen2=html\\start.htm",
                                                                         "go=screen2=html\\starts.htm")};
     },
     TCheckKind::MissingName},
    {"clip-of-a-command",
     [](TDemoCopy& c) {
         return std::pair<std::string, int>{"Struct.cfs", EditMemberLine(c, "Struct.cfs", "media\\clip1.avi",
                                                                         "media\\clip9.avi")};
     },
     TCheckKind::MissingName},
    {"element-on-an-undeclared-screen",
     [](TDemoCopy& c) {
         // Without its number the button's first number is its left edge: screen 611.
         return std::pair<std::string, int>{"Struct.cfs", EditMemberLine(c, "Struct.cfs", "1 button vx=611 vy=399",
                                                                         "button vx=611 vy=399")};
     },
     TCheckKind::MissingKey},
    {"element-without-a-number",
     [](TDemoCopy& c) {
         // Both the leading number and the value of vx go; otherwise 138 could be read as the
         // missing number, as 611 is in the case before.
         return std::pair<std::string, int>{"Dialog.cfs", EditMemberLine(c, "Dialog.cfs", "1 _button vx=138 vy=96",
                                                                         "_button vx=- vy=96")};
     },
     TCheckKind::MissingKey},
    {"key-inside-a-word",
     [](TDemoCopy& c) {
         // "go" inside "logo" is taken for the button's command.
         const int head = LineOf(c.Lines("Struct.cfs"), "1 button vx=31 vy=436");
         // The search starts at the first big button's heading, so the edit falls on that button's
         // picture. The result already counts from 1 and is returned as it is.
         const int at = EditMemberLine(c, "Struct.cfs", "fn3=big_book_dn.bmp", "fn3=big_logo.bmp", head);
         c.members.push_back({"big_logo.bmp", c.Member("big_book_dn.bmp").bytes});
         // EditMemberLine wrote the bundle before the new picture was added, so it has to be
         // written once more.
         c.WriteBundle();
         return std::pair<std::string, int>{"Struct.cfs", at};
     },
     TCheckKind::KeyInValue},
    {"header-word-in-a-hint",
     [](TDemoCopy& c) {
         // The header pass looks for its section words in every line, the elements' too.
         const int at = EditMemberLine(c, "Struct.cfs", "hint=Быстрый переход;"_w, "hint=Быстрый переход, icon;"_w);
         return std::pair<std::string, int>{"Struct.cfs", at};
     },
     TCheckKind::KeyInValue},
    {"last-dialog-element-lacks-a-key",
     [](TDemoCopy& c) {
         TDynamicStringArray lines = c.Lines("Dialog.cfs");
         int last = -1;
         // Looks for the last sound line, then walks back to the heading of its element. With no
         // later sound to be taken for the lost one, this tests the end of the file, where
         // "key-missing" tests the middle.
         for (std::size_t i = 0; i < lines.size(); ++i)
             if (lines[i].find("wav=") != std::string::npos) last = static_cast<int>(i);
         int head = last;
         while (lines[static_cast<std::size_t>(head)].find("_button") == std::string::npos &&
                lines[static_cast<std::size_t>(head)].find("switchgrp") == std::string::npos)
             --head;
         lines.erase(lines.begin() + last);
         c.SetLines("Dialog.cfs", lines);
         c.WriteBundle();
         return std::pair<std::string, int>{"Dialog.cfs", head + 1};
     },
     TCheckKind::MissingKey},
    {"index-number-past-files-idx",
     [](TDemoCopy& c) {
         TDynamicStringArray index = IndexLines(c, "index.idx");
         const int at = SinglePageLine(index);
         index[static_cast<std::size_t>(at)] = "9999";
         SetIndexLines(c, "index.idx", index);
         return std::pair<std::string, int>{"index.idx", at + 1};
     },
     TCheckKind::IndexMismatch},
    {"keyword-its-page-does-not-hold",
     [](TDemoCopy& c) {
         // Line n of index.idx belongs to line n of keywords.idx, so one position serves both. The
         // keyword is what changes, yet the finding names index.idx.
         const int at = SinglePageLine(IndexLines(c, "index.idx"));
         TDynamicStringArray keywords = IndexLines(c, "keywords.idx");
         keywords[static_cast<std::size_t>(at)] = "qqqzzz";
         SetIndexLines(c, "keywords.idx", keywords);
         return std::pair<std::string, int>{"index.idx", at + 1};
     },
     TCheckKind::IndexMismatch},
    {"names-equal-but-for-letter-case",
     [](TDemoCopy& c) {
         const std::string page = ReadNativeFile(c.run + "/html/start.htm");
         // Needs a file system that tells letter cases apart; on another one this would write over
         // start.htm and leave a single file.
         WriteNativeFile(c.run + "/html/START.htm", page);
         return std::pair<std::string, int>{"html/start.htm", 0};
     },
     TCheckKind::UnstorableName},
    {"thesaurus-opening-page-missing", [](TDemoCopy& c) { return BreakThesaurusLine(c, 0); }, TCheckKind::IndexMismatch},
    {"thesaurus-later-page-missing", [](TDemoCopy& c) { return BreakThesaurusLine(c, 3); }, TCheckKind::IndexMismatch,
     TCheckLevel::Note},
    {"index-lines-past-the-keywords",
     [](TDemoCopy& c) {
         TDynamicStringArray index = IndexLines(c, "index.idx");
         index.push_back("1");
         SetIndexLines(c, "index.idx", index);
         // After the push_back the size is also the number, from 1, of the added line.
         return std::pair<std::string, int>{"index.idx", static_cast<int>(index.size())};
     },
     TCheckKind::IndexMismatch, TCheckLevel::Note},
};

INSTANTIATE_TEST_SUITE_P(Demo, CheckToolDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<RDamage>& info) {
                             // Test names in gtest may hold letters, digits and underscores, so
                             // "missing-picture" becomes "missing_picture".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST(CheckTool, TheCommandTellsAManualFromAnythingElse)
{
    const std::string empty = MakeTestFolder("check-not-a-manual");
    WriteNativeFile(empty + "/readme.txt", "no manual here");
    struct RCase {
        std::string dir;
        int status;
    };
    // Besides the demo: a folder without a manual, a plain file and a path that does not exist.
    // These three give 2, apart from the 1 that stands for a manual with errors.
    for (const RCase& c : {RCase{kDemoRoot + "/run", 0}, RCase{empty, 2}, RCase{empty + "/readme.txt", 2},
                           RCase{empty + "/absent", 2}}) {
        const RToolRun run = RunTool({"check", c.dir});
        EXPECT_EQ(run.exitCode, c.status) << c.dir << "\n" << run.out << run.err;
        if (c.status == 2) {
            // A refusal leaves standard output empty and names the path on standard error, so a
            // script reading the report gets no text that is not one.
            EXPECT_TRUE(run.out.empty()) << run.out;
            EXPECT_NE(run.err.find(c.dir), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.out.find("clean"), std::string::npos) << run.out;
        }
    }
}

} // namespace
