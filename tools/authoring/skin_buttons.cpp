/*
 * Paints one control's picture per call: DrawPlate takes a plate record and a state, makes an
 * image of the plate's own size, branches on the kind and returns the image. FillPlate gives most
 * kinds their body, GlyphColour picks the glyph's tint to match it, and DrawLamp adds the light of
 * a toggle; window buttons, tabs, radios and popup items paint their own ground instead. The
 * helpers share one QPainter and leave their pen, brush and antialiasing set on it, so each later
 * step sets what it needs before drawing.
 */
#include "skin_drawing.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

// The faces of the buttons and switches: one routine draws a plate of every kind in each of its
// states, so that the controls of all the windows light and press alike.

namespace skin {

namespace {

void FillPlate(QPainter& p, const QRectF& r, double radius, EState st, bool accentEdge)
{
    // The gradient runs from top to bottom, so only the height of r affects the shading. Hover and
    // HoverDown share their colours here; a kind that must tell them apart does so on top of this
    // body.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    switch (st) {
    case EState::Up:
        g.setColorAt(0, pal::kPlateTop);
        g.setColorAt(1, pal::kPlateBottom);
        break;
    case EState::Hover:
    case EState::HoverDown:
        g.setColorAt(0, pal::kHoverTop);
        g.setColorAt(1, pal::kHoverBottom);
        break;
    case EState::Down:
        g.setColorAt(0, pal::kPressTop);
        g.setColorAt(1, pal::kPressBottom);
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    // accentEdge lights the edge whatever the state. Without it a plate in Down falls back to the
    // plain edge, just as in Up.
    const bool lit = accentEdge || st == EState::Hover || st == EState::HoverDown;
    p.setPen(QPen(lit ? pal::kAccent : pal::kPlateEdge, 1));
    p.setBrush(g);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the stroke on whole
    // pixels: on a plate 24 wide the path runs from 0.5 to 23.5 and the stroke covers 0 to 1 and
    // 23 to 24. Without it half the edge would fall outside the picture.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (st == EState::Down) {
        // an inner shadow along the top edge: the plate is pushed in
        p.setPen(QPen(QColor(0, 0, 0, 120), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    } else {
        // The same line that is dark in Down is light here, and stronger under the pointer. It
        // lies in the second pixel row, just inside the edge, and stops a radius short of each
        // side to keep clear of the rounded corners.
        p.setPen(QPen(QColor(255, 255, 255, st == EState::Up ? 50 : 80), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    }
}

QColor GlyphColour(EState st)
{
    switch (st) {
    case EState::Up:
        return pal::kGlyph;
    case EState::Hover:
    case EState::HoverDown:
        return pal::kAccentLight;
    case EState::Down:
        return pal::kAccent;
    }
    // Reached only by a value outside the enumerators, since each named state returns above.
    return pal::kGlyph;
}

// A lamp for the one-way switches and a ring for the option switches.
void DrawLamp(QPainter& p, const QPointF& c, double r, bool on, bool hover)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pal::kPlateEdge, 1));
    if (on) {
        // The focal point sits a third of the radius up and to the left, so the lamp looks lit
        // from there. The gradient reaches 1.6 radii, past the rim, so its last colour is not
        // quite met inside: for r = 5 it ends 8 pixels from the centre.
        QRadialGradient g(c, r * 1.6, c - QPointF(r / 3, r / 3));
        g.setColorAt(0, QColor(255, 236, 170));
        g.setColorAt(0.45, pal::kAccent);
        g.setColorAt(1, pal::kAccentDark);
        p.setBrush(g);
    } else {
        QRadialGradient g(c, r * 1.6, c - QPointF(r / 3, r / 3));
        // The pointer changes only an unlit lamp; a lit one looks the same either way.
        g.setColorAt(0, hover ? QColor(120, 110, 96) : QColor(96, 100, 106));
        g.setColorAt(1, QColor(40, 42, 46));
        p.setBrush(g);
    }
    p.drawEllipse(c, r, r);
}

} // namespace

QImage DrawPlate(const RPlate& d, EState st)
{
    // The base colour lies behind rounded corners and whatever a kind leaves unpainted. For popup
    // items it equals the face in DrawPopupPanel, so change the two together or the items will
    // stand out from their panel.
    const QColor under = (d.kind == EPlate::PopItem) ? QColor(48, 55, 64) : pal::kBand;
    QImage img = NewPicture(d.w, d.h, under);
    QPainter p(&img);
    const QRectF r(0, 0, d.w, d.h);
    // Both states count as down, but only Down moves the glyph: a switch that is on and under the
    // pointer keeps its place.
    const bool down = st == EState::Down || st == EState::HoverDown;
    const QPointF shift = (st == EState::Down) ? QPointF(0.5, 1) : QPointF(0, 0);
    switch (d.kind) {
    case EPlate::Tool:
    case EPlate::Big: {
        FillPlate(p, r, d.kind == EPlate::Big ? 5 : 3, st, false);
        const double g = d.kind == EPlate::Big ? 24 : 16;
        const double left = d.kind == EPlate::Big ? 10 : 5;
        DrawGlyph(p, d.glyph, QRectF(left, (d.h - g) / 2, g, g).translated(shift), GlyphColour(st));
        if (d.kind == EPlate::Big) {
            // an amber rule under the glyph column marks the main entries
            p.setPen(QPen(st == EState::Up ? pal::kAccentDark : pal::kAccent, 2));
            // The rule is vertical, at x = 10 + 24 + 8 = 42, and does not follow the shift of a
            // pressed glyph.
            p.drawLine(QPointF(left + g + 8, 8), QPointF(left + g + 8, d.h - 8));
        }
        break;
    }
    case EPlate::Icon:
        FillPlate(p, r, 3, st, false);
        // Centres a 16-pixel glyph; dividing by 2.0 keeps the half pixel of an odd size, so a
        // width of 23 gives a left edge of 3.5.
        DrawGlyph(p, d.glyph, QRectF((d.w - 16) / 2.0, (d.h - 16) / 2.0, 16, 16).translated(shift), GlyphColour(st));
        break;
    case EPlate::Drop:
        FillPlate(p, r, 2, st, false);
        DrawGlyph(p, d.glyph, QRectF((d.w - 14) / 2.0, (d.h - 14) / 2.0, 14, 14).translated(shift), GlyphColour(st));
        break;
    case EPlate::Win: {
        // Covers the base colour, so that the corners outside the rounded face show kOuter instead
        // of the band.
        p.fillRect(r, pal::kOuter);
        p.setRenderHint(QPainter::Antialiasing, true);
        const bool closing = d.glyph == EGlyph::Close;
        // At rest all window buttons share one face. The close button turns red only in the other
        // states, and HoverDown takes the hover colours.
        QColor face = st == EState::Up ? QColor(50, 56, 65)
                      : st == EState::Down ? (closing ? QColor(150, 40, 30) : QColor(30, 34, 40))
                                           : (closing ? QColor(196, 64, 44) : QColor(78, 88, 102));
        p.setPen(QPen(st == EState::Up ? pal::kPlateEdge : (closing ? QColor(230, 120, 90) : pal::kAccent), 1));
        p.setBrush(face);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        DrawGlyph(p, d.glyph, QRectF((d.w - 12) / 2.0, (d.h - 12) / 2.0, 12, 12).translated(shift),
                  st == EState::Up ? pal::kGlyph : QColor(255, 255, 255));
        break;
    }
    case EPlate::Toggle:
        // Passing down as accentEdge keeps the edge lit while the toggle is on, which Down alone
        // would not do.
        FillPlate(p, r, 3, st == EState::HoverDown ? EState::Hover : st, down);
        DrawLamp(p, QPointF(12, d.h / 2.0), 5, down, st == EState::Hover || st == EState::HoverDown);
        break;
    case EPlate::Tab: {
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // Must come before the test of down, which is true for HoverDown as well and would hide
        // this brighter gradient.
        if (st == EState::HoverDown) {
            g.setColorAt(0, QColor(255, 222, 160));
            g.setColorAt(1, pal::kAccentLight);
        } else if (down) {
            g.setColorAt(0, pal::kAccentLight);
            g.setColorAt(1, pal::kAccent);
        } else {
            g.setColorAt(0, st == EState::Hover ? pal::kHoverTop : pal::kPlateTop);
            g.setColorAt(1, st == EState::Hover ? pal::kHoverBottom : pal::kPlateBottom);
        }
        p.setPen(QPen(st == EState::HoverDown ? QColor(255, 240, 200) : pal::kPlateEdge, 1));
        p.setBrush(g);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // Only a tab that is off gets the underline; one that is on already answers the pointer
        // with its lighter gradient.
        if (st == EState::Hover) {
            p.setPen(QPen(pal::kAccent, 2));
            p.drawLine(QPointF(3, d.h - 2), QPointF(d.w - 3, d.h - 2));
        }
        break;
    }
    case EPlate::Radio: {
        if (st == EState::Hover || st == EState::HoverDown) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 68, 79));
            p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3, 3);
        }
        const QPointF c(10, d.h / 2.0);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The ring's colour tells only whether the pointer is over it; the dot below tells whether
        // the option is on. In Up and Down no ground is painted, so the base colour shows around
        // the ring.
        p.setPen(QPen(st == EState::Up || st == EState::Down ? pal::kTextDim : pal::kAccent, 1.5));
        p.setBrush(pal::kRecess);
        p.drawEllipse(c, 6.5, 6.5);
        if (down) {
            p.setPen(Qt::NoPen);
            p.setBrush(st == EState::HoverDown ? pal::kAccentLight : pal::kAccent);
            p.drawEllipse(c, 3.5, 3.5);
        }
        break;
    }
    case EPlate::PopItem: {
        // At rest an item is just the base colour and a hairline. The band of the other states
        // leaves one row free above and below, so bands of neighbouring items do not touch.
        if (st != EState::Up) {
            p.setRenderHint(QPainter::Antialiasing, true);
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, st == EState::Down ? pal::kAccentDark : pal::kAccentLight);
            g.setColorAt(1, st == EState::Down ? QColor(140, 84, 14) : pal::kAccent);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3, 3);
        } else {
            // a hairline between items
            p.setPen(QPen(QColor(60, 68, 78), 1));
            p.drawLine(QPointF(6, d.h - 0.5), QPointF(d.w - 6, d.h - 0.5));
        }
        break;
    }
    case EPlate::DlgButton: {
        // The button with the search glyph keeps an accent edge in every state, which sets it
        // apart from the others.
        FillPlate(p, r, 4, st, d.glyph == EGlyph::Search);
        QFont f = PixelFont("DejaVu Sans", 12, true);
        p.setFont(f);
        const QString text = QString::fromUtf8(d.lettering);
        QRectF tr = r.translated(shift);
        if (d.glyph != EGlyph::None) {
            DrawGlyph(p, d.glyph, QRectF(8, (d.h - 16) / 2.0, 16, 16).translated(shift), GlyphColour(st));
            // The glyph takes x from 8 to 24, so the text is centred in what is left: on a button
            // 100 wide its centre moves from 50 to 61.
            tr.setLeft(tr.left() + 22);
        }
        p.setPen(st == EState::Up ? pal::kText : (st == EState::Down ? QColor(255, 255, 255) : pal::kAccentLight));
        p.drawText(tr, Qt::AlignCenter, text);
        break;
    }
    }
    return img;
}

// These are the kinds whose HoverDown picture differs from Hover; for the others DrawPlate paints
// both alike.
bool IsSwitch(EPlate k) { return k == EPlate::Toggle || k == EPlate::Tab || k == EPlate::Radio; }

} // namespace skin
