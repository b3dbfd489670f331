#include "platform/html/html_viewer.h"

#include "platform/html/frame_splitter.h"
#include "platform/html/html_markup.h"
#include "platform/html/page_layout.h"

#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// The format of the character at a document position.
QTextCharFormat FormatAt(const QTextDocument* document, int position)
{
    const QTextBlock block = document->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && fragment.contains(position)) return fragment.charFormat();
    }
    return {};
}

// Reads a whole file through the container, counted.
std::string ReadFile(const std::string& winPath) { return ReadPageFile(winPath); }

// Linked sheets are shared by hundreds of pages and do not change while the manual is read:
// each is read and cut down once. Style elements are cached by their text.
QHash<QString, std::vector<RCssRule>>& LinkedSheets()
{
    static QHash<QString, std::vector<RCssRule>> sheets;
    return sheets;
}

QHash<QString, std::vector<RCssRule>>& PageSheets()
{
    static QHash<QString, std::vector<RCssRule>> sheets;
    return sheets;
}

constexpr int kMaxPageSheets = 64;

QString SheetKey(const std::string& winPath) { return ToQString(winPath).toLower(); }

// A linked sheet's rules the viewer lays out; none when it cannot be read.
const std::vector<RCssRule>& LinkedSheet(const std::string& winPath)
{
    const QString key = SheetKey(winPath);
    if (const auto found = LinkedSheets().constFind(key); found != LinkedSheets().cend()) return *found;
    std::vector<RCssRule> rules;
    try {
        if (!winPath.empty() && PackFileExists(winPath))
            rules = CssRulesOf(ReduceStyleSheet(DecodeText(ReadFile(winPath))));
        for (RCssRule& rule : rules) rule.Base = winPath;
    } catch (const std::exception&) {
        // An unreadable sheet is remembered as empty too: the page shows without it.
    }
    return *LinkedSheets().insert(key, std::move(rules));
}

const std::vector<RCssRule>& PageSheet(const QString& css, const std::string& basePath)
{
    const QString key = SheetKey(basePath) + QLatin1Char('\n') + css;
    if (const auto found = PageSheets().constFind(key); found != PageSheets().cend()) return *found;
    std::vector<RCssRule> rules = CssRulesOf(ReduceStyleSheet(css));
    for (RCssRule& rule : rules) rule.Base = basePath;
    return *PageSheets().insert(key, std::move(rules));
}

// A sheet's rules in their order, a sheet it imports for the screen in the place of its line.
void AddSheetRules(const std::vector<RCssRule>& sheet, std::vector<const RCssRule*>& rules, int depth)
{
    constexpr int kMaxImportDepth = 4; // sheets importing each other stop here
    for (const RCssRule& rule : sheet) {
        if (!rule.Selector.startsWith(QLatin1String("@import"), Qt::CaseInsensitive)) {
            rules.push_back(&rule);
            continue;
        }
        const std::string reference = TrimBlanks(FromQString(ScreenImport(rule.Selector)));
        if (depth < kMaxImportDepth && !reference.empty() && !HasScheme(reference))
            AddSheetRules(LinkedSheet(ExpandWinPath(rule.Base, reference)), rules, depth + 1);
    }
}

// The style attribute of a tag with declarations put before its own, which win over them.
QString WithStyleFirst(const QString& tag, QString declarations)
{
    if (declarations.isEmpty()) return tag;
    declarations.replace(QLatin1Char('"'), QLatin1Char('\''));
    static const QRegularExpression styleRe(QStringLiteral("\\bstyle\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = styleRe.match(tag);
    if (!m.hasMatch()) {
        const qsizetype end = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
        return tag.left(end) + QStringLiteral(" style=\"") + declarations + QLatin1Char('"') + tag.mid(end);
    }
    const int group = m.capturedStart(1) >= 0 ? 1 : 2;
    return tag.left(m.capturedStart(0)) + QStringLiteral("style=\"") + declarations + QStringLiteral("; ") +
           m.captured(group).replace(QLatin1Char('"'), QLatin1Char('\'')) + QLatin1Char('"') + tag.mid(m.capturedEnd(0));
}

// A tag whose style attribute draws a background, that attribute cut down as a sheet is: Qt
// reads a background shorthand only when it holds nothing but a colour.
QString WithReducedStyle(const QString& tag)
{
    if (!tag.contains(QLatin1String("background"), Qt::CaseInsensitive)) return tag;
    static const QRegularExpression styleRe(QStringLiteral("\\bstyle\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = styleRe.match(tag);
    if (!m.hasMatch()) return tag;
    const int group = m.capturedStart(1) >= 0 ? 1 : 2;
    QString reduced = ReduceDeclarations(DecodeEntities(m.captured(group)));
    reduced.replace(QLatin1Char('"'), QLatin1Char('\''));
    return tag.left(m.capturedStart(0)) + QStringLiteral("style=\"") + reduced + QLatin1Char('"') + tag.mid(m.capturedEnd(0));
}

// Whether a link element's rel names a sheet that applies (an alternate one waits to be chosen).
bool IsAppliedSheet(const QString& rel)
{
    const QStringList words = rel.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.contains(QLatin1String("stylesheet")) && !words.contains(QLatin1String("alternate"));
}

// Qt drops the space below a block when a table follows it; the table keeps it above itself.
void KeepSpaceAboveTables(QTextDocument* document, QTextFrame* frame)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            const QTextBlock before = document->findBlock(table->firstPosition() - 1);
            QTextTableFormat format = table->format();
            if (before.isValid() && before.blockFormat().bottomMargin() > format.topMargin()) {
                format.setTopMargin(before.blockFormat().bottomMargin());
                table->setFormat(format);
            }
        }
        KeepSpaceAboveTables(document, child);
    }
}

void MendMargins(QTextDocument* document)
{
    // Qt puts the space below a list on the first block of its last entry, so when that entry
    // holds a list of its own the space opens above that list instead of below it.
    QTextCursor cursor(document);
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        const qreal margin = block.blockFormat().bottomMargin();
        if (!list || margin <= 0) continue;
        QTextBlock last = block;
        for (QTextBlock next = block.next(); next.isValid() && next.textList() &&
                                             next.textList()->format().indent() > list->format().indent();
             next = next.next())
            last = next;
        if (last == block) continue;
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        format.setBottomMargin(0);
        cursor.setBlockFormat(format);
        cursor.setPosition(last.position());
        format = last.blockFormat();
        format.setBottomMargin(std::max(format.bottomMargin(), margin));
        cursor.setBlockFormat(format);
        block = last;
    }
    KeepSpaceAboveTables(document, document->rootFrame());
    document->setUndoRedoEnabled(undo);
}

} // namespace

