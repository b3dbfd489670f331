// The preview window's life and its printer: where the printer comes from, the first layout at the
// fitting print zoom, the window's keys and events, and printing the chosen sheets.

#include "preview_form.h"

#include "components/components.h"
#include "components/main_window.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "platform/instance_bus.h"
#include "print/print_status_form.h"
#include "print/printing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

// One source for the whole program, made at first use. A member left empty means that the system's
// own printers are asked; PrinterInstalled and MakeRecorder test their members separately, so a
// source may fill in just one.
RPrinterSource& Source()
{
    static RPrinterSource source;
    return source;
}

// A PDF file is a printer wherever Qt can write one, so most desktops without a printer still
// reach the preview and its file.
bool PdfPrinterAvailable()
{
    // A probe: it is set up, asked whether it is valid and dropped, and nothing is printed.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    return printer.isValid();
}

// A source's own answer is final; the system printer and the PDF fallback are looked at when it
// gives none.
bool PrinterInstalled()
{
    if (Source().Installed) return Source().Installed();
    return TMetaFilePrinter::SystemPrinterAvailable() || PdfPrinterAvailable();
}

std::unique_ptr<TMetaFilePrinter> MakeRecorder()
{
    if (Source().MakeRecorder) return Source().MakeRecorder();
    return std::make_unique<TMetaFilePrinter>(TMetaFilePrinter::SystemPrinterAvailable() ? TPrinterChoice::pcSystemIfAny
                                                                                         : TPrinterChoice::pcPdfFile);
}

} // namespace

// Hands back the source used until now, so that the caller can put it back later.
RPrinterSource SetPrinterSource(RPrinterSource source) { return std::exchange(Source(), std::move(source)); }

// The height comes before the width. When failed comes back true the window is only partly set up
// and must not be shown; RunPrintPreview returns at that point.
TPreviewForm::TPreviewForm(QWidget* owner, int contentHeight, int contentWidth, bool fit, bool& failed,
                           THTMLViewer& viewer, IMainWindow* window)
    : QDialog(owner), FViewer(&viewer), m_window(window)
{
    failed = false;
    BuildControls();

    // The separate wiring-diagram viewer steps aside while a page is printed.
    TWindowHandle diagram = 0;
    if (FindWindowByTitle("Электросхема"_w, diagram)) {
        // The window is registered just when a diagram window was found. A nonzero m_handle later
        // tells the destructor to unregister it.
        m_handle = RegisterWindow(this, nullptr);
        PostUserMessage(diagram, kWmUser + 666, m_handle, 0);
    }

    ZoomBox->setCurrentIndex(0);
    SelectTool(ZoomCursorBut, false);
    m_printBackground = PrintBackground->isChecked();

    bool ready = false;
    // An exception while making the recorder counts as having none: the preview fails without a
    // message.
    try {
        FPrinter = MakeRecorder();
    } catch (...) {
        FPrinter.reset();
    }
    // The order matters: the recorder must exist before it is used, and a missing printer is
    // reported before an unreachable one. Only the last branch lets the layout go ahead.
    if (!FPrinter) {
        failed = true;
    } else if (!PrinterInstalled()) {
        ShowPrinterMessage(2, "Не найдено установленных принтеров!"_w);
        FPrinter->SetPageOrientation(TPageOrientation::poPortrait);
    } else if (!FPrinter->RefreshMetrics()) {
        ShowPrinterMessage(3, "Принтер, установленный по умолчанию, сейчас не доступен!"_w);
        FPrinter->SetPageOrientation(TPageOrientation::poPortrait);
    } else {
        ready = true;
    }

    // Only a picture of some size is fitted; a size of 0 or less leaves the zoom at 1.
    const bool fitPicture = fit && contentHeight > 0 && contentWidth > 0;
    if (ready) {
        FStartPrintZoom = 1.0f;
        // Capped at 1, so a picture is shrunk to fit but not enlarged.
        if (fitPicture) FStartPrintZoom = static_cast<float>(std::min(1.0, FitPrintZoom(*FPrinter, contentWidth, contentHeight)));
        FPrintZoom = FStartPrintZoom;
        failed = Reformat(true);
        if (fitPicture && !failed) {
            // The computed zoom can still spill onto a second page, so it goes down in steps of
            // 0.005, for example from 0.8 to 0.795, until one page is enough or it reaches about
            // 0.05. That floor ends the loop. The starting zoom goes down with it, so
            // RestoreStartPrintZoomButClick returns to the fitted value.
            while (PageCount() >= 2 && FPrintZoom > 0.05f) {
                FStartPrintZoom -= 0.005f;
                FPrintZoom = FStartPrintZoom;
                Reformat(false);
            }
        }
    } else {
        failed = true;
    }
    if (failed) {
        SetScreenCursor(crPreviewDefault);
        return;
    }
    SetHintsAndCaptions();
    setWindowIcon(QApplication::windowIcon());
    // The recorder may start in landscape, so the button takes its first state from it.
    PageOrientationBut->defaultAction()->setChecked(FPrinter->PageOrientation() == TPageOrientation::poLandscape);
    setMinimumSize(250, 300);
}

TPreviewForm::~TPreviewForm()
{
    // Needed when the window is destroyed while shown: by the time the base class hides it, this
    // class's hideEvent is no longer called.
    if (m_keysWatched) qApp->removeEventFilter(this);
    SetScreenCursor(crPreviewDefault);
    if (m_handle) UnregisterWindow(this);
}

