// The character references as the viewer's importer reads them; the page's text, its attribute
// values and its title all read them alike.

#include "search/page_scan_text.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace {

// Turns what follows an "&" into the character it stands for and tells the caller where reading
// goes on. Numbers are worked out digit by digit, and names are looked up by binary search in a
// sorted table. A name closed by ";" is tried whole first; after that ever shorter beginnings are
// tried, but only names allowed to stand without ";" count. When nothing fits, the "&" itself is
// handed back and the position does not move, so the rest is read as plain text.
struct REntity {
    // At most eight characters: ResolveEntity turns away longer names and ReadCharacterReference
    // tries none, so a longer entry would need both limits raised.
    const char* Name;
    // A single UTF-16 unit, so a character above 0xFFFF has no place in the table.
    char16_t Code;
};

// The character references the importer knows by name, in byte order; names compare exactly.
constexpr REntity kEntities[] = {
    {"AElig", 0x00c6}, {"AMP", 38}, {"Aacute", 0x00c1}, {"Acirc", 0x00c2}, {"Agrave", 0x00c0},
    {"Alpha", 0x0391}, {"Aring", 0x00c5}, {"Atilde", 0x00c3}, {"Auml", 0x00c4}, {"Beta", 0x0392}, {"COPY", 0x00a9},
    {"Ccedil", 0x00c7}, {"Chi", 0x03a7}, {"Dagger", 0x2021}, {"Delta", 0x0394}, {"ETH", 0x00d0},
    {"Eacute", 0x00c9}, {"Ecirc", 0x00ca}, {"Egrave", 0x00c8}, {"Epsilon", 0x0395}, {"Eta", 0x0397},
    {"Euml", 0x00cb}, {"GT", 62}, {"Gamma", 0x0393}, {"Iacute", 0x00cd}, {"Icirc", 0x00ce},
    {"Igrave", 0x00cc}, {"Iota", 0x0399}, {"Iuml", 0x00cf}, {"Kappa", 0x039a}, {"LT", 60},
    {"Lambda", 0x039b}, {"Mu", 0x039c}, {"Ntilde", 0x00d1}, {"Nu", 0x039d}, {"OElig", 0x0152},
    {"Oacute", 0x00d3}, {"Ocirc", 0x00d4}, {"Ograve", 0x00d2}, {"Omega", 0x03a9}, {"Omicron", 0x039f},
    {"Oslash", 0x00d8}, {"Otilde", 0x00d5}, {"Ouml", 0x00d6}, {"Phi", 0x03a6}, {"Pi", 0x03a0},
    {"Prime", 0x2033}, {"Psi", 0x03a8}, {"QUOT", 34}, {"REG", 0x00ae}, {"Rho", 0x03a1}, {"Scaron", 0x0160},
    {"Sigma", 0x03a3}, {"THORN", 0x00de}, {"Tau", 0x03a4}, {"Theta", 0x0398}, {"Uacute", 0x00da},
    {"Ucirc", 0x00db}, {"Ugrave", 0x00d9}, {"Upsilon", 0x03a5}, {"Uuml", 0x00dc}, {"Xi", 0x039e},
    {"Yacute", 0x00dd}, {"Yuml", 0x0178}, {"Zeta", 0x0396}, {"aacute", 0x00e1}, {"acirc", 0x00e2},
    {"acute", 0x00b4}, {"aelig", 0x00e6}, {"agrave", 0x00e0}, {"alefsym", 0x2135}, {"alpha", 0x03b1},
    {"amp", 38}, {"and", 0x22a5}, {"ang", 0x2220}, {"apos", 0x0027}, {"aring", 0x00e5},
    {"asymp", 0x2248}, {"atilde", 0x00e3}, {"auml", 0x00e4}, {"bdquo", 0x201e}, {"beta", 0x03b2},
    {"brvbar", 0x00a6}, {"bull", 0x2022}, {"cap", 0x2229}, {"ccedil", 0x00e7}, {"cedil", 0x00b8},
    {"cent", 0x00a2}, {"chi", 0x03c7}, {"circ", 0x02c6}, {"clubs", 0x2663}, {"cong", 0x2245},
    {"copy", 0x00a9}, {"crarr", 0x21b5}, {"cup", 0x222a}, {"curren", 0x00a4}, {"dArr", 0x21d3},
    {"dagger", 0x2020}, {"darr", 0x2193}, {"deg", 0x00b0}, {"delta", 0x03b4}, {"diams", 0x2666},
    {"divide", 0x00f7}, {"eacute", 0x00e9}, {"ecirc", 0x00ea}, {"egrave", 0x00e8}, {"empty", 0x2205},
    {"emsp", 0x2003}, {"ensp", 0x2002}, {"epsilon", 0x03b5}, {"equiv", 0x2261}, {"eta", 0x03b7},
    {"eth", 0x00f0}, {"euml", 0x00eb}, {"euro", 0x20ac}, {"exist", 0x2203}, {"fnof", 0x0192},
    {"forall", 0x2200}, {"frac12", 0x00bd}, {"frac14", 0x00bc}, {"frac34", 0x00be}, {"frasl", 0x2044},
    {"gamma", 0x03b3}, {"ge", 0x2265}, {"gt", 62}, {"hArr", 0x21d4}, {"harr", 0x2194},
    {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0x00ed}, {"icirc", 0x00ee}, {"iexcl", 0x00a1},
    {"igrave", 0x00ec}, {"image", 0x2111}, {"infin", 0x221e}, {"int", 0x222b}, {"iota", 0x03b9},
    {"iquest", 0x00bf}, {"isin", 0x2208}, {"iuml", 0x00ef}, {"kappa", 0x03ba}, {"lArr", 0x21d0},
    {"lambda", 0x03bb}, {"lang", 0x2329}, {"laquo", 0x00ab}, {"larr", 0x2190}, {"lceil", 0x2308},
    {"ldquo", 0x201c}, {"le", 0x2264}, {"lfloor", 0x230a}, {"lowast", 0x2217}, {"loz", 0x25ca},
    {"lrm", 0x200e}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lt", 60}, {"macr", 0x00af},
    {"mdash", 0x2014}, {"micro", 0x00b5}, {"middot", 0x00b7}, {"minus", 0x2212}, {"mu", 0x03bc},
    {"nabla", 0x2207}, {"nbsp", 0x00a0}, {"ndash", 0x2013}, {"ne", 0x2260}, {"ni", 0x220b},
    {"not", 0x00ac}, {"notin", 0x2209}, {"nsub", 0x2284}, {"ntilde", 0x00f1}, {"nu", 0x03bd},
    {"oacute", 0x00f3}, {"ocirc", 0x00f4}, {"oelig", 0x0153}, {"ograve", 0x00f2}, {"oline", 0x203e},
    {"omega", 0x03c9}, {"omicron", 0x03bf}, {"oplus", 0x2295}, {"or", 0x22a6}, {"ordf", 0x00aa},
    {"ordm", 0x00ba}, {"oslash", 0x00f8}, {"otilde", 0x00f5}, {"otimes", 0x2297}, {"ouml", 0x00f6},
    {"para", 0x00b6}, {"part", 0x2202}, {"percnt", 0x0025}, {"permil", 0x2030}, {"perp", 0x22a5},
    {"phi", 0x03c6}, {"pi", 0x03c0}, {"piv", 0x03d6}, {"plusmn", 0x00b1}, {"pound", 0x00a3},
    {"prime", 0x2032}, {"prod", 0x220f}, {"prop", 0x221d}, {"psi", 0x03c8}, {"quot", 34},
    {"rArr", 0x21d2}, {"radic", 0x221a}, {"rang", 0x232a}, {"raquo", 0x00bb}, {"rarr", 0x2192},
    {"rceil", 0x2309}, {"rdquo", 0x201d}, {"real", 0x211c}, {"reg", 0x00ae}, {"rfloor", 0x230b},
    {"rho", 0x03c1}, {"rlm", 0x200f}, {"rsaquo", 0x203a}, {"rsquo", 0x2019}, {"sbquo", 0x201a},
    {"scaron", 0x0161}, {"sdot", 0x22c5}, {"sect", 0x00a7}, {"shy", 0x00ad}, {"sigma", 0x03c3},
    {"sigmaf", 0x03c2}, {"sim", 0x223c}, {"spades", 0x2660}, {"sub", 0x2282}, {"sube", 0x2286},
    {"sum", 0x2211}, {"sup", 0x2283}, {"sup1", 0x00b9}, {"sup2", 0x00b2}, {"sup3", 0x00b3},
    {"supe", 0x2287}, {"szlig", 0x00df}, {"tau", 0x03c4}, {"there4", 0x2234}, {"theta", 0x03b8},
    {"thetasym", 0x03d1}, {"thinsp", 0x2009}, {"thorn", 0x00fe}, {"tilde", 0x02dc}, {"times", 0x00d7},
    {"trade", 0x2122}, {"uArr", 0x21d1}, {"uacute", 0x00fa}, {"uarr", 0x2191}, {"ucirc", 0x00fb},
    {"ugrave", 0x00f9}, {"uml", 0x00a8}, {"upsih", 0x03d2}, {"upsilon", 0x03c5}, {"uuml", 0x00fc},
    {"weierp", 0x2118}, {"xi", 0x039e}, {"yacute", 0x00fd}, {"yen", 0x00a5}, {"yuml", 0x00ff},
    {"zeta", 0x03b6}, {"zwj", 0x200d}, {"zwnj", 0x200c},
};

