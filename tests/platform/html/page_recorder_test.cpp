/*
 * Checks the page recorder by printing known HTML documents to it and then looking at pixels.
 * MakePage lays out a body, PrintPreview or PrintRange records it as one QPicture per page, and
 * Replay paints a recorded page into an image whose ink can be measured. The main document has 100
 * lines of equal height and varied width, so the page count follows from the paper height, and the
 * width of the ink tells which line landed in which slot. Nearly all tests ask for the fallback
 * sheet, so the expected dots do not depend on an installed printer.
 */
#include "platform/html/page_recorder.h"
#include "platform/html/page_layout.h"

#include "common/pictures.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// Every line of the test document is this many document pixels high, so lines per page follow
// from the page height alone.
constexpr int kLineHeight = 40;
constexpr int kLineCount = 100;

// The fallback sheet: 300 dpi, margins of 2 cm are 236 dots on each side.
constexpr int kDpi = 300;
// 2 cm is 2 / 2.54 inch, and at 300 dots per inch that is 236.2, cut to a whole 236.
constexpr int kMargin2cm = 236;

QString LineText(int line) {
    // Lines of different lengths, so a page's text can be told from another page's.
    return QString(QStringLiteral("Ж")).repeated(3 + (line * 7) % 23);
}

// Must stay the same font and size as the style in MakeDocument, because LineWidthDots measures
// with this one what the page draws with the other.
QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    return font;
}

// A picture every page of these tests may show, read through the page's own file reader.
std::optional<std::string> ReadTestFile(const std::string& winPath) {
    // The match is on the full path, so a picture is served only if the page joined the relative
    // 'pics/green.png' to the folder of the path given to SetHtml. Any other path reads as a
    // missing file.
    if (winPath != "d:\\manual\\run\\html\\pics\\green.png") return std::nullopt;
    return PictureBytes(Qt::green, 50, 50);
}

std::unique_ptr<TPageLayout> MakePage(const QString& body) {
    auto page = std::make_unique<TPageLayout>(ReadTestFile, RPageLook{});
    page->SetHtml(QStringLiteral("<!DOCTYPE html><html><body style='margin:0'>") + body +
                      QStringLiteral("</body></html>"),
                  "d:\\manual\\run\\html\\page.htm");
    return page;
}

// Zero margins and a fixed line height make line n start at n * 40 document pixels. The nowrap
// keeps a long line from taking two slots, which would shift all the lines after it.
std::unique_ptr<TPageLayout> MakeDocument() {
    QString body;
    for (int line = 0; line < kLineCount; ++line)
        body += QStringLiteral("<p style='margin:0; line-height:%1px; font-family:\"DejaVu Sans\"; font-size:20px; "
                               "white-space:nowrap'>%2</p>")
                    .arg(kLineHeight)
                    .arg(LineText(line));
    return MakePage(body);
}

// Printer dots per document pixel. With a screen of 96 pixels per inch it is 300 / 96 = 3.125, so
// a 40-pixel line takes 125 dots; the worked numbers below use this value.
double Factor() { return double(kDpi) / ScreenPixelsPerInch(); }

int LinesPerPage(int marginTopBottomDots = 2 * kMargin2cm) {
    const double pageHeight = (3508 - marginTopBottomDots) / Factor();
    return static_cast<int>(pageHeight / kLineHeight);
}

// The image covers the printable area and not the whole sheet, so a position on paper has to be
// reduced by OffsetX or OffsetY before it is looked up here. In portrait that makes 2479 - 150 =
// 2329 by 3508 - 182 = 3326 dots.
QImage Replay(const TMetaFilePrinter& recorder, int page) {
    QImage image(recorder.PaperWidth() - 2 * recorder.OffsetX(), recorder.PaperHeight() - 2 * recorder.OffsetY(),
                 QImage::Format_RGB32);
    // Grey is neither the white a recorded page starts with nor dark enough for Inked. White
    // pixels therefore prove that the recording painted them, and a page that was not recorded
    // comes back as blank rather than as ink.
    image.fill(Qt::gray);
    const QPicture* picture = recorder.PageMetafile(page);
    if (!picture) return image;
    QPainter painter(&image);
    painter.drawPicture(0, 0, *picture);
    return image;
}

bool Inked(QRgb pixel) { return qGray(pixel) < 128; }

