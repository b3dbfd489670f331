// The skinned popups, the history lists and the favourites: on the generated demo manual against a
// window of the tests' own, and on popups made in code from a bundle of the test's own pictures.

#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "platform/registry.h"
#include "test_window.h"
#include "authoring/bundle_writer.h"
#include "viewer/favorites.h"
#include "viewer/html_frame.h"
#include "viewer/popup_win.h"
#include "viewer/tree_views.h"
#include "common/component_stubs.h"
#include "common/pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {

// Gives the Windows-1251 bytes that captions are compared in. The conversion's result is
// dereferenced at once, so pass only text that this code page can hold.
std::string Win(const char* utf8) { return *Utf8ToCp1251(utf8); }

// Walks the items in their own order and skips hidden ones, so an index into the result is not an
// index into Items(). With items 0 to 4 hidden, the caption of item 5 comes out as element 0.
std::vector<std::string> ShownCaptions(const TPopupWindow& popup)
{
    std::vector<std::string> captions;
    for (const auto& item : popup.Items())
        if (item->Shown) captions.push_back(item->Caption);
    return captions;
}

// Filters and orders exactly as ShownCaptions does, so element i of one result belongs to element
// i of the other.
std::vector<std::string> ShownCommands(const TPopupWindow& popup)
{
    std::vector<std::string> commands;
    for (const auto& item : popup.Items())
        if (item->Shown) commands.push_back(item->Command);
    return commands;
}

// The index counts all items, hidden ones included, unlike the lists above. The click lands in the
// middle of the item's rectangle, and the event loop then runs once so that work queued by the
// click is done before the caller looks. A failed assertion leaves only this helper; the calling
// test goes on.
void ClickItem(TPopupWindow& popup, int index)
{
    ASSERT_TRUE(popup.isVisible());
    const TItemsBtn& item = *popup.Items().at(index);
    ASSERT_TRUE(item.Shown && item.Placed);
    QTest::mouseClick(&popup, Qt::LeftButton, Qt::NoModifier, item.Rect.center());
    QApplication::processEvents();
}

// Deletes the values Favorite0 up to kMaxFavorites - 1 one by one, so that favourites stored by an
// earlier test or run do not turn up in this one. Other settings under the manual's key stay.
void ClearFavorites(const std::string& title)
{
    TRegistry registry(THive::CurrentUser);
    ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
    for (int i = 0; i < kMaxFavorites; ++i) registry.DeleteValue("Favorite" + std::to_string(i));
}

// Reads the registry and not the live list, so it shows what has been stored so far. An empty
// result covers both a key that does not open and a value that is not there.
std::optional<std::string> StoredFavorite(const std::string& title, int index)
{
    TRegistry registry(THive::CurrentUser);
    if (!registry.OpenKey(ManualSettingsKey(title), false)) return std::nullopt;
    return registry.ReadString("Favorite" + std::to_string(index));
}

// The demo's reading screen with its page viewer, its trees and the popups its description has.
class DemoPopupsTest : public ::testing::Test {
protected:
    // The stored favourites have to be cleared before Start, because the components read them
    // while they are built.
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        ClearFavorites("Test manual");
        Start();
    }
    void TearDown() override
    {
        // The window owns the components, so they are destroyed while the pack file is still open.
        window.reset();
        ClosePackFile();
    }
    // A run of the viewer: the window and its components, as the start-up builds them.
    void Start()
    {
        // The old run has to end completely before the new components are built: its favourites
        // are written to the registry as it goes, and the new run reads them from there. That
        // makes a second Start call a restart of the viewer.
        window.reset();
        window = std::make_unique<TTestWindow>();
        TReadBin bundle;
        bundle.Open(ExeDir + "Mev.dhl");
        std::string block;
        const int size = bundle.ReadToBuffer("Struct.cfs", block);
        ASSERT_GT(size, 0);
        TDynamicStringArray lines;
        // The description is read from the decoded lines into the window first, header and then
        // elements, since the Build calls below take nothing but the window and its component set.
        DecodeCfs(block, size, lines, true);
        ReadHeader(lines, window->Desc);
        ReadElements(lines, window->Desc);
        window->Window.show();
        BuildHtmlFrame(*window, window->Components);
        // Commands that the popups do not run themselves arrive in this callback and are collected
        // for the test to compare. Start does not empty the vector, so it spans restarts.
        BuildPopups(*window, window->Components, [this](const std::string& c) { commands.push_back(c); });
        BuildTreeViews(*window, window->Components);
        if (ITreeView* other = window->Components.Tree2.get()) other->SetShown(false);
        // These raw pointers are borrowed from window->Components and are taken anew at each
        // Start. After window.reset() they must not be used until Start has run again.
        frame = static_cast<THtmlFrame*>(window->Components.HtmlFrame.get());
        popups = static_cast<TControlPopupWindow*>(window->Components.Popups.get());
        tree = TreeToUse(*window);
        ASSERT_TRUE(frame && popups && tree);
        viewer = frame->CurrentViewer();
        ASSERT_TRUE(viewer && viewer->isVisible());
        QApplication::processEvents();
    }
    // The page is a path relative to the program's folder and is appended without a separator, so
    // ExeDir has to end in one. Tests with pages elsewhere call frame->OpenPage with the full path
    // instead.
    void Open(const char* page)
    {
        frame->OpenPage(ExeDir + page);
        QApplication::processEvents();
    }
    // Gives an empty string when nothing is selected or when the selected node carries no data, so
    // a check on the ending fails instead of reading through a null pointer.
    std::string SelectedPage() const
    {
        const TElTreeItem* selected = tree->Selected();
        return selected && selected->Data() ? *selected->Data() : std::string();
    }
    // Compares only the end of the path, with ASCII letters folded, so a test need not know where
    // the demo lies or how a folder's case is written.
    bool Shows(const std::string& tail) const { return AsciiLower(viewer->CurrentFile()).ends_with(AsciiLower(tail)); }
    // Saves a picture only when a shots folder is set, and ignores whether saving worked, so a
    // shot cannot fail a test. The pending events are processed in either case.
    void Shot(QWidget& widget, const char* name) const
    {
        QApplication::processEvents();
        if (const std::string shots = ShotsFolder(); !shots.empty())
            widget.grab().save(QString::fromStdString(shots + "/" + name));
    }

    // Sole owner of the components; the pointers below it are valid only as long as this window
    // lives.
    std::unique_ptr<TTestWindow> window;
    THtmlFrame* frame = nullptr;
    TControlPopupWindow* popups = nullptr;
    TTreeViews* tree = nullptr;
    THTMLViewer* viewer = nullptr;
    std::vector<std::string> commands;
};

