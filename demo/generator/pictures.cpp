/*
 * Renders a fixed table of figures into in-memory images and saves each in the format its file
 * name asks for. GeneratePagePictures walks the table, gives each draw function a fresh
 * antialiased painter and the figure's size in pixels, ends the painter and passes the image to
 * SavePicture, which sends GIFs through an external program. The draw functions paint from back to
 * front, so the order of their calls decides what covers what. Many small helpers leave their pen
 * and brush set on the shared painter, so code that draws directly after them must set its own.
 */
#include "generator.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The illustrations of the demo manual's pages, drawn as the technical figures of a printed repair
// manual: cream paper, dark outlines, shaded metal, numbered callouts. The names and sizes in the
// table at the end are the ones the pages' <img> and <a> tags use.

namespace {

// The labels are Cyrillic in narrow string literals, so they are decoded explicitly as UTF-8. This
// keeps them right whatever the system's locale is, as long as the source itself is compiled with
// UTF-8 literals.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr double kPi = 3.14159265358979323846;

// One palette for every figure, in the colours of the pages' style sheet.
namespace ink {
const QColor kPaper(251, 250, 246);
const QColor kWhite(255, 255, 255);
const QColor kLine(38, 42, 48);
const QColor kThin(96, 104, 114);
const QColor kFrame(184, 168, 138);
const QColor kStamp(160, 148, 122);
const QColor kSteel(168, 176, 186);
const QColor kIron(132, 136, 142);
const QColor kAlu(204, 208, 212);
const QColor kCopper(196, 120, 60);
const QColor kBrass(214, 178, 82);
const QColor kRubber(52, 54, 58);
const QColor kPlastic(70, 76, 84);
const QColor kCeramic(238, 236, 228);
const QColor kHot(204, 52, 36);
const QColor kCold(40, 102, 190);
const QColor kBypass(236, 140, 30);
const QColor kOil(212, 160, 40);
const QColor kWater(196, 222, 240);
const QColor kRed(122, 31, 20);
const QColor kBlue(36, 65, 94);
const QColor kPaint(150, 30, 28);
const QColor kGlass(58, 78, 98);
const QColor kCallout(36, 65, 94);
} // namespace ink

// The size is in pixels, not points, so the layout does not shift with the image's resolution
// setting. The style hint lets Qt pick another sans-serif face where the named family is not
// installed; glyph widths may then differ, which is why tight places use Fitted.
QFont Font(int px, bool bold = false)
{
    QFont font(U("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

// Text whose vertical middle stands at `at`; the horizontal flag says which end `at` is.
void Text(QPainter& p, QPointF at, const QString& text, const QFont& font, QColor color,
          Qt::Alignment horizontal = Qt::AlignLeft)
{
    p.save();
    p.setFont(font);
    p.setPen(color);
    // The text is drawn inside an oversized box so that it neither wraps nor gets clipped.
    // Right-aligned text at x = 472 gets a box from -1528 to 472. The height, eight times the font
    // size, is centred on `at`, so several lines split by \n are centred as one block. pixelSize()
    // is -1 for a font sized in points, so the font must have a pixel size, as those from Font do.
    const double width = 2000;
    const double height = font.pixelSize() * 8.0;
    double left = at.x();
    if (horizontal & Qt::AlignRight) left -= width;
    else if (horizontal & Qt::AlignHCenter) left -= width / 2;
    p.drawText(QRectF(left, at.y() - height / 2, width, height), int(horizontal | Qt::AlignVCenter), text);
    p.restore();
}

// The largest font up to `px` at which `text` fits `width`.
QFont Fitted(const QString& text, int px, double width, bool bold)
{
    // The size drops one pixel at a time and the text is measured again, because glyph widths do
    // not scale exactly with the size. At 6 px the loop gives up, so the result can still be wider
    // than `width`.
    QFont font = Font(px, bold);
    while (px > 6 && QFontMetricsF(font).horizontalAdvance(text) > width) font = Font(--px, bold);
    return font;
}

// Shading across a round part lit from the upper left.
QLinearGradient Round(QPointF from, QPointF to, QColor base)
{
    // darker(145) divides the brightness by 1.45 and lighter(135) multiplies it by 1.35. For
    // kSteel, whose brightness is 186, the stops come to about 128, 251, 208 and 106: a highlight
    // at 30% of the way and the deepest shade at the far edge. Outside from..to the end colours
    // simply continue.
    QLinearGradient g(from, to);
    g.setColorAt(0.0, base.darker(145));
    g.setColorAt(0.3, base.lighter(135));
    g.setColorAt(0.5, base.lighter(112));
    g.setColorAt(1.0, base.darker(175));
    return g;
}

// The gradient runs straight across, so the zero y has no effect and only x counts. The limits are
// coordinates of the painter, not of the part, so they must repeat the part's own left and right
// edges. Under a rotated painter the shading turns together with the part.
QLinearGradient RoundX(double x0, double x1, QColor base) { return Round({x0, 0}, {x1, 0}, base); }
QLinearGradient RoundY(double y0, double y1, QColor base) { return Round({0, y0}, {0, y1}, base); }

// Sets the pen only and leaves the brush alone, so a caller can choose a fill before or after it.
// Round joins keep the sharp corners of wedges and polygons from growing long spikes.
void Outline(QPainter& p, double width = 1.2) { p.setPen(QPen(ink::kLine, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); }

// Fill and outline come from a single drawPath, so the outline lies half inside and half outside
// the shape. The brush and the pen stay set afterwards; several figures rely on this and draw
// another shape with the same outline right after changing the brush.
void Part(QPainter& p, const QPainterPath& path, const QBrush& brush, double outline = 1.2)
{
    p.setBrush(brush);
    Outline(p, outline);
    p.drawPath(path);
}

// A cut face: the material's colour with section hatching.
void Section(QPainter& p, const QPainterPath& path, QColor base)
{
    // The path is filled twice because a hatch brush paints only its lines and leaves the gaps
    // transparent; the plain colour has to be there first. The outline comes last, so the hatching
    // cannot run over it, and the pen is off until then.
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawPath(path);
    p.setBrush(QBrush(base.darker(150), Qt::BDiagPattern));
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    Outline(p);
    p.drawPath(path);
}

// Returns a path instead of drawing, so that callers can subtract one shape from another, as the
// engine block does with its bore and water jackets. A radius of 0 gives square corners.
QPainterPath Rect(double x, double y, double w, double h, double radius = 0)
{
    QPainterPath path;
    if (radius > 0) path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else path.addRect(QRectF(x, y, w, h));
    return path;
}

// closeSubpath joins the last point back to the first, so the points are listed once and the
// closing corner gets a proper join like the others. The points must go round the outline in
// order; a wrong order makes the shape cross itself.
QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath Circle(QPointF c, double r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

// A numbered badge with its leader to the point it names.
void Callout(QPainter& p, QPointF target, QPointF badge, int number)
{
    p.save();
    p.setPen(QPen(ink::kCallout, 1));
    // The line runs from target to badge, so shortening it takes length off at the badge end. The
    // 9 is the badge's radius: from (210, 36) to (334, 36) the length falls from 124 to 115 and
    // the leader stops at x = 325, on the circle's edge. A target nearer than that gets no leader.
    QLineF line(target, badge);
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

// A leader line ending in a text label.
void Leader(QPainter& p, QPointF target, QPointF end, const QString& text, int px = 12)
{
    p.save();
    p.setPen(QPen(ink::kCallout, 1));
    p.drawLine(target, end);
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kCallout);
    p.drawEllipse(target, 2, 2);
    // The label continues away from the target: an end to the right, or straight above or below,
    // starts the text 4 px after it, and an end to the left makes the text finish 4 px before it.
    // A leader ending at x = 72 and coming from x = 97 puts the text's right end at 68.
    const bool right = end.x() >= target.x();
    Text(p, end + QPointF(right ? 4 : -4, 0), text, Font(px), ink::kLine, right ? Qt::AlignLeft : Qt::AlignRight);
    p.restore();
}

// The angle is in radians and gives the direction the head points in; since y grows downwards,
// positive angles turn clockwise. With tip (100, 50), angle 0 and size 10 the back corners are
// (90, 54.2) and (90, 45.8). The pen is left switched off, so a line drawn next needs a pen of its
// own.
void ArrowHead(QPainter& p, QPointF tip, double angle, QColor color, double size)
{
    const QPointF dir(std::cos(angle), std::sin(angle));
    const QPointF side(-dir.y(), dir.x());
    const QPointF back = tip - dir * size;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({tip, back + side * size * 0.42, back - side * size * 0.42}));
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor color, double width = 1.6, double head = 9)
{
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    // The shaft stops short of the tip by 0.8 of the head's length, so its blunt end is hidden
    // under the triangle. An arrow from (440, 330) to (440, 290) with a head of 9 ends its line at
    // y = 297.2, while the base of the head is at 299.
    const QPointF back = to - QPointF(std::cos(angle), std::sin(angle)) * (head * 0.8);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, back);
    ArrowHead(p, to, angle, color, head);
}

// A dimension line between a and b with its value written beside the middle.
void Dimension(QPainter& p, QPointF a, QPointF b, const QString& value, QPointF textShift)
{
    p.save();
    p.setPen(QPen(ink::kThin, 1));
    p.drawLine(a, b);
    // Both heads lie on the same line: the one at b points along it and the one at a is turned by
    // half a circle. The value is text given by the caller and is not worked out from the length,
    // so moving the points does not change the number.
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
    ArrowHead(p, b, angle, ink::kThin, 8);
    ArrowHead(p, a, angle + kPi, ink::kThin, 8);
    Text(p, (a + b) / 2 + textShift, value, Font(12, true), ink::kBlue, Qt::AlignHCenter);
    p.restore();
}

void Frame(QPainter& p, int w, int h)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kFrame, 1));
    // The half-pixel offset puts the centre of the 1 px pen in the middle of a pixel. For w = 480
    // the line runs at 0.5 and 479.5 and fills exactly the first and last columns; on whole
    // coordinates antialiasing would smear it over two and lose half outside the image.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    p.restore();
}

// The small maker's mark in the corner that every figure of the manual carries.
void Stamp(QPainter& p, int w, int h)
{
    // The text ends 8 px from the right edge, 9 px above the given height. Only w and h place it,
    // so a caller can pass a smaller h to lift the mark to another spot.
    Text(p, QPointF(w - 8, h - 9), U("АВТОМОБИЛЬ ДЕМО"), Font(8, true), ink::kStamp, Qt::AlignRight);
}

// Covers the whole figure with a gradient that gets slightly darker towards the bottom, so it has
// to come before anything else is drawn. fillRect takes its own brush and leaves the painter's pen
// and brush as they were.
void Paper(QPainter& p, int w, int h, QColor top = ink::kPaper)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, top.darker(104));
    p.fillRect(QRectF(0, 0, w, h), g);
}

// Degrees run clockwise on the screen, as y grows downwards: 0 is right, 90 is down and -90 is up.
// Qt's arcTo, arcMoveTo and drawArc count the other way, so an angle that is -38 here is 38 there.
// Mixing the two mirrors the shape top to bottom.
QPointF Polar(QPointF c, double r, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return c + QPointF(std::cos(a) * r, std::sin(a) * r);
}

// ---------------------------------------------------------------------------------------------
// The car: a five-door hatchback, facing left, in a box of 100 x 41 units.

QPainterPath CarBody()
{
    // The outline starts under the front bumper and goes clockwise: up the nose, along the bonnet
    // and roof, down the tail and back along the sill. Sizes are in car units and callers scale
    // the painter, so the same path serves the photo-like car, the line drawing and the logo.
    QPainterPath path;
    path.moveTo(3, 33);
    path.cubicTo(0.5, 32.5, 0, 29, 0.6, 25);
    path.cubicTo(1, 21.5, 2.5, 20, 6, 19.2);
    path.lineTo(29, 15.4);
    path.cubicTo(35, 12, 40, 6.5, 45, 4.4);
    path.cubicTo(55, 2.6, 70, 2.4, 79, 3.2);
    path.cubicTo(86, 4, 90, 5.5, 93, 8);
    path.cubicTo(96, 12, 97.5, 16, 98.6, 20);
    path.lineTo(99.4, 29);
    path.cubicTo(99.4, 31.5, 98.5, 33, 96, 33);
    path.lineTo(89.5, 33);
    // The arch is the upper half of a circle round (80, 33) with radius 9.5, going from (89.5, 33)
    // to (70.5, 33). The lineTo before it must end exactly at that start, or arcTo adds a
    // connecting stroke. Car puts its wheels of radius 7.6 at x = 20 and 80, the centres of the
    // two arches.
    path.arcTo(QRectF(70.5, 23.5, 19, 19), 0, 180);
    path.lineTo(29.5, 33);
    path.arcTo(QRectF(10.5, 23.5, 19, 19), 0, 180);
    path.closeSubpath();
    return path;
}

QPainterPath CarWindows()
{
    // Both panes are subpaths of one path, so one glass gradient runs through them without a
    // break. The body colour stays visible between x = 59.5 and 62.5, where Car later draws the
    // pillar line at 61.
    QPainterPath path;
    path.moveTo(33, 15.2);
    path.cubicTo(37, 11.5, 41, 7.8, 46, 6.4);
    path.lineTo(59.5, 5.7);
    path.lineTo(59.5, 15.2);
    path.closeSubpath();
    path.moveTo(62.5, 15.2);
    path.lineTo(62.5, 5.6);
    path.lineTo(78, 5.3);
    path.cubicTo(84, 5.8, 87.5, 7.2, 89.5, 9.6);
    path.lineTo(92, 15.2);
    path.closeSubpath();
    return path;
}

void Wheel(QPainter& p, QPointF c, double r, bool shaded)
{
    // Line widths and radii are fractions of r, because Car calls this after it has undone its own
    // scaling and everything here is in pixels. The parts go from the outside in, each covering
    // the middle of the one before: tyre, rim, spokes, hub.
    p.setPen(QPen(ink::kLine, r * 0.04));
    p.setBrush(shaded ? QBrush(QColor(34, 36, 40)) : QBrush(QColor(90, 94, 100)));
    p.drawEllipse(c, r, r);
    QRadialGradient rim(c - QPointF(r * 0.2, r * 0.25), r * 0.7);
    rim.setColorAt(0, QColor(236, 238, 240));
    rim.setColorAt(1, QColor(140, 146, 154));
    p.setBrush(shaded ? QBrush(rim) : QBrush(ink::kAlu));
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.setPen(QPen(QColor(110, 116, 124), r * 0.05));
    // Five spokes stand 72 degrees apart, the first pointing straight down. They start at 0.18 r,
    // just outside the hub's 0.17 r, and end at 0.55 r, inside the rim's edge at 0.62 r.
    for (int i = 0; i < 5; ++i) p.drawLine(Polar(c, r * 0.18, 90 + i * 72), Polar(c, r * 0.55, 90 + i * 72));
    p.setPen(QPen(ink::kLine, r * 0.03));
    p.setBrush(QColor(200, 204, 208));
    p.drawEllipse(c, r * 0.17, r * 0.17);
}

