#include "print_fixture.h"

#include "data/text.h"
#include "print/preview_form.h"
#include "print/print_status_form.h"
#include "print/printing.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>

#include <functional>
#include <utility>

// The number ends the mark, so mark 1 is also found inside mark 10. Searching by mark is
// unambiguous up to nine sections.
std::string SectionMark(int section) { return "Раздел номер "_w + std::to_string(section); }

std::string SectionedHtml(int sections)
{
    std::string html = "<html><body>";
    for (int section = 1; section <= sections; ++section) {
        // The first section has no page break before it, so n sections give n sheets without an
        // empty one in front.
        html += section == 1 ? "<p>" : "<p style=\"page-break-before: always\">";
        html += SectionMark(section) + "</p><p>" + "Текст раздела."_w + "</p>";
    }
    return html + "</body></html>";
}

void PrintTest::SetUp()
{
    RPrinterSource source{[this] { return Installed; },
                          [this] {
                              return std::make_unique<TMetaFilePrinter>(Unreachable ? TPrinterChoice::pcFallbackOnly
                                                                                    : TPrinterChoice::pcPdfFile);
                          }};
    m_printerSource.emplace(SetPrinterSource, std::move(source));
    m_warningBox.emplace(SetWarningBox, [this](QWidget*, const std::string& text) { Warnings.push_back(text); });
    m_printDialog.emplace(SetPrintDialogRunner, [this](QPrinter& printer, int, QWidget*) {
        ++Dialogs;
        // A cancelled dialog is still counted, but leaves the printer untouched.
        if (!m_confirm) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf);
        // A typed list wins over from and to. It goes to both Qt's page ranges and the engine
        // property, so the print code meets the choice in two places.
        if (!m_pages.isEmpty()) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setPageRanges(QPageRanges::fromString(m_pages));
            printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(kSpoolerOptionsKey),
                                               QStringList{QStringLiteral("page-ranges"), m_pages});
        } else if (m_from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(m_from, m_to);
        } else {
            printer.setPrintRange(QPrinter::AllPages);
        }
        return true;
    });
}

void PrintTest::Load(const std::string& html) { Viewer.LoadFromString(html); }

TPageLayout& PrintTest::PrintLayout()
{
    // Each call replaces the layout held by the fixture, so a reference from an earlier call
    // dangles.
    m_printLayout = Viewer.LayoutForPrint();
    return *m_printLayout;
}

void PrintTest::ChoosePdf(const std::string& nativeFile, int from, int to, bool confirm)
{
    m_pdf = QString::fromStdString(nativeFile);
    m_from = from;
    m_to = to;
    m_pages.clear();
    m_confirm = confirm;
}

void PrintTest::ChoosePdfPages(const std::string& nativeFile, const std::string& pages)
{
    // Must come before the list is set, because ChoosePdf clears m_pages.
    ChoosePdf(nativeFile);
    m_pages = QString::fromStdString(pages);
}

namespace {

std::string Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that is not installed, takes over 30 seconds or exits with an error gives an empty
    // string, which PdfPageCount turns into -1.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput().toStdString();
}

// Watches the windows shown for the first print status window.
class TStatusWatcher : public QObject {
public:
    explicit TStatusWatcher(std::function<void(QWidget&)> action) : m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_action) {
            if (auto* status = qobject_cast<TPrnStatusForm*>(watched)) {
                // The action is taken out and the filter removed before the call, so a status
                // window shown by the action itself cannot start it again.
                auto action = std::move(m_action);
                m_action = nullptr;
                qApp->removeEventFilter(this);
                action(*status);
                // Deletion waits for the event loop, as this object is still inside its own
                // eventFilter.
                deleteLater();
            }
        }
        return false;
    }

private:
    std::function<void(QWidget&)> m_action;
};

} // namespace

int PdfPageCount(const std::string& nativeFile)
{
    const std::string info = Run(QStringLiteral("pdfinfo"), {QString::fromStdString(nativeFile)});
    const auto at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    // Skips the six characters of "Pages:"; stoi passes over the blanks that follow.
    return std::stoi(info.substr(at + 6));
}

std::string PdfPageText(const std::string& nativeFile, int page)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             QString::fromStdString(nativeFile), QStringLiteral("-")});
}

std::vector<std::string> FolderFiles(const std::string& nativeFolder)
{
    std::vector<std::string> names;
    // Hidden files are included so that a temporary file left by a print job shows up in the
    // comparison.
    for (const QString& name : QDir(QString::fromStdString(nativeFolder))
                                   .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// The watcher owns itself: it stays installed until a status window appears, then deletes itself.
void OnNextStatusWindow(std::function<void(QWidget& status)> action) { new TStatusWatcher(std::move(action)); }
