// Clicks on the links of a manual's pages, with the pointer on the page, against a window of the
// tests' own whose components are recording stand-ins.

#include "common/component_stubs.h"
#include "common/link_click.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "data/bundle_reader.h"
#include "data/file_routines.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/face_window.h"
#include "platform/html/html_viewer.h"
#include "platform/shell.h"
#include "settings/small_controls.h"
#include "small_manual.h"
#include "test_window.h"
#include "viewer/html_frame.h"
#include "viewer/hyperlinks.h"
#include "viewer/tree_views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextBlock>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_log;

struct RecMedia : TMediaStub {
    void PlayClip(const std::string& file, const std::string& page, TClipEnd mode) override
    {
        // The mode is logged as its number and the page in brackets, so an empty page still shows:
        // a clip without a page and with mode 3 ends in "[] 3".
        g_log.push_back("PlayClip " + file + " [" + page + "] " + std::to_string(mode));
    }
};

struct RecArchive : TArchiveStub {
    void ExtractArchive(bool chosen, bool own) override
    {
        // Both flags are written as digits with no separator: chosen false and own true give
        // "ExtractArchive 01".
        g_log.push_back("ExtractArchive " + std::to_string(chosen) + std::to_string(own));
    }
    void OpenArchive(const std::string& archive, const std::string& page) override
    {
        g_log.push_back("OpenArchive " + archive + " " + page);
    }
};

struct RecPictureWindows : TPictureWindowsStub {
    // The answer BringPageToFront gives. False says that no window shows the page, which makes the
    // link start a new one; a test sets it to true to take the other branch.
    bool showing = false;
    bool BringPageToFront(const std::string& page) override
    {
        g_log.push_back("BringPageToFront " + page);
        return showing;
    }
};

// The main window's face for the status line and the path field.
class THost : public TControlHost {
public:
    THost() : background(800, 600, QImage::Format_RGB32)
    {
        background.fill(Qt::white);
        face.resize(800, 600);
    }
    int CurScreen() const override { return screen; }
    // Hands out the address of a member, as MainBackground does. The tests declare the host before
    // the control built on it, so that the host is destroyed last.
    TFaceWindow* MainWindow() override { return &face; }
    const QImage* MainBackground() const override { return &background; }

    TFaceWindow face;
    QImage background;
    // The screen reported as current. The tests set up their field and status text for screen 1;
    // moving to 0 leaves the path box without a field for the current screen.
    int screen = 1;
};

