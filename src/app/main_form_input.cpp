// The main window's pointer and keys: the elements lit, pressed and released under the pointer,
// the window dragged by its free places, and the keys the window answers itself.

#include "app/main_form.h"

#include "data/paths.h"
#include "data/qt_text.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>
#include <QWindow>

namespace {

// The edges themselves are outside: with left 10 and right 20, x from 11 to 19 counts. Code that
// aims at an element's corner therefore has to add one.
bool Inside(QPoint p, int left, int top, int right, int bottom)
{
    return left < p.x() && p.x() < right && top < p.y() && p.y() < bottom;
}

// Serves buttons and both kinds of switches alike, as each carries these four fields. Right and
// Bottom hold what BuildScreen worked out from the up picture.
template <typename R>
bool Holds(const R& r, QPoint p)
{
    return Inside(p, r.vx, r.vy, r.Right, r.Bottom);
}

} // namespace

// A child laid over one element: it shows the element's hint and hands the pointer on to the
// window. Mouse tracking brings moves without a button held, which lighting needs, and show() is
// called because a child added to a window already visible stays hidden otherwise.
TMyControl::TMyControl(TMainForm* form, const QRect& rect, const std::string& hint)
    : QWidget(form), m_form(form)
{
    setGeometry(rect);
    setToolTip(ToQString(hint));
    setMouseTracking(true);
    show();
}

void TMyControl::mouseMoveEvent(QMouseEvent* event)
{
    // The event counts from the control's corner and the form from its own, so the control's place
    // is added: a control at (100, 40) with the pointer at (5, 3) reports (105, 43).
    m_form->FormMouseMove(event->position().toPoint() + pos(), event->modifiers());
}

void TMyControl::mousePressEvent(QMouseEvent* event)
{
    m_form->FormMouseDown(event->position().toPoint() + pos(), event->button(), event->modifiers());
}

void TMyControl::mouseReleaseEvent(QMouseEvent* event)
{
    m_form->FormMouseUp(event->position().toPoint() + pos(), event->button());
}

bool TMainForm::IsTree2Blocked(const RSwthOne& s) const
{
    // With the second tree present and both trees hidden, the switch of "tree2" would show nothing.
    const auto& k = m_components;
    // A first tree that is missing counts as hidden. As soon as either tree is shown, nothing is
    // blocked.
    if (!k.Tree2 || (k.Tree1 && k.Tree1->Shown()) || k.Tree2->Shown()) return false;
    return AsciiSameText(s.goup, "tree2") || AsciiSameText(s.godown, "tree2");
}

bool TMainForm::OverShownClip(QPoint point) const
{
    // Off the first screen the clip is hidden: its rectangle holds that screen's own elements.
    const ICarClip* clip = m_components.CarClip.get();
    return m_curScreen == 0 && clip && clip->Shown() && clip->Contains(point);
}

// When the system takes over the move, m_dragOffset stays unset and mouseMoveEvent moves nothing.
// Otherwise it holds the pointer's distance from the window's corner, and its being set is what
// marks a drag.
void TMainForm::DragWindow()
{
    // Without a window manager to move it, the window follows the pointer itself.
    if (!windowHandle() || !windowHandle()->startSystemMove()) m_dragOffset = QCursor::pos() - pos();
}

