#pragma once

// The print status window: runs a layout or a print job inside its own modal loop, shows which
// page is in hand and lets the reader stop the job after that page, by its button, by any key or
// by closing the window.

#include "print/printing.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPrinter;
class TPageLayout;
class QToolButton;
class TMetaFilePrinter;
struct RPrintSettings;

class TPrnStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrnStatusForm(QWidget* parent = nullptr);
    ~TPrnStatusForm() override;

    // Lays the document out into the recorder at the print zoom; true when the reader cancelled.
    bool FormatDocument(TPageLayout& document, TMetaFilePrinter& recorder, double printZoom,
                        RPrintSettings settings);
    // Prints the recorded pages fromPage..toPage (from 1) on the printer.
    TPrintResult PrintDocument(const TMetaFilePrinter& recorder, QPrinter& printer, int fromPage, int toPage);
    // Prints the recorded pages listed (from 1, in order) on the printer.
    TPrintResult PrintDocument(const TMetaFilePrinter& recorder, QPrinter& printer, const std::vector<int>& pages);

    // The page progress of a job: page 0 before the first page, then each page done.
    void ShowProgress(int page, bool& stop);
    bool Cancelled() const { return FCancelled; }
    // A job runs inside the window's modal loop.
    bool Running() const { return m_running; }

    QLabel* StatusLabel;
    QToolButton* SpeedButton1;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    // Shows the window modally with the job started by a message to itself, so the job begins
    // once the modal loop runs; true when the modal result is cancel.
    bool RunModal(std::function<void()> job);
    void CancelButtonClick();

    bool FCancelled = false;
    bool m_running = false;
    std::function<void()> m_job;
};
