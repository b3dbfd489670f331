/*
 * Wraps a QImage that is either null or in one fixed format. SetSize allocates that format and
 * LoadFrom converts to it, which raw row access relies on. The pixmap and image-target overloads
 * forward to the others, so conversion and clipping each live in one place.
 */
#include "platform/pixel_buffer.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr QImage::Format kFormat = QImage::Format_RGB888;
}

TFastBMP::TFastBMP(int width, int height) { SetSize(width, height); }

TFastBMP TFastBMP::FromImage(const QImage& picture)
{
    TFastBMP buffer;
    buffer.LoadFrom(picture);
    return buffer;
}

TFastBMP TFastBMP::FromPixmap(const QPixmap& picture)
{
    TFastBMP buffer;
    buffer.LoadFrom(picture);
    return buffer;
}

void TFastBMP::SetSize(int width, int height)
{
    if (width < 1 || height < 1) {
        m_image = QImage();
        return;
    }
    // QImage leaves new pixels uninitialised, hence the fill below.
    m_image = QImage(width, height, kFormat);
    // A failed allocation leaves a null image, which reads as empty.
    if (!m_image.isNull()) m_image.fill(Qt::black);
}

void TFastBMP::LoadFrom(const QImage& picture)
{
    if (picture.isNull()) {
        m_image = QImage();
        return;
    }
    m_image = picture.convertToFormat(kFormat);
}

void TFastBMP::LoadFrom(const QPixmap& picture) { LoadFrom(picture.toImage()); }

void TFastBMP::Draw(QPainter& painter, QPoint at, const QRect& source) const
{
    if (m_image.isNull()) return;
    // After clipping, the remaining part's corner lands on at: a source starting at x = -5 draws
    // column 0 there.
    const QRect part = source.isEmpty() ? m_image.rect() : source.intersected(m_image.rect());
    if (part.isEmpty()) return;
    painter.drawImage(at, m_image, part);
}

void TFastBMP::Draw(QImage& target, QPoint at, const QRect& source) const
{
    if (m_image.isNull() || target.isNull()) return;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    Draw(painter, at, source);
}
