#pragma once

// The skinned popup menus of the main window: a background picture with a column of picture items,
// built per screen from the screen description. The history lists and the favourites are filled by
// the program, the others by the description; a click on an item runs the item's command.

#include "components/components.h"
#include "screen/screen_description.h"

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IMainWindow;
class TControlPopupWindow;
class TReadBin;
class QVariantAnimation;

// Hands a command word to the window's dispatcher.
using TCommandRunner = std::function<void(const std::string& command)>;

// Picture states of an item.
enum TItemState { kItemUp = 0, kItemMove = 1, kItemDown = 2 };

// One item of a popup: its three pictures with the caption drawn in, its command and its place.
class TItemsBtn {
public:
    void LoadItemPictures(const TReadBin& bundle);
    // Draws the caption on the three pictures, shortened with "..." when it is too wide (the whole
    // text then becomes the tool-tip).
    void SetItemCaption(const std::string& text, const TReadBin& bundle);
    // In the column; the controller lays the popup out again when this changes.
    bool Shown = false;
    std::string Command;
    bool UnderPointer = false;
    bool Pressed = false;
    QImage Pictures[3];
    std::string PictureNames[3];
    std::string FontNames[2];
    int Sizes[2] = {0, 0};
    std::string Styles[2];
    int Colors[2] = {0, 0};
    bool Placed = false;
    QRect Rect;
    std::string Caption;
    std::string ToolTip;
};

// One popup window. It never takes the activation or the focus: the page and the window keep the
// keyboard while it is open.
class TPopupWindow : public QWidget {
public:
    TPopupWindow(TControlPopupWindow& controller, const RPopupData& data);

    void ShowAt(QPoint screenPoint);
    void Hide();
    void LayoutItems();
    void RemoveItem(int index);
    void ItemClick(const std::string& command, int index);

    int Number() const { return m_data.type; }
    const RPopupData& Data() const { return m_data; }
    std::vector<std::unique_ptr<TItemsBtn>>& Items() { return m_items; }
    const std::vector<std::unique_ptr<TItemsBtn>>& Items() const { return m_items; }
    bool HasShownItem() const;
    bool DeletingMode() const { return m_deleting; }
    void SetDeletingMode(bool deleting) { m_deleting = deleting; }
    bool HasOutline() const { return m_hasOutline; }
    const QImage& BackgroundPicture() const { return m_background; }
    void SetBackgroundPicture(const QImage& picture);
    // Whether the last showing slid the window in.
    bool Slid() const { return m_slid; }
    // The item's picture names and fonts as the description gives them for its index.
    void DescribeItem(TItemsBtn& item, int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Slide(bool downwards);

    TControlPopupWindow& m_controller;
    std::int64_t m_lastShown = -1; // milliseconds, -1 before the first showing
    RPopupData m_data;
    bool m_hasOutline = false;
    QPolygon m_outline;
    QImage m_picture; // as read: every layout stretches it afresh
    QImage m_background;
    std::vector<std::unique_ptr<TItemsBtn>> m_items;
    bool m_deleting = false;
    bool m_slid = false;
    QVariantAnimation* m_slide = nullptr;
};

// The popups of the screen on view, rebuilt at every screen switch.
class TControlPopupWindow : public IPopupController {
public:
    TControlPopupWindow(IMainWindow& window, TCommandRunner runCommand);
    ~TControlPopupWindow() override;

    void ScreenChanged() override;
    void ShowPopup(int number, QPoint screenPoint) override;
    void HidePopups() override;
    void SetItemCount(int number, int count) override;
    void AddItem(int number, const std::string& caption, const std::string& command) override;
    void SetItem(int number, int index, const std::string& caption, const std::string& command) override;
    void SetItemShown(int number, int index, bool shown) override;

    // The first popup of the screen on view with that number; nullptr when there is none.
    TPopupWindow* Popup(int number) const;
    const std::vector<TPopupWindow*>& Popups() const { return m_popups; }

    // What an item click does once its popup is closed; it touches no popup.
    void RunItemCommand(const std::string& command);

    IMainWindow& Window() const { return m_window; }
    const TReadBin& Bundle() const;

    // The clock of the slide-in's pause and whether the desktop animates menus (tests set both).
    static std::function<std::int64_t()> SetClock(std::function<std::int64_t()> clock);
    static std::int64_t Now();
    static std::function<bool()> SetAnimationOffered(std::function<bool()> offered);
    static bool AnimationOffered();

private:
    void FreePopups(bool now);

    IMainWindow& m_window;
    TCommandRunner m_runCommand;
    std::vector<TPopupWindow*> m_popups;
    mutable std::unique_ptr<TReadBin> m_ownBundle;
};

// Whether a showing slides in: only on the reading screen, not again within 250 ms of the last
// showing's end, and only where the desktop animates menus.
bool WantsSlide(int screen, std::int64_t lastShown, std::int64_t now, bool offered);

// The text fitted into a width by dropping characters from its end and adding "..."; "..." alone
// once nothing of the text is left, fitting or not.
QString ShortenToWidth(const QString& text, int width, const std::function<int(const QString&)>& measure);

// The component factory: the popups, when the screen description defines any; runCommand reaches
// the window's dispatcher.
void BuildPopups(IMainWindow& window, TComponents& components, TCommandRunner runCommand);
