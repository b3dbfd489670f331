/*
 * Runs a layout or a print job on the calling thread while a modal window shows its progress. A
 * public call wraps the work in a function, RunModal posts a start message and enters the modal
 * loop, and event() runs the work from there and then closes the window. The button, any key and
 * closing the window all just raise FCancelled, which ShowProgress passes on to the job at its
 * next report. Nothing here lowers that flag again, so each job needs a fresh form.
 */
#include "print_status_form.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/page_recorder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The message that starts the job; posted before the modal loop runs.
const QEvent::Type kStartJob = static_cast<QEvent::Type>(QEvent::User + 22);

} // namespace

TPrnStatusForm::TPrnStatusForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ToQString("Форматирование текста"_w));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif")));
    setFixedSize(248, 88);

    StatusLabel = new QLabel(QStringLiteral("Status"), this);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setFixedWidth(222);
    StatusLabel->setFont(QFont(QStringLiteral("Tahoma")));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(ToQString("Отмена"_w));
    SpeedButton1->setAutoRaise(true);
    // Without focus the button takes no key presses, so they reach keyPressEvent of the window.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { CancelButtonClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel, 0, Qt::AlignHCenter);
    layout->addWidget(SpeedButton1, 0, Qt::AlignHCenter);
}

TPrnStatusForm::~TPrnStatusForm() = default;

bool TPrnStatusForm::RunModal(std::function<void()> job)
{
    m_job = std::move(job);
    QCoreApplication::postEvent(this, new QEvent(kStartJob));
    const bool cancelled = exec() != QDialog::Accepted;
    // The job refers to the caller's local variables, so it must not outlive this call.
    m_job = nullptr;
    return cancelled;
}

bool TPrnStatusForm::event(QEvent* event)
{
    if (event->type() != kStartJob) return QDialog::event(event);
    // m_running keeps a second start message from entering the job while it is still running.
    if (m_job && !m_running) {
        m_running = true;
        bool failed = false;
        try {
            m_job();
        } catch (...) {
            // A job that fails ends as a cancelled one; its caller reports what it must.
            failed = true;
        }
        m_running = false;
        // done() is called directly because reject() is overridden here to raise the flag only and
        // would leave the modal loop running.
        done(FCancelled || failed ? QDialog::Rejected : QDialog::Accepted);
    }
    return true;
}

bool TPrnStatusForm::FormatDocument(TPageLayout& document, TMetaFilePrinter& recorder, double printZoom,
                                    RPrintSettings settings)
{
    // The handler lives in this call's copy of the settings, so it is gone however the job ends.
    settings.OnPageProgress = [this](int page, bool& stop) { ShowProgress(page, stop); };
    // Capturing by reference works because RunModal returns only after the modal loop has ended.
    return RunModal([&] { PrintPreview(document, recorder, printZoom, settings); });
}

// Cuts the range to the recorded pages: 0 to 99 over 5 pages prints 1 to 5, and a range that
// starts after its end gives an empty list.
TPrintResult TPrnStatusForm::PrintDocument(const TMetaFilePrinter& recorder, QPrinter& printer, int fromPage,
                                           int toPage)
{
    std::vector<int> pages;
    for (int page = std::max(1, fromPage); page <= std::min(toPage, recorder.PageCount()); ++page)
        pages.push_back(page);
    return PrintDocument(recorder, printer, pages);
}

TPrintResult TPrnStatusForm::PrintDocument(const TMetaFilePrinter& recorder, QPrinter& printer,
                                           const std::vector<int>& pages)
{
    // Stays in place if the job throws, so an exception is reported as a failure.
    TPrintResult result = TPrintResult::prFailed;
    RunModal([&] {
        result = PrintRecordedPages(recorder, printer, pages,
                                    [this](int page, bool& stop) { ShowProgress(page, stop); });
    });
    // A cancel that comes too late for the job to notice still counts as one; a failure remains a
    // failure.
    if (result == TPrintResult::prDone && FCancelled) result = TPrintResult::prCancelled;
    return result;
}

void TPrnStatusForm::ShowProgress(int page, bool& stop)
{
    if (FCancelled) {
        stop = true;
        return;
    }
    StatusLabel->setText(page == 0 ? ToQString("Форматирование ..."_w)
                                   : ToQString("Номер страницы "_w) + QString::number(page));
    // Paints at once, since the job holds the thread and an ordinary update would wait for the
    // event loop.
    repaint();
}

void TPrnStatusForm::CancelButtonClick() { FCancelled = true; }

// The base class is not called, so Enter and Escape lose their usual dialog meaning and cancel
// like any other key.
void TPrnStatusForm::keyPressEvent(QKeyEvent* event)
{
    FCancelled = true;
    event->accept();
}

void TPrnStatusForm::closeEvent(QCloseEvent* event)
{
    // The window ends only with its job: closing it asks the job to stop after the page in hand.
    FCancelled = true;
    event->ignore();
}

// The base version would end the modal loop while the job is still on the stack.
void TPrnStatusForm::reject() { FCancelled = true; }
