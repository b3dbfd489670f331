// The figures of the engine and what serves it: the engine in section, the piston and rod, the
// timing belt, the cooling circuit, the injector and the spark plug.

#include "figures.h"

#include "figure_tools.h"

#include <QLinearGradient>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace figures {
namespace {

// A cut face: the material's colour with section hatching.
void Section(QPainter& p, const QPainterPath& path, QColor base)
{
    // The pen is cleared first because QPainter keeps whatever pen the previous part left, and
    // both fills would otherwise get a stray edge.
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawPath(path);
    // A pattern brush paints its strokes and leaves the spaces between them transparent, so the
    // solid fill has to come before it for the material's colour to show between the hatch lines.
    p.setBrush(QBrush(base.darker(150), Qt::BDiagPattern));
    p.drawPath(path);
    // Without an empty brush the last drawPath would lay the hatching down a second time. The
    // painter leaves here with no brush, so a caller that fills next must set its own.
    p.setBrush(Qt::NoBrush);
    Outline(p);
    p.drawPath(path);
}

} // namespace

// Paints back to front in fixed coordinates, each part covering what was drawn before it. w and h
// reach just Paper, Stamp and Frame, so another canvas size moves the border but does not scale
// the engine.
void DrawEngine(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // The cylinder axis. The moving parts are placed from cx, while the head, block, bore and
    // piston use literal x values that are symmetric about 200, so changing cx alone would pull
    // the shafts and rod out of the housing.
    const double cx = 200;
    // Cam cover and head.
    QPainterPath cover;
    cover.moveTo(112, 48);
    // The control points at y 18 pull the curve up without being reached: its top is at (48 + 3·18
    // + 3·18 + 48) / 8 = 25.5.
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
    // Subtracting the openings keeps the hatching off them. The two ports are then filled
    // separately below, while the chamber and the cam cavity keep the paper showing through.
    Section(p, head.subtracted(chamber).subtracted(intake).subtracted(exhaust).subtracted(cavity), ink::kAlu);
    p.setBrush(QColor(232, 226, 214));
    Outline(p, 1);
    p.drawPath(intake);
    p.drawPath(exhaust);
    // Camshaft with its lobe, tappet and valve.
    Part(p, Circle({cx, 42}, 15), RoundY(27, 57, ink::kSteel));
    QPainterPath lobe;
    // The lobe hangs from the shaft's horizontal diameter and ends at y 66, exactly where the
    // tappet starts. The tappet in turn ends at 76, where the stem begins, so these heights have
    // to move together.
    lobe.moveTo(cx - 15, 42);
    lobe.cubicTo(cx - 15, 56, cx - 6, 66, cx, 66);
    lobe.cubicTo(cx + 6, 66, cx + 15, 56, cx + 15, 42);
    Part(p, lobe, RoundX(cx - 15, cx + 15, ink::kSteel));
    Part(p, Rect(cx - 13, 66, 26, 10, 2), RoundX(cx - 13, cx + 13, ink::kSteel));
    Part(p, Rect(cx - 3, 76, 6, 26), RoundX(cx - 3, cx + 3, ink::kSteel), 1);
    p.setPen(QPen(ink::kThin, 1.2));
    // The valve spring: five strokes, 4.5 apart and 2 lower at the right end, drawn over the stem.
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(cx - 10, 79 + i * 4.5), QPointF(cx + 10, 81 + i * 4.5));
    QPainterPath valve;
    // Starts at y 100 although the stem runs to 102; the overlap leaves no gap between stem and
    // head.
    valve.moveTo(cx - 3, 100);
    valve.cubicTo(cx - 4, 106, cx - 16, 108, cx - 19, 111);
    valve.lineTo(cx + 19, 111);
    valve.cubicTo(cx + 16, 108, cx + 4, 106, cx + 3, 100);
    valve.closeSubpath();
    Part(p, valve, RoundX(cx - 19, cx + 19, ink::kSteel));
    // Spark plug, leaning in from the right.
    p.save();
    // Moves the origin before turning, so the plug can be laid out along its own vertical axis. A
    // positive angle turns clockwise on screen: the tip at local (0, 36) lands near (245, 88),
    // down and left towards the chamber. The save and restore keep the turn away from the later
    // parts.
    p.translate(262, 56);
    p.rotate(28);
    Part(p, Rect(-5, -22, 10, 18, 2), RoundX(-5, 5, ink::kCeramic), 1);
    Part(p, Rect(-7, -4, 14, 10), RoundX(-7, 7, ink::kSteel), 1);
    Part(p, Rect(-4, 6, 8, 30), RoundX(-4, 4, ink::kSteel), 1);
    p.restore();
    // Gasket, block, water jacket, bore.
    p.setPen(Qt::NoPen);
    // The gasket fills the strip from y 114 to 117, between the bottom of the head and the top of
    // the block.
    p.setBrush(ink::kLine);
    p.drawRect(QRectF(104, 114, 192, 3));
    QPainterPath block = Rect(108, 117, 184, 128);
    // Has the same top and height as the block, so subtracting it leaves two separate walls, open
    // to the head above and the crankcase below.
    QPainterPath bore = Rect(150, 117, 100, 128);
    QPainterPath jacketL = Rect(120, 124, 16, 92, 4);
    QPainterPath jacketR = Rect(264, 124, 16, 92, 4);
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
    // The ellipse spans y 228 to 316, more than the crankcase's 245 to 312. Subtracting it
    // therefore opens the casting at both ends, about 123 wide towards the bore and 65 wide
    // towards the sump.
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
    // The oil's upper corners lie on the sloping sump walls: at y 330 the left wall is at 114 +
    // 10·18/34, about 119. A different oil level needs new x values as well.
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
    // The sump's outline is drawn again because the oil fill has covered the inner half of its
    // stroke.
    Outline(p);
    p.setBrush(Qt::NoBrush);
    p.drawPath(sump);
    // Crankshaft: the throw at 40 degrees past bottom, counterweight opposite.
    const QPointF crank(cx, 272);
    // Polar takes degrees with 0 to the right and 90 downwards, as the timing marks in DrawTiming
    // show. At 50 degrees and radius 30 the pin sits near (219.3, 295).
    const QPointF crankPin = Polar(crank, 30, 50);
    QPainterPath weight;
    weight.moveTo(crank);
    // QPainterPath angles run counter-clockwise, the other way from Polar's. The sector from 70 to
    // 190 has its middle at 130; the throw, 50 in Polar, is 310 here, and 310 - 180 = 130 puts the
    // weight opposite it. These angles are literals, so turning the throw means changing them too.
    // Starting at the centre makes the arc a pie slice.
    weight.arcTo(QRectF(crank.x() - 46, crank.y() - 46, 92, 92), 70, 120);
    weight.closeSubpath();
    Part(p, weight, RoundX(cx - 46, cx + 46, ink::kSteel));
    QPainterPath web;
    web.addEllipse(crank, 20, 20);
    web.addEllipse(crankPin, 16, 16);
    web = web.simplified();
    QLineF throwLine(crank, crankPin);
    // The normal is perpendicular to the throw but starts at the crank centre, so the difference
    // of its ends gives the bare offset d. Its length of 15 is less than both end radii, 20 and
    // 16, which keeps the straight sides of the web within the round ends.
    QLineF normal = throwLine.normalVector();
    normal.setLength(15);
    const QPointF d = normal.p2() - normal.p1();
    web.addPolygon(QPolygonF({crank + d, crankPin + d, crankPin - d, crank - d}));
    Part(p, web.simplified(), RoundX(cx - 30, cx + 50, ink::kSteel));
    Part(p, Circle(crank, 9), RoundX(cx - 9, cx + 9, ink::kSteel), 1);
    // Connecting rod from the piston pin to the crank pin.
    const QPointF pin(cx, 186);
    const double rodAngle = std::atan2(crankPin.y() - pin.y(), crankPin.x() - pin.x());
    // A unit vector across the rod. Scaled by 8 at the piston pin and 11 at the crank pin, it
    // gives the shank its taper at whatever angle the rod stands.
    const QPointF across(-std::sin(rodAngle), std::cos(rodAngle));
    QPainterPath rod;
    rod.addPolygon(QPolygonF({pin + across * 8, crankPin + across * 11, crankPin - across * 11, pin - across * 8}));
    rod.addEllipse(pin, 12, 12);
    rod.addEllipse(crankPin, 19, 19);
    Part(p, rod.simplified(), RoundX(cx - 20, cx + 50, ink::kSteel.darker(108)));
    // The larger brass disc goes first and the steel one on top, which leaves a bearing ring 3
    // wide.
    p.setBrush(ink::kBrass);
    Outline(p, 1);
    p.drawEllipse(crankPin, 13, 13);
    p.setBrush(ink::kSteel.lighter(120));
    p.drawEllipse(crankPin, 10, 10);
    // Piston with rings and pin.
    QPainterPath piston;
    // The crown is 98 wide in a bore of 100, leaving 1 on each side, and the skirt narrows to
    // leave 2. Being drawn after the rod, the piston hides its upper end, so the pin is painted
    // again on top.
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
        // One height for both badge and name, so they stay on the same line. The values are spaced
        // by hand, and nothing here prevents two close rows from overlapping.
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
    // The badge numbers come from the order of the table: inserting or moving a row renumbers
    // those after it.
    int number = 1;
    for (const auto& part : parts) {
        Callout(p, part.target, {334, part.y}, number++);
        Text(p, QPointF(350, part.y), U(part.name), Font(12), ink::kLine);
    }
    Stamp(p, w, h);
    Frame(p, w, h);
}

