// The sheets of the print preview: the document laid out onto them, the page on view, their size
// at the view zoom and their painting, and the cursors and tools the pointer uses on them.

#include "preview_form.h"

#include "platform/html/html_viewer.h"
#include "platform/html/page_layout.h"
#include "print/preview_text.h"
#include "print/print_status_form.h"
#include "viewer/html_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

using preview::Text;

namespace {

// Draws the lens twice so it shows on any background: a white outline 4 pixels wide below, then a
// thinner black one over it. A sign of 0 leaves the lens empty, a negative one adds the horizontal
// bar, and a positive one adds both bars, making a plus. The hot spot is the lens centre at (11,
// 11), so a click lands on what the reader sees in the middle of the glass.
QCursor ZoomCursor(int sign)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(11, 11), 8, 8);
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(11, 11), 8, 8);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    if (sign != 0) p.drawLine(QPointF(7, 11), QPointF(15, 11));
    if (sign > 0) p.drawLine(QPointF(11, 7), QPointF(11, 15));
    return QCursor(pixmap, 11, 11);
}

// " Масштаб ...: 1 234%": whole numbers with the thousands grouped.
QString ZoomText(const char* label, double zoom)
{
    // The factor becomes a rounded percentage, so 0.333 reads 33% and 12.5 reads 1 250%.
    return Text(label) + QLocale(QLocale::Russian).toString(qRound64(zoom * 100)) + QStringLiteral("%");
}

} // namespace

