#include "search/page_scan_text.h"

#include "search/page_scan_parts.h"

#include "data/text.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

using namespace page_scan;

namespace {

constexpr char16_t kNbsp = 0x00A0;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kObject = 0xFFFC;
// A blank that white-space collapsing left; one at either end of a paragraph is not shown.
constexpr char16_t kCollapsedBlank = 0xFDD2;

bool Preserving(EWhiteSpace w) { return w == EWhiteSpace::Pre || w == EWhiteSpace::PreWrap || w == EWhiteSpace::PreLine; }

// The markup taken apart into nodes as the importer's parser does: each node holds the text
// that follows its tag up to the next tag.
class TParser {
public:
    TParser(std::u16string_view html, const TWhiteSpaceRules* rules)
        : m_txt(html)
        , m_len(html.size())
        , m_rules(rules && !rules->empty() ? rules : nullptr)
    {
        m_nodes.emplace_back();
        m_text.reserve(html.size());
    }

    void Parse()
    {
        while (m_pos < m_len) {
            // Runs of plain text go to the last node in one piece.
            std::size_t run = m_pos;
            while (run < m_len && m_txt[run] != u'<' && m_txt[run] != u'&') ++run;
            if (run > m_pos) {
                AppendText(m_txt.substr(m_pos, run - m_pos));
                m_pos = run;
                if (m_pos >= m_len) break;
            }
            const char16_t c = m_txt[m_pos++];
            if (c != u'<') {
                AppendText(ParseEntity(false));
                continue;
            }
            // As HTML reads "<": a tag only before a letter, "!" or "/"; a question mark opens
            // what is dropped up to ">", and anything else is text.
            const auto letter = [](char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); };
            if (m_pos < m_len && (letter(m_txt[m_pos]) || m_txt[m_pos] == u'!')) {
                ParseTag();
            } else if (m_pos + 1 < m_len && m_txt[m_pos] == u'/' && letter(m_txt[m_pos + 1])) {
                ParseTag();
            } else if (m_pos < m_len && (m_txt[m_pos] == u'/' || m_txt[m_pos] == u'?')) {
                const std::size_t end = m_txt.find(u'>', m_pos);
                m_pos = end == std::u16string_view::npos ? m_len : end + 1;
            } else {
                AppendText(u"<");
            }
        }
        // Depths for the importer: parents always stand before their children.
        for (std::size_t i = 1; i < m_nodes.size(); ++i) m_nodes[i].Depth = m_nodes[m_nodes[i].Parent].Depth + 1;
    }

    const std::vector<RNode>& Nodes() const { return m_nodes; }
    std::u16string_view TextOf(const RNode& node) const { return std::u16string_view(m_text).substr(node.TextStart, node.TextLength); }

private:
    bool HasPrefix(char16_t c, std::size_t ahead = 0) const { return m_pos + ahead < m_len && m_txt[m_pos + ahead] == c; }

    void EatSpace()
    {
        while (m_pos < m_len && IsSpace(m_txt[m_pos]) && m_txt[m_pos] != kParagraphSeparator) ++m_pos;
    }

    RNode& Last() { return m_nodes.back(); }

    // Text goes to the last node, whose text always ends the buffer.
    void AppendText(std::u16string_view text)
    {
        if (Foster(text)) return;
        if (!m_bodyContent && !InHead(static_cast<int>(m_nodes.size()) - 1) &&
            std::any_of(text.begin(), text.end(), [](char16_t ch) { return !IsSpace(ch); }))
            m_bodyContent = true;
        RNode& last = Last();
        if (last.TextLength == 0) last.TextStart = static_cast<std::uint32_t>(m_text.size());
        m_text.append(text);
        last.TextLength += static_cast<std::uint32_t>(text.size());
    }

