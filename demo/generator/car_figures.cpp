// The figures of the car as a whole: the manual's logo, the car of the title page and its overall
// sizes, all drawn from one outline of the car.

#include "figures.h"

#include "figure_tools.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace figures {
namespace {

// The largest font up to `px` at which `text` fits `width`.
QFont Fitted(const QString& text, int px, double width, bool bold)
{
    // Steps down one pixel size at a time and stops at 6, so a very long text can still come out
    // wider than `width`. A `px` of 6 or less is used as given.
    QFont font = Font(px, bold);
    while (px > 6 && QFontMetricsF(font).horizontalAdvance(text) > width) font = Font(--px, bold);
    return font;
}

// The car: a five-door hatchback, facing left, in a box of 100 x 41 units.

QPainterPath CarBody()
{
    // The outline starts at the lower front corner, runs over the bonnet, roof and tail, and comes
    // back along the sill. The wheels are not part of it; only their arches are cut out.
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
    // A half circle of radius 9.5 about (80, 33), going from (89.5, 33) over the top to (70.5,
    // 33); the second one does the same about (20, 33). Car puts wheels of radius 7.6 on these two
    // centres, so arches and wheels must move together.
    path.arcTo(QRectF(70.5, 23.5, 19, 19), 0, 180);
    path.lineTo(29.5, 33);
    path.arcTo(QRectF(10.5, 23.5, 19, 19), 0, 180);
    path.closeSubpath();
    return path;
}

// Two closed panes in the units of CarBody. The gap between x 59.5 and 62.5 leaves room for the
// pillar line that Car draws at 61.
QPainterPath CarWindows()
{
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
    p.setPen(QPen(ink::kLine, r * 0.04));
    p.setBrush(shaded ? QBrush(QColor(34, 36, 40)) : QBrush(QColor(90, 94, 100)));
    p.drawEllipse(c, r, r);
    QRadialGradient rim(c - QPointF(r * 0.2, r * 0.25), r * 0.7);
    rim.setColorAt(0, QColor(236, 238, 240));
    rim.setColorAt(1, QColor(140, 146, 154));
    p.setBrush(shaded ? QBrush(rim) : QBrush(ink::kAlu));
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.setPen(QPen(QColor(110, 116, 124), r * 0.05));
    // Five spokes, 72 degrees apart. They begin just outside the hub (0.17 r) and stop short of
    // the rim's edge (0.62 r).
    for (int i = 0; i < 5; ++i) p.drawLine(Polar(c, r * 0.18, 90 + i * 72), Polar(c, r * 0.55, 90 + i * 72));
    p.setPen(QPen(ink::kLine, r * 0.03));
    p.setBrush(QColor(200, 204, 208));
    p.drawEllipse(c, r * 0.17, r * 0.17);
}

// The car in `box` (its width sets the scale); `shaded` gives paint and glass, otherwise line art.
void Car(QPainter& p, const QRectF& box, QColor paint, bool shaded)
{
    p.save();
    // The box's height is not read. After the scale, pen widths are in car units too, so 0.35 in a
    // box 420 wide comes out about 1.5 pixels thick.
    const double s = box.width() / 100.0;
    p.translate(box.topLeft());
    p.scale(s, s);
    const QPainterPath body = CarBody();
    if (shaded) {
        QLinearGradient g(0, 2, 0, 34);
        g.setColorAt(0.0, paint.lighter(160));
        g.setColorAt(0.28, paint.lighter(115));
        // The gradient runs from y 2 to 34, so the stops at 0.55 and 0.62 lie at about 19.6 and
        // 21.8. The paint darkens quickly there, close to the shoulder line.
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
    p.restore();
    // Wheel is given the painter's outer coordinates, so it is called after restore() with centre
    // and radius scaled by hand. The tyres end at 33 + 7.6 = 40.6 units.
    Wheel(p, box.topLeft() + QPointF(20 * s, 33 * s), 7.6 * s, shaded);
    Wheel(p, box.topLeft() + QPointF(80 * s, 33 * s), 7.6 * s, shaded);
}

} // namespace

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
    QPainterPath silhouette = CarBody();
    p.save();
    p.translate(9, 22);
    // At 0.46 the outline is about 46 wide and, starting from x 9, sits centred on the plate that
    // spans 4 to 60. Its underside comes to 22 + 33 * 0.46 = 37.2, just above the strip at 40.
    p.scale(0.46, 0.46);
    p.setBrush(ink::kWhite);
    p.drawPath(silhouette);
    p.restore();
    const QString name = U("АВТОМОБИЛЬ ДЕМО");
    // Both words are fitted as one string so that they share a font size. The trailing space is
    // measured below as well, so the second word starts where it would in the unbroken name.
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
    // The height follows from the width by the car's own 41:100, not from h, so a picture that is
    // too low for its width would cut the car off.
    const QRectF box(w * 0.08, h * 0.1, w * 0.84, w * 0.84 * 0.41);
    QRadialGradient shadow(QPointF(w / 2.0, box.bottom() - 2), box.width() * 0.5);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    // Squashes the plane to 8% about the shadow's centre, which turns the circle and its gradient
    // into a flat ellipse. The gradient is fully transparent at 0.5 of the width, before the
    // circle ends at 0.52, so no edge shows.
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
    // The lowest point of the tyres in Car's units (33 + 7.6), so the wheels stand on this line.
    const double ground = box.top() + 40.6 * s;
    p.setPen(QPen(ink::kThin, 1));
    p.drawLine(QPointF(30, ground), QPointF(w - 30, ground));
    Car(p, box, ink::kPaint, false);
    p.setPen(QPen(ink::kThin, 0.8, Qt::DashLine));
    const double front = box.left() + 0.2 * s;
    const double rear = box.left() + 99.4 * s;
    const double axle1 = box.left() + 20 * s;
    const double axle2 = box.left() + 80 * s;
    const double roof = box.top() + 2.5 * s;
    // The helper lines run 6 pixels past the dimension lines they belong to, at ground + 50 and
    // ground + 24; change the offsets in pairs.
    for (double x : {front, rear}) p.drawLine(QPointF(x, ground - 4), QPointF(x, ground + 56));
    for (double x : {axle1, axle2}) p.drawLine(QPointF(x, ground - 40), QPointF(x, ground + 30));
    p.drawLine(QPointF(rear - 60, roof), QPointF(rear + 40, roof));
    // The figures are fixed texts, not measured from the drawing: a new outline or box leaves them
    // as they are.
    Dimension(p, {axle1, ground + 24}, {axle2, ground + 24}, U("2490"), {0, -9});
    Dimension(p, {front, ground + 50}, {rear, ground + 50}, U("4120"), {0, -9});
    Dimension(p, {rear + 28, roof}, {rear + 28, ground}, U("1460"), {20, 0});
    Dimension(p, {box.left() + 50 * s, ground}, {box.left() + 50 * s, box.top() + 33.4 * s}, U("160"), {18, 0});
    Text(p, QPointF(20, 18), U("Габаритные размеры, мм"), Font(13, true), ink::kBlue);
    Stamp(p, w, h);
    Frame(p, w, h);
}

} // namespace figures
