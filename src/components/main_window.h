#pragma once

// What the components beside the main window reach of it: the screen on view and its description,
// the panel that holds the page and the trees, the window's own pointer handling, presses made from
// code, the hints of its buttons and its small controls. The main window implements it; a component
// is built against it, so it can be built and tested without the window.

#include <QPoint>

#include <string>

class QImage;
class QSplitter;
class QWidget;
class TPathInputBox;
class TScreenDescription;
class TStatusLine;
class TTextMsg;
struct TComponents;

// What the issuing element of a command is.
enum TElementKind { kKindButton = 0, kKindSwitchOne = 1, kKindSwitchGrp = 2 };

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The window itself: the parent of what stands on it outside the panel.
    virtual QWidget* WindowWidget() = 0;
    // The index of the screen on view.
    virtual int ScreenOnView() const = 0;
    // The manual's title, which names its settings.
    virtual const std::string& Title() const = 0;
    virtual const TScreenDescription& Description() const = 0;
    // The process is a secondary viewer (started with arguments, or another main viewer runs).
    virtual bool IsAuxMode() const = 0;
    // The window is the thesaurus's, which its own process shows.
    virtual bool IsThesaurusWindow() const = 0;
    // Letter case counts in the text searches, as the window's case commands last set it.
    virtual bool MatchCase() const = 0;
    virtual TComponents& WindowComponents() = 0;
    // The back buffer of the window's face: the screen's background with its elements drawn in,
    // from which the face is repainted; nullptr where the window keeps none.
    virtual QImage* BackBuffer() = 0;

    // The panel of the reading screen and the splitter in it that holds the trees and the page;
    // nullptr while there is none.
    virtual QWidget* BackgroundPanel() = 0;
    virtual QSplitter* PanelSplitter() = 0;

    // The window's pointer handling, in window coordinates; (-1, -1) leaves no element lit.
    virtual void PassPointerMove(QPoint point) = 0;
    // A press made from code: a switch of the screen on view takes its other picture and state
    // without issuing its command.
    virtual void PressFromCode(TElementKind kind, int index) = 0;
    // The one entry for command words (a click sound, silent or not, from the kind and index of
    // the element that issues it).
    virtual void ExecCommand(const std::string& command, const std::string& sound, bool silent, TElementKind kind,
                             int index) = 0;
    // The hint of a button of the screen on view, in its description and on the window.
    virtual void SetButtonHint(int index, const std::string& hint) = 0;

    // The small controls, each nullptr while the description has none.
    virtual TTextMsg* TextElements() = 0;
    virtual TStatusLine* StatusLineControl() = 0;
    // A message on the status line, for the components that know the window by this face alone;
    // nothing where the window has no status line.
    virtual void ShowStatus(const std::string& message) = 0;
    virtual TPathInputBox* PathInputBox() = 0;
};
