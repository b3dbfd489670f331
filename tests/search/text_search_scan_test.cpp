// The search of all pages over a small manual built in the test: the page lists from the disk
// and the container, the title lookup in files.idx, the pacing of the progress bar, the stop
// request and the keys of the search fields.

#include "search/text_search.h"

#include "data/busy.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "search_doubles.h"
#include "viewer/test_window.h"

#include "authoring/pack_writer.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The literals in this source are UTF-8, while the pages are written in code page 1251, so the
// body is converted on the way. The result is dereferenced without a check: a body may hold only
// characters that code page has.
std::string Page(const std::string& utf8Body)
{
    return "<html><head><title>t</title></head><body><p>" + *Utf8ToCp1251(utf8Body) + "</p></body></html>";
}

// A manual folder with its run folder: pages on disk and in its container.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The run folder lies one level below the manual, so pages can be placed both inside it
        // and beside it, as man/m.htm is.
        root = MakeTestFolder("scan");
        run = root + "/manual/run";
    }
    // The open container is shared by the whole process and not held by the fixture, so it is
    // closed here before the next test writes its own.
    void TearDown() override { ClosePackFile(); }

    // Five of the six pages hold the searched word and c.htm does not, which tells a page that was
    // scanned from one that was listed. With files.idx, three pages get a title: a.htm, sub/b.htm
    // and man/d.htm. Its lines differ from the page names in letter case, and the first title ends
    // in a space, so the lookup has to cope with both.
    void WriteManual(bool withFilesIdx)
    {
        // Tests may call this more than once, so a container still open from the previous call is
        // closed before its file is replaced.
        ClosePackFile();
        WriteNativeFile(run + "/html/a.htm", Page("Передний тормоз."));
        WriteNativeFile(run + "/html/c.htm", Page("Ничего о нём."));
        WriteNativeFile(run + "/html/sub/b.htm", Page("Задний ТОРМОЗ."));
        WriteNativeFile(run + "/help/h.htm", Page("Справка про тормоз."));
        WriteNativeFile(run + "/man/d.htm", Page("Глубже лежащий тормоз."));
        WriteNativeFile(root + "/manual/man/m.htm", Page("Описание: тормоз."));
        if (withFilesIdx)
            WriteNativeFile(run + "/files.idx", *Utf8ToCp1251("html\\A.htm#:# Первая \r\nhtml\\sub\\B.HTM#:#Вторая\r\n"
                                                              "run\\man\\d.htm#:#Глубже\r\n"));
        const std::string pack = BuildPackFromFolder(root + "/manual");
        WriteNativeFile(run + "/interface.dat", pack);
        // The order matters from here on: ExeDir and DataDir are read by the next two calls, so
        // the shared paths have to be set first.
        InitSharedPathsFrom(run);
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
    }

    // The search with one area of screen 1 that leaves out the help pages.
    void MakeSearch(int barWidth = 100, bool withDialog = true)
    {
        RFindTxt record;
        record.vx = 10;
        record.vy = 10;
        record.vw = 200;
        record.vh = 30;
        record.number = 1;
        record.Screen = 1;
        record.nofiles = {"help\\"};
        RFindTxt second = record;
        second.number = 2;
        second.vy = 40;
        second.vh = 60;
        window.Desc.FindTxtList = {record, second};
        if (withDialog) {
            auto dialogDouble = std::make_unique<TDialogDouble>(window);
            // The plain pointer is taken before the move. The window owns the double from then on,
            // and the test only looks into it.
            dialog = dialogDouble.get();
            window.Components.Dialog = std::move(dialogDouble);
        }
        auto barDouble = std::make_unique<TScaleBarDouble>(barWidth);
        bar = barDouble.get();
        window.Components.ScaleBar = std::move(barDouble);
        // Runs after the dialog and the bar are in place, because the search is built from the
        // components the window has at this moment.
        BuildTextSearch(window, window.Components);
        search = static_cast<TFindTxtHtml*>(window.Components.TextSearch.get());
        ASSERT_NE(search, nullptr);
    }

    // The text is set first because a changed query throws away the results and the position.
    // SearchText returns when the scan has ended or was stopped, so callers can check the results
    // on the next line.
    void SearchAll(const std::string& utf8Query)
    {
        search->Field(0)->setText(QString::fromStdString(utf8Query));
        search->SetListMode(true);
        search->SearchText(1);
    }

    std::string root;
    std::string run;
    // Owns the dialog, the bar and the search through its Components. The three pointers below
    // dangle once Components is replaced, until MakeSearch sets them again.
    TTestWindow window;
    TDialogDouble* dialog = nullptr;
    TScaleBarDouble* bar = nullptr;
    TFindTxtHtml* search = nullptr;
};

} // namespace

