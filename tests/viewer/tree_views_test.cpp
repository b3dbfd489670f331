// The content trees: the tree file read into entries, the walk through them, and the trees of the
// generated demo manual beside the page on the reading screen, offscreen.

#include "app/main_form.h"
#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "common/test_env.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "test_window.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"
#include "common/component_stubs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <memory>

namespace {

// "caption(children) next": the shape of a tree, each entry with its children in brackets.
std::string Shape(const QTreeWidgetItem* item)
{
    // The cast is unchecked and relies on the tree holding TElTreeItem entries alone.
    const auto* entry = static_cast<const TElTreeItem*>(item);
    std::string s = entry->Text();
    // A leaf gives its bare caption. An entry whose one child has an empty caption gives "A()", so
    // the two cases stay apart in the expected shapes.
    if (item->childCount() == 0) return s;
    s += "(";
    for (int i = 0; i < item->childCount(); ++i) s += (i ? " " : "") + Shape(item->child(i));
    return s + ")";
}

std::string Shape(const TElTree& tree)
{
    std::string s;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) s += (i ? " " : "") + Shape(tree.topLevelItem(i));
    return s;
}

// A tree built from a tree file in a bundle of its own, in a window of the tests' own on the first
// screen.
class TreeFileTest : public ::testing::Test {
protected:
    // The shared paths are set before anything is built, because Build opens the bundle below
    // ExeDir. Screen 0 is the first screen, where the tree stays hidden; a test that wants it on
    // view sets Screen to 1 before calling Build.
    void SetUp() override
    {
        FillValueTerminators();
        m_folder = MakeTestFolder("trees");
        InitSharedPathsFrom(m_folder + "/run");
        form = std::make_unique<TTestWindow>();
        form->Screen = 0;
    }
    // Taken down in the reverse order of use: the tree was built on a reference to the window and
    // goes first, then the window, then the bundle reader, which is global and would otherwise
    // reach into the next test.
    void TearDown() override
    {
        form->Components.Tree1.reset();
        form.reset();
        ReadBin.reset();
    }
    // Codes the members into the bundle and builds the tree of "tree1.cfs".
    TTreeViews& Build(const std::vector<RBundleMember>& members)
    {
        WriteNativeFile(m_folder + "/run/Mev.dhl", BuildBundle(members));
        // The process's bundle reader, as the start-up opens it.
        ReadBin = std::make_unique<TReadBin>();
        // A bundle that cannot be opened does not end the test here. The tree is built all the
        // same, and the test judges what it holds.
        try {
            ReadBin->Open(ExeDir + "Mev.dhl");
        } catch (const std::exception&) {
        }
        // The new tree is constructed before the assignment destroys the old one. Tests that build
        // several trees therefore reset Tree1 at the end of each round, so two never stand in the
        // window together. The reference returned is good until that reset.
        form->Components.Tree1 = std::make_unique<TTreeViews>(*form, "tree1.cfs");
        return static_cast<TTreeViews&>(*form->Components.Tree1);
    }
    // Codes the text first. The other overload stores the members' bytes as given, which is how a
    // test gets uncoded or misnamed members into the bundle.
    TTreeViews& Build(const std::string& text) { return Build({{"tree1.cfs", EncodeCfs(text)}}); }

    std::unique_ptr<TTestWindow> form;

private:
    std::string m_folder;
};

} // namespace

TEST_F(TreeFileTest, EntriesNestByTheirTabs)
{
    // A line is page, semicolon, caption, and its leading tabs give the depth. The one tab before
    // b.htm puts Pistons at level 1 under Engine; Gearbox has none and is a top entry again.
    // Entries() and Pages() keep the order of the lines, so index 1 is Pistons.
    TTreeViews& tree = Build("a.htm;Engine\r\n\tb.htm;Pistons\r\nc.htm;Gearbox");
    EXPECT_EQ(Shape(tree), "Engine(Pistons) Gearbox");
    ASSERT_EQ(tree.Entries().size(), 3u);
    EXPECT_EQ(tree.Pages(), (TDynamicStringArray{"a.htm", "b.htm", "c.htm"}));
    const TElTreeItem* pistons = tree.Entries()[1];
    EXPECT_EQ(*pistons->Data(), "b.htm");
    EXPECT_EQ(pistons->Level(), 1);
    EXPECT_EQ(pistons->Parent(), tree.Entries()[0]);
    EXPECT_EQ(tree.Entries()[2]->Parent(), nullptr);
    // Hidden at creation, chosen and on.
    EXPECT_FALSE(tree.Shown());
    EXPECT_FALSE(tree.TreeOff());
    EXPECT_FALSE(tree.Unchosen());
    EXPECT_GE(tree.minimumWidth(), 30);
}