void ForgetStyleSheets()
{
    LinkedSheets().clear();
    PageSheets().clear();
    ForgetLayoutSheets();
}

THTMLViewer::THTMLViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this] { OnAnchorClicked(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { SchedulePlaceDropDowns(); });
    ApplyLook();
}

THTMLViewer::~THTMLViewer() = default;

void THTMLViewer::LoadFromFile(const std::string& winPath)
{
    // "page.htm#anchor" opens the page at the anchor, unless a file is named so.
    std::string document = winPath;
    std::string anchor;
    const std::size_t hash = winPath.find('#', std::min(winPath.size(), winPath.find_last_of("\\/") + 1));
    if (hash != std::string::npos && hash > 0 && !PackFileExists(ExpandWinPath({}, winPath))) {
        document = winPath.substr(0, hash);
        anchor = winPath.substr(hash + 1);
    }
    SaveScrollPos();
    ShowDocument(document);
    AddHistoryEntry(m_currentFile);
    if (!anchor.empty()) ScrollToAnchor(anchor);
    NotifyHistoryChange();
}

void THTMLViewer::ScrollToAnchor(const std::string& anchor)
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->ScrollToAnchor(anchor);
    if (anchor.empty()) return;
    m_pendingAnchor = ToQString(anchor);
    ScrollToPendingAnchor();
    // The first scroll bar of a long page narrows the view and wraps the text again once the
    // pending layout requests are handled: the anchor is looked up again after them.
    if (m_anchorQueued) return;
    m_anchorQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_anchorQueued = false;
        if (!isVisible()) return; // shown later: showEvent scrolls
        ScrollToPendingAnchor();
        m_pendingAnchor.clear();
    });
}

void THTMLViewer::ScrollToPendingAnchor()
{
    if (m_pendingAnchor.isEmpty()) return;
    int position = -1;
    for (QTextBlock block = document()->begin(); block.isValid() && position < 0; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorNames().contains(m_pendingAnchor)) {
                position = fragment.position();
                break;
            }
        }
    if (position < 0) return;
    document()->documentLayout()->documentSize();
    QTextCursor cursor(document());
    cursor.setPosition(position);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + cursorRect(cursor).top());
}

void THTMLViewer::LoadFromString(const std::string& html, const std::string& basePath)
{
    ResetPage();
    m_fromString = true;
    m_stringSource = html;
    m_currentFile = basePath;
    ShowHtml(ToQString(html), basePath);
}

std::string THTMLViewer::DocumentTitle() const { return FromQString(documentTitle()); }

void THTMLViewer::Reload()
{
    // A frame set is laid out afresh, its frames at their own documents' tops.
    const int pos = HasFrames() ? 0 : VScrollPos();
    if (m_fromString) {
        LoadFromString(std::string(m_stringSource), std::string(m_currentFile));
        if (!HasFrames()) SetVScrollPos(pos);
        return;
    }
    if (m_currentFile.empty()) return;
    ShowDocument(std::string(m_currentFile));
    if (!HasFrames()) SetVScrollPos(pos);
    if (m_historyIndex >= 0) m_history[m_historyIndex].Title = DocumentTitle();
}

std::string THTMLViewer::HTMLExpandFilename(const std::string& link) const
{
    // A link clicked in a frame is taken against that frame's document.
    if (THTMLViewer* reader = Reader(); reader != this) return reader->HTMLExpandFilename(link);
    const std::size_t hash = link.find('#');
    const std::string path = link.substr(0, hash);
    if (path.empty()) return m_currentFile;
    return ExpandWinPath(m_currentFile, path);
}

void THTMLViewer::ShowDocument(const std::string& winPath)
{
    const std::string full = winPath.empty() ? std::string() : ExpandWinPath({}, winPath);
    if (full.empty() || !PackFileExists(full)) throw EFOpenError("Can't locate file: " + full);
    const std::string content = ReadFile(full);
    const std::string_view bytes = content;

    ResetPage();
    m_fromString = false;
    m_stringSource.clear();
    m_currentFile = full;
    const std::string ext = ExtensionOf(full);
    const QString title = ToQString(FileNameOf(full)).toHtmlEscaped();
    if (IsPictureExt(ext)) {
        const QString key = ResourceKey(full);
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        m_pictures.insert(SheetKey(full), image);
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        m_lastPictureSize = reader.size();
        ApplyLook();
        setHtml(QStringLiteral("<html><head><title>%1</title></head><body><img src=\"%2\"></body></html>")
                    .arg(title, key));
        m_loaded = true;
        return;
    }
    if (IsPlainTextExt(ext)) {
        const QString text = ToQString(bytes).toHtmlEscaped();
        ApplyLook();
        setHtml(QStringLiteral("<html><head><title>%1</title></head><body><pre style=\"font-family: '%2'\">%3</pre>"
                               "</body></html>")
                    .arg(title, ToQString(m_preFontName).toHtmlEscaped(), text));
        m_loaded = true;
        return;
    }
    ShowHtml(DecodeText(bytes), full);
}

