// Every command form reaches the row of the dispatcher's table, shown by recording stand-ins for
// the components the rows drive.

#include "app/main_form.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "settings/small_controls.h"
#include "common/component_stubs.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The one log that all recorders write to, in call order, so that calls to different components
// can be compared. It outlives the windows, as some entries come from destructors. Tests clear it
// just before the step they look at.
std::vector<std::string> g_log;

void Log(std::string s) { g_log.push_back(std::move(s)); }

// Records the page frame's calls with their arguments in plain text. An empty argument still
// leaves its separating space, which the expected texts must repeat.
struct RecHtml : TFrameStub {
    bool archive = false;
    void ScreenChanged() override { Log("html.ScreenChanged"); }
    void ShowPage(int area, const std::string& page) override { Log("ShowPage " + std::to_string(area) + " " + page); }
    void AddSection(const std::string& page) override { Log("AddSection " + page); }
    void GoBack() override { Log("GoBack"); }
    void GoForward() override { Log("GoForward"); }
    bool ArchiveShown() const override { return archive; }
    void CopyPage() override { Log("CopyPage"); }
    void PrintPage() override { Log("PrintPage"); }
    void GoTop() override { Log("GoTop"); }
    void NextChapter() override { Log("NextChapter"); }
    void PrevChapter() override { Log("PrevChapter"); }
    void SelectAll() override { Log("SelectAll"); }
};

// Both trees use this class, and the name in front of each entry tells them apart. SetTreeOff
// keeps its value because TreeOff has to give it back.
struct RecTree : TTreeStub {
    explicit RecTree(std::string n) : name(std::move(n)) {}
    std::string name;
    bool off = false;
    void ScreenChanged() override { Log(name + ".ScreenChanged"); }
    // A bool goes through to_string as an int, so the entry ends in 0 or 1, as in
    // "tree2.SetTreeOff 1".
    void SetTreeOff(bool o) override { off = o; Log(name + ".SetTreeOff " + std::to_string(o)); }
    void SyncToPage(const std::string& page) override { Log(name + ".SyncToPage " + page); }
    void SetPendingPage(const std::string& page) override { Log(name + ".SetPendingPage " + page); }
    bool TreeOff() const override { return off; }
    void SetUnchosen(bool u) override { Log(name + ".SetUnchosen " + std::to_string(u)); }
    void SetShown(bool s) override { Log(name + ".SetShown " + std::to_string(s)); }
    bool Shown() const override { return true; }
    int Width() const override { return 200; }
};

