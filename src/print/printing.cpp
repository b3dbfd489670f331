/*
 * Works out how large a picture may be on a sheet, and plays recorded pages through a QPainter
 * onto a QPrinter. FitPrintZoom measures with GetPrintableSize and may turn the recorder, so it
 * belongs before the pages are recorded for that orientation. After the dialog, ChosenPages turns
 * the printer's range into a page list, which PrintRecordedPages filters and draws in order. While
 * it prints, the printer's resolution and output name are changed, and every way out puts them
 * back. The dialog runner and the warning box are process-wide replaceable functions, where an
 * empty one means the Qt dialog.
 */
#include "printing.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/page_recorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageRanges>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

namespace {

// 2 cm in inches.
constexpr double kMarginInches = 0.7874015748031496;

// Built on the first call and empty until a runner is set, so RunPrintDialog falls through to the
// Qt dialog by default. The reference lets SetPrintDialogRunner swap the stored function in place.
TPrintDialogRunner& DialogRunner()
{
    static TPrintDialogRunner runner;
    return runner;
}

TWarningBox& WarningBox()
{
    static TWarningBox box;
    return box;
}

bool Landscape(const TMetaFilePrinter& recorder) { return recorder.PageOrientation() == TPageOrientation::poLandscape; }

// Qt's print dialog hands the page list typed in it to the spooler as well, under this property of
// the printer's engine (the job options, name and value in turn) and this option name.
constexpr auto kSpoolerOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
const QString kSpoolerPageRanges = QStringLiteral("page-ranges");

// A printout gets the mode of the file it replaces, else that of a file made in the ordinary way
// under the user's umask: the temporary file's 0600 would shut everyone else out of it.
std::filesystem::perms ModeForPrintout(const std::string& nativeTarget)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(nativeTarget, error);
    // A target that does not exist yet is not a regular file either, so it takes the umask road
    // below.
    if (!error && std::filesystem::is_regular_file(status)) return status.permissions() & std::filesystem::perms::all;
    // The umask can be read only by setting it, so it is zeroed and put back at once. It belongs
    // to the whole process, not to this thread. A mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<std::filesystem::perms>(0666 & ~mask);
}

// The recorded pages sent are already the chosen ones.
void DropSpoolerPageChoice(QPrinter& printer)
{
    QPrintEngine* engine = printer.printEngine();
    if (!engine) return;
    const QStringList options = engine->property(kSpoolerOptions).toStringList();
    const QStringList kept = WithoutSpoolerPageChoice(options);
    // Written back only when something was dropped, so an engine without such an option keeps its
    // property untouched.
    if (kept != options) engine->setProperty(kSpoolerOptions, kept);
}

} // namespace

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    // The sign is worked out apart and the division done on magnitudes, because adding half the
    // divisor rounds away from zero only for positive numbers. For -5 * 1 / 2 the magnitudes give
    // (5 + 1) / 2 = 3, and the result is -3.
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t a = product < 0 ? -product : product;
    // Widened before the minus, since the negated lowest int does not fit in an int.
    const std::int64_t b = denominator < 0 ? -std::int64_t(denominator) : denominator;
    const std::int64_t quotient = (a + b / 2) / b;
    return static_cast<int>(negative ? -quotient : quotient);
}

RPrintableSize GetPrintableSize(const TMetaFilePrinter& recorder, double scale)
{
    // The zoom is applied to the resolution, not to the sheet: at a smaller zoom a screen pixel
    // takes fewer dots, so more pixels fit. A scale that rounds this to 0 makes MulDiv answer -1
    // for the width.
    const int rx = static_cast<int>(std::lround(recorder.DpiX() * scale));
    const int ry = static_cast<int>(std::lround(recorder.DpiY() * scale));
    const int mx = static_cast<int>(rx * kMarginInches);
    const int my = static_cast<int>(ry * kMarginInches);
    // The strip the printer cannot reach on the far side; the offset is the same strip on the near
    // side. Held at 0 when page and offset together exceed the paper.
    const int gx = std::max(0, recorder.PaperWidth() - recorder.PageWidth() - recorder.OffsetX());
    const int gy = std::max(0, recorder.PaperHeight() - recorder.PageHeight() - recorder.OffsetY());
    const int ppi = ScreenPixelsPerInch();
    RPrintableSize size;
    // Each margin counts from the paper's edge, so the unreachable strip is taken off it first.
    // With 300 dpi, paper 2480, page 2400 and offset 40, mx is 236 and gx 40, leaving 2400 - 196 -
    // 196 = 2008 dots, or 643 pixels at 96 per inch. At scale 0.5 the same sheet gives 1436.
    size.Width = MulDiv(recorder.PageWidth() - (mx - gx) - (mx - recorder.OffsetX()), ppi, rx);
    size.Height = MulDiv(recorder.PageHeight() - (my - gy) - (my - recorder.OffsetY()), ppi, ry);
    return size;
}