// The links manual of small_manual.h in the reading screen's page area, beside its trees.
class HyperlinksTest : public ::testing::Test {
protected:
    // The order matters: the manual is written and opened first because the later paths are built
    // on ExeDir, the bundle reader must be open before the trees are built, and the recording
    // components are in place before the first click. A failed assertion in here skips the test
    // body, but TearDown still runs.
    void SetUp() override
    {
        g_log.clear();
        run = WriteLinksManual();
        OpenManual(run);
        // The process's bundle reader, as the start-up opens it: the trees read through it, and one
        // left by an earlier test would give them that test's bundle.
        ReadBin = std::make_unique<TReadBin>();
        ReadBin->Open(ExeDir + "Mev.dhl");
        window = std::make_unique<TTestWindow>();
        window->Desc.HtmlList = {RHTML{33, 90, 706, 511, ExeDir + "html\\start.htm", 2, 1}};
        // Shown before the frame is built, since Qt reports a widget as visible only when its
        // ancestors are shown, and the viewer's visibility is asserted below.
        window->Window.show();
        window->Components.Media = std::make_unique<RecMedia>();
        window->Components.Archive = std::make_unique<RecArchive>();
        auto pictures = std::make_unique<RecPictureWindows>();
        pictureWindows = pictures.get();
        window->Components.PictureWindows = std::move(pictures);
        BuildHtmlFrame(*window, window->Components);
        BuildTreeViews(*window, window->Components);
        // An unchecked downcast: it relies on BuildHtmlFrame having put a THtmlFrame into the
        // component slot.
        frame = static_cast<THtmlFrame*>(window->Components.HtmlFrame.get());
        if (ITreeView* other = window->Components.Tree2.get()) other->SetShown(false);
        ASSERT_TRUE(frame);
        viewer = frame->CurrentViewer();
        ASSERT_TRUE(viewer && viewer->isVisible());
        // Replaces the desktop's handler, so no browser or mail program starts. Returning true
        // reports the address as opened.
        urlOpener.emplace(SetUrlOpener, [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        viewerStarter.emplace(SetViewerStarter, [](const std::vector<std::string>& arguments) {
            std::string line = "StartViewer";
            // Brackets around each argument make the boundaries visible: a path with a blank
            // passed whole gives one pair, a split one gives two.
            for (const std::string& argument : arguments) line += " [" + argument + "]";
            g_log.push_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        // The window goes before the bundle reader because its trees read through ReadBin.
        window.reset();
        ReadBin.reset();
        ClosePackFile();
    }

    // Opens a page given relative to ExeDir and checks that the viewer arrived there. The
    // assertion leaves only this helper, not the calling test, so a failure here is recorded while
    // the test goes on.
    void Open(const std::string& page)
    {
        frame->OpenPage(ExeDir + page);
        // Lets work queued by opening the page run before its links are looked for.
        QApplication::processEvents();
        ASSERT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + page)) << viewer->CurrentFile();
    }
    void Click(const std::string& href) { ClickLink(viewer, href); }
    bool Logged(const std::string& line) const { return std::find(g_log.begin(), g_log.end(), line) != g_log.end(); }
    std::string Lower(const std::string& path) const { return LocaleLower(path); }

    std::string run; // the manual's run folder, native
    std::unique_ptr<TTestWindow> window;
    THtmlFrame* frame = nullptr;
    THTMLViewer* viewer = nullptr;
    RecPictureWindows* pictureWindows = nullptr;
    std::vector<QUrl> opened;
    // Optional because the hooks are set only in SetUp. They are declared after the vector their
    // callbacks fill and so are destroyed before it.
    std::optional<TScopedHook<TUrlOpener>> urlOpener;
    std::optional<TScopedHook<TViewerStarter>> viewerStarter;
};

} // namespace

TEST_F(HyperlinksTest, WebAndMailAddressesGoToTheDesktopsHandler)
{
    Open("html\\Info\\links.html");
    Click("http://www.example.com/demo/");
    Click("mailto:editor@example.com?subject=Demo");
    Click("https://forum.example.com/demo/");
    // Fatal on purpose: the lines below index three entries, which would read past the end if a
    // click had not arrived.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://www.example.com/demo/")));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
    // The path of a mailto address is the part before the question mark, so the subject is not in
    // it.
    EXPECT_EQ(opened[1].path(), QStringLiteral("editor@example.com"));
    EXPECT_EQ(opened[2], QUrl(QStringLiteral("https://forum.example.com/demo/")));
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + "html\\Info\\links.html")) << "the page stays";
}

TEST_F(HyperlinksTest, APrintLinkPrintsItsPageAndLeavesThePageOnView)
{
    Open("html\\Maintenance\\torques.htm");
    std::string printed;
    // Stands in for the print preview and notes which file it was given. The print viewer is
    // separate from the one on the page, which is why the two file checks below can name different
    // files: torques.png printed, torques.htm still on view.
    const TScopedHook previewRunner(THtmlFrame::SetPrintPreviewRunner, [&](THTMLViewer& print, bool, int, int) {
        printed = print.CurrentFile();
        return true;
    });
    Click("printhtml:torques.png");
    EXPECT_TRUE(LocaleSameText(printed, ExeDir + "html\\Maintenance\\torques.png")) << printed;
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + "html\\Maintenance\\torques.htm"));
}

TEST_F(HyperlinksTest, ACopyLinkCopiesIntoThePathFieldsFolderAndOverwritesOnTheNextClick)
{
    THost host;
    TPathInputBox box(host, "Hyperlinks copy test");
    const std::string out = MakeTestFolder("copy-out");
    box.SetupPathInputs({RPathInput{10, 10, 300, 28, "", 1, ""}});
    ASSERT_EQ(box.FieldCount(), 1);
    // Names a folder two levels below one that exists, so the copy has to create both "new" and
    // "deeper".
    box.Field(0)->setText(ToQString(NativeToWin(out) + "\\new\\deeper"));
    // The window holds a plain pointer to a local object. It is set back to null at the end of the
    // test because the window lives on until TearDown, after the box is gone.
    window->PathInput = &box;

    Open("html\\Info\\downloads.htm");
    const std::string source = ReadNativeFile(run + "/files/catalog.zip");
    // An empty source would make the comparisons below prove very little.
    ASSERT_FALSE(source.empty());
    const std::string copied = out + "/new/deeper/catalog.zip";
    Click("copy:../../files/catalog.zip");
    EXPECT_EQ(ReadNativeFile(copied), source) << "the missing folders are made";
    // Spoils the copy first; otherwise the last comparison would pass even if the second click did
    // nothing.
    WriteNativeFile(copied, "changed");
    Click("copy:../../files/catalog.zip");
    EXPECT_EQ(ReadNativeFile(copied), source);

    // A screen without a field names no folder: nothing lands in the current folder.
    host.screen = 0;
    const std::string here = MakeTestFolder("copy-here");
    const fs::path before = fs::current_path();
    // With no folder named, a bare file name would resolve against the current folder. An empty
    // one is made current so that any stray copy shows up in it.
    fs::current_path(here);
    Click("copy:../../files/catalog.zip");
    // Restored before the check, so that a failure cannot leave the rest of the process in the
    // test's folder.
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(here));
    window->PathInput = nullptr;
}

