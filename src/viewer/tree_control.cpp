/*
 * Keeps a tree widget whose entries can be walked by position in depth-first order, and turns Qt's
 * selection and mouse events into plain callbacks. The order lives in a cached list: a change of
 * rows marks it stale and Flat rebuilds it on demand for the lookups by index and by neighbour. A
 * selection change, whether from the mouse or from SetSelected, arrives at SelectionChanged, which
 * refolds the branches before it raises the callbacks. A second scroll bar on the left mirrors the
 * hidden built-in one.
 */
#include "viewer/tree_control.h"

#include "data/qt_text.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <set>

namespace {

const QColor kSelectColor(136, 132, 125);

} // namespace

TElTreeItem::TElTreeItem(TElTree* owner, const std::string& text) : QTreeWidgetItem(UserType), m_owner(owner)
{
    setText(0, ToQString(text));
}

std::string TElTreeItem::Text() const { return FromQString(text(0)); }

int TElTreeItem::Level() const
{
    int level = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent()) ++level;
    return level;
}

// The cast relies on the tree holding nothing but TElTreeItem entries; a plain QTreeWidgetItem
// added through the base class would break it.
TElTreeItem* TElTreeItem::Parent() const { return static_cast<TElTreeItem*>(parent()); }

int TElTreeItem::AbsoluteIndex() const
{
    // Called for its side effect: a rebuild renumbers the entries, so m_absoluteIndex must not be
    // read before it.
    m_owner->Flat();
    return m_absoluteIndex;
}

// In a tree of 5 entries the last has index 4 and asks for 5, which Item answers with nullptr.
TElTreeItem* TElTreeItem::GetNext() const { return m_owner->Item(AbsoluteIndex() + 1); }

TElTreeItem* TElTreeItem::GetPrev() const { return m_owner->Item(AbsoluteIndex() - 1); }

bool TElTreeItem::Selected() const { return isSelected(); }

void TElTreeItem::SetSelected(bool selected)
{
    if (!selected) {
        setSelected(false);
        return;
    }
    // An entry can be current without being selected, for instance after SetSelected(false), which
    // leaves the focus in place; then only the selection has to be set.
    if (m_owner->currentItem() != this) m_owner->setCurrentItem(this);
    else setSelected(true);
}

void TElTreeItem::MakeVisible()
{
    for (QTreeWidgetItem* p = parent(); p; p = p->parent()) p->setExpanded(true);
    m_owner->scrollToItem(this);
}

TElTree::TElTree(QWidget* parent) : QTreeWidget(parent), m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(30);
    // Without tracking, moves are reported only while a button is held, and OnMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setStyleSheet(QStringLiteral("QTreeView { show-decoration-selected: 1; }"
                                 "QTreeView::branch { background: transparent; border-image: none; image: none; }"));
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, kSelectColor);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);

    // The scroll bar sits on the side away from the page; the built-in one still keeps the range.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = verticalScrollBar();
    m_scrollBar->hide();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { PlaceScrollBar(); });
    // The two bars drive each other without looping, because setValue sends no signal when the
    // value stays the same.
    connect(inner, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { m_flatValid = false; });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        m_flatValid = false;
        // The removed rows may have held this entry, and ExpandForSelection walks up from the
        // pointer, so it must not be left dangling.
        m_lastSelected = nullptr;
    });
}

TElTree::~TElTree()
{
    // Taking the entries down must not reach the handlers of a half-destroyed owner.
    blockSignals(true);
    OnItemSelectedChange = nullptr;
    OnAfterSelectionChange = nullptr;
    OnClick = nullptr;
    OnMouseMove = nullptr;
    OnMouseDown = nullptr;
}

