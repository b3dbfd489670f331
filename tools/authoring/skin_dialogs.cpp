/*
 * Paints whole window and panel grounds as images, each function working back to front: a base
 * picture, then the frame, then grooves, sunken fields, labels and signs. The functions do not
 * call one another and keep nothing between calls. Some fields take their places from shared
 * constants such as kFindField and kBarLeft, while much of the rest is fixed pixel numbers that
 * must be moved by hand when a size changes.
 */
#include "skin_drawing.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

// The pictures of the windows beside the main one: the thesaurus window, the skinned dialog's
// layouts and the about box, with the popups and the search dialog's progress bar.

namespace skin {

namespace {

constexpr int kTezW = 600;
constexpr int kTezH = 460;
constexpr int kAboutW = 420;
constexpr int kAboutH = 300;

} // namespace

QImage DrawThesaurusWindow()
{
    QImage img = NewPicture(kTezW, kTezH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kTezW, kTezH, QStringLiteral("Тезаурус ·"));
    DrawGroove(p, 152, 36, 152, 56);
    DrawLabel(p, 196, 52, QStringLiteral("Слово:"), 11);
    DrawRecess(p, kTezFind.Rect(), pal::kPaper);
    DrawRecess(p, kTezHtml.Rect(), pal::kPaper);
    // Ends at x = 588 and y = 453, leaving 12 pixels at the right and 7 at the bottom of the 600
    // by 460 window; it does not follow kTezW and kTezH.
    DrawRecess(p, QRect(12, 437, 576, 16), QColor(20, 24, 22));
    return img;
}

// Message layouts: a panel whose middle column can be repeated when the dialog widens.
QImage DrawMessageLayout(int w, int h, const QString& title, EGlyph sign, const QString& line1,
                         const QString& line2)
{
    QImage img = NewPicture(w, h, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, w, h, title, 26);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(sign == EGlyph::Print ? QColor(70, 80, 94) : pal::kAccent);
    p.drawEllipse(QPointF(38, 62), 18, 18);
    // Any sign other than Info draws the struck-out printer, so a new sign needs a branch of its
    // own here and a choice of disc colour above.
    if (sign == EGlyph::Info) {
        p.setPen(QPen(pal::kOuter, 3.2, Qt::SolidLine, Qt::RoundCap));
        // The round cap turns a single point into a dot 3.2 pixels wide. Dot and stem run from y =
        // 53 to 71, centred on the disc's middle at 62.
        p.drawPoint(QPointF(38, 53));
        p.drawLine(QPointF(38, 59), QPointF(38, 71));
    } else {
        DrawGlyph(p, EGlyph::Print, QRectF(27, 51, 22, 22), pal::kText);
        p.setPen(QPen(QColor(230, 80, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(49, 47), QPointF(27, 77));
    }
    // An empty line1 drops line2 too, leaving the text area blank.
    if (!line1.isEmpty()) {
        p.setFont(PixelFont("DejaVu Sans", 13, true));
        p.setPen(pal::kText);
        p.drawText(QPoint(70, 58), line1);
        p.setFont(PixelFont("DejaVu Sans", 11));
        p.setPen(pal::kTextDim);
        p.drawText(QPoint(70, 76), line2);
    }
    // Apart from the frame, only this groove follows w; the sign and texts stay at fixed places on
    // the left, so the columns to repeat must lie to the right of the texts.
    DrawGroove(p, 10, 88, w - 11, 88);
    return img;
}

QImage DrawFindLayout()
{
    const int w = 400;
    const int h = 250;
    QImage img = NewPicture(w, h, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, w, h, QStringLiteral("Поиск по руководству"), 26);
    DrawLabel(p, 14, 49, QStringLiteral("Искать:"), 12, pal::kText);
    DrawRecess(p, kFindField.Rect(), pal::kPaper);
    // Uses the width and height that DrawBar gives its pictures, so either bar fits the recess
    // exactly.
    DrawRecess(p, QRect(kBarLeft, kBarTop, kBarW, kBarH), QColor(22, 25, 29));
    DrawGroove(p, 8, 113, w - 9, 113);
    DrawLabel(p, 12, 122, QStringLiteral("Найденные страницы:"), 10);
    DrawRecess(p, QRect(11, 127, 377, 112), pal::kPaper);
    return img;
}

QImage DrawAboutBox()
{
    QImage img = NewPicture(kAboutW, kAboutH, pal::kOuter);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, kAboutH);
    g.setColorAt(0, QColor(52, 59, 69));
    g.setColorAt(0.45, pal::kBand);
    g.setColorAt(1, QColor(30, 34, 40));
    p.setPen(QPen(pal::kAccentDark, 2));
    p.setBrush(g);
    // With a pen two pixels wide, the inset of 1 keeps the whole stroke inside the picture.
    p.drawRoundedRect(QRectF(1, 1, kAboutW - 2, kAboutH - 2), 16, 16);
    // the car's silhouette behind the texts
    p.save();
    // Saved and restored around the silhouette, or the faint opacity would carry over to the
    // emblem and the rule.
    p.setOpacity(0.16);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kAccentLight);
    p.drawPath(CarBody(0.52, 0.52, QPointF(96, 110)));
    // The wheels repeat the body's scale of 0.52 and its origin (96, 110), so all three calls must
    // change together. The first centre comes to x = 184.4, y = 217.12.
    p.drawEllipse(QPointF(96 + 170 * 0.52, 110 + 206 * 0.52), 20, 20);
    p.drawEllipse(QPointF(96 + 480 * 0.52, 110 + 206 * 0.52), 20, 20);
    p.restore();
    DrawEmblem(p, QPointF(52, 56), 30);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal::kAccentDark);
    p.drawLine(96, 94, kAboutW - 24, 94);
    return img;
}

