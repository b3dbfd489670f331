// The viewer on pages shaped like a real exported manual: long style sheets with comments and
// at-rules, note boxes drawn by tables, pictures used more than once or wider than the view,
// anchors far down a page, Windows-1251 text.

#include "platform/html/html_markup.h"
#include "platform/html/html_names.h"
#include "platform/html/html_viewer.h"

#include "packed_manual.h"

#include "data/qt_text.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The colour ManualSheet gives to links, #1d4f91. Tests that use that sheet look for link text in
// exactly this colour, so the two have to change together.
const QColor kLinkColour(0x1d, 0x4f, 0x91);

void SaveShot(QWidget& widget, const std::string& name)
{
    // When ShotsFolder gives an empty name nothing is written. The pictures are there to be looked
    // at, and no check reads them back.
    if (const std::string shots = ShotsFolder(); !shots.empty())
        widget.grab().save(QString::fromStdString(shots + "/pages-" + name + ".png"));
}

// A sheet as exported manuals carry them: long, commented (markup in the comments too), with
// at-rules, vendor prefixes and many rules the layout has no use for.
std::string ManualSheet()
{
    // The <img> inside this comment, like the <p> in the block comments below, is bait: once the
    // sheet stands in a page's style element, a scan for tags must not take it for page markup.
    // The <!-- opened here is closed by the --> that ends the sheet, so the rules between have to
    // be read although they look commented out.
    std::string css = "@charset \"windows-1251\";\n/* Sheet of the manual. Pictures: <img src=\"x.gif\"> */\n"
                      "<!--\n@font-face { font-family: Manual; src: url(fonts/manual.ttf) }\n"
                      "@page { size: A4; margin: 2cm }\n"
                      "@media print { a { color: #00ff00 } }\n"
                      "@media screen { .screenonly { color: #2a6a2a } }\n";
    // The test pages use none of these numbered classes, so the 200 rounds are bulk that must
    // leave their text unchanged. A :hover rule taken for a plain one, or a prefixed declaration
    // that spoils its rule, has plenty of chances to show up here.
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        css += "/* block " + n + ": <p class=\"c" + n + "\"> */\n.c" + n + ", div.d" + n + " > p, ul.l" + n +
               " li { -webkit-box-sizing: border-box; -moz-box-sizing: border-box; box-shadow: 0 0 2px #888; "
               "font-size: 10pt; margin: 0 0 4px 0 }\n.h" + n + ":hover { color: #ff00ff }\n";
    }
    // These are the rules the tests measure. The link colour stands before the hover and focus
    // rules, so if those were applied to links at rest, the later #ff0000 would win and no pixel
    // of #1d4f91 would be found.
    css += "a { color: #1d4f91; -webkit-transition: color .2s; transition: color .2s }\n"
           "a:hover, a:focus { color: #ff0000 }\n"
           "p.step { margin-top: 24px; margin-bottom: 2px; color: #204060 }\n"
           "p.step::before { content: \"> \" }\n"
           "table.note td { background: #fff4c0 none repeat scroll 0 0; border: 1px solid #c0a040 }\n"
           "tr.warn { background-color: #ffd0d0 }\n"
           ".under { text-decoration: underline }\n-->\n";
    return css;
}

// Starts each test with a new viewer and an empty manual. Files go in through AddPacked under
// paths relative to d:\manual, and OpenPack follows before the viewer is asked for them:
// "html/a.htm" is then loaded as d:\manual\html\a.htm.
class HtmlPagesTest : public ::testing::Test, protected TPackedManual {
protected:
    HtmlPagesTest() : TPackedManual("htmlpages")
    {
        // Style sheets are kept from one page to the next, which SheetIsReadOnceForAllItsPages
        // counts on. NoteBoxesShowTheirBackground packs a longer sheet under the same
        // css/manual.css, so starting with none kept stops one test's sheet from answering for
        // another's, whatever order they run in.
        ForgetStyleSheets();
        // A fixed size keeps line breaks and positions repeatable. The 900 pixel picture and the
        // long paragraphs below count on a view much narrower than they are.
        m_viewer.resize(400, 300);
    }

