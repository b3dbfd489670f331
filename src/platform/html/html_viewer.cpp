#include "platform/html/html_viewer.h"

#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view s)
{
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

bool IsNetworkPath(std::string_view s) { return s.size() >= 2 && IsSep(s[0]) && IsSep(s[1]); }

// Folds "." and ".." of a whole path and joins its pieces with "\".
std::string FoldPath(std::string_view path)
{
    std::string root;
    std::size_t keep = 0; // pieces ".." may not remove
    std::string_view rest = path;
    if (HasDrive(path)) {
        root = std::string(path.substr(0, 2)) + "\\";
        rest = path.substr(2);
    } else if (IsNetworkPath(path)) {
        root = "\\\\";
        keep = 2; // server and share
    } else if (!path.empty() && IsSep(path[0])) {
        root = "\\";
    }
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        const std::string_view piece = rest.substr(i, j - i);
        if (piece == "..") {
            if (pieces.size() > keep) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.emplace_back(piece);
        }
        i = j + 1;
    }
    std::string out = root;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k) out += '\\';
        out += pieces[k];
    }
    return out;
}

bool IsPictureExt(const std::string& ext)
{
    return ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

bool IsPlainTextExt(const std::string& ext) { return ext == ".txt" || ext == ".inf" || ext == ".diz"; }

// The extension of the last piece, small ASCII letters, with its dot; empty when none.
std::string ExtensionOf(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return AsciiLower(std::string_view(path).substr(dot));
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A scheme of two or more letters (http:, copy:, rungame:); a drive letter is not one.
bool HasScheme(std::string_view href)
{
    std::size_t i = 0;
    while (i < href.size() && (std::isalnum(static_cast<unsigned char>(href[i])) || href[i] == '+' ||
                               href[i] == '-' || href[i] == '.'))
        ++i;
    return i >= 2 && i < href.size() && href[i] == ':';
}

QString DecodeEntities(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// The value of one attribute of a tag's text, entities decoded; null when absent.
QString AttributeOf(const QString& tag, const QString& name)
{
    // Compiled once per name: a page may hold thousands of tags.
    static QHash<QString, QRegularExpression> compiled;
    auto re = compiled.constFind(name);
    if (re == compiled.cend())
        re = compiled.insert(name, QRegularExpression(
                                       QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))").arg(name),
                                       QRegularExpression::CaseInsensitiveOption));
    const QRegularExpressionMatch m = re->match(tag);
    if (!m.hasMatch()) return {};
    for (int g = 1; g <= 3; ++g)
        if (m.capturedStart(g) >= 0) return DecodeEntities(m.captured(g));
    return {};
}

QString DecodeText(std::string_view bytes)
{
    if (DeclaresUtf8(bytes)) {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return ToQString(bytes);
}

} // namespace

std::string ExpandWinPath(std::string_view documentPath, std::string_view reference)
{
    if (HasDrive(reference) || IsNetworkPath(reference)) return FoldPath(reference);
    std::string base(documentPath);
    if (base.empty()) base = ExeDir;
    if (!reference.empty() && IsSep(reference[0])) {
        if (HasDrive(base)) return FoldPath(base.substr(0, 2) + std::string(reference));
        return FoldPath(reference);
    }
    const std::size_t sep = base.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : base.substr(0, sep + 1);
    return FoldPath(folder + std::string(reference));
}

bool DeclaresUtf8(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
    // A declaration stands in the head, near the start.
    const std::string head = AsciiLower(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)));
    for (std::size_t at = head.find("charset"); at != std::string::npos; at = head.find("charset", at + 1)) {
        std::size_t i = at + 7;
        while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\''))
            ++i;
        if (head.compare(i, 5, "utf-8") == 0 || head.compare(i, 4, "utf8") == 0) return true;
    }
    return false;
}

THTMLViewer::THTMLViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this] { OnAnchorClicked(); });
    ApplyLook();
}

void THTMLViewer::LoadFromFile(const std::string& winPath)
{
    SaveScrollPos();
    ShowDocument(winPath);
    AddHistoryEntry(m_currentFile);
    NotifyHistoryChange();
}

void THTMLViewer::LoadFromString(const std::string& html, const std::string& basePath)
{
    m_resources.clear();
    m_fromString = true;
    m_stringSource = html;
    m_currentFile = basePath;
    ShowHtml(ToQString(html), basePath);
}

