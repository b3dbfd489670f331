// The page viewers of the main window on the generated demo manual, offscreen.

#include "app/main_form.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "viewer/html_frame.h"

#include <gtest/gtest.h>

namespace {

class HtmlFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillValueTerminators();
        InitSharedPathsFrom(DEMO_RUN_DIR);
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
        static bool registered = false;
        if (!registered) {
            AddComponentFactory([](TMainForm& f, TComponents& k) {
                auto frame = std::make_unique<THtmlFrame>(f);
                frame->SetupHtmlAreas(f.Desc.HtmlList);
                k.HtmlFrame = std::move(frame);
            });
            registered = true;
        }
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        frame = static_cast<THtmlFrame*>(form->Components.HtmlFrame.get());
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ClosePackFile();
    }
    std::unique_ptr<TMainForm> form;
    THtmlFrame* frame = nullptr;
};

} // namespace

TEST_F(HtmlFrameTest, TheReadingScreenShowsItsStartPageInThePanel)
{
    form->show();
    form->ExecCommand("screen2=html\\start.htm", {}, true, 0, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->parentWidget(), form->PanelBkgrd);
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("html\\start.htm"));
    EXPECT_FALSE(viewer->DocumentTitle().empty());
    form->grab().save(QStringLiteral("/tmp/html-frame-reading.png"));

    // Another page through the dispatcher, then back through the history.
    form->ExecCommand("html2=html\\Maintenance\\torques.htm", {}, true, 0, 0);
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("torques.htm"));
    EXPECT_EQ(frame->Sections(1).back(), ExeDir + "html\\Maintenance\\torques.htm");
    const int entries = viewer->HistoryCount();
    form->ExecCommand("html2=html\\Maintenance\\torques.htm", {}, true, 0, 0);
    EXPECT_EQ(viewer->HistoryCount(), entries); // a page in the history is not loaded again
    form->ExecCommand("back", {}, true, 0, 0);
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("start.htm"));

    // A screen without areas hides the viewer; coming back shows it again.
    form->ExecCommand("1", {}, true, 0, 0);
    EXPECT_FALSE(viewer->isVisible());
    form->ExecCommand("2", {}, true, 0, 0);
    EXPECT_TRUE(viewer->isVisible());
    form->ExecCommand("2", {}, true, 0, 0); // the screen on view keeps its viewer
    EXPECT_TRUE(viewer->isVisible());
}

TEST_F(HtmlFrameTest, APageThatCannotBeLoadedHidesTheViewer)
{
    form->show();
    form->ExecCommand("2", {}, true, 0, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    ASSERT_TRUE(viewer->isVisible());
    form->ExecCommand("html2=html\\no-such-page.htm", {}, true, 0, 0);
    EXPECT_FALSE(viewer->isVisible());
}
