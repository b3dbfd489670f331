/*
 * Checks how the viewer shows frame sets and drop-down lists and how it reports the object under a
 * point, by driving a real widget with mouse clicks, key presses and scrolling. Apart from the
 * plain arithmetic of sharing out sizes, a test packs its pages under "html/", opens the pack,
 * shows the viewer and then loads a page by its "d:\manual\html\" path. The fixture owns one
 * viewer of 600 by 400 pixels, and the pixel positions and widths in the tests are worked out from
 * that size. Frame viewers are fetched by name from that viewer and belong to the frame set on
 * view, so they have to be fetched again once another set or page replaces it.
 */
#include "platform/html/html_markup.h"
#include "platform/html/html_names.h"
#include "platform/html/html_viewer.h"

#include "packed_manual.h"

#include "authoring/pack_writer.h"
#include "common/test_env.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSplitter>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A viewport point inside the first link whose href is the given one (Windows-1251).
QPoint LinkPoint(THTMLViewer& viewer, const std::string& href)
{
    // An empty rectangle means that the link was not found, and (-1, -1) passes this on to the
    // caller. Otherwise the point lies 3 pixels in from the left edge at mid height, so a link has
    // to be at least 4 pixels wide to be hit.
    const QRect r = viewer.LinkRect(href);
    return r.isEmpty() ? QPoint(-1, -1) : QPoint(r.x() + 3, r.center().y());
}

// Sends a left click to the viewport, whose coordinates LinkPoint uses. The assertion needs a
// function returning void and leaves just this helper: after a missing link the test is marked as
// failed but its next lines still run.
void Click(THTMLViewer& viewer, const std::string& href)
{
    const QPoint at = LinkPoint(viewer, href);
    ASSERT_GE(at.x(), 0) << href;
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, at);
}

// Takes part in no check: a picture is written when ShotsFolder names a folder, and the result of
// saving is ignored. The name becomes part of the file name, so "nested" gives
// "frames-nested.png".
void SaveShot(QWidget& widget, const char* name)
{
    if (const std::string shots = ShotsFolder(); !shots.empty())
        widget.grab().save(QString::fromStdString(shots + "/frames-" + name + ".png"));
}

// Each paragraph takes a line of its own, which makes a page taller than the view and so gives the
// tests something to scroll. Zero paragraphs give an empty string.
std::string Filler(int paragraphs)
{
    std::string filler;
    for (int i = 0; i < paragraphs; ++i) filler += "<p>filler line</p>";
    return filler;
}

// The viewer on a manual of the disc drive whose pages are packed in its container.
class HtmlFramesTest : public ::testing::Test, protected TPackedManual {
protected:
    // The base is built before the viewer member and destroyed after it, so the packed manual
    // outlives the viewer that reads from it. Changing the size here shifts the expected frame
    // widths, such as 600 / 4 = 150 for a 25% column, and the fixed click points.
    HtmlFramesTest() : TPackedManual("htmlframes") { m_viewer.resize(600, 400); }

    // The demo's reference frame set: a table of contents beside the main frame.
    void AddReference()
    {
        // The frame sources are relative to the folder of the set itself, html/Info, which is why
        // the search page needs "../". The noframes body holds a link that is there for readers
        // without frames.
        AddPacked("html/Info/frames.htm",
            "<html><head><title>"_w + "Справочник"_w +
                "</title></head>\n<frameset cols=\"190,*\" frameborder=\"1\">\n"
                "<frame src=\"toc.htm\" name=\"toc\">\n<frame src=\"../search.htm\" name=\"main\">\n"
                "<noframes><body><p><a href=\"toc.htm\">toc</a></p></body></noframes>\n</frameset></html>");
        // The five links cover one way of choosing a target each: a named frame, the same name in
        // capitals, no target, "_top", and a name that no frame has. Tests find the links by their
        // exact href, so the two links to start.htm differ by "#x".
        AddPacked("html/Info/toc.htm",
            Page("Оглавление"_w, "<h3>"_w + "Справочник"_w + "</h3>"
                                     "<p><a href=\"../Maintenance/fluids.htm\" target=\"main\">"_w + "Заправочные ёмкости"_w +
                                     "</a></p><p><a href=\"../Maintenance/tyres.htm#pressure\" target=\"MAIN\">"_w +
                                     "Давление"_w + "</a></p><p><a href=\"parts.htm\">"_w + "Каталог"_w +
                                     "</a></p><p><a href=\"../start.htm\" target=\"_top\">"_w + "Закрыть"_w +
                                     "</a></p><p><a href=\"../start.htm#x\" target=\"nowhere\">"_w + "Прочь"_w + "</a></p>"));
        AddPacked("html/search.htm", Page("Как искать"_w, "<p>"_w + "Наберите слово и нажмите Enter."_w + "</p>" + Filler(60)));
        AddPacked("html/Maintenance/fluids.htm", Page("Ёмкости"_w, "<p>"_w + "Масло двигателя: 4,2 л"_w + "</p>"));
        // The 80 paragraphs above the anchor push it below the view, so that reaching it must
        // scroll the frame, and the 40 below leave room for scrolling that far.
        AddPacked("html/Maintenance/tyres.htm", Page("Шины"_w, Filler(80) + "<p><a name=\"pressure\">"_w + "Давление"_w + "</a></p>" + Filler(40)));
        AddPacked("html/Info/parts.htm", Page("Каталог"_w, "<p>parts</p>"));
        AddPacked("html/start.htm", Page("Начало"_w, "<p>start</p>"));
    }