void THTMLViewer::ShowHtml(const QString& html, const std::string& basePath)
{
    if (ShowFrameSet(html, basePath)) {
        m_loaded = true;
        return;
    }
    const QString rewritten = RewriteReferences(ReplaceDropDowns(html), basePath);
    ApplyLook();
    if (!m_pageCss.isEmpty()) document()->setDefaultStyleSheet(document()->defaultStyleSheet() + QLatin1Char('\n') + m_pageCss);
    m_hover.clear(); // its ranges belonged to the document being replaced
    setHtml(rewritten);
    MendMargins(document());
    m_loaded = true;
    CheckVisitedLinks();
    FindDropDownPositions();
    PlaceDropDowns(true);
}

void THTMLViewer::ResetPage()
{
    m_resources.clear();
    m_pictures.clear();
    m_pendingAnchor.clear();
    m_pictureInfo.clear();
    m_linkTargets.clear();
    m_baseTarget.clear();
    ClearDropDowns();
    ClearFrames();
}

QString THTMLViewer::ResourceKey(const std::string& winPath)
{
    const QString key = QStringLiteral("res:%1").arg(m_nextKey++);
    m_resources.insert(key, winPath);
    return key;
}

QString THTMLViewer::RewriteStyleElements(const QString& html, const std::string& basePath)
{
    // Qt's markup reader takes any "<" in a style element for a tag and drops the sheet, and
    // exported pages wrap their rules in "<!--": the element keeps only the rules laid out.
    // All of them become one sheet, in their order: Qt would weigh a rule of a later sheet by its
    // place in that sheet alone. It follows the viewer's own rules in the document's default sheet,
    // beating them as a page's sheet does; Qt matches every sheet at every element and its parents,
    // so one fewer counts. Imported sheets take the place of their @import lines.
    static const QRegularExpression sheetRe(QStringLiteral("<(style|link)\\b[^>]{0,4096}>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The rules are taken by reference from the caches, which keep every element in place while
    // they grow; they are emptied only between pages.
    if (PageSheets().size() >= kMaxPageSheets) PageSheets().clear();
    std::vector<const RCssRule*> rules;
    QString result;
    qsizetype last = 0;
    qsizetype first = -1;
    for (auto it = sheetRe.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        if (tag.capturedStart(0) < last) continue;
        const std::vector<RCssRule>* sheet = nullptr;
        qsizetype end = tag.capturedEnd(0);
        if (tag.captured(1).compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
            const qsizetype close = html.indexOf(QLatin1String("</style"), end, Qt::CaseInsensitive);
            if (close < 0) break;
            sheet = &PageSheet(html.mid(end, close - end), basePath);
            const qsizetype closeEnd = html.indexOf(QLatin1Char('>'), close);
            end = closeEnd < 0 ? html.size() : closeEnd + 1;
        } else {
            const QString text = tag.captured(0);
            if (!IsAppliedSheet(AttributeOf(text, QStringLiteral("rel")))) continue;
            const std::string reference = TrimBlanks(FromQString(AttributeOf(text, QStringLiteral("href"))));
            if (!reference.empty() && !HasScheme(reference)) sheet = &LinkedSheet(ExpandWinPath(basePath, reference));
        }
        result += QStringView(html).mid(last, tag.capturedStart(0) - last);
        if (first < 0) first = result.size();
        last = end;
        if (sheet) AddSheetRules(*sheet, rules, 0);
    }
    m_bodyStyle.clear();
    m_pageCss.clear();
    if (first < 0) return html;
    result += QStringView(html).mid(last);
    const RPageCss css = CssForPage(rules, m_pageNames,
                                    [this](const QString& text, const std::string& base) { return RewriteCssUrls(text, base); });
    m_bodyStyle = css.BodyStyle;
    m_pageCss = css.Css;
    if (!css.Imports.isEmpty())
        result.insert(first, QStringLiteral("<style type=\"text/css\">") + css.Imports +
                                 QStringLiteral("</style>"));
    return result;
}

QString THTMLViewer::RewriteReferences(const QString& source, const std::string& basePath)
{
    // Rules no element of the page can match cost Qt time at every element: the page keeps the rest.
    const bool sheets = source.contains(QLatin1String("<style"), Qt::CaseInsensitive) ||
                        source.contains(QLatin1String("<link"), Qt::CaseInsensitive);
    m_pageNames = sheets ? PageNamesOf(source) : RPageNames();
    const QString html = RewriteStyleElements(source, basePath);
    // Bounded repeats keep a damaged page (a "<" never closed, again and again) from costing
    // time in the square of its size.
    static const QRegularExpression tagRe(QStringLiteral("<(img|link|body|table|td|th|tr|input|a|base)\\b[^>]{0,4096}>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attrRe(
        QStringLiteral("(\\b(?:src|href|background)\\s*=\\s*)(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);

    QString out;
    out.reserve(html.size());
    qsizetype last = 0;
    for (auto it = tagRe.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        const QString name = tag.captured(1).toLower();
        const QString text = name == QLatin1String("body") && !m_bodyStyle.isEmpty()
                                 ? WithStyleFirst(WithReducedStyle(tag.captured(0)), std::exchange(m_bodyStyle, QString()))
                                 : WithReducedStyle(tag.captured(0));
        out += QStringView(html).mid(last, tag.capturedStart(0) - last);
        last = tag.capturedEnd(0);
        if (name == QLatin1String("a")) {
            const QString href = AttributeOf(text, QStringLiteral("href"));
            const QString target = AttributeOf(text, QStringLiteral("target"));
            if (!href.isNull() && !target.isNull() && !m_linkTargets.contains(href)) m_linkTargets.insert(href, target);
            out += text;
            continue;
        }
        if (name == QLatin1String("base")) {
            const QString target = AttributeOf(text, QStringLiteral("target"));
            if (!target.isNull()) m_baseTarget = target;
            out += text;
            continue;
        }
        if (name == QLatin1String("link")) continue;
        QString rewrittenTag;
        qsizetype tagLast = 0;
        QString pictureKey;
        for (auto at = attrRe.globalMatch(text); at.hasNext();) {
            const QRegularExpressionMatch attr = at.next();
            QString value;
            for (int g = 2; g <= 4; ++g)
                if (attr.capturedStart(g) >= 0) value = attr.captured(g);
            const std::string reference = TrimBlanks(FromQString(DecodeEntities(value)));
            if (reference.empty() || HasScheme(reference)) continue;
            const QString key = ResourceKey(ExpandWinPath(basePath, reference));
            if (name == QLatin1String("img") && attr.captured(1).startsWith(QLatin1String("src"), Qt::CaseInsensitive))
                pictureKey = key;
            rewrittenTag += QStringView(text).mid(tagLast, attr.capturedStart(0) - tagLast);
            rewrittenTag += attr.captured(1) + QLatin1Char('"') + key + QLatin1Char('"');
            tagLast = attr.capturedEnd(0);
        }
        rewrittenTag += QStringView(text).mid(tagLast);
        // Qt keeps neither title nor alt of a picture; the tool-tip of the object under a point needs them.
        if (!pictureKey.isEmpty())
            m_pictureInfo.insert(pictureKey, {FromQString(AttributeOf(text, QStringLiteral("title"))),
                                              FromQString(AttributeOf(text, QStringLiteral("alt")))});
        out += rewrittenTag;
    }
    out += QStringView(html).mid(last);
    return out;
}

QString THTMLViewer::RewriteCssUrls(const QString& css, const std::string& basePath)
{
    static const QRegularExpression urlRe(QStringLiteral("url\\(\\s*(?:\"([^\"]{0,1024})\"|'([^']{0,1024})'|([^)\\s]{0,1024}))\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = urlRe.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value;
        for (int g = 1; g <= 3; ++g)
            if (m.capturedStart(g) >= 0) value = m.captured(g);
        const std::string reference = TrimBlanks(FromQString(value));
        if (reference.empty() || HasScheme(reference)) continue;
        out += QStringView(css).mid(last, m.capturedStart(0) - last);
        // A picture that is not there would still replace the colour given beside it: a note box
        // whose sheet names a missing picture keeps its background colour.
        const std::string path = ExpandWinPath(basePath, reference);
        if (PackFileExists(path)) out += QStringLiteral("url(\"%1\")").arg(ResourceKey(path));
        else out += QStringLiteral("none");
        last = m.capturedEnd(0);
    }
    out += QStringView(css).mid(last);
    return out;
}

QVariant THTMLViewer::loadResource(int type, const QUrl& name)
{
    const QString key = name.toString();
    const auto found = m_resources.constFind(key);
    // Anything not rewritten is taken as a reference relative to the document.
    if (const auto placeholder = m_placeholders.constFind(key); placeholder != m_placeholders.cend()) {
        QImage room(*placeholder, QImage::Format_ARGB32);
        room.fill(Qt::transparent);
        return room;
    }
    const std::string path = found != m_resources.cend() ? *found : ExpandWinPath(m_currentFile, FromQString(key));
    if (type == QTextDocument::ImageResource && !m_viewImages) return {};
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource) return {};
    if (path.empty()) return {};
    if (type == QTextDocument::ImageResource) {
        // Each reference has a key of its own; a picture used again on the page is read and decoded once.
        const QString pictureKey = SheetKey(path);
        auto picture = m_pictures.constFind(pictureKey);
        if (picture == m_pictures.cend()) {
            QImage image;
            try {
                if (PackFileExists(path)) {
                    const std::string bytes = ReadFile(path);
                    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
                }
            } catch (const std::exception&) {
                // A picture that cannot be read is left out, once.
            }
            picture = m_pictures.insert(pictureKey, image);
        }
        if (picture->isNull()) return {};
        m_lastPictureSize = picture->size();
        return *picture;
    }
    std::vector<const RCssRule*> rules;
    for (const RCssRule& rule : LinkedSheet(path)) rules.push_back(&rule);
    const RPageCss css = CssForPage(
        rules, m_pageNames, [this](const QString& text, const std::string& base) { return RewriteCssUrls(text, base); }, false);
    return css.Imports + css.Css;
}

void THTMLViewer::ApplyLook()
{
    QFont font(ToQString(m_fontName));
    font.setPointSize(std::max(1, m_fontSize));
    document()->setDefaultFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, m_fontColor);
    pal.setColor(QPalette::Base, m_background);
    pal.setColor(QPalette::Link, m_hotSpotColor);
    pal.setColor(QPalette::LinkVisited, m_visitedColor);
    setPalette(pal);
    document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; %2} pre, code, tt, kbd, samp, xmp, listing { font-family: '%3'; }")
            .arg(m_hotSpotColor.name(),
                 // Only the links' own underline goes; a page's sheet, style or <u> still underlines.
                 m_noLinkUnderline ? QStringLiteral("text-decoration: none; } u a, ins a { text-decoration: underline; ")
                                   : QString(),
                 ToQString(m_preFontName)));
}

void THTMLViewer::SetDefFontName(const std::string& name) { m_fontName = name.empty() ? "Arial" : name; }
void THTMLViewer::SetDefFontColor(const QColor& color) { m_fontColor = color; }
void THTMLViewer::SetDefFontSize(int points) { m_fontSize = points; }
void THTMLViewer::SetDefPreFontName(const std::string& name) { m_preFontName = name; }
void THTMLViewer::SetDefHotSpotColor(const QColor& color) { m_hotSpotColor = color; }
void THTMLViewer::SetDefVisitedLinkColor(const QColor& color) { m_visitedColor = color; }
void THTMLViewer::SetDefBackground(const QColor& color)
{
    m_background = color;
    ApplyLook();
}
void THTMLViewer::SetNoLinkUnderline(bool on) { m_noLinkUnderline = on; }
void THTMLViewer::SetDefOverLinkColor(const QColor& color) { m_overLinkColor = color; }
void THTMLViewer::SetViewImages(bool on) { m_viewImages = on; }

void THTMLViewer::SetNoSelect(bool on)
{
    m_noSelect = on;
    setTextInteractionFlags(on ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                               : Qt::TextBrowserInteraction);
}

void THTMLViewer::AddVisitedLink(const std::string& winPath)
{
    // The frames of a frame set share the top viewer's list.
    if (m_parentViewer) {
        Top()->AddVisitedLink(winPath);
        return;
    }
    const auto same = [&](const std::string& p) { return LocaleSameText(p, winPath); };
    m_visited.erase(std::remove_if(m_visited.begin(), m_visited.end(), same), m_visited.end());
    m_visited.insert(m_visited.begin(), winPath);
    if (m_visited.size() > static_cast<std::size_t>(kVisitedMaxCount)) m_visited.resize(kVisitedMaxCount);
}

void THTMLViewer::CheckVisitedLinks()
{
    // The lit link gives its colour back first, or leaving it would undo the visited colour.
    HighlightLinkAt(QPoint(-1, -1));
    struct RRange {
        int Start;
        int Length;
        QTextCharFormat Change;
    };
    const std::vector<std::string>& visitedLinks = Top()->m_visited;
    std::vector<RRange> ranges;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            QTextCharFormat change;
            const std::string href = FromQString(format.anchorHref());
            if (href[0] != '#' && !HasScheme(href)) {
                const std::string full = HTMLExpandFilename(href);
                const bool visited = std::any_of(visitedLinks.begin(), visitedLinks.end(),
                                                 [&](const std::string& p) { return LocaleSameText(p, full); });
                if (visited) change.setForeground(m_visitedColor);
            }
            if (!change.properties().isEmpty()) ranges.push_back({fragment.position(), fragment.length(), change});
        }
    }
    for (const RRange& range : ranges) {
        QTextCursor cursor(document());
        cursor.setPosition(range.Start);
        cursor.setPosition(range.Start + range.Length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(range.Change);
    }
    for (const RFrameEntry& frame : m_frames)
        if (frame.Viewer) frame.Viewer->CheckVisitedLinks();
}

void THTMLViewer::HotSpotClick(const std::string& href, const std::string& target)
{
    // A frame hands its links to the top viewer's handler, as the frame the reader works in.
    THTMLViewer* top = Top();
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
    if (!href.empty() && !HasScheme(href)) {
        const std::size_t hash = href.find('#');
        full = HTMLExpandFilename(href) + (hash == std::string::npos ? std::string() : href.substr(hash));
    }
    THTMLViewer* into = nullptr;
    if (name == "_parent")
        into = m_parentViewer;
    else if (name != "_top" && name != "_blank")
        into = Top()->FrameViewer(target);
    if (!into) into = Top();
    into->FollowLink(full);
}

THTMLViewer* THTMLViewer::Top()
{
    THTMLViewer* viewer = this;
    while (viewer->m_parentViewer) viewer = viewer->m_parentViewer;
    return viewer;
}

const THTMLViewer* THTMLViewer::Top() const { return const_cast<THTMLViewer*>(this)->Top(); }

THTMLViewer* THTMLViewer::ActiveViewer() const
{
    auto* self = const_cast<THTMLViewer*>(this);
    if (!m_loaded) return nullptr;
    if (m_frames.empty()) return self;
    THTMLViewer* active = Top()->m_activeFrame.data();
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

THTMLViewer* THTMLViewer::Reader() const
{
    THTMLViewer* active = ActiveViewer();
    return active ? active : const_cast<THTMLViewer*>(this);
}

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
    SetNoSelect(other.m_noSelect);
    ApplyLook();
}

bool THTMLViewer::ShowFrameSet(const QString& html, const std::string& basePath)
{
    if (!IsFrameSetPage(html)) return false;
    static const QRegularExpression titleRe(QStringLiteral("<title\\b[^>]{0,256}>([^<]{0,4096})</title"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch title = titleRe.match(html);
    ApplyLook();
    setHtml(QStringLiteral("<html><head><title>%1</title></head><body></body></html>")
                .arg(title.hasMatch() ? title.captured(1) : QString()));
    // A frame document that is a frame set in turn, too deep, shows nothing.
    if (m_frameDepth >= kMaxViewerNesting) return true;

    const RFrameNode root = ParseFrameSet(html);
    std::vector<std::pair<THTMLViewer*, std::string>> loads;
    const std::function<QSplitter*(const RFrameNode&)> build = [&](const RFrameNode& set) {
        auto* splitter = new TFrameSplitter(set.Rows ? Qt::Vertical : Qt::Horizontal, FromQString(set.Sizes));
        const int entries = SizeEntries(set.Sizes);
        for (int i = 0; i < entries && i < static_cast<int>(set.Children.size()); ++i) {
            const RFrameNode& node = set.Children[i];
            if (node.IsSet) {
                splitter->addWidget(build(node));
                continue;
            }
            auto* frame = new THTMLViewer;
            frame->m_parentViewer = this;
            frame->m_frameDepth = m_frameDepth + 1;
            frame->m_frameName = FromQString(node.Name.trimmed());
            frame->CopyLookFrom(*this);
            // The frame set's sizes rule, not the scroll area's wish for room.
            frame->setMinimumSize(1, 1);
            splitter->addWidget(frame);
            m_frames.push_back({frame, frame->m_frameName});
            const std::string src = TrimBlanks(FromQString(node.Src));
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
    if (!m_frames.empty() && m_frames.front().Viewer) setFocusProxy(m_frames.front().Viewer);
    return true;
}

void THTMLViewer::ClearFrames()
{
    if (!m_frameRoot && m_frames.empty()) return;
    THTMLViewer* top = Top();
    if (top->m_activeFrame && m_frameRoot && m_frameRoot->isAncestorOf(top->m_activeFrame)) top->m_activeFrame = nullptr;
    setFocusProxy(nullptr);
    m_frames.clear();
    // Later: the link that replaces the frame set may still be running inside one of its frames.
    if (m_frameRoot) {
        m_frameRoot->hide();
        m_frameRoot->deleteLater();
        m_frameRoot = nullptr;
    }
}

void THTMLViewer::FollowLink(const std::string& href)
{
    if (href.empty() || HasScheme(href)) return;
    const std::size_t hash = href.find('#');
    const QString anchor = hash == std::string::npos ? QString() : ToQString(href.substr(hash + 1));
    if (hash != 0) {
        const std::string full = HTMLExpandFilename(href);
        if (m_currentFile.empty() || !LocaleSameText(full, m_currentFile) || hash == std::string::npos) {
            LoadFromFile(full);
            AddVisitedLink(full);
            CheckVisitedLinks();
        }
    }
    if (!anchor.isEmpty()) ScrollToAnchor(FromQString(anchor));
}

void THTMLViewer::OnAnchorClicked()
{
    QString href;
    if (m_inMouseRelease) {
        href = m_pressedHref;
    } else if (!m_keyHref.isEmpty()) {
        href = m_keyHref;
    } else {
        href = textCursor().charFormat().anchorHref();
    }
    if (href.isEmpty()) return;
    const QString target = m_linkTargets.value(href, m_baseTarget);
    try {
        HotSpotClick(FromQString(href), FromQString(target));
    } catch (const std::exception&) {
        // A link to a page that is gone leaves the page on view.
    }
}

void THTMLViewer::mousePressEvent(QMouseEvent* event)
{
    if (m_parentViewer) Top()->m_activeFrame = this;
    m_pressedHref = anchorAt(event->position().toPoint());
    QTextBrowser::mousePressEvent(event);
}

void THTMLViewer::keyPressEvent(QKeyEvent* event)
{
    // The keyboard selects the whole anchor before Enter activates it.
    const QTextCursor cursor = textCursor();
    m_keyHref.clear();
    if (cursor.hasSelection()) {
        QTextCursor first(document());
        first.setPosition(std::min(cursor.selectionStart() + 1, cursor.selectionEnd()));
        m_keyHref = first.charFormat().anchorHref();
    }
    QTextBrowser::keyPressEvent(event);
    m_keyHref.clear();
}

void THTMLViewer::mouseMoveEvent(QMouseEvent* event)
{
    QTextBrowser::mouseMoveEvent(event);
    if (m_overLinkColor.isValid()) HighlightLinkAt(event->position().toPoint());
}

void THTMLViewer::leaveEvent(QEvent* event)
{
    QTextBrowser::leaveEvent(event);
    HighlightLinkAt(QPoint(-1, -1));
}

void THTMLViewer::HighlightLinkAt(QPoint viewportPoint)
{
    const QString href = viewportPoint.x() < 0 ? QString() : anchorAt(viewportPoint);
    int start = -1;
    int end = -1;
    if (!href.isEmpty()) {
        // The link under the pointer: the run of fragments of its block that lead to the same place.
        const QTextCursor at = cursorForPosition(viewportPoint);
        const QTextBlock block = at.block();
        const int position = at.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const bool same = fragment.charFormat().anchorHref() == href;
            if (same && start < 0) start = fragment.position();
            if (same) end = fragment.position() + fragment.length();
            if (!same && start >= 0) {
                if (end >= position) break;
                start = end = -1; // an earlier link to the same place
            }
        }
    }
    if (start == m_hoverStart && end == m_hoverEnd) return;
    // Give back the colours of the link left, then light the one entered.
    const bool modified = document()->isModified();
    for (const RHoverRange& range : m_hover) {
        QTextCursor cursor(document());
        cursor.setPosition(range.Start);
        cursor.setPosition(range.Start + range.Length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(range.Foreground);
        cursor.mergeCharFormat(format);
    }
    m_hover.clear();
    m_hoverStart = start;
    m_hoverEnd = end;
    if (start >= 0) {
        for (auto it = document()->findBlock(start).begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.position() >= start && fragment.position() < end)
                m_hover.push_back({fragment.position(), fragment.length(), fragment.charFormat().foreground()});
        }
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(m_overLinkColor);
        cursor.mergeCharFormat(format);
    }
    document()->setModified(modified);
}

void THTMLViewer::mouseReleaseEvent(QMouseEvent* event)
{
    m_inMouseRelease = true;
    QTextBrowser::mouseReleaseEvent(event);
    m_inMouseRelease = false;
}

void THTMLViewer::focusInEvent(QFocusEvent* event)
{
    if (m_parentViewer) Top()->m_activeFrame = this;
    QTextBrowser::focusInEvent(event);
}

void THTMLViewer::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    ScrollToPendingAnchor();
    if (m_frameRoot) m_frameRoot->setGeometry(rect());
    if (!m_dropDowns.empty()) PlaceDropDowns(true);
}

void THTMLViewer::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    if (!m_pendingAnchor.isEmpty()) ScrollToAnchor(FromQString(m_pendingAnchor));
}

void THTMLViewer::contextMenuEvent(QContextMenuEvent* event)
{
    // The owner shows its own page menu on the press; the text edit's standard menu never opens.
    event->accept();
}

void THTMLViewer::scrollContentsBy(int dx, int dy)
{
    QTextBrowser::scrollContentsBy(dx, dy);
    if (!m_dropDowns.empty()) PlaceDropDowns(true);
}

std::string THTMLViewer::HistoryPath(int index) const
{
    return index >= 0 && index < HistoryCount() ? m_history[index].Path : std::string();
}

std::string THTMLViewer::HistoryTitle(int index) const
{
    return index >= 0 && index < HistoryCount() ? m_history[index].Title : std::string();
}

int THTMLViewer::HistoryPosition(const std::string& winPath) const
{
    const std::string full = winPath.empty() ? std::string() : ExpandWinPath({}, winPath);
    for (int i = 0; i < HistoryCount(); ++i)
        if (LocaleSameText(m_history[i].Path, full)) return i;
    return -1;
}

void THTMLViewer::AddHistoryEntry(const std::string& winPath)
{
    if (m_historyIndex >= 0 && LocaleSameText(m_history[m_historyIndex].Path, winPath)) {
        m_history[m_historyIndex].Title = DocumentTitle();
        m_history[m_historyIndex].ScrollPos = 0;
        return;
    }
    m_history.resize(static_cast<std::size_t>(m_historyIndex + 1));
    m_history.push_back({winPath, DocumentTitle(), 0});
    while (HistoryCount() > kHistoryMaxCount) m_history.erase(m_history.begin());
    m_historyIndex = HistoryCount() - 1;
}

void THTMLViewer::SaveScrollPos()
{
    // A frame set comes back with its frames at their tops.
    if (m_historyIndex >= 0 && !m_fromString) m_history[m_historyIndex].ScrollPos = HasFrames() ? 0 : VScrollPos();
}

void THTMLViewer::GoToHistory(int index)
{
    if (index < 0 || index >= HistoryCount() || index == m_historyIndex) return;
    SaveScrollPos();
    ShowDocument(m_history[index].Path);
    m_historyIndex = index;
    m_history[index].Title = DocumentTitle();
    if (!HasFrames()) SetVScrollPos(m_history[index].ScrollPos);
    NotifyHistoryChange();
}

void THTMLViewer::GoBack()
{
    if (CanGoBack()) GoToHistory(m_historyIndex - 1);
}

void THTMLViewer::GoForward()
{
    if (CanGoForward()) GoToHistory(m_historyIndex + 1);
}

void THTMLViewer::NotifyHistoryChange()
{
    if (m_onHistoryChange) m_onHistoryChange();
}

bool THTMLViewer::FindText(const std::string& text, bool matchCase)
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->FindText(text, matchCase);
    if (text.empty()) return false;
    QTextDocument::FindFlags flags;
    if (matchCase) flags |= QTextDocument::FindCaseSensitively;
    QTextCursor from(document());
    from.setPosition(textCursor().position());
    const QTextCursor hit = document()->find(ToQString(text), from, flags);
    if (hit.isNull()) return false;
    document()->documentLayout()->documentSize();
    QTextCursor start = hit;
    start.setPosition(hit.selectionStart());
    const bool outside = cursorRect(start).top() < 0 || cursorRect(hit).bottom() > viewport()->height();
    setTextCursor(hit);
    if (outside) {
        // Setting the cursor brought the hit to an edge; move it on to the middle.
        const int middle = (cursorRect(start).top() + cursorRect(hit).bottom()) / 2;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + middle - viewport()->height() / 2);
    }
    return true;
}

