/*
 * Records a laid-out document as one QPicture per sheet and can replay those pictures on a
 * printer. PrintPreview and PrintRange both go through LayOut, which takes the sheet geometry from
 * the recorder's metrics, lays the document out at that width, and hands the page breaks to
 * RecordPages. RecordPages then drives the recorder in a fixed order: BeginDoc, Canvas and NewPage
 * in turn, EndDoc. The recorder's metrics are shared state that follows the orientation and the
 * printer, so they are refreshed before the geometry is worked out. Recorded pictures are in
 * printer dots, while drawing callbacks work in document pixels.
 */
#include "page_recorder.h"

#include "platform/html/page_layout.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// The height of the printable area stands before its width, so in the portrait row 3321 is the
// height and 2333 the width. Initialisers must keep this order.
struct RFallbackMetrics {
    int paperWidth, paperHeight, offsetX, offsetY, pageHeight, pageWidth;
};

// A4 at 300 dpi, as a typical laser printer reports it.
constexpr RFallbackMetrics kFallbackPortrait{2479, 3508, 75, 91, 3321, 2333};
// Not a plain swap of the portrait row: the offset 91 becomes 95 here.
constexpr RFallbackMetrics kFallbackLandscape{3508, 2479, 95, 75, 2333, 3321};
// Ties the tables to real sizes: 2479 dots / 300 * 2.54 gives 20.99 cm, the width of A4.
constexpr int kFallbackDpi = 300;

}  // namespace

// Reads the metrics at once, so the getters hold usable sizes before anything is recorded.
TMetaFilePrinter::TMetaFilePrinter(TPrinterChoice choice) : m_choice(choice) {
    RefreshMetrics();
}

// Ends the painter while the picture it draws on still exists in m_pages.
TMetaFilePrinter::~TMetaFilePrinter() {
    CloseCanvas();
}

bool TMetaFilePrinter::SystemPrinterAvailable() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

// Depends on m_orientation, so the orientation must be set before this runs.
void TMetaFilePrinter::SetFallbackMetrics() {
    const RFallbackMetrics& m =
        m_orientation == TPageOrientation::poLandscape ? kFallbackLandscape : kFallbackPortrait;
    m_dpiX = m_dpiY = kFallbackDpi;
    m_paperWidth = m.paperWidth;
    m_paperHeight = m.paperHeight;
    m_offsetX = m.offsetX;
    m_offsetY = m.offsetY;
    m_pageHeight = m.pageHeight;
    m_pageWidth = m.pageWidth;
}

// The metrics come from a printer only when it is valid and reports positive sizes. An invalid
// printer, a zero size or an exception ends at the fallback table and nullptr, so callers can
// divide by the resolution either way.
QPrinter* TMetaFilePrinter::RefreshMetrics() {
    const bool pdf = m_choice == TPrinterChoice::pcPdfFile;
    if (pdf || (m_choice == TPrinterChoice::pcSystemIfAny && SystemPrinterAvailable())) {
        try {
            // The printer object is made once and kept, so an orientation set on it lasts. The PDF
            // format and A4 size are therefore set at creation only.
            if (!m_printer) {
                m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
                if (pdf) {
                    m_printer->setOutputFormat(QPrinter::PdfFormat);
                    m_printer->setPageSize(QPageSize(QPageSize::A4));
                }
            }
            if (m_printer->isValid()) {
                const QPageLayout::Orientation wanted = m_orientation == TPageOrientation::poLandscape
                                                            ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait;
                if (m_printer->pageLayout().orientation() != wanted) m_printer->setPageOrientation(wanted);
                // Both rectangles are in dots at the printer's resolution. The printable
                // rectangle's left and top become the offsets from the sheet's corner.
                const QRectF paper = m_printer->paperRect(QPrinter::DevicePixel);
                const QRectF page = m_printer->pageRect(QPrinter::DevicePixel);
                const int dpi = m_printer->resolution();
                if (dpi > 0 && paper.width() > 0 && paper.height() > 0 && page.width() > 0 &&
                    page.height() > 0) {
                    m_dpiX = m_dpiY = dpi;
                    m_paperWidth = qRound(paper.width());
                    m_paperHeight = qRound(paper.height());
                    m_offsetX = qRound(page.left());
                    m_offsetY = qRound(page.top());
                    m_pageWidth = qRound(page.width());
                    m_pageHeight = qRound(page.height());
                    return m_printer.get();
                }
            }
        } catch (...) {
        }
    }
    SetFallbackMetrics();
    return nullptr;
}