TEST_F(ScanTest, ThePagesOfTheContainerLeaveOutTheManFoldersAndTheExcludedNames)
{
    WriteManual(true);
    const std::string html = DataDir + "run\\html\\";
    // The upper-case entry has to exclude the lower-case help folder. The empty entry must exclude
    // nothing: taken as a part of every name, it would empty the list.
    const TDynamicStringArray limited = TFindTxtHtml::ContainerPageList({"HELP\\", ""});
    EXPECT_EQ(limited, (TDynamicStringArray{html + "a.htm", html + "c.htm", html + "sub\\b.htm",
                                            DataDir + "run\\man\\d.htm"}));
    const TDynamicStringArray all = TFindTxtHtml::ContainerPageList({});
    // Only the help page is added, which makes five of the six pages. The page in man directly
    // under the manual stays out even without exclusions, while run\man\d.htm is in both lists.
    EXPECT_EQ(all.size(), limited.size() + 1);
    EXPECT_NE(std::find(all.begin(), all.end(), DataDir + "run\\help\\h.htm"), all.end());
}

TEST_F(ScanTest, TheDiskListIsBreadthFirstAndEntersNoLinkedFolder)
{
    const std::string top = root + "/pages";
    WriteNativeFile(top + "/z.htm", "z");
    WriteNativeFile(top + "/a.html", "a");
    WriteNativeFile(top + "/notes.txt", "n");
    WriteNativeFile(top + "/sub/deep/y.htm", "y");
    WriteNativeFile(top + "/sub/x.HTM", "x");
    WriteNativeFile(top + "/.hidden/h.htm", "h");
    // The first link leads back to the top, so following it would go round in circles. The second
    // would list the pages of sub twice.
    fs::create_directory_symlink(top, top + "/sub/loop");
    fs::create_directory_symlink(top + "/sub", top + "/alias");
    InitSharedPathsFrom(root + "/run");
    const std::string win = NativeToWin(top) + "\\";
    // Both files of the top folder come before those of sub, and sub before sub\deep. Within a
    // folder the order is by name, not by time of writing: a.html precedes z.htm. The text file
    // and the hidden folder are left out, and the .HTM page is kept.
    EXPECT_EQ(TFindTxtHtml::DiskPageList(win),
              (TDynamicStringArray{win + "a.html", win + "z.htm", win + "sub\\x.HTM", win + "sub\\deep\\y.htm"}));
}

