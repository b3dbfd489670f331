/*
 * Shows one document at a time: finds and reads it, lays it out, and keeps the scroll position,
 * anchors, links, visited list and history in step with it. A load runs ResetPage, then ShowHtml,
 * which either builds a tree of child viewers in ShowFrameSet or passes the markup to LayOutMarkup
 * and on to Relayout. History is written around ShowDocument, not in it, so that moving through
 * the history adds no entries. Child viewers reach the visited list, the active frame and the link
 * handler through Top(). Reading operations such as FindText or VScrollPos ask Reader() first and
 * pass the call on when a frame should answer it.
 */
#include "platform/html/html_viewer.h"

#include "platform/html/frame_splitter.h"
#include "platform/html/html_markup.h"

#include "data/errors.h"
#include "data/pack_container.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// At 96 pixels and 72 points to the inch, 8 points give 10.67 and so 11 pixels; a size of 0 or
// less still gives 1.
int PointsToPixels(int points) { return std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))); }

} // namespace

THTMLViewer::THTMLViewer(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt reports pointer moves only while a button is down, and links could not
    // react to a pointer passing over them.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

THTMLViewer::~THTMLViewer() = default;

RPageLook THTMLViewer::Look() const
{
    RPageLook look;
    look.FontName = ToQString(m_fontName);
    look.PreFontName = ToQString(m_preFontName);
    look.FontPixels = PointsToPixels(m_fontSize);
    look.FontColor = m_fontColor;
    look.LinkColor = m_hotSpotColor;
    look.VisitedColor = m_visitedColor;
    look.OverLinkColor = m_overLinkColor;
    look.Background = m_background;
    look.NoLinkUnderline = m_noLinkUnderline;
    look.ViewImages = m_viewImages;
    look.TextZoom = m_textZoom;
    return look;
}

// An empty name falls back to Arial; the font name for preformatted text has no such fallback.
void THTMLViewer::SetDefFontName(const std::string& name) { m_fontName = name.empty() ? "Arial" : name; }

void THTMLViewer::SetDefBackground(const QColor& color)
{
    m_background = color;
    viewport()->update();
}

// The scroll position is saved first, because ResetPage sets the bars to 0, and the history entry
// is added last, because its title comes from the new page. When ShowDocument throws, no entry is
// added.
void THTMLViewer::LoadFromFile(const std::string& winPath)
{
    // "page.htm#anchor" opens the page at the anchor, unless a file is named so.
    std::string document = winPath;
    std::string anchor;
    // The search starts after the last separator, so a "#" in a folder name is no anchor: in
    // "a#b\page.htm#top" it starts at 4 and finds 12. Without a separator npos + 1 wraps to 0 and
    // the whole name is searched.
    const std::size_t hash = winPath.find('#', std::min(winPath.size(), winPath.find_last_of("\\/") + 1));
    if (hash != std::string::npos && hash > 0 && !PackFileExists(ExpandWinPath({}, winPath))) {
        document = winPath.substr(0, hash);
        anchor = winPath.substr(hash + 1);
    }
    SaveScrollPos();
    ShowDocument(document);
    // The entry gets m_currentFile, the expanded path without the anchor, so that it can be
    // compared with other full paths.
    AddHistoryEntry(m_currentFile);
    if (!anchor.empty()) ScrollToAnchor(anchor);
    NotifyHistoryChange();
}

// Adds no history entry; m_fromString tells SaveScrollPos and Reload that the page has no file
// behind it. The text does not go through DecodeText, so a character set declared in it is not
// looked at.
void THTMLViewer::LoadFromString(const std::string& html, const std::string& basePath)
{
    ResetPage();
    m_fromString = true;
    m_stringSource = html;
    m_currentFile = basePath;
    ShowHtml(ToQString(html), basePath);
}

std::string THTMLViewer::DocumentTitle() const { return m_page ? FromQString(m_page->Title()) : std::string(); }

void THTMLViewer::Reload()
{
    // A frame set is laid out afresh, its frames at their own documents' tops.
    const int pos = HasFrames() ? 0 : VScrollPos();
    if (m_fromString) {
        // Copies are passed because LoadFromString assigns to these same members while it holds
        // its arguments by reference.
        LoadFromString(std::string(m_stringSource), std::string(m_currentFile));
    } else {
        if (m_currentFile.empty()) return;
        ShowDocument(std::string(m_currentFile));
        // The file may have changed since it was first shown, and its title with it.
        m_history.SetTitle(DocumentTitle());
    }
    // Asked again, since the document just read may have become a frame set or ceased to be one.
    if (!HasFrames()) SetVScrollPos(pos);
}

// With "C:\Book\page.htm" on view, "pics\a.htm#x" gives "C:\Book\pics\a.htm", and a bare "#x"
// gives the current file itself.
std::string THTMLViewer::HTMLExpandFilename(const std::string& link) const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->HTMLExpandFilename(link);
    const std::string path = link.substr(0, link.find('#'));
    if (path.empty()) return m_currentFile;
    return ExpandWinPath(m_currentFile, path);
}