struct RecPopups : TPopupsStub {
    void ScreenChanged() override { Log("popups.ScreenChanged"); }
    // The position is left out of the entry, so expected texts depend on the popup's number alone.
    void ShowPopup(int number, QPoint) override { Log("ShowPopup " + std::to_string(number)); }
    void HidePopups() override { Log("HidePopups"); }
};
struct RecFavorites : TFavoritesStub {
    void AddFavorite() override { Log("AddFavorite"); }
};
struct RecStandard : TStandardStub {
    void StandardWindow() override { Log("StandardWindow"); }
    void ShowHelpTopic(const std::string& topic) override { Log("ShowHelpTopic " + topic); }
};
struct RecSearch : TSearchStub {
    void ScreenChanged() override { Log("search.ScreenChanged"); }
    void SearchText(int area) override { Log("SearchText " + std::to_string(area)); }
    void SetWholeCollection(bool w) override { Log("SetWholeCollection " + std::to_string(w)); }
    void SetIdle(bool i) override { Log("SetIdle " + std::to_string(i)); }
    // Answers idle whatever SetIdle was told, so the search looks at rest throughout a test.
    bool IsIdle() const override { return true; }
};
struct RecThesaurus : TThesaurusStub {
    void OpenThesaurus(const std::string& page) override { Log("OpenThesaurus " + page); }
};
// The test sets visible by hand, and CloseDialog logs without clearing it. The dialog therefore
// still counts as open afterwards, and a second attempt to close it would show in the log.
struct RecDialog : TDialogStub {
    bool visible = false;
    void ShowDialog(int layout, const std::string& text) override { Log("ShowDialog " + std::to_string(layout) + " " + text); }
    void CloseDialog() override { Log("CloseDialog"); }
    bool Visible() const override { return visible; }
};
struct RecMedia : TMediaStub {
    void ShowForScreen() override { Log("media.ShowForScreen"); }
    // The end mode is logged as its number. With both texts empty the entry is "PlayClip   0",
    // with three spaces in a row.
    void PlayClip(const std::string& f, const std::string& p, TClipEnd mode) override
    {
        Log("PlayClip " + f + " " + p + " " + std::to_string(mode));
    }
    void Stop() override { Log("Stop"); }
    void SetNotify(bool n) override { Log("SetNotify " + std::to_string(n)); }
    void TogglePause() override { Log("TogglePause"); }
    void StepForward() override { Log("StepForward"); }
    void StepBack() override { Log("StepBack"); }
    void ToggleBGMusic() override { Log("ToggleBGMusic"); }
    void StartBGMusic() override { Log("StartBGMusic"); }
    void StopBGMusic() override { Log("StopBGMusic"); }
};
// Tests set shown and playing directly; SetShown and Stop only log and leave both as they are.
// Setup does store its rectangle, which Contains then uses to decide whether a point belongs to
// the clip.
struct RecCarClip : TCarClipStub {
    bool shown = false;
    bool playing = false;
    QRect rect{31, 135, 656, 259};
    void Setup(const QRect& r, const std::string& file) override
    {
        rect = r;
        Log("clip.Setup " + file);
    }
    void SetShown(bool s) override { Log("clip.SetShown " + std::to_string(s)); }
    bool Shown() const override { return shown; }
    bool Playing() const override { return playing; }
    void PauseWithSnapshot() override { Log("PauseWithSnapshot"); }
    bool PausedOrStopped() const override { return true; }
    void PaintSnapshot(QImage&) override { Log("PaintSnapshot"); }
    void ResumeUnlessUserPaused() override { Log("ResumeUnlessUserPaused"); }
    void Stop() override { Log("clip.Stop"); }
    bool Contains(QPoint p) const override { return rect.contains(p); }
    // Returns shown, so a visible clip reports the click as taken and a hidden one does not.
    bool HandleClick(QPoint) override
    {
        Log("HandleClick");
        return shown;
    }
    void ReleasePlayer() override { Log("ReleasePlayer"); }
    // Makes the moment of destruction visible in the log. Resetting or replacing the clip adds an
    // entry too, so a test that does so clears the log afterwards.
    ~RecCarClip() override { Log("clip freed"); }
};
struct RecSlides : TSlidesStub {
    void ShowForScreen() override { Log("slides.ShowForScreen"); }
    void NextPicture() override { Log("NextPicture"); }
    void PrevPicture() override { Log("PrevPicture"); }
};
// Holds the settings as plain fields that a test can change. Button sounds and background music
// start switched off, the clip and the animation switched on.
struct RecOptions : TOptionsStub {
    bool wav = false;
    bool bgSound = false;
    bool clip = true;
    bool animation = true;
    void ShowOptions() override { Log("ShowOptions"); }
    bool Wav() const override { return wav; }
    bool BGSound() const override { return bgSound; }
    bool Clip() const override { return clip; }
    bool Animation() const override { return animation; }
    // Besides logging, this changes what Animation answers from then on, so code that asks again
    // sees the new setting.
    void SwitchAnimationOffForRun() override
    {
        animation = false;
        Log("SwitchAnimationOffForRun");
    }
};
struct RecFonts : TFontsStub {
    void InstallFonts() override { Log("InstallFonts"); }
};
struct RecAbout : TAboutStub {
    void ShowAbout() override { Log("ShowAbout"); }
    void CloseAbout() override { Log("CloseAbout"); }
};
struct RecArchive : TArchiveStub {
    // The two flags are written side by side without a space, so true and false read "10".
    void ExtractArchive(bool a, bool b) override { Log("ExtractArchive " + std::to_string(a) + std::to_string(b)); }
};
struct RecCodecs : TCodecsStub {
    void InstallCodecs(const std::string& list, bool clip) override { Log("InstallCodecs " + list + " " + std::to_string(clip)); }
};
// Has no behaviour to record. What matters is whether the window holds such an object or none.
struct RecStartClip : IStartClip {};

// Every component of the window a recording stand-in.
void InstallRecorders(TMainForm& form)
{
    // Assigning to a slot frees the component that was there, so this runs after StartUp, when the
    // window's own components are no longer needed for starting. Codecs and StartClip keep what
    // they have; the start-up tests further down supply those through a factory.
    auto& k = form.WindowComponents();
    k.HtmlFrame = std::make_unique<RecHtml>();
    k.Tree1 = std::make_unique<RecTree>("tree1");
    k.Tree2 = std::make_unique<RecTree>("tree2");
    k.Popups = std::make_unique<RecPopups>();
    k.Favorites = std::make_unique<RecFavorites>();
    k.Standard = std::make_unique<RecStandard>();
    k.TextSearch = std::make_unique<RecSearch>();
    k.Thesaurus = std::make_unique<RecThesaurus>();
    k.Dialog = std::make_unique<RecDialog>();
    k.Media = std::make_unique<RecMedia>();
    k.CarClip = std::make_unique<RecCarClip>();
    k.Slides = std::make_unique<RecSlides>();
    k.Options = std::make_unique<RecOptions>();
    k.FontInstaller = std::make_unique<RecFonts>();
    k.About = std::make_unique<RecAbout>();
    k.Archive = std::make_unique<RecArchive>();
}