// Draws the assembly back to front: rod, cap bolts, piston, rings, pin, labels. The background and
// the caption follow w and h, while the parts themselves stand at fixed coordinates.
void DrawPiston(QPainter& p, int w, int h)
{
    // The light is centred up and to the left. Beyond the radius of 0.8 w the gradient keeps its
    // last colour, so the far corners stay an even grey.
    QRadialGradient back(QPointF(w * 0.4, h * 0.35), w * 0.8);
    back.setColorAt(0, ink::kWhite);
    back.setColorAt(1, QColor(226, 228, 230));
    p.fillRect(QRectF(0, 0, w, h), back);
    const double cx = 170;
    // Connecting rod behind the piston: small end, tapered I-beam, big end with its cap.
    const QPointF small(cx, 128);
    const QPointF big(cx, 296);
    QPainterPath rod;
    // The shank's ends at y 140 and 262 lie inside the two eyes, which reach down to 152 and up to
    // 244, so the outline has no break where they meet.
    rod.addPolygon(QPolygonF({{cx - 13, 140}, {cx + 13, 140}, {cx + 24, 262}, {cx - 24, 262}}));
    rod.addEllipse(small, 24, 24);
    rod.addEllipse(big, 52, 52);
    rod = rod.simplified();
    Part(p, rod, RoundX(cx - 52, cx + 52, ink::kSteel.darker(105)));
    p.setBrush(RoundX(cx - 7, cx + 7, ink::kSteel.darker(125)));
    Outline(p, 1);
    // A darker recess inside the shank, following its taper, gives the look of an I-beam.
    p.drawPath(Polygon({{cx - 5, 156}, {cx + 5, 156}, {cx + 11, 250}, {cx - 11, 250}}));
    p.setBrush(ink::kBrass);
    // Two discs of radius 38 and 32 leave the bearing shells as a ring 6 wide.
    p.drawEllipse(big, 38, 38);
    p.setBrush(QColor(246, 244, 238));
    p.drawEllipse(big, 32, 32);
    p.setPen(QPen(ink::kLine, 1.4));
    // The split between rod and cap is drawn just through the metal, from radius 38 to 52 on each
    // side, so it does not cross the shells or the open bore.
    p.drawLine(QPointF(cx - 52, big.y()), QPointF(cx - 38, big.y()));
    p.drawLine(QPointF(cx + 38, big.y()), QPointF(cx + 52, big.y()));
    // 45 is the middle of the metal ring between radii 38 and 52. Each bolt runs from 20 above the
    // split to 44 below it, and its head follows directly.
    for (double x : {cx - 45.0, cx + 45.0}) {
        Part(p, Rect(x - 5, big.y() - 20, 10, 64, 2), RoundX(x - 5, x + 5, ink::kSteel), 1);
        Part(p, Rect(x - 9, big.y() + 44, 18, 10, 2), RoundX(x - 9, x + 9, ink::kSteel), 1);
    }
    // The piston: crown, ring lands, skirt cut away round the pin bosses.
    QPainterPath piston;
    piston.moveTo(cx - 80, 44);
    piston.cubicTo(cx - 60, 34, cx + 60, 34, cx + 80, 44);
    piston.lineTo(cx + 80, 160);
    // The skirt dips at both sides and rises to y 150 between them, so the rod comes into view
    // below that edge while its small end stays hidden behind the piston.
    piston.cubicTo(cx + 70, 168, cx + 50, 168, cx + 42, 150);
    piston.lineTo(cx - 42, 150);
    piston.cubicTo(cx - 50, 168, cx - 70, 168, cx - 80, 160);
    piston.closeSubpath();
    Part(p, piston, RoundX(cx - 80, cx + 80, ink::kAlu));
    p.setBrush(QBrush(QColor(70, 72, 76, 40)));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(cx - 80, 44, 160, 8));
    const double rings[] = {58, 72, 90};
    // The first two rings are 6 high and the third 9. Each stands out 1 beyond the piston wall,
    // and the index also picks the lighter steel for the top ring.
    for (int i = 0; i < 3; ++i) {
        const double y = rings[i];
        const double t = i == 2 ? 9 : 6;
        Part(p, Rect(cx - 81, y, 162, t), RoundX(cx - 81, cx + 81, i == 0 ? ink::kSteel.lighter(110) : ink::kIron), 1);
        if (i == 2) {
            p.setBrush(ink::kLine);
            p.setPen(Qt::NoPen);
            // Seven slots, 18 apart, run from cx - 60 to cx + 56. An offset of 3 and a height of 3
            // centre them in the ring's height of 9.
            for (int k = 0; k < 7; ++k) p.drawRoundedRect(QRectF(cx - 60 + k * 18, y + 3, 8, 3), 1, 1);
        }
    }
    Part(p, Circle(small, 18), RoundY(small.y() - 18, small.y() + 18, ink::kSteel));
    p.setBrush(QColor(60, 64, 70));
    Outline(p, 1);
    p.drawEllipse(small, 8, 8);
    p.setPen(QPen(ink::kLine, 1));
    // The line at y 110 touches the top of the pin, 128 - 18, and is left open for 20 on each side
    // of the axis.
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
    // The table runs from top to bottom by both target and label height. A new row belongs in its
    // place in that order, or its leader would run across the others.
    for (const auto& label : labels) Leader(p, label.target, {300, label.y}, U(label.text), 13);
    Text(p, QPointF(18, h - 16), U("Поршень с шатуном в сборе"), Font(13, true), ink::kBlue);
    Stamp(p, w, h);
    Frame(p, w, h);
}