// Returns true for a key it has used. eventFilter passes that on, so the focused control does not
// see the key: the arrows scroll the sheet even when the zoom box has the focus.
bool TPreviewForm::FormKeyDown(QKeyEvent* event)
{
    const int count = PageCount();
    auto step = [](QScrollBar* bar, int by) {
        // A hidden bar means there is nothing to scroll that way; the bar itself keeps the value
        // within its range.
        if (bar->isVisible()) bar->setValue(bar->value() + by);
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        if (FCurPage >= 1) SetCurrentPage(FCurPage - 1);
        UpdatePageButtons();
        return true;
    case Qt::Key_PageDown:
        if (FCurPage < count - 1) SetCurrentPage(FCurPage + 1);
        UpdatePageButtons();
        return true;
    case Qt::Key_End:
        SetCurrentPage(ClampPage(count - 1));
        UpdatePageButtons();
        return true;
    case Qt::Key_Home:
        SetCurrentPage(0);
        UpdatePageButtons();
        return true;
    case Qt::Key_Left:
        step(ScrollBox->horizontalScrollBar(), -10);
        return true;
    case Qt::Key_Right:
        step(ScrollBox->horizontalScrollBar(), 10);
        return true;
    case Qt::Key_Up:
        step(ScrollBox->verticalScrollBar(), -10);
        return true;
    case Qt::Key_Down:
        step(ScrollBox->verticalScrollBar(), 10);
        return true;
    case Qt::Key_F1:
        HelpButClick();
        return true;
    case Qt::Key_P:
        // P without Ctrl goes on to the controls.
        if (event->modifiers() & Qt::ControlModifier) {
            PrintButClick();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Gets events by two ways: from the controls that BuildControls put it on, and from the whole
// application while the window is shown. That is why the widget's window is checked before keys
// and hints are handled.
bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the window before its controls.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && isVisible() &&
        (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == this))
        return FormKeyDown(static_cast<QKeyEvent*>(event));
    if (watched == PB1 || watched == PB2) {
        auto* box = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Paint: {
            // A painter may be opened on the box here because its paint event is being delivered;
            // returning true then keeps the box from painting itself.
            QPainter painter(box);
            PaintSheetBox(box, painter);
            return true;
        }
        case QEvent::MouseButtonPress:
            SheetMouseDown(box, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            SheetMouseMove(box, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            SheetMouseUp(box, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::Enter:
            // Enter and Leave return false, so the box still handles them itself.
            ShowHintText(box->statusTip());
            return false;
        case QEvent::Leave:
            ShowHintText({});
            return false;
        default:
            return false;
        }
    }
    // The sheets follow the room the scroll box has, whatever changed it.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) FormResize();
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Enter) {
            if (widget != ZoomBox) SetScreenCursor(crPreviewDefault);
            if (!widget->statusTip().isEmpty()) ShowHintText(widget->statusTip());
        } else if (event->type() == QEvent::Leave && !widget->statusTip().isEmpty()) {
            ShowHintText({});
        } else if (event->type() == QEvent::MouseButtonPress) {
            if (widget == ZoomBox) SetScreenCursor(crPreviewDefault);
            // A click on the area around the sheets takes the focus away from the control that has
            // it.
            if (widget == ContainPanel)
                if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for example when it is restored after being minimized;
    // the flag keeps the filter paired with its removal in hideEvent.
    if (!m_keysWatched) {
        qApp->installEventFilter(this);
        m_keysWatched = true;
    }
    SetCurrentPage(0);
    ShowHintText({});
    UpdatePageButtons();
    setWindowState(windowState() | Qt::WindowMaximized);
    FormResize();
}

void TPreviewForm::hideEvent(QHideEvent* event)
{
    if (m_keysWatched) {
        qApp->removeEventFilter(this);
        m_keysWatched = false;
    }
    QDialog::hideEvent(event);
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Accepting, rejecting and closing a visible dialog all come through here.
void TPreviewForm::done(int result)
{
    // The tools' cursor is the application's; it must not outlive the window.
    FDragging = false;
    SetScreenCursor(crPreviewDefault);
    QDialog::done(result);
}

void TPreviewForm::PrintButClick()
{
    // Asked again at each print, since the printer may have gone away after the preview was
    // opened.
    QPrinter* printer = FPrinter ? FPrinter->RefreshMetrics() : nullptr;
    const std::string unavailable = "Принтер не доступен!"_w;
    if (!printer) {
        ShowWarning(this, unavailable);
        return;
    }
    try {
        const int count = PageCount();
        TPrnStatusForm status(this);
        // Cancelling the dialog ends here without a message. The dialog comes before ChosenPages
        // because that takes its pages from the printer the dialog has set up.
        if (!RunPrintDialog(*printer, count, this)) return;
        if (status.PrintDocument(*FPrinter, *printer, ChosenPages(*printer, count)) == TPrintResult::prFailed)
            ShowWarning(this, unavailable);
    } catch (...) {
        ShowWarning(this, unavailable);
    }
}

// The number selects the message in the main window's dialog component; the text is used when
// there is none. The warning belongs to the parent, because this window is not yet shown while the
// constructor runs.
void TPreviewForm::ShowPrinterMessage(int number, const std::string& text)
{
    ISkinnedDialog* dialog = m_window ? m_window->WindowComponents().Dialog.get() : nullptr;
    if (dialog)
        dialog->ShowDialog(number, {});
    else
        ShowWarning(parentWidget(), text);
}

bool RunPrintPreview(IMainWindow* window, THTMLViewer& viewer, bool picture, int width, int height)
{
    THTMLViewer* view = viewer.ActiveViewer() ? viewer.ActiveViewer() : &viewer;
    QWidget* owner = window ? window->WindowWidget() : QApplication::activeWindow();
    bool failed = false;
    // The constructor takes the height first, so the two sizes change places here.
    TPreviewForm preview(owner, height, width, picture, failed, *view, window);
    if (failed) return false;
    preview.exec();
    // True means that the preview was shown, not that anything was printed.
    return true;
}