    // Written with the drive and backslashes, since the tests compare it with what CurrentFile
    // returns as well as loading it.
    static constexpr const char* kFrames = "d:\\manual\\html\\Info\\frames.htm";

    THTMLViewer m_viewer;
};

TEST(FrameSetExtentsTest, SharesTheRoom)
{
    struct RCase {
        std::string Sizes;
        int Total;
        std::vector<int> Want;
    };
    // Percentages are taken from the total and weights share what is left, the last one taking the
    // rounding remainder: for " 20% , * , 2* " in 1000, 20% is 200, one third of 800 is cut to
    // 266, and 534 remains. Fractions are cut too, so 33.3% of 300 gives 99. An empty list is one
    // frame with the whole room, and a negative total gives zeros.
    const std::vector<RCase> cases = {
        {"190,*", 600, {190, 410}},
        {" 20% , * , 2* ", 1000, {200, 266, 534}},
        {"100,200", 600, {200, 400}},     // no weights: scaled to fill
        {"500,500,*", 600, {300, 300, 0}}, // overflow: the sized ones shrink, the weight gets nothing
        {"*", 300, {300}},
        {"", 300, {300}},
        {"0*,*", 100, {0, 100}},
        {"abc,50%", 200, {100, 100}}, // an unreadable entry counts as "*"
        {"33.3%,*", 300, {99, 201}},
        {"99999999999999,*", 100, {100, 0}},
        {"0,0", 9, {4, 5}},
        {"190,*", -5, {0, 0}},
    };
    for (const RCase& c : cases) EXPECT_EQ(FrameSetExtents(c.Sizes, c.Total), c.Want) << c.Sizes;
    // The string holds 100000 commas, which would make 100001 entries, yet the result stops at
    // 256. The cap keeps a damaged size list from asking for a huge number of frames.
    EXPECT_EQ(FrameSetExtents(std::string(100000, ','), 1000).size(), 256u);
}

