#include "platform/html/page_margins.h"

#include <litehtml.h>
#include <html_tag.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <optional>

namespace {

// The engine keeps the cascaded lengths to itself; these read and write them before the layout.
struct RTagAccess : litehtml::html_tag {
    static litehtml::css_margins& Margins(litehtml::html_tag& tag) { return tag.*(&RTagAccess::m_css_margins); }
    static const litehtml::css_margins& Padding(litehtml::html_tag& tag) { return tag.*(&RTagAccess::m_css_padding); }
    static litehtml::css_borders& Borders(litehtml::html_tag& tag) { return tag.*(&RTagAccess::m_css_borders); }
    static litehtml::css_margins& Paddings(litehtml::html_tag& tag) { return tag.*(&RTagAccess::m_css_padding); }
    static const litehtml::css_length& Height(litehtml::html_tag& tag) { return tag.*(&RTagAccess::m_css_height); }
};

// A vertical margin in pixels; nullopt for a percentage (it follows the width) or a negative one,
// which collapse by other rules and are left as the engine does them.
std::optional<int> Pixels(litehtml::document& doc, const litehtml::element& el, litehtml::css_length length)
{
    if (length.is_predefined()) return 0; // auto
    if (length.units() == litehtml::css_units_percentage) return std::nullopt;
    const int px = doc.cvt_units(length, el.get_font_size(), 0);
    if (px < 0) return std::nullopt;
    return px;
}

bool HasEdge(litehtml::document& doc, litehtml::html_tag& tag, bool top)
{
    const litehtml::css_border& border = top ? RTagAccess::Borders(tag).top : RTagAccess::Borders(tag).bottom;
    const bool drawn = border.style != litehtml::border_style_none && border.style != litehtml::border_style_hidden;
    litehtml::css_length width = border.width;
    if (drawn && doc.cvt_units(width, tag.get_font_size(), 0) > 0) return true;
    litehtml::css_length padding = top ? RTagAccess::Padding(tag).top : RTagAccess::Padding(tag).bottom;
    return padding.units() == litehtml::css_units_percentage || doc.cvt_units(padding, tag.get_font_size(), 0) > 0;
}

bool IsBlockBox(litehtml::style_display display)
{
    return display == litehtml::display_block || display == litehtml::display_list_item ||
           display == litehtml::display_table;
}

bool OutOfFlow(const litehtml::element& el)
{
    const litehtml::element_position position = el.get_element_position();
    return el.get_float() != litehtml::float_none || position == litehtml::element_position_absolute ||
           position == litehtml::element_position_fixed;
}

// An inline element that draws nothing (an anchor target, an empty span) makes no line of its own.
bool DrawsNothing(const litehtml::element& el)
{
    if (el.is_comment() || el.get_display() == litehtml::display_none) return true;
    if (el.is_white_space()) return true;
    if (el.is_replaced()) return false;
    if (el.get_display() == litehtml::display_inline_text) return false;
    if (el.get_display() != litehtml::display_inline) return false;
    for (std::size_t i = 0; i < el.get_children_count(); ++i)
        if (!DrawsNothing(*el.get_child(static_cast<int>(i)))) return false;
    return true;
}

// Whether a block's margins can meet those of its first or last child: it starts no context of its
// own and nothing stands between them.
bool PassesMargins(litehtml::document& doc, litehtml::html_tag& tag, bool top)
{
    if (!tag.have_parent()) return false; // the root
    if (tag.get_display() != litehtml::display_block && tag.get_display() != litehtml::display_list_item) return false;
    if (OutOfFlow(tag) || tag.get_overflow() != litehtml::overflow_visible) return false;
    if (HasEdge(doc, tag, top)) return false;
    return top || RTagAccess::Height(tag).is_predefined();
}

void Collapse(litehtml::document& doc, const litehtml::element::ptr& el)
{
    auto* parent = dynamic_cast<litehtml::html_tag*>(el.get());
    if (!parent) return;
    for (std::size_t i = 0; i < el->get_children_count(); ++i) Collapse(doc, el->get_child(static_cast<int>(i)));
    if (parent->get_display() == litehtml::display_none) return;

    // The in-flow children in order; an inline one with something to draw stands between blocks.
    std::vector<litehtml::html_tag*> run; // adjacent blocks, nullptr where inline content breaks them
    for (std::size_t i = 0; i < el->get_children_count(); ++i) {
        const litehtml::element::ptr child = el->get_child(static_cast<int>(i));
        if (DrawsNothing(*child) || OutOfFlow(*child)) continue;
        auto* tag = dynamic_cast<litehtml::html_tag*>(child.get());
        if (tag && IsBlockBox(tag->get_display()) && tag->get_clear() == litehtml::clear_none)
            run.push_back(tag);
        else
            run.push_back(nullptr);
    }
    if (run.empty()) return;

    // Adjacent siblings: the gap between them is the larger margin, not the sum.
    for (std::size_t i = 1; i < run.size(); ++i) {
        litehtml::html_tag* above = run[i - 1];
        litehtml::html_tag* below = run[i];
        if (!above || !below) continue;
        const std::optional<int> bottom = Pixels(doc, *above, RTagAccess::Margins(*above).bottom);
        const std::optional<int> top = Pixels(doc, *below, RTagAccess::Margins(*below).top);
        if (!bottom || !top) continue;
        RTagAccess::Margins(*below).top.set_value(static_cast<float>(std::max(*bottom, *top) - *bottom),
                                                  litehtml::css_units_px);
    }

    // The first child's top margin and the last one's bottom margin pass to the parent.
    const auto hoist = [&](litehtml::html_tag* child, bool top) {
        if (!child || !PassesMargins(doc, *parent, top)) return;
        litehtml::css_length& inner = top ? RTagAccess::Margins(*child).top : RTagAccess::Margins(*child).bottom;
        litehtml::css_length& outer = top ? RTagAccess::Margins(*parent).top : RTagAccess::Margins(*parent).bottom;
        const std::optional<int> innerPx = Pixels(doc, *child, inner);
        const std::optional<int> outerPx = Pixels(doc, *parent, outer);
        if (!innerPx || !outerPx || *innerPx == 0) return;
        outer.set_value(static_cast<float>(std::max(*innerPx, *outerPx)), litehtml::css_units_px);
        inner.set_value(0, litehtml::css_units_px);
    };
    hoist(run.front(), true);
    hoist(run.back(), false);
}

// The margins the HTML defaults give the blocks that a page in quirks mode drops at the top and
// bottom of the body and of table cells.
const char* DefaultMargin(const char* tag)
{
    static const std::pair<const char*, const char*> kDefaults[] = {
        {"p", "1em"},      {"dl", "1em"},    {"ul", "1em"},     {"ol", "1em"},     {"dir", "1em"},
        {"menu", "1em"},   {"pre", "1em"},   {"listing", "1em"}, {"xmp", "1em"},   {"plaintext", "1em"},
        {"h1", "0.67em"},  {"h2", "0.83em"}, {"h3", "1em"},     {"h4", "1.33em"},  {"h5", "1.67em"},
        {"h6", "2.33em"},  {"blockquote", "1em"}, {"figure", "1em"}};
    for (const auto& [name, margin] : kDefaults)
        if (tag && std::strcmp(tag, name) == 0) return margin;
    return nullptr;
}

void DropQuirkyMargins(litehtml::document& doc, const litehtml::element::ptr& el, bool top)
{
    auto* tag = dynamic_cast<litehtml::html_tag*>(el.get());
    if (!tag) return;
    const int count = static_cast<int>(el->get_children_count());
    for (int k = 0; k < count; ++k) {
        const litehtml::element::ptr child = el->get_child(top ? k : count - 1 - k);
        if (DrawsNothing(*child) || OutOfFlow(*child)) continue;
        auto* block = dynamic_cast<litehtml::html_tag*>(child.get());
        if (!block || !IsBlockBox(block->get_display())) return;
        const char* fallback = DefaultMargin(block->get_tagName());
        const char* own = block->get_style_property(top ? "margin-top" : "margin-bottom", false, nullptr);
        if (fallback && own && std::strcmp(fallback, own) == 0) {
            litehtml::css_margins& margins = RTagAccess::Margins(*block);
            (top ? margins.top : margins.bottom).set_value(0, litehtml::css_units_px);
        }
        // Deeper only where the margin would still reach the body or the cell.
        if (!HasEdge(doc, *block, top)) DropQuirkyMargins(doc, child, top);
        return;
    }
}

void DropQuirkyMarginsBelow(litehtml::document& doc, const litehtml::element::ptr& el)
{
    const char* name = el->get_tagName();
    if (name && (std::strcmp(name, "body") == 0 || std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)) {
        DropQuirkyMargins(doc, el, true);
        DropQuirkyMargins(doc, el, false);
    }
    for (std::size_t i = 0; i < el->get_children_count(); ++i) DropQuirkyMarginsBelow(doc, el->get_child(static_cast<int>(i)));
}

} // namespace

