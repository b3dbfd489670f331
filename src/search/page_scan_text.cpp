// The parsed page turned into paragraphs as the viewer's importer lays out its blocks, lists and
// tables, and the entry points the word index and the search call.

#include "search/page_scan_text.h"

#include "search/page_scan_parts.h"

#include "data/text.h"

#include <QString>

#include <algorithm>
#include <utility>

using namespace page_scan;

namespace {

constexpr char16_t kNbsp = 0x00A0;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kObject = 0xFFFC;
// A blank that white-space collapsing left; one at either end of a paragraph is not shown.
constexpr char16_t kCollapsedBlank = 0xFDD2;

// The nodes turned into paragraphs as the importer builds its document, text and breaks only.
class TImporter {
public:
    // Needs a parser whose Parse has finished, because the depths are set at its end. Parser and
    // sink are held by reference and must outlive the import.
    TImporter(const TParser& parser, TPageTextSink& sink)
        : m_parser(parser)
        , m_nodes(parser.Nodes())
        , m_sink(sink)
    {}

    void Import()
    {
        for (m_index = 0; m_index < static_cast<int>(m_nodes.size()); ++m_index) {
            const RNode& node = m_nodes[m_index];
            m_wsm = node.Wsm;
            if (m_index > 0 && node.Parent != m_index - 1) {
                m_blockTagClosed = CloseTag();
                if (m_blockTagClosed && !node.IsBlock() && node.Id != EId::Unknown) m_hasBlock = false;
            }
            if (node.Display == EDisplay::None) continue;
            if (!ProcessSpecialNode(node)) continue;
            const std::u16string_view text = m_parser.TextOf(node);
            if (m_blockTagClosed && !m_hasBlock && !node.IsBlock() && !text.empty() && !OnlyWhitespace(text) &&
                node.Display == EDisplay::Inline) {
                AppendBlock();
                m_hasBlock = true;
                m_blockTagClosed = false; // the inline content after the block goes on in this paragraph
            }
            if (node.IsBlock()) ProcessBlockNode(node);
            if (AppendNodeText(text)) m_hasBlock = false;
        }
    }

private:
    // What happens to the next blank: Remove drops it, and the other two let it through, after
    // which collapsing text goes over to Remove. The state carries over from node to node, so "a
    // <b> b</b>" gives "a b" with one blank.
    enum class ECompress { Preserve, Remove, Collapse };

    // A line separator counts as content here, so a br after a closed block opens a paragraph.
    static bool OnlyWhitespace(std::u16string_view text)
    {
        for (const char16_t c : text)
            if (!IsSpace(c) || c == kLineSeparator) return false;
        return true;
    }

    // Text reaches the sink through here, which keeps the last character and the start flag right
    // for CloseTag.
    void Emit(std::u16string_view run)
    {
        if (run.empty()) return;
        m_sink.Text(run);
        m_lastChar = run.back();
        m_atStart = false;
    }

    void Break()
    {
        m_sink.Break();
        m_lastChar = kParagraphSeparator;
        m_atStart = false;
    }

    void AppendBlock()
    {
        Break();
        // Blanks at the start of a paragraph are dropped, except where the white-space keeps them
        // as written.
        if (m_wsm != EWhiteSpace::Pre && m_wsm != EWhiteSpace::PreWrap) m_compress = ECompress::Remove;
    }

