#pragma once

// The white-space rules of a page's style sheets, the one property the page reader takes from
// them: it decides how the page's blanks and line ends come into its text. The records alone,
// so that the reader's parser and its sheet reading both stand above them.

#include <cstdint>
#include <string>
#include <vector>

// A rule of a page's style sheets that sets white-space, with a selector of element names,
// classes and ids joined by descendant and child combinators; the rules whose selectors say more
// cannot be told and are left out.
struct RWhiteSpaceRule {
    struct RPart {
        std::u16string Element; // empty for any element
        std::vector<std::u16string> Classes;
        std::u16string Id;
        bool ChildOfPrevious = false;
    };
    std::vector<RPart> Parts; // left to right
    std::uint8_t Value = 0;
    int Weight = 0;
};
using TWhiteSpaceRules = std::vector<RWhiteSpaceRule>;
