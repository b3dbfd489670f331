// The pointer and the keys over the skinned dialog: buttons lit and pressed, the switches of a
// group, the drag by a free spot, and Esc handed to the main window even from a busy field.

#include "search/cool_dialog.h"

#include "components/main_window.h"
#include "media/btn_fade.h"
#include "media/window_fade.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

// The edges themselves count as outside: with Left 10 and Right 50 the columns 11 to 49 hit, so
// two buttons sharing an edge never both claim a point.
bool RDialogButtonPic::Contains(QPoint point) const
{
    return point.x() > Left && point.x() < Right && point.y() > Top && point.y() < Bottom;
}

namespace {
bool SwitchContains(const RSwthGrp& s, QPoint point)
{
    return point.x() > s.vx && point.x() < s.Right && point.y() > s.vy && point.y() < s.Bottom;
}
} // namespace

// Compares the pointer with the Hover flag of each element and starts a fade only when the two
// differ, so repeated moves inside one button start nothing new. The flags have to change together
// with the fades, as they are the only memory of what is lit.
void TCoolDialog::FormMouseMove(QPoint point)
{
    // While the dialog itself fades, no element changes its look or its flags.
    if (m_fade->Running() || !isVisible()) return;
    for (RDialogButtonPic& pic : m_buttons) {
        const bool inside = pic.Contains(point);
        if (inside && !pic.Hover) {
            StartFade(*pic.Effect, pic.Pictures[0], pic.Pictures[1], QPoint(pic.Left, pic.Top));
            pic.Hover = true;
        } else if (!inside && pic.Hover) {
            // OnView is asked before the flags are cleared, so a button left while held down fades
            // from its pressed picture. Clearing Pressed also cancels the click: a release after
            // coming back runs no command.
            StartFade(*pic.Effect, pic.OnView(), pic.Pictures[0], QPoint(pic.Left, pic.Top));
            pic.Hover = false;
            pic.Pressed = false;
        }
    }
    TDynamicSwthGrpArray* switches = CurrentSwitches();
    if (!switches) return;
    // Record i and picture set i belong to the same switch; both bounds are tested because they
    // live in separate containers.
    for (std::size_t i = 0; i < switches->size() && i < m_switches.size(); ++i) {
        RSwthGrp& s = (*switches)[i];
        RDialogSwitchPic& pic = m_switches[i];
        const bool inside = SwitchContains(s, point);
        // A switch that is on moves between kStateDn and kStateMvDn, one that is off between
        // kStateUp and kStateMvUp, so hovering never shows the wrong state.
        const QImage& rest = pic.Pictures[s.state ? kStateDn : kStateUp];
        const QImage& lit = pic.Pictures[s.state ? kStateMvDn : kStateMvUp];
        if (inside && !s.Hover) {
            StartFade(*pic.Effect, rest, lit, QPoint(s.vx, s.vy));
            s.Hover = true;
        } else if (!inside && s.Hover) {
            StartFade(*pic.Effect, lit, rest, QPoint(s.vx, s.vy));
            s.Hover = false;
        }
    }
}

