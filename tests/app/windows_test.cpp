// The other windows in this process, offscreen: the arguments of their roles, their sizes, the
// instance record as a window takes it, print requests, dropped files, the standard form and the
// thesaurus window on the demo manual.

#include "app/instance_messages.h"
#include "app/main_form.h"
#include "app/program.h"
#include "app/program_icon.h"
#include "app/standard_window.h"
#include "app/thesaurus.h"
#include "data/bundle_reader.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "viewer/html_frame.h"
#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "authoring/pack_writer.h"

#include "common/component_stubs.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "windows_helpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Encodes a record from whatever fields it is given and checks none of them, so a test can also
// send counts and kinds that the receiver has to turn down. kinds[i] says what strings[i] holds,
// whatever the order of the slots.
std::string Record(std::uint16_t command, std::uint16_t count, std::array<std::int32_t, 3> kinds,
                   std::array<std::string, 3> strings)
{
    RInstanceRecord r;
    r.command = command;
    r.count = count;
    r.kinds = kinds;
    r.strings = strings;
    return EncodeInstanceRecord(r);
}

} // namespace

// A page without a mark gives the Help role, so /tmp/run/html/strut.jpg must stay Help although it
// begins with the characters /t. The mark counts as an argument of its own or behind a blank at
// the end of a single argument, which is how the last two cases pass it.
TEST(AuxArguments, OnlyTheThesaurusMarkSelectsTheThesaurusNotAPathThatHoldsIt)
{
    struct Case {
        std::vector<const char*> arguments;
        TRole role;
    };
    const std::vector<Case> cases = {
        {{}, TRole::MainViewer},
        {{"/tmp/run/html/strut.jpg"}, TRole::Help},
        {{"/tmp/run/help/Topic12.htm", "/h"}, TRole::Help},
        {{"d:\\run\\tezaurus\\index.htm", "/t"}, TRole::Thesaurus},
        {{"d:\\run\\tezaurus\\index.htm /t"}, TRole::Thesaurus},
    };
    for (const Case& c : cases) {
        // argv[0] is the program's own name, so the case without arguments reaches RoleOf with a
        // count of 1, not 0.
        std::vector<const char*> argv = {"manual-viewer"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(RoleOf(static_cast<int>(argv.size()), argv.data()), c.role)
            << (c.arguments.empty() ? "" : c.arguments.front());
    }
}

TEST(AuxArguments, AFolderOrItsBundleAloneOpensThatManualAndTheOtherRolesStay)
{
    // The folders that exist, as the file system would say.
    const std::set<std::string> folders = {"/media/cd/run", "run", "/media/cd/run/html", "/tmp/a /t"};
    const TIsFolder isFolder = [&](const std::string& path) { return folders.count(path) > 0; };
    struct Case {
        std::vector<std::string> arguments;
        TRole role;
        std::string runDir;
    };
    const std::vector<Case> cases = {
        {{}, TRole::MainViewer, ""},
        {{"/media/cd/run"}, TRole::MainViewer, "/media/cd/run"},
        {{"run"}, TRole::MainViewer, "run"},
        {{"/media/cd/run/html"}, TRole::MainViewer, "/media/cd/run/html"},
        // A folder whose name holds the thesaurus mark is still a folder.
        {{"/tmp/a /t"}, TRole::MainViewer, "/tmp/a /t"},
        {{"/media/cd/run/Mev.dhl"}, TRole::MainViewer, "/media/cd/run"},
        {{"/media/cd/RUN/MEV.DHL"}, TRole::MainViewer, "/media/cd/RUN"},
        {{"/Mev.dhl"}, TRole::MainViewer, "/"},
        {{"Mev.dhl"}, TRole::MainViewer, "."},
        // A bundle that is not there is still its folder's, whose start says what is missing.
        {{"/nowhere/run/mev.dhl"}, TRole::MainViewer, "/nowhere/run"},
        {{"--version"}, TRole::Version, ""},
        {{"--help"}, TRole::Usage, ""},
        // Pages and pictures, and everything beside a second argument, keep their roles.
        {{"/media/cd/run/html/strut.jpg"}, TRole::Help, ""},
        {{"/media/cd/run/Mev.dhl.htm"}, TRole::Help, ""},
        {{"/media/cd/run/Mev.dhl", "/h"}, TRole::Help, ""},
        {{"/media/cd/run/help/Topic12.htm", "/h"}, TRole::Help, ""},
        {{"/media/cd/run", "/t"}, TRole::Thesaurus, ""},
        {{"d:\\run\\tezaurus\\index.htm /t"}, TRole::Thesaurus, ""},
        {{"d:\\run\\Mev.dhl"}, TRole::Help, ""},
        {{"--version", "--help"}, TRole::Help, ""},
        {{"--Version"}, TRole::Help, ""},
        {{""}, TRole::Help, ""},
    };
    for (const Case& c : cases) {
        const RStartChoice choice = ChooseStart(c.arguments, isFolder);
        const std::string shown = c.arguments.empty() ? std::string("(none)") : c.arguments.front();
        EXPECT_EQ(choice.role, c.role) << shown;
        EXPECT_EQ(choice.runDir, c.runDir) << shown;
    }
}

// The arguments read as one line: c:\a and b.htm give the page c:\a b.htm. A mark therefore works
// as a separate argument and at the end of the first one, quotes and outer blanks come off, and an
// anchor such as #abs stays part of the page. A page without a mark sets neither flag.
TEST(AuxArguments, TheArgumentsGiveThePageAndTheRole)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string page;
        bool help;
        bool thesaurus;
    };
    const std::vector<Case> cases = {
        {{"c:\\manual\\pics\\a.jpg"}, "c:\\manual\\pics\\a.jpg", false, false},
        {{"\"c:\\manual\\pics\\a.jpg\""}, "c:\\manual\\pics\\a.jpg", false, false},
        {{"c:\\m\\help\\Topic12.htm", "/h"}, "c:\\m\\help\\Topic12.htm", true, false},
        {{"c:\\m\\help\\Topic12.htm /h"}, "c:\\m\\help\\Topic12.htm", true, false},
        {{"c:\\m\\tezaurus\\index.htm#abs", "/t"}, "c:\\m\\tezaurus\\index.htm#abs", false, true},
        {{"\"c:\\m\\tezaurus\\index.htm\" /t"}, "c:\\m\\tezaurus\\index.htm", false, true},
        {{"  c:\\a b\\c.htm  "}, "c:\\a b\\c.htm", false, false},
        {{"c:\\a", "b.htm"}, "c:\\a b.htm", false, false},
    };
    for (const Case& c : cases) {
        const RAuxArguments parsed = ParseAuxArguments(c.arguments);
        EXPECT_EQ(parsed.page, c.page) << c.arguments.front();
        EXPECT_EQ(parsed.help, c.help) << c.arguments.front();
        EXPECT_EQ(parsed.thesaurus, c.thesaurus) << c.arguments.front();
    }
}

