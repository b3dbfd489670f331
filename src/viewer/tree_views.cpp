#include "viewer/tree_views.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "data/tree_line.h"
#include "platform/html/html_markup.h"
#include "screen/screen_description.h"

#include <QSplitter>

#include <algorithm>
#include <memory>

namespace {

// Where the tree stands before the splitter first lays it out: the creation bounds 198 x 511
// less the panel's left and top.
constexpr int kTreeWidth = 165;
constexpr int kTreeHeight = 421;
constexpr int kReadingScreen = 1;
// The area a page goes to when no viewer is on view to take it.
constexpr int kHiddenViewerArea = 20;

// The page viewer's rectangle before the first "offtree" hid a tree, shared by both trees; a
// right edge of 0 means none is saved yet.
struct RSavedRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
RSavedRect SavedViewerRect;

bool HasFolderPart(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

std::string CutAtHash(const std::string& page) { return page.substr(0, page.find('#')); }

// The tree files name pages relative to ExeDir while the viewer names them in full: a page
// matches a full path when it is written so or when it names the same file below ExeDir.
bool SamePage(const std::string& entryPage, const std::string& fullPath)
{
    const std::string page = TrimBlanks(entryPage);
    const std::string key = TrimBlanks(fullPath);
    if (LocaleLower(page) == LocaleLower(key)) return true;
    return !page.empty() && LocaleSameText(ExpandWinPath({}, page), key);
}

std::string PageOf(const TElTreeItem* item) { return item && item->Data() ? *item->Data() : std::string(); }

IHtmlFrame* FrameOf(IMainWindow& window) { return window.WindowComponents().HtmlFrame.get(); }

void HidePopupsOf(IMainWindow& window)
{
    if (IPopupController* popups = window.WindowComponents().Popups.get()) popups->HidePopups();
}

// The bundle reader of the start-up when there is one, else one of our own over ExeDir's bundle.
const TReadBin& Bundle(std::unique_ptr<TReadBin>& own)
{
    if (ReadBin) return *ReadBin;
    own = std::make_unique<TReadBin>();
    try {
        own->Open(ExeDir + "Mev.dhl");
    } catch (const std::exception&) {
        // A damaged index keeps the members read before the damage.
    }
    return *own;
}

// The next (or previous) entry whose page is not blank and differs from the entry's own page.
TElTreeItem* NeighbourChapter(const TElTreeItem* from, bool forward)
{
    const std::string page = PageOf(from);
    for (TElTreeItem* e = forward ? from->GetNext() : from->GetPrev(); e; e = forward ? e->GetNext() : e->GetPrev()) {
        const std::string other = PageOf(e);
        if (!TrimBlanks(other).empty() && other != page) return e;
    }
    return nullptr;
}

std::string ChapterHint(const TElTreeItem* entry, const std::string& none)
{
    if (!entry) return none;
    const TElTreeItem* parent = entry->Parent();
    return (parent ? parent->Text() + " : " : std::string()) + entry->Text();
}

} // namespace

TTreeViews::TTreeViews(IMainWindow& window, const std::string& member)
    : TElTree(nullptr), m_window(window), m_width(kTreeWidth)
{
    hide();
    setGeometry(0, 0, kTreeWidth, kTreeHeight);
    if (QSplitter* splitter = window.PanelSplitter()) {
        splitter->insertWidget(0, this);
        // The splitter folds hidden widgets to their minimum, so the width is the reader's drag.
        connect(splitter, &QSplitter::splitterMoved, this, [this] {
            if (!isHidden()) m_width = width();
        });
    } else {
        setParent(window.WindowWidget());
    }
    hide();

    OnItemSelectedChange = [this](TElTreeItem* item) { m_selectedPage = PageOf(item); };
    OnAfterSelectionChange = [this] {
        if (!m_quiet) OpenSelected(true);
    };
    OnClick = [this] { HidePopupsOf(m_window); };
    OnMouseMove = [this](QPoint) { m_window.PassPointerMove(QPoint(-1, -1)); };
    OnMouseDown = [this](Qt::MouseButton, QPoint) { HidePopupsOf(m_window); };

    std::unique_ptr<TReadBin> own;
    BinSize = Bundle(own).ReadToBuffer(member, BinBuffer);
    TDynamicStringArray lines;
    DecodeCfs(BinBuffer, BinSize, lines, false);
    Fill(lines);

    ScreenChanged();
    m_treeOff = false;
    m_unchosen = false;
}

TTreeViews::~TTreeViews() = default;

void TTreeViews::Fill(const TDynamicStringArray& lines)
{
    // Each entry refers to its page string, so the list must never move its strings.
    m_pages.reserve(lines.size());
    m_entries.reserve(lines.size());
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const auto [depth, page, caption] = ParseTreeLine(line);

        TElTreeItem* parent = nullptr;
        if (!m_entries.empty() && depth > 0) {
            TElTreeItem* last = m_entries.back();
            int level = last->Level();
            if (level < depth) {
                parent = last;
            } else if (level > depth) {
                // The nearest earlier entry of the level above is the last entry's ancestor there.
                parent = last;
                while (parent && level > depth - 1) {
                    parent = parent->Parent();
                    --level;
                }
            } else {
                parent = last->Parent();
            }
        }
        m_pages.push_back(page);
        TElTreeItem* item = AddChild(parent, caption);
        item->SetData(&m_pages.back());
        m_entries.push_back(item);
    }
}

