/*
 * Checks printing from the arithmetic up to finished files. The first tests call the scaling, page
 * list and spooler option functions directly with tables of cases. The later ones record a
 * five-section document once per test, then send the recorded pages to a PDF file or to a printer
 * whose engine only takes notes. The PDF is judged by its page count, its text, its permissions
 * and what else is left in the folder. Recording has to come before printing, since
 * PrintRecordedPages draws what PrintPreview left in the recorder.
 */
#include "print_fixture.h"

#include "common/test_env.h"
#include "data/text.h"
#include "print/printing.h"

#include <QPageRanges>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>
#include <QTextDocument>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

TEST(PrintArithmetic, MulDivRoundsHalvesAwayFromZeroWithoutOverflow)
{
    struct RCase {
        int number, numerator, denominator, expected;
    };
    // 10 * 3 / 4 is 7.5 and gives 8, and the negative cases give -8, so halves move away from
    // zero. 2000000000 * 3 does not fit 32 bits, so the product needs a wider type. A zero
    // denominator gives -1 instead of a division error. The last two turn 300 dpi into 96: 642.24
    // becomes 642 and 971.52 becomes 972.
    const std::vector<RCase> cases = {
        {10, 3, 4, 8}, {-10, 3, 4, -8}, {10, -3, 4, -8}, {5, 2, 4, 3}, {7, 1, 2, 4},
        {2000000000, 3, 4, 1500000000}, {1, 1, 0, -1}, {2007, 96, 300, 642}, {3036, 96, 300, 972},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(PrintArithmetic, PrintableSizeLeavesTwoCentimetresAtTheZoomedResolution)
{
    // The fallback choice keeps the sheet the same on every machine, which the fixed dot counts
    // below rely on.
    TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
    const int ppi = ScreenPixelsPerInch();
    // The fallback sheet: 2007 x 3036 dots within the margins at 300 dpi, turned in landscape.
    struct RCase {
        TPageOrientation orientation;
        double scale;
        int width, height;
    };
    // Expected sizes are in screen pixels, so they follow the screen's resolution. In the zoom 2
    // case the width is 2333 - 401 - 397 = 1535 dots of a 600-dot inch, which is 246 pixels at 96
    // per inch against 642 at zoom 1. Each subtracted term is the 472-dot margin less an offset
    // that differs from side to side.
    const std::vector<RCase> cases = {
        {TPageOrientation::poPortrait, 1.0, MulDiv(2007, ppi, 300), MulDiv(3036, ppi, 300)},
        {TPageOrientation::poLandscape, 1.0, MulDiv(3036, ppi, 300), MulDiv(2007, ppi, 300)},
        // At zoom 2 the margins are 472 dots of a 600-dot inch.
        {TPageOrientation::poPortrait, 2.0, MulDiv(2333 - (472 - 71) - (472 - 75), ppi, 600),
         MulDiv(3321 - (472 - 96) - (472 - 91), ppi, 600)},
    };
    for (const RCase& c : cases) {
        recorder.SetPageOrientation(c.orientation);
        const RPrintableSize size = GetPrintableSize(recorder, c.scale);
        EXPECT_EQ(size.Width, c.width) << c.scale;
        EXPECT_EQ(size.Height, c.height) << c.scale;
    }
}

TEST(PrintArithmetic, FitPrintZoomChoosesTheOrientationAndTheZoomOfOneSheet)
{
    TMetaFilePrinter probe(TPrinterChoice::pcFallbackOnly);
    const RPrintableSize portrait = GetPrintableSize(probe, 1.0);
    probe.SetPageOrientation(TPageOrientation::poLandscape);
    const RPrintableSize landscape = GetPrintableSize(probe, 1.0);
    // The table assumes that turning the sheet makes it wider; without that, the cases that expect
    // a turn to landscape would mean nothing.
    ASSERT_GT(landscape.Width, portrait.Width);

    using O = TPageOrientation;
    struct RCase {
        const char* what;
        O start;
        int width, height;
        O orientation;
        double zoom;
    };
    // At 96 pixels per inch portrait is 642 x 972 and landscape 972 x 642. Content 742 wide turns
    // the sheet and is enlarged by 972 / 742, about 1.31, while content that already fits its
    // orientation stays at 1. Where both sides matter the smaller ratio wins: 982 x 972 on
    // landscape gives 642 / 972, not 972 / 982. Equal sides count as tall and go to portrait.
    const std::vector<RCase> cases = {
        {"wide, fits portrait", O::poPortrait, portrait.Width, portrait.Width / 2, O::poPortrait, 1.0},
        {"wide, too wide for portrait", O::poPortrait, portrait.Width + 100, 300, O::poLandscape,
         double(landscape.Width) / (portrait.Width + 100)},
        {"wide, too wide for landscape", O::poLandscape, 2 * landscape.Width, 300, O::poLandscape,
         double(landscape.Width) / (2 * landscape.Width)},
        {"wide, landscape too low", O::poPortrait, landscape.Width + 10, landscape.Width, O::poLandscape,
         double(landscape.Height) / landscape.Width},
        {"tall, fits landscape height", O::poLandscape, 300, landscape.Height, O::poLandscape, 1.0},
        {"tall, too tall", O::poLandscape, 300, 2 * portrait.Height, O::poPortrait, 0.5},
        {"tall and too wide", O::poPortrait, 3 * portrait.Width, 3 * portrait.Width, O::poPortrait,
         double(portrait.Width) / (3 * portrait.Width)},
        // A size of nothing is left alone.
        {"no width", O::poLandscape, 0, 500, O::poLandscape, 1.0},
        {"negative width", O::poPortrait, -800, 100, O::poPortrait, 1.0},
        {"negative height", O::poPortrait, 900, -5000, O::poPortrait, 1.0},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.what);
        // FitPrintZoom turns the recorder it is given, so each case needs a fresh one with its own
        // starting orientation.
        TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
        recorder.SetPageOrientation(c.start);
        EXPECT_NEAR(FitPrintZoom(recorder, c.width, c.height), c.zoom, 1e-9);
        EXPECT_EQ(recorder.PageOrientation(), c.orientation);
    }
}

TEST(PrintPages, AListTypedInTheDialogNamesEachOfItsPagesOnceInOrder)
{
    struct RCase {
        bool pageRange;
        const char* list;
        int pageCount;
        std::vector<int> pages;
    };
    // Without the page range flag the list is ignored. With it, pages come out ascending and once
    // each: "1-3,2-4" gives 1 to 4. Pages past the end are dropped, so "4-9" of 5 gives 4 and 5,
    // and "7,9" gives nothing. An empty list means all pages, not none.
    const std::vector<RCase> cases = {
        {false, "", 4, {1, 2, 3, 4}},
        {false, "2,5", 5, {1, 2, 3, 4, 5}},
        {true, "2,5", 5, {2, 5}},
        {true, "5,2", 5, {2, 5}},
        {true, "2-3", 5, {2, 3}},
        {true, "1-2,4", 5, {1, 2, 4}},
        {true, "1-3,2-4", 5, {1, 2, 3, 4}},
        {true, "4-9", 5, {4, 5}},
        {true, "7,9", 5, {}},
        {true, "", 3, {1, 2, 3}},
        {true, "1", 0, {}},
    };
    for (const RCase& c : cases) {
        const QPageRanges ranges = QPageRanges::fromString(QString::fromLatin1(c.list));
        EXPECT_EQ(PagesToPrint(c.pageRange, ranges, c.pageCount), c.pages)
            << c.pageRange << " \"" << c.list << "\" of " << c.pageCount;
    }
}

TEST(PrintPages, TheSpoolerLosesItsOwnChoiceOfPagesAndKeepsItsOtherOptions)
{
    const QString ranges = QStringLiteral("page-ranges");
    const QString set = QStringLiteral("page-set");
    const QString odd = QStringLiteral("odd");
    const QString list = QStringLiteral("2,5");
    struct RCase {
        QStringList options, kept;
    };
    // Options are name and value in turn, so only even positions can hold a name. That is why
    // "page-ranges" survives as the value of "page-set". In the last case it is a name with no
    // value after it, and is dropped alone.
    const std::vector<RCase> cases = {
        {{}, {}},
        {{ranges, list}, {}},
        {{set, odd, ranges, list}, {set, odd}},
        {{ranges, list, set, odd}, {set, odd}},
        // A value that happens to read like the option's name is a value.
        {{set, ranges}, {set, ranges}},
        {{set, odd, ranges}, {set, odd}},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(WithoutSpoolerPageChoice(c.options).join(u' ').toStdString(), c.kept.join(u' ').toStdString())
            << c.options.join(u' ').toStdString();
}

// A printer that spools to a stand-in: the texts drawn on each sheet and the job options the
// spooler holds when the job ends.
class TSpooledPrinter : public QPrinter {
public:
    explicit TSpooledPrinter(const QStringList& options)
    {
        m_engine.Options = options;
        // One object serves as both print engine and paint engine, so page changes and drawn text
        // reach the same notes. setEngines is protected in QPrinter, hence the subclass.
        setEngines(&m_engine, &m_engine);
    }

    std::vector<std::string> Sheets() const { return m_engine.Sheets; }
    QStringList OptionsAtEnd() const { return m_engine.OptionsAtEnd; }

private:
    struct TEngine : QPrintEngine, QPaintEngine {
        // Claiming all features makes QPainter hand its drawing over directly instead of emulating
        // what an engine lacks.
        TEngine() : QPaintEngine(AllFeatures) {}
        QStringList Options;
        QStringList OptionsAtEnd;
        std::vector<std::string> Sheets;
        int Resolution = 96;
        QPrinter::PrinterState State = QPrinter::Idle;

        void setProperty(PrintEnginePropertyKey key, const QVariant& value) override
        {
            // Only the spooler options and the resolution are remembered; other settings are
            // dropped, and property answers them with an empty QVariant.
            if (key == PrintEnginePropertyKey(kSpoolerOptionsKey)) Options = value.toStringList();
            if (key == PPK_Resolution) Resolution = value.toInt();
        }
        QVariant property(PrintEnginePropertyKey key) const override
        {
            if (key == PrintEnginePropertyKey(kSpoolerOptionsKey)) return Options;
            if (key == PPK_Resolution) return Resolution;
            return {};
        }
        bool newPage() override
        {
            // Called only between sheets. The first sheet comes from begin, so two printed pages
            // mean one begin and one newPage.
            Sheets.emplace_back();
            return true;
        }
        bool abort() override { return true; }
        int metric(QPaintDevice::PaintDeviceMetric metric) const override
        {
            switch (metric) {
            // Width and height in dots follow the resolution, so the sheet stays 8 by 11 inches:
            // 768 x 1056 dots at 96.
            case QPaintDevice::PdmWidth: return Resolution * 8;
            case QPaintDevice::PdmHeight: return Resolution * 11;
            case QPaintDevice::PdmWidthMM: return 210;
            case QPaintDevice::PdmHeightMM: return 297;
            case QPaintDevice::PdmDpiX:
            case QPaintDevice::PdmDpiY:
            case QPaintDevice::PdmPhysicalDpiX:
            case QPaintDevice::PdmPhysicalDpiY: return Resolution;
            case QPaintDevice::PdmDepth: return 32;
            case QPaintDevice::PdmDevicePixelRatio: return 1;
            // Qt expects this ratio multiplied by its fixed scale factor; here the ratio is 1.
            case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
            }
        }
        QPrinter::PrinterState printerState() const override { return State; }

        bool begin(QPaintDevice*) override
        {
            State = QPrinter::Active;
            Sheets.emplace_back();
            return true;
        }
        bool end() override
        {
            State = QPrinter::Idle;
            // Copied at the moment the job ends, so a later change to the options cannot alter
            // what the test sees.
            OptionsAtEnd = Options;
            return true;
        }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& text) override
        {
            // Needs the sheet that begin or newPage added. A blank follows each item, so a mark is
            // found only if it was drawn as one item.
            Sheets.back() += text.text().toStdString() + " ";
        }
        Type type() const override { return User; }
    } m_engine;
};

class RecordedPagesTest : public PrintTest {
protected:
    void SetUp() override
    {
        // The base SetUp installs the hooks and has to run before anything is laid out or
        // recorded.
        PrintTest::SetUp();
        Load(SectionedHtml(5));
        // Fills the recorder with five pages, one per section. If this or the printer check fails,
        // Google Test skips the test body, so the bodies use Printer without a null check.
        ASSERT_EQ(PrintPreview(PrintLayout(), Recorder, 1.0), 5);
        Folder = MakeTestFolder("recorded");
        Printer = Recorder.RefreshMetrics();
        ASSERT_NE(Printer, nullptr);
        Printer->setOutputFormat(QPrinter::PdfFormat);
    }

    TMetaFilePrinter Recorder{TPrinterChoice::pcPdfFile};
    QPrinter* Printer = nullptr;
    std::string Folder;
};

TEST_F(RecordedPagesTest, ARangeGoesToTheFileWithTheTextOfItsPages)
{
    const std::string file = Folder + "/range.pdf";
    Printer->setOutputFileName(QString::fromStdString(file));
    std::vector<int> progress;
    EXPECT_EQ(PrintRecordedPages(Recorder, *Printer, 2, 3, [&](int page, bool&) { progress.push_back(page); }),
              TPrintResult::prDone);
    // Progress is reported with 0 before the first page and then with the document's page numbers,
    // not the position in the job.
    EXPECT_EQ(progress, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(PdfPageCount(file), 2);
    // The file counts its own pages from 1, so its page 1 holds section 2 and its page 2 section
    // 3.
    EXPECT_NE(PdfPageText(file, 1).find(Cp1251ToUtf8(SectionMark(2))), std::string::npos);
    EXPECT_NE(PdfPageText(file, 2).find(Cp1251ToUtf8(SectionMark(3))), std::string::npos);
    EXPECT_EQ(PdfPageText(file, 2).find(Cp1251ToUtf8(SectionMark(2))), std::string::npos);
    // Only the finished file is left, and the printer still names it.
    EXPECT_EQ(FolderFiles(Folder), (std::vector<std::string>{"range.pdf"}));
    EXPECT_EQ(Printer->outputFileName().toStdString(), file);
}

TEST_F(RecordedPagesTest, AStoppedOrFailedJobLeavesTheEarlierFileAlone)
{
    const std::string file = Folder + "/kept.pdf";
    WriteNativeFile(file, "earlier");
    Printer->setOutputFileName(QString::fromStdString(file));
    struct RCase {
        const char* what;
        int first, last, stopAt;
        TPrintResult result;
    };
    // A stop at 0 comes before any page; a stop at 2 comes once printing has begun. Both must
    // leave the old file as it was. No page is numbered -1, so the third case is never stopped and
    // fails because the document has only five pages.
    const std::vector<RCase> cases = {
        {"stopped before the first page", 1, 5, 0, TPrintResult::prCancelled},
        {"stopped after the page in hand", 1, 5, 2, TPrintResult::prCancelled},
        {"no page in the range", 6, 9, -1, TPrintResult::prFailed},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.what);
        int last = -1;
        EXPECT_EQ(PrintRecordedPages(Recorder, *Printer, c.first, c.last,
                                     [&](int page, bool& stop) {
                                         last = page;
                                         stop = page == c.stopAt;
                                     }),
                  c.result);
        if (c.stopAt >= 0) {
            // The last number reported is the one that asked to stop, so no further page was
            // begun.
            EXPECT_EQ(last, c.stopAt);
        }
        EXPECT_EQ(ReadNativeFile(file), "earlier");
        EXPECT_EQ(FolderFiles(Folder), (std::vector<std::string>{"kept.pdf"}));
    }
    // A folder that does not exist cannot be written.
    Printer->setOutputFileName(QString::fromStdString(Folder + "/no/such/folder.pdf"));
    EXPECT_EQ(PrintRecordedPages(Recorder, *Printer, 1, 1, {}), TPrintResult::prFailed);
    // A complete job replaces the earlier file.
    Printer->setOutputFileName(QString::fromStdString(file));
    EXPECT_EQ(PrintRecordedPages(Recorder, *Printer, 1, 5, {}), TPrintResult::prDone);
    EXPECT_EQ(PdfPageCount(file), 5);
}

TEST_F(RecordedPagesTest, TheSpoolerGetsTheListedPagesOnceEachAndNoChoiceOfItsOwn)
{
    // The options start with a page choice that repeats the list given to PrintRecordedPages. Left
    // there, "2,5" would be applied a second time, to a job that has only two sheets.
    TSpooledPrinter printer({QStringLiteral("page-set"), QStringLiteral("odd"), QStringLiteral("page-ranges"),
                             QStringLiteral("2,5")});
    EXPECT_EQ(PrintRecordedPages(Recorder, printer, std::vector<int>{2, 5}, {}), TPrintResult::prDone);
    const std::vector<std::string> sheets = printer.Sheets();
    // Stops the test here on a wrong count, since the loop below indexes both sheets.
    ASSERT_EQ(sheets.size(), 2u);
    for (std::size_t sheet = 0; sheet < 2; ++sheet) {
        const std::string mark = Cp1251ToUtf8(SectionMark(sheet == 0 ? 2 : 5));
        EXPECT_NE(sheets[sheet].find(mark), std::string::npos) << sheets[sheet];
    }
    // Only the page-ranges pair is taken out; page-set and its value reach the end of the job.
    EXPECT_EQ(printer.OptionsAtEnd().join(u' ').toStdString(), "page-set odd");
}

TEST_F(RecordedPagesTest, ANewPrintoutTakesTheUsersUmaskAndOneWrittenOverKeepsItsMode)
{
    struct RCase {
        mode_t umask;
        int existing; // -1: no earlier file
        int mode;
    };
    // A new file gets 0666 less the umask: 027 gives 0640 and 002 gives 0664. An existing file
    // keeps its mode whatever the umask, so 0604 stays under 022 and 0664 stays under 077.
    const std::vector<RCase> cases = {
        {022, -1, 0644}, {027, -1, 0640}, {077, -1, 0600}, {002, -1, 0664},
        {022, 0604, 0604}, {077, 0664, 0664},
    };
    for (std::size_t at = 0; at < cases.size(); ++at) {
        const RCase& c = cases[at];
        SCOPED_TRACE(at);
        // Each case has its own file name; otherwise a file from an earlier case would count as
        // existing and pass its mode on.
        const std::string file = Folder + "/mode" + std::to_string(at) + ".pdf";
        if (c.existing >= 0) {
            WriteNativeFile(file, "earlier");
            // The mode is set by chmod because the umask does not apply to it, unlike the mode
            // given when a file is created.
            ASSERT_EQ(::chmod(file.c_str(), c.existing), 0);
        }
        Printer->setOutputFileName(QString::fromStdString(file));
        // The umask belongs to the whole process. It is put back before the result is checked, as
        // a failed ASSERT returns at once and would leave it changed for later tests.
        const mode_t own = ::umask(c.umask);
        const TPrintResult result = PrintRecordedPages(Recorder, *Printer, 1, 2, {});
        ::umask(own);
        ASSERT_EQ(result, TPrintResult::prDone);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, mode_t(c.mode)) << std::oct << (st.st_mode & 0777);
    }
}

} // namespace
