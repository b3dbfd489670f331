/*
 * Paints small vector pictures straight into a painter that the caller supplies. DrawGlyph lays a
 * 16 x 16 grid over the caller's rectangle and one switch draws the chosen sign in grid units, so
 * a single set of coordinates serves every plate size. Its signs take the caller's colour, with a
 * palette fill where one part must hide another. DrawEmblem works from a centre and a radius and
 * stacks palette-coloured discs from the back to the front. Both save the painter on entry and
 * restore it at the end, so pen, brush and font changes stay inside the call.
 */
#include "skin_drawing.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cmath>

// The small line pictures of the skin: the glyphs on the plates, in the title strips and on the
// messages, and the manual's emblem that the chrome, the screens and the window icon show.

namespace skin {

// ---------------------------------------------------------------------------------------------
// Glyphs: small line pictures on plates and in the title strips.

namespace {

// Adds one closed five-pointed outline to the path. The ten corners lie 36 degrees apart and
// alternate between the two radii, starting with an outer one. The start angle of -90 degrees
// points up because y grows downwards on the screen.
void StarPath(QPainterPath& path, const QPointF& c, double outer, double inner)
{
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2 == 0) ? outer : inner;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
}

} // namespace

void DrawGlyph(QPainter& p, EGlyph g, const QRectF& r, const QColor& c)
{
    // Each case changes pen, brush or font freely and leaves by break, so that the restore after
    // the switch is reached. A return from inside a case would leave the painter's state stack
    // unbalanced.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The shorter side sets the scale and the square is centred in the rectangle. For a 24 x 18
    // rectangle s is 18, one grid unit is 1.125 pixels and the square starts 3 pixels from the
    // left edge. P(8, 8) is thus the centre of any rectangle.
    const double s = std::min(r.width(), r.height());
    const QPointF o(r.center().x() - s / 2, r.center().y() - s / 2);
    auto P = [&](double x, double y) { return QPointF(o.x() + x * s / 16.0, o.y() + y * s / 16.0); };
    // The stroke grows with the sign but keeps at least 1.4, which takes over below s = 14. At s =
    // 16 it is 1.6.
    QPen pen(c, std::max(1.4, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Fills a triangle and then clears the brush, so later outlines in the same case stay hollow.
    // It doesn't touch the pen: callers set NoPen first, or the stroke would widen the triangle
    // and round its corners.
    auto Tri = [&](QPointF a, QPointF b, QPointF d) {
        p.setBrush(c);
        p.drawPolygon(QPolygonF({a, b, d}));
        p.setBrush(Qt::NoBrush);
    };
    switch (g) {
    case EGlyph::None:
        break;
    case EGlyph::Left:
        p.drawLine(P(13, 8), P(4, 8));
        p.drawPolyline(QPolygonF({P(8, 3.5), P(3.5, 8), P(8, 12.5)}));
        break;
    case EGlyph::Right:
        p.drawLine(P(3, 8), P(12, 8));
        p.drawPolyline(QPolygonF({P(8, 3.5), P(12.5, 8), P(8, 12.5)}));
        break;
    case EGlyph::Drop:
        p.setPen(Qt::NoPen);
        Tri(P(4.5, 6.5), P(11.5, 6.5), P(8, 10.5));
        break;
    case EGlyph::PrevChapter:
        p.drawLine(P(3.5, 3), P(3.5, 13));
        p.drawPolyline(QPolygonF({P(9, 3.5), P(4.8, 8), P(9, 12.5)}));
        p.drawPolyline(QPolygonF({P(13.5, 3.5), P(9.3, 8), P(13.5, 12.5)}));
        break;
    case EGlyph::NextChapter:
        p.drawLine(P(12.5, 3), P(12.5, 13));
        p.drawPolyline(QPolygonF({P(7, 3.5), P(11.2, 8), P(7, 12.5)}));
        p.drawPolyline(QPolygonF({P(2.5, 3.5), P(6.7, 8), P(2.5, 12.5)}));
        break;
    case EGlyph::Top:
        p.drawLine(P(3, 2.8), P(13, 2.8));
        p.drawLine(P(8, 13.5), P(8, 5.5));
        p.drawPolyline(QPolygonF({P(4, 9.5), P(8, 5.5), P(12, 9.5)}));
        break;
    case EGlyph::Contents:
    case EGlyph::Menu:
        for (int i = 0; i < 3; ++i) {
            const double y = 4 + i * 4;
            // A point drawn with the round-capped pen comes out as a dot of the pen's width, which
            // makes the bullet of the row. The rows lie at y = 4, 8 and 12.
            p.drawPoint(P(3, y));
            // Menu rows stop at 11 instead of 13 to leave room for the arrow that starts at 11.5
            // beside the last row.
            p.drawLine(P(6, y), P(g == EGlyph::Menu ? 11 : 13, y));
        }
        if (g == EGlyph::Menu) {
            p.setPen(Qt::NoPen);
            Tri(P(11.5, 10.5), P(15.5, 10.5), P(13.5, 13.5));
        }
        break;
    case EGlyph::Star:
    case EGlyph::StarPlus:
    case EGlyph::StarMinus: {
        QPainterPath star;
        // The star sits left of and above the lower right corner, where the plus or minus goes.
        // Its radii are given in pixels, as parts of s, because StarPath doesn't use the grid.
        StarPath(star, P(7, 8.5), s * 0.40, s * 0.17);
        if (g == EGlyph::Star) {
            p.setBrush(c);
            p.drawPath(star);
        } else {
            p.drawPath(star);
            // The sign gets a heavier stroke than the star's outline, 2 against 1.6 at s = 16, so
            // it stands out where the two come close.
            p.setPen(QPen(c, std::max(1.6, s / 8.0), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(P(11, 12.5), P(15.5, 12.5));
            if (g == EGlyph::StarPlus) p.drawLine(P(13.25, 10.25), P(13.25, 14.75));
        }
        break;
    }
    case EGlyph::Copy:
        p.drawRect(QRectF(P(2.5, 2.5), P(10, 11)));
        // The front sheet needs an opaque fill to hide the back sheet's lines where they overlap,
        // from (6, 5.5) to (10, 11). The fill is the plate's lower colour, so it blends in on a
        // plate in its normal colours.
        p.setBrush(pal::kPlateBottom);
        p.drawRect(QRectF(P(6, 5.5), P(13.5, 14)));
        break;
    case EGlyph::Print:
        p.drawRect(QRectF(P(4.5, 2), P(11.5, 6)));
        // Corner radii are in the painter's units, not grid units: they stay 1.5 whatever s is.
        p.drawRoundedRect(QRectF(P(2, 6), P(14, 11.5)), 1.5, 1.5);
        // The paper is drawn last and filled, so it covers the part of the body's lower edge that
        // runs behind it.
        p.setBrush(pal::kPaper);
        p.drawRect(QRectF(P(4.5, 9.5), P(11.5, 14)));
        break;
    case EGlyph::Search:
        p.drawEllipse(QRectF(P(2.5, 2.5), P(10.5, 10.5)));
        p.setPen(QPen(c, std::max(2.2, s / 6.5), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(9.8, 9.8), P(13.8, 13.8));
        break;
    case EGlyph::Book:
        p.drawPolygon(QPolygonF({P(8, 4.5), P(2, 2.5), P(2, 12.5), P(8, 14)}));
        p.drawPolygon(QPolygonF({P(8, 4.5), P(14, 2.5), P(14, 12.5), P(8, 14)}));
        break;
    case EGlyph::Tree:
        p.drawLine(P(4, 3), P(4, 13));
        p.drawLine(P(4, 7), P(9, 7));
        p.drawLine(P(4, 12), P(9, 12));
        p.drawRect(QRectF(P(9, 5.5), P(13, 8.5)));
        p.drawRect(QRectF(P(9, 10.5), P(13, 13.5)));
        break;
    case EGlyph::Home:
        p.drawPolyline(QPolygonF({P(2, 8), P(8, 2.5), P(14, 8)}));
        p.drawPolyline(QPolygonF({P(4, 6.5), P(4, 13.5), P(12, 13.5), P(12, 6.5)}));
        p.drawRect(QRectF(P(6.8, 9.5), P(9.2, 13.5)));
        break;
    case EGlyph::Film:
        p.drawRoundedRect(QRectF(P(1.5, 3.5), P(14.5, 12.5)), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Four holes along each edge, 1.6 wide and 3 apart, from x = 3 to x = 13.6. Tri comes
        // after them because it clears the brush that they need.
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(P(3 + i * 3, 4.6), P(4.6 + i * 3, 5.8)));
            p.drawRect(QRectF(P(3 + i * 3, 10.2), P(4.6 + i * 3, 11.4)));
        }
        Tri(P(6.5, 6.5), P(6.5, 9.5), P(10, 8));
        break;
    case EGlyph::Help: {
        p.drawEllipse(QRectF(P(1.5, 1.5), P(14.5, 14.5)));
        // The pixel size is cut to a whole number: s = 16 gives 9.92 and so 9. The text takes its
        // colour from the pen set at the top.
        QFont f = PixelFont("DejaVu Sans", static_cast<int>(s * 0.62), true);
        p.setFont(f);
        p.drawText(QRectF(P(1.5, 1.5), P(14.5, 14.8)), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case EGlyph::Info: {
        p.drawEllipse(QRectF(P(1.5, 1.5), P(14.5, 14.5)));
        p.setPen(QPen(c, std::max(1.8, s / 8.0), Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(P(8, 4.8));
        p.drawLine(P(8, 7.5), P(8, 11.8));
        break;
    }
    case EGlyph::Gear: {
        QPainterPath gear;
        const QPointF cc = P(8, 8);
        // Sixteen steps of 22.5 degrees alternate between tooth and gap radius. Each step adds two
        // corners 0.17 radians either side of its angle, about 19.5 degrees apart, which leaves
        // about 3 degrees for the flank to the next step.
        for (int i = 0; i < 16; ++i) {
            const double a0 = i * M_PI / 8;
            const double r = (i % 2 == 0) ? s * 0.44 : s * 0.32;
            const QPointF a(cc.x() + r * std::cos(a0 - 0.17), cc.y() + r * std::sin(a0 - 0.17));
            const QPointF b(cc.x() + r * std::cos(a0 + 0.17), cc.y() + r * std::sin(a0 + 0.17));
            if (i == 0) gear.moveTo(a);
            else gear.lineTo(a);
            gear.lineTo(b);
        }
        gear.closeSubpath();
        gear.addEllipse(cc, s * 0.13, s * 0.13);
        // The hub circle lies inside the gear's outline, so under the odd-even rule its area
        // counts as outside and stays open. The background then shows through the hole.
        gear.setFillRule(Qt::OddEvenFill);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(gear);
        break;
    }
    case EGlyph::Note:
        p.setBrush(c);
        p.drawEllipse(QRectF(P(2, 10.5), P(6.5, 14)));
        p.drawEllipse(QRectF(P(9, 9), P(13.5, 12.5)));
        p.setBrush(Qt::NoBrush);
        p.drawLine(P(6.3, 12), P(6.3, 3.5));
        p.drawLine(P(13.3, 10.5), P(13.3, 2));
        // Flat caps end the beam at the stems. Round ones would stick out by half the beam's
        // width, which is over a pixel at s = 16.
        p.setPen(QPen(c, std::max(2.0, s / 7.0), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(P(6.3, 4), P(13.3, 2.5));
        break;
    case EGlyph::Power:
        p.drawArc(QRectF(P(2.5, 3), P(13.5, 14)), 120 * 16, -240 * 16);
        p.drawLine(P(8, 1.8), P(8, 8));
        break;
    case EGlyph::Minimize:
        p.drawLine(P(4, 11.5), P(12, 11.5));
        break;
    case EGlyph::Close:
        p.drawLine(P(4.5, 4.5), P(11.5, 11.5));
        p.drawLine(P(11.5, 4.5), P(4.5, 11.5));
        break;
    case EGlyph::Play:
        p.setPen(Qt::NoPen);
        Tri(P(4.5, 3), P(4.5, 13), P(13, 8));
        break;
    case EGlyph::Pause:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(P(4, 3), P(7, 13)));
        p.drawRect(QRectF(P(9, 3), P(12, 13)));
        break;
    case EGlyph::Stop:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(P(3.5, 3.5), P(12.5, 12.5)));
        break;
    case EGlyph::StepBack:
        p.setPen(Qt::NoPen);
        // The two triangles meet at x = 8, where the tip of the right one touches the base of the
        // left one. StepForward is the mirror image.
        Tri(P(8, 3.5), P(8, 12.5), P(1.5, 8));
        Tri(P(14.5, 3.5), P(14.5, 12.5), P(8, 8));
        break;
    case EGlyph::StepForward:
        p.setPen(Qt::NoPen);
        Tri(P(1.5, 3.5), P(1.5, 12.5), P(8, 8));
        Tri(P(8, 3.5), P(8, 12.5), P(14.5, 8));
        break;
    case EGlyph::Font: {
        QFont f = PixelFont("DejaVu Serif", static_cast<int>(s * 0.95), true);
        p.setFont(f);
        p.drawText(QRectF(P(0, -1), P(16, 16)), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case EGlyph::Game: {
        // a T-shaped falling block
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Top left corners of the cells. The cells are 4.2 wide and 4.8 apart, so a gap of 0.6
        // keeps the four squares distinct.
        const double cells[][2] = {{1, 8}, {5.8, 8}, {10.6, 8}, {5.8, 3.2}};
        for (const auto& cell : cells) p.drawRect(QRectF(P(cell[0], cell[1]), P(cell[0] + 4.2, cell[1] + 4.2)));
        break;
    }
    case EGlyph::Trash:
        p.drawLine(P(2.5, 4), P(13.5, 4));
        p.drawLine(P(6, 4), P(6.5, 2));
        p.drawLine(P(6.5, 2), P(9.5, 2));
        p.drawLine(P(9.5, 2), P(10, 4));
        p.drawPolyline(QPolygonF({P(4, 4), P(5, 14), P(11, 14), P(12, 4)}));
        p.drawLine(P(7, 6.5), P(7, 11.5));
        p.drawLine(P(9, 6.5), P(9, 11.5));
        break;
    case EGlyph::Run:
        p.drawRoundedRect(QRectF(P(2, 2), P(14, 14)), 2, 2);
        p.setPen(Qt::NoPen);
        Tri(P(6, 5), P(6, 11), P(11, 8));
        break;
    case EGlyph::Window:
        p.drawRect(QRectF(P(2, 3), P(14, 13)));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(P(2, 3), P(14, 5.5)));
        break;
    case EGlyph::Archive:
        p.drawRect(QRectF(P(2, 5.5), P(14, 14)));
        p.drawRect(QRectF(P(1.5, 2.5), P(14.5, 5.5)));
        p.drawLine(P(6.5, 8.5), P(9.5, 8.5));
        break;
    }
    p.restore();
}

// The manual's emblem: a steering wheel in an amber ring.
void DrawEmblem(QPainter& p, const QPointF& c, double r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The focal point lies a third of the radius left of and above the centre, which puts the
    // light spot there and makes the disc look lit from the upper left.
    QRadialGradient g(c, r, c - QPointF(r / 3, r / 3));
    g.setColorAt(0, pal::kAccentLight);
    g.setColorAt(1, pal::kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    // A dark disc over the amber one leaves a ring a fifth of the radius wide.
    p.setBrush(pal::kOuter);
    p.drawEllipse(c, r * 0.80, r * 0.80);
    // The rim's stroke is 13 per cent of the radius, 4.7 for the title screen's 36. The floor of
    // 1.5 holds for radii under about 11.5.
    p.setPen(QPen(pal::kAccent, std::max(1.5, r * 0.13), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.56, r * 0.56);
    // Spokes at 90, 210 and 330 degrees. The sine is subtracted because y grows downwards, so the
    // first one points straight up.
    for (double a : {M_PI / 2, M_PI / 2 + 2 * M_PI / 3, M_PI / 2 + 4 * M_PI / 3})
        p.drawLine(c, QPointF(c.x() + r * 0.56 * std::cos(a), c.y() - r * 0.56 * std::sin(a)));
    // The hub goes on last to cover the point where the three spokes meet.
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kAccentLight);
    p.drawEllipse(c, r * 0.17, r * 0.17);
    p.restore();
}

} // namespace skin