    THTMLViewer m_viewer;
};

TEST_F(HtmlPagesTest, SheetsWithMarkupInCommentsApply)
{
    // The _w literals are Windows-1251 bytes, while the searches below use Unicode strings, so
    // finding a word also shows that the page was decoded correctly.
    const std::string body = "<p class=\"step\">"_w + "Снимите колесо."_w + "</p><p><a href=\"b.htm\">"_w +
                             "Следующий шаг"_w + "</a></p>";
    AddPacked("css/manual.css", ManualSheet());
    // Both pages have the same body and differ just in how the sheet reaches them, by link or
    // inline, so one set of checks serves both.
    AddPacked("html/linked.htm", Page("L", body, "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/manual.css\">"));
    AddPacked("html/inline.htm", Page("I", body, "<style type=\"text/css\">" + ManualSheet() + "</style>"));
    OpenPack();
    m_viewer.show();
    for (const char* page : {"linked", "inline"}) {
        SCOPED_TRACE(page);
        m_viewer.LoadFromFile(std::string("d:\\manual\\html\\") + page + ".htm");
        EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Следующий"), kLinkColour), 0);
        // This is the #204060 of p.step. It comes after the 200 filler rules, so the sheet must
        // have been read nearly to its end.
        EXPECT_GT(TextPixels(m_viewer, QStringLiteral("Снимите"), QColor(0x20, 0x40, 0x60)), 0);
        // The step's own 24 pixels above it, the body's 8 within them.
        EXPECT_NEAR(TextArea(m_viewer, QStringLiteral("Снимите")).top(), 24, 3);
        EXPECT_GT(CountPixels(m_viewer.grab().toImage(), kLinkColour), 20);
        SaveShot(m_viewer, std::string("sheet-") + page);
    }
}