    // False when the node is done with.
    bool ProcessSpecialNode(const RNode& node)
    {
        switch (node.Id) {
        case EId::Body:
            m_compress = ECompress::Remove;
            return true;
        case EId::Ol:
        case EId::Ul: {
            ++m_lists;
            m_compress = ECompress::Remove;
            return !OnlyBlanksOrEmpty(m_parser.TextOf(node));
        }
        case EId::Table: {
            if (const std::u16string_view fostered = m_parser.FosteredBefore(m_index); !fostered.empty()) {
                if (m_blockTagClosed && !m_hasBlock) {
                    AppendBlock();
                    m_blockTagClosed = false;
                }
                AppendNodeText(fostered);
            }
            // Every table is a block of its own, rows or none.
            m_tables.push_back(true);
            Break();
            m_hasBlock = false;
            m_compress = ECompress::Remove;
            return false;
        }
        case EId::Tr:
            return false;
        case EId::Img: {
            m_compress = ECompress::Collapse;
            m_hasBlock = false;
            return false;
        }
        case EId::Hr:
            if (!m_hasBlock) Break();
            m_hasBlock = false;
            m_compress = ECompress::Remove;
            return false;
        default:
            return true;
        }
    }

    // QString::simplified() leaves nothing: every character a blank (no-break spaces too).
    static bool OnlyBlanksOrEmpty(std::u16string_view text)
    {
        for (const char16_t c : text)
            if (!IsSpace(c)) return false;
        return true;
    }

    bool CloseTag()
    {
        int closed = m_index - 1;
        const int endDepth = m_nodes[m_index].Depth - 1;
        int depth = m_nodes[closed].Depth;
        bool blockTagClosed = false;
        while (depth > endDepth) {
            const RNode& node = m_nodes[closed];
            switch (node.Id) {
            case EId::Tr:
                blockTagClosed = true;
                break;
            case EId::Table:
                if (m_tables.empty()) break;
                if (m_tables.back()) Break(); // the text goes on after the table
                m_tables.pop_back();
                blockTagClosed = false;
                m_compress = ECompress::Remove;
                break;
            case EId::Th:
            case EId::Td:
                blockTagClosed = true;
                m_compress = ECompress::Remove;
                break;
            case EId::Ol:
            case EId::Ul:
                if (m_lists == 0) break;
                --m_lists;
                blockTagClosed = true;
                break;
            case EId::Br:
                m_compress = ECompress::Remove;
                break;
            case EId::Div:
                // A division ends its block whatever it holds, as every block box does.
                if (!m_atStart) blockTagClosed = true;
                break;
            case EId::H1:
            case EId::H2:
            case EId::H3:
            case EId::H4:
            case EId::H5:
            case EId::H6:
                blockTagClosed = true;
                break;
            default:
                if (node.IsBlock()) blockTagClosed = true;
                break;
            }
            closed = node.Parent;
            --depth;
        }
        return blockTagClosed;
    }

    // Gives a block its paragraph unless a fresh one is waiting, so "<div><p>a" opens one and not
    // two.
    void ProcessBlockNode(const RNode& node)
    {
        if (node.IsTableCell() && !m_tables.empty()) {
            // The cell's own paragraph.
            if (m_tables.back()) Break();
            // The cell's paragraph counts as fresh, so a p directly inside the cell uses it
            // instead of breaking again.
            m_hasBlock = true;
            m_compress = ECompress::Remove;
        }
        if (!m_hasBlock) AppendBlock();
        m_hasBlock = true;
        // The closed block has been answered by this new one; otherwise the text below could break
        // a second time.
        m_blockTagClosed = false;
    }

