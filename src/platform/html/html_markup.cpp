/*
 * Turns the raw text of HTML pages into simpler pieces that a Qt rich-text view can use: decoded
 * text, a tree of frames with their pixel sizes, option labels and a cut-down style sheet. A sheet
 * passes through three stages. ReduceStyleSheet strips it to the rules and properties the layout
 * reads, CssRulesOf splits that text into one record per selector, and CssForPage picks and orders
 * the records one page needs. The later stages rely on the form the earlier ones write, such as a
 * style rule standing on one line. The functions keep no state between calls except constant
 * patterns and tables.
 */
#include "platform/html/html_markup.h"

#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cctype>



// Bytes that DeclaresUtf8 accepts are read as UTF-8, with a leading byte-order mark cut off so
// that it does not become part of the text. Everything else goes unchanged through ToQString.
QString DecodeText(std::string_view bytes)
{
    if (DeclaresUtf8(bytes)) {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return ToQString(bytes);
}

// Compares the first frameset tag with the first body tag. A body after the frame set, as inside a
// noframes part, still leaves a frame-set page, while a frameset that follows a body does not
// count.
bool IsFrameSetPage(const QString& html)
{
    static const QRegularExpression frameSetRe(QStringLiteral("<frameset\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyRe(QStringLiteral("<body\\b"), QRegularExpression::CaseInsensitiveOption);
    const qsizetype frameSet = html.indexOf(frameSetRe);
    if (frameSet < 0) return false;
    const qsizetype body = html.indexOf(bodyRe);
    return body < 0 || frameSet < body;
}

// Walks the frameset, frame and noframes tags in page order and keeps the sets still open on a
// stack. The first frameset becomes the root, and reading stops when the root is closed. A page
// without a frameset gives a default node, and sets left open at the end keep what was read into
// them.
RFrameNode ParseFrameSet(const QString& html)
{
    // The length limit bounds the work on a tag that is not closed; a tag with more than 4096
    // characters after its name is not matched at all.
    static const QRegularExpression tokenRe(QStringLiteral("<(/?)(frameset|frame|noframes)\\b[^>]{0,4096}>"),
                                            QRegularExpression::CaseInsensitiveOption);
    RFrameNode root;
    std::vector<RFrameNode*> open; // the sets being read, outermost first
    int ignoredSets = 0;           // sets past the depth limit, skipped with their contents
    int frames = 0;
    bool started = false;
    qsizetype pos = 0;
    while (pos < html.size()) {
        const QRegularExpressionMatch m = tokenRe.match(html, pos);
        if (!m.hasMatch()) break;
        pos = m.capturedEnd(0);
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString tag = m.captured(0);
        if (name == QLatin1String("noframes")) {
            if (closing) continue;
            // The contents of noframes are stepped over, so tags inside them add nothing to the
            // tree. The position stays on the closing tag, which the next round matches and
            // ignores. Without a closing tag the rest of the page belongs to noframes and reading
            // ends.
            const qsizetype end = html.indexOf(QLatin1String("</noframes"), pos, Qt::CaseInsensitive);
            if (end < 0) break;
            pos = end;
            continue;
        }
        if (name == QLatin1String("frameset")) {
            if (closing) {
                // Closings are first paid against the skipped sets. Otherwise the end of a skipped
                // inner set would close the kept set around it, and later frames would land in the
                // wrong parent.
                if (ignoredSets > 0) {
                    --ignoredSets;
                } else if (!open.empty()) {
                    open.pop_back();
                    if (open.empty()) break;
                }
                continue;
            }
            RFrameNode* node = nullptr;
            if (!started) {
                started = true;
                node = &root;
            } else if (open.empty() || ignoredSets > 0 || static_cast<int>(open.size()) >= kMaxFrameSetDepth ||
                       frames >= kMaxFramesPerPage) {
                ++ignoredSets;
                continue;
            } else {
                // The stack holds pointers into the Children vectors. Growing this vector may move
                // its elements, but those are all finished children: an open child would itself be
                // the back of the stack. Adding to any set other than the innermost would leave
                // dangling pointers.
                open.back()->Children.emplace_back();
                node = &open.back()->Children.back();
            }
            node->IsSet = true;
            const QString rows = AttributeOf(tag, QStringLiteral("rows"));
            // A rows list wins when the tag has both rows and cols.
            node->Rows = !rows.isNull();
            node->Sizes = node->Rows ? rows : AttributeOf(tag, QStringLiteral("cols"));
            open.push_back(node);
            continue;
        }
        // Frames outside an open set, inside a skipped set or past the page's limit are dropped.
        if (closing || open.empty() || ignoredSets > 0 || frames >= kMaxFramesPerPage) continue;
        RFrameNode frame;
        frame.Src = AttributeOf(tag, QStringLiteral("src"));
        frame.Name = AttributeOf(tag, QStringLiteral("name"));
        open.back()->Children.push_back(std::move(frame));
        ++frames;
    }
    return root;
}

// Counts the entries of a size list as commas plus one, so "100,*" has 2. The cap is the same as
// in FrameSetExtents, which keeps this count equal to the number of extents returned there.
int SizeEntries(const QString& sizes)
{
    return std::min<int>(kMaxFrameSizes, static_cast<int>(sizes.count(QLatin1Char(',')) + 1));
}

// Goes through Qt's HTML reader so that entities are decoded and nested tags vanish, then
// collapses runs of white space: "A &amp;  B" becomes "A & B".
QString OptionText(const QString& raw)
{
    return QTextDocumentFragment::fromHtml(raw).toPlainText().simplified();
}

// Quoted values are removed before the search, so value="selected" does not mark the option, while
// selected="selected" still leaves the attribute name to be found.
bool IsSelectedOption(const QString& tag)
{
    static const QRegularExpression quotedRe(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    static const QRegularExpression selectedRe(QStringLiteral("\\bselected\\b"), QRegularExpression::CaseInsensitiveOption);
    QString bare = tag;
    bare.remove(quotedRe);
    return bare.contains(selectedRe);
}



// Shares total pixels among the entries of a rows or cols list. The results are not negative and
// add up to total, or to 0 when total is negative, because each branch gives its rounding
// remainder to one entry. For "100,25%,*" and 800 they are 100, 200 and 500.
std::vector<int> FrameSetExtents(std::string_view sizes, int total)
{
    enum class EKind { Pixels, Percent, Weight };
    struct RPart {
        EKind Kind;
        long long Value;
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<RPart> parts;
    std::size_t i = 0;
    // The test includes the end position, so an empty list or a trailing comma still yields an
    // empty last piece, which is read as weight 1.
    while (i <= sizes.size() && static_cast<int>(parts.size()) < kMaxFrameSizes) {
        std::size_t j = sizes.find(',', i);
        if (j == std::string_view::npos) j = sizes.size();
        std::string_view piece = sizes.substr(i, j - i);
        while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
        long long n = 0;
        bool digits = false;
        std::size_t k = 0;
        for (; k < piece.size() && std::isdigit(static_cast<unsigned char>(piece[k])); ++k) {
            // Capping after each digit keeps a long run of digits from overflowing, and also keeps
            // the products formed below within a long long.
            n = std::min<long long>(n * 10 + (piece[k] - '0'), 1000000);
            digits = true;
        }
        // A fraction is read past and dropped, so "33.3%" counts as 33 percent and the unit behind
        // it is still found.
        if (k < piece.size() && piece[k] == '.')
            for (++k; k < piece.size() && std::isdigit(static_cast<unsigned char>(piece[k])); ++k) {}
        while (k < piece.size() && blank(piece[k])) ++k;
        const char unit = k < piece.size() ? piece[k] : '\0';
        if (unit == '*')
            parts.push_back({EKind::Weight, digits ? n : 1});
        else if (unit == '%')
            parts.push_back({EKind::Percent, n});
        else if (digits)
            parts.push_back({EKind::Pixels, n});
        else
            parts.push_back({EKind::Weight, 1});
        i = j + 1;
    }
    if (parts.empty()) parts.push_back({EKind::Weight, 1});

    const long long room = std::max(0, total);
    std::vector<long long> out(parts.size(), 0);
    long long sized = 0;
    long long weights = 0;
    int lastSized = -1;
    int lastWeight = -1;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (parts[p].Kind == EKind::Weight) {
            weights += parts[p].Value;
            lastWeight = static_cast<int>(p);
            continue;
        }
        // Percentages are taken of the whole room, not of what the pixel entries leave, and one
        // entry counts for at most 100 percent.
        out[p] = parts[p].Kind == EKind::Pixels ? parts[p].Value : room * std::min<long long>(parts[p].Value, 100) / 100;
        sized += out[p];
        lastSized = static_cast<int>(p);
    }
    if (lastWeight >= 0 && sized <= room) {
        // The weights share what the sized frames leave; rounding goes to the last one.
        const long long rest = room - sized;
        long long given = 0;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (parts[p].Kind != EKind::Weight) continue;
            // For "100,*,2*" and 700 the rest is 600 and the weights add up to 3, giving 200 and
            // 400. If all weights are 0, each share is 0 and the last weight entry gets the whole
            // rest below.
            out[p] = weights > 0 ? rest * parts[p].Value / weights : 0;
            given += out[p];
        }
        out[lastWeight] += rest - given;
    } else if (sized > 0) {
        // Sized frames that do not fill the room, or overflow it, are scaled to it.
        long long given = 0;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            // With "300,300,*" and 400 the sized entries ask for 600, so each becomes 300 * 400 /
            // 600 = 200 and the weight entry gets nothing. With "200,300" and 1000 they grow to
            // 400 and 600.
            out[p] = parts[p].Kind == EKind::Weight ? 0 : out[p] * room / sized;
            given += out[p];
        }
        out[lastSized] += room - given;
    } else {
        // Reached when there is no weight and the sized entries add up to 0, as in "0,0". The room
        // is split evenly and the last entry takes the remainder: 101 gives 50 and 51.
        const long long each = room / static_cast<long long>(parts.size());
        for (long long& o : out) o = each;
        out.back() += room - each * static_cast<long long>(parts.size());
    }
    return std::vector<int>(out.begin(), out.end());
}

namespace {

// The properties the rich-text layout reads from a style sheet.
bool IsLaidOutProperty(const QString& name)
{
    // The lookup is exact, so the name must already be trimmed and in lower case, as
    // ReduceDeclarations passes it.
    static const QSet<QString> known = {
        QStringLiteral("background-color"), QStringLiteral("background-image"), QStringLiteral("background-repeat"),
        QStringLiteral("background-position"), QStringLiteral("border"), QStringLiteral("border-collapse"),
        QStringLiteral("border-color"), QStringLiteral("border-style"), QStringLiteral("border-width"),
        QStringLiteral("border-top"), QStringLiteral("border-right"), QStringLiteral("border-bottom"),
        QStringLiteral("border-left"), QStringLiteral("border-top-color"), QStringLiteral("border-right-color"),
        QStringLiteral("border-bottom-color"), QStringLiteral("border-left-color"), QStringLiteral("border-top-style"),
        QStringLiteral("border-right-style"), QStringLiteral("border-bottom-style"), QStringLiteral("border-left-style"),
        QStringLiteral("border-top-width"), QStringLiteral("border-right-width"), QStringLiteral("border-bottom-width"),
        QStringLiteral("border-left-width"), QStringLiteral("color"), QStringLiteral("float"), QStringLiteral("font"),
        QStringLiteral("font-family"), QStringLiteral("font-size"), QStringLiteral("font-style"),
        QStringLiteral("font-variant"), QStringLiteral("font-weight"), QStringLiteral("height"),
        QStringLiteral("letter-spacing"), QStringLiteral("line-height"), QStringLiteral("list-style"),
        QStringLiteral("list-style-type"), QStringLiteral("margin"), QStringLiteral("margin-top"),
        QStringLiteral("margin-right"), QStringLiteral("margin-bottom"), QStringLiteral("margin-left"),
        QStringLiteral("padding"), QStringLiteral("padding-top"), QStringLiteral("padding-right"),
        QStringLiteral("padding-bottom"), QStringLiteral("padding-left"), QStringLiteral("page-break-after"),
        QStringLiteral("page-break-before"), QStringLiteral("text-align"), QStringLiteral("text-decoration"),
        QStringLiteral("text-indent"), QStringLiteral("text-transform"), QStringLiteral("vertical-align"),
        QStringLiteral("white-space"), QStringLiteral("width"), QStringLiteral("word-spacing"),
    };
    return known.contains(name) || name.startsWith(QLatin1String("-qt-"));
}

// Splits at sep where it stands outside quotes, parentheses and brackets.
QStringList SplitOutside(QStringView text, QChar sep)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes only the same quote character ends the string, so an apostrophe within
        // double quotes does not. This is what keeps a semicolon in a quoted value or in
        // url(a;b.gif) from cutting a declaration in two.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0) {
            --depth;
        } else if (c == sep && depth == 0) {
            parts.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    // The text after the last separator is a part too, even when empty, so callers have to skip
    // empty parts themselves.
    parts.append(text.mid(start).toString());
    return parts;
}

// The end of a string or a block that opens at text[from], or the text's end when it stays open.
qsizetype BlockEnd(QStringView text, qsizetype from)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('{')) {
            // The caller starts at the opening brace, which brings the depth to 1; the close that
            // returns it to 0 is the matching one, past any nested blocks.
            ++depth;
        } else if (c == QLatin1Char('}') && --depth == 0) {
            return i;
        }
    }
    return text.size();
}

