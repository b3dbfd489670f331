/*
 * Keeps a window's picture in an image buffer and paints the window from it. Drawing goes into the
 * buffer in design units and then asks for a repaint of the area touched, which paintEvent copies
 * out. Access through Face first refits the buffer, so a new window size or pixel ratio is taken
 * up at the next use. The free functions convert between design units and pixels and grab the
 * screen behind a rectangle.
 */
#include "platform/face_window.h"

#include "platform/pixel_buffer.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QtMath>

#include <algorithm>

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
    // On a scaled interface the buffer has the screen's pixels: text drawn into it is drawn at
    // the scaled size, and pictures are scaled smoothly on their way in.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    const QSize logical = size().expandedTo(QSize(1, 1));
    // Rounded up, so that the last partly covered pixel has a place: a width of 101 at ratio 1.5
    // needs 152 pixels, not 151.
    const QSize wanted(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio));
    if (m_face.size() == wanted && qFuzzyCompare(m_face.devicePixelRatio(), ratio)) return;
    QImage grown(wanted, kFaceFormat);
    // When the allocation fails, the old buffer stays in use.
    if (grown.isNull()) return;
    grown.setDevicePixelRatio(ratio);
    grown.fill(Qt::black);
    // The old content keeps its place in design units, also when the ratio changed; area gained by
    // growing stays black until it is drawn.
    if (!m_face.isNull()) {
        QPainter painter(&grown);
        PrepareFacePainter(painter);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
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
    const QRect drawn(QPoint(0, 0), DrawnSize(picture));
    // An empty source means the whole picture, and one reaching outside is cut: 90, 0, 20, 10 of a
    // 100 by 50 picture becomes 90, 0, 10, 10.
    const QRect part = source.isEmpty() ? drawn : source.intersected(drawn);
    if (part.isEmpty()) return;
    QImage& face = Face();
    if (face.isNull()) return;
    {
        QPainter painter(&face);
        PrepareFacePainter(painter);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(at, part.size()), picture, PixelsOf(picture, part));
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
    // update only queues the paint, so several draws in a row can be shown by one paintEvent.
    if (!visible.isEmpty()) update(visible);
}

void TFaceWindow::RenderFace(QImage& into) const
{
    // Replaces the caller's image altogether, its size and pixel ratio included, so the result may
    // be larger than what was passed in.
    into = Face().copy();
}

void TFaceWindow::paintEvent(QPaintEvent* event)
{
    const QImage& face = Face();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The buffer holds the window's pixels at the screen's ratio: each rectangle is copied from
    // the buffer's pixels under it, one to one.
    for (const QRect& rect : event->region()) painter.drawImage(QRectF(rect), face, PixelsOf(face, rect));
}

// Without a window the application's ratio is used, and without a GUI application 1.0; the result
// is at least 1.0.
qreal FaceRatio(const QWidget* window)
{
    if (window) return std::max<qreal>(1.0, window->devicePixelRatioF());
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application ? std::max<qreal>(1.0, application->devicePixelRatio()) : 1.0;
}

// The picture gains pixels but keeps its design size: 100 by 50 at ratio 1.5 becomes 150 by 75,
// which DrawnSize still gives as 100 by 50.
QImage AtFaceRatio(const QImage& picture, qreal ratio)
{
    if (picture.isNull() || ratio <= 1.0) return picture;
    QImage scaled = picture.scaled(qCeil(picture.width() * ratio), qCeil(picture.height() * ratio), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

QSize DrawnSize(const QImage& picture) { return picture.deviceIndependentSize().toSize(); }

// The result stays fractional: an x of 5 at ratio 1.5 is pixel position 7.5.
QRectF PixelsOf(const QImage& picture, const QRectF& drawn)
{
    const qreal ratio = picture.devicePixelRatio();
    return QRectF(drawn.x() * ratio, drawn.y() * ratio, drawn.width() * ratio, drawn.height() * ratio);
}

void PrepareFacePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// A rectangle without area gives a null image. Otherwise the result has the rectangle's size, and
// parts that no screen covers or whose grab fails keep the neutral fill.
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
        // grabWindow counts from the screen's own corner: for a screen starting at x 1920, a
        // global x of 2000 becomes 80.
        const QPoint onScreen = part.topLeft() - screen->geometry().topLeft();
        const QPixmap grab =
            screen->grabWindow(0, onScreen.x(), onScreen.y(), part.width(), part.height());
        if (grab.isNull() || grab.width() < 1 || grab.height() < 1) continue;
        // A high-density screen gives more device pixels than the rectangle has.
        painter.drawPixmap(QRect(part.topLeft() - globalRect.topLeft(), part.size()), grab);
    }
    return result;
}