std::string THTMLViewer::DocumentTitle() const { return FromQString(documentTitle()); }

void THTMLViewer::Reload()
{
    if (m_fromString) {
        const int pos = VScrollPos();
        LoadFromString(std::string(m_stringSource), std::string(m_currentFile));
        SetVScrollPos(pos);
        return;
    }
    if (m_currentFile.empty()) return;
    const int pos = VScrollPos();
    ShowDocument(std::string(m_currentFile));
    SetVScrollPos(pos);
    if (m_historyIndex >= 0) m_history[m_historyIndex].Title = DocumentTitle();
}

std::string THTMLViewer::HTMLExpandFilename(const std::string& link) const
{
    const std::size_t hash = link.find('#');
    const std::string path = link.substr(0, hash);
    if (path.empty()) return m_currentFile;
    return ExpandWinPath(m_currentFile, path);
}

void THTMLViewer::ShowDocument(const std::string& winPath)
{
    const std::string full = winPath.empty() ? std::string() : ExpandWinPath({}, winPath);
    if (full.empty() || !PackFileExists(full)) throw EFOpenError("Can't locate file: " + full);
    const TComprStream stream(full, kFmOpenReadDenyWrite);
    const std::string_view bytes = stream.View();

    m_resources.clear();
    m_fromString = false;
    m_stringSource.clear();
    m_currentFile = full;
    const std::string ext = ExtensionOf(full);
    const QString title = ToQString(FileNameOf(full)).toHtmlEscaped();
    if (IsPictureExt(ext)) {
        const QString key = ResourceKey(full);
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        m_lastPictureSize = reader.size();
        ApplyLook();
        setHtml(QStringLiteral("<html><head><title>%1</title></head><body><img src=\"%2\"></body></html>")
                    .arg(title, key));
        return;
    }
    if (IsPlainTextExt(ext)) {
        const QString text = ToQString(bytes).toHtmlEscaped();
        ApplyLook();
        setHtml(QStringLiteral("<html><head><title>%1</title></head><body><pre style=\"font-family: '%2'\">%3</pre>"
                               "</body></html>")
                    .arg(title, ToQString(m_preFontName).toHtmlEscaped(), text));
        return;
    }
    ShowHtml(DecodeText(bytes), full);
}

void THTMLViewer::ShowHtml(const QString& html, const std::string& basePath)
{
    m_linkTargets.clear();
    m_baseTarget.clear();
    const QString rewritten = RewriteReferences(html, basePath);
    ApplyLook();
    setHtml(rewritten);
    CheckVisitedLinks();
}

QString THTMLViewer::ResourceKey(const std::string& winPath)
{
    const QString key = QStringLiteral("res:%1").arg(m_nextKey++);
    m_resources.insert(key, winPath);
    return key;
}