// Where the first of the stop characters stands outside quotes and parentheses, or the text's end.
qsizetype FindOutside(QStringView text, qsizetype from, QLatin1String stops)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && depth > 0) {
            --depth;
        } else if (depth == 0 && stops.contains(c)) {
            return i;
        }
    }
    return text.size();
}

// Each comment becomes one space, so that names on either side of it do not run together. An
// unclosed comment drops the rest of the sheet, and the HTML comment marks that may wrap a style
// element are removed while the text between them stays.
QString WithoutComments(const QString& css)
{
    QString out;
    out.reserve(css.size());
    qsizetype i = 0;
    while (i < css.size()) {
        if (css[i] == QLatin1Char('/') && i + 1 < css.size() && css[i + 1] == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) break;
            out += QLatin1Char(' ');
            i = end + 2;
            continue;
        }
        if (QStringView(css).mid(i, 4) == QLatin1String("<!--")) {
            i += 4;
            continue;
        }
        if (QStringView(css).mid(i, 3) == QLatin1String("-->")) {
            i += 3;
            continue;
        }
        out += css[i++];
    }
    return out;
}

// One suitable entry is enough, so "print, screen" passes. An empty list passes as well, since a
// sheet without a medium applies everywhere. Conditions are not evaluated: "screen and (...)"
// passes on its first word.
bool ForTheScreen(const QString& mediaList)
{
    const QStringList media = mediaList.toLower().split(QLatin1Char(','));
    for (const QString& medium : media) {
        const QString m = medium.trimmed();
        if (m.isEmpty() || m == QLatin1String("all") || m == QLatin1String("screen") ||
            m.startsWith(QLatin1String("screen ")) || m.startsWith(QLatin1String("all ")))
            return true;
    }
    return false;
}

