// The markup taken apart into nodes as the viewer's importer parses it: tags and their attributes,
// where each element may stand, the text a table holds outside its cells, and the white-space the
// page's sheets give each element.

#include "search/page_scan_parts.h"
#include "search/page_scan_text.h"

#include <QChar>

#include <algorithm>
#include <utility>

namespace page_scan {

namespace {

// Turns markup into a flat list of nodes, each holding a slice of one shared text buffer, in a
// single pass. Text and character references go to the last node, while tags open or close
// elements. An opening tag makes a node, reads its attributes, finds a parent that may hold it and
// then settles its white-space. A close tag that matches, or an element without children, starts a
// nameless node for the text that follows. The last node's text must end the buffer, so text is
// added or cut there alone.
bool Preserving(EWhiteSpace w) { return w == EWhiteSpace::Pre || w == EWhiteSpace::PreWrap || w == EWhiteSpace::PreLine; }

bool IsTablePart(EId id)
{
    return id == EId::Td || id == EId::Th || id == EId::Tr || id == EId::Tbody || id == EId::Thead ||
           id == EId::Tfoot || id == EId::Caption;
}

} // namespace

// The parser keeps the view and the pointer, not copies, so the page's string and the rules must
// outlive it. An empty rule list counts as none, which spares the nodes their class and id.
TParser::TParser(std::u16string_view html, const TWhiteSpaceRules* rules)
    : m_txt(html)
    , m_len(html.size())
    , m_rules(rules && !rules->empty() ? rules : nullptr)
{
    // Node 0 is the nameless root and its own parent. Climbs through Parent stop at 0, and Last()
    // needs at least this node.
    m_nodes.emplace_back();
    m_text.reserve(html.size());
}

void TParser::Parse()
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
            // Reached by "</" without a letter and by "<?": of "a</3 b>c" the text "ac" is left.
            // With no ">" the rest of the page is dropped.
            const std::size_t end = m_txt.find(u'>', m_pos);
            m_pos = end == std::u16string_view::npos ? m_len : end + 1;
        } else {
            AppendText(u"<");
        }
    }
    // Depths for the importer: parents always stand before their children.
    for (std::size_t i = 1; i < m_nodes.size(); ++i) m_nodes[i].Depth = m_nodes[m_nodes[i].Parent].Depth + 1;
}

void TParser::EatSpace()
{
    while (m_pos < m_len && IsSpace(m_txt[m_pos]) && m_txt[m_pos] != kParagraphSeparator) ++m_pos;
}

// Text goes to the last node, whose text always ends the buffer.
void TParser::AppendText(std::u16string_view text)
{
    // Fostered text does not enter m_text, so the node's slice and the buffer's end stay as they
    // were.
    if (Foster(text)) return;
    if (!m_bodyContent && !InHead(static_cast<int>(m_nodes.size()) - 1) &&
        std::any_of(text.begin(), text.end(), [](char16_t ch) { return !IsSpace(ch); }))
        m_bodyContent = true;
    RNode& last = Last();
    // The start is fixed with the first piece; later pieces need only a greater length, as nothing
    // else has been appended since.
    if (last.TextLength == 0) last.TextStart = static_cast<std::uint32_t>(m_text.size());
    m_text.append(text);
    last.TextLength += static_cast<std::uint32_t>(text.size());
}