// The inked columns of a horizontal band of the page: first and last, or -1 when blank.
std::pair<int, int> InkExtent(const QImage& image, int top, int bottom) {
    int first = -1, last = -1;
    // The bottom row is exclusive and the band is clipped to the image, so a band wholly outside
    // it gives -1, -1 like a blank one.
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!Inked(row[x])) continue;
            if (first < 0 || x < first) first = x;
            if (x > last) last = x;
        }
    }
    return {first, last};
}

// The text width of a line in printer dots.
double LineWidthDots(int line) {
    return QFontMetricsF(TestFont()).horizontalAdvance(LineText(line)) * Factor();
}

// Checks that the slots of a recorded page hold the given document lines, by their inked width,
// and that the slot after the last is blank.
void ExpectPageHoldsLines(const TMetaFilePrinter& recorder, int page, int firstLine, int lineCount,
                          int topDots = kMargin2cm - 91, int leftDots = kMargin2cm - 75,
                          bool blankAfter = true) {
    const QImage image = Replay(recorder, page);
    const double slot = kLineHeight * Factor();
    for (int k = 0; k < lineCount; ++k) {
        // The top of slot k: 145 + k * 125 dots in portrait, 145 being the 236-dot margin less the
        // 91 dots that lie outside the image. Two rows are left out at either end of the slot so
        // that rounding does not bring in ink from a neighbour.
        const int top = topDots + static_cast<int>(k * slot);
        const auto [first, last] = InkExtent(image, top + 2, top + static_cast<int>(slot) - 2);
        SCOPED_TRACE("page " + std::to_string(page) + " slot " + std::to_string(k));
        ASSERT_GE(first, 0) << "blank where line " << firstLine + k << " should be";
        EXPECT_NEAR(first, leftDots, 12);
        EXPECT_NEAR(last - first, LineWidthDots(firstLine + k), 24);
    }
    const int after = topDots + static_cast<int>(lineCount * slot);
    // The slot after the last line is looked at only if it lies wholly on the image. A full page
    // of 24 lines ends at 145 + 3000 = 3145, and 3270 is still below 3326, so full pages are
    // checked as well.
    if (blankAfter && after + slot < image.height()) {
        EXPECT_EQ(InkExtent(image, after + 2, after + static_cast<int>(slot) - 2).first, -1)
            << "ink below the last line of page " << page;
    }
}

TEST(PageRecorder, FallbackMetricsFollowTheOrientation) {
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    EXPECT_EQ(recorder.RefreshMetrics(), nullptr);
    struct RCase {
        TPageOrientation orientation;
        int paperWidth, paperHeight, offsetX, offsetY, pageHeight, pageWidth;
    };
    // Turning the sheet exchanges the paper and page sizes, but the offsets are not a plain
    // exchange: 75 and 91 in portrait, 95 and 75 in landscape. Both orientations are set on one
    // recorder, so the second case also shows that the earlier figures are replaced.
    const std::vector<RCase> cases = {
        {TPageOrientation::poLandscape, 3508, 2479, 95, 75, 2333, 3321},
        {TPageOrientation::poPortrait, 2479, 3508, 75, 91, 3321, 2333},
    };
    for (const RCase& c : cases) {
        recorder.SetPageOrientation(c.orientation);
        EXPECT_EQ(recorder.PageOrientation(), c.orientation);
        EXPECT_EQ(recorder.DpiX(), 300);
        EXPECT_EQ(recorder.DpiY(), 300);
        EXPECT_EQ(recorder.PaperWidth(), c.paperWidth);
        EXPECT_EQ(recorder.PaperHeight(), c.paperHeight);
        EXPECT_EQ(recorder.OffsetX(), c.offsetX);
        EXPECT_EQ(recorder.OffsetY(), c.offsetY);
        EXPECT_EQ(recorder.PageHeight(), c.pageHeight);
        EXPECT_EQ(recorder.PageWidth(), c.pageWidth);
    }
    EXPECT_TRUE(recorder.FPrintPageNumbers);
    EXPECT_EQ(recorder.Units(), TPrintUnits::unInches);
    recorder.SetUnits(TPrintUnits::unCentimeters);
    EXPECT_DOUBLE_EQ(recorder.UnitFactor(), 2.54);
}