// The cells of a table, not those of the tables inside it.
void CellsOf(const litehtml::element::ptr& el, std::vector<litehtml::html_tag*>& cells, bool top)
{
    const char* name = el->get_tagName();
    if (!top && name && std::strcmp(name, "table") == 0) return;
    if (name && (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)) {
        if (auto* tag = dynamic_cast<litehtml::html_tag*>(el.get())) cells.push_back(tag);
        return;
    }
    for (std::size_t i = 0; i < el->get_children_count(); ++i) CellsOf(el->get_child(static_cast<int>(i)), cells, false);
}

int PixelsOf(const char* attribute)
{
    if (!attribute) return -1;
    char* end = nullptr;
    const long value = std::strtol(attribute, &end, 10);
    return end == attribute || value < 0 ? -1 : static_cast<int>(std::min(value, 1000L));
}

void SetBorders(litehtml::html_tag& tag, int width, litehtml::border_style style)
{
    for (litehtml::css_border* side : {&RTagAccess::Borders(tag).left, &RTagAccess::Borders(tag).top,
                                       &RTagAccess::Borders(tag).right, &RTagAccess::Borders(tag).bottom}) {
        side->width.set_value(static_cast<float>(width), litehtml::css_units_px);
        side->style = style;
        side->color = litehtml::web_color(0x80, 0x80, 0x80);
    }
}