// Text written in a table outside its cells is shown before the table, as HTML places it;
// ASCII blanks there are the table's own, a no-break space is text.
bool TParser::Foster(std::u16string_view text)
{
    // Nameless nodes hold text after a closed element, so the climb finds the element that is
    // really open here. Inside a cell that is no table, section or row, and the text stays where
    // it is.
    int node = static_cast<int>(m_nodes.size()) - 1;
    while (node > 0 && m_nodes[node].Tag.empty()) node = m_nodes[node].Parent;
    const EId id = m_nodes[node].Id;
    if (id != EId::Table && id != EId::Tbody && id != EId::Thead && id != EId::Tfoot && id != EId::Tr) return false;
    const auto htmlBlank = [](char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\f'; };
    if (std::all_of(text.begin(), text.end(), htmlBlank)) return false;
    while (node > 0 && m_nodes[node].Id != EId::Table) node = m_nodes[node].Parent;
    if (m_nodes[node].Id != EId::Table) return false;
    // One entry serves a table, and later pieces join the same string in page order. The key is a
    // node index, which stays right because ResolveParent inserts only just ahead of the newest
    // node.
    auto table = std::find_if(m_fostered.begin(), m_fostered.end(), [&](const auto& f) { return f.first == node; });
    if (table == m_fostered.end()) table = m_fostered.insert(m_fostered.end(), {node, {}});
    table->second.append(text);
    m_bodyContent = true;
    return true;
}

std::u16string_view TParser::FosteredBefore(int node) const
{
    const auto table = std::find_if(m_fostered.begin(), m_fostered.end(), [&](const auto& f) { return f.first == node; });
    return table == m_fostered.end() ? std::u16string_view() : std::u16string_view(table->second);
}

void TParser::ClearText(RNode& node)
{
    // The buffer may be cut only when this node's text is its tail; otherwise the cut would take
    // the text of later nodes.
    if (&node == &Last() && node.TextLength > 0 && node.TextStart + node.TextLength == m_text.size())
        m_text.resize(node.TextStart);
    node.TextLength = 0;
    node.TextStart = static_cast<std::uint32_t>(m_text.size());
}

bool TParser::InHead(int node) const
{
    for (; node > 0; node = m_nodes[node].Parent)
        if (m_nodes[node].Id == EId::Head) return true;
    return false;
}

bool TParser::InTable(int node) const
{
    for (; node > 0; node = m_nodes[node].Parent)
        if (m_nodes[node].Id == EId::Table) return true;
    return m_nodes[0].Id == EId::Table;
}

void TParser::ParseTag()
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
    // When a div holds a closed b and then "d", the "d" sits in a nameless node. An element opened
    // next must start from the div, not from that node.
    int p = static_cast<int>(m_nodes.size()) - 1;
    while (p && m_nodes[p].Tag.empty()) p = m_nodes[p].Parent;
    NewNode(p);
    std::u16string tag = ParseWord();
    for (char16_t& ch : tag) ch = QChar::toLower(ch);
    {
        // The reference ends with this block, because ResolveParent below may insert nodes and
        // move the whole vector.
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
    // The tags of a page's frame and head do not count, so html, head, title and then body leave
    // the flag unset and the body is accepted. A p before the body sets it.
    if (Last().Id != EId::Html && Last().Id != EId::Head && Last().Id != EId::Body && !InHead(p) &&
        Last().Id != EId::Title && Last().Id != EId::Meta && Last().Id != EId::Link && Last().Id != EId::Style &&
        Last().Id != EId::Script)
        m_bodyContent = true;
    EWhiteSpace styleWsm = EWhiteSpace::Undefined;
    // ParseAttributes writes these only when it meets the attribute; left uncleared, a tag would
    // take on the class of the one before.
    m_attrClass.clear();
    m_attrId.clear();
    if (m_pos < m_len && IsSpace(m_txt[m_pos])) styleWsm = ParseAttributes();
    // Inserted tables and rows push the node back, so the returned index is the one to use from
    // here. ResolveNode comes after because it copies from the final parent.
    const int index = ResolveParent();
    ResolveNode(index);
    RNode& node = m_nodes[index];
    if (m_rules) {
        node.Class = m_attrClass;
        node.IdAttr = m_attrId;
        // The sheets' declarations of the ancestors come first, the nearest last.
        for (int up = node.Parent; up; up = m_nodes[up].Parent)
            if (m_nodes[up].SheetWsm != EWhiteSpace::Undefined) {
                // This replaces the value copied from the parent, so a sheet's word on an ancestor
                // outweighs what came down by tag or style attribute.
                node.Wsm = m_nodes[up].SheetWsm;
                break;
            }
    }
    // From here each step overrides the one before: the tag's default, the sheets' value for this
    // element, its style attribute. A pre whose style says normal ends as Normal.
    switch (node.Id) {
    case EId::Pre: node.Wsm = EWhiteSpace::Pre; break;
    case EId::Br: node.Wsm = EWhiteSpace::PreWrap; break;
    case EId::Nobr: node.Wsm = EWhiteSpace::NoWrap; break;
    default: break;
    }
    // Matching reads the Class, IdAttr and Parent set above. The result is kept on the node for
    // its descendants to find.
    node.SheetWsm = SheetWhiteSpace(index);
    if (node.SheetWsm != EWhiteSpace::Undefined) node.Wsm = node.SheetWsm;
    if (styleWsm != EWhiteSpace::Undefined) node.Wsm = styleWsm;

    bool tagClosed = false;
    // Attribute reading stops at a "/" between attributes, and this loop notes it. A slash within
    // an unquoted value such as a/b was taken by ParseWord and does not close the tag.
    while (m_pos < m_len && m_txt[m_pos] != u'>') {
        if (m_txt[m_pos] == u'/') tagClosed = true;
        ++m_pos;
    }
    // An unfinished tag leaves m_pos one past the end, which is why the position is tested with
    // "<" and not for equality.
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
        // The position stays on the closing tag for Parse to read as usual, and the content
        // reaches no node. Without a closing tag the rest of the page is skipped.
        m_pos = at;
        return;
    }
    // The line end right after the tag of a preserving block is not content, unless it is the
    // page's last character. Testing m_len > 0 keeps m_len - 1 from wrapping round.
    if (Preserving(node.Wsm) && node.IsBlock() && m_len > 0 && m_pos < m_len - 1 && m_txt[m_pos] == u'\n') ++m_pos;
    if (node.MayNotHaveChildren() || tagClosed) {
        // The parent is copied first, since NewNode may move the vector and leave node dangling.
        // What follows the element then lands beside it, not inside it.
        const int parent = node.Parent;
        NewNode(parent);
        ResolveNode(static_cast<int>(m_nodes.size()) - 1);
    }
}