// Compares each element with the Hover remembered for it and acts on a change alone, so moves
// within one element do not start its fade again. A point outside all elements puts the lit ones
// out.
void TMainForm::FormMouseMove(QPoint point, Qt::KeyboardModifiers)
{
    if (TransitionRunning() || OverShownClip(point)) return;
    const int screen = m_curScreen;
    if (m_desc.BtnList.size() <= static_cast<std::size_t>(screen)) m_desc.BtnList.resize(screen + 1);
    auto& buttons = m_desc.BtnList[screen];
    for (std::size_t i = 0; i < m_btnPics.size() && i < buttons.size(); ++i) {
        RBtnPic& pic = m_btnPics[i];
        const RBtn& b = buttons[i];
        if (Holds(b, point) && !pic.Hover) {
            Fade(pic.Effect.get(), pic.Up, pic.Mv, b.vx, b.vy);
            pic.Hover = true;
        } else if (!Holds(b, point) && pic.Hover) {
            Fade(pic.Effect.get(), pic.Mv, pic.Up, b.vx, b.vy);
            pic.Hover = false;
            // Leaving a button takes back its press: FormMouseUp runs a command for a pressed
            // button only, so a press can be cancelled by moving off before the release.
            pic.Pressed = false;
        }
    }
    if (m_desc.SwthOneList.size() > static_cast<std::size_t>(screen)) {
        auto& ones = m_desc.SwthOneList[screen];
        for (std::size_t i = 0; i < m_swthOnePics.size() && i < ones.size(); ++i) {
            RSwthOne& s = ones[i];
            RSwthPic& pic = m_swthOnePics[i];
            if (Holds(s, point) && !s.Hover) {
                if (IsTree2Blocked(s)) return;
                if (s.state) Fade(pic.Effect.get(), pic.Dn, pic.MvDn, s.vx, s.vy);
                else Fade(pic.Effect.get(), pic.Up, pic.MvUp, s.vx, s.vy);
                s.Hover = true;
            } else if (!Holds(s, point) && s.Hover) {
                if (s.state) Fade(pic.Effect.get(), pic.MvDn, pic.Dn, s.vx, s.vy);
                else Fade(pic.Effect.get(), pic.MvUp, pic.Up, s.vx, s.vy);
                s.Hover = false;
            }
        }
    }
    if (m_desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        auto& groups = m_desc.SwthGrpList[screen];
        for (std::size_t i = 0; i < m_swthGrpPics.size() && i < groups.size(); ++i) {
            RSwthGrp& s = groups[i];
            const RSwthPic& pic = m_swthGrpPics[i];
            if (Holds(s, point) && !s.Hover) {
                // Group switches change at once, without a fade, here and when they are pressed.
                CopyToFace(s.state ? pic.MvDn : pic.MvUp, s.vx, s.vy);
                s.Hover = true;
            } else if (!Holds(s, point) && s.Hover) {
                CopyToFace(s.state ? pic.Dn : pic.Up, s.vx, s.vy);
                s.Hover = false;
            }
        }
    }
}