// A JPEG or GIF window is the picture plus 45 across and 90 down: 300 by 460 gives 345 by 550, and
// 20 by 10 gives 65 by 100. The scheme bitmaps get 780 by 550 whatever their own size. Anything
// else keeps the size passed in, including a PNG, a bitmap whose size is not known, and
// scheme.bmp.htm, whose last extension decides.
TEST(AuxWindow, ThePageSetsTheSizeAndTheWorkAreaThePlace)
{
    struct Case {
        std::string page;
        QSize picture;
        QSize size;
    };
    const QSize kept(500, 400);
    const std::vector<Case> cases = {
        {"c:\\m\\scheme.bmp", QSize(840, 580), QSize(780, 550)},
        {"c:\\m\\SCHEME_LUX.BMP", QSize(10, 10), QSize(780, 550)},
        {"c:\\m\\pics\\a.jpg", QSize(300, 460), QSize(345, 550)},
        {"c:\\m\\pics\\a.JPEG", QSize(300, 460), QSize(345, 550)},
        {"c:\\m\\pics\\a.gif", QSize(20, 10), QSize(65, 100)},
        {"c:\\m\\pics\\a.bmp", QSize(), kept},
        {"c:\\m\\pics\\a.png", QSize(20, 10), kept},
        {"c:\\m\\html\\a.htm", QSize(20, 10), kept},
        {"c:\\m\\scheme.bmp.htm", QSize(20, 10), kept},
    };
    for (const Case& c : cases) EXPECT_EQ(AuxWindowSize(c.page, kept, c.picture), c.size) << c.page;

    // The place is 40, 30, and an axis on which the window would leave the work area falls back to
    // 0 by itself. 40 + 1000 is more than 1024, so x becomes 0, and 30 + 740 is more than 768, so
    // y becomes 0. The last case fits exactly, 40 + 984 = 1024 and 30 + 738 = 768, and keeps its
    // place.
    const QRect work(0, 0, 1024, 768);
    EXPECT_EQ(AuxWindowPosition(QSize(345, 550), work), QPoint(40, 30));
    EXPECT_EQ(AuxWindowPosition(QSize(1000, 550), work), QPoint(0, 30));
    EXPECT_EQ(AuxWindowPosition(QSize(345, 740), work), QPoint(40, 0));
    EXPECT_EQ(AuxWindowPosition(QSize(984, 738), work), QPoint(40, 30));
}

// The topic replaces the file name and takes the extension .htm, while the folder of the help file
// is kept as it is spelled. A help file without a folder gives a bare page name.
TEST(HelpTopics, ATopicIsAPageBesideTheHelpFile)
{
    EXPECT_EQ(HelpTopicPage("c:\\m\\run\\help\\help.htm", "Topic12"), "c:\\m\\run\\help\\Topic12.htm");
    EXPECT_EQ(HelpTopicPage("help.htm", "Topic18"), "Topic18.htm");
}