// The position in this array is also the number in the history commands when the pages are opened
// in this order: "history=2" leads to kFivePages[2]. The first one is the page the viewer shows
// after Start.
const char* const kFivePages[] = {"html\\start.htm", "html\\Engine\\engine.htm", "html\\cooling\\cooling.htm",
                                  "html\\brakes\\pads.htm", "html\\Engine\\pistons.htm"};

// Opens five pages, goes back to page 1 through one list and forward to page 3 through the other.
// The lists have to divide the same history around the current page each time, and the tree's
// selection has to follow.
TEST_F(DemoPopupsTest, TheHistoryListsHoldThePagesBehindAndAheadNearestFirst)
{
    TPopupWindow* back = popups->Popup(kPopupHistoryBack);
    TPopupWindow* ahead = popups->Popup(kPopupHistoryForward);
    ASSERT_TRUE(back && ahead);
    ASSERT_TRUE(Shows(kFivePages[0]));
    popups->ShowPopup(kPopupHistoryBack, QPoint(300, 100));
    EXPECT_FALSE(back->isVisible()) << "nothing lies behind the first page";

    // titles[i] stays the title of kFivePages[i], because the start page is entered here and each
    // later page directly after it is opened.
    std::vector<std::string> titles{viewer->DocumentTitle()};
    for (int i = 1; i < 5; ++i) {
        Open(kFivePages[i]);
        ASSERT_TRUE(Shows(kFivePages[i]));
        titles.push_back(viewer->DocumentTitle());
    }
    // The current page is number 4 and belongs to neither list, so 3, 2, 1, 0 lie behind it and
    // nothing lies ahead.
    EXPECT_EQ(ShownCaptions(*back), (std::vector<std::string>{titles[3], titles[2], titles[1], titles[0]}));
    EXPECT_EQ(ShownCommands(*back), (std::vector<std::string>{"history=3", "history=2", "history=1", "history=0"}));
    EXPECT_TRUE(ShownCaptions(*ahead).empty());

    // The list of pages behind opens to the left of the point.
    popups->ShowPopup(kPopupHistoryBack, QPoint(400, 100));
    ASSERT_TRUE(back->isVisible());
    // QRect::right() is the left edge plus the width minus one, so one is added to get the edge
    // that has to meet the requested x of 400.
    EXPECT_EQ(back->geometry().right() + 1, 400);
    Shot(*back, "popup_history_back.png");
    // Item 2 is the third nearest page behind page 4, which is "history=1".
    ClickItem(*back, 2);
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(Shows(kFivePages[1]));
    EXPECT_TRUE(AsciiLower(SelectedPage()).ends_with("engine.htm")) << SelectedPage();

    // Going back drops nothing from the history: from page 1, page 0 lies behind and pages 2 to 4
    // have moved to the other list.
    EXPECT_EQ(ShownCaptions(*back), (std::vector<std::string>{titles[0]}));
    EXPECT_EQ(ShownCaptions(*ahead), (std::vector<std::string>{titles[2], titles[3], titles[4]}));
    EXPECT_EQ(ShownCommands(*ahead), (std::vector<std::string>{"history=2", "history=3", "history=4"}));
    // The nearest page ahead stands at the top of the shown items.
    EXPECT_LT(ahead->Items()[5]->Rect.top(), ahead->Items()[7]->Rect.top());
    popups->ShowPopup(kPopupHistoryForward, QPoint(100, 100));
    ASSERT_TRUE(ahead->isVisible());
    EXPECT_EQ(ahead->geometry().topLeft(), QPoint(100, 100));
    Shot(*ahead, "popup_history_forward.png");
    // With three pages ahead, the shown items are 5 to 7 and not 0 to 2. Item 6 is the middle one,
    // "history=3".
    ClickItem(*ahead, 6);
    EXPECT_TRUE(Shows(kFivePages[3]));
    EXPECT_TRUE(AsciiLower(SelectedPage()).ends_with("pads.htm")) << SelectedPage();
}