TEST_F(HtmlPagesTest, AlternateSheetDoesNotApply)
{
    AddPacked("css/alt.css", "p { color: #ff0000 }\n");
    // The rel value does contain the word stylesheet, so finding that word is not enough to apply
    // the sheet; the alternate beside it has to rule it out.
    AddPacked("html/a.htm", Page("A", "<p>Plain</p>", "<link rel=\"alternate stylesheet\" href=\"../css/alt.css\">"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    EXPECT_EQ(TextPixels(m_viewer, QStringLiteral("Plain"), QColor(0xff, 0, 0)), 0);
}

TEST_F(HtmlPagesTest, SheetIsReadOnceForAllItsPages)
{
    AddPacked("css/manual.css", ManualSheet());
    for (const char* name : {"a", "b"})
        AddPacked(std::string("html/") + name + ".htm",
                  Page(name, "<p><a href=\"x.htm\">link</a></p>", "<link rel=\"stylesheet\" href=\"../css/manual.css\">"));
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    // Counted after the first page, whose load has already read the shared sheet. What the second
    // load adds is then its own page and nothing else.
    const std::uint64_t before = HtmlFilesRead();
    m_viewer.LoadFromFile("d:\\manual\\html\\b.htm");
    EXPECT_EQ(HtmlFilesRead() - before, 1u); // the page alone
    // A count of one would also result if the second page had lost its sheet. The link's colour
    // shows that the kept sheet was really applied to it.
    m_viewer.show();
    EXPECT_GT(TextPixels(m_viewer, QStringLiteral("link"), kLinkColour), 0);
}

TEST_F(HtmlPagesTest, SpaceBelowAListFollowsItsNestedList)
{
    // Three outer entries, each with a nested list of two. The last entry is the one at risk,
    // since its nested list and the outer list end at the same place and the space below the outer
    // list could be laid between the entry and its nested list.
    std::string entries;
    for (int i = 1; i <= 3; ++i)
        entries += "<li>"_w + "Глава "_w + std::to_string(i) + "<ul><li>" + "Проверка "_w + std::to_string(i) + "</li><li>" +
                   "Замена "_w + std::to_string(i) + "</li></ul></li>";
    AddPacked("html/toc.htm", Page("T", "<ul>" + entries + "</ul><p>"_w + "Конец"_w + "</p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\toc.htm");
    const auto top = [&](const char* text) { return TextArea(m_viewer, QString::fromUtf8(text)).top(); };
    // The last entry's own list sits under it as the others do; the space comes after that list.
    EXPECT_EQ(top("Проверка 3") - top("Глава 3"), top("Проверка 1") - top("Глава 1"));
    // "Замена 2" directly follows "Проверка 2", so their distance is one plain step of the nested
    // list. The closing paragraph must lie further below "Замена 3" than that, or the space below
    // the outer list has been lost.
    EXPECT_GT(top("Конец") - top("Замена 3"), top("Замена 2") - top("Проверка 2"));
    SaveShot(m_viewer, "nested-lists");
}

// The gap is measured from text to text, so it takes in whatever lies between the paragraph's line
// and the first line in the cell. The limit is built from the viewer's font height, so it follows
// whichever font the machine provides.
TEST_F(HtmlPagesTest, SpaceBelowAParagraphStaysAboveATable)
{
    AddPacked("html/t.htm", Page("T", "<p>"_w + "Снимите кожух."_w + "</p><table bgcolor=\"#fff4c0\"><tr><td>" + "Внимание!"_w +
                                          "</td></tr></table>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\t.htm");
    // The paragraph's 1em below it, then the table's spacing and the cell's padding.
    EXPECT_GE(TextArea(m_viewer, QStringLiteral("Внимание")).top() - TextArea(m_viewer, QStringLiteral("Снимите")).bottom(),
              QFontMetrics(m_viewer.font()).height() / 2 + 8);
    SaveShot(m_viewer, "space-above-table");
}

TEST_F(HtmlPagesTest, RulesWinAsInABrowser)
{
    // Red is kept for declarations that must lose, so one check for red serves all the cases. Two
    // losers have colours of their own: #00ff00 from the id rule and #204060 from the plain body
    // rule.
    const QColor blue(0, 0, 0xff), green(0, 0x80, 0), brown(0x80, 0x40, 0), olive(0x40, 0x60, 0x20);
    std::string filler; // many rules between two that compete
    for (int i = 0; i < 300; ++i) filler += "p { margin-bottom: " + std::to_string(i % 3) + "px }\n";
    // The linked sheet comes before the page's own style element. Its p.cross still beats the
    // page's later .cross because it is more specific, while its .eq ties with the page's .eq and
    // loses by order.
    AddPacked("css/cascade.css", "@import url(\"parts/base.css\");\np.cross { color: #804000 }\n.eq { color: #ff0000 }\n");
    // Import paths are taken against the sheet that names them, so "print.css" here means
    // css/parts/print.css. That one is for print: if it were applied, "Nine", which takes its
    // colour from body, would turn red.
    AddPacked("css/parts/base.css", "@import url(\"print.css\") print;\n.imp { color: #ff0000 }\np.deep { color: #0000ff }\n");
    AddPacked("css/parts/print.css", "p { color: #ff0000 }\n");
    // The pairs come in both orders on purpose. p.note stands after .note and p.later before
    // .later, yet the selector with the element wins both times. #box .x likewise beats the .x
    // after it, and p.far must still win across the 300 filler rules between it and .far.
    const std::string sheet = "<!--\n.note { color: #ff0000 }\np.note { color: #0000ff }\np.later { color: #0000ff }\n"
                              ".later { color: #ff0000 }\n#box .x { color: #008000 }\n.x { color: #ff0000 }\n"
                              ".a { color: #ff0000 }\n.b { color: #0000ff }\n#n { color: #00ff00 }\n.cross { color: #ff0000 }\n"
                              ".eq { color: #0000ff }\ndiv p.far { color: #0000ff }\n" + filler +
                              ".far { color: #ff0000 }\nbody { color: #204060 }\nbody.home { color: #406020 }\n"
                              ".imp { color: #0000ff }\n.deep { color: #ff0000 }\n-->";
    std::string page = Page("C",
                   "<p class=\"note\">One</p><p class=\"later\">Two</p><div id=\"box\"><span class=\"x\">Three</span></div>"
                   "<p class=\"a b\">Four</p><p class=\"note\" id=\"n\" style=\"color: #804000\">Five</p>"
                   "<p class=\"cross\">Six</p><p class=\"eq\">Seven</p><div><p class=\"far\">Eight</p></div><p>Nine</p>"
                   "<p class=\"imp\">Ten</p><p class=\"deep\">Eleven</p>",
                   "<link rel=\"stylesheet\" href=\"../css/cascade.css\"><style type=\"text/css\">" + sheet + "</style>");
    // Page writes a bare <body>, and the class is put in afterwards so that body.home has
    // something to match. If Page wrote the tag in another way, find would return npos and replace
    // would throw.
    page.replace(page.find("<body>"), 6, "<body class=\"home\">");
    AddPacked("html/c.htm", page);
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\c.htm");
    struct RCase {
        const char* Text;
        QColor Want;
    };
    // "Four" has class "a b": .a and .b are equally specific, so .b wins by standing later in the
    // sheet, not later in the attribute. "Five" goes through .note red, p.note blue and #n #00ff00
    // before its style attribute settles on brown.
    const std::vector<RCase> cases = {
        {"One", blue},  {"Two", blue},   {"Three", green}, {"Four", blue},  {"Five", brown},
        {"Six", brown}, {"Seven", blue}, {"Eight", blue},  {"Nine", olive}, {"Ten", blue}, {"Eleven", blue},
    };
    // The winning colour must be there and red must be absent. The second check catches a word
    // that is drawn partly in the losing colour.
    for (const RCase& c : cases) {
        EXPECT_GT(TextPixels(m_viewer, QString::fromLatin1(c.Text), c.Want), 0) << c.Text;
        EXPECT_EQ(TextPixels(m_viewer, QString::fromLatin1(c.Text), QColor(0xff, 0, 0)), 0) << c.Text;
    }
}

TEST(ReduceStyleSheetTest, KeepsWhatTheLayoutApplies)
{
    struct RCase {
        const char* Css;
        const char* Want;
    };
    // The expected text is exact: one rule to a line, each ended by a newline, selectors joined by
    // a comma and a space, no semicolon after the last declaration. A rule left without
    // declarations disappears, as the prefixed one does. A selector list loses just the parts that
    // do not apply, so "a:link, a:hover, p::first-line, h1" becomes "a:link, h1". A media list
    // that names screen beside print is kept, and a rule cut off by an open comment is closed.
    const std::vector<RCase> cases = {
        {"/* <img> */ p { color: red }", "p { color: red }\n"},
        {"<!-- p { color: red } -->", "p { color: red }\n"},
        {"@media print { p { color: red } } @media screen, print { b { color: blue } }", "b { color: blue }\n"},
        {"@font-face { font-family: x; src: url(a.ttf) } @page { margin: 1cm } @import url(b.css);",
         "@import url(b.css);\n"},
        {"p { -webkit-transition: none; -moz-x: 1; mso-style: x; box-shadow: none }", ""},
        {"a:link, a:hover, p::first-line, h1 { color: red }", "a:link, h1 { color: red }\n"},
        {"td { background: #fff4c0 none repeat scroll 0 0 }", "td { background-color: #fff4c0 }\n"},
        {"td { background: url(\"t.png\") no-repeat white }",
         "td { background-color: white; background-image: url(\"t.png\") }\n"},
        {"div > p.note,\n  ul li { margin-top: 4px ; font: bold 10pt Arial }",
         "div > p.note, ul li { margin-top: 4px; font: bold 10pt Arial }\n"},
        {"p { content: \"<b>\"; color: red } q { color: a&b }", "p { color: red }\n"},
        {"p { color: red } } { broken p { color: blue", "p { color: red }\n"},
        {"p { color: red /* open", "p { color: red }\n"},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(ReduceStyleSheet(QString::fromLatin1(c.Css)).toStdString(), c.Want) << c.Css;
}

// A page long enough to scroll, its text wrapping, with the anchor "mid" halfway down.
std::string LongPage(const std::string& title)
{
    // Each paragraph is longer than the view is wide, so the height above the anchor depends on
    // the width the page is laid out for.
    std::string filler;
    for (int i = 0; i < 60; ++i)
        filler += "<p>"_w + "Отверните болты крепления и снимите защиту картера двигателя, строка "_w +
                  std::to_string(i) + "</p>";
    // The same filler below the anchor leaves more than a view's height under it. Without that the
    // scroll range would end before the anchor could reach the top.
    return Page(title, filler + "<p><a name=\"mid\"></a>" + "Метка середины"_w + "</p>" + filler);
}

TEST_F(HtmlPagesTest, AnchorOfAnotherPageComesToTheTop)
{
    AddPacked("html/a.htm", Page("A", "<p><a href=\"b.htm#mid\">to b</a></p>"));
    AddPacked("html/b.htm", LongPage("B"));
    OpenPack();
    m_viewer.show();
    // TextArea answers in viewport coordinates, the same that mouse events use, so 0 is the top
    // edge of the view and the anchor's scroll position need not be known.
    const auto anchorTop = [&] { return TextArea(m_viewer, QStringLiteral("Метка середины")).top(); };

    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    QTest::mouseClick(m_viewer.viewport(), Qt::LeftButton, {}, m_viewer.LinkRect("b.htm#mid").center());
    // The owner places the viewer in its area once the page is loaded: the text wraps again.
    m_viewer.resize(160, 300);
    // At 160 pixels the paragraphs above the anchor take more lines than at 400, so a scroll
    // position kept in pixels would now point short of it. The anchor itself has to be remembered
    // and found again after the new layout.
    QApplication::processEvents();
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\b.htm");
    EXPECT_NEAR(anchorTop(), 0, 2);

    // Opened by its path with the anchor, as the content trees name such pages, into a viewer
    // that waits hidden and unsized for its screen.
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    // Hidden and without a size, the viewer has no usable width when the page is loaded, so the
    // jump has to wait until the real size arrives.
    m_viewer.hide();
    m_viewer.resize(0, 0);
    m_viewer.LoadFromFile("d:\\manual\\html\\b.htm#mid");
    QApplication::processEvents();
    m_viewer.resize(400, 300);
    m_viewer.show();
    QApplication::processEvents();
    // The "#mid" steers the scrolling and is left out of both the current file and the history
    // entry.
    EXPECT_EQ(m_viewer.CurrentFile(), "d:\\manual\\html\\b.htm");
    EXPECT_EQ(m_viewer.HistoryPath(m_viewer.HistoryIndex()), "d:\\manual\\html\\b.htm");
    EXPECT_NEAR(anchorTop(), 0, 2);
}

TEST_F(HtmlPagesTest, PageUnderlinesStayWhenLinkUnderlinesAreOff)
{
    // The five links get their underline in different ways: from being a link, from a style
    // attribute, from a u element inside, from a class rule and from a u element around them. The
    // option may take away just the first kind.
    AddPacked("html/u.htm", Page("U", "<p><a href=\"1.htm\">Plain</a> <a href=\"2.htm\" style=\"text-decoration: underline\">"
                                      "Styled</a> <a href=\"3.htm\"><u>Marked</u></a> <a class=\"under\" href=\"4.htm\">"
                                      "Ruled</a> <u><a href=\"5.htm\">Wrapped</a></u> <u>Text</u></p>",
                                 "<style>.under { text-decoration: underline }</style>"));
    OpenPack();
    m_viewer.show();
    struct RCase {
        const char* Text;
        bool WithOption;
        bool Underlined;
    };
    const std::vector<RCase> cases = {
        {"Plain", false, true},   {"Plain", true, false},  {"Styled", true, true},  {"Marked", true, true},
        {"Ruled", true, true},    {"Wrapped", true, true}, {"Text", true, true},    {"Styled", false, true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + (c.WithOption ? " without link underlines" : ""));
        // The option is set before the page is loaded, and the page is loaded again for each case,
        // so no round depends on the one before.
        m_viewer.SetNoLinkUnderline(c.WithOption);
        m_viewer.LoadFromFile("d:\\manual\\html\\u.htm");
        // 2.htm is the target of "Styled". Marking it visited recolours that link after the load,
        // and the underline its style asks for must outlast the recolouring.
        m_viewer.AddVisitedLink("d:\\manual\\html\\2.htm");
        m_viewer.CheckVisitedLinks();
        EXPECT_EQ(Underlined(m_viewer, QString::fromLatin1(c.Text)), c.Underlined);
    }
}

// A picture marked at its left and right edges.
std::string EdgedPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 160, 0));
    QPainter painter(&image);
    // Blue at the left edge, red at the right and green between, each band 8 pixels wide. A test
    // can tell from the colour which end of the picture is in view.
    painter.fillRect(0, 0, 8, h, QColor(0, 0, 255));
    painter.fillRect(w - 8, 0, 8, h, QColor(255, 0, 0));
    // Drawing is finished before the image is turned into bytes, so no painter is still active on
    // it.
    painter.end();
    return ImageBytes(image);
}

TEST_F(HtmlPagesTest, PictureUsedAgainIsReadOnce)
{
    AddPacked("html/pics/bolt.png", PictureBytes(QColor(0, 128, 0), 20, 20, "PNG"));
    // Three spellings of one file: a slash, a backslash and other letter case. They must resolve
    // to the same picture for the read count to hold.
    AddPacked("html/p.htm", Page("P", "<p><img src=\"pics/bolt.png\" title=\"1\"> <img src=\"pics\\bolt.png\" title=\"2\">"
                                      " <img src=\"PICS/Bolt.png\" title=\"3\"></p>"));
    OpenPack();
    m_viewer.show();
    const std::uint64_t before = HtmlFilesRead();
    m_viewer.LoadFromFile("d:\\manual\\html\\p.htm");
    // Three pictures of 20 by 20 make 1200 pixels and the limit is 1160. Two of them give 800 at
    // most, so all three must be drawn.
    EXPECT_GT(CountPixels(m_viewer.grab().toImage(), QColor(0, 128, 0)), 3 * 20 * 20 - 40);
    EXPECT_EQ(HtmlFilesRead() - before, 2u); // the page and the picture
}

TEST_F(HtmlPagesTest, WidePictureScrollsWhileTextWraps)
{
    AddPacked("html/pics/scheme.png", EdgedPicture(900, 60));
    const std::string text = "<p>"_w + "Схема проводки передних фар и противотуманных фонарей, вид со стороны моторного отсека"_w + "</p>";
    // Left, centred and right aligned. In the last two an overwide picture could be pushed out
    // past the left edge, where no scrolling reaches it.
    const std::vector<std::string> bodies = {
        text + "<p><img src=\"pics/scheme.png\"></p>",
        text + "<p align=\"center\"><img src=\"pics/scheme.png\"></p>",
        text + "<div style=\"text-align: right\"><img src=\"pics/scheme.png\" width=\"900\" height=\"60\"></div>",
    };
    m_viewer.show();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(bodies[i]);
        AddPacked("html/w" + std::to_string(i) + ".htm", Page("W", bodies[i]));
    }
    OpenPack();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        m_viewer.LoadFromFile("d:\\manual\\html\\w" + std::to_string(i) + ".htm");
        QApplication::processEvents();
        QScrollBar* bar = m_viewer.horizontalScrollBar();
        // The picture is 900 pixels wide and the view under 400, so there has to be something to
        // scroll sideways.
        EXPECT_GT(bar->maximum(), 0);
        bar->setValue(0);
        // The left band covers 8 * 60 = 480 pixels, and half of them must show with the bar at its
        // start. After the bar goes to its end, the same is asked of the right band.
        EXPECT_GT(CountPixels(m_viewer.viewport()->grab().toImage(), QColor(0, 0, 255)), 8 * 60 / 2);
        bar->setValue(bar->maximum());
        EXPECT_GT(CountPixels(m_viewer.viewport()->grab().toImage(), QColor(255, 0, 0)), 8 * 60 / 2);
        // The text wraps within the view, the picture beside it never widening its lines.
        bar->setValue(0);
        // These are the first and last words of the paragraph. The last one lying below the first
        // proves that the line was broken, and its right edge within the viewport proves that it
        // was broken at the view's width and not at the picture's.
        const QRect first = TextArea(m_viewer, QStringLiteral("Схема"));
        const QRect last = TextArea(m_viewer, QStringLiteral("отсека"));
        EXPECT_GT(last.top(), first.bottom());
        EXPECT_LE(last.right(), m_viewer.viewport()->width());
        SaveShot(m_viewer, "wide-" + std::to_string(i));
    }
}