TEST(PageRecorder, NoPrinterHereMeansFallbackByDefault) {
    if (TMetaFilePrinter::SystemPrinterAvailable()) GTEST_SKIP() << "a printer is installed";
    TMetaFilePrinter recorder;
    EXPECT_EQ(recorder.RefreshMetrics(), nullptr);
    EXPECT_EQ(recorder.PaperWidth(), 2479);
    EXPECT_FALSE(recorder.SendToPrinter());
}

TEST(PageRecorder, RecordingKeepsUsedPagesAndDropsAnUnusedLastOne) {
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    std::vector<int> events;
    recorder.OnPageEvent = [&](TMetaFilePrinter&, int numPage, bool& stop) {
        events.push_back(numPage);
        stop = true;  // ignored
    };
    recorder.BeginDoc();
    EXPECT_TRUE(recorder.Printing());
    recorder.Canvas()->drawText(10, 100, QStringLiteral("x"));
    // BeginDoc opened page 1 and this opens page 2, hence the events 1 and 2. Nothing is drawn on
    // page 2, so EndDoc drops it and PageCount ends at 1 although two events were sent.
    recorder.NewPage();
    recorder.EndDoc();
    EXPECT_FALSE(recorder.Printing());
    EXPECT_EQ(recorder.PageCount(), 1);
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
    EXPECT_NE(recorder.PageMetafile(0), nullptr);
    EXPECT_EQ(recorder.PageMetafile(1), nullptr);
    EXPECT_EQ(recorder.PageMetafile(-1), nullptr);

    // A new page starts white over the whole printable area.
    const QImage image = Replay(recorder, 0);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 255, 255));

    // A second BeginDoc on the same recorder starts from nothing: the page recorded above is gone,
    // and the unused first page is dropped too.
    recorder.BeginDoc();
    recorder.EndDoc();
    EXPECT_EQ(recorder.PageCount(), 0);
}

TEST(PageRecorder, PreviewCutsTheDocumentIntoPagesThatHoldTheirText) {
    auto doc = MakeDocument();
    const int perPage = LinesPerPage();
    ASSERT_GT(perPage, 5);
    const int expectedPages = (kLineCount + perPage - 1) / perPage;
    ASSERT_GE(expectedPages, 3);

    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    EXPECT_EQ(PrintPreview(*doc, recorder, 1.0), expectedPages);
    EXPECT_EQ(recorder.PageCount(), expectedPages);

    for (int page = 0; page < expectedPages; ++page) {
        const int firstLine = page * perPage;
        ExpectPageHoldsLines(recorder, page, firstLine, std::min(perPage, kLineCount - firstLine));
    }

    if (const std::string shots = ShotsFolder(); !shots.empty())
        Replay(recorder, 1).save(QString::fromStdString(shots + "/recorder-page2.png"));
}

TEST(PageRecorder, ScaleChangesThePageCount) {
    auto doc = MakeDocument();
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    const int atOne = PrintPreview(*doc, recorder, 1.0);
    const int atHalf = PrintPreview(*doc, recorder, 0.5);
    // Half the scale halves the dots per document pixel, so twice the height fits: 3036 / 1.5625 /
    // 40 gives 48 lines, and 100 lines need 3 pages instead of 5.
    const int perPageAtHalf = static_cast<int>((3508 - 2 * kMargin2cm) / (Factor() * 0.5) / kLineHeight);
    EXPECT_EQ(atHalf, (kLineCount + perPageAtHalf - 1) / perPageAtHalf);
    EXPECT_LT(atHalf, atOne);
}

TEST(PageRecorder, LandscapeGivesShorterPages) {
    auto doc = MakeDocument();
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    recorder.SetPageOrientation(TPageOrientation::poLandscape);
    // The landscape sheet is 2479 dots high, which leaves 2007 between the margins, or 16 lines,
    // and so 7 pages.
    const int perPage = static_cast<int>((2479 - 2 * kMargin2cm) / Factor() / kLineHeight);
    EXPECT_EQ(PrintPreview(*doc, recorder, 1.0), (kLineCount + perPage - 1) / perPage);
}

