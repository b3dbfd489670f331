#pragma once

// Probes that read a drawn page back as a reader sees it: where a text or a link stands, the
// colour its letters are drawn in, whether a line runs under it, where a picture's colour lies.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdlib>

// Pixels near a colour (within a few steps, as smoothing leaves the cores of letters) in a
// rectangle of a picture.
inline int PixelsNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 20)
{
    int n = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                 std::abs(c.blue() - color.blue()) <= tolerance;
        }
    return n;
}

// Whether a line is drawn under what stands in a rectangle: a row below its middle dark across
// most of its width.
inline bool UnderlinedIn(const QImage& image, const QRect& area)
{
    for (int y = area.center().y() + 1; y <= area.bottom() + 2 && y < image.height(); ++y) {
        int dark = 0;
        for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 160;
        if (dark >= area.width() * 8 / 10) return true;
    }
    return false;
}

// Pixels of the colour in a widget's picture.
inline int CountPixels(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb()) ++n;
    return n;
}

// Pixels of the colour within a rectangle of a widget's picture.
inline int CountPixelsIn(const QImage& image, const QRect& rect, const QColor& color)
{
    return CountPixels(image.copy(rect), color);
}

// The smallest rectangle holding every pixel of a colour; empty when there is none.
inline QRect ColourBox(const QImage& image, const QColor& color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb()) box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Where a text of the page is drawn, in viewport coordinates.
template <class TViewer>
QRect TextArea(TViewer& viewer, const QString& text)
{
    const qsizetype at = viewer.PlainText().indexOf(text);
    if (at < 0) return {};
    return viewer.TextRect(static_cast<int>(at)).united(viewer.TextRect(static_cast<int>(at + text.size() - 1)));
}

// Pixels drawn in a colour where a text of the page is drawn: its letters' cores, which smoothing
// leaves within a few steps of the colour.
template <class TViewer>
int TextPixels(TViewer& viewer, const QString& text, const QColor& color)
{
    return PixelsNear(viewer.viewport()->grab().toImage(), TextArea(viewer, text), color);
}

// Whether a line is drawn under a text: a row below its middle dark across most of its width.
template <class TViewer>
bool Underlined(TViewer& viewer, const QString& text)
{
    return UnderlinedIn(viewer.viewport()->grab().toImage(), TextArea(viewer, text));
}