// Tries the clip, the buttons, the single switches and the group switches in that order, and a
// press that hits none of them drags the window. A button is only marked as pressed here and runs
// its command on release; a switch changes its state and runs its command at once.
void TMainForm::FormMouseDown(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Done before the transition check, so popups close even when the press itself is ignored.
    if (m_components.Popups) m_components.Popups->HidePopups();
    if (TransitionRunning()) return;
    if (OverShownClip(point)) {
        ICarClip* clip = m_components.CarClip.get();
        clip->HandleClick(point);
        // The player needs a moment to report the state the click left it in.
        QThread::msleep(100);
        if (button == Qt::LeftButton && clip->PausedOrStopped()) DragWindow();
        return;
    }
    const int screen = m_curScreen;
    // Shift alone, with no other modifier, changes a switch's picture and state without running
    // its command. SimulatePress relies on this.
    const bool shift = modifiers == Qt::ShiftModifier;
    const auto& buttons = m_desc.Buttons(screen);
    for (std::size_t i = 0; i < m_btnPics.size() && i < buttons.size(); ++i) {
        if (!Holds(buttons[i], point) || m_btnPics[i].Pressed) continue;
        Fade(m_btnPics[i].Effect.get(), m_btnPics[i].Mv, m_btnPics[i].Dn, buttons[i].vx, buttons[i].vy);
        m_btnPics[i].Pressed = true;
        return;
    }
    if (m_desc.SwthOneList.size() > static_cast<std::size_t>(screen)) {
        auto& ones = m_desc.SwthOneList[screen];
        for (std::size_t i = 0; i < m_swthOnePics.size() && i < ones.size(); ++i) {
            RSwthOne& s = ones[i];
            if (!Holds(s, point)) continue;
            if (IsTree2Blocked(s)) return;
            RSwthPic& pic = m_swthOnePics[i];
            std::string command;
            // The command belongs to the change being made: a switch that is down runs goup, one
            // that is up runs godown. The fade joins two lit pictures, as the pointer is over the
            // switch.
            if (s.state) {
                Fade(pic.Effect.get(), pic.MvDn, pic.MvUp, s.vx, s.vy);
                command = s.goup;
            } else {
                Fade(pic.Effect.get(), pic.MvUp, pic.MvDn, s.vx, s.vy);
                command = s.godown;
            }
            // Turned before the command runs, so whatever the command looks at finds the new
            // state.
            s.state = !s.state;
            // Copied because the command may switch the screen and change the lists; for the same
            // reason s and pic are not touched after it.
            const std::string wav = s.wav;
            if (!shift) ExecCommand(command, wav, false, kKindSwitchOne, static_cast<int>(i));
            return;
        }
    }
    if (m_desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        auto& groups = m_desc.SwthGrpList[screen];
        for (std::size_t i = 0; i < m_swthGrpPics.size() && i < groups.size(); ++i) {
            RSwthGrp& s = groups[i];
            if (!Holds(s, point)) continue;
            // A group switch that is down can be released only by pressing another of its group.
            if (s.state) return;
            // With Shift the press may be a simulated one with no pointer over the switch, so the
            // unlit down picture is used.
            CopyToFace(shift ? m_swthGrpPics[i].Dn : m_swthGrpPics[i].MvDn, s.vx, s.vy);
            for (std::size_t j = 0; j < groups.size() && j < m_swthGrpPics.size(); ++j) {
                // Releases what else is down in the same group. With groups 1, 1, 2 and states
                // down, up, down, pressing the second releases the first and leaves the third.
                if (j == i || groups[j].group != s.group || !groups[j].state) continue;
                CopyToFace(m_swthGrpPics[j].Up, groups[j].vx, groups[j].vy);
                groups[j].state = false;
            }
            s.state = true;
            const std::string go = s.go;
            const std::string wav = s.wav;
            if (!shift) ExecCommand(go, wav, false, kKindSwitchGrp, static_cast<int>(i));
            return;
        }
    }
    DragWindow();
}

void TMainForm::FormMouseUp(QPoint point, Qt::MouseButton)
{
    if (TransitionRunning() || OverShownClip(point)) return;
    const int screen = m_curScreen;
    // Walk by index over what the screen had: a command may switch the screen under the loop.
    const TDynamicBtnArray buttons = m_desc.Buttons(screen);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (m_curScreen != screen || i >= m_btnPics.size()) return;
        const RBtn& b = buttons[i];
        if (!Holds(b, point)) continue;
        RBtnPic& pic = m_btnPics[i];
        if (!pic.Pressed) {
            Fade(pic.Effect.get(), pic.Dn, pic.Up, b.vx, b.vy);
            continue;
        }
        // Cleared before the command runs, since that may rebuild m_btnPics and leave pic
        // referring to an entry that is gone.
        pic.Pressed = false;
        // The clip stays frozen on its frame while the reading screen is on view.
        if (ICarClip* clip = m_components.CarClip.get(); b.go.starts_with("screen2") && clip && clip->Shown() && clip->Playing())
            clip->PauseWithSnapshot();
        // The pointer is still over the button, so it goes back to its lit picture. Commands that
        // start with "screen2" or "exit", or are exactly "1", get no such fade.
        if (!b.go.starts_with("screen2") && b.go != "1" && !b.go.starts_with("exit"))
            Fade(pic.Effect.get(), pic.Dn, pic.Mv, b.vx, b.vy);
        ExecCommand(b.go, b.wav, false, kKindButton, static_cast<int>(i));
        // After a change of screen the remaining buttons belong to the old one, and the same
        // pointer must not press anything on the new.
        if (m_curScreen != screen) return;
    }
    if (m_desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        auto& groups = m_desc.SwthGrpList[screen];
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (!Holds(groups[i], point)) continue;
            // Forgetting Hover makes FormMouseMove take the pointer as just arrived, so it draws
            // the lit picture for the switch's present state.
            groups[i].Hover = false;
            FormMouseMove(point, Qt::NoModifier);
        }
    }
}