TEST_F(HtmlPagesTest, NoteBoxesShowTheirBackground)
{
    const QColor note(0xff, 0xf4, 0xc0);
    const std::string cell = "<td width=\"300\" height=\"60\">"_w + "Внимание!"_w + "</td>";
    // The colour is given on the table, the row or the cell, by attribute, by style or by a rule
    // of the sheet. The fourth page writes it in the long shorthand that has to be reduced to its
    // colour.
    const std::vector<std::string> bodies = {
        "<table bgcolor=\"#fff4c0\"><tr>" + cell + "</tr></table>",
        "<table style=\"background-color: #fff4c0\"><tr>" + cell + "</tr></table>",
        "<table><tr bgcolor=\"#fff4c0\">" + cell + "</tr></table>",
        "<table><tr><td width=\"300\" height=\"60\" style=\"background: #fff4c0 none repeat scroll 0% 0%\">x</td></tr></table>",
        "<table class=\"note\"><tr>" + cell + "</tr></table>",
        "<table><tr class=\"warn\">" + cell + "</tr></table>",
        "<table class=\"box\"><tr>" + cell + "</tr></table>",
    };
    // Exported sheets often name a picture that never shipped beside the colour.
    AddPacked("css/manual.css",
              ManualSheet() + "table.box { background: #fff4c0 url(none.gif) no-repeat; border: 1px solid #e0b000 }\n");
    for (std::size_t i = 0; i < bodies.size(); ++i)
        AddPacked("html/n" + std::to_string(i) + ".htm",
                  Page("N", bodies[i], "<link rel=\"stylesheet\" href=\"../css/manual.css\">"));
    OpenPack();
    m_viewer.show();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(bodies[i]);
        m_viewer.LoadFromFile("d:\\manual\\html\\n" + std::to_string(i) + ".htm");
        // The page with the warn row takes the sheet's #ffd0d0; the others share the note colour.
        const QColor want = bodies[i].find("warn") != std::string::npos ? QColor(0xff, 0xd0, 0xd0) : note;
        // 3000 pixels are a sixth of the 300 by 60 cell. That leaves room for text and borders but
        // is out of reach for a stray line of the colour.
        EXPECT_GT(CountPixels(m_viewer.grab().toImage(), want), 250 * 12);
        SaveShot(m_viewer, "note-" + std::to_string(i));
    }
}

TEST_F(HtmlPagesTest, RightClickOpensNoStandardMenu)
{
    AddPacked("html/a.htm", Page("A", "<p>"_w + "Текст страницы"_w + "</p>"));
    OpenPack();
    m_viewer.show();
    m_viewer.LoadFromFile("d:\\manual\\html\\a.htm");
    // The menu can be asked for with the mouse or from the keyboard, and neither way may open one.
    for (const QContextMenuEvent::Reason reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        QContextMenuEvent event(reason, QPoint(20, 10), m_viewer.viewport()->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(m_viewer.viewport(), &event);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<QMenu*>(widget) && widget->isVisible());
            // A menu that did open is closed here, so a failure in the first round does not carry
            // over into the second.
            if (auto* menu = qobject_cast<QMenu*>(widget)) menu->close();
        }
    }
}

} // namespace
