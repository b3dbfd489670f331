#pragma once

// Style sheets as exported manuals write them, put in the form the layout engine reads as a
// browser would: it takes the markup comment delimiters of an old sheet ("<!--", "-->") for part
// of the first and last selectors, and the word "none" in a background shorthand for its colour
// (black). Core only.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// A sheet's text with those delimiters gone and its background shorthands read as a browser does.
QString ReadableSheet(const QString& css);
// A page's markup with the same done to its style elements and style attributes; with names,
// its style elements cut down to the rules that can match (SheetForPage).
QString ReadableMarkup(const QString& html, const QSet<QString>* names = nullptr);

// The element names, classes and ids a page's tags carry, in the form of RCssRule::Needs,
// lower-cased, and for each class the elements that carry it; the classes and id of the body.
struct RPageNames {
    QSet<QString> Names;
    QHash<QString, QStringList> ClassElements;
    QStringList BodyClasses;
    QString BodyId;
};
RPageNames PageNamesOf(const QString& html);

// A sheet cut down to the rules whose selectors can match an element of a page with those names
// (the Names of RPageNames): matching every rule of a long exported sheet against every element
// of a long page is most of the engine's time. Rules naming an element, class or id the page
// lacks go; @media blocks are cut down inside; @import stays; other at-rules, which the engine
// does not read, go. Parsed sheets are kept for the run by their text.
QString SheetForPage(const QString& css, const QSet<QString>& names);