    bool AppendNodeText(std::u16string_view text)
    {
        if (m_wsm == EWhiteSpace::Pre || m_wsm == EWhiteSpace::PreWrap) m_compress = ECompress::Preserve;
        bool inserted = false;
        std::u16string& run = m_run;
        run.clear();
        const auto flush = [&] {
            if (!run.empty()) {
                Emit(run);
                inserted = true;
                run.clear();
            }
        };
        const bool preLine = m_wsm == EWhiteSpace::PreLine;
        for (char16_t ch : text) {
            // Only the blanks of ASCII collapse, as in a browser; the wide spaces of Unicode stand as letters.
            if ((ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\f') && ch != kParagraphSeparator) {
                const bool lineEnd = ch == u'\n' || ch == u'\r';
                if (preLine && lineEnd) m_compress = ECompress::Preserve;
                if (m_compress == ECompress::Collapse) m_compress = ECompress::Remove;
                else if (m_compress == ECompress::Remove) continue;
                if (m_wsm == EWhiteSpace::Pre) {
                    if (ch == u'\r') continue;
                } else if (m_wsm != EWhiteSpace::PreWrap) {
                    m_compress = ECompress::Remove;
                    if (!(preLine && lineEnd)) ch = m_wsm == EWhiteSpace::NoWrap ? kNbsp : kCollapsedBlank;
                }
            } else {
                m_compress = ECompress::Preserve;
            }
            if (ch == u'\n' || ch == kLineBreakMark) {
                // A line kept by pre-line loses the blank before its end.
                if (preLine && !run.empty() && run.back() == u' ') run.pop_back();
                flush();
                AppendBlock();
                inserted = true;
                continue;
            }
            run += ch;
        }
        flush();
        return inserted;
    }

    const TParser& m_parser;
    const std::vector<RNode>& m_nodes;
    TPageTextSink& m_sink;
    int m_index = 0;
    EWhiteSpace m_wsm = EWhiteSpace::Normal;
    ECompress m_compress = ECompress::Remove;
    // True while the current paragraph is open and still empty. It starts true because the first
    // block needs no break before it.
    bool m_hasBlock = true;
    // The answer of the last CloseTag, kept until the next one or until a block opens.
    bool m_blockTagClosed = false;
    // Stays true until the first text or break has been sent.
    bool m_atStart = true;
    char16_t m_lastChar = 0;
    std::vector<bool> m_tables; // per open table: whether it was made
    int m_lists = 0;
    std::u16string m_run;
};

// Breaks of the inserted text itself: a line feed kept by white-space and the mark of a line
// break element each end a paragraph. The blanks collapsing left at the ends of a paragraph go,
// as the viewer shows no blank at the start or end of a line; the others become plain blanks.
class TLineBreakingSink : public TPageTextSink {
public:
    explicit TLineBreakingSink(TPageTextSink& next)
        : m_next(next)
    {}
    void Text(std::u16string_view run) override
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const char16_t c = run[i];
            if (c != u'\r' && c != u'\n' && c != kLineBreakMark) continue;
            if (i > start) Pass(run.substr(start, i - start));
            if (c == u'\r' && i + 1 < run.size() && run[i + 1] == u'\n') ++i;
            Break();
            start = i + 1;
        }
        if (start < run.size()) Pass(run.substr(start));
    }
    void Break() override
    {
        m_blank = false;
        m_inParagraph = false;
        m_next.Break();
    }

private:
    void Pass(std::u16string_view text)
    {
        m_out.clear();
        for (const char16_t c : text) {
            if (c == kCollapsedBlank) {
                m_blank = m_inParagraph;
                continue;
            }
            if (m_blank) m_out += u' ';
            m_blank = false;
            m_out += c;
            m_inParagraph = true;
        }
        if (!m_out.empty()) m_next.Text(m_out);
    }

    TPageTextSink& m_next;
    std::u16string m_out;
    bool m_blank = false;       // a collapsed blank waits for what follows it in the paragraph
    bool m_inParagraph = false; // something has been shown in the paragraph
};

class TParagraphSink : public TPageTextSink {
public:
    void Text(std::u16string_view run) override { m_current.append(run); }
    // Empty paragraphs are dropped here, so several breaks in a row act as one. The clear is
    // needed because a moved-from string has no defined content.
    void Break() override
    {
        if (!m_current.empty()) m_paragraphs.push_back(std::move(m_current));
        m_current.clear();
    }
    // Meant to be called once, at the end: it closes the last paragraph, which no break has ended,
    // and then gives the list away. No-break spaces become plain blanks so that text can be
    // compared with typed words; line separators and image marks stay.
    std::vector<std::u16string> Take()
    {
        Break();
        for (std::u16string& p : m_paragraphs) std::replace(p.begin(), p.end(), kNbsp, u' ');
        return std::move(m_paragraphs);
    }

private:
    std::u16string m_current;
    std::vector<std::u16string> m_paragraphs;
};