const std::vector<TElTreeItem*>& TElTree::Flat() const
{
    if (m_flatValid) return m_flat;
    m_flat.clear();
    // Iterative, so a deeply nested file cannot exhaust the stack.
    std::vector<QTreeWidgetItem*> stack;
    // Pushed in reverse so that the first entry is popped first. With top-level A (children A1,
    // A2) and B, the pops give A 0, A1 1, A2 2 and B 3, each index matching the entry's slot in
    // m_flat.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back(topLevelItem(i));
    while (!stack.empty()) {
        auto* item = static_cast<TElTreeItem*>(stack.back());
        stack.pop_back();
        item->m_absoluteIndex = static_cast<int>(m_flat.size());
        m_flat.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
    m_flatValid = true;
    return m_flat;
}

int TElTree::Count() const { return static_cast<int>(Flat().size()); }

TElTreeItem* TElTree::Item(int absoluteIndex) const
{
    const auto& flat = Flat();
    if (absoluteIndex < 0 || static_cast<std::size_t>(absoluteIndex) >= flat.size()) return nullptr;
    return flat[absoluteIndex];
}

TElTreeItem* TElTree::GetFirstNode() const { return Item(0); }

TElTreeItem* TElTree::AddChild(TElTreeItem* parent, const std::string& text)
{
    // The parent entry or the tree takes ownership of the item; callers get a pointer they don't
    // own.
    auto* item = new TElTreeItem(this, text);
    if (parent) parent->addChild(item);
    else addTopLevelItem(item);
    m_flatValid = false;
    return item;
}

TElTreeItem* TElTree::Selected() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : static_cast<TElTreeItem*>(items.first());
}

TElTreeItem* TElTree::ItemFocused() const { return static_cast<TElTreeItem*>(currentItem()); }

bool TElTree::CanFocus() const { return isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus; }

void TElTree::SelectionChanged()
{
    TElTreeItem* selected = Selected();
    if (!selected || selected == m_lastSelected) {
        // Losing the selection raises nothing but resets this to nullptr, so choosing the same
        // entry again later counts as a change.
        m_lastSelected = selected;
        return;
    }
    // Must run before m_lastSelected is replaced, since the folding starts from the old entry.
    ExpandForSelection(selected);
    // Stored before the callbacks run, so a handler that selects another entry is compared with
    // this one.
    m_lastSelected = selected;
    if (OnItemSelectedChange) OnItemSelectedChange(selected);
    if (OnAfterSelectionChange) OnAfterSelectionChange();
}

void TElTree::ExpandForSelection(TElTreeItem* selected)
{
    // Entries expand as they are chosen; the branch left behind folds up again.
    std::set<QTreeWidgetItem*> path;
    // Shared ancestors stay open: going from A1 to A2 under A, the path is A2 and A, so only A1
    // folds.
    for (QTreeWidgetItem* p = selected; p; p = p->parent()) path.insert(p);
    for (QTreeWidgetItem* p = m_lastSelected; p; p = p->parent())
        if (!path.count(p)) p->setExpanded(false);
    for (QTreeWidgetItem* p = selected; p; p = p->parent()) p->setExpanded(true);
}

void TElTree::PlaceScrollBar()
{
    // The range is the built-in bar's: a range never changed from its start sends no signal.
    const QScrollBar* inner = verticalScrollBar();
    // The range goes before the value, because setValue clamps to the range in force.
    m_scrollBar->setRange(inner->minimum(), inner->maximum());
    m_scrollBar->setPageStep(inner->pageStep());
    m_scrollBar->setSingleStep(inner->singleStep());
    m_scrollBar->setValue(inner->value());
    const bool needed = inner->maximum() > inner->minimum();
    const int width = needed ? m_scrollBar->sizeHint().width() : 0;
    // The left margin reserves exactly the strip the bar covers; it drops to 0 when everything
    // fits.
    setViewportMargins(width, 0, 0, 0);
    if (needed) {
        const QRect area = contentsRect();
        m_scrollBar->setGeometry(area.left(), area.top(), width, area.height());
        m_scrollBar->show();
    } else {
        m_scrollBar->hide();
    }
}

void TElTree::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Needed even when the range is unchanged, since the bar's height follows the widget's.
    PlaceScrollBar();
}

void TElTree::mousePressEvent(QMouseEvent* event)
{
    // Raised before the base class handles the press, so the handler runs ahead of any selection
    // change the press causes.
    if (OnMouseDown) OnMouseDown(event->button(), event->position().toPoint());
    m_pressedOnViewport = true;
    QTreeWidget::mousePressEvent(event);
}

void TElTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // A press that is dragged off the viewport before the release is no click.
    const bool click = m_pressedOnViewport && viewport()->rect().contains(event->position().toPoint());
    m_pressedOnViewport = false;
    if (click && OnClick) OnClick();
}

void TElTree::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) OnMouseMove(event->position().toPoint());
    QTreeWidget::mouseMoveEvent(event);
}