TEST_F(HyperlinksTest, AFileCopiedOntoItselfStaysWhole)
{
    const std::string folder = MakeTestFolder("self-copy");
    WriteNativeFile(folder + "/catalog.zip", "archive bytes");
    const std::string win = NativeToWin(folder + "/catalog.zip");
    // The refusal must come before the target is opened for writing, as that would cut the source
    // to nothing. The unchanged bytes are checked below.
    EXPECT_FALSE(CopyWinFile(win, win));
    // The uppercased path differs from the first as a string, so comparing the two texts exactly
    // would not recognise the file.
    EXPECT_FALSE(CopyWinFile(win, AsciiUpper(win))) << "the same file under another spelling";
    EXPECT_EQ(ReadNativeFile(folder + "/catalog.zip"), "archive bytes");
}

TEST_F(HyperlinksTest, ACopyListLinkPutsTheChosenSerialOnTheClipboard)
{
    THost host;
    const auto texts = TTextMsg::SetupTextElements({RText{10, 10, 300, "Arial", 8, "", 0, "", 0, 1, "statusline"}}, host);
    ASSERT_TRUE(texts);
    // The status line asks for its text element through a function, so the element stays owned by
    // the local pointer above, which is declared earlier and outlives it.
    TStatusLine status([&] { return texts.get(); });
    window->StatusLine = &status;
    // Emptied so that text left from earlier cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();

    Open("html\\Info\\games.htm");
    Click("copylist:Serial");
    EXPECT_EQ(FromQString(QGuiApplication::clipboard()->text()), "TETRA-0417-2003-DEMO");
    EXPECT_EQ(status.Message(), "Серийный номер скопирован"_w);
    window->StatusLine = nullptr;
}

TEST_F(HyperlinksTest, GameLinksBecomeSilentCommands)
{
    Open("html\\Info\\games.htm");
    // The colon after the command name is dropped and the rest is passed on: "delgame:=Tetra" runs
    // as "delgame=Tetra", logged with the silent flag behind it.
    Click("rungame:=games\\Tetra\\tetra.exe=Tetra");
    Click("delgame:=Tetra");
    std::vector<std::string> commands;
    // The window records other calls too, so only the "exec " ones are picked out; their order is
    // kept.
    for (const std::string& call : window->Calls)
        if (call.starts_with("exec ")) commands.push_back(call);
    EXPECT_EQ(commands, (std::vector<std::string>{"exec rungame=games\\Tetra\\tetra.exe=Tetra silent 0 0",
                                                  "exec delgame=Tetra silent 0 0"}));
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + "html\\Info\\games.htm"));
}

TEST_F(HyperlinksTest, APageLinkIsFollowedAndItsTreeEntrySelected)
{
    Open("html\\Info\\downloads.htm");
    Click("games.htm");
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + "html\\Info\\games.htm")) << viewer->CurrentFile();
    TTreeViews* tree = TreeToUse(*window);
    ASSERT_TRUE(tree);
    TElTreeItem* selected = tree->Selected();
    ASSERT_TRUE(selected);
    // The entry's caption comes from the tree and not from the file name, so this shows that the
    // selection followed the page to games.htm.
    EXPECT_EQ(selected->Text(), "Игра «Тетра»"_w);
}