// Starts a real window on the demo manual and then swaps its components for recorders. Tests drive
// it through ExecCommand, mouse or key events and read the results from the log and from the
// window's state.
class DispatcherTest : public ::testing::Test {
protected:
    // The manual is opened before the window starts. The log is cleared last, so a test begins
    // with no entries from the start-up or from the replaced components.
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        InstallRecorders(*form);
        g_log.clear();
    }
    // Destroys the window before its manual is closed. Recorders freed here may still write to the
    // log, which the next SetUp empties.
    void TearDown() override
    {
        form.reset();
        ClosePackFile();
    }

    // Within the fixture's tests this member hides the free function of the same name, which
    // serves the tests that have no fixture. Both search the same log.
    bool Logged(const std::string& entry) const
    {
        return std::find(g_log.begin(), g_log.end(), entry) != g_log.end();
    }
    // The index of the first button of the screen on view whose command is go.
    int ButtonWith(const std::string& go) const
    {
        const auto& buttons = form->Description().Buttons(form->ScreenOnView());
        const auto found = std::find_if(buttons.begin(), buttons.end(), [&](const RBtn& b) { return b.go == go; });
        // Gives -1 when no button has that command, so callers must check the result before using
        // it as an index.
        return found == buttons.end() ? -1 : static_cast<int>(found - buttons.begin());
    }
    // The cast is unchecked: it holds because the slot is filled with a RecCarClip, by
    // InstallRecorders or by a test's own maker. Do not use the result while the slot is empty.
    RecCarClip& Clip() { return *static_cast<RecCarClip*>(form->WindowComponents().CarClip.get()); }

    std::unique_ptr<TMainForm> form;
};

bool Logged(const std::string& entry) { return std::find(g_log.begin(), g_log.end(), entry) != g_log.end(); }

// The entries of the log that are among the given ones, in the log's order.
std::vector<std::string> LoggedOf(const std::vector<std::string>& wanted)
{
    // Repeated entries are kept, so comparing the result with a list also shows a step that ran
    // twice.
    std::vector<std::string> seen;
    for (const auto& entry : g_log)
        if (std::find(wanted.begin(), wanted.end(), entry) != wanted.end()) seen.push_back(entry);
    return seen;
}

} // namespace

TEST_F(DispatcherTest, EveryCommandFormReachesItsRow)
{
    struct Case {
        std::string command;
        TElementKind kind;
        std::string expected; // the first thing the row does
    };
    const std::string exe = ExeDir;
    // The kind matters: the search-scope commands are sent as a switch, the others as buttons. For
    // "html1=tree1.htm" the tree row wins over the page row, and its first visible act is to clear
    // the unchosen mark of the other tree. A "contextmenu" without a number passes its -1 on to
    // the popup.
    const std::vector<Case> cases = {
        {"2d", kKindButton, "clip.SetShown 0"},
        {"3d", kKindButton, "clip.SetShown 1"},
        {"about", kKindButton, "ShowAbout"},
        {"html1=tree1.htm", kKindButton, "tree2.SetUnchosen 0"}, // "tree1" is looked for in the whole command
        {"tree2", kKindButton, "tree1.SetUnchosen 0"},
        {"offtree", kKindButton, "tree2.SetTreeOff 1"},
        {"historyback", kKindButton, "ShowPopup -1"},
        {"historyforward", kKindButton, "ShowPopup -2"},
        {"showfavorite", kKindButton, "ShowPopup -3"},
        {"addtofavorite", kKindButton, "AddFavorite"},
        {"deletefromfavorite", kKindButton, "ShowPopup -4"},
        {"tesaurus", kKindButton, "OpenThesaurus "},
        {"contextmenu3", kKindButton, "ShowPopup 3"},
        {"contextmenu", kKindButton, "ShowPopup -1"},
        {"back", kKindButton, "GoBack"},
        {"forward", kKindButton, "tree1.SyncToPage fromhistory"},
        {"html2=html\\a.htm", kKindButton, "ShowPage 2 " + exe + "html\\a.htm"},
        {"html2=html\\a.htm", kKindButton, "AddSection " + exe + "html\\a.htm"},
        {"copyhtml", kKindButton, "CopyPage"},
        {"printhtml", kKindButton, "PrintPage"},
        {"tophtml", kKindButton, "GoTop"},
        {"nextchapter", kKindButton, "NextChapter"},
        {"prevchapter", kKindButton, "PrevChapter"},
        {"findnext", kKindButton, "ShowDialog 1 "},
        {"findtxtall", kKindSwitchOne, "SetWholeCollection 1"},
        {"findtxtlimit", kKindSwitchOne, "SetWholeCollection 0"},
        {"bgsound", kKindButton, "ToggleBGMusic"},
        {"standartwin", kKindButton, "StandardWindow"},
        {"options", kKindButton, "ShowOptions"},
        {"help", kKindButton, "ShowHelpTopic Topic12"},
        {"unarc", kKindButton, "ShowDialog 0 " + "Выберите файл для распаковки."_w},
        {"play", kKindButton, "PlayClip   0"},
        {"stop", kKindButton, "Stop"},
        {"pause", kKindButton, "SetNotify 0"},
        {"stepforward", kKindButton, "StepForward"},
        {"stepback", kKindButton, "StepBack"},
        {"clip=media\\c.avi=html\\p.htm", kKindButton, "PlayClip " + exe + "media\\c.avi " + exe + "html\\p.htm 4"},
        {"nextpic", kKindButton, "NextPicture"},
        {"prevpic", kKindButton, "PrevPicture"},
        {"installfonts", kKindButton, "InstallFonts"},
    };
    for (const auto& c : cases) {
        // All cases run on the same window, so the log is emptied for each one; otherwise an entry
        // from an earlier command could satisfy a later case.
        g_log.clear();
        form->ExecCommand(c.command, {}, true, c.kind, 0);
        EXPECT_TRUE(Logged(c.expected)) << c.command << " did not give: " << c.expected;
        // None of these commands may leave the first screen. A command that did would also make
        // the following cases run on another screen.
        EXPECT_EQ(form->ScreenOnView(), 0) << c.command;
    }
    // Rows that act only for buttons.
    for (const char* command : {"contextmenu3", "historyback", "bgsound"}) {
        g_log.clear();
        form->ExecCommand(command, {}, true, kKindSwitchOne, 0);
        // An empty log is demanded here, not just the absence of one entry: for a switch these
        // rows must not touch a recorder at all.
        EXPECT_TRUE(g_log.empty()) << command;
    }
    g_log.clear();
    form->ExecCommand("caseon", {}, true, kKindButton, 0);
    // Letter case is a state of the window and leaves nothing in the log, so it is read back from
    // the window. "Caseon" fits no row and holds no digit, so the value stays false.
    EXPECT_TRUE(form->MatchCase());
    form->ExecCommand("caseoff", {}, true, kKindButton, 0);
    EXPECT_FALSE(form->MatchCase());
    form->ExecCommand("Caseon", {}, true, kKindButton, 0); // exact rows count letter case
    EXPECT_FALSE(form->MatchCase());
}

