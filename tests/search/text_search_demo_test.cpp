// The text search in the main window on the demo manual, offscreen: the page viewers, the content
// trees and the search are the real ones; the dialog and the progress bar are stand-ins.

#include "search/text_search.h"

#include "app/main_form.h"
#include "data/busy.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "search/page_text.h"
#include "search_doubles.h"
#include "settings/small_controls.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

namespace {

// Both point into components handed over to the main form and are set again whenever a form is
// built. They must not be used once TearDown has destroyed the form.
TDialogDouble* g_dialog = nullptr;
TScaleBarDouble* g_bar = nullptr;

void RegisterFactories()
{
    // SetUp runs once per test but the registered factories stay for the whole process, so a
    // second registration would add the same ones again.
    static bool registered = false;
    if (registered) return;
    registered = true;
    AddComponentFactory(BuildHtmlFrame);
    AddComponentFactory(BuildTextSearch);
    AddComponentFactory(BuildTreeViews);
    // As in the program, the dialog comes after the components of the window.
    AddComponentFactory([](IMainWindow& window, TComponents& components) {
        auto dialog = std::make_unique<TDialogDouble>(window);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        g_dialog = dialog.get();
        components.Dialog = std::move(dialog);
        // With the double's default left edge of 33 a width of 200 puts the right edge at 233, so
        // a full run of the bar is 200 steps.
        auto bar = std::make_unique<TScaleBarDouble>(200);
        g_bar = bar.get();
        components.ScaleBar = std::move(bar);
    });
}

// For text known only at run time, such as the entries of a case table. The text must fit
// Windows-1251.
std::string W(const char* utf8) { return *Utf8ToCp1251(utf8); }

class DemoSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual is opened and the factories are registered before the form is made, because
        // StartUp builds on both.
        OpenDemoManual(DEMO_RUN_DIR);
        RegisterFactories();
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        form->ExecCommand("2", {}, true, kKindButton, 0);
        ASSERT_EQ(form->ScreenOnView(), 1);
        // The casts hold because RegisterFactories installed the real frame and search. The checks
        // below catch a component that is absent, not one of another type.
        frame = static_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
        search = static_cast<TFindTxtHtml*>(form->WindowComponents().TextSearch.get());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(search, nullptr);
        g_dialog->Widget.show();
    }
    void TearDown() override
    {
        // The form goes first, while the container its viewers read from is still open. The frame
        // and search pointers are invalid from here on.
        form.reset();
        ClosePackFile();
    }

    void Open(const std::string& page)
    {
        frame->ShowPage(2, FullPagePath(page));
        // A failed ASSERT returns from this helper only, so the calling test goes on. The
        // comparison ignores letter case, which lets a test open a page under a differently
        // written name.
        ASSERT_TRUE(LocaleSameText(Viewer()->CurrentFile(), FullPagePath(page))) << Viewer()->CurrentFile();
    }
    THTMLViewer* Viewer() const { return frame->CurrentViewer(); }
    // What the reader sees selected on the page on view.
    struct RSelection {
        int Start = 0;
        int End = 0;
        QString Text;
        int selectionStart() const { return Start; }
        // A bare caret gives a range such as 5 to 5 and doesn't count as a selection.
        bool hasSelection() const { return End > Start; }
        const QString& selectedText() const { return Text; }
    };
    RSelection Selection() const
    {
        THTMLViewer* reader = Viewer()->ActiveViewer();
        const auto [start, end] = reader->SelectionRange();
        // The values are copied, so a selection kept in a variable doesn't change with later
        // searches.
        return {start, end, reader->SelectedText()};
    }
    std::string Status() const { return form->StatusLineControl()->Message(); }

    void Search(const std::string& query)
    {
        // The field is written only when its text differs. Repeating a query thus leaves it
        // untouched, and the search goes on from the last hit as it does when the button is
        // pressed again.
        if (FromQString(search->Field(0)->text()) != query) search->Field(0)->setText(ToQString(query));
        search->SearchText(1);
    }

    std::unique_ptr<TMainForm> form;
    THtmlFrame* frame = nullptr;
    TFindTxtHtml* search = nullptr;
};

} // namespace