TEST_F(TreeFileTest, DamagedLinesStillGiveATree)
{
    struct RCase {
        const char* name;
        std::string text;
        std::string shape;
        TDynamicStringArray pages;
    };
    // Shapes to read with care: a line with no semicolon is a page with an empty caption, hence
    // "(B)" with nothing before the bracket. In the deep jump, b has four tabs but counts as level
    // 1, one below a; that is why c with two tabs becomes its child and d with one tab returns to
    // a.
    const std::vector<RCase> cases = {
        {"no separator", "a.htm\r\n\tb.htm;B", "(B)", {"a.htm", "b.htm"}},
        {"empty lines skipped", "a;A\r\n\r\n\r\nb;B\r\n", "A B", {"a", "b"}},
        {"blanks trimmed, extra fields ignored", "  a.htm ;  Engine ; more;x", "Engine", {"a.htm"}},
        {"a deep jump hangs under the last entry", "a;A\r\n\t\t\t\tb;B\r\n\t\tc;C\r\n\td;D", "A(B(C) D)",
         {"a", "b", "c", "d"}},
        {"an indented first line is a top entry", "\t\ta;A\r\nb;B", "A B", {"a", "b"}},
        {"falling back finds the ancestor", "a;A\r\n\tb;B\r\n\t\tc;C\r\n\td;D\r\ne;E", "A(B(C) D) E",
         {"a", "b", "c", "d", "e"}},
        {"tabs alone make an empty entry", "a;A\r\n\t\t", "A()", {"a", ""}},
        {"letter case kept", "HTML\\A.htm;Двигатель"_w, "Двигатель"_w, {"HTML\\A.htm"}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeViews& tree = Build(c.text);
        EXPECT_EQ(Shape(tree), c.shape);
        EXPECT_EQ(tree.Pages(), c.pages);
        form->Components.Tree1.reset();
    }
}

TEST_F(TreeFileTest, TheFullOrderRunsThroughCollapsedEntries)
{
    TTreeViews& tree = Build("a;A\r\n\tb;B\r\n\t\tc;C\r\n\td;D\r\ne;E\r\n\tf;F");
    // Nothing is unfolded at this point, so the walks below have to follow the tree's structure
    // and not the rows on view.
    for (TElTreeItem* e : tree.Entries()) ASSERT_FALSE(e->isExpanded());
    std::string forward;
    for (TElTreeItem* e = tree.GetFirstNode(); e; e = e->GetNext()) forward += e->Text();
    EXPECT_EQ(forward, "ABCDEF");
    std::string backward;
    for (TElTreeItem* e = tree.Item(tree.Count() - 1); e; e = e->GetPrev()) backward += e->Text();
    EXPECT_EQ(backward, "FEDCBA");
    // Item and AbsoluteIndex are inverses over the range 0 to Count() - 1; just outside it, Item
    // gives null.
    for (int i = 0; i < tree.Count(); ++i) EXPECT_EQ(tree.Item(i)->AbsoluteIndex(), i);
    EXPECT_EQ(tree.Item(-1), nullptr);
    EXPECT_EQ(tree.Item(tree.Count()), nullptr);

    // Selecting from code raises the events and unfolds the entry's branch; the one left folds up.
    tree.Entries()[2]->SetSelected(true);
    EXPECT_EQ(tree.SelectedPage(), ExeDir + "c"); // a page without a folder is taken below ExeDir
    EXPECT_EQ(tree.ItemFocused(), tree.Entries()[2]);
    EXPECT_TRUE(tree.Entries()[1]->isExpanded());
    // Index 5 is f, below e at index 4. Choosing it moves the open branch: b, unfolded for c,
    // closes, and e opens.
    tree.Entries()[5]->SetSelected(true);
    EXPECT_EQ(tree.SelectedPage(), ExeDir + "f");
    EXPECT_FALSE(tree.Entries()[1]->isExpanded());
    EXPECT_TRUE(tree.Entries()[4]->isExpanded());
}

TEST_F(TreeFileTest, AMissingTreeFileGivesAnEmptyTreeThatFindsNothing)
{
    // The vector type is spelled out to choose the overload that takes members. The bundle is
    // sound but has no tree1.cfs, so the calls below run on a tree with no entries and must
    // neither crash nor select anything.
    TTreeViews& tree = Build(std::vector<RBundleMember>{{"Struct.cfs", EncodeCfs("x")}});
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.GetFirstNode(), nullptr);
    EXPECT_FALSE(tree.FindText("a"));
    StepChapter(*form, true);
    StepChapter(*form, false);
    UpdateChapterHints(*form);
    SyncToPage(*form, "a.htm");
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST_F(TreeFileTest, HostileTreeFilesEndWithoutHarm)
{
    // Three thousand lines each one tab deeper, a line of a million tabs and bytes that are no text.
    std::string deep;
    // Line i carries i tabs, from 0 to 2999, so each entry is the child of the one before and the
    // nesting is as deep as the file is long. Code that recurses once per level would be put to
    // the test here.
    for (int i = 0; i < 3000; ++i) deep += std::string(i, '\t') + "p;" + std::to_string(i) + "\r\n";
    {
        TTreeViews& tree = Build(deep + std::string(1000000, '\t') + "q;Q");
        // The 3000 nested lines and the one with a million tabs. That last line follows the rule
        // for deep jumps: its parent is at level 2999, so it lands at 3000 whatever the number of
        // tabs.
        ASSERT_EQ(tree.Count(), 3001);
        EXPECT_EQ(tree.Entries()[2999]->Level(), 2999);
        EXPECT_EQ(tree.Entries()[3000]->Level(), 3000);
        int steps = 0;
        for (TElTreeItem* e = tree.Item(3000); e; e = e->GetPrev()) ++steps;
        // Walking back from index 3000 to index 0 visits each entry once and then ends on null.
        EXPECT_EQ(steps, 3001);
        EXPECT_TRUE(tree.FindText("q"));
        form->Components.Tree1.reset();
    }
    std::string noise;
    // 7919 is odd, so its multiples modulo 256 pass through all 256 byte values before repeating.
    // The noise is thus varied yet the same in every run.
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919) % 256);
    // These bytes go in without EncodeCfs, so the decoder meets them raw: long, three bytes long
    // and empty.
    for (const std::string& stored : {noise, noise.substr(0, 3), std::string()}) {
        TTreeViews& tree = Build(std::vector<RBundleMember>{{"tree1.cfs", stored}});
        // An upper bound is enough, as what the noise decodes to is of no interest. The test asks
        // that reading ends, with no more entries than there were bytes.
        EXPECT_LE(tree.Count(), 5000);
        StepChapter(*form, true);
        form->Components.Tree1.reset();
    }
}

