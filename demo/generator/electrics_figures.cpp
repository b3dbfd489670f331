// The figures of the electrics: the battery, the wiring scheme with its legend of symbols, the
// starter's circuit and the fuse box.

#include "figures.h"

#include "figure_tools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <utility>
#include <vector>

namespace figures {

// The battery stands at fixed coordinates; w and h serve only the background and the closing Stamp
// and Frame calls. The drawing goes from back to front, shadow, case, caps, terminals and label,
// as later shapes cover earlier ones.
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
    // The lid is the front's upper edge carried 44 to the right and 32 up. The three faces share
    // their corners, such as (266, 96), so a corner has to be moved in each of them or a gap
    // opens.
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
        // The caps run from x = 118 to 238 at y = 80, the middle of the lid. A smaller, lighter
        // ellipse set 2 higher makes each look raised.
        const QPointF c(118 + i * 24, 80);
        p.setBrush(QColor(58, 62, 70));
        p.drawEllipse(c, 9, 5);
        p.setBrush(QColor(110, 116, 126));
        p.drawEllipse(c - QPointF(0, 2), 7, 3.5);
    }
    // One loop draws both terminals; the flag picks the colour, the sign and the side of the sign,
    // 24 to the left for plus and 24 to the right for minus. Base, post and top follow in that
    // order, so that each covers the edge of the one before.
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
    // Without this the pen left from the terminals would outline the label and its red strip.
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

namespace {

// Lays a wire through the given points in two passes: a darker, wider line, then the colour on
// top, which leaves an edge of 0.7 on each side. The list must not be empty, because front() is
// taken unchecked. Where wires cross, the one drawn later lies on top.
void Wire(QPainter& p, const std::vector<QPointF>& points, QColor color, double width = 2.2)
{
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    // drawPath would also fill the area enclosed by a bent wire with whatever brush the previous
    // symbol left.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color.darker(170), width + 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
}

// The dot tells a joint from a mere crossing, so it belongs where wires meet and is left out where
// they only pass. Draw it after the wires, or they cover it. Like the other symbols it leaves its
// own pen and brush behind; callers set theirs anew.
void Junction(QPainter& p, QPointF at)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink::kLine);
    p.drawEllipse(at, 3.2, 3.2);
}

// The given point is where the wire ends; the symbol hangs 16 below it. The three bars shrink from
// a half width of 10 to 6.5 and 3.
void Ground(QPainter& p, QPointF top)
{
    p.setPen(QPen(ink::kLine, 1.6));
    p.drawLine(top, top + QPointF(0, 8));
    for (int i = 0; i < 3; ++i) {
        const double half = 10 - i * 3.5;
        p.drawLine(top + QPointF(-half, 8 + i * 4), top + QPointF(half, 8 + i * 4));
    }
}

// Anchored at its left end and 30 long, so the next wire starts at left.x() + 30: in the scheme
// the fuse sits at 432 and the wire goes on from 462. The name stands above the line.
void Fuse(QPainter& p, QPointF left, const QString& name)
{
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
    // The ends of the cross, 7 across and 7 down, lie 9.9 from the centre, just inside the rim of
    // radius 10.
    p.drawLine(c + QPointF(-7, -7), c + QPointF(7, 7));
    p.drawLine(c + QPointF(-7, 7), c + QPointF(7, -7));
}

void Machine(QPainter& p, QPointF c, double r, const QString& letter)
{
    p.setPen(QPen(ink::kLine, 1.5));
    p.setBrush(ink::kWhite);
    p.drawEllipse(c, r, r);
    // The letter grows with the circle: a radius of 20 gives a font size of 19, a radius of 12
    // gives 11.
    Text(p, c, letter, Font(static_cast<int>(r * 0.95), true), ink::kLine, Qt::AlignHCenter);
}

