#pragma once

// The skinned main window of the viewer: the start-up, the screen on view with its buttons and
// switches, pointer and keys, the command dispatcher and the shutdown. The window is a picture:
// its face is the screen's background with the state pictures of its elements drawn over it.

#include "components/components.h"
#include "components/main_window.h"
#include "screen/screen_description.h"
#include "platform/face_window.h"
#include "app/instance_messages.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBuffer;
class QDragEnterEvent;
class QDropEvent;
class TStandardForm;
class QSplitter;
class TPathInputBox;
class TStatusLine;
class TTextMsg;
class QLabel;
class QKeyEvent;
class QMovie;
class QTimer;
class TEffBtnCar;
class TEffCar;
class TMainForm;
class TReadBin;
class TSingleInstance;
class TSuperTimer;

// A plain control over one button or switch of the screen on view: it carries the element's hint
// and hands its pointer events to the main window in window coordinates.
// The component factories that need the main window itself, beyond its interface: the standard
// form of the window, and the picture windows asked through its messages.
void BuildStandardWindow(IMainWindow& window, TComponents& components);
void BuildPictureWindows(IMainWindow& window, TComponents& components);

class TMyControl : public QWidget {
public:
    TMyControl(TMainForm* form, const QRect& rect, const std::string& hint);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TMainForm* m_form;
};

