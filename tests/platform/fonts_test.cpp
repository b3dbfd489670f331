/*
 * Registers font files by drive-letter path and asks Qt's font database whether their family has
 * come or gone. The fixture writes a renamed copy of a system font into a fresh folder, points the
 * shared paths at it and makes sure the new family is still unknown. The tests then pair additions
 * with removals, because a family stays known until its last registration is taken back.
 */
#include "platform/fonts.h"

#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font's family renamed in its name table (same length, so nothing else moves), so that
// the family is one the machine does not have already.
std::string RenamedFont(std::string font)
{
    const std::string from = "DejaVu";
    const std::string to = "Qzxwvu";
    std::string from16;
    std::string to16;
    // Font name tables also hold big-endian UTF-16, so a second pattern puts a zero byte before
    // each letter. Appending an initializer list keeps that zero, where a C string would end at
    // it.
    for (std::size_t i = 0; i < from.size(); ++i) {
        from16 += {'\0', from[i]};
        to16 += {'\0', to[i]};
    }
    // The search resumes behind the replacement, so replaced text is not scanned again.
    for (const auto& [a, b] : {std::pair{from, to}, std::pair{from16, to16}})
        for (auto at = font.find(a); at != std::string::npos; at = font.find(a, at + b.size())) font.replace(at, a.size(), b);
    return font;
}

bool HasFamily(const char* family) { return QFontDatabase::families().contains(QString::fromLatin1(family)); }

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kSystemFont)) GTEST_SKIP() << kSystemFont << " is missing (package fonts-dejavu-core)";
        disc = MakeTestFolder("disc");
        fs::create_directories(disc + "/manual/run");
        InitSharedPathsFrom(disc + "/manual/run");
        WriteNativeFile(disc + "/manual/run/Шрифт.ttf", RenamedFont(ReadNativeFile(kSystemFont)));
        // A family left over from an earlier test would make the later checks pass for nothing.
        ASSERT_FALSE(HasFamily("Qzxwvu Sans"));
    }
    std::string disc;
};

} // namespace

TEST_F(FontsTest, ARegisteredFontIsThereUntilItIsRemoved)
{
    // Folder and Cyrillic file name differ in case from the file on disk, and the removal uses yet
    // another spelling.
    ASSERT_TRUE(AddFontFile("d:\\MANUAL\\run\\шрифт.TTF"_w));
    EXPECT_TRUE(HasFamily("Qzxwvu Sans"));
    ASSERT_TRUE(RemoveFontFile("d:\\manual\\run\\Шрифт.ttf"_w));
    EXPECT_FALSE(HasFamily("Qzxwvu Sans"));
    EXPECT_FALSE(RemoveFontFile("d:\\manual\\run\\Шрифт.ttf"_w)) << "removed already";
}

TEST_F(FontsTest, EachRegistrationNeedsItsOwnRemoval)
{
    ASSERT_TRUE(AddFontFile("d:\\manual\\run\\Шрифт.ttf"_w));
    ASSERT_TRUE(AddFontFile("d:\\manual\\run\\Шрифт.ttf"_w));
    ASSERT_TRUE(RemoveFontFile("d:\\manual\\run\\Шрифт.ttf"_w));
    EXPECT_TRUE(HasFamily("Qzxwvu Sans"));
    ASSERT_TRUE(RemoveFontFile("d:\\manual\\run\\Шрифт.ttf"_w));
    EXPECT_FALSE(HasFamily("Qzxwvu Sans"));
}

TEST_F(FontsTest, WhatIsNoFontIsNotRegistered)
{
    WriteNativeFile(disc + "/manual/run/fake.ttf", "not a font at all");
    // The cut file still begins like a real font.
    WriteNativeFile(disc + "/manual/run/cut.ttf", ReadNativeFile(kSystemFont).substr(0, 200));
    EXPECT_FALSE(AddFontFile("d:\\manual\\run\\missing.ttf"));
    EXPECT_FALSE(AddFontFile("d:\\manual\\run\\fake.ttf"));
    EXPECT_FALSE(AddFontFile("d:\\manual\\run\\cut.ttf"));
    EXPECT_FALSE(AddFontFile("q:\\unmapped.ttf"));
    EXPECT_FALSE(RemoveFontFile("d:\\manual\\run\\fake.ttf"));
}