TEST_F(HtmlFramesTest, FrameSetFromContainerShowsBothFrames)
{
    AddReference();
    OpenPack();
    // With nothing loaded there is no active viewer at all, unlike a plain page, where the viewer
    // itself is the active one.
    EXPECT_EQ(m_viewer.ActiveViewer(), nullptr);
    EXPECT_FALSE(m_viewer.HasHtmlView());
    m_viewer.show();
    m_viewer.LoadFromFile(kFrames);

    EXPECT_TRUE(m_viewer.HasFrames());
    EXPECT_TRUE(m_viewer.HasHtmlView());
    EXPECT_EQ(m_viewer.CurrentFile(), kFrames);
    EXPECT_EQ(m_viewer.DocumentTitle(), "Справочник"_w);
    // The set counts as one history entry under its own title; loading the documents of its two
    // frames adds none.
    EXPECT_EQ(m_viewer.HistoryCount(), 1);
    EXPECT_EQ(m_viewer.HistoryTitle(0), "Справочник"_w);

    // Asked for in capitals although the page names it "toc": frame names are matched without
    // regard to letter case.
    THTMLViewer* toc = m_viewer.FrameViewer("TOC");
    THTMLViewer* main = m_viewer.FrameViewer("main");
    ASSERT_NE(toc, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(m_viewer.FrameViewer("nowhere"), nullptr);
    EXPECT_EQ(toc->CurrentFile(), "d:\\manual\\html\\Info\\toc.htm");
    EXPECT_EQ(main->CurrentFile(), "d:\\manual\\html\\search.htm");
    EXPECT_EQ(main->DocumentTitle(), "Как искать"_w);
    EXPECT_TRUE(toc->PlainText().contains(QStringLiteral("Заправочные ёмкости")));
    // Nothing has been clicked yet, so the first frame in document order is the active one.
    EXPECT_EQ(m_viewer.ActiveViewer(), toc);

    // The frames fill the viewer side by side, the first one 190 pixels wide.
    EXPECT_TRUE(toc->isVisible());
    EXPECT_TRUE(main->isVisible());
    // The tolerance of 3 pixels leaves room for borders and the splitter handle between the
    // frames.
    EXPECT_NEAR(toc->width(), 190, 3);
    EXPECT_GT(main->x(), toc->x() + toc->width() - 1);
    EXPECT_NEAR(main->x() + main->width(), m_viewer.width(), 3);
    EXPECT_NEAR(toc->height(), m_viewer.height(), 3);

    // Resizing the viewer keeps the fixed frame and gives the rest to the other one.
    m_viewer.resize(800, 400);
    EXPECT_NEAR(toc->width(), 190, 3);
    EXPECT_NEAR(main->x() + main->width(), 800, 3);
    SaveShot(m_viewer, "frameset");
}

TEST_F(HtmlFramesTest, LinkWithTargetOpensInThatFrame)
{
    AddReference();
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile(kFrames);
    THTMLViewer* toc = m_viewer.FrameViewer("toc");
    THTMLViewer* main = m_viewer.FrameViewer("main");
    ASSERT_TRUE(toc && main);
    // A click on an empty spot of the main frame makes it active. This has to come first, as the
    // table of contents is active after loading and the later check on the handler would prove
    // nothing.
    QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, QPoint(300, 380));
    ASSERT_EQ(m_viewer.ActiveViewer(), main);

    std::vector<std::string> seen;
    THTMLViewer* activeInHandler = nullptr;
    int historyChanges = 0;
    m_viewer.SetOnHistoryChange([&] { ++historyChanges; });
    // The handler leaves its bool argument alone, so the viewer goes on to follow the link. It
    // records href and target as "href|target", and also which frame is active at the moment of
    // the call.
    m_viewer.SetOnHotSpotClick([&](const std::string& href, const std::string& target, bool&) {
        seen.push_back(href + "|" + target);
        activeInHandler = m_viewer.ActiveViewer();
    });

    Click(*toc, "../Maintenance/fluids.htm");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "../Maintenance/fluids.htm|main");
    // The clicked frame became active before the handler ran, so a handler can tell where the link
    // came from.
    EXPECT_EQ(activeInHandler, toc);
    // The owner resolves a link against the frame it came from.
    EXPECT_EQ(m_viewer.HTMLExpandFilename("../Maintenance/fluids.htm"), "d:\\manual\\html\\Maintenance\\fluids.htm");
    // The page opens in the existing main frame: its viewer object stays the same, the table of
    // contents keeps its document, and the outer viewer still reports the frame set as its file.
    EXPECT_EQ(main->CurrentFile(), "d:\\manual\\html\\Maintenance\\fluids.htm");
    EXPECT_EQ(toc->CurrentFile(), "d:\\manual\\html\\Info\\toc.htm");
    EXPECT_EQ(m_viewer.FrameViewer("main"), main);
    EXPECT_EQ(m_viewer.CurrentFile(), kFrames);
    EXPECT_EQ(m_viewer.HistoryCount(), 1);
    // Moving about inside a frame leaves the owner's history as it was, with no new entry and no
    // call to the history handler.
    EXPECT_EQ(historyChanges, 0);
    EXPECT_EQ(m_viewer.VisitedLinks().front(), "d:\\manual\\html\\Maintenance\\fluids.htm");

    // The target's letter case does not matter; the anchor is scrolled to in the target frame.
    Click(*toc, "../Maintenance/tyres.htm#pressure");
    EXPECT_EQ(main->CurrentFile(), "d:\\manual\\html\\Maintenance\\tyres.htm");
    EXPECT_GT(main->VScrollPos(), 0);
    EXPECT_EQ(toc->VScrollPos(), 0);

    // No target: the frame follows the link itself.
    Click(*toc, "parts.htm");
    EXPECT_EQ(toc->CurrentFile(), "d:\\manual\\html\\Info\\parts.htm");
    EXPECT_EQ(main->CurrentFile(), "d:\\manual\\html\\Maintenance\\tyres.htm");
    // Nothing follows the bar, because a link without a target reaches the handler with an empty
    // one.
    EXPECT_EQ(seen.back(), "parts.htm|");

    // A handler that takes the link stops the frames from following it.
    m_viewer.SetOnHotSpotClick([](const std::string&, const std::string&, bool& handled) { handled = true; });
    // The previous click moved this frame to parts.htm, so the page with the links is loaded back
    // into it directly before the next click.
    toc->LoadFromFile("d:\\manual\\html\\Info\\toc.htm");
    Click(*toc, "../Maintenance/fluids.htm");
    EXPECT_EQ(main->CurrentFile(), "d:\\manual\\html\\Maintenance\\tyres.htm");
}

TEST_F(HtmlFramesTest, TopTargetReplacesTheFrameSet)
{
    struct RCase {
        std::string Href;
        std::string Want;
    };
    // Both links lead to the same file. The second differs in its anchor, which CurrentFile leaves
    // out, and in its target.
    const std::vector<RCase> cases = {
        {"../start.htm", "d:\\manual\\html\\start.htm"},   // _top
        {"../start.htm#x", "d:\\manual\\html\\start.htm"}, // a target naming no frame
    };
    AddReference();
    OpenPack();
    m_viewer.show();
    int historyChanges = 0;
    m_viewer.SetOnHistoryChange([&] { ++historyChanges; });
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Href);
        m_viewer.LoadFromFile(kFrames);
        // Fetched anew on each pass, because the click at the end of the pass before took the
        // earlier frames away.
        THTMLViewer* toc = m_viewer.FrameViewer("toc");
        ASSERT_NE(toc, nullptr);
        // Taken after loading the set, so the difference counts the click alone: the count goes
        // from 1 to 2 on the first pass and from 3 to 4 on the second.
        const int entries = m_viewer.HistoryCount();
        Click(*toc, c.Href);
        EXPECT_FALSE(m_viewer.HasFrames());
        EXPECT_EQ(m_viewer.FrameViewer("toc"), nullptr);
        EXPECT_EQ(m_viewer.CurrentFile(), c.Want);
        EXPECT_EQ(m_viewer.DocumentTitle(), "Начало"_w);
        EXPECT_EQ(m_viewer.ActiveViewer(), &m_viewer);
        EXPECT_EQ(m_viewer.HistoryCount(), entries + 1);
        // Objects passed to deleteLater stay alive until the event loop handles their deletion. No
        // loop runs here, so the pending deletions are carried out by hand before looking for
        // leftover splitters.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_viewer.findChildren<QSplitter*>().isEmpty());
    }
    // Two passes, each with one load of the set and one click that replaces it, make 2 * 2 = 4
    // changes.
    EXPECT_EQ(historyChanges, 4);

    // Back brings the frame set again, frames at their first documents; forward leaves it.
    m_viewer.GoBack();
    EXPECT_TRUE(m_viewer.HasFrames());
    EXPECT_EQ(m_viewer.CurrentFile(), kFrames);
    EXPECT_EQ(m_viewer.HistoryTitle(m_viewer.HistoryIndex()), "Справочник"_w);
    ASSERT_NE(m_viewer.FrameViewer("main"), nullptr);
    EXPECT_EQ(m_viewer.FrameViewer("main")->CurrentFile(), "d:\\manual\\html\\search.htm");
    m_viewer.GoForward();
    EXPECT_FALSE(m_viewer.HasFrames());
    // The entries are the set, start, the set, start, at indexes 0 to 3. Going back from 3 reached
    // the set at 2, and going forward returned to 3. HistoryPosition gives 0, the first of the two
    // entries for the set.
    EXPECT_EQ(m_viewer.HistoryIndex(), 3);
    EXPECT_EQ(m_viewer.HistoryPosition(kFrames), 0);
}