TEST_F(TreeFileTest, TheScrollBarShowsOnlyWhenTheEntriesDoNotFit)
{
    struct RCase {
        const char* name;
        int entries;
        bool bar;
    };
    for (const RCase& c : {RCase{"three entries", 3, false}, RCase{"two hundred entries", 200, true}}) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < c.entries; ++i) text += "p" + std::to_string(i) + ".htm;Entry " + std::to_string(i) + "\r\n";
        // Both come before Build: the screen has to be one that shows the tree, and Qt reports a
        // widget as visible only when its window is shown.
        form->Screen = 1;
        form->Window.show();
        TTreeViews& tree = Build(text);
        QApplication::processEvents();
        ASSERT_TRUE(tree.isVisible());
        // The tree's own bar, on the side away from the page; the built-in one stays off.
        QScrollBar* own = nullptr;
        // Qt keeps the built-in bars of a scroll area inside container widgets, so a search among
        // direct children passes them by and finds the bar the tree added.
        for (QScrollBar* bar : tree.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) own = bar;
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->isVisible(), c.bar);
        EXPECT_FALSE(tree.verticalScrollBar()->isVisible());
        if (c.bar) {
            // The bar stands at the left edge and pushes the viewport to the right; without it the
            // viewport starts at 0, so no empty strip is left behind.
            EXPECT_EQ(own->x(), 0);
            EXPECT_GT(tree.viewport()->x(), 0);
        } else {
            EXPECT_EQ(tree.viewport()->x(), 0);
        }
        // Pictures are saved only when a shots folder is set; the checks do not depend on them.
        if (const std::string shots = ShotsFolder(); !shots.empty())
            tree.grab().save(QString::fromStdString(shots + "/tree-" + std::to_string(c.entries) + "-entries.png"));
        form->Components.Tree1.reset();
    }
}