// Judges each selector of the list by itself, so one that cannot be used does not take its
// neighbours with it: "a:link, a:hover, p" becomes "a:link, p". Of the pseudo-classes only :link
// is kept. The result is empty when nothing is left, and the caller then drops the rule.
QString ReducedSelectors(const QString& text)
{
    QStringList kept;
    for (const QString& raw : SplitOutside(text, QLatin1Char(','))) {
        QString selector = raw.simplified();
        if (selector.isEmpty() || selector.contains(QLatin1Char('<')) || selector.contains(QLatin1Char('&')) ||
            selector.contains(QLatin1Char('{')))
            continue;
        QString bare = selector;
        bare.remove(QLatin1String(":link"), Qt::CaseInsensitive);
        if (bare.contains(QLatin1Char(':'))) continue;
        kept.append(selector);
    }
    return kept.join(QLatin1String(", "));
}

// Splits the background shorthand into the colour and picture properties. Repeat and position
// words are dropped, and the last colour and the last url win. "#fff url(a.gif) no-repeat" gives
// "background-color: #fff" and "background-image: url(a.gif)". Splitting outside parentheses keeps
// "rgb(1, 2, 3)" one token.
void AppendBackground(const QString& value, QStringList& out)
{
    QString colour;
    QString picture;
    const QStringList tokens = SplitOutside(value.simplified(), QLatin1Char(' '));
    for (const QString& token : tokens) {
        if (token.startsWith(QLatin1String("url("), Qt::CaseInsensitive))
            picture = token;
        else if (token.startsWith(QLatin1Char('#')) || token.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive) ||
                 (token.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 && QColor::isValidColor(token)))
            colour = token;
    }
    if (!colour.isEmpty()) out.append(QStringLiteral("background-color: ") + colour);
    if (!picture.isEmpty()) out.append(QStringLiteral("background-image: ") + picture);
}

