// The page viewers of the main window on the generated demo manual, offscreen.

#include "app/main_form.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "platform/registry.h"
#include "settings/small_controls.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "viewer/html_frame.h"
#include "common/component_stubs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace {

// Calls received by the recording stubs below, in order. It is global because the stubs are handed
// over to the window, and a test reads it without needing a pointer to them.
std::vector<std::string> g_log;

struct RecPopups : TPopupsStub {
    void ShowPopup(int number, QPoint) override { g_log.push_back("ShowPopup " + std::to_string(number)); }
    void HidePopups() override { g_log.push_back("HidePopups"); }
};

struct RecTree : TTreeStub {
    void SyncToPage(const std::string& page) override { g_log.push_back("SyncToPage " + page); }
};

// Each test gets a new main window on the demo manual, with a real THtmlFrame in it. The frame
// pointer is only borrowed from the window's components: it must be fetched again whenever the
// window is rebuilt or its HtmlFrame is replaced, as Start does.
class HtmlFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        // The flag outlives the fixture, which is built anew for each test, so the factory is
        // added once for the whole process and later windows use the same one.
        static bool registered = false;
        if (!registered) {
            AddComponentFactory([](IMainWindow& w, TComponents& k) {
                auto frame = std::make_unique<THtmlFrame>(w);
                frame->SetupHtmlAreas(w.Description().HtmlList);
                k.HtmlFrame = std::move(frame);
            });
            registered = true;
        }
        Start();
        // Emptied after the start-up, so that a test compares the log with its own actions alone.
        g_log.clear();
    }
    void TearDown() override
    {
        // The window goes first, so that nothing of it is still alive when the pack file closes.
        form.reset();
        ClosePackFile();
    }
    void Start()
    {
        // The old window must end before the new one is built. Assigning straight away would
        // construct the second while the first still lived, and what the first writes to the
        // settings at its end would come too late to be read.
        form.reset();
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        frame = static_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
        ASSERT_NE(frame, nullptr);
    }
    // The reading screen on view, its viewer visible.
    THTMLViewer* Reading()
    {
        // Qt reports a child as visible only when its window is shown too, so show() is needed for
        // the check below. Commands count screens from 1 and the code from 0: "2" is the screen
        // with index 1, as in Sections(1).
        form->show();
        form->ExecCommand("2", {}, true, kKindButton, 0);
        THTMLViewer* viewer = frame->CurrentViewer();
        EXPECT_TRUE(viewer && viewer->isVisible());
        return viewer;
    }
    std::unique_ptr<TMainForm> form;
    THtmlFrame* frame = nullptr;
};

} // namespace

TEST_F(HtmlFrameTest, TheReadingScreenShowsItsStartPageInThePanel)
{
    form->show();
    form->ExecCommand("screen2=html\\start.htm", {}, true, kKindButton, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->parentWidget(), form->PanelSplitter());
    EXPECT_EQ(form->PanelSplitter()->count(), 1) << form->PanelSplitter()->widget(0)->metaObject()->className();
    EXPECT_EQ(viewer->geometry(), form->BackgroundPanel()->rect()); // alone in the panel, it fills it
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("html\\start.htm"));
    EXPECT_FALSE(viewer->DocumentTitle().empty());
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form->grab().save(QString::fromStdString(shots + "/html-frame-reading.png"));

    // Another page through the dispatcher, then back through the history.
    form->ExecCommand("html2=html\\Maintenance\\torques.htm", {}, true, kKindButton, 0);
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("torques.htm"));
    // The command names the page relative to the manual; the section keeps it with ExeDir in
    // front.
    EXPECT_EQ(frame->Sections(1).back(), ExeDir + "html\\Maintenance\\torques.htm");
    const int entries = viewer->HistoryCount();
    form->ExecCommand("html2=html\\Maintenance\\torques.htm", {}, true, kKindButton, 0);
    EXPECT_EQ(viewer->HistoryCount(), entries); // a page in the history is not loaded again
    // One step is enough to reach start.htm because the repeated request above added no entry to
    // the history.
    form->ExecCommand("back", {}, true, kKindButton, 0);
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("start.htm"));

    // A screen without areas hides the viewer; coming back shows it again.
    form->ExecCommand("1", {}, true, kKindButton, 0);
    EXPECT_FALSE(viewer->isVisible());
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_TRUE(viewer->isVisible());
    form->ExecCommand("2", {}, true, kKindButton, 0); // the screen on view keeps its viewer
    EXPECT_TRUE(viewer->isVisible());
}

