#pragma once

// The page recorder: a printout is laid out into one QPicture per page, at the metrics of the
// system printer when one is installed and at fixed A4 metrics (300 dpi) when there is none, so
// the preview can show pages and print a range later. Needs the GUI application.

#include <QPicture>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class TPageLayout;

enum class TPageOrientation { poPortrait, poLandscape };
enum class TPrintUnits { unInches, unCentimeters };

// Which metrics a recorder uses: the system printer's when one exists, always the fallback
// table (tests, and machines where a printer must not be asked), or a printer of its own that
// writes PDF files on A4 (tests, and wherever no system printer may be used).
enum class TPrinterChoice { pcSystemIfAny, pcFallbackOnly, pcPdfFile };

class TMetaFilePrinter;

// Raised when a page is started: (sender, page count so far, stop flag); the flag is ignored.
using TPageEvent = std::function<void(TMetaFilePrinter& sender, int numPage, bool& stopPrinting)>;

// Keeps the printer's metrics and the recorded pages of one printout.
class TMetaFilePrinter {
public:
    explicit TMetaFilePrinter(TPrinterChoice choice = TPrinterChoice::pcSystemIfAny);
    ~TMetaFilePrinter();
    TMetaFilePrinter(const TMetaFilePrinter&) = delete;
    TMetaFilePrinter& operator=(const TMetaFilePrinter&) = delete;

    // Whether any printer is installed on this machine.
    static bool SystemPrinterAvailable();

    // Reads the metrics from the system printer and returns it, or stores the fallback metrics of
    // the current orientation and returns nullptr: a missing printer.
    QPrinter* RefreshMetrics();

    TPageOrientation PageOrientation() const { return m_orientation; }
    // Sets the orientation on the system printer and reads it back; kept as asked when that fails.
    void SetPageOrientation(TPageOrientation orientation);

    TPrintUnits Units() const { return m_units; }
    void SetUnits(TPrintUnits units);
    double UnitFactor() const { return m_unitFactor; }

    bool FPrintPageNumbers = true;
    TPageEvent OnPageEvent;

    // Recording: BeginDoc starts the first page, NewPage each next one, EndDoc completes the
    // last page and drops it when nothing was drawn on it. Canvas draws in printer dots with the
    // origin at the top left of the printable area.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    QPainter* Canvas();
    bool Printing() const { return m_printing; }

    void ClearPages();
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // The picture of page index (from 0), or nullptr out of range.
    const QPicture* PageMetafile(int index) const;

    // Plays the recorded pages onto the system printer; false when there is none or it fails.
    bool SendToPrinter();

    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    int PaperWidth() const { return m_paperWidth; }
    int PaperHeight() const { return m_paperHeight; }
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }

private:
    void SetFallbackMetrics();
    void CloseCanvas();

    TPrinterChoice m_choice;
    std::unique_ptr<QPrinter> m_printer;
    TPageOrientation m_orientation = TPageOrientation::poPortrait;
    TPrintUnits m_units = TPrintUnits::unInches;
    double m_unitFactor = 1.0;
    bool m_printing = false;
    bool m_canvasUsed = false;
    std::vector<std::unique_ptr<QPicture>> m_pages;
    std::unique_ptr<QPainter> m_canvas;
    int m_dpiX = 300, m_dpiY = 300;
    int m_paperWidth = 0, m_paperHeight = 0;
    int m_offsetX = 0, m_offsetY = 0;
    int m_pageHeight = 0, m_pageWidth = 0;
};

// How a document is put on paper: margins in centimetres from the sheet's edge, whether table
// and cell backgrounds are printed (htPrintTableBackground), the page progress (page 0 before
// the first page, then each page laid out; setting the flag stops after that page) and the
// page header, called on each page when the recorder prints page numbers, with the canvas in
// document pixels from the top left of the printable area.
struct RPrintSettings {
    double PrintMarginLeft = 2.0;
    double PrintMarginRight = 2.0;
    double PrintMarginTop = 2.0;
    double PrintMarginBottom = 2.0;
    bool PrintTableBackground = true;
    std::function<void(int page, bool& stop)> OnPageProgress;
    std::function<void(QPainter& canvas, int pageNumber)> OnPrintHeader;
};

// The screen's pixels per inch: the size of a document pixel on paper at scale 1.
int ScreenPixelsPerInch();

// Lays the page out anew at the paper's width (the caller's layout of it is replaced) into the
// recorder, one picture per sheet, broken between lines; a page pixel becomes scale * printer
// dpi / screen ppi dots, and the header stays in the top margin at every zoom. PrintRange records
// only sheets first..last (from 1), laying out and skipping those before, then sends them to the
// system printer when there is one. Both return the number of sheets recorded.
int PrintPreview(TPageLayout& page, TMetaFilePrinter& recorder, double scale, const RPrintSettings& settings = {});
int PrintRange(TPageLayout& page, TMetaFilePrinter& recorder, int firstPage, int lastPage, double scale,
               const RPrintSettings& settings = {});