// Reads one statement at a time: the text up to a brace or semicolon decides whether it is an
// import, another at-rule or a style rule. Style rules are written one to a line as "selectors {
// declarations }", the form CssRulesOf takes apart again.
QString ReduceRules(QStringView css, int depth)
{
    QString out;
    qsizetype i = 0;
    while (i < css.size()) {
        while (i < css.size() && css[i].isSpace()) ++i;
        if (i >= css.size()) break;
        if (css[i] == QLatin1Char('}')) { // a stray close of a damaged sheet
            ++i;
            continue;
        }
        const qsizetype stop = FindOutside(css, i, QLatin1String("{;"));
        const QString prelude = css.mid(i, stop - i).toString().trimmed();
        // Text at the end with neither a block nor a semicolon is an unfinished statement and is
        // dropped.
        if (stop >= css.size()) break;
        if (css[stop] == QLatin1Char(';')) {
            if (prelude.startsWith(QLatin1String("@import"), Qt::CaseInsensitive) && !prelude.contains(QLatin1Char('<')) &&
                !prelude.contains(QLatin1Char('&')))
                out += prelude + QLatin1String(";\n");
            i = stop + 1;
            continue;
        }
        const qsizetype end = BlockEnd(css, stop);
        const QStringView body = css.mid(stop + 1, std::max<qsizetype>(0, end - stop - 1));
        i = end + 1;
        if (prelude.startsWith(QLatin1Char('@'))) {
            // The rules inside a screen @media block are lifted out without their wrapper, in
            // their place in the sheet. The depth test bounds the recursion to four nested blocks;
            // deeper ones, other media and other at-rules are skipped with their whole bodies.
            if (depth < 4 && prelude.startsWith(QLatin1String("@media"), Qt::CaseInsensitive) &&
                ForTheScreen(prelude.mid(6)))
                out += ReduceRules(body, depth + 1);
            continue;
        }
        const QString selectors = ReducedSelectors(prelude);
        if (selectors.isEmpty()) continue;
        const QString declarations = ReduceDeclarations(body.toString());
        if (declarations.isEmpty()) continue;
        out += selectors + QLatin1String(" { ") + declarations + QLatin1String(" }\n");
    }
    return out;
}

} // namespace