// A title of 100 letters has to come out as its first 80, and a page without a title has to show
// the fixed word instead of an empty line.
TEST_F(DemoPopupsTest, AHistoryCaptionIsThePagesTitleCutTo80OrTheWordForNone)
{
    const std::string folder = MakeTestFolder("history_pages");
    WriteNativeFile(folder + "/untitled.htm", "<html><body><p>No title</p></body></html>");
    const std::string longTitle(100, 'T');
    WriteNativeFile(folder + "/long.htm", "<html><head><title>" + longTitle + "</title></head><body>x</body></html>");
    frame->OpenPage(NativeToWin(folder + "/untitled.htm"));
    frame->OpenPage(NativeToWin(folder + "/long.htm"));
    // The current page is not in the list behind it, so a third page is opened to push both test
    // pages into it. Together with the start page that makes the three captions expected below,
    // nearest first.
    Open("html\\Engine\\engine.htm");
    QApplication::processEvents();
    const TPopupWindow* back = popups->Popup(kPopupHistoryBack);
    ASSERT_TRUE(back);
    const std::vector<std::string> captions = ShownCaptions(*back);
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0], longTitle.substr(0, 80));
    EXPECT_EQ(captions[1], Win("Без названия"));
}

// Two kinds of command are told apart here: select all and the jump to the start page take effect
// in the viewer, while "nextchapter" is only passed to the callback.
TEST_F(DemoPopupsTest, TheContextPopupOfAPageRunsItsOwnCommandsAndHandsTheRestOn)
{
    TPopupWindow* context = popups->Popup(kPopupContextHtml);
    ASSERT_TRUE(context);
    EXPECT_EQ(ShownCommands(*context), (std::vector<std::string>{"copyclipboardhtml", "selectallhtml", "addtofavorite",
                                                                 "printhtml", "deffonthtml"}));
    // A right click in the page opens it at the pointer, without the focus leaving the page.
    viewer->setFocus();
    const QPoint inPage(200, 150);
    // The click goes to the viewport, since that child widget of a scroll area receives the mouse
    // events over its contents.
    QTest::mouseClick(viewer->viewport(), Qt::RightButton, Qt::NoModifier, inPage);
    QApplication::processEvents();
    ASSERT_TRUE(context->isVisible());
    EXPECT_TRUE(context->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(context->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    Shot(*context, "popup_context_page.png");
    // Item 1 is "selectallhtml" in the list checked above, so its effect can be read from the
    // viewer's selection.
    ClickItem(*context, 1);
    EXPECT_FALSE(context->isVisible());
    EXPECT_FALSE(viewer->SelectedText().isEmpty()) << "select all";

    TPopupWindow* menu = popups->Popup(3);
    ASSERT_TRUE(menu);
    popups->ShowPopup(3, QPoint(50, 50));
    ClickItem(*menu, 4);
    // The vector holds all commands handed on since the start, so this equality also shows that
    // select all was not passed out.
    EXPECT_EQ(commands, std::vector<std::string>{"nextchapter"});
    // Another page is opened first; from the start page itself, the jump of item 0 back to it
    // could not be seen.
    Open("html\\Engine\\engine.htm");
    popups->ShowPopup(3, QPoint(50, 50));
    ClickItem(*menu, 0);
    EXPECT_TRUE(Shows("html\\start.htm"));
    EXPECT_TRUE(AsciiLower(SelectedPage()).ends_with("start.htm")) << SelectedPage();
}

TEST_F(DemoPopupsTest, AFavouriteReopensAtItsScrollPositionAfterARestart)
{
    Open("html\\Engine\\engine.htm");
    // The scroll range has to reach beyond 150, or the position set next would be cut to the end
    // of the page.
    ASSERT_GT(viewer->verticalScrollBar()->maximum(), 150) << "a page long enough to scroll";
    viewer->SetVScrollPos(150);
    // The position is read back, so the later comparisons use what the viewer really took and not
    // the number asked for.
    const int position = viewer->VScrollPos();
    const std::string title = viewer->DocumentTitle();
    ASSERT_TRUE(window->Components.Favorites);
    window->Components.Favorites->AddFavorite();
    // The same title again, at another place, changes nothing.
    viewer->SetVScrollPos(0);
    window->Components.Favorites->AddFavorite();
    TPopupWindow* favorites = popups->Popup(kPopupFavorite);
    ASSERT_TRUE(favorites);
    EXPECT_EQ(ShownCaptions(*favorites), std::vector<std::string>{title});

    // The restart stores the list and reads it again, so everything after this line depends on the
    // registry value alone. The popup pointer from before is dead and is fetched again below.
    Start();
    // The stored form is the title in braces, then the command with the page's full path and the
    // scroll position, separated by equals signs.
    EXPECT_EQ(StoredFavorite("Test manual", 0),
              "{" + title + "}htmlpos=" + ExeDir + "html\\Engine\\engine.htm=" + std::to_string(position));
    // The new run begins on the start page, so the page and position seen after the click can only
    // come from the favourite.
    ASSERT_TRUE(Shows("html\\start.htm"));
    favorites = popups->Popup(kPopupFavorite);
    ASSERT_TRUE(favorites);
    popups->ShowPopup(kPopupFavorite, QPoint(100, 100));
    Shot(*favorites, "popup_favorites.png");
    ClickItem(*favorites, 0);
    EXPECT_TRUE(Shows("html\\Engine\\engine.htm"));
    EXPECT_EQ(viewer->VScrollPos(), position);
    EXPECT_TRUE(AsciiLower(SelectedPage()).ends_with("engine.htm")) << SelectedPage();
}

// The closing brace ends the caption in a stored value, so one inside a title would cut the value
// at the wrong place. The title "Wheels {front} and tyres" is therefore kept as "Wheels {front and
// tyres": the closing brace goes, the opening one may stay.
TEST_F(DemoPopupsTest, AFavouriteWhosePageTitleHoldsAClosingBraceOpensItsPageAfterARestart)
{
    const std::string folder = MakeTestFolder("brace-title");
    WriteNativeFile(folder + "/wheels.htm", "<html><head><title>Wheels {front} and tyres</title></head>"
                                            "<body><p>wheels</p></body></html>");
    const std::string page = NativeToWin(folder + "/wheels.htm");
    frame->OpenPage(page);
    QApplication::processEvents();
    ASSERT_TRUE(LocaleSameText(viewer->CurrentFile(), page)) << viewer->CurrentFile();
    window->Components.Favorites->AddFavorite();
    // The second call has to find the entry although its caption is no longer equal to the page's
    // title; the single caption expected after the restart shows that no double was made.
    window->Components.Favorites->AddFavorite();

    Start();
    ASSERT_TRUE(Shows("html\\start.htm"));
    TPopupWindow* favorites = popups->Popup(kPopupFavorite);
    ASSERT_TRUE(favorites);
    EXPECT_EQ(ShownCaptions(*favorites), std::vector<std::string>{"Wheels {front and tyres"});
    popups->ShowPopup(kPopupFavorite, QPoint(100, 100));
    ClickItem(*favorites, 0);
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), page)) << viewer->CurrentFile();
}