void THTMLViewer::SelectAll()
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->SelectAll();
    selectAll();
}

void THTMLViewer::CopyToClipboard()
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->CopyToClipboard();
    copy();
}

int THTMLViewer::VScrollPos() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->VScrollPos();
    return verticalScrollBar()->value();
}

void THTMLViewer::SetVScrollPos(int pos)
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->SetVScrollPos(pos);
    // The scroll range follows the layout, so finish it before a position beyond the first screen.
    document()->documentLayout()->documentSize();
    verticalScrollBar()->setValue(pos);
}

QString THTMLViewer::ReplaceDropDowns(const QString& html)
{
    static const QRegularExpression optionRe(QStringLiteral("<option\\b[^>]{0,4096}>"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    qsizetype pos = 0;
    while (static_cast<int>(m_dropDowns.size()) < kMaxDropDowns) {
        const qsizetype open = html.indexOf(QLatin1String("<select"), pos, Qt::CaseInsensitive);
        if (open < 0) break;
        const qsizetype after = open + 7;
        if (after < html.size() && !html[after].isSpace() && html[after] != QLatin1Char('>')) {
            pos = after;
            continue;
        }
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), open);
        if (tagEnd < 0) break;
        // A list never closed is left as it stands.
        const qsizetype close = html.indexOf(QLatin1String("</select"), tagEnd, Qt::CaseInsensitive);
        if (close < 0) break;
        const qsizetype closeTagEnd = html.indexOf(QLatin1Char('>'), close);
        const qsizetype end = closeTagEnd < 0 ? html.size() : closeTagEnd + 1;
        const QString tag = html.mid(open, tagEnd + 1 - open);
        const QString inner = html.mid(tagEnd + 1, close - tagEnd - 1);

        RDropDown list;
        list.Name = FromQString(AttributeOf(tag, QStringLiteral("name")));
        auto* combo = new QComboBox(viewport());
        combo->hide();
        int chosen = 0;
        int count = 0;
        for (auto it = optionRe.globalMatch(inner); it.hasNext() && count < kMaxOptions; ++count) {
            const QRegularExpressionMatch option = it.next();
            qsizetype textEnd = inner.indexOf(QLatin1Char('<'), option.capturedEnd(0));
            if (textEnd < 0) textEnd = inner.size();
            const QString text = OptionText(inner.mid(option.capturedEnd(0), textEnd - option.capturedEnd(0)));
            const QString value = AttributeOf(option.captured(0), QStringLiteral("value"));
            if (IsSelectedOption(option.captured(0))) chosen = count;
            combo->addItem(text);
            list.Values.push_back(FromQString(value.isNull() ? text : value));
        }
        combo->setCurrentIndex(combo->count() > 0 ? chosen : -1);
        QSize size = combo->sizeHint();
        size.setWidth(std::min(size.width(), kMaxDropDownWidth));
        list.Combo = combo;
        list.Key = QStringLiteral("ctl:%1").arg(m_nextKey++);
        m_placeholders.insert(list.Key, size);

        out += QStringView(html).mid(last, open - last);
        out += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">").arg(list.Key).arg(size.width()).arg(size.height());
        m_dropDowns.push_back(std::move(list));
        last = end;
        pos = end;
    }
    out += QStringView(html).mid(last);
    return out;
}