    // Text written in a table outside its cells is shown before the table, as HTML places it;
    // ASCII blanks there are the table's own, a no-break space is text.
    bool Foster(std::u16string_view text)
    {
        int node = static_cast<int>(m_nodes.size()) - 1;
        while (node > 0 && m_nodes[node].Tag.empty()) node = m_nodes[node].Parent;
        const EId id = m_nodes[node].Id;
        if (id != EId::Table && id != EId::Tbody && id != EId::Thead && id != EId::Tfoot && id != EId::Tr) return false;
        const auto htmlBlank = [](char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\f'; };
        if (std::all_of(text.begin(), text.end(), htmlBlank)) return false;
        while (node > 0 && m_nodes[node].Id != EId::Table) node = m_nodes[node].Parent;
        if (m_nodes[node].Id != EId::Table) return false;
        auto table = std::find_if(m_fostered.begin(), m_fostered.end(), [&](const auto& f) { return f.first == node; });
        if (table == m_fostered.end()) table = m_fostered.insert(m_fostered.end(), {node, {}});
        table->second.append(text);
        m_bodyContent = true;
        return true;
    }

public:
    // The text shown before the table at node, empty for most tables.
    std::u16string_view FosteredBefore(int node) const
    {
        const auto table = std::find_if(m_fostered.begin(), m_fostered.end(), [&](const auto& f) { return f.first == node; });
        return table == m_fostered.end() ? std::u16string_view() : std::u16string_view(table->second);
    }

private:
    void ClearText(RNode& node)
    {
        if (&node == &Last() && node.TextLength > 0 && node.TextStart + node.TextLength == m_text.size())
            m_text.resize(node.TextStart);
        node.TextLength = 0;
        node.TextStart = static_cast<std::uint32_t>(m_text.size());
    }

    static bool IsTablePart(EId id)
    {
        return id == EId::Td || id == EId::Th || id == EId::Tr || id == EId::Tbody || id == EId::Thead ||
               id == EId::Tfoot || id == EId::Caption;
    }

    bool InHead(int node) const
    {
        for (; node > 0; node = m_nodes[node].Parent)
            if (m_nodes[node].Id == EId::Head) return true;
        return false;
    }

    bool InTable(int node) const
    {
        for (; node > 0; node = m_nodes[node].Parent)
            if (m_nodes[node].Id == EId::Table) return true;
        return m_nodes[0].Id == EId::Table;
    }

    void ParseTag()
    {
        EatSpace();
        if (HasPrefix(u'!')) {
            // A comment or a declaration stands for nothing: the blanks around it collapse as if it were not there.
            ParseExclamationTag();
            return;
        }
        if (HasPrefix(u'/')) {
            ParseCloseTag();
            return;
        }
        int p = static_cast<int>(m_nodes.size()) - 1;
        while (p && m_nodes[p].Tag.empty()) p = m_nodes[p].Parent;
        NewNode(p);
        std::u16string tag = ParseWord();
        for (char16_t& ch : tag) ch = QChar::toLower(ch);
        {
            RNode& node = Last();
            node.Tag = std::move(tag);
            if (const RElement* element = FindElement(node.Tag)) {
                node.Id = element->Id;
                node.Display = element->Display;
            } else {
                // A node taken over from the text after a closed element keeps nothing of that place.
                node.Id = EId::Unknown;
                node.Display = EDisplay::Inline;
            }
        }
        // The parts of a table outside any table are no elements at all: their text goes on inline.
        if (IsTablePart(Last().Id) && !InTable(p)) {
            Last().Id = EId::Unknown;
            Last().Display = EDisplay::Inline;
        }
        // A body tag after the body's content has begun opens nothing new.
        if (Last().Id == EId::Body && m_bodyContent) {
            Last().Id = EId::Unknown;
            Last().Display = EDisplay::Inline;
        }
        if (Last().Id != EId::Html && Last().Id != EId::Head && Last().Id != EId::Body && !InHead(p) &&
            Last().Id != EId::Title && Last().Id != EId::Meta && Last().Id != EId::Link && Last().Id != EId::Style &&
            Last().Id != EId::Script)
            m_bodyContent = true;
        EWhiteSpace styleWsm = EWhiteSpace::Undefined;
        m_attrClass.clear();
        m_attrId.clear();
        if (m_pos < m_len && IsSpace(m_txt[m_pos])) styleWsm = ParseAttributes();
        const int index = ResolveParent();
        ResolveNode(index);
        RNode& node = m_nodes[index];
        if (m_rules) {
            node.Class = m_attrClass;
            node.IdAttr = m_attrId;
            // The sheets' declarations of the ancestors come first, the nearest last.
            for (int up = node.Parent; up; up = m_nodes[up].Parent)
                if (m_nodes[up].SheetWsm != EWhiteSpace::Undefined) {
                    node.Wsm = m_nodes[up].SheetWsm;
                    break;
                }
        }
        switch (node.Id) {
        case EId::Pre: node.Wsm = EWhiteSpace::Pre; break;
        case EId::Br: node.Wsm = EWhiteSpace::PreWrap; break;
        case EId::Nobr: node.Wsm = EWhiteSpace::NoWrap; break;
        default: break;
        }
        node.SheetWsm = SheetWhiteSpace(index);
        if (node.SheetWsm != EWhiteSpace::Undefined) node.Wsm = node.SheetWsm;
        if (styleWsm != EWhiteSpace::Undefined) node.Wsm = styleWsm;

        bool tagClosed = false;
        while (m_pos < m_len && m_txt[m_pos] != u'>') {
            if (m_txt[m_pos] == u'/') tagClosed = true;
            ++m_pos;
        }
        ++m_pos;
        // A script or a style holds raw text up to its own closing tag: no markup starts inside it.
        if ((node.Id == EId::Script || node.Id == EId::Style) && !tagClosed) {
            const std::u16string_view close = node.Id == EId::Script ? u"</script" : u"</style";
            std::size_t at = m_pos;
            while (at < m_len) {
                at = m_txt.find(u"</", at);
                if (at == std::u16string_view::npos) {
                    at = m_len;
                    break;
                }
                bool same = at + close.size() <= m_len;
                for (std::size_t k = 2; same && k < close.size(); ++k)
                    same = (m_txt[at + k] >= u'A' && m_txt[at + k] <= u'Z' ? char16_t(m_txt[at + k] + 32) : m_txt[at + k]) == close[k];
                if (same) break;
                ++at;
            }
            m_pos = at;
            return;
        }
        if (Preserving(node.Wsm) && node.IsBlock() && m_len > 0 && m_pos < m_len - 1 && m_txt[m_pos] == u'\n') ++m_pos;
        if (node.MayNotHaveChildren() || tagClosed) {
            const int parent = node.Parent;
            NewNode(parent);
            ResolveNode(static_cast<int>(m_nodes.size()) - 1);
        }
    }

    void ParseCloseTag()
    {
        ++m_pos;
        std::u16string tag = ParseWord();
        for (char16_t& ch : tag) ch = QChar::toLower(ch);
        {
            std::size_t b = 0;
            std::size_t e = tag.size();
            while (b < e && IsSpace(tag[b])) ++b;
            while (e > b && IsSpace(tag[e - 1])) --e;
            tag = tag.substr(b, e - b);
        }
        while (m_pos < m_len) {
            if (m_txt[m_pos++] == u'>') break;
        }
        int p = static_cast<int>(m_nodes.size()) - 1;
        if (p > 0 && m_nodes[p - 1].Tag == tag && m_nodes[p - 1].MayNotHaveChildren()) --p;
        while (p && m_nodes[p].Tag != tag) p = m_nodes[p].Parent;
        if (!p) return;
        if (Preserving(m_nodes[p].Wsm) && m_nodes[p].IsBlock()) {
            RNode& last = Last();
            if (last.TextLength > 0 && m_text[last.TextStart + last.TextLength - 1] == u'\n') {
                --last.TextLength;
                m_text.pop_back();
            }
        }
        NewNode(m_nodes[p].Parent);
        ResolveNode(static_cast<int>(m_nodes.size()) - 1);
    }

    void ParseExclamationTag()
    {
        ++m_pos;
        if (HasPrefix(u'-') && HasPrefix(u'-', 1)) {
            m_pos += 2;
            const std::size_t end = m_txt.find(u"-->", m_pos);
            m_pos = end == std::u16string_view::npos ? m_len : end + 3;
            return;
        }
        while (m_pos < m_len) {
            if (m_txt[m_pos++] == u'>') break;
        }
    }

    // After "&": the character the reference stands for, or "&" itself (nothing consumed).
    std::u16string ParseEntity(bool inAttribute)
    {
        std::u16string out;
        m_pos = ReadCharacterReference(m_txt, m_pos, out, inAttribute);
        return out;
    }

    std::u16string ParseWord()
    {
        std::u16string word;
        if (HasPrefix(u'"')) {
            ++m_pos;
            while (m_pos < m_len) {
                const char16_t c = m_txt[m_pos++];
                if (c == u'"') break;
                if (c == u'&') word += ParseEntity(true);
                else word += c;
            }
        } else if (HasPrefix(u'\'')) {
            ++m_pos;
            while (m_pos < m_len) {
                const char16_t c = m_txt[m_pos++];
                if (c == u'\'' && m_txt.size() > 1 && m_txt[m_pos - 2] != u'\\') break;
                word += c;
            }
        } else {
            while (m_pos < m_len) {
                // Plain characters are taken in one piece.
                std::size_t run = m_pos;
                while (run < m_len) {
                    const char16_t c = m_txt[run];
                    if (c == u'>' || c == u'/' || c == u'<' || c == u'=' || c == u'&' || IsSpace(c)) break;
                    ++run;
                }
                word.append(m_txt.substr(m_pos, run - m_pos));
                m_pos = run;
                if (m_pos >= m_len) break;
                const char16_t c = m_txt[m_pos++];
                if (c == u'>' || (c == u'/' && HasPrefix(u'>')) || c == u'<' || c == u'=' || IsSpace(c)) {
                    --m_pos;
                    break;
                }
                if (c == u'&') word += ParseEntity(true);
                else word += c;
            }
        }
        return word;
    }

    // Reads the attributes; what matters here is where the tag ends and its style's white-space.
    EWhiteSpace ParseAttributes()
    {
        EWhiteSpace wsm = EWhiteSpace::Undefined;
        while (m_pos < m_len) {
            EatSpace();
            if (HasPrefix(u'>') || HasPrefix(u'/')) break;
            std::u16string key = ParseWord();
            if (key.empty()) break;
            for (char16_t& ch : key) ch = QChar::toLower(ch);
            std::u16string value = u"1";
            EatSpace();
            if (HasPrefix(u'=')) {
                ++m_pos;
                EatSpace();
                value = ParseWord();
            }
            if (value.empty()) continue;
            // Class names compare without regard to ASCII letter case, as the viewer's engine compares them.
            if (key == u"class") {
                m_attrClass = value;
                for (char16_t& ch : m_attrClass)
                    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
            }
            else if (key == u"id") m_attrId = value;
            if (key == u"style") {
                const EWhiteSpace own = WhiteSpaceOf(value);
                if (own != EWhiteSpace::Undefined) wsm = own;
            }
        }
        return wsm;
    }

    void NewNode(int parent)
    {
        RNode& last = Last();
        bool reuse = true;
        if (m_nodes.size() == 1) {
            reuse = false;
        } else if (last.Tag.empty()) {
            if (last.TextLength == 0) {
                reuse = true;
            } else if (last.TextLength == 1 && IsSpace(m_text[last.TextStart])) {
                int sibling = static_cast<int>(m_nodes.size()) - 2;
                while (sibling && m_nodes[sibling].Parent != last.Parent && m_nodes[sibling].Display == EDisplay::Inline)
                    sibling = m_nodes[sibling].Parent;
                reuse = m_nodes[sibling].Display != EDisplay::Inline;
            } else {
                reuse = false;
            }
        } else {
            reuse = false;
        }
        if (reuse) {
            last.Tag.clear();
            last.Class.clear();
            last.IdAttr.clear();
            last.SheetWsm = EWhiteSpace::Undefined;
            ClearText(last);
            last.Id = EId::Unknown;
        } else {
            m_nodes.emplace_back();
            Last().TextStart = static_cast<std::uint32_t>(m_text.size());
        }
        Last().Parent = parent;
    }

    int ResolveParent()
    {
        int index = static_cast<int>(m_nodes.size()) - 1;
        int p = m_nodes[index].Parent;
        const auto insertBefore = [&](EId id, const char16_t* tag, int parent) {
            RNode inserted;
            inserted.Id = id;
            inserted.Display = EDisplay::Table;
            inserted.Tag = tag;
            inserted.Parent = parent;
            inserted.TextStart = static_cast<std::uint32_t>(m_text.size());
            m_nodes.insert(m_nodes.begin() + index, std::move(inserted));
            ++index;
            return index - 1;
        };
        if (m_nodes[index].Id == EId::Td) {
            int n = p;
            while (n && m_nodes[n].Id != EId::Tr) n = m_nodes[n].Parent;
            if (!n) {
                const int table = insertBefore(EId::Table, u"table", p);
                const int row = insertBefore(EId::Tr, u"tr", table);
                m_nodes[table].Children.push_back(row);
                m_nodes[table].HasChildren = true;
                p = row;
            }
        }
        if (m_nodes[index].Id == EId::Tr) {
            int n = p;
            while (n && m_nodes[n].Id != EId::Table) n = m_nodes[n].Parent;
            if (!n) p = insertBefore(EId::Table, u"table", p);
        }
        RNode& node = m_nodes[index];
        if (node.Id == EId::P) {
            while (p && !m_nodes[p].IsBlock()) p = m_nodes[p].Parent;
            if (!p || m_nodes[p].Id != EId::P) p = node.Parent;
        }
        if (node.Id == m_nodes[p].Id && node.IsNotSelfNesting()) p = m_nodes[p].Parent;
        while ((p && !node.AllowedInContext(m_nodes[p].Id)) || m_nodes[p].MayNotHaveChildren()) p = m_nodes[p].Parent;
        node.Parent = p;
        m_nodes[p].Children.push_back(index);
        m_nodes[p].HasChildren = true;
        return index;
    }

    void ResolveNode(int index)
    {
        RNode& node = m_nodes[index];
        const RNode& parent = m_nodes[node.Parent];
        if (parent.Display == EDisplay::None) node.Display = EDisplay::None;
        node.Wsm = parent.Wsm;
        if (node.Id == EId::Br) {
            ClearText(node);
            AppendText(std::u16string_view(&kLineBreakMark, 1));
        }
    }

    bool PartMatches(const RWhiteSpaceRule::RPart& part, const RNode& node) const
    {
        if (!part.Element.empty() && part.Element != node.Tag) return false;
        if (!part.Id.empty() && part.Id != node.IdAttr) return false;
        for (const std::u16string& wanted : part.Classes) {
            bool found = false;
            for (std::size_t at = 0; at <= node.Class.size() && !found;) {
                std::size_t end = node.Class.find(u' ', at);
                if (end == std::u16string::npos) end = node.Class.size();
                found = std::u16string_view(node.Class).substr(at, end - at) == wanted;
                at = end + 1;
            }
            if (!found) return false;
        }
        return true;
    }

    // The selector read from its right end, an ancestor taken greedily for each descendant step.
    bool RuleMatches(const RWhiteSpaceRule& rule, int index) const
    {
        int i = static_cast<int>(rule.Parts.size()) - 1;
        if (i < 0 || !PartMatches(rule.Parts[i], m_nodes[index])) return false;
        int node = index;
        while (i > 0) {
            const bool child = rule.Parts[i].ChildOfPrevious;
            --i;
            node = m_nodes[node].Parent;
            if (!node) return false;
            if (child) {
                if (!PartMatches(rule.Parts[i], m_nodes[node])) return false;
                continue;
            }
            while (!PartMatches(rule.Parts[i], m_nodes[node])) {
                node = m_nodes[node].Parent;
                if (!node) return false;
            }
        }
        return true;
    }

    // The white-space the sheets give an element: the weightiest rule, the later one of equal weight.
    EWhiteSpace SheetWhiteSpace(int index) const
    {
        if (!m_rules) return EWhiteSpace::Undefined;
        const RWhiteSpaceRule* best = nullptr;
        for (const RWhiteSpaceRule& rule : *m_rules)
            if ((!best || rule.Weight >= best->Weight) && RuleMatches(rule, index)) best = &rule;
        return best ? static_cast<EWhiteSpace>(best->Value) : EWhiteSpace::Undefined;
    }

    std::u16string_view m_txt;
    std::size_t m_len;
    const TWhiteSpaceRules* m_rules = nullptr;
    std::u16string m_attrClass;
    std::u16string m_attrId;
    std::size_t m_pos = 0;
    std::vector<RNode> m_nodes;
    std::u16string m_text;
    bool m_bodyContent = false; // something of the body has come: text or an element outside the head
    std::vector<std::pair<int, std::u16string>> m_fostered; // by table node
};

// The nodes turned into paragraphs as the importer builds its document, text and breaks only.
class TImporter {
public:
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
    enum class ECompress { Preserve, Remove, Collapse };

