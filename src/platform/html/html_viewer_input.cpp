// The page viewer's drawing and input: the page painted as far as it is in view, the pointer over
// links and the selection, the text zoom by wheel and keys, and the keys that scroll, select, copy
// and step between links and frames.

#include "platform/html/html_viewer.h"

#include "platform/html/frame_splitter.h"

#include "data/qt_text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <iterator>

void THTMLViewer::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, m_background);
    if (!m_page || HasFrames()) return;
    // PagePoint(0, 0) is the page point at the viewport's top left corner. The painter is shifted
    // back by it and the dirty rectangle forward by it, so both speak page coordinates: with the
    // page scrolled by 500, a dirty row 10 is page row 510 and lands on row 10 again.
    const QPoint scroll = PagePoint(QPoint(0, 0));
    painter.translate(-scroll);
    // Only what is in view is drawn: a long page costs no more than its first screen.
    m_page->Paint(painter, dirty.translated(scroll));
}

void THTMLViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_frameRoot) m_frameRoot->setGeometry(rect());
    Relayout();
    UpdateScrollBars();
}

void THTMLViewer::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    Relayout();
    // The pending anchor is looked up only after Relayout, so its place comes from the layout made
    // for the size now shown.
    if (!m_pendingAnchor.isEmpty()) ScrollToAnchor(FromQString(m_pendingAnchor));
}

// A negative x means the pointer has left, which is how leaveEvent calls this with (-1, -1). The
// hit test and the cursor change are then passed over, and the viewport is repainted only when the
// page reports a change.
void THTMLViewer::UpdatePointer(QPoint viewportPoint)
{
    if (!m_page) return;
    const bool changed = viewportPoint.x() < 0 ? m_page->PointerLeft() : m_page->PointerMoved(PagePoint(viewportPoint));
    if (changed) viewport()->update();
    if (viewportPoint.x() < 0) return;
    const bool overLink = !m_page->HitAt(PagePoint(viewportPoint)).Href.empty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void THTMLViewer::mousePressEvent(QMouseEvent* event)
{
    if (m_parentViewer) Top()->m_activeFrame = this;
    if (!m_page || event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const QPoint point = PagePoint(event->position().toPoint());
    const RPageHit hit = m_page->HitAt(point);
    // The link is only remembered here; mouseReleaseEvent follows it if the button comes up over
    // the same href. A link without a target of its own takes m_baseTarget.
    m_pressedHref = hit.Href;
    m_pressedTarget = hit.Target.empty() ? m_baseTarget : hit.Target;
    m_pressPoint = event->position().toPoint();
    if (!m_noSelect) {
        const int position = m_page->TextPositionAt(point);
        // Shift extends the selection from the anchor of an earlier press and leaves that anchor
        // alone, so further Shift clicks turn about the same point. A negative anchor means there
        // is none yet.
        if (event->modifiers() & Qt::ShiftModifier && m_selectAnchor >= 0) {
            m_page->SetSelection({m_selectAnchor, position});
        } else {
            m_selectAnchor = position;
            m_page->SetSelection({});
        }
        m_caret = position;
        m_selecting = true;
        viewport()->update();
    }
}

void THTMLViewer::mouseMoveEvent(QMouseEvent* event)
{
    UpdatePointer(event->position().toPoint());
    if (!m_selecting || !m_page || !(event->buttons() & Qt::LeftButton)) return;
    // Movement shorter than the system's drag distance does not count, so a slightly shaky click
    // still follows its link instead of selecting a letter.
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
    m_pressedHref.clear(); // a drag selects; it never follows the link it began on
    const int position = m_page->TextPositionAt(PagePoint(event->position().toPoint()));
    m_page->SetSelection({m_selectAnchor, position});
    m_caret = position;
    viewport()->update();
}

void THTMLViewer::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the button is tested, so the release of whichever button ends the selecting.
    m_selecting = false;
    if (event->button() != Qt::LeftButton || m_pressedHref.empty() || !m_page) return;
    // The href is moved out of the member first: one press gives at most one click, and the local
    // copy outlives whatever HotSpotClick does to this viewer.
    const std::string href = std::exchange(m_pressedHref, std::string());
    if (m_page->HitAt(PagePoint(event->position().toPoint())).Href != href) return;
    try {
        HotSpotClick(href, m_pressedTarget);
    } catch (const std::exception&) {
        // A link to a page that is gone leaves the page on view.
    }
}

void THTMLViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_page || m_noSelect || event->button() != Qt::LeftButton) return;
    const RTextRange word = m_page->WordAt(m_page->TextPositionAt(PagePoint(event->position().toPoint())));
    m_page->SetSelection(word);
    // The anchor goes to the word's start, so a following Shift click extends from there.
    // m_selecting is not set, so moving the mouse after a double click leaves the word selected as
    // it is.
    m_selectAnchor = word.Start;
    m_caret = word.End;
    m_pressedHref.clear();
    viewport()->update();
}

void THTMLViewer::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    UpdatePointer(QPoint(-1, -1));
}

// Gives the nearest step strictly above or below the percentage, which need not be a step itself:
// 105 goes up to 110 and down to 100. Direction 0 means back to 100, and beyond the last step the
// limit is returned.
int THTMLViewer::TextZoomStep(int percent, int direction)
{
    static constexpr int kSteps[] = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
    if (direction == 0) return 100;
    if (direction > 0) {
        for (const int step : kSteps)
            if (step > percent) return step;
        return kMaxTextZoom;
    }
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < percent) return *it;
    return kMinTextZoom;
}

