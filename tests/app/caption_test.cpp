/*
 * Draws short captions into small white images and checks the pixels that DrawCaption leaves
 * there. Letter spacing is checked by comparing a text drawn whole with the same text drawn in
 * pieces, colour and clipping by visiting each pixel, and the default size by measuring the height
 * of the dark ink. The helpers supply the blank image and the advance of one bold character.
 */
#include "app/caption.h"

#include "data/qt_text.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

QImage Blank() 
{
    QImage image(120, 40, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

// Turns points into pixels at 96 dots an inch, so 10 points give 13 pixels, and measures in bold
// whatever f.bold says.
int BoldAdvance(const RCaptionFont& f, QChar ch)
{
    QFont font(ToQString(f.name));
    font.setPixelSize(static_cast<int>(std::lround(f.size * 96.0 / 72.0)));
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(ch);
}

} // namespace

TEST(Caption, EveryCharacterAdvancesByItsBoldWidthLessOne)
{
    for (const bool bold : {false, true}) {
        RCaptionFont font{"DejaVu Sans", 10, bold, false, false, false, 0x000080};
        const QRect rect(10, 5, 100, 30);
        QImage whole = Blank();
        DrawCaption(whole, rect, "Дв"_w, font);
        QImage pieces = Blank();
        DrawCaption(pieces, rect, "Д"_w, font);
        // Only the left edge moves, so both pieces keep the right and bottom limits of the whole
        // caption.
        DrawCaption(pieces, rect.adjusted(BoldAdvance(font, QChar(0x0414)) + LetterSpacing, 0, 0, 0), "в"_w, font);
        EXPECT_EQ(whole, pieces) << "bold " << bold;
    }
}

TEST(Caption, DrawsInItsColourAndOnlyInsideItsRectangle)
{
    RCaptionFont font{"DejaVu Sans", 14, true, false, false, false, 0x0000FF}; // red
    QImage image = Blank();
    // Four capital W at 14 points are wider than these 12 pixels, so the drawing has to be cut.
    const QRect rect(20, 10, 12, 12);
    DrawCaption(image, rect, "WWWW", font);
    bool inked = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white) continue;
            EXPECT_TRUE(rect.contains(x, y)) << x << "," << y;
            EXPECT_GT(c.red(), c.blue());
            inked = true;
        }
    EXPECT_TRUE(inked);
}

TEST(Caption, ACaptionWithoutSizeIsDrawnAtTheDefaultSize)
{
    const RCaptionFont font{"DejaVu Sans", 0, false, false, false, false, 0x000000};
    QImage image = Blank();
    DrawCaption(image, QRect(4, 4, 112, 32), "Назад"_w, font);
    if (const std::string folder = ShotsFolder(); !folder.empty())
        image.save(QString::fromStdString(folder + "/caption-without-size.png"));

    // With these start values an image without dark ink fails the height check: -1 - 40 + 1 gives
    // -40.
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const QFontMetrics defaultSize{QFont(QStringLiteral("DejaVu Sans"))};
    // Rows of faint edge ink fall below the threshold; a one-pixel font leaves a dot.
    EXPECT_GE(bottom - top + 1, defaultSize.capHeight() * 2 / 3);
}