// The viewer is first checked to be visible, so that its hidden state at the end can only come
// from the page that failed to load.
TEST_F(HtmlFrameTest, APageThatCannotBeLoadedHidesTheViewer)
{
    form->show();
    form->ExecCommand("2", {}, true, kKindButton, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    ASSERT_TRUE(viewer->isVisible());
    form->ExecCommand("html2=html\\no-such-page.htm", {}, true, kKindButton, 0);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(HtmlFrameTest, TwoAreasOfOneScreenShareItsViewer)
{
    // Two areas of the media screen and one of the reading screen, made for this test.
    TDynamicHtmlArray areas(3);
    // The first four numbers are left, top, right and bottom, then come the page, the area's
    // number used in "htmlN=" commands, and the screen's index. Here the width is 344 - 24 = 320
    // and the height 546 - 340 = 206, the size checked below.
    areas[0] = {24, 340, 344, 546, "html\\media.htm", 5, 2};
    areas[1] = {400, 100, 700, 300, "html\\media2.htm", 6, 2};
    areas[2] = {33, 90, 706, 511, "html\\start.htm", 7, 1};
    form->show();
    auto own = std::make_unique<THtmlFrame>(*form);
    own->SetupHtmlAreas(areas);
    form->WindowComponents().HtmlFrame = std::move(own);
    // The assignment above destroyed the frame made at start-up, so the pointer is taken again
    // before any use.
    frame = static_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
    // Three areas on two screens make two viewers: areas 5 and 6 share one, area 7 has the other.
    ASSERT_EQ(frame->Viewers().size(), 2u);

    form->ExecCommand("3", {}, true, kKindButton, 0);
    THTMLViewer* media = frame->CurrentViewer();
    ASSERT_TRUE(media && media->isVisible());
    EXPECT_EQ(media->parentWidget(), form.get());
    EXPECT_EQ(media->geometry(), QRect(24, 340, 320, 206));
    // The 6 is an area's number, not a screen's. The same viewer loads the page and moves to that
    // area: 700 - 400 = 300 wide, 300 - 100 = 200 high.
    form->ExecCommand("html6=html\\Info\\about.htm", {}, true, kKindButton, 0);
    EXPECT_EQ(frame->CurrentViewer(), media);
    EXPECT_EQ(media->geometry(), QRect(400, 100, 300, 200));
    EXPECT_TRUE(AsciiLower(media->CurrentFile()).ends_with("about.htm"));
    form->ExecCommand("html5=", {}, true, kKindButton, 0); // an empty page is the area's own
    EXPECT_EQ(media->geometry(), QRect(24, 340, 320, 206));
    EXPECT_TRUE(AsciiLower(media->CurrentFile()).ends_with("media.htm"));

    // A page for the reading screen waits there, unseen, and is on view when that screen is.
    THTMLViewer* reading = frame->Viewers()[1];
    // Area 7 belongs to a screen that is not on view. The page is loaded into its viewer at once,
    // but the screen does not change.
    form->ExecCommand("html7=html\\Engine\\pistons.htm", {}, true, kKindButton, 0);
    EXPECT_FALSE(reading->isVisible());
    EXPECT_TRUE(media->isVisible());
    EXPECT_TRUE(AsciiLower(reading->CurrentFile()).ends_with("pistons.htm"));
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_TRUE(reading->isVisible());
    EXPECT_FALSE(media->isVisible());
    // Switching to the screen must not load the area's own start.htm over the page that was
    // waiting.
    EXPECT_TRUE(AsciiLower(reading->CurrentFile()).ends_with("pistons.htm"));
    EXPECT_EQ(reading->VScrollPos(), 0);
}

TEST_F(HtmlFrameTest, SectionsFollowLinksAndBackPressesTheSwitchOfTheSection)
{
    THTMLViewer* viewer = Reading();
    // The reading screen's two tabs made into section switches for this test.
    auto& tabs = form->MutableDescription().SwthGrpList[1];
    // tabs refers to the window's live description, so the changes below reach the window itself.
    // Both tabs are indexed without further checks.
    ASSERT_GE(tabs.size(), 2u);
    // Paths of the description are expanded as they are read.
    tabs[0].go = ExpandPath("html2=html\\Engine\\engine.htm");
    tabs[1].go = ExpandPath("html2=html\\Maintenance\\oil.htm");
    // Both tabs start released, so that a state of true later on comes from a press or from the
    // history.
    tabs[0].state = tabs[1].state = false;
    const auto press = [&](const RSwthGrp& tab) {
        // Goes through the window's mouse handlers and not through ExecCommand, so that the tab's
        // own state is worked as well as its command.
        form->FormMouseDown(QPoint(tab.vx + 2, tab.vy + 2), Qt::LeftButton, Qt::NoModifier);
        form->FormMouseUp(QPoint(tab.vx + 2, tab.vy + 2), Qt::LeftButton);
    };
    press(tabs[0]);
    ASSERT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("engine.htm"));
    const int section = frame->CurrentSection(1);
    // The number is used as an index into Sections(1) below, so a negative one has to stop the
    // test here.
    ASSERT_GE(section, 0);
    viewer->HotSpotClick("pistons.htm", {});
    // A section is one text: its entry page, then the pages reached by links, parted by "; ". The
    // entry page keeps the case it was given in, while the followed link is stored in lower case.
    EXPECT_EQ(frame->Sections(1)[section],
              ExeDir + "html\\Engine\\engine.htm; " + LocaleLower(ExeDir + "html\\Engine\\pistons.htm"));

    press(tabs[1]);
    EXPECT_NE(frame->CurrentSection(1), section);
    EXPECT_TRUE(tabs[1].state);
    // Back through pistons.htm to the first section's entry page: its tab is down again.
    form->ExecCommand("back", {}, true, kKindButton, 0);
    // The first step leads from oil.htm to pistons.htm, the second to engine.htm. Only the entry
    // page is the tab's own target.
    form->ExecCommand("back", {}, true, kKindButton, 0);
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("engine.htm"));
    EXPECT_EQ(frame->CurrentSection(1), section);
    EXPECT_TRUE(tabs[0].state);
    EXPECT_FALSE(tabs[1].state);
    // Forward to the end, then once more: a beep, nothing else.
    for (int i = 0; i < 3; ++i) form->ExecCommand("forward", {}, true, kKindButton, 0);
    // Two of the three steps lead from engine.htm over pistons.htm to oil.htm. The third has
    // nowhere to go and must leave both the page and the tab as they are.
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("oil.htm"));
    EXPECT_TRUE(tabs[1].state);
}

