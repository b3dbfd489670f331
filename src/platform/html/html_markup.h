#pragma once

// The page markup as the viewer reads it, apart from any widget: Windows paths of references,
// the declared character set, attributes of tags, frame sets and the entries of drop-down lists.
// Everything here is pure and bounded, so a damaged page costs no more than its size.

#include "platform/html/html_names.h"
#include "platform/html/page_sheets.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <vector>



// The pixel extents of the frames of a frame set's rows or cols list ("190,*", "20%,2*,*") within
// total pixels: fixed sizes first, then percentages, the rest shared by the "*" weights; a list
// without weights is scaled to fill the total.
std::vector<int> FrameSetExtents(std::string_view sizes, int total);

// Limits that keep a damaged or hostile frame set or form within bounds.
inline constexpr int kMaxFrameSetDepth = 8;   // nested <frameset> elements of one document
inline constexpr int kMaxFramesPerPage = 64;  // frames of one document
inline constexpr int kMaxViewerNesting = 4;   // frame documents that are frame sets in turn
inline constexpr int kMaxFrameSizes = 256;    // entries of a rows or cols list
inline constexpr int kMaxDropDowns = 200;     // drop-down lists of one page
inline constexpr int kMaxOptions = 2000;      // entries of one list
inline constexpr int kMaxDropDownWidth = 600; // pixels

// A frame set as written: a set holds frames and sets; a frame names its document.
struct RFrameNode {
    bool IsSet = false;
    bool Rows = false;
    QString Sizes;
    QString Src;
    QString Name;
    std::vector<RFrameNode> Children;
};


// A page's text: UTF-8 where it declares so, Windows-1251 otherwise.
QString DecodeText(std::string_view bytes);

// A frame-set page has a <frameset> before any <body> (the body of <noframes> comes later).
bool IsFrameSetPage(const QString& html);
// The outermost frame set of a page with its frames and nested sets, within the limits above.
RFrameNode ParseFrameSet(const QString& html);
// The entries of a frame set list that have a frame: extra entries get none, extra frames are dropped.
int SizeEntries(const QString& sizes);

// A drop-down entry's text as the reader sees it.
QString OptionText(const QString& raw);
// "selected" standing as an attribute of its own, not inside a quoted value.
bool IsSelectedOption(const QString& tag);

// A style sheet cut down to what the viewer's layout applies: comments, markup and character
// data delimiters gone; @media blocks for the screen opened, other at-rules dropped (@import
// kept); selectors with pseudo-elements or pseudo-classes other than :link dropped; properties
// kept only when the layout reads them, vendor-prefixed ones dropped, a background shorthand
// split into its colour and picture; rules left empty dropped. The text never holds "<" or "&".
QString ReduceStyleSheet(const QString& css);
// The reference of an @import line of a cut-down sheet when its media take in the screen; null
// otherwise.
QString ScreenImport(const QString& line);
// The same for the declarations of a style attribute.
QString ReduceDeclarations(const QString& declarations);

// One selector of a cut-down sheet with its declarations, and the names an element of the page
// must carry for it to match anything ("e:td", "c:note", "i:top"); an @import line has none.
// A selector whose last part names a class but no element keeps where that part starts.
// A selector's weight counts ids, then classes, attributes and pseudo-classes, then elements, in digits
// of 256. Base is the path the sheet's url() references are taken against.
struct RCssRule {
    QString Selector;
    QString Declarations;
    QStringList Needs;
    QString BareClass;
    qsizetype LastPart = 0;
    int Weight = 0;
    std::string Base;
};
// The rules of a cut-down sheet (as ReduceStyleSheet writes it), one per selector.
std::vector<RCssRule> CssRulesOf(const QString& reducedSheet);
// What a page keeps of its sheets (their rules in the order of the page): their @import lines,
// the sheet text of the rules that can match an element of it, and the declarations of the rules
// that match the body alone, for its style attribute.
struct RPageCss {
    QString Imports;
    QString Css;
    QString BodyStyle;
};
// A class rule without an element is written for the elements of the page that carry the class:
// Qt looks such rules up by element name instead of trying them at every element. The rules are
// written in the order of their selector weight, the order of the page within one: Qt weighs a rule's
// place in its sheet together with its selector weight, so that in a long sheet a later rule would
// beat a weightier one. Rules of the body alone go to its style attribute, where Qt reads them
// once instead of at every element below it; that holds only while no other rule could match the
// body, so the winner stays the same (and never for a sheet whose body rules have nowhere to go).
// The url() references of the rules kept are handed to urls with the rule's base.
using TCssUrls = std::function<QString(const QString& css, const std::string& base)>;
RPageCss CssForPage(const std::vector<const RCssRule*>& rules, const RPageNames& page, const TCssUrls& urls,
                    bool bodyStyle = true);