TEST_F(HtmlFramesTest, NestedFrameSetsAndFrameSetsInFrames)
{
    // The outer set has a banner row of 60 pixels above an inner set written in the same document.
    // The right frame of that inner set then loads a document with a frame set of its own, so both
    // kinds of nesting meet in one page.
    AddPacked("html/n/nest.htm", "<html><head><title>Nest</title></head><frameset rows=\"60,*\">"
                           "<frame src=\"banner.htm\" name=\"banner\">"
                           "<frameset cols=\"25%,*\"><frame src=\"left.htm\" name=\"left\"><frame src=\"inner.htm\" name=\"right\">"
                           "</frameset></frameset></html>");
    AddPacked("html/n/banner.htm", Page("Banner", "<p>banner</p>"));
    AddPacked("html/n/left.htm", Page("Left", "<p><a href=\"sub/deep.htm\" target=\"deepest\">deep</a></p>"
                                        "<p><a href=\"banner2.htm\" target=\"banner\">banner</a></p>"));
    AddPacked("html/n/banner2.htm", Page("Banner 2", "<p>second banner</p>"));
    // A frame whose document is a frame set of its own; its base target sends plain links to a sibling.
    AddPacked("html/n/inner.htm", "<html><head><title>Inner</title></head><frameset rows=\"*,*\">"
                            "<frame src=\"sub/top.htm\" name=\"upper\"><frame src=\"sub/deep.htm\" name=\"deepest\"></frameset></html>");
    AddPacked("html/n/sub/top.htm", Page("Top", "<p><a href=\"other.htm\">other</a> <a href=\"../banner2.htm\" target=\"_parent\">up</a></p>",
                                   "<base target=\"deepest\">"));
    AddPacked("html/n/sub/deep.htm", Page("Deep", "<p>deep</p>"));
    AddPacked("html/n/sub/other.htm", Page("Other", "<p>other</p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\n\\nest.htm");

    THTMLViewer* banner = m_viewer.FrameViewer("banner");
    THTMLViewer* left = m_viewer.FrameViewer("left");
    THTMLViewer* right = m_viewer.FrameViewer("right");
    // The upper and deepest frames lie inside the document of the right frame, yet the outermost
    // viewer finds them by name: the search goes down through nested sets.
    THTMLViewer* upper = m_viewer.FrameViewer("upper");
    THTMLViewer* deepest = m_viewer.FrameViewer("deepest");
    ASSERT_TRUE(banner && left && right && upper && deepest);
    EXPECT_EQ(m_viewer.ActiveViewer(), banner);
    EXPECT_NEAR(banner->height(), 60, 3);
    EXPECT_NEAR(left->width(), m_viewer.width() / 4, 6);
    // The position is mapped to the outer viewer, as the frame's own y is relative to its direct
    // parent and would not show the banner's 60 pixels.
    EXPECT_NEAR(left->mapTo(&m_viewer, QPoint()).y(), 60, 8);
    EXPECT_EQ(right->CurrentFile(), "d:\\manual\\html\\n\\inner.htm");
    EXPECT_TRUE(right->HasFrames());
    EXPECT_EQ(deepest->DocumentTitle(), "Deep");

    Click(*left, "banner2.htm");
    EXPECT_EQ(banner->CurrentFile(), "d:\\manual\\html\\n\\banner2.htm");
    EXPECT_EQ(m_viewer.ActiveViewer(), left);

    // The base target counts for a link without one; "_parent" is the frame holding the inner set.
    Click(*upper, "other.htm");
    EXPECT_EQ(deepest->CurrentFile(), "d:\\manual\\html\\n\\sub\\other.htm");
    EXPECT_EQ(upper->CurrentFile(), "d:\\manual\\html\\n\\sub\\top.htm");
    EXPECT_EQ(m_viewer.ActiveViewer(), upper);
    // The frame holding the inner set is the right one, so its whole set gives way to the page.
    // The upper and deepest viewers go with that set, and the test does not touch them after this
    // click.
    Click(*upper, "../banner2.htm");
    EXPECT_FALSE(right->HasFrames());
    EXPECT_EQ(right->CurrentFile(), "d:\\manual\\html\\n\\banner2.htm");
    EXPECT_EQ(m_viewer.FrameViewer("deepest"), nullptr);
    // The active frame was the upper one, which no longer exists, so the choice falls back to the
    // first frame of the outer set.
    EXPECT_EQ(m_viewer.ActiveViewer(), banner);
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\n\\nest.htm");
    SaveShot(m_viewer, "nested");
}

TEST_F(HtmlFramesTest, ReadingOperationsActOnTheActiveFrame)
{
    AddReference();
    // Packed again under a name that AddReference has already used; the test relies on this later
    // page being the one shown. Its 60 filler paragraphs make room for the scroll to 120.
    AddPacked("html/Maintenance/fluids.htm",
        Page("Ёмкости"_w, "<p>"_w + "Масло двигателя"_w + "</p><p><img src=\"oil.png\" title=\"Канистра\"></p>"_w + Filler(60)));
    AddPacked("html/Maintenance/oil.png", PictureBytes(QColor(0, 0, 200), 40, 30));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile(kFrames);
    THTMLViewer* toc = m_viewer.FrameViewer("toc");
    THTMLViewer* main = m_viewer.FrameViewer("main");
    ASSERT_TRUE(toc && main);
    Click(*toc, "../Maintenance/fluids.htm");
    QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, QPoint(300, 380));
    ASSERT_EQ(m_viewer.ActiveViewer(), main);
    // The click may have put the caret below the text being looked for, so the caret goes back to
    // the top before the search.
    main->MoveCaretToStart();

    // With false as the second argument the search ignores letter case: the lower-case word finds
    // the capitalised one, and the selection shows it as the page has it.
    EXPECT_TRUE(m_viewer.FindText("масло"_w, false));
    EXPECT_EQ(main->SelectedText(), QStringLiteral("Масло"));
    m_viewer.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Масло"));
    m_viewer.SelectAll();
    EXPECT_TRUE(main->SelectedText().contains(QStringLiteral("двигателя")));
    EXPECT_TRUE(toc->SelectedText().isEmpty());
    m_viewer.SetVScrollPos(120);
    EXPECT_EQ(main->VScrollPos(), 120);
    EXPECT_EQ(m_viewer.VScrollPos(), 120);
    EXPECT_EQ(toc->VScrollPos(), 0);
    // The title is an exception to the rule that calls go to the active frame: it remains that of
    // the frame set.
    EXPECT_EQ(m_viewer.DocumentTitle(), "Справочник"_w);
    // The picture is found by its colour in a grab of the visible part, so the page has to be back
    // at the top first.
    m_viewer.SetVScrollPos(0);

    // The object under a point of the owner is the one in the frame there.
    const QRect picture = ColourBox(main->viewport()->grab().toImage(), QColor(0, 0, 200));
    const QPoint inMain(picture.x() + 20, picture.top() + 15);
    // The point goes from the main frame's viewport up to the outer viewer and then down into that
    // viewer's own viewport, because mapTo and mapFrom need a parent of the widget and the outer
    // viewer is a parent of both.
    const QPoint inOwner = m_viewer.viewport()->mapFrom(&m_viewer, main->viewport()->mapTo(&m_viewer, inMain));
    const auto object = m_viewer.ObjectAt(inOwner);
    ASSERT_TRUE(object.has_value());
    EXPECT_TRUE(object->IsPicture);
    EXPECT_EQ(object->Source, "d:\\manual\\html\\Maintenance\\oil.png");
    EXPECT_EQ(object->ToolTip, "Канистра"_w);
}