namespace {

// Counts the calls that close the popups. A test hands it to the window and keeps a raw pointer to
// read the count, which is valid as long as the window holds the object.
struct RRecordedPopups : TPopupsStub {
    int hides = 0;
    void HidePopups() override { ++hides; }
};

// The main window on the demo manual with its page viewers and both trees.
class DemoTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        // The factories stay registered for the process, so they build only for this suite.
        static bool registered = false;
        if (!registered) {
            AddComponentFactory([](IMainWindow& w, TComponents& k) {
                // A frame that is already there is kept. The frame's factory is registered before
                // the one for the trees, and neither does anything while s_building is false.
                if (s_building && !k.HtmlFrame) BuildHtmlFrame(w, k);
            });
            AddComponentFactory([](IMainWindow& w, TComponents& k) {
                if (s_building) BuildTreeViews(w, k);
            });
            registered = true;
        }
        s_building = true;
        form = std::make_unique<TMainForm>();
        const bool started = form->StartUp();
        // Cleared before the check that follows, because ASSERT_TRUE leaves SetUp on failure and
        // would otherwise leave the flag on for later suites in the same process.
        s_building = false;
        ASSERT_TRUE(started);
        frame = static_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
        // A dynamic cast gives null both for a missing tree and for one of another type, so the
        // checks below catch either case.
        tree1 = dynamic_cast<TTreeViews*>(form->WindowComponents().Tree1.get());
        tree2 = dynamic_cast<TTreeViews*>(form->WindowComponents().Tree2.get());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(tree1, nullptr);
        ASSERT_NE(tree2, nullptr);
        form->show();
    }
    // The window and its viewers go before the container they read their pages from is closed.
    void TearDown() override
    {
        form.reset();
        ClosePackFile();
    }
    // Enters the reading screen by the command "2" and lets Qt finish the layout, so that geometry
    // and visibility can be checked at once. The viewer returned is the frame's own and must not
    // be deleted.
    THTMLViewer* Reading()
    {
        form->ExecCommand("2", {}, true, kKindButton, 0);
        QApplication::processEvents();
        return frame->CurrentViewer();
    }
    // The entry of the tree with that caption (UTF-8 in the test's source).
    static TElTreeItem* Entry(const TTreeViews* tree, const char* utf8Caption)
    {
        const std::string caption = *Utf8ToCp1251(utf8Caption);
        // The first match in file order wins. Замена масла stands in the demo tree twice, and this
        // returns the earlier one.
        for (TElTreeItem* e : tree->Entries())
            if (e->Text() == caption) return e;
        // ADD_FAILURE marks the test as failed but does not leave it, so a value still has to be
        // returned.
        ADD_FAILURE() << "no entry " << utf8Caption;
        return nullptr;
    }
    static std::string Caption(const TElTreeItem* e) { return e ? Cp1251ToUtf8(e->Text()) : "(none)"; }
    static bool Shows(const THTMLViewer* viewer, const std::string& tail)
    {
        // Compares the end of the path without regard to ASCII letter case, so "valves.htm"
        // matches a page opened as Valves.htm. A null viewer counts as not showing the page.
        return viewer && AsciiLower(viewer->CurrentFile()).ends_with(AsciiLower(tail));
    }
    std::string HintOf(const char* command) const
    {
        // The description's buttons and the window's button pictures run in parallel, so one index
        // serves both. Besides returning the hint, this checks that the tool tip on the control
        // says the same as the description.
        const auto& buttons = form->Description().Buttons(form->ScreenOnView());
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].go == command) {
                EXPECT_EQ(FromQString(form->ButtonPictures()[i].Control->toolTip()), buttons[i].hint);
                return Cp1251ToUtf8(buttons[i].hint);
            }
        ADD_FAILURE() << "no button " << command;
        return {};
    }
    void Shot(const char* name)
    {
        QApplication::processEvents();
        if (const std::string shots = ShotsFolder(); !shots.empty())
            form->grab().save(QString::fromStdString(shots + "/trees-" + name));
    }

    // Static because the factories outlive any one fixture and have no instance to ask. It is true
    // just while SetUp creates and starts the window.
    static inline bool s_building = false;
    std::unique_ptr<TMainForm> form;
    THtmlFrame* frame = nullptr;
    TTreeViews* tree1 = nullptr;
    TTreeViews* tree2 = nullptr;
};

} // namespace