    static bool OnlyWhitespace(std::u16string_view text)
    {
        for (const char16_t c : text)
            if (!IsSpace(c) || c == kLineSeparator) return false;
        return true;
    }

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

    void ProcessBlockNode(const RNode& node)
    {
        if (node.IsTableCell() && !m_tables.empty()) {
            // The cell's own paragraph.
            if (m_tables.back()) Break();
            m_hasBlock = true;
            m_compress = ECompress::Remove;
        }
        if (!m_hasBlock) AppendBlock();
        m_hasBlock = true;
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
    bool m_hasBlock = true;
    bool m_blockTagClosed = false;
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
    void Break() override
    {
        if (!m_current.empty()) m_paragraphs.push_back(std::move(m_current));
        m_current.clear();
    }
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

std::u16string DecodePageBytes(std::string_view bytes)
{
    bool utf8 = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
    if (!utf8) {
        // A declaration stands in the head, near the start.
        const std::string head = AsciiLower(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)));
        for (std::size_t at = head.find("charset"); at != std::string::npos && !utf8; at = head.find("charset", at + 1)) {
            std::size_t i = at + 7;
            while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\'')) ++i;
            utf8 = head.compare(i, 5, "utf-8") == 0 || head.compare(i, 4, "utf8") == 0;
        }
    }
    if (utf8) {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    }
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}
