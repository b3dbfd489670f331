// The dialog of the demo manual as the start-up makes it: its search layout with the result
// list, the status and the progress bar drawn on it, and its message layout widened by a long
// message; the pictures are saved for a person to look at. Then the main window with the
// program's factories: the dialog, its status line, the font installer's page folder and the
// result list during a new search.

#include "search/cool_dialog.h"
#include "search/scale_bar.h"
#include "search/text_search.h"

#include "app/main_form.h"
#include "data/pack_container.h"
#include "settings/font_installer.h"
#include "settings/small_controls.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"

#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "media/window_fade.h"
#include "screen/screen_description.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "search/dialog_fixture.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

namespace {

class DemoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        ReadBin = std::make_unique<TReadBin>();
        ReadBin->Open(ExeDir + "Mev.dhl");
        BinSize = ReadBin->ReadToBuffer("Struct.cfs", BinBuffer);
        TDynamicStringArray lines;
        DecodeCfs(BinBuffer, BinSize, lines, true);
        ReadHeader(lines, window.Desc);
        ReadElements(lines, window.Desc);
        window.SetLabels(window.Desc.TextList);
        window.AppTitle = UniqueTitle();
    }
    void TearDown() override
    {
        window.Components.ScaleBar.reset();
        window.Components.Dialog.reset();
        ReadBin.reset();
    }
    TCoolDialog& Build()
    {
        BuildCoolDialog(window, window.Components);
        EXPECT_NE(window.Components.Dialog, nullptr);
        window.Search->Dialog = window.Components.Dialog.get();
        BuildScaleBar(window, window.Components);
        return window.Dialog();
    }
    void Settle(TCoolDialog& dialog)
    {
        ASSERT_TRUE(dialog.Visible());
        ASSERT_TRUE(WaitFor([&] { return !dialog.Fade().Running(); }));
    }

    TDialogWindow window;
};

TEST_F(DemoDialogTest, MadeOnlyInTheMainViewer)
{
    window.Aux = true;
    BuildCoolDialog(window, window.Components);
    EXPECT_EQ(window.Components.Dialog, nullptr);
    window.Aux = false;
    TCoolDialog& dialog = Build();
    EXPECT_FALSE(dialog.Visible());
    // Borderless, over the main window, never modal.
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.parentWidget(), &window.Main);
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
    dialog.ShowDialog(0, "Игра не установлена."_w);
    EXPECT_TRUE(dialog.Fade().Running());
    Settle(dialog);
    EXPECT_EQ(dialog.Layouts().Pictures.size(), 4u);
    EXPECT_EQ(dialog.Layouts().Switches[1].size(), 3u);
}

TEST_F(DemoDialogTest, SearchLayoutWithResultsStatusAndProgress)
{
    window.Search->Found.Files = {"html\\engine\\oil.htm", "html\\engine\\filter.htm", "html\\brakes\\pads.htm"};
    window.Search->Found.Titles = {"Замена масла в двигателе"_w, "Масляный фильтр"_w, "Тормозные колодки"_w};
    TCoolDialog& dialog = Build();
    dialog.ShowDialog(1, {});
    Settle(dialog);
    // "Во всех страницах" is on in the file: the results are listed at once.
    ASSERT_NE(dialog.ResultList(), nullptr);
    EXPECT_EQ(dialog.ResultList()->count(), 3);
    EXPECT_EQ(dialog.height(), dialog.FullHeight());
    window.Search->Field->setText(QStringLiteral("масло"));
    SaveShot(dialog, "dialog_search_results.png");

    // Halfway through a scan.
    auto& bar = static_cast<TScaleBar&>(*window.Components.ScaleBar);
    ASSERT_GT(bar.RightX(), bar.LeftX());
    const QImage before = Grab(dialog);
    while (bar.Position() < (bar.LeftX() + bar.RightX()) / 2) bar.StepScaleBar();
    const QImage halfway = Grab(dialog);
    EXPECT_NE(halfway.pixel(bar.LeftX() + 2, bar.TopY() + 2), before.pixel(bar.LeftX() + 2, bar.TopY() + 2));
    EXPECT_EQ(halfway.pixel(bar.RightX() - 2, bar.TopY() + 2), before.pixel(bar.RightX() - 2, bar.TopY() + 2));
    SaveShot(dialog, "dialog_search_progress.png");

    // Nothing found: the list goes, the dialog is short and the status says so on the dialog.
    bar.ResetScaleBar();
    dialog.ShowResults(RFindResult{});
    window.Status->ShowStatus("Текст не найден"_w);
    EXPECT_EQ(dialog.height(), TCoolDialog::kShortHeight);
    const QImage status = Grab(dialog);
    EXPECT_NE(status.copy(33, 58, 100, 12), dialog.ComposedPicture()->copy(33, 58, 100, 12));
    SaveShot(dialog, "dialog_search_not_found.png");
}