// A table's border and cellpadding attributes, where its sheets say nothing of them: the engine
// reads neither as a browser does (border="0" would still frame every cell).
void ApplyTableAttributes(const litehtml::element::ptr& el)
{
    auto* table = dynamic_cast<litehtml::html_tag*>(el.get());
    const char* name = el->get_tagName();
    if (table && name && std::strcmp(name, "table") == 0) {
        const int border = PixelsOf(el->get_attr("border"));
        const int padding = PixelsOf(el->get_attr("cellpadding"));
        std::vector<litehtml::html_tag*> cells;
        if (border > 0 || padding >= 0) CellsOf(el, cells, true);
        if (border > 0 && !table->get_style_property("border-top-style", false, nullptr))
            SetBorders(*table, border, litehtml::border_style_outset);
        for (litehtml::html_tag* cell : cells) {
            if (border > 0 && !cell->get_style_property("border-top-style", false, nullptr))
                SetBorders(*cell, 1, litehtml::border_style_inset);
            const char* own = cell->get_style_property("padding-top", false, nullptr);
            if (padding >= 0 && (!own || std::strcmp(own, "1px") == 0))
                for (litehtml::css_length* side : {&RTagAccess::Paddings(*cell).left, &RTagAccess::Paddings(*cell).top,
                                                   &RTagAccess::Paddings(*cell).right, &RTagAccess::Paddings(*cell).bottom})
                    side->set_value(static_cast<float>(padding), litehtml::css_units_px);
        }
    }
    for (std::size_t i = 0; i < el->get_children_count(); ++i) ApplyTableAttributes(el->get_child(static_cast<int>(i)));
}

void CollapseBlockMargins(litehtml::document& doc, bool quirksMode)
{
    if (!doc.root()) return;
    if (quirksMode) DropQuirkyMarginsBelow(doc, doc.root());
    ApplyTableAttributes(doc.root());
    Collapse(doc, doc.root());
}
