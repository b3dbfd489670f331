#pragma once

// The skinned main window of the viewer: the start-up, the screen on view with its buttons and
// switches, pointer and keys, the command dispatcher and the shutdown. The window is a picture:
// its face is the screen's background with the state pictures of its elements drawn over it.

#include "components/components.h"
#include "screen/screen_description.h"
#include "platform/face_window.h"
#include "platform/instance_bus.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBuffer;
class QSplitter;
class TPathInputBox;
class TStatusLine;
class TTextMsg;
class QLabel;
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

// What the issuing element of a command is.
enum TElementKind { kKindButton = 0, kKindSwitchOne = 1, kKindSwitchGrp = 2 };

class TMainForm : public TFaceWindow, public TBusReceiver {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The whole start-up of the main viewer; false when the program must end.
    bool StartUp();
    // Shows the window with its opening ellipse.
    void StartMainWindow();

    // The one entry for command words.
    void ExecCommand(const std::string& command, const std::string& sound, bool silent, int kind, int index);

    // Pointer handling in window coordinates (the element controls forward here too).
    void FormMouseMove(QPoint point, Qt::KeyboardModifiers modifiers);
    void FormMouseDown(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void FormMouseUp(QPoint point, Qt::MouseButton button);
    // The window's keys, seen before those of its child controls; true when the key is consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    int CurScreen = 0;
    int ExitButton = -1;
    bool AuxMode = false;
    std::string AppTitle;
    TScreenDescription Desc;
    QImage Background;
    std::vector<RBtnPic> BtnPics;
    std::vector<RSwthPic> SwthOnePics;
    std::vector<RSwthPic> SwthGrpPics;
    TComponents Components;
    // The small controls of the main window, each only when the description asks for it.
    std::unique_ptr<TStatusLine> StatusLine;
    std::unique_ptr<TTextMsg> TextMsg;
    std::unique_ptr<TPathInputBox> PathInput;
    TPanelBkgrd* PanelBkgrd = nullptr;

    // The number of screens the description defines.
    int ScreenCount() const;
    // Whether the closing effect runs (and the outlines it has set, for tests).
    bool Closing() const;
    const std::vector<QRect>& OutlineLog() const { return m_outlineLog; }
    // A press made from code: changes a switch's picture and state without issuing its command.
    void SimulatePress(int kind, int index);

    // The window's own transition effect; while it runs, pointer and keys are ignored.
    TEffCar* Transition() const { return m_transition.get(); }
    // The one-shot timer that resumes the car clip after a screen switch, once made.
    QTimer* ClipTimer = nullptr;

protected:
    // A warning with an OK button; tests replace it.
    virtual void ShowWarning(const std::string& text);
    // The exit button's sound, played to its end as the program ends; tests replace it.
    virtual void PlayExitSound(const std::string& path);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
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
    void SwitchScreen(int screen, int kind, int index);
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
    void StartClipTimerIfNeeded(int screen);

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
    // Where the pointer took the window, when the window system does not move it for us.
    std::optional<QPoint> m_dragOffset;
    bool m_closing = false;
    bool m_ended = false;
    int m_closeA = 0;
    int m_closeB = 0;
};
