#include "search/page_text.h"

#include "search/page_scan_text.h"

#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "platform/html/html_names.h"

#include <QChar>
#include <QString>
#include <QStringList>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Frame documents that are frame sets in turn show nothing beyond this depth, as in the viewer.
constexpr int kMaxFrameNesting = 4;







bool IsWordChar(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'; }

char16_t AsciiLower16(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Where "<name" followed by a word boundary stands, letter case ignored, from a position.
std::size_t FindTagOpen(std::u16string_view html, std::u16string_view name, std::size_t from)
{
    for (std::size_t at = html.find(u'<', from); at != std::u16string_view::npos; at = html.find(u'<', at + 1)) {
        if (at + 1 + name.size() > html.size()) return std::u16string_view::npos;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = AsciiLower16(html[at + 1 + i]) == name[i];
        if (!same) continue;
        const std::size_t after = at + 1 + name.size();
        if (after < html.size() && IsWordChar(html[after])) continue;
        return at;
    }
    return std::u16string_view::npos;
}

std::size_t FindNoCase(std::u16string_view html, std::u16string_view what, std::size_t from)
{
    for (std::size_t at = from; at + what.size() <= html.size(); ++at) {
        at = html.find(u'<', at);
        if (at == std::u16string_view::npos || at + what.size() > html.size()) return std::u16string_view::npos;
        bool same = true;
        for (std::size_t i = 1; i < what.size() && same; ++i) same = AsciiLower16(html[at + i]) == what[i];
        if (same) return at;
    }
    return std::u16string_view::npos;
}

// The end of a tag "<name ...>" whose attributes stay within 4096 characters, or npos.
std::size_t TagEnd(std::u16string_view html, std::size_t open, std::size_t nameLength)
{
    const std::size_t from = open + 1 + nameLength;
    const std::size_t limit = std::min(html.size(), from + 4097);
    for (std::size_t i = from; i < limit; ++i)
        if (html[i] == u'>') return i;
    return std::u16string_view::npos;
}



std::string ToCp1251(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        const int b = cp1251::FromUnicode(c.unicode());
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

// A sheet's white-space rules and the sheets it imports.
struct RSheet {
    TWhiteSpaceRules Rules;
    std::vector<std::u16string> Imports;
};

std::map<std::string, RSheet>& SheetCache()
{
    static std::map<std::string, RSheet> sheets;
    return sheets;
}

// Linked sheets are shared by the pages and read once; one that cannot be read has no rules.
const RSheet& LinkedSheet(const std::string& winPath)
{
    const std::string key = LocaleLower(winPath);
    if (const auto found = SheetCache().find(key); found != SheetCache().end()) return found->second;
    RSheet sheet;
    try {
        if (!winPath.empty() && PackFileExists(winPath)) {
            const TComprStream stream(winPath, kFmOpenReadDenyWrite);
            AddWhiteSpaceRules(DecodePageBytes(stream.View()), sheet.Rules, sheet.Imports);
        }
    } catch (const std::exception&) {
        sheet = {};
    }
    return SheetCache().emplace(key, std::move(sheet)).first->second;
}

// A sheet's rules after those of the sheets it imports, which stand at its top.
void AppendSheet(const RSheet& sheet, const std::string& base, TWhiteSpaceRules& rules, int depth)
{
    constexpr int kMaxImportDepth = 4;
    for (const std::u16string& import : sheet.Imports) {
        const std::string reference = TrimBlanks(ToCp1251(QString::fromStdU16String(import)));
        if (depth < kMaxImportDepth && !reference.empty() && !HasScheme(reference)) {
            const std::string path = ExpandWinPath(base, reference);
            AppendSheet(LinkedSheet(path), path, rules, depth + 1);
        }
    }
    rules.insert(rules.end(), sheet.Rules.begin(), sheet.Rules.end());
}

// The white-space rules of a page's style elements and, with linked, of its linked sheets, in the
// page's order.
TWhiteSpaceRules PageSheetRules(std::u16string_view html, const std::string& pagePath, bool linked = true)
{
    TWhiteSpaceRules rules;
    std::size_t pos = 0;
    while (true) {
        const std::size_t style = FindTagOpen(html, u"style", pos);
        const std::size_t link = FindTagOpen(html, u"link", pos);
        const std::size_t at = std::min(style, link);
        if (at == std::u16string_view::npos) break;
        const bool isStyle = at == style;
        const std::size_t end = TagEnd(html, at, isStyle ? 5 : 4);
        if (end == std::u16string_view::npos) {
            pos = at + 1;
            continue;
        }
        if (isStyle) {
            const std::size_t close = FindNoCase(html, u"</style", end + 1);
            if (close == std::u16string_view::npos) break;
            RSheet sheet;
            AddWhiteSpaceRules(html.substr(end + 1, close - end - 1), sheet.Rules, sheet.Imports);
            AppendSheet(sheet, pagePath, rules, 0);
            const std::size_t closeEnd = html.find(u'>', close);
            pos = closeEnd == std::u16string_view::npos ? html.size() : closeEnd + 1;
            continue;
        }
        const QString tag = QString::fromUtf16(html.data() + at, static_cast<qsizetype>(end + 1 - at));
        const QStringList rel = AttributeOf(tag, QStringLiteral("rel")).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const std::string reference = TrimBlanks(ToCp1251(AttributeOf(tag, QStringLiteral("href"))));
        if (linked && rel.contains(QLatin1String("stylesheet")) && !rel.contains(QLatin1String("alternate")) &&
            !reference.empty() && !HasScheme(reference)) {
            const std::string path = ExpandWinPath(pagePath, reference);
            AppendSheet(LinkedSheet(path), path, rules, 0);
        }
        pos = end + 1;
    }
    return rules;
}

bool IsFrameSetPage(std::u16string_view html)
{
    const std::size_t frameSet = FindTagOpen(html, u"frameset", 0);
    if (frameSet == std::u16string_view::npos) return false;
    const std::size_t body = FindTagOpen(html, u"body", 0);
    return body == std::u16string_view::npos || frameSet < body;
}

// The source of the frame the viewer reads in a frame set: its first frame, the first of a
// nested set when that comes first; empty when the frame has none.
std::u16string FirstFrameSource(std::u16string_view html)
{
    std::size_t pos = FindTagOpen(html, u"frameset", 0);
    while (pos != std::u16string_view::npos) {
        const std::size_t frame = FindTagOpen(html, u"frame", pos + 1);
        const std::size_t noFrames = FindTagOpen(html, u"noframes", pos + 1);
        if (frame == std::u16string_view::npos) return {};
        if (noFrames != std::u16string_view::npos && noFrames < frame) {
            pos = FindNoCase(html, u"</noframes", noFrames);
            continue;
        }
        const std::size_t end = TagEnd(html, frame, 5);
        if (end == std::u16string_view::npos) return {};
        return AttributeOf(QString::fromUtf16(html.data() + frame, static_cast<qsizetype>(end + 1 - frame)),
                              QStringLiteral("src"))
            .toStdU16String();
    }
    return {};
}

// What the viewer hands its importer: drop-down lists become a picture each, style elements and
// links to style sheets are taken out.
std::u16string AsTheViewerShowsIt(std::u16string_view html)
{
    constexpr int kMaxDropDowns = 200;
    std::u16string lists;
    {
        std::size_t last = 0;
        std::size_t pos = 0;
        int count = 0;
        while (count < kMaxDropDowns) {
            const std::size_t open = FindNoCase(html, u"<select", pos);
            if (open == std::u16string_view::npos) break;
            const std::size_t after = open + 7;
            if (after < html.size() && !QChar::isSpace(html[after]) && html[after] != u'>') {
                pos = after;
                continue;
            }
            const std::size_t tagEnd = html.find(u'>', open);
            if (tagEnd == std::u16string_view::npos) break;
            const std::size_t close = FindNoCase(html, u"</select", tagEnd);
            if (close == std::u16string_view::npos) break;
            const std::size_t closeEnd = html.find(u'>', close);
            const std::size_t end = closeEnd == std::u16string_view::npos ? html.size() : closeEnd + 1;
            lists.append(html.substr(last, open - last));
            lists.append(u"<img>");
            last = pos = end;
            ++count;
        }
        lists.append(html.substr(last));
    }
    std::u16string_view source = lists;
    std::u16string withoutStyles;
    {
        std::size_t last = 0;
        std::size_t pos = 0;
        while (true) {
            const std::size_t style = FindTagOpen(source, u"style", pos);
            if (style == std::u16string_view::npos) break;
            const std::size_t openEnd = TagEnd(source, style, 5);
            if (openEnd == std::u16string_view::npos) {
                pos = style + 1;
                continue;
            }
            const std::size_t close = FindNoCase(source, u"</style", openEnd + 1);
            if (close == std::u16string_view::npos) break;
            const std::size_t closeEnd = source.find(u'>', close);
            withoutStyles.append(source.substr(last, style - last));
            last = pos = closeEnd == std::u16string_view::npos ? source.size() : closeEnd + 1;
        }
        withoutStyles.append(source.substr(last));
    }
    std::u16string out;
    out.reserve(withoutStyles.size());
    std::size_t last = 0;
    std::size_t pos = 0;
    while (true) {
        const std::size_t link = FindTagOpen(withoutStyles, u"link", pos);
        if (link == std::u16string_view::npos) break;
        const std::size_t end = TagEnd(withoutStyles, link, 4);
        if (end == std::u16string_view::npos) {
            pos = link + 1;
            continue;
        }
        out.append(std::u16string_view(withoutStyles).substr(last, link - last));
        last = pos = end + 1;
    }
    out.append(std::u16string_view(withoutStyles).substr(last));
    return out;
}

using TTable = std::array<std::uint16_t, 65536>;

constexpr std::uint16_t kNoMatch = 256;

// Each code point as its Windows-1251 byte; a no-break space as a blank.
const TTable& ExactTable()
{
    static const std::unique_ptr<TTable> table = [] {
        auto t = std::make_unique<TTable>();
        t->fill(kNoMatch);
        for (int b = 0; b < 256; ++b) (*t)[cp1251::ToUnicode(static_cast<unsigned char>(b))] = static_cast<std::uint16_t>(b);
        (*t)[0xA0] = ' ';
        return t;
    }();
    return *table;
}

// The class of each byte's folded letter: the byte of the folded letter where the code page has
// it, else the first byte folding to the same letter (the micro sign folds to mu).
const std::array<std::uint16_t, 256>& QueryFold()
{
    static const std::array<std::uint16_t, 256> fold = [] {
        std::array<std::uint16_t, 256> f{};
        std::vector<int> firstOf(65536, -1);
        for (int b = 0; b < 256; ++b) {
            const auto folded = static_cast<char16_t>(QChar::toCaseFolded(cp1251::ToUnicode(static_cast<unsigned char>(b))));
            const int own = cp1251::FromUnicode(folded);
            if (firstOf[folded] < 0) firstOf[folded] = own >= 0 ? own : b;
            f[b] = static_cast<std::uint16_t>(firstOf[folded]);
        }
        return f;
    }();
    return fold;
}

// Each code point as the class of its folded letter, kNoMatch when no byte folds alike.
const TTable& FoldedTable()
{
    static const std::unique_ptr<TTable> table = [] {
        std::vector<int> classOf(65536, -1);
        for (int b = 0; b < 256; ++b) {
            const auto folded = static_cast<char16_t>(QChar::toCaseFolded(cp1251::ToUnicode(static_cast<unsigned char>(b))));
            classOf[folded] = QueryFold()[b];
        }
        auto t = std::make_unique<TTable>();
        for (int u = 0; u < 65536; ++u) {
            const char16_t c = u == 0xA0 ? u' ' : static_cast<char16_t>(u);
            const int cls = QChar::isSurrogate(c) ? -1 : classOf[static_cast<char16_t>(QChar::toCaseFolded(c))];
            (*t)[u] = cls < 0 ? kNoMatch : static_cast<std::uint16_t>(cls);
        }
        return t;
    }();
    return *table;
}

// The query in the classes of the text: a no-break space in it matches nothing, since the
// viewer's find reads the page's no-break spaces as blanks but not the query's.
std::vector<std::uint16_t> QueryClasses(const std::string& query, bool matchCase)
{
    std::vector<std::uint16_t> classes;
    classes.reserve(query.size());
    for (const char c : query) {
        const auto b = static_cast<unsigned char>(c);
        classes.push_back(b == 0xA0 ? kNoMatch : (matchCase ? b : QueryFold()[b]));
    }
    return classes;
}

// The search as the viewer's find does it: within one paragraph, a no-break space read as a
// blank, letters folded one by one unless case matters. The page's text is written as bytes of
// the code page, one per character; a character the code page lacks, and the end of a paragraph,
// become a byte the query does not hold, so neither can take part in a match.
class TSearchSink : public TPageTextSink {
public:
    TSearchSink(const std::vector<std::uint16_t>& query, bool matchCase)
        : m_table(matchCase ? ExactTable() : FoldedTable())
    {
        std::array<bool, 256> used{};
        for (const std::uint16_t v : query)
            if (v < 256) used[v] = true;
        while (m_sentinel < 255 && used[m_sentinel]) ++m_sentinel;
        m_impossible = used[m_sentinel] || std::any_of(query.begin(), query.end(), [](std::uint16_t v) { return v >= 256; });
        for (const std::uint16_t v : query) m_needle.push_back(static_cast<char>(v));
    }

    void Text(std::u16string_view run) override
    {
        const std::size_t at = m_text.size();
        m_text.resize(at + run.size());
        char* out = m_text.data() + at;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const std::uint16_t v = m_table[run[i]];
            out[i] = static_cast<char>(v < 256 ? v : m_sentinel);
        }
    }
    void Break() override { m_text.push_back(static_cast<char>(m_sentinel)); }

    bool Found() const
    {
        if (m_impossible || m_needle.empty()) return false;
        return memmem(m_text.data(), m_text.size(), m_needle.data(), m_needle.size()) != nullptr;
    }

private:
    const TTable& m_table;
    std::string m_needle;
    std::string m_text;
    unsigned m_sentinel = 0;
    bool m_impossible = false;
};

bool IsBlankByte(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D) || b == 0xA0; }

// A quick look at a Windows-1251 page's bytes that rules a query out without taking the page
// apart. The longest run of the query without blanks must stand in the page's text; its
// characters come from the page's bytes or from character references, and between two of them
// the bytes hold nothing but tags, comments and dropped carriage returns. So the run either
// stands in the bytes as it is, or a part of it ends where a tag, a reference or a carriage
// return begins, or it begins with a reference; each such place is followed as far as the run
// goes, through the tags that neither hide text nor end a paragraph. Where the look cannot tell,
// it says the page may hold the query, and the page is taken apart.
class TQuickLook {
public:
    TQuickLook(const std::string& query, const std::vector<std::uint16_t>& classes, bool matchCase)
        : m_table(matchCase ? ExactTable() : FoldedTable())
    {
        for (int b = 0; b < 256; ++b) {
            const std::uint16_t v = m_table[cp1251::ToUnicode(static_cast<unsigned char>(b))];
            m_class[b] = static_cast<unsigned char>(v < 256 ? v : 0);
        }
        std::size_t start = 0;
        for (std::size_t i = 0; i <= query.size(); ++i) {
            if (i < query.size() && !IsBlankByte(static_cast<unsigned char>(query[i]))) continue;
            if (i - start > m_run.size()) m_run.assign(classes.begin() + static_cast<std::ptrdiff_t>(start), classes.begin() + static_cast<std::ptrdiff_t>(i));
            start = i + 1;
        }
        for (const std::uint16_t v : m_run) m_usable = m_usable && v < 256;
        m_needle.assign(m_run.begin(), m_run.end());
        m_rule = RuleOfClasses();
        for (std::size_t k = 1; k < m_run.size(); ++k) {
            m_ends[m_run[k - 1]].push_back(k);
            m_endsAny[m_run[k - 1]] = true;
        }
        // Whether some named reference stands for a character of the run's first class.
        if (m_usable && !m_run.empty())
            for (const char16_t c : NamedReferenceCharacters())
                m_namedStart = m_namedStart || (c != u'&' && m_table[c] == m_run[0]);
    }

    // False only when the page cannot show the query.
    bool MayHold(std::string_view bytes)
    {
        if (!m_usable || m_run.empty()) return true;
        Fold(bytes);
        if (memmem(m_folded.data(), m_folded.size(), m_needle.data(), m_needle.size())) return true;
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i cr = _mm_set1_epi8('\r');
        for (; i + 16 <= bytes.size(); i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)), _mm_cmpeq_epi8(v, cr))));
            while (mask) {
                const std::size_t t = i + static_cast<std::size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                // Most places end no part of the run, begin no reference and no frame set.
                if (t > 0 && !m_endsAny[static_cast<unsigned char>(m_folded[t - 1])] && bytes[t] != '&' &&
                    (t + 1 >= bytes.size() || (bytes[t + 1] | 0x20) != 'f'))
                    continue;
                if (AtSplit(bytes, t)) return true;
            }
        }