// Numeric references 128 to 159 are read as the Windows Latin code page has them.
constexpr char16_t kWindowsLatin[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

// The character a reference's name stands for; empty when it names none.
std::u16string ResolveEntity(std::u16string_view entity)
{
    // The limit keeps the copy within the array, whose ninth, zeroed place ends the string for
    // strcmp.
    if (entity.size() <= 8) {
        char ascii[9] = {};
        bool plain = true;
        for (std::size_t i = 0; i < entity.size(); ++i) {
            // A zero character would end the C string early and let "lt" with a zero behind it
            // pass for "lt".
            if (entity[i] == 0 || entity[i] > 0x7F) plain = false;
            else ascii[i] = static_cast<char>(entity[i]);
        }
        if (plain) {
            const auto* end = std::end(kEntities);
            // The search relies on the table's byte order, capitals before small letters; an entry
            // out of place could hide itself or others.
            const auto* found = std::lower_bound(std::begin(kEntities), end, ascii,
                                                 [](const REntity& e, const char* n) { return std::strcmp(e.Name, n) < 0; });
            // lower_bound gives the first name not less than the wanted one, which need not be
            // equal: "ltx" lands on "macr". The end is ruled out before it is read.
            if (found != end && std::strcmp(found->Name, ascii) == 0) return std::u16string(1, found->Code);
        }
    }
    return {};
}

// Only ASCII counts, so an accented letter ends a name just as a blank does.
bool IsAsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The names a page may write without their ";", kept from before the names needed one.
bool IsLegacyName(std::u16string_view name, char16_t code)
{
    // The Latin-1 range covers names like "copy" (0xA9) and "eacute" (0xE9). "euro" (0x20AC) lies
    // outside it and needs its ";", and so does "apos", which is not in the list below either.
    if (code >= 0xA0 && code <= 0xFF) return true;
    static constexpr std::u16string_view kOthers[] = {u"amp", u"lt", u"gt", u"quot", u"AMP", u"LT", u"GT", u"QUOT"};
    return std::find(std::begin(kOthers), std::end(kOthers), name) != std::end(kOthers);
}

// "&#" and its digits, read to the last digit whatever their number: a code no character has
// stands for the replacement character.
std::size_t ReadNumericReference(std::u16string_view text, std::size_t afterHash, std::u16string& out)
{
    // Returns the position after the reference, or 0 when there are no digits. 0 cannot be a real
    // position, since at least "#" has been read.
    std::size_t pos = afterHash;
    int base = 10;
    if (pos < text.size() && (text[pos] == u'x' || text[pos] == u'X')) {
        base = 16;
        ++pos;
    }
    const std::size_t digitsFrom = pos;
    char32_t code = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos];
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        if (digit < 0) break;
        // The cap keeps a long row of digits from overflowing: 0x110000 times 16 plus 15 still
        // fits 32 bits, and a capped code stays at the cap. For "x41" the steps are 4, then 4 * 16
        // + 1 = 65.
        code = std::min<char32_t>(code * base + digit, 0x110000);
    }
    // Without a digit, as in "&#x;", out is left alone and the caller writes the "&".
    if (pos == digitsFrom) return 0;
    if (pos < text.size() && text[pos] == u';') ++pos;
    // Zero, halves of surrogate pairs and codes past the last character become 0xFFFD. Of the
    // rest, 150 lies in the remapped range: 150 - 128 = 22 picks 0x2013 from the table.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    else if (code >= 0x80 && code < 0xA0) code = kWindowsLatin[code - 0x80];
    // A code above 0xFFFF takes two units, so callers must not count on one: 0x1F600 gives 0xD83D
    // and 0xDE00.
    if (QChar::requiresSurrogates(code)) out = {QChar::highSurrogate(code), QChar::lowSurrogate(code)};
    else out = std::u16string(1, static_cast<char16_t>(code));
    return pos;
}

} // namespace

