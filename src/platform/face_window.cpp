/*
 * Holds a window's look in an image that drawing changes and paint events copy to the screen. Both
 * Face accessors run FitFace first, so the buffer takes the window's size when it is next used,
 * without a resize handler. DrawOnFace writes into the buffer and requests a repaint, leaving the
 * copying to a later paintEvent. GrabScreenUnder stands apart and pieces together a picture of the
 * desktop from the screens a rectangle touches.
 */
#include "platform/face_window.h"

#include "platform/pixel_buffer.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {
constexpr QImage::Format kFaceFormat = QImage::Format_RGB32;
}

TFaceWindow::TFaceWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // The buffer covers every pixel, so the system's erasing would only flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TFaceWindow::FitFace() const
{
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (m_face.size() == wanted) return;
    QImage grown(wanted, kFaceFormat);
    // Without memory for the new image the old buffer stays, at its old size.
    if (grown.isNull()) return;
    grown.fill(Qt::black);
    if (!m_face.isNull()) {
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Into a smaller image this crops: what lay beyond the new edge is black when the window
        // grows again.
        painter.drawImage(0, 0, m_face);
    }
    m_face = std::move(grown);
}

QImage& TFaceWindow::Face()
{
    FitFace();
    return m_face;
}

const QImage& TFaceWindow::Face() const
{
    FitFace();
    return m_face;
}

void TFaceWindow::DrawOnFace(const QImage& picture, QPoint at, const QRect& source)
{
    if (picture.isNull()) return;
    const QRect part = source.isEmpty() ? picture.rect() : source.intersected(picture.rect());
    if (part.isEmpty()) return;
    QImage& face = Face();
    if (face.isNull()) return;
    {
        QPainter painter(&face);
        // Source mode replaces pixels instead of blending them, so the old face does not show
        // through a picture with transparency.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, picture, part);
    }
    RepaintFace(QRect(at, part.size()));
}

void TFaceWindow::DrawOnFace(const TFastBMP& picture, QPoint at, const QRect& source)
{
    DrawOnFace(picture.Image(), at, source);
}

void TFaceWindow::RepaintFace(const QRect& rect)
{
    const QRect visible = rect.intersected(this->rect());
    if (!visible.isEmpty()) update(visible);
}

void TFaceWindow::RenderFace(QImage& into) const
{
    into = Face().copy();
}

void TFaceWindow::paintEvent(QPaintEvent* event)
{
    const QImage& face = Face();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : event->region()) painter.drawImage(rect.topLeft(), face, rect);
}

QImage GrabScreenUnder(const QRect& globalRect)
{
    if (globalRect.width() < 1 || globalRect.height() < 1) return QImage();
    QImage result(globalRect.size(), QImage::Format_RGB32);
    if (result.isNull()) return result;
    result.fill(kNeutralScreenFill);

    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return result;
    const QString platform = QGuiApplication::platformName();
    // These platforms have no desktop behind the window; their grabs are black or empty.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return result;

    QPainter painter(&result);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = globalRect.intersected(screen->geometry());
        if (part.isEmpty()) continue;
        // grabWindow counts from the screen's own corner: on a screen that starts at x 1920,
        // global x 2000 becomes 80.
        const QPoint onScreen = part.topLeft() - screen->geometry().topLeft();
        const QPixmap grab =
            screen->grabWindow(0, onScreen.x(), onScreen.y(), part.width(), part.height());
        // A failed grab leaves the neutral fill in its part, and the other screens are still
        // drawn.
        if (grab.isNull() || grab.width() < 1 || grab.height() < 1) continue;
        // A high-density screen gives more device pixels than the rectangle has.
        painter.drawPixmap(QRect(part.topLeft() - globalRect.topLeft(), part.size()), grab);
    }
    return result;
}
