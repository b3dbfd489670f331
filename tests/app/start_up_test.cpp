// The start-up on manuals made for the case: a description without screens, a first screen
// without its picture, a manual without a title, a damaged bundle; in the window and as the
// viewer's process.

#include "app/main_form.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "authoring/pack_writer.h"

#include "common/pictures.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <algorithm>
#include <filesystem>

namespace {

// The window buttons and one button of the first screen, all with pictures in the bundle.
const char* const kHeader = "close vx=700 vy=5\n"
                            "    fn1=x_up.bmp; fn2=x_mv.bmp; fn3=x_dn.bmp;\n"
                            "    hint=close;\n"
                            "    wav=no\n"
                            "1 button vx=10 vy=300\n"
                            "    fn1=b_up.bmp; fn2=b_mv.bmp; fn3=b_dn.bmp;\n"
                            "    go=2\n"
                            "    hint=next;\n"
                            "    wav=no\n";

// The tests count on these sizes and colours: a red close button of 20 x 20, a blue button of 60 x
// 30 and a background of 760 x 400. The window extents and the pixels probed further down follow
// from them and from the positions in kHeader.
std::vector<RBundleMember> Pictures()
{
    std::vector<RBundleMember> members;
    for (const char* name : {"x_up.bmp", "x_mv.bmp", "x_dn.bmp"}) members.push_back({name, PictureBytes(Qt::red, 20, 20, "BMP")});
    for (const char* name : {"b_up.bmp", "b_mv.bmp", "b_dn.bmp"}) members.push_back({name, PictureBytes(Qt::blue, 60, 30, "BMP")});
    members.push_back({"bg.bmp", PictureBytes(Qt::darkGreen, 760, 400, "BMP")});
    return members;
}

// A run folder with a container and a bundle of the description and the pictures (or the bundle
// bytes as given).
std::string WriteManual(const std::string& name, const std::string& structText, const std::string* bundleBytes = nullptr)
{
    const std::string run = MakeTestFolder(name) + "/run";
    std::vector<RBundleMember> members = Pictures();
    std::string text;
    // Line ends become CR LF before encoding, so "a\nb" is stored as "a\r\nb".
    for (char c : structText) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    members.insert(members.begin(), {"Struct.cfs", EncodeCfs(text)});
    // Given bytes replace the whole bundle, so structText and the pictures then play no part. The
    // container below is written either way, which leaves the bundle as the only thing that
    // differs between the cases.
    WriteNativeFile(run + "/Mev.dhl", bundleBytes ? *bundleBytes : BuildBundle(members));
    RPackNode root;
    root.isDir = true;
    root.children.push_back({"readme.txt", false, "probe", {}});
    WriteNativeFile(run + "/interface.dat", WritePackImage(LayoutPack(root)));
    return run;
}

std::string NoScreens() { return WriteManual("no-screens", std::string("title=probe\n") + kHeader); }
std::string EmptyDescription() { return WriteManual("empty", ""); }
// The screen names a picture that Pictures() does not make, while the pictures of its buttons are
// all there.
std::string NoBackground() { return WriteManual("no-background", std::string("title=probe\n") + kHeader + "1 _screen=missing.bmp\n"); }
std::string NoTitle() { return WriteManual("no-title", std::string(kHeader) + "1 _screen=bg.bmp\n"); }
std::string DamagedBundle()
{
    std::string bytes = BuildBundle({{"Struct.cfs", EncodeCfs("title=probe")}});
    // Half of a well-formed bundle: the file exists and begins correctly but ends too soon.
    bytes.resize(bytes.size() / 2);
    return WriteManual("damaged", {}, &bytes);
}

class StartUpTest : public ::testing::Test {
protected:
    // Runs after the test body, whose local form is destroyed by then, so the window goes before
    // the pack file is closed.
    void TearDown() override { ClosePackFile(); }

    // Takes the manual in the folder as the running one and starts a window on it.
    std::unique_ptr<TMainForm> Start(const std::string& run, bool started)
    {
        OpenDemoManual(run);
        auto form = std::make_unique<TMainForm>();
        // An EXPECT, since gtest's fatal assertions cannot be used in a function that returns a
        // value. The form comes back even when the start went otherwise than expected, so callers
        // check for themselves that it is visible.
        EXPECT_EQ(form->StartUp(), started) << run << ": " << form->StartFailure().message;
        return form;
    }