// An open contact, 30 long like the fuse, so both fit the same gap in a wire. The blade ends at
// (22, -9), clear of the right stub that starts at 24. The dashed line links it to its coil, the
// small box below, and the name goes under that.
void Contact(QPainter& p, QPointF left, const QString& name)
{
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

// Two cells, each a long thin plate above a short thick one. The leads end 20 above and 20 below
// the centre, and that is where the wires have to start: for a centre at y = 112 they meet it at
// 92 and 132.
void BatterySymbol(QPainter& p, QPointF c)
{
    p.setPen(QPen(ink::kLine, 2));
    for (int i = 0; i < 2; ++i) {
        const double y = c.y() - 8 + i * 12;
        p.drawLine(QPointF(c.x() - 14, y), QPointF(c.x() + 14, y));
        p.setPen(QPen(ink::kLine, 4));
        p.drawLine(QPointF(c.x() - 7, y + 5), QPointF(c.x() + 7, y + 5));
        // Back to the thin pen for the next long plate and, after the last cell, for the leads.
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
    p.setPen(QPen(ink::kLine, 1.4));
    p.setBrush(QColor(240, 242, 246));
    p.drawRect(r);
    Text(p, r.center(), name, Font(10, true), ink::kLine, Qt::AlignHCenter);
}

} // namespace

// The circuits are laid out at fixed coordinates, down to the ground bus at x = 790; only the
// outer frame, the zone numbers and the title block follow w and h. The size passed in must
// therefore leave room for the fixed part.
void DrawScheme(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    // Drawing frame with zone numbers.
    p.setPen(QPen(ink::kLine, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(10, 10, w - 20, h - 20));
    p.setPen(QPen(ink::kLine, 0.8));
    for (int i = 0; i < 8; ++i) {
        const double x = 10 + (w - 20) * i / 8.0;
        p.drawLine(QPointF(x, 10), QPointF(x, 22));
        // The number stands in the middle of its zone, half of an eighth of the width further on
        // than the dividing line.
        Text(p, QPointF(x + (w - 20) / 16.0, 16), QString::number(i + 1), Font(9), ink::kThin, Qt::AlignHCenter);
    }
    p.drawLine(QPointF(10, 22), QPointF(w - 10, 22));
    const QColor red(214, 50, 38), orange(240, 138, 36), black(30, 32, 36), blue(111, 168, 224), yellow(232, 194, 28),
        green(78, 160, 74);
    // The rails all the circuits hang on: busRed comes straight from the battery, busIgn is fed
    // through the switch S1, groundBus takes the returns, and top is the height of the supply
    // line. The wires below refer to them by name, so a rail can be moved here.
    const double busRed = 380, busIgn = 400, groundBus = 790, top = 48;
    // Supply: battery, alternator, starter with its traction relay, ignition switch.
    Wire(p, {{90, 92}, {90, top}, {busRed, top}, {busRed, 452}}, red, 3);
    BatterySymbol(p, {90, 112});
    Text(p, QPointF(120, 112), U("G1\nбатарея"), Font(10, true), ink::kLine);
    Wire(p, {{90, 132}, {90, 148}}, black);
    Ground(p, {90, 148});
    // The heavy lead to the starter leaves the supply line on the left and bypasses the switch and
    // the fuses. The relay passes it on to the motor below.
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
    // The generator feeds the same supply line as the battery, joined by the dot at x = 220.
    Wire(p, {{130, 250}, {220, 250}, {220, top}}, red, 3);
    Junction(p, {220, top});
    Wire(p, {{110, 270}, {110, 290}}, black);
    Ground(p, {110, 290});
    Wire(p, {{270, top}, {270, 124}, {286, 124}}, red);
    Junction(p, {270, top});
    Module(p, QRectF(286, 110, 64, 56), U("S1\n30  15  50"));
    // On its way to busIgn this wire crosses busRed at x = 380. No dot is set there, as the two
    // are not connected.
    Wire(p, {{350, 124}, {busIgn, 124}, {busIgn, 452}}, orange);
    // The thin control wire from the switch to the traction relay: it only works the relay, while
    // the starter's current takes the thick red line.
    Wire(p, {{318, 166}, {318, 320}, {146, 320}, {146, 346}}, blue);
    Text(p, QPointF(312, 188), U("выключатель\nзажигания"), Font(10), ink::kThin, Qt::AlignRight);
    // Fuse box: every row is a fuse, perhaps a relay contact, a load and its ground.
    p.setPen(QPen(ink::kThin, 1, Qt::DashLine));
    p.setBrush(QColor(248, 246, 240));
    // The box is filled, so it has to be painted before the rows, whose fuses from x = 432 to 462
    // lie on it.
    p.drawRect(QRectF(418, 60, 58, 400));
    Text(p, QPointF(447, 470), U("монтажный блок"), Font(10), ink::kThin, Qt::AlignHCenter);
    enum class Load { Lamp, Motor, Horn, Module };
    // One entry makes one row. The ignition flag picks the rail, a null relay means an unbroken
    // wire, and the colour applies only after the fuse; before it the wire has the colour of its
    // rail.
    const struct {
        const char* fuse;
        bool ignition;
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
    // Ten rows at steps of 38 reach from y = 84 to 426, and the rails end at 452. An eleventh row
    // would fall at 464, below the rails and the dashed box.
    double y = 84;
    for (const auto& row : rows) {
        const double bus = row.ignition ? busIgn : busRed;
        // A row on busRed crosses busIgn at x = 400 on its way to the fuse; the dot is put only on
        // the row's own rail.
        Wire(p, {{bus, y}, {432, y}}, row.ignition ? orange : red);
        Junction(p, {bus, y});
        Fuse(p, {432, y}, U(row.fuse));
        const double loadX = 660;
        // The contact takes x = 548 to 578, and the wire is split around it. Both branches end at
        // the same point left of the load.
        if (row.relay) {
            Wire(p, {{462, y}, {548, y}}, row.wire);
            Contact(p, {548, y}, U(row.relay));
            Wire(p, {{578, y}, {loadX - 14, y}}, row.wire);
        } else {
            Wire(p, {{462, y}, {loadX - 14, y}}, row.wire);
        }
        switch (row.load) {
        case Load::Lamp: Lamp(p, {loadX, y}); break;
        case Load::Motor: Machine(p, {loadX, y}, 12, U("M")); break;
        case Load::Horn: Horn(p, {loadX, y}); break;
        case Load::Module: Module(p, QRectF(loadX - 14, y - 10, 28, 20), U("")); break;
        }
        // Each load has its own return to the common ground rail, which is drawn once after the
        // loop, from the first row's height down to its ground symbol.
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
    double x = 30;
    Text(p, QPointF(30, 496), U("Цвета проводов:"), Font(10, true), ink::kLine);
    // A sample of each colour with its letter. It uses the same QColor constants as the wires, so
    // a changed shade shows up here as well.
    for (const auto& c : colours) {
        Wire(p, {{x, 516}, {x + 26, 516}}, c.color, 4);
        Text(p, QPointF(x + 32, 516), U(c.code), Font(11, true), ink::kLine);
        x += 52;
    }
    // The block is placed from the lower right corner; its right and bottom edges fall on the
    // drawing frame, 10 from the edge of the picture.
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

// Two circuits in one picture. The thick red one carries the starter's current from the battery
// through the traction relay to the motor; the thin blue one goes from the switch S1 through K to
// the same relay and makes it close.
void DrawStarterCircuit(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    const QColor red(214, 50, 38), black(30, 32, 36), blue(111, 168, 224);
    Wire(p, {{70, 70}, {70, 40}, {330, 40}, {330, 128}}, red, 3.4);
    BatterySymbol(p, {70, 92});
    Wire(p, {{70, 112}, {70, 130}}, black);
    Ground(p, {70, 130});
    Wire(p, {{150, 40}, {150, 104}, {166, 104}}, red);
    Junction(p, {150, 40});
    Module(p, QRectF(166, 88, 60, 40), U("S1"));
    Wire(p, {{226, 108}, {250, 108}, {250, 196}, {262, 196}}, blue);
    Module(p, QRectF(262, 182, 34, 32), U("K"));
    // The control wire enters the relay from below, at y = 172, its lower edge, next to the label
    // 50. The power wire comes in from above beside the label 30.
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
    // The callouts number the parts in the order of the circuit: battery, switch, relay K,
    // traction relay, starter. The first point of each lies on its part and has to follow if the
    // part is moved.
    Callout(p, {56, 92}, {28, 170}, 1);
    Callout(p, {196, 128}, {196, 170}, 2);
    Callout(p, {279, 182}, {226, 240}, 3);
    Callout(p, {344, 128}, {344, 78}, 4);
    Callout(p, {440, 204}, {456, 150}, 5);
    Stamp(p, w, h);
    Frame(p, w, h);
}

namespace {

QColor FuseColour(double amps)
{
    if (amps < 8) return QColor(201, 162, 122);
    if (amps < 12) return QColor(214, 58, 42);
    if (amps < 17) return QColor(58, 111, 209);
    if (amps < 22) return QColor(232, 194, 28);
    if (amps < 27) return QColor(242, 242, 238);
    return QColor(78, 160, 74);
}

} // namespace

void DrawFuseBox(QPainter& p, int w, int h)
{
    Paper(p, w, h);
    Part(p, Rect(20, 34, w - 40, h - 58, 14), RoundY(34, h - 24, QColor(64, 68, 76)), 1.6);
    Text(p, QPointF(w / 2.0, 18), U("Монтажный блок: вид со стороны салона"), Font(12, true), ink::kBlue, Qt::AlignHCenter);
    // Entry i is the fuse F(i + 1). The ratings that DrawScheme writes in its rows, such as F6
    // with 7.5 or F13 with 20, are the same ones held as text, so a change belongs in both places.
    const double amps[] = {15, 20, 10, 10, 10, 7.5, 15, 20, 25, 10, 15, 7.5, 20, 30, 15, 10};
    for (int i = 0; i < 16; ++i) {
        // Eight fuses to a row, two rows: entry 9, which is F10, goes to column 1 of the second
        // row, x = 86 and y = 142.
        const double x = 46 + (i % 8) * 40;
        const double y = 64 + (i / 8) * 78;
        const QColor c = FuseColour(amps[i]);
        Part(p, Rect(x, y, 26, 40, 4), RoundX(x, x + 26, c), 1.2);
        p.setPen(QPen(c.darker(150), 1));
        p.drawLine(QPointF(x + 6, y + 30), QPointF(x + 20, y + 30));
        // QString::number writes a decimal point, and the comma matches the text of the scheme:
        // 7.5 becomes "7,5", while 15 stays "15".
        QString rating = QString::number(amps[i]).replace(QLatin1Char('.'), QLatin1Char(','));
        // White figures go on the red and blue fuses, those from 10 to below 20; the other colours
        // are light enough for dark ones, apart from the green of 30, which gets dark figures too.
        Text(p, QPointF(x + 13, y + 14), rating, Font(10, true), amps[i] >= 10 && amps[i] < 20 ? ink::kWhite : ink::kLine,
             Qt::AlignHCenter);
        Text(p, QPointF(x + 13, y + 52), U("F%1").arg(i + 1), Font(10, true), QColor(230, 232, 236), Qt::AlignHCenter);
    }
    for (int i = 0; i < 6; ++i) {
        // Six relays in one row below the fuses, from x = 48 to 350. The scheme refers to them by
        // the same names, K2 or K6 for example.
        const double x = 48 + i * 52;
        Part(p, Rect(x, 210, 42, 42, 4), RoundY(210, 252, QColor(36, 38, 44)), 1.2);
        p.setPen(QPen(QColor(150, 154, 160), 1));
        p.drawRect(QRectF(x + 8, 220, 26, 14));
        Text(p, QPointF(x + 21, 244), U("K%1").arg(i + 1), Font(10, true), QColor(230, 232, 236), Qt::AlignHCenter);
    }
    Stamp(p, w, h);
    Frame(p, w, h);
}

// The symbols come from the same functions as in the scheme, so a change to one of them appears in
// both pictures. They stand in a grid of four columns and two rows.
void DrawLegend(QPainter& p, int w, int h)
{
    p.fillRect(QRectF(0, 0, w, h), ink::kWhite);
    const double cell = w / 4.0;
    auto caption = [&](int i, int row, const char* text) {
        // The caption is centred in its column. The rows are 72 apart, as are the symbols above
        // them.
        Text(p, QPointF(cell * i + cell / 2, 60 + row * 72), U(text), Font(11), ink::kLine, Qt::AlignHCenter);
    };
    BatterySymbol(p, {cell * 0.5, 28});
    caption(0, 0, "батарея");
    // Fuse and Contact are anchored at their left end, so half of their length of 30 is taken off
    // to centre them in the column.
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
    // The ground symbol is anchored at its top and hangs down to y = 106, so it starts higher than
    // its neighbours, which are centred at 102.
    Ground(p, {cell * 3.5, 90});
    caption(3, 1, "масса");
    Frame(p, w, h);
}

} // namespace figures
