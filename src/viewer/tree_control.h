#pragma once

// The tree control the content trees rest on: a tree widget whose entries carry a caption and a
// data reference, walked in the full depth-first order whether expanded or not, with the look
// of the manual's table of contents.

#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

class QScrollBar;
class TElTree;

// One entry of a TElTree: its caption, its data and its place in the tree.
class TElTreeItem : public QTreeWidgetItem {
public:
    std::string Text() const;
    const std::string* Data() const { return m_data; }
    void SetData(const std::string* data) { m_data = data; }
    // 0 for a top-level entry.
    int Level() const;
    TElTreeItem* Parent() const;
    // The neighbours in the full depth-first order, collapsed branches included; nullptr at the ends.
    TElTreeItem* GetNext() const;
    TElTreeItem* GetPrev() const;
    // The position in the full depth-first order.
    int AbsoluteIndex() const;
    bool Selected() const;
    // Selecting an entry from code also focuses it and raises the same events as the reader's click.
    void SetSelected(bool selected);
    // Expands the entry's ancestors and scrolls it into view.
    void MakeVisible();

private:
    friend class TElTree;
    TElTreeItem(TElTree* owner, const std::string& text);

    TElTree* m_owner;
    const std::string* m_data = nullptr;
    int m_absoluteIndex = -1;
};

// The tree control: one selected entry at a time, entries expanding as they are selected, no
// lines or expand buttons, the vertical scroll bar on the side away from the page.
class TElTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TElTree(QWidget* parent = nullptr);
    ~TElTree() override;

    // The entry collection.
    int Count() const;
    TElTreeItem* Item(int absoluteIndex) const;
    TElTreeItem* GetFirstNode() const;
    // Appends an entry as the last child of parent, or at the top level when parent is nullptr.
    TElTreeItem* AddChild(TElTreeItem* parent, const std::string& text);

    TElTreeItem* Selected() const;
    TElTreeItem* ItemFocused() const;
    // Whether the control can take the keyboard focus now.
    bool CanFocus() const;

    // The events. Selection changes are raised for an entry that becomes selected, whether the
    // reader or the code selected it; the pointer events get viewport coordinates.
    std::function<void(TElTreeItem* item)> OnItemSelectedChange;
    std::function<void()> OnAfterSelectionChange;
    std::function<void()> OnClick;
    std::function<void(QPoint point)> OnMouseMove;
    std::function<void(Qt::MouseButton button, QPoint point)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TElTreeItem;
    // The entries in full depth-first order, rebuilt only after the collection changed.
    const std::vector<TElTreeItem*>& Flat() const;
    void SelectionChanged();
    void ExpandForSelection(TElTreeItem* selected);
    void PlaceScrollBar();

    mutable std::vector<TElTreeItem*> m_flat;
    mutable bool m_flatValid = true;
    TElTreeItem* m_lastSelected = nullptr;
    QScrollBar* m_scrollBar;
    bool m_pressedOnViewport = false;
};