// The favourites live only as long as the screen has their popup. Leaving the screen destroys them
// after storing the list, and returning builds a new object from the registry.
TEST_F(DemoPopupsTest, TheFavouritesGoAndComeBackWithTheirPopupAtAScreenSwitch)
{
    window->Components.Favorites->AddFavorite();
    // The number is set before ScreenChanged is called, because the call has no argument and works
    // from the window's state.
    window->Screen = 0;
    popups->ScreenChanged();
    EXPECT_FALSE(window->Components.Favorites) << "the title screen has no favourites popup";
    EXPECT_EQ(popups->Popup(kPopupFavorite), nullptr);
    EXPECT_TRUE(StoredFavorite("Test manual", 0));
    window->Screen = 1;
    popups->ScreenChanged();
    // Taken from the components only now, since the switch destroyed the earlier object.
    auto* favorites = dynamic_cast<THtmlFavorite*>(window->Components.Favorites.get());
    ASSERT_TRUE(favorites);
    EXPECT_EQ(favorites->Entries().size(), 1u);
    EXPECT_EQ(ShownCaptions(*popups->Popup(kPopupFavorite)).size(), 1u);
    // The history lists of the screen come back filled.
    Open("html\\Engine\\engine.htm");
    window->Screen = 0;
    popups->ScreenChanged();
    window->Screen = 1;
    popups->ScreenChanged();
    EXPECT_EQ(ShownCaptions(*popups->Popup(kPopupHistoryBack)).size(), 1u);
}

// Clicks remove entries instead of opening them, the remaining ones move up, and the stored values
// are numbered anew without gaps.
TEST_F(DemoPopupsTest, DeletingFavouritesKeepsThePopupOpenUntilTheLastIsGone)
{
    // The running viewer has to go before the values are written, or it would store its own list
    // over them when it ends.
    window.reset();
    {
        TRegistry registry(THive::CurrentUser);
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey("Test manual"), true));
        for (int i = 0; i < 5; ++i)
            registry.WriteString("Favorite" + std::to_string(i),
                                 "{Page " + std::to_string(i) + "}htmlpos=" + ExeDir + "html\\start.htm=0");
    }
    Start();
    TPopupWindow* favorites = popups->Popup(kPopupFavorite);
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->Items().size(), 5u);
    // The number -4 opens the same favourites popup in deleting mode, while kPopupFavorite opens
    // it for choosing a page.
    popups->ShowPopup(-4, QPoint(100, 100));
    ASSERT_TRUE(favorites->isVisible());
    EXPECT_TRUE(favorites->DeletingMode());
    const int fullHeight = favorites->height();
    Shot(*favorites, "popup_favorites_deleting.png");
    ClickItem(*favorites, 1);
    // After Page 1 is gone the items are Pages 0, 2, 3 and 4, so index 3 now means Page 4.
    ClickItem(*favorites, 3);
    EXPECT_TRUE(favorites->isVisible());
    EXPECT_LT(favorites->height(), fullHeight);
    EXPECT_EQ(ShownCaptions(*favorites), (std::vector<std::string>{"Page 0", "Page 2", "Page 3"}));
    EXPECT_TRUE(Shows("html\\start.htm")) << "deleting opens nothing";

    window.reset();
    EXPECT_EQ(StoredFavorite("Test manual", 0), "{Page 0}htmlpos=" + ExeDir + "html\\start.htm=0");
    // Page 3 was stored as Favorite3 and is now Favorite2; the two numbers left over at the end
    // have to be deleted, or the next run would read them as favourites.
    EXPECT_EQ(StoredFavorite("Test manual", 2), "{Page 3}htmlpos=" + ExeDir + "html\\start.htm=0");
    EXPECT_FALSE(StoredFavorite("Test manual", 3));
    EXPECT_FALSE(StoredFavorite("Test manual", 4));

    Start();
    favorites = popups->Popup(kPopupFavorite);
    popups->ShowPopup(-4, QPoint(100, 100));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(favorites->isVisible());
        // Always item 0, since the next entry moves to the top after each removal. The visibility
        // check before each click shows that the popup stays open while an entry is left.
        ClickItem(*favorites, 0);
    }
    EXPECT_FALSE(favorites->isVisible()) << "the last removal closes it";
    popups->ShowPopup(kPopupFavorite, QPoint(100, 100));
    EXPECT_FALSE(favorites->isVisible()) << "no favourites, no popup";
}