void TTreeViews::PlaceSplitter()
{
    // The trees keep their widths and the page takes what is left, whichever tree changed.
    QSplitter* splitter = qobject_cast<QSplitter*>(parentWidget());
    if (!splitter) return;
    QList<int> sizes;
    int rest = splitter->width();
    int others = 0;
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget* w = splitter->widget(i);
        // A hidden widget keeps a size of its own: a size of 0 would leave it folded when shown.
        if (auto* tree = dynamic_cast<TTreeViews*>(w)) {
            sizes.append(tree->m_width);
            if (!tree->isHidden()) rest -= tree->m_width + splitter->handleWidth();
        } else {
            sizes.append(-1);
            ++others;
        }
    }
    for (int& size : sizes)
        if (size < 0) size = others ? std::max(1, rest / others) : 1;
    splitter->setSizes(sizes);
    splitter->refresh();
}

void TTreeViews::SetShown(bool shown)
{
    setVisible(shown);
    PlaceSplitter();
}

void TTreeViews::ScreenChanged()
{
    QWidget* panel = m_window.BackgroundPanel();
    const int screen = m_window.ScreenOnView();
    if (screen == kReadingScreen) {
        if (panel) panel->show();
        show();
        PlaceSplitter();
        m_unchosen = false;
    } else if (screen == 0) {
        if (panel) panel->hide();
        hide();
        PlaceSplitter();
        m_unchosen = true;
        m_treeOff = false;
    }
    if (!Shown() || PendingPage.empty()) return;

    // The pending page is kept, so it opens again each time the screen is entered.
    const std::string name = FileNameOf(PendingPage);
    for (TElTreeItem* entry : m_entries) {
        const std::string page = PageOf(entry);
        if (LocaleSameText(page, name) || SamePage(page, PendingPage)) {
            SelectQuietly(entry);
            entry->MakeVisible();
            OpenSelected();
            return;
        }
    }
    const std::size_t hash = PendingPage.find('#');
    if (hash == std::string::npos) return;
    const std::string document = PendingPage.substr(0, hash);
    const std::string documentName = FileNameOf(document);
    for (TElTreeItem* entry : m_entries) {
        const std::string page = PageOf(entry);
        if (LocaleSameText(page, documentName) || SamePage(page, document)) {
            FindText(entry->Text());
            return;
        }
    }
}

void TTreeViews::SetTreeOff(bool off)
{
    IHtmlFrame* frame = FrameOf(m_window);
    QWidget* viewer = frame ? frame->ActiveViewer() : nullptr;
    RSavedRect& saved = SavedViewerRect;
    if (!off) {
        if (!m_unchosen) {
            show();
            PlaceSplitter();
        }
        if (saved.Right != 0 && viewer) {
            viewer->setGeometry(QRect(QPoint(saved.Left, saved.Top), QPoint(saved.Right - 1, saved.Bottom - 1)));
            PlaceSplitter();
        }
    } else {
        // The dispatcher hides the viewer first, so the rectangle saved is the one beside the tree.
        hide();
        if (saved.Right == 0 && viewer) {
            const QRect r = viewer->geometry();
            saved = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        }
        if (viewer) viewer->setGeometry(x(), saved.Top, saved.Right - x(), saved.Bottom - saved.Top);
        PlaceSplitter();
        if (viewer) frame->ReloadPage();
    }
    m_treeOff = off;
}

void TTreeViews::SyncToPage(const std::string& page) { ::SyncToPage(m_window, page); }
void TTreeViews::UpdateChapterHints() { ::UpdateChapterHints(m_window); }
void TTreeViews::StepChapter(bool forward) { ::StepChapter(m_window, forward); }

bool TTreeViews::FindText(const std::string& text)
{
    const int count = static_cast<int>(m_entries.size());
    if (count == 0) return false;
    const TElTreeItem* focused = ItemFocused();
    const int start = focused ? focused->AbsoluteIndex() + 1 : 0;
    const std::string wanted = LocaleLower(text);
    for (int k = 0; k < count; ++k) {
        TElTreeItem* entry = m_entries[(start + k) % count];
        if (LocaleLower(entry->Text()).find(wanted) == std::string::npos) continue;
        SelectQuietly(entry);
        entry->MakeVisible();
        OpenSelected();
        return true;
    }
    return false;
}