TEST_F(HtmlFrameTest, TheDefaultFontComesFromTheSettingsAndIsWrittenBack)
{
    // The settings key is made from the title, which is needed below while no window exists.
    const std::string title = form->Title();
    struct RCase {
        const char* name;
        std::function<void(TRegistry&)> write;
        RFontAttr expected;
    };
    const std::vector<RCase> cases = {
        {"nothing stored", [](TRegistry&) {}, RFontAttr{}},
        {"an empty name",
         [](TRegistry& r) {
             // An empty name falls back to Arial, but the size stored beside it is still taken.
             // The colours are not stored and come out as the defaults.
             r.WriteString("FontName", "");
             r.WriteInteger("FontSize", 11);
         },
         RFontAttr{"Arial", Qt::black, 11, QColor(0x66, 0x33, 0), Qt::white}},
        {"every value",
         [](TRegistry& r) {
             r.WriteString("FontName", "DejaVu Serif");
             // Colours are stored with blue in the high byte and red in the low one: 0x102030 is
             // blue 0x10, green 0x20, red 0x30, hence QColor(0x30, 0x20, 0x10). In the same way
             // 0x0000FF is pure red.
             r.WriteInteger("FontColor", 0x102030);
             r.WriteInteger("FontSize", 12);
             r.WriteInteger("HotSpotColor", 0x0000FF);
             r.WriteInteger("Background", 0xE0F0FF);
         },
         RFontAttr{"DejaVu Serif", QColor(0x30, 0x20, 0x10), 12, QColor(0xFF, 0, 0), QColor(0xFF, 0xF0, 0xE0)}},
        {"values of the wrong type",
         [](TRegistry& r) {
             // A number where text is expected, and text where a number is, must each count as not
             // stored.
             r.WriteInteger("FontName", 5);
             r.WriteString("HotSpotColor", "red");
         },
         RFontAttr{}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A window writes its font to the settings when it ends. It has to be gone before the
        // case's values are written, or it would put its own over them.
        form.reset();
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
            // Removes what the last case and its window left behind, so that a value the case does
            // not write is really absent.
            for (const char* value : {"FontName", "FontColor", "FontSize", "HotSpotColor", "Background"})
                registry.DeleteValue(value);
            c.write(registry);
        }
        Start();
        const RFontAttr& font = frame->DefaultFont();
        EXPECT_EQ(font.Name, c.expected.Name);
        EXPECT_EQ(font.Color, c.expected.Color);
        EXPECT_EQ(font.Size, c.expected.Size);
        EXPECT_EQ(font.HotSpotColor, c.expected.HotSpotColor);
        EXPECT_EQ(font.Background, c.expected.Background);
        EXPECT_EQ(frame->Viewers()[0]->DefFontSize(), c.expected.Size);
    }

    // The font dialog's choice reaches every viewer and the settings at the end.
    THTMLViewer* viewer = Reading();
    // Answers in place of the font dialog. It leaves the text and link colours alone, which the
    // HotSpotColor check at the end relies on.
    const TScopedHook fontChooser(THtmlFrame::SetFontChooser, [](RFontAttr& font) {
        font.Name = "DejaVu Sans Mono";
        font.Size = 14;
        font.Background = QColor(0xFF, 0xFF, 0xE0);
        return true;
    });
    frame->ChooseFont();
    EXPECT_EQ(viewer->DefFontSize(), 14);
    // Reloaded with it: a line of 14 points stands about 19 pixels high.
    EXPECT_NEAR(viewer->TextRect(0).height(), 19 * 1.15, 4);
    EXPECT_EQ(frame->Viewers()[1]->DefFontName(), "DejaVu Sans Mono");
    // Ending the window brings the choice into the settings, so they are read only after this.
    form.reset();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), false));
    EXPECT_EQ(registry.ReadString("FontName"), "DejaVu Sans Mono");
    EXPECT_EQ(registry.ReadInteger("FontSize"), 14);
    // Blue comes first again: QColor(0xFF, 0xFF, 0xE0) is stored as 0xE0FFFF. The untouched link
    // colour QColor(0x66, 0x33, 0) is stored as 0x003366.
    EXPECT_EQ(registry.ReadInteger("Background"), 0xE0FFFF);
    EXPECT_EQ(registry.ReadInteger("HotSpotColor"), 0x3366);
}

