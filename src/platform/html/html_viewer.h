#pragma once

// The HTML viewer component: a text browser whose documents, style sheets and pictures are all read
// through the container layer by their Windows paths. Paths and link texts stay Windows-1251
// strings; Qt sees only opaque resource keys.

#include "platform/html/html_markup.h"
#include "platform/html/page_files.h"
#include "platform/html/page_objects.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextBrowser>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QComboBox;
class QSplitter;

// The viewer of one document at a time, with its own history and visited links. A frame-set
// document is shown as nested frames, each a viewer of its own; the top viewer keeps the history
// and hands the reading operations to the frame the reader works in.
class THTMLViewer : public QTextBrowser {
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

    // Documents; "page.htm#anchor" opens the page at the anchor. LoadFromFile throws EFOpenError "Can't locate file: <path>" when neither the
    // container nor the disk has the document; a relative path is taken against ExeDir.
    void LoadFromFile(const std::string& winPath);
    // A document held in a string (Windows-1251); its references resolve against basePath.
    void LoadFromString(const std::string& html, const std::string& basePath = {});
    const std::string& CurrentFile() const { return m_currentFile; }
    // Scrolls the anchor (a name or id, Windows-1251) to the top of the view once the page is
    // laid out for good; nothing when the page has no such anchor.
    void ScrollToAnchor(const std::string& anchor);
    std::string DocumentTitle() const;
    void Reload();
    // A link made a full Windows path against the current document (its "#anchor" dropped); while
    // frames are shown, against the active frame's document.
    std::string HTMLExpandFilename(const std::string& link) const;

    // Look; takes effect on the next document loaded (or Reload).
    void SetDefFontName(const std::string& name);
    const std::string& DefFontName() const { return m_fontName; }
    void SetDefFontColor(const QColor& color);
    QColor DefFontColor() const { return m_fontColor; }
    void SetDefFontSize(int points);
    int DefFontSize() const { return m_fontSize; }
    void SetDefPreFontName(const std::string& name);
    const std::string& DefPreFontName() const { return m_preFontName; }
    void SetDefHotSpotColor(const QColor& color);
    QColor DefHotSpotColor() const { return m_hotSpotColor; }
    void SetDefVisitedLinkColor(const QColor& color);
    QColor DefVisitedLinkColor() const { return m_visitedColor; }
    void SetDefBackground(const QColor& color);
    QColor DefBackground() const { return m_background; }
    void SetNoLinkUnderline(bool on);
    // The colour of the link under the pointer; invalid (the default) leaves links as they are.
    void SetDefOverLinkColor(const QColor& color);
    QColor DefOverLinkColor() const { return m_overLinkColor; }
    bool NoLinkUnderline() const { return m_noLinkUnderline; }
    void SetViewImages(bool on);
    bool ViewImages() const { return m_viewImages; }
    // The reader cannot select text (links still work).
    void SetNoSelect(bool on);
    bool NoSelect() const { return m_noSelect; }

    // Visited links: full paths, the newest first, at most kVisitedMaxCount.
    void AddVisitedLink(const std::string& winPath);
    const std::vector<std::string>& VisitedLinks() const { return m_visited; }
    // Colours the links of the document on view that lead to a visited path.
    void CheckVisitedLinks();

    // Link clicks and history changes.
    void SetOnHotSpotClick(TLinkClickEvent handler) { m_onHotSpotClick = std::move(handler); }
    void SetOnHistoryChange(TNotifyEvent handler) { m_onHistoryChange = std::move(handler); }
    // What a click on a link does: the handler first, then (unless handled) follows it. In a frame
    // the top viewer's handler runs, with the frame made active, and the link goes to the frame
    // its target (or the document's base target) names, to the top viewer for "_top", "_parent"
    // of the outermost set, "_blank" or an unknown name, and to the frame itself without one.
    void HotSpotClick(const std::string& href, const std::string& target);

    // History, the oldest entry first; HistoryIndex is the entry on view (-1 when empty).
    int HistoryCount() const { return static_cast<int>(m_history.size()); }
    int HistoryIndex() const { return m_historyIndex; }
    std::string HistoryPath(int index) const;
    std::string HistoryTitle(int index) const;
    // The entry of a path (letter case ignored), or -1.
    int HistoryPosition(const std::string& winPath) const;
    void GoToHistory(int index);
    bool CanGoBack() const { return m_historyIndex > 0; }
    bool CanGoForward() const { return m_historyIndex >= 0 && m_historyIndex + 1 < HistoryCount(); }
    void GoBack();
    void GoForward();

    // Frames. ActiveViewer is the frame last clicked or focused (the first one at the start) while
    // a frame set is shown, this viewer for any other document, nullptr before the first one.
    THTMLViewer* ActiveViewer() const;
    // The frame of that name (letter case ignored), nested frames included; nullptr when none.
    THTMLViewer* FrameViewer(const std::string& name) const;
    bool HasFrames() const { return !m_frames.empty(); }
    // The frame's name in its frame set; empty for a top viewer.
    const std::string& FrameName() const { return m_frameName; }
    // True once a document is on view.
    bool HasHtmlView() const { return m_loaded; }