QCursor PreviewCursor(int number)
{
    switch (number) {
    case crZoom:
        return ZoomCursor(0);
    case crZoomIn:
        return ZoomCursor(1);
    case crZoomOut:
        return ZoomCursor(-1);
    case crHandOpened:
        return QCursor(Qt::OpenHandCursor);
    case crHandClosed:
        return QCursor(Qt::ClosedHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

int TPreviewForm::PageCount() const { return FPrinter ? FPrinter->PageCount() : 0; }

QString TPreviewForm::PanelText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

// The fallback of 96 keeps the result above zero, since FormResize divides by it.
double TPreviewForm::Ppi() const { return logicalDpiY() > 0 ? logicalDpiY() : 96; }

// The lower bound is applied last: with no pages the inner minimum gives -1 and the result is
// still 0. With 5 pages, index 7 gives 4.
int TPreviewForm::ClampPage(int index) const { return std::max(0, std::min(index, PageCount() - 1)); }

// Stores the index as it comes, so a caller has to clamp it first, as ShowPageAndUpdate does. The
// index counts from 0 while the panel counts from 1: index 2 of 5 pages shows as page 3.
void TPreviewForm::SetCurrentPage(int index)
{
    FCurPage = index;
    m_panels[0]->setText(Text("Страница ") + QString::number(index + 1) + Text(" из ") +
                         QString::number(PageCount()));
    PB1->update();
    PB2->update();
}

// Works from FCurPage and the recorded page count, so it has to run after both are up to date.
void TPreviewForm::UpdatePageButtons()
{
    const int count = PageCount();
    NextPageBut->setEnabled(FCurPage + 1 < count);
    PrevPageBut->setEnabled(FCurPage > 0);
    FirstPageBut->setEnabled(PrevPageBut->isEnabled());
    LastPageBut->setEnabled(NextPageBut->isEnabled());
    GoToPageBut->setEnabled(count > 1);
    // A single sheet has no neighbour to show, so the two-page mode is dropped here, and the
    // sheets must be laid out again for the changed mode.
    if (count == 1) {
        TwoPageBut->setEnabled(false);
        TwoPageBut->defaultAction()->setChecked(false);
        OnePageBut->defaultAction()->setChecked(true);
        FormResize();
    } else {
        TwoPageBut->setEnabled(true);
    }
}

// The one step to take after the number of pages may have changed: the index is brought within the
// recorded pages before the buttons are set from it.
void TPreviewForm::ShowPageAndUpdate(int index)
{
    SetCurrentPage(ClampPage(index));
    UpdatePageButtons();
}

TPageLayout& TPreviewForm::Document()
{
    // Laid out anew for paper, once per preview: the page on view keeps its own layout.
    if (!m_printPage) m_printPage = FViewer->LayoutForPrint();
    // When the viewer gives no layout, an empty document takes its place, with a loader that finds
    // nothing, so the returned reference is valid in either case.
    if (!m_printPage) {
        m_printPage = std::make_unique<TPageLayout>([](const std::string&) { return std::optional<std::string>(); },
                                                    RPageLook{});
        m_printPage->SetHtml(QString(), std::string());
    }
    return *m_printPage;
}

RPrintSettings TPreviewForm::Settings() const
{
    RPrintSettings settings;
    settings.PrintTableBackground = m_printBackground;
    const TMetaFilePrinter* recorder = FPrinter.get();
    // The handler holds a bare pointer to the recorder, so the settings must not be used after
    // FPrinter is replaced or destroyed. The width goes from printer dots to screen pixels: 4800
    // dots at 600 per inch are 8 inches, which is 768 pixels at 96 per inch.
    settings.OnPrintHeader = [recorder](QPainter& canvas, int page) {
        // The header's units are document pixels at zoom 1: it keeps its place in the margin at every zoom.
        const int width = qRound(recorder->PageWidth() * double(ScreenPixelsPerInch()) / recorder->DpiX());
        DrawPrintHeader(canvas, page, width);
    };
    return settings;
}

// True means that no complete new layout was made: there is no recorder, or the status window
// reported a cancelled or failed job. Without the status window nothing can cancel the layout, so
// that path returns false.
bool TPreviewForm::Reformat(bool withStatus)
{
    if (!FPrinter) return true;
    if (withStatus) {
        TPrnStatusForm status(this);
        return status.FormatDocument(Document(), *FPrinter, FPrintZoom, Settings());
    }
    PrintPreview(Document(), *FPrinter, FPrintZoom, Settings());
    return false;
}

void TPreviewForm::ReformatAndShow()
{
    // A cancelled layout keeps the pages recorded so far and the window as it is laid out; the
    // page number and the page buttons still follow the pages that are left.
    if (Reformat(true)) {
        ShowPageAndUpdate(FCurPage);
        return;
    }
    // The paper may have changed its proportions, so the sheets are resized before the page is
    // shown.
    FormResize();
    ShowPageAndUpdate(FCurPage);
}

void TPreviewForm::ShowHintText(const QString& hint) { m_panels[3]->setText(QStringLiteral(" ") + hint); }

// Turns the chosen row of ZoomBox into a view zoom, then sizes and places the sheets from it. Row
// 0 fits the whole sheet, row 1 its width, row 2 keeps FViewZoom, and rows 3 to 11 take fixed
// zooms, so row 6 is 100%. Paper sizes are in inches here: with a viewport 788 pixels wide, 96
// pixels per inch and paper 8 inches wide, row 1 gives (788 - 20) / 96 / 8 = 1.0.
void TPreviewForm::FormResize()
{
    if (!FPrinter) return;
    if (!OnePageBut->isChecked() && !TwoPageBut->isChecked()) OnePageBut->defaultAction()->setChecked(true);
    if (ZoomBox->currentIndex() < 0) ZoomBox->setCurrentIndex(0);
    const int row = ZoomBox->currentIndex();
    if (!TwoPageBut->isChecked()) {
        FitPageBut->defaultAction()->setChecked(row == 0);
        FitWidthBut->defaultAction()->setChecked(row == 1);
    }
    const double cw = ScrollBox->viewport()->width();
    const double ch = ScrollBox->viewport()->height();
    const double ppi = Ppi();
    const double paperWidth = double(FPrinter->PaperWidth()) / FPrinter->DpiX();
    const double paperHeight = double(FPrinter->PaperHeight()) / FPrinter->DpiY();
    static const double kRowZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    double zoom = 1.0;
    if (row == 0)
        zoom = std::min((ch - 20) / ppi / paperHeight, (cw - 20) / ppi / paperWidth);
    else if (row == 1)
        zoom = (cw - 20) / ppi / paperWidth;
    else if (row == 2)
        zoom = FViewZoom;
    else if (row >= 3 && row <= 11)
        zoom = kRowZooms[row - 3];
    // A window too small for a sheet still shows a speck of it.
    zoom = std::max(zoom, 0.01);
    // Both fitting rows measure one sheet only, so they switch back to one page; two sheets stay
    // on view only with another row chosen.
    if (row == 0 || row == 1) {
        OnePageBut->defaultAction()->setChecked(true);
        TwoPageBut->defaultAction()->setChecked(false);
    }
    const int height = static_cast<int>(ppi * zoom * paperHeight);
    const int width = static_cast<int>(ppi * zoom * paperWidth);
    const bool two = TwoPageBut->isChecked();
    PagePanel->resize(width, height);
    PagePanel2->resize(width, height);
    PagePanel2->setVisible(two);
    // There are 10 pixels around the sheets and 20 between them. Two sheets 300 wide need 10 + 300
    // + 20 + 300 + 10 = 640.
    const int contentWidth = width + 20 + (two ? width + 20 : 0);
    const int contentHeight = height + 20;
    // The container fills the viewport less one pixel when the sheets are smaller, which leaves
    // room to centre them without calling for scroll bars.
    const int containHeight = std::max(contentHeight, static_cast<int>(ch) - 1);
    const int containWidth = std::max(contentWidth, static_cast<int>(cw) - 1);
    ContainPanel->resize(containWidth, containHeight);
    const int top = containHeight > height + 20 ? containHeight / 2 - height / 2 : 10;
    // Centres the sheets without their outer margins: content 640 in a container 799 wide gives
    // 399 - 310 = 89. When there is no room to spare, the plain 10 pixel margin is used.
    const int left = contentWidth < containWidth ? containWidth / 2 - (contentWidth - 20) / 2 : 10;
    PagePanel->move(left, top);
    PagePanel2->move(left + width + 20, top);
    PB1->setGeometry(0, 0, width, height);
    PB2->setGeometry(0, 0, width, height);
    // Kept for row 2 and for the zoom tool, which both go on from the zoom last shown, even one
    // that came from fitting.
    FViewZoom = zoom;
    m_panels[1]->setText(ZoomText(" Масштаб просмотра: ", zoom));
    m_panels[2]->setText(ZoomText(" Масштаб печати: ", FPrintZoom));
}

// PB1 shows the current page and PB2 the one after it. Where the recorder has no such page, the
// box gets no drawing.
void TPreviewForm::PaintSheetBox(QWidget* box, QPainter& painter)
{
    if (!FPrinter) return;
    if (box == PB2 && !TwoPageBut->isChecked()) return;
    const QPicture* page = FPrinter->PageMetafile(box == PB1 ? FCurPage : FCurPage + 1);
    if (!page) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Maps the whole paper onto the box, with the origin moved so that the picture's zero point
    // falls inside the paper's edge. With an offset of 100 and paper 5000 wide, a box of 500
    // pixels puts the picture's zero at pixel 10.
    painter.setWindow(-FPrinter->OffsetX(), -FPrinter->OffsetY(), FPrinter->PaperWidth(), FPrinter->PaperHeight());
    painter.setViewport(0, 0, box->width(), box->height());
    painter.drawPicture(0, 0, *page);
}

// Qt stacks override cursors, so the preview keeps at most one entry of its own: the first number
// pushes it, later ones replace it, and the default pops it. m_overriding tells whether that entry
// is there; without it repeated calls would pile up cursors.
void TPreviewForm::SetScreenCursor(int number)
{
    if (number == crPreviewDefault) {
        if (m_overriding) QGuiApplication::restoreOverrideCursor();
        m_overriding = false;
    } else if (m_overriding) {
        QGuiApplication::changeOverrideCursor(PreviewCursor(number));
    } else {
        QGuiApplication::setOverrideCursor(PreviewCursor(number));
        m_overriding = true;
    }
    m_screenCursor = number;
}

void TPreviewForm::SelectTool(QToolButton* tool, bool setScreenCursor)
{
    tool->defaultAction()->setChecked(true);
    const int cursor = tool == HandCursorBut ? crHandOpened : crZoom;
    PB1->setCursor(PreviewCursor(cursor));
    PB2->setCursor(PreviewCursor(cursor));
    if (setScreenCursor) SetScreenCursor(cursor);
}

// The checked tool decides what a press does: change the print zoom and lay out again, change the
// view zoom, or start a drag.
void TPreviewForm::SheetMouseDown(QWidget* box, QMouseEvent* event)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this) focused->clearFocus();
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = event->buttons() & Qt::RightButton;
    const QPoint point = event->position().toPoint();
    if (ZoomCursorPrintBut->isChecked()) {
        // The old value is kept so that a press at the limit does not start a needless layout. The
        // limit is tested before the step, so 2.9 still grows to 3.19.
        const float old = FPrintZoom;
        if (left && FPrintZoom < 3.0f)
            FPrintZoom *= 1.1f;
        else if (right && FPrintZoom > 0.05f)
            FPrintZoom /= 1.1f;
        if (FPrintZoom != old) {
            if (!Reformat(true)) FormResize();
            ShowPageAndUpdate(FCurPage);
        }
    } else if (ZoomCursorBut->isChecked()) {
        const QPoint shift = box == PB2 ? PagePanel2->pos() : QPoint();
        // The place clicked is taken as a fraction of the box before FormResize changes its size.
        // Multiplied by the new size and less half the view, it brings that place near the middle:
        // 100 of 400 pixels is 0.25, which is 125 once the box is 500 wide.
        const double fx = double(point.x() + shift.x()) / std::max(1, box->width());
        const double fy = double(point.y() + shift.y()) / std::max(1, box->height());
        if (left && FViewZoom < 20) FViewZoom *= 1.25;
        if (right && FViewZoom > 0.1) FViewZoom /= 1.25;
        // Row 2 is the one that keeps FViewZoom; with any other row FormResize would replace the
        // zoom just set.
        ZoomBox->setCurrentIndex(2);
        FormResize();
        ScrollBox->horizontalScrollBar()->setValue(static_cast<int>(box->width() * fx) - ScrollBox->width() / 2);
        ScrollBox->verticalScrollBar()->setValue(static_cast<int>(box->height() * fy) - ScrollBox->height() / 2);
    }
    if (ZoomCursorPrintBut->isChecked() || ZoomCursorBut->isChecked()) {
        if (right)
            SetScreenCursor(crZoomOut);
        else if (left)
            SetScreenCursor(crZoomIn);
    } else if (HandCursorBut->isChecked()) {
        SetScreenCursor(crHandClosed);
        FDragX = point.x();
        FDragY = point.y();
        FDragging = true;
    }
}

void TPreviewForm::SheetMouseMove(QWidget*, QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (FDragging) {
        QScrollBar* h = ScrollBox->horizontalScrollBar();
        QScrollBar* v = ScrollBox->verticalScrollBar();
        // The press point stays fixed through the drag because positions are relative to the box,
        // which moves as it scrolls. Grabbed at 50 with the pointer now at 70, the bar goes from
        // 200 to 180, the sheet moves 20 to the right, and the pointer is over 50 again.
        h->setValue(h->value() + FDragX - point.x());
        v->setValue(v->value() + FDragY - point.y());
    }
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        SetScreenCursor(HandCursorBut->isChecked() ? crHandOpened : crZoom);
}

// The release of either button ends a drag and puts the tool's resting cursor back in place of the
// pressed one.
void TPreviewForm::SheetMouseUp(QWidget*, QMouseEvent*)
{
    FDragging = false;
    SetScreenCursor(HandCursorBut->isChecked() ? crHandOpened : crZoom);
}