// The file is found and read before ResetPage, so an exception from either step leaves the page on
// view, and the path it came from, as they were.
void THTMLViewer::ShowDocument(const std::string& winPath)
{
    const std::string full = winPath.empty() ? std::string() : ExpandWinPath({}, winPath);
    if (full.empty() || !PackFileExists(full)) throw EFOpenError("Can't locate file: " + full);
    const std::string content = ReadPageFile(full);

    ResetPage();
    m_fromString = false;
    m_stringSource.clear();
    m_currentFile = full;
    const std::string ext = ExtensionOf(full);
    // The name and the path become part of markup, so they are escaped: "Q&A.txt" has to go in as
    // "Q&amp;A.txt".
    const QString title = ToQString(FileNameOf(full)).toHtmlEscaped();
    if (IsPictureExt(ext)) {
        ShowHtml(QStringLiteral("<html><head><title>%1</title></head><body><img src=\"%2\"></body></html>")
                     .arg(title, ToQString(full).toHtmlEscaped()),
                 full);
        return;
    }
    if (IsPlainTextExt(ext)) {
        // Both places are filled by one arg call, so a "%1" or "%2" inside the text stays as
        // written; chained calls would replace it.
        ShowHtml(QStringLiteral("<html><head><title>%1</title></head><body><pre>%2</pre></body></html>")
                     .arg(title, ToQString(content).toHtmlEscaped()),
                 full);
        return;
    }
    ShowHtml(DecodeText(content), full);
}

