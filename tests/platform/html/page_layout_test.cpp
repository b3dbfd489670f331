/*
 * Feeds small HTML pages to the layout engine and checks the result by pixel colours, by the text
 * it reports and by the positions of links and anchors. Files come from an in-memory map whose
 * reader is handed to the page; SetHtml takes the markup with the page's own path, against which
 * relative names are resolved. Render then lays the page out and paints it, and questions about
 * hits, text or boxes come after that, since they depend on the layout. The printing tests record
 * sheets through PrintPreview instead, and the style sheet test compares plain text without
 * building a page.
 */
#include "platform/html/page_layout.h"
#include "platform/html/page_recorder.h"
#include "platform/html/page_sheets.h"

#include "common/page_probes.h"
#include "common/pictures.h"

#include "data/qt_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace {

// Files of a small manual held in memory, by lower-cased Windows path; every read is counted.
struct RFiles {
    // Keys have to be written in lower case with backslashes: the reader lowers the path it is
    // asked for but not the keys, so a key with a capital would not be found.
    std::map<std::string, std::string> Bytes;
    // Misses are counted too, under the same lowered path as Bytes uses. Asking for a path that
    // was not read gives 0.
    std::map<std::string, int> Reads;

    // The returned function holds a pointer to this object, so the files must outlive the page
    // that reads through it. The tests declare them before the page, which makes them go last.
    TPageFileReader Reader()
    {
        return [this](const std::string& winPath) -> std::optional<std::string> {
            // Lowering goes through QString so that letters outside ASCII are folded as well,
            // which a byte-wise tolower on UTF-8 would not do.
            const std::string key = FromQString(ToQString(winPath).toLower());
            ++Reads[key];
            const auto found = Bytes.find(key);
            // No value means that there is no such file, which differs from a file that exists and
            // is empty.
            if (found == Bytes.end()) return std::nullopt;
            return found->second;
        };
    }
};

// One flat colour makes any pixel inside the drawn picture a valid probe, wherever a test chooses
// to look.
std::string Picture(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return ImageBytes(image);
}

// Lays out for a window of the given size but paints the whole page: the image grows to the page's
// height when that exceeds the window's, so probes below the window work too. Width stays as
// given.
QImage Render(TPageLayout& page, int width, int height)
{
    // Layout has to run before the image is made, because the image's height is taken from the
    // page's size.
    page.Layout(width, height);
    QImage image(width, std::max(height, page.Size().height()), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. White gives a known colour wherever the page paints
    // nothing, and some probes expect exactly that.
    image.fill(Qt::white);
    QPainter painter(&image);
    page.Paint(painter, image.rect());
    // The painter must let go of the image before it is saved and returned.
    painter.end();
    // Setting this variable keeps a numbered PNG of each rendered page for looking at. The counter
    // is static, so the numbers run on through all tests of one process, starting at 1.
    if (const QByteArray dir = qgetenv("MANUAL_SHOTS_DIR"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        static int shot = 0;
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/page_layout_%1.png").arg(++shot));
    }
    return image;
}

// Each channel may differ by up to 7 and alpha is ignored. A wanted 0x20 (32) therefore accepts 25
// to 39, which allows for small blending differences but keeps the colours used here apart.
bool Near(QRgb a, QColor b) { return std::abs(qRed(a) - b.red()) < 8 && std::abs(qGreen(a) - b.green()) < 8 && std::abs(qBlue(a) - b.blue()) < 8; }

} // namespace

// With a 4 pixel border and 20 pixels of padding, the border covers columns 0 to 3 and the padding
// 4 to 23. On a page 400 wide the right padding covers 376 to 395, so column 390 shows the box
// reaching across the page.
TEST(PageLayoutTest, BoxesCarryTheirBackgroundsBordersAndPadding)
{
    RFiles files;
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<html><body style='margin:0'>"
                                "<div style='background:#203040; border:4px solid #ff0000; padding:20px; color:white'>"
                                "<p style='margin:0'>Навигация</p></div>"
                                "<h2 style='border-bottom:3px solid #00ff00; margin:10px 0'>Заголовок</h2></body></html>"),
                 "d:\\manual\\run\\html\\a.htm");
    const QImage image = Render(page, 400, 200);
    EXPECT_TRUE(Near(image.pixel(1, 1), Qt::red));                     // the border
    EXPECT_TRUE(Near(image.pixel(10, 10), QColor(0x20, 0x30, 0x40)));  // the padding, inside the border
    EXPECT_TRUE(Near(image.pixel(390, 30), QColor(0x20, 0x30, 0x40))); // the box is as wide as the page
    // The heading's bottom border is a green line across the page below its text.
    bool green = false;
    // The heading's height depends on the font, so its border is searched for down one column
    // instead of being expected at a fixed row. Starting at 40 is still inside the first box,
    // whose fill is not green.
    for (int y = 40; y < 200 && !green; ++y) green = Near(image.pixel(200, y), Qt::green);
    EXPECT_TRUE(green);
}