// The car in `box` (its width sets the scale); `shaded` gives paint and glass, otherwise line art.
void Car(QPainter& p, const QRectF& box, QColor paint, bool shaded)
{
    p.save();
    // Only the top left corner and the width of `box` are used; the height follows from the car's
    // own proportions. Pen widths are scaled as well: with a box 420 wide the factor is 4.2 and
    // the 0.35 outline comes out about 1.5 px thick.
    const double s = box.width() / 100.0;
    p.translate(box.topLeft());
    p.scale(s, s);
    const QPainterPath body = CarBody();
    if (shaded) {
        // The gradient is laid out in car units, from y = 2 to 34. The quick drop between the
        // stops 0.55 and 0.62 falls at about y = 19.6 to 21.8, close under the shoulder line drawn
        // later, which makes the side look folded there.
        QLinearGradient g(0, 2, 0, 34);
        g.setColorAt(0.0, paint.lighter(160));
        g.setColorAt(0.28, paint.lighter(115));
        g.setColorAt(0.55, paint);
        g.setColorAt(0.62, paint.darker(125));
        g.setColorAt(1.0, paint.darker(160));
        p.setBrush(g);
    } else {
        p.setBrush(QColor(236, 236, 232));
    }
    p.setPen(QPen(ink::kLine, 0.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(body);
    if (shaded) {
        QLinearGradient glass(0, 5, 0, 15);
        glass.setColorAt(0, QColor(150, 172, 192));
        glass.setColorAt(0.45, ink::kGlass);
        glass.setColorAt(1, QColor(30, 40, 52));
        p.setBrush(glass);
    } else {
        p.setBrush(QColor(206, 214, 222));
    }
    p.drawPath(CarWindows());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(shaded ? paint.darker(180) : ink::kThin, 0.25));
    p.drawLine(QPointF(61, 5.6), QPointF(61, 31));     // B pillar and door gaps
    p.drawLine(QPointF(31.5, 16), QPointF(33, 31));
    p.drawLine(QPointF(89.5, 15.5), QPointF(88.6, 25));
    QPainterPath crease;                                // the shoulder line
    crease.moveTo(7, 21.3);
    crease.cubicTo(40, 18.5, 70, 18.3, 97.8, 19.6);
    p.drawPath(crease);
    p.setPen(QPen(ink::kLine, 0.3));
    p.setBrush(shaded ? QColor(255, 240, 200) : ink::kWhite);
    p.drawPath(Polygon({{1.2, 22.5}, {6.5, 20.2}, {8.5, 22.6}, {2, 24.6}}));
    p.setBrush(shaded ? QColor(200, 40, 30) : QColor(230, 200, 196));
    p.drawPath(Polygon({{97.2, 16.8}, {98.8, 17.2}, {99.2, 22.5}, {97.6, 22.5}}));
    p.setBrush(shaded ? QColor(40, 42, 46) : QColor(150, 154, 160));
    p.drawPath(Rect(0.6, 27.5, 11, 2.2, 0.8));
    p.drawPath(Rect(90, 27.8, 9.4, 2.2, 0.8));
    p.drawPath(Polygon({{33, 14.6}, {36.5, 12.8}, {37.2, 15.2}}));                 // the mirror
    p.setPen(QPen(shaded ? QColor(220, 220, 220) : ink::kThin, 0.35));
    p.drawLine(QPointF(44, 20.4), QPointF(47.5, 20.2));                              // door handles
    p.drawLine(QPointF(71, 20.1), QPointF(74.5, 20.1));
    // The scaling is undone before the wheels, so their centres are multiplied by s by hand. With
    // s = 4.2 the front wheel is 84 px right of and 138.6 px below the corner of the box, with a
    // radius of about 32 px. The wheels come last to lie over the arches.
    p.restore();
    Wheel(p, box.topLeft() + QPointF(20 * s, 33 * s), 7.6 * s, shaded);
    Wheel(p, box.topLeft() + QPointF(80 * s, 33 * s), 7.6 * s, shaded);
}

void DrawLogo(QPainter& p, int w, [[maybe_unused]] int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    QLinearGradient plate(0, 4, 0, 60);
    plate.setColorAt(0, ink::kBlue.lighter(135));
    plate.setColorAt(1, ink::kBlue.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 9, 9);
    p.setBrush(ink::kHot);
    p.drawRect(QRectF(4, 40, 56, 5));
    // The body path is drawn at 0.46 of its size, so the 100 units take 46 px from x = 9 to 55 and
    // fit the plate, which spans 4 to 60. There is no outline because the pen was switched off
    // before the plate was drawn.
    QPainterPath silhouette = CarBody();
    p.save();
    p.translate(9, 22);
    p.scale(0.46, 0.46);
    p.setBrush(ink::kWhite);
    p.drawPath(silhouette);
    p.restore();
    const QString name = U("АВТОМОБИЛЬ ДЕМО");
    // The whole name is fitted first and then measured up to its second word, so the two words can
    // have different colours and still stand where one text would put them. The trailing space in
    // the measured part keeps the gap. For w = 260 the limit is 184 px, so the name ends by x =
    // 254.
    const QFont big = Fitted(name, 22, w - 76, true);
    const double split = QFontMetricsF(big).horizontalAdvance(U("АВТОМОБИЛЬ "));
    Text(p, QPointF(70, 23), U("АВТОМОБИЛЬ"), big, ink::kBlue);
    Text(p, QPointF(70 + split, 23), U("ДЕМО"), big, ink::kRed);
    p.setPen(QPen(ink::kFrame, 1));
    p.drawLine(QPointF(70, 38), QPointF(w - 4, 38));
    Text(p, QPointF(70, 49), U("руководство по ремонту и эксплуатации"),
         Fitted(U("руководство по ремонту и эксплуатации"), 11, w - 74, false), ink::kThin);
}

void DrawCarPicture(QPainter& p, int w, int h)
{
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(214, 226, 236));
    sky.setColorAt(0.7, QColor(248, 248, 246));
    sky.setColorAt(1, QColor(226, 224, 218));
    p.fillRect(QRectF(0, 0, w, h), sky);
    // The height keeps the car's proportions of 100 to 41 and does not depend on h. For 480 x 224
    // the box is about 403 x 165 px and its bottom is at y = 187.7, which the shadow below uses as
    // the ground.
    const QRectF box(w * 0.08, h * 0.1, w * 0.84, w * 0.84 * 0.41);
    QRadialGradient shadow(QPointF(w / 2.0, box.bottom() - 2), box.width() * 0.5);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    // The shadow is a round gradient squashed to 8% of its height. Moving the origin to its
    // centre, scaling and moving back keeps that centre in place; scaling alone would pull it
    // towards the top of the image. A radius of about 210 px is left with some 17 px of height. It
    // is drawn before the car, so the wheels stand on it.
    p.save();
    p.translate(w / 2.0, box.bottom() - 2);
    p.scale(1, 0.08);
    p.translate(-w / 2.0, -(box.bottom() - 2));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(w / 2.0, box.bottom() - 2), box.width() * 0.52, box.width() * 0.52);
    p.restore();
    Car(p, box, ink::kPaint, true);
    Frame(p, w, h);
}

void DrawBody(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const QRectF box(70, 40, 420, 420 * 0.41);
    const double s = box.width() / 100.0;
    // The ground touches the bottom of the tyres: their centre at 33 plus the radius 7.6 gives
    // 40.6 car units, here y = 40 + 40.6 x 4.2 = 210.5. If the wheels in Car change, this number
    // has to follow.
    const double ground = box.top() + 40.6 * s;
    p.setPen(QPen(ink::kThin, 1));
    p.drawLine(QPointF(30, ground), QPointF(w - 30, ground));
    Car(p, box, ink::kPaint, false);
    p.setPen(QPen(ink::kThin, 0.8, Qt::DashLine));
    // The measuring points are car units turned into pixels: the foremost and rearmost edges of
    // the outline, both wheel centres and the roof. They are copies of values in CarBody and Car,
    // so a changed silhouette needs them adjusted too.
    const double front = box.left() + 0.2 * s;
    const double rear = box.left() + 99.4 * s;
    const double axle1 = box.left() + 20 * s;
    const double axle2 = box.left() + 80 * s;
    const double roof = box.top() + 2.5 * s;
    // The thin extension lines go further down than the dimension lines that end on them: to
    // ground + 56 for the overall length at ground + 50, and to ground + 30 for the wheelbase at
    // ground + 24. The shorter dimension thus sits above the longer one.
    for (double x : {front, rear}) p.drawLine(QPointF(x, ground - 4), QPointF(x, ground + 56));
    for (double x : {axle1, axle2}) p.drawLine(QPointF(x, ground - 40), QPointF(x, ground + 30));
    p.drawLine(QPointF(rear - 60, roof), QPointF(rear + 40, roof));
    Dimension(p, {axle1, ground + 24}, {axle2, ground + 24}, U("2490"), {0, -9});
    Dimension(p, {front, ground + 50}, {rear, ground + 50}, U("4120"), {0, -9});
    Dimension(p, {rear + 28, roof}, {rear + 28, ground}, U("1460"), {20, 0});
    Dimension(p, {box.left() + 50 * s, ground}, {box.left() + 50 * s, box.top() + 33.4 * s}, U("160"), {18, 0});
    Text(p, QPointF(20, 18), U("Габаритные размеры, мм"), Font(13, true), ink::kBlue);
    Stamp(p, w, h);
    Frame(p, w, h);
}

// ---------------------------------------------------------------------------------------------
// Engine

void DrawEngine(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // The cylinder's axis: camshaft, valve, bore, piston and crankshaft are all centred on it.
    // Other shapes, such as the head, block and ports, use plain numbers laid out symmetrically
    // round 200, so changing this value alone would pull the figure apart.
    const double cx = 200;
    // Cam cover and head.
    QPainterPath cover;
    cover.moveTo(112, 48);
    cover.cubicTo(120, 18, 280, 18, 288, 48);
    cover.closeSubpath();
    Part(p, cover, RoundY(20, 48, ink::kAlu));
    QPainterPath head = Rect(100, 48, 200, 66);
    QPainterPath chamber;
    chamber.moveTo(150, 114);
    chamber.cubicTo(160, 98, 240, 98, 250, 114);
    chamber.closeSubpath();
    QPainterPath intake;
    intake.moveTo(100, 70);
    intake.cubicTo(140, 70, 165, 80, 178, 104);
    intake.lineTo(160, 108);
    intake.cubicTo(148, 92, 130, 90, 100, 90);
    intake.closeSubpath();
    QPainterPath exhaust;
    exhaust.moveTo(300, 70);
    exhaust.cubicTo(262, 70, 238, 80, 224, 104);
    exhaust.lineTo(242, 108);
    exhaust.cubicTo(254, 92, 272, 90, 300, 90);
    exhaust.closeSubpath();
    QPainterPath cavity = Rect(160, 48, 80, 18);
    // The chamber, both ports and the recess under the camshaft are taken out of the head before
    // it is hatched, so the section lines mark metal only. The ports are then filled with a pale
    // colour of their own.
    Section(p, head.subtracted(chamber).subtracted(intake).subtracted(exhaust).subtracted(cavity), ink::kAlu);
    p.setBrush(QColor(232, 226, 214));
    Outline(p, 1);
    p.drawPath(intake);
    p.drawPath(exhaust);
    // Camshaft with its lobe, tappet and valve.
    Part(p, Circle({cx, 42}, 15), RoundY(27, 57, ink::kSteel));
    // The lobe hangs from the sides of the shaft circle and its tip is at y = 66, exactly where
    // the tappet begins. The tappet ends at 76, where the stem starts, and the stem overlaps the
    // valve from 100 on. Moving one of these parts means moving the chain below it as well.
    QPainterPath lobe;
    lobe.moveTo(cx - 15, 42);
    lobe.cubicTo(cx - 15, 56, cx - 6, 66, cx, 66);
    lobe.cubicTo(cx + 6, 66, cx + 15, 56, cx + 15, 42);
    Part(p, lobe, RoundX(cx - 15, cx + 15, ink::kSteel));
    Part(p, Rect(cx - 13, 66, 26, 10, 2), RoundX(cx - 13, cx + 13, ink::kSteel));
    Part(p, Rect(cx - 3, 76, 6, 26), RoundX(cx - 3, cx + 3, ink::kSteel), 1);
    p.setPen(QPen(ink::kThin, 1.2));
    // Five slanted strokes, 4.5 px apart and each falling by 2 px from left to right, stand for
    // the valve spring. They are drawn after the stem and so run across it.
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(cx - 10, 79 + i * 4.5), QPointF(cx + 10, 81 + i * 4.5));
    QPainterPath valve;
    valve.moveTo(cx - 3, 100);
    valve.cubicTo(cx - 4, 106, cx - 16, 108, cx - 19, 111);
    valve.lineTo(cx + 19, 111);
    valve.cubicTo(cx + 16, 108, cx + 4, 106, cx + 3, 100);
    valve.closeSubpath();
    Part(p, valve, RoundX(cx - 19, cx + 19, ink::kSteel));
    // Spark plug, leaning in from the right.
    p.save();
    // The plug is drawn upright round a local origin and then turned clockwise by 28 degrees, so
    // its tip, 36 units below the origin, lands near (245, 88). The matching restore is needed, or
    // everything after it would be tilted too.
    p.translate(262, 56);
    p.rotate(28);
    Part(p, Rect(-5, -22, 10, 18, 2), RoundX(-5, 5, ink::kCeramic), 1);
    Part(p, Rect(-7, -4, 14, 10), RoundX(-7, 7, ink::kSteel), 1);
    Part(p, Rect(-4, 6, 8, 30), RoundX(-4, 4, ink::kSteel), 1);
    p.restore();
    // Gasket, block, water jacket, bore.
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kLine);
    p.drawRect(QRectF(104, 114, 192, 3));
    QPainterPath block = Rect(108, 117, 184, 128);
    QPainterPath bore = Rect(150, 117, 100, 128);
    QPainterPath jacketL = Rect(120, 124, 16, 92, 4);
    QPainterPath jacketR = Rect(264, 124, 16, 92, 4);
    // Bore and water jackets are cut out of the block in the same way as the head's openings and
    // coloured afterwards. The block starts at y = 117, right under the gasket strip that fills
    // the 3 px from the head's lower edge at 114.
    Section(p, block.subtracted(bore).subtracted(jacketL).subtracted(jacketR), ink::kIron);
    p.setBrush(ink::kWater);
    Outline(p, 1);
    p.drawPath(jacketL);
    p.drawPath(jacketR);
    p.setBrush(QColor(246, 242, 234));
    p.drawPath(bore);
    // Crankcase and sump.
    QPainterPath crankcase;
    crankcase.moveTo(108, 245);
    crankcase.lineTo(108, 270);
    crankcase.cubicTo(108, 300, 130, 312, 150, 312);
    crankcase.lineTo(250, 312);
    crankcase.cubicTo(270, 312, 292, 300, 292, 270);
    crankcase.lineTo(292, 245);
    crankcase.closeSubpath();
    QPainterPath hollow;
    // The ellipse reaches from y = 228 to 316, beyond the crankcase at both ends (245 and 312).
    // Subtracting it therefore opens the case upwards into the bore and downwards into the sump,
    // and leaves metal only at the sides.
    hollow.addEllipse(QPointF(cx, 272), 78, 44);
    Section(p, crankcase.subtracted(hollow), ink::kIron);
    QPainterPath sump;
    sump.moveTo(114, 312);
    sump.lineTo(124, 346);
    sump.lineTo(276, 346);
    sump.lineTo(286, 312);
    sump.closeSubpath();
    p.setBrush(QColor(246, 242, 234));
    Outline(p);
    p.drawPath(sump);
    QPainterPath oil;
    // The oil's upper corners follow the slanting walls of the sump: from (114, 312) to (124, 346)
    // the wall is at about x = 119 when y = 330. Raising the level means working out new x values,
    // or the oil would stick out or leave a gap.
    oil.moveTo(119, 330);
    oil.lineTo(124, 346);
    oil.lineTo(276, 346);
    oil.lineTo(281, 330);
    oil.closeSubpath();
    QLinearGradient oilShade(0, 330, 0, 346);
    oilShade.setColorAt(0, ink::kOil.lighter(115));
    oilShade.setColorAt(1, ink::kOil.darker(130));
    p.setBrush(oilShade);
    p.setPen(Qt::NoPen);
    p.drawPath(oil);
    // The sump is outlined a second time, without a fill, because the oil was painted over the
    // inner half of the first outline.
    Outline(p);
    p.setBrush(Qt::NoBrush);
    p.drawPath(sump);
    // Crankshaft: the throw at 40 degrees past bottom, counterweight opposite.
    const QPointF crank(cx, 272);
    // 50 degrees clockwise from the right is 40 degrees short of straight down, which puts the
    // crank pin at about (219, 295). The web, the rod and the bearing below are all built from
    // this point and follow it when the angle changes.
    const QPointF crankPin = Polar(crank, 30, 50);
    QPainterPath weight;
    weight.moveTo(crank);
    // arcTo counts counter-clockwise: 70 plus a sweep of 120 gives a sector whose middle is at 130
    // degrees, up and to the left. In the same count the crank pin is at -50, exactly opposite. A
    // new crank angle needs a new start angle here.
    weight.arcTo(QRectF(crank.x() - 46, crank.y() - 46, 92, 92), 70, 120);
    weight.closeSubpath();
    Part(p, weight, RoundX(cx - 46, cx + 46, ink::kSteel));
    QPainterPath web;
    web.addEllipse(crank, 20, 20);
    web.addEllipse(crankPin, 16, 16);
    web = web.simplified();
    QLineF throwLine(crank, crankPin);
    // The normal is a line at right angles to the throw, cut to 15 px, and d is that line as an
    // offset. Adding and subtracting d at both centres gives the four corners of a bar 30 px wide
    // that joins the two round ends.
    QLineF normal = throwLine.normalVector();
    normal.setLength(15);
    const QPointF d = normal.p2() - normal.p1();
    web.addPolygon(QPolygonF({crank + d, crankPin + d, crankPin - d, crank - d}));
    Part(p, web.simplified(), RoundX(cx - 30, cx + 50, ink::kSteel));
    Part(p, Circle(crank, 9), RoundX(cx - 9, cx + 9, ink::kSteel), 1);
    // Connecting rod from the piston pin to the crank pin.
    const QPointF pin(cx, 186);
    const double rodAngle = std::atan2(crankPin.y() - pin.y(), crankPin.x() - pin.x());
    // A vector of length 1 at right angles to the rod, used to give it width. The rod is 16 px
    // wide at the piston and 22 px at the crank. The corners go down one side and back up the
    // other, so the outline does not cross itself.
    const QPointF across(-std::sin(rodAngle), std::cos(rodAngle));
    QPainterPath rod;
    rod.addPolygon(QPolygonF({pin + across * 8, crankPin + across * 11, crankPin - across * 11, pin - across * 8}));
    rod.addEllipse(pin, 12, 12);
    rod.addEllipse(crankPin, 19, 19);
    Part(p, rod.simplified(), RoundX(cx - 20, cx + 50, ink::kSteel.darker(108)));
    p.setBrush(ink::kBrass);
    Outline(p, 1);
    p.drawEllipse(crankPin, 13, 13);
    p.setBrush(ink::kSteel.lighter(120));
    p.drawEllipse(crankPin, 10, 10);
    // Piston with rings and pin.
    QPainterPath piston;
    // The piston leaves 1 px on each side of the bore, which spans 150 to 250, and is narrower by
    // another pixel at the skirt. It is drawn after the rod to hide its upper end; the pin then
    // goes on top of both.
    piston.moveTo(151, 158);
    piston.lineTo(249, 158);
    piston.lineTo(248, 214);
    piston.lineTo(152, 214);
    piston.closeSubpath();
    Part(p, piston, RoundX(151, 249, ink::kAlu));
    p.setPen(QPen(ink::kLine, 1.6));
    for (double y : {165.0, 172.0, 180.0}) p.drawLine(QPointF(151, y), QPointF(249, y));
    p.setBrush(ink::kSteel);
    Outline(p, 1);
    p.drawEllipse(pin, 7, 7);
    // Callouts, each with its name beside the badge.
    const struct {
        QPointF target;
        double y;
        const char* name;
    } parts[] = {
        {{cx + 10, 36}, 36, "Распределительный вал"},
        {{cx + 14, 109}, 100, "Клапан"},
        {{cx + 40, 195}, 180, "Поршень"},
        {{cx + 11, 232}, 234, "Шатун"},
        {{cx - 8, 268}, 288, "Коленчатый вал"},
        {{cx + 60, 338}, 336, "Масляный картер"},
    };
    // Badge numbers come from the order of the table, so inserting or moving an entry renumbers
    // those after it. The badges share the column x = 334 and the names start at 350, just right
    // of the badge's edge at 343. Each entry's y spreads the labels, while its target stays on the
    // part.
    int number = 1;
    for (const auto& part : parts) {
        Callout(p, part.target, {334, part.y}, number++);
        Text(p, QPointF(350, part.y), U(part.name), Font(12), ink::kLine);
    }
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawPiston(QPainter& p, int w, int h)
{
    QRadialGradient back(QPointF(w * 0.4, h * 0.35), w * 0.8);
    back.setColorAt(0, ink::kWhite);
    back.setColorAt(1, QColor(226, 228, 230));
    p.fillRect(QRectF(0, 0, w, h), back);
    // The axis of piston, pin and rod. The rod is drawn whole and first; the piston then covers it
    // down to the lower edge of the crown section at y = 150, so the figure needs no clipping.
    const double cx = 170;
    // Connecting rod behind the piston: small end, tapered I-beam, big end with its cap.
    const QPointF small(cx, 128);
    const QPointF big(cx, 296);
    QPainterPath rod;
    rod.addPolygon(QPolygonF({{cx - 13, 140}, {cx + 13, 140}, {cx + 24, 262}, {cx - 24, 262}}));
    rod.addEllipse(small, 24, 24);
    rod.addEllipse(big, 52, 52);
    rod = rod.simplified();
    Part(p, rod, RoundX(cx - 52, cx + 52, ink::kSteel.darker(105)));
    p.setBrush(RoundX(cx - 7, cx + 7, ink::kSteel.darker(125)));
    Outline(p, 1);
    p.drawPath(Polygon({{cx - 5, 156}, {cx + 5, 156}, {cx + 11, 250}, {cx - 11, 250}}));
    p.setBrush(ink::kBrass);
    // The shells are made from two circles: brass with radius 38 and a pale one with radius 32 on
    // top, which leaves a ring 6 px wide. The split between rod and cap is drawn next as two short
    // lines from 38 to 52, across the metal of the big end only.
    p.drawEllipse(big, 38, 38);
    p.setBrush(QColor(246, 244, 238));
    p.drawEllipse(big, 32, 32);
    p.setPen(QPen(ink::kLine, 1.4));
    p.drawLine(QPointF(cx - 52, big.y()), QPointF(cx - 38, big.y()));
    p.drawLine(QPointF(cx + 38, big.y()), QPointF(cx + 52, big.y()));
    // One bolt on each side of the big end: a shank from 20 px above its centre to 44 px below,
    // with the head directly under it. Shank and head take their shading limits from x, so both
    // bolts are lit alike.
    for (double x : {cx - 45.0, cx + 45.0}) {
        Part(p, Rect(x - 5, big.y() - 20, 10, 64, 2), RoundX(x - 5, x + 5, ink::kSteel), 1);
        Part(p, Rect(x - 9, big.y() + 44, 18, 10, 2), RoundX(x - 9, x + 9, ink::kSteel), 1);
    }
    // The piston: crown, ring lands, skirt cut away round the pin bosses.
    QPainterPath piston;
    // The outline goes over the slightly domed crown, down the right side and back through two
    // curved skirt ends that dip to about 166 and rise to 150 in the middle. The rod comes out
    // from under that raised middle part.
    piston.moveTo(cx - 80, 44);
    piston.cubicTo(cx - 60, 34, cx + 60, 34, cx + 80, 44);
    piston.lineTo(cx + 80, 160);
    piston.cubicTo(cx + 70, 168, cx + 50, 168, cx + 42, 150);
    piston.lineTo(cx - 42, 150);
    piston.cubicTo(cx - 50, 168, cx - 70, 168, cx - 80, 160);
    piston.closeSubpath();
    Part(p, piston, RoundX(cx - 80, cx + 80, ink::kAlu));
    p.setBrush(QBrush(QColor(70, 72, 76, 40)));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(cx - 80, 44, 160, 8));
    const double rings[] = {58, 72, 90};
    for (int i = 0; i < 3; ++i) {
        const double y = rings[i];
        // The third ring is thicker than the two above it, 9 px against 6, and is the one that
        // gets slots. The rings are 162 px wide on a piston of 160, so they stand out by 1 px on
        // each side.
        const double t = i == 2 ? 9 : 6;
        Part(p, Rect(cx - 81, y, 162, t), RoundX(cx - 81, cx + 81, i == 0 ? ink::kSteel.lighter(110) : ink::kIron), 1);
        if (i == 2) {
            p.setBrush(ink::kLine);
            p.setPen(Qt::NoPen);
            // Seven slots, each 8 px wide and 18 px apart, run from cx - 60 to cx + 56. They start
            // 3 px below the ring's top and are 3 px high, which centres them in its 9 px.
            for (int k = 0; k < 7; ++k) p.drawRoundedRect(QRectF(cx - 60 + k * 18, y + 3, 8, 3), 1, 1);
        }
    }
    Part(p, Circle(small, 18), RoundY(small.y() - 18, small.y() + 18, ink::kSteel));
    p.setBrush(QColor(60, 64, 70));
    Outline(p, 1);
    p.drawEllipse(small, 8, 8);
    p.setPen(QPen(ink::kLine, 1));
    p.drawLine(QPointF(cx - 80, 110), QPointF(cx - 20, 110));
    p.drawLine(QPointF(cx + 20, 110), QPointF(cx + 80, 110));
    Text(p, QPointF(cx, 47), U("▲"), Font(9), ink::kLine, Qt::AlignHCenter);
    // Labels on the right, in one column.
    const struct {
        QPointF target;
        double y;
        const char* text;
    } labels[] = {
        {{cx + 50, 41}, 30, "Днище поршня"},
        {{cx + 76, 61}, 62, "Компрессионные кольца"},
        {{cx + 76, 94}, 94, "Маслосъёмное кольцо"},
        {{cx + 12, 124}, 128, "Поршневой палец"},
        {{cx + 16, 205}, 196, "Шатун"},
        {{cx + 30, 322}, 262, "Вкладыши"},
        {{cx + 45, 340}, 330, "Крышка шатуна"},
    };
    // The targets all lie left of x = 300, the shared end of the leaders, so Leader aligns each
    // label to the left and they form one column starting at 304. A target beyond 300 would turn
    // its label round into the picture.
    for (const auto& label : labels) Leader(p, label.target, {300, label.y}, U(label.text), 13);
    Text(p, QPointF(18, h - 16), U("Поршень с шатуном в сборе"), Font(13, true), ink::kBlue);
    Stamp(p, w, h);
    Frame(p, w, h);
}

