/*
 * Checks TFastBMP, a pixel buffer with three bytes a pixel in the order red, green, blue, then the
 * window whose Face image is what gets painted, and last GrabScreenUnder. Pattern supplies
 * pictures whose colours depend on the position, so a shifted copy or swapped channels show up as
 * a wrong colour. Expected pixels are worked out from Pattern again with the offset applied.
 * Pixmaps and widgets need a Qt application object, which must exist before these tests run.
 */
#include "platform/face_window.h"
#include "platform/pixel_buffer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// A picture whose every pixel differs from its neighbours: (x * 7, y * 11, x + y) per channel.
QImage Pattern(int width, int height)
{
    // The masks keep each channel within a byte. The pictures used here are at most 12 by 10, so
    // nothing wraps: the largest red is 11 * 7 = 77.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 11) & 0xFF, (x + y) & 0xFF));
    return image;
}

QRgb PixelOf(const TFastBMP& buffer, int x, int y)
{
    // Pixel x starts at byte 3 * x of its row. Nothing checks the range, so x and y must lie
    // inside the buffer.
    const std::uint8_t* p = buffer.ScanLine(y) + 3 * x;
    return qRgb(p[0], p[1], p[2]);
}

TEST(FastBmpTest, CreatedWithASizeIsBlack)
{
    const TFastBMP buffer(5, 3);
    ASSERT_EQ(buffer.Size(), QSize(5, 3));
    EXPECT_EQ(buffer.Image().format(), QImage::Format_RGB888);
    // Rows are padded: 5 pixels take 15 bytes, the row 16.
    EXPECT_GE(buffer.BytesPerLine(), 15);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelOf(buffer, x, y), qRgb(0, 0, 0));
}

TEST(FastBmpTest, SizesBelowOneGiveAnEmptyBuffer)
{
    const QSize sizes[] = {{0, 4}, {4, 0}, {-3, 2}, {2, -1}, {0, 0}};
    for (const QSize& size : sizes) {
        const TFastBMP buffer(size.width(), size.height());
        EXPECT_TRUE(buffer.IsEmpty()) << size.width() << "x" << size.height();
        // The valid side must not survive on its own: 4 by 0 gives a width of 0, not 4.
        EXPECT_EQ(buffer.Width(), 0);
    }
}

TEST(FastBmpTest, FillsFromAPictureAsRedGreenBlueBytes)
{
    const QImage picture = Pattern(9, 4);
    // Nine pixels take 27 bytes, which is no multiple of four, so the rows have padding and each
    // one has to be reached through ScanLine.
    for (const TFastBMP& buffer :
         {TFastBMP::FromImage(picture), TFastBMP::FromPixmap(QPixmap::fromImage(picture))}) {
        ASSERT_EQ(buffer.Size(), picture.size());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const std::uint8_t* p = buffer.ScanLine(y) + 3 * x;
                EXPECT_EQ(p[0], qRed(picture.pixel(x, y)));
                EXPECT_EQ(p[1], qGreen(picture.pixel(x, y)));
                EXPECT_EQ(p[2], qBlue(picture.pixel(x, y)));
            }
    }
}

TEST(FastBmpTest, ANullPictureGivesAnEmptyBuffer)
{
    // The buffer starts with pixels in it, so loading a null picture has to drop them rather than
    // leave them standing.
    TFastBMP buffer(4, 4);
    buffer.LoadFrom(QImage());
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.LoadFrom(QPixmap());
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(FastBmpTest, ACopyIsIndependentOfItsOriginal)
{
    const TFastBMP original = TFastBMP::FromImage(Pattern(4, 4));
    TFastBMP copy = original;
    // Byte 3 of row 1 is the red of pixel (1, 1), which is 7 in the pattern. If the copy shared
    // its pixels, the original would change too.
    copy.ScanLine(1)[3] = 0xAB;
    EXPECT_EQ(PixelOf(original, 1, 1), Pattern(4, 4).pixel(1, 1));
    EXPECT_EQ(qRed(PixelOf(copy, 1, 1)), 0xAB);
}

TEST(FastBmpTest, DrawsAPartAtAPointAndClipsAtTheTargetsEdges)
{
    const TFastBMP buffer = TFastBMP::FromImage(Pattern(6, 6));
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    // The part is 4 by 3 and would cover x 5 to 8 and y 6 to 8. The target ends at 7, so three
    // columns and two rows arrive; target (7, 7) shows pattern pixel (4, 2).
    buffer.Draw(target, QPoint(5, 6), QRect(2, 1, 4, 3));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 5 && y >= 6;
            const QRgb expected = inside ? Pattern(6, 6).pixel(x - 5 + 2, y - 6 + 1) : qRgb(1, 2, 3);
            EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
        }
    // Entirely outside the target, or an empty buffer: nothing happens.
    const QImage before = target;
    buffer.Draw(target, QPoint(-20, 30));
    TFastBMP().Draw(target, QPoint(0, 0));
    EXPECT_EQ(target, before);
}

