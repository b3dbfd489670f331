/*
 * Drives THTMLViewer over small manuals and judges it by what it draws, through pixel colours and
 * text rectangles, and by the state it reports; two tables at the end check path joining and the
 * UTF-8 test on plain strings. The usual path is to add pages, open the pack, show the viewer and
 * load a page. Tests that add files later close the pack and open it again before loading them.
 * Clicks, keys, wheel turns and drags are delivered as Qt events, so they take the route of a
 * user's input. One viewer serves a whole test, so colours and options set early still hold in its
 * later steps.
 */
#include "platform/html/html_markup.h"
#include "platform/html/html_names.h"
#include "platform/html/html_viewer.h"

#include "packed_manual.h"

#include "common/page_probes.h"
#include "common/test_env.h"
#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "authoring/pack_writer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The viewport point inside the first link whose href is the given one.
QPoint LinkPoint(THTMLViewer& viewer, const QString& href)
{
    // The href goes back to the byte string the viewer uses, which is how a link with Cyrillic
    // letters in its path can be found.
    const QRect r = viewer.LinkRect(FromQString(href));
    // An href that is not on the page gives a point outside the viewport, so a caller can assert
    // on x before it clicks.
    if (r.isEmpty()) return {-1, -1};
    // Two pixels in from the left edge lies on the start of the link's text.
    return {r.x() + 2, r.center().y()};
}

void SaveShot(QWidget& widget, const char* name)
{
    // The "viewer-" prefix keeps these pictures apart from those of the page tests, which go to
    // the same folder under "pages-".
    if (const std::string shots = ShotsFolder(); !shots.empty())
        widget.grab().save(QString::fromStdString(shots + "/viewer-" + name + ".png"));
}

// The viewer on a manual of the disc drive, its pages packed or on disk.
class HtmlViewerTest : public ::testing::Test, protected TPackedManual {
protected:
    // The viewer stays hidden until a test shows it; tests that look just at titles, text or
    // history leave it so.
    HtmlViewerTest() : TPackedManual("htmlview") { m_viewer.resize(400, 300); }

    THTMLViewer m_viewer;
};

TEST_F(HtmlViewerTest, CyrillicPageFromContainerOrDisk)
{
    const std::string page = Page("Ремонт тормозов"_w, "<p>"_w + "Снимите колесо"_w + "</p>");
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "container" : "disk");
        // Clears what the round before put in place, so the packed copy cannot answer when the
        // page should come from disk.
        ResetManual();
        if (packed)
            AddPacked("html/brakes.htm", page);
        else
            AddOnDisk("html/brakes.htm", page);
        OpenPack();
        // Makes sure that the round tests what it says: the page is in the container in the first
        // round and absent from it in the second, where it can then come just from disk.
        ASSERT_EQ(packed, FindPackFile("d:\\manual\\html\\brakes.htm") >= 0);
        m_viewer.LoadFromFile("d:\\manual\\html\\brakes.htm");
        EXPECT_EQ(m_viewer.DocumentTitle(), "Ремонт тормозов"_w);
        EXPECT_TRUE(m_viewer.PlainText().contains(QStringLiteral("Снимите колесо")));
        EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\brakes.htm");
        // The pack is closed before the next round resets the manual and builds another.
        ClosePackFile();
    }
}

TEST_F(HtmlViewerTest, RelativePathIsTakenAgainstExeDir)
{
    // The page is packed below run, and the bare "html/a.htm" finds it there. The folder of the
    // executable is thus d:\manual\run in these tests, not the manual's root.
    AddPacked("run/html/a.htm", Page("A", "<p>a</p>"));
    OpenPack();
    m_viewer.LoadFromFile("html/a.htm");
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\run\\html\\a.htm");
    EXPECT_EQ(m_viewer.DocumentTitle(), "A");
}

TEST_F(HtmlViewerTest, MissingPageRaisesCantLocate)
{
    OpenPack();
    try {
        m_viewer.LoadFromFile("d:\\manual\\html\\nope.htm");
        // Reached just when the load returned without throwing.
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Can't locate file: d:\\manual\\html\\nope.htm");
    }
    // A page that could not be opened leaves no history entry behind, so going back cannot lead to
    // it.
    EXPECT_EQ(m_viewer.HistoryCount(), 0);
}

