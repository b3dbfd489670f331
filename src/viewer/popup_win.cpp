/*
 * Shows the skinned popup menus of the main window and runs the commands of their items. The
 * controller rebuilds the popups at each screen change from the screen description, and callers
 * address them by number and item index. Captions are painted into the item pictures beforehand,
 * so drawing a popup only places finished images. Changes to the number or visibility of items go
 * through LayoutItems, which also fits the height of a popup without an outline. A click normally
 * hides the popup first and then hands the command to RunItemCommand; in deleting mode it removes
 * the item and the favourite instead.
 */
#include "viewer/popup_win.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/bundle_picture.h"
#include "platform/color_ref.h"
#include "platform/face_window.h"
#include "platform/html/html_names.h"
#include "platform/html/html_viewer.h"
#include "settings/skin_parts.h"
#include "viewer/favorites.h"
#include "viewer/html_frame.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// The reading screen slides its popups in; the title screen gives them their outline.
constexpr int kSlideScreen = 1;
constexpr int kOutlineScreen = 0;
// In milliseconds, measured from the last showing. A popup shown again within this time appears at
// once instead of sliding.
constexpr std::int64_t kSlidePause = 250;
constexpr int kSlideDuration = 100;
// Kept free on both sides of a caption, so the text has the item's width less 14.
constexpr int kCaptionLeft = 7;

// Empty unless SetClock put a clock here; Now then reads the system time.
std::function<std::int64_t()>& Clock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}

std::function<bool()>& Offered()
{
    static std::function<bool()> offered;
    return offered;
}

// The i-th name of a list, the first for an index past its end, empty for an empty list.
std::string NameAt(const TDynamicStringArray& list, int index)
{
    if (list.empty()) return {};
    // The fallback lets one picture name serve a whole popup: with a single entry, item 4 gets
    // that same picture.
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : list.front();
}

// Reads entries such as "10, 20" into points. Entries without a comma or without a leading number
// on either side are skipped, so the outline can have fewer points than the list.
QPolygon OutlineOf(const TDynamicStringArray& vertex)
{
    QPolygon outline;
    for (const std::string& point : vertex) {
        const std::size_t comma = point.find(',');
        if (comma == std::string::npos) continue;
        int x = 0;
        int y = 0;
        // from_chars does not skip leading blanks, so they have to go first.
        const std::string xs = TrimBlanks(point.substr(0, comma));
        const std::string ys = TrimBlanks(point.substr(comma + 1));
        if (std::from_chars(xs.data(), xs.data() + xs.size(), x).ec != std::errc()) continue;
        if (std::from_chars(ys.data(), ys.data() + ys.size(), y).ec != std::errc()) continue;
        outline << QPoint(x, y);
    }
    return outline;
}

// Accepts only text that is a number from end to end: 12 is read, while 12a, an empty text and a
// value too large for int give nothing. Negative numbers pass, so callers handle them.
std::optional<int> NumberOf(const std::string& text)
{
    int value = 0;
    const std::string t = TrimBlanks(text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    return value;
}

} // namespace

// Drops characters from the end until the rest plus dots fits. With 10 per character and a width
// of 60, abcdefgh becomes abc... at exactly 60. The whole text is not tried, so the caller checks
// that first; when not even one letter fits, the dots come back alone, whatever their width.
QString ShortenToWidth(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    const QString dots = QStringLiteral("...");
    for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
        const QString shortened = text.left(keep) + dots;
        if (measure(shortened) <= width) return shortened;
    }
    return dots;
}

// A negative lastShown counts as never shown. Otherwise the pause must be exceeded: last shown at
// 1000, a popup does not slide at 1250 but does at 1251.
bool WantsSlide(int screen, std::int64_t lastShown, std::int64_t now, bool offered)
{
    return screen == kSlideScreen && offered && (lastShown < 0 || now - lastShown > kSlidePause);
}

// Reads the three state pictures without captions. One that cannot be read leaves the earlier
// picture in place, and the item takes its size from the normal state's picture.
void TItemsBtn::LoadItemPictures(const TReadBin& bundle)
{
    for (int state = 0; state < 3; ++state) {
        // On a scaled interface the pictures get the screen's pixels, so captions are sharp.
        QImage picture = AtFaceRatio(ReadSkinPicture(bundle, FileNameOf(PictureNames[state])), FaceRatio());
        if (!picture.isNull()) Pictures[state] = picture;
    }
    Rect.setSize(DrawnSize(Pictures[kItemUp]));
}

