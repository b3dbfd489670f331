/*
 * Builds test pictures in memory, reads single pixels out of a packed buffer and keeps the Qt
 * event loop turning while a test waits. The helpers share no state; the two waiting ones need a
 * live QCoreApplication, since they process its events on the calling thread.
 */
#include "effect_pictures.h"

#include "platform/pixel_buffer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <cstdlib>

QImage MakeButtonPicture(QSize size, QColor plate, const QString& label)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(40, 44, 52));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, plate.lighter(150));
    shade.setColorAt(1, plate.darker(160));
    painter.setBrush(shade);
    painter.setPen(QPen(plate.darker(250), 2));
    // The inset of 2 leaves room for the outline, whose pen reaches 1 pixel outside the rectangle.
    painter.drawRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), 10, 10);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, label);
    return image;
}

QImage MakePattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // Red steps by 7 along a row and green by 13 down a column, so neighbours differ even across
    // the wrap: with seed 0, x = 36 gives 252 and x = 37 gives 259 & 0xFF = 3.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 0xFF, (y * 13 + seed * 3) & 0xFF,
                                      (x * y + seed * 5) & 0xFF));
    return image;
}

QImage MakeScene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(20, 60, 140));
    sky.setColorAt(1, QColor(230, 150, 60));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // At a height of 240 the radii run 120, 108, 96 and so on down to 12; multiples of 24 come out
    // red, the rest white.
    for (int r = size.height() / 2; r > 0; r -= 12) {
        painter.setPen(QPen(r % 24 ? QColor(255, 255, 255) : QColor(200, 30, 30), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, r * 1.2, r * 1.0);
    }
    painter.setPen(QPen(QColor(20, 20, 20), 3));
    for (int x = 0; x < size.width(); x += 25) painter.drawLine(x, 0, x, 12);
    return image;
}

QRgb PixelOf(const TFastBMP& buffer, int x, int y)
{
    // Three bytes per pixel, the first taken as red; x and y must lie inside the buffer.
    const std::uint8_t* p = buffer.ScanLine(y) + 3 * x;
    return qRgb(p[0], p[1], p[2]);
}

bool RunEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer guard;
    guard.start();
    while (!condition()) {
        // The condition is tested before the guard, so one that comes true in the last round still
        // counts.
        if (guard.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void RunEventsFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void SaveShot(const QImage& picture, const QString& name)
{
    const char* folder = std::getenv("MANUAL_SHOTS_DIR");
    if (!folder || !*folder) return;
    const QString dir = QString::fromLocal8Bit(folder);
    QDir().mkpath(dir);
    picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