// The panel that holds the page viewer and the content trees beside each other, with its splitter.
class TPanelBkgrd : public QWidget {
public:
    explicit TPanelBkgrd(QWidget* parent);
    QSplitter* Splitter() const { return m_splitter; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* m_splitter;
};

// The pictures of one button of the screen on view, captions drawn in.
struct RBtnPic {
    QImage Up;
    QImage Mv;
    QImage Dn;
    bool Hover = false;
    bool Pressed = false;
    std::unique_ptr<TMyControl> Control;
    std::unique_ptr<TEffBtnCar> Effect;
};

// The pictures of one switch: up, hover over up, hover over down, down.
struct RSwthPic {
    QImage Up;
    QImage MvUp;
    QImage MvDn;
    QImage Dn;
    std::unique_ptr<TMyControl> Control;
    std::unique_ptr<TEffBtnCar> Effect;
};

// Why the start-up stopped: the program's exit status and, for a manual that cannot be read, the
// one line a launcher or a script finds on standard error. Status 0 with no line for an end that
// is normal (a second viewer of the same manual).
struct RStartFailure {
    int status = 0;
    std::string message;
};

class TMainForm : public TFaceWindow, public IMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The whole start-up of the main viewer; false when the program must end (StartFailure then
    // says how).
    bool StartUp();
    const RStartFailure& StartFailure() const { return m_startFailure; }
    // Shows the window, with its opening ellipse while windows open animated, and starts the
    // music; once per run.
    void StartMainWindow();

    // The one entry for command words.
    void ExecCommand(const std::string& command, const std::string& sound, bool silent, TElementKind kind, int index);

    // Pointer handling in window coordinates (the element controls forward here too).
    void FormMouseMove(QPoint point, Qt::KeyboardModifiers modifiers);
    void FormMouseDown(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void FormMouseUp(QPoint point, Qt::MouseButton button);
    // The window's keys, seen before those of its child controls; true when the key is consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // The pictures of the buttons of the screen on view, captions drawn in, and the button whose
    // command ends the program (-1 while none).
    const std::vector<RBtnPic>& ButtonPictures() const { return m_btnPics; }
    int ExitButton() const { return m_exitButton; }
    // The screen's background with its elements drawn in, from which the face is repainted.
    const QImage& Background() const { return m_background; }
    // The description to change in place, for a caller that gives the screens other commands or
    // states than the manual's (a test's own scenario).
    TScreenDescription& MutableDescription() { return m_desc; }
    // The window is a picture or help window, and of them the help window.
    bool IsHelpWindow() const { return m_helpMode; }

    // The number of screens the description defines.
    int ScreenCount() const;
    // Whether the closing effect runs (and the outlines it has set, for tests).
    bool Closing() const;
    const std::vector<QRect>& OutlineLog() const { return m_outlineLog; }
    // A press made from code: changes a switch's picture and state without issuing its command.
    void SimulatePress(TElementKind kind, int index);

    // The animated picture beside the buttons; null when the manual has none.
    const QMovie* Piston() const { return m_pistonMovie; }

    // The window's own transition effect; while it runs, pointer and keys are ignored.
    TEffCar* Transition() const { return m_transition.get(); }
    // The one-shot timer that resumes the car clip after a screen switch, once made.
    QTimer* ClipTimer() const { return m_clipTimer; }

    // What the page viewers and the trees reach of the window.
    QWidget* WindowWidget() override { return this; }
    int ScreenOnView() const override { return m_curScreen; }
    const std::string& Title() const override { return m_appTitle; }
    const TScreenDescription& Description() const override { return m_desc; }
    bool IsAuxMode() const override { return m_auxMode; }
    bool IsThesaurusWindow() const override { return m_thesaurusWindow; }
    // The window becomes the thesaurus's: its search tries the headword first, and pages it is
    // asked to open go to its own viewer.
    void MarkThesaurusWindow() { m_thesaurusWindow = true; }
    bool MatchCase() const override { return m_matchCase; }
    TComponents& WindowComponents() override { return m_components; }
    QImage* BackBuffer() override { return &m_background; }
    QWidget* BackgroundPanel() override;
    QSplitter* PanelSplitter() override;
    void PassPointerMove(QPoint point) override { FormMouseMove(point, Qt::NoModifier); }
    void PressFromCode(TElementKind kind, int index) override { SimulatePress(kind, index); }
    void SetButtonHint(int index, const std::string& hint) override;
    TTextMsg* TextElements() override { return m_textMsg.get(); }
    TStatusLine* StatusLineControl() override { return m_statusLine.get(); }
    void ShowStatus(const std::string& message) override;
    TPathInputBox* PathInputBox() override { return m_pathInput.get(); }

    // The other windows: the standard form, the picture, help and thesaurus windows, the
    // messages between the instances and files dropped on the window.
    // The start-up of a picture or help window, and of the thesaurus window; false when the
    // process must end (StartFailure then says how).
    bool StartAuxWindow(const std::vector<std::string>& arguments);
    bool BuildThesaurusWindow(const std::vector<std::string>& arguments);
    // The plain sizeable form with its tool bar, and back to the skin; the standard form is
    // taken once (a second call changes nothing).
    void StandardWindow();
    void SkinnedWindow();
    bool IsStandard() const;
    QWidget* ToolBar() const;
    // What the window does with the messages of the other processes and the files dropped on it.
    TWindowMessages& Messages() { return *m_messages; }

protected:
    // A warning with an OK button; tests replace it.
    virtual void ShowWarning(const std::string& text);
    // The exit button's sound, played to its end as the program ends; tests replace it.
    virtual void PlayExitSound(const std::string& path);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int m_curScreen = 0;
    int m_exitButton = -1;
    bool m_auxMode = false;
    bool m_helpMode = false;
    std::string m_appTitle;
    TScreenDescription m_desc;
    QImage m_background;
    std::vector<RBtnPic> m_btnPics;
    std::vector<RSwthPic> m_swthOnePics;
    std::vector<RSwthPic> m_swthGrpPics;
    TComponents m_components;
    // The small controls of the main window, each only when the description asks for it.
    std::unique_ptr<TStatusLine> m_statusLine;
    std::unique_ptr<TTextMsg> m_textMsg;
    std::unique_ptr<TPathInputBox> m_pathInput;
    TPanelBkgrd* m_panelBkgrd = nullptr;
    QTimer* m_clipTimer = nullptr;

    // The other windows and the messages between instances.
    void TakeAuxDescription(const std::string& page);
    void MakeSmallControls();
    std::unique_ptr<TStandardForm> m_standardForm;
    std::unique_ptr<TWindowMessages> m_messages;
    const QEvent* m_previewedKey = nullptr;
    // Each step of building a screen has its own trap, so a missing picture skips only itself.
    QImage ReadPicture(const std::string& member) const;
    void BuildScreen(int screen);
    void DrawUpPicturesIntoBackground();
    void ComposeFace();
    void CopyToFace(const QImage& picture, int x, int y);
    void Fade(TEffBtnCar* effect, const QImage& from, const QImage& to, int x, int y);
    void RestoreSwitchStates();
    void StoreSwitchStates();
    void IssueSwitchCommands(bool skip3d);
    void SwitchScreen(int screen, TElementKind kind, int index);
    void StartClosing();
    void ClosingTick();
    void EndProgram();
    bool IsTree2Blocked(const RSwthOne& s) const;
    void SetOutline(const QRegion& region);
    void ChooseTree(ITreeView* chosen, ITreeView* other);
    void SetTreesOff(bool off);
    QPoint ButtonCorner(int index, bool right) const;
    bool WavOn() const;
    bool TransitionRunning() const;
    bool BGSoundOn() const;
    void StartClipTimerIfNeeded(int screen);
    bool StopStart(int status, std::string message);
    QSize FirstScreenExtent() const;
    bool OverShownClip(QPoint point) const;
    void DragWindow();
    bool FieldKeepsKey(QObject* watched, const QKeyEvent& key) const;

    class TMainHost;
    std::unique_ptr<TMainHost> m_controlHost;
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TSuperTimer> m_effectTimer;
    std::unique_ptr<TEffCar> m_transition;
    std::vector<std::string> m_fonts;
    // The animated picture beside the buttons, read through the container.
    QByteArray m_pistonBytes;
    QBuffer* m_pistonBuffer = nullptr;
    QMovie* m_pistonMovie = nullptr;
    QLabel* m_piston = nullptr;
    std::vector<QRect> m_outlineLog;
    RStartFailure m_startFailure;
    bool m_shown = false;
    // Where the pointer took the window, when the window system does not move it for us.
    std::optional<QPoint> m_dragOffset;
    bool m_closing = false;
    bool m_ended = false;
    int m_closeA = 0;
    int m_closeB = 0;
    bool m_thesaurusWindow = false;
    bool m_matchCase = false;
};
