/*
 * Builds each background as a complete picture in layers: a plain fill, the window chrome, then
 * recesses and grooves, and lettering on top. The recesses take their rectangles from the shared
 * RArea constants, so the painted frames and the areas placed on them move together. Both title
 * screens embed the picture that DrawBlueprint makes, and that one builds the car from CarBody,
 * DrawWheel and DrawDimension. The functions share no state and can be called in any order, but
 * within each one the order of drawing decides what stays visible.
 */
#include "skin_drawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cmath>

// The backgrounds of the main window's screens, and the car they show: as a technical drawing in
// the title screen's 2D view, as the backdrop of its 3D view, and as the about box's silhouette.

namespace skin {

namespace {

constexpr int kWinW = 740; // every main screen is the window's size
constexpr int kWinH = 560;

} // namespace

// ---------------------------------------------------------------------------------------------
// The car, as a technical drawing (the title screen's 2D view) and as a silhouette (about box).

QPainterPath CarBody(double sx, double sy, const QPointF& o)
{
    // Maps the outline's own coordinates, roughly x 50 to 604 and y 75 to 206, to the picture:
    // scaled by sx and sy, then moved by o. DrawBlueprint uses scale 1, so its other details can
    // use the same numbers.
    auto P = [&](double x, double y) { return QPointF(o.x() + x * sx, o.y() + y * sy); };
    QPainterPath b;
    // The outline starts at the lower front and runs clockwise on the screen: up the nose, over
    // the bonnet and roof, down the tail and back along the sill.
    b.moveTo(P(62, 196));
    b.cubicTo(P(50, 190), P(50, 165), P(60, 152));
    b.cubicTo(P(72, 140), P(120, 136), P(232, 126));
    b.cubicTo(P(258, 110), P(284, 86), P(318, 80));
    b.cubicTo(P(360, 74), P(420, 74), P(452, 80));
    b.cubicTo(P(480, 88), P(505, 108), P(526, 124));
    b.cubicTo(P(566, 128), P(592, 134), P(598, 150));
    b.cubicTo(P(604, 168), P(602, 186), P(592, 196));
    b.lineTo(P(536, 196));
    // The wheel arch is the upper half of a circle around (480, 206) with radius 56. It runs
    // anticlockwise from its right end to its left, matching the direction of the sill. arcTo
    // first adds a line from (536, 196) to the arc's start at (536, 206). The front arch does the
    // same around (170, 206), and DrawBlueprint's wheels and axle lines rely on both centres.
    b.arcTo(QRectF(P(424, 150), P(536, 262)), 0, 180);
    b.lineTo(P(226, 196));
    b.arcTo(QRectF(P(114, 150), P(226, 262)), 0, 180);
    b.closeSubpath();
    return b;
}

namespace {

void DrawWheel(QPainter& p, const QPointF& c, double r, const QColor& line, const QColor& fill)
{
    p.setPen(QPen(line, 1.6));
    // The fill hides whatever was drawn behind the wheel, so wheels must come after the body. The
    // pen set here stays on the painter afterwards, with no brush.
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.drawEllipse(c, r * 0.16, r * 0.16);
    // Five spokes 72 degrees apart, the first pointing up. They run from 0.2 to 0.58 of the radius
    // and so stop just short of the hub circle at 0.16 and the inner rim at 0.62.
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * M_PI / 5 - M_PI / 2;
        p.drawLine(QPointF(c.x() + r * 0.2 * std::cos(a), c.y() + r * 0.2 * std::sin(a)),
                   QPointF(c.x() + r * 0.58 * std::cos(a), c.y() + r * 0.58 * std::sin(a)));
    }
}

// The ends must come in order: a is the left end of a horizontal line or the top end of a vertical
// one. The arrowhead strokes lean in fixed directions, so swapped ends would turn the heads the
// wrong way.
void DrawDimension(QPainter& p, const QPointF& a, const QPointF& b, const QString& text, bool vertical)
{
    p.setPen(QPen(pal::kBlueprintLine, 1));
    p.drawLine(a, b);
    const double k = 5;
    if (!vertical) {
        p.drawLine(a, a + QPointF(k, -2.5));
        p.drawLine(a, a + QPointF(k, 2.5));
        p.drawLine(b, b + QPointF(-k, -2.5));
        p.drawLine(b, b + QPointF(-k, 2.5));
        p.drawLine(a + QPointF(0, -6), a + QPointF(0, 6));
        p.drawLine(b + QPointF(0, -6), b + QPointF(0, 6));
        p.setFont(PixelFont("DejaVu Sans", 10));
        const QRectF tr((a.x() + b.x()) / 2 - 50, a.y() - 15, 100, 13);
        // Clears a strip 48 wide in the middle of the 100-wide text box, so the grid lines don't
        // run through the figures.
        p.fillRect(tr.adjusted(26, 0, -26, 0), pal::kBlueprint);
        p.drawText(tr, Qt::AlignCenter, text);
    } else {
        p.drawLine(a, a + QPointF(-2.5, k));
        p.drawLine(a, a + QPointF(2.5, k));
        p.drawLine(b, b + QPointF(-2.5, -k));
        p.drawLine(b, b + QPointF(2.5, -k));
        p.drawLine(a + QPointF(-6, 0), a + QPointF(6, 0));
        p.drawLine(b + QPointF(-6, 0), b + QPointF(6, 0));
        p.save();
        // After the turn by -90 degrees the text reads upwards, and the local y axis points right
        // on the screen. The box from -12 to 1 therefore covers the 13 pixels just right of the
        // line. The save and restore around it keep the turn away from later drawing.
        p.translate((a.x() + b.x()) / 2 + 12, (a.y() + b.y()) / 2);
        p.rotate(-90);
        p.setFont(PixelFont("DejaVu Sans", 10));
        p.drawText(QRectF(-50, -12, 100, 13), Qt::AlignCenter, text);
        p.restore();
    }
}

QImage DrawBlueprint(int w, int h)
{
    QImage img = NewPicture(w, h, pal::kBlueprint);
    QPainter p(&img);
    // The outer colour equals the picture's fill, so the glow ends without a visible edge.
    QRadialGradient glow(QPointF(w * 0.5, h * 0.45), w * 0.6);
    glow.setColorAt(0, QColor(34, 66, 104));
    glow.setColorAt(1, pal::kBlueprint);
    p.fillRect(img.rect(), glow);
    p.setPen(QPen(QColor(44, 76, 112), 1));
    // The grid is drawn before antialiasing is switched on, which keeps its one-pixel lines sharp.
    // It starts at 8 and repeats every 16; a width of 656 gives 41 vertical lines, the last at
    // 648.
    for (int x = 8; x < w; x += 16) p.drawLine(x, 0, x, h);
    for (int y = 8; y < h; y += 16) p.drawLine(0, y, w, y);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Lifts the whole car by 14, which brings the ground line from 250 to 236 and leaves room for
    // the length dimension below. The car keeps its size whatever w and h are; the glow, the grid
    // and that lower dimension follow them.
    const QPointF o(0, -14);
    const QPainterPath body = CarBody(1, 1, o);
    p.setPen(QPen(QColor(210, 230, 250), 2));
    // A low alpha tints the body and lets the grid show through.
    p.setBrush(QColor(120, 170, 220, 40));
    p.drawPath(body);
    // glass, doors, lamps
    p.setPen(QPen(pal::kBlueprintLine, 1.4));
    p.setBrush(QColor(160, 200, 240, 50));
    // Both windows are parts of one path. The space from x = 372 to 382 between them forms the
    // pillar.
    QPainterPath glass;
    glass.moveTo(o + QPointF(246, 124));
    glass.cubicTo(o + QPointF(268, 106), o + QPointF(290, 90), o + QPointF(320, 86));
    glass.lineTo(o + QPointF(372, 84));
    glass.lineTo(o + QPointF(372, 124));
    glass.closeSubpath();
    glass.moveTo(o + QPointF(382, 84));
    glass.lineTo(o + QPointF(448, 86));
    glass.cubicTo(o + QPointF(470, 92), o + QPointF(492, 108), o + QPointF(508, 124));
    glass.lineTo(o + QPointF(382, 124));
    glass.closeSubpath();
    p.drawPath(glass);
    p.setBrush(Qt::NoBrush);
    p.drawLine(o + QPointF(372, 124), o + QPointF(372, 194));
    p.drawLine(o + QPointF(242, 126), o + QPointF(240, 188));
    p.drawLine(o + QPointF(508, 126), o + QPointF(512, 186));
    p.drawLine(o + QPointF(70, 150), o + QPointF(590, 150));
    p.drawRoundedRect(QRectF(o + QPointF(330, 140), QSizeF(22, 5)), 2, 2);
    p.drawRoundedRect(QRectF(o + QPointF(462, 140), QSizeF(22, 5)), 2, 2);
    p.setBrush(QColor(255, 220, 140, 120));
    p.drawRoundedRect(QRectF(o + QPointF(58, 148), QSizeF(22, 10)), 3, 3);
    p.setBrush(QColor(255, 120, 90, 120));
    p.drawRoundedRect(QRectF(o + QPointF(584, 140), QSizeF(14, 12)), 3, 3);
    // The wheels share the arches' centres, and their radius of 44 against 56 leaves a gap of 12
    // all round.
    DrawWheel(p, o + QPointF(170, 206), 44, QColor(210, 230, 250), QColor(20, 40, 66));
    DrawWheel(p, o + QPointF(480, 206), 44, QColor(210, 230, 250), QColor(20, 40, 66));
    // The centre lines follow the wheels because the opaque wheel fill would cover them.
    p.setPen(QPen(pal::kBlueprintLine, 1, Qt::DashDotLine));
    p.drawLine(o + QPointF(30, 250), o + QPointF(626, 250));
    p.drawLine(o + QPointF(170, 146), o + QPointF(170, 262));
    p.drawLine(o + QPointF(480, 146), o + QPointF(480, 262));
    DrawDimension(p, QPointF(50, h - 10), QPointF(604, h - 10), QStringLiteral("4 420 мм"), false);
    // The ends are the x positions of the two wheel centres, so this line has to move with them.
    DrawDimension(p, QPointF(170, 28), QPointF(480, 28), QStringLiteral("2 640 мм"), false);
    DrawDimension(p, QPointF(632, 64), QPointF(632, 236), QStringLiteral("1 450 мм"), true);
    p.setFont(PixelFont("DejaVu Sans", 11, true));
    p.setPen(QColor(210, 230, 250));
    p.drawText(QPoint(12, 20), QStringLiteral("ОБЩИЙ ВИД · ЛЕВАЯ СТОРОНА"));
    p.setFont(PixelFont("DejaVu Sans", 10));
    p.setPen(pal::kBlueprintLine);
    p.drawText(QPoint(12, 34), QStringLiteral("Лист 1 · масштаб 1:20"));
    return img;
}

} // namespace