void TCoolDialog::FormMouseDown(QPoint point, QPoint globalPoint)
{
    if (m_fade->Running()) return;
    for (RDialogButtonPic& pic : m_buttons) {
        if (!pic.Contains(point)) continue;
        if (!pic.Pressed) {
            StartFade(*pic.Effect, pic.OnView(), pic.Pictures[2], QPoint(pic.Left, pic.Top));
            pic.Pressed = true;
        }
        // A press on a button ends here even when it was already down, so it can't start a drag of
        // the window. The command waits for the release.
        return;
    }
    TDynamicSwthGrpArray* switches = CurrentSwitches();
    for (std::size_t i = 0; switches && i < switches->size() && i < m_switches.size(); ++i) {
        RSwthGrp& s = (*switches)[i];
        if (!SwitchContains(s, point)) continue;
        // Pressing a switch that is on changes nothing and runs no command: a group is left only
        // by choosing another of its switches.
        if (s.state) return;
        StartFade(*m_switches[i].Effect, m_switches[i].Pictures[s.Hover ? kStateMvUp : kStateUp],
                  m_switches[i].Pictures[kStateMvDn], QPoint(s.vx, s.vy));
        // Turns off the rest of the group. With switches 0 and 1 in one group and 0 on, a press on
        // 1 fades 0 from kStateDn to kStateUp and clears its state, while switches of other groups
        // stay as they are.
        for (std::size_t j = 0; j < switches->size() && j < m_switches.size(); ++j) {
            RSwthGrp& other = (*switches)[j];
            if (j == i || other.group != s.group || !other.state) continue;
            StartFade(*m_switches[j].Effect, m_switches[j].Pictures[kStateDn], m_switches[j].Pictures[kStateUp],
                      QPoint(other.vx, other.vy));
            other.state = false;
        }
        // The new state is stored before the command runs, so anything the command reads from the
        // switches is already the new choice.
        s.state = true;
        s.Hover = true;
        // Copies, because the command may close or rebuild the layout and take the record these
        // strings live in with it. Nothing of the layout is touched after the call.
        const std::string go = s.go;
        const std::string wav = s.wav;
        DialogCommand(go, wav);
        return;
    }
    // Reached only when the point lies on no button and no switch.
    m_drag.Start(*this, globalPoint);
}

void TCoolDialog::FormMouseUp(QPoint point)
{
    // Stopped first, since a command below can end this method early.
    m_drag.Stop();
    const unsigned generation = m_generation;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        RDialogButtonPic& pic = m_buttons[i];
        if (!pic.Contains(point)) continue;
        if (pic.Pressed) {
            pic.Pressed = false;
            StartFade(*pic.Effect, pic.Pictures[2], pic.Pictures[1], QPoint(pic.Left, pic.Top));
            const std::string go = pic.go;
            const std::string wav = pic.wav;
            // A command that was handled, or that opened or closed a layout, may have replaced
            // m_buttons; going on with the loop would then use freed elements.
            if (DialogCommand(go, wav) || generation != m_generation) return;
        } else {
            StartFade(*pic.Effect, pic.OnView(), pic.Pictures[0], QPoint(pic.Left, pic.Top));
            // Hover is dropped so that the FormMouseMove at the end sees the pointer as newly
            // arrived and lights the element again; the switches below get the same treatment.
            pic.Hover = false;
        }
    }
    TDynamicSwthGrpArray* switches = CurrentSwitches();
    if (!switches) return;
    for (RSwthGrp& s : *switches)
        if (SwitchContains(s, point)) s.Hover = false;
    FormMouseMove(point);
}

void TCoolDialog::HandEscapeToMainWindow()
{
    QWidget* main = m_window.WindowWidget();
    if (!main) return;
    // sendEvent delivers at once and doesn't take ownership, so the event can live on the stack.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(main, &escape);
}

void TCoolDialog::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Follow(*this, event->globalPosition().toPoint(), event->buttons());
    FormMouseMove(event->position().toPoint());
}

// The pointer that leaves the dialog leaves no button lit behind it.
void TCoolDialog::leaveEvent(QEvent*) { FormMouseMove(QPoint(-1, -1)); }

void TCoolDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) FormMouseDown(event->position().toPoint(), event->globalPosition().toPoint());
}

void TCoolDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) FormMouseUp(event->position().toPoint());
}

void TCoolDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) HandEscapeToMainWindow();
    else TFaceWindow::keyPressEvent(event);
}

bool TCoolDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Keys sent to the dialog itself are left to keyPressEvent, otherwise one Esc would be handed
    // on twice. isWidgetType has to come before the cast to QWidget.
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        HandEscapeToMainWindow();
        // True keeps the Esc from the field that had the focus.
        return true;
    }
    return TFaceWindow::eventFilter(watched, event);
}

void TCoolDialog::closeEvent(QCloseEvent* event)
{
    // The event is accepted even with no layout open, so the window goes either way.
    if (m_open) FormClose();
    event->accept();
}
