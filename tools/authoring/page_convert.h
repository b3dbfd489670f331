#pragma once

// Turns an author's HTML page into the manual's form: Windows-1251 text decoded from the charset
// the page declares (UTF-8 when it declares none), every character the code page lacks written as
// a character reference, and the declaration rewritten to say windows-1251.

#include <string>
#include <string_view>

// The charset a page declares: a byte order mark, else the first <meta charset> or
// <meta http-equiv content="...; charset=..."> of its first 8 KB, in small letters; empty when
// there is none.
std::string DeclaredCharset(std::string_view html);

struct RConvertedPage {
    bool ok = false;
    std::string bytes;   // Windows-1251, when ok
    std::string charset; // what the page was read as
    std::string problem; // UTF-8, when not ok
};

RConvertedPage ConvertPageToCp1251(std::string_view html);