TEST_F(DispatcherTest, AScreenSwitchTellsTheComponentsInOrder)
{
    form->ExecCommand("Screen2=html\\start.htm", {}, true, kKindButton, 0);
    // Commands count screens from 1 and ScreenOnView counts from 0, so "Screen2" ends at 1.
    EXPECT_EQ(form->ScreenOnView(), 1);
    // The page has to be handed to the tree before the switch, because the tree opens its pending
    // page when its screen is entered. Set later, it would miss the ScreenChanged call checked
    // below.
    EXPECT_EQ(g_log.front(), "tree1.SetPendingPage " + ExeDir + "html\\start.htm");
    const std::vector<std::string> order = {"search.ScreenChanged", "media.ShowForScreen", "slides.ShowForScreen",
                                            "popups.ScreenChanged", "html.ScreenChanged", "tree2.ScreenChanged",
                                            "tree1.ScreenChanged"};
    auto at = g_log.begin();
    for (const auto& step : order) {
        // Each search starts where the previous step was found, so a step that came too early is
        // not seen again and fails. Other entries may stand in between.
        at = std::find(at, g_log.end(), step);
        ASSERT_NE(at, g_log.end()) << step << " missing or out of order";
    }
}

TEST_F(DispatcherTest, ANumberClosesARunningSearchDialogFirst)
{
    static_cast<RecDialog*>(form->WindowComponents().Dialog.get())->visible = true;
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_EQ(form->ScreenOnView(), 1);
    // Guards the two indexed reads below against a log that is too short.
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "SetIdle 1");
    EXPECT_EQ(g_log[1], "CloseDialog");
    g_log.clear();
    // The recorder still reports the dialog as visible, since closing it was merely logged. If
    // this form closed dialogs as the bare number does, a new "CloseDialog" would appear.
    form->ExecCommand("screen1=", {}, true, kKindButton, 0); // the screen form does not
    EXPECT_EQ(form->ScreenOnView(), 0);
    EXPECT_FALSE(Logged("CloseDialog"));
}

TEST_F(DispatcherTest, BackOnTheFirstScreenTheCarClipResumesShortlyAfter)
{
    static_cast<RecCarClip*>(form->WindowComponents().CarClip.get())->shown = true;
    // Finds the title screen's 3D switch and turns it on by hand, so that the window comes back to
    // a screen whose switch asks for the clip. Without it the last expectation of this test would
    // have nothing to guard.
    auto& ones = form->MutableDescription().SwthOneList[0];
    const auto threeD = std::find_if(ones.begin(), ones.end(), [](const RSwthOne& s) { return s.godown == "3d"; });
    ASSERT_NE(threeD, ones.end()) << "the demo's title screen has no 3D switch";
    threeD->state = true;
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_TRUE(Logged("PauseWithSnapshot"));
    g_log.clear();
    form->ExecCommand("1", {}, true, kKindButton, 0);
    ASSERT_NE(form->ClipTimer(), nullptr);
    EXPECT_TRUE(form->ClipTimer()->isActive());
    EXPECT_FALSE(Logged("ResumeUnlessUserPaused")); // not at once
    // The resume comes from a timer, so the event loop has to run. The wait ends as soon as the
    // entry appears and gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Logged("ResumeUnlessUserPaused"); }, 5000));
    EXPECT_FALSE(Logged("clip.SetShown 1")); // the switch's "3d" is not issued again
}