// Fills the list to its limit of ten and one beyond, and follows which entry leaves and where the
// new ones stand.
TEST_F(DemoPopupsTest, AnEleventhFavouriteDropsTheOldest)
{
    // As above, the live run must end first so that it does not overwrite the values prepared
    // here.
    window.reset();
    {
        TRegistry registry(THive::CurrentUser);
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey("Test manual"), true));
        // A gap in the numbers closes up.
        for (int i = 0; i < 11; ++i)
            if (i != 3)
                registry.WriteString("Favorite" + std::to_string(i), "{Page " + std::to_string(i) + "}html=x.htm");
    }
    Start();
    auto* favorites = dynamic_cast<THtmlFavorite*>(window->Components.Favorites.get());
    ASSERT_TRUE(favorites);
    // Ten values are written, numbers 0 to 10 without 3. Number 10 lies outside the range that is
    // read, so nine remain and Page 4 moves into place 3.
    ASSERT_EQ(favorites->Entries().size(), 9u) << "Favorite10 is not one of the ten";
    EXPECT_EQ(favorites->Entries()[3].caption, "Page 4");
    favorites->AddFavorite();
    const std::string title = viewer->DocumentTitle();
    ASSERT_EQ(favorites->Entries().size(), 10u);
    Open("html\\welcome.htm");
    // The tenth entry was the start page; this eleventh pushes out Page 0. Page 1 becomes the
    // first, the start page moves from place 9 to 8, and the new page takes place 9.
    favorites->AddFavorite();
    const std::string newest = viewer->DocumentTitle();
    ASSERT_EQ(favorites->Entries().size(), 10u);
    EXPECT_EQ(favorites->Entries().front().caption, "Page 1");
    EXPECT_EQ(favorites->Entries()[8].caption, title);
    EXPECT_EQ(favorites->Entries().back().caption, newest);
    const TPopupWindow* popup = popups->Popup(kPopupFavorite);
    EXPECT_EQ(popup->Items()[0]->Caption, "Page 1");
    EXPECT_EQ(popup->Items()[9]->Caption, newest);
    // An entry added by the viewer uses the command with a position, unlike the prepared values,
    // which begin with "html=".
    EXPECT_EQ(popup->Items()[9]->Command.substr(0, 8), "htmlpos=");
}

// The closing brace alone decides the split: what stands before it, less a leading opening brace,
// is the caption, and the rest is the command. Without a closing brace the whole value is the
// command and the caption is empty, even if it begins with an opening brace.
TEST(FavoriteValues, AreTakenApartWithinTheValue)
{
    struct RCase {
        const char* value;
        const char* caption;
        const char* command;
    };
    const RCase cases[] = {
        {"{Brakes}htmlpos=c:\\b.htm=10", "Brakes", "htmlpos=c:\\b.htm=10"},
        {"{}html=a.htm", "", "html=a.htm"},
        {"no braces", "", "no braces"},
        {"{open only", "", "{open only"},
        {"close}only", "close", "only"},
        {"}wrong{order", "", "wrong{order"},
        {"{ends}", "ends", ""},
        {"}", "", ""},
    };
    for (const RCase& c : cases) {
        const RFavoriteCaption entry = ParseFavorite(c.value);
        EXPECT_EQ(entry.caption, c.caption) << c.value;
        EXPECT_EQ(entry.command, c.command) << c.value;
    }
}

