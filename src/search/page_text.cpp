#include "search/page_text.h"

#include "search/page_scan_text.h"

#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Frame documents that are frame sets in turn show nothing beyond this depth, as in the viewer.
constexpr int kMaxFrameNesting = 4;

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view s) { return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])); }

bool IsNetworkPath(std::string_view s) { return s.size() >= 2 && IsSep(s[0]) && IsSep(s[1]); }

// "." and ".." of a whole path folded and its pieces joined with "\", as the viewer names files.
std::string FoldPath(std::string_view path)
{
    std::string root;
    std::size_t keep = 0;
    std::string_view rest = path;
    if (HasDrive(path)) {
        root = std::string(path.substr(0, 2)) + "\\";
        rest = path.substr(2);
    } else if (IsNetworkPath(path)) {
        root = "\\\\";
        keep = 2;
    } else if (!path.empty() && IsSep(path[0])) {
        root = "\\";
    }
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        const std::string_view piece = rest.substr(i, j - i);
        if (piece == "..") {
            if (pieces.size() > keep) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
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

// A reference taken against a document's path (ExeDir when there is none).
std::string ExpandPath(std::string_view documentPath, std::string_view reference)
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

std::string ExtensionOf(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return AsciiLower(std::string_view(path).substr(dot));
}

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
        const QString tag = QString::fromUtf16(html.data() + frame, static_cast<qsizetype>(end + 1 - frame));
        // The attribute as the viewer reads it: quoted or bare, the four entities decoded.
        const qsizetype src = tag.indexOf(QLatin1String("src"), 0, Qt::CaseInsensitive);
        for (qsizetype at = src; at >= 0; at = tag.indexOf(QLatin1String("src"), at + 1, Qt::CaseInsensitive)) {
            if (at > 0 && IsWordChar(tag[at - 1].unicode())) continue;
            qsizetype i = at + 3;
            while (i < tag.size() && tag[i].isSpace()) ++i;
            if (i >= tag.size() || tag[i] != QLatin1Char('=')) continue;
            ++i;
            while (i < tag.size() && tag[i].isSpace()) ++i;
            QString value;
            if (i < tag.size() && (tag[i] == QLatin1Char('"') || tag[i] == QLatin1Char('\''))) {
                const qsizetype close = tag.indexOf(tag[i], i + 1);
                if (close < 0) continue;
                value = tag.mid(i + 1, close - i - 1);
            } else {
                qsizetype j = i;
                while (j < tag.size() && !tag[j].isSpace() && tag[j] != QLatin1Char('"') && tag[j] != QLatin1Char('\'') &&
                       tag[j] != QLatin1Char('>'))
                    ++j;
                if (j == i) continue;
                value = tag.mid(i, j - i);
            }
            value.replace(QLatin1String("&quot;"), QLatin1String("\""));
            value.replace(QLatin1String("&lt;"), QLatin1String("<"));
            value.replace(QLatin1String("&gt;"), QLatin1String(">"));
            value.replace(QLatin1String("&amp;"), QLatin1String("&"));
            return value.toStdU16String();
        }
        return {};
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

// The search as the viewer's find does it: within one paragraph, a no-break space read as a
// blank, letters folded one by one unless case matters. The page's text is written as bytes of
// the code page, one per character; a character the code page lacks, and the end of a paragraph,
// become a byte the query does not hold, so neither can take part in a match.
class TSearchSink : public TPageTextSink {
public:
    TSearchSink(const std::string& query, bool matchCase)
        : m_table(matchCase ? ExactTable() : FoldedTable())
    {
        std::array<bool, 256> used{};
        m_query.reserve(query.size());
        for (const char c : query) {
            const auto b = static_cast<unsigned char>(c);
            // The query is not read with no-break spaces as blanks: one in it matches nothing.
            const std::uint16_t mapped = b == 0xA0 ? kNoMatch : (matchCase ? b : QueryFold()[b]);
            m_query.push_back(mapped);
            if (mapped < 256) used[mapped] = true;
        }
        while (m_sentinel < 255 && used[m_sentinel]) ++m_sentinel;
        m_impossible = used[m_sentinel] || std::any_of(m_query.begin(), m_query.end(), [](std::uint16_t v) { return v >= 256; });
        m_needle.reserve(m_query.size());
        for (const std::uint16_t v : m_query) m_needle.push_back(static_cast<char>(v));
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
    static constexpr std::uint16_t kNoMatch = 256;

    using TTable = std::array<std::uint16_t, 65536>;

    // Each code point as its Windows-1251 byte; a no-break space as a blank.
    static const TTable& ExactTable()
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

    // The class of each byte's folded letter: the byte of the folded letter where the code page
    // has it, else the first byte folding to the same letter (the micro sign folds to mu).
    static const std::array<std::uint16_t, 256>& QueryFold()
    {
        static const std::array<std::uint16_t, 256> fold = [] {
            std::array<std::uint16_t, 256> f{};
            std::vector<int> firstOf(65536, -1);
            for (int b = 0; b < 256; ++b) {
                const char16_t folded = QChar::toCaseFolded(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(b))));
                const int own = cp1251::FromUnicode(folded);
                if (firstOf[folded] < 0) firstOf[folded] = own >= 0 ? own : b;
                f[b] = static_cast<std::uint16_t>(firstOf[folded]);
            }
            return f;
        }();
        return fold;
    }

    static const TTable& FoldedTable()
    {
        static const std::unique_ptr<TTable> table = [] {
            std::vector<int> classOf(65536, -1);
            for (int b = 0; b < 256; ++b) {
                const char16_t folded = QChar::toCaseFolded(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(b))));
                classOf[folded] = QueryFold()[b];
            }
            auto t = std::make_unique<TTable>();
            for (int u = 0; u < 65536; ++u) {
                const char16_t c = u == 0xA0 ? u' ' : static_cast<char16_t>(u);
                const int cls = QChar::isSurrogate(c) ? -1 : classOf[QChar::toCaseFolded(c)];
                (*t)[u] = cls < 0 ? kNoMatch : static_cast<std::uint16_t>(cls);
            }
            return t;
        }();
        return *table;
    }

    const TTable& m_table;
    std::vector<std::uint16_t> m_query;
    std::string m_needle;
    std::string m_text;
    unsigned m_sentinel = 0;
    bool m_impossible = false;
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

