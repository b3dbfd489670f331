#include "skin_drawing.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

// The primitives every skin picture is drawn with, and the chrome that frames the screens, the
// thesaurus window and the dialogs: one place, so that every window of a skin looks alike.

namespace skin {

QFont PixelFont(const char* family, int px, bool bold, bool italic)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage NewPicture(int w, int h, const QColor& fill)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(fill);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Window chrome shared by the screens, the thesaurus window and the dialogs.

// A sunken well around a rectangle that another component fills.
void DrawRecess(QPainter& p, const QRect& r, const QColor& fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r.adjusted(-3, -3, 3, 3), QColor(33, 38, 45));
    p.setPen(pal::kRecess);
    p.drawLine(r.left() - 2, r.top() - 2, r.right() + 2, r.top() - 2);
    p.drawLine(r.left() - 2, r.top() - 2, r.left() - 2, r.bottom() + 2);
    p.setPen(QColor(78, 87, 99));
    p.drawLine(r.left() - 2, r.bottom() + 2, r.right() + 2, r.bottom() + 2);
    p.drawLine(r.right() + 2, r.top() - 2, r.right() + 2, r.bottom() + 2);
    p.fillRect(r.adjusted(-1, -1, 1, 1), pal::kRecess);
    p.fillRect(r, fill);
    p.restore();
}

// Frame, body and title strip of a skinned window of size w x h.
void DrawChrome(QPainter& p, int w, int h, const QString& title, int strip)
{
    p.fillRect(0, 0, w, h, pal::kOuter);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient s(0, 0, 0, strip);
    s.setColorAt(0, QColor(58, 65, 76));
    s.setColorAt(1, QColor(30, 34, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(s);
    p.drawRoundedRect(QRectF(1, 1, w - 2, strip + 8), 10, 10);
    p.fillRect(QRect(1, strip, w - 2, h - strip - 1), pal::kBand);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(88, 97, 110), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 11, 11);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal::kAccentDark);
    p.drawLine(2, strip, w - 3, strip);
    p.setPen(pal::kBandLine);
    p.drawLine(2, strip + 1, w - 3, strip + 1);
    DrawEmblem(p, QPointF(16, strip / 2.0), 9);
    p.setFont(PixelFont("DejaVu Sans", 13, true));
    p.setPen(pal::kText);
    p.drawText(QRect(32, 0, w - 100, strip), Qt::AlignVCenter | Qt::AlignLeft, title);
}

void DrawLabel(QPainter& p, int x, int y, const QString& text, int px, const QColor& c, bool bold)
{
    p.setFont(PixelFont("DejaVu Sans", px, bold));
    p.setPen(c);
    p.drawText(QPoint(x, y), text);
}

void DrawGroove(QPainter& p, int x1, int y1, int x2, int y2)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal::kRecess);
    p.drawLine(x1, y1, x2, y2);
    p.setPen(pal::kBandLine);
    if (x1 == x2) p.drawLine(x1 + 1, y1, x2 + 1, y2);
    else p.drawLine(x1, y1 + 1, x2, y2 + 1);
}

} // namespace skin