// The 60 by 30 picture fills columns 0 to 59 and rows 0 to 29. Pixel (55, 25) lies near its far
// corner, and (65, 5) would be blue if it were repeated sideways. The padding of 40 puts the
// paragraphs below it, where a picture painted again per paragraph would show.
TEST(PageLayoutTest, ABackgroundPictureOfAContainerIsPaintedOnceBehindIt)
{
    RFiles files;
    files.Bytes["d:\\manual\\run\\html\\splash.png"] = Picture(QSize(60, 30), Qt::blue);
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<body style='margin:0'><div style='background: url(splash.png) no-repeat; padding-top:40px'>"
                                "<p style='margin:0'>Copyright 1</p><p style='margin:0'>Copyright 2</p>"
                                "<p style='margin:0'>Copyright 3</p></div></body>"),
                 "d:\\manual\\run\\html\\title.htm");
    const QImage image = Render(page, 300, 120);
    EXPECT_TRUE(Near(image.pixel(5, 5), Qt::blue));
    EXPECT_TRUE(Near(image.pixel(55, 25), Qt::blue));
    EXPECT_TRUE(Near(image.pixel(65, 5), Qt::white));
    // Nothing of it behind the paragraphs further down.
    for (int y = 35; y < 100; ++y) ASSERT_FALSE(Near(image.pixel(5, y), Qt::blue)) << y;
}

// A 50 pixel picture at the right edge of a 300 pixel page covers columns 250 to 299, so (275, 25)
// is its middle. The left probe fails if the float is ignored and the picture stays at the start
// of the line.
TEST(PageLayoutTest, AFloatedPictureStandsAtTheRightWithTextBesideIt)
{
    RFiles files;
    files.Bytes["d:\\manual\\run\\html\\car.png"] = Picture(QSize(50, 50), Qt::darkGreen);
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<body style='margin:0'><img src='car.png' style='float:right'>"
                                "<p style='margin:0'>Снимите колесо и ослабьте гайки.</p></body>"),
                 "d:\\manual\\run\\html\\float.htm");
    const QImage image = Render(page, 300, 100);
    EXPECT_TRUE(Near(image.pixel(275, 25), Qt::darkGreen));
    EXPECT_FALSE(Near(image.pixel(25, 25), Qt::darkGreen));
    EXPECT_EQ(page.LastPictureSize(), QSize(50, 50));
}