namespace {
// A main window whose warnings are recorded instead of shown.
class TWarnedForm : public TMainForm {
public:
    // Kept in the order in which they were raised; the test compares the complete list, so an
    // extra or a swapped warning fails.
    std::vector<std::string> warnings;

protected:
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
};
} // namespace

TEST(DeveloperFiles, AuthoringFilesBesideTheRunFilesStopTheStart)
{
    const std::string run = (std::filesystem::temp_directory_path() / "dev-run").string();
    std::filesystem::create_directories(run);
    // Coder.exe is written first, yet the warning about Struct.txt is expected first: the order is
    // that of the window's checks, not of the files' creation. Three files give two warnings.
    // Files left from an earlier run are simply overwritten.
    for (const char* name : {"Coder.exe", "Struct.txt", "Mev.dhl"}) std::ofstream(run + "/" + name) << "x";
    InitSharedPathsFrom(run);
    TWarnedForm form;
    EXPECT_FALSE(form.StartUp());
    EXPECT_EQ(form.warnings, (std::vector<std::string>{"Файл Struct.txt не удален"_w, "А зачем тут кодер лежит?"_w}));
    EXPECT_FALSE(form.isVisible());
}

namespace {
// A main window that records its exit sound instead of playing it.
class TQuietForm : public TMainForm {
public:
    std::vector<std::string> sounds;
    // The number of closing outlines drawn up to the moment of the latest sound, which lets a test
    // place the sound in relation to the effect.
    std::size_t outlinesAtSound = 0;

protected:
    void PlayExitSound(const std::string& path) override
    {
        sounds.push_back(path);
        outlinesAtSound = OutlineLog().size();
    }
};
} // namespace

TEST(ExitSound, TheExitButtonsSoundPlaysAfterTheClosingEffect)
{
    OpenDemoManual(DEMO_RUN_DIR);
    TQuietForm form;
    ASSERT_TRUE(form.StartUp());
    const auto& buttons = form.Description().Buttons(0);
    const auto exit = std::find_if(buttons.begin(), buttons.end(), [](const RBtn& b) { return b.go == "exit"; });
    ASSERT_NE(exit, buttons.end());
    ASSERT_FALSE(exit->wav.empty());
    const int index = static_cast<int>(exit - buttons.begin());
    // The sound is passed along with the command and the button's index, as the window needs both
    // later: the index to remember which button closed it, the sound to play at the end.
    form.ExecCommand("exit", exit->wav, false, kKindButton, index);
    EXPECT_EQ(form.ExitButton(), index);
    EXPECT_TRUE(form.sounds.empty()); // nothing plays when the command comes
    // The closing effect runs while events are processed, so the test has to keep the event loop
    // going; twenty seconds is the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.sounds.empty(); }, 20000));
    EXPECT_EQ(form.sounds, std::vector<std::string>{ExeDir + exit->wav});
    // Equal counts mean that no outline was added between the sound and this check. A sound played
    // in the middle of the effect would have noted a smaller number.
    EXPECT_EQ(form.outlinesAtSound, form.OutlineLog().size()); // after the last outline
    ClosePackFile();
}

TEST_F(DispatcherTest, ASwitchToTheScreenOnViewKeepsItsFieldsShown)
{
    // Qt reports a child as visible only when its parents are shown too, so without this the
    // checks below would fail whatever the switch does.
    form->show();
    form->ExecCommand("2", {}, true, kKindButton, 0);
    ASSERT_NE(form->PathInputBox(), nullptr);
    ASSERT_GT(form->PathInputBox()->FieldCount(), 0);
    EXPECT_TRUE(form->PathInputBox()->Field(0)->isVisible());
    // The old and the new screen are the same here. A switch that showed the new screen's fields
    // first and hid the old one's afterwards would leave them hidden.
    form->ExecCommand("2", {}, true, kKindButton, 0);
    EXPECT_TRUE(form->PathInputBox()->Field(0)->isVisible());
    form->ExecCommand("1", {}, true, kKindButton, 0);
    EXPECT_FALSE(form->PathInputBox()->Field(0)->isVisible());
}

