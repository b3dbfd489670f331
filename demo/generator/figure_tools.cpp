// The drawing tools of figure_tools.h.

#include "figure_tools.h"

#include <QBrush>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <cmath>

namespace figures {
namespace {

// Shading across a round part lit from the upper left.
QLinearGradient Round(QPointF from, QPointF to, QColor base)
{
    // The brightest stop lies at 0.3 of the way and the far end is darker than the near one, so
    // the light seems to come from the `from` side. Beyond the two points the gradient keeps its
    // end colours.
    QLinearGradient g(from, to);
    g.setColorAt(0.0, base.darker(145));
    g.setColorAt(0.3, base.lighter(135));
    g.setColorAt(0.5, base.lighter(112));
    g.setColorAt(1.0, base.darker(175));
    return g;
}

} // namespace

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QFont Font(int px, bool bold)
{
    QFont font(U("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points: the layout does not depend on the device's resolution, and Text
    // can read pixelSize() back.
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

void Text(QPainter& p, QPointF at, const QString& text, const QFont& font, QColor color,
          Qt::Alignment horizontal)
{
    p.save();
    p.setFont(font);
    p.setPen(color);
    // The box is far larger than the text, so the alignment flags do the placing and no font
    // metrics are needed. For `at` (100, 50) and a 12 px font it is 96 high and starts at y = 2.
    // Centred text gets left = -900 and right-aligned text left = -1900, which puts the box's
    // middle or right edge at x = 100.
    const double width = 2000;
    const double height = font.pixelSize() * 8.0;
    double left = at.x();
    if (horizontal & Qt::AlignRight) left -= width;
    else if (horizontal & Qt::AlignHCenter) left -= width / 2;
    p.drawText(QRectF(left, at.y() - height / 2, width, height), int(horizontal | Qt::AlignVCenter), text);
    p.restore();
}

// The points are in the painter's coordinates, not relative to the part, so pass the part's real
// edges.
QLinearGradient RoundX(double x0, double x1, QColor base) { return Round({x0, 0}, {x1, 0}, base); }
QLinearGradient RoundY(double y0, double y1, QColor base) { return Round({0, y0}, {0, y1}, base); }

void Outline(QPainter& p, double width) { p.setPen(QPen(ink::kLine, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); }

// Leaves its brush and pen set in the painter, so whoever draws next without Part must choose both
// anew.
void Part(QPainter& p, const QPainterPath& path, const QBrush& brush, double outline)
{
    p.setBrush(brush);
    Outline(p, outline);
    p.drawPath(path);
}

QPainterPath Rect(double x, double y, double w, double h, double radius)
{
    QPainterPath path;
    if (radius > 0) path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else path.addRect(QRectF(x, y, w, h));
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the figure open; without this the outline would lack its last edge.
    path.closeSubpath();
    return path;
}

QPainterPath Circle(QPointF c, double r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

void Callout(QPainter& p, QPointF target, QPointF badge, int number)
{
    p.save();
    p.setPen(QPen(ink::kCallout, 1));
    QLineF line(target, badge);
    // The line stops at the badge's rim, 9 px from its centre. From target (70, 150) to badge (12,
    // 150) the length 58 becomes 49 and the line ends at x = 21. Closer than that there is no line
    // to draw.
    if (line.length() > 9) {
        line.setLength(line.length() - 9);
        p.drawLine(line);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kCallout);
    p.drawEllipse(target, 2.2, 2.2);
    p.setBrush(ink::kWhite);
    p.setPen(QPen(ink::kCallout, 1.4));
    p.drawEllipse(badge, 9, 9);
    Text(p, badge + QPointF(0, 0.5), QString::number(number), Font(11, true), ink::kCallout, Qt::AlignHCenter);
    p.restore();
}

void Leader(QPainter& p, QPointF target, QPointF end, const QString& text, int px)
{
    p.save();
    p.setPen(QPen(ink::kCallout, 1));
    p.drawLine(target, end);
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kCallout);
    p.drawEllipse(target, 2, 2);
    // The label grows away from the target, 4 px past the line's end. A vertical leader counts as
    // pointing right.
    const bool right = end.x() >= target.x();
    Text(p, end + QPointF(right ? 4 : -4, 0), text, Font(px), ink::kLine, right ? Qt::AlignLeft : Qt::AlignRight);
    p.restore();
}

// The angle is in radians and y grows downwards, so a positive angle turns clockwise on the
// picture. The pen and brush are not restored; Dimension wraps its calls in save and restore.
void ArrowHead(QPainter& p, QPointF tip, double angle, QColor color, double size)
{
    const QPointF dir(std::cos(angle), std::sin(angle));
    const QPointF side(-dir.y(), dir.x());
    const QPointF back = tip - dir * size;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // With tip (100, 50), angle 0 and size 8 the base lies at x = 92, its corners at y = 53.36 and
    // 46.64.
    p.drawPolygon(QPolygonF({tip, back + side * size * 0.42, back - side * size * 0.42}));
}

void Dimension(QPainter& p, QPointF a, QPointF b, const QString& value, QPointF textShift)
{
    p.save();
    p.setPen(QPen(ink::kThin, 1));
    // The line comes before the heads, since ArrowHead switches the pen off.
    p.drawLine(a, b);
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
    ArrowHead(p, b, angle, ink::kThin, 8);
    // Half a turn more makes this head point outwards at `a`, opposite to the one at `b`.
    ArrowHead(p, a, angle + kPi, ink::kThin, 8);
    Text(p, (a + b) / 2 + textShift, value, Font(12, true), ink::kBlue, Qt::AlignHCenter);
    p.restore();
}

void Frame(QPainter& p, int w, int h)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kFrame, 1));
    // The half pixel centres the 1 px pen on the outermost pixels; otherwise antialiasing would
    // blur the line over two and clip part of it.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    p.restore();
}

void Stamp(QPainter& p, int w, int h)
{
    Text(p, QPointF(w - 8, h - 9), U("АВТОМОБИЛЬ ДЕМО"), Font(8, true), ink::kStamp, Qt::AlignRight);
}

// Covers the whole picture, so it must come before anything else is drawn.
void Paper(QPainter& p, int w, int h, QColor top)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, top.darker(104));
    p.fillRect(QRectF(0, 0, w, h), g);
}

// Degrees run clockwise from the right, as y grows downwards: 90 lies below `c`.
QPointF Polar(QPointF c, double r, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return c + QPointF(std::cos(a) * r, std::sin(a) * r);
}

} // namespace figures