void THTMLViewer::ClearDropDowns()
{
    for (RDropDown& list : m_dropDowns)
        if (list.Combo) {
            list.Combo->hide();
            list.Combo->deleteLater();
        }
    m_dropDowns.clear();
    m_placeholders.clear();
}

void THTMLViewer::FindDropDownPositions()
{
    if (m_dropDowns.empty()) return;
    QHash<QString, std::size_t> byKey;
    for (std::size_t i = 0; i < m_dropDowns.size(); ++i) byKey.insert(m_dropDowns[i].Key, i);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            const auto found = byKey.constFind(fragment.charFormat().toImageFormat().name());
            if (found != byKey.cend() && m_dropDowns[*found].Position < 0) m_dropDowns[*found].Position = fragment.position();
        }
}

void THTMLViewer::SchedulePlaceDropDowns()
{
    // The layout reports its progress from inside itself: place the lists once it is done.
    if (m_dropDowns.empty() || m_placePending) return;
    m_placePending = true;
    QTimer::singleShot(0, this, [this] {
        m_placePending = false;
        PlaceDropDowns(true);
    });
}

void THTMLViewer::PlaceDropDowns(bool finishLayout)
{
    if (m_dropDowns.empty()) return;
    if (finishLayout) document()->documentLayout()->documentSize();
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (RDropDown& list : m_dropDowns) {
        if (!list.Combo) continue;
        const QRectF rect = list.Position >= 0 ? ObjectRect(list.Position) : QRectF();
        if (rect.isEmpty()) {
            list.Combo->hide();
            continue;
        }
        list.Combo->setGeometry(rect.toAlignedRect().translated(-scroll));
        list.Combo->show();
    }
}