// A printer may refuse or change the orientation, so after a successful call the value is read
// back from its layout. The metrics are then reloaded: without a printer, landscape gives a sheet
// of 3508 by 2479 dots. Pages already recorded stay as they are.
void TMetaFilePrinter::SetPageOrientation(TPageOrientation orientation) {
    m_orientation = orientation;
    if (m_printer && m_choice != TPrinterChoice::pcFallbackOnly) {
        const QPageLayout::Orientation wanted =
            orientation == TPageOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        if (m_printer->setPageOrientation(wanted))
            m_orientation = m_printer->pageLayout().orientation() == QPageLayout::Landscape
                                ? TPageOrientation::poLandscape
                                : TPageOrientation::poPortrait;
    }
    RefreshMetrics();
}

// The factor is the length of one inch in the chosen unit. The margins in RPrintSettings stay in
// centimetres whatever is set here.
void TMetaFilePrinter::SetUnits(TPrintUnits units) {
    m_units = units;
    m_unitFactor = units == TPrintUnits::unCentimeters ? 2.54 : 1.0;
}

// A picture is complete only after its painter has ended, so this must run before a page is
// replayed or freed.
void TMetaFilePrinter::CloseCanvas() {
    if (m_canvas) {
        if (m_canvas->isActive()) m_canvas->end();
        m_canvas.reset();
    }
}

// The painter goes first because it draws into the last picture of the list.
void TMetaFilePrinter::ClearPages() {
    CloseCanvas();
    m_pages.clear();
}

// The recorder keeps ownership; the pointer is valid until the pages are cleared or the next
// recording begins.
const QPicture* TMetaFilePrinter::PageMetafile(int index) const {
    if (index < 0 || index >= PageCount()) return nullptr;
    return m_pages[static_cast<size_t>(index)].get();
}

// Drops the previous recording. The printing flag is set before NewPage so that a page event
// handler already sees Printing() as true.
void TMetaFilePrinter::BeginDoc() {
    m_printing = true;
    ClearPages();
    NewPage();
}

void TMetaFilePrinter::NewPage() {
    RefreshMetrics();
    // The previous page is complete once its painter ends.
    CloseCanvas();
    m_pages.push_back(std::make_unique<QPicture>());
    // The painter keeps the picture's address. Holding pictures by pointer leaves that address
    // unchanged when the list grows.
    m_canvas = std::make_unique<QPainter>(m_pages.back().get());
    m_canvas->setPen(Qt::white);
    m_canvas->setBrush(Qt::white);
    // A white ground over the sheet less its offset on both sides: 2479 - 2 * 75 = 2329 dots wide
    // with the portrait fallback.
    m_canvas->drawRect(0, 0, m_paperWidth - 2 * m_offsetX, m_paperHeight - 2 * m_offsetY);
    // 10 points at the screen's pixels per inch, in the units a page header draws in.
    QFont font(QStringLiteral("Arial"));
    // At 96 pixels per inch this is 13.33, rounded to 13. A pixel size must be above zero, hence
    // the lower bound.
    font.setPixelSize(std::max(1, qRound(10.0 * ScreenPixelsPerInch() / 72.0)));
    m_canvas->setFont(font);
    m_canvas->setBrush(Qt::NoBrush);
    m_canvas->setPen(Qt::black);
    m_canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Cleared after the white ground and before the event, so the ground does not count as content
    // but a handler that asks for Canvas() does.
    m_canvasUsed = false;
    if (OnPageEvent) {
        bool stop = false;
        // The count already includes the new page, so the first call passes 1.
        OnPageEvent(*this, PageCount(), stop);
    }
}

// The flag describes the last page alone, so a blank page earlier in the recording stays.
void TMetaFilePrinter::EndDoc() {
    m_printing = false;
    CloseCanvas();
    if (!m_canvasUsed && !m_pages.empty()) m_pages.pop_back();
}

// Asking for the canvas marks the page as used, even if nothing is then drawn. Null when no page
// is open.
QPainter* TMetaFilePrinter::Canvas() {
    m_canvasUsed = true;
    return m_canvas.get();
}

