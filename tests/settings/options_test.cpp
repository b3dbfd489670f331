/*
 * Drives the options window through its widgets and compares three views of the same settings: the
 * form's getters, the values in the registry store, and the calls that reach other components. The
 * fixture owns a stub main window whose title selects the settings key, so a test can fill the
 * store before it creates the form and reopen the same key after OK to see what was written.
 * Recording stubs take the place of the slides and the page frame. The last test starts the real
 * main form on the demo manual and opens the window by a command.
 */
#include "settings/options.h"

#include "app/main_form.h"
#include "components/main_window.h"
#include "data/pack_container.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/registry.h"
#include "screen/screen_description.h"

#include "common/component_stubs.h"
#include "common/manual_description.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A main window of this test: the title that names the settings, and the components the options
// window reaches.
class TOptionsWindow : public TWindowStub {
public:
    explicit TOptionsWindow(std::string title) : m_title(std::move(title)) {}
    QWidget* WindowWidget() override { return &m_widget; }
    const std::string& Title() const override { return m_title; }
    const TScreenDescription& Description() const override { return Desc; }
    TComponents& WindowComponents() override { return Components; }

    // Public, so that a test can add a picture before CreateOptions sees the description.
    TScreenDescription Desc;
    TComponents Components;

private:
    QWidget m_widget;
    std::string m_title;
};

// The log is borrowed: the vector belongs to the fixture, and entries from both calls land in it
// in the order they were made.
struct RecSlides : TSlidesStub {
    std::vector<std::string>* log;
    explicit RecSlides(std::vector<std::string>* l) : log(l) {}
    // The bool is promoted to int, so switching on is logged as "timer 1" and off as "timer 0".
    void EnableSlideTimer(bool enabled) override { log->push_back("timer " + std::to_string(enabled)); }
    void SetSlideInterval(int ms) override { log->push_back("interval " + std::to_string(ms)); }
};

struct RecFrame : TFrameStub {
    int fontDialogs = 0;
    void ChooseFont() override { ++fontDialogs; }
};

// The settings outlive a test in the process's store; each fixture's run takes a title of its own,
// so a test repeated in one process starts from nothing stored, as the first time.
int g_run = 0;

// Works only while a test is running, since current_test_info() is null otherwise; the fixture's
// members are built within that time. The second fixture run of a process could give "Options
// StoredValuesAreReadAndKept 2".
std::string TestTitle()
{
    return std::string("Options ") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + " " +
           std::to_string(g_run);
}

// Opens the key the form uses for this title. Tests call it before a form exists, to put values
// in, and again after OK, each time with a fresh TRegistry rather than the form's own.
TRegistry OpenSettings(const std::string& title)
{
    TRegistry reg;
    reg.OpenKey(ManualSettingsKey(title), true);
    return reg;
}

// Pictures are a by-product: with no shots folder nothing is grabbed, and a failed save does not
// fail the test.
void SaveShot(QWidget& widget, const std::string& name)
{
    const std::string folder = ShotsFolder();
    if (!folder.empty()) widget.grab().save(QString::fromStdString(folder + "/" + name));
}