// The spacer of 600 pixels pushes the last heading far below the 200 pixel window, so its anchor
// must be reported in page coordinates. The title is expected without its surrounding blanks.
TEST(PageLayoutTest, LinksPicturesAnchorsAndTheTitleAreFoundWhereTheyAreDrawn)
{
    RFiles files;
    files.Bytes["d:\\manual\\run\\html\\pic.png"] = Picture(QSize(40, 40), Qt::gray);
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<html><head><title> Тормоза </title></head><body style='margin:0'>"
                                "<a href='brakes.htm#pads' target='main'><img src='pic.png' title='Колодки'></a>"
                                "<div style='height:600px'></div><h3 id='end' style='margin:0'>Конец</h3>"
                                "<a name='Last'></a></body></html>"),
                 "d:\\manual\\run\\html\\index.htm");
    Render(page, 300, 200);
    EXPECT_EQ(page.Title(), QStringLiteral("Тормоза"));
    // The point is the middle of the 40 by 40 picture, which is also the link. One hit has to
    // carry both: the link as it was written, and the picture's source as a full path.
    const RPageHit hit = page.HitAt(QPoint(20, 20));
    EXPECT_EQ(hit.Href, "brakes.htm#pads");
    EXPECT_EQ(hit.Target, "main");
    EXPECT_TRUE(hit.IsPicture);
    EXPECT_EQ(hit.PictureSource, "d:\\manual\\run\\html\\pic.png");
    EXPECT_EQ(ToQString(hit.PictureTitle), QStringLiteral("Колодки"));
    // The part from # on is dropped and the rest is resolved against the folder of the page.
    EXPECT_EQ(page.ResolveLink("brakes.htm#pads"), "d:\\manual\\run\\html\\brakes.htm");
    ASSERT_TRUE(page.AnchorTop(QStringLiteral("end")).has_value());
    EXPECT_GE(*page.AnchorTop(QStringLiteral("end")), 600);
    // The page writes the name as Last, so this lookup holds only if anchors are matched without
    // regard to case. An anchor with no content still needs a position.
    EXPECT_TRUE(page.AnchorTop(QStringLiteral("last")).has_value());
    EXPECT_FALSE(page.AnchorTop(QStringLiteral("nowhere")).has_value());
    // PointerMoved is called first, being on the left of the ||, so the cursor is read after the
    // move. Either a reported change or a cursor that is already the pointer will do.
    EXPECT_TRUE(page.PointerMoved(QPoint(20, 20)) || page.Cursor() == QStringLiteral("pointer"));
    EXPECT_EQ(page.Cursor(), QStringLiteral("pointer"));
}

// Positions count characters of the shown text: the first word takes 0 to 8, a lone letter stands
// at 10, and GIMPing takes 12 to 18. Runs of blanks count as one, and the title, the style sheet
// and the option's text add nothing.
TEST(PageLayoutTest, TheTextReadsAsShownAcrossInlineElementsAndBlocks)
{
    RFiles files;
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<?xml version='1.0' encoding='utf-8' standalone='no'?>"
                                "<html><head><title>T</title><style>p{color:red}</style></head><body>"
                                "<p>Дв<code>игатель</code>  и   <acronym>GIMP</acronym>ing</p>"
                                "<ul><li>один</li><li>два</li></ul><select><option>скрыто</option></select></body></html>"),
                 "d:\\manual\\run\\html\\text.htm");
    Render(page, 400, 200);
    EXPECT_EQ(page.PlainText(), QStringLiteral("Двигатель и GIMPing\nодин\nдва"));
    // The searched letters straddle the start of the code element, so the word found around them
    // shows that inline tags do not split words. End is one past the last letter: nine letters
    // give 0 and 9.
    const int at = static_cast<int>(page.PlainText().indexOf(QStringLiteral("гат")));
    EXPECT_EQ(page.WordAt(at).Start, 0);
    EXPECT_EQ(page.WordAt(at).End, 9);
    // The range is half open as well: 12 is the G and 19 is the line break after the word, which
    // is left out.
    page.SetSelection({12, 19});
    EXPECT_EQ(page.SelectedText(), QStringLiteral("GIMPing"));
}

// The first sheet imports the second and itself, and the second imports the first, so following
// every import blindly would never end. The green box is styled only in the second sheet, which
// proves that the import was followed and not merely skipped.
TEST(PageLayoutTest, SheetsAreReadOnceEvenWhenTheyImportThemselvesOrEachOther)
{
    RFiles files;
    files.Bytes["d:\\manual\\run\\css\\a.css"] = "@import url(b.css);\n@import 'a.css';\n.x { color: #0000ff }";
    files.Bytes["d:\\manual\\run\\css\\b.css"] = "@import url(a.css);\n.y { background: #00ff00 }";
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<html><head><link rel='StyleSheet' href='../css/a.css'></head>"
                                "<body style='margin:0'><div class='y' style='height:20px'></div></body></html>"),
                 "d:\\manual\\run\\html\\imports.htm");
    const QImage image = Render(page, 100, 50);
    EXPECT_TRUE(Near(image.pixel(10, 10), Qt::green));
    EXPECT_EQ(files.Reads["d:\\manual\\run\\css\\a.css"], 1);
    EXPECT_EQ(files.Reads["d:\\manual\\run\\css\\b.css"], 1);
}