// The backdrop behind the turning car of the 3D view: a studio floor under a spotlight.
QImage Draw3dBackdrop(int w, int h)
{
    QImage img = NewPicture(w, h, QColor(12, 14, 18));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Wall and floor meet at 62 per cent of the height, which is also the horizon for the floor
    // lines. All three must use the same share.
    QLinearGradient wall(0, 0, 0, h * 0.62);
    wall.setColorAt(0, QColor(14, 16, 21));
    wall.setColorAt(1, QColor(46, 52, 62));
    p.fillRect(QRectF(0, 0, w, h * 0.62), wall);
    QLinearGradient floor(0, h * 0.62, 0, h);
    floor.setColorAt(0, QColor(70, 76, 86));
    floor.setColorAt(1, QColor(22, 25, 30));
    p.fillRect(QRectF(0, h * 0.62, w, h * 0.38), floor);
    // Both stops have the same colour and differ only in alpha, so the light fades out evenly over
    // wall and floor without darkening them.
    QRadialGradient spot(QPointF(w / 2.0, h * 0.66), w * 0.42);
    spot.setColorAt(0, QColor(255, 230, 190, 70));
    spot.setColorAt(1, QColor(255, 230, 190, 0));
    p.fillRect(img.rect(), spot);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    const double horizon = h * 0.62;
    // The lines are 18 apart at the horizon and 90 apart at the bottom, so they spread towards the
    // viewer. The outer ones run past the sides and are clipped.
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(w / 2.0 + i * 18, horizon), QPointF(w / 2.0 + i * 90, h));
    // Squaring k makes the rows wider towards the viewer: the offsets are 1, 4, 9, 16, 25 and 36
    // parts of 36. The last row falls on the bottom edge.
    for (int k = 1; k < 7; ++k) {
        const double y = horizon + (h - horizon) * (k * k) / 36.0;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    p.setFont(PixelFont("DejaVu Sans", 10));
    p.setPen(QColor(200, 206, 214, 150));
    p.drawText(QRect(0, 6, w - 10, 14), Qt::AlignRight, QStringLiteral("3D · щелчок — пауза"));
    return img;
}

