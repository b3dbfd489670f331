// The main window on the demo manual, offscreen: start-up, pictures, pointer and screen switches.

#include "app/main_form.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "media/btn_fade.h"
#include "platform/instance_bus.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QMovie>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        form = std::make_unique<TMainForm>();
        // A fatal failure here makes the framework skip the test's body, so the tests can use form
        // without checking it.
        ASSERT_TRUE(form->StartUp());
    }
    void TearDown() override
    {
        // reset does nothing on an empty pointer, so this also holds when SetUp stopped early.
        form.reset();
        ClosePackFile();
    }

    // The face where an element stands.
    QImage FaceAt(const QRect& rect) const { return form->Face().copy(rect); }

    // Right and Bottom lie one past the button, while a QRect made from two points includes both.
    // With vx 10 and Right 30 the rectangle covers columns 10 to 29, a width of 20.
    static QRect RectOf(const RBtn& b) { return QRect(QPoint(b.vx, b.vy), QPoint(b.Right - 1, b.Bottom - 1)); }

    // Waits until the button's cross-fade has ended.
    bool FadeEnded(int index) const
    {
        // qWaitFor keeps the event loop running, so the fade can advance while the test waits;
        // after five seconds it gives up and returns false.
        return QTest::qWaitFor([&] { return !form->ButtonPictures()[index].Effect->Running(); }, 5000);
    }

    // The index of the first button of the screen whose command is go.
    int ButtonWith(const std::string& go) const
    {
        // The index belongs to the screen on view and serves for ButtonPictures as well, so it has
        // to be looked up before the screen changes. It is -1 when no button matches.
        const auto& buttons = form->Description().Buttons(form->ScreenOnView());
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].go == go) return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<TMainForm> form;
};

// Images of different formats do not compare as equal, so both sides are brought to the same one
// first.
QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// A cross-fade ends on the blend at level 255, which may lie one step short of the picture.
bool LooksLike(const QImage& face, const QImage& picture)
{
    const QImage a = Rgb(face);
    const QImage b = Rgb(picture);
    // Different sizes end the comparison here, before a pixel outside the second image could be
    // read.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The slack is one step in each channel: 200 against 201 passes, 200 against 202 does
            // not.
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 || std::abs(qBlue(p) - qBlue(q)) > 1)
                return false;
        }
    return true;
}

} // namespace

TEST_F(MainFormTest, TheFirstScreenShowsItsBackgroundAndEveryUpPicture)
{
    EXPECT_EQ(form->windowTitle(), ToQString(form->Title()));
    EXPECT_FALSE(form->Title().empty());
    EXPECT_EQ(form->size(), form->Background().size());
    const auto& buttons = form->Description().Buttons(0);
    ASSERT_FALSE(buttons.empty());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // A button without an up picture has nothing to compare with the face.
        if (form->ButtonPictures()[i].Up.isNull()) continue;
        EXPECT_EQ(Rgb(FaceAt(RectOf(buttons[i]))), Rgb(form->ButtonPictures()[i].Up)) << "button " << i;
    }
    // Captions are drawn into the pictures: the up picture differs from the blank plate.
    const int guide = ButtonWith("screen2=html\\start.htm");
    ASSERT_GE(guide, 0);
    EXPECT_FALSE(form->Description().Buttons(0)[guide].textcaption.empty());
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form->Face().save(QString::fromStdString(shots + "/main-form-screen1.png"));
}