// The markup stops with its table, cell and inline tags open, one picture has bytes that are no
// image, and the other has no file. Text before and after the break must survive, and the page
// must be at least as high as the 80 rows the broken picture asks for.
TEST(PageLayoutTest, BrokenMarkupAndPicturesStillLayOut)
{
    RFiles files;
    files.Bytes["d:\\manual\\run\\html\\bad.gif"] = "GIF89a not really";
    TPageLayout page(files.Reader(), RPageLook{});
    page.SetHtml(QStringLiteral("<html><body style='margin:0'><table><tr><td><b><i>Cut <p>off"
                                "<img src='bad.gif' width='120' height='80'><img src='missing.png' width=30 height=30"),
                 "d:\\manual\\run\\html\\cut.htm");
    Render(page, 400, 200);
    EXPECT_GE(page.Size().height(), 80);
    EXPECT_TRUE(page.PlainText().contains(QStringLiteral("Cut")));
    EXPECT_TRUE(page.PlainText().contains(QStringLiteral("off")));
}

namespace {

// The rows at which a column of the picture is blue, the first of each run.
std::vector<int> BlueRows(const QImage& image, int x)
{
    std::vector<int> rows;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool blue = Near(image.pixel(x, y), Qt::blue);
        if (blue && !inRun) rows.push_back(y);
        // Remembering the previous row makes an edge several rows thick count once, at its top.
        inRun = blue;
    }
    return rows;
}

} // namespace

// Margins meet as in a browser: sibling blocks keep the larger margin, a child's margin passes
// through blocks with nothing between, and a page without a document type drops the default
// margins at the edges of its body and cells. Each page marks two edges in blue; the gap between
// them (rows) or the first one's row is what a browser shows.
TEST(PageLayoutTest, BlockMarginsCollapseAsInABrowser)
{
    struct RCase {
        const char* Name;
        const char* Html;
        int FirstRow;  // of the first blue edge
        // A gap of -1 means that only the first edge is checked.
        int Gap;       // rows from the first blue edge to the second
    };
    // The first box is 10 high, so its border is row 10. Margins of 12 and 20 meet as 20, which
    // puts the next border at 10 + 1 + 20 = 31, a gap of 21. A child's margin of 16 gives 1 + 16 =
    // 17, and padding of 4 with a margin of 8 inside gives 1 + 4 + 8 = 13. In the standards case
    // the default paragraph margin of one em is 10 pixels at this font size.
    const RCase cases[] = {
        {"siblings keep the larger margin",
         "<body style='margin:0'><div style='height:10px;margin-bottom:12px;border-bottom:1px solid blue'></div>"
         "<div style='margin-top:20px;border-top:1px solid blue'></div>",
         10, 21},
        {"a child's margin passes through two blocks",
         "<body style='margin:0'><div style='height:10px;border-bottom:1px solid blue'></div>"
         "<div><div><h2 style='margin:16px 0 0 0;border-top:1px solid blue;font-size:10px'>T</h2></div></div>",
         10, 17},
        {"not through a block with padding",
         "<body style='margin:0'><div style='height:10px;border-bottom:1px solid blue'></div>"
         "<div style='padding-top:4px'><div><p style='margin:8px 0 0 0;border-top:1px solid blue'>T</p></div></div>",
         10, 13},
        {"quirks: the default margin at the top of the body goes",
         "<body style='margin:0'><p style='border-top:1px solid blue;font-size:10px'>A</p>"
         "<p style='border-top:1px solid blue;font-size:10px;margin-top:30px'>B</p>",
         0, -1},
        {"standards: it stays",
         "<!DOCTYPE html><body style='margin:0;font-size:10px'><p style='border-top:1px solid blue'>A</p>",
         10, -1},
        {"quirks: and at the top of a cell",
         "<body style='margin:0'><table style='border-spacing:0'><tr><td style='padding:0'>"
         "<p style='border-top:1px solid blue;font-size:10px'>A</p></td></tr></table>",
         0, -1},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RFiles files;
        TPageLayout page(files.Reader(), RPageLook{});
        page.SetHtml(QString::fromUtf8(c.Html), "d:\\manual\\run\\html\\m.htm");
        const std::vector<int> rows = BlueRows(Render(page, 200, 150), 5);
        // A page without any blue edge has to stop here, since the next line reads the first
        // element.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], c.FirstRow);
        if (c.Gap >= 0) {
            ASSERT_GE(rows.size(), 2u);
            EXPECT_EQ(rows[1] - rows[0], c.Gap);
        }
    }
}

