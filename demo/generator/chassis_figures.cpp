// The figures of the transmission, the brakes and the chassis: the gearbox's scheme, the brake
// circuits and caliper, the strut, the wheel alignment and the steering rack.

#include "figures.h"

#include "figure_tools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <vector>

namespace figures {
namespace {

// The shaft stops 0.8 of the head's length before the tip, so the flat end of a thick line does
// not show beside the point. With head 9 an arrow from (440, 330) to (440, 290) has angle -pi/2 (y
// grows downwards) and its line ends at y = 297.2. If both points coincide, atan2(0, 0) gives 0
// and the head points right.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor color, double width = 1.6, double head = 9)
{
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const QPointF back = to - QPointF(std::cos(angle), std::sin(angle)) * (head * 0.8);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, back);
    ArrowHead(p, to, angle, color, head);
}

// A gear seen edge-on: a strip 12 px wide and two radii high, centred on the shaft at height
// `axis`. The teeth are cross lines every 4 px, kept clear of the rounded ends: radius 17 on axis
// 130 gives y = 117, 121 up to 141, seven lines.
void Gear(QPainter& p, double x, double axis, double radius, QColor fill)
{
    Part(p, Rect(x - 6, axis - radius, 12, radius * 2, 1.5), RoundX(x - 6, x + 6, fill), 1.2);
    p.setPen(QPen(ink::kThin, 0.8));
    for (double y = axis - radius + 4; y < axis + radius - 2; y += 4) p.drawLine(QPointF(x - 6, y), QPointF(x + 6, y));
}

} // namespace

// Painted from back to front: grid, housing, shafts, then the gears that cover them. The layout is
// in fixed pixels; just the grid, the right end of the wheels' axis, one label and the closing
// calls follow w and h.
void DrawGearbox(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    // Heights of the three parallel axes. The gear radii are derived from the gaps between them,
    // so moving an axis resizes the driven gears and the large final drive gear, while the drive
    // radii in the table stay as they are.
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
    // Each pair holds its place along the shafts and the drive gear's radius. The driven radius is
    // what remains of the 78 px between the shafts, so `drive` must stay between 0 and 78.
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
    // Unlike the forward pairs, these two radii do not add up to 78: 14 + 30 leaves a gap from y =
    // 144 to 178. The idler, 24 px across and centred at 163, fits into it.
    Gear(p, 256, output, 30, ink::kAlu);
    Part(p, Circle({272, (input + output) / 2 - 6}, 12), RoundX(260, 284, ink::kAlu), 1.2);
    Text(p, QPointF(256, 40), U("З.Х."), Font(13, true), ink::kRed, Qt::AlignHCenter);
    // Synchronisers with their forks.
    const struct {
        double x;
        double axis;
        // Direction in which the fork's stroke leaves the sleeve: 1 is down, -1 is up. It
        // multiplies both ends of the stroke, from 12 px (the sleeve's edge) to 24 px from the
        // shaft.
        double fork;
    } syncs[] = {{192, output, 1}, {322, output, 1}, {422, input, -1}};
    for (const auto& sync : syncs) {
        Part(p, Rect(sync.x - 7, sync.axis - 12, 14, 24, 2), RoundX(sync.x - 7, sync.x + 7, ink::kBrass), 1.2);
        p.setPen(QPen(ink::kThin, 1.5));
        p.drawLine(QPointF(sync.x, sync.axis + sync.fork * 12), QPointF(sync.x, sync.axis + sync.fork * 24));
    }
    // Final drive and the differential on the wheels' axis.
    Gear(p, 446, output, 16, ink::kSteel);
    // The radius is the rest of the distance between the two axes, 280 - 208 - 16 = 56, so the
    // large gear's top edge at 224 touches the lower edge of the small one.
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
    Stamp(p, w, 24);
    Frame(p, w, h);
}