// The text of the last title element as the viewer takes it: what stands between its tags read
// as text (markup in it included), character references read, blanks collapsed and trimmed.
std::u16string LastTitle(std::u16string_view html)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const auto at = [&](std::size_t i, std::u16string_view word) {
        if (i + word.size() > html.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (lower(html[i + k]) != word[k]) return false;
        const std::size_t after = i + word.size();
        return after == html.size() || html[after] == u'>' || html[after] == u'/' || IsSpace(html[after]);
    };
    std::u16string raw;
    bool found = false;
    for (std::size_t i = html.find(u'<'); i != std::u16string_view::npos; i = html.find(u'<', i + 1)) {
        if (!at(i + 1, u"title")) continue;
        const std::size_t open = html.find(u'>', i);
        if (open == std::u16string_view::npos) break;
        std::size_t close = open + 1;
        while (close < html.size() && !(html[close] == u'<' && close + 1 < html.size() && html[close + 1] == u'/' &&
                                        at(close + 2, u"title")))
            ++close;
        raw.assign(html.substr(open + 1, close - open - 1));
        found = true;
        i = close;
    }
    if (!found) return {};
    std::u16string text;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == u'&') {
            std::u16string decoded;
            i = ReadCharacterReference(raw, i + 1, decoded);
            text += decoded;
        } else {
            text += raw[i++];
        }
    }
    std::u16string out;
    for (const char16_t ch : text) {
        if (IsSpace(ch) && ch != kNbsp) {
            if (!out.empty() && out.back() != u' ') out += u' ';
        } else {
            out += ch;
        }
    }
    while (!out.empty() && out.back() == u' ') out.pop_back();
    return out;
}

void Scan(std::u16string_view html, TPageTextSink& sink, const TWhiteSpaceRules* rules, std::u16string* title)
{
    // Line ends as HTML reads them: a carriage return, with a line feed after it or not, is one line feed.
    std::u16string lines;
    if (html.find(u'\r') != std::u16string_view::npos) {
        lines.reserve(html.size());
        for (std::size_t i = 0; i < html.size(); ++i) {
            if (html[i] != u'\r') {
                lines += html[i];
            } else {
                lines += u'\n';
                if (i + 1 < html.size() && html[i + 1] == u'\n') ++i;
            }
        }
        html = lines;
    }
    TParser parser(html, rules);
    parser.Parse();
    if (title) *title = LastTitle(html);
    TLineBreakingSink breaking(sink);
    TImporter importer(parser, breaking);
    importer.Import();
}

} // namespace

void ScanPageText(std::u16string_view html, TPageTextSink& sink, const TWhiteSpaceRules* rules)
{
    Scan(html, sink, rules, nullptr);
}

std::vector<std::u16string> PageParagraphs(std::u16string_view html, const TWhiteSpaceRules* rules, std::u16string* title)
{
    TParagraphSink sink;
    Scan(html, sink, rules, title);
    return sink.Take();
}

// Reads the page as UTF-8 when it has the byte order mark or declares that encoding, and as
// Windows-1251 otherwise, one byte to one character.
std::u16string DecodePageBytes(std::string_view bytes)
{
    bool utf8 = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
    if (!utf8) {
        // A declaration stands in the head, near the start.
        const std::string head = AsciiLower(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)));
        for (std::size_t at = head.find("charset"); at != std::string::npos && !utf8; at = head.find("charset", at + 1)) {
            // Seven is the length of "charset". Skipping blanks, "=" and quotes lets both
            // charset=utf-8 and charset="utf-8" match, and the loop goes on to a later mention
            // when the first does not.
            std::size_t i = at + 7;
            while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\'')) ++i;
            utf8 = head.compare(i, 5, "utf-8") == 0 || head.compare(i, 4, "utf8") == 0;
        }
    }
    if (utf8) {
        // The mark would otherwise stand as a character before the text of the page.
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    }
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}