// Puts a switch of the current screen into its other look by a press with Shift, so no command
// runs. A single switch turns over on each call, while a group switch that is down stays down.
// Other kinds and an index out of range do nothing.
void TMainForm::SimulatePress(TElementKind kind, int index)
{
    if (kind == kKindSwitchOne && index >= 0 && static_cast<std::size_t>(index) < m_desc.SwitchesOne(m_curScreen).size()) {
        const RSwthOne& s = m_desc.SwitchesOne(m_curScreen)[index];
        // One pixel inside the corner, because the edge does not count as a hit: vx 30 gives 31.
        FormMouseDown(QPoint(s.vx + 1, s.vy + 1), Qt::LeftButton, Qt::ShiftModifier);
    } else if (kind == kKindSwitchGrp && index >= 0 && static_cast<std::size_t>(index) < m_desc.SwitchesGrp(m_curScreen).size()) {
        const RSwthGrp& s = m_desc.SwitchesGrp(m_curScreen)[index];
        FormMouseDown(QPoint(s.vx + 1, s.vy + 1), Qt::LeftButton, Qt::ShiftModifier);
    }
}

void TMainForm::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        // With the window at 400 and the pointer at 500 the offset is 100; a pointer at 510 then
        // puts the window at 410.
        move(event->globalPosition().toPoint() - *m_dragOffset);
        return;
    }
    // A move without the left button ends the drag, even if its release never reached the window.
    m_dragOffset.reset();
    FormMouseMove(event->position().toPoint(), event->modifiers());
}

// The pointer that leaves the window leaves no element lit behind it; entering a control over an
// element is no leave, Qt sends it only when the pointer is out of the window altogether.
void TMainForm::leaveEvent(QEvent*)
{
    // The point (-1, -1) lies in no element placed at zero or beyond, so all that was lit goes
    // out.
    if (!m_dragOffset) FormMouseMove(QPoint(-1, -1), Qt::NoModifier);
}

void TMainForm::mousePressEvent(QMouseEvent* event)
{
    FormMouseDown(event->position().toPoint(), event->button(), event->modifiers());
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event)
{
    // The release that ends a drag is not a click and must not reach the elements.
    if (m_dragOffset) {
        m_dragOffset.reset();
        return;
    }
    FormMouseUp(event->position().toPoint(), event->button());
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // A key a child control passed on was seen already on its way down.
    if (event == m_previewedKey) return;
    FormKeyDown(event->key(), event->modifiers());
}

