#pragma once

// One page laid out by the CSS engine and drawn with Qt: its boxes, its text as the reader sees it,
// its links, pictures and anchors. The engine stays behind this header.

#include "platform/html/page_look.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

// What lies under a point: the link around it (its raw href and target, Windows-1251) and the
// picture (its full Windows path, title and alt text).
struct RPageHit {
    std::string Href;
    std::string Target;
    bool IsPicture = false;
    std::string PictureSource;
    std::string PictureTitle;
    std::string PictureAlt;
    bool IsText = false;
};

// A stretch of the page's text in reading order: [Start, End) of PlainText().
struct RTextRange {
    int Start = 0;
    int End = 0;
    bool IsEmpty() const { return End <= Start; }
};

// A link of the page in reading order: its raw href and target (Windows-1251) and its text.
struct RPageLink {
    std::string Href;
    std::string Target;
    RTextRange Text;
};

class TPageLayout {
public:
    TPageLayout(TPageFileReader reader, const RPageLook& look);
    ~TPageLayout();
    TPageLayout(const TPageLayout&) = delete;
    TPageLayout& operator=(const TPageLayout&) = delete;

    // Reads the markup of a page that stands at winPath; its sheets and pictures are read through
    // the reader, against that path. Lays nothing out yet.
    void SetHtml(const QString& html, const std::string& winPath);
    // The markup as it was handed to SetHtml.
    const QString& Source() const;
    // Lays the page out for a view of that size; a page wider than the view keeps its width.
    void Layout(int width, int viewHeight);
    bool IsEmpty() const;
    QSize Size() const;
    // Draws the part of the page within clip (page coordinates) onto painter, whose origin is the
    // page's top left, with the selection over it.
    void Paint(QPainter& painter, const QRect& clip) const;
    // Where pages of that height (page pixels) begin: between lines of text and between pictures,
    // never through a line; only a picture taller than a page is cut. The first is 0.
    std::vector<int> PageBreaks(int pageHeight) const;
    // Draws the part of the page from top to bottom (page pixels) as a sheet: painter's origin at
    // the page's top left, everything outside cut off, and the text of lines that begin outside
    // left out.
    void PaintSheet(QPainter& painter, int top, int bottom) const;

    QString Title() const;
    QSize LastPictureSize() const;
    // The pointer moved to a page point (or left the page): true when something must be drawn
    // again, e.g. a link under the pointer; the cursor the page asks for ("pointer" over links).
    bool PointerMoved(QPoint pagePoint);
    bool PointerLeft();
    QString Cursor() const;
    RPageHit HitAt(QPoint pagePoint) const;
    // The top of the element a name (an id, or the name of an anchor) names; exact names first,
    // then without regard to letter case.
    std::optional<int> AnchorTop(const QString& name) const;
    // The links that show text, in reading order.
    std::vector<RPageLink> Links() const;
    // The box of the first link whose href attribute is that text (Windows-1251); empty when none.
    QRect LinkBox(const std::string& href) const;
    // Paper may leave out the backgrounds of tables and cells: the page is read again without them.
    void SetTableBackgrounds(bool on);
    // The box of the first picture whose src attribute is that text; empty when none.
    QRect PictureBox(const QString& source) const;
    // Colours as visited the links whose resolved path a predicate accepts; true when any changed.
    bool MarkVisited(const std::function<bool(const std::string& winPath)>& visited);
    // The Windows path of a link, taken against the page (or its <base>); empty for a scheme.
    std::string ResolveLink(const std::string& href) const;

    // The page's text as the reader sees it: words with their spaces, a line break between blocks.
    const QString& PlainText() const;
    // Where the text next holds what, from a position on; -1 when nowhere. A no-break space on
    // the page is found by a typed space, as readers expect of find.
    qsizetype Find(const QString& what, qsizetype from, bool matchCase) const;
    // Where a page point falls in the text: the character position nearest to it.
    int TextPositionAt(QPoint pagePoint) const;
    // The word around a text position.
    RTextRange WordAt(int position) const;
    // The box on the page of a text position's character (for scrolling a find hit into view).
    QRect TextRect(int position) const;
    void SetSelection(RTextRange range);
    RTextRange Selection() const;
    QString SelectedText() const;
    void SetSelectionColors(const QColor& background, const QColor& text);

private:
    struct RImpl;
    std::unique_ptr<RImpl> m;
};

// Forgets the style sheets read so far (they are read once per run, as hundreds of pages share
// them); for a manual whose files are replaced while it runs.
void ForgetLayoutSheets();