// Built once, on the first call, and kept to the program's end, so the reference stays valid. The
// order is the table's and characters repeat: "AMP" and "amp" both give 38.
const std::vector<char16_t>& NamedReferenceCharacters()
{
    static const std::vector<char16_t> characters = [] {
        std::vector<char16_t> all;
        for (const REntity& e : kEntities) all.push_back(e.Code);
        return all;
    }();
    return characters;
}

// Read as a browser reads a reference in text: a name with its ";", else the longest name that
// may go without one, so "&ampx;" is "&x;"; "&" itself when nothing matches.
std::size_t ReadCharacterReference(std::u16string_view text, std::size_t afterAmp, std::u16string& out, bool inAttribute)
{
    // afterAmp is the place just behind the "&". Whatever the outcome, out is overwritten with at
    // least one character.
    if (afterAmp < text.size() && text[afterAmp] == u'#') {
        if (const std::size_t after = ReadNumericReference(text, afterAmp + 1, out)) return after;
        out = u"&";
        return afterAmp;
    }
    constexpr std::size_t kLongestName = 8;
    std::size_t end = afterAmp;
    while (end < text.size() && end - afterAmp <= kLongestName && IsAsciiAlnum(text[end])) ++end;
    // With its ";" any name of the table counts, in attributes too. The test for end > afterAmp
    // passes over "&;", which has no name.
    if (end < text.size() && text[end] == u';' && end > afterAmp) {
        out = ResolveEntity(text.substr(afterAmp, end - afterAmp));
        if (!out.empty()) return end + 1;
    }
    // Two is the length of the shortest names, such as "lt". For "&notin" without ";" the full
    // name is found but may not stand alone, "noti" is no name, and "not" matches, leaving "in" as
    // text.
    for (std::size_t length = std::min(end - afterAmp, kLongestName); length >= 2; --length) {
        const std::u16string_view name = text.substr(afterAmp, length);
        out = ResolveEntity(name);
        if (out.size() != 1 || !IsLegacyName(name, out[0])) continue;
        // In an attribute "&amp=" and "&copyx" stay as written, so that links keep their queries.
        const std::size_t after = afterAmp + length;
        // Leaves the loop instead of trying shorter names, so that "&copy=2" in a link's query
        // keeps its "&".
        if (inAttribute && after < text.size() && (IsAsciiAlnum(text[after]) || text[after] == u'=')) break;
        return after;
    }
    // out may still hold a character found and then turned down, so it is set anew. The caller has
    // already passed the "&", so its reading still moves forward.
    out = u"&";
    return afterAmp;
}
