// The main window's commands: the dispatcher that runs a command of the screen description, the
// switch to another screen, and the switches' states kept for the next run.

#include "app/main_form.h"

#include "app/games.h"
#include "data/bundle_reader.h"
#include "data/busy.h"
#include "data/paths.h"
#include "media/btn_fade.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "screen/command_table.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>

// Runs the commands that buttons and switches carry and moves the window from screen to screen.
// ExecCommand has RecogniseCommand turn the text into a table row and passes the work to a
// component, doing nothing where that component is absent. SwitchScreen rebuilds the window for
// the new screen and then, through IssueSwitchCommands, sends the switches' commands back into
// ExecCommand, so the dispatcher can be entered again from within itself. The switch states that
// survive a run are read from and written to the registry under the manual's title.
bool TMainForm::WavOn() const { return !m_components.Options || m_components.Options->Wav(); }

// Without the options component this is false while WavOn() is true: clicks sound by default,
// background music does not.
bool TMainForm::BGSoundOn() const { return m_components.Options && m_components.Options->BGSound(); }

// Gives a popup its place in global coordinates. A button with vx 100, Right 180 and Bottom 60
// gives (180, 60) or (100, 60) of the window, moved to the screen; an index out of range gives the
// window's top left corner.
QPoint TMainForm::ButtonCorner(int index, bool right) const
{
    const auto& buttons = m_desc.Buttons(m_curScreen);
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return mapToGlobal(QPoint());
    const RBtn& b = buttons[index];
    return mapToGlobal(QPoint(right ? b.Right : b.vx, b.Bottom));
}

// Either tree may be null. While a tree is switched off its visibility is left alone and only its
// unchosen mark changes, so the choice is recorded even when nothing can be shown.
void TMainForm::ChooseTree(ITreeView* chosen, ITreeView* other)
{
    if (chosen) {
        if (!chosen->TreeOff()) {
            chosen->SetShown(true);
            if (other) other->SetShown(false);
        }
        chosen->SetUnchosen(false);
    }
    if (other) {
        if (!other->TreeOff()) other->SetShown(false);
        other->SetUnchosen(true);
    }
}

// The active page viewer is hidden during the change and shown after it. A tree already in the
// wanted state is not touched.
void TMainForm::SetTreesOff(bool off)
{
    QWidget* viewer = m_components.HtmlFrame ? m_components.HtmlFrame->ActiveViewer() : nullptr;
    if (viewer) viewer->hide();
    for (ITreeView* tree : {m_components.Tree2.get(), m_components.Tree1.get()})
        if (tree && tree->TreeOff() != off) tree->SetTreeOff(off);
    if (viewer) viewer->show();
}

void TMainForm::RestoreSwitchStates()
{
    TRegistry registry;
    const bool open = registry.OpenKey(ManualSettingsKey(m_appTitle), true);
    auto restore = [&](auto& lists, const char* prefix) {
        for (std::size_t screen = 0; screen < lists.size(); ++screen)
            for (std::size_t i = 0; i < lists[screen].size(); ++i) {
                auto& s = lists[screen][i];
                s.Hover = false;
                // Hover is cleared for every switch, but only those marked for storing are read. A
                // missing value, or a key that does not open, keeps the state from the
                // description.
                if (!open || !s.store) continue;
                // The name joins prefix, screen and position, both counted from 0: the fourth
                // single switch of the first screen is "SwOne03". StoreSwitchStates must build the
                // same names.
                const auto value = registry.ReadBool(prefix + std::to_string(screen) + std::to_string(i));
                if (value) s.state = *value;
            }
    };
    restore(m_desc.SwthOneList, "SwOne");
    restore(m_desc.SwthGrpList, "SwGrp");
}

// EndProgram calls this for the main window only. The key comes from m_appTitle, so the title must
// be the one the states were restored under.
void TMainForm::StoreSwitchStates()
{
    TRegistry registry;
    if (!registry.OpenKey(ManualSettingsKey(m_appTitle), true)) return;
    auto store = [&](const auto& lists, const char* prefix) {
        for (std::size_t screen = 0; screen < lists.size(); ++screen)
            for (std::size_t i = 0; i < lists[screen].size(); ++i)
                if (lists[screen][i].store)
                    registry.WriteBool(prefix + std::to_string(screen) + std::to_string(i), lists[screen][i].state);
    };
    store(m_desc.SwthOneList, "SwOne");
    store(m_desc.SwthGrpList, "SwGrp");
}

