// The page viewer and the content trees built against a window of the tests' own, on the pages
// and trees of a small manual written for them, offscreen.

#include "common/page_probes.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "data/bundle_reader.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "small_manual.h"
#include "test_window.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"
#include "common/component_stubs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace {

struct RRecordedPopups : TPopupsStub {
    std::vector<int> shown;
    void ShowPopup(int number, QPoint) override { shown.push_back(number); }
};

// The reading screen's page area beside the trees, on a small manual of the tests' own.
class FrameAndTreesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenManual(WriteSmallManual());
        // The process's bundle reader, as the start-up opens it: the trees read through it, and one
        // left by an earlier test would give them that test's bundle.
        ReadBin = std::make_unique<TReadBin>();
        ReadBin->Open(ExeDir + "Mev.dhl");
        window = std::make_unique<TTestWindow>();
        window->Desc.HtmlList = {RHTML{33, 90, 706, 511, ExeDir + "html\\start.htm", 2, 1}};
        window->Window.show();
        BuildHtmlFrame(*window, window->Components);
        BuildTreeViews(*window, window->Components);
        frame = static_cast<THtmlFrame*>(window->Components.HtmlFrame.get());
        // The reading screen shows one tree: the switches' "tree2" hides the other.
        if (ITreeView* other = window->Components.Tree2.get()) other->SetShown(false);
        tree = TreeToUse(*window);
        ASSERT_TRUE(frame && tree);
        viewer = frame->CurrentViewer();
        ASSERT_TRUE(viewer && viewer->isVisible());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        ReadBin.reset();
        ClosePackFile();
    }
    // The dispatcher's "back": the history, then the tree follows the page on view.
    void Back()
    {
        frame->GoBack();
        tree->SyncToPage("fromhistory");
    }
    TElTreeItem* Entry(const char* utf8Caption) const
    {
        const std::string caption = *Utf8ToCp1251(utf8Caption);
        for (TElTreeItem* e : tree->Entries())
            if (e->Text() == caption) return e;
        ADD_FAILURE() << "no entry " << utf8Caption;
        return nullptr;
    }
    bool Shows(const std::string& tail) const { return AsciiLower(viewer->CurrentFile()).ends_with(AsciiLower(tail)); }
    // Where the anchor stands on the page, in the viewer's pixels.
    int AnchorTop(const QString& name) const
    {
        if (const std::optional<int> top = viewer->AnchorPosition(FromQString(name))) return *top;
        ADD_FAILURE() << "no anchor " << name.toStdString();
        return -1;
    }
    void Shot(const char* name) const
    {
        QApplication::processEvents();
        if (const std::string shots = ShotsFolder(); !shots.empty())
            window->Window.grab().save(QString::fromStdString(shots + "/" + name));
    }

    // Owns everything the three plain pointers below refer to.
    std::unique_ptr<TTestWindow> window;
    THtmlFrame* frame = nullptr;
    TTreeViews* tree = nullptr;
    THTMLViewer* viewer = nullptr;
};

} // namespace

TEST_F(FrameAndTreesTest, TheViewerAndTheTreesStandInTheWindowsPanel)
{
    EXPECT_TRUE(window->Panel->isVisible());
    EXPECT_EQ(viewer->parentWidget(), window->Splitter);
    EXPECT_EQ(tree->parentWidget(), window->Splitter);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_LT(tree->geometry().right(), viewer->geometry().left());
    EXPECT_TRUE(Shows("html\\start.htm"));

    // The pointer over the tree leaves nothing of the skin lit; chapter hints go to the buttons.
    // It comes from the page, so it moves even where an earlier test left it over the tree.
    QTest::mouseMove(viewer->viewport(), QPoint(40, 40));
    window->Calls.clear();
    QTest::mouseMove(tree->viewport(), QPoint(20, 10));
    EXPECT_NE(std::find(window->Calls.begin(), window->Calls.end(), "move -1 -1"), window->Calls.end());
    window->Desc.BtnList = {{}, {RBtn{}, RBtn{}}};
    window->Desc.BtnList[1][1].go = "nextchapter";
    Entry("Основные данные")->SetSelected(true);
    window->Calls.clear();
    tree->UpdateChapterHints();
    EXPECT_EQ(window->Calls, (std::vector<std::string>{"hint 1 " + *Utf8ToCp1251("Двигатель : Кривошипно-шатунный механизм")}));
    Shot("frame-and-trees.png");
}

TEST_F(FrameAndTreesTest, ALinkToAPageOfTheTreeIsFollowedOnceAndBackKeepsThePlace)
{
    frame->OpenPage(ExeDir + "html\\Maintenance\\maintenance.htm");
    QApplication::processEvents();
    QScrollBar* bar = viewer->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40) << "the page must be longer than the viewer";
    const int place = bar->maximum() / 2;
    viewer->SetVScrollPos(place);

    std::map<std::string, int> reads;
    {
        const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& file) { ++reads[AsciiLower(file)]; });
        viewer->HotSpotClick("../brakes/pads.htm", {});
    }
    ASSERT_TRUE(Shows("html\\brakes\\pads.htm"));
    EXPECT_EQ(Cp1251ToUtf8(tree->Selected()->Text()), "Колодки и диски");
    EXPECT_EQ(reads[AsciiLower(ExeDir + "html\\brakes\\pads.htm")], 1);
    for (const auto& [file, count] : reads) EXPECT_EQ(count, 1) << file;
    EXPECT_EQ(viewer->HistoryCount(), 3);
    EXPECT_EQ(viewer->HistoryIndex(), 2);

    Back();
    EXPECT_TRUE(Shows("maintenance.htm"));
    EXPECT_EQ(viewer->VScrollPos(), place);

    // A link to a page the history holds already adds an entry and leaves the older ones be.
    viewer->HotSpotClick("../start.htm", {});
    EXPECT_TRUE(Shows("html\\start.htm"));
    EXPECT_EQ(viewer->HistoryCount(), 3);
    EXPECT_EQ(viewer->HistoryIndex(), 2);
    EXPECT_TRUE(AsciiLower(viewer->HistoryPath(0)).ends_with("start.htm"));
    EXPECT_TRUE(AsciiLower(viewer->HistoryPath(1)).ends_with("maintenance.htm"));
}