TEST_F(DemoSearchTest, TheQueryIsStoredBackTrimmedAndAnEmptyOneAsksForAWord)
{
    Open("html\\Engine\\compression.htm");
    struct RCase {
        const char* typed;
        const char* stored;
    };
    const RCase cases[] = {
        {"  клапан  ", "клапан"},
        {"головки    блока", "головки блока"},
        {"\t головки   блока \t", "головки блока"},
        {" \t ", ""},
    };
    // The same in the page, in all pages and in the content tree.
    for (int mode = 0; mode < 3; ++mode)
        for (const RCase& c : cases) {
            // Both switches are set on every round, so nothing is left from the mode before: 0 has
            // both off, 1 lists pages, 2 searches the contents.
            search->SetListMode(mode == 1);
            search->SetContentsMode(mode == 2);
            search->Field(0)->setText(QString::fromUtf8(c.typed));
            search->SearchText(1);
            EXPECT_EQ(search->Field(0)->text(), QString::fromUtf8(c.stored)) << mode << " " << c.typed;
            // The prompt must appear exactly when nothing is left after trimming; *c.stored is 0
            // only for the empty string.
            EXPECT_EQ(Status() == "Введите слово для поиска"_w, *c.stored == 0) << mode << " " << c.typed;
            EXPECT_TRUE(search->IsIdle());
            EXPECT_FALSE(Busy);
        }
}

TEST_F(DemoSearchTest, InThePageAloneTheSearchComesBackToTheFirstOccurrence)
{
    Open("html\\Engine\\compression.htm");
    const std::string query = W("клапан");
    std::vector<int> starts;
    for (int i = 0; i < 3; ++i) {
        Search(query);
        EXPECT_TRUE(LocaleSameText(FromQString(Selection().selectedText()), query));
        starts.push_back(Selection().selectionStart());
    }
    EXPECT_LT(starts[0], starts[1]);
    // The third search landing on the first hit means that the demo page must hold the word
    // exactly twice. Changing that page's text can break this test.
    EXPECT_EQ(starts[2], starts[0]);
    EXPECT_TRUE(Status().empty());
    EXPECT_TRUE(LocaleSameText(Viewer()->CurrentFile(), FullPagePath("html\\Engine\\compression.htm")));

    Open("html\\Info\\about.htm");
    ASSERT_FALSE(PageHoldsText(Viewer()->CurrentFile(), W("зажигание"), false));
    Search(W("зажигание"));
    EXPECT_EQ(Status(), "Текст не найден"_w);
    EXPECT_FALSE(Selection().hasSelection());
    EXPECT_TRUE(search->IsIdle());
}

TEST_F(DemoSearchTest, WithTheWholeCollectionTheSearchGoesOnAndNeverRevisitsItsFirstPage)
{
    form->ExecCommand("findtxtall", {}, true, kKindButton, 0);
    ASSERT_TRUE(search->WholeCollection());
    // Opened in other letters than the disk has, as a tree entry may name it.
    Open("html\\engine\\COMPRESSION.htm");
    const std::string start = Viewer()->CurrentFile();
    const std::string query = W("клапан");
    std::string next;
    // Works out independently where the search should go: the first page in the disk list's order,
    // other than the start page, that holds the word.
    for (const std::string& page : TFindTxtHtml::DiskPageList(ExeDir))
        if (!LocaleSameText(page, start) && PageHoldsText(page, query, false)) {
            next = page;
            break;
        }
    ASSERT_FALSE(next.empty());

    // The page has two occurrences, so two searches stay on it and the third has to move on.
    Search(query);
    Search(query);
    ASSERT_TRUE(LocaleSameText(Viewer()->CurrentFile(), start));
    Search(query);
    EXPECT_EQ(Viewer()->CurrentFile(), next);
    EXPECT_TRUE(LocaleSameText(FromQString(Selection().selectedText()), query));
    EXPECT_FALSE(search->StartPage().empty());

    // On to the end of the pass: every page but the first one.
    std::vector<std::string> visited{next};
    // CurrentPage falls below zero when the pass is over. The limit of 200 requests keeps the test
    // from running forever if that never happens.
    for (int request = 0; request < 200 && search->CurrentPage() >= 0; ++request) {
        Search(query);
        // A page with several hits stays on view for several requests, so it is noted only when
        // the file changes.
        if (visited.back() != Viewer()->CurrentFile()) visited.push_back(Viewer()->CurrentFile());
        // The start page may be on view again only once the pass has ended, which is why the page
        // number is part of the condition.
        EXPECT_FALSE(LocaleSameText(Viewer()->CurrentFile(), start) && search->CurrentPage() >= 0) << request;
    }
    EXPECT_EQ(search->CurrentPage(), -1);
    EXPECT_TRUE(search->StartPage().empty());
    EXPECT_GT(visited.size(), 3u);
    EXPECT_TRUE(Status().empty());
    EXPECT_TRUE(search->IsIdle());
    EXPECT_FALSE(Busy);
}

