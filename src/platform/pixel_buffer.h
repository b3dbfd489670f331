#pragma once

// The 24-bit pixel buffer of the picture effects: three bytes a pixel, rows held whole in memory,
// so the blend and the reveal can work on the bytes directly.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

class QPainter;
class QPixmap;

// A picture as plain 24-bit rows (red, green, blue). Copies share the bytes until one is written.
class TFastBMP {
public:
    TFastBMP() = default;
    // Black pixels; a size below 1 in either direction gives an empty buffer.
    TFastBMP(int width, int height);

    // Takes the picture's size and pixels; a null picture gives an empty buffer.
    static TFastBMP FromImage(const QImage& picture);
    static TFastBMP FromPixmap(const QPixmap& picture);

    // Black pixels of the new size; the old ones are dropped.
    void SetSize(int width, int height);
    void LoadFrom(const QImage& picture);
    void LoadFrom(const QPixmap& picture);
    void Clear() { m_image = QImage(); }

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    QSize Size() const { return m_image.size(); }
    bool IsEmpty() const { return m_image.isNull(); }

    // Rows are padded to four bytes; only the first Width() * 3 bytes of a row are pixels.
    qsizetype BytesPerLine() const { return m_image.bytesPerLine(); }
    std::uint8_t* ScanLine(int y) { return m_image.scanLine(y); }
    const std::uint8_t* ScanLine(int y) const { return m_image.constScanLine(y); }

    const QImage& Image() const { return m_image; }

    // Draws the part source (the whole buffer when source is empty) with its top-left at "at".
    void Draw(QPainter& painter, QPoint at, const QRect& source = QRect()) const;
    void Draw(QImage& target, QPoint at, const QRect& source = QRect()) const;

private:
    QImage m_image;
};