// Expects ResetPage to have run, as it neither clears old frames nor old pointer state. The look
// is taken here, when the layout is made, which is why changed settings show only on the next
// load.
void THTMLViewer::ShowHtml(const QString& html, const std::string& basePath)
{
    m_page = std::make_unique<TPageLayout>(ReadPageFileIfThere, Look());
    if (ShowFrameSet(html, basePath)) {
        m_loaded = true;
        viewport()->update();
        return;
    }
    // The bounded length keeps an unclosed tag from being scanned to the end of the page; only the
    // first base tag counts.
    static const QRegularExpression baseRe(QStringLiteral("<base\\b[^>]{0,2048}>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch base = baseRe.match(html);
    m_baseTarget = base.hasMatch() ? FromQString(AttributeOf(base.captured(0), QStringLiteral("target"))) : std::string();
    m_loaded = true;
    // The drop-down lists have to be swapped for placeholders before the layout reads the markup;
    // Relayout then sets the lists on the laid-out page through PlaceDropDowns.
    LayOutMarkup(m_dropDowns.Replace(html, viewport()), basePath);
    m_lastPictureSize = m_page->LastPictureSize();
    // A new layout knows nothing of visited links, so they are marked again after each load.
    CheckVisitedLinks();
}

void THTMLViewer::LayOutMarkup(const QString& markup, const std::string& basePath)
{
    m_page->SetSelectionColors(palette().color(QPalette::Active, QPalette::Highlight),
                               palette().color(QPalette::Active, QPalette::HighlightedText));
    m_page->SetHtml(markup, basePath);
    // No viewport has a width of -1, so Relayout cannot return early on an unchanged width.
    m_layoutWidth = -1;
    Relayout();
}

// Clears what belongs to the old page alone. The current file, the string source and the history
// stay, and the callers set them; m_loaded stays too, so a viewer that has shown something keeps
// counting as loaded.
void THTMLViewer::ResetPage()
{
    m_pendingAnchor.clear();
    m_baseTarget.clear();
    m_caret = 0;
    m_selectAnchor = -1;
    m_selecting = false;
    m_pressedHref.clear();
    m_focusLink = -1;
    m_dropDowns.Clear();
    ClearFrames();
    m_page.reset();
    m_layoutWidth = -1;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// Does nothing while the width is the one last laid out for, so it is cheap to call before any use
// of the scroll range, as SetVScrollPos does.
void THTMLViewer::Relayout()
{
    if (!m_page || HasFrames()) return;
    const int width = viewport()->width();
    if (width == m_layoutWidth) return;
    // Has to be set before ScrollToPendingAnchor below, which takes a negative width to mean that
    // there is no layout yet.
    m_layoutWidth = width;
    m_page->Layout(width, viewport()->height());
    // Comes before the anchor is scrolled to: a scroll bar cuts a value to its range, and the old
    // range may be too short for the new page.
    UpdateScrollBars();
    PlaceDropDowns();
    ScrollToPendingAnchor();
    viewport()->update();
}

// A page 1000 pixels high in a view of 400 gets the range 0 to 600 and a page step of 380, which
// keeps 20 pixels of the previous screen in sight. With frames shown the size is an invalid QSize
// of -1, so both ranges become 0 and the frames scroll for themselves.
void THTMLViewer::UpdateScrollBars()
{
    const QSize page = m_page && !HasFrames() ? m_page->Size() : QSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - 20));
}

// With the vertical bar at 300 the viewport point (10, 20) is the page point (10, 320). LinkRect
// and TextRect subtract the same offset to go the other way.
QPoint THTMLViewer::PagePoint(QPoint viewportPoint) const
{
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void THTMLViewer::ScrollToAnchor(const std::string& anchor)
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->ScrollToAnchor(anchor);
    if (anchor.empty()) return;
    m_pendingAnchor = ToQString(anchor);
    ScrollToPendingAnchor();
    // The owner puts the viewer in its area once the page is loaded, and the text wraps again:
    // the anchor is looked up again until the events of that have been handled.
    if (m_anchorQueued) return;
    // One queued call is enough: it reads m_pendingAnchor when it runs, so a newer anchor set in
    // the meantime is the one it scrolls to.
    m_anchorQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_anchorQueued = false;
        if (!isVisible()) return; // shown later: showEvent scrolls
        ScrollToPendingAnchor();
        // Dropped once used, or a later change of width would pull the reader back to the anchor.
        m_pendingAnchor.clear();
    });
}

// An anchor the page does not have leaves the position as it is.
void THTMLViewer::ScrollToPendingAnchor()
{
    if (m_pendingAnchor.isEmpty() || !m_page || m_layoutWidth < 0) return;
    if (const std::optional<int> top = m_page->AnchorTop(m_pendingAnchor)) verticalScrollBar()->setValue(*top);
}

void THTMLViewer::ScrollIntoView(const QRect& rect)
{
    // The view as a rectangle in page pixels, to match rect. A rect centred at 1000 in a view 400
    // high sets the vertical bar to 800; the horizontal bar moves only when rect sticks out at a
    // side.
    const QRect view(PagePoint(QPoint(0, 0)), viewport()->size());
    if (view.contains(rect)) return;
    // A hit off the screen comes to the middle of the view.
    verticalScrollBar()->setValue(rect.center().y() - viewport()->height() / 2);
    if (rect.left() < view.left() || rect.right() > view.right())
        horizontalScrollBar()->setValue(rect.center().x() - viewport()->width() / 2);
}

void THTMLViewer::AddVisitedLink(const std::string& winPath)
{
    // The frames of a frame set share the top viewer's list.
    if (m_parentViewer) {
        Top()->AddVisitedLink(winPath);
        return;
    }
    const auto same = [&](const std::string& p) { return LocaleSameText(p, winPath); };
    // The old entry goes before the new one is put in front, so a path stands in the list once:
    // adding B to A, B, C gives B, A, C. The oldest falls off beyond kVisitedMaxCount.
    m_visited.erase(std::remove_if(m_visited.begin(), m_visited.end(), same), m_visited.end());
    m_visited.insert(m_visited.begin(), winPath);
    if (m_visited.size() > static_cast<std::size_t>(kVisitedMaxCount)) m_visited.resize(kVisitedMaxCount);
}

