#pragma once

// The pieces the print tests share: a viewer with a document of known sheets, a recorder over a
// PDF printer of its own in place of the system's, the print dialog and warning box replaced, and
// the PDF read back with poppler's tools.

#include "platform/html/html_viewer.h"
#include "platform/html/page_layout.h"
#include "platform/html/page_recorder.h"
#include "print/preview_form.h"
#include "print/printing.h"

#include "common/scoped_hook.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// The text that marks section n (from 1) of a sectioned document: one sheet per section.
std::string SectionMark(int section);
// A document of that many sections, each starting a new sheet.
std::string SectionedHtml(int sections);

// The printer, dialog and warning box of the tests; everything is put back when it ends.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The viewer holds this document (Windows-1251 HTML).
    void Load(const std::string& html);
    // The viewer's document laid out anew for paper, as the preview lays it out.
    TPageLayout& PrintLayout();
    // The print dialog of the next print: the pages to print (0, 0: all) and the file it writes;
    // false makes the reader cancel it.
    void ChoosePdf(const std::string& nativeFile, int from = 0, int to = 0, bool confirm = true);
    // The same with a list of pages typed in the dialog ("2,5"), handed to the spooler too, as
    // Qt's dialog does.
    void ChoosePdfPages(const std::string& nativeFile, const std::string& pages);

    THTMLViewer Viewer;
    // The texts of the warning boxes shown, Windows-1251.
    std::vector<std::string> Warnings;
    // How many print dialogs were shown.
    int Dialogs = 0;
    // The printer is installed (the recorder prints to PDF); false: none is.
    bool Installed = true;
    // The recorder cannot reach its printer.
    bool Unreachable = false;

private:
    std::unique_ptr<TPageLayout> m_printLayout;
    QString m_pdf;
    int m_from = 0;
    int m_to = 0;
    QString m_pages;
    bool m_confirm = true;
    std::optional<TScopedHook<RPrinterSource>> m_printerSource;
    std::optional<TScopedHook<TWarningBox>> m_warningBox;
    std::optional<TScopedHook<TPrintDialogRunner>> m_printDialog;
};

// Qt's printer engine property that holds the spooler's job options, name and value in turn.
constexpr int kSpoolerOptionsKey = 0xfe00;

// The number of pages of a PDF file (pdfinfo), -1 when unreadable.
int PdfPageCount(const std::string& nativeFile);
// The text of one page (from 1) of a PDF file (pdftotext), UTF-8.
std::string PdfPageText(const std::string& nativeFile, int page);
// The files of a folder, by name.
std::vector<std::string> FolderFiles(const std::string& nativeFolder);
// Calls action once on the next print status window shown, before its job runs.
void OnNextStatusWindow(std::function<void(QWidget& status)> action);