TEST(IndexPaths, AFilesIdxPathNamesThePageThatEndsInIt)
{
    struct RCase {
        const char* page;
        const char* indexPath;
        bool names;
    };
    // Letter case is ignored, but the match has to start right after a backslash. So
    // xhtml\valves.htm is not named by html\valves.htm, although it ends in the same letters. In
    // the last row the two are equal, yet no backslash stands before the match, so it does not
    // count either.
    const RCase cases[] = {
        {"d:\\m\\run\\html\\engine\\valves.htm", "html\\Engine\\Valves.htm", true},
        {"d:\\m\\run\\html\\engine\\valves.htm", "valves.htm", true},
        {"d:\\m\\run\\html\\engine\\valves.htm", "engine\\valves.htm", true},
        {"d:\\m\\run\\xhtml\\valves.htm", "html\\valves.htm", false},
        {"d:\\m\\run\\html\\myvalves.htm", "valves.htm", false},
        {"d:\\m\\run\\html\\valves.htm", "html\\valves.html", false},
        {"d:\\m\\run\\html\\valves.htm", "", false},
        {"valves.htm", "valves.htm", false},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(TFindTxtHtml::IndexPathNames(c.page, c.indexPath), c.names) << c.page << " / " << c.indexPath;
}

TEST_F(ScanTest, AWordOutsideTheIndexScansThePagesAndListsThoseFilesIdxNames)
{
    WriteManual(true);
    MakeSearch();
    std::vector<std::string> reads;
    // Notes the name of each page read from the container, which shows what was scanned whether or
    // not it was a hit. The vector is declared before the hook that refers to it and so outlives
    // it.
    const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& name) { reads.push_back(name); });
    SearchAll("тормоз");
    const std::string html = DataDir + "run\\html\\";
    EXPECT_EQ(search->Results()->Files,
              (TDynamicStringArray{html + "a.htm", html + "sub\\b.htm", DataDir + "run\\man\\d.htm"}));
    // The titles stand in the same order as the files and come from files.idx, not from the title
    // tag, which is "t" in all the pages. The space after the first one is gone.
    EXPECT_EQ(search->Results()->Titles,
              (TDynamicStringArray{*Utf8ToCp1251("Первая"), *Utf8ToCp1251("Вторая"), *Utf8ToCp1251("Глубже")}));
    ASSERT_EQ(dialog->ResultsShown.size(), 1u);
    EXPECT_EQ(dialog->ResultsShown[0], search->Results()->Files);
    // Read once though it is no hit, whereas the excluded help page is skipped before it is read.
    EXPECT_EQ(std::count(reads.begin(), reads.end(), html + "c.htm"), 1);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), DataDir + "run\\help\\h.htm"), 0);
    EXPECT_TRUE(search->IsIdle());
    EXPECT_FALSE(Busy);
    // The hint changes to "stop the search" while the scan runs and must be back at "search" when
    // it ends.
    EXPECT_EQ(dialog->Hints.back(), "Искать"_w);
    EXPECT_NE(std::find(dialog->Hints.begin(), dialog->Hints.end(), "Остановить поиск"_w), dialog->Hints.end());

    // With the whole collection the help page is scanned too, and still not listed.
    search->SetWholeCollection(true);
    // Without this the counts would include the reads of the first search.
    reads.clear();
    SearchAll("тормоз");
    EXPECT_EQ(std::count(reads.begin(), reads.end(), DataDir + "run\\help\\h.htm"), 1);
    EXPECT_EQ(search->Results()->Files.size(), 3u);
}

TEST_F(ScanTest, TheBarFillsToItsRightEdgeAndNoFurther)
{
    struct RCase {
        int width;
        int steps;
    };
    // Four pages are scanned; a bar without a picture has no width and is never stepped.
    for (const RCase c : {RCase{100, 100}, RCase{3, 3}, RCase{0, 0}, RCase{7, 7}}) {
        WriteManual(true);
        // Destroys the search, dialog and bar of the previous round, MakeSearch then builds fresh
        // ones with their counters at zero.
        window.Components = {};
        MakeSearch(c.width);
        SearchAll("тормоз");
        EXPECT_EQ(bar->Steps, c.steps) << c.width;
        EXPECT_LE(bar->Highest, bar->Right) << c.width;
        // The bar is back at its left edge by now, so how far it was filled can be seen only from
        // Steps and Highest.
        EXPECT_EQ(bar->Pos, bar->Left) << c.width;
        EXPECT_GE(bar->Resets, 1) << c.width;
    }
}