// The list is the top viewer's even when called on a frame. A viewer with frames has no links of
// its own to mark and only passes the call down.
void THTMLViewer::CheckVisitedLinks()
{
    const std::vector<std::string>& visited = Top()->m_visited;
    if (m_page && !HasFrames()) {
        const bool changed = m_page->MarkVisited([&visited](const std::string& path) {
            return std::any_of(visited.begin(), visited.end(), [&](const std::string& p) { return LocaleSameText(p, path); });
        });
        if (changed) viewport()->update();
    }
    for (const RFrameEntry& frame : m_frames)
        if (frame.Viewer) frame.Viewer->CheckVisitedLinks();
}

void THTMLViewer::HotSpotClick(const std::string& href, const std::string& target)
{
    // A frame hands its links to the top viewer's handler, as the frame the reader works in.
    THTMLViewer* top = Top();
    // Set before the handler runs, so that a handler asking the top viewer to expand the link gets
    // it resolved against the document of the frame that was clicked.
    if (top != this) top->m_activeFrame = this;
    bool handled = false;
    if (top->m_onHotSpotClick) top->m_onHotSpotClick(href, target, handled);
    if (handled) return;
    if (m_parentViewer)
        RouteFrameLink(href, target);
    else
        FollowLink(href);
}

void THTMLViewer::RouteFrameLink(const std::string& href, const std::string& target)
{
    const std::string name = AsciiLower(target);
    if (name.empty() || name == "_self") {
        FollowLink(href);
        return;
    }
    // Another viewer takes the link as this frame's document resolves it.
    std::string full = href;
    // Resolved here because the receiving viewer would take a relative link against its own
    // document. HTMLExpandFilename drops the anchor, so it is put back: from "C:\Book\menu.htm",
    // "ch2.htm#s1" becomes "C:\Book\ch2.htm#s1".
    if (!href.empty() && !HasScheme(href)) {
        const std::size_t hash = href.find('#');
        full = HTMLExpandFilename(href) + (hash == std::string::npos ? std::string() : href.substr(hash));
    }
    THTMLViewer* into = nullptr;
    if (name == "_parent")
        into = m_parentViewer;
    else if (name != "_top" && name != "_blank")
        into = Top()->FrameViewer(target);
    // Catches "_top", "_blank" and names that no frame carries.
    if (!into) into = Top();
    // May take down the frame set this viewer stands in; ClearFrames puts off the deletion, so the
    // call can still return through here.
    into->FollowLink(full);
}

// Links with a scheme are left alone; the click handler is the place for them. Other failures to
// open a document leave here as LoadFromFile's exception, before the link is counted as visited.
void THTMLViewer::FollowLink(const std::string& href)
{
    if (href.empty() || HasScheme(href)) return;
    const std::size_t hash = href.find('#');
    const std::string anchor = hash == std::string::npos ? std::string() : href.substr(hash + 1);
    if (hash != 0) {
        const std::string full = HTMLExpandFilename(href);
        // A link into the document already on view, such as "page.htm#s2" from page.htm, only
        // scrolls, while plain "page.htm" loads it afresh. A bare "#s2" has its hash at 0 and does
        // not get this far.
        if (m_currentFile.empty() || !LocaleSameText(full, m_currentFile) || hash == std::string::npos) {
            LoadFromFile(full);
            AddVisitedLink(full);
            CheckVisitedLinks();
        }
    }
    if (!anchor.empty()) ScrollToAnchor(anchor);
}

THTMLViewer* THTMLViewer::Top()
{
    THTMLViewer* viewer = this;
    while (viewer->m_parentViewer) viewer = viewer->m_parentViewer;
    return viewer;
}

const THTMLViewer* THTMLViewer::Top() const { return const_cast<THTMLViewer*>(this)->Top(); }

// Null only while this viewer has shown nothing; a frame that is still empty is returned itself.
THTMLViewer* THTMLViewer::ActiveViewer() const
{
    auto* self = const_cast<THTMLViewer*>(this);
    if (!m_loaded) return nullptr;
    if (m_frames.empty()) return self;
    THTMLViewer* active = Top()->m_activeFrame.data();
    // The top viewer keeps one active frame for the whole tree, and it may lie in another branch.
    // It counts here only when it stands under this viewer's own splitter; otherwise the first
    // living frame is taken.
    if (!active || !m_frameRoot || !m_frameRoot->isAncestorOf(active)) {
        active = nullptr;
        for (const RFrameEntry& frame : m_frames)
            if (frame.Viewer) {
                active = frame.Viewer;
                break;
            }
    }
    if (!active) return self;
    THTMLViewer* inner = active->ActiveViewer();
    return inner ? inner : active;
}

