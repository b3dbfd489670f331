// The figures of maintenance and of the help pages: the table of tightening torques, the oil
// dipstick and the reading screen the help explains.

#include "figures.h"

#include "figure_tools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace figures {
namespace {

void Bolt(QPainter& p, QPointF c, double r)
{
    QPolygonF hex;
    // Corners at 30, 90 and so on to 330 degrees put one at the top and one at the bottom, with
    // flat sides left and right. For r = 10 the flats are 8.66 from the centre, so the inner
    // circle of radius 5.5 stays well inside.
    for (int i = 0; i < 6; ++i) hex << Polar(c, r, 30 + i * 60);
    p.setBrush(RoundX(c.x() - r, c.x() + r, ink::kSteel));
    Outline(p, 1);
    p.drawPolygon(hex);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.55, r * 0.55);
}

} // namespace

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
    // The values are text because one of them is a sequence of torques and angles, not a plain
    // range.
    const struct {
        const char* name;
        const char* value;
    } rows[] = {
        {"Болты головки блока", "20 + 69…85 + 90° + 90°"}, {"Крышки коренных подшипников", "68…84"},
        {"Крышки шатунов", "43…53"},                       {"Болт шкива коленчатого вала", "99…110"},
        {"Свечи зажигания", "20…30"},                      {"Гайка ступицы колеса", "225…250"},
        {"Гайки крепления колёс", "65…95"},                {"Стойка к поворотному кулаку", "78…87"},
    };
    // The rows start right under the header, 52 px of band plus 4 px of stripe. Eight rows of 34
    // px end at 328, which leaves 32 px of a 360 px picture for the note centred at h - 16. One
    // more row would reach 362 and run over it, so a new row needs a taller picture or lower rows.
    double y = 56;
    bool odd = false;
    for (const auto& row : rows) {
        p.fillRect(QRectF(0, y, w, 34), odd ? QColor(244, 241, 234) : ink::kWhite);
        Bolt(p, {32, y + 17}, 10);
        Text(p, QPointF(54, y + 17), U(row.name), Font(14), ink::kLine);
        Text(p, QPointF(w - 20, y + 17), U(row.value), Font(14, true), ink::kRed, Qt::AlignRight);
        // Bolt leaves its own pen behind, so the divider's pen is set again in each row.
        p.setPen(QPen(QColor(216, 210, 193), 1));
        p.drawLine(QPointF(0, y + 34), QPointF(w, y + 34));
        y += 34;
        odd = !odd;
    }
    Text(p, QPointF(20, h - 16), U("Затягивайте динамометрическим ключом. Резьбу смажьте моторным маслом."), Font(11),
         ink::kThin);
    Frame(p, w, h);
}

// The drawing stands at fixed coordinates; `w` and `h` affect just the paper and the frame, so
// another picture size does not scale the dipstick.
void DrawDipstick(QPainter& p, int w, int h)
{
    Paper(p, w, h, QColor(247, 243, 232));
    const double cx = 100;
    QPainterPath loop;
    loop.addEllipse(QPointF(cx, 40), 28, 24);
    loop.addEllipse(QPointF(cx, 40), 16, 12);
    // The inner ellipse is counted twice and stays empty, which makes the hole of the ring. A
    // winding fill would close it.
    loop.setFillRule(Qt::OddEvenFill);
    Part(p, loop, RoundX(cx - 28, cx + 28, QColor(236, 160, 30)));
    Part(p, Rect(cx - 8, 60, 16, 16, 3), RoundX(cx - 8, cx + 8, QColor(236, 160, 30)), 1);
    Part(p, Rect(cx - 3, 76, 6, 190), RoundX(cx - 3, cx + 3, ink::kSteel), 1);
    // The blade starts 4 px above the rod's lower end at 266 and is drawn after it, so it hides
    // the joint.
    QPainterPath blade = Rect(cx - 7, 262, 14, 84, 4);
    Part(p, blade, RoundX(cx - 7, cx + 7, ink::kSteel));
    // The oil reaches from 292, between the two marks, to the blade's tip at 346. Both colours are
    // partly transparent, letting the steel show through, and the lower one is denser.
    QLinearGradient oil(0, 292, 0, 346);
    oil.setColorAt(0, QColor(212, 160, 40, 150));
    oil.setColorAt(1, QColor(150, 100, 20, 220));
    p.setBrush(oil);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(cx - 7, 292, 14, 54), 4, 4);
    p.setPen(QPen(ink::kLine, 1));
    // A pattern brush paints just its lines, so the oil beneath stays visible. The heights 276 and
    // 316 return in the marks, the leaders and the bracket; move them together, and the bracket's
    // label at their middle, 296.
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

// All parts stand at fixed coordinates. The screen spans x = 24 to 416, which leaves margins where
// the callout badges, centred at 12 and 428, fit beside it.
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
    // The right ends vary by less than 40 px and never pass 290, so the lines stay clear of the
    // picture box that starts at 300.
    for (int i = 0; i < 9; ++i) p.drawLine(QPointF(150, 112 + i * 12), QPointF(290 - (i * 17) % 40, 112 + i * 12));
    p.fillRect(QRectF(300, 108, 90, 70), QColor(214, 222, 230));
    p.setPen(QPen(ink::kThin, 1));
    // Part left a gradient brush set; without this the outline's drawRect would paint over the box
    // just filled.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(300, 108, 90, 70));
    Part(p, Rect(40, 274, 150, 16, 3), QBrush(QColor(30, 34, 40)), 1);
    Part(p, Rect(200, 274, 90, 16, 3), QBrush(ink::kWhite), 1);
    Part(p, Rect(300, 274, 100, 16, 3), QBrush(ink::kWhite), 1);
    // The callouts come after the panels so that their lines and dots lie on top.
    Callout(p, {70, 150}, {12, 150}, 1);
    Callout(p, {270, 200}, {428, 200}, 2);
    Callout(p, {200, 42}, {428, 42}, 3);
    Callout(p, {350, 282}, {428, 282}, 4);
    Frame(p, w, h);
}

} // namespace figures
