#pragma once

// The skinned dialog: a borderless window drawn from the pictures of "Dialog.cfs", shown in one
// of its layouts (0 a message, 1 the search with its fields, its option switches, the progress
// bar and the list of pages found, 2 and 3 the printer messages). It is never modal: its buttons
// and switches hand command words to its own handler, which drives the text search or closes
// the dialog.

#include "components/components.h"
#include "data/text.h"
#include "platform/face_window.h"
#include "screen/dialog_layouts.h"
#include "screen/screen_description.h"
#include "settings/skin_parts.h"

#include <QImage>
#include <QListWidget>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>
#include <string>
#include <vector>


class TEffBtnCar;
class TEffCar;

// How far a message of that width widens a text area of that width: 0 when it fits.
int MessageWidening(int textWidth, int areaWidth);
// The background widened by extra pixels: the left half as it is, the right half moved right,
// the gap filled with the column at half the width.
QImage WidenPicture(const QImage& background, int extra);
// How far a button moves right when the layout is widened by extra.
int AlignShift(const std::string& align, int extra);

// The picture states of a switch, in the order of its pictures fn1 to fn4.
enum TSwitchState { kStateUp = 0, kStateMvUp = 1, kStateMvDn = 2, kStateDn = 3 };
// The state of a name ("up", "mvup", "mvdn", "dn"); -1 for another name.
int SwitchStateOf(const std::string& name);

// A button of the layout on view, as it is shown.
struct RDialogButtonPic {
    QImage Pictures[3]; // at rest, under the pointer, pressed
    bool Hover = false;
    bool Pressed = false;
    QPointer<TSkinControl> Control;
    std::unique_ptr<TEffBtnCar> Effect;
    // Moved by the widening; right and bottom are outside.
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    std::string go;
    std::string wav;

    bool Contains(QPoint point) const;
    const QImage& OnView() const { return Pictures[Pressed ? 2 : Hover ? 1 : 0]; }
};

// A switch of the layout on view; its hover flag and state are in its record.
struct RDialogSwitchPic {
    QImage Pictures[4];
    QPointer<TSkinControl> Control;
    std::unique_ptr<TEffBtnCar> Effect;
};

class TCoolDialog : public TFaceWindow, public ISkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kSearchLayout = 1;
    static constexpr int kShortHeight = 115;
    static constexpr int kFadeSpeed = 4;
    inline static const QRect kResultListRect{11, 127, 377, 112};

    // Reads the layouts and the stored switch states; the dialog stays hidden. Its pictures come
    // from the bundle the start-up opened.
    TCoolDialog(IMainWindow& window, const TDynamicStringArray& lines);
    ~TCoolDialog() override;

    // Builds the layout and shows the dialog centred on the main window; a layout that was not
    // read, or whose background cannot be read, shows nothing.
    void ShowDialog(int layout, const std::string& text) override;
    void CloseDialog() override;
    bool Visible() const override { return isVisible(); }
    bool DialogCommand(const std::string& command, const std::string& sound) override;
    // Lists the titles at 11, 127 and gives the dialog its full height, or drops the list and
    // makes it 115 pixels high; a closed dialog lists nothing (its search layout lists the
    // results again when it opens).
    void ShowResults(const RFindResult& results) override;
    // The rows of the last search go at once: a click on one would be taken for a page of the
    // search that runs.
    void ClearResults() override;
    void SetFindHint(const std::string& hint) override;
    QWidget* DialogWidget() override { return this; }
    QImage* ComposedPicture() override { return m_composed.isNull() ? nullptr : &m_composed; }

    // Draws the caption of switch index of the layout on view onto the picture of a state.
    void DrawSwitchCaption(int index, const std::string& state);
    // A choice in the result list: opens the page and selects the word in it.
    void ResultClick(int row);

    void RenderFace(QImage& into) const override;

    const RDialogLayouts& Layouts() const { return m_layouts; }
    int CurrentLayout() const { return m_layout; }
    const std::vector<RDialogButtonPic>& ButtonPics() const { return m_buttons; }
    const std::vector<RDialogSwitchPic>& SwitchPics() const { return m_switches; }
    QListWidget* ResultList() const { return m_list.data(); }
    int FullHeight() const { return m_fullHeight; }
    // The widening of the layout on view.
    int Widening() const { return m_widening; }
    TEffCar& Fade() { return *m_fade; }
    // The registry key of the stored switch states.
    std::string RegistryKey() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormMouseMove(QPoint point);
    void FormMouseDown(QPoint point, QPoint globalPoint);
    void FormMouseUp(QPoint point);
    // Stops the search, frees what the layout on view built and stores the switches.
    void FormClose();
    void FreeElements();
    void FreeResultList();
    void StoreSwitches();
    void HandEscapeToMainWindow();

    TDynamicSwthGrpArray* CurrentSwitches();
    TSkinControl* MakeControl(const QRect& rect, const std::string& hint);
    void StartFade(TEffBtnCar& effect, const QImage& from, const QImage& to, QPoint at);
    void AttachFindFields(bool shown);
    // The face: the composed picture with the pictures of the elements on view, then the labels
    // drawn on the dialog.
    void ComposeFace();
    void SetHeight(int height);
    bool WavOn() const;
    bool HintsOn() const;

    IMainWindow& m_window;
    RDialogLayouts m_layouts;
    int m_layout = 0;
    // Set while a layout is built or on view; a close frees it once.
    bool m_open = false;
    // Changes with every showing and closing, so that a handler that let messages through knows
    // whether the layout it began with is still the one open.
    unsigned m_generation = 0;
    bool m_hints = true;
    QImage m_composed;
    int m_widening = 0;
    int m_fullHeight = 0;
    std::vector<RDialogButtonPic> m_buttons;
    std::vector<RDialogSwitchPic> m_switches;
    QPointer<QListWidget> m_list;
    std::unique_ptr<TEffCar> m_fade;
    TWindowDrag m_drag;
};

// The component factory of the start-up: the dialog of the main viewer, made hidden when the
// bundle holds "Dialog.cfs"; never in a secondary viewer.
void BuildCoolDialog(IMainWindow& window, TComponents& components);