TEST_F(HtmlFramesTest, DamagedFrameSetsStayWithinBounds)
{
    // One page opens 5000 frame sets inside one another and closes none; the other asks for 3001
    // rows and 3000 frames. Both are far beyond any sensible page and test that loading comes to
    // an end.
    std::string deep = "<html><head><title>Deep</title></head>";
    for (int i = 0; i < 5000; ++i) deep += "<frameset cols=\"*,*\"><frame src=\"a.htm\">";
    std::string many = "<frameset rows=\"" + std::string(3000, ',') + "\">";
    for (int i = 0; i < 3000; ++i) many += "<frame src=\"a.htm\" name=\"f" + std::to_string(i) + "\">";
    struct RCase {
        const char* Name;
        std::string Bytes;
    };
    const std::vector<RCase> cases = {
        {"truncated.htm", "<html><frameset cols=\"50%,*\"><frame src=\"a.htm\" name=\"a\"><frame src="},
        {"unclosed.htm", "<frameset cols=\"50%,*\"><noframes><frame src=\"a.htm\">"},
        {"deep.htm", deep},
        {"many.htm", many},
        {"self.htm", "<frameset cols=\"50%,*\"><frame src=\"self.htm\" name=\"s\"><frame src=\"gone.htm\" name=\"g\"></frameset>"},
        {"empty.htm", "<frameset></frameset>"},
    };
    AddPacked("html/a.htm", Page("A", "<p>a</p>"));
    for (const RCase& c : cases) AddPacked(std::string("html/") + c.Name, c.Bytes);
    OpenPack();
    m_viewer.show();
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_viewer.LoadFromFile(std::string("d:\\manual\\html\\") + c.Name);
        EXPECT_EQ(m_viewer.CurrentFile(), std::string("d:\\manual\\html\\") + c.Name);
        EXPECT_NE(m_viewer.ActiveViewer(), nullptr);
        // Painting into a picture forces layout and drawing of the damaged page. The result is not
        // looked at; getting through it is the test.
        m_viewer.grab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_LE(m_viewer.findChildren<THTMLViewer*>().size(), 64);
    // A frame set that holds itself stops a few levels down; a missing frame document leaves its frame empty.
    m_viewer.LoadFromFile("d:\\manual\\html\\self.htm");
    // The set also contains itself, so frames named "g" may exist at several depths. Their
    // document is missing at each depth, so it does not matter which one is found.
    THTMLViewer* gone = m_viewer.FrameViewer("g");
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->HasHtmlView());
    EXPECT_TRUE(gone->CurrentFile().empty());
    int levels = 0;
    // Each step asks the frame found last for the "s" inside it, so the loop counts how deep the
    // set was opened inside itself. It ends at the innermost frame, which has no "s" below it.
    for (THTMLViewer* v = m_viewer.FrameViewer("s"); v; v = v->FrameViewer("s")) ++levels;
    EXPECT_GE(levels, 2);
    EXPECT_LE(levels, 4);
}

