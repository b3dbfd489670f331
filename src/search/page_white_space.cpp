// What the style attributes and the page's sheets say of white-space, the one property the reader
// takes from them: it decides how the page's blanks and line ends come into its text.

#include "search/page_scan_text.h"

#include "search/page_scan_parts.h"

#include <QString>

#include <algorithm>
#include <utility>

using namespace page_scan;

// Goes through the style attribute piece by piece between semicolons. A later recognised
// white-space declaration replaces an earlier one, and one with an unknown value leaves the
// earlier result standing: "white-space: pre; white-space: foo" gives Pre. Undefined means that
// the attribute says nothing usable.
EWhiteSpace page_scan::WhiteSpaceOf(std::u16string_view style)
{
    EWhiteSpace result = EWhiteSpace::Undefined;
    std::size_t at = 0;
    while (at < style.size()) {
        std::size_t end = style.find(u';', at);
        if (end == std::u16string_view::npos) end = style.size();
        const std::u16string_view decl = style.substr(at, end - at);
        // Moved on before the checks below, so that a piece skipped by continue cannot be read
        // again. After the last piece this is one past the size, which the loop condition allows
        // for.
        at = end + 1;
        const std::size_t colon = decl.find(u':');
        if (colon == std::u16string_view::npos) continue;
        const QString name = QString::fromUtf16(decl.data(), static_cast<qsizetype>(colon)).trimmed().toLower();
        if (name != QLatin1String("white-space")) continue;
        const QString value = QString::fromUtf16(decl.data() + colon + 1, static_cast<qsizetype>(decl.size() - colon - 1))
                                  .trimmed()
                                  .toLower();
        if (value == QLatin1String("normal")) result = EWhiteSpace::Normal;
        else if (value == QLatin1String("pre")) result = EWhiteSpace::Pre;
        else if (value == QLatin1String("nowrap")) result = EWhiteSpace::NoWrap;
        else if (value == QLatin1String("pre-wrap")) result = EWhiteSpace::PreWrap;
        else if (value == QLatin1String("pre-line")) result = EWhiteSpace::PreLine;
    }
    return result;
}