// The convex hull of points, counter-clockwise; the belt runs round it.
QPolygonF Hull(std::vector<QPointF> points)
{
    // The points are sorted by x and then by y, so the hull can be built in two sweeps: one side
    // from left to right, the other on the way back. Without this order the turn test below would
    // compare unrelated points.
    std::sort(points.begin(), points.end(), [](QPointF a, QPointF b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    // The sign tells which way the path turns from o over a to b; 0 means the three lie on one
    // line. Values of 0 or less drop the middle point below, which removes duplicates and points
    // in the middle of a straight edge as well as dents.
    auto cross = [](QPointF o, QPointF a, QPointF b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    std::vector<QPointF> hull(points.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back starts at the last point but one, as the last is already on the hull. t keeps
    // it from popping points of the first sweep. For (0,0), (2,0), (2,2), (0,2) and (1,1) the
    // first sweep leaves (0,0), (2,0), (2,2) and this one adds (0,2) and (0,0); the inner point is
    // pushed and dropped both times.
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    // The second sweep ends on the starting point, which is then stored twice. It is cut off here,
    // since drawPolygon closes the outline by itself; the example above ends with four corners.
    hull.resize(k > 0 ? k - 1 : 0);
    return QPolygonF(QList<QPointF>(hull.begin(), hull.end()));
}

// With `teeth` at 0 the rim stays smooth, as for the idler and the pump. Otherwise that many short
// marks, 4 px long, are spread evenly over the rim. The face, the hub and the bolt are sized from
// r, with the highlight shifted to the upper left.
void Pulley(QPainter& p, QPointF c, double r, int teeth)
{
    QRadialGradient face(c - QPointF(r * 0.3, r * 0.35), r * 1.2);
    face.setColorAt(0, ink::kSteel.lighter(140));
    face.setColorAt(1, ink::kSteel.darker(140));
    p.setBrush(face);
    Outline(p, 1.2);
    p.drawEllipse(c, r, r);
    if (teeth > 0) {
        p.setPen(QPen(ink::kThin, 1));
        for (int i = 0; i < teeth; ++i)
            p.drawLine(Polar(c, r - 4, i * 360.0 / teeth), Polar(c, r, i * 360.0 / teeth));
    }
    p.setPen(QPen(ink::kLine, 1));
    p.setBrush(ink::kSteel.darker(115));
    p.drawEllipse(c, r * 0.45, r * 0.45);
    p.setBrush(ink::kIron);
    p.drawEllipse(c, r * 0.16, r * 0.16);
}

void DrawTiming(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // All centres are fixed here, and belt, pulleys, marks and most leader targets are worked out
    // from them. The dashed cover and the ends of the leaders are plain numbers and do not move
    // along.
    const QPointF cam(210, 78), idler(308, 178), crank(210, 270), pump(116, 186);
    // The rear cover behind the drive.
    QPainterPath cover;
    cover.addRoundedRect(QRectF(72, 20, 276, 300), 40, 40);
    p.setBrush(QColor(226, 224, 218));
    p.setPen(QPen(ink::kFrame, 1, Qt::DashLine));
    p.drawPath(cover);
    // The belt: round the outside of every pulley.
    std::vector<QPointF> rim;
    // The radii must be the same as in the Pulley calls below, since the belt is built from this
    // list and the wheels are drawn from those calls. A radius changed in one place only leaves
    // the belt floating or cutting into the pulley.
    const std::pair<QPointF, double> wheels[] = {{cam, 52}, {idler, 20}, {crank, 36}, {pump, 30}};
    // Each wheel gives 120 points, one for every 3 degrees, on a circle 5 px outside its rim. This
    // is the middle of the belt: stroked 11 px wide, it covers the cam pulley's surroundings from
    // 51.5 to 62.5 px and just touches the rim at 52. The hull of these 480 points is the taut
    // belt, which works as long as every wheel is inside the loop.
    for (const auto& [c, r] : wheels)
        for (int i = 0; i < 120; ++i) rim.push_back(Polar(c, r + 5, i * 3.0));
    const QPolygonF belt = Hull(rim);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kRubber, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(belt);
    // A thin dashed line over the middle of the black stroke hints at the belt's teeth. Both
    // strokes come before the pulleys, so the wheels cover the belt's inner edge.
    p.setPen(QPen(QColor(110, 112, 118), 2, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPolygon(belt);
    Pulley(p, cam, 52, 38);
    Pulley(p, idler, 20, 0);
    Pulley(p, crank, 36, 19);
    Pulley(p, pump, 30, 0);
    // Marks: the cam pulley's notch against the cover's lug, the crank's against the pump housing.
    p.setBrush(ink::kHot);
    p.setPen(Qt::NoPen);
    // The notch points outwards: its tip is on the rim at the top, and its base is 9 px further
    // in, spread 6 degrees to each side. The crank's notch is the same at the bottom, at +90
    // degrees. The pulleys have 38 and 19 teeth, so the crank turns twice for one turn of the cam.
    p.drawPolygon(QPolygonF({Polar(cam, 52, -90), Polar(cam, 43, -96), Polar(cam, 43, -84)}));
    p.drawPolygon(QPolygonF({Polar(crank, 36, 90), Polar(crank, 28, 84), Polar(crank, 28, 96)}));
    p.setBrush(ink::kLine);
    // The lug's tip is 66 px above the cam's centre and so clears the belt, whose outer edge is at
    // 62.5. For the crank the belt ends at 46.5 and the tip is at 50. Both lugs are in line with
    // the notches of their pulleys.
    p.drawPolygon(QPolygonF({{cam.x(), cam.y() - 66}, {cam.x() - 6, cam.y() - 76}, {cam.x() + 6, cam.y() - 76}}));
    p.drawPolygon(QPolygonF({{crank.x(), crank.y() + 50}, {crank.x() - 6, crank.y() + 60}, {crank.x() + 6, crank.y() + 60}}));
    // Rotation: clockwise, seen from the pulleys.
    const QRectF turnBox(crank.x() - 50, crank.y() - 50, 100, 100);
    QPainterPath turn;
    turn.arcMoveTo(turnBox, 205);
    // The arc starts at 205 degrees, lower left, and the negative sweep takes it clockwise to 150,
    // upper left. The 150 is repeated in `end` below, so a change to the start or the sweep must
    // be carried over.
    turn.arcTo(turnBox, 205, -55);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kHot, 2));
    p.drawPath(turn);
    const double end = 150 * kPi / 180.0;
    // The head follows the arc's tangent. For a clockwise move at angle e the direction is (sin e,
    // cos e) with y downwards; at 150 degrees that is (0.5, -0.87), up and a little to the right.
    // atan2 takes y first, hence the cosine before the sine.
    ArrowHead(p, turn.currentPosition(), std::atan2(std::cos(end), std::sin(end)), ink::kHot, 10);
    // Finds the corner of the belt outline nearest to a rough position, so that the label's leader
    // ends on the belt without exact coordinates. Only corners are tested, not the straight runs
    // between them, so the position should be near a part where the belt bends round a wheel.
    auto onBelt = [&belt](QPointF near) {
        QPointF best = belt.front();
        for (const QPointF& q : belt)
            if (QLineF(q, near).length() < QLineF(best, near).length()) best = q;
        return best;
    };
    Leader(p, Polar(cam, 30, -30), {350, 40}, U("Шкив распредвала"), 11);
    Leader(p, idler + QPointF(10, 8), {350, 200}, U("Натяжной ролик"), 11);
    Leader(p, Polar(pump, 20, 200), {72, 118}, U("Насос ОЖ"), 11);
    Leader(p, Polar(crank, 24, 20), {350, 290}, U("Шкив коленвала"), 11);
    Leader(p, {cam.x() + 4, cam.y() - 70}, {350, 12}, U("Метки ГРМ"), 11);
    Leader(p, QPointF(crank.x() + 4, crank.y() + 55), {350, 322}, U("Метки ГРМ"), 11);
    Leader(p, onBelt({150, 250}), {104, 300}, U("Зубчатый ремень"), 11);
    Stamp(p, w, h);
    Frame(p, w, h);
}

// A pipe along a path of points, with arrows on its long legs.
void Pipe(QPainter& p, const std::vector<QPointF>& points, QColor color, bool dashed = false)
{
    QPainterPath path;
    // The points are the bends of the pipe in the direction of flow, as the arrows run from each
    // point to the next. There must be at least one point, because front() is read without a test.
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color.darker(140), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A solid pipe is stroked twice, 7 px dark and then 4.5 px lighter, which leaves a rim of 1.25
    // px on each side. A dashed one has no dark underlay, as it would show through the gaps, and
    // is only 3 px wide.
    if (!dashed) p.drawPath(path);
    p.setPen(QPen(dashed ? color : color.lighter(115), dashed ? 3 : 4.5, dashed ? Qt::DashLine : Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QLineF leg(points[i - 1], points[i]);
        // Short legs get no arrow: on the first pipe of DrawCooling the leg of 62 px has one and
        // the 16 px leg after it does not. The tip is set 7 px past the middle, which roughly
        // centres the 12 px head on the leg.
        if (leg.length() < 50) continue;
        const QPointF mid = leg.pointAt(0.5);
        const double a = std::atan2(leg.dy(), leg.dx());
        ArrowHead(p, mid + QPointF(std::cos(a), std::sin(a)) * 7, a, dashed ? color : color.darker(150), 12);
    }
}

// The name is centred in the box without being measured or shortened, so the rectangle must be
// chosen wide enough for it. The brush, the pen and their colours stay set after the call.
void Unit(QPainter& p, const QRectF& r, const QString& name, QColor fill)
{
    p.setBrush(RoundY(r.top(), r.bottom(), fill));
    Outline(p, 1.2);
    p.drawRoundedRect(r, 4, 4);
    Text(p, r.center(), name, Font(11, true), ink::kLine, Qt::AlignHCenter);
}

void DrawCooling(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // Pipes first, the units on top of their ends.
    Pipe(p, {{200, 128}, {262, 128}, {262, 112}}, ink::kHot);
    Pipe(p, {{300, 98}, {410, 98}, {410, 118}}, ink::kHot);
    // The return line runs along y = 284 from the radiator to the pump. The dashed bypass and the
    // heater's return both end on it, at x = 250 and 360, so moving this line means moving those
    // two ends as well.
    Pipe(p, {{410, 262}, {410, 284}, {98, 284}, {98, 268}}, ink::kCold);
    Pipe(p, {{282, 118}, {282, 250}, {250, 250}, {250, 284}}, ink::kBypass, true);
    Pipe(p, {{180, 242}, {180, 318}, {230, 318}}, ink::kHot);
    Pipe(p, {{320, 318}, {360, 318}, {360, 284}}, ink::kCold);
    p.setPen(QPen(ink::kThin, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(430, 62), QPointF(430, 116));
    p.drawLine(QPointF(470, 62), QPointF(470, 290));
    p.drawLine(QPointF(470, 290), QPointF(430, 290));
    // Engine block with its four cylinders.
    p.setBrush(RoundY(120, 244, ink::kIron));
    Outline(p);
    p.drawRoundedRect(QRectF(40, 118, 170, 126), 6, 6);
    p.setBrush(QColor(236, 232, 224));
    // Four cylinders of radius 15 stand 39 px apart, with centres at x = 66, 105, 144 and 183,
    // inside the block that spans 40 to 210.
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(66 + i * 39, 170), 15, 15);
    Text(p, QPointF(125, 220), U("Двигатель"), Font(12, true), ink::kWhite, Qt::AlignHCenter);
    // Pump, thermostat, radiator with fins and fan, tank, heater.
    p.setBrush(RoundY(246, 290, ink::kSteel));
    p.drawEllipse(QPointF(98, 262), 18, 18);
    p.setPen(QPen(ink::kLine, 1.4));
    for (int i = 0; i < 6; ++i) p.drawLine(QPointF(98, 262), Polar({98, 262}, 14, i * 60 + 15));
    Text(p, QPointF(98, 300), U("Насос"), Font(11, true), ink::kLine, Qt::AlignHCenter);
    Unit(p, QRectF(240, 84, 64, 30), U("Термостат"), ink::kBrass);
    p.setBrush(RoundX(380, 500, ink::kAlu));
    Outline(p);
    p.drawRect(QRectF(384, 116, 108, 148));
    p.setPen(QPen(ink::kThin, 0.8));
    // The fins are 20 lines from x = 390 to 485. The two plastic end tanks are drawn afterwards
    // and stand slightly wider than the core; the fan is only a dashed circle, so the fins remain
    // visible through it.
    for (double x = 390; x < 490; x += 5) p.drawLine(QPointF(x, 122), QPointF(x, 258));
    p.setBrush(ink::kPlastic);
    Outline(p);
    p.drawRect(QRectF(380, 110, 116, 10));
    p.drawRect(QRectF(380, 260, 116, 10));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kThin, 1, Qt::DashLine));
    p.drawEllipse(QPointF(438, 190), 50, 50);
    Text(p, QPointF(438, 190), U("Радиатор"), Font(12, true), ink::kLine, Qt::AlignHCenter);
    p.setBrush(QColor(240, 240, 236));
    Outline(p);
    p.drawRoundedRect(QRectF(400, 24, 96, 40), 6, 6);
    p.setBrush(QColor(200, 226, 160));
    p.setPen(Qt::NoPen);
    // The fluid's surface is at y = 44, between the MAX mark at 36 and the MIN mark at 54. The
    // tank is outlined again below because this rectangle has square corners and covers part of
    // the rounded edge.
    p.drawRect(QRectF(402, 44, 92, 18));
    Outline(p, 1);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(400, 24, 96, 40), 6, 6);
    p.setPen(QPen(ink::kHot, 1));
    p.drawLine(QPointF(404, 36), QPointF(416, 36));
    p.setPen(QPen(ink::kCold, 1));
    p.drawLine(QPointF(404, 54), QPointF(416, 54));
    Text(p, QPointF(418, 36), U("MAX"), Font(9, true), ink::kLine);
    Text(p, QPointF(418, 54), U("MIN"), Font(9, true), ink::kLine);
    Text(p, QPointF(448, 14), U("Расширительный бачок"), Font(11), ink::kLine, Qt::AlignHCenter);
    Unit(p, QRectF(230, 302, 90, 32), U("Отопитель"), QColor(226, 196, 160));
    // Legend.
    const struct {
        QColor color;
        bool dashed;
        const char* text;
    } legend[] = {
        {ink::kHot, false, "горячая жидкость"},
        {ink::kCold, false, "охлаждённая жидкость"},
        {ink::kBypass, true, "малый круг (двигатель холодный)"},
    };
    // Each entry repeats the colour and the line style that the Pipe calls above use for that
    // flow. The table and the calls are not linked, so a recoloured pipe needs its entry changed
    // here too. Rows are 20 px apart.
    double y = 28;
    for (const auto& item : legend) {
        p.setPen(QPen(item.color, 4, item.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(24, y), QPointF(58, y));
        Text(p, QPointF(66, y), U(item.text), Font(11), ink::kLine);
        y += 20;
    }
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawInjector(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const double cx = 150;
    // Inlet with its filter, upper O-ring, body, connector.
    Part(p, Rect(cx - 20, 18, 40, 46, 3), RoundX(cx - 20, cx + 20, ink::kSteel));
    p.setBrush(QBrush(ink::kThin, Qt::CrossPattern));
    p.setPen(QPen(ink::kLine, 1));
    p.drawRect(QRectF(cx - 12, 24, 24, 30));
    p.setBrush(ink::kRubber);
    p.drawRoundedRect(QRectF(cx - 24, 62, 48, 9), 4, 4);
    QPainterPath body = Rect(cx - 36, 72, 72, 228, 6);
    // The cavity is cut out of the body and then filled with a pale colour, so the winding,
    // armature and spring appear in a sectioned housing. It runs from y = 96 to 246; the solid
    // metal below is covered only by the needle.
    QPainterPath inside = Rect(cx - 26, 96, 52, 150);
    Part(p, body.subtracted(inside), RoundX(cx - 36, cx + 36, ink::kSteel));
    p.setBrush(QColor(238, 234, 226));
    Outline(p, 1);
    p.drawPath(inside);
    Part(p, Rect(cx + 36, 104, 64, 56, 4), RoundY(104, 160, ink::kPlastic));
    p.setBrush(ink::kBrass);
    Outline(p, 1);
    p.drawRect(QRectF(cx + 62, 116, 34, 6));
    p.drawRect(QRectF(cx + 62, 142, 34, 6));
    // Winding on both sides of the armature, needle down to the seat.
    for (double x : {cx - 25.0, cx + 9.0}) {
        // The two windings are 16 px wide and stand 1 px away from the armature, which spans cx -
        // 8 to cx + 8: the left one ends at cx - 9 and the right one starts at cx + 9. A wider
        // armature needs both starting values moved.
        QPainterPath coil = Rect(x, 122, 16, 96);
        Section(p, coil, ink::kCopper);
    }
    Part(p, Rect(cx - 8, 110, 16, 112, 2), RoundX(cx - 8, cx + 8, ink::kSteel.lighter(110)), 1);
    Part(p, Rect(cx - 4, 222, 8, 110), RoundX(cx - 4, cx + 4, ink::kSteel.lighter(115)), 1);
    p.setPen(QPen(ink::kThin, 1));
    // Six slanted strokes between y = 100 and 114 form the return spring on top of the armature,
    // whose upper end is at 110. They are drawn after it, so the last turns lie across it.
    for (int i = 0; i < 6; ++i) {
        const double y = 100 + i * 2.5;
        p.drawLine(QPointF(cx - 7, y), QPointF(cx + 7, y + 1.5));
    }
    // Nozzle, lower O-ring and the spray.
    QPainterPath nozzle;
    // The nozzle is painted over the needle and hides its lower end, from y = 300 down to 332. Its
    // own tip is at 338, and the spray starts 2 px below that.
    nozzle.moveTo(cx - 24, 300);
    nozzle.lineTo(cx + 24, 300);
    nozzle.lineTo(cx + 12, 338);
    nozzle.lineTo(cx - 12, 338);
    nozzle.closeSubpath();
    Part(p, nozzle, RoundX(cx - 24, cx + 24, ink::kSteel));
    p.setBrush(ink::kRubber);
    Outline(p, 1);
    p.drawRoundedRect(QRectF(cx - 27, 306, 54, 8), 4, 4);
    QPainterPath cone;
    cone.moveTo(cx - 3, 340);
    cone.lineTo(cx - 34, 394);
    cone.quadTo(cx, 400, cx + 34, 394);
    cone.lineTo(cx + 3, 340);
    cone.closeSubpath();
    QLinearGradient mist(0, 340, 0, 396);
    mist.setColorAt(0, QColor(90, 140, 200, 200));
    mist.setColorAt(1, QColor(90, 140, 200, 30));
    p.setBrush(mist);
    p.setPen(Qt::NoPen);
    p.drawPath(cone);
    p.setBrush(QColor(60, 110, 180, 160));
    // The droplets come from a small generator with a fixed start value, so each run gives the
    // same picture. The unsigned arithmetic may overflow; it wraps by definition and that is part
    // of the method. The lowest 8 bits are dropped because in such generators they repeat after
    // few steps.
    unsigned seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double t = ((seed >> 8) % 1000) / 1000.0;
        seed = seed * 1103515245u + 12345u;
        const double u = ((seed >> 8) % 1000) / 1000.0 - 0.5;
        // t picks the height, from 348 to just under 392, and u the side, from -0.5 to just under
        // 0.5. The spread grows with the distance from the nozzle: up to 4.4 px at y = 348 and
        // about 29 px at 392, which keeps the droplets inside the cone.
        const double y = 348 + t * 44;
        p.drawEllipse(QPointF(cx + u * (y - 340) * 1.1, y), 1.4, 1.4);
    }
    Callout(p, {cx, 36}, {40, 36}, 1);
    Callout(p, {cx + 80, 132}, {262, 60}, 2);
    Callout(p, {cx - 18, 176}, {40, 176}, 3);
    Callout(p, {cx, 262}, {40, 262}, 4);
    Callout(p, {cx - 8, 330}, {40, 330}, 5);
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawPlug(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    const double cx = 78;
    Part(p, Rect(cx - 12, 14, 24, 30, 4), RoundX(cx - 12, cx + 12, ink::kSteel));
    QPainterPath insulator;
    insulator.moveTo(cx - 16, 44);
    insulator.lineTo(cx + 16, 44);
    // The contour goes down the right side here and comes back up the left side below. Each of the
    // five ribs is 12 px high and they repeat every 22 px. The curve's control point is 8 px out,
    // so the rib itself bulges by only half of that, 4 px.
    for (int i = 0; i < 5; ++i) {
        const double y = 54 + i * 22;
        insulator.lineTo(cx + 16, y);
        insulator.quadTo(cx + 24, y + 6, cx + 16, y + 12);
    }
    insulator.lineTo(cx + 16, 180);
    insulator.lineTo(cx + 22, 190);
    insulator.lineTo(cx - 22, 190);
    insulator.lineTo(cx - 16, 180);
    // The left side counts the ribs backwards and draws each from its lower end to its upper one,
    // because the contour is now on its way up. Counting forwards would make the outline jump and
    // cross itself.
    for (int i = 4; i >= 0; --i) {
        const double y = 54 + i * 22;
        insulator.lineTo(cx - 16, y + 12);
        insulator.quadTo(cx - 24, y + 6, cx - 16, y);
    }
    insulator.closeSubpath();
    Part(p, insulator, RoundX(cx - 24, cx + 24, ink::kCeramic));
    Text(p, QPointF(cx, 118), U("Д"), Font(12, true), ink::kRed, Qt::AlignHCenter);
    // Hex with its facets, washer, thread.
    Part(p, Rect(cx - 40, 190, 80, 40, 3), RoundX(cx - 40, cx + 40, ink::kSteel));
    p.setPen(QPen(ink::kThin, 1));
    p.drawLine(QPointF(cx - 14, 192), QPointF(cx - 14, 228));
    p.drawLine(QPointF(cx + 14, 192), QPointF(cx + 14, 228));
    Part(p, Rect(cx - 32, 230, 64, 8, 2), RoundX(cx - 32, cx + 32, ink::kCopper), 1);
    Part(p, Rect(cx - 25, 238, 50, 84), RoundX(cx - 25, cx + 25, ink::kSteel.darker(105)));
    p.setPen(QPen(ink::kThin, 1.2));
    // Thirteen thread lines, 6 px apart, from y = 242 to 314. Each rises by 3 px from left to
    // right, which gives the slope of a right-hand thread seen from the side.
    for (double y = 242; y < 320; y += 6) p.drawLine(QPointF(cx - 25, y + 3), QPointF(cx + 25, y));
    // Insulator nose, centre electrode, ground electrode and the gap.
    Part(p, Polygon({{cx - 9, 322}, {cx + 9, 322}, {cx + 5, 334}, {cx - 5, 334}}), RoundX(cx - 9, cx + 9, ink::kCeramic), 1);
    Part(p, Rect(cx - 3, 334, 6, 8), RoundX(cx - 3, cx + 3, ink::kSteel.darker(110)), 1);
    QPainterPath ground;
    // The ground electrode is an L in one piece: down the left edge of the thread, round the bend
    // and under the centre electrode. Its upper face is at y = 356 and the centre electrode ends
    // at 342, which makes the gap 14 px high; the label is centred on it at 349.
    ground.moveTo(cx - 25, 322);
    ground.lineTo(cx - 25, 358);
    ground.quadTo(cx - 25, 364, cx - 19, 364);
    ground.lineTo(cx + 8, 364);
    ground.lineTo(cx + 8, 356);
    ground.lineTo(cx - 17, 356);
    ground.lineTo(cx - 17, 322);
    ground.closeSubpath();
    Part(p, ground, RoundX(cx - 25, cx + 8, ink::kSteel.darker(110)), 1);
    p.setPen(QPen(ink::kThin, 1));
    p.drawLine(QPointF(cx + 4, 342), QPointF(cx + 42, 342));
    p.drawLine(QPointF(cx + 10, 356), QPointF(cx + 42, 356));
    // -kPi / 2 + kPi is a quarter turn and points down, -kPi / 2 points up. The two heads thus
    // close in on the gap from outside, with their tips on the helper lines at 342 and 356.
    ArrowHead(p, {cx + 36, 342}, -kPi / 2 + kPi, ink::kThin, 6);
    ArrowHead(p, {cx + 36, 356}, -kPi / 2, ink::kThin, 6);
    p.drawLine(QPointF(cx + 36, 330), QPointF(cx + 36, 368));
    Leader(p, {cx + 12, 28}, {136, 28}, U("Контактная гайка"), 11);
    Leader(p, {cx + 18, 100}, {136, 100}, U("Изолятор"), 11);
    Leader(p, {cx + 40, 210}, {136, 210}, U("Шестигранник 16"), 11);
    Leader(p, {cx + 25, 280}, {136, 280}, U("Резьба М14×1,25"), 11);
    Text(p, QPointF(cx + 44, 349), U("1,0–1,1 мм"), Font(12, true), ink::kBlue);
    Text(p, QPointF(10, h - 12), U("Свеча зажигания"), Font(11, true), ink::kBlue);
    Frame(p, w, h);
}

// ---------------------------------------------------------------------------------------------
// Transmission, brakes, chassis

void Gear(QPainter& p, double x, double axis, double radius, QColor fill)
{
    // The gear is seen edge-on: a strip 12 px wide whose height is the diameter, centred on the
    // shaft's y. Lines across it every 4 px stand for teeth. The shading runs along the shaft from
    // x - 6 to x + 6.
    Part(p, Rect(x - 6, axis - radius, 12, radius * 2, 1.5), RoundX(x - 6, x + 6, fill), 1.2);
    p.setPen(QPen(ink::kThin, 0.8));
    for (double y = axis - radius + 4; y < axis + radius - 2; y += 4) p.drawLine(QPointF(x - 6, y), QPointF(x + 6, y));
}

void DrawGearbox(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    // The y positions of the three parallel shafts. Gear sizes are worked out from the distances
    // between them, so moving a shaft resizes the driven wheels, while the housing and the
    // captions at the top keep their fixed places.
    const double input = 130, output = 208, diff = 280;
    p.setPen(QPen(QColor(228, 233, 239), 1));
    for (int x = 0; x < w; x += 20) p.drawLine(QPointF(x, 0), QPointF(x, h));
    for (int y = 0; y < h; y += 20) p.drawLine(QPointF(0, y), QPointF(w, y));
    // Housing outline.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kThin, 1.2, Qt::DashDotLine));
    p.drawRoundedRect(QRectF(60, 60, 446, 268), 14, 14);
    // Shafts: input from the clutch, output to the final drive, and the wheels' axis.
    p.setPen(QPen(ink::kLine, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, input), QPointF(440, input));
    p.drawLine(QPointF(150, output), QPointF(462, output));
    p.drawLine(QPointF(20, diff), QPointF(w - 20, diff));
    p.setPen(QPen(ink::kLine, 3));
    p.drawLine(QPointF(34, input - 30), QPointF(34, input + 30));
    p.drawLine(QPointF(44, input - 30), QPointF(44, input + 30));
    // Gear pairs: the drive gear on the input shaft, the driven one on the output shaft.
    const double centres = output - input;
    // Only the radius of the drive gear is listed. The driven one fills the rest of the 78 px
    // between the shafts, so each pair meets exactly: 17 and 61 for the first gear, a ratio of
    // about 3.6, and 44 and 34 for the fifth, about 0.77. A drive radius must stay well below 78.
    const struct {
        double x;
        double drive;
        const char* name;
    } pairs[] = {{170, 17, "I"}, {214, 27, "II"}, {300, 34, "III"}, {344, 40, "IV"}, {400, 44, "V"}};
    for (const auto& pair : pairs) {
        Gear(p, pair.x, input, pair.drive, ink::kSteel);
        Gear(p, pair.x, output, centres - pair.drive, ink::kSteel.darker(108));
        Text(p, QPointF(pair.x, 40), U(pair.name), Font(13, true), ink::kBlue, Qt::AlignHCenter);
    }
    // Reverse: an idler between the two gears, set off to the side.
    Gear(p, 256, input, 14, ink::kAlu);
    // The two reverse gears must not touch: 14 and 30 px leave 34 px free between y = 144 and 178.
    // The idler of radius 12 is placed in that space, 16 px to the side.
    Gear(p, 256, output, 30, ink::kAlu);
    Part(p, Circle({272, (input + output) / 2 - 6}, 12), RoundX(260, 284, ink::kAlu), 1.2);
    Text(p, QPointF(256, 40), U("З.Х."), Font(13, true), ink::kRed, Qt::AlignHCenter);
    // Synchronisers with their forks.
    const struct {
        // Two of the synchronisers stand halfway between the gear pairs they serve, at (170 + 214)
        // / 2 = 192 and (300 + 344) / 2 = 322; the third is beside the fifth gear. `fork` is a
        // sign: 1 draws the fork line downwards from the sleeve and -1 upwards.
        double x;
        double axis;
        double fork;
    } syncs[] = {{192, output, 1}, {322, output, 1}, {422, input, -1}};
    for (const auto& sync : syncs) {
        Part(p, Rect(sync.x - 7, sync.axis - 12, 14, 24, 2), RoundX(sync.x - 7, sync.x + 7, ink::kBrass), 1.2);
        p.setPen(QPen(ink::kThin, 1.5));
        p.drawLine(QPointF(sync.x, sync.axis + sync.fork * 12), QPointF(sync.x, sync.axis + sync.fork * 24));
    }
    // Final drive and the differential on the wheels' axis.
    Gear(p, 446, output, 16, ink::kSteel);
    // The large wheel again takes what the pinion leaves: 280 - 208 - 16 = 56 px, so the two touch
    // between the output shaft and the wheels' axis.
    Gear(p, 446, diff, diff - output - 16, ink::kSteel.darker(112));
    p.setBrush(QColor(236, 238, 240));
    Outline(p, 1.2);
    p.drawRoundedRect(QRectF(462, diff - 24, 34, 48), 6, 6);
    p.setPen(QPen(ink::kLine, 1.2));
    p.drawLine(QPointF(466, diff - 12), QPointF(492, diff + 12));
    p.drawLine(QPointF(466, diff + 12), QPointF(492, diff - 12));
    Text(p, QPointF(24, input - 44), U("от двигателя"), Font(11), ink::kThin);
    Text(p, QPointF(56, input + 16), U("Первичный вал"), Font(11, true), ink::kLine);
    Text(p, QPointF(56, output + 16), U("Вторичный вал"), Font(11, true), ink::kLine);
    Text(p, QPointF(24, diff + 14), U("к левому колесу"), Font(11), ink::kThin);
    Text(p, QPointF(w - 10, diff - 40), U("к правому\nколесу"), Font(11), ink::kThin, Qt::AlignRight);
    Text(p, QPointF(70, 314), U("Главная передача и дифференциал"), Font(11, true), ink::kLine);
    // A height of 24 instead of h puts the mark at y = 15, in the top right corner.
    Stamp(p, w, 24);
    Frame(p, w, h);
}

void Line(QPainter& p, const std::vector<QPointF>& points, QColor color, double width = 2.4)
{
    // Draws one stroke through all points without arrows or a dark rim, so branches of a brake
    // circuit can start on an earlier line and blend into it. As front() is read first, the list
    // must not be empty.
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void DrawBrakeCircuits(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // The car seen from above, front at the top.
    QPainterPath body;
    body.moveTo(180, 40);
    body.cubicTo(200, 24, 280, 24, 300, 40);
    body.cubicTo(318, 60, 322, 110, 322, 160);
    body.lineTo(322, 300);
    body.cubicTo(322, 326, 300, 336, 240, 336);
    body.cubicTo(180, 336, 158, 326, 158, 300);
    body.lineTo(158, 160);
    body.cubicTo(158, 110, 162, 60, 180, 40);
    body.closeSubpath();
    p.setBrush(QColor(238, 238, 234));
    p.setPen(QPen(ink::kThin, 1.2));
    p.drawPath(body);
    p.setBrush(QColor(214, 220, 228));
    p.drawPath(Polygon({{178, 122}, {302, 122}, {292, 150}, {188, 150}}));
    // The wheel centres: front pair at y = 92, rear pair at 284. The car is seen from above with
    // its nose up, so its left side is the left of the picture. The symmetry axis is x = 240, and
    // the tests against 240 below decide on which side a brake goes.
    const QPointF lf(146, 92), rf(334, 92), lr(146, 284), rr(334, 284);
    for (QPointF c : {lf, rf, lr, rr}) {
        p.setBrush(ink::kRubber);
        Outline(p, 1);
        p.drawRoundedRect(QRectF(c.x() - 12, c.y() - 30, 24, 60), 5, 5);
    }
    // The front brakes are circles shifted 22 px from the wheel's centre towards the car. The rear
    // ones are rectangles 20 px wide on the inner side: from x + 12 on the left, and from x - 32
    // on the right, where the width has to be counted in.
    for (QPointF c : {lf, rf}) Part(p, Circle(c + QPointF(c.x() < 240 ? 22 : -22, 0), 10), RoundX(c.x() - 30, c.x() + 30, ink::kSteel), 1);
    for (QPointF c : {lr, rr}) Part(p, Rect(c.x() + (c.x() < 240 ? 12 : -32), c.y() - 12, 20, 24, 4), RoundX(c.x() - 30, c.x() + 30, ink::kIron), 1);
    // Booster, master cylinder, ABS modulator.
    Part(p, Circle({196, 64}, 20), RoundY(44, 84, ink::kIron));
    Part(p, Rect(214, 56, 46, 16, 3), RoundY(56, 72, ink::kAlu), 1.2);
    Part(p, Rect(222, 44, 30, 12, 3), QBrush(QColor(240, 236, 200)), 1);
    Part(p, Rect(250, 176, 52, 36, 4), RoundY(176, 212, ink::kSteel));
    Text(p, QPointF(276, 194), U("АБС"), Font(11, true), ink::kLine, Qt::AlignHCenter);
    // The two circuits, each to one front and the diagonally opposite rear wheel.
    Line(p, {{254, 72}, {254, 176}}, ink::kHot);
    Line(p, {{262, 72}, {262, 100}, {290, 100}, {290, 176}}, ink::kCold);
    // The first circuit leaves the modulator and runs to the left front wheel; its branch starts
    // at (260, 236), a point of this line, and goes to the right rear. The second does the same
    // for the other diagonal from (292, 228). The two dots drawn below mark these branch points.
    Line(p, {{260, 212}, {260, 236}, {180, 236}, {180, 92}, {168, 92}}, ink::kHot);
    Line(p, {{260, 236}, {300, 236}, {300, 284}, {322, 284}}, ink::kHot);
    Line(p, {{292, 212}, {292, 228}, {312, 228}, {312, 92}, {322, 92}}, ink::kCold);
    Line(p, {{292, 228}, {292, 252}, {172, 252}, {172, 284}, {158, 284}}, ink::kCold);
    p.setBrush(ink::kLine);
    p.setPen(Qt::NoPen);
    for (QPointF j : {QPointF(260, 236), QPointF(292, 228)}) p.drawEllipse(j, 3, 3);
    Callout(p, {236, 50}, {236, 14}, 1);
    Callout(p, {184, 52}, {116, 40}, 2);
    Callout(p, {302, 196}, {372, 196}, 3);
    Callout(p, lf + QPointF(22, 8), {116, 140}, 4);
    Callout(p, rr + QPointF(-22, 10), {372, 318}, 5);
    Callout(p, lr + QPointF(22, 10), {116, 330}, 5);
    // Legend.
    Line(p, {{372, 40}, {404, 40}}, ink::kHot, 3);
    Text(p, QPointF(410, 40), U("контур 1:"), Font(11, true), ink::kLine);
    Text(p, QPointF(410, 55), U("ЛП и ПЗ"), Font(11), ink::kLine);
    Line(p, {{372, 80}, {404, 80}}, ink::kCold, 3);
    Text(p, QPointF(410, 80), U("контур 2:"), Font(11, true), ink::kLine);
    Text(p, QPointF(410, 95), U("ПП и ЛЗ"), Font(11), ink::kLine);
    Text(p, QPointF(16, 200), U("Л — левый\nП — правый\nЗ — задний"), Font(10), ink::kThin);
    Arrow(p, {440, 330}, {440, 290}, ink::kThin, 1.4, 9);
    Text(p, QPointF(432, 310), U("вперёд"), Font(10), ink::kThin, Qt::AlignRight);
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawCaliper(QPainter& p, int w, int h)
{
    QLinearGradient back(0, 0, w, h);
    back.setColorAt(0, QColor(246, 246, 244));
    back.setColorAt(1, QColor(214, 216, 220));
    p.fillRect(QRectF(0, 0, w, h), back);
    const QPointF c(182, 186);
    // Shadow, disc face with its braking band and scratches, the hat with studs.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(c + QPointF(8, 10), 140, 140);
    // The highlight's centre is above and left of the hub, and its radius of 300 is more than
    // twice that of the disc. The disc therefore shows only part of the gradient and darkens
    // gradually towards the lower right.
    QRadialGradient face(c - QPointF(50, 60), 300);
    face.setColorAt(0, QColor(232, 234, 236));
    face.setColorAt(0.5, QColor(168, 172, 178));
    face.setColorAt(1, QColor(98, 102, 108));
    p.setBrush(face);
    Outline(p, 1.4);
    p.drawEllipse(c, 140, 140);
    p.setBrush(Qt::NoBrush);
    // Fine rings from radius 78 to 135.5 imitate the marks of braking, inside the edge at 140.
    // Their opacity, (i x 37) % 60 + 20, jumps between 20 and 79: 20, 57, 34 and so on. It looks
    // irregular but is the same in each run.
    for (int i = 0; i < 26; ++i) {
        const double r = 78 + i * 2.3;
        p.setPen(QPen(QColor(255, 255, 255, (i * 37) % 60 + 20), 0.8));
        p.drawEllipse(c, r, r);
    }
    p.setPen(QPen(ink::kThin, 1));
    p.drawEllipse(c, 76, 76);
    QRadialGradient hat(c - QPointF(20, 24), 90);
    hat.setColorAt(0, QColor(150, 130, 110));
    hat.setColorAt(1, QColor(90, 72, 60));
    p.setBrush(hat);
    Outline(p, 1.2);
    p.drawEllipse(c, 64, 64);
    p.setBrush(QColor(40, 42, 46));
    p.drawEllipse(c, 24, 24);
    for (int i = 0; i < 4; ++i) {
        const QPointF stud = Polar(c, 42, 45 + i * 90);
        p.setBrush(RoundX(stud.x() - 7, stud.x() + 7, ink::kSteel));
        p.drawEllipse(stud, 7, 7);
    }
    // The floating caliper over the disc's edge on the right, with its pins and bleed nipple.
    p.save();
    // Moving the origin to the disc's centre lets the caliper be described by radius and angle
    // alone. The leaders after the restore use Polar round c with the same values for pin and
    // nipple, 158 at -30 and 146 at -12, and so hit the same points.
    p.translate(c);
    QPainterPath caliper;
    caliper.moveTo(Polar({0, 0}, 96, -38));
    // The caliper is a piece of a ring between radius 96 and 168, so it reaches over the disc's
    // edge at 140. The inner arc goes clockwise from top to bottom and the outer one back up.
    // Polar and arcTo count angles in opposite directions, hence -38 in one and 38 in the other
    // for the same corner.
    caliper.arcTo(QRectF(-96, -96, 192, 192), 38, -76);
    caliper.lineTo(Polar({0, 0}, 168, 38));
    caliper.arcTo(QRectF(-168, -168, 336, 336), -38, 76);
    caliper.closeSubpath();
    QLinearGradient paint(100, -80, 170, 80);
    paint.setColorAt(0, ink::kPaint.lighter(150));
    paint.setColorAt(0.5, ink::kPaint);
    paint.setColorAt(1, ink::kPaint.darker(170));
    Part(p, caliper, paint, 1.5);
    p.setPen(QPen(QColor(255, 220, 210, 160), 2));
    // drawArc takes sixteenths of a degree, unlike arcTo, which takes whole degrees. The highlight
    // runs from 26 degrees below the horizontal to 26 above it.
    p.drawArc(QRectF(-150, -150, 300, 300), -26 * 16, 52 * 16);
    for (double a : {-30.0, 30.0}) {
        const QPointF pin = Polar({0, 0}, 158, a);
        p.setBrush(RoundX(pin.x() - 8, pin.x() + 8, ink::kSteel));
        Outline(p, 1.2);
        p.drawEllipse(pin, 8, 8);
        p.setBrush(ink::kRubber);
        p.drawEllipse(pin, 3, 3);
    }
    const QPointF nipple = Polar({0, 0}, 146, -12);
    p.setBrush(RoundX(nipple.x() - 5, nipple.x() + 5, ink::kBrass));
    p.drawEllipse(nipple, 5, 5);
    Text(p, Polar({0, 0}, 134, 6), U("ДЕМО"), Font(12, true), QColor(255, 235, 230), Qt::AlignHCenter);
    p.restore();
    Leader(p, Polar(c, 110, 160), {110, 336}, U("Тормозной диск"), 12);
    Leader(p, Polar(c, 160, 10), {356, 230}, U("Скоба"), 12);
    Leader(p, Polar(c, 158, -30), {356, 60}, U("Направляющий палец"), 11);
    Leader(p, Polar(c, 146, -12), {356, 120}, U("Штуцер прокачки"), 11);
    Leader(p, Polar(c, 42, 225), {70, 30}, U("Ступица"), 12);
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawStrut(QPainter& p, int w, int h)
{
    QRadialGradient back(QPointF(w * 0.5, h * 0.4), h * 0.7);
    back.setColorAt(0, ink::kWhite);
    back.setColorAt(1, QColor(222, 224, 226));
    p.fillRect(QRectF(0, 0, w, h), back);
    const double cx = 130;
    // Top mount, rod, upper seat.
    Part(p, Rect(cx - 56, 30, 112, 14, 5), RoundY(30, 44, ink::kSteel));
    Part(p, Rect(cx - 44, 44, 88, 18, 6), RoundY(44, 62, ink::kRubber));
    for (double x : {cx - 40.0, cx + 40.0}) Part(p, Rect(x - 3, 14, 6, 16), RoundX(x - 3, x + 3, ink::kSteel), 1);
    Part(p, Rect(cx - 5, 62, 10, 50), RoundX(cx - 5, cx + 5, ink::kSteel.lighter(120)), 1);
    Part(p, Rect(cx - 62, 76, 124, 8, 3), RoundY(76, 84, ink::kSteel));
    // Damper body.
    Part(p, Rect(cx - 22, 104, 44, 282, 4), RoundX(cx - 22, cx + 22, QColor(70, 74, 80)));
    // Spring: the back half of each turn first, thinner, then the front half over the damper.
    const double top = 86, bottom = 262, turns = 5.5, radius = 52;
    // A point on the spring for t from 0 at the top to 1 at the bottom. The sine swings it 52 px
    // to both sides over 5.5 turns, and the cosine moves it 7 px up or down, so the turns look
    // like flat ellipses seen slightly from above. The nearer half of a turn is where the cosine
    // is positive.
    auto helix = [&](double t) {
        const double a = t * 2 * kPi * turns;
        return QPointF(cx + radius * std::sin(a), top + (bottom - top) * t + 7 * std::cos(a));
    };
    // The spring is cut into 400 short strokes of about 5 degrees each. The first pass draws those
    // at the back and the second those in front, so the front turns cover the back ones where they
    // cross. Round caps close the joints, and only the front gets the lighter streak.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 400; ++i) {
            const double t0 = i / 400.0, t1 = (i + 1) / 400.0;
            const double a = t0 * 2 * kPi * turns;
            const bool front = std::cos(a) > 0;
            if (front != (pass == 1)) continue;
            QColor color = front ? QColor(40, 90, 160) : QColor(24, 52, 96);
            p.setPen(QPen(color.darker(130), 9, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(helix(t0), helix(t1));
            if (front) {
                p.setPen(QPen(color.lighter(170), 3, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(helix(t0) + QPointF(-1, -2), helix(t1) + QPointF(-1, -2));
            }
        }
    }
    // The lower seat begins at y = 262, the value of `bottom`, and is drawn after the spring so
    // that it covers its end.
    Part(p, Rect(cx - 62, 262, 124, 8, 3), RoundY(262, 270, ink::kSteel));
    // Bracket to the knuckle with its two bolts.
    QPainterPath bracket;
    bracket.moveTo(cx - 30, 360);
    bracket.lineTo(cx + 30, 360);
    bracket.lineTo(cx + 40, 440);
    bracket.lineTo(cx - 40, 440);
    bracket.closeSubpath();
    Part(p, bracket, RoundX(cx - 40, cx + 40, ink::kSteel.darker(110)));
    for (double y : {384.0, 420.0}) {
        p.setBrush(RoundX(cx - 44, cx + 44, ink::kSteel.lighter(110)));
        Outline(p, 1);
        p.drawRect(QRectF(cx - 48, y - 5, 96, 10));
        p.drawEllipse(QPointF(cx + 50, y), 7, 7);
    }
    Callout(p, {cx + 40, 38}, {262, 38}, 1);
    // The helix itself supplies the target, so the leader stays on the wire if radius or turns
    // change. At t = 0.52 the point is about (90, 182). The cosine is positive there, which means
    // it lies on a front turn and is not hidden.
    Callout(p, helix(0.52), {262, 180}, 2);
    Callout(p, {cx + 14, 320}, {262, 320}, 3);
    Callout(p, {cx + 34, 404}, {262, 404}, 4);
    Text(p, QPointF(14, 300), U("1 — опора\n2 — пружина\n3 — амортизатор\n4 — кронштейн"), Font(11), ink::kLine);
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawAlignment(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    p.setPen(QPen(ink::kFrame, 1));
    p.drawLine(QPointF(w / 2.0, 16), QPointF(w / 2.0, h - 16));
    // Camber, seen from the front: the wheel leans out at the top.
    const QPointF contact(120, 196);
    p.setPen(QPen(ink::kThin, 1.2));
    p.drawLine(QPointF(30, 200), QPointF(210, 200));
    p.save();
    // With the origin at the point where the tyre meets the road, the turn of 8 degrees leaves
    // that point in place and moves the top of the wheel about 21 px to the right. The tilted
    // centre line is drawn inside the turned system, the vertical reference after it.
    p.translate(contact);
    p.rotate(8);
    Part(p, Rect(-18, -150, 36, 150, 8), RoundX(-18, 18, ink::kRubber));
    Part(p, Rect(-8, -110, 16, 70, 3), RoundX(-8, 8, ink::kAlu), 1);
    p.setPen(QPen(ink::kHot, 1.2, Qt::DashDotLine));
    p.drawLine(QPointF(0, 0), QPointF(0, -170));
    p.restore();
    p.setPen(QPen(ink::kBlue, 1.2, Qt::DashLine));
    p.drawLine(contact, contact + QPointF(0, -172));
    p.setPen(QPen(ink::kHot, 1.4));
    p.setBrush(Qt::NoBrush);
    // The arc shows the angle between the two lines: it starts straight up, at 90 degrees, and
    // goes 8 degrees clockwise, in sixteenths of a degree. The 8 repeats the rotation above and
    // must change with it.
    p.drawArc(QRectF(contact.x() - 130, contact.y() - 130, 260, 260), 90 * 16, -8 * 16);
    Text(p, QPointF(150, 52), U("развал"), Font(12, true), ink::kHot);
    Text(p, QPointF(20, 20), U("Развал"), Font(13, true), ink::kBlue);
    Text(p, QPointF(30, 220), U("вид спереди"), Font(10), ink::kThin);
    // Toe, seen from above: the fronts of the wheels closer than their rears.
    const double axis = 360;
    p.setPen(QPen(ink::kThin, 1, Qt::DashDotLine));
    p.drawLine(QPointF(axis, 40), QPointF(axis, 216));
    for (int side : {-1, 1}) {
        p.save();
        p.translate(axis + side * 78, 128);
        // The signs make the wheels mirror each other: the left one turns clockwise and the right
        // one counter-clockwise, so both lean inwards at the top, which is the front. The measures
        // below show it: A is 140 px between the fronts and B is 176 px between the rears.
        p.rotate(-side * 5);
        Part(p, Rect(-12, -62, 24, 124, 6), RoundX(-12, 12, ink::kRubber));
        p.restore();
    }
    Dimension(p, {axis - 70, 64}, {axis + 70, 64}, U("A"), {0, -10});
    Dimension(p, {axis - 88, 194}, {axis + 88, 194}, U("B"), {0, 12});
    Arrow(p, {axis, 120}, {axis, 84}, ink::kThin, 1.4, 9);
    Text(p, QPointF(w - 20, 20), U("Схождение"), Font(13, true), ink::kBlue, Qt::AlignRight);
    Text(p, QPointF(w - 20, 220), U("B − A > 0"), Font(11, true), ink::kHot, Qt::AlignRight);
    Text(p, QPointF(258, 220), U("вид сверху"), Font(10), ink::kThin);
    Frame(p, w, h);
}

void Bellows(QPainter& p, double x0, double x1, double y, double small, double large)
{
    // The boot is built as two zigzag lines, one above and one below the axis. x1 may be smaller
    // than x0, as on the right side of the rack, where the steps simply run to the left. `small`
    // and `large` are distances from the axis, not widths.
    QPainterPath top, bottom;
    const int folds = 6;
    top.moveTo(x0, y - small);
    bottom.moveTo(x0, y + small);
    for (int i = 1; i <= folds * 2; ++i) {
        const double x = x0 + (x1 - x0) * i / (folds * 2.0);
        // Odd steps are the peaks and even steps the valleys, which are raised a little above the
        // smallest radius. With 8 and 18 the peaks are at 18 and the valleys at 11.5. The last of
        // the 12 steps narrows to 0.6 of `small`, here 4.8.
        const double r = (i % 2 == 1) ? large : small + (large - small) * 0.35;
        top.lineTo(x, y - (i == folds * 2 ? small * 0.6 : r));
        bottom.lineTo(x, y + (i == folds * 2 ? small * 0.6 : r));
    }
    QPainterPath shape = top;
    // The lower line is added from its end back to its start, so the outline goes once round the
    // boot. Reading elements as points works because the path holds only straight lines; with
    // curves, elementAt would also return control points.
    for (int i = bottom.elementCount() - 1; i >= 0; --i) shape.lineTo(bottom.elementAt(i).x, bottom.elementAt(i).y);
    shape.closeSubpath();
    Part(p, shape, RoundY(y - large, y + large, ink::kRubber), 1.2);
}

void DrawRack(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const double y = 132;
    // Tie rods and their ends.
    for (int side : {-1, 1}) {
        const double x0 = side < 0 ? 24 : w - 24;
        const double x1 = side < 0 ? 78 : w - 78;
        // On the right side x1 is left of x0: for w = 520 they are 442 and 496. Taking the smaller
        // as the start and the absolute difference as the width gives Rect a positive width of 54
        // on either side.
        Part(p, Rect(std::min(x0, x1), y - 4, std::abs(x1 - x0), 8), RoundY(y - 4, y + 4, ink::kSteel), 1);
        Part(p, Circle({x0, y}, 14), RoundY(y - 14, y + 14, ink::kSteel.darker(110)));
        Part(p, Rect(x0 - 4, y + 12, 8, 22), RoundX(x0 - 4, x0 + 4, ink::kSteel), 1);
        Part(p, Rect(x0 - 8, y + 34, 16, 6, 2), RoundX(x0 - 8, x0 + 8, ink::kSteel), 1);
    }
    Bellows(p, 78, 126, y, 8, 18);
    Bellows(p, w - 78, w - 126, y, 8, 18);
    // Housing with a cut-away window showing the rack's teeth.
    Part(p, Rect(126, y - 16, w - 252, 32, 6), RoundY(y - 16, y + 16, ink::kAlu));
    QPainterPath window = Rect(226, y - 10, 120, 20, 3);
    p.setBrush(QColor(60, 64, 70));
    Outline(p, 1);
    p.drawPath(window);
    p.setBrush(RoundY(y - 6, y + 6, ink::kSteel.lighter(110)));
    p.drawRect(QRectF(226, y - 6, 120, 12));
    p.setPen(QPen(ink::kThin, 1.4));
    // Twenty slanted strokes, 6 px apart, form the teeth along the rack's upper edge. The last
    // starts at x = 344 and ends at 347, just past the window's right edge at 346.
    for (double x = 230; x < 346; x += 6) p.drawLine(QPointF(x, y - 6), QPointF(x + 3, y - 1));
    // Pinion housing and the pinion shaft, rising towards the column.
    p.save();
    // The pinion is drawn upright round a local origin on top of the rack and then turned 35
    // degrees counter-clockwise, so the shaft leans to the left as it rises. The splines at its
    // end are drawn in the same turned system.
    p.translate(186, y - 10);
    p.rotate(-35);
    Part(p, Rect(-18, -70, 36, 76, 8), RoundX(-18, 18, ink::kAlu));
    Part(p, Rect(-8, -116, 16, 48), RoundX(-8, 8, ink::kSteel), 1);
    p.setPen(QPen(ink::kThin, 1));
    for (double t = -112; t < -74; t += 4) p.drawLine(QPointF(-8, t), QPointF(8, t));
    p.restore();
    // Mounting clamps.
    for (double x : {150.0, 368.0}) {
        Part(p, Rect(x - 12, y - 22, 24, 44, 4), RoundX(x - 12, x + 12, ink::kRubber), 1);
        Part(p, Rect(x - 20, y + 18, 40, 10, 3), RoundX(x - 20, x + 20, ink::kSteel), 1);
    }
    // -125 degrees is straight up, -90, less the 35 of the rotation above, so this target lies on
    // the shaft's axis. At 100 px from the pivot it falls on the bare shaft, which runs from 68 to
    // 116.
    Callout(p, Polar({186, y - 10}, 100, -125), {96, 30}, 1);
    Callout(p, {270, y + 14}, {270, 200}, 2);
    Callout(p, {310, y}, {330, 60}, 3);
    // The .0 matters: inside braces C++ does not allow an int variable such as w to be narrowed to
    // the double that QPointF takes. Subtracting a double makes the whole expression one.
    Callout(p, {w - 100.0, y + 14}, {w - 100.0, 200}, 4);
    Callout(p, {w - 62.0, y - 3}, {w - 62.0, 60}, 5);
    Callout(p, {w - 24.0, y + 30}, {w - 40.0, 220}, 6);
    Stamp(p, w, h);
    Frame(p, w, h);
}

// ---------------------------------------------------------------------------------------------
// Electrics

void DrawBattery(QPainter& p, int w, int h)
{
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, QColor(236, 240, 244));
    back.setColorAt(1, QColor(206, 210, 216));
    p.fillRect(QRectF(0, 0, w, h), back);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(QPointF(182, 228), 150, 16);
    // Front, top and side faces of the case.
    const QPolygonF front({{50, 96}, {266, 96}, {266, 226}, {50, 226}});
    const QPolygonF top({{50, 96}, {266, 96}, {310, 64}, {94, 64}});
    const QPolygonF side({{266, 96}, {310, 64}, {310, 192}, {266, 226}});
    QLinearGradient frontShade(0, 96, 0, 226);
    frontShade.setColorAt(0, QColor(66, 74, 86));
    frontShade.setColorAt(1, QColor(34, 38, 46));
    p.setBrush(frontShade);
    Outline(p, 1.2);
    p.drawPolygon(front);
    p.setBrush(QColor(92, 100, 112));
    p.drawPolygon(top);
    p.setBrush(QColor(40, 44, 52));
    p.drawPolygon(side);
    // Cell caps along the lid, then the terminals.
    for (int i = 0; i < 6; ++i) {
        // Six caps, one for each cell of a 12 volt lead battery, 24 px apart from x = 118 to 238.
        // A lighter, smaller ellipse 2 px higher makes each look raised.
        const QPointF c(118 + i * 24, 80);
        p.setBrush(QColor(58, 62, 70));
        p.drawEllipse(c, 9, 5);
        p.setBrush(QColor(110, 116, 126));
        p.drawEllipse(c - QPointF(0, 2), 7, 3.5);
    }
    // Both terminals come from one loop body; the flag selects the colours, the sign, and the side
    // on which the sign is written. The post is a plain rectangle, and the ellipse drawn at its
    // upper edge afterwards makes it look round.
    for (const auto& [x, plus] : {std::pair{84.0, true}, std::pair{270.0, false}}) {
        const QPointF base(x, 84);
        p.setBrush(plus ? ink::kHot : QColor(40, 60, 120));
        p.drawEllipse(base, 16, 7);
        QPainterPath post;
        post.addRect(QRectF(x - 9, 62, 18, 22));
        p.setBrush(RoundX(x - 9, x + 9, QColor(190, 186, 176)));
        p.drawPath(post);
        p.setBrush(QColor(214, 210, 200));
        p.drawEllipse(QPointF(x, 62), 9, 4);
        Text(p, QPointF(x + (plus ? -24 : 24), 48), plus ? U("+") : U("−"), Font(22, true), plus ? ink::kHot : ink::kBlue,
             Qt::AlignHCenter);
    }
    // The label.
    p.setBrush(ink::kWhite);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(66, 118, 184, 82));
    p.setBrush(ink::kHot);
    p.drawRect(QRectF(66, 118, 184, 20));
    Text(p, QPointF(158, 128), U("АВТОМОБИЛЬ ДЕМО"), Font(11, true), ink::kWhite, Qt::AlignHCenter);
    Text(p, QPointF(158, 158), U("6СТ-55"), Font(22, true), ink::kBlue, Qt::AlignHCenter);
    Text(p, QPointF(158, 186), U("12 В    55 А·ч    480 А"), Font(12, true), ink::kLine, Qt::AlignHCenter);
    Stamp(p, w, h);
    Frame(p, w, h);
}

void Wire(QPainter& p, const std::vector<QPointF>& points, QColor color, double width = 2.2)
{
    // The path is stroked first in a darker shade 1.4 px wider and then in the wire's own colour,
    // which leaves an edge of 0.7 px and keeps pale wires visible on white. Flat caps end exactly
    // on the last point. Wires drawn later lie over earlier ones.
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color.darker(170), width + 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
}

void Junction(QPainter& p, QPointF at)
{
    // The dot marks wires that are connected. Where two wires cross without one, as the rows fed
    // from the red bus cross the orange bus, they are only passing each other.
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kLine);
    p.drawEllipse(at, 3.2, 3.2);
}

void Ground(QPainter& p, QPointF top)
{
    p.setPen(QPen(ink::kLine, 1.6));
    p.drawLine(top, top + QPointF(0, 8));
    // Three bars, each 7 px shorter than the one above and 4 px lower: half widths of 10, 6.5 and
    // 3. `top` is the point where the wire ends, so callers pass the wire's last point.
    for (int i = 0; i < 3; ++i) {
        const double half = 10 - i * 3.5;
        p.drawLine(top + QPointF(-half, 8 + i * 4), top + QPointF(half, 8 + i * 4));
    }
}

void Fuse(QPainter& p, QPointF left, const QString& name)
{
    // `left` is the left terminal and the symbol is 30 px long, so the next wire has to start at
    // left + 30; DrawScheme goes from 432 to 462. The line through the box is the fuse element and
    // is drawn after the white fill.
    p.setPen(QPen(ink::kLine, 1.3));
    p.setBrush(ink::kWhite);
    p.drawRect(QRectF(left.x(), left.y() - 5, 30, 10));
    p.drawLine(left, left + QPointF(30, 0));
    Text(p, left + QPointF(15, -12), name, Font(10, true), ink::kLine, Qt::AlignHCenter);
}

void Lamp(QPainter& p, QPointF c)
{
    p.setPen(QPen(ink::kLine, 1.4));
    p.setBrush(ink::kWhite);
    p.drawEllipse(c, 10, 10);
    p.drawLine(c + QPointF(-7, -7), c + QPointF(7, 7));
    p.drawLine(c + QPointF(-7, 7), c + QPointF(7, -7));
}

void Machine(QPainter& p, QPointF c, double r, const QString& letter)
{
    p.setPen(QPen(ink::kLine, 1.5));
    p.setBrush(ink::kWhite);
    p.drawEllipse(c, r, r);
    // The letter grows with the circle: the size is 0.95 of the radius, cut down to a whole pixel,
    // which gives 19 for a radius of 20 and 11 for a radius of 12.
    Text(p, c, letter, Font(static_cast<int>(r * 0.95), true), ink::kLine, Qt::AlignHCenter);
}

void Contact(QPainter& p, QPointF left, const QString& name)
{
    // An open contact, 30 px long like the fuse. The arm stops at x = 22 and 9 px up, short of the
    // right terminal at 24. The dashed link meets the arm at x = 15, where it is about 5 px above
    // the line, and leads down to the box that stands for the relay's coil.
    p.setPen(QPen(ink::kLine, 1.5));
    p.drawLine(left, left + QPointF(6, 0));
    p.drawLine(left + QPointF(6, 0), left + QPointF(22, -9));
    p.drawLine(left + QPointF(24, 0), left + QPointF(30, 0));
    p.setPen(QPen(ink::kThin, 1, Qt::DashLine));
    p.drawLine(left + QPointF(15, -5), left + QPointF(15, 12));
    p.setPen(QPen(ink::kLine, 1.2));
    p.setBrush(ink::kWhite);
    p.drawRect(QRectF(left.x() + 8, left.y() + 12, 14, 8));
    Text(p, left + QPointF(15, 28), name, Font(10, true), ink::kLine, Qt::AlignHCenter);
}

void BatterySymbol(QPainter& p, QPointF c)
{
    p.setPen(QPen(ink::kLine, 2));
    // Each round draws a cell: a long thin plate and, 5 px below it, a short thick one. The pen
    // goes back to the thin width for the next plate and for the leads after the loop. The leads
    // end 20 px above and below c, where the callers' wires begin.
    for (int i = 0; i < 2; ++i) {
        const double y = c.y() - 8 + i * 12;
        p.drawLine(QPointF(c.x() - 14, y), QPointF(c.x() + 14, y));
        p.setPen(QPen(ink::kLine, 4));
        p.drawLine(QPointF(c.x() - 7, y + 5), QPointF(c.x() + 7, y + 5));
        p.setPen(QPen(ink::kLine, 2));
    }
    p.drawLine(c + QPointF(0, -8), c + QPointF(0, -20));
    p.drawLine(c + QPointF(0, 9), c + QPointF(0, 20));
    Text(p, c + QPointF(-22, -14), U("+"), Font(12, true), ink::kHot, Qt::AlignHCenter);
    Text(p, c + QPointF(-22, 14), U("−"), Font(12, true), ink::kLine, Qt::AlignHCenter);
}

void Horn(QPainter& p, QPointF c)
{
    p.setPen(QPen(ink::kLine, 1.4));
    p.setBrush(ink::kWhite);
    p.drawRect(QRectF(c.x() - 10, c.y() - 6, 8, 12));
    p.drawPolygon(QPolygonF({c + QPointF(-2, -6), c + QPointF(10, -12), c + QPointF(10, 12), c + QPointF(-2, 6)}));
}

void Module(QPainter& p, const QRectF& r, const QString& name)
{
    // The light fill hides anything drawn under the box earlier, so wires that end on its edge can
    // be drawn first. An empty name gives a plain box, as for the loads in the rows of DrawScheme.
    p.setPen(QPen(ink::kLine, 1.4));
    p.setBrush(QColor(240, 242, 246));
    p.drawRect(r);
    Text(p, r.center(), name, Font(10, true), ink::kLine, Qt::AlignHCenter);
}

void DrawScheme(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    // Drawing frame with zone numbers.
    p.setPen(QPen(ink::kLine, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(10, 10, w - 20, h - 20));
    p.setPen(QPen(ink::kLine, 0.8));
    // The strip is divided into eight equal zones: for w = 840 each is 102.5 px wide, with its
    // number in the middle.
    for (int i = 0; i < 8; ++i) {
        const double x = 10 + (w - 20) * i / 8.0;
        p.drawLine(QPointF(x, 10), QPointF(x, 22));
        Text(p, QPointF(x + (w - 20) / 16.0, 16), QString::number(i + 1), Font(9), ink::kThin, Qt::AlignHCenter);
    }
    p.drawLine(QPointF(10, 22), QPointF(w - 10, 22));
    const QColor red(214, 50, 38), orange(240, 138, 36), black(30, 32, 36), blue(111, 168, 224), yellow(232, 194, 28),
        green(78, 160, 74);
    // The x positions of the three vertical rails: battery voltage, voltage behind the ignition
    // switch, and ground. `top` is the height of the main supply line at the upper edge. The rows
    // further down connect to these rails.
    const double busRed = 380, busIgn = 400, groundBus = 790, top = 48;
    // Supply: battery, alternator, starter with its traction relay, ignition switch.
    Wire(p, {{90, 92}, {90, top}, {busRed, top}, {busRed, 452}}, red, 3);
    BatterySymbol(p, {90, 112});
    Text(p, QPointF(120, 112), U("G1\nбатарея"), Font(10, true), ink::kLine);
    Wire(p, {{90, 132}, {90, 148}}, black);
    Ground(p, {90, 148});
    // The starter's cable goes straight from the battery line to the traction relay, past the fuse
    // box, and is the thickest wire here because the starter draws by far the largest current.
    Wire(p, {{40, top}, {40, 360}, {66, 360}}, red, 3.4);
    Wire(p, {{40, top}, {90, top}}, red, 3.4);
    Junction(p, {90, top});
    Module(p, QRectF(66, 346, 90, 28), U("тяговое реле"));
    Wire(p, {{110, 374}, {110, 398}}, red, 3);
    Machine(p, {110, 418}, 20, U("M"));
    Text(p, QPointF(138, 418), U("M1\nстартер"), Font(10, true), ink::kLine);
    Wire(p, {{110, 438}, {110, 452}}, black);
    Ground(p, {110, 452});
    Machine(p, {110, 250}, 20, U("G"));
    Text(p, QPointF(84, 250), U("G2\nгенератор"), Font(10, true), ink::kLine, Qt::AlignRight);
    Wire(p, {{130, 250}, {220, 250}, {220, top}}, red, 3);
    Junction(p, {220, top});
    Wire(p, {{110, 270}, {110, 290}}, black);
    Ground(p, {110, 290});
    Wire(p, {{270, top}, {270, 124}, {286, 124}}, red);
    Junction(p, {270, top});
    // The wires follow the terminals: red comes in from the battery line, orange leaves to the
    // right and feeds the ignition rail, and blue leaves at the bottom, runs above the starter and
    // switches the traction relay.
    Module(p, QRectF(286, 110, 64, 56), U("S1\n30  15  50"));
    Wire(p, {{350, 124}, {busIgn, 124}, {busIgn, 452}}, orange);
    Wire(p, {{318, 166}, {318, 320}, {146, 320}, {146, 346}}, blue);
    Text(p, QPointF(312, 188), U("выключатель\nзажигания"), Font(10), ink::kThin, Qt::AlignRight);
    // Fuse box: every row is a fuse, perhaps a relay contact, a load and its ground.
    p.setPen(QPen(ink::kThin, 1, Qt::DashLine));
    p.setBrush(QColor(248, 246, 240));
    p.drawRect(QRectF(418, 60, 58, 400));
    Text(p, QPointF(447, 470), U("монтажный блок"), Font(10), ink::kThin, Qt::AlignHCenter);
    enum class Load { Lamp, Motor, Horn, Module };
    const struct {
        const char* fuse;
        bool ignition;
        // A null pointer means that the load is switched without a relay; the row then gets one
        // unbroken wire in place of the contact.
        const char* relay;
        Load load;
        const char* name;
        QColor wire;
    } rows[] = {
        {"F1 15А", false, "K2", Load::Motor, "M3 топливный насос", red},
        {"F2 20А", false, "K3", Load::Motor, "M2 вентилятор", red},
        {"F3 10А", true, nullptr, Load::Lamp, "E1 фара левая", yellow},
        {"F4 10А", true, nullptr, Load::Lamp, "E2 фара правая", yellow},
        {"F6 7,5А", true, nullptr, Load::Lamp, "E3 габаритные огни", yellow},
        {"F7 15А", false, "K6", Load::Horn, "H1 звуковой сигнал", green},
        {"F10 10А", true, "K4", Load::Lamp, "E5 указатели поворота", green},
        {"F11 15А", true, nullptr, Load::Module, "A1 блок управления", orange},
        {"F12 7,5А", true, nullptr, Load::Module, "P1 приборы", orange},
        {"F13 20А", true, nullptr, Load::Motor, "M4 стеклоочиститель", orange},
    };
    // Ten rows, 38 px apart, take y from 84 to 426. The dashed box ends at 460 and the rails at
    // 452, so an eleventh row at 464 would fall outside both, and they would have to be lengthened
    // first.
    double y = 84;
    for (const auto& row : rows) {
        // The row's rail also decides the colour of its first piece of wire. A row on battery
        // voltage starts at x = 380 and passes the ignition rail at 400 on its way to the fuse at
        // 432; the dot is set only on the rail that feeds it.
        const double bus = row.ignition ? busIgn : busRed;
        Wire(p, {{bus, y}, {432, y}}, row.ignition ? orange : red);
        Junction(p, {bus, y});
        Fuse(p, {432, y}, U(row.fuse));
        const double loadX = 660;
        if (row.relay) {
            // The fixed x positions fit the symbols' lengths: the fuse ends at 432 + 30 = 462 and
            // the contact spans 548 to 578. The wire stops 14 px before the centre of the load and
            // goes on 14 px behind it.
            Wire(p, {{462, y}, {548, y}}, row.wire);
            Contact(p, {548, y}, U(row.relay));
            Wire(p, {{578, y}, {loadX - 14, y}}, row.wire);
        } else {
            Wire(p, {{462, y}, {loadX - 14, y}}, row.wire);
        }
        // There is no default branch, so a new kind of load needs a case of its own here; without
        // one its row would be drawn with a gap where the symbol belongs.
        switch (row.load) {
        case Load::Lamp: Lamp(p, {loadX, y}); break;
        case Load::Motor: Machine(p, {loadX, y}, 12, U("M")); break;
        case Load::Horn: Horn(p, {loadX, y}); break;
        case Load::Module: Module(p, QRectF(loadX - 14, y - 10, 28, 20), U("")); break;
        }
        Wire(p, {{loadX + 14, y}, {groundBus, y}}, black);
        Junction(p, {groundBus, y});
        Text(p, QPointF(loadX + 20, y - 10), U(row.name), Font(10), ink::kLine);
        y += 38;
    }
    Wire(p, {{groundBus, 84}, {groundBus, 452}}, black, 2.6);
    Ground(p, {groundBus, 452});
    // Wire colours and the title block.
    const struct {
        QColor color;
        const char* code;
    } colours[] = {{red, "К"}, {orange, "О"}, {black, "Ч"}, {blue, "Г"}, {yellow, "Ж"}, {green, "З"}};
    // The samples are drawn with the same colour objects as the wires above, so a changed colour
    // shows up here by itself. Each sample with its letter takes 52 px, and the six end well
    // before the title block at x = 510.
    double x = 30;
    Text(p, QPointF(30, 496), U("Цвета проводов:"), Font(10, true), ink::kLine);
    for (const auto& c : colours) {
        Wire(p, {{x, 516}, {x + 26, 516}}, c.color, 4);
        Text(p, QPointF(x + 32, 516), U(c.code), Font(11, true), ink::kLine);
        x += 52;
    }
    // The block fits into the lower right corner of the frame: for 840 x 580 it spans 510 to 830
    // and 500 to 570, the frame's own limits. Its dividing lines and texts are placed from its
    // edges and move with it.
    const QRectF block(w - 330, h - 80, 320, 70);
    p.setPen(QPen(ink::kLine, 1.5));
    p.setBrush(ink::kWhite);
    p.drawRect(block);
    p.setPen(QPen(ink::kLine, 0.8));
    p.drawLine(QPointF(block.left(), block.top() + 26), QPointF(block.right(), block.top() + 26));
    p.drawLine(QPointF(block.right() - 70, block.top()), QPointF(block.right() - 70, block.bottom()));
    Text(p, QPointF(block.left() + 10, block.top() + 13), U("Схема электрооборудования"), Font(13, true), ink::kLine);
    Text(p, QPointF(block.left() + 10, block.top() + 40), U("Автомобиль «Демо»"), Font(11), ink::kLine);
    Text(p, QPointF(block.left() + 10, block.top() + 57), U("Цепи пуска, зарядки, освещения и сигнализации"), Font(10),
         ink::kThin);
    Text(p, QPointF(block.right() - 35, block.top() + 13), U("Лист"), Font(10), ink::kThin, Qt::AlignHCenter);
    Text(p, QPointF(block.right() - 35, block.top() + 48), U("1"), Font(20, true), ink::kLine, Qt::AlignHCenter);
}

void DrawStarterCircuit(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // The three colours repeat those of DrawScheme, so a wire has the same colour in both
    // diagrams. They are separate constants and must be changed together.
    const QColor red(214, 50, 38), black(30, 32, 36), blue(111, 168, 224);
    Wire(p, {{70, 70}, {70, 40}, {330, 40}, {330, 128}}, red, 3.4);
    BatterySymbol(p, {70, 92});
    Wire(p, {{70, 112}, {70, 130}}, black);
    Ground(p, {70, 130});
    // Two paths lead to the traction relay. The thick red one brings the battery's current
    // straight to it; this thinner one passes the switch and the small relay K, whose output in
    // blue pulls the traction relay in. Only the thick path continues to the motor.
    Wire(p, {{150, 40}, {150, 104}, {166, 104}}, red);
    Junction(p, {150, 40});
    Module(p, QRectF(166, 88, 60, 40), U("S1"));
    Wire(p, {{226, 108}, {250, 108}, {250, 196}, {262, 196}}, blue);
    Module(p, QRectF(262, 182, 34, 32), U("K"));
    Wire(p, {{296, 196}, {318, 196}, {318, 172}}, blue);
    Wire(p, {{279, 214}, {279, 236}}, black);
    Ground(p, {279, 236});
    Module(p, QRectF(300, 128, 88, 44), U("тяговое реле"));
    Wire(p, {{388, 150}, {420, 150}, {420, 196}}, red, 3);
    Machine(p, {420, 222}, 26, U("M"));
    Wire(p, {{420, 248}, {420, 262}}, black);
    Ground(p, {420, 262});
    Text(p, QPointF(336, 116), U("30"), Font(10, true), ink::kThin);
    Text(p, QPointF(304, 178), U("50"), Font(10, true), ink::kThin);
    Callout(p, {56, 92}, {28, 170}, 1);
    Callout(p, {196, 128}, {196, 170}, 2);
    Callout(p, {279, 182}, {226, 240}, 3);
    Callout(p, {344, 128}, {344, 78}, 4);
    Callout(p, {440, 204}, {456, 150}, 5);
    Stamp(p, w, h);
    Frame(p, w, h);
}

QColor FuseColour(double amps)
{
    // The limits lie between the usual ratings, so no test depends on an exact match: 7.5 falls
    // below 8, 10 below 12, 15 below 17, 20 below 22 and 25 below 27. Whatever is larger, such as
    // 30, gets the last colour.
    if (amps < 8) return QColor(201, 162, 122);
    if (amps < 12) return QColor(214, 58, 42);
    if (amps < 17) return QColor(58, 111, 209);
    if (amps < 22) return QColor(232, 194, 28);
    if (amps < 27) return QColor(242, 242, 238);
    return QColor(78, 160, 74);
}

void DrawFuseBox(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    Part(p, Rect(20, 34, w - 40, h - 58, 14), RoundY(34, h - 24, QColor(64, 68, 76)), 1.6);
    Text(p, QPointF(w / 2.0, 18), U("Монтажный блок: вид со стороны салона"), Font(12, true), ink::kBlue, Qt::AlignHCenter);
    // Entry i belongs to fuse F(i + 1). The ratings of the fuses that DrawScheme also shows are
    // the same there, for example 7.5 for F6 and 20 for F13, so a change has to be made in both
    // figures. The loop below expects exactly 16 entries.
    const double amps[] = {15, 20, 10, 10, 10, 7.5, 15, 20, 25, 10, 15, 7.5, 20, 30, 15, 10};
    for (int i = 0; i < 16; ++i) {
        // Eight fuses to a row: the remainder gives the column and the whole quotient the row. For
        // i = 9 that is column 1 of row 1, at x = 86 and y = 142, labelled F10.
        const double x = 46 + (i % 8) * 40;
        const double y = 64 + (i / 8) * 78;
        const QColor c = FuseColour(amps[i]);
        Part(p, Rect(x, y, 26, 40, 4), RoundX(x, x + 26, c), 1.2);
        p.setPen(QPen(c.darker(150), 1));
        p.drawLine(QPointF(x + 6, y + 30), QPointF(x + 20, y + 30));
        // QString::number writes a point whatever the locale, and the label needs a decimal comma:
        // 7.5 becomes "7,5", while 15 stays "15".
        QString rating = QString::number(amps[i]).replace(QLatin1Char('.'), QLatin1Char(','));
        // White digits go on the red and blue fuses, rated from 10 to under 20. The tan, yellow,
        // white and green ones get dark digits to stay readable.
        Text(p, QPointF(x + 13, y + 14), rating, Font(10, true), amps[i] >= 10 && amps[i] < 20 ? ink::kWhite : ink::kLine,
             Qt::AlignHCenter);
        Text(p, QPointF(x + 13, y + 52), U("F%1").arg(i + 1), Font(10, true), QColor(230, 232, 236), Qt::AlignHCenter);
    }
    for (int i = 0; i < 6; ++i) {
        const double x = 48 + i * 52;
        Part(p, Rect(x, 210, 42, 42, 4), RoundY(210, 252, QColor(36, 38, 44)), 1.2);
        p.setPen(QPen(QColor(150, 154, 160), 1));
        p.drawRect(QRectF(x + 8, 220, 26, 14));
        Text(p, QPointF(x + 21, 244), U("K%1").arg(i + 1), Font(10, true), QColor(230, 232, 236), Qt::AlignHCenter);
    }
    Stamp(p, w, h);
    Frame(p, w, h);
}

void DrawLegend(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    // The legend is a grid of four columns and two rows, and the captions sit at y = 60 and 132.
    // The symbols come from the same functions as the wiring diagram, so the two cannot drift
    // apart.
    const double cell = w / 4.0;
    auto caption = [&](int i, int row, const char* text) {
        Text(p, QPointF(cell * i + cell / 2, 60 + row * 72), U(text), Font(11), ink::kLine, Qt::AlignHCenter);
    };
    BatterySymbol(p, {cell * 0.5, 28});
    caption(0, 0, "батарея");
    // Fuse and Contact are placed by their left end and are 30 px long, so 15 is taken off to
    // centre them in the column. The other symbols are given their centre, or the top of their
    // middle line.
    Fuse(p, {cell * 1.5 - 15, 32}, U(""));
    caption(1, 0, "предохранитель");
    Contact(p, {cell * 2.5 - 15, 24}, U(""));
    caption(2, 0, "реле");
    Lamp(p, {cell * 3.5, 30});
    caption(3, 0, "лампа");
    Machine(p, {cell * 0.5, 102}, 14, U("M"));
    caption(0, 1, "электродвигатель");
    Horn(p, {cell * 1.5, 102});
    caption(1, 1, "звуковой сигнал");
    Module(p, QRectF(cell * 2.5 - 18, 92, 36, 20), U("A1"));
    caption(2, 1, "электронный блок");
    Ground(p, {cell * 3.5, 90});
    caption(3, 1, "масса");
    Frame(p, w, h);
}

// ---------------------------------------------------------------------------------------------
// Maintenance and help

void Bolt(QPainter& p, QPointF c, double r)
{
    QPolygonF hex;
    // Six corners, 60 degrees apart and starting at 30, give a hexagon with a corner at the top
    // and one at the bottom. Its flat sides stand vertically, so its width is less than 2 r.
    for (int i = 0; i < 6; ++i) hex << Polar(c, r, 30 + i * 60);
    p.setBrush(RoundX(c.x() - r, c.x() + r, ink::kSteel));
    Outline(p, 1);
    p.drawPolygon(hex);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.55, r * 0.55);
}

void DrawTorques(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    QLinearGradient band(0, 0, 0, 52);
    band.setColorAt(0, ink::kBlue.lighter(130));
    band.setColorAt(1, ink::kBlue);
    p.fillRect(QRectF(0, 0, w, 52), band);
    p.fillRect(QRectF(0, 52, w, 4), ink::kHot);
    Text(p, QPointF(20, 26), U("МОМЕНТЫ ЗАТЯЖКИ"), Font(20, true), ink::kWhite);
    Text(p, QPointF(w - 20, 26), U("Н·м"), Font(20, true), QColor(255, 231, 168), Qt::AlignRight);
    const struct {
        const char* name;
        const char* value;
    } rows[] = {
        {"Болты головки блока", "20 + 69…85 + 90° + 90°"}, {"Крышки коренных подшипников", "68…84"},
        {"Крышки шатунов", "43…53"},                       {"Болт шкива коленчатого вала", "99…110"},
        {"Свечи зажигания", "20…30"},                      {"Гайка ступицы колеса", "225…250"},
        {"Гайки крепления колёс", "65…95"},                {"Стойка к поворотному кулаку", "78…87"},
    };
    // The table starts under the header, 52 px of band and 4 of red line. Eight rows of 34 px end
    // at y = 328, which leaves room for the note at h - 16 = 344. A ninth row would run over the
    // note and past the bottom of the picture.
    double y = 56;
    bool odd = false;
    for (const auto& row : rows) {
        // Each row first paints its own background over the full width, switching between white
        // and cream, and only then its bolt, texts and dividing line, which would otherwise be
        // covered.
        p.fillRect(QRectF(0, y, w, 34), odd ? QColor(244, 241, 234) : ink::kWhite);
        Bolt(p, {32, y + 17}, 10);
        Text(p, QPointF(54, y + 17), U(row.name), Font(14), ink::kLine);
        Text(p, QPointF(w - 20, y + 17), U(row.value), Font(14, true), ink::kRed, Qt::AlignRight);
        p.setPen(QPen(QColor(216, 210, 193), 1));
        p.drawLine(QPointF(0, y + 34), QPointF(w, y + 34));
        y += 34;
        odd = !odd;
    }
    Text(p, QPointF(20, h - 16), U("Затягивайте динамометрическим ключом. Резьбу смажьте моторным маслом."), Font(11),
         ink::kThin);
    Frame(p, w, h);
}

void DrawDipstick(QPainter& p, int w, int h)
{
    Paper(p, w, h, QColor(247, 243, 232));
    const double cx = 100;
    QPainterPath loop;
    loop.addEllipse(QPointF(cx, 40), 28, 24);
    loop.addEllipse(QPointF(cx, 40), 16, 12);
    // With the odd-even rule the area inside both ellipses counts as outside, so the handle
    // becomes a ring with a real hole and the paper shows through. One call thus draws both edges.
    loop.setFillRule(Qt::OddEvenFill);
    Part(p, loop, RoundX(cx - 28, cx + 28, QColor(236, 160, 30)));
    Part(p, Rect(cx - 8, 60, 16, 16, 3), RoundX(cx - 8, cx + 8, QColor(236, 160, 30)), 1);
    Part(p, Rect(cx - 3, 76, 6, 190), RoundX(cx - 3, cx + 3, ink::kSteel), 1);
    QPainterPath blade = Rect(cx - 7, 262, 14, 84, 4);
    Part(p, blade, RoundX(cx - 7, cx + 7, ink::kSteel));
    QLinearGradient oil(0, 292, 0, 346);
    oil.setColorAt(0, QColor(212, 160, 40, 150));
    oil.setColorAt(1, QColor(150, 100, 20, 220));
    p.setBrush(oil);
    p.setPen(Qt::NoPen);
    // The oil film starts at y = 292, between the MAX line at 276 and the MIN line at 316, so the
    // figure shows a correct level. It is partly transparent and leaves the steel visible, and the
    // cross-hatching of the measuring range is drawn over it.
    p.drawRoundedRect(QRectF(cx - 7, 292, 14, 54), 4, 4);
    p.setPen(QPen(ink::kLine, 1));
    p.setBrush(QBrush(ink::kThin, Qt::DiagCrossPattern));
    p.drawRect(QRectF(cx - 7, 276, 14, 40));
    p.setPen(QPen(ink::kLine, 2));
    p.drawLine(QPointF(cx - 7, 276), QPointF(cx + 7, 276));
    p.drawLine(QPointF(cx - 7, 316), QPointF(cx + 7, 316));
    Leader(p, {cx + 7, 276}, {150, 276}, U("MAX"), 12);
    Leader(p, {cx + 7, 316}, {150, 316}, U("MIN"), 12);
    p.setPen(QPen(ink::kBlue, 1.4));
    p.drawLine(QPointF(62, 276), QPointF(56, 276));
    p.drawLine(QPointF(56, 276), QPointF(56, 316));
    p.drawLine(QPointF(56, 316), QPointF(62, 316));
    Text(p, QPointF(50, 296), U("норма"), Font(11, true), ink::kBlue, Qt::AlignRight);
    Frame(p, w, h);
}

void DrawReadingScreen(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    Part(p, Rect(24, 20, 392, 290, 14), RoundY(20, 310, QColor(58, 66, 78)), 1.6);
    for (int i = 0; i < 11; ++i) {
        const double x = 44 + i * 30;
        Part(p, Rect(x, 32, 24, 20, 4), RoundY(32, 52, QColor(110, 122, 138)), 1);
    }
    p.fillRect(QRectF(40, 62, 96, 204), QColor(244, 241, 234));
    p.setPen(QPen(ink::kThin, 1.6));
    for (int i = 0; i < 12; ++i) {
        const double indent = (i % 4 == 0) ? 0 : 10;
        p.drawLine(QPointF(48 + indent, 74 + i * 15), QPointF(48 + indent + 60 - (i * 13) % 24, 74 + i * 15));
    }
    p.fillRect(QRectF(52, 104, 78, 12), QColor(136, 132, 125));
    p.fillRect(QRectF(142, 62, 258, 204), ink::kWhite);
    p.fillRect(QRectF(150, 70, 242, 14), ink::kBlue);
    p.fillRect(QRectF(150, 92, 140, 8), ink::kRed);
    p.setPen(QPen(QColor(190, 190, 186), 3));
    for (int i = 0; i < 9; ++i) p.drawLine(QPointF(150, 112 + i * 12), QPointF(290 - (i * 17) % 40, 112 + i * 12));
    p.fillRect(QRectF(300, 108, 90, 70), QColor(214, 222, 230));
    p.setPen(QPen(ink::kThin, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(300, 108, 90, 70));
    Part(p, Rect(40, 274, 150, 16, 3), QBrush(QColor(30, 34, 40)), 1);
    Part(p, Rect(200, 274, 90, 16, 3), QBrush(ink::kWhite), 1);
    Part(p, Rect(300, 274, 100, 16, 3), QBrush(ink::kWhite), 1);
    Callout(p, {70, 150}, {12, 150}, 1);
    Callout(p, {270, 200}, {428, 200}, 2);
    Callout(p, {200, 42}, {428, 42}, 3);
    Callout(p, {350, 282}, {428, 282}, 4);
    Frame(p, w, h);
}

// ---------------------------------------------------------------------------------------------

struct RPicture {
    const char* path;  // below the run folder, as the pages name it
    int width;
    int height;
    // Called with the width and height of the same entry. Many of the functions place parts at
    // fixed coordinates meant for exactly this size, so changing only the numbers in the table
    // crops the figure or leaves it with empty margins.
    void (*draw)(QPainter&, int, int);
};

// The suffix of the path decides the file format, so renaming an entry from .png to .gif is enough
// to change it. A new figure needs only a draw function and an entry here.
const RPicture kPictures[] = {
    {"html/images/logo.gif", 260, 64, DrawLogo},
    {"html/images/car.jpg", 480, 224, DrawCarPicture},
    {"html/Engine/engine.png", 520, 360, DrawEngine},
    {"html/Engine/piston.jpg", 480, 380, DrawPiston},
    {"html/Engine/timing.gif", 460, 340, DrawTiming},
    {"html/cooling/cooling.png", 540, 340, DrawCooling},
    {"html/Fuel/injector.png", 300, 400, DrawInjector},
    {"html/ignition/plug.gif", 260, 400, DrawPlug},
    {"html/Transmission/gearbox.bmp", 520, 340, DrawGearbox},
    {"html/brakes/brakes.png", 480, 360, DrawBrakeCircuits},
    {"html/brakes/caliper.jpg", 480, 370, DrawCaliper},
    {"html/Suspension/strut.jpg", 300, 460, DrawStrut},
    {"html/Suspension/alignment.gif", 480, 240, DrawAlignment},
    {"html/steering/rack.png", 520, 240, DrawRack},
    {"html/Electrics/battery.jpeg", 360, 260, DrawBattery},
    {"html/Electrics/scheme.bmp", 840, 580, DrawScheme},
    {"html/Electrics/starter.png", 480, 300, DrawStarterCircuit},
    {"html/Electrics/fusebox.png", 400, 300, DrawFuseBox},
    {"html/Electrics/wiring.files/legend.png", 420, 150, DrawLegend},
    {"html/body/body.jpg", 560, 280, DrawBody},
    {"html/Maintenance/torques.png", 520, 360, DrawTorques},
    {"html/Maintenance/oil.files/dipstick.png", 200, 360, DrawDipstick},
    {"help/reading.png", 440, 330, DrawReadingScreen},
};

// Prints the problem with the file it concerns and returns 1, so that callers can report and leave
// in one statement. Unlike the function of the same name for the pages, it takes a QString, as
// some messages are put together at run time.
int Fail(const QString& file, const QString& problem)
{
    std::fprintf(stderr, "demo-generator: %s: %s\n", qPrintable(file), qPrintable(problem));
    return 1;
}

// Qt writes no GIF: the picture goes through a PNG and ImageMagick.
int SaveGif(const QImage& image, const QString& target, const QString& workDir)
{
    // The intermediate file has only the base name, without the folders of the target. It is
    // written and used within this one call, so a later picture with the same base name may
    // overwrite it.
    const QString png = workDir + QLatin1Char('/') + QFileInfo(target).completeBaseName() + U(".png");
    if (!image.save(png, "PNG")) return Fail(png, U("cannot be written"));
    QProcess convert;
    // The arguments go to the program as a list, without a shell, so paths with spaces need no
    // quotes. Dithering is switched off to keep flat areas even, and 128 colours stay within the
    // 256 a GIF can hold.
    convert.start(U("convert"), {png, U("+dither"), U("-colors"), U("128"), target});
    if (!convert.waitForStarted(30000)) return Fail(target, U("ImageMagick's convert cannot be started (is it installed?)"));
    // Start and finish have separate limits, 30 and 60 seconds, so a hanging program cannot block
    // the run. The order of the tests counts: the exit code means something only after a normal
    // exit. The program's own error text is added to the message.
    if (!convert.waitForFinished(60000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
        return Fail(target, U("convert failed: ") + QString::fromLocal8Bit(convert.readAllStandardError()).trimmed());
    // A zero exit code is not taken as proof. size() is 0 both for an empty file and for a missing
    // one, so this test covers either case.
    if (QFileInfo(target).size() <= 0) return Fail(target, U("convert wrote nothing"));
    return 0;
}

int SavePicture(const QImage& image, const QString& target, const QString& workDir)
{
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix == U("gif")) return SaveGif(image, target, workDir);
    bool saved = false;
    // The 32-bit image is reduced to 24 bits per pixel for BMP. JPEG is saved at quality 90 of
    // 100. Any suffix not named here is written as PNG, whatever the file is called.
    if (suffix == U("bmp")) saved = image.convertToFormat(QImage::Format_RGB888).save(target, "BMP");
    else if (suffix == U("jpg") || suffix == U("jpeg")) saved = image.save(target, "JPG", 90);
    else saved = image.save(target, "PNG");
    return saved ? 0 : Fail(target, U("cannot be written"));
}

} // namespace

// Returns 0 when the whole table has been written and 1 at the first failure; pictures saved
// before it stay on disk. Fonts are used for nearly all figures, so a QGuiApplication must exist
// before the call.
int GeneratePagePictures(const QString& runDir)
{
    // Holds the intermediate PNGs of the GIFs. The folder and its contents are removed when the
    // function returns, also on the early returns after an error.
    QTemporaryDir work;
    if (!work.isValid()) return Fail(runDir, U("no temporary folder for the GIF conversions"));
    for (const RPicture& picture : kPictures) {
        const QString target = runDir + QLatin1Char('/') + U(picture.path);
        if (!QDir().mkpath(QFileInfo(target).path())) return Fail(target, U("its folder cannot be made"));
        // The format has no transparency, so the same image suits JPEG and BMP as well as PNG. A
        // new QImage holds undefined pixels, which is why it is filled before drawing starts.
        QImage image(picture.width, picture.height, QImage::Format_RGB32);
        image.fill(ink::kPaper);
        {
            // The inner block ends the painter before the image is saved, so that nothing is still
            // being drawn into it. A new painter for each picture also means that no pen, brush or
            // transformation carries over from the figure before.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            picture.draw(painter, picture.width, picture.height);
        }
        if (const int failed = SavePicture(image, target, work.path())) return failed;
    }
    return 0;
}