TEST_F(DemoSearchTest, AnIndexedWordListsTheIndexsPagesWithoutReadingAPage)
{
    TMakeFind index;
    index.SetIndexPath(ExeDir);
    RFindResult expected;
    ASSERT_TRUE(index.Find(W("клапан"), expected, false));
    // The index names its files relative to the manual's folder, while the search lists full
    // paths.
    for (std::string& file : expected.Files) file = ExeDir + file;

    std::vector<std::string> reads;
    const TScopedHook readHook(SetComprStreamReadHook,
                               [&](const std::string& name) { reads.push_back(LocaleLower(name)); });
    for (const char* typed : {"клапан", "КЛАПАН"}) {
        reads.clear();
        search->SetListMode(true);
        Search(W(typed));
        EXPECT_EQ(search->Results()->Files, expected.Files) << typed;
        EXPECT_EQ(search->Results()->Titles, expected.Titles) << typed;
        // No page may be opened for an indexed word. The check after the loop makes sure that
        // something was read at all, so an unused hook can't pass for a search without page reads.
        for (const std::string& read : reads) EXPECT_EQ(read.find(".htm"), std::string::npos) << read;
        EXPECT_FALSE(reads.empty());
        ASSERT_FALSE(g_dialog->ResultsShown.empty());
        EXPECT_EQ(g_dialog->ResultsShown.back(), expected.Files);
        EXPECT_EQ(g_bar->Steps, 0);
    }
}

TEST_F(DemoSearchTest, AWordOutsideTheIndexListsTheScannedPagesWithTheirTitles)
{
    search->SetListMode(true);
    // A piece of a word rather than a whole one, so the index has no entry for it and the pages
    // themselves must be scanned.
    Search(W("тормозн"));
    const RFindResult& found = *search->Results();
    ASSERT_FALSE(found.Files.empty());
    EXPECT_EQ(found.Files.size(), found.Titles.size());
    for (std::size_t i = 0; i < found.Files.size(); ++i) {
        EXPECT_TRUE(PageHoldsText(found.Files[i], W("тормозн"), false)) << found.Files[i];
        EXPECT_FALSE(found.Titles[i].empty()) << found.Files[i];
        EXPECT_EQ(found.Files[i].find("\\tezaurus\\"), std::string::npos) << found.Files[i];
    }
    // However many pages are scanned, the bar has to make its full 200 steps. The double never
    // clears its step count, so this check must come before the second search.
    EXPECT_EQ(g_bar->Steps, g_bar->Right - g_bar->Left);
    EXPECT_LE(g_bar->Highest, g_bar->Right);
    EXPECT_EQ(g_bar->Pos, g_bar->Left);
    EXPECT_TRUE(Status().empty());

    Search(W("неттакогослова"));
    EXPECT_TRUE(search->Results()->Files.empty());
    EXPECT_EQ(Status(), "Текст не найден"_w);
}

TEST_F(DemoSearchTest, EnterInAPageOrInTheFieldSearchesLikeTheDialogsButton)
{
    Open("html\\Engine\\compression.htm");
    search->Field(0)->setText(ToQString(W("клапан")));
    ASSERT_TRUE(search->Field(0)->isVisible());
    QTest::keyClick(Viewer()->ActiveViewer(), Qt::Key_Return);
    // The double joins command and sound with a blank, then reads the number after the 8 letters
    // of "findnext", so "findnext1" ends in SearchText(1).
    EXPECT_EQ(g_dialog->Commands, (std::vector<std::string>{"findnext1 no"}));
    const int first = Selection().selectionStart();
    EXPECT_TRUE(Selection().hasSelection());
    QTest::keyClick(search->Field(0), Qt::Key_Return);
    EXPECT_EQ(g_dialog->Commands.size(), 2u);
    EXPECT_GT(Selection().selectionStart(), first);
}

TEST_F(DemoSearchTest, InTheContentsTheNextEntryWithTheTextIsOpened)
{
    Open("html\\start.htm");
    search->SetContentsMode(true);
    Search(W("компрессии"));
    EXPECT_TRUE(LocaleSameText(Viewer()->CurrentFile(), FullPagePath("html\\Engine\\compression.htm")))
        << Viewer()->CurrentFile();
    EXPECT_TRUE(Status().empty());
    Search(W("нетвоглавлении"));
    EXPECT_EQ(Status(), "Текст не найден"_w);
}