void TMainForm::IssueSwitchCommands(bool skip3d)
{
    const int screen = m_curScreen;
    // The loop runs over a copy, because a command may switch the screen and change the lists
    // while it runs.
    const TDynamicSwthOneArray ones = m_desc.SwitchesOne(screen);
    for (std::size_t i = 0; i < ones.size(); ++i) {
        // Once a command has moved the window to another screen, the remaining switches of the old
        // one no longer count.
        if (m_curScreen != screen) return;
        // The test looks at godown whatever the state, so a raised "3d" switch does not issue its
        // goup command either.
        if (skip3d && ones[i].godown == "3d") continue;
        // A single switch issues a command in both states, godown when on and goup when off,
        // whereas a group issues only that of its switched-on members. Both run silently.
        ExecCommand(ones[i].state ? ones[i].godown : ones[i].goup, {}, true, kKindSwitchOne, static_cast<int>(i));
    }
    const TDynamicSwthGrpArray groups = m_desc.SwitchesGrp(screen);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (m_curScreen != screen) return;
        if (!groups[i].state || (skip3d && groups[i].go == "3d")) continue;
        ExecCommand(groups[i].go, {}, true, kKindSwitchGrp, static_cast<int>(i));
    }
}

// Kind and index tell which element sent the command; some rows answer only to a button, and
// SwitchScreen uses them to clear that element's marks.
void TMainForm::ExecCommand(const std::string& command, const std::string& sound, bool silent, TElementKind kind, int index)
{
    // A command arriving during busy work is dropped, not kept for later.
    if (Busy) return;
    auto& k = m_components;
    if (IsExitCommand(command)) {
        if (k.CarClip && k.CarClip->Shown() && k.CarClip->Playing()) k.CarClip->PauseWithSnapshot();
        TWindowHandle handle = 0;
        // A manual without a title names no window: the program's own window closes then.
        if (FindWindowByTitle(m_appTitle, handle)) CloseWindow(handle);
        else close();
        // EndProgram plays the sound of this button. In the main window that happens on a later
        // tick of the closing effect, so setting the index after the close request is still in
        // time.
        if (kind == kKindButton) m_exitButton = index;
        return;
    }
    // Exit commands have returned above, so their click is not played here as well.
    if (PlaysClickSound(sound, silent, WavOn())) PlaySoundAsync(ExeDir + sound);

    const RCommand c = RecogniseCommand(command);
    const bool fromButton = kind == kKindButton;
    switch (c.row) {
    case TCommandRow::Screen:
        // Commands count screens from 1 and the lists from 0: number 2 becomes screen 1. Numbers
        // outside the range are ignored.
        if (c.number < 1 || c.number > ScreenCount()) break;
        // The page is handed over before the switch, because SwitchScreen calls the tree's
        // ScreenChanged().
        if (k.Tree1) k.Tree1->SetPendingPage(c.first);
        SwitchScreen(c.number - 1, kind, index);
        break;
    case TCommandRow::TwoD:
        if (k.CarClip) k.CarClip->SetShown(false);
        break;
    case TCommandRow::ThreeD:
        // The clip is made at the first "3d" command; "2d" only hides it, so later commands find
        // the same object.
        if (!k.CarClip && k.MakeCarClip) {
            // "car.avi" lies beside the run files; the process's own folder is left to the
            // programs the manual starts.
            k.CarClip = k.MakeCarClip(*this);
            // QRect wants a width and height, so the corners (31, 135) and (687, 394) become 656
            // by 259.
            if (k.CarClip) k.CarClip->Setup(QRect(31, 135, 687 - 31, 394 - 135), ExeDir + "car.avi");
        }
        if (k.CarClip) k.CarClip->SetShown(true);
        break;
    case TCommandRow::Run: {
        // The folder part of the path goes along with the call: "Tools\view.exe" gives "Tools",
        // and a bare "view.exe" gives an empty text.
        const auto slash = c.first.find_last_of('\\');
        ShellOpen(c.first, c.last, slash == std::string::npos ? std::string() : c.first.substr(0, slash));
        break;
    }
    case TCommandRow::About:
        // The box is made on first use and needs an open bundle holding "About.cfs"; once made, it
        // is shown again without that test.
        if (!k.About && k.MakeAboutBox && ReadBin && ReadBin->Exists("About.cfs")) k.About = k.MakeAboutBox(*this);
        if (k.About) k.About->ShowAbout();
        break;
    case TCommandRow::Minimize:
        showMinimized();
        // The marks are cleared by hand so that the button does not still look pressed when the
        // window comes back.
        if (fromButton && index >= 0 && static_cast<std::size_t>(index) < m_btnPics.size()) {
            m_btnPics[index].Hover = false;
            m_btnPics[index].Pressed = false;
        }
        break;
    // The crossing is the data's: "tree1" chooses the tree built from "tree2.cfs".
    case TCommandRow::Tree1:
        ChooseTree(k.Tree2.get(), k.Tree1.get());
        break;
    case TCommandRow::Tree2:
        ChooseTree(k.Tree1.get(), k.Tree2.get());
        break;
    case TCommandRow::OnTree:
        SetTreesOff(false);
        break;
    case TCommandRow::OffTree:
        SetTreesOff(true);
        break;
    case TCommandRow::HistoryBack:
        // Popups placed at a button need its index, so the command is ignored when a switch sends
        // it. This one hangs from the right corner, the others from the left.
        if (k.Popups && fromButton) k.Popups->ShowPopup(kPopupHistoryBack, ButtonCorner(index, true));
        break;
    case TCommandRow::HistoryForward:
        if (k.Popups && fromButton) k.Popups->ShowPopup(kPopupHistoryForward, ButtonCorner(index, false));
        break;
    case TCommandRow::ShowFavorite:
        if (k.Popups && fromButton) k.Popups->ShowPopup(kPopupFavorite, ButtonCorner(index, false));
        break;
    case TCommandRow::AddToFavorite:
        if (k.Favorites) k.Favorites->AddFavorite();
        break;
    case TCommandRow::DeleteFromFavorite:
        if (k.Popups && fromButton) k.Popups->ShowPopup(kPopupFavoriteDelete, ButtonCorner(index, false));
        break;
    case TCommandRow::Tesaurus:
        if (k.Thesaurus) k.Thesaurus->OpenThesaurus({});
        break;
    case TCommandRow::ContextMenu:
        if (k.Popups && fromButton) k.Popups->ShowPopup(c.number, QCursor::pos());
        break;
    case TCommandRow::Back:
    case TCommandRow::Forward:
        if (!k.HtmlFrame) break;
        if (c.row == TCommandRow::Back) k.HtmlFrame->GoBack();
        else k.HtmlFrame->GoForward();
        // Both trees follow the page that the history move has brought up, whichever of them is
        // chosen.
        for (ITreeView* tree : {k.Tree1.get(), k.Tree2.get()})
            if (tree) tree->SyncToPage("fromhistory");
        break;
    case TCommandRow::Html:
        if (!k.HtmlFrame) break;
        k.HtmlFrame->AddSection(c.first);
        k.HtmlFrame->ShowPage(c.number, c.first);
        break;
    case TCommandRow::CopyHtml:
        if (k.HtmlFrame) k.HtmlFrame->CopyPage();
        break;
    case TCommandRow::PrintHtml:
        if (k.HtmlFrame) k.HtmlFrame->PrintPage();
        break;
    case TCommandRow::TopHtml:
        if (k.HtmlFrame) k.HtmlFrame->GoTop();
        break;
    case TCommandRow::NextChapter:
        if (k.HtmlFrame) k.HtmlFrame->NextChapter();
        break;
    case TCommandRow::PrevChapter:
        if (k.HtmlFrame) k.HtmlFrame->PrevChapter();
        break;
    case TCommandRow::FindNext:
        // The thesaurus window searches at once; the main window opens the dialog instead.
        if (m_thesaurusWindow) {
            if (k.TextSearch) k.TextSearch->SearchText(c.number);
        } else if (k.Dialog) {
            k.Dialog->ShowDialog(1, {});
        }
        break;
    case TCommandRow::FindTxtAll:
    case TCommandRow::FindTxtLimit:
        if (k.TextSearch) k.TextSearch->SetWholeCollection(c.row == TCommandRow::FindTxtAll);
        break;
    case TCommandRow::CaseOn:
    case TCommandRow::CaseOff:
        m_matchCase = c.row == TCommandRow::CaseOn;
        break;
    case TCommandRow::BgSound:
        // This is a toggle, so only a click may run it: sent by IssueSwitchCommands, it would flip
        // the music at each change of screen.
        if (fromButton && k.Media) k.Media->ToggleBGMusic();
        break;
    case TCommandRow::StandartWin:
        if (k.Standard) k.Standard->StandardWindow();
        break;
    case TCommandRow::Options:
        if (k.Options) k.Options->ShowOptions();
        break;
    case TCommandRow::Help:
        // Only the first two screens have a help topic here; on another screen the command does
        // nothing.
        if (k.Standard && m_curScreen == 0) k.Standard->ShowHelpTopic("Topic12");
        if (k.Standard && m_curScreen == 1) k.Standard->ShowHelpTopic("Topic13");
        break;
    case TCommandRow::Unarc:
        if (k.HtmlFrame && k.HtmlFrame->ArchiveShown()) {
            if (k.Archive) k.Archive->ExtractArchive(true, false);
        } else if (k.Dialog) {
            k.Dialog->ShowDialog(0, "Выберите файл для распаковки."_w);
        }
        break;
    case TCommandRow::Play:
        if (k.Media) k.Media->PlayClip({}, {}, kClipEndNothing);
        break;
    case TCommandRow::Stop:
        if (k.Media) k.Media->Stop();
        break;
    case TCommandRow::Pause:
        if (!k.Media) break;
        k.Media->SetNotify(false);
        k.Media->TogglePause();
        break;
    case TCommandRow::StepForward:
        if (k.Media) k.Media->StepForward();
        break;
    case TCommandRow::StepBack:
        if (k.Media) k.Media->StepBack();
        break;
    case TCommandRow::Clip:
        if (k.Media) k.Media->PlayClip(c.first, c.last, kClipEndClose);
        break;
    case TCommandRow::NextPic:
        if (k.Slides) k.Slides->NextPicture();
        break;
    case TCommandRow::PrevPic:
        if (k.Slides) k.Slides->PrevPicture();
        break;
    case TCommandRow::InstallFonts:
        if (k.FontInstaller) k.FontInstaller->InstallFonts();
        break;
    case TCommandRow::RunGame:
        RunGame(command);
        break;
    case TCommandRow::DelGame:
        // The message comes back through a callback, which looks up the dialog when it is called
        // and drops the message if there is none.
        DelGame(command, [this](const std::string& message) {
            if (m_components.Dialog) m_components.Dialog->ShowDialog(0, message);
        });
        break;
    case TCommandRow::ScreenNumber:
        if (c.number < 1 || c.number > ScreenCount()) break;
        // Unlike the Screen row, this one first stops the search and closes an open dialog, and it
        // leaves Tree1's pending page alone.
        if (k.TextSearch && k.Dialog && k.Dialog->Visible()) {
            k.TextSearch->SetIdle(true);
            k.Dialog->CloseDialog();
        }
        SwitchScreen(c.number - 1, kind, index);
        break;
    case TCommandRow::Ignored:
        break;
    }
}