TEST_F(HtmlFrameTest, TheTextZoomReachesEveryViewerAndTheNextRun)
{
    const std::string title = form->Title();
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
        // A zoom left by an earlier run would spoil both the count of key presses to 125 and the
        // line height taken as the base.
        registry.DeleteValue("TextZoom");
    }
    Start();
    THTMLViewer* viewer = Reading();
    // The height at 100 percent; the next run's line is compared with 1.25 times this.
    const int lineAtStart = viewer->TextRect(0).height();
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(viewer, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frame->TextZoom(), 125);
    for (THTMLViewer* one : frame->Viewers()) EXPECT_EQ(one->TextZoom(), 125);
    EXPECT_GT(viewer->TextRect(0).height(), lineAtStart);
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), false));
        // The window is still open here, so the zoom must be stored as it changes and not only
        // when the window ends.
        EXPECT_EQ(registry.ReadInteger("TextZoom"), 125);
    }

    // The next run opens its pages at that size.
    Start();
    viewer = Reading();
    EXPECT_EQ(viewer->TextZoom(), 125);
    EXPECT_NEAR(viewer->TextRect(0).height(), lineAtStart * 1.25, 3);
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form->grab().save(QString::fromStdString(shots + "/html-frame-zoom-125.png"));

    // A value out of bounds in the settings is taken at the nearest bound.
    for (const auto& [stored, taken] : std::vector<std::pair<int, int>>{{1000, 300}, {0, 50}, {-5, 50}}) {
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
            registry.WriteInteger("TextZoom", stored);
        }
        // The reading function is called directly, so no window has to be started for each value.
        // For example, a stored 1000 is read as 300 and a stored 0 as 50.
        EXPECT_EQ(ReadTextZoom(title), taken) << stored;
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
    // Settings outlive the window, so the last value written by the loop must not be left for the
    // tests that follow.
    registry.DeleteValue("TextZoom");
}

