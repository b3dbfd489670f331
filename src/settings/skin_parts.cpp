/*
 * Builds fonts from record data, passes mouse events on buttons to their window's handlers, and
 * drags frameless windows. Start picks who moves the window: Follow acts only when the platform's
 * own move could not be started.
 */
#include "settings/skin_parts.h"

#include "data/qt_text.h"
#include "screen/key_scanner.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

QFont SkinFont(const std::string& name, int points, const std::string& style)
{
    return SkinFont(name, points, FontStylesFrom(style));
}

// 12 points become 16 pixels; 0 or less leaves QFont's default size.
QFont SkinFont(const std::string& name, int points, const TFontStyles& styles)
{
    QFont font(ToQString(name));
    // Sizes of the data are points at 96 pixels to the inch, whatever the screen says.
    if (points > 0) font.setPixelSize(std::clamp(static_cast<int>(points * 96.0 / 72.0 + 0.5), 1, 2048));
    font.setBold(styles.bold);
    font.setItalic(styles.italic);
    font.setUnderline(styles.underline);
    font.setStrikeOut(styles.strikeout);
    return font;
}

TSkinControl::TSkinControl(QWidget* window, const QRect& rect, const QString& hint, RHandlers handlers)
    : QWidget(window), m_handlers(std::move(handlers))
{
    setGeometry(rect);
    // Without tracking, Qt reports moves only while a button is held, so hovering would never
    // reach the moved handler.
    setMouseTracking(true);
    if (!hint.isEmpty()) setToolTip(hint);
}

void TSkinControl::Hand(const TPointerHandler& handler, const QMouseEvent& event)
{
    if (handler) handler(mapToParent(event.position().toPoint()), event.globalPosition().toPoint(), event.button());
}

void TSkinControl::mouseMoveEvent(QMouseEvent* event) { Hand(m_handlers.moved, *event); }
void TSkinControl::mousePressEvent(QMouseEvent* event) { Hand(m_handlers.pressed, *event); }
void TSkinControl::mouseReleaseEvent(QMouseEvent* event) { Hand(m_handlers.released, *event); }

void TWindowDrag::Start(QWidget& window, QPoint globalPoint)
{
    // Cleared first, so that Follow stays idle when the platform takes over the move.
    m_dragging = false;
    if (window.windowHandle() && window.windowHandle()->startSystemMove()) return;
    m_dragging = true;
    m_offset = globalPoint - window.pos();
}

bool TWindowDrag::Follow(QWidget& window, QPoint globalPoint, Qt::MouseButtons buttons)
{
    if (!m_dragging) return false;
    // The button state ends the drag even if nobody called Stop on the release.
    if (!(buttons & Qt::LeftButton)) {
        m_dragging = false;
        return false;
    }
    window.move(globalPoint - m_offset);
    return true;
}
