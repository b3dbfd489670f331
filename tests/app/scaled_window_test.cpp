// The main window on a scaled interface, offscreen, with the framework's factor at 1.5 as the
// start-up sets it for the demo on a 2560 x 1440 screen.

#include "app/main_form.h"
#include "data/pack_container.h"
#include "common/test_env.h"
#include "viewer/popup_win.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Set before the test program's application is made, which is when the framework reads it.
const bool g_scaled = [] { return ::setenv("QT_SCALE_FACTOR", "1.5", 1) == 0; }();

// The steepest step between neighbouring pixels of a picture, against its whole contrast: text
// drawn at the screen's pixels has stems one pixel from dark to light, while a picture of
// design-size text scaled up smoothly spreads each edge over a pixel and a half.
double Steepness(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int darkest = 255, lightest = 0, steepest = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int here = grey.pixelColor(x, y).value();
            darkest = std::min(darkest, here);
            lightest = std::max(lightest, here);
            if (x + 1 < grey.width()) steepest = std::max(steepest, std::abs(here - grey.pixelColor(x + 1, y).value()));
        }
    return lightest > darkest ? double(steepest) / (lightest - darkest) : 0.0;
}

class ScaledWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        static bool registered = false;
        if (!registered) {
            AddComponentFactory([](IMainWindow& window, TComponents& components) {
                BuildPopups(window, components, [](const std::string&) {});
            });
            registered = true;
        }
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        ClosePackFile();
    }
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(ScaledWindowTest, TheWindowHasTheScreensPixelsItsCaptionsAreDrawnAtThatSizeAndButtonsHitWhereDrawn)
{
    const double ratio = form->devicePixelRatioF();
    ASSERT_TRUE(g_scaled);
    ASSERT_DOUBLE_EQ(ratio, 1.5);
    EXPECT_EQ(form->size(), QSize(740, 560));
    EXPECT_EQ(form->Face().size(), QSize(1110, 840));
    const QImage shot = form->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1110, 840));
    if (const std::string shots = ShotsFolder(); !shots.empty()) shot.save(QString::fromStdString(shots + "/scaled-1.5.png"));

    // The caption of the button that opens the guide, drawn by the program onto its picture.
    const auto& buttons = form->Description().Buttons(0);
    int guide = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].go == "screen2=html\\start.htm") guide = static_cast<int>(i);
    ASSERT_GE(guide, 0);
    const RBtn& b = buttons[static_cast<std::size_t>(guide)];
    ASSERT_FALSE(b.textcaption.empty());
    const QRect caption(b.vx + b.texttx, b.vy + b.textty, b.textbx - b.texttx, b.textby - b.textty);
    const QImage drawn = shot.copy(QRect(qRound(caption.x() * ratio), qRound(caption.y() * ratio),
                                         qRound(caption.width() * ratio), qRound(caption.height() * ratio)));
    EXPECT_GT(Steepness(drawn), 0.7) << "the caption looks like a picture of design-size text made larger";

    // A popup's items are written onto their pictures the same way.
    auto* popups = static_cast<TControlPopupWindow*>(form->WindowComponents().Popups.get());
    ASSERT_NE(popups, nullptr);
    popups->ShowPopup(4, QPoint(50, 50));
    TPopupWindow* menu = popups->Popup(4);
    ASSERT_TRUE(menu && menu->isVisible());
    const QImage items = menu->grab().toImage();
    EXPECT_EQ(items.size(), menu->size() * ratio);
    EXPECT_GT(Steepness(items), 0.7) << "the popup's items look like pictures of design-size text made larger";
    if (const std::string shots = ShotsFolder(); !shots.empty()) items.save(QString::fromStdString(shots + "/scaled-popup.png"));
    popups->HidePopups();
    // The button keeps its design rectangle; a press and release inside it opens the guide.
    EXPECT_EQ(QSize(b.Right - b.vx, b.Bottom - b.vy), form->ButtonPictures()[static_cast<std::size_t>(guide)].Up.deviceIndependentSize().toSize());
    const QPoint inside(b.vx + 20, b.vy + 15);
    QTest::mouseMove(form->windowHandle(), inside);
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, inside);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ScreenOnView() == 1; }, 5000));
    EXPECT_EQ(form->size(), QSize(740, 560));
}