TEST_F(ScanTest, AStopEndsTheScanBeforeTheNextPageAndKeepsWhatWasFound)
{
    WriteManual(true);
    MakeSearch();
    std::vector<std::string> reads;
    const std::string first = DataDir + "run\\html\\a.htm";
    const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& name) {
        reads.push_back(name);
        // The stop is queued, not called from inside the read. It takes effect when the search
        // lets the event loop run, which has to happen between a.htm and the next page. The hit in
        // a.htm is therefore still recorded.
        if (reads.back() == first) QTimer::singleShot(0, [this] { search->SetIdle(true); });
    });
    SearchAll("тормоз");
    const std::string html = DataDir + "run\\html\\";
    EXPECT_EQ(search->Results()->Files, (TDynamicStringArray{html + "a.htm"}));
    EXPECT_EQ(std::count(reads.begin(), reads.end(), html + "c.htm"), 0);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), html + "sub\\b.htm"), 0);
    ASSERT_EQ(dialog->ResultsShown.size(), 1u);
    EXPECT_EQ(dialog->ResultsShown[0].size(), 1u);
    EXPECT_TRUE(search->IsIdle());
    EXPECT_FALSE(Busy);
}

TEST_F(ScanTest, WithoutFilesIdxTheScanEndsAtTheFirstHitInOrder)
{
    WriteManual(false);
    MakeSearch();
    std::vector<std::string> reads;
    const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& name) { reads.push_back(name); });
    SearchAll("тормоз");
    // The word is found in a.htm, but without files.idx there is no title to list it under. The
    // scan ends there, c.htm is not read, and the dialog is still handed one result list, an empty
    // one.
    EXPECT_TRUE(search->Results()->Files.empty());
    const std::string html = DataDir + "run\\html\\";
    EXPECT_EQ(std::count(reads.begin(), reads.end(), html + "a.htm"), 1);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), html + "c.htm"), 0);
    EXPECT_TRUE(search->IsIdle());
    EXPECT_FALSE(Busy);
    EXPECT_EQ(bar->Pos, bar->Left);
    ASSERT_EQ(dialog->ResultsShown.size(), 1u);
    EXPECT_TRUE(dialog->ResultsShown[0].empty());
}

TEST_F(ScanTest, TheFieldsKeysEnterSearchesEscAndBusyKeysAreSwallowed)
{
    WriteManual(true);
    MakeSearch();
    dialog->Widget.show();
    QLineEdit* first = search->Field(0);
    QLineEdit* second = search->Field(1);
    ASSERT_EQ(first->parentWidget(), &dialog->Widget);
    ASSERT_TRUE(first->isVisible());
    first->setText(QString::fromStdString("тормоз"));
    search->SetListMode(true);

    QTest::keyClick(first, Qt::Key_Return);
    // Enter in the first field both sends the command to the dialog and runs the search. Enter in
    // the second field and Escape in the first leave the count at one.
    EXPECT_EQ(dialog->Commands, (std::vector<std::string>{"findnext1 no"}));
    EXPECT_EQ(search->Results()->Files.size(), 3u);
    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(dialog->Commands.size(), 1u);

    // Shows first that the second field takes letters, so the unchanged text after the next key
    // can only be due to the busy state.
    QTest::keyClick(second, Qt::Key_A);
    EXPECT_EQ(second->text(), QStringLiteral("a"));
    SetBusy(true);
    QTest::keyClick(second, Qt::Key_B);
    QTest::keyClick(first, Qt::Key_Return);
    SetBusy(false);
    EXPECT_EQ(second->text(), QStringLiteral("a"));
    EXPECT_EQ(dialog->Commands.size(), 1u);

    // Enter typed in a page goes to the visible fields, and only the first one searches.
    search->FindFieldKeyPress('\r');
    EXPECT_EQ(dialog->Commands, (std::vector<std::string>{"findnext1 no", "findnext1 no"}));
    dialog->Widget.hide();
    search->FindFieldKeyPress('\r');
    EXPECT_EQ(dialog->Commands.size(), 2u);
}