// ---------------------------------------------------------------------------------------------
// Screens of the main window.

QImage DrawTitleScreen()
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, QStringLiteral("Автомобиль Демо"));
    // the header: emblem, product name and what the disc holds
    QLinearGradient head(0, 30, 0, 126);
    // The gradient ends in the band colour at y = 126, where the filled rectangle ends too, so the
    // header runs into the background without a seam.
    head.setColorAt(0, QColor(36, 41, 48));
    head.setColorAt(1, pal::kBand);
    p.fillRect(QRect(2, 30, kWinW - 4, 96), head);
    DrawEmblem(p, QPointF(70, 80), 36);
    p.setFont(PixelFont("DejaVu Serif", 34, true));
    // A translucent dark copy, 2 pixels right and down, serves as the shadow. It must be drawn
    // before the light text.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(QPoint(124, 82), QStringLiteral("Автомобиль Демо"));
    p.setPen(pal::kText);
    p.drawText(QPoint(122, 80), QStringLiteral("Автомобиль Демо"));
    p.setFont(PixelFont("DejaVu Sans", 15));
    p.setPen(pal::kAccent);
    p.drawText(QPoint(124, 106), QStringLiteral("Руководство по ремонту и эксплуатации"));
    p.setFont(PixelFont("DejaVu Sans", 11));
    p.setPen(pal::kTextDim);
    p.drawText(QRect(420, 52, 290, 16), Qt::AlignRight, QStringLiteral("Устройство · Обслуживание · Ремонт"));
    p.drawText(QRect(420, 70, 290, 16), Qt::AlignRight, QStringLiteral("Электросхемы · Видео · Тезаурус"));
    DrawRecess(p, kClip3d.Rect(), pal::kBlueprint);
    // The drawing is made at the clip's own size, 656 x 259, so it fills the recess without
    // scaling. DrawDemoSkin sizes the 3D backdrop from the same constant.
    p.drawImage(kClip3d.left, kClip3d.top, DrawBlueprint(kClip3d.right - kClip3d.left, kClip3d.bottom - kClip3d.top));
    DrawGroove(p, 24, 429, 716, 429);
    DrawLabel(p, 398, 455, QStringLiteral("Начните с раздела «Руководство»"), 11);
    DrawRecess(p, kPiston.Rect(), QColor(26, 32, 44));
    // Stops at 560, short of the recess that begins at 583.
    DrawGroove(p, 24, 515, 560, 515);
    p.setFont(PixelFont("DejaVu Sans", 10));
    p.setPen(QColor(110, 118, 130));
    p.drawText(QPoint(31, 548), QStringLiteral("© 2004 Торвемса. Демонстрационный выпуск."));
    return img;
}

