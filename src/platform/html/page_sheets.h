#pragma once

// Style sheets as exported manuals write them, put in the form the layout engine reads as a
// browser would: it takes the markup comment delimiters of an old sheet ("<!--", "-->") for part
// of the first and last selectors, and the word "none" in a background shorthand for its colour
// (black). Core only.

#include <QString>

// A sheet's text with those delimiters gone and its background shorthands read as a browser does.
QString ReadableSheet(const QString& css);
// A page's markup with the same done to its style elements and style attributes.
QString ReadableMarkup(const QString& html);