#endif
        for (; i < bytes.size(); ++i)
            if ((bytes[i] == '<' || bytes[i] == '&' || bytes[i] == '\r') && AtSplit(bytes, i)) return true;
        return false;
    }

private:
    // A tag, a reference or a carriage return at t: whether a part of the run ends there and
    // goes on after it, or the run begins with the reference.
    bool AtSplit(std::string_view bytes, std::size_t t)
    {
        const char split = bytes[t];
        // A frame set shows another page: the look cannot tell.
        if (split == '<' && IsFrameSetTag(bytes, t)) return true;
        if (t > 0) {
            const auto before = static_cast<unsigned char>(m_folded[t - 1]);
            if (m_endsAny[before]) {
                for (const std::size_t k : m_ends[before]) {
                    if (t < k) continue;
                    bool same = true;
                    for (std::size_t j = 0; j + 1 < k && same; ++j) same = m_folded[t - k + j] == m_needle[j];
                    if (same && Follow(bytes, t, k)) return true;
                }
            }
        }
        if (split == '&' && MayStartRun(bytes, t)) {
            std::u16string chars;
            const std::size_t after = Reference(bytes, t, chars);
            if (!chars.empty() && m_table[chars[0]] == m_run[0] && Follow(bytes, after, 1, chars, 1)) return true;
        }
        return false;
    }

    // Whether the reference at t could stand for the run's first character: a numeric one may
    // stand for anything, a named one only for the characters of the names the run could begin
    // with, and a bare "&" for itself.
    bool MayStartRun(std::string_view bytes, std::size_t t) const
    {
        if (t + 1 < bytes.size() && bytes[t + 1] == '#') return true;
        if (m_run[0] == m_table[u'&']) return true;
        if (!m_namedStart) return false;
        std::u16string chars;
        Reference(bytes, t, chars);
        return !chars.empty() && m_table[chars[0]] == m_run[0];
    }

    static bool IsFrameSetTag(std::string_view bytes, std::size_t t)
    {
        constexpr std::string_view kName = "frameset";
        if (t + 1 + kName.size() > bytes.size()) return false;
        for (std::size_t i = 0; i < kName.size(); ++i)
            if ((bytes[t + 1 + i] | 0x20) != kName[i]) return false;
        return true;
    }

    // The bytes in their classes. Outside 0x80..0xBF the classes are the bytes themselves, or
    // with letter case folded Latin and Cyrillic capitals moved to the small letters; sixteen
    // bytes at a time go that way unless one of them needs the table.
    void Fold(std::string_view bytes)
    {
        m_folded.resize(bytes.size());
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        auto* out = reinterpret_cast<unsigned char*>(m_folded.data());
        std::size_t i = 0;
#if defined(__SSE2__)
        if (m_rule != ERule::Table) {
            const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
            const __m128i midLow = _mm_set1_epi8(static_cast<char>(0x80 - 0x80));  // 0x80 biased
            const __m128i midHigh = _mm_set1_epi8(static_cast<char>(0xBF - 0x80)); // 0xBF biased
            const __m128i upperA = _mm_set1_epi8(static_cast<char>('A' - 0x80));
            const __m128i upperZ = _mm_set1_epi8(static_cast<char>('Z' - 0x80));
            const __m128i cyrA = _mm_set1_epi8(static_cast<char>(0xC0 - 0x80));
            const __m128i cyrZ = _mm_set1_epi8(static_cast<char>(0xDF - 0x80));
            const __m128i step = _mm_set1_epi8(0x20);
            const auto inRange = [](__m128i biased, __m128i lo, __m128i hi) {
                return _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi8(biased, lo), _mm_cmpgt_epi8(biased, hi)), _mm_set1_epi8(-1));
            };
            for (; i + 16 <= bytes.size(); i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i biased = _mm_xor_si128(v, high);
                if (_mm_movemask_epi8(inRange(biased, midLow, midHigh))) {
                    for (std::size_t j = i; j < i + 16; ++j) out[j] = m_class[in[j]];
                    continue;
                }
                __m128i r = v;
                if (m_rule == ERule::Folded) {
                    const __m128i capitals = _mm_or_si128(inRange(biased, upperA, upperZ), inRange(biased, cyrA, cyrZ));
                    r = _mm_add_epi8(v, _mm_and_si128(capitals, step));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
            }
        }