// The length has to match exactly, the count may be 0 to 3, and the kinds of the counted slots
// must be 0, 1 or 2. Slots beyond the count are not looked at, so an unknown kind or a filled last
// byte there does no harm to the record.
TEST(InstanceRecordCheck, ARecordFromAnotherProcessIsUsedOnlyWhenItIsWellFormed)
{
    const std::string good = Record(1, 3, {0, 1, 2}, {"c:\\temp\\x.htm", "640", "480"});
    // The strings start at byte 16, behind two 16-bit numbers and three 32-bit kinds, and each
    // slot is 274 bytes long. 273 letters leave just the last byte for the terminator, and
    // overwriting that byte takes the end of the string away.
    std::string unterminated = Record(0, 1, {0, 0, 0}, {std::string(273, 'a'), "", ""});
    unterminated[16 + 273] = 'b';
    std::string unterminatedUncounted = Record(0, 1, {0, 0, 0}, {"a.htm", "", ""});
    // The second slot starts at 16 + 274 = 290, so this is its last byte. With a count of 1 the
    // slot is not read.
    unterminatedUncounted[290 + 273] = 'b';
    std::string countFour = good;
    // Byte 2 is the low byte of the count, which follows the 16-bit command. It turns the count of
    // 3 into 4, one more than there are slots.
    countFour[2] = 4;
    struct Case {
        const char* what;
        std::string data;
        bool used;
    };
    const std::vector<Case> cases = {
        {"a print request", good, true},
        {"shorter", good.substr(0, 839), false},
        {"longer", good + std::string(1, '\0'), false},
        {"four strings", countFour, false},
        {"an unknown kind", Record(1, 2, {0, 3, 0}, {"x", "1", ""}), false},
        {"a negative kind", Record(3, 1, {-1, 0, 0}, {"x", "", ""}), false},
        {"an unknown kind of a string not counted", Record(1, 1, {0, 9, 0}, {"x", "", ""}), true},
        {"a counted slot without its end", unterminated, false},
        {"a slot not counted without its end", unterminatedUncounted, true},
        {"no strings", Record(0, 0, {0, 0, 0}, {"", "", ""}), true},
    };
    for (const Case& c : cases) {
        RInstanceRecord record;
        // A mark that the records in the cases do not carry. If it is still there after a refusal,
        // the check did not write the command before it had finished judging the data.
        record.command = 77;
        EXPECT_EQ(CheckInstanceRecord(c.data, record), c.used) << c.what;
        if (!c.used) {
            EXPECT_EQ(record.command, 77) << c.what << ": the record was touched";
        }
    }
}

// There are three outcomes. Two sizes from 1 to 32767 give a job with a picture fit, a number
// outside that range still gives a job but without the fit and with sizes of 0, and text that is
// not a whole integer gives no job at all. So 100000 prints unfitted, while 99999999999, which no
// int can hold, does not print.
TEST(PrintRequests, EachRequestCarriesItsFileAndAFitOnlyForSensibleSizes)
{
    struct Case {
        const char* what;
        std::string width;
        std::string height;
        bool taken;
        bool picture;
    };
    const std::vector<Case> cases = {
        {"a picture size", "640", "480", true, true},
        {"a signed size", "+640", "480", true, true},
        {"the largest side", "32767", "1", true, true},
        {"a side of 0", "0", "480", true, false},
        {"a negative side", "640", "-480", true, false},
        {"an absurd side", "640", "100000", true, false},
        {"beyond an integer", "99999999999", "480", false, false},
        {"not a number", "64x", "480", false, false},
        {"a blank", " 640", "480", false, false},
        {"an empty size", "", "480", false, false},
    };
    for (const Case& c : cases) {
        RInstanceRecord r;
        r.command = kRecordPrintFile;
        r.count = 3;
        r.kinds = {0, 1, 2};
        r.strings = {"c:\\temp\\x.htm", c.width, c.height};
        const std::optional<RPrintJob> job = PrintJobOf(r);
        ASSERT_EQ(job.has_value(), c.taken) << c.what;
        // A refused request has no job to look into, and the assertion above has already shown
        // that the refusal was expected.
        if (!job) continue;
        EXPECT_EQ(job->file, "c:\\temp\\x.htm") << c.what;
        EXPECT_EQ(job->picture, c.picture) << c.what;
        // std::stoi runs just for the cases with a picture, whose sizes are known to be numbers.
        // It accepts the leading plus sign, so +640 is compared as 640.
        EXPECT_EQ(job->width, c.picture ? std::stoi(c.width) : 0) << c.what;
        EXPECT_EQ(job->height, c.picture ? std::stoi(c.height) : 0) << c.what;
    }
    // A record that names a file and no sizes is still a print request and gives a job without a
    // fit.
    RInstanceRecord fileOnly = PageRecord(kRecordPrintFile, "c:\\a.htm");
    const std::optional<RPrintJob> job = PrintJobOf(fileOnly);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->file, "c:\\a.htm");
    EXPECT_FALSE(job->picture);
}

// The path is worked on as a string, and none of these files has to exist. In
// c:\temp\a\..\..\..\x.htm the first two steps up take away a and temp, and the third is dropped
// because the drive has nothing above it. A relative path has no such top, so a\..\..\b keeps one
// step up. Slashes become backslashes, and doubled or trailing ones go.
TEST(TempFiles, DotsAreTakenOutAsText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"c:\\temp\\.\\x.htm", "c:\\temp\\x.htm"},
        {"c:\\temp\\..\\x.htm", "c:\\x.htm"},
        {"c:\\temp\\a\\..\\..\\..\\x.htm", "c:\\x.htm"},
        {"c:\\temp\\\\x.htm", "c:\\temp\\x.htm"},
        {"c:\\temp\\a/./b\\", "c:\\temp\\a\\b"},
        {"a\\..\\..\\b", "..\\b"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(CollapseDots(given), expected) << given;
}