TEST_F(HyperlinksTest, AZipLinkIsSavedWhereTheReaderSaysAndTheDialogStartsThereNextTime)
{
    const std::string first = MakeTestFolder("zip-first");
    const std::string second = MakeTestFolder("zip-second");
    std::vector<std::string> starts;
    std::vector<std::string> names;
    std::string answer;
    // Stands in for the save dialog: it records the folder and name offered and returns the
    // current value of answer, captured by reference so that it can change between clicks. An
    // empty answer means the reader cancelled.
    const TScopedHook saveDialog(SetZipSaveDialog, [&](QWidget*, const std::string& folder, const std::string& name) {
        starts.push_back(folder);
        names.push_back(name);
        return answer;
    });
    Open("html\\Info\\downloads.htm");
    const std::string source = ReadNativeFile(run + "/files/catalog.zip");

    answer = NativeToWin(first + "/catalog.zip");
    Click("../../files/catalog.zip");
    EXPECT_EQ(ReadNativeFile(first + "/catalog.zip"), source);
    // A name other than the link's own shows that the file is saved under the reader's choice.
    answer = NativeToWin(second + "/kept.zip");
    Click("../../files/catalog.zip");
    EXPECT_EQ(ReadNativeFile(second + "/kept.zip"), source);
    answer.clear();
    Click("../../files/catalog.zip");

    ASSERT_EQ(starts.size(), 3u);
    // Each dialog starts in the folder of the save before it: saving to zip-first\catalog.zip
    // makes the second one start in zip-first, with a trailing backslash.
    EXPECT_EQ(starts[1], NativeToWin(first) + "\\");
    EXPECT_EQ(starts[2], NativeToWin(second) + "\\");
    EXPECT_EQ(LastZipFolder(), NativeToWin(second) + "\\") << "a cancelled dialog keeps the folder";
    EXPECT_EQ(names[0], "catalog.zip");
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + "html\\Info\\downloads.htm"));
}

TEST_F(HyperlinksTest, SoundArchiveAndOtherFileLinksReachTheirComponents)
{
    Open("html\\Info\\downloads.htm");
    // The components receive resolved paths in lower case, so the expected ones are built from the
    // lowered run folder. From html\Info, "../../files/horn.wav" climbs two levels and becomes
    // files\horn.wav below it.
    const std::string runDir = Lower(ExeDir);
    Click("../../files/horn.wav");
    Click("../../files/parts.rar");
    // Written with another drive: looked up on the manual's own.
    Click("e:\\Manual\\run\\media\\engine.wav");
    EXPECT_EQ(g_log, (std::vector<std::string>{"PlayClip " + runDir + "files\\horn.wav [] 3",
                                               "OpenArchive " + runDir + "files\\parts.rar " + viewer->CurrentFile(),
                                               "PlayClip " + runDir + "media\\engine.wav [] 3"}));
    // This is why the link to drive e: works: its path behind the drive,
    // Manual\run\media\engine.wav, is placed under CdRoot, which leads back to the run folder.
    EXPECT_EQ(CdRoot + "manual\\run\\", runDir);
    // Any other file goes to the desktop's handler.
    Click("../../music/song1.mp3");
    // Both sides are made canonical, so that a different spelling of the same path does not fail
    // the comparison.
    const QString song = QString::fromStdString(fs::canonical(run + "/music/song1.mp3").string());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).canonicalFilePath(), song);
    // Only when a screenshot folder is given is the window saved as a picture; nothing is checked
    // against it.
    if (const std::string shots = ShotsFolder(); !shots.empty())
        window->Window.grab().save(QString::fromStdString(shots + "/links-visited.png"));
}

TEST_F(HyperlinksTest, APictureLinkForANewWindowStartsOneWithThePageAsOneArgument)
{
    Open("html\\Engine\\pistons.htm");
    const std::string picture = Lower(ExeDir + "html\\Engine\\piston.jpg");
    Click("piston.jpg");
    // The order counts: the open picture windows are asked first, and only their refusal starts a
    // viewer.
    EXPECT_EQ(g_log, (std::vector<std::string>{"BringPageToFront " + picture, "StartViewer [" + picture + "]"}));
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + "html\\Engine\\pistons.htm"));

    // A window that already shows it comes to the front instead.
    g_log.clear();
    pictureWindows->showing = true;
    Click("piston.jpg");
    EXPECT_EQ(g_log, (std::vector<std::string>{"BringPageToFront " + picture}));
}