TEST_F(DemoTreeTest, TheReadingScreenShowsTheChosenTreeLeftOfThePage)
{
    // Creation clears the choice the first screen made.
    EXPECT_FALSE(tree1->Shown());
    EXPECT_FALSE(tree1->Unchosen());
    THTMLViewer* viewer = Reading();
    ASSERT_NE(viewer, nullptr);
    // "По системам" is down, and its word "tree2" chooses the tree of tree1.cfs.
    EXPECT_TRUE(tree1->isVisible());
    EXPECT_FALSE(tree2->Shown());
    EXPECT_FALSE(tree1->Unchosen());
    EXPECT_TRUE(tree2->Unchosen());
    EXPECT_EQ(TreeToUse(*form), tree1);
    QSplitter* splitter = form->PanelSplitter();
    EXPECT_EQ(tree1->parentWidget(), splitter);
    EXPECT_LT(splitter->indexOf(tree1), splitter->indexOf(viewer));
    EXPECT_LT(tree1->geometry().right(), viewer->geometry().left());
    // Checks Qt's width and the tree's own Width(), which have to agree.
    EXPECT_EQ(tree1->width(), 165);
    EXPECT_EQ(tree1->Width(), 165);
    EXPECT_EQ(tree1->topLevelItemCount(), 15);
    EXPECT_EQ(tree2->topLevelItemCount(), 19);

    // The command words run crosswise to the members: "tree1" puts tree2 on view, as "tree2" does
    // tree1.
    form->ExecCommand("tree1", {}, true, kKindButton, 0);
    EXPECT_TRUE(tree2->isVisible());
    EXPECT_FALSE(tree1->Shown());
    EXPECT_EQ(TreeToUse(*form), tree2);

    // The first screen hides them both.
    form->ExecCommand("1", {}, true, kKindButton, 0);
    EXPECT_FALSE(tree1->Shown());
    EXPECT_FALSE(tree2->Shown());
    EXPECT_TRUE(tree1->Unchosen());
}