TEST_F(DemoSearchTest, InTheThesaurusTheHeadwordIsLookedForFirst)
{
    Open("tezaurus\\d_k.htm");
    const std::string query = W("клапан");
    Search(query);
    // The first plain occurrence, found before the window is marked as the thesaurus, serves as
    // the position to compare with.
    const int plain = Selection().selectionStart();

    form->MarkThesaurusWindow();
    // Emptying the field makes the next Search write the query anew, and the caret goes back to
    // the top, so both searches start alike.
    search->Field(0)->setText({});
    Viewer()->ActiveViewer()->MoveCaretToStart();
    Search(query);
    EXPECT_TRUE(LocaleSameText(FromQString(Selection().selectedText()), "~ "_w + query));
    const int headword = Selection().selectionStart();
    // The headword, marked by "~ ", lies below the first plain occurrence, so the search must have
    // passed over that one. The next search then takes the plain word after the headword.
    EXPECT_GT(headword, plain);
    Search(query);
    EXPECT_TRUE(LocaleSameText(FromQString(Selection().selectedText()), query));
    EXPECT_GT(Selection().selectionStart(), headword);
}

TEST_F(DemoSearchTest, ACloseRequestDuringAScanStopsItAndTheWindowClosesAfterwards)
{
    std::vector<bool> closingAtRead;
    bool asked = false;
    const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& name) {
        if (LocaleLower(name).find(".htm") == std::string::npos) return;
        closingAtRead.push_back(form->Closing());
        if (!asked) {
            asked = true;
            // The close request is queued from inside the first page read, so it is carried out
            // when the scan next lets events through.
            QTimer::singleShot(0, form.get(), [&] { form->close(); });
        }
    });
    search->SetListMode(true);
    Search(W("тормозн"));
    // A single entry means that the scan stopped before a second page was read. The window isn't
    // closing yet when Search returns; that follows later from the event loop.
    EXPECT_EQ(closingAtRead, (std::vector<bool>{false}));
    EXPECT_FALSE(form->Closing());
    EXPECT_TRUE(search->IsIdle());
    EXPECT_FALSE(Busy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Closing(); }, 5000));
}

TEST_F(DemoSearchTest, AHitIsSelectedAndShownInThePage)
{
    Open("html\\Engine\\Valves.htm");
    THTMLViewer* reader = Viewer()->ActiveViewer();
    // Far enough down the page that the viewer has to scroll to it.
    for (int i = 0; i < 9 && reader->verticalScrollBar()->value() == 0; ++i) Search(W("зазор"));
    ASSERT_TRUE(Selection().hasSelection());
    EXPECT_GT(reader->verticalScrollBar()->value(), 0);
    const QRect hit = reader->TextRect(Selection().selectionStart());
    EXPECT_TRUE(reader->viewport()->rect().contains(hit.center()));
    const QImage shot = reader->viewport()->grab().toImage();
    // Offscreen the window may or may not count as active, so a pixel in either highlight colour
    // is accepted as part of the selection.
    const QColor highlight = reader->palette().color(QPalette::Inactive, QPalette::Highlight);
    const QColor active = reader->palette().color(QPalette::Active, QPalette::Highlight);
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == highlight || c == active) ++marked;
        }
    EXPECT_GT(marked, 50);
    form->grab().save(QStringLiteral("/tmp/text-search-hit.png"));
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form->grab().save(QString::fromStdString(shots + "/text-search-hit.png"));
}

TEST_F(DemoSearchTest, EscStopsAScanAndASecondEscClosesTheDialog)
{
    int pages = 0;
    const TScopedHook readHook(SetComprStreamReadHook, [&](const std::string& name) {
        if (LocaleLower(name).find(".htm") == std::string::npos) return;
        // Only the first page read queues the key press, so a second page in the count would mean
        // that Esc didn't stop the scan.
        if (++pages == 1) QTimer::singleShot(0, form.get(), [&] { QTest::keyClick(form.get(), Qt::Key_Escape); });
    });
    search->SetListMode(true);
    Search(W("тормозн"));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(search->IsIdle());
    // The first Esc is used up by stopping the scan and leaves the dialog open; with the search
    // idle, the second one closes it.
    EXPECT_TRUE(g_dialog->Visible());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(g_dialog->Visible());

    // A bare screen number closes the dialog as well, the search told to stop.
    g_dialog->Widget.show();
    // Makes the search look as if it were running, so that the screen command has something to
    // stop.
    search->SetIdle(false);
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_FALSE(g_dialog->Visible());
    EXPECT_TRUE(search->IsIdle());
}