// A manual of its own in a disc folder of its own: the manual in Manual\run, its page html\p.htm
// in the viewer, the components recording stand-ins.
class HyperlinksOwnManualTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        ClosePackFile();
        disc = MakeTestFolder("own-manual");
        WriteNativeFile(disc + "/Manual/run/html/p.htm", "<html><body><p>page</p></body></html>");
        // Sets the run folder and the disc's root. It has to come before ExeDir is used for the
        // page list below, and it makes a path such as \data\x.pdf resolve below the disc folder.
        InitSharedPathsFrom(disc + "/Manual/run", disc);
        window = std::make_unique<TTestWindow>();
        window->Desc.HtmlList = {RHTML{33, 90, 706, 511, ExeDir + "html\\p.htm", 2, 1}};
        window->Components.Media = std::make_unique<RecMedia>();
        window->Components.Archive = std::make_unique<RecArchive>();
        window->Window.show();
        BuildHtmlFrame(*window, window->Components);
        frame = static_cast<THtmlFrame*>(window->Components.HtmlFrame.get());
        ASSERT_TRUE(frame && frame->CurrentViewer());
        urlOpener.emplace(SetUrlOpener, [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        viewerStarter.emplace(SetViewerStarter, [this](const std::vector<std::string>& arguments) {
            started.push_back(arguments);
            return true;
        });
    }
    void TearDown() override { window.reset(); }
    // Calls the frame's link handler directly, without a pointer or a link on the page, so a test
    // can pass any link and target. The handler takes the target first. The result is true when
    // the frame dealt with the link and false when it is left to the viewer.
    bool Click(const std::string& link, const std::string& target = {})
    {
        bool handled = false;
        frame->LinkClicked(target, link, handled);
        return handled;
    }

    std::string disc;
    std::unique_ptr<TTestWindow> window;
    THtmlFrame* frame = nullptr;
    std::vector<QUrl> opened;
    std::vector<std::vector<std::string>> started;
    std::optional<TScopedHook<TUrlOpener>> urlOpener;
    std::optional<TScopedHook<TViewerStarter>> viewerStarter;
};

TEST_F(HyperlinksOwnManualTest, AFileOfAnotherDriveIsOpenedOnTheManualsOwn)
{
    WriteNativeFile(disc + "/data/x.pdf", "%PDF-1.4");
    EXPECT_TRUE(Click("c:\\data\\x.pdf"));
    EXPECT_TRUE(Click("e:\\data\\x.pdf"));
    const QUrl pdf = QUrl::fromLocalFile(QString::fromStdString(disc + "/data/x.pdf"));
    // One entry per click: drives c: and e: both lead to data/x.pdf in the disc folder, whatever
    // the letter.
    EXPECT_EQ(opened, (std::vector<QUrl>{pdf, pdf}));
}

TEST_F(HyperlinksOwnManualTest, AProgramStartsInItsOwnFolder)
{
    const std::string report = WriteReportingProgram(disc + "/Manual/run/Tools/Tool.exe");
    EXPECT_TRUE(Click("..\\Tools\\Tool.exe"));
    const std::string lines = AwaitReport(report);
    // The first line of the program's report is its working folder. It must be Tools, where the
    // program lies, and not html, from which the link was resolved.
    EXPECT_EQ(lines.substr(0, lines.find('\n')), fs::canonical(disc + "/Manual/run/Tools").string());
}

TEST_F(HyperlinksOwnManualTest, APictureWindowGetsThePageAsOneArgument)
{
    WriteNativeFile(disc + "/Manual/run/html/my pictures/big one.jpg", "picture");
    // No picture windows at all: a new one starts, whatever blanks the name holds.
    EXPECT_TRUE(Click("my pictures\\big one.jpg", "_BLANK"));
    EXPECT_TRUE(Click("missing.jpg", "_blank")) << "a page that is not there starts nothing";
    // The single entry covers both clicks: the name with two blanks arrived as one argument, and
    // the missing page added nothing although its click was handled.
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{LocaleLower(ExeDir) + "html\\my pictures\\big one.jpg"}}));
}