void TParser::ParseCloseTag()
{
    ++m_pos;
    std::u16string tag = ParseWord();
    for (char16_t& ch : tag) ch = QChar::toLower(ch);
    {
        std::size_t b = 0;
        std::size_t e = tag.size();
        while (b < e && IsSpace(tag[b])) ++b;
        while (e > b && IsSpace(tag[e - 1])) --e;
        // ParseWord already stops at a written blank, so what is trimmed here came from a
        // reference: "b&nbsp;" closes b.
        tag = tag.substr(b, e - b);
    }
    while (m_pos < m_len) {
        if (m_txt[m_pos++] == u'>') break;
    }
    int p = static_cast<int>(m_nodes.size()) - 1;
    // An element without children is followed by a nameless sibling, from which a climb over
    // parents cannot reach it. Its own close tag therefore looks one place back.
    if (p > 0 && m_nodes[p - 1].Tag == tag && m_nodes[p - 1].MayNotHaveChildren()) --p;
    while (p && m_nodes[p].Tag != tag) p = m_nodes[p].Parent;
    // A close tag that matches nothing open is dropped, and text goes on in the same node. A match
    // also ends whatever is open inside it, since the new node hangs beside the matched one.
    if (!p) return;
    if (Preserving(m_nodes[p].Wsm) && m_nodes[p].IsBlock()) {
        RNode& last = Last();
        if (last.TextLength > 0 && m_text[last.TextStart + last.TextLength - 1] == u'\n') {
            // Length and buffer shrink together, or the next node's text would start one place too
            // far on.
            --last.TextLength;
            m_text.pop_back();
        }
    }
    NewNode(m_nodes[p].Parent);
    ResolveNode(static_cast<int>(m_nodes.size()) - 1);
}