QRectF THTMLViewer::ObjectRect(int position) const
{
    QTextDocument* doc = document();
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid()) return {};
    const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid()) return {};
    const QTextCharFormat format = FormatAt(doc, position);
    if (!format.isImageFormat()) return {};
    const QTextImageFormat image = format.toImageFormat();
    const qreal left = line.cursorToX(inBlock);
    const qreal width = line.cursorToX(inBlock + 1) - left;
    qreal height = image.height();
    if (height <= 0) {
        const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(image.name()));
        const QSizeF natural = resource.canConvert<QImage>() ? QSizeF(resource.value<QImage>().size()) : QSizeF();
        height = natural.width() > 0 && image.width() > 0 ? natural.height() * image.width() / natural.width()
                                                          : natural.height();
    }
    if (height <= 0) height = line.ascent();
    // Where Qt's layout puts an inline picture on its line.
    qreal top = line.y() + line.ascent() - height;
    switch (image.verticalAlignment()) {
    case QTextCharFormat::AlignMiddle: {
        const qreal halfX = QFontMetricsF(image.font()).xHeight() / 2;
        top = line.y() + line.ascent() - (height + halfX) / 2;
        break;
    }
    case QTextCharFormat::AlignTop:
        top = line.y();
        break;
    case QTextCharFormat::AlignBottom:
        top = line.y() + line.height() - height;
        break;
    default:
        break;
    }
    return QRectF(blockRect.left() + left, blockRect.top() + top, width, height);
}

