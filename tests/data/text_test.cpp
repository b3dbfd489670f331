/*
 * Checks the conversions between Windows-1251, UTF-8 and QString, and the text helpers that work
 * on Windows-1251 bytes. Utf8ToCp1251 refuses text it cannot represent by returning no value,
 * while FromQString puts "?" in its place. Case folding comes in three strengths: ASCII letters
 * only, the whole Cyrillic range, and the pack's own rule, which leaves ё alone.
 */
#include "data/qt_text.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <QString>

TEST(Text, EveryByteSurvivesTheRoundTripThroughUtf8AndQt)
{
    std::string all;
    // The counter is an int because a char could not reach 256. Byte 0x98 has no letter in
    // Windows-1251, yet it too must come back unchanged.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
    EXPECT_EQ(FromQString(ToQString(all)), all);
    EXPECT_EQ(ToQString(all), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

TEST(Text, KnownLettersConvertBothWays)
{
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB8\xB9"), "АяЁё№");
    EXPECT_EQ(Utf8ToCp1251("Двигатель"), std::string("\xC4\xE2\xE8\xE3\xE0\xF2\xE5\xEB\xFC"));
    EXPECT_EQ("Файл Struct.txt не удален"_w, std::string("\xD4\xE0\xE9\xEB Struct.txt \xED\xE5 \xF3\xE4\xE0\xEB\xE5\xED"));
}

TEST(Text, TextOutsideTheCodePageIsRefused)
{
    EXPECT_FALSE(Utf8ToCp1251("漢字").has_value());
    EXPECT_FALSE(Utf8ToCp1251("\xD0").has_value()); // cut sequence
    EXPECT_FALSE(Utf8ToCp1251("\xFF\xFE").has_value());
    EXPECT_FALSE(Utf8ToCp1251("\xC0\x80").has_value()); // overlong NUL
    EXPECT_FALSE(Utf8ToCp1251("\xED\xA0\x80").has_value()); // surrogate
    EXPECT_EQ(FromQString(QStringLiteral("a漢b")), "a?b");
}

TEST(Text, TheThreeCaseRules)
{
    // The two flags are the answers expected from AsciiSameText and LocaleSameText for the same
    // pair.
    struct Case {
        std::string a, b;
        bool ascii, locale;
    };
    const std::vector<Case> cases = {
        {"Struct.CFS", "struct.cfs", true, true},
        {"Двигатель"_w, "ДВИГАТЕЛЬ"_w, false, true},
        {"ёлка"_w, "ЁЛКА"_w, false, true},
        {"їжак ґанок"_w, "ЇЖАК ҐАНОК"_w, false, true},
        {"abc", "abd", false, false},
        {"ab", "abc", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AsciiSameText(c.a, c.b), c.ascii) << c.a;
        EXPECT_EQ(LocaleSameText(c.a, c.b), c.locale) << c.a;
    }
    EXPECT_EQ(LocaleUpper("ёжик-z"_w), "ЁЖИК-Z"_w);
    EXPECT_EQ(LocaleLower("ЁЖИК-Z"_w), "ёжик-z"_w);
    // Only the Latin Z changes; the Cyrillic letters are outside the ASCII rule.
    EXPECT_EQ(AsciiLower("ЁЖИК-Z"_w), "ЁЖИК-z"_w);
}

TEST(Text, PackNormaliseFoldsAllButYo)
{
    std::string s = "html/Дом/ёж.Htm"_w;
    PackNormalise(s);
    // Slashes turn into backslashes and ж becomes Ж, but ё keeps its small form.
    EXPECT_EQ(s, "HTML\\ДОМ\\ёЖ.HTM"_w);
}

TEST(Text, TrimBlanksDropsControlCharacters)
{
    EXPECT_EQ(TrimBlanks("\t \x01 a b \r\n"), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
}