// Popups made in code over a bundle of the test's own pictures.
class MadePopupsTest : public ::testing::Test {
protected:
    // Writes the pictures into a bundle, opens it as the global ReadBin and fills a description
    // that each test completes. The sizes carry the numbers expected later: a background of 120 by
    // 40 and buttons of 100 by 20.
    void SetUp() override
    {
        const std::string folder = MakeTestFolder("popups");
        QImage background(120, 40, QImage::Format_RGB32);
        background.fill(Qt::darkBlue);
        // The bottom strip of the margin's height is marked to follow the bottom.
        for (int y = 35; y < 40; ++y)
            for (int x = 0; x < 120; ++x) background.setPixelColor(x, y, Qt::red);
        WriteNativeFile(folder + "/test.dhl", BuildBundle({{"bg.bmp", ImageBytes(background, "BMP")},
                                                           {"thin.bmp", PictureBytes(Qt::green, 120, 3, "BMP")},
                                                           {"up.bmp", PictureBytes(Qt::gray, 100, 20, "BMP")},
                                                           {"mv.bmp", PictureBytes(Qt::yellow, 100, 20, "BMP")},
                                                           {"dn.bmp", PictureBytes(Qt::white, 100, 20, "BMP")}}));
        ReadBin = std::make_unique<TReadBin>();
        ReadBin->Open(NativeToWin(folder + "/test.dhl"));
        // With -1 the popup has no fixed place and opens at the point given to ShowPopup; a test
        // below sets real coordinates instead.
        data.xfon = -1;
        data.yfon = -1;
        data.fnfon = "bg.bmp";
        // With -1 the items are centred: (120 - 100) / 2 puts them at x = 10.
        data.xbtn = -1;
        data.ybtn = -1;
        data.fnbtnup = {"up.bmp"};
        data.fnbtnmove = {"mv.bmp"};
        data.fnbtndown = {"dn.bmp"};
        data.fontup = data.fontmv = "DejaVu Sans";
        data.sizeup = data.sizemv = 8;
        // The number under which the tests ask for this popup.
        data.type = 7;
    }
    void TearDown() override
    {
        // The window and its popups go before the bundle their pictures come from.
        window.reset();
        ReadBin.reset();
    }
    // The description is copied here, so a test has to change data before calling this. Each call
    // replaces the window, and with it any popup or controller obtained from an earlier call.
    TControlPopupWindow& Build(int screen = 1)
    {
        window = std::make_unique<TTestWindow>();
        window->Screen = screen;
        // The popup lists are indexed by screen number; those below the wanted screen stay empty.
        window->Desc.PopupList.resize(screen + 1);
        window->Desc.PopupList[screen] = {data};
        window->Window.show();
        BuildPopups(*window, window->Components, {});
        return static_cast<TControlPopupWindow&>(*window->Components.Popups);
    }

    RPopupData data;
    std::unique_ptr<TTestWindow> window;
};

// Without an outline the height follows the shown items: three of 20 plus a margin of 5 above and
// below give 70, and the 40 pixel background is stretched to that.
TEST_F(MadePopupsTest, APopupWithoutOutlineFitsItsItemsAndKeepsItsBottomStrip)
{
    data.go = {"a", "b", "c"};
    data.caption = {"One", "Two"}; // shorter than the items: the third has no caption
    TControlPopupWindow& popups = Build();
    TPopupWindow* popup = popups.Popup(7);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->height(), 3 * 20 + 2 * 5);
    EXPECT_EQ(popup->BackgroundPicture().height(), 70);
    // The red strip was drawn in rows 35 to 39 of the original and has to end up unscaled in rows
    // 65 to 69, so row 64 is still blue.
    EXPECT_EQ(popup->BackgroundPicture().pixelColor(60, 69), QColor(Qt::red));
    EXPECT_EQ(popup->BackgroundPicture().pixelColor(60, 65), QColor(Qt::red));
    EXPECT_EQ(popup->BackgroundPicture().pixelColor(60, 64), QColor(Qt::darkBlue));
    EXPECT_EQ(popup->BackgroundPicture().pixelColor(60, 20), QColor(Qt::darkBlue));
    EXPECT_EQ(popup->Items()[2]->Caption, "");
    // Centred items, one under the other from the margin.
    EXPECT_EQ(popup->Items()[0]->Rect, QRect(10, 5, 100, 20));
    EXPECT_EQ(popup->Items()[2]->Rect, QRect(10, 45, 100, 20));

    // Hiding the middle item closes the gap: the height falls to 50, and item 2 moves from y = 45
    // to 5 + 20 = 25.
    popups.SetItemShown(7, 1, false);
    EXPECT_EQ(popup->height(), 2 * 20 + 2 * 5);
    EXPECT_EQ(popup->Items()[2]->Rect.top(), 25);
}

// Each state has a picture in one plain colour, so a single pixel per item tells which is shown:
// yellow under the pointer, gray elsewhere. Moving on has to restore the first item as well as
// change the second.
TEST_F(MadePopupsTest, TheItemUnderThePointerShowsItsOtherPicture)
{
    data.go = {"a", "b"};
    TControlPopupWindow& popups = Build();
    TPopupWindow* popup = popups.Popup(7);
    popups.ShowPopup(7, QPoint(100, 100));
    const QPoint first = popup->Items()[0]->Rect.topLeft() + QPoint(2, 2);
    const QPoint second = popup->Items()[1]->Rect.topLeft() + QPoint(2, 2);
    QTest::mouseMove(popup->windowHandle(), first);
    QApplication::processEvents();
    QImage shown = popup->grab().toImage();
    EXPECT_EQ(shown.pixelColor(first), QColor(Qt::yellow));
    EXPECT_EQ(shown.pixelColor(second), QColor(Qt::gray));
    QTest::mouseMove(popup->windowHandle(), second);
    QApplication::processEvents();
    shown = popup->grab().toImage();
    EXPECT_EQ(shown.pixelColor(first), QColor(Qt::gray));
    EXPECT_EQ(shown.pixelColor(second), QColor(Qt::yellow));
}