class OptionsTest : public ::testing::Test {
protected:
    // A window whose description has a picture area when slides is set.
    std::unique_ptr<TFormOptions> Create(bool slides = true)
    {
        if (slides) window.Desc.ImageList.push_back(RImage{});
        // Both stubs go in before the form is created, and the slides stub is there even for a
        // window without a picture area.
        window.Components.Slides = std::make_unique<RecSlides>(&slideCalls);
        window.Components.HtmlFrame = std::make_unique<RecFrame>();
        return CreateOptions(window, slides);
    }
    // Returns void because ASSERT_TRUE needs it. A failed wait leaves this helper alone; the
    // calling test still runs on.
    void ShowAndWait(TFormOptions& form)
    {
        form.ShowOptions();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Before the window, whose title it numbers.
    const int m_run = ++g_run;
    TOptionsWindow window{TestTitle()};
    // Declared after the window, which is fine for construction because its address is first taken
    // in Create, when the whole fixture exists.
    std::vector<std::string> slideCalls;
};

TEST_F(OptionsTest, TheFirstStartWritesEveryDefaultItReadsAndNothingOfTheTabsNeverShown)
{
    for (const bool slides : {true, false}) {
        SCOPED_TRACE(slides);
        // Each pass gets a title of its own; with a shared one the second pass would find the
        // values the first had written.
        TOptionsWindow own(TestTitle() + (slides ? " slides" : " plain"));
        if (slides) own.Desc.ImageList.push_back(RImage{});
        const auto form = CreateOptions(own, slides);
        TRegistry reg;
        // Opened with false, unlike OpenSettings, so that this call does not make the key itself:
        // it has to be there from creating the form.
        ASSERT_TRUE(reg.OpenKey(ManualSettingsKey(own.Title()), false));
        for (const char* name : {"Clip", "Wav", "BGSound", "Animation", "Hint"}) EXPECT_EQ(reg.ReadBool(name), true) << name;
        // The readers give an optional, and nullopt means the value was never written, which
        // differs from a stored false or 0.
        EXPECT_EQ(reg.ReadBool("RunSlideShow"), slides ? std::optional<bool>(false) : std::nullopt);
        EXPECT_EQ(reg.ReadInteger("SlideShowTime"), slides ? std::optional<int>(5) : std::nullopt);
        EXPECT_EQ(reg.ReadInteger("ImageSequence"), slides ? std::optional<int>(0) : std::nullopt);
        // EXPECT_FALSE on an optional asks whether a value is there, not what it is: a stored
        // false would fail here too.
        for (const char* name : {"AutoStartPlayer", "PlayingCyclic"}) EXPECT_FALSE(reg.ReadBool(name)) << name;
        for (const char* name : {"NamePlayList1", "NamePlayList2", "NamePlayList3"}) EXPECT_FALSE(reg.ReadString(name)) << name;
        EXPECT_FALSE(reg.ReadInteger("SizeInterface"));
        EXPECT_FALSE(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheetPlayer)));
        EXPECT_EQ(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheetPictures)), slides);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetMain);
    }
}

TEST_F(OptionsTest, StoredValuesAreReadAndKept)
{
    {
        TRegistry reg = OpenSettings(window.Title());
        reg.WriteBool("Wav", false);
        reg.WriteBool("Animation", false);
        reg.WriteBool("RunSlideShow", true);
        reg.WriteInteger("SlideShowTime", 8);
        reg.WriteInteger("ImageSequence", 1);
    }
    const auto form = Create();
    EXPECT_FALSE(form->Wav());
    EXPECT_FALSE(form->Animation());
    // Clip was not among the stored values, so it comes from the default beside the stored ones.
    EXPECT_TRUE(form->Clip());
    EXPECT_TRUE(form->Settings().RunSlideShow);
    EXPECT_EQ(form->Settings().SlideShowTime, 8);
    EXPECT_EQ(form->Settings().ImageSequence, 1);
    // Creating the form fills in missing defaults, so this makes sure it did not write true over
    // the stored false.
    EXPECT_EQ(OpenSettings(window.Title()).ReadBool("Wav"), false);
    ShowAndWait(*form);
    EXPECT_TRUE(form->CheckBoxRunSlideShow->isChecked());
    EXPECT_EQ(form->TrackBarSlideShow->value(), 8);
    EXPECT_TRUE(form->RBSequence[1]->isChecked());
}

TEST(SlideTimeCaption, TheWordAgreesWithTheNumber)
{
    const struct {
        int seconds;
        const char* utf8;
    } cases[] = {{1, "1 секунда"}, {2, "2 секунды"}, {3, "3 секунды"}, {4, "4 секунды"},
                 {5, "5 секунд"}, {10, "10 секунд"}, {21, "21 секунд"}};
    // The caption comes in Windows-1251 while the table is UTF-8, so it is converted before
    // comparing.
    for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(SlideTimeCaption(c.seconds)), c.utf8) << c.seconds;
}

TEST_F(OptionsTest, ThreeSecondsReadAsSuchAndReachTheSlideShowAfterOK)
{
    const auto form = Create();
    ShowAndWait(*form);
    form->PageControl1->setCurrentWidget(form->TabSheetPictures);
    EXPECT_EQ(Cp1251ToUtf8(FromQString(form->LabelTimeSlideShow->text())), "5 секунд");
    // Each Left key lowers the slider by one: from the default 5 to 4, then to 3, where the word
    // changes as well.
    QTest::keyClick(form->TrackBarSlideShow, Qt::Key_Left);
    QTest::keyClick(form->TrackBarSlideShow, Qt::Key_Left);
    EXPECT_EQ(Cp1251ToUtf8(FromQString(form->LabelTimeSlideShow->text())), "3 секунды");
    form->CheckBoxRunSlideShow->click();
    form->RBSequence[1]->click();
    SaveShot(*form, "options_pictures.png");
    form->ButtonOK->click();
    EXPECT_FALSE(form->isVisible());
    // The whole log is compared, so the order counts and the changed picture sequence must add no
    // call. Three seconds arrive as 3001 ms, one above 3 * 1000, while the store below keeps the
    // plain 3.
    EXPECT_EQ(slideCalls, (std::vector<std::string>{"timer 1", "interval 3001"}));
    TRegistry reg = OpenSettings(window.Title());
    EXPECT_EQ(reg.ReadInteger("SlideShowTime"), 3);
    EXPECT_EQ(reg.ReadBool("RunSlideShow"), true);
    EXPECT_EQ(reg.ReadInteger("ImageSequence"), 1);
    EXPECT_EQ(form->Settings().SlideShowTime, 3);

    // Unchanged values are not handed on again.
    slideCalls.clear();
    ShowAndWait(*form);
    form->ButtonOK->click();
    EXPECT_TRUE(slideCalls.empty());
}

