#pragma once

// The page viewer on the CSS engine: a scroll area of our own that shows one document at a time
// with its history and visited links. Every document, sheet and picture is read through the
// container layer by its Windows path; paths and link texts stay Windows-1251 strings. A frame-set
// document is shown as nested frames, each a viewer of its own; the top viewer keeps the history
// and hands the reading operations to the frame the reader works in.

#include "platform/html/page_drop_downs.h"
#include "platform/html/page_files.h"
#include "platform/html/page_history.h"
#include "platform/html/page_layout.h"
#include "platform/html/page_objects.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

class QSplitter;

class THTMLViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Hands over the raw href (Windows-1251, as written) and the target frame name; a handler
    // that sets handled stops the viewer from following the link.
    using TLinkClickEvent = std::function<void(const std::string& href, const std::string& target, bool& handled)>;
    using TNotifyEvent = std::function<void()>;

    static constexpr int kHistoryMaxCount = 10;
    static constexpr int kVisitedMaxCount = 20;

    explicit THTMLViewer(QWidget* parent = nullptr);
    ~THTMLViewer() override;

    // Documents; "page.htm#anchor" opens the page at the anchor. LoadFromFile throws EFOpenError
    // "Can't locate file: <path>" when neither the container nor the disk has the document; a
    // relative path is taken against ExeDir.
    void LoadFromFile(const std::string& winPath);
    // A document held in a string (Windows-1251); its references resolve against basePath.
    void LoadFromString(const std::string& html, const std::string& basePath = {});
    const std::string& CurrentFile() const { return m_currentFile; }
    // Scrolls the anchor (a name or id, Windows-1251) to the top of the view; nothing when the
    // page has no such anchor.
    void ScrollToAnchor(const std::string& anchor);
    std::string DocumentTitle() const;
    void Reload();
    // A link made a full Windows path against the current document (its "#anchor" dropped); while
    // frames are shown, against the active frame's document.
    std::string HTMLExpandFilename(const std::string& link) const;

    // Look; takes effect on the next document loaded (or Reload).
    void SetDefFontName(const std::string& name);
    const std::string& DefFontName() const { return m_fontName; }
    void SetDefFontColor(const QColor& color) { m_fontColor = color; }
    QColor DefFontColor() const { return m_fontColor; }
    void SetDefFontSize(int points) { m_fontSize = points; }
    int DefFontSize() const { return m_fontSize; }
    void SetDefPreFontName(const std::string& name) { m_preFontName = name; }
    const std::string& DefPreFontName() const { return m_preFontName; }
    void SetDefHotSpotColor(const QColor& color) { m_hotSpotColor = color; }
    QColor DefHotSpotColor() const { return m_hotSpotColor; }
    void SetDefVisitedLinkColor(const QColor& color) { m_visitedColor = color; }
    QColor DefVisitedLinkColor() const { return m_visitedColor; }
    void SetDefBackground(const QColor& color);
    QColor DefBackground() const { return m_background; }
    void SetNoLinkUnderline(bool on) { m_noLinkUnderline = on; }
    bool NoLinkUnderline() const { return m_noLinkUnderline; }
    // The colour of the link under the pointer; invalid (the default) leaves links as they are.
    void SetDefOverLinkColor(const QColor& color) { m_overLinkColor = color; }
    QColor DefOverLinkColor() const { return m_overLinkColor; }
    void SetViewImages(bool on) { m_viewImages = on; }
    bool ViewImages() const { return m_viewImages; }
    // The reader cannot select text (links still work).
    void SetNoSelect(bool on) { m_noSelect = on; }
    bool NoSelect() const { return m_noSelect; }

    // The size of the pages' text in percent of what the pages give it. A change lays the page
    // on view (every frame's) out again at the same place of its text; paper keeps 100.
    static constexpr int kMinTextZoom = 50;
    static constexpr int kMaxTextZoom = 300;
    void SetTextZoom(int percent);
    int TextZoom() const { return m_textZoom; }
    // The zoom one step up (direction 1) or down (-1) from percent, within the bounds; 100 for 0.
    static int TextZoomStep(int percent, int direction);
    // Ctrl with the wheel, plus, minus or 0 asks for a zoom: in a frame the top viewer's handler
    // is asked; without a handler the viewer takes the zoom itself.
    using TZoomEvent = std::function<void(int percent)>;
    void SetOnTextZoomRequest(TZoomEvent handler) { m_onTextZoom = std::move(handler); }

    // Visited links: full paths, the newest first, at most kVisitedMaxCount.
    void AddVisitedLink(const std::string& winPath);
    const std::vector<std::string>& VisitedLinks() const { return m_visited; }
    // Colours the links of the document on view that lead to a visited path.
    void CheckVisitedLinks();

    void SetOnHotSpotClick(TLinkClickEvent handler) { m_onHotSpotClick = std::move(handler); }
    void SetOnHistoryChange(TNotifyEvent handler) { m_onHistoryChange = std::move(handler); }
    // What a click on a link does: the handler first, then (unless handled) follows it. In a frame
    // the top viewer's handler runs, with the frame made active, and the link goes to the frame
    // its target (or the document's base target) names, to the top viewer for "_top", "_parent"
    // of the outermost set, "_blank" or an unknown name, and to the frame itself without one.
    void HotSpotClick(const std::string& href, const std::string& target);

    // History, the oldest entry first; HistoryIndex is the entry on view (-1 when empty).
    int HistoryCount() const { return m_history.Count(); }
    int HistoryIndex() const { return m_history.Index(); }
    std::string HistoryPath(int index) const;
    std::string HistoryTitle(int index) const;
    // The entry of a path (letter case ignored), or -1.
    int HistoryPosition(const std::string& winPath) const;
    void GoToHistory(int index);
    bool CanGoBack() const { return HistoryIndex() > 0; }
    bool CanGoForward() const { return HistoryIndex() >= 0 && HistoryIndex() + 1 < HistoryCount(); }
    void GoBack();
    void GoForward();

    // Frames. ActiveViewer is the frame last clicked or focused (the first one at the start) while
    // a frame set is shown, this viewer for any other document, nullptr before the first one.
    THTMLViewer* ActiveViewer() const;
    // The frame of that name (letter case ignored), nested frames included; nullptr when none.
    THTMLViewer* FrameViewer(const std::string& name) const;
    bool HasFrames() const { return !m_frames.empty(); }
    const std::string& FrameName() const { return m_frameName; }
    bool HasHtmlView() const { return m_loaded; }

    // The reading operations below act on the active viewer while frames are shown.
    // Finds text from the caret onward: the hit is selected with the caret at its end.
    bool FindText(const std::string& text, bool matchCase);
    // The caret back at the page's start, so that a find looks from the top.
    void MoveCaretToStart();
    void SelectAll();
    void CopyToClipboard();
    // The selected text as the reader sees it.
    QString SelectedText() const;
    int VScrollPos() const;
    void SetVScrollPos(int pos);
    std::vector<RFormControl> FormControls() const;
    // The object under a point of the viewport; nullopt over blank space or with no document.
    std::optional<RHtmlObject> ObjectAt(QPoint viewportPoint) const;
    // A layout of its own of the document on view (while frames are shown, the active frame's),
    // for paper: the same page and look, nothing of the reader's selection or pointer; nullptr
    // with no document.
    std::unique_ptr<TPageLayout> LayoutForPrint() const;
    // The page's text as the reader sees it, the selection in it and the selected text.
    QString PlainText() const;
    std::pair<int, int> SelectionRange() const;
    // Where the first link to href (as written) is drawn, in viewport coordinates; empty when the
    // page has none.
    QRect LinkRect(const std::string& href) const;
    // Where an anchor (a name or an id) stands on the page, in page pixels; nullopt when none.
    std::optional<int> AnchorPosition(const std::string& name) const;
    // The links of the page that show text, in reading order.
    std::vector<RPageLink> Links() const;
    // Where the character at a position of PlainText is drawn, in viewport coordinates.
    QRect TextRect(int position) const;
    // The size of the last picture read for a document.
    QSize LastPictureSize() const { return m_lastPictureSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct RFrameEntry {
        QPointer<THTMLViewer> Viewer;
        std::string Name;
    };

    RPageLook Look() const;
    // Reads and shows a document without touching the history; throws like LoadFromFile.
    void ShowDocument(const std::string& winPath);
    void ShowHtml(const QString& html, const std::string& basePath);
    // Reads markup into the page on view and lays it out for the view.
    void LayOutMarkup(const QString& markup, const std::string& basePath);
    void ResetPage();
    void Relayout();
    void UpdateScrollBars();
    QPoint PagePoint(QPoint viewportPoint) const;
    void ScrollToPendingAnchor();
    void ScrollIntoView(const QRect& pageRect);
    void AddHistoryEntry(const std::string& winPath);
    void SaveScrollPos();
    void NotifyHistoryChange();
    void FollowLink(const std::string& href);
    THTMLViewer* Top();
    const THTMLViewer* Top() const;
    THTMLViewer* Reader() const;
    void RouteFrameLink(const std::string& href, const std::string& target);
    bool ShowFrameSet(const QString& html, const std::string& basePath);
    void ClearFrames();
    void CopyLookFrom(const THTMLViewer& other);
    void PlaceDropDowns();
    void UpdatePointer(QPoint viewportPoint);
    void RequestTextZoom(int direction);

    std::unique_ptr<TPageLayout> m_page;
    std::string m_currentFile;
    std::string m_fontName = "Arial";
    QColor m_fontColor = Qt::black;
    int m_fontSize = 8;
    std::string m_preFontName = "Courier New";
    QColor m_hotSpotColor = QColor(0x66, 0x33, 0x00);
    QColor m_visitedColor = QColor(0x80, 0x00, 0x80);
    QColor m_background = Qt::white;
    bool m_noLinkUnderline = false;
    QColor m_overLinkColor;
    bool m_viewImages = true;
    bool m_noSelect = false;
    int m_textZoom = 100;
    int m_wheelZoom = 0; // wheel turns with Ctrl not yet a whole step

    std::vector<std::string> m_visited;
    TPageHistory m_history{kHistoryMaxCount};
    QSize m_lastPictureSize;
    bool m_fromString = false;
    std::string m_stringSource;
    bool m_loaded = false;
    QString m_pendingAnchor; // scrolled to again until the page is laid out at its final width
    bool m_anchorQueued = false;
    int m_focusLink = -1;    // the link the keyboard stands on
    std::string m_baseTarget;
    int m_layoutWidth = -1;

    // Pointer and keyboard state of the reading.
    int m_caret = 0;
    int m_selectAnchor = -1;
    bool m_selecting = false;
    std::string m_pressedHref;
    std::string m_pressedTarget;
    QPoint m_pressPoint;

    TPageDropDowns m_dropDowns;

    THTMLViewer* m_parentViewer = nullptr; // the viewer whose frame set holds this one
    int m_frameDepth = 0;
    std::string m_frameName;
    QPointer<QSplitter> m_frameRoot;
    std::vector<RFrameEntry> m_frames;
    QPointer<THTMLViewer> m_activeFrame;

    TLinkClickEvent m_onHotSpotClick;
    TNotifyEvent m_onHistoryChange;
    TZoomEvent m_onTextZoom;
};

// Forgets the style sheets read so far; for a manual whose files are replaced while it runs.
void ForgetStyleSheets();

// The frame viewer of the page areas is the viewer itself: it shows frame sets.
using TFrameViewer = THTMLViewer;

// The hidden viewer that lays out a page for printing when the page is not on view.
class TPrintFrameViewer : public THTMLViewer {
    Q_OBJECT
public:
    using THTMLViewer::THTMLViewer;
};