// Paints the caption into each state's picture with that state's font, shortening it where it is
// too wide and keeping the whole text as the tool-tip.
void TItemsBtn::SetItemCaption(const std::string& text, const TReadBin& bundle)
{
    // Equal text leaves the pictures as they are, so a caller that changed the picture names
    // clears Caption first.
    if (text == Caption) return;
    // The old caption is part of the pictures; without a fresh read the new one would be painted
    // over it.
    LoadItemPictures(bundle);
    Caption = text;
    const QString whole = ToQString(text);
    const int itemWidth = Rect.width();
    const int itemHeight = Rect.height();
    for (int state = 0; state < 3; ++state) {
        QImage& picture = Pictures[state];
        if (picture.isNull()) continue;
        // The pressed picture writes with the font of the one under the pointer.
        const int f = state == kItemUp ? 0 : 1;
        const QFont font = SkinFont(FontNames[f], Sizes[f], Styles[f]);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(whole);
        const int textHeight = metrics.height();
        int top = -3;
        int bottom = itemHeight;
        // Centres the line: an item 20 high with text 14 high gives a box from 3 to 17. Text as
        // tall as the item or taller starts at -3 instead, above the picture's edge.
        if (textHeight < itemHeight) {
            top = (itemHeight - textHeight) / 2;
            bottom = top + textHeight;
        }
        int right = 0;
        // In an item 100 wide, text of 80 needs 94 with both margins and is drawn whole. Text of
        // 90 would need 104, so the box ends at 93, leaving 86 for the shortened text.
        if (textWidth + 2 * kCaptionLeft < itemWidth) {
            right = kCaptionLeft + textWidth;
            ToolTip.clear();
        } else {
            right = itemWidth - kCaptionLeft;
            ToolTip = text;
        }
        // QRect takes its bottom right corner as inclusive, hence the subtraction of one.
        const QRect box(QPoint(kCaptionLeft, top), QPoint(right - 1, bottom - 1));
        QString shown = whole;
        if (textWidth > box.width())
            shown = ShortenToWidth(whole, box.width(), [&](const QString& s) { return metrics.horizontalAdvance(s); });
        QPainter painter(&picture);
        painter.setClipRect(box);
        painter.setFont(font);
        painter.setPen(FromColorRef(Colors[f]));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
}

TPopupWindow::TPopupWindow(TControlPopupWindow& controller, const RPopupData& data)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      m_controller(controller), m_data(data)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the window before painting, so paintEvent has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and items would not light up
    // under the pointer.
    setMouseTracking(true);
    m_outline = OutlineOf(data.vertex);
    // A lone point encloses nothing and counts as no outline.
    m_hasOutline = m_outline.size() > 1;
}

// Two copies are kept: m_picture stays as read and is the source for each new layout, while
// m_background is the one LayoutItems fits and paintEvent draws.
void TPopupWindow::SetBackgroundPicture(const QImage& picture)
{
    m_picture = picture;
    m_background = picture;
    resize(picture.size());
}

// Fills in names, fonts and colours only; the caller loads the pictures afterwards. The second
// font set serves both the item under the pointer and the pressed one.
void TPopupWindow::DescribeItem(TItemsBtn& item, int index) const
{
    item.PictureNames[kItemUp] = NameAt(m_data.fnbtnup, index);
    item.PictureNames[kItemMove] = NameAt(m_data.fnbtnmove, index);
    item.PictureNames[kItemDown] = NameAt(m_data.fnbtndown, index);
    item.FontNames[0] = m_data.fontup;
    item.FontNames[1] = m_data.fontmv;
    item.Sizes[0] = m_data.sizeup;
    item.Sizes[1] = m_data.sizemv;
    item.Styles[0] = m_data.styleup;
    item.Styles[1] = m_data.stylemv;
    item.Colors[0] = m_data.colorup;
    item.Colors[1] = m_data.colormv;
}

bool TPopupWindow::HasShownItem() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->Shown; });
}