class HtmlDropDownTest : public HtmlFramesTest {
protected:
    // The combo boxes on view in the viewer, in document order.
    static std::vector<QComboBox*> Combos(THTMLViewer& viewer)
    {
        // Only direct children of the viewport are taken, which keeps out the lists of other
        // frames. Visible here means not hidden, so a list scrolled out of view still counts, but
        // the viewer must have been shown first.
        std::vector<QComboBox*> combos;
        for (QComboBox* combo : viewer.viewport()->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
            if (combo->isVisible()) combos.push_back(combo);
        return combos;
    }
    // Just after the text that ends before a list: where the list's box begins.
    static QRect PlaceAfter(THTMLViewer& viewer, const QString& text)
    {
        // The text is looked up without its trailing space, and half the width of a space is added
        // in its place. If the text is not found, the result is a null rectangle, which ExpectOver
        // reports as a failure.
        const QRect area = TextArea(viewer, text.trimmed());
        if (area.isEmpty()) return {};
        return QRect(area.right() + 1 + QFontMetrics(viewer.font()).horizontalAdvance(QLatin1Char(' ')) / 2, area.y(), 1,
                     area.height());
    }
    static void ExpectOver(QComboBox* combo, const QRect& place)
    {
        // Like any fatal assertion, this leaves the helper and not the test. The place is one
        // pixel wide, so it is widened by 10 to the right before the overlap is tested, while the
        // left edges may differ by 3.
        ASSERT_FALSE(place.isNull());
        EXPECT_NEAR(combo->x(), place.x(), 3);
        EXPECT_TRUE(combo->geometry().intersects(place.adjusted(0, 0, 10, 0)))
            << combo->geometry().x() << "," << combo->geometry().y() << " place " << place.x() << "," << place.y();
    }
};

TEST_F(HtmlDropDownTest, ListShowsItsEntriesAndTellsTheChosenOne)
{
    // The three lists differ on purpose: one marks its second entry as selected, one has a value
    // that merely reads "selected" and an unquoted name, and one has no entries. Several options
    // lack a closing tag and end where the next one or the list ends.
    AddPacked("html/form.htm",
        Page("Form", "<p>"_w + "Серийный номер:"_w + " <select name=\"Serial\"><option value=\"A-1\">"_w + "Первый"_w +
                         "<option value=\"B-2\" selected>"_w + "Второй"_w + "</option><option>"_w + "Третий &amp; последний"_w +
                         "</option></select> ok</p><p>Colour: <select name=colour><option>red<option value=\"selected\">blue</select></p>"
                         "<p>Empty: <select name=\"none\"></select></p>"));
    AddPacked("html/plain.htm", Page("Plain", "<p>plain</p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\form.htm");

    std::vector<RFormControl> controls = m_viewer.FormControls();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].Name, "Serial");
    EXPECT_EQ(controls[0].Value, "B-2");
    EXPECT_EQ(controls[0].Text, "Второй"_w);
    EXPECT_EQ(controls[1].Name, "colour");
    // No entry carries the selected attribute, so the first one counts, and having no value of its
    // own it gives its text as the value.
    EXPECT_EQ(controls[1].Value, "red");
    EXPECT_EQ(controls[1].Text, "red");
    EXPECT_EQ(controls[2].Name, "none");
    // A list without entries is still reported, with an empty value.
    EXPECT_EQ(controls[2].Value, "");

