#pragma once

// What the files of the page reader share: the elements it knows, the nodes the markup is taken
// apart into and the parser that makes them. Only the reader's own files include it; the rest of
// the viewer reads pages through page_scan_text.h.

#include "search/white_space_rules.h"

#include <QChar>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace page_scan {

// The elements the reader knows; every other name is an inline element of no meaning. Block
// stands for the blocks of HTML that have no rule of their own here.
enum class EId : std::uint8_t {
    Unknown, A, Address, B, Big, Blockquote, Body, Br, Caption, Center, Cite, Code, Dd, Dfn, Div, Dl,
    Dt, Em, Font, H1, H2, H3, H4, H5, H6, Head, Hr, Html, I, Img, Kbd, Li, Link, Meta, Nobr, Ol, P,
    Pre, S, Samp, Script, Small, Span, Strong, Style, Sub, Sup, Table, Tbody, Td, Tfoot, Th, Thead,
    Title, Tr, Tt, U, Ul, Var, Block,
};

enum class EDisplay : std::uint8_t { Inline, Block, Table, None };

enum class EWhiteSpace : std::uint8_t { Undefined, Normal, Pre, NoWrap, PreWrap, PreLine };

struct RElement {
    const char* Name;
    EId Id;
    EDisplay Display;
};

// The element of a tag's name in lower case; nullptr for a name the reader does not know.
const RElement* FindElement(std::u16string_view name);

inline bool IsSpace(char16_t c)
{
    // QChar::isSpace: the blanks and line ends of ASCII and the separators of Unicode, the
    // letters of the code page passed over without a look-up.
    if (c == u' ' || (c >= 0x09 && c <= 0x0D)) return true;
    if (c < 0x1680) return c == 0x85 || c == 0xA0;
    return QChar::isSpace(static_cast<char32_t>(c));
}

constexpr char16_t kParagraphSeparator = 0x2029;
// What a line break element leaves in the text: a mark no page can hold, so that a page's own
// separator characters stay characters, as in the viewer.
constexpr char16_t kLineBreakMark = 0xFDD3;

// The white-space value of a style attribute's declarations, Undefined when it names none. The
// last declaration wins, as in a rule.
EWhiteSpace WhiteSpaceOf(std::u16string_view style);

struct RNode {
    int Parent = 0;
    EId Id = EId::Unknown;
    EDisplay Display = EDisplay::Inline;
    EWhiteSpace Wsm = EWhiteSpace::Undefined;
    bool HasChildren = false;
    std::uint32_t TextStart = 0;
    std::uint32_t TextLength = 0;
    int Depth = 0;
    std::vector<int> Children; // element children, in order (tables only need them)
    std::u16string Tag;
    std::u16string Class;
    std::u16string IdAttr;
    EWhiteSpace SheetWsm = EWhiteSpace::Undefined; // what the page's sheets give the element itself

    bool IsBlock() const { return Display == EDisplay::Block; }
    bool IsTableCell() const { return Id == EId::Td || Id == EId::Th; }
    bool MayNotHaveChildren() const { return Id == EId::Img || Id == EId::Hr || Id == EId::Br || Id == EId::Meta; }
    bool IsNotSelfNesting() const { return Id == EId::P || Id == EId::Li; }
    bool AllowedInContext(EId parent) const
    {
        switch (Id) {
        case EId::Dd: return parent == EId::Dt || parent == EId::Dl;
        case EId::Dt: return parent == EId::Dl;
        case EId::Tr: return parent == EId::Table || parent == EId::Thead || parent == EId::Tbody || parent == EId::Tfoot;
        case EId::Th:
        case EId::Td: return parent == EId::Tr;
        case EId::Thead:
        case EId::Tbody:
        case EId::Tfoot: return parent == EId::Table;
        case EId::Caption: return parent == EId::Table;
        case EId::Body: return parent != EId::Head;
        default: return true;
        }
    }
};

// The markup taken apart into nodes as the importer's parser does: each node holds the text
// that follows its tag up to the next tag.
class TParser {
public:
    TParser(std::u16string_view html, const TWhiteSpaceRules* rules);

    void Parse();

    const std::vector<RNode>& Nodes() const { return m_nodes; }
    std::u16string_view TextOf(const RNode& node) const { return std::u16string_view(m_text).substr(node.TextStart, node.TextLength); }

    // The text shown before the table at node, empty for most tables.
    std::u16string_view FosteredBefore(int node) const;

private:
    bool HasPrefix(char16_t c, std::size_t ahead = 0) const { return m_pos + ahead < m_len && m_txt[m_pos + ahead] == c; }
    void EatSpace();
    RNode& Last() { return m_nodes.back(); }
    void AppendText(std::u16string_view text);
    bool Foster(std::u16string_view text);
    void ClearText(RNode& node);
    bool InHead(int node) const;
    bool InTable(int node) const;
    void ParseTag();
    void ParseCloseTag();
    void ParseExclamationTag();
    std::u16string ParseEntity(bool inAttribute);
    std::u16string ParseWord();
    EWhiteSpace ParseAttributes();
    void NewNode(int parent);
    int ResolveParent();
    void ResolveNode(int index);
    bool PartMatches(const RWhiteSpaceRule::RPart& part, const RNode& node) const;
    bool RuleMatches(const RWhiteSpaceRule& rule, int index) const;
    EWhiteSpace SheetWhiteSpace(int index) const;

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

} // namespace page_scan
