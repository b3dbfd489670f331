/*
 * Tests TReadBin, the reader of the manual's bundle files, against bundles made by the authoring
 * writer or patched by hand. Each BundleTest case gets a fresh root folder that plays the d:
 * drive; Write puts bytes there natively and returns the Windows path that Open takes. The patched
 * positions show the layout: a 16-bit member count, then per member a 32-bit name length, the
 * name, a 32-bit offset and a 32-bit size, low byte first. Open reads this index, while the
 * members' bytes are fetched from the file by the later read calls.
 */
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/errors.h"
#include "data/memory_stream.h"
#include "data/paths.h"

#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

using namespace std::string_literals;

// All 256 byte values in order, so that a member holding them shows a byte lost or changed on the
// way, NUL and line breaks included.
std::string EveryByte()
{
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// A manual's run folder on the disc drive: the bundle is d:\run\Mev.dhl.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = MakeTestFolder("bundle");
        InitSharedPathsFrom(root + "/run", root);
    }

    // A second call with the same name overwrites the first bundle; the loops over damaged files
    // rely on that.
    std::string Write(const std::string& bytes, const std::string& name = "Mev.dhl")
    {
        WriteNativeFile(root + "/run/" + name, bytes);
        return "d:\\run\\" + name;
    }

    std::string NativeBundle() const { return root + "/run/Mev.dhl"; }

    std::string root;
};

// The bodies and names are picked to upset text handling: a Cyrillic name, a body of every byte
// value, an empty body and one that begins with NULs.
const std::vector<RBundleMember> kMembers = {
    {"Struct.cfs", "coded screen description"},
    {"Кнопка.bmp"_w, EveryByte()},
    {"empty.wav", ""},
    {"icon.ico", "\0\0\1\0"s},
};

} // namespace