// The made manual's title screen: its title over a plain header and the emblem; the title is set
// in the largest size up to the demo's that fits the width, over two lines when one is too narrow.
QImage DrawDefaultTitleScreen(const QString& title)
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, title);
    QLinearGradient head(0, 30, 0, 126);
    head.setColorAt(0, QColor(36, 41, 48));
    head.setColorAt(1, pal::kBand);
    p.fillRect(QRect(2, 30, kWinW - 4, 96), head);
    DrawEmblem(p, QPointF(70, 80), 36);
    // 594 x 60 pixels, to the right of the emblem and with 24 left free at the right edge.
    const QRect titleBox(122, 40, kWinW - 122 - 24, 60);
    int px = 34;
    QFont font = PixelFont("DejaVu Serif", px, true);
    // Tries 34, 32 and so on down to 16 and stops at the first size that fits. If none does, the
    // font of size 16 from the last round stays in use.
    for (; px > 14; px -= 2) {
        font = PixelFont("DejaVu Serif", px, true);
        // Measured with the same wrapping as the drawing below. The height test catches too many
        // lines; the width test catches a single word that is too long to wrap.
        const QRect need = QFontMetrics(font).boundingRect(titleBox, Qt::TextWordWrap | Qt::AlignVCenter, title);
        if (need.width() <= titleBox.width() && need.height() <= titleBox.height()) break;
    }
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 140));
    // The shadow uses the same box size and flags as the text, so both break their lines at the
    // same places.
    p.drawText(titleBox.translated(2, 2), Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setPen(pal::kText);
    p.drawText(titleBox, Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setFont(PixelFont("DejaVu Sans", 15));
    p.setPen(pal::kAccent);
    // Lower than the demo's subtitle at 106, because the title box reaches down to y = 100.
    p.drawText(QPoint(124, 118), QStringLiteral("Электронное руководство"));
    DrawRecess(p, kClip3d.Rect(), pal::kBlueprint);
    p.drawImage(kClip3d.left, kClip3d.top, DrawBlueprint(kClip3d.right - kClip3d.left, kClip3d.bottom - kClip3d.top));
    DrawGroove(p, 24, 429, 716, 429);
    DrawLabel(p, 398, 455, QStringLiteral("Начните с раздела «Руководство»"), 11);
    // Runs the full width, since this screen has no piston recess to stop for.
    DrawGroove(p, 24, 515, 716, 515);
    return img;
}

// withPath: the demo's copy folder field and its label under the page.
QImage DrawReadingScreen(const QString& title, bool withPath)
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, title);
    DrawGroove(p, 25, 30, 25, 88); // under the rail: a hairline that ends the title strip's emblem column
    DrawGroove(p, 213, 35, 213, 53);
    DrawGroove(p, 625, 35, 625, 53);
    DrawGroove(p, 320, 64, 320, 82);
    DrawGroove(p, 604, 64, 604, 82);
    DrawRecess(p, kReadingPanel.Rect(), pal::kPaper);
    p.setFont(PixelFont("DejaVu Sans", 11));
    p.setPen(QColor(170, 176, 186));
    // The text is part of the picture, so it can be seen wherever nothing covers the panel.
    p.drawText(kReadingPanel.Rect(), Qt::AlignCenter, QStringLiteral("Загрузка страницы…"));
    // the left rail under its icons
    p.fillRect(QRect(2, 92, 30, 122), QColor(36, 41, 48));
    DrawGroove(p, 262, 519, 262, 543);
    // Without the path the space between the groove and the dark field at the right stays plain
    // band.
    if (withPath) {
        DrawLabel(p, 270, 535, QStringLiteral("Папка:"), 11, pal::kTextDim);
        DrawRecess(p, kReadingPath.Rect(), pal::kPaper);
    }
    // Spans the same rows as kReadingPath, 521 to 541, and ends at 706 in line with the reading
    // panel.
    DrawRecess(p, QRect(488, 521, 218, 20), QColor(20, 24, 22));
    return img;
}