// Cuts each declaration at its first colon, so a value such as url(http:...) stays whole. Values
// that are empty or hold markup characters or braces are dropped. Collapsing white space also
// removes line breaks from the values, which the one-line form of a rule depends on.
QString ReduceDeclarations(const QString& declarations)
{
    QStringList kept;
    for (const QString& raw : SplitOutside(declarations, QLatin1Char(';'))) {
        const qsizetype colon = raw.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QString name = raw.left(colon).trimmed().toLower();
        const QString value = raw.mid(colon + 1).simplified();
        if (value.isEmpty() || value.contains(QLatin1Char('<')) || value.contains(QLatin1Char('&')) ||
            value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}')))
            continue;
        if (name == QLatin1String("background"))
            AppendBackground(value, kept);
        else if (IsLaidOutProperty(name))
            kept.append(name + QLatin1String(": ") + value);
    }
    return kept.join(QLatin1String("; "));
}

// Comments have to go first, because a quote or brace inside one would mislead the scanners that
// look for the ends of blocks.
QString ReduceStyleSheet(const QString& css) { return ReduceRules(WithoutComments(css), 0); }

// Gives the address an import line names, or a null string when the line is no import or its media
// list excludes the screen. '@import "a.css";' gives a.css, and the same line with print before
// the semicolon gives nothing.
QString ScreenImport(const QString& line)
{
    static const QRegularExpression importRe(
        QStringLiteral("^@import\\s*(?:url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\)|\"([^\"]*)\"|'([^']*)')\\s*([^;]*);?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = importRe.match(line.trimmed());
    if (!m.hasMatch() || !ForTheScreen(m.captured(6))) return {};
    // Groups 1 to 5 are the alternative ways to write the address. A start of 0 or more marks the
    // one that took part in the match, even if it captured an empty address.
    for (int g = 1; g <= 5; ++g)
        if (m.capturedStart(g) >= 0) return m.captured(g).trimmed();
    return {};
}

namespace {

// The names each compound of a selector asks for (its element, classes and id), and where its
// last compound starts with the first class of it when that compound names no element.
struct RSelectorNeeds {
    // In lower case with a prefix for the kind: "e:" for an element, "c:" for a class, "i:" for an
    // id.
    QStringList Needs;
    QString BareClass;
    qsizetype LastPart = 0;
    // The CSS specificity packed into one number: 1 for an element, 0x100 for a class, attribute
    // or pseudo-class, 0x10000 for an id. The order holds while a selector has fewer than 256 of a
    // kind.
    int Weight = 0;
};

// For "div .note" the needs are e:div and c:note, the last part starts at 5, the bare class is
// note and the weight is 0x101. Attributes and pseudo-classes add weight but no need, so they do
// not exclude a rule from a page.
RSelectorNeeds SelectorNeeds(const QString& selector)
{
    RSelectorNeeds out;
    const QString s = selector.toLower();
    qsizetype i = 0;
    const auto identEnd = [&](qsizetype from) {
        while (from < s.size() && (s[from].isLetterOrNumber() || s[from] == QLatin1Char('-') || s[from] == QLatin1Char('_')))
            ++from;
        return from;
    };
    bool compoundStart = true;
    bool hasElement = false;
    QString firstClass;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('+') || c == QLatin1Char('~')) {
            compoundStart = true;
            ++i;
            continue;
        }
        if (compoundStart) {
            // Set anew at each compound, so after the loop these three values describe the last
            // one.
            out.LastPart = i;
            hasElement = false;
            firstClass.clear();
        }
        if (c == QLatin1Char('.') || c == QLatin1Char('#')) {
            const qsizetype end = identEnd(i + 1);
            const QString name = s.mid(i + 1, end - i - 1);
            out.Weight += c == QLatin1Char('.') ? 0x100 : 0x10000;
            if (!name.isEmpty()) {
                out.Needs.append((c == QLatin1Char('.') ? QLatin1String("c:") : QLatin1String("i:")) + name);
                if (c == QLatin1Char('.') && firstClass.isEmpty()) firstClass = name;
            }
            i = end;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = s.indexOf(QLatin1Char(']'), i);
            i = end < 0 ? s.size() : end + 1;
            out.Weight += 0x100;
        } else if (c == QLatin1Char(':')) {
            i = identEnd(i + 1);
            out.Weight += 0x100;
        } else if (compoundStart && c.isLetter()) {
            const qsizetype end = identEnd(i);
            out.Needs.append(QLatin1String("e:") + s.mid(i, end - i));
            ++out.Weight;
            hasElement = true;
            i = end;
        } else {
            // The universal selector counts as naming an element, so no bare class is reported for
            // it.
            if (c == QLatin1Char('*')) hasElement = true;
            ++i;
        }
        compoundStart = false;
    }
    if (!hasElement) out.BareClass = firstClass;
    return out;
}

} // namespace

