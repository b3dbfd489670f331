#pragma once

// What every skinned window takes from the manual's data (its pictures, read from the interface
// bundle, and the fonts its records name) and the pieces every such window is made of.

#include <QFont>
#include <QWidget>

#include <functional>
#include <string>

class QMouseEvent;
struct TFontStyles;

// The font a record names: points at 96 pixels to the inch (0 keeps the default size) and the
// style words "bold", "italic", "underline" and "strikeout".
QFont SkinFont(const std::string& name, int points, const std::string& style);
QFont SkinFont(const std::string& name, int points, const TFontStyles& styles);

// The invisible control over a picture button of a skinned window: it carries the button's hint
// and hands the pointer on to its window, in the window's coordinates.
class TSkinControl : public QWidget {
public:
    using TPointerHandler = std::function<void(QPoint windowPoint, QPoint globalPoint, Qt::MouseButton button)>;
    struct RHandlers {
        TPointerHandler moved;
        TPointerHandler pressed;
        TPointerHandler released;
    };

    TSkinControl(QWidget* window, const QRect& rect, const QString& hint, RHandlers handlers);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Hand(const TPointerHandler& handler, const QMouseEvent& event);

    RHandlers m_handlers;
};

// The move of a borderless window by a free spot, as if its caption had been grabbed: the
// platform's own move where it offers one, otherwise the window follows the pointer until the
// button is released.
class TWindowDrag {
public:
    void Start(QWidget& window, QPoint globalPoint);
    // A pointer move over the window: follows it while the move lasts; true when it moved.
    bool Follow(QWidget& window, QPoint globalPoint, Qt::MouseButtons buttons);
    void Stop() { m_dragging = false; }
    bool Dragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    QPoint m_offset;
};
