#include "platform/html/html_viewer.h"

#include "exported_pages.h"
#include "packed_manual.h"

#include "common/test_env.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <string>

namespace {

// Puts the pictures a person compares with a browser's beside the files the browser opens.
void SaveShot(QWidget& widget, const std::map<std::string, std::string>& files, const std::string& name)
{
    const std::string shots = ShotsFolder();
    if (shots.empty()) return;
    widget.grab().save(QString::fromStdString(shots + "/page-" + name + ".png"));
    for (const auto& [path, bytes] : files) {
        const QString native = QString::fromStdString(shots + "/pages/" + path);
        QDir().mkpath(QFileInfo(native).absolutePath());
        QFile out(native);
        if (out.open(QIODevice::WriteOnly)) out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
}

// The share of a rectangle's pixels that are near a colour.
double ShareNear(const QImage& image, const QRect& rect, const QColor& color)
{
    int n = 0, all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (std::abs(c.red() - color.red()) < 12 && std::abs(c.green() - color.green()) < 12 &&
                std::abs(c.blue() - color.blue()) < 12)
                ++n;
        }
    return all ? double(n) / all : 0;
}

// The rows of the picture in which a colour covers most of a column band.
int FirstRowNear(const QImage& image, int x, const QColor& color, int fromY = 0)
{
    for (int y = fromY; y < image.height(); ++y)
        if (ShareNear(image, QRect(x, y, 1, 1), color) > 0) return y;
    return -1;
}

class PageViewerTest : public ::testing::Test, protected TPackedManual {
protected:
    PageViewerTest() : TPackedManual("pageview")
    {
        m_viewer.resize(700, 500);
        m_viewer.show();
    }

    void AddAll(const std::map<std::string, std::string>& files)
    {
        for (const auto& [path, bytes] : files) AddPacked(path, bytes);
    }

    THTMLViewer m_viewer;
};

} // namespace

TEST_F(PageViewerTest, AHelpExportShowsItsBandTitlesFiguresAndFloatsAsABrowserDoes)
{
    const auto files = ExportedHelpPages();
    AddAll(files);
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\help\\ch03.html");
    EXPECT_EQ(ToQString(m_viewer.DocumentTitle()), QStringLiteral("Глава 3. Тормозная система"));
    const QImage shot = m_viewer.grab().toImage();
    SaveShot(m_viewer, files, "help-chapter");
    // The navigation band is dark across the page, with its white title readable on it.
    EXPECT_GT(ShareNear(shot, QRect(0, 0, 700, 8), QColor(0x2e, 0x34, 0x36)), 0.9);
    EXPECT_GT(ShareNear(shot, QRect(200, 0, 300, 30), Qt::white), 0.005);
    // The heading's border runs below it in its own colour; the figure has its frame.
    EXPECT_GE(FirstRowNear(shot, 300, QColor(0x72, 0x9f, 0xcf)), 40);
    EXPECT_GE(FirstRowNear(shot, 45, QColor(0x88, 0x8a, 0x85)), 0);
    // The floated wheel stands at the right edge of the text column, the text beside it.
    const int wheelTop = FirstRowNear(shot, 650, QColor(0x4e, 0x9a, 0x06));
    EXPECT_GT(wheelTop, 0);
    EXPECT_LT(FirstRowNear(shot, 100, QColor(0x4e, 0x9a, 0x06)), 0);
}

TEST_F(PageViewerTest, ATitlePageBackgroundIsOnePictureBehindTheWholeBlock)
{
    const auto files = ExportedHelpPages();
    AddAll(files);
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\help\\index.html");
    const QImage shot = m_viewer.grab().toImage();
    SaveShot(m_viewer, files, "help-title");
    // The splash fills its 160 rows once; below it the block's own colour carries the white lines.
    EXPECT_GT(ShareNear(shot, QRect(0, 0, 700, 150), QColor(0x75, 0x50, 0x7b)), 0.9);
    EXPECT_GT(ShareNear(shot, QRect(24, 170, 400, 80), Qt::white), 0.01);
}

TEST_F(PageViewerTest, AWordExportKeepsItsNoteBoxAndAWidePictureScrolls)
{
    const auto files = ExportedWordPages();
    AddAll(files);
    OpenPack();
    m_viewer.LoadFromFile("d:\\manual\\word\\oil.htm");
    EXPECT_EQ(ToQString(m_viewer.DocumentTitle()), QStringLiteral("Замена масла в двигателе"));
    const QImage shot = m_viewer.grab().toImage();
    SaveShot(m_viewer, files, "word-oil");
    EXPECT_GT(ShareNear(shot, QRect(0, 0, 700, 300), QColor(0xff, 0xff, 0xcc)), 0.03);
    EXPECT_GT(m_viewer.horizontalScrollBar()->maximum(), 0);
    m_viewer.SelectAll();
    m_viewer.CopyToClipboard();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Горячее масло может вызвать ожоги.")));
}