    std::vector<QComboBox*> combos = Combos(m_viewer);
    ASSERT_EQ(combos.size(), 3u);
    ASSERT_EQ(combos[0]->count(), 3);
    EXPECT_EQ(combos[0]->itemText(0), QStringLiteral("Первый"));
    EXPECT_EQ(combos[0]->itemText(2), QStringLiteral("Третий & последний"));
    EXPECT_EQ(combos[0]->currentIndex(), 1);
    ExpectOver(combos[0], PlaceAfter(m_viewer, QStringLiteral("Серийный номер: ")));
    ExpectOver(combos[1], PlaceAfter(m_viewer, QStringLiteral("Colour: ")));
    EXPECT_TRUE(m_viewer.PlainText().contains(QStringLiteral("ok")));
    SaveShot(m_viewer, "dropdown");

    // The reader chooses another entry: by the keyboard, or by the list itself.
    combos[0]->setFocus();
    // Down moves from index 1 to index 2. That entry has no value attribute, so its text serves as
    // the value, with "&amp;" already turned into "&".
    QTest::keyClick(combos[0], Qt::Key_Down);
    // The vector is a copy made at the time of the call and does not follow the widgets, so it has
    // to be asked for again after a change.
    controls = m_viewer.FormControls();
    EXPECT_EQ(controls[0].Value, "Третий & последний"_w);
    EXPECT_EQ(controls[0].Text, "Третий & последний"_w);
    combos[1]->setCurrentIndex(1);
    EXPECT_EQ(m_viewer.FormControls()[1].Value, "selected");

    // Another page takes the lists away.
    m_viewer.LoadFromFile("d:\\manual\\html\\plain.htm");
    EXPECT_TRUE(m_viewer.FormControls().empty());
    EXPECT_TRUE(Combos(m_viewer).empty());
}

TEST_F(HtmlDropDownTest, ListFollowsScrollingAndRelayout)
{
    // The 40 paragraphs before the list put it below the 400 pixel view, and the 40 after it let
    // the page scroll far enough to bring it up to y = 150. The long sentence is there to wrap
    // once the viewer gets narrow.
    AddPacked("html/long.htm", Page("Long", Filler(40) + "<p>Code of the part in question, as printed on the label of the box: <select name=\"code\"><option>one<option>two</select></p>" +
                                          Filler(40)));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\long.htm");
    std::vector<QComboBox*> combos = Combos(m_viewer);
    ASSERT_EQ(combos.size(), 1u);
    QComboBox* combo = combos[0];
    const QString before = QStringLiteral("of the box: ");
    ExpectOver(combo, PlaceAfter(m_viewer, before));
    EXPECT_GT(combo->y(), m_viewer.viewport()->height());

    const int y = combo->y();
    // Scrolling by y - 150 has to move the combo box from y to exactly 150, since it is a child
    // widget that must travel with the page.
    m_viewer.SetVScrollPos(y - 150);
    EXPECT_EQ(m_viewer.VScrollPos(), y - 150);
    EXPECT_EQ(combo->y(), 150);
    ExpectOver(combo, PlaceAfter(m_viewer, before));
    SaveShot(m_viewer, "dropdown-scrolled");

    // A narrower viewer wraps the line: the list moves with its place.
    const QPoint wide = combo->pos();
    m_viewer.resize(260, 400);
    // The text is measured again in the new layout, so the list is compared with its new place and
    // not with the old one.
    ExpectOver(combo, PlaceAfter(m_viewer, before));
    EXPECT_NE(combo->pos(), wide);
}

TEST_F(HtmlDropDownTest, EachFrameHasItsOwnLists)
{
    AddReference();
    // Replaces the plain parts page of AddReference. Its link in the table of contents has no
    // target, so the page with the list opens in the table of contents itself.
    AddPacked("html/Info/parts.htm", Page("Parts", "<p>Part: <select name=\"part\"><option value=\"p1\">Filter<option value=\"p2\" selected>Pump</select></p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile(kFrames);
    THTMLViewer* toc = m_viewer.FrameViewer("toc");
    ASSERT_NE(toc, nullptr);
    Click(*toc, "parts.htm");
    ASSERT_EQ(m_viewer.ActiveViewer(), toc);
    // The outer viewer answers with the lists of the active frame, which is the one just clicked.
    const std::vector<RFormControl> controls = m_viewer.FormControls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].Value, "p2");
    EXPECT_TRUE(m_viewer.FrameViewer("main")->FormControls().empty());
    ASSERT_EQ(Combos(*toc).size(), 1u);
}

TEST_F(HtmlDropDownTest, DamagedListsStayWithinBounds)
{
    std::string unclosed = "<p>";
    for (int i = 0; i < 3000; ++i) unclosed += "<select name=x><option>a";
    std::string huge = "<select name=\"big\">";
    for (int i = 0; i < 5000; ++i) huge += "<option value=\"" + std::to_string(i) + "\">entry";
    huge += "</select>";
    std::string lots;
    for (int i = 0; i < 400; ++i) lots += "<select name=\"s" + std::to_string(i) + "\"><option>x</select>";
    struct RCase {
        const char* Name;
        std::string Body;
        std::size_t Lists;
    };
    // A list that is not closed before the next one opens is not counted, so 3000 of them give 0,
    // while one cut off within its closing tag gives 1. Of 400 proper lists 200 are kept, and tags
    // that merely begin with "select" are no lists.
    const std::vector<RCase> cases = {
        {"unclosed.htm", unclosed, 0},
        {"huge.htm", huge, 1},
        {"lots.htm", lots, 200},
        {"cut.htm", "<select name=\"a\"><option value=\"1\">one</select", 1},
        {"words.htm", "<p>selection <selected> <selectx></p>", 0},
    };
    for (const RCase& c : cases) AddPacked(std::string("html/") + c.Name, Page("D", c.Body));
    OpenPack();
    m_viewer.show();
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_viewer.LoadFromFile(std::string("d:\\manual\\html\\") + c.Name);
        EXPECT_EQ(m_viewer.FormControls().size(), c.Lists);
        m_viewer.grab();
    }
    m_viewer.LoadFromFile("d:\\manual\\html\\huge.htm");
    // Of the 5000 entries 2000 are kept: a list that is too long is cut short, not dropped.
    EXPECT_EQ(Combos(m_viewer).front()->count(), 2000);
}