// Popups: a panel whose middle row can be repeated when the viewer sizes it to its items.
QImage DrawPopupPanel(int w, int h, bool rounded)
{
    QImage img = NewPicture(w, h, pal::kOuter);
    QPainter p(&img);
    const QColor face(48, 55, 64);
    if (rounded) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(pal::kAccent, 1.5));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(0.75, 0.75, w - 1.5, h - 1.5), 8, 8);
    } else {
        p.fillRect(img.rect(), face);
        p.setPen(pal::kPlateEdge);
        // An outline drawn this way covers one pixel more than the size given, hence w - 1 and h -
        // 1: for w = 100 it fills columns 0 to 99.
        p.drawRect(0, 0, w - 1, h - 1);
        p.setPen(pal::kAccent);
        // Two accent rows just inside the top edge; the light line on the left starts below them,
        // at row 3.
        p.drawLine(1, 1, w - 2, 1);
        p.drawLine(1, 2, w - 2, 2);
        p.setPen(QColor(70, 79, 91));
        p.drawLine(1, 3, 1, h - 2);
    }
    return img;
}

// The progress bar of the search dialog: empty and filled.
QImage DrawBar(bool filled)
{
    QImage img = NewPicture(kBarW, kBarH, pal::kRecess);
    QPainter p(&img);
    if (filled) {
        QLinearGradient g(0, 0, 0, kBarH);
        g.setColorAt(0, pal::kAccentLight);
        g.setColorAt(0.5, pal::kAccent);
        g.setColorAt(1, pal::kAccentDark);
        p.fillRect(img.rect(), g);
        p.setPen(QColor(255, 255, 255, 60));
        // Ticks fall at x = 5, 11, 17 and so on, in the same columns as in the empty bar, so the
        // segments line up when part of one picture is shown over the other.
        for (int x = 5; x < kBarW; x += 6) p.drawLine(x, 1, x, kBarH - 2);
    } else {
        p.setPen(QColor(40, 45, 52));
        for (int x = 5; x < kBarW; x += 6) p.drawLine(x, 2, x, kBarH - 3);
    }
    return img;
}

} // namespace skin
