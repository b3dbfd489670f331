#pragma once

// The arithmetic of putting a picture on one sheet, and the road of recorded pages to a printer
// or a PDF file, with the print dialog and the warning box a test can put its own in place of.

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QPageRanges;
class QPrinter;
class QWidget;
class TMetaFilePrinter;

// Multiplies with a 64-bit intermediate and divides with rounding (halves away from zero);
// -1 when the divisor is 0.
int MulDiv(int number, int numerator, int denominator);

struct RPrintableSize {
    int Width = 0;
    int Height = 0;
};

// The part of a sheet a document can fill at a print zoom, in screen pixels: the printable area
// less margins of 2 cm at the zoomed resolution. Reads the recorder's current metrics.
RPrintableSize GetPrintableSize(const TMetaFilePrinter& recorder, double scale);

// The print zoom at which a picture of width x height screen pixels fits one sheet; may turn the
// recorder to landscape (a wide picture) or portrait (a tall one). A size of 0 or less leaves the
// recorder alone and gives 1.
double FitPrintZoom(TMetaFilePrinter& recorder, int width, int height);

enum class TPrintResult { prDone, prCancelled, prFailed };

// Called before the first page with 0 and after each page with its number; setting stop ends the
// job after the page in hand.
using TPrintProgress = std::function<void(int page, bool& stop)>;

// Plays the recorded pages listed (from 1, in order) onto the printer at its own resolution, each
// where it lies on the sheet; the printer's spooler is kept from picking pages of its own out of
// them. Output to a file goes to a temporary file beside it that is renamed into place once
// complete, so a cancelled or failed job leaves the earlier file alone. No recorded page among
// them fails.
TPrintResult PrintRecordedPages(const TMetaFilePrinter& recorder, QPrinter& printer, const std::vector<int>& pages,
                                const TPrintProgress& progress);
// The pages firstPage..lastPage.
TPrintResult PrintRecordedPages(const TMetaFilePrinter& recorder, QPrinter& printer, int firstPage, int lastPage,
                                const TPrintProgress& progress);

// The print dialog over the printer: pages 1..pageCount, a range of them, or a PDF file; the
// choice is left in the printer's print range, from and to pages and output file. True when the
// reader confirms. An empty runner puts the system's dialog back.
using TPrintDialogRunner = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner);
bool RunPrintDialog(QPrinter& printer, int pageCount, QWidget* parent);
// The pages a print range names, within 1..pageCount, each once and in order: every page unless
// a range of pages is chosen, then the pages its list names ("2,5", "1-3,7").
std::vector<int> PagesToPrint(bool pageRange, const QPageRanges& ranges, int pageCount);
// The pages the printer's range names once the dialog is confirmed.
std::vector<int> ChosenPages(const QPrinter& printer, int pageCount);
// The spooler's job options (name, value, name, value, ...) less its own choice of pages, which
// would pick pages out of those already chosen.
QStringList WithoutSpoolerPageChoice(const QStringList& options);

// A warning box with an OK button (the text Windows-1251). An empty box puts the system's back.
using TWarningBox = std::function<void(QWidget* parent, const std::string& text)>;
TWarningBox SetWarningBox(TWarningBox box);
void ShowWarning(QWidget* parent, const std::string& text);
