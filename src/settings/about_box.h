#pragma once

// The about box: a borderless skinned window built from "About.cfs" of the interface bundle, with
// its background picture, its outline, picture buttons that cross-fade under the pointer and
// lines of text, some of them links. It fades in from the screen behind it; with animations on,
// its picture opens from the middle outward instead. Any button closes it.

#include "components/components.h"
#include "data/text.h"
#include "platform/face_window.h"
#include "screen/about_description.h"
#include "settings/skin_parts.h"

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class TEffBtnCar;
class TEffCar;
class TEffect;

// The settings the box follows, read when it needs them.
struct RAboutSettings {
    std::function<bool()> Wav;       // button sounds
    std::function<bool()> Animation; // the picture is revealed
    std::function<bool()> Hint;      // pop-up hints
};

// A button or a link of the box as it is shown: its record, its pictures, its state under the
// pointer and its control.
struct RAboutButton : RAboutBtn {
    RAboutButton() = default;
    // Defined where the effect's type is complete, as the clean-up of a failed build needs it.
    explicit RAboutButton(RAboutBtn read);

    QImage Normal;
    QImage HoverPicture;
    bool Hover = false;
    bool LinkHover = false;
    std::unique_ptr<QWidget> Control;
    std::unique_ptr<TEffBtnCar> Effect;

    bool Contains(QPoint point) const;
};

// What a link opens: a text with "@" is a mail address.
std::string AboutLinkTarget(const std::string& text);
// The part of a link's text that is drawn: up to a "?".
std::string AboutDrawnText(const std::string& text);

class TAboutBox : public TFaceWindow, public IAboutBox {
    Q_OBJECT
public:
    // Builds the box from the lines of "About.cfs"; pictures come from the bundle the start-up
    // opened. The parent only owns the box, which is a window of its own.
    TAboutBox(const TDynamicStringArray& lines, RAboutSettings settings, QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Shows the box and waits until it closes, as a modal window does. A box without its picture
    // would be an invisible window blocking the viewer: it is not shown.
    void ShowAbout() override;
    void CloseAbout() override;
    // Shows the box without waiting: the start of ShowAbout.
    bool OpenBox();

    void RenderFace(QImage& into) const override;

    const std::vector<RAboutButton>& Buttons() const { return m_buttons; }
    const QImage& Background() const { return m_background; }
    TEffCar& Fade() { return *m_fade; }
    TEffect& Reveal() { return *m_reveal; }
    // The fade or the reveal is on view: the pointer does nothing.
    bool Animating() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PointerMoved(QPoint point);
    void PointerPressed(QPoint point, QPoint globalPoint);
    void ComposeFace();
    void DrawTexts(const std::vector<RAboutText>& texts);
    void SetBoxCursor(Qt::CursorShape shape);

    RAboutSettings m_settings;
    QImage m_background;
    std::vector<RAboutButton> m_buttons;
    std::unique_ptr<TEffect> m_reveal;
    std::unique_ptr<TEffCar> m_fade;
    bool m_revealPending = false;
    QEventLoop* m_loop = nullptr;
    TWindowDrag m_drag;
};

// The maker of the main viewer's box: the bundle's "About.cfs", the settings of the options
// window (all on while there is none); null when the bundle lacks the file.
std::unique_ptr<IAboutBox> MakeAboutBox(IMainWindow& window);
