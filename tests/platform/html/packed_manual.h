#pragma once

// What the viewer tests share: a manual on the disc drive (data root d:\manual, its run folder
// below it) whose pages are packed into its container from a folder of their own or written on
// disk only, the small pages and pictures they are made of, and the probes that read a drawn page
// back.

#include "authoring/pack_writer.h"
#include "common/test_env.h"
#include "data/pack_container.h"
#include "data/paths.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <filesystem>
#include <string>
#include <utility>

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
    const QImage shot = viewer.viewport()->grab().toImage().copy(TextArea(viewer, text));
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += std::abs(c.red() - color.red()) <= 20 && std::abs(c.green() - color.green()) <= 20 &&
                 std::abs(c.blue() - color.blue()) <= 20;
        }
    return n;
}

// Whether a line is drawn under a text: a row below its middle dark across most of its width.
template <class TViewer>
bool Underlined(TViewer& viewer, const QString& text)
{
    const QRect area = TextArea(viewer, text);
    const QImage shot = viewer.viewport()->grab().toImage();
    for (int y = area.center().y() + 1; y <= area.bottom() + 2 && y < shot.height(); ++y) {
        int dark = 0;
        for (int x = area.left(); x <= area.right(); ++x) dark += qGray(shot.pixel(x, y)) < 160;
        if (dark >= area.width() * 8 / 10) return true;
    }
    return false;
}

// A picture of one colour, encoded as format ("PNG", "BMP", "JPG").
inline std::string PictureBytes(const QColor& color, int w, int h, const char* format = "PNG")
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data.toStdString();
}

inline std::string Page(const std::string& title, const std::string& body, const std::string& head = {})
{
    return "<html><head><title>" + title + "</title>" + head + "</head><body>" + body + "</body></html>";
}

class TPackedManual {
public:
    explicit TPackedManual(std::string folderName) : m_folderName(std::move(folderName)) { ResetManual(); }
    ~TPackedManual() { ClosePackFile(); }

    // An empty manual again, its container closed.
    void ResetManual()
    {
        ClosePackFile();
        m_root = MakeTestFolder(m_folderName);
        m_dataDir = m_root + "/manual";
        m_packSource = m_root + "/packsrc";
        std::filesystem::create_directories(m_dataDir + "/run");
        std::filesystem::create_directories(m_packSource);
        InitSharedPathsFrom(m_dataDir + "/run");
    }

    // name is the path below the data root, with "/"; bytes as stored.
    void AddPacked(const std::string& name, const std::string& bytes) { WriteNativeFile(m_packSource + "/" + name, bytes); }
    void AddOnDisk(const std::string& name, const std::string& bytes) { WriteNativeFile(m_dataDir + "/" + name, bytes); }
    // Packs what was added into the run folder's container and opens it.
    void OpenPack()
    {
        WriteNativeFile(m_dataDir + "/run/interface.dat", BuildPackFromFolder(m_packSource));
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
    }

protected:
    std::string m_folderName;
    std::string m_root;
    std::string m_dataDir;
    std::string m_packSource;
};