TEST(PageRecorder, RangeRecordsOnlyItsPages) {
    auto doc = MakeDocument();
    const int perPage = LinesPerPage();
    const int pages = (kLineCount + perPage - 1) / perPage;
    struct RCase {
        int first, last, expected;
    };
    // Pages are numbered from 1 and both ends are included. With 5 pages the third case asks for 5
    // to 10 and gets one page; a range that starts past the end or runs backwards records nothing,
    // and a first page of 0 is taken as 1.
    const std::vector<RCase> cases = {
        {2, 3, 2},
        {1, 1, 1},
        {pages, pages + 5, 1},  // past the end: up to the last page
        {pages + 1, pages + 2, 0},
        {3, 2, 0},
        {0, 1, 1},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE("range " + std::to_string(c.first) + ".." + std::to_string(c.last));
        TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
        EXPECT_EQ(PrintRange(*doc, recorder, c.first, c.last, 1.0), c.expected);
        EXPECT_EQ(recorder.PageCount(), c.expected);
        if (c.expected > 0) {
            const int firstLine = (std::max(1, c.first) - 1) * perPage;
            ExpectPageHoldsLines(recorder, 0, firstLine, std::min(perPage, kLineCount - firstLine));
        }
    }
}

TEST(PageRecorder, ProgressSeesEveryPageAndTheStopFlagEndsBetweenPages) {
    auto doc = MakeDocument();
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    std::vector<int> seen;
    RPrintSettings settings;
    settings.OnPageProgress = [&](int page, bool&) { seen.push_back(page); };
    const int pages = PrintPreview(*doc, recorder, 1.0, settings);
    std::vector<int> expected;
    // The callback comes once with 0 before the first page and then with the number of each
    // finished page, so five pages give six calls, 0 to 5.
    for (int page = 0; page <= pages; ++page) expected.push_back(page);
    EXPECT_EQ(seen, expected);

    seen.clear();
    settings.OnPageProgress = [&](int page, bool& stop) {
        seen.push_back(page);
        stop = page == 2;
    };
    // The flag set in the call for page 2 takes effect before page 3 is begun, so the two finished
    // pages are kept and counted.
    EXPECT_EQ(PrintPreview(*doc, recorder, 1.0, settings), 2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

    // Stopping before the first page leaves nothing recorded.
    settings.OnPageProgress = [](int, bool& stop) { stop = true; };
    EXPECT_EQ(PrintPreview(*doc, recorder, 1.0, settings), 0);

    // A range counts the pages it skips too.
    seen.clear();
    settings.OnPageProgress = [&](int page, bool&) { seen.push_back(page); };
    EXPECT_EQ(PrintRange(*doc, recorder, 2, 3, 1.0, settings), 2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(PageRecorder, MarginsMoveTheText) {
    auto doc = MakeDocument();
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    RPrintSettings settings;
    settings.PrintMarginLeft = 4.0;
    settings.PrintMarginTop = 3.0;
    PrintPreview(*doc, recorder, 1.0, settings);
    // 4 cm is 472 dots and 3 cm is 354. Less the offsets of 75 and 91, the text must start at 397
    // across and 263 down in the replayed image.
    const int left4cm = static_cast<int>(4.0 / 2.54 * kDpi);
    const int top3cm = static_cast<int>(3.0 / 2.54 * kDpi);
    // Only three lines of a fuller page are checked, so the slot after them does hold text and the
    // blank check has to be switched off.
    ExpectPageHoldsLines(recorder, 0, 0, 3, top3cm - 91, left4cm - 75, false);
    // Nothing is drawn to the left of the wider margin.
    const QImage image = Replay(recorder, 0);
    EXPECT_GE(InkExtent(image, 0, image.height()).first, left4cm - 75 - 12);
    // A taller top margin leaves fewer lines on a page.
    EXPECT_EQ(recorder.PageCount(),
              (kLineCount + LinesPerPage(top3cm + kMargin2cm) - 1) / LinesPerPage(top3cm + kMargin2cm));
}

TEST(PageRecorder, HeaderIsCalledOnEachPageOnlyWithPageNumbers) {
    auto doc = MakeDocument();
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    std::vector<int> numbers;
    RPrintSettings settings;
    settings.OnPrintHeader = [&](QPainter& canvas, int page) {
        numbers.push_back(page);
        canvas.drawText(20, 40, QStringLiteral("Страница ") + QString::number(page));
    };
    const int pages = PrintRange(*doc, recorder, 2, 3, 1.0, settings);
    EXPECT_EQ(pages, 2);
    // The header gets the page's number in the document, not its place in the recording: recorded
    // page 0 carries number 2.
    EXPECT_EQ(numbers, (std::vector<int>{2, 3}));
    // The header draws in document pixels with the page's 10-point font, above the text.
    const QImage image = Replay(recorder, 0);
    // The header's baseline is at 40 document pixels, so 45 leaves room for descenders. That is
    // 140 dots, just above the 145 where the body text starts; the assertion below keeps body ink
    // out of the measured band.
    const int bandBottom = static_cast<int>(45 * Factor());
    ASSERT_LT(bandBottom, kMargin2cm - 91);
    int inkTop = -1, inkBottom = -1;
    for (int y = 0; y < bandBottom; ++y) {
        if (InkExtent(image, y, y + 1).first < 0) continue;
        if (inkTop < 0) inkTop = y;
        inkBottom = y;
    }
    ASSERT_GE(inkTop, 0) << "the header did not reach the page";
    // Ten points at 300 dpi are about 42 dots, while the limit is 31. Text drawn at a size meant
    // for the screen, without the scaling, would stay below it.
    EXPECT_GT(inkBottom - inkTop, 10 * Factor()) << "the header's font is not 10 points on paper";
    EXPECT_NEAR(InkExtent(image, 0, bandBottom).first, 20 * Factor(), 12);

    numbers.clear();
    // The switch belongs to the recorder and not to the settings, so the same settings with the
    // same header callback now have to leave the callback uncalled.
    recorder.FPrintPageNumbers = false;
    PrintPreview(*doc, recorder, 1.0, settings);
    EXPECT_TRUE(numbers.empty());
}

TEST(PageRecorder, TableBackgroundsPrintOnlyWhenAsked) {
    auto doc = MakePage(QStringLiteral("<table bgcolor='#0000ff' cellpadding='20'><tr>"
                                       "<td bgcolor='#ff0000'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td>"
                                       "<td>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td></tr></table>"));
    // Looks at one pixel in nine, which is enough for areas of colour and keeps the scan of a 300
    // dpi page short.
    auto countColour = [](const QImage& image, auto test) {
        int count = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (test(QColor(image.pixel(x, y)))) ++count;
        return count;
    };
    auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto blue = [](const QColor& c) { return c.blue() > 200 && c.green() < 60 && c.red() < 60; };
    for (bool background : {true, false}) {
        SCOPED_TRACE(background ? "with backgrounds" : "without backgrounds");
        TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
        RPrintSettings settings;
        settings.PrintTableBackground = background;
        ASSERT_EQ(PrintPreview(*doc, recorder, 1.0, settings), 1);
        const QImage image = Replay(recorder, 0);
        EXPECT_EQ(countColour(image, red) > 0, background);
        EXPECT_EQ(countColour(image, blue) > 0, background);
    }
    // Leaving them out once does not lose them for the next printout.
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    // Called without settings, so this also shows that backgrounds are printed by default.
    PrintPreview(*doc, recorder, 1.0);
    EXPECT_GT(countColour(Replay(recorder, 0), red), 0);
}

TEST(PageRecorder, PicturesReadThroughThePagesReaderArePrinted) {
    auto doc = MakePage(QStringLiteral("<p>Рисунок</p><img src='pics/green.png'>"));
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    ASSERT_EQ(PrintPreview(*doc, recorder, 1.0), 1);
    const QImage image = Replay(recorder, 0);
    int green = 0;
    // Counts exact green only, so blended pixels at the picture's edge are left out. A side of 156
    // dots gives 78 samples, about 6084 in all, and the limit of 4900 leaves room for those edges.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) == qRgb(0, 255, 0)) ++green;
    // 50 document pixels become about 156 dots a side; every other dot is sampled.
    EXPECT_GT(green, 70 * 70);
}

TEST(PageRecorder, EmptyDocumentAndOddScalesDoNotFail) {
    auto doc = MakePage({});
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    // An empty body still makes one page, unlike a bare BeginDoc and EndDoc, which leave none.
    EXPECT_EQ(PrintPreview(*doc, recorder, 1.0), 1);
    // These scales cannot give a sensible page height. What is asked is that the call returns with
    // a count that is not negative; how many pages come out is left open. A new document for each
    // scale keeps one run from affecting the next.
    for (double scale : {0.0, -1.0, std::nan(""), 1e-9}) {
        EXPECT_GE(PrintPreview(*MakeDocument(), recorder, scale), 0);
    }
}

}  // namespace