// Gives each test a folder with temp/sub and outside next to each other, so that one step up from
// temp is enough to reach files that must stay. The paths go to RemoveTempFile in their Windows
// spelling, while the checks look at the native ones.
class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        base = MakeTestFolder("temp-files");
        fs::create_directories(base + "/temp/sub");
        fs::create_directories(base + "/outside");
        // The folder is passed with its closing backslash, the form that the test also hands over
        // as the file to remove.
        temp = NativeToWin(base + "/temp") + "\\";
    }
    void TearDown() override { ClosePackFile(); }
    std::string Win(const std::string& native) const { return NativeToWin(base + native); }
    std::string base;
    std::string temp;
};

// Both the spelling and the real place of a file count. The dots are resolved first, then the
// result must lie below the temporary folder, and no folder on the way may be a link that leads
// elsewhere. A folder is not removed, nor is the temporary folder itself.
TEST_F(TempFileTest, OnlyAFileInTheTemporaryFolderIsRemovedAndALinkNeverLeadsOut)
{
    WriteNativeFile(base + "/temp/x.htm", "x");
    WriteNativeFile(base + "/temp/sub/y.htm", "y");
    WriteNativeFile(base + "/outside/keep.htm", "keep");
    WriteNativeFile(base + "/outside/deep.htm", "deep");
    fs::create_symlink(base + "/outside/keep.htm", base + "/temp/link.htm");
    fs::create_directory_symlink(base + "/outside", base + "/temp/linked");

    EXPECT_TRUE(RemoveTempFile(Win("/temp/x.htm"), temp));
    EXPECT_FALSE(fs::exists(base + "/temp/x.htm"));
    EXPECT_TRUE(RemoveTempFile(Win("/temp/sub/y.htm"), temp));
    EXPECT_FALSE(fs::exists(base + "/temp/sub/y.htm"));

    EXPECT_FALSE(RemoveTempFile(Win("/outside/keep.htm"), temp));
    // As text this path begins with the temporary folder, yet it resolves to outside\keep.htm. A
    // comparison of beginnings made before the dots are resolved would let it through.
    EXPECT_FALSE(RemoveTempFile(Win("/temp") + "\\..\\outside\\keep.htm", temp));
    EXPECT_FALSE(RemoveTempFile(Win("/temp") + "\\sub\\..\\..\\outside\\keep.htm", temp));
    // No dots here: the path stays in the temporary folder as text, but linked is a link to
    // outside, so the file it reaches lies there.
    EXPECT_FALSE(RemoveTempFile(Win("/temp/linked/deep.htm"), temp));
    EXPECT_FALSE(RemoveTempFile(Win("/temp/sub"), temp));
    EXPECT_FALSE(RemoveTempFile(temp, temp));
    EXPECT_TRUE(fs::exists(base + "/outside/deep.htm"));

    // The link goes, what it leads to stays.
    EXPECT_TRUE(RemoveTempFile(Win("/temp") + "\\sub\\..\\link.htm", temp));
    // is_symlink looks at the link itself. fs::exists would follow it, and a link left behind with
    // its target gone would then pass for removed.
    EXPECT_FALSE(fs::is_symlink(base + "/temp/link.htm"));
    EXPECT_EQ(ReadNativeFile(base + "/outside/keep.htm"), "keep");
}

// The last extension decides, in contrast to the rest of the name: c:\rar.htm is a page. A zip is
// not an archive here and falls under Other together with programs.
TEST(DroppedFiles, AFileGoesWhereItsKindSays)
{
    const std::pair<const char*, TDropKind> cases[] = {
        {"c:\\a.htm", TDropKind::Page},      {"c:\\a.html", TDropKind::Page}, {"c:\\a.txt", TDropKind::Page},
        {"c:\\a.bmp", TDropKind::Page},      {"c:\\a.jpeg", TDropKind::Page}, {"c:\\a.png", TDropKind::Page},
        {"c:\\a.rar", TDropKind::Archive},   {"c:\\a.mp3", TDropKind::Sound}, {"c:\\a.wav", TDropKind::Sound},
        {"c:\\a.mpa", TDropKind::Sound},     {"c:\\a.zip", TDropKind::Other}, {"c:\\a.exe", TDropKind::Other},
        {"c:\\rar.htm", TDropKind::Page},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(DropKindOf(name), kind) << name;
}

namespace {

// The demo manual's main viewer with the program's factories for these windows.
class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterWindowFactories();
        OpenDemoManual(DEMO_RUN_DIR);
        ownProgramStarter.emplace(SetOwnProgramStarter, [this](const std::vector<std::string>& arguments) {
            started.push_back(arguments);
            return true;
        });
    }
    void TearDown() override
    {
        form.reset();
        QApplication::setWindowIcon(QIcon());
        ClosePackFile();
    }
    void StartMainViewer()
    {
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
    }
    void ToReadingScreen() { form->ExecCommand("2", {}, true, kKindButton, 0); }
    std::string Document() const { return LocaleLower(form->WindowComponents().HtmlFrame->CurrentDocument()); }
    static void Shot(QWidget& widget, const std::string& name)
    {
        if (const std::string shots = ShotsFolder(); !shots.empty())
            widget.grab().save(QString::fromStdString(shots + "/" + name));
    }

    std::unique_ptr<TMainForm> form;
    std::vector<std::vector<std::string>> started;
    std::optional<TScopedHook<TOwnProgramStarter>> ownProgramStarter;
};