TEST_F(HtmlFrameTest, CopyPageCopiesThePageAndItsCompanionFolder)
{
    THTMLViewer* viewer = Reading();
    ASSERT_TRUE(form->PathInputBox() && form->PathInputBox()->FieldCount() > 0);
    const std::string target = MakeTestFolder("copy-page") + "/deep/er";
    // The input field takes a Windows path, while the file checks below use the native one. An
    // empty result would mean the path has no Windows form, and the test could not go on.
    const std::string winTarget = NativeToWin(target);
    ASSERT_FALSE(winTarget.empty());
    // The copy command takes its target folder from this first field.
    form->PathInputBox()->Field(0)->setText(ToQString(winTarget));
    form->ExecCommand("html2=html\\Maintenance\\oil.htm", {}, true, kKindButton, 0);
    ASSERT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("oil.htm"));
    // A file of the same name already stands in the target, so the copy has to replace it and not
    // just create it.
    WriteNativeFile(target + "/oil.htm", "old");

    form->ExecCommand("copyhtml", {}, true, kKindButton, 0);
    const std::string page = ReadNativeFile(target + "/oil.htm");
    EXPECT_NE(page, "old"); // overwritten
    EXPECT_NE(page.find("<html"), std::string::npos);
    // The companion folder is named after the page, oil.files for oil.htm, and its contents must
    // come along or the copied page would lose its picture.
    EXPECT_TRUE(std::filesystem::exists(target + "/oil.files/dipstick.png"));
    EXPECT_EQ(form->StatusLineControl()->Message(), "Файл скопирован"_w);
}