// Stacks the shown items from the top without gaps and fits the popup around them. With a margin
// of 5 and three items 20 high, the tops are 5, 25 and 45 and the popup is 70 high. Hiding the
// middle one moves the third to 25 and leaves 50.
void TPopupWindow::LayoutItems()
{
    const int margin = m_data.ybtn == -1 ? 5 : m_data.ybtn;
    // Items ahead of the first hidden or unplaced one keep their places. All from there on are
    // placed anew, since a change in the middle shifts what follows.
    const auto firstGap = std::find_if(m_items.begin(), m_items.end(),
                                       [](const auto& item) { return !item->Shown || !item->Placed; });
    for (auto it = firstGap; it != m_items.end(); ++it) (*it)->Placed = false;
    int height = 0;
    int nextTop = margin;
    for (auto& item : m_items) {
        if (item->Placed) {
            height += item->Rect.height();
            // QRect::bottom is the last row inside the item, so the next free row is one further.
            nextTop = item->Rect.bottom() + 1;
            continue;
        }
        if (!item->Shown) continue;
        const int left = m_data.xbtn == -1 ? (width() - item->Rect.width()) / 2 : m_data.xbtn;
        item->Rect.moveTo(left, nextTop);
        item->Placed = true;
        height += item->Rect.height();
        nextTop = item->Rect.bottom() + 1;
    }
    // A popup with an outline keeps its size and picture, because the outline was described for
    // that size.
    if (!m_hasOutline) {
        const int newHeight = height + 2 * margin;
        const QImage& from = m_picture;
        const int oldHeight = from.height();
        // The bottom strip of the margin's height moves to the new bottom; a popup that grew is
        // filled with copies of the picture's middle row. The picture as read is the source each
        // time: a popup emptied and filled again would otherwise copy its own strip upwards.
        if (!from.isNull() && oldHeight >= margin) {
            QImage fitted(from.width(), newHeight, from.format());
            // For a picture 100 high and a margin of 5, a popup 70 high takes rows 0 to 64 from
            // the top and 95 to 99 from the bottom. One 130 high takes rows 0 to 94, then 30
            // copies of row 50, then the same bottom strip.
            const int keptTop = std::min(oldHeight - margin, newHeight - margin);
            const auto copyRow = [&](int source, int target) {
                // Both images share width and format, so a row has the same number of bytes in
                // each and can be copied whole.
                std::copy_n(from.constScanLine(source), from.bytesPerLine(), fitted.scanLine(target));
            };
            for (int row = 0; row < keptTop; ++row) copyRow(row, row);
            for (int row = keptTop; row < newHeight - margin; ++row) copyRow(oldHeight / 2, row);
            for (int row = 0; row < margin; ++row) copyRow(oldHeight - margin + row, newHeight - margin + row);
            m_background = fitted;
        }
        resize(width(), newHeight);
    }
    update();
}

void TPopupWindow::ShowAt(QPoint point)
{
    QWidget* window = m_controller.Window().WindowWidget();
    QPoint pos = point;
    // A coordinate of -1 follows the requested point; another value is a place in the main window
    // and has to be mapped to the desktop.
    if (m_data.xfon != -1) pos.setX(window->mapToGlobal(QPoint(m_data.xfon, 0)).x());
    if (m_data.yfon != -1) pos.setY(window->mapToGlobal(QPoint(0, m_data.yfon)).y());
    const QScreen* screen = QGuiApplication::screenAt(point);
    // screenAt gives null for a point outside all screens.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desktop = screen->virtualGeometry();
        if (pos.y() + height() > desktop.bottom() + 1) pos.setY(desktop.bottom() + 1 - height());
        if (pos.x() + width() > desktop.right() + 1) pos.setX(desktop.right() + 1 - width());
        // The left and top limits come last, so a popup larger than the desktop still shows its
        // upper left corner.
        pos.setX(std::max(pos.x(), desktop.left()));
        pos.setY(std::max(pos.y(), desktop.top()));
    }
    move(pos);
    const int onView = m_controller.Window().ScreenOnView();
    // The mask is set before Slide is called, because Slide takes the current mask as the shape to
    // uncover.
    if (onView == kOutlineScreen && m_hasOutline) setMask(QRegion(m_outline, Qt::WindingFill));
    m_slid = WantsSlide(onView, m_lastShown, TControlPopupWindow::Now(), TControlPopupWindow::AnimationOffered());
    show();
    raise();
    // The popup unrolls away from the pointer: downwards when the pointer is at or above its top
    // edge, otherwise upwards.
    if (m_slid) Slide(QCursor::pos().y() <= pos.y());
    update();
    m_lastShown = TControlPopupWindow::Now();
}

