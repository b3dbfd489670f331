#pragma once

// Vertical margins of blocks collapse as a browser collapses them: adjacent siblings keep the
// larger margin, and a block's margin meets its first and last child's through any depth of
// blocks with nothing between. The engine adds sibling margins and passes a child's margin up one
// level only, so every page of paragraphs would stand twice as far apart as in a browser.

#include <litehtml.h>

// Also reads the border and cellpadding attributes of tables as a browser does, which the engine
// does not. Rewrites the cascaded margins of a document read but not yet laid out. A page in quirks mode
// (one without a document type, as most exported pages are) also drops the default margins of
// the first and last blocks of its body and of its table cells, as browsers do.
void CollapseBlockMargins(litehtml::document& doc, bool quirksMode);