TEST_F(HtmlFrameTest, ARightClickAloneOpensThePageMenu)
{
    THTMLViewer* viewer = Reading();
    // Put in only after the reading screen is up, so the log holds nothing but the three clicks.
    form->WindowComponents().Popups = std::make_unique<RecPopups>();
    const QPoint at(50, 50);
    QTest::mouseClick(viewer->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseClick(viewer->viewport(), Qt::RightButton, Qt::ShiftModifier, at);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The plain right click gives the first two entries, the right click with Shift only the
    // third, the left click only the last. Each click hides an open menu, but just the first opens
    // one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"HidePopups", "ShowPopup -5", "HidePopups", "HidePopups"}));
}

TEST_F(HtmlFrameTest, CtrlCCopiesTheSelectionOfThePage)
{
    THTMLViewer* viewer = Reading();
    // Cleared first, so that any text found later was put there by the key press.
    QApplication::clipboard()->clear();
    viewer->setFocus();
    frame->SelectAll();
    QTest::keyClick(viewer, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_FALSE(copied.isEmpty());
    // Only the first 20 characters are looked up in the page's text, not the whole copy.
    EXPECT_TRUE(viewer->PlainText().contains(copied.left(20)));
}

TEST_F(HtmlFrameTest, APageLinkMakesTheTreesSelectItsPage)
{
    THTMLViewer* viewer = Reading();
    form->WindowComponents().Tree1 = std::make_unique<RecTree>();
    form->ExecCommand("html2=html\\Engine\\engine.htm", {}, true, kKindButton, 0);
    viewer->HotSpotClick("Pistons.htm#rings", {});
    // One entry only: opening a page by command does not call the tree, following a link does. The
    // link is resolved against the folder of engine.htm, loses its "#rings" and arrives in lower
    // case.
    EXPECT_EQ(g_log, (std::vector<std::string>{"SyncToPage " + LocaleLower(ExeDir + "html\\Engine\\pistons.htm")}));
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("pistons.htm")); // the viewer followed it
}

TEST_F(HtmlFrameTest, PrintingHandsThePageAndThePictureRequestToThePreview)
{
    THTMLViewer* viewer = Reading();
    struct RCall {
        std::string file;
        bool picture;
        int width;
        int height;
    };
    std::vector<RCall> calls;
    // Records each request and returns at once, so no preview window opens and waits for a user.
    const TScopedHook previewRunner(THtmlFrame::SetPrintPreviewRunner,
                                    [&](THTMLViewer& view, bool picture, int width, int height) {
                                        calls.push_back({AsciiLower(view.CurrentFile()), picture, width, height});
                                        return true;
                                    });
    frame->PrintPage();
    // With a picture on view, PrintPage without a name must find out by itself that it is one and
    // pass on its size.
    frame->OpenPage(ExeDir + "html\\brakes\\caliper.jpg");
    frame->PrintPage();
    // A page named by a link takes the request left by the last print, then clears it.
    frame->SetPrintRequest(true, 300, 200);
    frame->PrintPage(ExeDir + "html\\brakes\\pads.htm");
    frame->PrintPage(ExeDir + "html\\brakes\\pads.htm");
    frame->PrintPage(ExeDir + "html\\no-such-page.htm"); // swallowed
    // PrintPage was called five times. The missing page never reaches the preview, which leaves
    // four calls.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].file.ends_with("start.htm"));
    EXPECT_FALSE(calls[0].picture);
    EXPECT_TRUE(calls[1].file.ends_with("caliper.jpg"));
    EXPECT_TRUE(calls[1].picture);
    EXPECT_GT(calls[1].width, 0);
    EXPECT_TRUE(calls[2].picture);
    EXPECT_EQ(calls[2].width, 300);
    // The same page as the call before, but the request of 300 by 200 was used up by that one.
    EXPECT_FALSE(calls[3].picture);
    // Unlike opening a missing page in the viewer, trying to print one must not hide the page on
    // view.
    EXPECT_TRUE(viewer->isVisible());
}

TEST(PrintHeader, ThePageNumberStandsAtTheRightNearTheTop)
{
    QImage page(800, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter canvas(&page);
    DrawPrintHeader(canvas, 3, 800);
    canvas.end();
    // Grows to the bounding box of all pixels that are not pure white. Uniting with a null QRect
    // gives the other one, so the first such pixel sets the box.
    QRect inked;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255)) inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    // The right edge is held to a band of 740 to 750 on a page 800 wide, since the exact pixels
    // depend on the glyphs of the font in use.
    EXPECT_LE(inked.right(), 750);
    EXPECT_GE(inked.right(), 740);
    EXPECT_GE(inked.top(), 40);
    EXPECT_LE(inked.bottom(), 70);
    EXPECT_GT(inked.width(), 30); // "Страница 3", not a lone digit
}

TEST_F(HtmlFrameTest, APictureToolTipAppearsAfterAPauseAndGoesAway)
{
    THTMLViewer* viewer = Reading();
    form->ExecCommand("html2=html\\Maintenance\\oil.htm", {}, true, kKindButton, 0);
    viewer->SetVScrollPos(0);
    // Find the picture by probing the page: the dipstick has a title.
    QPoint onPicture(-1, -1);
    // Probes every fourth pixel. The break leaves only the inner loop, so the outer condition on
    // onPicture.x() ends the search.
    for (int y = 0; y < viewer->viewport()->height() && onPicture.x() < 0; y += 4)
        for (int x = 0; x < viewer->viewport()->width(); x += 4)
            if (const auto object = viewer->ObjectAt(QPoint(x, y)); object && object->IsPicture) {
                // A little further in than the first hit, to stay clear of the picture's edge.
                onPicture = QPoint(x + 4, y + 4);
                break;
            }
    ASSERT_GE(onPicture.x(), 0);
    const auto moveTo = [&](QPoint at) {
        // Both are needed: the event tells the viewer of the move, and the real cursor has to be
        // there too because the hint's later checks go by its position.
        QCursor::setPos(viewer->viewport()->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewer->viewport()->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewer->viewport(), &move);
    };
    moveTo(onPicture);
    EXPECT_EQ(frame->HintWindow(), nullptr); // not at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->HintWindow() != nullptr; }, 10000));
    EXPECT_EQ(FromQString(frame->HintWindow()->text()), "Уровень масла между метками MIN и MAX"_w);
    EXPECT_LE(frame->HintWindow()->width(), 300);
    // The pointer stays on the picture here, so the hint has to go by its own time limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->HintWindow() == nullptr; }, 10000));

    // Away from the picture and back: shown again; leaving it takes it away at the next tick.
    const QPoint blank(2, 2);
    ASSERT_FALSE(viewer->ObjectAt(blank));
    // The pointer has to leave the picture first, so that the return counts as a new visit and
    // starts the pause again.
    moveTo(blank);
    moveTo(onPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->HintWindow() != nullptr; }, 10000));
    // No move event is sent by hand here; the cursor's new position alone must take the hint away.
    QCursor::setPos(viewer->viewport()->mapToGlobal(blank));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->HintWindow() == nullptr; }, 3000)); // the next tick, well before the 4 s limit
}