void TPopupWindow::Slide(bool downwards)
{
    if (!m_slide) {
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(kSlideDuration);
        m_slide->setStartValue(0.0);
        m_slide->setEndValue(1.0);
    }
    m_slide->stop();
    const QRegion outline = mask();
    // The handlers of the previous slide hold its direction and shape. Left connected, they would
    // set their mask alongside the new ones.
    QObject::disconnect(m_slide, nullptr, this, nullptr);
    QObject::connect(m_slide, &QVariantAnimation::valueChanged, this, [this, downwards, outline](const QVariant& v) {
        // A popup 200 high at 0.25 shows 50 rows: 0 to 49 going down, 150 to 199 going up. At
        // least one row is taken, since the first value is zero.
        const int shown = std::max(1, static_cast<int>(height() * v.toDouble()));
        QRegion part(downwards ? QRect(0, 0, width(), shown) : QRect(0, height() - shown, width(), shown));
        if (!outline.isEmpty()) part &= outline;
        setMask(part);
    });
    QObject::connect(m_slide, &QVariantAnimation::finished, this, [this, outline] {
        if (outline.isEmpty()) clearMask();
        else setMask(outline);
    });
    m_slide->start();
}

void TPopupWindow::Hide()
{
    for (auto& item : m_items) {
        item->UnderPointer = false;
        item->Pressed = false;
    }
    // Deleting mode ends with the showing it was set for, so the next showing runs commands again.
    m_deleting = false;
    if (m_slide) m_slide->stop();
    hide();
}

// Moves the contents of the later items one place down and drops the last item object.
// UnderPointer is not moved, since the highlight belongs to the place where the pointer is.
void TPopupWindow::RemoveItem(int index)
{
    const int count = static_cast<int>(m_items.size());
    if (index < 0 || index >= count) return;
    const TReadBin& bundle = m_controller.Bundle();
    for (int i = index; i + 1 < count; ++i) {
        TItemsBtn& to = *m_items[i];
        const TItemsBtn& from = *m_items[i + 1];
        to.Command = from.Command;
        for (int s = 0; s < 3; ++s) to.PictureNames[s] = from.PictureNames[s];
        // Also clears the pressed state the click left on the removed item; otherwise
        // mousePressEvent would ignore the item that moved into its place.
        to.Pressed = from.Pressed;
        for (int f = 0; f < 2; ++f) {
            to.FontNames[f] = from.FontNames[f];
            to.Sizes[f] = from.Sizes[f];
            to.Styles[f] = from.Styles[f];
            to.Colors[f] = from.Colors[f];
        }
        // The pictures follow the moved names even when the caption is the same.
        to.Caption.clear();
        to.SetItemCaption(from.Caption, bundle);
        to.Placed = false;
    }
    m_items.pop_back();
    LayoutItems();
    // Hiding also ends the deleting mode, which otherwise lets the reader remove several
    // favourites in one showing.
    if (m_items.empty()) Hide();
}

void TPopupWindow::ItemClick(const std::string& command, int index)
{
    if (m_deleting) {
        // The popup and the favourites are removed by the same index, so both lists must keep the
        // same order.
        RemoveItem(index);
        if (IFavorites* favorites = m_controller.Window().WindowComponents().Favorites.get())
            favorites->DeleteFavorite(index);
        return;
    }
    // What the pending messages do may rebuild the popups: nothing of this one is used after them.
    TControlPopupWindow* controller = &m_controller;
    // The argument refers to the item's own Command, which is gone if the popup is rebuilt while
    // events are processed.
    const std::string taken = command;
    Hide();
    // Lets the area the popup covered be redrawn before the command starts, which may take a
    // while.
    QCoreApplication::processEvents();
    controller->RunItemCommand(taken);
}

void TPopupWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PrepareFacePainter(painter);
    if (!m_background.isNull()) painter.drawImage(0, 0, m_background);
    else painter.fillRect(rect(), Qt::white);
    for (const auto& item : m_items) {
        if (!item->Shown || !item->Placed) continue;
        // Pressed wins over the highlight, as a clicked item normally has both set.
        const QImage& picture = item->Pressed        ? item->Pictures[kItemDown]
                                : item->UnderPointer ? item->Pictures[kItemMove]
                                                     : item->Pictures[kItemUp];
        painter.drawImage(item->Rect.topLeft(), picture);
    }
}

void TPopupWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    bool changed = false;
    for (auto& item : m_items) {
        if (!item->Shown) continue;
        const bool inside = item->Placed && item->Rect.contains(at);
        if (inside && !item->UnderPointer) {
            item->UnderPointer = true;
            changed = true;
        } else if (!inside && item->UnderPointer) {
            item->UnderPointer = false;
            // Leaving the item ends its press, so that it can be clicked again after the pointer
            // returns.
            item->Pressed = false;
            changed = true;
        }
    }
    if (changed) update();
}

void TPopupWindow::leaveEvent(QEvent*)
{
    for (auto& item : m_items) {
        item->UnderPointer = false;
        item->Pressed = false;
    }
    update();
}

void TPopupWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TItemsBtn& item = *m_items[i];
        if (!item.Shown || !item.Placed || item.Pressed || !item.Rect.contains(at)) continue;
        item.Pressed = true;
        // Draws at once. With update the pressed picture would wait for the event loop, which may
        // not run until the command is under way or the popup is hidden.
        repaint();
        // The click may remove items or rebuild the popups, so neither the item nor the loop is
        // touched after it.
        ItemClick(item.Command, static_cast<int>(i));
        return;
    }
}

void TPopupWindow::wheelEvent(QWheelEvent* event) { event->accept(); }