TEST(FaceWindowTest, DrawingOnTheFaceShowsInThePaintedWindow)
{
    TFaceWindow window;
    window.resize(40, 30);
    window.Face().fill(qRgb(10, 20, 30));
    // The picture would reach down to row 31, but the face ends at row 29, so the last picture row
    // to be seen is 29 - 22 = 7.
    window.DrawOnFace(Pattern(10, 10), QPoint(25, 22));
    window.show();
    // Images of different formats compare unequal, hence the conversion before the comparison with
    // the face. The size check below holds for a device pixel ratio of 1.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(shown, window.Face());
    EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(25, 22), Pattern(10, 10).pixel(0, 0));
    // Clipped at the bottom edge.
    EXPECT_EQ(shown.pixel(34, 29), Pattern(10, 10).pixel(9, 7));
    EXPECT_EQ(shown.pixel(35, 29), qRgb(10, 20, 30));
}

TEST(FaceWindowTest, TheFaceFollowsTheWindowsSizeAndKeepsWhatWasDrawn)
{
    TFaceWindow window;
    window.resize(10, 10);
    window.Face().fill(qRgb(200, 100, 50));
    window.resize(20, 15);
    const QImage& face = window.Face();
    ASSERT_EQ(face.size(), QSize(20, 15));
    // The old 10 by 10 area keeps its place at the top left; (15, 12) lies in the added area,
    // which starts black.
    EXPECT_EQ(face.pixel(9, 9), qRgb(200, 100, 50));
    EXPECT_EQ(face.pixel(15, 12), qRgb(0, 0, 0));
}

TEST(FaceWindowTest, TheDefaultRenderedFaceIsACopyOfTheBuffer)
{
    TFaceWindow window;
    window.resize(12, 8);
    window.DrawOnFace(Pattern(12, 8), QPoint(0, 0));
    QImage rendered;
    window.RenderFace(rendered);
    EXPECT_EQ(rendered, window.Face());
    rendered.fill(Qt::white);
    EXPECT_EQ(window.Face().pixel(3, 3), Pattern(12, 8).pixel(3, 3));
}

TEST(FaceWindowTest, DrawingAPictureOutsideTheFaceChangesNothing)
{
    TFaceWindow window;
    window.resize(10, 10);
    window.Face().fill(qRgb(5, 5, 5));
    const QImage before = window.Face();
    // Each of the four calls misses for its own reason: the picture ends left of and above the
    // face, it starts one column past the last, it is null, or the requested part lies outside the
    // 4 by 4 picture.
    window.DrawOnFace(Pattern(4, 4), QPoint(-10, -10));
    window.DrawOnFace(Pattern(4, 4), QPoint(10, 0));
    window.DrawOnFace(QImage(), QPoint(0, 0));
    window.DrawOnFace(Pattern(4, 4), QPoint(0, 0), QRect(8, 8, 2, 2));
    EXPECT_EQ(window.Face(), before);
}

TEST(ScreenGrabTest, WithoutAScreenToGrabTheNeutralFillStandsIn)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "a real screen is grabbed on this platform";
    // The rectangle spans x -50 to -18, and the result still has the full size asked for, filled
    // with the neutral colour.
    const QImage grab = GrabScreenUnder(QRect(-50, 30, 33, 17));
    ASSERT_EQ(grab.size(), QSize(33, 17));
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x) ASSERT_EQ(grab.pixel(x, y), kNeutralScreenFill.rgb());
    // A rectangle without width gives a null image, not a filled one.
    EXPECT_TRUE(GrabScreenUnder(QRect(0, 0, 0, 10)).isNull());
}

} // namespace