// Expects a screen index counted from 0 that the caller has checked, as both rows of ExecCommand
// do.
void TMainForm::SwitchScreen(int screen, TElementKind kind, int index)
{
    if (m_clipTimer) m_clipTimer->stop();
    // The index belongs to the screen being left, so these marks must be cleared before
    // m_curScreen changes.
    if (kind == kKindButton && index >= 0 && static_cast<std::size_t>(index) < m_btnPics.size()) {
        m_btnPics[index].Hover = false;
        m_btnPics[index].Pressed = false;
        if (m_btnPics[index].Effect) m_btnPics[index].Effect->StopFade();
    } else if (kind == kKindSwitchOne && index >= 0 && static_cast<std::size_t>(index) < m_desc.SwitchesOne(m_curScreen).size()) {
        m_desc.SwthOneList[m_curScreen][index].Hover = false;
    } else if (kind == kKindSwitchGrp && index >= 0 && static_cast<std::size_t>(index) < m_desc.SwitchesGrp(m_curScreen).size()) {
        m_desc.SwthGrpList[m_curScreen][index].Hover = false;
    }
    m_curScreen = screen;
    // The car clip belongs to the first screen: whatever screen follows, it must not stand over it.
    if (screen != 0 && m_components.CarClip) m_components.CarClip->PauseWithSnapshot();
    // Qt keeps override cursors on a stack, so this call needs its restore at the end; a return
    // added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage background = ReadPicture(m_desc.ScreenPic(screen));
    // A picture that cannot be read leaves the previous background in place.
    if (!background.isNull()) m_background = background;
    BuildScreen(screen);
    DrawUpPicturesIntoBackground();
    auto& k = m_components;
    if (k.TextSearch) k.TextSearch->ScreenChanged();
    if (m_pathInput) m_pathInput->ScreenChanged();
    if (k.Media) k.Media->ShowForScreen();
    if (k.Slides) k.Slides->ShowForScreen();
    if (k.Popups) k.Popups->ScreenChanged();
    if (m_piston) {
        // Hidden, it would still wake the window for every frame; shown again, it goes on from
        // where it rested.
        m_piston->setVisible(screen != 1);
        if (screen == 1) m_pistonMovie->setPaused(true);
        else m_pistonMovie->start();
    }
    if (k.HtmlFrame) k.HtmlFrame->ScreenChanged();
    if (k.Tree2) k.Tree2->ScreenChanged();
    if (k.Tree1) k.Tree1->ScreenChanged();
    // The "3d" commands are held back here; the clip timer started below brings a resting clip
    // back instead.
    IssueSwitchCommands(true);
    // The snapshot goes into the background, so it must come before ComposeFace.
    if (k.CarClip && screen == 0) k.CarClip->PaintSnapshot(m_background);
    StartClipTimerIfNeeded(screen);
    ComposeFace();
    QApplication::restoreOverrideCursor();
}