bool TMetaFilePrinter::SendToPrinter() {
    QPrinter* printer = RefreshMetrics();
    if (!printer || m_pages.empty()) return false;
    try {
        QPainter painter;
        if (!painter.begin(printer)) return false;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // Beginning the painter already opens the first sheet, so three pages need two calls.
            if (i > 0 && !printer->newPage()) return false;
            // The printer's painter already starts at the printable area, as the pages do.
            painter.drawPicture(0, 0, *m_pages[i]);
        }
        return painter.end();
    } catch (...) {
        return false;
    }
}

// Always positive, because SheetGeometry divides by it.
int ScreenPixelsPerInch() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int ppi = qRound(screen->logicalDotsPerInchY());
        if (ppi > 0) return ppi;
    }
    return 96;
}

namespace {

bool ReportProgress(const RPrintSettings& settings, int page) {
    bool stop = false;
    if (settings.OnPageProgress) settings.OnPageProgress(page, stop);
    return stop;
}

// Where a printout's pages go on the sheet: the factors from document pixels to printer dots,
// the printable content's size in dots and in document pixels, and its offset on the canvas.
struct RSheetGeometry {
    double FactorX = 1;
    double FactorY = 1;
    double HeaderFactorX = 1; // the header keeps its size at every zoom, in the top margin
    double HeaderFactorY = 1;
    int ContentWidth = 1;
    int ContentHeight = 1;
    double Left = 0;
    double Top = 0;
    double PageWidth = 1;
    double PageHeight = 1;
};

RSheetGeometry SheetGeometry(TMetaFilePrinter& recorder, double scale, const RPrintSettings& settings) {
    // A zoom outside what the preview offers would make pages of absurd sizes.
    if (!std::isfinite(scale) || scale <= 0.0) scale = 1.0;
    scale = std::clamp(scale, 0.01, 100.0);
    recorder.RefreshMetrics();
    const double ppi = ScreenPixelsPerInch();
    RSheetGeometry sheet;
    // Rounded to whole dots per inch and kept at 1 or more, since the factor is a divisor below.
    sheet.FactorX = std::max(1L, std::lround(scale * recorder.DpiX())) / ppi;
    sheet.FactorY = std::max(1L, std::lround(scale * recorder.DpiY())) / ppi;
    sheet.HeaderFactorX = recorder.DpiX() / ppi;
    sheet.HeaderFactorY = recorder.DpiY() / ppi;

    // Margins are measured from the sheet's edge; the canvas starts at the printable area.
    auto dots = [](double cm, int dpi) { return static_cast<int>(std::max(0.0, cm) / 2.54 * dpi); };
    const int marginLeft = dots(settings.PrintMarginLeft, recorder.DpiX());
    const int marginRight = dots(settings.PrintMarginRight, recorder.DpiX());
    const int marginTop = dots(settings.PrintMarginTop, recorder.DpiY());
    const int marginBottom = dots(settings.PrintMarginBottom, recorder.DpiY());
    // Margins wider than the paper leave one dot instead of a negative size.
    sheet.ContentWidth = std::max(1, recorder.PaperWidth() - marginLeft - marginRight);
    sheet.ContentHeight = std::max(1, recorder.PaperHeight() - marginTop - marginBottom);
    // Negative when the margin is smaller than the strip the printer cannot reach.
    sheet.Left = marginLeft - recorder.OffsetX();
    sheet.Top = marginTop - recorder.OffsetY();
    sheet.PageWidth = sheet.ContentWidth / sheet.FactorX;
    sheet.PageHeight = sheet.ContentHeight / sheet.FactorY;
    return sheet;
}

// Records pages firstPage..lastPage (from 1; 0 as lastPage means to the end) of pageCount, each
// drawn by drawPage onto a canvas in document pixels at the top left of the content, then the
// header with the canvas at headerScale.
int RecordPages(TMetaFilePrinter& recorder, const RSheetGeometry& sheet, int pageCount, int firstPage, int lastPage,
                const RPrintSettings& settings,
                const std::function<void(QPainter& canvas, int page)>& drawPage) {
    // A first page beyond the last records nothing: the loop never asks for the canvas, and EndDoc
    // drops the blank page that BeginDoc opened.
    if (lastPage <= 0 || lastPage > pageCount) lastPage = pageCount;
    firstPage = std::max(1, firstPage);
    recorder.BeginDoc();
    int recorded = 0;
    bool stop = ReportProgress(settings, 0);
    for (int page = 1; page <= lastPage && !stop; ++page) {
        if (page >= firstPage) {
            // BeginDoc has already opened the first picture. The canvas must be fetched after this
            // call, which replaces the painter.
            if (recorded > 0) recorder.NewPage();
            QPainter* canvas = recorder.Canvas();
            canvas->save();
            canvas->translate(sheet.Left, sheet.Top);
            // Set before the scaling, so this clip is in dots.
            canvas->setClipRect(QRectF(0, 0, sheet.ContentWidth, sheet.ContentHeight));
            canvas->scale(sheet.FactorX, sheet.FactorY);
            drawPage(*canvas, page);
            // Takes back the shift, clip and scale, so the header can draw in the margin outside
            // the content.
            canvas->restore();
            if (recorder.FPrintPageNumbers && settings.OnPrintHeader) {
                canvas->save();
                canvas->scale(sheet.HeaderFactorX, sheet.HeaderFactorY);
                settings.OnPrintHeader(*canvas, page);
                canvas->restore();
            }
            ++recorded;
        }
        // Lets the window respond during a long printout. Handlers run here, in the middle of a
        // recording, so they must not start another on the same recorder.
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        stop = ReportProgress(settings, page);
    }
    recorder.EndDoc();
    return recorder.PageCount();
}

// Lays the page out at the width of the paper and records its sheets, broken between lines.
int LayOut(TPageLayout& page, TMetaFilePrinter& recorder, int firstPage, int lastPage, double scale,
           const RPrintSettings& settings) {
    const RSheetGeometry sheet = SheetGeometry(recorder, scale, settings);
    page.SetTableBackgrounds(settings.PrintTableBackground);
    // Rounded down so that a strip of whole pixels fits the sheet: 971.52 becomes 971.
    const int pageHeight = std::max(1, static_cast<int>(std::floor(sheet.PageHeight)));
    page.Layout(std::max(1, static_cast<int>(std::floor(sheet.PageWidth))), pageHeight);
    std::vector<int> breaks = page.PageBreaks(pageHeight);
    // The end of the document closes the list of sheet tops, so sheet n runs from entry n-1 to
    // entry n. Tops 0 and 950 with a height of 1500 give 0, 950, 1500: two sheets. The last sheet
    // is at least one pixel high.
    breaks.push_back(std::max(page.Size().height(), breaks.back() + 1));
    return RecordPages(recorder, sheet, static_cast<int>(breaks.size()) - 1, firstPage, lastPage, settings,
                       [&](QPainter& canvas, int number) {
                           const int top = breaks[static_cast<std::size_t>(number - 1)];
                           const int bottom = breaks[static_cast<std::size_t>(number)];
                           // A sheet broken early must not show the start of the next one, so the
                           // clip shrinks to the strip's own height, 550 pixels for 950 to 1500.
                           // It comes before the shift because it is measured from the strip's
                           // top.
                           canvas.setClipRect(QRectF(0, 0, sheet.PageWidth, bottom - top), Qt::IntersectClip);
                           canvas.translate(0, -top);
                           page.PaintSheet(canvas, top, bottom);
                       });
}

}  // namespace

int PrintPreview(TPageLayout& page, TMetaFilePrinter& recorder, double scale, const RPrintSettings& settings) {
    return LayOut(page, recorder, 1, 0, scale, settings);
}

int PrintRange(TPageLayout& page, TMetaFilePrinter& recorder, int firstPage, int lastPage, double scale,
               const RPrintSettings& settings) {
    // Must be caught here, since LayOut reads a last page of 0 as the end of the document.
    // Clearing keeps an older recording from being taken for this one.
    if (lastPage < firstPage || lastPage < 1) {
        recorder.ClearPages();
        return 0;
    }
    const int recorded = LayOut(page, recorder, firstPage, lastPage, scale, settings);
    // The outcome of printing does not change the result: the pages stay recorded and are counted
    // even without a printer.
    if (recorded > 0) recorder.SendToPrinter();
    return recorded;
}