// The markup of the document the viewer reads for a path, through frames; empty when it shows none.
bool PageMarkup(const std::string& winPath, int depth, std::u16string& markup)
{
    // "page.htm#anchor" names the page, unless a file is called so.
    std::string document = winPath;
    const std::size_t nameStart = std::min(winPath.size(), winPath.find_last_of("\\/") + 1);
    const std::size_t hash = winPath.find('#', nameStart);
    if (hash != std::string::npos && hash > 0 && !PackFileExists(ExpandPath({}, winPath))) document = winPath.substr(0, hash);
    const std::string full = document.empty() ? std::string() : ExpandPath({}, document);
    if (full.empty() || !PackFileExists(full)) return false;
    const TComprStream stream(full, kFmOpenReadDenyWrite);
    const std::string ext = ExtensionOf(full);
    if (ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") return false;
    if (ext == ".txt" || ext == ".inf" || ext == ".diz") {
        markup = PlainTextPage(stream.View());
        return true;
    }
    std::u16string html = DecodePageBytes(stream.View());
    if (!IsFrameSetPage(html)) {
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
        return PageMarkup(ExpandPath(full, src), depth + 1, markup);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool PageHoldsText(const std::string& winPath, const std::string& query, bool matchCase)
{
    if (query.empty()) return false;
    try {
        std::u16string markup;
        if (!PageMarkup(winPath, 0, markup)) return false;
        TSearchSink sink(query, matchCase);
        ScanPageText(markup, sink);
        return sink.Found();
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::u16string> PageParagraphsOf(const std::string& winPath)
{
    try {
        std::u16string markup;
        if (!PageMarkup(winPath, 0, markup)) return {};
        return PageParagraphs(markup);
    } catch (const std::exception&) {
        return {};
    }
}