TEST_F(MainFormTest, HoverPressAndReleaseIssueTheButtonsCommand)
{
    const int guide = ButtonWith("screen2=html\\start.htm");
    ASSERT_GE(guide, 0);
    const RBtn b = form->Description().Buttons(0)[guide];
    // Ten pixels in from the corner keeps clear of the edge, which does not count as part of the
    // button.
    const QPoint inside(b.vx + 10, b.vy + 10);

    form->FormMouseMove(inside, Qt::NoModifier);
    // Until the fade has ended the face shows a blend that matches neither picture.
    ASSERT_TRUE(FadeEnded(guide));
    EXPECT_TRUE(LooksLike(FaceAt(RectOf(b)), form->ButtonPictures()[guide].Mv));
    // The two pictures must differ by more than the slack, or the check before this one would pass
    // without any change on the face.
    EXPECT_FALSE(LooksLike(form->ButtonPictures()[guide].Up, form->ButtonPictures()[guide].Mv));

    form->FormMouseDown(inside, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(FadeEnded(guide));
    EXPECT_TRUE(form->ButtonPictures()[guide].Pressed);
    EXPECT_TRUE(LooksLike(FaceAt(RectOf(b)), form->ButtonPictures()[guide].Dn));

    form->FormMouseUp(inside, Qt::LeftButton);
    // Commands count screens from 1 and ScreenOnView from 0, so screen2 is index 1.
    EXPECT_EQ(form->ScreenOnView(), 1);
    EXPECT_EQ(form->size(), form->Background().size());
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form->grab().save(QString::fromStdString(shots + "/main-form-screen2.png"));

    // A bare number is a screen number too, so "1" leads back to index 0. Numbers without a screen
    // leave the view alone, and "Screen3=" works despite its capital and the empty part after "=".
    form->ExecCommand("1", {}, true, kKindButton, 0);
    EXPECT_EQ(form->ScreenOnView(), 0);
    for (const char* ignored : {"0", "-1", "99"}) {
        form->ExecCommand(ignored, {}, true, kKindButton, 0);
        EXPECT_EQ(form->ScreenOnView(), 0) << ignored;
    }
    form->ExecCommand("Screen3=", {}, true, kKindButton, 0);
    EXPECT_EQ(form->ScreenOnView(), 2);
}

TEST_F(MainFormTest, ThePointerLeavingTheWindowLeavesNoButtonLit)
{
    const int guide = ButtonWith("screen2=html\\start.htm");
    ASSERT_GE(guide, 0);
    const RBtn b = form->Description().Buttons(0)[guide];
    form->FormMouseMove(QPoint(b.vx + 10, b.vy + 10), Qt::NoModifier);
    ASSERT_TRUE(FadeEnded(guide));
    ASSERT_TRUE(form->ButtonPictures()[guide].Hover);

    QEvent leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, but the button then fades back to its up
    // picture, so a second wait is needed.
    QCoreApplication::sendEvent(form.get(), &leave);
    ASSERT_TRUE(FadeEnded(guide));
    EXPECT_FALSE(form->ButtonPictures()[guide].Hover);
    EXPECT_TRUE(LooksLike(FaceAt(RectOf(b)), form->ButtonPictures()[guide].Up));
}

TEST_F(MainFormTest, APressOnTheEdgePixelMissesTheButton)
{
    const int guide = ButtonWith("screen2=html\\start.htm");
    const RBtn b = form->Description().Buttons(0)[guide];
    // The point is on the leftmost column but five pixels down, so only the left edge decides: a
    // hit has to lie further in than vx.
    form->FormMouseMove(QPoint(b.vx, b.vy + 5), Qt::NoModifier);
    form->FormMouseDown(QPoint(b.vx, b.vy + 5), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(form->ButtonPictures()[guide].Pressed);
    EXPECT_FALSE(form->ButtonPictures()[guide].Hover);
    form->FormMouseUp(QPoint(b.vx, b.vy + 5), Qt::LeftButton);
    EXPECT_EQ(form->ScreenOnView(), 0);
}

TEST_F(MainFormTest, AShiftPressChangesASwitchWithoutItsCommand)
{
    const auto& ones = form->Description().SwitchesOne(0);
    ASSERT_FALSE(ones.empty());
    // The state is copied because ones refers to the form's own list, which the press changes.
    const bool before = ones[0].state;
    form->FormMouseDown(QPoint(ones[0].vx + 2, ones[0].vy + 2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NE(form->Description().SwitchesOne(0)[0].state, before);
    EXPECT_EQ(form->ScreenOnView(), 0);
}

TEST_F(MainFormTest, TheAnimatedPictureRestsWhileHiddenOnTheReadingScreen)
{
    const QMovie* piston = form->Piston();
    ASSERT_NE(piston, nullptr) << "the demo has no piston.gif";
    EXPECT_EQ(piston->state(), QMovie::Running);
    form->ExecCommand("2", {}, true, kKindButton, 0);
    // Paused rather than stopped: a paused QMovie keeps its frame and goes on from there once
    // screen 3 is shown.
    EXPECT_EQ(piston->state(), QMovie::Paused);
    form->ExecCommand("3", {}, true, kKindButton, 0);
    EXPECT_EQ(piston->state(), QMovie::Running);
}

TEST(WindowOutlines, TheOpeningEffectEndsOnAnEllipseAroundTheWindow)
{
    OpenDemoManual(DEMO_RUN_DIR);
    TMainForm form;
    ASSERT_TRUE(form.StartUp());
    const int w = form.width();
    const int h = form.height();
    // The effect is drawn over time, so the test waits until the log holds at least a quarter of
    // the width in steps, plus one; a width of 800 needs 201 entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.OutlineLog().size() >= static_cast<std::size_t>(w / 4 + 1); }, 20000));
    const QRect last = form.OutlineLog().back();
    // The last outline reaches about half a width past each side. For a width of 800 its left is
    // at most -396 and its right at least 1195, while top and bottom only have to cover the
    // window.
    EXPECT_LE(last.left(), -(w / 2) + 4);
    EXPECT_GE(last.right(), w + w / 2 - 5);
    EXPECT_LE(last.top(), 0);
    EXPECT_GE(last.bottom(), h - 1);
    ClosePackFile();
}

TEST_F(MainFormTest, ExitClosesThroughTheEffectAndStoresTheSwitches)
{
    // A switch marked to be stored, changed without its command.
    int stored = -1;
    int storedScreen = -1;
    // The break leaves only the inner loop; the test on stored ends the outer one, so the first
    // switch found is kept.
    for (int screen = 0; screen < form->ScreenCount() && stored < 0; ++screen) {
        const auto& ones = form->Description().SwitchesOne(screen);
        for (std::size_t i = 0; i < ones.size(); ++i)
            if (ones[i].store) {
                stored = static_cast<int>(i);
                storedScreen = screen;
                break;
            }
    }
    ASSERT_GE(stored, 0) << "the demo stores no one-way switch";
    // SimulatePress is given an index but no screen, so the switch's screen has to be on view
    // first. The command number is the index plus one.
    if (storedScreen != 0) form->ExecCommand(std::to_string(storedScreen + 1), {}, true, kKindButton, 0);
    const bool changed = !form->Description().SwitchesOne(storedScreen)[stored].state;
    form->SimulatePress(kKindSwitchOne, stored);
    ASSERT_EQ(form->Description().SwitchesOne(storedScreen)[stored].state, changed);

    form->ExecCommand("exit", {}, true, kKindSwitchOne, 0);
    EXPECT_EQ(form->ExitButton(), -1); // only a button records itself
    // Closing also takes time: both the flag and the hidden window are awaited before the last
    // outline is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Closing() && !form->isVisible(); }, 20000));
    const QRect last = form->OutlineLog().back();
    EXPECT_LE(last.width(), 2); // the vanishing ellipse at the middle
    EXPECT_NEAR(last.center().x(), form->width() / 2, 2);

    // The old window is destroyed before the new one is built, which a plain assignment would do
    // the other way round. The new window can then take the changed state only from what was
    // stored.
    form.reset();
    form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartUp());
    EXPECT_EQ(form->Description().SwitchesOne(storedScreen)[stored].state, changed);
}

TEST(ViewerProcess, ASecondViewerEndsSilentlyWhileTheFirstStays)
{
    const QString viewer = QStringLiteral(DEMO_RUN_DIR "/manual-viewer");
    QProcess first;
    first.setWorkingDirectory(QStringLiteral(DEMO_RUN_DIR));
    first.start(viewer, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first viewer serves the bus once it holds the lock and shows its window.
    const std::string socket = InstanceBusSocketPath(static_cast<std::uint32_t>(first.processId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(socket); }, 30000));
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.start(viewer, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    // A normal exit with code 0 and an empty error stream tells a viewer that gave way from one
    // that crashed or complained.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first viewer would go on running, so it is killed, and waited for so that its QProcess
    // is not destroyed while the process lives.
    first.kill();
    first.waitForFinished();
}
