/*
 * Pins the 840-byte image that EncodeInstanceRecord makes of an RInstanceRecord and that
 * DecodeInstanceRecord reads back. The command and the count are two-byte little-endian numbers,
 * three four-byte kinds follow from offset 4, then come three string slots of 274 bytes at 16, 290
 * and 564, and two zero bytes close the record at 838. Some tests compare the whole image with one
 * built by hand; others give the decoder short, long or damaged bytes and check what reaches the
 * record.
 */
#include "platform/instance_record.h"

#include "data/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

unsigned Byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

RInstanceRecord PrintRequest()
{
    RInstanceRecord r;
    r.command = kRecordPrintFile;
    r.count = 3;
    r.kinds = {kPrintKindFile, kPrintKindWidth, kPrintKindHeight};
    r.strings = {"c:\\temp\\x.htm", "640", "480"};
    return r;
}

} // namespace

TEST(InstanceRecord, MessageNumbersAreTheWindowsOnes)
{
    EXPECT_EQ(kWmDeferredPrint, 1224u);
    EXPECT_EQ(kWmQueryReply, 1225u);
    EXPECT_EQ(kWmPresenceNotice, 1690u);
}

TEST(InstanceRecord, LayoutByteForByte)
{
    RInstanceRecord r;
    r.command = 0x0103;
    r.count = 3;
    // The first number shows the byte order, 44 33 22 11 in the image, and -2 shows that the sign
    // survives, as FE FF FF FF.
    r.kinds = {0x11223344, -2, 7};
    r.strings = {"Страница"_w, "b", "c:\\m\\pics\\a.jpg"};
    const std::string bytes = EncodeInstanceRecord(r);
    ASSERT_EQ(bytes.size(), 840u);

    std::string expected(840, '\0');
    const unsigned char head[] = {0x03, 0x01, 0x03, 0x00, 0x44, 0x33, 0x22, 0x11,
                                  0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00};
    for (std::size_t i = 0; i < sizeof(head); ++i) expected[i] = static_cast<char>(head[i]);
    expected.replace(16, r.strings[0].size(), r.strings[0]);
    expected.replace(290, 1, "b");
    expected.replace(564, r.strings[2].size(), r.strings[2]);
    EXPECT_EQ(bytes, expected);

    // The Cyrillic text stays Windows-1251, one byte a letter.
    EXPECT_EQ(Byte(bytes, 16), 0xD1u);
    // The text has 8 letters, so its NUL stands at offset 24; UTF-8 would take 16 bytes and put
    // part of a letter here.
    EXPECT_EQ(Byte(bytes, 16 + 8), 0u);
    EXPECT_EQ(Byte(bytes, 838), 0u);
    EXPECT_EQ(Byte(bytes, 839), 0u);
}

TEST(InstanceRecord, StringsAreCutTo273CharactersAndKeepTheirNul)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // 273 and 274 straddle the limit: a 274-byte slot holds 273 characters and the NUL, so a text
    // of 274 loses its last character.
    const std::vector<Case> cases = {{0, 0}, {1, 1}, {272, 272}, {273, 273}, {274, 273}, {1000, 273}};
    for (const auto& c : cases) {
        RInstanceRecord r;
        r.count = 3;
        for (auto& s : r.strings) s = std::string(c.length, 'x');
        const std::string bytes = EncodeInstanceRecord(r);
        ASSERT_EQ(bytes.size(), 840u);
        for (const std::size_t offset : kRecordSlotOffsets) {
            EXPECT_EQ(bytes.substr(offset, c.kept), std::string(c.kept, 'x')) << c.length;
            // Every slot ends in at least one NUL, so the next slot never runs on.
            EXPECT_EQ(bytes.substr(offset + c.kept, 274 - c.kept), std::string(274 - c.kept, '\0')) << c.length;
        }
        EXPECT_EQ(bytes.substr(838), std::string(2, '\0'));
        RInstanceRecord back;
        ASSERT_TRUE(DecodeInstanceRecord(bytes, back));
        for (const auto& s : back.strings) EXPECT_EQ(s.size(), c.kept);
    }
}

TEST(InstanceRecord, RoundTrip)
{
    const RInstanceRecord r = PrintRequest();
    RInstanceRecord back;
    ASSERT_TRUE(DecodeInstanceRecord(EncodeInstanceRecord(r), back));
    EXPECT_EQ(back.command, r.command);
    EXPECT_EQ(back.count, r.count);
    EXPECT_EQ(back.kinds, r.kinds);
    EXPECT_EQ(back.strings, r.strings);
}

TEST(InstanceRecord, PageRecordIsTheThesaurusAndQueryMessage)
{
    // PageRecord must fill in a count of 1 and the first string only; the kinds and the other two
    // slots stay zero in the image.
    const std::string bytes = EncodeInstanceRecord(PageRecord(kRecordIsPageOnView, "c:\\m\\pics\\a.jpg"));
    std::string expected(840, '\0');
    expected[0] = 3;
    expected[2] = 1;
    expected.replace(16, 15, "c:\\m\\pics\\a.jpg");
    EXPECT_EQ(bytes, expected);
}

TEST(InstanceRecord, ShortDataDecodesNothing)
{
    const std::string full = EncodeInstanceRecord(PrintRequest());
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{839}}) {
        RInstanceRecord r;
        // These values are set beforehand to show that a refused record leaves the target as it
        // was, even when just one byte of the 840 is lacking.
        r.command = 77;
        r.strings[1] = "kept";
        EXPECT_FALSE(DecodeInstanceRecord(std::string_view(full).substr(0, size), r)) << size;
        EXPECT_EQ(r.command, 77) << size;
        EXPECT_EQ(r.strings[1], "kept") << size;
    }
    // Longer data: the first 840 bytes are the record.
    RInstanceRecord r;
    EXPECT_TRUE(DecodeInstanceRecord(full + "tail", r));
    EXPECT_EQ(r.strings[2], "480");
}

TEST(InstanceRecord, DamagedRecordsStayInsideTheirSlots)
{
    // A count above 3 and slots without a terminating NUL.
    std::string bytes(840, 'A');
    bytes[0] = 1;
    bytes[1] = 0;
    // Both count bytes are FF, far outside the range of 0 to 3, and the decoded count must still
    // be 3.
    bytes[2] = static_cast<char>(0xFF);
    bytes[3] = static_cast<char>(0xFF);
    RInstanceRecord r;
    ASSERT_TRUE(DecodeInstanceRecord(bytes, r));
    EXPECT_EQ(r.command, 1);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.kinds[0], 0x41414141);
    // Without a NUL the decoder takes 273 characters and leaves the slot's last byte out, so no
    // string reaches into the next slot.
    for (const auto& s : r.strings) EXPECT_EQ(s, std::string(273, 'A'));

    // A count above 3 is never written either.
    RInstanceRecord big;
    big.count = 9;
    const std::string written = EncodeInstanceRecord(big);
    EXPECT_EQ(Byte(written, 2), 3u);
    EXPECT_EQ(Byte(written, 3), 0u);
}

TEST(InstanceRecord, StringStopsAtItsFirstNul)
{
    std::string bytes(840, '\0');
    // The explicit length 5 keeps the NUL inside the text, where a plain literal would end. Seven
    // bytes replace seven, so the record stays 840 long.
    bytes.replace(290, 7, std::string("ab\0cd", 5) + "ef");
    RInstanceRecord r;
    ASSERT_TRUE(DecodeInstanceRecord(bytes, r));
    EXPECT_EQ(r.strings[1], "ab");
    EXPECT_EQ(r.strings[0], "");
}