// Expects the output of ReduceStyleSheet. Each selector of a list gets its own record with the
// same declarations, since each has its own needs and weight. Import lines become records with
// just the selector filled in, and Base is left empty in all of them.
std::vector<RCssRule> CssRulesOf(const QString& reducedSheet)
{
    std::vector<RCssRule> rules;
    for (const QString& line : reducedSheet.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('@'))) {
            rules.push_back({line, {}, {}, {}, 0, 0, {}});
            continue;
        }
        // ReducedSelectors lets no brace through, so the first one in the line opens the
        // declarations. They are stored with their braces, which InnerDeclarations takes off where
        // needed.
        const qsizetype open = line.indexOf(QLatin1Char('{'));
        if (open < 0) continue;
        const QString declarations = line.mid(open);
        for (const QString& selector : SplitOutside(QStringView(line).left(open), QLatin1Char(','))) {
            const QString text = selector.trimmed();
            if (text.isEmpty()) continue;
            RSelectorNeeds needs = SelectorNeeds(text);
            rules.push_back({text, declarations, std::move(needs.Needs), std::move(needs.BareClass), needs.LastPart,
                             needs.Weight, {}});
        }
    }
    return rules;
}

namespace {

// The last compound of a selector as far as matching the body goes.
struct RCompound {
    QString Element; // empty when it names none, "*" for any
    QStringList Classes;
    QString Id;
    bool Other = false; // attributes or pseudo-classes
};

// The text should be a single compound: a combinator is not treated as a boundary here and merely
// sets Other. Names come out in lower case.
RCompound CompoundOf(QStringView text)
{
    RCompound out;
    const QString s = text.toString().toLower();
    const auto identEnd = [&](qsizetype from) {
        while (from < s.size() && (s[from].isLetterOrNumber() || s[from] == QLatin1Char('-') || s[from] == QLatin1Char('_')))
            ++from;
        return from;
    };
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('.') || c == QLatin1Char('#')) {
            const qsizetype end = identEnd(i + 1);
            (c == QLatin1Char('.') ? out.Classes.append(s.mid(i + 1, end - i - 1)) : void(out.Id = s.mid(i + 1, end - i - 1)));
            i = end;
        } else if (c == QLatin1Char('*')) {
            out.Element = QStringLiteral("*");
            ++i;
        } else if (i == 0 && c.isLetter()) {
            i = identEnd(i);
            out.Element = s.left(i);
        } else {
            out.Other = true;
            ++i;
        }
    }
    return out;
}