// Does not return null. The viewer it gives answers with itself when asked again, so a reading
// operation passed on to it is carried out there and goes no further.
THTMLViewer* THTMLViewer::Reader() const
{
    THTMLViewer* active = ActiveViewer();
    return active ? active : const_cast<THTMLViewer*>(this);
}

// Frames of this set win over nested ones of the same name. The empty name is refused because it
// would match the frames that have none.
THTMLViewer* THTMLViewer::FrameViewer(const std::string& name) const
{
    if (name.empty()) return nullptr;
    for (const RFrameEntry& frame : m_frames)
        if (frame.Viewer && LocaleSameText(frame.Name, name)) return frame.Viewer;
    for (const RFrameEntry& frame : m_frames)
        if (frame.Viewer)
            if (THTMLViewer* inner = frame.Viewer->FrameViewer(name)) return inner;
    return nullptr;
}

// Has to run before the frame loads its document, since ShowHtml takes the look at that moment.
// Handlers are not copied: a frame's clicks go to the top viewer's.
void THTMLViewer::CopyLookFrom(const THTMLViewer& other)
{
    m_fontName = other.m_fontName;
    m_fontColor = other.m_fontColor;
    m_fontSize = other.m_fontSize;
    m_preFontName = other.m_preFontName;
    m_hotSpotColor = other.m_hotSpotColor;
    m_visitedColor = other.m_visitedColor;
    m_background = other.m_background;
    m_noLinkUnderline = other.m_noLinkUnderline;
    m_overLinkColor = other.m_overLinkColor;
    m_viewImages = other.m_viewImages;
    m_noSelect = other.m_noSelect;
    m_textZoom = other.m_textZoom;
}