    // Presses and releases the close button of the screen on view, as the reader does.
    static void ClickClose(TMainForm& form)
    {
        const auto& buttons = form.Description().Buttons(form.ScreenOnView());
        // The button is found by its command, not by its place. The close entry in kHeader has no
        // go line, so this also relies on the description giving it "exit".
        const auto close = std::find_if(buttons.begin(), buttons.end(), [](const RBtn& b) { return b.go == "exit"; });
        ASSERT_NE(close, buttons.end());
        // Five pixels in from the corner: the close button at 700, 5 is pressed at 705, 10, well
        // within its 20 x 20 picture.
        const QPoint inside(close->vx + 5, close->vy + 5);
        // The handlers are called directly below and would take a point that no pointer could
        // reach, so the point is checked against the window first.
        ASSERT_TRUE(form.rect().contains(inside)) << "the close button lies outside the window";
        form.FormMouseMove(inside, Qt::NoModifier);
        form.FormMouseDown(inside, Qt::LeftButton, Qt::NoModifier);
        form.FormMouseUp(inside, Qt::LeftButton);
    }

    static bool ClosesCompletely(TMainForm& form)
    {
        // Closing need not be over when the click returns. The wait keeps the event loop running
        // until the form both reports that it is closing and is hidden, or gives up after 20
        // seconds.
        return QTest::qWaitFor([&] { return form.Closing() && !form.isVisible(); }, 20000);
    }
};

} // namespace

TEST_F(StartUpTest, AManualThatCannotBeShownStopsWithoutAWindowAndSaysWhy)
{
    struct Case {
        const char* what;
        std::string run;
        std::string said; // a part of the line for standard error
    };
    const std::vector<Case> cases = {
        {"an empty description", EmptyDescription(), "Struct.cfs describes no screen"},
        {"a description without screens", NoScreens(), "Struct.cfs describes no screen"},
        {"a damaged bundle", DamagedBundle(), "damaged interface bundle"},
    };
    for (const auto& c : cases) {
        auto form = Start(c.run, false);
        EXPECT_FALSE(form->isVisible()) << c.what;
        EXPECT_NE(form->StartFailure().status, 0) << c.what;
        // The message has to name the bundle of this very case, so a failure left over from an
        // earlier one would not pass.
        EXPECT_NE(form->StartFailure().message.find(c.run + "/Mev.dhl: "), std::string::npos) << form->StartFailure().message;
        EXPECT_NE(form->StartFailure().message.find(c.said), std::string::npos) << form->StartFailure().message;
        // The window goes before the pack file here too, since TearDown comes only after the last
        // case and the next one opens its own manual.
        form.reset();
        ClosePackFile();
    }
}

TEST_F(StartUpTest, AFirstScreenWithoutItsPictureIsTheWindowColourAroundItsElements)
{
    auto form = Start(NoBackground(), true);
    ASSERT_TRUE(form->isVisible());
    // The close button at 700..720 and the button at 300..330 set the extent.
    EXPECT_EQ(form->size(), QSize(720, 330));
    const QImage face = form->grab().toImage();
    if (const std::string shots = ShotsFolder(); !shots.empty())
        face.save(QString::fromStdString(shots + "/start-up-no-background.png"));
    // The first point lies outside both buttons and shows the bare window. The other two are
    // inside them: 710, 15 is the middle of the close button at 700..720 by 5..25, and 40, 315 the
    // middle of the button at 10..70 by 300..330.
    EXPECT_EQ(face.pixelColor(300, 100), QColor(Qt::white));
    EXPECT_EQ(face.pixelColor(710, 15), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(40, 315), QColor(Qt::blue));
    ClickClose(*form);
    EXPECT_TRUE(ClosesCompletely(*form));
}

TEST_F(StartUpTest, ExitInAManualWithoutATitleClosesTheWindow)
{
    auto form = Start(NoTitle(), true);
    ASSERT_TRUE(form->isVisible());
    // Makes sure the case is the intended one: with a title present, the exit below would prove
    // nothing about a manual without one.
    EXPECT_TRUE(form->Title().empty());
    EXPECT_EQ(form->size(), QSize(760, 400));
    ClickClose(*form);
    EXPECT_TRUE(ClosesCompletely(*form));
}

// Runs the program itself, without the fixture: the manual reaches it only through the environment
// variable, and the test sees only its exit and its standard error.
TEST(ViewerProcess, AManualThatCannotBeShownEndsWithAFailureStatusAndOneLine)
{
    for (const std::string& run : {EmptyDescription(), DamagedBundle()}) {
        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRunDirVariable), QString::fromStdString(run));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        viewer.setProcessEnvironment(env);
        viewer.start(QStringLiteral(MANUAL_VIEWER_PATH), {});
        ASSERT_TRUE(viewer.waitForFinished(20000)) << run;
        // A crash also gives a non-zero code, so the normal exit is checked apart from the status.
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(viewer.exitCode(), 0) << run;
        const QString said = QString::fromUtf8(viewer.readAllStandardError());
        // Exactly one line end: a second message, even a warning from the framework, fails the
        // test as surely as silence does.
        EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromStdString(run + "/Mev.dhl: "))) << said.toStdString();
    }
}