TEST_F(ScanTest, AChangedQueryStartsOverAndTheSwitchEmptiesThePageLists)
{
    WriteManual(true);
    MakeSearch();
    SearchAll("тормоз");
    ASSERT_FALSE(search->PageList(0).empty());
    // A finished scan leaves the position one past the last page. A changed query sets it to -1,
    // not started, and drops the results but keeps the page list, which does not depend on the
    // query.
    EXPECT_EQ(search->CurrentPage(), static_cast<int>(search->PageList(0).size()));
    search->Field(0)->setText(QStringLiteral("x"));
    EXPECT_EQ(search->CurrentPage(), -1);
    EXPECT_TRUE(search->Results()->Files.empty());
    EXPECT_FALSE(search->PageList(0).empty());

    search->SetListMode(true);
    search->SetContentsMode(true);
    // The switch is already off here. Setting it again clears both modes but keeps the page lists;
    // only a real change empties them, because another set of pages then has to be scanned.
    search->SetWholeCollection(false);
    EXPECT_FALSE(search->ListMode());
    EXPECT_FALSE(search->ContentsMode());
    EXPECT_FALSE(search->PageList(0).empty());
    search->SetWholeCollection(true);
    EXPECT_TRUE(search->PageList(0).empty());
}

TEST_F(ScanTest, TheFieldsStandOnTheDialogAndInTheThesaurusOnTheWindowWhereEnterSearches)
{
    WriteManual(true);
    // The dialog comes after the search: the fields wait for it and are never shown as windows.
    MakeSearch(100, false);
    EXPECT_EQ(search->Field(0)->parentWidget(), nullptr);
    EXPECT_TRUE(search->Field(0)->isHidden());
    auto late = std::make_unique<TDialogDouble>(window);
    TDialogDouble* lateDialog = late.get();
    window.Components.Dialog = std::move(late);
    // Goes to a screen without search areas and back, so that the fields are placed anew and find
    // the dialog that now exists.
    window.Screen = 0;
    search->ScreenChanged();
    window.Screen = 1;
    search->ScreenChanged();
    EXPECT_EQ(search->Field(0)->parentWidget(), &lateDialog->Widget);
    EXPECT_FALSE(search->Field(0)->isHidden());
    // The area of 200 by 30 at 10, 10 gives a field of 190 by 20 at the same corner.
    EXPECT_EQ(search->Field(0)->geometry(), QRect(10, 10, 190, 20));
    EXPECT_EQ(search->Field(0)->font().pixelSize(), 19);

    window.Components = {};
    // Has to be set before MakeSearch, since the fields take their parent when the search is
    // built. There is no dialog this time, so the hits are checked in the search itself.
    window.ThesaurusWindow = true;
    MakeSearch(100, false);
    QLineEdit* field = search->Field(0);
    EXPECT_EQ(field->parentWidget(), &window.Window);
    window.Window.show();
    ASSERT_TRUE(field->isVisible());
    field->setText(QString::fromStdString("тормоз"));
    search->SetListMode(true);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(search->Results()->Files.size(), 3u);
}

TEST_F(ScanTest, HiddenFieldsComeBackAndTheLastOneTakesTheKeyboard)
{
    WriteManual(true);
    MakeSearch();
    dialog->Widget.show();
    dialog->Widget.activateWindow();
    // A widget reports hasFocus only while its window is active, so the focus check below needs
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog->Widget));
    search->HideFindFields(true);
    EXPECT_TRUE(search->Field(0)->isHidden());
    EXPECT_TRUE(search->Field(1)->isHidden());
    search->HideFindFields(false);
    EXPECT_FALSE(search->Field(0)->isHidden());
    EXPECT_FALSE(search->Field(1)->isHidden());
    EXPECT_TRUE(search->Field(1)->hasFocus());

    // Fields of another screen stay as they are.
    window.Screen = 2;
    search->HideFindFields(true);
    EXPECT_FALSE(search->Field(0)->isHidden());
}