QString THTMLViewer::RewriteReferences(const QString& html, const std::string& basePath)
{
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
        const QString text = tag.captured(0);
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
        QString rewrittenTag;
        qsizetype tagLast = 0;
        // Qt takes a linked style sheet only when its type is named.
        if (name == QLatin1String("link") && AttributeOf(text, QStringLiteral("type")).isNull() &&
            AttributeOf(text, QStringLiteral("rel")).contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)) {
            rewrittenTag = QStringLiteral("<link type=\"text/css\"");
            tagLast = 5;
        }
        for (auto at = attrRe.globalMatch(text); at.hasNext();) {
            const QRegularExpressionMatch attr = at.next();
            QString value;
            for (int g = 2; g <= 4; ++g)
                if (attr.capturedStart(g) >= 0) value = attr.captured(g);
            const std::string reference = TrimBlanks(FromQString(DecodeEntities(value)));
            if (reference.empty() || HasScheme(reference)) continue;
            rewrittenTag += QStringView(text).mid(tagLast, attr.capturedStart(0) - tagLast);
            rewrittenTag += attr.captured(1) + QLatin1Char('"') + ResourceKey(ExpandWinPath(basePath, reference)) +
                            QLatin1Char('"');
            tagLast = attr.capturedEnd(0);
        }
        rewrittenTag += QStringView(text).mid(tagLast);
        out += rewrittenTag;
    }
    out += QStringView(html).mid(last);

    // Style elements: url() inside them names files as a style sheet does.
    QString result;
    last = 0;
    for (;;) {
        const qsizetype open = out.indexOf(QLatin1String("<style"), last, Qt::CaseInsensitive);
        if (open < 0) break;
        const qsizetype bodyStart = out.indexOf(QLatin1Char('>'), open);
        if (bodyStart < 0) break;
        const qsizetype close = out.indexOf(QLatin1String("</style"), bodyStart, Qt::CaseInsensitive);
        if (close < 0) break;
        result += QStringView(out).mid(last, bodyStart + 1 - last);
        result += RewriteCssUrls(out.mid(bodyStart + 1, close - bodyStart - 1), basePath);
        last = close;
    }
    result += QStringView(out).mid(last);
    return result;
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
        out += QStringLiteral("url(\"%1\")").arg(ResourceKey(ExpandWinPath(basePath, reference)));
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
    const std::string path = found != m_resources.cend() ? *found : ExpandWinPath(m_currentFile, FromQString(key));
    if (type == QTextDocument::ImageResource && !m_viewImages) return {};
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource) return {};
    if (path.empty() || !PackFileExists(path)) return {};
    try {
        const TComprStream stream(path, kFmOpenReadDenyWrite);
        const std::string_view bytes = stream.View();
        if (type == QTextDocument::ImageResource) {
            QImage image;
            image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
            if (image.isNull()) return {};
            m_lastPictureSize = image.size();
            return image;
        }
        return RewriteCssUrls(DecodeText(bytes), path);
    } catch (const std::exception&) {
        return {};
    }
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
                 m_noLinkUnderline ? QStringLiteral("text-decoration: none; ") : QString(),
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
void THTMLViewer::SetViewImages(bool on) { m_viewImages = on; }

void THTMLViewer::SetNoSelect(bool on)
{
    m_noSelect = on;
    setTextInteractionFlags(on ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                               : Qt::TextBrowserInteraction);
}

void THTMLViewer::AddVisitedLink(const std::string& winPath)
{
    const auto same = [&](const std::string& p) { return LocaleSameText(p, winPath); };
    m_visited.erase(std::remove_if(m_visited.begin(), m_visited.end(), same), m_visited.end());
    m_visited.insert(m_visited.begin(), winPath);
    if (m_visited.size() > static_cast<std::size_t>(kVisitedMaxCount)) m_visited.resize(kVisitedMaxCount);
}

void THTMLViewer::CheckVisitedLinks()
{
    struct RRange {
        int Start;
        int Length;
        QTextCharFormat Change;
    };
    std::vector<RRange> ranges;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            QTextCharFormat change;
            if (m_noLinkUnderline && format.fontUnderline()) change.setFontUnderline(false);
            const std::string href = FromQString(format.anchorHref());
            if (href[0] != '#' && !HasScheme(href)) {
                const std::string full = HTMLExpandFilename(href);
                const bool visited = std::any_of(m_visited.begin(), m_visited.end(),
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
}

void THTMLViewer::HotSpotClick(const std::string& href, const std::string& target)
{
    bool handled = false;
    if (m_onHotSpotClick) m_onHotSpotClick(href, target, handled);
    if (!handled) FollowLink(href);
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
    if (!anchor.isEmpty()) scrollToAnchor(anchor);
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

void THTMLViewer::mouseReleaseEvent(QMouseEvent* event)
{
    m_inMouseRelease = true;
    QTextBrowser::mouseReleaseEvent(event);
    m_inMouseRelease = false;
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
    if (m_historyIndex >= 0 && !m_fromString) m_history[m_historyIndex].ScrollPos = VScrollPos();
}

void THTMLViewer::GoToHistory(int index)
{
    if (index < 0 || index >= HistoryCount() || index == m_historyIndex) return;
    SaveScrollPos();
    ShowDocument(m_history[index].Path);
    m_historyIndex = index;
    m_history[index].Title = DocumentTitle();
    SetVScrollPos(m_history[index].ScrollPos);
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

void THTMLViewer::CopyToClipboard() { copy(); }

int THTMLViewer::VScrollPos() const { return verticalScrollBar()->value(); }

void THTMLViewer::SetVScrollPos(int pos)
{
    // The scroll range follows the layout, so finish it before a position beyond the first screen.
    document()->documentLayout()->documentSize();
    verticalScrollBar()->setValue(pos);
}