TEST_F(HtmlFramesTest, ObjectUnderAPoint)
{
    AddPacked("html/pics/a.png", PictureBytes(QColor(200, 0, 0), 60, 40));
    AddPacked("html/pics/b.png", PictureBytes(QColor(0, 200, 0), 60, 40));
    AddPacked("html/pics/c.png", PictureBytes(QColor(0, 0, 200), 60, 40));
    // The pictures cover the sources of a tooltip: title and alt together, alt alone, and neither.
    // The second source is written with a backslash, the others with a slash.
    AddPacked("html/obj.htm", Page("Obj", "<p><img src=\"pics/a.png\" alt=\"Alt A\" title=\""_w + "Свеча зажигания"_w +
                                        "\"></p><p><img src=\"pics\\b.png\" alt=\""_w + "Только alt"_w +
                                        "\"></p><p><img src=\"pics/c.png\"></p><p>Some words of text</p>"));
    OpenPack();
    THTMLViewer fresh;
    EXPECT_FALSE(fresh.ObjectAt({10, 10}).has_value());
    EXPECT_FALSE(fresh.HasHtmlView());
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\obj.htm");
    EXPECT_TRUE(m_viewer.HasHtmlView());

    std::vector<QRect> pictures;
    const QImage shot = m_viewer.viewport()->grab().toImage();
    // The colours are in the same order as the pictures on the page and as the cases below, which
    // are matched to them by index.
    for (const QColor colour : {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)})
        pictures.push_back(ColourBox(shot, colour));
    // The full size of 60 by 40 shows that each picture is drawn unscaled and lies wholly in view;
    // the offsets used below depend on both.
    for (const QRect& picture : pictures) ASSERT_EQ(picture.size(), QSize(60, 40));
    struct RCase {
        std::string Source;
        std::string ToolTip;
    };
    // The title wins over the alt text, alt stands in when there is no title, and without either
    // the tooltip is empty. Sources come back as full paths with backslashes, whichever slash the
    // page used.
    const std::vector<RCase> cases = {
        {"d:\\manual\\html\\pics\\a.png", "Свеча зажигания"_w},
        {"d:\\manual\\html\\pics\\b.png", "Только alt"_w},
        {"d:\\manual\\html\\pics\\c.png", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The centre and two points close to opposite corners are tried, so a hit area that is
        // shifted or too small would show up.
        for (const QPoint at : {QPoint(pictures[i].x() + 30, pictures[i].top() + 20), QPoint(pictures[i].x() + 2, pictures[i].top() + 2),
                                QPoint(pictures[i].x() + 57, pictures[i].top() + 37)}) {
            const auto object = m_viewer.ObjectAt(at);
            ASSERT_TRUE(object.has_value());
            EXPECT_TRUE(object->IsPicture);
            EXPECT_EQ(object->Source, cases[i].Source);
            EXPECT_EQ(object->ToolTip, cases[i].ToolTip);
        }
        // Beside the picture, on its line, lies no picture.
        const auto beside = m_viewer.ObjectAt(QPoint(pictures[i].x() + 200, pictures[i].top() + 20));
        EXPECT_FALSE(beside.has_value() && beside->IsPicture);
    }

    const QRect text = TextArea(m_viewer, QStringLiteral("Some words"));
    const auto word = m_viewer.ObjectAt(QPoint(text.x() + 20, text.center().y()));
    ASSERT_TRUE(word.has_value());
    EXPECT_FALSE(word->IsPicture);
    EXPECT_TRUE(word->Source.empty());

    // The first point is inside the view but below the content, the other two lie outside the
    // viewport; none of them may yield an object.
    for (const QPoint blank : {QPoint(300, 380), QPoint(-50, -50), QPoint(100000, 100000)})
        EXPECT_FALSE(m_viewer.ObjectAt(blank).has_value()) << blank.x() << "," << blank.y();

    // After scrolling the same point of the page is found at its new place.
    m_viewer.resize(600, 120);
    m_viewer.SetVScrollPos(40);
    // The picture was measured with the page at the top, so the present scroll position is
    // subtracted. It is read back from the viewer instead of taken as 40, which keeps the point
    // right even if the scroll stopped earlier.
    const auto scrolled = m_viewer.ObjectAt(QPoint(pictures[1].x() + 30, pictures[1].top() + 20 - m_viewer.VScrollPos()));
    ASSERT_TRUE(scrolled.has_value());
    EXPECT_EQ(scrolled->Source, cases[1].Source);
}

} // namespace