TEST_F(DispatcherTest, TheWindowSeesKeysBeforeAChildControlThatHasTheFocus)
{
    form->show();
    form->ExecCommand("2", {}, true, kKindButton, 0);
    // The window is the parent and frees the field, so the test does not delete it.
    auto* field = new QLineEdit(form.get());
    field->show();
    field->setFocus();
    // A widget gets the real focus only inside the active window. The assertion below stops the
    // test if that failed, as key events would then prove nothing about focus.
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(QApplication::focusWidget(), field);
    g_log.clear();

    // An ordinary key reaches the field and is handled by the window once only.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X);
    // A capital letter typed into the field stays the field's (Shift+T would open the thesaurus).
    QTest::keyClick(field, 'T', Qt::ShiftModifier);
    // Ctrl+A must appear exactly once, although the key could reach the window twice: ahead of the
    // field, and again when the field passes it on to its parent. Neither X nor Shift+T may leave
    // an entry.
    EXPECT_EQ(g_log, (std::vector<std::string>{"SelectAll"}));
    EXPECT_EQ(field->text(), QStringLiteral("xT"));
    // The same keys on a control that takes no text are the window's.
    auto* plain = new QWidget(form.get());
    // A plain QWidget has no focus policy by default, so one is given to make it an ordinary
    // target for keys.
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->show();
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_T, Qt::ShiftModifier);
    QTest::keyClick(plain, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g_log, (std::vector<std::string>{"SelectAll", "OpenThesaurus ", "NextChapter"}));
}

TEST_F(DispatcherTest, ShiftWithACaretKeySelectsInTheFolderField)
{
    form->show();
    form->ExecCommand("2", {}, true, kKindButton, 0);
    ASSERT_NE(form->PathInputBox(), nullptr);
    ASSERT_GT(form->PathInputBox()->FieldCount(), 0);
    QLineEdit* field = form->PathInputBox()->Field(0);
    // The text is chosen so that each letter is unique: with the caret after "abc", the selected
    // text alone tells in which direction and how far the selection went.
    field->setText(QStringLiteral("abcdef"));
    field->setFocus();
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(QApplication::focusWidget(), field);
    g_log.clear();

    struct Case {
        Qt::Key key;
        const char* selected; // from the caret after "abc"
    };
    const std::vector<Case> cases = {
        {Qt::Key_Home, "abc"}, {Qt::Key_End, "def"}, {Qt::Key_Left, "c"},
        {Qt::Key_Right, "d"},  {Qt::Key_Up, "c"},    {Qt::Key_Down, "d"},
    };
    for (const auto& c : cases) {
        // Moving the caret this way also drops the selection of the previous case, so each key
        // starts afresh between "c" and "d".
        field->setCursorPosition(3);
        QTest::keyClick(field, c.key, Qt::ShiftModifier);
        // Up is expected to select the same as Left and Down the same as Right, since the field
        // has a single line. On a control that takes no text, Shift+Down steps to the next chapter
        // instead.
        EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.selected)) << c.key;
        EXPECT_EQ(form->ScreenOnView(), 1) << c.key;
    }
    // The message calls front() on the log, which is fine for an empty log: the text after the
    // macro is evaluated only when the expectation fails, and then there is an entry.
    EXPECT_TRUE(g_log.empty()) << g_log.front(); // neither a chapter nor a screen was asked for

    // A key the field took leaves the window's next key to the window.
    QTest::keyClick(field, Qt::Key_Left);
    // The key goes to the window itself this time. A note that the field had taken the previous
    // key must not linger and swallow this one.
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ShowHelpTopic Topic13"}));
}