    // The reading operations below act on the active viewer while frames are shown.
    // Finds text from the caret onward: the hit is selected with the caret at its end.
    bool FindText(const std::string& text, bool matchCase);
    void SelectAll();
    void CopyToClipboard();
    int VScrollPos() const;
    void SetVScrollPos(int pos);
    // The drop-down lists of the page, in document order.
    std::vector<RFormControl> FormControls() const;
    // The object under a point of the viewport; nullopt over blank space or with no document.
    std::optional<RHtmlObject> ObjectAt(QPoint viewportPoint) const;

    // The size of the last picture read for a document.
    QSize LastPictureSize() const { return m_lastPictureSize; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct RHoverRange {
        int Start;
        int Length;
        QBrush Foreground;
    };
    void HighlightLinkAt(QPoint viewportPoint);

    struct RPictureInfo {
        std::string Title;
        std::string Alt;
    };
    struct RDropDown {
        QPointer<QComboBox> Combo;
        QString Key;
        std::string Name;
        std::vector<std::string> Values;
        int Position = -1; // of the placeholder in the document
    };
    struct RFrameEntry {
        QPointer<THTMLViewer> Viewer;
        std::string Name;
    };

    struct RHistoryEntry {
        std::string Path;
        std::string Title;
        int ScrollPos = 0;
    };

    // Reads and shows a document without touching the history; throws like LoadFromFile.
    void ShowDocument(const std::string& winPath);
    void ShowHtml(const QString& html, const std::string& basePath);
    QString RewriteReferences(const QString& source, const std::string& basePath);
    QString RewriteStyleElements(const QString& html, const std::string& basePath);
    QString RewriteCssUrls(const QString& css, const std::string& basePath);
    QString ResourceKey(const std::string& winPath);
    void ApplyLook();
    void ScrollToPendingAnchor();
    void AddHistoryEntry(const std::string& winPath);
    void SaveScrollPos();
    void NotifyHistoryChange();
    void FollowLink(const std::string& href);
    void OnAnchorClicked();
    THTMLViewer* Top();
    const THTMLViewer* Top() const;
    // The viewer the reading operations act on: the active frame, or this viewer.
    THTMLViewer* Reader() const;
    void RouteFrameLink(const std::string& href, const std::string& target);
    bool ShowFrameSet(const QString& html, const std::string& basePath);
    void ClearFrames();
    void CopyLookFrom(const THTMLViewer& other);
    QString ReplaceDropDowns(const QString& html);
    void ClearDropDowns();
    // Forgets everything of the document on view: resources, drop-down lists, frames.
    void ResetPage();
    void SchedulePlaceDropDowns();
    void FindDropDownPositions();
    void PlaceDropDowns(bool finishLayout);
    // The rectangle of the inline object at a document position, in document coordinates.
    QRectF ObjectRect(int position) const;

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
    std::vector<RHoverRange> m_hover;
    int m_hoverStart = -1;
    int m_hoverEnd = -1;
    bool m_viewImages = true;
    bool m_noSelect = false;

    // Keys never repeat, so the document's resource cache cannot hand back an old picture.
    QHash<QString, std::string> m_resources; // key "res:N" -> Windows path
    RPageNames m_pageNames; // of the page being read
    QString m_bodyStyle;    // the declarations of its sheets' body rules, for its body tag
    QString m_pageCss;      // the rest of its sheets' rules
    QHash<QString, QImage> m_pictures;        // lower-cased Windows path -> the picture read, null when unreadable
    quint64 m_nextKey = 0;
    QHash<QString, QString> m_linkTargets;     // raw href -> target frame
    QString m_baseTarget;
    std::vector<std::string> m_visited;
    std::vector<RHistoryEntry> m_history;
    int m_historyIndex = -1;
    QSize m_lastPictureSize;
    bool m_fromString = false;
    std::string m_stringSource;
    QString m_pressedHref;
    QString m_keyHref;
    bool m_inMouseRelease = false;
    bool m_loaded = false;
    QString m_pendingAnchor; // scrolled to again until the layout of its page has settled
    bool m_anchorQueued = false;

    QHash<QString, RPictureInfo> m_pictureInfo; // resource key of an <img> -> its title and alt
    std::vector<RDropDown> m_dropDowns;
    QHash<QString, QSize> m_placeholders; // resource key -> size of the drop-down it stands for
    bool m_placePending = false;

    THTMLViewer* m_parentViewer = nullptr; // the viewer whose frame set holds this one
    int m_frameDepth = 0;
    std::string m_frameName;
    QPointer<QSplitter> m_frameRoot;
    std::vector<RFrameEntry> m_frames; // the frames of the frame set on view, in document order
    QPointer<THTMLViewer> m_activeFrame;

    TLinkClickEvent m_onHotSpotClick;
    TNotifyEvent m_onHistoryChange;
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