#endif
        for (; i < bytes.size(); ++i) out[i] = m_class[in[i]];
    }

    // Which rule the classes follow outside 0x80..0xBF.
    enum class ERule { Identity, Folded, Table };
    ERule RuleOfClasses() const
    {
        bool identity = true;
        bool folded = true;
        for (int b = 0; b < 256; ++b) {
            if (b >= 0x80 && b <= 0xBF) continue;
            const bool capital = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF);
            identity = identity && m_class[b] == b;
            folded = folded && m_class[b] == (capital ? b + 0x20 : b);
        }
        return identity ? ERule::Identity : folded ? ERule::Folded : ERule::Table;
    }

    // The characters of the reference at t ("&" alone when it is none) and the position after it.
    static std::size_t Reference(std::string_view bytes, std::size_t t, std::u16string& chars)
    {
        std::u16string window;
        // The reference's letters and digits, however many, and the one after them.
        for (std::size_t i = t + 1; i < bytes.size(); ++i) {
            const auto c = static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(bytes[i])));
            window.push_back(c);
            const bool partOfReference = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'#';
            if (!partOfReference) break;
        }
        return t + 1 + ReadCharacterReference(window, 0, chars);
    }

    static bool IsQuietTag(std::string_view name)
    {
        static constexpr std::string_view kQuiet[] = {"a", "address", "b", "big", "cite", "code", "dfn", "em", "font", "i",
                                                      "kbd", "nobr", "s", "samp", "small", "span", "strong", "sub", "sup",
                                                      "tt", "u", "var"};
        return std::find(std::begin(kQuiet), std::end(kQuiet), name) != std::end(kQuiet);
    }

    // Goes on matching the run from byte t with k of its characters matched; pending holds the
    // rest of a reference's characters from index next.
    bool Follow(std::string_view bytes, std::size_t t, std::size_t k, const std::u16string& pending = {}, std::size_t next = 0) const
    {
        for (; next < pending.size() && k < m_run.size(); ++next, ++k)
            if (m_table[pending[next]] != m_run[k]) return false;
        const std::size_t n = bytes.size();
        while (k < m_run.size()) {
            if (t >= n) return false;
            const auto b = static_cast<unsigned char>(bytes[t]);
            if (b == '\r') {
                ++t;
            } else if (b == '&') {
                std::u16string chars;
                t = Reference(bytes, t, chars);
                for (const char16_t c : chars) {
                    if (k >= m_run.size()) return true;
                    if (m_table[c] != m_run[k]) return false;
                    ++k;
                }
            } else if (b == '<') {
                std::size_t u = t + 1;
                while (u < n && IsBlankByte(static_cast<unsigned char>(bytes[u]))) ++u;
                if (u < n && bytes[u] == '!') {
                    std::size_t end;
                    if (u + 2 < n && bytes[u + 1] == '-' && bytes[u + 2] == '-') {
                        end = bytes.find("-->", u + 3);
                        if (end == std::string_view::npos) return false;
                        end += 3;
                    } else {
                        end = bytes.find('>', u);
                        if (end == std::string_view::npos) return false;
                        ++end;
                    }
                    // A comment eats the blanks after it.
                    while (end < n && IsBlankByte(static_cast<unsigned char>(bytes[end]))) ++end;
                    t = end;
                    continue;
                }
                if (u < n && bytes[u] == '/') ++u;
                if (u < n && (bytes[u] == '"' || bytes[u] == '\'')) return true;
                std::string name;
                while (u < n && bytes[u] != '>' && bytes[u] != '<' && bytes[u] != '=' && bytes[u] != '/' &&
                       !IsBlankByte(static_cast<unsigned char>(bytes[u])) && name.size() < 16)
                    name += AsciiLower(bytes[u++]);
                if (!IsQuietTag(name)) return true;
                std::size_t end = u;
                while (end < n && bytes[end] != '>') {
                    if (bytes[end] == '"' || bytes[end] == '\'') return true;
                    ++end;
                }
                if (end >= n) return false;
                t = end + 1;
            } else {
                if (static_cast<unsigned char>(m_folded[t]) != m_run[k]) return false;
                ++k;
                ++t;
            }
        }
        return true;
    }

    const TTable& m_table;
    std::array<unsigned char, 256> m_class{};
    std::vector<std::uint16_t> m_run;
    std::string m_needle;
    std::array<std::vector<std::size_t>, 256> m_ends;
    std::array<bool, 256> m_endsAny{};
    std::string m_folded;
    bool m_usable = true;
    bool m_namedStart = false;
    ERule m_rule = ERule::Table;
};