void TParser::ParseExclamationTag()
{
    ++m_pos;
    // No node is made, so "a", a comment and "b" give "ab" in one node. An unfinished comment
    // takes the rest of the page.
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
std::u16string TParser::ParseEntity(bool inAttribute)
{
    std::u16string out;
    m_pos = ReadCharacterReference(m_txt, m_pos, out, inAttribute);
    return out;
}

std::u16string TParser::ParseWord()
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
            // m_pos has passed the quote, so m_pos - 2 is the character before it. A quote after a
            // backslash stays in the word, and so does the backslash.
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
            // A "/" ends the word only when ">" follows: a/b is one word, while of a/> the word is
            // "a". The step back leaves the delimiter for the caller.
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
EWhiteSpace TParser::ParseAttributes()
{
    EWhiteSpace wsm = EWhiteSpace::Undefined;
    while (m_pos < m_len) {
        EatSpace();
        if (HasPrefix(u'>') || HasPrefix(u'/')) break;
        std::u16string key = ParseWord();
        // ParseWord takes nothing at "=" or "<", so without this stop the loop would stand still.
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

void TParser::NewNode(int parent)
{
    RNode& last = Last();
    bool reuse = true;
    if (m_nodes.size() == 1) {
        reuse = false;
    } else if (last.Tag.empty()) {
        if (last.TextLength == 0) {
            reuse = true;
        } else if (last.TextLength == 1 && IsSpace(m_text[last.TextStart])) {
            // A single blank after a closed element depends on what stands before it. After an
            // inline b it separates words and is kept; after a block it goes, and its node is used
            // again.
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

int TParser::ResolveParent()
{
    int index = static_cast<int>(m_nodes.size()) - 1;
    int p = m_nodes[index].Parent;
    // Puts in a table part the markup left out. The node being placed is the last, so it alone
    // moves up by one; earlier indices stay valid, references into m_nodes do not.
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
        // A td straight inside table 1 is node 2 at first. The inserted table takes 2, the row 3,
        // and the cell ends as 4 with the row as its parent.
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
        // When the nearest block is an open p, the new p is measured against it even through
        // inline elements, and the next test makes them siblings. Otherwise p goes back to the
        // direct parent.
        if (!p || m_nodes[p].Id != EId::P) p = node.Parent;
    }
    if (node.Id == m_nodes[p].Id && node.IsNotSelfNesting()) p = m_nodes[p].Parent;
    while ((p && !node.AllowedInContext(m_nodes[p].Id)) || m_nodes[p].MayNotHaveChildren()) p = m_nodes[p].Parent;
    // For a second td written without closing the first, the climb above goes from the first cell
    // to its row, so both cells become children of the row.
    node.Parent = p;
    m_nodes[p].Children.push_back(index);
    m_nodes[p].HasChildren = true;
    return index;
}

void TParser::ResolveNode(int index)
{
    RNode& node = m_nodes[index];
    const RNode& parent = m_nodes[node.Parent];
    if (parent.Display == EDisplay::None) node.Display = EDisplay::None;
    node.Wsm = parent.Wsm;
    if (node.Id == EId::Br) {
        // AppendText writes to the last node, so a br must be the last one when it is resolved.
        ClearText(node);
        AppendText(std::u16string_view(&kLineBreakMark, 1));
    }
}

bool TParser::PartMatches(const RWhiteSpaceRule::RPart& part, const RNode& node) const
{
    // An empty field of a part accepts any node. The parser lowered Tag and Class, so a rule must
    // hold those names in lower case; ids compare exactly.
    if (!part.Element.empty() && part.Element != node.Tag) return false;
    if (!part.Id.empty() && part.Id != node.IdAttr) return false;
    for (const std::u16string& wanted : part.Classes) {
        bool found = false;
        // Walks the words between blanks: "a bc" gives "a" from 0 to 1, then "bc" from 2 to 4, and
        // at = 5 ends the loop.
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
bool TParser::RuleMatches(const RWhiteSpaceRule& rule, int index) const
{
    int i = static_cast<int>(rule.Parts.size()) - 1;
    if (i < 0 || !PartMatches(rule.Parts[i], m_nodes[index])) return false;
    int node = index;
    while (i > 0) {
        // The flag belongs to the right-hand part, so it is read before i moves left. For div, p,
        // b with the flag on b alone, b's parent must be p, and the div may be any ancestor of
        // that p.
        const bool child = rule.Parts[i].ChildOfPrevious;
        --i;
        node = m_nodes[node].Parent;
        // The root stands for no element, so a selector that still needs one fails there.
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
EWhiteSpace TParser::SheetWhiteSpace(int index) const
{
    if (!m_rules) return EWhiteSpace::Undefined;
    const RWhiteSpaceRule* best = nullptr;
    // The weight is compared first, which spares matching a rule that could not win. Of matching
    // rules weighing 10, 20 and 20 the third is taken.
    for (const RWhiteSpaceRule& rule : *m_rules)
        if ((!best || rule.Weight >= best->Weight) && RuleMatches(rule, index)) best = &rule;
    return best ? static_cast<EWhiteSpace>(best->Value) : EWhiteSpace::Undefined;
}

} // namespace page_scan