TEST_F(MadePopupsTest, APopupWithMissingPicturesIsLaidOutWithWhatItHas)
{
    // No background, and one lower than the margin: neither is stretched.
    for (const char* background : {"none.bmp", "thin.bmp"}) {
        data.fnfon = background;
        data.fnbtnup = {};
        data.fnbtnmove = {};
        data.fnbtndown = {};
        data.go = {"a", "b"};
        TControlPopupWindow& popups = Build();
        TPopupWindow* popup = popups.Popup(7);
        ASSERT_TRUE(popup);
        // Without button pictures the items have no height, which leaves the two margins of 5.
        EXPECT_EQ(popup->height(), 10) << background;
        popups.ShowPopup(7, QPoint(10, 10));
        EXPECT_TRUE(popup->isVisible()) << background;
        // Painting has to get through with the missing pictures too; the image itself is not
        // compared.
        popup->grab();
    }
}

// Only a caption that had to be cut gets a tool tip, and that holds the full text. The short one
// leaves it empty.
TEST_F(MadePopupsTest, ALongCaptionIsShortenedAndShownWholeAsItsToolTip)
{
    const std::string longText = Win("Снятие и установка тормозных колодок передних колёс");
    data.go = {"a", "b"};
    data.caption = {"Short", longText};
    TControlPopupWindow& popups = Build();
    TPopupWindow* popup = popups.Popup(7);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Items()[0]->ToolTip, "");
    EXPECT_EQ(popup->Items()[1]->ToolTip, longText);
    popups.ShowPopup(7, QPoint(100, 100));
    const QPoint onLong = popup->Items()[1]->Rect.center();
    // The help event is sent directly, so the test need not wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, onLong, popup->mapToGlobal(onLong));
    QApplication::sendEvent(popup, &help);
    EXPECT_EQ(QToolTip::text(), ToQString(longText));
    // The text stops short of the right margin.
    const QImage& picture = popup->Items()[1]->Pictures[kItemUp];
    // Coordinates within the item's own 100 pixel picture: the last seven columns, 93 to 99, have
    // to keep the plain button colour.
    for (int x = 93; x < 100; ++x)
        for (int y = 0; y < 20; ++y) ASSERT_EQ(picture.pixelColor(x, y), QColor(Qt::gray)) << x << "," << y;
    bool drawn = false;
    for (int x = 7; x < 93 && !drawn; ++x)
        for (int y = 0; y < 20 && !drawn; ++y) drawn = picture.pixelColor(x, y) != QColor(Qt::gray);
    // Without this, the margin check above would also pass on a picture with no text at all.
    EXPECT_TRUE(drawn);

    // A fixed 10 units per character makes the cut countable without a font: 60 units hold six
    // characters, three letters and three dots.
    const auto measure = [](const QString& s) { return static_cast<int>(s.size()) * 10; };
    EXPECT_EQ(ShortenToWidth(QStringLiteral("abcdefgh"), 60, measure), QStringLiteral("abc..."));
    // The dots remain even where they do not fit themselves, and an empty text also becomes dots
    // when the width is 0.
    EXPECT_EQ(ShortenToWidth(QStringLiteral("abcdefgh"), 5, measure), QStringLiteral("..."));
    EXPECT_EQ(ShortenToWidth(QString(), 0, measure), QStringLiteral("..."));
}

TEST_F(MadePopupsTest, APopupNearTheDesktopsEdgeIsMovedInside)
{
    data.go = {"a", "b", "c"};
    TControlPopupWindow& popups = Build();
    TPopupWindow* popup = popups.Popup(7);
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // The popup is larger than the 10 pixels left beside the point, so it has to be pushed back
    // until its corner meets the desktop's.
    popups.ShowPopup(7, desktop.bottomRight() - QPoint(10, 10));
    EXPECT_EQ(popup->geometry().bottomRight(), desktop.bottomRight());
    popup->Hide();
    popups.ShowPopup(7, QPoint(desktop.left() - 50, desktop.top() - 50));
    EXPECT_EQ(popup->geometry().topLeft(), desktop.topLeft());
    popup->Hide();
    // A fixed place counts from the window.
    data.xfon = 20;
    data.yfon = 30;
    // A new window is built from the changed description; the popup used above no longer exists
    // after this call.
    TControlPopupWindow& placed = Build();
    placed.ShowPopup(7, QPoint(500, 500));
    // The point 500, 500 passed to ShowPopup has no effect once the description fixes a place.
    EXPECT_EQ(placed.Popup(7)->pos(), window->Window.mapToGlobal(QPoint(20, 30)));
}

