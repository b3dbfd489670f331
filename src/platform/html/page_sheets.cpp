/*
 * Rewrites style sheets and the markup that carries them before the engine reads them, and leaves
 * out rules that a page cannot use. ReadableMarkup finds style elements and attributes and cleans
 * them; given a page's names, it also passes each style element through SheetForPage. PageNamesOf
 * collects those names from the tags, while ParseRules works out which names each selector needs,
 * and WriteRules compares the two. Both sides must write names alike: lower-cased, with "e:" for
 * elements, "c:" for classes and "i:" for ids. Parsed sheets are kept between calls, keyed by
 * their text.
 */
#include "platform/html/page_sheets.h"

#include "platform/html/html_names.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// "none" names no picture; beside a colour or a position the engine would read it as the colour.
QString ReadableBackground(const QString& declarations)
{
    // The colon must follow the word directly or after blanks, so background-color and
    // background-image are not matched. The value ends before a semicolon or a closing brace.
    static const QRegularExpression shorthand(QStringLiteral("(\\bbackground\\s*:)([^;}]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Matches a whole word only: a file called none.gif is left alone. The blank before it is
    // captured so that it can be put back.
    static const QRegularExpression none(QStringLiteral("(^|\\s)none(?=\\s|$|!)"), QRegularExpression::CaseInsensitiveOption);
    // A cheap test that spares most text the two patterns.
    if (!declarations.contains(QLatin1String("none"), Qt::CaseInsensitive)) return declarations;
    QString out;
    qsizetype last = 0;
    for (auto it = shorthand.globalMatch(declarations); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        QString reduced = value;
        reduced.replace(none, QStringLiteral("\\1"));
        // A declaration must keep a value. "background: none" would become empty and "none
        // !important" would start with the mark, so both get "transparent"; "none red" simply
        // becomes "red".
        if (reduced.trimmed().isEmpty() || reduced.trimmed().startsWith(QLatin1Char('!'))) reduced = QStringLiteral(" transparent") + reduced;
        out += QStringView(declarations).mid(last, m.capturedStart(2) - last);
        out += reduced;
        last = m.capturedEnd(2);
    }
    out += QStringView(declarations).mid(last);
    return out;
}

} // namespace

// Walks the text once, copying comments and strings whole, and turns the HTML comment marks "<!--"
// and "-->" into blanks elsewhere. The background values are reduced afterwards, over the whole
// result.
QString ReadableSheet(const QString& css)
{
    // The delimiters go outside comments and strings only; what they stand beside stays.
    QString out;
    out.reserve(css.size());
    const qsizetype n = css.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = css[i];
        if (c == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            // A comment that is never closed runs to the end of the sheet.
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(css).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A string ends at its own quote or at the line end, so one missing quote does not
            // swallow the rest of the sheet. A backslash takes the next character with it, which
            // can carry j past the end; the minimum below brings it back.
            qsizetype j = i + 1;
            while (j < n && css[j] != c && css[j] != QLatin1Char('\n')) j += css[j] == QLatin1Char('\\') ? 2 : 1;
            const qsizetype stop = std::min(n, j + 1);
            out += QStringView(css).mid(i, stop - i);
            i = stop;
        } else if (QStringView(css).mid(i, 4) == QLatin1String("<!--")) {
            // A blank instead of nothing, so that the words on either side do not join into one.
            out += QLatin1Char(' ');
            i += 4;
        } else if (QStringView(css).mid(i, 3) == QLatin1String("-->")) {
            out += QLatin1Char(' ');
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    return ReadableBackground(out);
}

// Without names the sheets are only cleaned; with names they are also cut down to the page's
// rules. Style attributes are cleaned in both cases but never filtered, as they have no selectors.
QString ReadableMarkup(const QString& html, const QSet<QString>* names)
{
    // The content is matched lazily, so each element ends at its first closing tag. The limits on
    // the tag here and on the attribute value below bound the search; anything longer is left as
    // it stands.
    static const QRegularExpression styleElement(QStringLiteral("(<style\\b[^>]{0,2048}>)(.*?)(</style\\s*>)"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression styleAttribute(QStringLiteral("(\\bstyle\\s*=\\s*)(\"[^\"]{0,8192}\"|'[^']{0,8192}')"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // Two plain searches decide which passes are needed. Markup with neither a style element nor
    // the word "none" is returned unchanged.
    const bool sheets = html.contains(QLatin1String("<style"), Qt::CaseInsensitive);
    const bool attributes = html.contains(QLatin1String("none"), Qt::CaseInsensitive);
    if (!sheets && !attributes) return html;
    QString out;
    qsizetype last = 0;
    if (sheets) {
        for (auto it = styleElement.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(html).mid(last, m.capturedStart(2) - last);
            // Cleaning comes first: a leftover "<!--" would otherwise be read as part of the first
            // selector and could get its rule dropped.
            out += names ? SheetForPage(ReadableSheet(m.captured(2)), *names) : ReadableSheet(m.captured(2));
            last = m.capturedEnd(2);
        }
        out += QStringView(html).mid(last);
    } else {
        out = html;
    }
    if (!attributes) return out;
    QString result;
    // The second pass runs over the output of the first, so its positions count from the start of
    // that text, not of html.
    last = 0;
    for (auto it = styleAttribute.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(out).mid(last, m.capturedStart(2) - last);
        result += ReadableBackground(m.captured(2));
        last = m.capturedEnd(2);
    }
    result += QStringView(out).mid(last);
    return result;
}

// Jumps from one "<" to the next and reads the tag there. For <td class="Note big"> it adds
// "e:td", "c:note" and "c:big", and lists td under both classes in ClassElements. The class and id
// of the first body tag are also kept apart.
RPageNames PageNamesOf(const QString& html)
{
    // Read by hand: a contents page holds thousands of tags, and a pattern's captures cost more
    // than the names. A tag name has at most 16 letters and digits, a tag at most 4096 characters.
    const auto asciiLetter = [](QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); };
    const auto asciiDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    RPageNames page;
    // Present from the start, so rules for html and body survive on a page that leaves these tags
    // out.
    page.Names = {QStringLiteral("e:html"), QStringLiteral("e:body")};
    bool bodySeen = false;
    // A short list searched without regard to case, so that a string is made only for the first
    // tag of each name.
    std::vector<QString> seen; // element names, lower-cased: a page uses a few dozen
    const qsizetype n = html.size();
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        qsizetype j = i + 1;
        // Passes over closing tags, comments and the document type, which have no letter after the
        // bracket.
        if (j >= n || !asciiLetter(html[j])) continue;
        while (j < n && j - i - 1 < 16 && (asciiLetter(html[j]) || asciiDigit(html[j]))) ++j;
        // The name went on past the 16 characters, or holds a character not read here, so it would
        // be recorded cut short.
        if (j < n && (html[j].isLetterOrNumber() || html[j] == QLatin1Char('_'))) continue;
        const qsizetype close = html.indexOf(QLatin1Char('>'), j);
        if (close < 0 || close - j > 4096) continue;
        const QStringView name = QStringView(html).mid(i + 1, j - i - 1);
        auto known = std::find_if(seen.begin(), seen.end(),
                                  [&](const QString& e) { return name.compare(e, Qt::CaseInsensitive) == 0; });
        if (known == seen.end()) {
            known = seen.insert(seen.end(), name.toString().toLower());
            page.Names.insert(QLatin1String("e:") + *known);
        }
        const QString& element = *known;
        const bool body = !bodySeen && element == QLatin1String("body");
        bodySeen = bodySeen || body;
        const QStringView attributes = QStringView(html).mid(j, close - j);
        // The search resumes after the tag, so a "<" inside an attribute is not taken for a new
        // one.
        i = close;
        if (attributes.isEmpty()) continue;
        // The plain search avoids the costlier attribute reading for most tags. The word may also
        // stand in some other attribute; AttributeOf then decides.
        if (attributes.contains(QLatin1String("class"), Qt::CaseInsensitive)) {
            const QString classes = AttributeOf(attributes.toString(), QStringLiteral("class")).toLower();
            for (const QString& name : classes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                page.Names.insert(QLatin1String("c:") + name);
                QStringList& elements = page.ClassElements[name];
                // An element is listed once per class, however many tags carry it.
                if (!elements.contains(element)) elements.append(element);
                if (body) page.BodyClasses.append(name);
            }
        }
        if (attributes.contains(QLatin1String("id"), Qt::CaseInsensitive)) {
            const QString id = AttributeOf(attributes.toString(), QStringLiteral("id"));
            if (!id.isEmpty()) page.Names.insert(QLatin1String("i:") + id.toLower());
            if (body) page.BodyId = id.toLower();
        }
    }
    return page;
}

namespace {

// One rule of a sheet: its selectors with the names each needs, and what follows them; an @media
// block holds rules of its own.
struct RSheetRule {
    QString Prelude;                  // "@media print" or "@import ...;" for at-rules
    std::vector<QString> Selectors;
    // Runs parallel to Selectors: entry k belongs to selector k, and WriteRules reads both by the
    // same index.
    std::vector<QStringList> Needs;   // per selector: "e:td", "c:note", "i:top"
    QString Body;                     // "{ ... }" of a style rule
    std::vector<RSheetRule> Inner;    // of an @media block
    // With neither this nor Import set, the entry is a style rule and uses Selectors, Needs and
    // Body.
    bool Media = false;
    bool Import = false;
};

// Can return a position beyond the part the caller is reading, up to the end of the sheet, so the
// caller must compare it with its own limit.
qsizetype SkipBlanksAndComments(const QString& css, qsizetype i)
{
    const qsizetype n = css.size();
    while (i < n) {
        if (css[i].isSpace()) {
            ++i;
        } else if (css[i] == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// Where the block that opens at css[open] ("{") ends, after its "}"; strings and comments inside
// are passed over. A block the sheet never closes ends with the sheet, with unclosed set to the
// braces still open there.
qsizetype BlockEnd(const QString& css, qsizetype open, int* unclosed = nullptr, bool* inComment = nullptr)
{
    const qsizetype n = css.size();
    int depth = 0;
    if (unclosed) *unclosed = 0;
    if (inComment) *inComment = false;
    for (qsizetype i = open; i < n; ++i) {
        const QChar c = css[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Braces inside a string do not count. The string also ends at a line end, as in
            // ReadableSheet.
            for (++i; i < n && css[i] != c && css[i] != QLatin1Char('\n'); ++i)
                if (css[i] == QLatin1Char('\\')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            // Reported so that ParseRules can close the comment before it adds the missing braces.
            if (end < 0 && inComment) *inComment = true;
            // Stops on the comment's slash, because the loop's own step moves past it.
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            // The scan begins on the opening brace, so depth is 1 from the first step and returns
            // to 0 at its partner: for "{a{b}c}" that is the last character.
            if (--depth == 0) return i + 1;
        }
    }
    if (unclosed) *unclosed = depth;
    return n;
}

// The names every compound of a selector needs; what stands in brackets or parentheses (attribute
// tests, :not() and the like) is not needed.
QStringList NeedsOf(QStringView selector)
{
    // "td.Note > a:hover" gives "e:td", "c:note" and "e:a". When in doubt a name is left out: a
    // missing need merely keeps a rule that matches nothing, while a wrong one would drop a rule
    // the page uses.
    QStringList needs;
    const qsizetype n = selector.size();
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'); };
    // An element name can stand only at the start of a compound, so this is set again after a
    // blank or a combinator and cleared by anything else.
    bool compoundStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = selector[i];
        if (c == QLatin1Char('[') || c == QLatin1Char('(')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char(')');
            // Counts nested brackets of the same kind, so :not(:is(.a)) is passed over as a whole.
            // One that is never closed takes the rest of the selector.
            int depth = 0;
            for (; i < n; ++i) {
                if (selector[i] == c) ++depth;
                else if (selector[i] == close && --depth == 0) break;
            }
            ++i;
            compoundStart = false;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('#')) {
            qsizetype j = i + 1;
            while (j < n && nameChar(selector[j])) ++j;
            // A lone "." or "#" adds no need.
            if (j > i + 1)
                needs.append((c == QLatin1Char('.') ? QLatin1String("c:") : QLatin1String("i:")) +
                             selector.mid(i + 1, j - i - 1).toString().toLower());
            i = j;
            compoundStart = false;
        } else if (c == QLatin1Char(':')) {
            // Takes "::before" in one go. The argument of a pseudo-class such as :not() is left to
            // the bracket branch above.
            qsizetype j = i + 1;
            while (j < n && (nameChar(selector[j]) || selector[j] == QLatin1Char(':'))) ++j;
            i = j;
            compoundStart = false;
        } else if (c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('+') || c == QLatin1Char('~')) {
            ++i;
            compoundStart = true;
        } else if (compoundStart && nameChar(c)) {
            qsizetype j = i;
            while (j < n && nameChar(selector[j])) ++j;
            needs.append(QLatin1String("e:") + selector.mid(i, j - i).toString().toLower());
            i = j;
            compoundStart = false;
        } else {
            ++i; // "*" and what the engine would not read anyway
            compoundStart = false;
        }
    }
    return needs;
}

// Whether a media list can take in the viewer's screen: a list that names only other media
// (print, speech, ...) cannot, and its rules need not be tried at every element.
bool ForTheScreen(QStringView media)
{
    // One suitable entry is enough: "print, screen" is kept, "print" is not.
    for (QStringView query : media.split(QLatin1Char(','))) {
        query = query.trimmed();
        if (query.startsWith(QLatin1String("not "), Qt::CaseInsensitive)) return true; // left to the engine
        const qsizetype space = query.indexOf(QLatin1Char(' '));
        const QStringView type = (space < 0 ? query : query.left(space)).trimmed();
        // A query without a type, such as "(min-width: 600px)", applies to any medium. "only" is
        // accepted without a look at the type after it, which leaves that decision to the engine.
        if (type.isEmpty() || type.startsWith(QLatin1Char('(')) || type.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0 ||
            type.compare(QLatin1String("screen"), Qt::CaseInsensitive) == 0 ||
            type.compare(QLatin1String("only"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A prelude with its comments made blanks.
QString WithoutComments(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment takes the rest of the text with it.
            i = end < 0 ? text.size() : end + 2;
            out += QLatin1Char(' ');
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Splits a selector list at its top-level commas.
std::vector<QString> SplitSelectors(QStringView list)
{
    // Commas inside brackets do not split: ":not(a, b), p" gives ":not(a, b)" and "p".
    std::vector<QString> out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0) --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            out.push_back(list.mid(start, i - start).trimmed().toString());
            start = i + 1;
        }
    }
    out.push_back(list.mid(start).trimmed().toString());
    // A selector with a string it never closes is no selector; written again on one line it
    // would swallow what follows it.
    const auto broken = [](const QString& s) {
        // A null character means that no string is open; otherwise this holds the quote that must
        // close it.
        QChar open;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (!open.isNull()) {
                if (s[i] == QLatin1Char('\\')) ++i;
                else if (s[i] == open) open = QChar();
            } else if (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\'')) {
                open = s[i];
            }
        }
        // Also drops empty pieces, as from "a,,b", and pieces holding characters that would upset
        // the rewritten sheet. The other selectors of the list stay.
        return s.isEmpty() || !open.isNull() || s.contains(QLatin1Char('\n')) || s.startsWith(QLatin1Char('@')) ||
               s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('{')) || s.contains(QLatin1Char('}'));
    };
    out.erase(std::remove_if(out.begin(), out.end(), broken), out.end());
    return out;
}

// Reads the rules between from and to, and calls itself for the inside of an @media block with
// depth one higher. Broken input is stepped over rather than reported, and every turn of the loop
// moves i forward, so it ends on any text.
std::vector<RSheetRule> ParseRules(const QString& css, qsizetype from, qsizetype to, int depth)
{
    std::vector<RSheetRule> rules;
    qsizetype i = from;
    while (true) {
        i = SkipBlanksAndComments(css, i);
        if (i >= to) break;
        if (css[i] == QLatin1Char('}')) { // a stray closing brace
            ++i;
            continue;
        }
        // The prelude ends at the first brace or semicolon outside a comment or a string.
        qsizetype stop = i;
        while (stop < to && css[stop] != QLatin1Char('{') && css[stop] != QLatin1Char(';') && css[stop] != QLatin1Char('}')) {
            if (css[stop] == QLatin1Char('/') && stop + 1 < to && css[stop + 1] == QLatin1Char('*')) {
                const qsizetype end = css.indexOf(QLatin1String("*/"), stop + 2);
                // A comment may close beyond this block's end, so the position is held at the
                // limit.
                stop = end < 0 || end + 2 > to ? to : end + 2;
            } else if (css[stop] == QLatin1Char('"') || css[stop] == QLatin1Char('\'')) {
                const QChar quote = css[stop];
                for (++stop; stop < to && css[stop] != quote && css[stop] != QLatin1Char('\n'); ++stop)
                    if (css[stop] == QLatin1Char('\\')) ++stop;
                if (stop < to) ++stop;
            } else {
                ++stop;
            }
        }
        // An escaped character in a string can carry the position one past the limit.
        stop = std::min(stop, to);
        if (css[i] == QLatin1Char('@')) {
            RSheetRule rule;
            rule.Prelude = QStringView(css).mid(i, stop - i).trimmed().toString();
            if (stop >= to || css[stop] != QLatin1Char('{')) {
                // A statement: @import is kept, @charset and the rest go.
                rule.Import = rule.Prelude.startsWith(QLatin1String("@import"), Qt::CaseInsensitive);
                // The prelude stops before the semicolon, which WriteRules puts back.
                if (rule.Import) rules.push_back(std::move(rule));
                i = stop + 1;
                continue;
            }
            const qsizetype end = std::min(BlockEnd(css, stop), to);
            // Other blocks, such as @font-face or @page, are left out of the result, and so are
            // media blocks not meant for the screen. The depth limit bounds the recursion on
            // deeply nested input. The 6 is the length of "@media".
            if (rule.Prelude.startsWith(QLatin1String("@media"), Qt::CaseInsensitive) && depth < 8 &&
                ForTheScreen(QStringView(rule.Prelude).mid(6))) {
                rule.Media = true;
                // The range leaves out the block's own braces. The maximum keeps it from running
                // backwards when the sheet ends right after the opening brace.
                rule.Inner = ParseRules(css, stop + 1, std::max(stop + 1, end - 1), depth + 1);
                rules.push_back(std::move(rule));
            }
            i = end;
            continue;
        }
        if (stop >= to || css[stop] != QLatin1Char('{')) {
            // Text that runs into a semicolon or a closing brace is dropped, and reading goes on
            // behind it.
            i = stop + 1; // a selector without a body
            continue;
        }
        int unclosed = 0;
        bool inComment = false;
        // Here the two reports matter, since the body is written out again with other text after
        // it.
        const qsizetype end = std::min(BlockEnd(css, stop, &unclosed, &inComment), to);
        RSheetRule rule;
        rule.Selectors = SplitSelectors(WithoutComments(QStringView(css).mid(i, stop - i)));
        // Worked out once while parsing, so that later pages only compare names.
        for (const QString& selector : rule.Selectors) rule.Needs.push_back(NeedsOf(selector));
        // A block left open at the end of the sheet is closed there, as a browser closes it.
        rule.Body = QStringView(css).mid(stop, end - stop).toString();
        if (inComment) rule.Body += QStringLiteral("*/");
        if (unclosed > 0) {
            // A string left open ends at a line end that no backslash escapes.
            if (rule.Body.endsWith(QLatin1Char('\\'))) rule.Body += QLatin1Char(' ');
            // The line break ends a string left open, so that the braces after it are read as
            // braces.
            rule.Body += QLatin1Char('\n') + QString(unclosed, QLatin1Char('}'));
        }
        rules.push_back(std::move(rule));
        i = end;
    }
    return rules;
}

// Writes rules in their original order, because the later of two equally specific rules wins. With
// only "e:td" and "c:note" on the page, ".note td, #top { ... }" is written as ".note td { ... }".
void WriteRules(const std::vector<RSheetRule>& rules, const QSet<QString>& names, QString& out)
{
    for (const RSheetRule& rule : rules) {
        if (rule.Import) {
            // Kept on every page, since the selectors of the imported sheet are not known here.
            out += rule.Prelude + QStringLiteral(";\n");
        } else if (rule.Media) {
            QString inner;
            // Written apart first, so that a block with no rule left vanishes together with its
            // prelude.
            WriteRules(rule.Inner, names, inner);
            if (!inner.isEmpty()) out += rule.Prelude + QStringLiteral(" {\n") + inner + QStringLiteral("}\n");
        } else {
            QString kept;
            for (std::size_t k = 0; k < rule.Selectors.size(); ++k) {
                const QStringList& needs = rule.Needs[k];
                // A selector without needs, such as "*" or "[href]", passes this test and is
                // always kept.
                if (!std::all_of(needs.begin(), needs.end(), [&](const QString& name) { return names.contains(name); }))
                    continue;
                if (!kept.isEmpty()) kept += QStringLiteral(", ");
                kept += rule.Selectors[k];
            }
            if (!kept.isEmpty()) out += kept + QLatin1Char(' ') + rule.Body + QLatin1Char('\n');
        }
    }
}

} // namespace

// Parsing depends on the sheet alone and is done once per text; the choice of rules depends on the
// page and is made on every call.
QString SheetForPage(const QString& css, const QSet<QString>& names)
{
    // Shared by all calls and changed without a lock, so calls must not overlap on different
    // threads.
    static QHash<QString, std::shared_ptr<const std::vector<RSheetRule>>> parsed;
    // A copy of the pointer, null when the sheet is new. It keeps the rules alive for this call
    // independently of the table.
    std::shared_ptr<const std::vector<RSheetRule>> rules = parsed.value(css);
    if (!rules) {
        // Emptied as a whole once it holds 257 sheets, which bounds the memory; sheets still in
        // use are simply parsed again.
        if (parsed.size() > 256) parsed.clear(); // sheets differ per page only where pages carry their own
        rules = std::make_shared<const std::vector<RSheetRule>>(ParseRules(css, 0, css.size(), 0));
        parsed.insert(css, rules);
    }
    QString out;
    WriteRules(*rules, names, out);
    return out;
}