QImage DrawMediaScreen()
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, QStringLiteral("Автомобиль Демо · Медиатека"));
    DrawGroove(p, 203, 35, 203, 53);
    DrawRecess(p, kMediaClip.Rect(), QColor(0, 0, 0));
    p.setFont(PixelFont("DejaVu Sans", 11));
    p.setPen(QColor(120, 126, 136));
    // Moving the top down by 40 lowers the centred text by 20, to about y = 202. The emblem
    // reaches from 147 to 187, so the two don't touch.
    p.drawText(kMediaClip.Rect().adjusted(0, 40, 0, 0), Qt::AlignCenter, QStringLiteral("Выберите ролик"));
    // QRect's centre rounds down for an even width: 24 to 344 gives 183, and the added 1 brings it
    // to the true middle, 184.
    DrawEmblem(p, QPointF(kMediaClip.Rect().center().x() + 1, kMediaClip.Rect().center().y() - 14), 20);
    DrawRecess(p, kMediaSlides.Rect(), QColor(26, 30, 36));
    DrawRecess(p, kMediaHtml.Rect(), pal::kPaper);
    DrawRecess(p, kPiston.Rect(), QColor(26, 32, 44));
    // Runs midway between the clip column, which ends at 344, and the slide column, which starts
    // at 360.
    DrawGroove(p, 352, 62, 352, 546);
    DrawGroove(p, 360, 486, 572, 486);
    return img;
}

} // namespace skin