bool TPopupWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& item : m_items)
            if (item->Shown && item->Placed && item->Rect.contains(help->pos()) && !item->ToolTip.empty()) {
                // Given the item's rectangle, the tip closes when the pointer leaves that item.
                // Captions that fit have no tool-tip text and fall through to hiding.
                QToolTip::showText(help->globalPos(), ToQString(item->ToolTip), this, item->Rect);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

TControlPopupWindow::TControlPopupWindow(IMainWindow& window, TCommandRunner runCommand)
    : m_window(window), m_runCommand(std::move(runCommand))
{
}

TControlPopupWindow::~TControlPopupWindow()
{
    // The favourites go with their popup, storing the list.
    if (dynamic_cast<THtmlFavorite*>(m_window.WindowComponents().Favorites.get()))
        m_window.WindowComponents().Favorites.reset();
    // Deleted at once, because the popups hold a reference to this controller, which is about to
    // go.
    FreePopups(true);
}

// Uses the shared bundle when there is one, otherwise opens its own at the first call. The object
// is kept even if opening fails, so the attempt is not repeated for each picture.
const TReadBin& TControlPopupWindow::Bundle() const
{
    if (ReadBin) return *ReadBin;
    if (!m_ownBundle) {
        m_ownBundle = std::make_unique<TReadBin>();
        try {
            m_ownBundle->Open(ExeDir + "Mev.dhl");
        } catch (const std::exception&) {
            // A damaged index keeps the members read before the damage.
        }
    }
    return *m_ownBundle;
}

void TControlPopupWindow::FreePopups(bool now)
{
    for (TPopupWindow* popup : m_popups) {
        popup->Hide();
        // A popup whose item click is under way is freed once that click has returned.
        if (now) delete popup;
        else popup->deleteLater();
    }
    m_popups.clear();
}

// Replaces the popups with those of the screen now on view. The favourites go before the popup
// they fill, and are made again once the new popup exists.
void TControlPopupWindow::ScreenChanged()
{
    TComponents& components = m_window.WindowComponents();
    if (dynamic_cast<THtmlFavorite*>(components.Favorites.get())) components.Favorites.reset();
    FreePopups(false);
    const TDynamicPopupDataArray& list = m_window.Description().Popups(m_window.ScreenOnView());
    for (const RPopupData& data : list) {
        auto* popup = new TPopupWindow(*this, data);
        m_popups.push_back(popup);
        popup->SetBackgroundPicture(ReadSkinPicture(Bundle(), FileNameOf(data.fnfon)));
    }
    // A second pass, because items are added by popup number and so the popups have to be in the
    // list already.
    for (TPopupWindow* popup : m_popups) {
        const int number = popup->Number();
        const RPopupData& data = popup->Data();
        if (number == kPopupHistoryBack || number == kPopupHistoryForward) {
            // History items are made in advance and stay hidden until UpdateHistoryLists gives
            // them pages.
            SetItemCount(number, kHistoryItems);
        } else if (number == kPopupFavorite) {
            SetItemCount(number, 0);
            if (!components.Favorites) components.Favorites = std::make_unique<THtmlFavorite>(m_window, *this);
        } else {
            SetItemCount(number, 0);
            // The commands set the number of items. With four commands and three captions, the
            // fourth item gets an empty caption.
            for (std::size_t k = 0; k < data.go.size(); ++k)
                AddItem(number, k < data.caption.size() ? data.caption[k] : std::string(), data.go[k]);
        }
    }
    // The lists of the new screen follow its viewer's history at once, not at its next page.
    UpdateHistoryLists(m_window);
}

// Gives nullptr when the screen has no popup of that number. The methods below then do nothing, so
// callers need not know which popups a screen has.
TPopupWindow* TControlPopupWindow::Popup(int number) const
{
    const auto it = std::find_if(m_popups.begin(), m_popups.end(), [&](TPopupWindow* p) { return p->Number() == number; });
    return it == m_popups.end() ? nullptr : *it;
}

void TControlPopupWindow::ShowPopup(int number, QPoint point)
{
    const bool deleting = number == kPopupFavoriteDelete;
    // Deleting has no popup of its own: it shows the favourites' popup in a mode where a click
    // removes.
    TPopupWindow* popup = Popup(deleting ? kPopupFavorite : number);
    if (!popup || !popup->HasShownItem()) return;
    // The back list opens to the left of the point: at 300 with a width of 120 it starts at 180,
    // unless the description fixes its place.
    if (number == kPopupHistoryBack) point.rx() -= popup->width();
    if (deleting) popup->SetDeletingMode(true);
    popup->ShowAt(point);
}

void TControlPopupWindow::HidePopups()
{
    for (TPopupWindow* popup : m_popups) popup->Hide();
}

// Leaves exactly count items, all blank and hidden, whatever they held before. SetItem and
// SetItemShown then fill and reveal them; a negative count is taken as zero.
void TControlPopupWindow::SetItemCount(int number, int count)
{
    TPopupWindow* popup = Popup(number);
    if (!popup) return;
    auto& items = popup->Items();
    count = std::max(0, count);
    // Only ever shrinks. Growing with resize would add null pointers, so new items are made one by
    // one below.
    items.resize(std::min<std::size_t>(items.size(), count));
    while (static_cast<int>(items.size()) < count) items.push_back(std::make_unique<TItemsBtn>());
    for (int i = 0; i < count; ++i) {
        TItemsBtn& item = *items[i];
        item.Command.clear();
        item.ToolTip.clear();
        // The pictures are read afresh, so no caption stands on them any more.
        item.Caption.clear();
        popup->DescribeItem(item, i);
        item.LoadItemPictures(Bundle());
        if (item.Shown) {
            item.Shown = false;
            item.Placed = false;
            item.UnderPointer = false;
            item.Pressed = false;
        }
    }
    popup->LayoutItems();
}

void TControlPopupWindow::AddItem(int number, const std::string& caption, const std::string& command)
{
    TPopupWindow* popup = Popup(number);
    if (!popup) return;
    auto& items = popup->Items();
    items.push_back(std::make_unique<TItemsBtn>());
    TItemsBtn& item = *items.back();
    item.Command = command;
    popup->DescribeItem(item, static_cast<int>(items.size()) - 1);
    // Gives the item its size and pictures even when SetItemCaption returns early for an unchanged
    // caption.
    item.LoadItemPictures(Bundle());
    item.SetItemCaption(caption, Bundle());
    item.Shown = true;
    // Needs the item's size and Shown flag, so it comes after both are set.
    popup->LayoutItems();
}

// Changes the text and command but not the visibility. The picture names stay the same, and with
// them the item's size, so no new layout is needed.
void TControlPopupWindow::SetItem(int number, int index, const std::string& caption, const std::string& command)
{
    TPopupWindow* popup = Popup(number);
    if (!popup || index < 0 || index >= static_cast<int>(popup->Items().size())) return;
    TItemsBtn& item = *popup->Items()[index];
    item.SetItemCaption(caption, Bundle());
    item.Command = command;
    popup->update();
}

void TControlPopupWindow::SetItemShown(int number, int index, bool shown)
{
    TPopupWindow* popup = Popup(number);
    if (!popup || index < 0 || index >= static_cast<int>(popup->Items().size())) return;
    TItemsBtn& item = *popup->Items()[index];
    // Without a change there is no new layout, which spares rebuilding the background for repeated
    // calls.
    if (item.Shown == shown) return;
    item.Shown = shown;
    if (!shown) {
        item.Placed = false;
        item.UnderPointer = false;
        item.Pressed = false;
    }
    popup->LayoutItems();
}

// Splits the command at the equals sign. The three forms with parameters are matched by the word
// before it, the plain ones by their whole text, and what is left goes to the runner the window
// supplied.
void TControlPopupWindow::RunItemCommand(const std::string& command)
{
    TComponents& components = m_window.WindowComponents();
    auto* frame = dynamic_cast<THtmlFrame*>(components.HtmlFrame.get());
    THTMLViewer* viewer = frame ? frame->CurrentViewer() : nullptr;
    ITreeView* tree = components.Tree1 ? components.Tree1.get() : components.Tree2.get();
    const std::size_t equals = command.find('=');
    const std::string key = equals == std::string::npos ? std::string() : command.substr(0, equals);
    if (key == "history") {
        const std::optional<int> index = NumberOf(GetFirstParam(command));
        if (!index || !frame || !viewer) return;
        if (tree) {
            try {
                // A failure here costs only the tree's selection; the page of the history is still
                // opened below.
                tree->SyncToPage(viewer->HistoryPath(*index));
            } catch (const std::exception&) {
            }
        }
        frame->GoToHistory(*index);
    } else if (key == "html") {
        if (!frame) return;
        frame->OpenPage(GetFirstParam(command));
        if (tree) tree->SyncToPage({});
    } else if (key == "htmlpos") {
        if (!frame || !viewer) return;
        const std::string page = GetFirstParam(command);
        if (tree) tree->SyncToPage(page);
        frame->OpenPage(page);
        // The position belongs to the new page, so it is set after opening. Negative values go to
        // the top, and a last parameter that is not a number leaves the position alone.
        if (const std::optional<int> position = NumberOf(GetLastParam(command))) viewer->SetVScrollPos(std::max(0, *position));
    } else if (command == "copyclipboardhtml") {
        if (viewer) viewer->CopyToClipboard();
    } else if (command == "addtofavorite") {
        if (components.Favorites) components.Favorites->AddFavorite();
    } else if (command == "deffonthtml") {
        if (frame) frame->ChooseFont();
    } else if (command == "selectallhtml") {
        if (frame) frame->SelectAll();
    } else if (command == "printhtml") {
        if (frame) frame->PrintPage();
    } else if (m_runCommand) {
        m_runCommand(command);
    }
}

// Returns the clock that was in place, and an empty one brings the system time back.
// SetAnimationOffered follows the same rule with the desktop's menu animation setting.
std::function<std::int64_t()> TControlPopupWindow::SetClock(std::function<std::int64_t()> clock)
{
    return std::exchange(Clock(), std::move(clock));
}

std::int64_t TControlPopupWindow::Now()
{
    return Clock() ? Clock()() : QDateTime::currentMSecsSinceEpoch();
}

std::function<bool()> TControlPopupWindow::SetAnimationOffered(std::function<bool()> offered)
{
    return std::exchange(Offered(), std::move(offered));
}

bool TControlPopupWindow::AnimationOffered()
{
    return Offered() ? Offered()() : QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
}

void BuildPopups(IMainWindow& window, TComponents& components, TCommandRunner runCommand)
{
    const TPopupData& list = window.Description().PopupList;
    if (list.empty()) return;
    auto popups = std::make_unique<TControlPopupWindow>(window, std::move(runCommand));
    // Ownership moves to the components on the next line, so a plain pointer is kept for the first
    // build.
    auto* controller = popups.get();
    components.Popups = std::move(popups);
    // Called only after the controller is stored: UpdateHistoryLists, which runs at its end, gets
    // nothing but the window and has to find the popups through it.
    controller->ScreenChanged();
}