TEST_F(DemoTreeTest, ChoosingAnEntryOpensItsPage)
{
    THTMLViewer* viewer = Reading();
    TElTreeItem* pistons = Entry(tree1, "Кривошипно-шатунный механизм");
    // The entry lies in a folded branch, and an item that is not laid out has an empty rectangle.
    // Unfolding it and letting events run gives the click below a real place to land.
    pistons->MakeVisible();
    QApplication::processEvents();
    const QRect rect = tree1->visualItemRect(pistons);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(tree1->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(tree1->Selected(), pistons);
    EXPECT_TRUE(Shows(viewer, "html\\Engine\\pistons.htm"));
    EXPECT_EQ(tree1->SelectedPage(), "html\\Engine\\pistons.htm");

    // An entry of the same document with an anchor goes to the page in the history.
    const int entries = viewer->HistoryCount();
    // The rings are an anchor inside pistons.htm, which is already open, so the history must not
    // grow by another entry.
    Entry(tree1, "Поршневые кольца")->SetSelected(true);
    EXPECT_TRUE(Shows(viewer, "html\\Engine\\pistons.htm"));
    EXPECT_EQ(viewer->HistoryCount(), entries);

    // An entry written without a folder is opened below ExeDir and keeps that full path.
    Entry(tree1, "Прочти меня")->SetSelected(true);
    EXPECT_EQ(tree1->SelectedPage(), ExeDir + "readme.txt");
    EXPECT_TRUE(Shows(viewer, "readme.txt"));
}

TEST_F(DemoTreeTest, PointerEventsCloseThePopups)
{
    Reading();
    auto popups = std::make_unique<RRecordedPopups>();
    RRecordedPopups* recorded = popups.get();
    // Put in place after the reading screen is entered, so that calls made during the screen
    // change are not counted.
    form->WindowComponents().Popups = std::move(popups);
    const QPoint inside = tree1->visualItemRect(tree1->GetFirstNode()).center();
    // Events go to the viewport because that is the widget in which a Qt item view receives the
    // mouse. The press closes the popups once, the release once more, and the move after it leaves
    // the count at 2.
    QTest::mousePress(tree1->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(recorded->hides, 1);
    QTest::mouseRelease(tree1->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(recorded->hides, 2); // the click
    QTest::mouseMove(tree1->viewport(), inside + QPoint(0, 20));
    EXPECT_EQ(recorded->hides, 2);
}

TEST_F(DemoTreeTest, ThePageOnViewSelectsItsEntry)
{
    THTMLViewer* viewer = Reading();
    // Two pages in a row, so that the command "back" further down has an earlier page to return
    // to.
    form->ExecCommand("html2=html\\Fuel\\injectors.htm", {}, true, kKindButton, 0);
    form->ExecCommand("html2=html\\ignition\\plugs.htm", {}, true, kKindButton, 0);
    ASSERT_TRUE(Shows(viewer, "plugs.htm"));
    // The word "fromhistory" names no page: the tree takes the page from the viewer, here
    // plugs.htm.
    SyncToPage(*form, "fromhistory");
    EXPECT_EQ(Caption(tree1->Selected()), "Свечи зажигания");
    form->ExecCommand("back", {}, true, kKindButton, 0);
    EXPECT_TRUE(Shows(viewer, "injectors.htm"));
    EXPECT_EQ(Caption(tree1->Selected()), "Форсунки");

    // A page given by a link, in full and with an anchor; the folder's letter case differs.
    SyncToPage(*form, ExeDir + "html\\IGNITION\\plugs.htm#gap");
    EXPECT_EQ(Caption(tree1->Selected()), "Свечи зажигания");

    // A page that no entry names leaves the selection where it was.
    SyncToPage(*form, ExeDir + "html\\no-such.htm");
    EXPECT_EQ(Caption(tree1->Selected()), "Свечи зажигания");

    // A link followed in the page selects the entry of the page it leads to.
    viewer->HotSpotClick("..\\Fuel\\fuelpump.htm", {});
    EXPECT_TRUE(Shows(viewer, "fuelpump.htm"));
    EXPECT_EQ(Caption(tree1->Selected()), "Топливный насос и фильтр");
}

TEST_F(DemoTreeTest, BackThroughTheWindowReturnsToThePlaceALinkLeft)
{
    THTMLViewer* viewer = Reading();
    form->ExecCommand("html2=html\\Maintenance\\maintenance.htm", {}, true, kKindButton, 0);
    QApplication::processEvents();
    const int place = viewer->verticalScrollBar()->maximum() / 2;
    // If the page were too short to scroll, the top and the place left would be the same, and the
    // last check would pass without proving anything.
    ASSERT_GT(place, 20);
    viewer->SetVScrollPos(place);
    viewer->HotSpotClick("../Engine/Valves.htm", {});
    ASSERT_TRUE(Shows(viewer, "valves.htm"));
    EXPECT_EQ(Caption(tree1->Selected()), "Регулировка клапанов");
    form->ExecCommand("back", {}, true, kKindButton, 0);
    EXPECT_TRUE(Shows(viewer, "maintenance.htm"));
    EXPECT_EQ(viewer->VScrollPos(), place);
}

TEST_F(DemoTreeTest, ChapterSteppingSkipsRepeatedPagesAndStopsAtTheEnd)
{
    THTMLViewer* viewer = Reading();
    Entry(tree1, "Трансмиссия")->SetSelected(true);
    StepChapter(*form, true);
    // "Сцепление" repeats the page of "Трансмиссия".
    EXPECT_EQ(Caption(tree1->Selected()), "Коробка передач");
    EXPECT_TRUE(Shows(viewer, "gearbox.htm"));
    // Stepping back takes the nearest entry with a different page. From Коробка передач that is
    // Сцепление, not Трансмиссия, although both open clutch.htm.
    StepChapter(*form, false);
    EXPECT_EQ(Caption(tree1->Selected()), "Сцепление");
    EXPECT_TRUE(Shows(viewer, "clutch.htm"));
    StepChapter(*form, false); // back over "Трансмиссия", the same page
    EXPECT_EQ(Caption(tree1->Selected()), "Катушки зажигания");

    TElTreeItem* last = tree1->Item(tree1->Count() - 1);
    last->SetSelected(true);
    // At either end a step changes nothing, and the hint towards that end becomes a fixed text in
    // place of a caption.
    StepChapter(*form, true);
    EXPECT_EQ(tree1->Selected(), last);
    UpdateChapterHints(*form);
    EXPECT_EQ(HintOf("nextchapter"), "Последний раздел");
    EXPECT_EQ(HintOf("prevchapter"), "Прочти меня");

    tree1->GetFirstNode()->SetSelected(true);
    StepChapter(*form, false);
    EXPECT_EQ(tree1->Selected(), tree1->GetFirstNode());
    UpdateChapterHints(*form);
    EXPECT_EQ(HintOf("prevchapter"), "Первый раздел");
    EXPECT_EQ(HintOf("nextchapter"), "Двигатель");
}

TEST_F(DemoTreeTest, TheNextChapterHintNamesTheParent)
{
    Reading();
    Entry(tree1, "Основные данные")->SetSelected(true);
    UpdateChapterHints(*form);
    // The next entry lies below Двигатель, so its hint reads parent, colon, caption. The previous
    // entry is Двигатель itself, a top entry, and its caption stands alone.
    EXPECT_EQ(HintOf("nextchapter"), "Двигатель : Кривошипно-шатунный механизм");
    EXPECT_EQ(HintOf("prevchapter"), "Двигатель");

    // With nothing selected the first entry is taken.
    tree1->clearSelection();
    // clearSelection leaves Qt's current item in place, so that has to be cleared separately for
    // the tree to have nothing chosen.
    tree1->setCurrentItem(nullptr);
    UpdateChapterHints(*form);
    EXPECT_EQ(tree1->Selected(), tree1->GetFirstNode());
}

TEST_F(DemoTreeTest, OfftreeThenOntreeGivesTheViewerItsRectangleBack)
{
    THTMLViewer* viewer = Reading();
    // Measured once the layout has settled; the last check compares the whole rectangle with it.
    const QRect before = viewer->geometry();
    ASSERT_GT(before.left(), 0);
    form->ExecCommand("offtree", {}, true, kKindButton, 0);
    QApplication::processEvents();
    EXPECT_FALSE(tree1->Shown());
    EXPECT_TRUE(tree1->TreeOff());
    EXPECT_TRUE(tree2->TreeOff());
    // The left edge moves to 0 while the right edge stays, so the viewer takes over the tree's
    // width and does not merely slide across.
    EXPECT_EQ(viewer->geometry().left(), 0);
    EXPECT_EQ(viewer->geometry().right(), before.right());
    EXPECT_TRUE(viewer->isVisible());

    // Both trees were switched off, but only the chosen one may come back.
    form->ExecCommand("ontree", {}, true, kKindButton, 0);
    QApplication::processEvents();
    EXPECT_TRUE(tree1->isVisible());
    EXPECT_FALSE(tree2->Shown()); // the tree not chosen stays hidden
    EXPECT_FALSE(tree1->TreeOff());
    EXPECT_EQ(viewer->geometry(), before);
}

TEST_F(DemoTreeTest, FindTextWrapsAroundAndStartsAfterTheFocusedEntry)
{
    THTMLViewer* viewer = Reading();
    // With the last entry focused there is nothing after it, so a hit proves that the search wraps
    // to the start. ДВИГАТ also shows that part of a caption is enough and that Cyrillic letter
    // case does not count.
    tree1->Item(tree1->Count() - 1)->SetSelected(true);
    EXPECT_TRUE(tree1->FindText(*Utf8ToCp1251("ДВИГАТ")));
    EXPECT_EQ(Caption(tree1->Selected()), "Двигатель");
    EXPECT_TRUE(Shows(viewer, "engine.htm"));

    TElTreeItem* firstOil = Entry(tree1, "Замена масла");
    firstOil->SetSelected(true);
    // The focused entry matches in full, yet the search begins after it, so it has to arrive at
    // the other Замена масла, the one under Техническое обслуживание.
    EXPECT_TRUE(tree1->FindText(*Utf8ToCp1251("замена масла")));
    EXPECT_NE(tree1->Selected(), firstOil);
    EXPECT_EQ(Caption(tree1->Selected()->Parent()), "Техническое обслуживание");

    // A search without a hit returns false and leaves the selection alone.
    EXPECT_FALSE(tree1->FindText("no such caption"));
    EXPECT_EQ(Caption(tree1->Selected()->Parent()), "Техническое обслуживание");
}

TEST_F(DemoTreeTest, AScreenCommandOpensItsPageEachTimeTheScreenIsEntered)
{
    form->ExecCommand("screen2=html\\Fuel\\injectors.htm", {}, true, kKindButton, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    EXPECT_EQ(Caption(tree1->Selected()), "Форсунки");
    EXPECT_TRUE(Shows(viewer, "injectors.htm"));

    // "html2=" changes the page on view but not the page the screen remembers from "screen2=", so
    // entering screen 2 again brings injectors.htm back.
    form->ExecCommand("html2=html\\start.htm", {}, true, kKindButton, 0);
    form->ExecCommand("1", {}, true, kKindButton, 0);
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_TRUE(Shows(viewer, "injectors.htm"));
}

TEST_F(DemoTreeTest, AnAnchorNoEntryCarriesIsFoundByTheCaptionOfItsPage)
{
    // The first entry of oil.htm is "Замена масла" under "Система смазки"; the search for that
    // caption starts after the focused entry.
    form->ExecCommand("screen2=html\\Maintenance\\oil.htm#nosuch", {}, true, kKindButton, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    EXPECT_EQ(Caption(tree1->Selected()), "Замена масла");
    EXPECT_EQ(Caption(tree1->Selected()->Parent()), "Система смазки");
    EXPECT_TRUE(Shows(viewer, "oil.htm"));

    // Entering the screen again repeats the search by caption. It now starts after the first
    // Замена масла, which has the focus, and so moves on to the second one.
    form->ExecCommand("1", {}, true, kKindButton, 0);
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_EQ(Caption(tree1->Selected()), "Замена масла");
    EXPECT_EQ(Caption(tree1->Selected()->Parent()), "Техническое обслуживание");
}

TEST_F(DemoTreeTest, BothTreesDrawTheirSelectionBesideThePage)
{
    THTMLViewer* viewer = Reading();
    struct RCase {
        TTreeViews* tree;
        const char* command; // chooses the tree first
        const char* caption;
        const char* shot;
    };
    // A null command means that the tree is already the chosen one after Reading; tree2 has to be
    // brought up first.
    for (const RCase& c : {RCase{tree1, nullptr, "Поршневые кольца", "reading-tree1.png"},
                           RCase{tree2, "tree1", "Коробка передач", "reading-tree2.png"}}) {
        SCOPED_TRACE(c.shot);
        if (c.command) form->ExecCommand(c.command, {}, true, kKindButton, 0);
        ASSERT_TRUE(c.tree->isVisible());
        TElTreeItem* entry = Entry(c.tree, c.caption);
        ASSERT_NE(entry, nullptr);
        entry->SetSelected(true);
        QApplication::processEvents();
        EXPECT_LT(c.tree->geometry().right(), viewer->geometry().left());

        // The selected entry is a bar of the selection colour with its caption in white.
        const QImage picture = c.tree->viewport()->grab().toImage();
        // An item's rectangle can reach past the viewport, and reading pixels outside the image is
        // invalid, so it is cut to the picture.
        const QRect bar = c.tree->visualItemRect(entry) & picture.rect();
        ASSERT_FALSE(bar.isEmpty());
        int barPixels = 0;
        int whitePixels = 0;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x) {
                // The alpha byte is masked off on both sides, which leaves the comparison to red,
                // green and blue.
                const QRgb p = picture.pixel(x, y) & 0xFFFFFF;
                if (p == (qRgb(136, 132, 125) & 0xFFFFFF)) ++barPixels;
                else if (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240) ++whitePixels;
            }
        // More than half of the bar must have the exact colour; the caption takes up the rest. The
        // bounds are loose because the number of text pixels depends on the font and its
        // smoothing.
        EXPECT_GT(barPixels, bar.width() * bar.height() / 2);
        EXPECT_GT(whitePixels, 10);
        Shot(c.shot);
    }
}

TEST_F(DemoTreeTest, ALinkInAFrameSelectsItsEntryAndKeepsTheFrames)
{
    THTMLViewer* viewer = Reading();
    form->ExecCommand("html2=html\\Info\\frames.htm", {}, true, kKindButton, 0);
    ASSERT_TRUE(viewer->HasFrames());
    THTMLViewer* toc = viewer->FrameViewer("toc");
    THTMLViewer* main = viewer->FrameViewer("main");
    ASSERT_TRUE(toc && main);
    // The second argument is the link's target, so a click in the contents frame opens the page in
    // the frame "main".
    toc->HotSpotClick("../Maintenance/torques.htm", "main");
    // The frame set stays: the page opens in the main frame, and the tree shows its entry.
    EXPECT_TRUE(viewer->HasFrames());
    EXPECT_TRUE(AsciiLower(viewer->CurrentFile()).ends_with("frames.htm"));
    // The same viewer object as before the click: the frame set was not loaded anew, which would
    // have replaced its frames.
    ASSERT_EQ(viewer->FrameViewer("main"), main);
    EXPECT_TRUE(AsciiLower(main->CurrentFile()).ends_with("torques.htm"));
    const TTreeViews* tree = TreeToUse(*form);
    ASSERT_TRUE(tree && tree->Selected());
    EXPECT_EQ(tree->Selected()->Text(), "Моменты затяжки"_w);
}