// A copy and a ZIP save replace the reader's file only with a whole copy: a link to a file that
// is not there leaves the file of that name and its folder as they were, and no part copy behind.
TEST_F(HyperlinksOwnManualTest, ALinkToAMissingFileLeavesTheReadersFileAlone)
{
    THost host;
    TPathInputBox box(host, "Hyperlinks missing copy test");
    box.SetupPathInputs({RPathInput{10, 10, 300, 28, "", 1, ""}});
    window->PathInput = &box;
    const std::string out = MakeTestFolder("kept-out");
    box.Field(0)->setText(ToQString(NativeToWin(out)));
    std::string answer;
    const TScopedHook saveDialog(SetZipSaveDialog,
                                 [&](QWidget*, const std::string&, const std::string&) { return answer; });
    // Lists what lies in the output folder, so a leftover part copy would show up as an extra
    // name. Sorted because a directory iterator gives no fixed order.
    const auto names = [&out] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(out)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    WriteNativeFile(disc + "/Manual/run/html/tools.zip", "the manual's tools");
    struct RCase {
        const char* link;
        const char* saveAs; // the file the save dialog answers, beside the field's folder
        const char* kept;   // the reader's file of the link's name
        // What that file must hold after the click.
        const char* after;
    };
    // The "copy:" rows write to the path field's folder, the others to the file the dialog
    // answers. Each way is tried once with a missing source, where the old contents must survive,
    // and once with tools.zip, where they must be replaced.
    const std::vector<RCase> cases = {
        {"copy:missing.zip", "", "missing.zip", "the reader's own"},
        {"missing.zip", "missing.zip", "missing.zip", "the reader's own"},
        {"copy:tools.zip", "", "tools.zip", "the manual's tools"},
        {"tools.zip", "tools.zip", "tools.zip", "the manual's tools"},
    };
    for (const RCase& c : cases) {
        // Each case starts from a fresh folder holding only the reader's file, so that no result
        // carries over to the next.
        fs::remove_all(out);
        fs::create_directories(out);
        WriteNativeFile(out + "/" + c.kept, "the reader's own");
        answer = *c.saveAs ? NativeToWin(out + "/" + c.saveAs) : std::string();
        EXPECT_TRUE(Click(c.link)) << c.link;
        // Checked on its own and fatally, so that a lost file is told apart from one with the
        // wrong contents.
        ASSERT_TRUE(fs::exists(out + "/" + c.kept)) << c.link << ": the reader's file is gone";
        EXPECT_EQ(ReadNativeFile(out + "/" + c.kept), c.after) << c.link;
        EXPECT_EQ(names(), std::vector<std::string>{c.kept}) << c.link;
    }
    // Points the field at a folder that does not exist: the source has to be checked before any
    // folder is made.
    box.Field(0)->setText(ToQString(NativeToWin(out) + "\\new"));
    EXPECT_TRUE(Click("copy:missing.zip"));
    EXPECT_FALSE(fs::exists(out + "/new")) << "no folder for a copy that cannot be made";
    window->PathInput = nullptr;
}

// In an archive listing a link to a file of the archive extracts it first, and its pages open in
// the viewer; a file named "as_" is left to the viewer and a link to another drive stays there.
TEST_F(HyperlinksOwnManualTest, ArchiveListingLinks)
{
    struct RExtracting : RecArchive {
        std::string page;
        // Logs the call and only then creates the page. Since inside.htm does not exist before
        // that, the viewer can show it only if the extraction ran first.
        void ExtractArchive(bool chosen, bool own) override
        {
            RecArchive::ExtractArchive(chosen, own);
            WriteNativeFile(page, "<html><head><title>inside</title></head><body>inside</body></html>");
        }
    };
    auto archive = std::make_unique<RExtracting>();
    // Set while the local pointer still owns the object; after the move below it is empty.
    archive->page = disc + "/Manual/run/html/inside.htm";
    window->Components.Archive = std::move(archive);
    // Puts the frame into the state where links are treated as those of an archive listing.
    frame->SetArchiveShown(true);

    EXPECT_TRUE(Click("inside.htm"));
    EXPECT_EQ(frame->CurrentViewer()->DocumentTitle(), "inside");
    EXPECT_EQ(g_log, (std::vector<std::string>{"ExtractArchive 01"}));

    g_log.clear();
    WriteNativeFile(disc + "/Manual/run/html/as_note.htm", "<html><body>as</body></html>");
    // The file exists, so the false result comes from its name and not from a missing page.
    EXPECT_FALSE(Click("as_note.htm"));
    EXPECT_TRUE(Click("e:\\sounds\\horn.wav"));
    // The sound's path is passed on exactly as written, drive e: included. It is not moved to the
    // manual's own drive as it is outside an archive listing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"ExtractArchive 01", "PlayClip e:\\sounds\\horn.wav [] 3"}));
}
