/*
 * Paints one drawing with QPainter at five sizes and gathers the pixmaps in one QIcon, so that Qt
 * can pick a size instead of scaling.
 */
#include "app/program_icon.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// A steering wheel above the page of a book, on a dark plate.
QPixmap Drawn(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels; clearing it keeps the corners outside the rounded plate
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 44, 66));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    p.setBrush(QColor(236, 240, 244));
    p.drawRect(QRectF(s * 0.16, s * 0.62, s * 0.68, s * 0.22));
    const QPointF centre(s / 2, s * 0.44);
    const qreal rim = s * 0.32;
    p.setBrush(Qt::NoBrush);
    // The floor matters at size 16 alone, where 16 * 0.09 gives 1.44 and the pen becomes 1.5; size
    // 24 already gives 2.16.
    p.setPen(QPen(QColor(240, 160, 48), std::max(1.5, s * 0.09)));
    p.drawEllipse(centre, rim, rim);
    p.setPen(QPen(QColor(240, 160, 48), std::max(1.0, s * 0.07), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(-rim, 0));
    p.drawLine(centre, centre + QPointF(rim, 0));
    p.drawLine(centre, centre + QPointF(0, rim));
    p.setBrush(QColor(240, 160, 48));
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, s * 0.09, s * 0.09);
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) icon.addPixmap(Drawn(size));
    return icon;
}