TEST_F(BundleTest, ReadsEveryMemberIntoBlockAndStream)
{
    TReadBin reader;
    reader.Open(Write(BuildBundle(kMembers)));
    EXPECT_EQ(reader.FileName(), "d:\\run\\Mev.dhl");
    ASSERT_EQ(reader.Items().size(), kMembers.size());
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        const auto& m = kMembers[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(reader.Items()[i].Name, m.name);
        EXPECT_EQ(reader.Items()[i].Size, static_cast<int>(m.bytes.size()));
        EXPECT_TRUE(reader.Exists(m.name));

        // The old text is longer than the first member, so a reader that only overwrote the front
        // of the block would leave a visible rest.
        std::string block = "previous contents, longer than some members";
        EXPECT_EQ(reader.ReadToBuffer(m.name, block), static_cast<int>(m.bytes.size()));
        EXPECT_EQ(block, m.bytes);

        TMemoryStream stream;
        stream.Assign("a stream that held something else before, longer than the member");
        // A position other than 0 proves that ReadToStream rewinds the stream as well as replacing
        // its bytes.
        stream.SetPosition(17);
        EXPECT_TRUE(reader.ReadToStream(m.name, stream));
        EXPECT_EQ(stream.View(), m.bytes);
        EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(m.bytes.size()));
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST_F(BundleTest, NamesMatchWithoutRegardToCase)
{
    TReadBin reader;
    reader.Open(Write(BuildBundle(kMembers)));
    struct RCase {
        std::string asked;
        std::string found; // empty: no such member
    };
    // Case folding has to cover Cyrillic as well as Latin letters. Otherwise the whole name must
    // agree: a missing letter, a trailing blank or a missing extension finds nothing.
    const std::vector<RCase> cases = {
        {"STRUCT.CFS", "coded screen description"},
        {"struct.cfs", "coded screen description"},
        {"КНОПКА.BMP"_w, EveryByte()},
        {"кнопка.bmp"_w, EveryByte()},
        {"Struct.cf", ""},
        {"Struct.cfs ", ""},
        {"", ""},
        {"Struct", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        std::string block = "untouched";
        if (c.found.empty()) {
            EXPECT_FALSE(reader.Exists(c.asked));
            // A missing member gives -1, which keeps it apart from an empty member, whose size is
            // 0.
            EXPECT_EQ(reader.ReadToBuffer(c.asked, block), -1);
            EXPECT_EQ(block, "untouched");
        } else {
            EXPECT_TRUE(reader.Exists(c.asked));
            EXPECT_EQ(reader.ReadToBuffer(c.asked, block), static_cast<int>(c.found.size()));
            EXPECT_EQ(block, c.found);
        }
    }
}

TEST_F(BundleTest, TheFirstOfEqualNamesIsAlwaysRead)
{
    TReadBin reader;
    // The three names are equal once case is ignored, so asking for A.BMP gives the 5 bytes of
    // "first" and not the exact match in second place.
    reader.Open(Write(BuildBundle({{"a.bmp", "first"}, {"A.BMP", "second"}, {"a.bmp", "third"}})));
    std::string block;
    EXPECT_EQ(reader.ReadToBuffer("a.bmp", block), 5);
    EXPECT_EQ(block, "first");
    EXPECT_EQ(reader.ReadToBuffer("A.BMP", block), 5);
    EXPECT_EQ(block, "first");
}

TEST_F(BundleTest, AnEmptyBundleOpensAndHoldsNothing)
{
    TReadBin reader;
    reader.Open(Write(BuildBundle({})));
    EXPECT_TRUE(reader.Items().empty());
    EXPECT_FALSE(reader.Exists("Struct.cfs"));
    std::string block = "untouched";
    EXPECT_EQ(reader.ReadToBuffer("Struct.cfs", block), -1);
    EXPECT_EQ(block, "untouched");
    TMemoryStream stream;
    stream.Assign("untouched");
    EXPECT_FALSE(reader.ReadToStream("Struct.cfs", stream));
    EXPECT_EQ(stream.View(), "untouched");
}

TEST_F(BundleTest, OpenReplacesTheIndexReadBefore)
{
    TReadBin reader;
    reader.Open(Write(BuildBundle({{"one.bmp", "1"}}), "first.dhl"));
    reader.Open(Write(BuildBundle({{"two.bmp", "22"}}), "second.dhl"));
    EXPECT_FALSE(reader.Exists("one.bmp"));
    std::string block;
    EXPECT_EQ(reader.ReadToBuffer("two.bmp", block), 2);

    // A failed Open does not fall back to the previous bundle: the new name is kept and the old
    // index is gone.
    EXPECT_THROW(reader.Open("d:\\run\\missing.dhl"), EFOpenError);
    EXPECT_EQ(reader.FileName(), "d:\\run\\missing.dhl");
    EXPECT_TRUE(reader.Items().empty());
}

TEST_F(BundleTest, PathsAreWindowsFormAndFoundCaseBlind)
{
    const std::string bytes = BuildBundle(kMembers);
    WriteNativeFile(root + "/run/Данные/Mev.dhl", bytes);
    // The same file is asked for with its own spelling, in capitals, and in small letters with
    // forward slashes.
    for (const std::string& path : {"d:\\run\\Данные\\Mev.dhl"_w, "D:\\RUN\\ДАННЫЕ\\MEV.DHL"_w, "d:/run/данные/mev.dhl"_w}) {
        SCOPED_TRACE(Cp1251ToUtf8(path));
        TReadBin reader;
        reader.Open(path);
        std::string block;
        EXPECT_EQ(reader.ReadToBuffer("Struct.cfs", block), static_cast<int>(kMembers[0].bytes.size()));
    }
}

TEST_F(BundleTest, OpenThatCannotReachAFileThrowsFOpenError)
{
    std::filesystem::create_directories(root + "/run/folder.dhl");
    // Opening a FIFO for reading normally blocks until a writer comes, so this case would hang the
    // suite if Open tried it as a plain file.
    ASSERT_EQ(::mkfifo((root + "/run/fifo.dhl").c_str(), 0600), 0);
    for (const std::string path : {"d:\\run\\missing.dhl", "d:\\run\\folder.dhl", "d:\\run\\fifo.dhl", "x:\\Mev.dhl",
                                   "\\\\server\\share\\Mev.dhl", ""}) {
        TReadBin reader;
        EXPECT_THROW(reader.Open(path), EFOpenError) << path;
    }
}

TEST_F(BundleTest, ANameIsCutAtItsFirstNul)
{
    // The stored name length is 8 and counts the NUL and the two letters after it, so the offset
    // field lies at 2 + 4 + 8 = 14 and the size field at 18. Both are patched once the end of the
    // index is known. The reader must step over all 8 bytes to find these fields, yet keep only
    // "a.bmp" as the name.
    std::string bytes = WriteRawBundleIndex(1, {{8, "a.bmp\0xy"s, 0, 0}});
    const auto at = bytes.size();
    bytes += "data";
    PatchLe32(bytes, 2 + 4 + 8, static_cast<std::uint32_t>(at));
    PatchLe32(bytes, 2 + 4 + 8 + 4, 4);
    TReadBin reader;
    reader.Open(Write(bytes));
    ASSERT_EQ(reader.Items().size(), 1u);
    EXPECT_EQ(reader.Items()[0].Name, "a.bmp");
    std::string block;
    EXPECT_EQ(reader.ReadToBuffer("A.BMP", block), 4);
    EXPECT_EQ(block, "data");
}

TEST_F(BundleTest, ADamagedIndexKeepsTheCompleteHeadersAndThrowsInOutError)
{
    const std::vector<RBundleMember> two = {{"first.bmp", "11111"}, {"second.bmp", "2222"}};
    const std::string good = BuildBundle(two);
    const std::size_t secondHeader = BundleHeaderOffset(two, 1);
    const std::size_t indexEnd = BundleHeaderOffset(two, 2);
    // Rewrites the count at the start of the file, low byte first: 3 becomes 03 00 and 65535
    // becomes FF FF.
    auto withCount = [&](std::uint16_t count) {
        std::string b = good;
        b[0] = static_cast<char>(count & 0xFF);
        b[1] = static_cast<char>(count >> 8);
        return b;
    };
    auto withSecondNameLength = [&](std::uint32_t length) {
        std::string b = good;
        PatchLe32(b, secondHeader, length);
        return b;
    };
    struct RCase {
        const char* what;
        std::string bytes;
        std::size_t kept;
    };
    // kept is the number of headers that were complete before the damage. The first name has 9
    // letters, so its header fills bytes 2 to 22 and the second begins at 23; a cut at 22 keeps
    // none, a cut at 23 keeps one. With the count raised to 3, the reader takes member data for a
    // third header, and "1111" or "2222" read as a length is far above the limit of 256. A length
    // of 200 is within that limit but runs past the end of this short file.
    const std::vector<RCase> cases = {
        {"empty file", "", 0},
        {"one byte", "\x01", 0},
        {"cut in the first name length", good.substr(0, 4), 0},
        {"cut in the first name", good.substr(0, 2 + 4 + 3), 0},
        {"cut in the first size", good.substr(0, secondHeader - 1), 0},
        {"cut after the first header", good.substr(0, secondHeader), 1},
        {"cut in the second offset", good.substr(0, indexEnd - 6), 1},
        {"count beyond the headers", withCount(3), 2},
        {"count of 65535", withCount(65535), 2},
        {"name length of 257", withSecondNameLength(257), 1},
        {"name length of 4 GiB", withSecondNameLength(0xFFFFFFFF), 1},
        {"name length beyond the file", withSecondNameLength(200), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TReadBin reader;
        EXPECT_THROW(reader.Open(Write(c.bytes)), EInOutError);
        ASSERT_EQ(reader.Items().size(), c.kept);
        // The members read before the damage are still served while their bytes are there.
        if (c.kept > 0 && c.bytes.size() == good.size()) {
            std::string block;
            EXPECT_EQ(reader.ReadToBuffer("first.bmp", block), 5);
            EXPECT_EQ(block, "11111");
        }
    }
}

TEST_F(BundleTest, MembersBeyondTheEndOfTheFileReadAsFailures)
{
    const std::string tail = "0123456789";
    struct RCase {
        const char* what;
        std::uint32_t offset; // from the start of the tail
        std::uint32_t size;
        bool reads;
    };
    // The tail has 10 bytes, so 7 + 3 ends exactly at its end and 7 + 4 is one too long. An empty
    // member may start at 10 but not at 11. The large values guard the arithmetic: as signed
    // 32-bit numbers 0x80000000 and 0xFFFFFFF0 are negative, and 0x7FFFFFF0 twice adds up to
    // 0xFFFFFFE0, which would wrap to -32 and slip past a comparison with the file length.
    const std::vector<RCase> cases = {
        {"whole tail", 0, 10, true},
        {"ends at the end", 7, 3, true},
        {"empty at the end", 10, 0, true},
        {"one byte too long", 7, 4, false},
        {"starts past the end", 11, 0, false},
        {"size of 2 GiB", 0, 0x7FFFFFFF, false},
        {"negative size", 0, 0x80000000, false},
        {"negative offset", 0xFFFFFFF0, 4, false},
        {"offset and size past 32 bits", 0x7FFFFFF0, 0x7FFFFFF0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = WriteRawBundleIndex(1, {{5, "m.bin", 0, c.size}});
        const auto tailAt = static_cast<std::uint32_t>(bytes.size());
        // Offsets at or above 2 GiB are written as they are; smaller ones count from the tail.
        PatchLe32(bytes, 2 + 4 + 5, c.offset >= 0x7FFFFFF0 ? c.offset : tailAt + c.offset);
        bytes += tail;
        TReadBin reader;
        reader.Open(Write(bytes));
        // The index entry itself is complete, so the member counts as present; its range matters
        // only when it is read.
        EXPECT_TRUE(reader.Exists("m.bin"));
        std::string block = "untouched";
        TMemoryStream stream;
        stream.Assign("untouched");
        if (c.reads) {
            EXPECT_EQ(reader.ReadToBuffer("m.bin", block), static_cast<int>(c.size));
            EXPECT_EQ(block, tail.substr(c.offset, c.size));
            EXPECT_TRUE(reader.ReadToStream("m.bin", stream));
            EXPECT_EQ(stream.View(), tail.substr(c.offset, c.size));
        } else {
            EXPECT_EQ(reader.ReadToBuffer("m.bin", block), -1);
            EXPECT_EQ(block, "untouched");
            EXPECT_FALSE(reader.ReadToStream("m.bin", stream));
            EXPECT_EQ(stream.View(), "untouched");
        }
    }
}

TEST_F(BundleTest, AFileThatShrankOrVanishedAfterOpenReadsAsFailure)
{
    TReadBin reader;
    reader.Open(Write(BuildBundle(kMembers)));
    // Leaves the index and 5 bytes of data, too few for the 24 bytes of Struct.cfs or the 256 of
    // the second member.
    std::filesystem::resize_file(NativeBundle(), BundleHeaderOffset(kMembers, kMembers.size()) + 5);
    std::string block;
    EXPECT_EQ(reader.ReadToBuffer("Struct.cfs", block), -1);
    EXPECT_EQ(reader.ReadToBuffer("Кнопка.bmp"_w, block), -1);
    std::filesystem::remove(NativeBundle());
    TMemoryStream stream;
    EXPECT_FALSE(reader.ReadToStream("Struct.cfs", stream));
    // Exists answers from the index read at Open, so it stays true although the file is gone.
    EXPECT_TRUE(reader.Exists("Struct.cfs"));
}

TEST_F(BundleTest, ConfigurationFileReadThroughTheSharedBlockDecodes)
{
    const TDynamicStringArray screen = {"Title=Руководство"_w, "background=Фон.bmp"_w, ""};
    Write(BuildBundle({{"Struct.cfs", EncodeCfsLines(screen)}, {"Dialog.cfs", EncodeCfsLines({"x"})}}));
    // ReadBin, BinBuffer and BinSize are shared by the whole program, so the test takes the same
    // steps on them as its code does and drops the reader at the end.
    ReadBin = std::make_unique<TReadBin>();
    ReadBin->Open(ExeDir + "Mev.dhl");
    BinSize = ReadBin->ReadToBuffer("Struct.cfs", BinBuffer);
    TDynamicStringArray lines;
    DecodeCfs(BinBuffer, BinSize, lines, true);
    EXPECT_EQ(lines, (TDynamicStringArray{"title=Руководство"_w, "background=Фон.bmp"_w, ""}));

    // The block is reused: a shorter file read after a longer one leaves nothing of the first.
    BinSize = ReadBin->ReadToBuffer("Dialog.cfs", BinBuffer);
    DecodeCfs(BinBuffer, BinSize, lines, true);
    EXPECT_EQ(lines, TDynamicStringArray{"x"});

    // The block still holds the bytes of Dialog.cfs after this failed read. The size of -1 is what
    // makes DecodeCfs return no lines instead of the old ones.
    BinSize = ReadBin->ReadToBuffer("About.cfs", BinBuffer);
    EXPECT_EQ(BinSize, -1);
    DecodeCfs(BinBuffer, BinSize, lines, true);
    EXPECT_TRUE(lines.empty());
    ReadBin.reset();
}

TEST(BundleWriter, RefusesWhatTheFormatCannotHold)
{
    EXPECT_NO_THROW(BuildBundle({{std::string(256, 'n'), "x"}}));
    EXPECT_THROW(BuildBundle({{std::string(257, 'n'), "x"}}), std::invalid_argument);
    // The count field has 16 bits, so 65536 members cannot be written down.
    EXPECT_THROW(BuildBundle(std::vector<RBundleMember>(65536)), std::invalid_argument);
}

TEST_F(BundleTest, HoldsTheLargestCountAndTheLongestNames)
{
    std::vector<RBundleMember> members;
    for (int i = 0; i < 65535; ++i) members.push_back({"m" + std::to_string(i), std::to_string(i)});
    // The last member has the body "65534", as counting starts at 0, and is asked for in capitals.
    // That covers the longest name and the last place at once; m40000 lies beyond 32767, where a
    // signed 16-bit index would turn negative.
    members.back().name = std::string(256, 'z');
    TReadBin reader;
    reader.Open(Write(BuildBundle(members)));
    ASSERT_EQ(reader.Items().size(), 65535u);
    std::string block;
    EXPECT_EQ(reader.ReadToBuffer(std::string(256, 'Z'), block), 5);
    EXPECT_EQ(block, "65534");
    EXPECT_EQ(reader.ReadToBuffer("m40000", block), 5);
    EXPECT_EQ(block, "40000");
}