namespace {

// The convex hull of points, counter-clockwise; the belt runs round it.
QPolygonF Hull(std::vector<QPointF> points)
{
    // Andrew's monotone chain: the points are sorted by x, then by y, and swept once in each
    // direction, each sweep building one side of the hull. Counter-clockwise holds for a y axis
    // pointing up; on the canvas, where y points down, the result runs clockwise.
    std::sort(points.begin(), points.end(), [](QPointF a, QPointF b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    // Twice the signed area of the triangle o, a, b. The sweeps drop the middle point when this is
    // zero or negative, which removes duplicates and points along a straight edge as well as
    // inward turns.
    auto cross = [](QPointF o, QPointF a, QPointF b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // The first sweep adds at most n points and the second at most n - 1, so twice the input size
    // is always enough room.
    std::vector<QPointF> hull(points.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // Sweeps back from the second last point. The limit t = k + 1 keeps the second sweep from
    // popping the points of the first, including the rightmost one where it starts. The list must
    // not be empty, since size() - 1 is unsigned; DrawTiming passes 480 points.
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    // The second sweep ends by adding the starting point again, and this drops that copy, as
    // drawPolygon closes the shape itself. A single point gives an empty polygon.
    hull.resize(k > 0 ? k - 1 : 0);
    return QPolygonF(QList<QPointF>(hull.begin(), hull.end()));
}

void Pulley(QPainter& p, QPointF c, double r, int teeth)
{
    // The highlight sits up and to the left of the centre; past 1.2 r the gradient holds its dark
    // end colour, which shades the lower right rim.
    QRadialGradient face(c - QPointF(r * 0.3, r * 0.35), r * 1.2);
    face.setColorAt(0, ink::kSteel.lighter(140));
    face.setColorAt(1, ink::kSteel.darker(140));
    p.setBrush(face);
    Outline(p, 1.2);
    p.drawEllipse(c, r, r);
    // Zero teeth draws a smooth wheel, as for the idler and the pump. Otherwise the marks share
    // the full turn evenly: 19 teeth stand about 18.9 degrees apart.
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

} // namespace

void DrawTiming(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const QPointF cam(210, 78), idler(308, 178), crank(210, 270), pump(116, 186);
    // The rear cover behind the drive.
    QPainterPath cover;
    cover.addRoundedRect(QRectF(72, 20, 276, 300), 40, 40);
    p.setBrush(QColor(226, 224, 218));
    p.setPen(QPen(ink::kFrame, 1, Qt::DashLine));
    p.drawPath(cover);
    // The belt: round the outside of every pulley.
    std::vector<QPointF> rim;
    // The radii here shape the belt and are repeated in the Pulley calls, and again in the marks
    // for cam and crank. Changing one means changing them all, or the belt will float off its
    // wheel.
    const std::pair<QPointF, double> wheels[] = {{cam, 52}, {idler, 20}, {crank, 36}, {pump, 30}};
    for (const auto& [c, r] : wheels)
        for (int i = 0; i < 120; ++i) rim.push_back(Polar(c, r + 5, i * 3.0));
    // Each wheel gives 120 points, 3 degrees apart, at 5 beyond its rim. With a pen 11 wide the
    // belt reaches from r - 0.5 to r + 10.5, so it touches the wheel: for the crank, 35.5 to 46.5
    // around a radius of 36. A hull bends outwards everywhere, so this works for wheels inside the
    // loop but not for one pressing on the belt's back.
    const QPolygonF belt = Hull(rim);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kRubber, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(belt);
    // A thin dashed line along the same path suggests the teeth. The pulleys come after it and
    // cover the belt's inner edge.
    p.setPen(QPen(QColor(110, 112, 118), 2, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPolygon(belt);
    Pulley(p, cam, 52, 38);
    Pulley(p, idler, 20, 0);
    Pulley(p, crank, 36, 19);
    Pulley(p, pump, 30, 0);
    // Marks: the cam pulley's notch against the cover's lug, the crank's against the pump housing.
    p.setBrush(ink::kHot);
    p.setPen(Qt::NoPen);
    // The notch has its tip on the rim and its base 9 further in, 6 degrees to each side.
    p.drawPolygon(QPolygonF({Polar(cam, 52, -90), Polar(cam, 43, -96), Polar(cam, 43, -84)}));
    p.drawPolygon(QPolygonF({Polar(crank, 36, 90), Polar(crank, 28, 84), Polar(crank, 28, 96)}));
    p.setBrush(ink::kLine);
    // The lug's tip is 66 from the cam centre, just clear of the belt's outer edge at 52 + 10.5 =
    // 62.5. The crank's lug at 50 clears 46.5 by the same 3.5.
    p.drawPolygon(QPolygonF({{cam.x(), cam.y() - 66}, {cam.x() - 6, cam.y() - 76}, {cam.x() + 6, cam.y() - 76}}));
    p.drawPolygon(QPolygonF({{crank.x(), crank.y() + 50}, {crank.x() - 6, crank.y() + 60}, {crank.x() + 6, crank.y() + 60}}));
    // Rotation: clockwise, seen from the pulleys.
    const QRectF turnBox(crank.x() - 50, crank.y() - 50, 100, 100);
    QPainterPath turn;
    turn.arcMoveTo(turnBox, 205);
    // A negative sweep runs clockwise on screen, so the arc goes from 205 to 150 degrees, up the
    // left side of the crank.
    turn.arcTo(turnBox, 205, -55);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kHot, 2));
    p.drawPath(turn);
    // Must equal the arc's start plus its sweep, 205 - 55. With y pointing down, clockwise travel
    // at angle a has the direction (sin a, cos a), hence the swapped arguments of atan2; at 150
    // degrees this is (0.5, -0.87), up and to the right.
    const double end = 150 * kPi / 180.0;
    ArrowHead(p, turn.currentPosition(), std::atan2(std::cos(end), std::sin(end)), ink::kHot, 10);
    // Picks the nearest corner of the belt polygon, not the nearest point along its edges. Corners
    // lie close together on the wheels, while a straight run has none in between, so a target
    // beside a run jumps to one of its ends. The belt must have at least one point.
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

namespace {

// A pipe along a path of points, with arrows on its long legs.
void Pipe(QPainter& p, const std::vector<QPointF>& points, QColor color, bool dashed = false)
{
    // Needs at least one point. Their order is the direction of flow, since the arrows below point
    // from each one to the next.
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.setBrush(Qt::NoBrush);
    // A solid pipe is drawn twice, a dark stroke 7 wide under a light one of 4.5, which leaves a
    // wall of 1.25 on each side. A dashed pipe skips the dark stroke, which would show through its
    // gaps.
    p.setPen(QPen(color.darker(140), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (!dashed) p.drawPath(path);
    p.setPen(QPen(dashed ? color : color.lighter(115), dashed ? 3 : 4.5, dashed ? Qt::DashLine : Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QLineF leg(points[i - 1], points[i]);
        // Short legs get no arrow. In the first pipe of DrawCooling the leg of 62 has one and the
        // leg of 16 does not.
        if (leg.length() < 50) continue;
        const QPointF mid = leg.pointAt(0.5);
        const double a = std::atan2(leg.dy(), leg.dx());
        ArrowHead(p, mid + QPointF(std::cos(a), std::sin(a)) * 7, a, dashed ? color : color.darker(150), 12);
    }
}

void Unit(QPainter& p, const QRectF& r, const QString& name, QColor fill)
{
    // The shading spans the box's own height. The name is set at a fixed size and is not
    // shortened, so the rectangle must be wide enough for it.
    p.setBrush(RoundY(r.top(), r.bottom(), fill));
    Outline(p, 1.2);
    p.drawRoundedRect(r, 4, 4);
    Text(p, r.center(), name, Font(11, true), ink::kLine, Qt::AlignHCenter);
}

} // namespace

void DrawCooling(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    // Pipes first, the units on top of their ends.
    Pipe(p, {{200, 128}, {262, 128}, {262, 112}}, ink::kHot);
    // The solid pipes trace the main loop: engine to thermostat, thermostat to the top of the
    // radiator, then from its bottom to the pump. Their ends run slightly inside the units, so the
    // units painted later hide the round caps.
    Pipe(p, {{300, 98}, {410, 98}, {410, 118}}, ink::kHot);
    Pipe(p, {{410, 262}, {410, 284}, {98, 284}, {98, 268}}, ink::kCold);
    // The dashed branch leaves below the thermostat and meets the return pipe at y 284, going
    // round the radiator. It is drawn after that pipe, so the joint lies on top.
    Pipe(p, {{282, 118}, {282, 250}, {250, 250}, {250, 284}}, ink::kBypass, true);
    Pipe(p, {{180, 242}, {180, 318}, {230, 318}}, ink::kHot);
    Pipe(p, {{320, 318}, {360, 318}, {360, 284}}, ink::kCold);
    p.setPen(QPen(ink::kThin, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(430, 62), QPointF(430, 116));
    // This hose passes behind the radiator, which is painted later and covers its middle.
    p.drawLine(QPointF(470, 62), QPointF(470, 290));
    p.drawLine(QPointF(470, 290), QPointF(430, 290));
    // Engine block with its four cylinders.
    p.setBrush(RoundY(120, 244, ink::kIron));
    Outline(p);
    p.drawRoundedRect(QRectF(40, 118, 170, 126), 6, 6);
    p.setBrush(QColor(236, 232, 224));
    // The centres run from x 66 to 183 in steps of 39, so the outer circles stay within the
    // block's 40 to 210.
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
    // Twenty fins, from x 390 to 485, that stop short of the two end tanks painted next.
    for (double x = 390; x < 490; x += 5) p.drawLine(QPointF(x, 122), QPointF(x, 258));
    p.setBrush(ink::kPlastic);
    Outline(p);
    p.drawRect(QRectF(380, 110, 116, 10));
    p.drawRect(QRectF(380, 260, 116, 10));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink::kThin, 1, Qt::DashLine));
    // The dashed fan circle shares its centre with the core: 384 + 108/2 = 438 and 116 + 148/2 =
    // 190.
    p.drawEllipse(QPointF(438, 190), 50, 50);
    Text(p, QPointF(438, 190), U("Радиатор"), Font(12, true), ink::kLine, Qt::AlignHCenter);
    p.setBrush(QColor(240, 240, 236));
    Outline(p);
    p.drawRoundedRect(QRectF(400, 24, 96, 40), 6, 6);
    p.setBrush(QColor(200, 226, 160));
    p.setPen(Qt::NoPen);
    // The liquid's surface at y 44 falls between the MAX line at 36 and the MIN line at 54. Its
    // square corners overlap the tank's edge, so the outline is drawn again afterwards with an
    // empty brush.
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
        // Colour and dash have to match those given to the Pipe calls above; nothing links the
        // two.
        QColor color;
        bool dashed;
        const char* text;
    } legend[] = {
        {ink::kHot, false, "горячая жидкость"},
        {ink::kCold, false, "охлаждённая жидкость"},
        {ink::kBypass, true, "малый круг (двигатель холодный)"},
    };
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

// Builds the injector from the top down at fixed coordinates about cx. Neighbouring parts share
// their heights: the body ends at y 300, where the nozzle begins.
void DrawInjector(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const double cx = 150;
    // Inlet with its filter, upper O-ring, body, connector.
    Part(p, Rect(cx - 20, 18, 40, 46, 3), RoundX(cx - 20, cx + 20, ink::kSteel));
    // The pattern brush leaves the steel visible between the mesh lines.
    p.setBrush(QBrush(ink::kThin, Qt::CrossPattern));
    p.setPen(QPen(ink::kLine, 1));
    p.drawRect(QRectF(cx - 12, 24, 24, 30));
    p.setBrush(ink::kRubber);
    p.drawRoundedRect(QRectF(cx - 24, 62, 48, 9), 4, 4);
    QPainterPath body = Rect(cx - 36, 72, 72, 228, 6);
    // The cavity leaves side walls 10 thick. It is cut out of the body and then filled with a pale
    // colour, as a backdrop for the coil and armature.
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
        // The coil halves fill cx - 25 to cx - 9 and cx + 9 to cx + 25. That leaves 1 to the
        // cavity wall outside and 1 to the armature inside, so widening any of the three closes a
        // gap.
        QPainterPath coil = Rect(x, 122, 16, 96);
        Section(p, coil, ink::kCopper);
    }
    Part(p, Rect(cx - 8, 110, 16, 112, 2), RoundX(cx - 8, cx + 8, ink::kSteel.lighter(110)), 1);
    // The needle starts where the armature ends and runs down to y 332. The nozzle is painted
    // later and hides everything below 300.
    Part(p, Rect(cx - 4, 222, 8, 110), RoundX(cx - 4, cx + 4, ink::kSteel.lighter(115)), 1);
    p.setPen(QPen(ink::kThin, 1));
    for (int i = 0; i < 6; ++i) {
        const double y = 100 + i * 2.5;
        p.drawLine(QPointF(cx - 7, y), QPointF(cx + 7, y + 1.5));
    }
    // Nozzle, lower O-ring and the spray.
    QPainterPath nozzle;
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
    // The spray fades from nearly solid at the nozzle to faint at its lower edge, by alpha alone.
    mist.setColorAt(0, QColor(90, 140, 200, 200));
    mist.setColorAt(1, QColor(90, 140, 200, 30));
    p.setBrush(mist);
    p.setPen(Qt::NoPen);
    p.drawPath(cone);
    p.setBrush(QColor(60, 110, 180, 160));
    // A fixed seed and a linear congruential step give the same droplets on every call, so the
    // picture does not change between runs. Unsigned overflow is well defined and serves as the
    // modulus.
    unsigned seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The shift drops the lowest bits, which repeat quickly in a generator of this kind. t
        // lies in 0 to 0.999, which puts y between 348 and just under 392.
        const double t = ((seed >> 8) % 1000) / 1000.0;
        seed = seed * 1103515245u + 12345u;
        const double u = ((seed >> 8) % 1000) / 1000.0 - 0.5;
        const double y = 348 + t * 44;
        // The sideways spread grows with the distance from the nozzle, so the dots keep within the
        // cone: at y 348 at most 4.4 from the axis, where the cone is about 7.6 wide on each side,
        // and near 392 about 28.6 against 32.9.
        p.drawEllipse(QPointF(cx + u * (y - 340) * 1.1, y), 1.4, 1.4);
    }
    // The numbers are written out by hand, and no names are drawn beside them, unlike in
    // DrawEngine.
    Callout(p, {cx, 36}, {40, 36}, 1);
    Callout(p, {cx + 80, 132}, {262, 60}, 2);
    Callout(p, {cx - 18, 176}, {40, 176}, 3);
    Callout(p, {cx, 262}, {40, 262}, 4);
    Callout(p, {cx - 8, 330}, {40, 330}, 5);
    Stamp(p, w, h);
    Frame(p, w, h);
}

// Uses a plain white ground and, unlike the other figures here, draws no Stamp. The parts are
// stacked downwards, each starting at the y where the one above it ends.
void DrawPlug(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    const double cx = 78;
    Part(p, Rect(cx - 12, 14, 24, 30, 4), RoundX(cx - 12, cx + 12, ink::kSteel));
    QPainterPath insulator;
    insulator.moveTo(cx - 16, 44);
    insulator.lineTo(cx + 16, 44);
    for (int i = 0; i < 5; ++i) {
        const double y = 54 + i * 22;
        insulator.lineTo(cx + 16, y);
        // A quadratic curve reaches half way to its control point, so the ribs stand out by 4, not
        // 8. Each is 12 high and they repeat every 22.
        insulator.quadTo(cx + 24, y + 6, cx + 16, y + 12);
    }
    insulator.lineTo(cx + 16, 180);
    insulator.lineTo(cx + 22, 190);
    insulator.lineTo(cx - 22, 190);
    insulator.lineTo(cx - 16, 180);
    // The left side is traced upwards to keep the outline in one loop. That is why the ribs run
    // from last to first and each is entered at y + 12 and left at y; in the other order the edge
    // would cross itself.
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
    // Thirteen slanted lines, each rising by 3 to the right. The last starts at y 314, so its
    // lower end at 317 stays inside the thread, which ends at 322.
    for (double y = 242; y < 320; y += 6) p.drawLine(QPointF(cx - 25, y + 3), QPointF(cx + 25, y));
    // Insulator nose, centre electrode, ground electrode and the gap.
    Part(p, Polygon({{cx - 9, 322}, {cx + 9, 322}, {cx + 5, 334}, {cx - 5, 334}}), RoundX(cx - 9, cx + 9, ink::kCeramic), 1);
    Part(p, Rect(cx - 3, 334, 6, 8), RoundX(cx - 3, cx + 3, ink::kSteel.darker(110)), 1);
    QPainterPath ground;
    ground.moveTo(cx - 25, 322);
    // The electrode hangs from the thread's left edge and turns under the centre one. Its arm
    // spans y 356 to 364 and the centre electrode ends at 342, so the drawn gap is 14.
    ground.lineTo(cx - 25, 358);
    ground.quadTo(cx - 25, 364, cx - 19, 364);
    ground.lineTo(cx + 8, 364);
    ground.lineTo(cx + 8, 356);
    ground.lineTo(cx - 17, 356);
    ground.lineTo(cx - 17, 322);
    ground.closeSubpath();
    Part(p, ground, RoundX(cx - 25, cx + 8, ink::kSteel.darker(110)), 1);
    p.setPen(QPen(ink::kThin, 1));
    // The two extension lines repeat the heights of the gap's faces, 342 and 356, and must follow
    // if either electrode moves.
    p.drawLine(QPointF(cx + 4, 342), QPointF(cx + 42, 342));
    p.drawLine(QPointF(cx + 10, 356), QPointF(cx + 42, 356));
    // With y pointing down, this angle, a quarter turn, points down and the next one points up, so
    // the heads face each other across the gap.
    ArrowHead(p, {cx + 36, 342}, -kPi / 2 + kPi, ink::kThin, 6);
    ArrowHead(p, {cx + 36, 356}, -kPi / 2, ink::kThin, 6);
    p.drawLine(QPointF(cx + 36, 330), QPointF(cx + 36, 368));
    Leader(p, {cx + 12, 28}, {136, 28}, U("Контактная гайка"), 11);
    Leader(p, {cx + 18, 100}, {136, 100}, U("Изолятор"), 11);
    Leader(p, {cx + 40, 210}, {136, 210}, U("Шестигранник 16"), 11);
    Leader(p, {cx + 25, 280}, {136, 280}, U("Резьба М14×1,25"), 11);
    // Placed at y 349, half way between the two faces of the gap.
    Text(p, QPointF(cx + 44, 349), U("1,0–1,1 мм"), Font(12, true), ink::kBlue);
    Text(p, QPointF(10, h - 12), U("Свеча зажигания"), Font(11, true), ink::kBlue);
    Frame(p, w, h);
}

} // namespace figures