TEST_F(MadePopupsTest, OnlyTheReadingScreenSlidesItsPopupsInAndNotTwiceInAQuarterSecond)
{
    // The arguments are the screen, the time of the last slide with -1 for none, the present time
    // and whether animation is offered. From 900 to 1150 is exactly 250 and still too soon; 1151
    // is enough.
    EXPECT_TRUE(WantsSlide(1, -1, 1000, true));
    EXPECT_FALSE(WantsSlide(1, -1, 1000, false));
    EXPECT_FALSE(WantsSlide(0, -1, 1000, true));
    EXPECT_FALSE(WantsSlide(2, -1, 1000, true));
    EXPECT_FALSE(WantsSlide(1, 900, 1150, true));
    EXPECT_TRUE(WantsSlide(1, 900, 1151, true));

    std::int64_t now = 10000;
    // The clock reads now by reference, so adding to it later moves the time. The second hook
    // keeps the desktop's own animation setting from deciding the result.
    const TScopedHook fixedClock(TControlPopupWindow::SetClock, [&] { return now; });
    const TScopedHook animationOffered(TControlPopupWindow::SetAnimationOffered, [] { return true; });
    data.go = {"a"};
    TControlPopupWindow& popups = Build();
    TPopupWindow* popup = popups.Popup(7);
    popups.ShowPopup(7, QPoint(100, 100));
    EXPECT_TRUE(popup->Slid());
    popups.HidePopups();
    // Only 100 have passed since the slide at 10000, so the second showing has to appear without
    // one.
    now += 100;
    popups.ShowPopup(7, QPoint(100, 100));
    EXPECT_FALSE(popup->Slid());
}

// The corners become the window's mask. Its height of 60 comes from the corners alone, while the
// popup keeps the 40 of its picture instead of the 30 that one item and two margins would give.
TEST_F(MadePopupsTest, TheTitleScreenGivesAPopupItsOutline)
{
    data.vertex = {"0,0", "100,0", "100,60", "0,60"};
    data.go = {"a"};
    TControlPopupWindow& popups = Build(0);
    TPopupWindow* popup = popups.Popup(7);
    ASSERT_TRUE(popup->HasOutline());
    EXPECT_EQ(popup->height(), 40) << "a popup with an outline keeps its picture's height";
    popups.ShowPopup(7, QPoint(100, 100));
    EXPECT_EQ(popup->mask().boundingRect(), QRect(0, 0, 100, 60));
}

// The command is handed to the callback from within the popup's own click handling, and there the
// screen switch removes that very popup. The click has to finish without touching what was freed.
TEST_F(MadePopupsTest, AnItemClickThatSwitchesTheScreenLeavesNoFreedPopupBehind)
{
    data.go = {"switch"};
    window = std::make_unique<TTestWindow>();
    // Screen 0 has no popups and screen 1 has this one, so the switch to 0 leaves nothing to be
    // found under 7.
    window->Desc.PopupList = {{}, {data}};
    window->Window.show();
    TTestWindow* w = window.get();
    BuildPopups(*window, window->Components, [w](const std::string&) {
        w->Screen = 0;
        w->Components.Popups->ScreenChanged();
    });
    auto& popups = static_cast<TControlPopupWindow&>(*window->Components.Popups);
    TPopupWindow* popup = popups.Popup(7);
    popups.ShowPopup(7, QPoint(100, 100));
    ClickItem(*popup, 0);
    EXPECT_EQ(popups.Popup(7), nullptr);
    QApplication::processEvents();
}

} // namespace

namespace {

// The favourites store their list through their popup while it goes: the popups must go first.
struct RFavoritesProbe : TFavoritesStub {
    explicit RFavoritesProbe(bool& gone) : Gone(gone) {}
    // Records the destruction in a flag that lives outside the object, so it can be read after the
    // object is gone.
    ~RFavoritesProbe() override { Gone = true; }
    bool& Gone;
};

// Holds references only: the component set that will own it and two flags of the test, which have
// to outlive it.
struct RPopupsProbe : TPopupsStub {
    RPopupsProbe(TComponents& components, const bool& favoritesGone, bool& sawFavorites)
        : Components(components), FavoritesGone(favoritesGone), SawFavorites(sawFavorites)
    {
    }
    // Runs while the component set is being destroyed. The flag is tested first, so the pointer to
    // the favourites is not read once they are gone.
    ~RPopupsProbe() override { SawFavorites = !FavoritesGone && Components.Favorites != nullptr; }
    TComponents& Components;
    const bool& FavoritesGone;
    bool& SawFavorites;
};

} // namespace

// The probes are put into a component set that ends with the inner block, and the popups'
// destructor notes whether the favourites were still there. A set that destroyed them in the other
// order would leave sawFavorites false.
TEST(ComponentsTest, ThePopupsGoWhileTheFavouritesTheyStoreStillExist)
{
    // Declared outside the inner block because the probes write to the flags while the components
    // are destroyed.
    bool favoritesGone = false;
    bool sawFavorites = false;
    {
        TComponents components;
        components.Favorites = std::make_unique<RFavoritesProbe>(favoritesGone);
        components.Popups = std::make_unique<RPopupsProbe>(components, favoritesGone, sawFavorites);
    }
    EXPECT_TRUE(sawFavorites);
    EXPECT_TRUE(favoritesGone);
}