TEST_F(OptionsTest, ButtonSoundsTurnedOffAreOffAtOnceAndStored)
{
    const auto form = Create(false);
    // Comes before showing: without it the box is disabled and unchecked, as the next test relies
    // on, and the click could not turn anything off.
    form->EnableButtonSounds(true);
    ShowAndWait(*form);
    EXPECT_TRUE(form->CheckBoxWav->isChecked());
    SaveShot(*form, "options_main.png");
    form->CheckBoxWav->click();
    form->ButtonOK->click();
    EXPECT_FALSE(form->Wav());
    EXPECT_EQ(OpenSettings(window.Title()).ReadBool("Wav"), false);
}

TEST_F(OptionsTest, ADisabledUncheckedBoxTurnsItsSettingOffAndTheSizeIsWrittenOnEveryOK)
{
    const auto form = Create(false);
    // No start clip and no button sounds: both boxes stay disabled and unchecked.
    ShowAndWait(*form);
    EXPECT_FALSE(form->CheckBoxClip->isEnabled());
    // OK copies the box states into the settings, so Clip and Wav, true by default, become false
    // without a click.
    form->ButtonOK->click();
    EXPECT_FALSE(form->Clip());
    EXPECT_FALSE(form->Wav());
    TRegistry reg = OpenSettings(window.Title());
    EXPECT_EQ(reg.ReadBool("Clip"), false);
    EXPECT_EQ(reg.ReadInteger("SizeInterface"), 0);
    // The window never writes these, whatever its boxes say.
    EXPECT_EQ(reg.ReadBool("Animation"), true);

    // Removes the size the first OK wrote, so that the 2 read below can only come from the second
    // OK.
    ASSERT_TRUE(reg.DeleteValue("SizeInterface"));
    ShowAndWait(*form);
    form->RBInerf[2]->click();
    form->ButtonOK->click();
    EXPECT_EQ(OpenSettings(window.Title()).ReadInteger("SizeInterface"), 2);
    ShowAndWait(*form);
    EXPECT_TRUE(form->RBInerf[2]->isChecked());
    form->ButtonOK->click();
    EXPECT_EQ(OpenSettings(window.Title()).ReadInteger("SizeInterface"), 2);
    EXPECT_EQ(form->SizeInterface(), 2);
}

// The next run starts from the stored size, so an OK for another setting keeps it; a value
// out of the choices is left for automatic.
TEST_F(OptionsTest, TheStoredSizeIsTheWindowsChoiceInTheNextRun)
{
    // Pairs of stored and shown size. 3 and 1 are kept; 9 and -2 match no radio button and fall to
    // 0, and the OK at the end of the round stores that 0 in their place.
    for (const auto& [stored, shown] : std::vector<std::pair<int, int>>{{3, 3}, {1, 1}, {9, 0}, {-2, 0}}) {
        SCOPED_TRACE(stored);
        OpenSettings(window.Title()).WriteInteger("SizeInterface", stored);
        const auto form = Create(false);
        EXPECT_EQ(form->SizeInterface(), shown);
        ShowAndWait(*form);
        EXPECT_TRUE(form->RBInerf[shown]->isChecked());
        form->ButtonOK->click();
        EXPECT_EQ(OpenSettings(window.Title()).ReadInteger("SizeInterface"), shown);
    }
}