std::u16string PlainTextPage(std::string_view bytes)
{
    // The viewer shows such a page as preformatted text, escaped.
    std::u16string html = u"<html><body><pre>";
    for (const char c : bytes) {
        const auto u = static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(c)));
        switch (u) {
        case u'<': html += u"&lt;"; break;
        case u'>': html += u"&gt;"; break;
        case u'&': html += u"&amp;"; break;
        case u'"': html += u"&quot;"; break;
        default: html += u;
        }
    }
    html += u"</pre></body></html>";
    return html;
}

// The look for the query of the search under way: a search asks for one query page after page.
TQuickLook& LookFor(const std::string& query, const std::vector<std::uint16_t>& classes, bool matchCase)
{
    static std::unique_ptr<TQuickLook> look;
    static std::string lookQuery;
    static bool lookCase = false;
    if (!look || lookQuery != query || lookCase != matchCase) {
        look = std::make_unique<TQuickLook>(query, classes, matchCase);
        lookQuery = query;
        lookCase = matchCase;
    }
    return *look;
}


// The markup of the document the viewer reads for a path, through frames; false when it shows
// none, or when the quick look rules the query out.
bool PageMarkup(const std::string& winPath, int depth, std::u16string& markup, TQuickLook* look = nullptr,
                TWhiteSpaceRules* rules = nullptr)
{
    // "page.htm#anchor" names the page, unless a file is called so.
    std::string document = winPath;
    const std::size_t nameStart = std::min(winPath.size(), winPath.find_last_of("\\/") + 1);
    const std::size_t hash = winPath.find('#', nameStart);
    if (hash != std::string::npos && hash > 0 && !PackFileExists(ExpandWinPath({}, winPath))) document = winPath.substr(0, hash);
    const std::string full = document.empty() ? std::string() : ExpandWinPath({}, document);
    if (full.empty() || !PackFileExists(full)) return false;
    const TComprStream stream(full, kFmOpenReadDenyWrite);
    const std::string ext = ExtensionOf(full);
    if (ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") return false;
    if (ext == ".txt" || ext == ".inf" || ext == ".diz") {
        markup = PlainTextPage(stream.View());
        return true;
    }
    if (look && !DeclaresUtf8(stream.View()) && !look->MayHold(stream.View())) return false;
    std::u16string html = DecodePageBytes(stream.View());
    if (!IsFrameSetPage(html)) {
        if (rules) *rules = PageSheetRules(html, full);
        markup = AsTheViewerShowsIt(html);
        return true;
    }
    // A frame set shows its frames; the viewer's search reads the first of them.
    if (depth >= kMaxFrameNesting) return false;
    const QString source = QString::fromStdU16String(FirstFrameSource(html)).trimmed();
    if (source.isEmpty()) return false;
    std::string src;
    for (const QChar c : source) {
        const int b = cp1251::FromUnicode(c.unicode());
        src += static_cast<char>(b < 0 ? '?' : b);
    }
    try {
        return PageMarkup(ExpandWinPath(full, src), depth + 1, markup, look, rules);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool PageHoldsText(const std::string& winPath, const std::string& query, bool matchCase)
{
    if (query.empty()) return false;
    try {
        const std::vector<std::uint16_t> classes = QueryClasses(query, matchCase);
        std::u16string markup;
        TWhiteSpaceRules rules;
        if (!PageMarkup(winPath, 0, markup, &LookFor(query, classes, matchCase), &rules)) return false;
        TSearchSink sink(classes, matchCase);
        ScanPageText(markup, sink, &rules);
        return sink.Found();
    } catch (const std::exception&) {
        return false;
    }
}

bool PageBytesHoldText(std::string_view bytes, const std::string& query, bool matchCase)
{
    if (query.empty()) return false;
    const std::vector<std::uint16_t> classes = QueryClasses(query, matchCase);
    if (!DeclaresUtf8(bytes) && !LookFor(query, classes, matchCase).MayHold(bytes)) return false;
    const std::u16string html = DecodePageBytes(bytes);
    if (IsFrameSetPage(html)) return false;
    TSearchSink sink(classes, matchCase);
    const TWhiteSpaceRules rules = PageSheetRules(html, {});
    ScanPageText(AsTheViewerShowsIt(html), sink, &rules);
    return sink.Found();
}

std::vector<std::u16string> PageParagraphsOf(const std::string& winPath)
{
    try {
        std::u16string markup;
        TWhiteSpaceRules rules;
        if (!PageMarkup(winPath, 0, markup, nullptr, &rules)) return {};
        return PageParagraphs(markup, &rules);
    } catch (const std::exception&) {
        return {};
    }
}

RPageReading ReadPageBytes(std::string_view bytes)
{
    RPageReading page;
    const std::u16string html = DecodePageBytes(bytes);
    const TWhiteSpaceRules rules = PageSheetRules(html, {}, false);
    std::vector<std::u16string> paragraphs = PageParagraphs(AsTheViewerShowsIt(html), &rules, &page.Title);
    if (!IsFrameSetPage(html)) page.Paragraphs = std::move(paragraphs);
    return page;
}

void ForgetPageSheets() { SheetCache().clear(); }