TEST_F(DispatcherTest, TheCarClipAndTheAboutBoxAreMadeOnFirstUse)
{
    auto& k = form->WindowComponents();
    // Emptying the slots returns the window to the state before first use. The recorder freed here
    // logs its end, which is why the log is cleared again before the first command.
    k.CarClip.reset();
    k.About.reset();
    int clips = 0;
    int boxes = 0;
    // Captures by reference, which is allowed because the counters and the window are still there
    // whenever a command of this test calls it.
    k.MakeCarClip = [&](IMainWindow& owner) {
        EXPECT_EQ(&owner, form.get());
        ++clips;
        return std::make_unique<RecCarClip>();
    };
    k.MakeAboutBox = [&](IMainWindow&) {
        ++boxes;
        return std::make_unique<RecAbout>();
    };
    // Remembered to show at the end that making the clip and setting it up did not change the
    // process's current folder, on which relative paths depend.
    const QString folder = QDir::currentPath();
    g_log.clear();
    form->ExecCommand("3d", {}, true, kKindButton, 0);
    ASSERT_NE(k.CarClip, nullptr);
    form->ExecCommand("3d", {}, true, kKindButton, 0);
    form->ExecCommand("2d", {}, true, kKindButton, 0);
    EXPECT_EQ(clips, 1);
    // The first "3d" makes the clip, sets it up and shows it; the second just shows it. A second
    // Setup entry would mean that the clip had been prepared again.
    EXPECT_EQ(g_log, (std::vector<std::string>{"clip.Setup " + ExeDir + "car.avi", "clip.SetShown 1", "clip.SetShown 1", "clip.SetShown 0"}));
    // A QRect made from two points includes both corners: 686 - 31 + 1 gives a width of 656, and
    // 393 - 135 + 1 a height of 259.
    EXPECT_EQ(Clip().rect, QRect(QPoint(31, 135), QPoint(686, 393)));
    EXPECT_EQ(QDir::currentPath(), folder);

    g_log.clear();
    form->ExecCommand("about", {}, true, kKindButton, 0);
    form->ExecCommand("about", {}, true, kKindButton, 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ShowAbout", "ShowAbout"}));
}

TEST_F(DispatcherTest, ThePointerOverTheShownCarClipIsTheClips)
{
    const int guide = ButtonWith("screen2=html\\start.htm");
    ASSERT_GE(guide, 0);
    // A copy, so the button's position stays usable whatever the window does to its description
    // while commands run.
    const RBtn b = form->Description().Buttons(0)[guide];
    const QPoint inside(b.vx + 10, b.vy + 10);
    // A clip over the button takes movement, press and release.
    Clip().shown = true;
    // Covers the whole window, so the point over the button surely lies inside the clip as well
    // and the two compete for the pointer.
    Clip().rect = form->rect();
    form->FormMouseMove(inside, Qt::NoModifier);
    form->FormMouseDown(inside, Qt::LeftButton, Qt::NoModifier);
    form->FormMouseUp(inside, Qt::LeftButton);
    EXPECT_FALSE(form->ButtonPictures()[guide].Hover);
    EXPECT_FALSE(form->ButtonPictures()[guide].Pressed);
    EXPECT_EQ(form->ScreenOnView(), 0);
    // The press closes the popups and then goes to the clip, which reports it as taken. One
    // HandleClick is expected, so the release must not be passed on as a second click.
    EXPECT_EQ(g_log, (std::vector<std::string>{"HidePopups", "HandleClick"}));

    // A playing clip beside the button freezes when the button leads to the reading screen.
    Clip().rect = QRect(31, 135, 656, 259);
    // With the smaller rectangle back, the point belongs to the button again, and the clip counts
    // as shown and playing, which is the state that calls for a freeze.
    Clip().playing = true;
    g_log.clear();
    form->FormMouseMove(inside, Qt::NoModifier);
    form->FormMouseDown(inside, Qt::LeftButton, Qt::NoModifier);
    form->FormMouseUp(inside, Qt::LeftButton);
    EXPECT_EQ(form->ScreenOnView(), 1);
    // Frozen before the command's first step, not only by the switch to the second screen.
    const auto freeze = std::find(g_log.begin(), g_log.end(), "PauseWithSnapshot");
    const auto command = std::find(g_log.begin(), g_log.end(), "tree1.SetPendingPage " + ExeDir + "html\\start.htm");
    ASSERT_NE(command, g_log.end());
    // If the freeze never happened, its iterator is the end of the log and cannot be less than the
    // command's, so this one comparison covers a missing entry as well as a late one.
    EXPECT_LT(freeze, command);
}

TEST(ClosingWalk, TheBoxesCloseTheMusicFadesAndTheClipIsFreedWithSoundsOff)
{
    OpenDemoManual(DEMO_RUN_DIR);
    TQuietForm form;
    ASSERT_TRUE(form.StartUp());
    InstallRecorders(form);
    auto& options = *static_cast<RecOptions*>(form.WindowComponents().Options.get());
    // Button sounds are off although the exit button has a sound, and the background music is on
    // so that there is something to fade out. The dialog is open so that the walk has a box to
    // close.
    options.wav = false;
    options.bgSound = true;
    static_cast<RecDialog*>(form.WindowComponents().Dialog.get())->visible = true;
    const auto& buttons = form.Description().Buttons(0);
    const auto exit = std::find_if(buttons.begin(), buttons.end(), [](const RBtn& b) { return b.go == "exit"; });
    ASSERT_NE(exit, buttons.end());
    ASSERT_FALSE(exit->wav.empty());
    g_log.clear();
    form.ExecCommand("exit", exit->wav, false, kKindButton, static_cast<int>(exit - buttons.begin()));
    // Waits for the last of the steps compared below; by then the earlier ones must be in the log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("StopBGMusic"); }, 20000));
    // Filtering keeps unrelated entries out while order and repetition still count: a second
    // "CloseDialog", or a clip freed before its player is released, fails the comparison.
    EXPECT_EQ(LoggedOf({"CloseAbout", "CloseDialog", "ReleasePlayer", "clip freed", "StopBGMusic"}),
              (std::vector<std::string>{"CloseAbout", "CloseDialog", "ReleasePlayer", "clip freed", "StopBGMusic"}));
    EXPECT_EQ(form.WindowComponents().CarClip, nullptr);
    EXPECT_TRUE(form.sounds.empty()); // button sounds off: the exit button is silent too
    ClosePackFile();
}

namespace {

// What the start-up's components are like in the next start; the factory builds only while on.
struct RStartUpRig {
    // Limits the factory to windows started through StartWithRig. It stays registered for the rest
    // of the process, so with this off the windows of other tests keep their usual components.
    bool on = false;
    bool clip = true;
    bool animation = true;
    bool startClipMaker = false;
    bool clipMade = true; // the maker may give nothing
    // The window's callback for the end of the clip, stored so that a test can decide when the
    // clip ends, and can end it twice.
    std::function<void()> clipEnded;
};
// Global because the factory is registered once and reads the current values each time a window
// starts.
RStartUpRig g_rig;

// Starts a window with the given settings and hands it over to the caller. The log is left as it
// is, so the test can read what the start-up did.
std::unique_ptr<TMainForm> StartWithRig(bool clip, bool animation, bool startClipMaker, bool clipMade = true)
{
    // Registering on each call would stack up factories, and one start would then build its
    // components several times.
    static bool registered = false;
    if (!registered) {
        AddComponentFactory([](IMainWindow&, TComponents& k) {
            if (!g_rig.on) return;
            auto options = std::make_unique<RecOptions>();
            options->clip = g_rig.clip;
            options->animation = g_rig.animation;
            k.Options = std::move(options);
            k.Codecs = std::make_unique<RecCodecs>();
            // Without a maker the window has no start clip to play, even when the clip setting is
            // on; the last block of the test uses that.
            if (g_rig.startClipMaker)
                k.MakeStartClip = [](IMainWindow&, std::function<void()> ended) {
                    Log("start clip made");
                    g_rig.clipEnded = std::move(ended);
                    // An empty result stands for a clip that could not be made. The callback has
                    // been stored by then, but no object exists that would call it.
                    return g_rig.clipMade ? std::make_unique<RecStartClip>() : nullptr;
                };
        });
        registered = true;
    }
    // Replaces the whole rig, which also drops the callback of the previous start, so no call can
    // reach a window that is gone.
    g_rig = {true, clip, animation, startClipMaker, clipMade, {}};
    g_log.clear();
    auto form = std::make_unique<TMainForm>();
    const bool started = form->StartUp();
    // Switched off before anything can end the test early, so a failed start does not leave the
    // factory active for later tests.
    g_rig.on = false;
    // An expectation, not an assertion: the fatal form returns without a value and cannot be used
    // in a function that returns the window.
    EXPECT_TRUE(started);
    return form;
}

} // namespace

TEST(StartUpSteps, CodecsStartClipAndOpeningFollowTheSettings)
{
    OpenDemoManual(DEMO_RUN_DIR);
    {
        // The start clip shows the window when it has ended.
        auto form = StartWithRig(true, true, true);
        const std::string codecs = "InstallCodecs " + form->Description().CodecList + " 1";
        ASSERT_NE(form->Description().CodecList.find("indeo5"), std::string::npos);
        // The whole log is compared, so codecs come before the clip, and the opening with its
        // "SwitchAnimationOffForRun" has not yet begun.
        EXPECT_EQ(g_log, (std::vector<std::string>{codecs, "start clip made"}));
        EXPECT_NE(form->WindowComponents().StartClip, nullptr);
        EXPECT_FALSE(form->isVisible());
        // Checks that the window handed over a callback; calling an empty std::function would
        // throw.
        ASSERT_TRUE(g_rig.clipEnded);
        g_rig.clipEnded();
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->OutlineLog().empty());
        // The clip's object is waited for, not expected to be gone at once: it is the clip that
        // reports its end, so freeing it inside that call would destroy an object still at work.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->WindowComponents().StartClip; }, 5000));
        // By now the start clip is gone, so the callback has to work without it and must notice
        // that the window is already open.
        g_rig.clipEnded(); // a second end opens nothing twice
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "SwitchAnimationOffForRun"), 1);
    }
    {
        // With the clip off the window opens at once, and the video codec is not wanted.
        auto form = StartWithRig(false, true, true);
        // The codec list is passed on in full; the last figure, now 0, tells the installer that
        // the clip is off. A maker is available here, so its absence from the log is due to the
        // setting.
        EXPECT_EQ(g_log.front(), "InstallCodecs " + form->Description().CodecList + " 0");
        EXPECT_FALSE(Logged("start clip made"));
        EXPECT_TRUE(form->isVisible());
    }
    {
        // A start clip that could not be made leaves the window to open at once.
        auto form = StartWithRig(true, true, true, false);
        // The maker was asked and gave nothing. Waiting for an end that no clip will report would
        // keep the window hidden for good, so it has to open by itself.
        EXPECT_TRUE(Logged("start clip made"));
        EXPECT_TRUE(form->isVisible());
    }
    {
        // Without animation the window opens in its own outline, no ellipse.
        auto form = StartWithRig(true, false, false);
        EXPECT_TRUE(form->isVisible());
        // An empty outline log shows that no opening effect was drawn. Animation is still switched
        // off for the run, just as it is after the animated opening.
        EXPECT_TRUE(form->OutlineLog().empty());
        EXPECT_TRUE(Logged("SwitchAnimationOffForRun"));
    }
    // The windows of all four blocks are destroyed by now, so the manual is closed with none of
    // them left.
    ClosePackFile();
}