TEST_F(OptionsTest, EscapeCancelsAndEnterConfirmsFromAnyControl)
{
    const auto form = Create();
    form->EnableButtonSounds(true);
    ShowAndWait(*form);
    EXPECT_EQ(form->focusWidget(), form->ButtonOK);
    // Tab walks the tab's own controls before the buttons below it.
    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk starts after Cancel and ends on reaching it again.
    // Hidden, disabled and non-Tab widgets are dropped, as the Tab key passes them over.
    for (QWidget* w = form->ButtonCancel->nextInFocusChain(); w != form->ButtonCancel; w = w->nextInFocusChain())
        if (w->isVisibleTo(form.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
    // A widget missing from the chain gets chain.size(), so it can never pass as the earlier one
    // of a pair.
    const auto at = [&](QWidget* w) { return std::find(chain.begin(), chain.end(), w) - chain.begin(); };
    EXPECT_LT(at(form->CheckBoxWav), at(form->Button1));
    EXPECT_LT(at(form->Button1), at(form->RBInerf[0]));
    EXPECT_LT(at(form->RBInerf[0]), at(form->ButtonOK));
    EXPECT_EQ(form->ButtonOK->nextInFocusChain(), form->ButtonCancel);
    form->CheckBoxWav->click();
    // The key goes to the check box, not to the form, to show that a control does not swallow it.
    QTest::keyClick(form->CheckBoxWav, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Wav());
    // OK stores the size every time, so its absence proves that Escape did not go through OK.
    EXPECT_FALSE(OpenSettings(window.Title()).ReadInteger("SizeInterface"));

    ShowAndWait(*form);
    EXPECT_TRUE(form->CheckBoxWav->isChecked()); // the cancelled change is gone
    form->CheckBoxWav->click();
    form->CheckBoxWav->setFocus();
    QTest::keyClick(form->CheckBoxWav, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Wav());
    EXPECT_EQ(OpenSettings(window.Title()).ReadInteger("SizeInterface"), 0);
}

TEST_F(OptionsTest, TheFontButtonOpensThePagesFontDialogAndTheRunSwitchesHold)
{
    const auto form = Create(false);
    ShowAndWait(*form);
    form->Button1->click();
    EXPECT_EQ(static_cast<RecFrame*>(window.Components.HtmlFrame.get())->fontDialogs, 1);
    // The form outlives the frame here, so the button must cope with a component that has gone
    // since the last click.
    window.Components.HtmlFrame.reset();
    form->Button1->click(); // no page viewers: nothing to choose for
    form->ButtonCancel->click();

    // The switches change what the getters answer for this run; the store keeps the true written
    // when the form was created.
    form->SwitchAnimationOffForRun();
    form->SwitchBGSoundOffForRun();
    EXPECT_FALSE(form->Animation());
    EXPECT_FALSE(form->BGSound());
    TRegistry reg = OpenSettings(window.Title());
    EXPECT_EQ(reg.ReadBool("Animation"), true);
    EXPECT_EQ(reg.ReadBool("BGSound"), true);
}

// The demo manual's own start-up: its buttons have sounds and its third screen a picture area,
// so the window offers the button sounds and the pictures; what OK turns off is off at once.
TEST(OptionsOnTheDemo, TheStartUpOffersWhatTheManualHasAndTheCommandOpensTheWindow)
{
    // A static initializer runs once in a process, so repeating the test does not register the
    // factory twice.
    static const bool registered = [] {
        AddComponentFactory(BuildOptions);
        return true;
    }();
    (void)registered;
    OpenDemoManual(DEMO_RUN_DIR);
    // The button sounds on, as a first run has them, whatever a test before in this process stored.
    OpenSettings(ManualTitle(ReadManualDescription())).WriteBool("Wav", true);
    {
        // The inner scope destroys the main form, and the options window with it, before the pack
        // file is closed below.
        TMainForm form;
        ASSERT_TRUE(form.StartUp());
        auto* options = dynamic_cast<TFormOptions*>(form.WindowComponents().Options.get());
        ASSERT_NE(options, nullptr);
        EXPECT_FALSE(options->isVisible());
        form.ExecCommand("options", {}, true, kKindButton, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        EXPECT_FALSE(options->isModal());
        EXPECT_EQ(Cp1251ToUtf8(FromQString(options->windowTitle())), "Настройки");
        EXPECT_TRUE(options->CheckBoxWav->isEnabled());
        EXPECT_TRUE(options->CheckBoxWav->isChecked());
        EXPECT_TRUE(options->PageControl1->isTabVisible(options->PageControl1->indexOf(options->TabSheetPictures)));
        SaveShot(*options, "options_demo.png");
        options->CheckBoxWav->click();
        options->ButtonOK->click();
        EXPECT_FALSE(form.WindowComponents().Options->Wav());
    }
    ClosePackFile();
}

} // namespace
