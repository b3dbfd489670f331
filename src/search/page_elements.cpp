// Which elements the reader knows and how each is shown, looked up by name for every tag the
// page opens.

#include "search/page_scan_parts.h"

#include <algorithm>
#include <cstring>

namespace page_scan {

namespace {

// In byte order of the names, for a binary search.
constexpr RElement kElements[] = {
    {"a", EId::A, EDisplay::Inline}, {"address", EId::Address, EDisplay::Block},
    {"article", EId::Block, EDisplay::Block}, {"aside", EId::Block, EDisplay::Block},
    {"b", EId::B, EDisplay::Inline}, {"big", EId::Big, EDisplay::Inline},
    {"blockquote", EId::Blockquote, EDisplay::Block}, {"body", EId::Body, EDisplay::Block},
    {"br", EId::Br, EDisplay::Inline}, {"caption", EId::Caption, EDisplay::Block},
    {"center", EId::Center, EDisplay::Block}, {"cite", EId::Cite, EDisplay::Inline},
    {"code", EId::Code, EDisplay::Inline}, {"dd", EId::Dd, EDisplay::Block},
    {"details", EId::Block, EDisplay::Block}, {"dfn", EId::Dfn, EDisplay::Inline},
    {"dir", EId::Block, EDisplay::Block}, {"div", EId::Div, EDisplay::Block},
    {"dl", EId::Dl, EDisplay::Block}, {"dt", EId::Dt, EDisplay::Block},
    {"em", EId::Em, EDisplay::Inline}, {"fieldset", EId::Block, EDisplay::Block},
    {"figcaption", EId::Block, EDisplay::Block}, {"figure", EId::Block, EDisplay::Block},
    {"font", EId::Font, EDisplay::Inline}, {"footer", EId::Block, EDisplay::Block},
    {"form", EId::Block, EDisplay::Block}, {"h1", EId::H1, EDisplay::Block},
    {"h2", EId::H2, EDisplay::Block}, {"h3", EId::H3, EDisplay::Block},
    {"h4", EId::H4, EDisplay::Block}, {"h5", EId::H5, EDisplay::Block},
    {"h6", EId::H6, EDisplay::Block}, {"head", EId::Head, EDisplay::None},
    {"header", EId::Block, EDisplay::Block}, {"hr", EId::Hr, EDisplay::Block},
    {"html", EId::Html, EDisplay::Inline}, {"i", EId::I, EDisplay::Inline},
    {"img", EId::Img, EDisplay::Inline}, {"kbd", EId::Kbd, EDisplay::Inline},
    {"legend", EId::Block, EDisplay::Block}, {"li", EId::Li, EDisplay::Block},
    {"link", EId::Link, EDisplay::None}, {"listing", EId::Block, EDisplay::Block},
    {"main", EId::Block, EDisplay::Block}, {"menu", EId::Block, EDisplay::Block},
    {"meta", EId::Meta, EDisplay::None}, {"nav", EId::Block, EDisplay::Block},
    {"nobr", EId::Nobr, EDisplay::Inline}, {"noframes", EId::Block, EDisplay::None},
    {"ol", EId::Ol, EDisplay::Block}, {"p", EId::P, EDisplay::Block},
    {"plaintext", EId::Block, EDisplay::Block}, {"pre", EId::Pre, EDisplay::Block},
    {"qt", EId::Body, EDisplay::Block}, {"s", EId::S, EDisplay::Inline},
    {"samp", EId::Samp, EDisplay::Inline}, {"script", EId::Script, EDisplay::None},
    {"section", EId::Block, EDisplay::Block}, {"small", EId::Small, EDisplay::Inline},
    {"span", EId::Span, EDisplay::Inline}, {"strong", EId::Strong, EDisplay::Inline},
    {"style", EId::Style, EDisplay::None}, {"sub", EId::Sub, EDisplay::Inline},
    {"summary", EId::Block, EDisplay::Block}, {"sup", EId::Sup, EDisplay::Inline},
    {"table", EId::Table, EDisplay::Table}, {"tbody", EId::Tbody, EDisplay::Table},
    {"td", EId::Td, EDisplay::Block}, {"tfoot", EId::Tfoot, EDisplay::Table},
    {"th", EId::Th, EDisplay::Block}, {"thead", EId::Thead, EDisplay::Table},
    {"title", EId::Title, EDisplay::None}, {"tr", EId::Tr, EDisplay::Table},
    {"tt", EId::Tt, EDisplay::Inline}, {"u", EId::U, EDisplay::Inline},
    {"ul", EId::Ul, EDisplay::Block}, {"var", EId::Var, EDisplay::Inline},
    {"xmp", EId::Block, EDisplay::Block},
};

} // namespace

// Gives a pointer into the constant table, valid for the whole run and not to be freed, or null
// for a name the table lacks. Letter case isn't folded: the table is in lower case, so "DIV" is
// not found and the caller has to pass lower-case names.
const RElement* FindElement(std::u16string_view name)
{
    // The longest names in the table, "blockquote" and "figcaption", have 10 letters, so anything
    // longer can't match. Adding a longer element means raising this limit and the buffer below
    // together, or the new entry would never be found.
    if (name.empty() || name.size() > 10) return nullptr;
    // One byte more than the longest name, and filled with zeros, so the copy is terminated at
    // whatever length it ends and strcmp can read it.
    char ascii[11] = {};
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Tested before the narrowing, which keeps only the low byte: U+0161 would otherwise turn
        // into 0x61 and pass for the element "a".
        if (name[i] > 0x7F) return nullptr;
        ascii[i] = static_cast<char>(name[i]);
    }
    const auto* end = std::end(kElements);
    // The search finds the first entry not below the name and relies on the table being sorted as
    // strcmp sorts. Digits come before letters, so "h1" to "h6" stand ahead of "head"; an entry
    // put in the wrong place could make itself or others impossible to find.
    const auto* found = std::lower_bound(std::begin(kElements), end, ascii,
                                         [](const RElement& e, const char* n) { return std::strcmp(e.Name, n) < 0; });
    // A lower bound is not yet a match: "bold" lands on "br", and a name after "xmp" lands on the
    // end, which must be ruled out before the entry is read.
    return found != end && std::strcmp(found->Name, ascii) == 0 ? found : nullptr;
}

} // namespace page_scan