class TRecordingMedia : public TMediaStub {
public:
    void PlayClip(const std::string& file, const std::string& page, TClipEnd mode) override
    {
        clips.push_back(file + "|" + page + "|" + std::to_string(mode));
    }
    std::vector<std::string> clips;
};

class TRecordingArchive : public TArchiveStub {
public:
    void OpenArchive(const std::string& archive, const std::string& page) override { opened.push_back(archive + "|" + page); }
    std::vector<std::string> opened;
};

// Sends the two events that a real drag would bring, entering and dropping, both with the same
// data. sendEvent returns after the target has handled the event, so data can live on the stack. A
// target that does not accept the entering event fails here and gets no drop.
void Drop(QWidget& target, const std::vector<std::string>& nativeFiles)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : nativeFiles) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
}

} // namespace

TEST_F(DemoWindowTest, AnOpenPageRequestGoesToTheReadingScreenAndIsAnsweredWithThePresenceNotice)
{
    StartMainViewer();
    TRecordingPeer peer;
    ASSERT_EQ(form->ScreenOnView(), 0);
    form->Messages().OnCopyData(peer.Handle(), EncodeInstanceRecord(PageRecord(kRecordOpenPage, "html\\brakes\\ABS.htm")));
    EXPECT_EQ(form->ScreenOnView(), 1);
    EXPECT_EQ(Document(), LocaleLower(ExeDir + "html\\brakes\\ABS.htm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.messages.empty(); }, 5000));
    EXPECT_EQ(peer.messages.front().msg, kWmPresenceNotice);
    EXPECT_EQ(peer.messages.front().wParam, WindowHandleOf(form.get()));

    // On the reading screen another page is loaded into the viewer.
    form->Messages().OnCopyData(peer.Handle(), EncodeInstanceRecord(PageRecord(kRecordOpenPage, "html\\brakes\\bleeding.htm")));
    EXPECT_EQ(Document(), LocaleLower(ExeDir + "html\\brakes\\bleeding.htm"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.messages.size() == 2; }, 5000));

    // A damaged record does nothing at all.
    std::string damaged = EncodeInstanceRecord(PageRecord(kRecordOpenPage, "html\\brakes\\ABS.htm"));
    damaged[2] = 9;
    form->Messages().OnCopyData(peer.Handle(), damaged);
    QTest::qWait(50);
    EXPECT_EQ(Document(), LocaleLower(ExeDir + "html\\brakes\\bleeding.htm"));
    EXPECT_EQ(peer.messages.size(), 2u);
}

TEST_F(DemoWindowTest, TheOnViewQueryComparesThePageExactly)
{
    StartMainViewer();
    form->Messages().SetShownPage("c:\\m\\pics\\a.jpg ");
    TRecordingPeer peer;
    struct Case {
        std::string record;
        std::uint64_t answer;
    };
    const std::vector<Case> cases = {
        {EncodeInstanceRecord(PageRecord(kRecordIsPageOnView, "c:\\m\\pics\\a.jpg")), 1},
        {EncodeInstanceRecord(PageRecord(kRecordIsPageOnView, "C:\\M\\PICS\\A.JPG")), 0},
        {EncodeInstanceRecord(PageRecord(kRecordIsPageOnView, "c:\\m\\pics\\b.jpg")), 0},
        {Record(kRecordIsPageOnView, 1, {1, 0, 0}, {"c:\\m\\pics\\a.jpg", "", ""}), 0},
    };
    for (const Case& c : cases) {
        peer.messages.clear();
        form->Messages().OnCopyData(peer.Handle(), c.record);
        ASSERT_EQ(peer.messages.size(), 1u);
        EXPECT_EQ(peer.messages.front().msg, kWmQueryReply);
        EXPECT_EQ(peer.messages.front().wParam, c.answer);
    }
}

TEST_F(DemoWindowTest, EveryDeferredPrintHasItsOwnFileAndSizesAndOnlyTheTemporaryOneIsRemoved)
{
    StartMainViewer();
    ToReadingScreen();
    struct RPrinted {
        std::string file;
        bool picture;
        int width;
        int height;
    };
    std::vector<RPrinted> printed;
    const TScopedHook previewRunner(THtmlFrame::SetPrintPreviewRunner,
                                    [&](THTMLViewer& viewer, bool picture, int width, int height) {
                                        printed.push_back({LocaleLower(viewer.CurrentFile()), picture, width, height});
                                        return true;
                                    });
    const std::string tempNative = *WinToNative(TempDir);
    const std::string outside = MakeTestFolder("print-outside");
    WriteNativeFile(tempNative + "/x.htm", "<html><body>x</body></html>");
    WriteNativeFile(outside + "/y.htm", "<html><body>y</body></html>");
    const std::string x = TempDir + "x.htm";
    const std::string y = NativeToWin(outside + "/y.htm");

    TRecordingPeer peer;
    form->Messages().OnCopyData(peer.Handle(), Record(kRecordPrintFile, 3, {0, 1, 2}, {x, "640", "480"}));
    form->Messages().OnCopyData(peer.Handle(), Record(kRecordPrintFile, 3, {2, 1, 0}, {"0", "10", y}));
    form->Messages().OnCopyData(peer.Handle(), Record(kRecordPrintFile, 2, {0, 1, 0}, {y, "64x", ""}));
    // Nothing prints inside the sender's send.
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(form->Messages().PrintJobs().size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed.size() == 2; }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].file, LocaleLower(x));
    EXPECT_TRUE(printed[0].picture);
    EXPECT_EQ(printed[0].width, 640);
    EXPECT_EQ(printed[0].height, 480);
    EXPECT_EQ(printed[1].file, LocaleLower(y));
    EXPECT_FALSE(printed[1].picture);
    EXPECT_FALSE(fs::exists(tempNative + "/x.htm"));
    EXPECT_TRUE(fs::exists(outside + "/y.htm"));
}