// One selector as the page's sheet writes it.
struct RPageRule {
    int Weight;
    std::size_t Order;
    // The selector as it will be written, which may have an element name inserted at LastPart.
    QString Selector;
    // Points into the caller's rules and also serves as the identity by which neighbouring entries
    // are grouped.
    const RCssRule* Rule;
    bool Single; // no combinators
};

QString InnerDeclarations(const QString& block)
{
    QStringView inner(block);
    if (inner.startsWith(QLatin1Char('{'))) inner = inner.mid(1);
    if (inner.endsWith(QLatin1Char('}'))) inner.chop(1);
    return inner.trimmed().toString();
}

} // namespace

// Keeps the rules whose names all occur on the page, sorts them by weight and writes them out.
// With bodyStyle set it also tries to move the rules for the body element into BodyStyle. The
// names in page must be in lower case with the prefixes of SelectorNeeds, or nothing matches.
RPageCss CssForPage(const std::vector<const RCssRule*>& rules, const RPageNames& page, const TCssUrls& urls,
                    bool bodyStyle)
{
    RPageCss out;
    std::vector<RPageRule> kept;
    for (std::size_t order = 0; order < rules.size(); ++order) {
        const RCssRule& rule = *rules[order];
        if (rule.Selector.startsWith(QLatin1Char('@'))) {
            // Imports are gathered apart from the rules because CSS honours an import only ahead
            // of them.
            out.Imports += urls(rule.Selector, rule.Base) + QLatin1Char('\n');
            continue;
        }
        const bool matches = std::all_of(rule.Needs.begin(), rule.Needs.end(),
                                         [&](const QString& need) { return page.Names.contains(need); });
        if (!matches) continue;
        const bool single = rule.LastPart == 0;
        if (rule.BareClass.isEmpty()) {
            kept.push_back({rule.Weight, order, rule.Selector, &rule, single});
            continue;
        }
        // A class without an element is written once for each element that carries it on the page,
        // so ".note" may become "p.note" and "td.note". The weight stays that of the original
        // selector, so the added name does not change its place in the sort.
        for (const QString& element : page.ClassElements.value(rule.BareClass))
            kept.push_back({rule.Weight, order,
                            rule.Selector.left(rule.LastPart) + element + rule.Selector.mid(rule.LastPart), &rule, single});
    }
    // The sort must be stable: of two rules with equal weight the later in the sheet has to stay
    // later to win. It also keeps the entries made from one rule side by side, which the grouping
    // below needs.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const RPageRule& a, const RPageRule& b) { return a.Weight < b.Weight; });

    // The body's own rules are resolved here when nothing else could reach it.
    bool bodyAlone = bodyStyle;
    for (const RPageRule& rule : kept) {
        if (!bodyAlone) break;
        // An inserted element goes in exactly at LastPart, so that offset still marks the start of
        // the last compound.
        const RCompound last = CompoundOf(QStringView(rule.Selector).mid(rule.Single ? 0 : rule.Rule->LastPart));
        const bool mayBeBody = last.Element.isEmpty() || last.Element == QLatin1String("*") ||
                               last.Element == QLatin1String("body");
        // A selector such as "*", "#top" or "html body" might also reach the body. Its order
        // against the plain body rules would be lost if those were moved out, so one such selector
        // keeps them all in the sheet.
        if (mayBeBody && (!rule.Single || last.Element != QLatin1String("body") || last.Other)) {
            bodyAlone = false;
            break;
        }
    }
    QStringList bodyDeclarations;
    for (std::size_t i = 0; i < kept.size();) {
        const RCssRule& rule = *kept[i].Rule;
        const QString declarations = rule.Declarations.contains(QLatin1String("url("), Qt::CaseInsensitive)
                                         ? urls(rule.Declarations, rule.Base)
                                         : rule.Declarations;
        // Selectors of one rule next to each other share its declarations.
        std::size_t j = i;
        QStringList selectors;
        for (; j < kept.size() && kept[j].Rule == kept[i].Rule; ++j) {
            if (bodyAlone && kept[j].Single && kept[j].Selector.startsWith(QLatin1String("body"), Qt::CaseInsensitive)) {
                const RCompound body = CompoundOf(kept[j].Selector);
                // The prefix test above also lets through longer names that begin with body, so
                // the parsed element name decides.
                if (body.Element == QLatin1String("body")) {
                    const bool matches = std::all_of(body.Classes.begin(), body.Classes.end(),
                                                     [&](const QString& c) { return page.BodyClasses.contains(c); }) &&
                                         (body.Id.isEmpty() || body.Id == page.BodyId);
                    // Entries come in rising weight, so a stronger declaration is appended later
                    // and overrides: "body" with red and then a matching "body.dark" with white
                    // give "color: red; color: white".
                    if (matches) bodyDeclarations.append(InnerDeclarations(declarations));
                    // A body rule whose class or id does not fit is dropped as well, since it can
                    // apply to nothing on this page.
                    continue;
                }
            }
            selectors.append(kept[j].Selector);
        }
        if (!selectors.isEmpty())
            out.Css += selectors.join(QLatin1String(", ")) + QLatin1Char(' ') + declarations + QLatin1Char('\n');
        i = j;
    }
    out.BodyStyle = bodyDeclarations.join(QLatin1String("; "));
    return out;
}