TEST_F(DemoDialogTest, MessagesAreCentredOrWidenTheLayout)
{
    TCoolDialog& dialog = Build();
    dialog.ShowDialog(0, "Текст не найден"_w);
    Settle(dialog);
    EXPECT_EQ(dialog.Widening(), 0);
    const int narrow = dialog.width();
    SaveShot(dialog, "dialog_message.png");
    dialog.CloseDialog();

    dialog.ShowDialog(0, "Выберите файл для распаковки: архив ещё не открыт ни в одной странице."_w);
    Settle(dialog);
    EXPECT_GT(dialog.Widening(), 0);
    EXPECT_EQ(dialog.width(), narrow + dialog.Widening());
    SaveShot(dialog, "dialog_message_wide_demo.png");
}

// The factories in the order of the program's own start, once per process.
void RegisterProgramFactories()
{
    static const bool registered = [] {
        AddComponentFactory(BuildCoolDialog);
        AddComponentFactory(BuildFontInstaller);
        AddComponentFactory(BuildHtmlFrame);
        AddComponentFactory(BuildTextSearch);
        AddComponentFactory(BuildTreeViews);
        AddComponentFactory(BuildScaleBar);
        return true;
    }();
    (void)registered;
}

TEST(DemoMainWindow, OpensTheDialogDrawsItsStatusOnItAndTellsTheFontInstallerItsPages)
{
    RegisterProgramFactories();
    OpenDemoManual(DEMO_RUN_DIR);
    auto form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartUp());
    TComponents& components = form->WindowComponents();
    ASSERT_NE(components.Dialog, nullptr);
    ASSERT_NE(components.ScaleBar, nullptr);
    auto& dialog = static_cast<TCoolDialog&>(*components.Dialog);
    EXPECT_FALSE(dialog.Visible());

    form->ExecCommand("2", {}, true, kKindButton, 0);
    ASSERT_EQ(form->ScreenOnView(), 1);
    // Every page opened tells the font installer its folder.
    form->ExecCommand("html2=html\\Engine\\pistons.htm", {}, true, kKindButton, 0);
    ASSERT_NE(components.FontInstaller, nullptr);
    EXPECT_TRUE(AsciiLower(static_cast<TNavFont&>(*components.FontInstaller).FontFolder()).ends_with("\\html\\engine\\"));

    form->ExecCommand("findnext", {}, true, kKindButton, 0);
    ASSERT_TRUE(dialog.Visible());
    ASSERT_TRUE(WaitFor([&] { return !dialog.Fade().Running(); }));
    EXPECT_EQ(dialog.CurrentLayout(), TCoolDialog::kSearchLayout);
    EXPECT_EQ(dialog.parentWidget(), form.get());

    // The label numbered 1000 of the search screen is the dialog's own status line.
    form->StatusLineControl()->ShowStatus("Текст не найден"_w);
    EXPECT_NE(Grab(dialog).copy(33, 58, 100, 12), dialog.ComposedPicture()->copy(33, 58, 100, 12));

    // Esc on the dialog is the main window's: with no search running it closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.Visible());
    form.reset();
    ClosePackFile();
}

TEST(DemoMainWindow, ANewSearchEmptiesTheOldListSoAClickWhereARowWasOpensNothing)
{
    RegisterProgramFactories();
    OpenDemoManual(DEMO_RUN_DIR);
    auto form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartUp());
    TComponents& components = form->WindowComponents();
    auto& dialog = static_cast<TCoolDialog&>(*components.Dialog);
    auto* search = static_cast<TFindTxtHtml*>(components.TextSearch.get());
    ASSERT_NE(search, nullptr);
    form->ExecCommand("2", {}, true, kKindButton, 0);
    form->ExecCommand("findnext", {}, true, kKindButton, 0);
    ASSERT_TRUE(WaitFor([&] { return dialog.Visible() && !dialog.Fade().Running(); }));

    // A word the index does not know: the pages are scanned, letting events through.
    dialog.DialogCommand("findtxtall", "no");
    search->Field(0)->setText(QString::fromUtf8("тормозн"));
    dialog.DialogCommand("findnext1", "no");
    const RFindResult first = *search->Results();
    ASSERT_GE(first.Files.size(), 2u);
    const QPointer<QListWidget> list = dialog.ResultList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), static_cast<int>(first.Files.size()));
    const QPoint firstRow = list->visualItemRect(list->item(0)).center();
    const std::string onView = components.HtmlFrame->CurrentDocument();

    // The same search again; once it has found a page, the user clicks where the first row was.
    int rowsAtStart = -1;
    int rowsAtClick = -1;
    bool clicked = false;
    {
        const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& name) {
            if (LocaleLower(name).find(".htm") == std::string::npos) return;
            if (rowsAtStart < 0) rowsAtStart = list ? list->count() : 0;
            if (clicked || search->Results()->Files.empty()) return;
            clicked = true;
            QTimer::singleShot(0, &dialog, [&] {
                rowsAtClick = list ? list->count() : 0;
                if (list) QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstRow);
            });
        });
        dialog.DialogCommand("findnext1", "no");
    }

    EXPECT_EQ(rowsAtStart, 0);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(rowsAtClick, 0);
    EXPECT_EQ(components.HtmlFrame->CurrentDocument(), onView);
    // The scan went on to the end.
    EXPECT_EQ(search->Results()->Files, first.Files);
    ASSERT_NE(dialog.ResultList(), nullptr);
    EXPECT_EQ(dialog.ResultList()->count(), static_cast<int>(first.Files.size()));
    form.reset();
    ClosePackFile();
}

} // namespace