TEST_F(DemoWindowTest, OnlyTheFirstDroppedFileIsOpenedByItsKindItsNameWhole)
{
    StartMainViewer();
    ToReadingScreen();
    auto* media = new TRecordingMedia;
    auto* archive = new TRecordingArchive;
    form->WindowComponents().Media.reset(media);
    form->WindowComponents().Archive.reset(archive);
    const std::string run = DEMO_RUN_DIR;

    Drop(*form, {run + "/html/brakes/ABS.htm", run + "/html/brakes/bleeding.htm", run + "/html/body/body.htm"});
    EXPECT_EQ(Document(), LocaleLower(NativeToWin(run + "/html/brakes/ABS.htm")));

    const std::string longFolder = MakeTestFolder(std::string(120, 'f')) + "/" + std::string(120, 'g');
    const std::string song = longFolder + "/Song.MP3";
    ASSERT_GT(NativeToWin(song).size(), 200u);
    Drop(*form, {song, run + "/html/body/body.htm"});
    ASSERT_EQ(media->clips.size(), 1u);
    EXPECT_EQ(media->clips[0], LocaleLower(NativeToWin(song)) + "||3");
    EXPECT_EQ(Document(), LocaleLower(NativeToWin(run + "/html/brakes/ABS.htm")));

    Drop(*form, {run + "/files/manual.zip"});
    Drop(*form, {run + "/files/Pack.RAR"});
    EXPECT_EQ(media->clips.size(), 1u);
    ASSERT_EQ(archive->opened.size(), 1u);
    EXPECT_EQ(archive->opened[0], LocaleLower(NativeToWin(run + "/files/Pack.RAR")) + "|" +
                                      form->WindowComponents().HtmlFrame->CurrentDocument());
}

TEST_F(DemoWindowTest, TheStandardFormTakenTwiceStillGivesTheSkinBack)
{
    StartMainViewer();
    ToReadingScreen();
    const QRegion skin = form->mask();
    const QSize skinSize = form->size();
    ASSERT_FALSE(skin.isEmpty());
    QWidget* shown = form->WindowComponents().HtmlFrame->ActiveViewer();
    ASSERT_TRUE(shown);
    const QRect area(shown->mapTo(form.get(), QPoint(0, 0)), shown->size());
    form->ExecCommand("standartwin", {}, true, kKindButton, 0);
    form->ExecCommand("standartwin", {}, true, kKindButton, 0);
    ASSERT_TRUE(form->IsStandard());
    EXPECT_TRUE(form->mask().isEmpty());
    EXPECT_EQ(form->windowTitle(), ToQString(form->Title()));
    auto* bar = qobject_cast<QToolBar*>(form->ToolBar());
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    QStringList captions;
    for (QAction* action : bar->actions()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{ToQString("Печать"_w), ToQString("Свернуть"_w)}));
    // The page fills the room below the tool bar.
    QWidget* viewer = form->WindowComponents().HtmlFrame->ActiveViewer();
    ASSERT_TRUE(viewer);
    const QRect page(viewer->mapTo(form.get(), QPoint(0, 0)), viewer->size());
    EXPECT_EQ(page.top(), bar->height());
    EXPECT_GT(page.width(), form->width() - 300);
    Shot(*form, "standard-window.png");

    bar->actions().at(1)->trigger();
    EXPECT_FALSE(form->IsStandard());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(form->mask(), skin);
    EXPECT_EQ(form->size(), skinSize);
    EXPECT_EQ(form->windowTitle(), ToQString(form->Title()));
    EXPECT_EQ(QRect(shown->mapTo(form.get(), QPoint(0, 0)), shown->size()), area);
    // Standard and back again, as often as the reader likes.
    form->ExecCommand("standartwin", {}, true, kKindButton, 0);
    EXPECT_TRUE(form->IsStandard());
    form->SkinnedWindow();
    EXPECT_EQ(form->mask(), skin);
}