// Returns false for an ordinary page, which ShowHtml then lays out; true means the document has
// been dealt with, even if no frames were made.
bool THTMLViewer::ShowFrameSet(const QString& html, const std::string& basePath)
{
    if (!IsFrameSetPage(html)) return false;
    static const QRegularExpression titleRe(QStringLiteral("<title\\b[^>]{0,256}>([^<]{0,4096})</title"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch title = titleRe.match(html);
    // The frame set's own page holds nothing but the title, for DocumentTitle and the history. The
    // title is already markup, so it goes in without escaping.
    m_page->SetHtml(QStringLiteral("<html><head><title>%1</title></head><body></body></html>")
                        .arg(title.hasMatch() ? title.captured(1) : QString()),
                    basePath);
    // A frame document that is a frame set in turn, too deep, shows nothing.
    if (m_frameDepth >= kMaxViewerNesting) return true;
    const RFrameNode root = ParseFrameSet(html);
    // Gathered while the tree is built and loaded only after the splitter has its parent and
    // geometry and m_frames is complete.
    std::vector<std::pair<THTMLViewer*, std::string>> loads;
    const std::function<QSplitter*(const RFrameNode&)> build = [&](const RFrameNode& set) {
        // Rows stand one above the other, so their splitter runs vertically.
        auto* splitter = new TFrameSplitter(set.Rows ? Qt::Vertical : Qt::Horizontal, FromQString(set.Sizes));
        const int entries = SizeEntries(set.Sizes);
        for (int i = 0; i < entries && i < static_cast<int>(set.Children.size()); ++i) {
            const RFrameNode& node = set.Children[i];
            if (node.IsSet) {
                splitter->addWidget(build(node));
                continue;
            }
            auto* frame = new THTMLViewer;
            // Parent and depth are set before the load, which already looks up Top() for the
            // visited links.
            frame->m_parentViewer = this;
            // The top viewer has depth 0, so viewers at depths 0 to 3 build frames and one at 4
            // shows none. This also ends a document that names itself as its own frame.
            frame->m_frameDepth = m_frameDepth + 1;
            frame->m_frameName = FromQString(node.Name.trimmed());
            frame->CopyLookFrom(*this);
            // The frame set's sizes rule, not the scroll area's wish for room.
            frame->setMinimumSize(1, 1);
            splitter->addWidget(frame);
            m_frames.push_back({frame, frame->m_frameName});
            const std::string src = TrimBlanks(FromQString(node.Src));
            // Resolved against the frame set's document; LoadFromFile alone would take a relative
            // path against ExeDir. A frame with a blank source is kept but loads nothing.
            if (!src.empty()) loads.emplace_back(frame, ExpandWinPath(basePath, src));
        }
        return splitter;
    };
    QSplitter* rootSplitter = build(root);
    rootSplitter->setParent(this);
    rootSplitter->setGeometry(rect());
    m_frameRoot = rootSplitter;
    for (const auto& [frame, path] : loads) {
        try {
            frame->LoadFromFile(path);
        } catch (const std::exception&) {
            // A frame whose document is gone stays empty; the others still show theirs.
        }
    }
    rootSplitter->show();
    rootSplitter->raise();
    // Focus given to this viewer goes on to the first frame, so that the keyboard works there at
    // once.
    if (!m_frames.empty() && m_frames.front().Viewer) setFocusProxy(m_frames.front().Viewer);
    UpdateScrollBars();
    return true;
}

void THTMLViewer::ClearFrames()
{
    if (!m_frameRoot && m_frames.empty()) return;
    THTMLViewer* top = Top();
    // Has to come while m_frameRoot is still set. An active frame outside this set is kept.
    if (top->m_activeFrame && m_frameRoot && m_frameRoot->isAncestorOf(top->m_activeFrame)) top->m_activeFrame = nullptr;
    setFocusProxy(nullptr);
    // Emptied at once, though the widgets live on for a while: HasFrames must already be false
    // when the next page is laid out.
    m_frames.clear();
    // Later: the link that replaces the frame set may still be running inside one of its frames.
    if (m_frameRoot) {
        m_frameRoot->hide();
        m_frameRoot->deleteLater();
        m_frameRoot = nullptr;
    }
}

void THTMLViewer::PlaceDropDowns()
{
    if (m_page && !m_dropDowns.IsEmpty()) m_dropDowns.Place(*m_page, PagePoint(QPoint(0, 0)));
}

std::vector<RFormControl> THTMLViewer::FormControls() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->FormControls();
    return m_dropDowns.Controls();
}

std::optional<RHtmlObject> THTMLViewer::ObjectAt(QPoint viewportPoint) const
{
    if (!m_frames.empty()) {
        // The frame under the point answers for it.
        const QPoint inOwner = viewport()->mapTo(this, viewportPoint);
        for (const RFrameEntry& frame : m_frames) {
            if (!frame.Viewer) continue;
            // Both viewports are reached through this widget, an ancestor of each frame, as
            // mapFrom requires. A point between the frames, on a splitter handle, belongs to none
            // and gives nullopt.
            const QPoint inFrame = frame.Viewer->viewport()->mapFrom(this, inOwner);
            if (frame.Viewer->viewport()->rect().contains(inFrame)) return frame.Viewer->ObjectAt(inFrame);
        }
        return std::nullopt;
    }
    if (!m_loaded || !m_page) return std::nullopt;
    const RPageHit hit = m_page->HitAt(PagePoint(viewportPoint));
    if (hit.IsPicture) {
        // A drop-down's placeholder is a picture only to the layout; the caller gets a plain
        // object, as over text.
        if (TPageDropDowns::IsPlaceholder(hit.PictureSource) || hit.PictureSource.empty())
            return RHtmlObject{};
        RHtmlObject object;
        object.IsPicture = true;
        object.Source = hit.PictureSource;
        object.ToolTip = !hit.PictureTitle.empty() ? hit.PictureTitle : hit.PictureAlt;
        return object;
    }
    if (hit.IsText) return RHtmlObject{};
    return std::nullopt;
}

std::string THTMLViewer::HistoryPath(int index) const { return m_history.Path(index); }

std::string THTMLViewer::HistoryTitle(int index) const { return m_history.Title(index); }

int THTMLViewer::HistoryPosition(const std::string& winPath) const
{
    // Entries hold full paths, so the path is expanded the same way before the comparison; an
    // empty one stays empty.
    return m_history.Position(winPath.empty() ? std::string() : ExpandWinPath({}, winPath));
}

void THTMLViewer::AddHistoryEntry(const std::string& winPath) { m_history.Add(winPath, DocumentTitle()); }

void THTMLViewer::SaveScrollPos()
{
    // A frame set comes back with its frames at their tops.
    if (!m_fromString) m_history.SetScrollPos(HasFrames() ? 0 : VScrollPos());
}

// The position is saved while the index still points at the entry being left. MoveTo follows
// ShowDocument, so a document that can no longer be opened leaves the index where it was.
void THTMLViewer::GoToHistory(int index)
{
    if (index < 0 || index >= HistoryCount() || index == HistoryIndex()) return;
    SaveScrollPos();
    ShowDocument(m_history.Path(index));
    m_history.MoveTo(index);
    m_history.SetTitle(DocumentTitle());
    if (!HasFrames()) SetVScrollPos(m_history.ScrollPos(index));
    NotifyHistoryChange();
}

void THTMLViewer::GoBack()
{
    if (CanGoBack()) GoToHistory(HistoryIndex() - 1);
}

void THTMLViewer::GoForward()
{
    if (CanGoForward()) GoToHistory(HistoryIndex() + 1);
}

void THTMLViewer::NotifyHistoryChange()
{
    if (m_onHistoryChange) m_onHistoryChange();
}

// The search does not start over at the top: past the last hit it returns false and leaves the
// caret and the selection alone.
bool THTMLViewer::FindText(const std::string& text, bool matchCase)
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->FindText(text, matchCase);
    if (text.empty() || !m_page) return false;
    const qsizetype at = m_page->Find(ToQString(text), m_caret, matchCase);
    if (at < 0) return false;
    const int start = static_cast<int>(at);
    // The end is exclusive. A three-letter hit at 10 selects 10 to 13, the caret goes to 13 for
    // the next search, and the last letter drawn is at 12.
    const int end = start + static_cast<int>(ToQString(text).size());
    m_page->SetSelection({start, end});
    m_caret = end;
    ScrollIntoView(m_page->TextRect(start).united(m_page->TextRect(end - 1)));
    viewport()->update();
    return true;
}