std::vector<RFormControl> THTMLViewer::FormControls() const
{
    if (THTMLViewer* reader = Reader(); reader != this) return reader->FormControls();
    std::vector<RFormControl> controls;
    for (const RDropDown& list : m_dropDowns) {
        RFormControl control;
        control.Name = list.Name;
        const int chosen = list.Combo ? list.Combo->currentIndex() : -1;
        if (chosen >= 0 && chosen < static_cast<int>(list.Values.size())) {
            control.Value = list.Values[chosen];
            control.Text = FromQString(list.Combo->itemText(chosen));
        }
        controls.push_back(std::move(control));
    }
    return controls;
}

std::optional<RHtmlObject> THTMLViewer::ObjectAt(QPoint viewportPoint) const
{
    if (!m_frames.empty()) {
        // The frame under the point answers for it.
        const QPoint inOwner = viewport()->mapTo(this, viewportPoint);
        for (const RFrameEntry& frame : m_frames) {
            if (!frame.Viewer) continue;
            const QPoint inFrame = frame.Viewer->viewport()->mapFrom(this, inOwner);
            if (frame.Viewer->viewport()->rect().contains(inFrame)) return frame.Viewer->ObjectAt(inFrame);
        }
        return std::nullopt;
    }
    if (!m_loaded) return std::nullopt;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const QPointF point = QPointF(viewportPoint) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int near = layout->hitTest(point, Qt::FuzzyHit);
    for (const int position : {near, near - 1}) {
        if (position < 0) continue;
        const QTextCharFormat format = FormatAt(document(), position);
        if (!format.isImageFormat() || !ObjectRect(position).contains(point)) continue;
        const QString key = format.toImageFormat().name();
        if (m_placeholders.contains(key)) return RHtmlObject{};
        RHtmlObject object;
        object.IsPicture = true;
        const auto path = m_resources.constFind(key);
        object.Source = path != m_resources.cend() ? *path : ExpandWinPath(m_currentFile, FromQString(key));
        const RPictureInfo info = m_pictureInfo.value(key);
        object.ToolTip = !info.Title.empty() ? info.Title : info.Alt;
        return object;
    }
    if (layout->hitTest(point, Qt::ExactHit) >= 0) return RHtmlObject{};
    return std::nullopt;
}