bool TMainForm::FieldKeepsKey(QObject* watched, const QKeyEvent& key) const
{
    // Controls other than a one-line field keep nothing back, so the window sees their keys first.
    if (!qobject_cast<QLineEdit*>(watched)) return false;
    // A letter typed into a text field is the field's: Shift+T in a folder name must not open the
    // thesaurus.
    if (!key.text().isEmpty() && key.text().at(0).isPrint() && !(key.modifiers() & Qt::ControlModifier)) return true;
    // So is Shift with a caret key, which selects text there rather than switching screens or
    // chapters.
    if ((key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ShiftModifier) return false;
    switch (key.key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// Gives the window a key before the focused control. A key the window does not claim is then sent
// to the control from here, with m_previewedKey set meanwhile: that keeps this branch from taking
// the same key again and keypressEvent from answering it twice.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !m_previewedKey && watched != this && watched->isWidgetType() &&
        watched == QApplication::focusWidget() && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool fieldKeeps = FieldKeepsKey(watched, *key);
        auto* field = qobject_cast<QLineEdit*>(watched);
        // The field is not null here, since FieldKeepsKey says yes to a QLineEdit only. The
        // argument true extends the selection, as Shift is held.
        if (fieldKeeps && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // A one-line field takes Up and Down as Left and Right, as the system's edit fields do.
            if (key->key() == Qt::Key_Up) field->cursorBackward(true);
            else field->cursorForward(true);
            return true;
        }
        if (!fieldKeeps && FormKeyDown(key->key(), key->modifiers())) return true;
        // The control and its parents get the key now, so that the window knows when the
        // delivery is over; should the key come back up to the window, it has seen it already.
        m_previewedKey = key;
        QCoreApplication::sendEvent(watched, event);
        m_previewedKey = nullptr;
        // The delivery is already over, so returning true stops Qt from giving the control the key
        // a second time.
        event->accept();
        return true;
    }
    return TFaceWindow::eventFilter(watched, event);
}

// True means that the key must not go on to the focused control. Most keys answered here still
// return false, so the control gets them as well.
bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_closing || TransitionRunning()) return false;
    // Other flags, such as the one for the numeric pad, are dropped; the exact comparisons below
    // would fail with them.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    auto& c = m_components;
    if (m_auxMode) {
        if (key == Qt::Key_Escape) close();
        return false;
    }
    if (key == Qt::Key_Escape) {
        // While a search is busy, Escape sets it idle and leaves the dialog open; with an idle
        // search it closes the dialog. Popups are hidden only when no dialog is on view.
        if (c.TextSearch && c.Dialog && c.Dialog->Visible()) {
            if (c.TextSearch->IsIdle()) c.Dialog->CloseDialog();
            else c.TextSearch->SetIdle(true);
        } else if (c.Dialog && c.Dialog->Visible()) {
            c.Dialog->CloseDialog();
        } else if (c.Popups) {
            c.Popups->HidePopups();
        }
        return false;
    }
    if (key == Qt::Key_F1) {
        if (c.Standard && m_curScreen == 0) c.Standard->ShowHelpTopic("Topic12");
        if (c.Standard && m_curScreen == 1) c.Standard->ShowHelpTopic("Topic13");
        return false;
    }
    // The keys below work on the page, so they need its frame and screen 1.
    if (!c.HtmlFrame || m_curScreen != 1) return false;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    if (shift && key == Qt::Key_T && c.Thesaurus) c.Thesaurus->OpenThesaurus({});
    else if ((shift || mods == (Qt::ShiftModifier | Qt::ControlModifier)) && key == Qt::Key_Z) {
        const char* word = shift ? "tree1" : "offtree";
        // A copy, as the press below runs the switch's command, which may change the list during
        // the loop. The press comes without Shift for that very reason: the command has to run.
        const TDynamicSwthOneArray ones = m_desc.SwitchesOne(m_curScreen);
        for (std::size_t i = 0; i < ones.size(); ++i)
            if (AsciiSameText(ones[i].goup, word) || AsciiSameText(ones[i].godown, word))
                FormMouseDown(QPoint(ones[i].vx + 1, ones[i].vy + 1), Qt::LeftButton, Qt::NoModifier);
    } else if (shift && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        ExecCommand(key == Qt::Key_Up ? "prevchapter" : "nextchapter", {}, true, kKindButton, 0);
        // Claimed, so that the focused control does not act on the same arrow.
        return true;
    } else if (shift && key == Qt::Key_Home) ExecCommand("1", {}, true, kKindButton, 0);
    else if (ctrl && key == Qt::Key_I && c.Favorites) c.Favorites->AddFavorite();
    else if (ctrl && key == Qt::Key_P) c.HtmlFrame->PrintPage();
    else if (ctrl && key == Qt::Key_F && c.Dialog) c.Dialog->ShowDialog(1, {});
    else if (ctrl && key == Qt::Key_A) c.HtmlFrame->SelectAll();
    return false;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends a drop only after the drag has been accepted, so one without URLs never reaches
    // dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    // Only the first file counts; its name goes on whole, however long.
    std::vector<std::string> files;
    const QList<QUrl> urls = event->mimeData()->urls();
    // An empty list or a URL that is no local file leaves files empty, and DropFiles is called all
    // the same.
    if (!urls.isEmpty() && urls.front().isLocalFile()) files.push_back(NativeToWin(urls.front().toLocalFile().toStdString()));
    event->acceptProposedAction();
    m_messages->DropFiles(files);
}
