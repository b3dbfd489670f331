#pragma once

// The text of a page as the viewer lays it out, read without laying it out: the markup is taken
// apart by the rules of the viewer's rich-text importer (which elements hide their text, which
// begin a paragraph, how blanks collapse, which character references it knows), so that a search
// in this text finds what the viewer's own search finds in the laid-out page. No pictures or
// widgets are involved; of the style attributes and sheets only the white-space property is read.

#include "search/white_space_rules.h"

#include <string>
#include <string_view>
#include <vector>

// Receives the text paragraph by paragraph: runs of characters of the current one, and its end.
class TPageTextSink {
public:
    virtual ~TPageTextSink() = default;
    virtual void Text(std::u16string_view run) = 0;
    virtual void Break() = 0;
};

// A character reference as the importer reads it, text[afterAmp] standing just after its "&": the
// characters it stands for and the position after it; "&" and afterAmp itself when it is none.
std::size_t ReadCharacterReference(std::u16string_view text, std::size_t afterAmp, std::u16string& out, bool inAttribute = false);

// The characters the named character references stand for.
const std::vector<char16_t>& NamedReferenceCharacters();

// Adds a sheet's rules that set white-space, in the sheet's order; the sheets it imports for the
// screen are named in imports.
void AddWhiteSpaceRules(std::u16string_view css, TWhiteSpaceRules& rules, std::vector<std::u16string>& imports);

// Takes a page's markup (UTF-16) apart into the sink, with the white-space rules of its sheets.
void ScanPageText(std::u16string_view html, TPageTextSink& sink, const TWhiteSpaceRules* rules = nullptr);

// The paragraphs of a page's markup as the viewer's search sees them: a no-break space reads as
// a blank, and paragraphs without text are left out. With title, also the page's title as the
// viewer gives it: the text of its last title element as it stands, empty when it has none.
std::vector<std::u16string> PageParagraphs(std::u16string_view html, const TWhiteSpaceRules* rules = nullptr,
                                           std::u16string* title = nullptr);

// A page's bytes as the viewer decodes them: UTF-8 where the page declares so (a byte-order mark
// or a meta charset near its start), Windows-1251 otherwise.
std::u16string DecodePageBytes(std::string_view bytes);