// The media screen's page stands on the window itself, not in the content panel.
TEST_F(DemoWindowTest, BackFromTheStandardFormThePageOfAScreenWithoutThePanelIsInItsAreaAgain)
{
    StartMainViewer();
    form->ExecCommand("3", {}, true, kKindButton, 0);
    ASSERT_EQ(form->ScreenOnView(), 2);
    QWidget* viewer = form->WindowComponents().HtmlFrame->ActiveViewer();
    ASSERT_TRUE(viewer && viewer->isVisible());
    ASSERT_EQ(viewer->parentWidget(), form.get());
    const QRect area(24, 340, 320, 206);
    ASSERT_EQ(viewer->geometry(), area);
    form->ExecCommand("standartwin", {}, true, kKindButton, 0);
    ASSERT_GT(viewer->width(), area.width());
    auto* bar = qobject_cast<QToolBar*>(form->ToolBar());
    ASSERT_TRUE(bar);
    bar->actions().at(1)->trigger();
    EXPECT_EQ(viewer->geometry(), area);
    EXPECT_TRUE(viewer->isVisible());
    Shot(*form, "media-screen-after-standard.png");
}

TEST_F(DemoWindowTest, HelpAndF1AskForTheTopicOfTheScreen)
{
    StartMainViewer();
    const std::string topic12 = HelpTopicPage(form->Description().HelpFile, "Topic12");
    ASSERT_TRUE(LocaleLower(topic12).ends_with("help\\topic12.htm")) << topic12;
    form->ExecCommand("help", {}, true, kKindButton, 0);
    form->FormKeyDown(Qt::Key_F1, Qt::NoModifier);
    ToReadingScreen();
    form->FormKeyDown(Qt::Key_F1, Qt::NoModifier);
    const std::vector<std::vector<std::string>> expected = {
        {topic12, "/h"}, {topic12, "/h"}, {HelpTopicPage(form->Description().HelpFile, "Topic13"), "/h"}};
    EXPECT_EQ(started, expected);
}

// With no thesaurus running, the command starts the program with the index page and the mark /t.
// Once a window with the thesaurus title exists, the same page is sent to it as a record instead,
// and no second start may be added.
TEST_F(DemoWindowTest, TesaurusStartsTheThesaurusOnTheIndexPageOrSendsThePageToTheRunningOne)
{
    StartMainViewer();
    ToReadingScreen();
    form->ExecCommand("tesaurus", {}, true, kKindButton, 0);
    const std::vector<std::vector<std::string>> once = {{ExeDir + "tezaurus\\index.htm", "/t"}};
    EXPECT_EQ(started, once);

    TRecordingPeer running(ThesaurusTitle());
    running.show();
    // The running window is minimized so that the test can see it being brought back when the page
    // is sent.
    running.showMinimized();
    form->FormKeyDown(Qt::Key_T, Qt::ShiftModifier);
    EXPECT_EQ(started, once);
    ASSERT_EQ(running.records.size(), 1u);
    EXPECT_EQ(running.records[0].command, kRecordOpenPage);
    EXPECT_EQ(running.records[0].count, 1);
    EXPECT_EQ(running.records[0].strings[0], ExeDir + "tezaurus\\index.htm");
    EXPECT_FALSE(running.isMinimized());
}

TEST_F(DemoWindowTest, APictureWindowHasThePicturesSizeAndOnlyAPrintButton)
{
    const std::string run = DEMO_RUN_DIR;
    struct Case {
        std::vector<std::string> arguments;
        QSize size;
        bool help;
        const char* shot;
    };
    // A picture window shows the manual's icon, a help window the program's own.
    TReadBin bundle;
    bundle.Open(ExeDir + "Mev.dhl");
    std::string bytes;
    ASSERT_GT(bundle.ReadToBuffer("icon.ico", bytes), 0);
    const auto asShown = [](const QIcon& icon) {
        return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage manualIcon = asShown(QIcon(QPixmap::fromImage(QImage::fromData(QByteArray::fromStdString(bytes)))));
    const QImage programIcon = asShown(ProgramIcon());
    ASSERT_FALSE(manualIcon.isNull());
    ASSERT_NE(manualIcon, programIcon);
    const std::vector<Case> cases = {
        {{run + "/html/Suspension/strut.jpg"}, QSize(345, 550), false, "picture-window.png"},
        {{run + "/html/Electrics/scheme.bmp"}, QSize(780, 550), false, nullptr},
        {{run + "/help/Topic12.htm", "/h"}, QSize(), true, "help-window.png"},
    };
    for (const Case& c : cases) {
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartAuxWindow(c.arguments));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->IsHelpWindow(), c.help);
        EXPECT_EQ(form->Messages().ShownPage(), NativeToWin(c.arguments.front()));
        EXPECT_EQ(form->windowTitle(), ToQString(PictureWindowTitle()));
        if (c.size.isValid()) {
            EXPECT_EQ(form->size(), c.size) << c.arguments.front();
        }
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(form->pos() == QPoint(40, 30) || form->pos().x() == 0 || form->pos().y() == 0);
        EXPECT_TRUE(form->geometry().right() < work.width() || form->pos().x() == 0);
        auto* bar = qobject_cast<QToolBar*>(form->ToolBar());
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->actions().size(), 1);
        EXPECT_EQ(bar->actions().at(0)->text(), ToQString("Печать"_w));
        EXPECT_FALSE(form->WindowComponents().Tree1);
        EXPECT_TRUE(asShown(form->windowIcon()) == (c.help ? programIcon : manualIcon)) << c.arguments.front();
        if (c.shot) Shot(*form, c.shot);
        // Esc ends a picture window.
        form->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(DemoWindowTest, TheThesaurusWindowIsBuiltFromItsDescriptionOnce)
{
    form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->BuildThesaurusWindow({ExeDir + "tezaurus\\index.htm", "/t"}));
    EXPECT_TRUE(form->IsThesaurusWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), ToQString(ThesaurusTitle()));
    EXPECT_EQ(form->size(), form->Background().size());
    ASSERT_TRUE(form->WindowComponents().HtmlFrame);
    EXPECT_EQ(Document(), LocaleLower(ExeDir + "tezaurus\\index.htm"));
    EXPECT_FALSE(form->WindowComponents().Tree1);
    // The two window buttons and the screen's own.
    const auto& buttons = form->Description().Buttons(0);
    EXPECT_EQ(buttons.size(), 7u);
    EXPECT_EQ(buttons.back().go, "exit");
    Shot(*form, "thesaurus-window.png");

    // The running thesaurus shows the page it is sent, and nothing else happens.
    TRecordingPeer peer;
    form->Messages().OnCopyData(peer.Handle(), EncodeInstanceRecord(PageRecord(kRecordOpenPage, ExeDir + "tezaurus\\d_k.htm")));
    EXPECT_EQ(Document(), LocaleLower(ExeDir + "tezaurus\\d_k.htm"));
    QTest::qWait(50);
    EXPECT_TRUE(peer.messages.empty());

    // A second thesaurus ends at once, before it shows anything.
    TMainForm second;
    EXPECT_FALSE(second.BuildThesaurusWindow({ExeDir + "tezaurus\\index.htm", "/t"}));
    EXPECT_EQ(second.StartFailure().status, 0);
    EXPECT_FALSE(second.isVisible());
}