void TTreeViews::OpenSelected(bool fromTree)
{
    IHtmlFrame* frame = FrameOf(m_window);
    const std::string current = frame ? frame->CurrentDocument() : std::string();
    std::string page = m_selectedPage;
    if (!LocaleSameText(FileNameOf(current), page)) {
        if (!HasFolderPart(page)) {
            page = ExeDir + page;
            m_selectedPage = page;
        }
        if (frame) {
            // The page goes with its anchor: the viewer lands on it once the page is laid out.
            const QWidget* viewer = frame->ActiveViewer();
            try {
                if (viewer && viewer->isVisible()) frame->OpenPage(page);
                else frame->ShowPage(kHiddenViewerArea, page);
            } catch (const std::exception&) {
                // A page that cannot be opened leaves the page on view.
            }
        }
    }
    if (fromTree && CanFocus())
        if (TElTreeItem* focused = ItemFocused()) focused->MakeVisible();
}

TTreeViews* TreeToUse(IMainWindow& window)
{
    TComponents& components = window.WindowComponents();
    auto* tree1 = dynamic_cast<TTreeViews*>(components.Tree1.get());
    auto* tree2 = dynamic_cast<TTreeViews*>(components.Tree2.get());
    if (tree1 && tree1->Shown()) return tree1;
    if (tree2 && tree2->Shown()) return tree2;
    return tree1 ? tree1 : tree2;
}

void SyncToPage(IMainWindow& window, const std::string& page)
{
    TTreeViews* tree = TreeToUse(window);
    if (!tree) return;
    const IHtmlFrame* frame = FrameOf(window);
    const std::string given = TrimBlanks(page);
    std::string key;
    if (!given.empty() && given != "fromhistory") key = CutAtHash(frame ? frame->ExpandLink(page) : page);
    else if (frame) key = CutAtHash(frame->ExpandLink(frame->CurrentDocument()));
    if (TrimBlanks(key).empty()) return;

    for (TElTreeItem* entry = tree->GetFirstNode(); entry; entry = entry->GetNext()) {
        if (!SamePage(PageOf(entry), key)) continue;
        // Only the selection moves: the page is on view already, or a link is bringing it.
        tree->SelectQuietly(entry);
        entry->MakeVisible();
        TElTreeItem* top = entry;
        while (top->Parent()) top = top->Parent();
        top->MakeVisible();
        if (page.empty()) tree->OpenSelected();
        return;
    }
}

void UpdateChapterHints(IMainWindow& window)
{
    TTreeViews* tree = TreeToUse(window);
    if (!tree) return;
    // Only the hints need an entry: opening its page would replace the page just shown.
    if (!tree->Selected())
        if (TElTreeItem* first = tree->GetFirstNode()) tree->SelectQuietly(first);
    const TElTreeItem* selected = tree->Selected();
    const TElTreeItem* prev = selected ? NeighbourChapter(selected, false) : nullptr;
    const TElTreeItem* next = selected ? NeighbourChapter(selected, true) : nullptr;

    const TDynamicBtnArray& buttons = window.Description().Buttons(window.ScreenOnView());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::string hint;
        if (AsciiSameText(buttons[i].go, "nextchapter")) hint = ChapterHint(next, "Последний раздел"_w);
        else if (AsciiSameText(buttons[i].go, "prevchapter")) hint = ChapterHint(prev, "Первый раздел"_w);
        else continue;
        window.SetButtonHint(static_cast<int>(i), hint);
    }
}

void TTreeViews::SelectQuietly(TElTreeItem* item)
{
    m_quiet = true;
    item->SetSelected(true);
    m_quiet = false;
}

void StepChapter(IMainWindow& window, bool forward)
{
    TTreeViews* tree = TreeToUse(window);
    if (!tree) return;
    if (const TElTreeItem* selected = tree->Selected()) {
        if (TElTreeItem* step = NeighbourChapter(selected, forward)) tree->SelectQuietly(step);
    } else if (TElTreeItem* first = tree->GetFirstNode()) {
        tree->SelectQuietly(first);
    }
    if (TElTreeItem* selected = tree->Selected()) selected->MakeVisible();
    tree->OpenSelected();
}

void BuildTreeViews(IMainWindow& window, TComponents& components)
{
    components.Tree1 = std::make_unique<TTreeViews>(window, "tree1.cfs");
    std::unique_ptr<TReadBin> own;
    if (Bundle(own).Exists("tree2.cfs")) components.Tree2 = std::make_unique<TTreeViews>(window, "tree2.cfs");
}