TEST_F(HtmlFrameTest, DemoPagesRenderInTheReadingScreen)
{
    THTMLViewer* viewer = Reading();
    const auto hasColour = [](const QImage& image, QColor wanted) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences are added up and must stay below 24, so 8 + 8 + 7
                // = 23 still matches. This allows for smoothed edges and small changes in a
                // picture's colours.
                if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                        std::abs(c.blue() - wanted.blue()) < 24)
                    return true;
            }
        return false;
    };
    struct RCase {
        const char* page;
        const char* shot;
        QColor mustShow; // a colour of the page's style sheet or picture
        bool picture;
    };
    const std::vector<RCase> cases = {
        {"html\\Engine\\engine.htm", "text", QColor(0x7a, 0x1f, 0x14), false},
        {"html\\Maintenance\\torques.htm", "table", QColor(0x24, 0x41, 0x5e), true},
        {"html\\brakes\\caliper.jpg", "picture", QColor(), true},
        {"html\\Info\\frames.htm", "frames", QColor(), false},
        {"html\\Maintenance\\checklist.txt", "plain", QColor(), false},
    };
    const std::string shots = ShotsFolder();
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.page);
        form->ExecCommand(std::string("html2=") + c.page, {}, true, kKindButton, 0);
        ASSERT_TRUE(viewer->isVisible());
        // Lets pending layout and painting finish before the window is grabbed.
        QApplication::processEvents();
        const QImage shot = form->grab().toImage();
        if (!shots.empty()) shot.save(QString::fromStdString(shots + "/page-" + c.shot + ".png"));
        const QImage page = viewer->grab().toImage();
        // A default QColor is invalid and marks a case with no colour to look for.
        if (c.mustShow.isValid()) {
            EXPECT_TRUE(hasColour(page, c.mustShow));
        }
        if (c.picture) {
            EXPECT_FALSE(viewer->LastPictureSize().isEmpty());
        }
        // On a page of frames the text may stand in the viewer of a frame and not in the outer
        // one, so the active viewer is asked.
        THTMLViewer* active = viewer->ActiveViewer();
        ASSERT_NE(active, nullptr);
        const QString text = active->PlainText();
        // Goes by the shot's name and not by c.picture: torques.htm has a picture as well as text,
        // and its text must still be checked.
        if (!std::string_view(c.shot).starts_with("picture")) {
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]{4}")))) << text.left(80).toStdString();
        }
    }
}

TEST_F(HtmlFrameTest, AGameLinkIsACommandOfTheWindowsOwnDispatcher)
{
    THTMLViewer* viewer = Reading();
    ASSERT_TRUE(viewer);
    frame->OpenPage(ExeDir + "html\\Info\\commands.htm");
    // Makes sure the window is away from the first screen, or the check after the click would
    // prove nothing.
    ASSERT_EQ(form->ScreenOnView(), 1);
    // What follows the colon is carried out like the command "1", which shows the screen with
    // index 0.
    viewer->HotSpotClick("rungame:1", {});
    EXPECT_EQ(form->ScreenOnView(), 0) << "back to the first screen";
}