namespace {

// An open polyline with round joints. `points` must not be empty, since front() is read unchecked.
void Line(QPainter& p, const std::vector<QPointF>& points, QColor color, double width = 2.4)
{
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    // drawPath also fills, closing an open path for that purpose; without this a brush left by an
    // earlier call would flood the area between the bends of a pipe.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

} // namespace

// The car is laid out about the centre line x = 240: body, wheels and the tests for left or right
// all rely on it. Pipes are drawn after the units they join, and the callouts after the pipes.
void DrawBrakeCircuits(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // The car seen from above, front at the top.
    QPainterPath body;
    // Clockwise from the front left corner. The points mirror each other about x = 240, such as
    // 180 with 300 and 158 with 322, so a change on one side needs its twin on the other.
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
    // Wheel centres, 94 px to each side of the centre line. The brakes and several callouts are
    // placed relative to these, but the pipe ends below are written out as numbers and do not
    // follow them.
    const QPointF lf(146, 92), rf(334, 92), lr(146, 284), rr(334, 284);
    for (QPointF c : {lf, rf, lr, rr}) {
        p.setBrush(ink::kRubber);
        Outline(p, 1);
        p.drawRoundedRect(QRectF(c.x() - 12, c.y() - 30, 24, 60), 5, 5);
    }
    // The front discs shift 22 px towards the middle of the car, so the sign depends on the side:
    // the centres land at x = 168 and 312.
    for (QPointF c : {lf, rf}) Part(p, Circle(c + QPointF(c.x() < 240 ? 22 : -22, 0), 10), RoundX(c.x() - 30, c.x() + 30, ink::kSteel), 1);
    // A rectangle is placed by its left edge, hence the uneven offsets: 12 on the left, and -32,
    // that is -(12 + 20) with the width of 20, on the right. They span 158 to 178 and 302 to 322,
    // mirrored about 240.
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
    Line(p, {{260, 212}, {260, 236}, {180, 236}, {180, 92}, {168, 92}}, ink::kHot);
    Line(p, {{260, 236}, {300, 236}, {300, 284}, {322, 284}}, ink::kHot);
    Line(p, {{292, 212}, {292, 228}, {312, 228}, {312, 92}, {322, 92}}, ink::kCold);
    Line(p, {{292, 228}, {292, 252}, {172, 252}, {172, 284}, {158, 284}}, ink::kCold);
    p.setBrush(ink::kLine);
    p.setPen(Qt::NoPen);
    // Dots mark where a circuit splits. The pipes of the two circuits also cross at (292, 236);
    // that point has no dot, because nothing is joined there.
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

// The disc is built up in layers around one centre: shadow, face, rings, hat, studs, and the
// caliper last, so that it hides the part of the disc it straddles.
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
    QRadialGradient face(c - QPointF(50, 60), 300);
    face.setColorAt(0, QColor(232, 234, 236));
    face.setColorAt(0.5, QColor(168, 172, 178));
    face.setColorAt(1, QColor(98, 102, 108));
    p.setBrush(face);
    Outline(p, 1.4);
    p.drawEllipse(c, 140, 140);
    p.setBrush(Qt::NoBrush);
    // Rings with radii from 78 to 135.5, between the hat's border line at 76 and the disc's edge
    // at 140. The remainder spreads the opacity unevenly between 20 and 79 (i = 1 gives 57, i = 2
    // gives 34), yet each drawing comes out the same.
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
    // With the origin at the disc's centre, the caliper's arcs need just rectangles symmetrical
    // about zero. The leaders come after restore() and therefore pass `c` to Polar again.
    p.translate(c);
    QPainterPath caliper;
    // A ring sector of 76 degrees between radii 96 and 168. Qt's arcs count degrees
    // counter-clockwise while Polar is used with the opposite sign, so the point at -38 is where
    // the arc starting at 38 begins. The outer arc runs back the other way to close the outline
    // without crossing it.
    caliper.moveTo(Polar({0, 0}, 96, -38));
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
    // drawArc takes sixteenths of a degree, unlike arcTo above, which takes whole ones: this is a
    // highlight from -26 to 26 degrees at radius 150.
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
    // The leaders repeat the radii and angles of the parts they point at: 158 at -30 is the upper
    // pin, 146 at -12 the nipple, and 42 at 225 the stud drawn for i = 2 (45 + 2 * 90). Move a
    // part and its leader must follow.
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
    // Maps t from 0 to 1 to a point on the coil. The sine swings x by 52 px about the strut's
    // axis; the cosine, positive on the near side, lowers the near half by 7 px and raises the far
    // half, which tilts the turns. t = 0 gives (130, 93), t = 1 gives (130, 255).
    auto helix = [&](double t) {
        const double a = t * 2 * kPi * turns;
        return QPointF(cx + radius * std::sin(a), top + (bottom - top) * t + 7 * std::cos(a));
    };
    // Pass 0 draws the far pieces and pass 1 the near ones, so the near half lies on top wherever
    // they overlap. The 400 pieces over 5.5 turns cover about 5 degrees each, short enough for
    // straight lines to look curved.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 400; ++i) {
            const double t0 = i / 400.0, t1 = (i + 1) / 400.0;
            const double a = t0 * 2 * kPi * turns;
            const bool front = std::cos(a) > 0;
            if (front != (pass == 1)) continue;
            QColor color = front ? QColor(40, 90, 160) : QColor(24, 52, 96);
            // Round caps close the joints between the pieces, each of which is a separate line.
            p.setPen(QPen(color.darker(130), 9, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(helix(t0), helix(t1));
            if (front) {
                p.setPen(QPen(color.lighter(170), 3, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(helix(t0) + QPointF(-1, -2), helix(t1) + QPointF(-1, -2));
            }
        }
    }
    Part(p, Rect(cx - 62, 262, 124, 8, 3), RoundY(262, 270, ink::kSteel));
    // Bracket to the knuckle with its two bolts.
    QPainterPath bracket;
    bracket.moveTo(cx - 30, 360);
    bracket.lineTo(cx + 30, 360);
    bracket.lineTo(cx + 40, 440);
    bracket.lineTo(cx - 40, 440);
    bracket.closeSubpath();
    Part(p, bracket, RoundX(cx - 40, cx + 40, ink::kSteel.darker(110)));
    // Each bolt is a bar 96 px long, wider than the bracket at either height, so its ends stick
    // out on both sides; the circle at the right end is its head.
    for (double y : {384.0, 420.0}) {
        p.setBrush(RoundX(cx - 44, cx + 44, ink::kSteel.lighter(110)));
        Outline(p, 1);
        p.drawRect(QRectF(cx - 48, y - 5, 96, 10));
        p.drawEllipse(QPointF(cx + 50, y), 7, 7);
    }
    Callout(p, {cx + 40, 38}, {262, 38}, 1);
    // helix(0.52) is about (90, 182), on the near half of a turn, so the callout touches a visible
    // coil and moves with the spring if its dimensions change.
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
    p.translate(contact);
    // Turns clockwise on screen about the contact point, which is why the tyre is drawn upwards
    // from y = 0: its foot stays put and its top moves right by 150 * sin 8, about 21 px. The
    // lower right corner sinks by at most 18 * sin 8 = 2.5 px, still above the road line at 200.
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
    // From the vertical (90 degrees) 8 degrees clockwise, to the wheel's tilted axis. The span
    // must match the rotation above, or the arc will not end on that axis.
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
        // The left wheel (side -1) turns 5 degrees clockwise and the right one as much the other
        // way, so both upper ends, the fronts, move towards the centre line.
        p.rotate(-side * 5);
        Part(p, Rect(-12, -62, 24, 124, 6), RoundX(-12, 12, ink::kRubber));
        p.restore();
    }
    // A and B are fixed at 140 and 176 px, not measured from the turned wheels, so a change of the
    // toe angle or of the wheels' spacing needs new numbers here.
    Dimension(p, {axis - 70, 64}, {axis + 70, 64}, U("A"), {0, -10});
    Dimension(p, {axis - 88, 194}, {axis + 88, 194}, U("B"), {0, 12});
    Arrow(p, {axis, 120}, {axis, 84}, ink::kThin, 1.4, 9);
    Text(p, QPointF(w - 20, 20), U("Схождение"), Font(13, true), ink::kBlue, Qt::AlignRight);
    Text(p, QPointF(w - 20, 220), U("B − A > 0"), Font(11, true), ink::kHot, Qt::AlignRight);
    Text(p, QPointF(258, 220), U("вид сверху"), Font(10), ink::kThin);
    Frame(p, w, h);
}

namespace {

// A rubber boot drawn as two zigzags about the height y. x1 may be smaller than x0: the step takes
// its sign, and the folds then run leftwards, as for the right-hand boot in DrawRack.
void Bellows(QPainter& p, double x0, double x1, double y, double small, double large)
{
    QPainterPath top, bottom;
    const int folds = 6;
    top.moveTo(x0, y - small);
    bottom.moveTo(x0, y + small);
    for (int i = 1; i <= folds * 2; ++i) {
        const double x = x0 + (x1 - x0) * i / (folds * 2.0);
        // Odd points are crests at `large`, even ones valleys 35% of the way up from `small`: with
        // 8 and 18 the valleys lie at 11.5. The last point is narrowed to 0.6 of `small`, here
        // 4.8.
        const double r = (i % 2 == 1) ? large : small + (large - small) * 0.35;
        top.lineTo(x, y - (i == folds * 2 ? small * 0.6 : r));
        bottom.lineTo(x, y + (i == folds * 2 ? small * 0.6 : r));
    }
    QPainterPath shape = top;
    // The lower edge is walked backwards, from x1 to x0, so the outline goes round once; appended
    // forwards, it would cut across the boot.
    for (int i = bottom.elementCount() - 1; i >= 0; --i) shape.lineTo(bottom.elementAt(i).x, bottom.elementAt(i).y);
    shape.closeSubpath();
    Part(p, shape, RoundY(y - large, y + large, ink::kRubber), 1.2);
}

} // namespace

// The rods, boots and housing ends follow w, but the window, the clamps and the pinion stand at
// fixed x. Another width therefore shifts them relative to each other, and the housing needs w
// above 252.
void DrawRack(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const double y = 132;
    // Tie rods and their ends.
    for (int side : {-1, 1}) {
        const double x0 = side < 0 ? 24 : w - 24;
        const double x1 = side < 0 ? 78 : w - 78;
        // On the right x1 lies left of x0, so the smaller one becomes the left edge and the
        // difference is made positive: from w - 78, 54 px wide, the same as on the left.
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
    // The rack is 12 px high in a window of 20, which leaves 4 px of the dark opening visible
    // above and below it.
    p.setBrush(RoundY(y - 6, y + 6, ink::kSteel.lighter(110)));
    p.drawRect(QRectF(226, y - 6, 120, 12));
    p.setPen(QPen(ink::kThin, 1.4));
    for (double x = 230; x < 346; x += 6) p.drawLine(QPointF(x, y - 6), QPointF(x + 3, y - 1));
    // Pinion housing and the pinion shaft, rising towards the column.
    p.save();
    p.translate(186, y - 10);
    // Leans the pinion to the left about a point on the housing. The shaft and its splines are
    // drawn upwards along the turned axis, so they need no trigonometry.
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
    // The angle -125 is straight up (-90) less the pinion's 35 degrees, and 100 px along it lies
    // on the splined end of the shaft. It has to change with the rotation above.
    Callout(p, Polar({186, y - 10}, 100, -125), {96, 30}, 1);
    Callout(p, {270, y + 14}, {270, 200}, 2);
    Callout(p, {310, y}, {330, 60}, 3);
    // The `.0` is needed: inside braces C++ refuses to narrow an int variable to double.
    Callout(p, {w - 100.0, y + 14}, {w - 100.0, 200}, 4);
    Callout(p, {w - 62.0, y - 3}, {w - 62.0, 60}, 5);
    Callout(p, {w - 24.0, y + 30}, {w - 40.0, 220}, 6);
    Stamp(p, w, h);
    Frame(p, w, h);
}

} // namespace figures