namespace {

// Returns what the program printed, or an empty string when it could not start, ran longer than 30
// seconds or ended with a non-zero code. The caller cannot tell these from a program that printed
// nothing.
std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput().toStdString();
}

} // namespace

// Sheets break between lines: every line of a long page is on exactly one sheet of the PDF,
// whole, at any zoom.
TEST(PageLayoutTest, PrintedSheetsHoldEachLineOnce)
{
    QString html = QStringLiteral("<body><h1>Регламент</h1>");
    // The space below the lines runs through 0 to 6 pixels, so they do not stand at an even pitch
    // and sheet ends fall at varying places relative to a line.
    for (int i = 1; i <= 240; ++i)
        html += QStringLiteral("<p style='margin:0 0 %1px 0'>Строка номер %2 регламента.</p>").arg(i % 7).arg(i);
    html += QStringLiteral("</body>");
    for (const double zoom : {1.0, 1.7}) {
        SCOPED_TRACE(zoom);
        RFiles files;
        TPageLayout page(files.Reader(), RPageLook{});
        page.SetHtml(html, "d:\\manual\\run\\html\\long.htm");
        TMetaFilePrinter recorder(TPrinterChoice::pcPdfFile);
        const int sheets = PrintPreview(page, recorder, zoom);
        // At least three sheets means at least two breaks, without which the test would say little
        // about where pages are cut.
        ASSERT_GE(sheets, 3);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        {
            // Played as the print step plays recorded pages: at the screen's resolution.
            QPdfWriter writer(pdf);
            // Size, margins and resolution are set before the painter starts, because starting it
            // opens the first page with the values in force then.
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(ScreenPixelsPerInch());
            // Declared after the writer, the painter is destroyed first, and both are gone at the
            // end of this block. That finishes the PDF before pdftotext opens it.
            QPainter painter(&writer);
            for (int i = 0; i < recorder.PageCount(); ++i) {
                // The first page already exists once the painter is started. Asking for a new one
                // at index 0 would put a blank sheet in front.
                if (i > 0) writer.newPage();
                painter.save();
                // Recorded pages are in the recorder's dots and are brought to the writer's. From
                // 600 to 96 dots per inch, for example, the factor would be 0.16. Save and restore
                // around it keep the factor from multiplying from sheet to sheet.
                painter.scale(double(ScreenPixelsPerInch()) / recorder.DpiX(), double(ScreenPixelsPerInch()) / recorder.DpiY());
                painter.drawPicture(0, 0, *recorder.PageMetafile(i));
                painter.restore();
            }
        }
        const QString text = QString::fromStdString(
            RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
        if (qEnvironmentVariableIsSet("MANUAL_SHOTS_DIR")) QFile::copy(pdf, QStringLiteral("/tmp/long.pdf"));
        for (int i = 1; i <= 240; ++i) {
            const QString line = QStringLiteral("Строка номер %1 регламента.").arg(i);
            ASSERT_EQ(text.count(line), 1) << line.toStdString();
        }
    }
}

// A visited link takes the viewer's visited colour even where the page's sheet colours its links.
TEST(PageLayoutTest, VisitedLinksTakeTheVisitedColourOverThePagesOwn)
{
    RFiles files;
    RPageLook look;
    look.VisitedColor = QColor(0x80, 0x00, 0x80);
    TPageLayout page(files.Reader(), look);
    page.SetHtml(QStringLiteral("<html><head><style>a { color: #1d4f91 }</style></head><body>"
                                "<p style='font-size:30px'><a href='pistons.htm'>MMMM</a> <a href='other.htm'>MMMM</a></p></body></html>"),
                 "d:\\manual\\run\\html\\engine.htm");
    // The page is laid out before its links are marked, and Render lays it out again and paints it
    // with the marks in place.
    page.Layout(400, 200);
    // The callback is given the link's full path, not the href as written, and the call returns
    // true here because one of the two links matches.
    EXPECT_TRUE(page.MarkVisited([](const std::string& path) { return path == "d:\\manual\\run\\html\\pistons.htm"; }));
    const QImage image = Render(page, 400, 200);
    const QRect visited = page.LinkBox("pistons.htm");
    const QRect fresh = page.LinkBox("other.htm");
    // Large capital letters have strokes wide enough to contain pixels of the pure text colour,
    // not just blended edges. The visited link must show none of the sheet's colour, and the other
    // link must still show it.
    EXPECT_GT(PixelsNear(image, visited, look.VisitedColor), 0);
    EXPECT_EQ(PixelsNear(image, visited, QColor(0x1d, 0x4f, 0x91)), 0);
    EXPECT_GT(PixelsNear(image, fresh, QColor(0x1d, 0x4f, 0x91)), 0);
}

// A long sheet is cut down to what can match the page: rules naming an element, class or id the
// page lacks go; what stands inside :not() or brackets is not asked for; @media is cut inside.
TEST(PageLayoutTest, SheetsAreCutDownToTheRulesThatCanMatchThePage)
{
    // The page has the elements p, table, tr and td, the class Note and the id Top. The selectors
    // below write them in lower case and are still expected to match.
    const QSet<QString> names = PageNamesOf(QStringLiteral("<p class='Note'>x</p><table><tr><td id='Top'>y</td></tr></table>")).Names;
    struct RCase {
        const char* Css;
        // The exact text expected: each kept rule ends with a line break, and nothing kept gives
        // an empty string.
        const char* Want;
    };
    // In a list of selectors only those that can match stay: the page has no div and no span, so
    // td#top alone is left of three. Blocks for print or speech go whole, while one for all media
    // keeps its condition. Braces inside comments and strings must not count as the start or end
    // of a rule, and stray or unclosed ones must not disturb the rule before them.
    const RCase cases[] = {
        {".note { color: red }", ".note { color: red }\n"},
        {".absent { color: red }", ""},
        {"div > p.note, td#top, p.note span { x: 1 }", "td#top { x: 1 }\n"},
        {"p:not(.absent) { x: 1 } a[href$='.pdf'] { x: 2 } * { x: 3 }", "p:not(.absent) { x: 1 }\n* { x: 3 }\n"},
        {"@media print { .absent { x: 1 } } @media screen { td { x: 2 } }", "@media screen {\ntd { x: 2 }\n}\n"},
        {"@media print, speech { td { x: 1 } } @media all and (max-width: 600px) { td { x: 2 } }",
         "@media all and (max-width: 600px) {\ntd { x: 2 }\n}\n"},
        {"@charset \"utf-8\"; @import url(a.css); @font-face { font-family: x } p { x: 1 }",
         "@import url(a.css);\np { x: 1 }\n"},
        {"/* { not a rule } */ p { content: \"}\" } td { x: 1 }", "p { content: \"}\" }\ntd { x: 1 }\n"},
        {"p { x: 1 } } stray { p { y: 2 }", "p { x: 1 }\n"},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(SheetForPage(QString::fromLatin1(c.Css), names).toStdString(), c.Want) << c.Css;
}

// The page header keeps its size and its place in the top margin at every print zoom.
TEST(PageLayoutTest, ThePageHeaderStaysInTheTopMarginAtEveryZoom)
{
    std::vector<double> tops;
    for (const double zoom : {0.5, 1.0, 3.0}) {
        RFiles files;
        TPageLayout page(files.Reader(), RPageLook{});
        page.SetHtml(QStringLiteral("<p>Текст страницы</p>"), "d:\\manual\\run\\html\\a.htm");
        TMetaFilePrinter recorder(TPrinterChoice::pcPdfFile);
        RPrintSettings settings;
        // A negative start makes the check below fail if the header callback is never called.
        double top = -1;
        // Maps a point 40 units down the header's own coordinates through the painter's transform,
        // giving its row on the sheet. PrintPreview calls this while it runs, so the captured
        // variable is filled by the time it returns.
        settings.OnPrintHeader = [&](QPainter& canvas, int) { top = canvas.transform().map(QPointF(0, 40)).y(); };
        ASSERT_EQ(PrintPreview(page, recorder, zoom, settings), 1);
        // The margin is in centimetres: divided by 2.54 it becomes inches, and times the
        // resolution, dots. At 600 dots per inch a margin of 2.54 would be 600 dots, less the
        // recorder's offset, which puts it in the same coordinates as the mapped point.
        const double marginTop = settings.PrintMarginTop / 2.54 * recorder.DpiY() - recorder.OffsetY();
        EXPECT_GT(top, 0);
        EXPECT_LT(top, marginTop) << zoom;
        tops.push_back(top);
    }
    // Compares zoom 0.5 with zoom 3, the two ends of the range. A header scaled along with the
    // page would land six times lower at the second.
    EXPECT_DOUBLE_EQ(tops.front(), tops.back());
}

// A table's border and cellpadding attributes read as a browser reads them: border="0" frames
// nothing, border="1" frames the table and its cells, cellpadding stands around a cell's text.
TEST(PageLayoutTest, TheBorderAndCellpaddingOfATableAreReadAsABrowserReadsThem)
{
    struct RCase {
        const char* Attributes;
        bool Framed;
        int CellHeight; // of its background at least: a line of 10 pixel text and the padding
    };
    // Padding of 12 above and below adds 24 to a text line of at least 9 rows, hence 33. The check
    // allows fewer than 8 rows more, so the first case accepts 11 to 18 and would reject a cell
    // padded like the last one.
    const RCase cases[] = {
        {"border='0'", false, 11},
        {"border='1'", true, 9},
        {"border='0' cellpadding='12'", false, 33},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        RFiles files;
        TPageLayout page(files.Reader(), RPageLook{});
        page.SetHtml(QStringLiteral("<body style='margin:0'><table %1 cellspacing='0' style='background:#ffffff'><tr>"
                                    "<td style='background:#ffff00; font-size:10px'>X</td></tr></table>")
                         .arg(QString::fromLatin1(c.Attributes)),
                     "d:\\manual\\run\\html\\t.htm");
        const QImage image = Render(page, 200, 100);
        // The cell is found by its yellow fill, which neither the page nor the table uses, so its
        // place need not be worked out from the attributes.
        const QRect cell = ColourBox(image, QColor(0xff, 0xff, 0x00));
        ASSERT_FALSE(cell.isEmpty());
        // Just outside the cell's background: the frame, or the page.
        const QColor beside = image.pixelColor(cell.right() + 1, cell.center().y());
        // QRect's right() is the last column inside, so one more is the first outside. White has a
        // lightness of 255, and anything under 200 there counts as a frame.
        EXPECT_EQ(beside.lightness() < 200, c.Framed);
        EXPECT_GE(cell.height(), c.CellHeight);
        EXPECT_LT(cell.height(), c.CellHeight + 8);
    }
}

// An underlined link of several words is underlined from its first letter to its last without
// a break at the spaces, as a browser draws it; struck text likewise.
TEST(PageLayoutTest, TheLinesOfUnderlinedAndStruckTextRunUnbrokenAcrossTheSpaces)
{
    struct RCase {
        const char* Markup;
        const char* Words;
    };
    // The text is blue and so is its line, which lets one colour serve for both. The first case
    // tests an underline and the second a line through the text.
    const RCase cases[] = {
        {"<p style='font: 13px \"DejaVu Sans\"'><a href='a.htm' style='color:#0000ff'>Регламент технического обслуживания</a></p>",
         "Регламент технического обслуживания"},
        {"<p style='font: 13px \"DejaVu Serif\"; color:#0000ff; text-decoration: line-through'>ремонт и замена колодок</p>",
         "ремонт и замена колодок"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Markup);
        RFiles files;
        TPageLayout page(files.Reader(), RPageLook{});
        page.SetHtml(QString::fromUtf8(c.Markup), "d:\\manual\\run\\html\\a.htm");
        const QImage image = Render(page, 500, 100);
        const QString words = QString::fromUtf8(c.Words);
        const int first = static_cast<int>(page.PlainText().indexOf(words));
        ASSERT_GE(first, 0);
        // Joins the boxes of the first and last characters into one that spans all the words. The
        // last character stands at the start plus the length minus 1.
        const QRect box = page.TextRect(first).united(page.TextRect(first + static_cast<int>(words.size()) - 1));
        // The row of the line: the one inside the words' box where most pixels are the text's colour.
        int best = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int blue = 0;
            for (int x = box.left(); x <= box.right(); ++x)
                if (Near(image.pixel(x, y), QColor(0, 0, 255))) ++blue;
            best = std::max(best, blue);
        }
        // Letters alone leave gaps in every row, so only an unbroken line can fill one from end to
        // end. One pixel is allowed to be missing: a box 200 wide needs 199 blue pixels in its
        // best row.
        EXPECT_GE(best, box.width() - 1) << "the line breaks between the words";
    }
}