void THTMLViewer::MoveCaretToStart()
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->MoveCaretToStart();
    m_caret = 0;
}

void THTMLViewer::SelectAll()
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->SelectAll();
    if (!m_page) return;
    m_page->SetSelection({0, static_cast<int>(m_page->PlainText().size())});
    viewport()->update();
}

QString THTMLViewer::SelectedText() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->SelectedText();
    return m_page ? m_page->SelectedText() : QString();
}

void THTMLViewer::CopyToClipboard()
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->CopyToClipboard();
    const QString text = SelectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

int THTMLViewer::VScrollPos() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->VScrollPos();
    return verticalScrollBar()->value();
}

void THTMLViewer::SetVScrollPos(int pos)
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->SetVScrollPos(pos);
    // Brings the scroll range up to date first, or the bar would cut pos to the range of an older
    // layout.
    Relayout();
    verticalScrollBar()->setValue(pos);
}

// The copy gets its markup but no Layout call; the caller lays it out for the paper's width. The
// result belongs to the caller, and changes to it do not touch the page on view.
std::unique_ptr<TPageLayout> THTMLViewer::LayoutForPrint() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->LayoutForPrint();
    if (!m_page || !m_loaded) return nullptr;
    // The preview has a zoom of its own: paper shows the text at the size its pages give it.
    RPageLook look = Look();
    look.TextZoom = 100;
    auto page = std::make_unique<TPageLayout>(ReadPageFileIfThere, look);
    page->SetHtml(m_page->Source(), m_currentFile);
    return page;
}

QString THTMLViewer::PlainText() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->PlainText();
    return m_page ? m_page->PlainText() : QString();
}

std::pair<int, int> THTMLViewer::SelectionRange() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->SelectionRange();
    if (!m_page) return {0, 0};
    const RTextRange range = m_page->Selection();
    return {range.Start, range.End};
}

QRect THTMLViewer::LinkRect(const std::string& href) const
{
    if (!m_page) return {};
    // A link at y 500 on the page, with the bar at 300, is at 200 in the viewport; one scrolled
    // out above gets a negative y.
    return m_page->LinkBox(href).translated(-PagePoint(QPoint(0, 0)));
}

std::optional<int> THTMLViewer::AnchorPosition(const std::string& name) const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->AnchorPosition(name);
    if (!m_page) return std::nullopt;
    return m_page->AnchorTop(ToQString(name));
}

std::vector<RPageLink> THTMLViewer::Links() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->Links();
    return m_page ? m_page->Links() : std::vector<RPageLink>();
}

QRect THTMLViewer::TextRect(int position) const
{
    if (!m_page) return {};
    return m_page->TextRect(position).translated(-PagePoint(QPoint(0, 0)));
}

void ForgetStyleSheets() { ForgetLayoutSheets(); }