namespace {

// Only A to Z change and one unit stays one unit, so a position found in a lowered string holds in
// the string it came from. ParseSelector and the :link removal in AddRules both count on that.
char16_t Lower16(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Trimmed(std::u16string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

std::u16string LowerAscii(std::u16string s)
{
    for (char16_t& c : s) c = Lower16(c);
    return s;
}

// Comments and the markup comment marks taken out of a sheet.
std::u16string WithoutSheetComments(std::u16string_view css)
{
    std::u16string out;
    out.reserve(css.size());
    for (std::size_t i = 0; i < css.size();) {
        // compare cuts the count at the end of the sheet, so a short tail just differs and needs
        // no bounds check.
        if (css.compare(i, 2, u"/*") == 0) {
            const std::size_t end = css.find(u"*/", i + 2);
            // A comment that is never closed takes the rest of the sheet with it.
            if (end == std::u16string_view::npos) break;
            out += u' ';
            i = end + 2;
        } else if (css.compare(i, 4, u"<!--") == 0) {
            // Only the mark goes; the rules between the markup comment marks are kept.
            i += 4;
        } else if (css.compare(i, 3, u"-->") == 0) {
            i += 3;
        } else {
            out += css[i++];
        }
    }
    return out;
}

// One selector in parts, or nothing when it says more than names, classes and ids.
bool ParseSelector(std::u16string_view text, RWhiteSpaceRule& rule)
{
    const auto isName = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'; };
    const std::u16string selector = LowerAscii(Trimmed(text));
    std::size_t i = 0;
    bool child = false;
    int ids = 0;
    int classes = 0;
    int elements = 0;
    while (i < selector.size()) {
        while (i < selector.size() && (IsSpace(selector[i]) || selector[i] == u'>')) {
            if (selector[i] == u'>') child = true;
            ++i;
        }
        if (i >= selector.size()) break;
        RWhiteSpaceRule::RPart part;
        part.ChildOfPrevious = child && !rule.Parts.empty();
        // A selector cannot open with ">", as there is no part before it to be the parent.
        if (child && rule.Parts.empty()) return false;
        child = false;
        if (selector[i] == u'*') {
            ++i;
        } else {
            const std::size_t start = i;
            while (i < selector.size() && isName(selector[i])) ++i;
            // Stays empty for a selector such as ".note", which then matches by its classes or id
            // alone and adds nothing to the element count.
            part.Element = selector.substr(start, i - start);
            if (!part.Element.empty()) ++elements;
        }
        while (i < selector.size() && (selector[i] == u'.' || selector[i] == u'#')) {
            const char16_t kind = selector[i++];
            const std::size_t start = i;
            // Ids keep their letter case, taken from the text; classes compare without it.
            while (i < selector.size() && isName(selector[i])) ++i;
            if (i == start) return false;
            // Cut from the text before lowering; the positions agree because both strings are
            // trimmed alike and lowering keeps the length.
            std::u16string name(Trimmed(text).substr(start, i - start));
            if (kind == u'.') {
                for (char16_t& ch : name) ch = Lower16(ch);
                part.Classes.push_back(name);
                ++classes;
            } else {
                part.Id = name;
                ++ids;
            }
        }
        // Anything else after a part, such as "[" or a letter outside isName, refuses the whole
        // selector. This also keeps the loop moving: a pass that consumed nothing ends here.
        if (i < selector.size() && !IsSpace(selector[i]) && selector[i] != u'>') return false;
        rule.Parts.push_back(std::move(part));
    }
    // A child mark still set here means a trailing ">" with nothing after it.
    if (rule.Parts.empty() || child) return false;
    // Ids outrank classes and classes outrank elements, as long as the lower counts stay under
    // 256. For "div.note p" it is 0 * 65536 + 1 * 256 + 2 = 258; "*" adds nothing.
    rule.Weight = ids * 65536 + classes * 256 + elements;
    return true;
}

// The value of the last white-space declaration of a rule's body; Undefined when none.
EWhiteSpace WhiteSpaceDeclared(std::u16string_view body)
{
    EWhiteSpace result = EWhiteSpace::Undefined;
    for (std::size_t at = 0; at < body.size();) {
        std::size_t end = body.find(u';', at);
        if (end == std::u16string_view::npos) end = body.size();
        const std::u16string_view decl = body.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = decl.find(u':');
        if (colon == std::u16string_view::npos || LowerAscii(Trimmed(decl.substr(0, colon))) != u"white-space") continue;
        std::u16string value = LowerAscii(Trimmed(decl.substr(colon + 1)));
        // Cuts the value at the first blank or "!", so "pre !important" reads as "pre"; the
        // importance itself is not kept.
        value = value.substr(0, value.find_first_of(u" \t\r\n!"));
        if (value == u"normal") result = EWhiteSpace::Normal;
        else if (value == u"pre") result = EWhiteSpace::Pre;
        else if (value == u"nowrap") result = EWhiteSpace::NoWrap;
        else if (value == u"pre-wrap") result = EWhiteSpace::PreWrap;
        else if (value == u"pre-line") result = EWhiteSpace::PreLine;
    }
    return result;
}

// Whether a comma-separated media list includes the screen; one fitting entry is enough, as in
// "print, screen". Conditions after "screen " or "all " are not evaluated and count as met.
bool ForTheScreen(std::u16string_view media)
{
    // The "<=" lets an empty list through for one pass, where the empty entry counts as every
    // medium.
    for (std::size_t at = 0; at <= media.size();) {
        std::size_t end = media.find(u',', at);
        if (end == std::u16string_view::npos) end = media.size();
        const std::u16string m = LowerAscii(Trimmed(media.substr(at, end - at)));
        if (m.empty() || m == u"all" || m == u"screen" || m.rfind(u"screen ", 0) == 0 || m.rfind(u"all ", 0) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Reads one statement at a time: the prelude up to ";" or "{", then the block if there is one.
// Rules are appended in the order of the sheet, and the blocks of @media for the screen are read
// by a call to itself.
void AddRules(std::u16string_view css, TWhiteSpaceRules& rules, std::vector<std::u16string>& imports, int depth)
{
    std::size_t i = 0;
    while (i < css.size()) {
        while (i < css.size() && (IsSpace(css[i]) || css[i] == u'}')) ++i;
        if (i >= css.size()) break;
        std::size_t stop = i;
        char16_t quote = 0;
        // A brace or semicolon inside quotes does not end the prelude.
        for (; stop < css.size(); ++stop) {
            const char16_t c = css[stop];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'{' || c == u';') {
                break;
            }
        }
        const std::u16string prelude = Trimmed(css.substr(i, stop - i));
        // A tail with neither ";" nor "{" is no full statement and is dropped.
        if (stop >= css.size()) break;
        if (css[stop] == u';') {
            if (LowerAscii(prelude.substr(0, 7)) == u"@import") {
                // @import url("a.css") media, or @import "a.css" media.
                std::u16string rest = Trimmed(std::u16string_view(prelude).substr(7));
                std::u16string href;
                std::u16string media;
                if (LowerAscii(rest.substr(0, 4)) == u"url(") {
                    const std::size_t close = rest.find(u')');
                    if (close != std::u16string::npos) {
                        href = Trimmed(std::u16string_view(rest).substr(4, close - 4));
                        media = rest.substr(close + 1);
                    }
                } else if (!rest.empty() && (rest[0] == u'"' || rest[0] == u'\'')) {
                    const std::size_t close = rest.find(rest[0], 1);
                    if (close != std::u16string::npos) {
                        // The quotes stay on for now, since the quoted name inside url() has them
                        // too; both forms lose them in one place below.
                        href = rest.substr(0, close + 1);
                        media = rest.substr(close + 1);
                    }
                }
                if (href.size() >= 2 && (href[0] == u'"' || href[0] == u'\'') && href.back() == href[0]) href = href.substr(1, href.size() - 2);
                // The name is passed on as the sheet writes it; the imported sheet is not read
                // here.
                if (!href.empty() && ForTheScreen(media)) imports.push_back(href);
            }
            i = stop + 1;
            continue;
        }
        // Starts on the opening brace, so the level is 1 at once and returns to 0 at its own
        // closing brace. In "@media screen { p { } }" it goes 1, 2, 1, 0.
        int level = 0;
        std::size_t end = stop;
        quote = 0;
        for (; end < css.size(); ++end) {
            const char16_t c = css[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'{') {
                ++level;
            } else if (c == u'}' && --level == 0) {
                break;
            }
        }
        // An unclosed block leaves end at the size of the sheet, and the body then runs to the
        // end.
        const std::u16string_view body = css.substr(stop + 1, std::min(end, css.size()) - stop - 1);
        i = end + 1;
        if (!prelude.empty() && prelude[0] == u'@') {
            // Blocks of @media are followed four deep, which bounds the recursion; a fifth level
            // and other at-rules are skipped whole.
            if (depth < 4 && LowerAscii(prelude.substr(0, 6)) == u"@media" && ForTheScreen(std::u16string_view(prelude).substr(6)))
                AddRules(body, rules, imports, depth + 1);
            continue;
        }
        const EWhiteSpace value = WhiteSpaceDeclared(body);
        // A body with a block nested in it is passed over, because splitting at semicolons would
        // mix the inner declarations with the outer ones.
        if (value == EWhiteSpace::Undefined || body.find(u'{') != std::u16string_view::npos) continue;
        // Each selector of the list becomes a rule of its own with its own weight, so "pre, .code"
        // gives two.
        for (std::size_t at = 0; at <= prelude.size();) {
            std::size_t comma = prelude.find(u',', at);
            if (comma == std::u16string::npos) comma = prelude.size();
            std::u16string one = Trimmed(std::u16string_view(prelude).substr(at, comma - at));
            at = comma + 1;
            // The viewer keeps :link of the pseudo-classes; a link keeps its white-space alike.
            for (std::size_t link = LowerAscii(one).find(u":link"); link != std::u16string::npos; link = LowerAscii(one).find(u":link"))
                one.erase(link, 5);
            // Only this selector is lost; the others in the list still count. With :link already
            // gone, "a:link" is kept as "a" while "a:hover" is skipped.
            if (one.empty() || one.find_first_of(u":<&{[+~\"'") != std::u16string::npos) continue;
            RWhiteSpaceRule rule;
            rule.Value = static_cast<std::uint8_t>(value);
            if (ParseSelector(one, rule)) rules.push_back(std::move(rule));
        }
    }
}

} // namespace

// Appends to both lists and clears neither, so several sheets can be gathered in turn. The
// stripped copy of the sheet lives only for this call, which is enough because rules and imports
// hold their own strings.
void AddWhiteSpaceRules(std::u16string_view css, TWhiteSpaceRules& rules, std::vector<std::u16string>& imports)
{
    AddRules(WithoutSheetComments(css), rules, imports, 0);
}