// Without Tesaurus.cfs, or with one that describes no screen, there is nothing to show. The window
// is not built, yet the status stays 0 and the message empty, so the reader sees no error.
TEST_F(DemoWindowTest, AThesaurusDescriptionWithoutAScreenEndsTheInstanceQuietly)
{
    const std::vector<std::pair<const char*, std::vector<RBundleMember>>> cases = {
        {"no screen", {{"Struct.cfs", EncodeCfs("title=probe\r\n")}, {"Tesaurus.cfs", EncodeCfs("icon=icon.ico\r\nminimize vx=1 vy=1\r\n")}}},
        {"no description", {{"Struct.cfs", EncodeCfs("title=probe\r\n")}}},
    };
    int n = 0;
    for (const auto& [what, members] : cases) {
        const std::string run = MakeTestFolder("no-thesaurus" + std::to_string(n++)) + "/run";
        WriteNativeFile(run + "/Mev.dhl", BuildBundle(members));
        RPackNode root;
        root.isDir = true;
        root.children.push_back({"readme.txt", false, "probe", {}});
        WriteNativeFile(run + "/interface.dat", WritePackImage(LayoutPack(root)));
        // SetUp has opened the demo manual, which has to be closed before the small one written
        // here can take its place.
        ClosePackFile();
        OpenDemoManual(run);
        // The second attempt must end like the first, so a failed one may leave nothing behind
        // that changes the outcome.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TMainForm thesaurus;
            EXPECT_FALSE(thesaurus.BuildThesaurusWindow({ExeDir + "tezaurus\\index.htm", "/t"})) << what;
            EXPECT_EQ(thesaurus.StartFailure().status, 0) << what;
            EXPECT_TRUE(thesaurus.StartFailure().message.empty()) << what;
            EXPECT_FALSE(thesaurus.isVisible()) << what;
        }
    }
}

// An index line holds a term, a tilde and the page, and ends with a carriage return. The page is
// looked for without its anchor, since the file is tez\page.htm, but the start still gets
// tez\page.htm#abs. A missing page or a line without a target starts nothing.
TEST_F(DemoWindowTest, TheThesaurusStartsOnlyWhenTheIndexPageExistsAndKeepsItsAnchor)
{
    struct Case {
        const char* what;
        std::string index;
        std::vector<std::vector<std::string>> started; // behind ExeDir
    };
    const std::vector<Case> cases = {
        {"a page with an anchor", "Term~tez\\page.htm#abs\r", {{"tez\\page.htm#abs", "/t"}}},
        {"a missing page", "Term~tez\\missing.htm#abs\r", {}},
        {"a line without its target", "Term~\r", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string run = MakeTestFolder("opener" + std::to_string(n++)) + "/run";
        RPackNode root;
        root.isDir = true;
        root.children.push_back({"README.TXT", false, "probe", {}});
        WriteNativeFile(run + "/interface.dat", WritePackImage(LayoutPack(root)));
        WriteNativeFile(run + "/tezaurus.idx", c.index);
        WriteNativeFile(run + "/tez/page.htm", "<html><body>page</body></html>");
        ClosePackFile();
        OpenDemoManual(run);
        started.clear();
        TMainForm window;
        TThesaurusOpener(window).OpenThesaurus({});
        std::vector<std::vector<std::string>> expected = c.started;
        // ExeDir differs from case to case, as each opens its own folder, so it is put in front
        // here and not in the table.
        for (auto& arguments : expected) arguments[0] = ExeDir + arguments[0];
        EXPECT_EQ(started, expected) << c.what;
    }
}