double FitPrintZoom(TMetaFilePrinter& recorder, int width, int height)
{
    // A picture of no size has nothing to fit; a ratio over it would be negative or infinite.
    if (width <= 0 || height <= 0) return 1.0;
    double zoom = 1.0;
    // Both tests read zoom by reference and so follow its current value, while the two ratios
    // below are measured at zoom 1. The margins take fewer dots at a smaller zoom, so a ratio
    // below 1 leaves room to spare: 643 / 1286 gives 0.5, where 1436 pixels fit.
    const auto fitsWidth = [&] { return width <= GetPrintableSize(recorder, zoom).Width; };
    const auto fitsHeight = [&] { return height <= GetPrintableSize(recorder, zoom).Height; };
    const auto widthRatio = [&] { return double(GetPrintableSize(recorder, 1.0).Width) / width; };
    const auto heightRatio = [&] { return double(GetPrintableSize(recorder, 1.0).Height) / height; };
    if (width > height) {
        if (Landscape(recorder)) {
            if (!fitsWidth()) zoom = widthRatio();
        } else if (!fitsWidth()) {
            // The turn has to come before the ratio, which must be measured on the landscape
            // metrics. The ratio is not capped at 1 here, so a picture too wide for portrait but
            // narrower than the landscape area is enlarged.
            recorder.SetPageOrientation(TPageOrientation::poLandscape);
            zoom = widthRatio();
        }
        // Tested at the zoom the width step left, so a picture already shrunk enough for its
        // height keeps that zoom.
        if (!fitsHeight()) zoom = heightRatio();
        return zoom;
    }
    if (fitsHeight()) return zoom;
    recorder.SetPageOrientation(TPageOrientation::poPortrait);
    // Asked again because the turn to portrait may have changed the printable height; zoom is
    // still 1 at this point.
    if (!fitsHeight()) zoom = heightRatio();
    if (!fitsWidth()) zoom = widthRatio();
    return zoom;
}

TPrintResult PrintRecordedPages(const TMetaFilePrinter& recorder, QPrinter& printer, int firstPage, int lastPage,
                                const TPrintProgress& progress)
{
    // The range is clipped to the recorded pages. A range lying outside them, or one with its ends
    // reversed, gives an empty list, which the other overload reports as prFailed.
    std::vector<int> pages;
    for (int page = std::max(1, firstPage); page <= std::min(lastPage, recorder.PageCount()); ++page)
        pages.push_back(page);
    return PrintRecordedPages(recorder, printer, pages, progress);
}

TPrintResult PrintRecordedPages(const TMetaFilePrinter& recorder, QPrinter& printer, const std::vector<int>& listed,
                                const TPrintProgress& progress)
{
    // Numbers outside the recording are dropped, while the order and any repeats in the list are
    // kept.
    std::vector<int> pages;
    for (int page : listed)
        if (page >= 1 && page <= recorder.PageCount()) pages.push_back(page);
    // Leaves before the printer is touched, so there is nothing to restore yet.
    if (pages.empty()) return TPrintResult::prFailed;
    DropSpoolerPageChoice(printer);

    // A recorded page plays its texts at the resolution of the device it is played on, as it was
    // recorded for the screen; the printer takes that resolution while it prints, which costs a
    // vector printout nothing.
    const int ownResolution = printer.resolution();
    printer.setResolution(ScreenPixelsPerInch());
    const QString target = printer.outputFileName();
    QString temporary;
    if (!target.isEmpty()) {
        const QFileInfo info(target);
        const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
        // Made in the target's own directory so that the final rename stays within one file
        // system. QPrinter switches to PDF output for a name ending in .pdf, so that suffix is
        // added when the format is PDF already.
        QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                            QStringLiteral(".XXXXXX") + (pdf ? QStringLiteral(".pdf") : QString()));
        // The file object ends with this block but the printer still needs the file under its
        // name; from here finish renames or removes it.
        file.setAutoRemove(false);
        if (!file.open()) {
            // The finish function does not exist yet at this point, so the resolution is put back
            // by hand.
            printer.setResolution(ownResolution);
            return TPrintResult::prFailed;
        }
        temporary = file.fileName();
        file.close();
        printer.setOutputFileName(temporary);
    }
    // Every return below goes through this, and any new one must too, or the printer keeps the
    // screen resolution and the temporary name. The painter has to have ended first on success, so
    // that the file is complete when it is renamed.
    const auto finish = [&](TPrintResult result) {
        printer.setResolution(ownResolution);
        if (!temporary.isEmpty()) {
            printer.setOutputFileName(target);
            if (result == TPrintResult::prDone) {
                const std::string from = QFile::encodeName(temporary).toStdString();
                const std::string to = QFile::encodeName(target).toStdString();
                std::error_code error;
                // A mode that cannot be set leaves the printout private, which loses nothing.
                std::filesystem::permissions(from, ModeForPrintout(to), error);
                error.clear();
                std::filesystem::rename(from, to, error);
                if (error) result = TPrintResult::prFailed;
            }
            // A failed rename has turned the result into prFailed above, so its temporary file is
            // removed here as well.
            if (result != TPrintResult::prDone) QFile::remove(temporary);
        }
        return result;
    };

    // Each recorded dot goes where it lies on the sheet; a smaller sheet takes the page shrunk.
    const double recordedWidth = double(recorder.PaperWidth()) / recorder.DpiX();
    const double recordedHeight = double(recorder.PaperHeight()) / recorder.DpiY();
    // Both sheets are compared in inches, and the page is never enlarged. A4 (8.27 x 11.69) on
    // Letter (8.5 x 11) gives min(1, 1.03, 0.94) = 0.94.
    const QRectF paper = printer.paperRect(QPrinter::Inch);
    double fit = 1.0;
    if (recordedWidth > 0 && recordedHeight > 0 && paper.width() > 0 && paper.height() > 0)
        fit = std::min({1.0, paper.width() / recordedWidth, paper.height() / recordedHeight});
    // The painter's origin is the corner of the printable area; moving back by this distance puts
    // it on the corner of the sheet.
    const QPointF printable = printer.pageRect(QPrinter::DevicePixel).topLeft() -
                              printer.paperRect(QPrinter::DevicePixel).topLeft();
    const double resolution = printer.resolution();

    QPainter painter;
    if (!painter.begin(&printer)) return finish(TPrintResult::prFailed);
    bool stop = false;
    if (progress) progress(0, stop);
    for (std::size_t at = 0; at < pages.size() && !stop; ++at) {
        const int page = pages[at];
        // Beginning the painter has already opened the first page, so a new one is asked for only
        // between pages.
        if (at > 0 && !printer.newPage()) {
            painter.end();
            return finish(TPrintResult::prFailed);
        }
        painter.save();
        painter.translate(-printable);
        // Turns recorded dots into printer dots: 300 dpi played at 96 gives 0.32 for each. The
        // recorder's offset is in recorded dots, so it has to be applied after this scale.
        painter.scale(fit * resolution / recorder.DpiX(), fit * resolution / recorder.DpiY());
        painter.translate(recorder.OffsetX(), recorder.OffsetY());
        painter.drawPicture(0, 0, *recorder.PageMetafile(page - 1));
        painter.restore();
        // Lets waiting window events run between pages, so a cancel pressed by the reader can be
        // seen before the next page.
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (progress) progress(page, stop);
    }
    if (stop) {
        // A job bound for a file needs no abort, as finish throws its temporary file away.
        if (temporary.isEmpty()) printer.abort();
        painter.end();
        return finish(TPrintResult::prCancelled);
    }
    return finish(painter.end() ? TPrintResult::prDone : TPrintResult::prFailed);
}

TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner)
{
    // Returns the runner that was in place, so a caller can put it back afterwards.
    return std::exchange(DialogRunner(), std::move(runner));
}

bool RunPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    if (DialogRunner()) return DialogRunner()(printer, pageCount, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, pageCount));
    dialog.setFromTo(1, std::max(1, pageCount));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile);
    return dialog.exec() == QDialog::Accepted;
}

std::vector<int> PagesToPrint(bool pageRange, const QPageRanges& ranges, int pageCount)
{
    std::vector<int> pages;
    if (!pageRange || ranges.isEmpty()) {
        for (int page = 1; page <= pageCount; ++page) pages.push_back(page);
        return pages;
    }
    // One entry more than there are pages, so a page number is its own index and entry 0 stays
    // unused. With 4 pages, "5,1-3" marks 1, 2 and 3; the 5 is clipped away, and the walk below
    // gives ascending order.
    std::vector<bool> listed(static_cast<std::size_t>(std::max(0, pageCount)) + 1, false);
    for (const QPageRanges::Range& range : ranges.toRangeList())
        for (int page = std::max(1, range.from); page <= std::min(range.to, pageCount); ++page) listed[page] = true;
    for (int page = 1; page <= pageCount; ++page)
        if (listed[page]) pages.push_back(page);
    return pages;
}

std::vector<int> ChosenPages(const QPrinter& printer, int pageCount)
{
    return PagesToPrint(printer.printRange() == QPrinter::PageRange, printer.pageRanges(), pageCount);
}

QStringList WithoutSpoolerPageChoice(const QStringList& options)
{
    QStringList kept;
    // Steps by pairs and tests names only, so a value that happens to read "page-ranges" stays.
    // {"media", "a4", "page-ranges", "2-3"} becomes {"media", "a4"}, and a last name without a
    // value is kept.
    for (qsizetype at = 0; at < options.size(); at += 2) {
        if (options[at] == kSpoolerPageRanges) continue;
        kept << options[at];
        if (at + 1 < options.size()) kept << options[at + 1];
    }
    return kept;
}

TWarningBox SetWarningBox(TWarningBox box) { return std::exchange(WarningBox(), std::move(box)); }

void ShowWarning(QWidget* parent, const std::string& text)
{
    // A box that was set gets the text as it came, before any conversion to QString.
    if (WarningBox()) {
        WarningBox()(parent, text);
        return;
    }
    QMessageBox::warning(parent, ToQString("Предупреждение"_w), ToQString(text), QMessageBox::Ok);
}