TEST_F(FrameAndTreesTest, APageChosenInTheTreeIsKnownByItsFullPath)
{
    Entry("Кривошипно-шатунный механизм")->SetSelected(true);
    ASSERT_TRUE(Shows("html\\Engine\\pistons.htm"));
    const std::string full = ExeDir + "html\\Engine\\pistons.htm";
    ASSERT_FALSE(viewer->VisitedLinks().empty());
    EXPECT_TRUE(LocaleSameText(viewer->VisitedLinks().front(), full)) << viewer->VisitedLinks().front();
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), full));

    // The link back to it from the chapter's page shows as visited.
    Entry("Двигатель")->SetSelected(true);
    ASSERT_TRUE(Shows("engine.htm"));
    ASSERT_FALSE(viewer->LinkRect("pistons.htm").isEmpty());
    viewer->SetVScrollPos(viewer->VScrollPos() + viewer->LinkRect("pistons.htm").top() - 10);
    const QRect link = viewer->LinkRect("pistons.htm");
    EXPECT_GT(PixelsNear(viewer->viewport()->grab().toImage(), link, viewer->DefVisitedLinkColor()), 0);
}

TEST_F(FrameAndTreesTest, AnEntryWithAnAnchorLandsOnIt)
{
    // One anchor the page scrolls up to the top, one too near the end, where the page stops at its last screen.
    struct RCase {
        const char* caption;
        const char* page;
        const char* anchor;
        bool nearTheEnd;
    };
    const std::vector<RCase> cases = {
        {"Коленчатый вал", "pistons.htm", "crank", false},
        {"Реле", "Fuses.htm", "relays", true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.anchor);
        Entry(c.caption)->SetSelected(true);
        ASSERT_TRUE(Shows(c.page));
        QApplication::processEvents();
        const int top = AnchorTop(QString::fromLatin1(c.anchor));
        ASSERT_GT(top, 0);
        const int last = viewer->verticalScrollBar()->maximum();
        ASSERT_EQ(top > last, c.nearTheEnd) << "top " << top << ", last screen at " << last;
        EXPECT_EQ(viewer->VScrollPos(), std::min(top, last));
        Shot((std::string("tree-anchor-") + c.anchor + ".png").c_str());
    }
}

TEST_F(FrameAndTreesTest, LinksAreUnderlinedOnScreenAndNotInPrint)
{
    frame->OpenPage(ExeDir + "html\\Engine\\engine.htm");
    // Every link of the page as it is laid out for paper, drawn, with a line under its first word.
    const auto underlinedLinks = [](const THTMLViewer& view) {
        const std::unique_ptr<TPageLayout> page = view.LayoutForPrint();
        if (!page) return false;
        page->Layout(600, 800);
        QImage image(page->Size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        page->Paint(painter, image.rect());
        painter.end();
        const std::vector<RPageLink> links = page->Links();
        EXPECT_FALSE(links.empty());
        int underlined = 0;
        for (const RPageLink& link : links) underlined += UnderlinedIn(image, page->TextRect(link.Text.Start));
        return !links.empty() && underlined == static_cast<int>(links.size());
    };
    EXPECT_FALSE(viewer->NoLinkUnderline());
    EXPECT_TRUE(underlinedLinks(*viewer));
    Shot("page-links-underlined.png");

    bool printed = false;
    {
        const TScopedHook previewRunner(THtmlFrame::SetPrintPreviewRunner, [&](THTMLViewer& print, bool, int, int) {
            printed = true;
            EXPECT_TRUE(print.NoLinkUnderline());
            EXPECT_FALSE(underlinedLinks(print));
            return true;
        });
        frame->PrintPage(ExeDir + "html\\Engine\\engine.htm");
    }
    EXPECT_TRUE(printed);
}

TEST_F(FrameAndTreesTest, ARightClickOpensOnlyTheWindowsPageMenu)
{
    auto popups = std::make_unique<RRecordedPopups>();
    // Ownership moves to the window's components on the next line; this pointer keeps the recorder
    // within reach.
    RRecordedPopups* recorded = popups.get();
    window->Components.Popups = std::move(popups);
    const QPoint at(60, 40);
    QTest::mousePress(viewer->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewer->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // A real right click brings a context menu request besides the press and release, so one is
    // sent too. The three events together must lead to a single request for popup -5.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewer->viewport()->mapToGlobal(at));
    QApplication::sendEvent(viewer->viewport(), &request);
    QApplication::processEvents();
    EXPECT_EQ(recorded->shown, std::vector<int>{-5});
    // A menu opened by the text component itself would be a visible QMenu among the top-level
    // windows.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu*>(top) && top->isVisible()) << "a menu of the page component";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