void THTMLViewer::SetTextZoom(int percent)
{
    percent = std::clamp(percent, kMinTextZoom, kMaxTextZoom);
    if (percent == m_textZoom) return;
    m_textZoom = percent;
    // The zoom is passed down to each frame's viewer first; a viewer that holds frames then stops
    // below, having no text of its own to lay out.
    for (const RFrameEntry& frame : m_frames)
        if (frame.Viewer) frame.Viewer->SetTextZoom(percent);
    if (!m_page || !m_loaded || HasFrames()) return;
    // The reader stays at the same place of the text, which grows or shrinks with it.
    const int range = verticalScrollBar()->maximum();
    // The place is kept as a share of the scroll range: 300 of 1200 is 0.25, and if the new range
    // is 1600 the page ends up at 400. It must be read before the new layout changes the range.
    const double at = range > 0 ? double(verticalScrollBar()->value()) / range : 0.0;
    // The source and the selection are taken out before m_page is replaced, which destroys the old
    // layout. Putting the selection back counts on the same source giving the same text positions.
    const QString source = m_page->Source();
    const RTextRange selection = m_page->Selection();
    m_page = std::make_unique<TPageLayout>(ReadPageFileIfThere, Look());
    LayOutMarkup(source, m_currentFile);
    m_page->SetSelection(selection);
    CheckVisitedLinks();
    verticalScrollBar()->setValue(static_cast<int>(std::lround(at * verticalScrollBar()->maximum())));
    viewport()->update();
}

// Zoom belongs to the top viewer, so a request made inside a frame changes the whole page. When
// m_onTextZoom is set it gets the wanted percentage and has to apply it; nothing is set here in
// that case.
void THTMLViewer::RequestTextZoom(int direction)
{
    THTMLViewer* top = Top();
    const int wanted = TextZoomStep(top->m_textZoom, direction);
    if (top->m_onTextZoom)
        top->m_onTextZoom(wanted);
    else
        top->SetTextZoom(wanted);
}

void THTMLViewer::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_wheelZoom = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A fine-grained wheel sends parts of a notch; a step is taken for each whole one.
    m_wheelZoom += event->angleDelta().y();
    // What is left under a notch stays for the next event: with 120 units to a notch, three events
    // of 50 make one step and leave 30. A plain scroll without Ctrl drops the rest.
    while (std::abs(m_wheelZoom) >= QWheelEvent::DefaultDeltasPerStep) {
        const int direction = m_wheelZoom > 0 ? 1 : -1;
        m_wheelZoom -= direction * QWheelEvent::DefaultDeltasPerStep;
        RequestTextZoom(direction);
    }
    event->accept();
}

void THTMLViewer::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl) {
        switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is Shift and the equals key, so Ctrl with the unshifted key
        // counts as plus too.
        case Qt::Key_Equal: RequestTextZoom(1); return;
        case Qt::Key_Minus: RequestTextZoom(-1); return;
        case Qt::Key_0: RequestTextZoom(0); return;
        default: break;
        }
    }
    if (event == QKeySequence::Copy || (ctrl && event->key() == Qt::Key_Insert)) {
        CopyToClipboard();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        if (!m_noSelect) SelectAll();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_page && m_focusLink >= 0) {
        // m_focusLink may be older than the present list, hence the bounds check; when it fails,
        // Enter goes on to the keys below. The vector is a local copy, so the link stays valid
        // even if the click replaces the page.
        const std::vector<RPageLink> links = m_page->Links();
        if (m_focusLink < static_cast<int>(links.size())) {
            const RPageLink link = links[static_cast<std::size_t>(m_focusLink)];
            try {
                HotSpotClick(link.Href, link.Target.empty() ? m_baseTarget : link.Target);
            } catch (const std::exception&) {
                // A link to a page that is gone leaves the page on view.
            }
            return;
        }
    }
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_Space:
        v->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                 : QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Home: v->triggerAction(QAbstractSlider::SliderToMinimum); return;
    case Qt::Key_End: v->triggerAction(QAbstractSlider::SliderToMaximum); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void THTMLViewer::focusInEvent(QFocusEvent* event)
{
    if (m_parentViewer) Top()->m_activeFrame = this;
    QAbstractScrollArea::focusInEvent(event);
}

void THTMLViewer::contextMenuEvent(QContextMenuEvent* event)
{
    // The owner shows its own page menu on the press.
    event->accept();
}

bool THTMLViewer::focusNextPrevChild(bool next)
{
    // Tab walks the links of the page, each selected in turn, before the focus leaves it.
    const std::vector<RPageLink> links = m_page && !HasFrames() ? m_page->Links() : std::vector<RPageLink>();
    const int count = static_cast<int>(links.size());
    // With three links Tab goes from -1 to 0, 1 and 2, then 3 is out of range and the focus
    // leaves; Shift+Tab from -1 starts at 2. Without links both directions fall out of range, so
    // m_page is not touched below when it is null.
    const int to = m_focusLink < 0 ? (next ? 0 : count - 1) : m_focusLink + (next ? 1 : -1);
    if (to < 0 || to >= count) {
        m_focusLink = -1;
        return QAbstractScrollArea::focusNextPrevChild(next);
    }
    m_focusLink = to;
    const RTextRange text = links[static_cast<std::size_t>(to)].Text;
    m_page->SetSelection(text);
    m_caret = text.End;
    // End is one past the last character, so the two rectangles are those of the first and the
    // last one; united they also cover a link that wraps to another line.
    ScrollIntoView(m_page->TextRect(text.Start).united(m_page->TextRect(text.End - 1)));
    viewport()->update();
    return true;
}

void THTMLViewer::scrollContentsBy(int, int)
{
    // The base class is not called, so no pixels are shifted: the drop-downs are placed anew and
    // the whole viewport is repainted at the new offset.
    PlaceDropDowns();
    viewport()->update();
}