// Decides whether the resting car clip should go on after a screen change.
void TMainForm::StartClipTimerIfNeeded(int screen)
{
    ICarClip* clip = m_components.CarClip.get();
    bool start = false;
    // On the first screen a switched-on "3d" single switch counts only if the clip is shown and
    // not playing.
    if (screen == 0 && clip && clip->Shown() && clip->PausedOrStopped())
        for (const auto& s : m_desc.SwitchesOne(0)) start = start || (s.state && s.godown == "3d");
    bool groupOn3d = false;
    for (const auto& s : m_desc.SwitchesGrp(screen)) groupOn3d = groupOn3d || (s.state && s.go == "3d");
    // A switched-on "3d" group member needs a shown clip only on the first screen. On another
    // screen the timer starts regardless, but its tick then just stops it.
    if (groupOn3d && (screen != 0 || (clip && clip->Shown()))) start = true;
    if (!start) return;
    // The timer is made once and belongs to the window; later calls only start it again.
    if (!m_clipTimer) {
        m_clipTimer = new QTimer(this);
        m_clipTimer->setInterval(100);
        connect(m_clipTimer, &QTimer::timeout, this, [this] {
            // The window's own fade keeps the clip waiting one more period.
            if (TransitionRunning()) return;
            // The timer repeats while a fade runs and stops itself at the first tick without one,
            // so the clip is resumed once per start.
            m_clipTimer->stop();
            if (m_curScreen == 0 && m_components.CarClip) m_components.CarClip->ResumeUnlessUserPaused();
        });
    }
    m_clipTimer->start();
}