TEST_F(HtmlViewerTest, StyleSheetFromContainerColoursText)
{
    AddPacked("css/main.css", ".warn { color: #ff0000 }\n");
    // The href is written with backslashes, as such pages often have it, and must still lead to
    // css/main.css.
    AddPacked("html/a.htm",
              Page("A", "<p class=\"warn\">Warning</p><p>Plain</p>", "<link rel=\"stylesheet\" href=\"..\\css\\main.css\">"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Warning"), QColor(0xff, 0, 0)), 0);
    EXPECT_EQ(TextPixels(m_viewer, QStringLiteral("Plain"), QColor(0xff, 0, 0)), 0);

    // The page's own link colours win over the viewer's default link colour; links without one
    // take the default.
    AddPacked("css/links.css", "a { color: #1d4f91 } table.head a { color: #ffe7a8 }\n");
    // The link in the table matches both rules of the sheet, and "table.head a" wins over "a" by
    // being more specific. The link outside the table has just the general rule.
    AddPacked("html/l.htm", Page("L", "<a href=\"x.htm\">Body</a><table class=\"head\"><tr><td><a href=\"y.htm\">Head</a>"
                                      "</td></tr></table>",
                                 "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/links.css\">"));
    AddPacked("html/m.htm", Page("M", "<a href=\"x.htm\">Plain link</a>"));
    // The pages added above go into a new pack, so the open one is closed first.
    ClosePackFile();
    OpenPack();
    // Set before both loads. On l.htm the sheet's link colours must hide it, and on m.htm, which
    // has no sheet, it must show.
    m_viewer.SetDefHotSpotColor(QColor(0x66, 0x33, 0x00));
    m_viewer.LoadFromFile("d:\\manual\\html\\l.htm");
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Body"), QColor(0x1d, 0x4f, 0x91)), 0);
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Head"), QColor(0xff, 0xe7, 0xa8)), 0);
    EXPECT_EQ(TextPixels(m_viewer, QStringLiteral("Head"), QColor(0x1d, 0x4f, 0x91)), 0);
    m_viewer.LoadFromFile("d:\\manual\\html\\m.htm");
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Plain link"), QColor(0x66, 0x33, 0x00)), 0);

    // A page of the usual kind, to look at.
    AddPacked("html/pics/wheel.png", PictureBytes(QColor(0, 128, 0), 80, 50, "PNG"));
    AddPacked("html/b.htm", Page("B", "<h1>"_w + "Замена колодок"_w + "</h1><p class=\"warn\">"_w +
                                          "Внимание: не отсоединяйте шланг."_w + "</p><p><a href=\"c.htm\">"_w +
                                          "Следующий шаг"_w + "</a></p><p><img src=\"pics\\wheel.png\"></p>",
                                      "<link rel=\"stylesheet\" href=\"../css/main.css\">"));
    ClosePackFile();
    OpenPack();
    m_viewer.SetNoLinkUnderline(true);
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\b.htm");
    const QImage shot = m_viewer.grab().toImage();
    EXPECT_GT(CountPixels(shot, QColor(0xff, 0, 0)), 0);
    // Half of the 80 by 50 picture is enough to tell that it was drawn.
    EXPECT_GT(CountPixels(shot, QColor(0, 128, 0)), 80 * 50 / 2);
    SaveShot(m_viewer, "page");
}

TEST_F(HtmlViewerTest, PictureFromContainerIsDrawn)
{
    // The name is in Windows-1251, as the page writes it. The container stores names in UTF-8, so
    // it is converted when packed, and the viewer has to make the same conversion to find the
    // picture.
    const std::string picture = "Схема"_w + ".png";
    AddPacked("pics/" + Cp1251ToUtf8(picture), PictureBytes(QColor(0, 0, 255), 60, 40, "PNG"));
    AddPacked("html/a.htm", Page("A", "<p><img src=\"../pics/" + picture + "\"></p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    const QImage shot = m_viewer.grab().toImage();
    EXPECT_GT(CountPixels(shot, QColor(0, 0, 255)), 60 * 40 / 2);
    // The tag gives no width or height, so this size can come just from the decoded picture.
    EXPECT_EQ(m_viewer.LastPictureSize(), QSize(60, 40));
    SaveShot(m_viewer, "picture");

    m_viewer.SetViewImages(false);
    // The page is loaded again after the switch, and the blue of the picture has to be gone from
    // it.
    m_viewer.Reload();
    EXPECT_EQ(CountPixels(m_viewer.grab().toImage(), QColor(0, 0, 255)), 0);
}

TEST_F(HtmlViewerTest, Utf8PageIsDecodedWhereDeclared)
{
    // A plain literal, so its bytes are UTF-8, unlike those of the _w literals.
    const std::string utf8Title = "Проводка";
    AddPacked("html/u.htm", Page(utf8Title, "<p>x</p>", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"));
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\html\\u.htm");
    // The title comes out in Windows-1251 whatever the page was written in, so callers see one
    // encoding.
    EXPECT_EQ(m_viewer.DocumentTitle(), "Проводка"_w);
}

TEST_F(HtmlViewerTest, PlainTextPageIsPreformatted)
{
    // "<one>" must be shown as text and not taken for a tag, and the four leading spaces must
    // survive, which ordinary HTML would fold into one.
    AddPacked("docs/read.txt", "Line <one>\r\n    "_w + "Строка"_w + "\r\n");
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\docs\\read.txt");
    const QString text = m_viewer.PlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Line <one>")));
    EXPECT_TRUE(text.contains(QStringLiteral("    Строка")));
    // A text file has no title element, so the file's name stands in for it.
    EXPECT_EQ(m_viewer.DocumentTitle(), "read.txt");
}

TEST_F(HtmlViewerTest, PictureFileOpensAsPage)
{
    AddPacked("pics/wire.bmp", PictureBytes(QColor(0, 200, 0), 30, 20, "BMP"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\pics\\wire.bmp");
    // The picture is opened directly, with no page around it, and its own size is still reported.
    EXPECT_EQ(m_viewer.LastPictureSize(), QSize(30, 20));
    EXPECT_GT(CountPixels(m_viewer.grab().toImage(), QColor(0, 200, 0)), 30 * 20 / 2);
    EXPECT_EQ(m_viewer.HistoryTitle(0), "wire.bmp");
}

TEST_F(HtmlViewerTest, DamagedPictureAndTruncatedPageDoNotCrash)
{
    std::string png = PictureBytes(QColor(1, 2, 3), 50, 50, "PNG");
    // A third of the file keeps the PNG header and loses the rest, so the picture announces itself
    // correctly and then fails while being decoded.
    AddPacked("pics/bad.png", png.substr(0, png.size() / 3));
    AddPacked("html/t.htm", "<html><head><title>T</title></head><body><img src=\"../pics/bad.png\"><a href=\"x");
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\t.htm");
    // Grabbing forces the page to be painted, so this passes through drawing as well as through
    // loading.
    m_viewer.grab();
    EXPECT_EQ(m_viewer.DocumentTitle(), "T");
    // Now the damaged picture is the page itself and not an image within one.
    m_viewer.LoadFromFile("d:\\manual\\pics\\bad.png");
    m_viewer.grab();
}

TEST_F(HtmlViewerTest, LinkClickHandsOverRawHref)
{
    struct RCase {
        std::string Href;
        std::string Target;
    };
    // Hrefs that tidying would change: schemes the viewer does not know, backslashes, Windows-1251
    // letters and a fragment. The handler must get the bytes just as the page has them.
    const std::vector<RCase> cases = {
        {"copy:..\\files\\a.zip", ""},
        {"rungame:=x=y", ""},
        {"..\\"_w + "Схемы"_w + "\\"_w + "Плата"_w + ".htm", "right"},
        {"b.htm#part2", ""},
    };
    std::string body;
    for (const RCase& c : cases) {
        // The target attribute is left out when empty, and the handler must then get an empty
        // string. The link texts are all alike, so a link can be found just by its href.
        body += "<p><a href=\"" + c.Href + "\"" + (c.Target.empty() ? "" : " target=\"" + c.Target + "\"") +
                ">Link number</a></p>";
    }
    AddPacked("html/a.htm", Page("A", body));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");

    std::string gotHref;
    std::string gotTarget;
    m_viewer.SetOnHotSpotClick([&](const std::string& href, const std::string& target, bool& handled) {
        gotHref = href;
        gotTarget = target;
        // Reporting the click as handled keeps the viewer from following the link, which is why
        // the current file stays the same in each round.
        handled = true;
    });
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Href);
        // Put back before each click, so a click that never reaches the handler cannot pass with
        // the value of the round before.
        gotHref = "none";
        const QPoint at = LinkPoint(m_viewer, ToQString(c.Href));
        ASSERT_GE(at.x(), 0);
        QTest::mouseClick(m_viewer.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(gotHref, c.Href);
        EXPECT_EQ(gotTarget, c.Target);
        EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\a.htm");
    }
}

TEST_F(HtmlViewerTest, UnhandledLinkIsFollowed)
{
    std::string filler;
    // Eighty paragraphs push the anchors far below the first view, so reaching one shows as a
    // scroll position above zero.
    for (int i = 0; i < 80; ++i) filler += "<p>filler</p>";
    AddPacked("html/a.htm", Page("A", "<p><a href=\"sub\\b.htm#end\">to b</a> <a href=\"#bottom\">down</a></p>" +
                                          filler + "<p><a name=\"bottom\">Bottom</a></p>"));
    AddPacked("html/sub/b.htm", Page("B", "<p>b</p>" + filler + "<p><a name=\"end\">End</a></p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    int calls = 0;
    // The flag is left as it came, so the viewer goes on to follow the link itself after telling
    // the handler.
    m_viewer.SetOnHotSpotClick([&](const std::string&, const std::string&, bool&) { ++calls; });

    QTest::mouseClick(m_viewer.viewport(), Qt::LeftButton, {}, LinkPoint(m_viewer, QStringLiteral("#bottom")));
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\a.htm");
    const int bottom = m_viewer.VScrollPos();
    EXPECT_GT(bottom, 0);
    // Back to the top, where the second link is in view and can be clicked.
    m_viewer.SetVScrollPos(0);

    QTest::mouseClick(m_viewer.viewport(), Qt::LeftButton, {}, LinkPoint(m_viewer, QStringLiteral("sub\\b.htm#end")));
    // The handler was asked both times, for the jump within the page as well as for the other
    // page.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\sub\\b.htm");
    EXPECT_EQ(m_viewer.DocumentTitle(), "B");
    EXPECT_GT(m_viewer.VScrollPos(), 0);
    ASSERT_FALSE(m_viewer.VisitedLinks().empty());
    EXPECT_EQ(m_viewer.VisitedLinks().front(), "d:\\manual\\html\\sub\\b.htm");

    // Paths are now taken against sub\b.htm, the page the click led to. The fragment is dropped,
    // and a fragment alone gives the page itself.
    EXPECT_EQ(m_viewer.HTMLExpandFilename("..\\x.htm#a"), "d:\\manual\\html\\x.htm");
    EXPECT_EQ(m_viewer.HTMLExpandFilename("#a"), "d:\\manual\\html\\sub\\b.htm");

    // Back returns to where the page was left.
    m_viewer.SetVScrollPos(bottom / 2);
    // The position left behind is half of the first page's bottom, neither the top nor the place
    // of "#end". Coming back to it shows that the history keeps the scroll position and does not
    // jump to the anchor again.
    m_viewer.GoBack();
    m_viewer.GoForward();
    EXPECT_EQ(m_viewer.VScrollPos(), bottom / 2);

    // A link to a page that is gone leaves the page on view.
    m_viewer.LoadFromString("<p><a href=\"gone.htm\">gone</a></p>", "d:\\manual\\html\\a.htm");
    // The second argument of LoadFromString gives the page a path, so the relative link resolves
    // to a file that is not in the manual.
    QTest::mouseClick(m_viewer.viewport(), Qt::LeftButton, {}, LinkPoint(m_viewer, QStringLiteral("gone.htm")));
    EXPECT_TRUE(m_viewer.PlainText().contains(QStringLiteral("gone")));
}

TEST_F(HtmlViewerTest, KeyboardActivatedLinkHandsOverRawHref)
{
    // The two links touch with no text between them, and tabbing still has to stop at each.
    AddPacked("html/a.htm", Page("A", "<p>text <a href=\"first.htm\">first</a><a href=\"" + "Узел"_w + ".htm\" target=\"main\">node</a> more</p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    m_viewer.setFocus();
    std::string gotHref;
    std::string gotTarget;
    m_viewer.SetOnHotSpotClick([&](const std::string& href, const std::string& target, bool& handled) {
        gotHref = href;
        gotTarget = target;
        handled = true;
    });
    // The first Tab reaches "first" and the second reaches "node", which Return then activates.
    QTest::keyClick(&m_viewer, Qt::Key_Tab);
    QTest::keyClick(&m_viewer, Qt::Key_Tab);
    QTest::keyClick(&m_viewer, Qt::Key_Return);
    EXPECT_EQ(gotHref, "Узел"_w + ".htm");
    EXPECT_EQ(gotTarget, "main");
}

TEST_F(HtmlViewerTest, CssUrlIsReadThroughTheContainer)
{
    AddPacked("pics/tile.png", PictureBytes(QColor(200, 0, 200), 16, 16, "PNG"));
    // The path is taken against the sheet's folder css, not against the page's folder html. The
    // page below has its url in its own style element, unquoted, and there the page's folder
    // counts.
    AddPacked("css/box.css", ".box { background-image: url(\"../pics/tile.png\") }\n");
    AddPacked("html/a.htm", Page("A", "<table><tr><td class=\"box\" width=\"120\" height=\"80\">x</td></tr></table>",
                                 "<link rel=\"stylesheet\" href=\"..\\css\\box.css\">"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    // One tile is 16 * 16 = 256 pixels, so passing 1000 takes at least four. A picture drawn once
    // and not repeated over the cell would fail.
    EXPECT_GT(CountPixels(m_viewer.grab().toImage(), QColor(200, 0, 200)), 1000);

    AddPacked("html/b.htm", Page("B", "<table><tr><td class=\"inl\" width=\"120\" height=\"80\">x</td></tr></table>",
                                 "<style>.inl { background-image: url(../pics/tile.png) }</style>"));
    ClosePackFile();
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\html\\b.htm");
    EXPECT_GT(CountPixels(m_viewer.grab().toImage(), QColor(200, 0, 200)), 1000);
}

TEST_F(HtmlViewerTest, UnclosedMarkupRepeatedIsReadToTheEnd)
{
    std::string page = "<html><head><title>H</title></head><body>";
    // Each piece leaves its img tag, its url( and its a tag open, and its single quote pairs with
    // the one in the next piece. A reader that searches ahead for the end of each would go over
    // the rest of the page thousands of times.
    for (int i = 0; i < 3000; ++i) page += "<img src=\"x <style> url(\" <a href='";
    AddPacked("html/h.htm", page);
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\html\\h.htm");
    EXPECT_EQ(m_viewer.DocumentTitle(), "H");
}

TEST_F(HtmlViewerTest, VisitedLinksAreColouredAndLinksNotUnderlined)
{
    AddPacked("html/a.htm", Page("A", "<p><a href=\"b.htm\">Seen</a> <a href=\"c.htm\">Fresh</a></p>"));
    OpenPack();
    m_viewer.SetDefHotSpotColor(QColor(0, 0x33, 0x66));
    m_viewer.SetDefVisitedLinkColor(QColor(0x80, 0, 0x80));
    m_viewer.SetNoLinkUnderline(true);
    // Marked before the page is loaded, so the link must take the visited colour during the load,
    // without a call to CheckVisitedLinks.
    m_viewer.AddVisitedLink("d:\\manual\\html\\b.htm");
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Seen"), QColor(0x80, 0, 0x80)), 0);
    EXPECT_EQ(TextPixels(m_viewer, QStringLiteral("Seen"), QColor(0, 0x33, 0x66)), 0);
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Fresh"), QColor(0, 0x33, 0x66)), 0);
    // No underline: no row below the word is drawn across in the link's colour.
    const QRect fresh = TextArea(m_viewer, QStringLiteral("Fresh"));
    const QImage shot = m_viewer.viewport()->grab().toImage();
    // Looks at the rows from the middle of the word to just below it. Letters cover part of a row,
    // while an underline would fill it, so more than half the width in the link's colour counts as
    // a line.
    for (int y = fresh.center().y(); y <= fresh.bottom() + 2; ++y)
        EXPECT_LT(CountPixelsIn(shot, QRect(fresh.left(), y, fresh.width(), 1), QColor(0, 0x33, 0x66)), fresh.width() / 2) << y;

    // With the page marked earlier that makes 26 links, of which twenty stay. The newest stands
    // first.
    for (int i = 0; i < 25; ++i) m_viewer.AddVisitedLink("d:\\x" + std::to_string(i) + ".htm");
    EXPECT_EQ(m_viewer.VisitedLinks().size(), 20u);
    EXPECT_EQ(m_viewer.VisitedLinks().front(), "d:\\x24.htm");
}

TEST_F(HtmlViewerTest, TheLinkUnderThePointerIsLitUntilThePointerLeavesIt)
{
    AddPacked("html/a.htm", Page("A", "<p><a href=\"b.htm\">Under</a> and <a href=\"#x\">Same page</a></p>"
                                      "<p><a name=\"x\">x</a></p>"));
    OpenPack();
    m_viewer.SetDefHotSpotColor(QColor(0, 0x33, 0x66));
    m_viewer.SetDefVisitedLinkColor(QColor(0x80, 0, 0x80));
    m_viewer.SetDefOverLinkColor(Qt::red);
    m_viewer.resize(400, 300);
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    // The colour the link's text is drawn in, of those it may take.
    const auto colourOf = [&](const char* text) {
        // Red is tried first, then the resting and the visited colour. If none is found, the
        // invalid colour returned here equals none of those expected and the check fails.
        for (const QColor colour : {QColor(Qt::red), QColor(0, 0x33, 0x66), QColor(0x80, 0, 0x80)})
            if (TextPixels(m_viewer, QString::fromLatin1(text), colour) > 0) return colour;
        return QColor();
    };
    const auto pointAt = [&](const char* text) { return TextArea(m_viewer, QString::fromLatin1(text)).center(); };
    const auto moveTo = [&](QPoint at) {
        // The event is sent directly to the viewport with no button held and is handled before
        // sendEvent returns, so the colour can be read at once.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(m_viewer.viewport()->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_viewer.viewport(), &move);
    };
    moveTo(pointAt("Under"));
    EXPECT_EQ(colourOf("Under"), QColor(Qt::red));
    EXPECT_EQ(colourOf("Same page"), QColor(0, 0x33, 0x66));
    // The pointer goes straight from one link to the other with no empty spot between, so a single
    // event has to put out the first link and light the second.
    moveTo(pointAt("Same page"));
    EXPECT_EQ(colourOf("Under"), QColor(0, 0x33, 0x66));
    EXPECT_EQ(colourOf("Same page"), QColor(Qt::red));
    // Visited while lit: leaving it keeps the visited colour.
    m_viewer.AddVisitedLink("d:\\manual\\html\\b.htm");
    // "Under" is not lit now, but the colour it falls back to changes. A viewer that kept the old
    // colour to restore it would show the wrong one once the pointer is gone.
    m_viewer.CheckVisitedLinks();
    // The bottom right corner lies far from the two short paragraphs, so no link is under the
    // pointer.
    moveTo(QPoint(m_viewer.viewport()->width() - 2, m_viewer.viewport()->height() - 2));
    EXPECT_EQ(colourOf("Under"), QColor(0x80, 0, 0x80));
    EXPECT_EQ(colourOf("Same page"), QColor(0, 0x33, 0x66));
}

TEST_F(HtmlViewerTest, DefaultFontColourAndBackground)
{
    // Defaults are set before the load, as the page names no font, size or colour of its own.
    m_viewer.SetDefFontName("DejaVu Sans");
    m_viewer.SetDefFontSize(14);
    m_viewer.SetDefFontColor(QColor(0x20, 0x40, 0x60));
    m_viewer.SetDefBackground(QColor(0xee, 0xdd, 0xcc));
    m_viewer.show();
    m_viewer.LoadFromString("<p>" + "Образец"_w + "</p>");
    // 14 points: the word stands about 14 * 96 / 72 pixels high, its letters those of the font.
    const QRect word = TextArea(m_viewer, QStringLiteral("Образец"));
    QFont font(QStringLiteral("DejaVu Sans"));
    // 14 * 96 / 72 is 18.67, which rounds to 19 pixels. The word is then compared with what Qt
    // measures for that font, with a little room for rounding.
    font.setPixelSize(19);
    EXPECT_NEAR(word.height(), QFontMetrics(font).height(), 2);
    EXPECT_NEAR(word.width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("Образец")), 3);
    const QImage shot = m_viewer.grab().toImage();
    // The background must cover the view and not just the area behind the line of text.
    EXPECT_GT(CountPixels(shot, QColor(0xee, 0xdd, 0xcc)), shot.width() * shot.height() / 2);
    EXPECT_GT(CountPixels(shot, QColor(0x20, 0x40, 0x60)), 0);
    SaveShot(m_viewer, "sample");

    m_viewer.SetDefPreFontName("DejaVu Sans Mono");
    m_viewer.LoadFromString("<pre>iiiii</pre><p>iiiii</p>");
    // The same letters, wider in the fixed font than in the proportional one.
    const int first = static_cast<int>(m_viewer.PlainText().indexOf(QStringLiteral("iiiii")));
    const int second = static_cast<int>(m_viewer.PlainText().lastIndexOf(QStringLiteral("iiiii")));
    // The letter i is among the narrowest of a proportional font, while a fixed font gives it the
    // same width as other letters. If both texts had the same font, the widths would be equal.
    EXPECT_GT(m_viewer.TextRect(first).width(), m_viewer.TextRect(second).width());
}

// The ink of the word at the top of the view: how high its letters stand on screen.
int InkHeightOf(THTMLViewer& viewer, const QString& word)
{
    const QImage shot = viewer.viewport()->grab().toImage();
    // Cut to the picture, because a word partly out of view would otherwise make the loop read
    // pixels outside it.
    const QRect area = TextArea(viewer, word).intersected(shot.rect());
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) {
                // Rows are walked downward, so the first one with a dark pixel is the top and each
                // later one moves the bottom. One dark pixel settles a row. The threshold leaves
                // out the pale edges of smoothed letters.
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    // Both rows count, so ink from row 5 to row 14 is 10 high. A word without ink gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

void SendWheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // The turn is given as an angle and the pixel delta is left empty, as a common mouse wheel
    // reports it. A delta of 120 is one notch, and positive values turn away from the user.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

TEST_F(HtmlViewerTest, CtrlWithPlusMinusZeroOrTheWheelZoomsThePagesTextButNotItsPaper)
{
    std::string body;
    // The size is fixed in pixels by the page itself, so the zoom has to scale sizes that pages
    // set and not just the viewer's default.
    for (int i = 0; i < 80; ++i) body += "<p style='font: 20px \"DejaVu Sans\"'>" + "Строка"_w + " " + std::to_string(i) + "</p>";
    AddPacked("html/long.htm", Page("Long", body));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\long.htm");
    const QString word = QStringLiteral("Строка 0");
    // Line box and ink are both measured at 100 %. The box alone could grow while the letters
    // stayed the same.
    const int lineAt100 = TextArea(m_viewer, word).height();
    const int inkAt100 = InkHeightOf(m_viewer, word);
    // The later comparisons allow 2 pixels either way. Very small letters would let a missing zoom
    // pass.
    ASSERT_GT(inkAt100, 8);

    // Two steps up: 110, then 125 %; the letters drawn a quarter taller, the reader at the same
    // place of the page.
    QScrollBar* bar = m_viewer.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QTest::keyClick(&m_viewer, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), 110);
    // Ctrl with the equals key counts as plus too, since on many keyboards plus is that key with
    // Shift.
    QTest::keyClick(&m_viewer, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), 125);
    // Taller text makes the page longer, so the bar's value has to grow with its maximum. The
    // share of the page stays at one half.
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.5, 0.02);
    // The word measured is on the first line, and its ink can be read just while it is in view.
    bar->setValue(0);
    EXPECT_NEAR(TextArea(m_viewer, word).height(), lineAt100 * 1.25, 2);
    EXPECT_NEAR(InkHeightOf(m_viewer, word), inkAt100 * 1.25, 2);
    SaveShot(m_viewer, "zoom-125");

    // Paper keeps the size the page gives its text.
    const std::unique_ptr<TPageLayout> paper = m_viewer.LayoutForPrint();
    // The print layout is given the view's own size while the view stands at 125 %. A line that
    // still has its height at 100 % shows that the zoom was left out.
    paper->Layout(m_viewer.viewport()->width(), m_viewer.viewport()->height());
    EXPECT_EQ(paper->TextRect(static_cast<int>(paper->PlainText().indexOf(word))).height(), lineAt100);

    // Ctrl+0 goes back to the page's own size; down stops at half of it.
    QTest::keyClick(&m_viewer, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), 100);
    EXPECT_EQ(TextArea(m_viewer, word).height(), lineAt100);
    // More presses than there are steps below 100, so the last ones find the zoom already at its
    // minimum and must leave it there.
    for (int i = 0; i < 8; ++i) QTest::keyClick(&m_viewer, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), THTMLViewer::kMinTextZoom);

    // The wheel with Ctrl takes a step per notch, fine wheels adding up their parts; without Ctrl
    // it scrolls.
    QTest::keyClick(&m_viewer, Qt::Key_0, Qt::ControlModifier);
    SendWheel(m_viewer.viewport(), 120, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), 110);
    // Half a notch is remembered and does nothing yet. The second half completes -120 and takes
    // the one step from 110 back to 100.
    SendWheel(m_viewer.viewport(), -60, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), 110);
    SendWheel(m_viewer.viewport(), -60, Qt::ControlModifier);
    EXPECT_EQ(m_viewer.TextZoom(), 100);
    bar->setValue(0);
    SendWheel(m_viewer.viewport(), -120, Qt::NoModifier);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(m_viewer.TextZoom(), 100);

    // With an owner, the request goes to it and the owner decides.
    std::vector<int> asked;
    // Once this is set, the keys just ask. The owner is told 110, and the zoom stays at 100 until
    // someone calls SetTextZoom.
    m_viewer.SetOnTextZoomRequest([&](int percent) { asked.push_back(percent); });
    QTest::keyClick(&m_viewer, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<int>{110});
    EXPECT_EQ(m_viewer.TextZoom(), 100);
    // A zoom set while no page is shown is the size of the next page's text.
    THTMLViewer fresh;
    fresh.resize(400, 300);
    fresh.SetTextZoom(200);
    fresh.LoadFromFile("d:\\manual\\html\\long.htm");
    // Twice the line height at 100 %, measured in a viewer that has never been shown, so the zoom
    // was kept from before there was a page.
    EXPECT_NEAR(TextArea(fresh, word).height(), lineAt100 * 2, 3);
}

TEST_F(HtmlViewerTest, HistoryKeepsTitlesAndMovesBackAndForward)
{
    for (int i = 0; i < 12; ++i)
        AddPacked("html/p" + std::to_string(i) + ".htm", Page("Страница "_w + std::to_string(i), "<p>x</p>"));
    OpenPack();
    int changes = 0;
    m_viewer.SetOnHistoryChange([&] { ++changes; });
    EXPECT_FALSE(m_viewer.CanGoBack());
    // Pages 0, 1 and 2 fill the history, and the current entry is the last, index 2.
    for (int i = 0; i < 3; ++i) m_viewer.LoadFromFile("d:\\manual\\html\\p" + std::to_string(i) + ".htm");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(m_viewer.HistoryCount(), 3);
    EXPECT_EQ(m_viewer.HistoryIndex(), 2);
    EXPECT_EQ(m_viewer.HistoryTitle(1), "Страница 1"_w);
    EXPECT_TRUE(m_viewer.CanGoBack());
    EXPECT_FALSE(m_viewer.CanGoForward());

    m_viewer.GoBack();
    m_viewer.GoBack();
    EXPECT_EQ(m_viewer.DocumentTitle(), "Страница 0"_w);
    EXPECT_FALSE(m_viewer.CanGoBack());
    EXPECT_TRUE(m_viewer.CanGoForward());
    m_viewer.GoForward();
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\p1.htm");
    // Other slashes and other letter case still name the same page, since Windows paths are
    // compared that way.
    EXPECT_EQ(m_viewer.HistoryPosition("D:/MANUAL/html/P2.htm"), 2);
    m_viewer.GoToHistory(2);
    EXPECT_EQ(m_viewer.DocumentTitle(), "Страница 2"_w);
    // Three loads, two steps back, one forward and one jump: moving through the history is
    // reported as well as adding to it.
    EXPECT_EQ(changes, 7);

    // A new page drops the entries ahead; the list keeps the last ten.
    m_viewer.GoToHistory(0);
    // Loaded from the first entry, so pages 1 and 2 ahead of it are dropped and the list is page 0
    // and page 5.
    m_viewer.LoadFromFile("d:\\manual\\html\\p5.htm");
    EXPECT_EQ(m_viewer.HistoryCount(), 2);
    EXPECT_EQ(m_viewer.HistoryPosition("d:\\manual\\html\\p1.htm"), -1);
    // Twelve more loads run far past the limit. The last ten are pages 2 to 11, so the oldest
    // entry left is page 2.
    for (int i = 0; i < 12; ++i) m_viewer.LoadFromFile("d:\\manual\\html\\p" + std::to_string(i) + ".htm");
    EXPECT_EQ(m_viewer.HistoryCount(), THTMLViewer::kHistoryMaxCount);
    EXPECT_EQ(m_viewer.HistoryTitle(0), "Страница 2"_w);

    // Reloading the page on view neither adds an entry nor loses the title.
    m_viewer.Reload();
    // Loading the path already on view counts as a reload. As an added entry it would push out
    // page 2 and leave page 11 in the list twice.
    m_viewer.LoadFromFile("d:\\manual\\html\\p11.htm");
    EXPECT_EQ(m_viewer.HistoryCount(), THTMLViewer::kHistoryMaxCount);
    EXPECT_EQ(m_viewer.HistoryTitle(9), "Страница 11"_w);
}

TEST_F(HtmlViewerTest, FindWithAndWithoutCase)
{
    std::string filler;
    for (int i = 0; i < 100; ++i) filler += "<p>filler</p>";
    AddPacked("html/f.htm", Page("F", "<p>" + "Тормоз и тормоз"_w + "</p>" + filler + "<p>" + "Последний Тормоз"_w + "</p>" + filler));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\f.htm");

    ASSERT_TRUE(m_viewer.FindText("тормоз"_w, true));
    EXPECT_EQ(m_viewer.SelectedText(), QStringLiteral("тормоз"));
    // In "Тормоз и тормоз" the capitalised word takes positions 0 to 5, and the lower-case one
    // starts at 9. A search that ignored case would have stopped at 0.
    EXPECT_EQ(m_viewer.SelectionRange().first, 9);
    // The hit is already in view, so the page does not move.
    EXPECT_EQ(m_viewer.VScrollPos(), 0);
    m_viewer.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("тормоз"));

    // From the caret onward: the next hit regardless of case lies far below, and is centred.
    ASSERT_TRUE(m_viewer.FindText("ТОРМОЗ"_w, false));
    EXPECT_EQ(m_viewer.SelectedText(), QStringLiteral("Тормоз"));
    // A position above 100 rules out the capitalised word at the start of the page, which a search
    // begun from the top would find.
    EXPECT_GT(m_viewer.SelectionRange().first, 100);
    const QRect hit = m_viewer.TextRect(m_viewer.SelectionRange().first);
    EXPECT_NEAR(hit.center().y(), m_viewer.viewport()->height() / 2, 30);

    // The page does have this word in lower case, but above the caret. The search ends at the
    // bottom and does not start over from the top.
    EXPECT_FALSE(m_viewer.FindText("тормоз"_w, true));
    // An empty text is never found, and asking for it is no error.
    EXPECT_FALSE(m_viewer.FindText("", false));

    m_viewer.SelectAll();
    EXPECT_TRUE(m_viewer.SelectedText().contains(QStringLiteral("Последний")));
    // Selecting everything must not tie the view to the end of the selection; it still scrolls to
    // the top.
    m_viewer.SetVScrollPos(0);
    EXPECT_EQ(m_viewer.VScrollPos(), 0);
}

TEST_F(HtmlViewerTest, NoSelectKeepsLinksWorking)
{
    m_viewer.LoadFromString("<p>Words to drag over and <a href=\"x.htm\">a link</a></p>", "d:\\manual\\html\\a.htm");
    m_viewer.show();
    std::string clicked;
    m_viewer.SetOnHotSpotClick([&](const std::string& href, const std::string&, bool& handled) {
        clicked = href;
        handled = true;
    });
    const QRect words = TextArea(m_viewer, QStringLiteral("Words to drag"));
    const auto drag = [&] {
        // The press lands just inside the first letter and the release at the end of the word, so
        // the drag spans the whole text between.
        QTest::mousePress(m_viewer.viewport(), Qt::LeftButton, {}, QPoint(words.left() + 1, words.center().y()));
        QTest::mouseMove(m_viewer.viewport(), QPoint(words.right(), words.center().y()));
        QTest::mouseRelease(m_viewer.viewport(), Qt::LeftButton, {}, QPoint(words.right(), words.center().y()));
    };
    m_viewer.SetNoSelect(true);
    drag();
    EXPECT_TRUE(m_viewer.SelectedText().isEmpty());
    QTest::mouseClick(m_viewer.viewport(), Qt::LeftButton, {}, LinkPoint(m_viewer, QStringLiteral("x.htm")));
    EXPECT_EQ(clicked, "x.htm");
    // The same drag now has to select. This proves that the empty selection before came from the
    // option and not from a drag that missed.
    m_viewer.SetNoSelect(false);
    drag();
    // The last letter is left out of the check, because the drag ends right at its edge and may or
    // may not take it in.
    EXPECT_TRUE(m_viewer.SelectedText().startsWith(QStringLiteral("Words to dra")));
}

TEST(ExpandWinPathTest, JoinsAndFolds)
{
    struct RCase {
        std::string Doc;
        std::string Ref;
        std::string Want;
    };
    // Four steps up from a page two folders deep stop at the drive: d:\z.htm. A leading backslash
    // keeps the document's drive and starts at its root. For a network path the server and the
    // share count as the root, so "\\srv\share\..\..\q.htm" stays at \\srv\share\q.htm. Forward
    // slashes come out as backslashes on both sides.
    const std::vector<RCase> cases = {
        {"d:\\manual\\html\\a.htm", "b.htm", "d:\\manual\\html\\b.htm"},
        {"d:\\manual\\html\\a.htm", "..\\pics/x.gif", "d:\\manual\\pics\\x.gif"},
        {"d:\\manual\\html\\a.htm", "./sub/../c.htm", "d:\\manual\\html\\c.htm"},
        {"d:\\manual\\html\\a.htm", "..\\..\\..\\..\\z.htm", "d:\\z.htm"},
        {"d:\\manual\\html\\a.htm", "\\root.htm", "d:\\root.htm"},
        {"d:\\manual\\html\\a.htm", "c:\\other\\y.htm", "c:\\other\\y.htm"},
        {"d:\\manual\\html\\a.htm", "\\\\srv\\share\\..\\..\\q.htm", "\\\\srv\\share\\q.htm"},
        {"d:/manual/html/a.htm", "files\\"_w + "Схема"_w + ".htm", "d:\\manual\\html\\files\\"_w + "Схема"_w + ".htm"},
    };
    for (const RCase& c : cases) EXPECT_EQ(ExpandWinPath(c.Doc, c.Ref), c.Want) << c.Ref;
}

TEST(DeclaresUtf8Test, FindsTheDeclaration)
{
    struct RCase {
        std::string Bytes;
        bool Want;
    };
    // Letter case, missing quotes and the place of the attribute do not matter, and a UTF-8 byte
    // order mark is enough without a meta tag. A charset of another name is not UTF-8. The bare
    // word "charset" ends where its value would begin, so the search must stop at the end of the
    // bytes.
    const std::vector<RCase> cases = {
        {"<meta charset=\"utf-8\">", true},
        {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; CHARSET=UTF-8\">", true},
        {"\xEF\xBB\xBF<p>x</p>", true},
        {"<meta content=\"text/html; charset=windows-1251\">", false},
        {"<p>no declaration</p>", false},
        {"charset", false},
        {"", false},
    };
    for (const RCase& c : cases) EXPECT_EQ(DeclaresUtf8(c.Bytes), c.Want) << c.Bytes;
}

} // namespace
