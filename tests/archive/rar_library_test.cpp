/*
 * Builds RAR 4 and RAR 5 archives in memory, damages or rewrites some of them, and checks what the
 * library reports and what it leaves on disk. A test saves its bytes with Save, runs them through
 * ProcessAll, which opens the archive, reads and handles entry after entry and closes it, then
 * compares result codes, header records and the files below "dest". Blocks and PatchBlock change
 * RAR 4 headers while keeping their checksums right, and Vint and Block5 assemble RAR 5 blocks by
 * hand. The tests on RarLibraryTest share its temporary folder layout and its list of headers,
 * while two plain tests check path cleaning and volume naming as tables without touching the disk.
 */
#include "archive/rar_library.h"

#include "common/test_env.h"
#include "data/paths.h"
#include "data/text.h"
#include "generator/rar_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

// Low byte first, as RAR headers store their numbers: 0x1234 becomes 34 12. It overwrites bytes in
// place and does not grow the array, so the array must already reach at + 1.
void Put16(QByteArray& b, qsizetype at, unsigned v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The low half goes first, which keeps all four bytes in little-endian order: 0120777, which is
// 0xA1FF, becomes FF A1 00 00.
void Put32(QByteArray& b, qsizetype at, unsigned v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// The casts to unsigned char matter where char is signed: a byte of 0x80 or more would otherwise
// turn negative and fill the high bits of the result with ones.
unsigned Get16(const QByteArray& b, qsizetype at)
{
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// Plain CRC-32 from zlib. File data and RAR 5 headers use all 32 bits of it, while RAR 4 headers
// keep the low 16, which the callers mask out.
unsigned Crc(const QByteArray& b)
{
    return static_cast<unsigned>(crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), static_cast<uInt>(b.size())));
}

// The blocks of a RAR 4 archive: where each header starts, its size and the data after it.
struct RBlock {
    qsizetype pos;
    unsigned size;
    unsigned dataSize;
};

// Index 0 is the archive header, so the first entry is at 1, the second at 2, and the end block
// comes last. Sizes are taken as they stand, so the archive must be whole and well formed; the
// tests call this before they cut or damage anything.
std::vector<RBlock> Blocks(const QByteArray& arc)
{
    std::vector<RBlock> blocks;
    // The seven bytes of the RAR 4 marker are skipped. Seven is also the length of the fields that
    // every block begins with, so the walk stops when no further block header can fit.
    for (qsizetype pos = 7; pos + 7 <= arc.size();) {
        const unsigned flags = Get16(arc, pos + 3);
        const unsigned size = Get16(arc, pos + 5);
        // Flag 0x8000 says that a 32-bit data length follows the seven common bytes; without it
        // the block is its header alone. A header of 40 bytes at 20 with 1500 bytes of data puts
        // the next block at 1560.
        const unsigned data = (flags & 0x8000) ? (Get16(arc, pos + 7) | (Get16(arc, pos + 9) << 16)) : 0;
        blocks.push_back({pos, size, data});
        pos += size + data;
    }
    return blocks;
}

// Edits one block's header and mends its checksum, as an archiver would have written it.
void PatchBlock(QByteArray& arc, const RBlock& block, const std::function<void(QByteArray&)>& edit)
{
    // The edit works on a copy of the header, so its offsets count from the start of the block and
    // not from the start of the archive.
    QByteArray head = arc.mid(block.pos, block.size);
    edit(head);
    // The first two bytes hold the checksum of everything after them in the header, so it is
    // computed after the edit and leaves itself out. With a stale checksum the reader would reject
    // the header before the edited field was tested.
    Put16(head, 0, Crc(head.mid(2)) & 0xFFFF);
    // An edit that changed the header's length would shift the blocks behind it, and positions
    // from an earlier Blocks call would no longer fit.
    arc.replace(block.pos, block.size, head);
}

// GoogleTest makes a new object for each test, so each one starts with its own temporary folder
// and an empty list of headers. Archives lie at the top of that folder and are extracted into
// "dest" below it, which leaves room to notice files that land outside.
class RarLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a folder that
        // could not be made.
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("dest"));
    }

    QString Native(const QString& name) const { return dir.filePath(name); }
    std::string Win(const QString& name) const { return NativeToWin(Native(name).toStdString()); }

    // Returns the Windows spelling of the path, which is what the library's calls are given. The
    // file is closed when f goes out of scope, so the bytes are on disk before the caller opens
    // the archive. A second Save under the same name replaces the first.
    std::string Save(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Native(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return Win(name);
    }

    static TRarHandle Open(const std::string& arc, int mode, int& result)
    {
        RRarOpenArchiveData data;
        data.ArcName = arc;
        data.OpenMode = mode;
        TRarHandle h = RAROpenArchive(data);
        // The result code comes back in the open record, so it is copied out even when the handle
        // is null; the tests of bad input depend on that.
        result = data.OpenResult;
        return h;
    }

    // Every entry read and handled; the names with the result of each.
    std::vector<std::pair<std::string, int>> ProcessAll(const std::string& arc, int operation, int& endResult,
                                                        const TRarVolumeProc& proc = {})
    {
        int open = 0;
        // The archive is opened for extraction just for kRarExtract; any other operation, such as
        // kRarSkip, opens it for listing.
        TRarHandle h = Open(arc, operation == kRarExtract ? kRarOmExtract : kRarOmList, open);
        EXPECT_EQ(open, kRarSuccess);
        std::vector<std::pair<std::string, int>> out;
        // Without a handle there is nothing to read or close. The list stays empty and endResult
        // keeps the value the caller gave it.
        if (!h) return out;
        if (proc) RARSetChangeVolProc(h, proc);
        RRarHeaderData header;
        const std::string dest = Win(QStringLiteral("dest"));
        // The code that ends the loop stays in endResult, so callers can tell a proper end,
        // kRarEndArchive, from a broken header. The result of handling an entry does not end the
        // loop, which lets tests check that entries after a failed one are still reached.
        while ((endResult = RARReadHeader(h, header)) == kRarSuccess) {
            // Stored before the entry is handled, so headers[i] belongs to result i of the first
            // run in a test. Later runs append to the same list, and their records are at its
            // back.
            headers.push_back(header);
            out.emplace_back(header.FileName, RARProcessFile(h, operation, dest.c_str(), nullptr));
            EXPECT_LT(out.size(), 100u);
            // A reader that kept returning the same header would loop without end; the hundredth
            // entry fails the test and leaves the loop, and the handle is still closed.
            if (out.size() >= 100) break;
        }
        EXPECT_EQ(RARCloseArchive(h), kRarSuccess);
        return out;
    }

    // An absent file and an empty one both give empty bytes, so tests of empty files or of files
    // that must not exist ask QFileInfo instead.
    QByteArray Read(const QString& name) const
    {
        QFile f(Native(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every path below the temporary folder except the archives written by the test.
    QStringList Tree() const
    {
        // Paths are relative to the temporary folder and use forward slashes. Tests narrow the
        // result by filtering on "dest/" or by taking off a listing made before the extraction.
        QStringList all;
        // A std::function and not auto, because the lambda has to call itself by name.
        std::function<void(const QString&)> walk = [&](const QString& rel) {
            const QDir d(dir.filePath(rel));
            // Hidden and System bring in dot files and, on Unix, links whose targets do not exist,
            // so leftovers of those kinds are seen too.
            for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                const QString r = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
                all << r;
                // Links are listed but not entered. One test plants a link to /etc, and walking
                // through it would pull that whole folder into the list.
                if (fi.isDir() && !fi.isSymLink()) walk(r);
            }
        };
        walk(QString());
        // Directory order depends on the file system; sorting makes the lists comparable with
        // fixed ones.
        all.sort();
        return all;
    }

    // The folder and all that was extracted into it are deleted with the fixture.
    QTemporaryDir dir;
    std::vector<RRarHeaderData> headers;
};

TEST_F(RarLibraryTest, ListsEntriesWithTheirRecords)
{
    const auto when = DosDateTime(2005, 3, 4, 10, 20, 30);
    const std::string arc = Save(QStringLiteral("a.rar"), WriteRarArchive({
        {QStringLiteral("docs"), {}, true, when},
        {QStringLiteral("docs\\Руководство.txt"), QByteArray(1500, 'x'), false, when},
        {QStringLiteral("empty.bin"), {}, false, 0},
    }));
    int end = 0;
    // Skipping reads the records without extracting, so this test checks the headers alone.
    const auto entries = ProcessAll(arc, kRarSkip, end);
    EXPECT_EQ(end, kRarEndArchive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(std::string("docs"), kRarSuccess));
    EXPECT_EQ(entries[1].first, "docs\\"_w + "Руководство.txt"_w);
    EXPECT_EQ(entries[2].first, "empty.bin");

    // A folder must have all bits of the mask set and a file none of them; testing for a nonzero
    // result would let a partly set mask pass.
    EXPECT_EQ(headers[0].Flags & kRarDirectoryMask, kRarDirectoryMask);
    EXPECT_EQ(headers[1].Flags & kRarDirectoryMask, 0u);
    EXPECT_EQ(headers[1].UnpSize, 1500u);
    // The packed size equals the unpacked one because the writer stores data without compressing
    // it.
    EXPECT_EQ(headers[1].PackSize, 1500u);
    EXPECT_EQ(headers[1].FileTime, when);
    EXPECT_EQ(headers[1].HostOS, 2u);
    EXPECT_EQ(headers[1].FileCRC, Crc(QByteArray(1500, 'x')));
    EXPECT_EQ(headers[1].FileAttr, 0x20u);
    EXPECT_EQ(headers[0].FileAttr, 0x10u);
    // An entry written without a time must report zero and not some default date.
    EXPECT_EQ(headers[2].FileTime, 0u);
    EXPECT_EQ(std::string(headers[1].ArcName), arc);
}

TEST_F(RarLibraryTest, NamesWithoutTheirUnicodeFormAreReadInTheOemCodePage)
{
    QByteArray arc = WriteRarArchive({{QStringLiteral("Папка\\файл.txt"), QByteArrayLiteral("ru"), false, 0}});
    // Drop the Unicode form that follows the OEM name, as older archivers wrote it.
    const RBlock file = Blocks(arc)[1];
    QByteArray head = arc.mid(file.pos, file.size);
    // In the header the name starts at byte 32 and a zero byte separates the OEM form from the
    // Unicode one. The search starts at 32 because the fields before it may hold zeros themselves.
    // Here the name has 14 characters at one byte each, so the header is cut to 46 bytes.
    const qsizetype oemLength = head.indexOf('\0', 32) - 32;
    head.truncate(32 + oemLength);
    // The flag that announces the Unicode form has to go together with the form itself, and the
    // header size and name length below must shrink to match. The checksum comes last because it
    // covers all three.
    Put16(head, 3, Get16(head, 3) & ~0x0200u);
    Put16(head, 5, static_cast<unsigned>(head.size()));
    Put16(head, 26, static_cast<unsigned>(oemLength));
    Put16(head, 0, Crc(head.mid(2)) & 0xFFFF);
    arc.replace(file.pos, file.size, head);
    int end = 0;
    const auto listed = ProcessAll(Save(QStringLiteral("oem.rar"), arc), kRarExtract, end);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], std::make_pair("Папка\\"_w + "файл.txt"_w, kRarSuccess));
    EXPECT_EQ(Read(QStringLiteral("dest/Папка/файл.txt")), "ru");
}

TEST_F(RarLibraryTest, ExtractsBelowTheDestinationWithTheArchivePaths)
{
    // No entry names "a", "a\b" or "Папка" as a folder, so extraction has to make the parents of a
    // file by itself. "emptydir" checks the opposite case, a folder without any file.
    const std::string arc = Save(QStringLiteral("a.rar"), WriteRarArchive({
        {QStringLiteral("a\\b\\deep.txt"), QByteArrayLiteral("deep"), false, DosDateTime(2010, 1, 2, 3, 4, 6)},
        {QStringLiteral("top.txt"), QByteArrayLiteral("top"), false, 0},
        {QStringLiteral("Папка\\файл.txt"), QByteArrayLiteral("ru"), false, 0},
        {QStringLiteral("emptydir"), {}, true, 0},
    }));
    int end = 0;
    for (const auto& [name, result] : ProcessAll(arc, kRarExtract, end)) EXPECT_EQ(result, kRarSuccess) << name;
    EXPECT_EQ(end, kRarEndArchive);
    EXPECT_EQ(Read(QStringLiteral("dest/a/b/deep.txt")), "deep");
    EXPECT_EQ(Read(QStringLiteral("dest/top.txt")), "top");
    EXPECT_EQ(Read(QStringLiteral("dest/Папка/файл.txt")), "ru");
    EXPECT_TRUE(QFileInfo(Native(QStringLiteral("dest/emptydir"))).isDir());
    // No half-written leftovers beside the files.
    EXPECT_EQ(Tree().filter(QStringLiteral("extracting")), QStringList());
}

TEST_F(RarLibraryTest, NamesTheCodePageLacksAreExtractedUnderTheirListedSpelling)
{
    // "Ω", "✓" and "é" have no Windows-1251 byte: the header spells them "_", and the file must
    // land where the listing's link to that name points.
    const std::vector<RRarEntry> entries = {
        {QStringLiteral("Ωmega\\файл ✓.txt"), QByteArrayLiteral("one"), false, 0},
        {QStringLiteral("café.txt"), QByteArrayLiteral("two"), false, 0},
    };
    // The same entries go through both formats, so the spelling on disk cannot depend on how a
    // format stores its names.
    const struct {
        QString name;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("four.rar"), WriteRarArchive(entries)},
        {QStringLiteral("five.rar"), WriteRar5Archive(entries)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        int end = 0;
        const auto listed = ProcessAll(Save(c.name, c.bytes), kRarExtract, end);
        EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"_mega\\"_w + "файл _.txt"_w, kRarSuccess},
                                                                    {"caf_.txt", kRarSuccess}}));
        EXPECT_EQ(Read(QStringLiteral("dest/_mega/файл _.txt")), "one");
        EXPECT_EQ(Read(QStringLiteral("dest/caf_.txt")), "two");
        // The full listing also rules out a second copy under the original Unicode name. The
        // filter leaves out "dest" itself and the saved archive, as neither contains "dest/".
        EXPECT_EQ(Tree().filter(QStringLiteral("dest/")),
                  QStringList({QStringLiteral("dest/_mega"), QStringLiteral("dest/_mega/файл _.txt"),
                               QStringLiteral("dest/caf_.txt")}));
        // Clears the first format's files, which would otherwise let the second format pass
        // without writing anything.
        QDir(Native(QStringLiteral("dest"))).removeRecursively();
        QDir(dir.path()).mkpath(QStringLiteral("dest"));
    }
}

TEST_F(RarLibraryTest, HostileEntriesWriteNothingOutsideTheDestination)
{
    QByteArray arc = WriteRarArchive({
        {QStringLiteral("../../evil"), QByteArrayLiteral("1"), false, 0},
        {QStringLiteral("..\\up"), QByteArrayLiteral("2"), false, 0},
        {QStringLiteral("/tmp/evil"), QByteArrayLiteral("3"), false, 0},
        {QStringLiteral("c:\\evil"), QByteArrayLiteral("4"), false, 0},
        {QStringLiteral("etc"), QByteArrayLiteral("/etc"), false, 0},
        {QStringLiteral("etc\\passwd"), QByteArrayLiteral("5"), false, 0},
        {QStringLiteral("inner\\..\\fine.txt"), QByteArrayLiteral("6"), false, 0},
        {QStringLiteral("keep.txt"), QByteArrayLiteral("7"), false, 0},
    });
    // The fifth entry becomes a link to /etc, as an archiver on a Unix host stores one.
    PatchBlock(arc, Blocks(arc)[5], [](QByteArray& head) {
        // Byte 15 of a RAR 4 file header tells the host system, and bytes 28 to 31 hold its
        // attributes. 0120777 is the Unix mode of a symbolic link, so the entry's data, "/etc",
        // becomes the target of the link.
        head[15] = 3;
        Put32(head, 28, 0120777);
    });
    const std::string path = Save(QStringLiteral("evil.rar"), arc);
    // A link that was in the destination before is not written through either.
    QFile::link(QStringLiteral("/etc"), Native(QStringLiteral("dest/old")));
    const QStringList before = Tree();

    int end = 0;
    // The names in this archive all differ, so a map loses nothing and lets the comparison ignore
    // order. An entry that was never listed shows up as a key that is not there.
    std::map<std::string, int> results;
    for (const auto& [name, result] : ProcessAll(path, kRarExtract, end)) results[name] = result;
    EXPECT_EQ(end, kRarEndArchive);
    // Slashes in stored names are listed as backslashes. "inner\..\fine.txt" goes up but stays
    // below the destination, so it is accepted and lands as "fine.txt" with no "inner" folder.
    // "etc\passwd" succeeds because the refused link before it left nothing named "etc" in the
    // way.
    const std::map<std::string, int> expected = {
        {"..\\..\\evil", kRarUnsafeEntry}, {"..\\up", kRarUnsafeEntry}, {"\\tmp\\evil", kRarUnsafeEntry},
        {"c:\\evil", kRarUnsafeEntry},    {"etc", kRarUnsafeEntry},     {"etc\\passwd", kRarSuccess},
        {"inner\\..\\fine.txt", kRarSuccess}, {"keep.txt", kRarSuccess},
    };
    EXPECT_EQ(results, expected);

    QStringList after = Tree();
    for (const QString& p : before) after.removeOne(p);
    // Only the safe entries arrived, all inside the destination; "etc\passwd" lands in a real folder.
    EXPECT_EQ(after, QStringList({QStringLiteral("dest/etc"), QStringLiteral("dest/etc/passwd"),
                                  QStringLiteral("dest/fine.txt"), QStringLiteral("dest/keep.txt")}));
    EXPECT_FALSE(QFileInfo(Native(QStringLiteral("dest/etc"))).isSymLink());
    // Another program may own a file named /tmp/evil, so its existence alone is no failure; it
    // counts when it holds the "3" of this entry.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil")) && Read(QStringLiteral("/tmp/evil")) == "3");
    // Two steps up from "dest" is the parent of the temporary folder, where "../../evil" would
    // have landed.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/../evil")));

    // An entry whose path runs through the old link is left out.
    const std::string through = Save(QStringLiteral("through.rar"), WriteRarArchive({
        {QStringLiteral("old\\hosts.evil"), QByteArrayLiteral("8"), false, 0}}));
    const auto second = ProcessAll(through, kRarExtract, end);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].second, kRarUnsafeEntry);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/hosts.evil")));
}

TEST_F(RarLibraryTest, LinksThatStayInsideAreMade)
{
    QByteArray arc = WriteRarArchive({
        {QStringLiteral("real.txt"), QByteArrayLiteral("real"), false, 0},
        {QStringLiteral("alias"), QByteArrayLiteral("real.txt"), false, 0},
    });
    PatchBlock(arc, Blocks(arc)[2], [](QByteArray& head) {
        // Turns the second entry into a link in the same way as in the hostile archive. Its data,
        // "real.txt", is a relative target that stays beside the link.
        head[15] = 3;
        Put32(head, 28, 0120777);
    });
    int end = 0;
    for (const auto& [name, result] : ProcessAll(Save(QStringLiteral("l.rar"), arc), kRarExtract, end))
        EXPECT_EQ(result, kRarSuccess) << name;
    // Qt returns the target as an absolute path, so the relative one in the archive is compared in
    // its resolved form.
    EXPECT_EQ(QFileInfo(Native(QStringLiteral("dest/alias"))).symLinkTarget(), Native(QStringLiteral("dest/real.txt")));
}

TEST_F(RarLibraryTest, ExtractionTouchesOnlyNamedFiles)
{
    QFile::copy(QStringLiteral("/dev/null"), Native(QStringLiteral("dest/x")));
    QDir(dir.path()).mkpath(QStringLiteral("dest/sub"));
    QFile other(Native(QStringLiteral("dest/sub/mine.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("mine");
    // Closed here so that its bytes are on disk before the library works in the same folder.
    other.close();
    QFile named(Native(QStringLiteral("dest/sub/named.txt")));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write("old");
    named.close();

    // The folder's own entry comes after a file in it, and the folder already exists. Handling
    // that entry must neither fail nor empty the folder, or "mine.txt" and the new "named.txt"
    // would be lost.
    const std::string arc = Save(QStringLiteral("a.rar"), WriteRarArchive({
        {QStringLiteral("sub\\named.txt"), QByteArrayLiteral("new"), false, 0},
        {QStringLiteral("sub"), {}, true, 0},
    }));
    int end = 0;
    for (const auto& [name, result] : ProcessAll(arc, kRarExtract, end)) EXPECT_EQ(result, kRarSuccess) << name;
    EXPECT_EQ(Read(QStringLiteral("dest/sub/named.txt")), "new");
    EXPECT_EQ(Read(QStringLiteral("dest/sub/mine.txt")), "mine");
}

TEST(RarSafeEntryPath, SpellsNamesSafely)
{
    // A component longer than 255 bytes is cut to that length, so 300 letters come back as 255.
    const std::string longName(300, 'n');
    // A path of nullopt means the name is refused. Going up is counted along the path: "a/../b"
    // returns to the top and gives "b", while "a/../../b" steps above it. A colon after one
    // leading letter is a drive and refused, but in "ab:c" it is just replaced. Trailing dots and
    // spaces are dropped, and "..." comes out as "_" and not as an empty name.
    const struct {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"a\\b/c.txt", "a/b/c.txt"},
        {"./a/./b", "a/b"},
        {"a/../b", "b"},
        {"a/../../b", std::nullopt},
        {"..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"c:\\evil", std::nullopt},
        {"C:evil", std::nullopt},
        {"", std::nullopt},
        {"a/./", "a"},
        {"what?.txt", "what_.txt"},
        {"ab:c<d>\"e|f*", "ab_c_d__e_f_"},
        {"tab\there", "tab_here"},
        {"trailing. ", "trailing"},
        {"...", "_"},
        {longName, std::string(255, 'n')},
        {"файл.txt", "файл.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeEntryPath(c.name), c.path) << c.name;
}

TEST(RarNextVolumeName, FollowsBothNamings)
{
    // With ".partN" the number grows, keeping its leading zero as in 09 to 10, gaining a digit as
    // in 99 to 100, and leaving folder and letter case alone. In the older naming ".rar" is
    // followed by ".r00", and after ".r99" the letter moves on to ".s00".
    const std::pair<std::string, std::string> cases[] = {
        {"d:\\x\\set.part1.rar", "d:\\x\\set.part2.rar"},
        {"set.part09.rar", "set.part10.rar"},
        {"set.PART99.RAR", "set.PART100.RAR"},
        {"set.rar", "set.r00"},
        {"set.r00", "set.r01"},
        {"set.r09", "set.r10"},
        {"set.r99", "set.s00"},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(NextVolumeName(from), to) << from;
}

TEST_F(RarLibraryTest, BadInputGivesItsResultCodes)
{
    int result = 0;
    EXPECT_EQ(Open(Win(QStringLiteral("missing.rar")), kRarOmList, result), nullptr);
    EXPECT_EQ(result, kRarEOpen);

    QByteArray noise(4096, '\0');
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator gen(17);
    for (char& c : noise) c = static_cast<char>(gen.bounded(256));
    EXPECT_EQ(Open(Save(QStringLiteral("noise.rar"), noise), kRarOmList, result), nullptr);
    // Without a marker the file is no archive at all; once a marker is found, as in the next
    // cases, the same noise counts as broken data.
    EXPECT_EQ(result, kRarBadArchive);

    // The marker followed by noise: the archive header is broken.
    EXPECT_EQ(Open(Save(QStringLiteral("marker.rar"), QByteArray("Rar!\x1A\x07\x00", 7) + noise), kRarOmList, result),
              nullptr);
    EXPECT_EQ(result, kRarBadData);
    // The length is given because the marker ends in a zero byte, which a plain string constructor
    // would drop. Nothing follows the marker here, so the archive header is cut off completely.
    EXPECT_EQ(Open(Save(QStringLiteral("short.rar"), QByteArray("Rar!\x1A\x07\x00", 7)), kRarOmList, result), nullptr);
    EXPECT_EQ(result, kRarBadData);

    // Headers that only a password opens, in both formats.
    for (const bool rar5 : {false, true}) {
        SCOPED_TRACE(rar5);
        // Both rounds save under the same name; the second simply replaces the first.
        const std::string sealed = Save(QStringLiteral("sealed.rar"), WriteRarEncryptedHeadersArchive(rar5));
        EXPECT_EQ(Open(sealed, kRarOmList, result), nullptr);
        // The failure comes from the open call itself, as no entry header can be read without the
        // password.
        EXPECT_EQ(result, kRarMissingPassword);
    }
}

TEST_F(RarLibraryTest, TruncatedArchivesEndWithBrokenData)
{
    const QByteArray whole = WriteRarArchive({
        {QStringLiteral("one.txt"), QByteArray(3000, 'a'), false, 0},
        {QStringLiteral("two.txt"), QByteArray(3000, 'b'), false, 0},
    });
    // The blocks are the archive header, "one.txt", "two.txt" and the end block, so index 2 is the
    // second file's header and its data starts right after it.
    const auto blocks = Blocks(whole);
    // Cut inside the second header, and inside the second file's data.
    for (const qsizetype cut : {blocks[2].pos + 10, blocks[2].pos + blocks[2].size + 100}) {
        SCOPED_TRACE(cut);
        const std::string arc = Save(QStringLiteral("cut%1.rar").arg(cut), whole.left(cut));
        int end = 0;
        const auto listed = ProcessAll(arc, kRarExtract, end);
        ASSERT_GE(listed.size(), 1u);
        // The first file lies wholly before both cuts and must come out intact.
        EXPECT_EQ(listed[0].second, kRarSuccess);
        // If the cut spares the second header, the entry is listed and fails when its data runs
        // out, and the next read must not succeed either. If the header itself is cut, there is no
        // second entry and the error comes from reading the header.
        if (listed.size() == 2) {
            EXPECT_EQ(listed[1].second, kRarBadData);
            EXPECT_NE(end, kRarSuccess);
        } else {
            EXPECT_EQ(end, kRarBadData);
        }
        EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("dest/two.txt"))));
    }
}

TEST_F(RarLibraryTest, DamagedDataIsBrokenDataAndLeavesNoFile)
{
    QByteArray arc = WriteRarArchive({{QStringLiteral("one.txt"), QByteArray(2000, 'a'), false, 0}});
    const auto blocks = Blocks(arc);
    // The byte lies 500 bytes into the file's data, outside the header. The header checksum still
    // fits, so the damage shows up when the data is compared with the file's own checksum.
    arc[blocks[1].pos + blocks[1].size + 500] = 'z';
    int end = 0;
    const auto listed = ProcessAll(Save(QStringLiteral("crc.rar"), arc), kRarExtract, end);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].second, kRarBadData);
    // Neither the file nor a partly written one under another name may remain.
    EXPECT_EQ(Tree().filter(QStringLiteral("dest/")), QStringList());
}

TEST_F(RarLibraryTest, EncryptedEntriesFail)
{
    QByteArray arc = WriteRarArchive({{QStringLiteral("secret.txt"), QByteArrayLiteral("xxxx"), false, 0},
                                      {QStringLiteral("plain.txt"), QByteArrayLiteral("open"), false, 0}});
    // Just the flag is set and the data stays plain, so this tests that the library goes by the
    // flag and does not write the bytes out as they are.
    PatchBlock(arc, Blocks(arc)[1], [](QByteArray& head) { Put16(head, 3, Get16(head, 3) | kRarPassword); });
    const std::string path = Save(QStringLiteral("enc.rar"), arc);
    int end = 0;
    const auto listed = ProcessAll(path, kRarExtract, end);
    ASSERT_GE(listed.size(), 1u);
    EXPECT_NE(headers[0].Flags & kRarPassword, 0u);
    EXPECT_EQ(listed[0].second, kRarBadData);
    EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("dest/secret.txt"))));
    // The entries after it are still extracted.
    EXPECT_EQ(end, kRarEndArchive);
    EXPECT_EQ(Read(QStringLiteral("dest/plain.txt")), "open");
}

// Two volumes of one stored file split in the middle.
std::pair<QByteArray, QByteArray> SplitVolumes(const QByteArray& data)
{
    const QByteArray whole = WriteRarArchive({{QStringLiteral("big.txt"), data, false, 0}});
    const auto blocks = Blocks(whole);
    // With an odd length the second volume gets the extra byte; 5000 bytes become 2500 and 2500.
    const qsizetype half = data.size() / 2;
    auto volume = [&](bool first) {
        // Everything before the file header, which is the marker and the archive header, is
        // repeated at the start of each volume.
        QByteArray v = whole.left(blocks[1].pos);
        PatchBlock(v, blocks[0], [&](QByteArray& head) { Put16(head, 3, 0x0001 | 0x0010 | (first ? 0x0100 : 0)); });
        QByteArray file = whole.mid(blocks[1].pos, blocks[1].size);
        const QByteArray part = first ? data.left(half) : data.mid(half);
        // The header has been cut out of the archive, so it is patched as a block that starts at
        // position 0.
        PatchBlock(file, {0, blocks[1].size, 0}, [&](QByteArray& head) {
            Put16(head, 3, Get16(head, 3) | (first ? kRarSplitAfter : kRarSplitBefore));
            // The packed size is that of this volume's part, while the unpacked size is left at
            // the length of the whole file, which is what the listing has to report.
            Put32(head, 7, static_cast<unsigned>(part.size()));
            // A part that continues in the next volume carries the checksum of its own bytes; the
            // last part carries that of the whole file.
            Put32(head, 16, first ? Crc(part) : Crc(data));
        });
        v += file + part;
        QByteArray end = whole.mid(blocks[2].pos, blocks[2].size);
        // Bit 1 of the end block's flags is set in the first volume alone and tells the reader
        // that another volume follows.
        PatchBlock(end, {0, blocks[2].size, 0}, [&](QByteArray& head) { Put16(head, 3, 0x4000 | (first ? 1 : 0)); });
        return v + end;
    };
    return {volume(true), volume(false)};
}

TEST_F(RarLibraryTest, VolumesFollowEachOtherThroughTheCallback)
{
    QByteArray data(5000, '\0');
    // The pattern repeats every 26 bytes, which does not divide the half of 2500, so halves that
    // were swapped or read twice would not compare equal.
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    const auto [one, two] = SplitVolumes(data);
    const std::string first = Save(QStringLiteral("set.part1.rar"), one);
    // The returned path is not needed: the library has to work out this name from that of the
    // first volume.
    Save(QStringLiteral("set.part2.rar"), two);

    std::vector<std::pair<std::string, int>> calls;
    auto proc = [&](const std::string& name, int mode) {
        calls.emplace_back(name, mode);
        // A nonzero answer lets reading go on; the test of an absent volume returns zero to stop
        // it.
        return 1;
    };
    int end = 0;
    const auto listed = ProcessAll(first, kRarExtract, end, proc);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].second, kRarSuccess);
    EXPECT_EQ(Read(QStringLiteral("dest/big.txt")), data);
    // The library found the second volume by itself, so the callback is merely notified, once and
    // with the full Windows path.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{Win(QStringLiteral("set.part2.rar")), kRarVolNotify}}));
    EXPECT_EQ(headers[0].UnpSize, 5000u);
}

TEST_F(RarLibraryTest, AMissingVolumeIsAskedForAndStops)
{
    // The second half is made but not saved, so the name that follows the first volume leads to no
    // file.
    const auto [one, two] = SplitVolumes(QByteArray(4000, 'q'));
    const std::string first = Save(QStringLiteral("set.part1.rar"), one);
    std::vector<std::pair<std::string, int>> calls;
    auto proc = [&](const std::string& name, int mode) {
        calls.emplace_back(name, mode);
        return 0;
    };
    int end = 0;
    const auto listed = ProcessAll(first, kRarExtract, end, proc);
    // Exactly one question is expected: after the refusal the library must not ask again.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{Win(QStringLiteral("set.part2.rar")), kRarVolAsk}}));
    for (const auto& [name, result] : listed) EXPECT_EQ(result, kRarBadData) << name;
    EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("dest/big.txt"))));
}

// RAR 5 archives, made by the demo's writer of that format (stored entries).
TEST_F(RarLibraryTest, Rar5EntriesAreListedWithTheirRecordsAndExtracted)
{
    const auto when = DosDateTime(2012, 6, 7, 8, 9, 10);
    const std::string arc = Save(QStringLiteral("five.rar"), WriteRar5Archive({
        {QStringLiteral("docs"), {}, true, when},
        {QStringLiteral("docs\\Руководство.txt"), QByteArray(1500, 'x'), false, when},
        {QStringLiteral("a\\b\\deep.txt"), QByteArrayLiteral("deep"), false, 0},
        {QStringLiteral("empty.bin"), {}, false, 0},
    }));
    int end = 0;
    // One extraction run serves for both the records and the files, since ProcessAll keeps the
    // headers whatever the operation is.
    const auto entries = ProcessAll(arc, kRarExtract, end);
    EXPECT_EQ(end, kRarEndArchive);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], std::make_pair(std::string("docs"), kRarSuccess));
    EXPECT_EQ(entries[1], std::make_pair("docs\\"_w + "Руководство.txt"_w, kRarSuccess));
    EXPECT_EQ(entries[2], std::make_pair(std::string("a\\b\\deep.txt"), kRarSuccess));
    EXPECT_EQ(entries[3], std::make_pair(std::string("empty.bin"), kRarSuccess));
    EXPECT_EQ(headers[0].Flags & kRarDirectoryMask, kRarDirectoryMask);
    EXPECT_EQ(headers[1].Flags & kRarDirectoryMask, 0u);
    EXPECT_EQ(headers[1].UnpSize, 1500u);
    EXPECT_EQ(headers[1].FileTime, when);
    EXPECT_EQ(headers[1].FileCRC, Crc(QByteArray(1500, 'x')));
    EXPECT_EQ(Read(QStringLiteral("dest/docs/Руководство.txt")), QByteArray(1500, 'x'));
    EXPECT_EQ(Read(QStringLiteral("dest/a/b/deep.txt")), "deep");
    // Reading the file would not tell an empty one from none at all, so its existence is checked
    // directly.
    EXPECT_TRUE(QFileInfo(Native(QStringLiteral("dest/empty.bin"))).isFile());
    EXPECT_EQ(Tree().filter(QStringLiteral("extracting")), QStringList());
}

TEST_F(RarLibraryTest, Rar5HostileEntriesWriteNothingOutsideTheDestination)
{
    // The second list holds links as name and target. "etc" points to an absolute path and must be
    // refused, while "alias" stays beside "real.txt" and must be made.
    const std::string path = Save(QStringLiteral("evil5.rar"), WriteRar5Archive(
        {
            {QStringLiteral("../../evil"), QByteArrayLiteral("1"), false, 0},
            {QStringLiteral("/tmp/evil5"), QByteArrayLiteral("3"), false, 0},
            {QStringLiteral("c:\\evil"), QByteArrayLiteral("4"), false, 0},
            {QStringLiteral("real.txt"), QByteArrayLiteral("real"), false, 0},
        },
        {{QStringLiteral("etc"), QStringLiteral("/etc")}, {QStringLiteral("alias"), QStringLiteral("real.txt")}}));
    const QStringList before = Tree();
    int end = 0;
    std::map<std::string, int> results;
    for (const auto& [name, result] : ProcessAll(path, kRarExtract, end)) results[name] = result;
    EXPECT_EQ(end, kRarEndArchive);
    const std::map<std::string, int> expected = {
        {"..\\..\\evil", kRarUnsafeEntry}, {"\\tmp\\evil5", kRarUnsafeEntry}, {"c:\\evil", kRarUnsafeEntry},
        {"real.txt", kRarSuccess},         {"etc", kRarUnsafeEntry},          {"alias", kRarSuccess},
    };
    EXPECT_EQ(results, expected);
    QStringList after = Tree();
    for (const QString& p : before) after.removeOne(p);
    EXPECT_EQ(after, QStringList({QStringLiteral("dest/alias"), QStringLiteral("dest/real.txt")}));
    EXPECT_EQ(QFileInfo(Native(QStringLiteral("dest/alias"))).symLinkTarget(), Native(QStringLiteral("dest/real.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil5")));
}

// What a folder holds, by path below it: "=" and the bytes of a file, "->" and the target of a
// link, "/" for a folder; links are not followed.
std::map<std::string, std::string> FolderState(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = e.path().lexically_relative(folder).string();
        // Links are tested first because is_directory and reading the file both follow them; in
        // another order a link to "real.txt" would be recorded as "=real" and could not be told
        // from a copy.
        if (e.is_symlink()) state[rel] = "->" + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) state[rel] = "/";
        else state[rel] = "=" + ReadNativeFile(e.path().string());
    }
    return state;
}

TEST_F(RarLibraryTest, Rar5LinksAreMadeInsideTheDestinationAndRefusedWhereTheyClimbOut)
{
    // Beside the destination, files that no link may read or write through.
    const std::string dest = Native(QStringLiteral("dest")).toStdString();
    const std::string outside = Native(QStringLiteral("outside")).toStdString();
    // Compared with the whole outside folder after each pass, so a file added there fails the test
    // just as a changed one does.
    const std::map<std::string, std::string> untouched = {{"secret.txt", "=secret"}, {"victim.txt", "=victim"}};
    const RRarEntry real{QStringLiteral("real.txt"), QByteArrayLiteral("real"), false, 0};
    auto link = [](const char* name, const std::string& target, bool hard) {
        return RRarLink{QString::fromUtf8(name), QString::fromStdString(target), hard};
    };
    // Each case gives the archive's contents, the links planted beforehand, the result for each
    // name and the full state of the destination afterwards. In the case with "old", the target
    // looks as if it were inside but passes through a planted link to the outside folder, so
    // looking at the spelling alone would not catch it.
    const struct {
        const char* what;
        std::vector<RRarEntry> entries;
        std::vector<RRarLink> links;
        std::map<std::string, std::string> planted; // links in the destination before, "@" for the outside folder
        std::map<std::string, int> results;
        // Written as FolderState returns it, again with "@" for the outside folder, whose path is
        // known only at run time.
        std::map<std::string, std::string> state;
    } cases[] = {
        {"a hard link is a copy of its target",
         {real},
         {link("copy.txt", "real.txt", true)},
         {},
         {{"real.txt", kRarSuccess}, {"copy.txt", kRarSuccess}},
         {{"real.txt", "=real"}, {"copy.txt", "=real"}}},
        {"a hard link in another folder names its target from the archive's top",
         {{QStringLiteral("docs\\a.txt"), QByteArrayLiteral("a"), false, 0}},
         {link("b\\c.txt", "docs/a.txt", true)},
         {},
         {{"docs\\a.txt", kRarSuccess}, {"b\\c.txt", kRarSuccess}},
         {{"docs", "/"}, {"docs/a.txt", "=a"}, {"b", "/"}, {"b/c.txt", "=a"}}},
        {"a hard link and a symbolic link to a name the code page lacks find it under its spelling",
         {{QStringLiteral("Ω.txt"), QByteArrayLiteral("omega"), false, 0}},
         {link("copy.txt", "Ω.txt", true), link("alias", "Ω.txt", false)},
         {},
         {{"_.txt", kRarSuccess}, {"copy.txt", kRarSuccess}, {"alias", kRarSuccess}},
         {{"_.txt", "=omega"}, {"copy.txt", "=omega"}, {"alias", "->_.txt"}}},
        {"links standing where links go are replaced, never written through",
         {real},
         {link("alias", "real.txt", false), link("copy.txt", "real.txt", true)},
         {{"alias", "@/victim.txt"}, {"copy.txt", "@/victim.txt"}},
         {{"real.txt", kRarSuccess}, {"alias", kRarSuccess}, {"copy.txt", kRarSuccess}},
         {{"real.txt", "=real"}, {"alias", "->real.txt"}, {"copy.txt", "=real"}}},
        {"a hard link whose target is missing is not made",
         {},
         {link("copy.txt", "gone.txt", true)},
         {},
         {{"copy.txt", kRarECreate}},
         {}},
        {"hard links whose targets climb out are refused",
         {},
         {link("up.txt", "../outside/secret.txt", true), link("abs.txt", outside + "/secret.txt", true),
          link("old.txt", "old/secret.txt", true)},
         {{"old", "@"}},
         {{"up.txt", kRarUnsafeEntry}, {"abs.txt", kRarUnsafeEntry}, {"old.txt", kRarUnsafeEntry}},
         {{"old", "->@"}}},
        {"symbolic links whose targets climb out are refused",
         {real},
         {link("up", "../outside/secret.txt", false), link("abs", outside, false)},
         {},
         {{"real.txt", kRarSuccess}, {"up", kRarUnsafeEntry}, {"abs", kRarUnsafeEntry}},
         {{"real.txt", "=real"}}},
    };
    // Replaces the first "@" and leaves text without one unchanged, so "->@" becomes an arrow and
    // the outside path. A case can therefore use "@" for nothing else.
    auto withOutside = [&](std::string text) {
        if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, outside);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removal deletes planted links themselves and does not follow them, so the outside folder
        // survives the cleaning.
        std::filesystem::remove_all(dest);
        std::filesystem::create_directory(dest);
        // Written anew for each case, so that one case which damages the files does not make the
        // later ones fail as well.
        WriteNativeFile(outside + "/secret.txt", "secret");
        WriteNativeFile(outside + "/victim.txt", "victim");
        for (const auto& [at, target] : c.planted) std::filesystem::create_symlink(withOutside(target), dest + "/" + at);
        std::map<std::string, std::string> state;
        for (const auto& [at, what] : c.state) state[at] = withOutside(what);
        const std::string arc = Save(QStringLiteral("links.rar"), WriteRar5Archive(c.entries, c.links));
        // The second time over what the first left, as a listing's link extracts its archive again.
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            int end = 0;
            std::map<std::string, int> results;
            for (const auto& [name, result] : ProcessAll(arc, kRarExtract, end)) results[name] = result;
            EXPECT_EQ(end, kRarEndArchive);
            // The second pass must give the same results although the files and links of the first
            // are still there: a link that already exists is replaced and not reported as an
            // error.
            EXPECT_EQ(results, c.results);
            EXPECT_EQ(FolderState(dest), state);
            EXPECT_EQ(FolderState(outside), untouched);
        }
    }
}

TEST_F(RarLibraryTest, Rar5DamagedOrCutDataIsBrokenDataAndLeavesNoFile)
{
    const QByteArray whole = WriteRar5Archive({
        {QStringLiteral("one.txt"), QByteArray(2000, 'a'), false, 0},
        {QStringLiteral("two.txt"), QByteArray(2000, 'b'), false, 0},
    });
    // Blocks understands RAR 4 headers alone, so the data is found by its content. A result of -1
    // would mean it is not stored as it stands, and the check below stops the test then.
    const qsizetype firstData = whole.indexOf(QByteArray(2000, 'a'));
    ASSERT_GT(firstData, 0);
    QByteArray damaged = whole;
    damaged[firstData + 500] = 'z';
    // The first case damages one byte of the first file and expects the second to come out well.
    // The second case keeps the first file whole and 1000 bytes after it, enough for the second
    // header but not for all of its 2000 bytes of data.
    const struct {
        QString name;
        QByteArray bytes;
        std::vector<int> results; // of the entries read
        bool secondWritten;
    } cases[] = {
        // libarchive does not check the checksum of stored RAR 5 entries either.
        {QStringLiteral("crc5.rar"), damaged, {kRarBadData, kRarSuccess}, true},
        {QStringLiteral("cut5.rar"), whole.left(firstData + 2000 + 1000), {kRarSuccess, kRarBadData}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        int end = 0;
        const auto listed = ProcessAll(Save(c.name, c.bytes), kRarExtract, end);
        std::vector<int> results;
        for (const auto& entry : listed) results.push_back(entry.second);
        EXPECT_EQ(results, c.results);
        EXPECT_NE(end, kRarSuccess);
        // "one.txt" must be absent only in the case where its own result is a failure.
        EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("dest/one.txt"))) && c.results[0] != kRarSuccess);
        EXPECT_EQ(QFileInfo::exists(Native(QStringLiteral("dest/two.txt"))), c.secondWritten);
        // The first case leaves "two.txt" behind, which would spoil the check that the cut archive
        // writes none.
        QDir(Native(QStringLiteral("dest"))).removeRecursively();
        QDir(dir.path()).mkpath(QStringLiteral("dest"));
    }
}

TEST_F(RarLibraryTest, VolumeSetsOfBothFormatsAreReadThroughTheCallback)
{
    QByteArray data(9000, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 23);
    const RRarEntry entry{QStringLiteral("big.bin"), data, false, DosDateTime(2011, 2, 3, 4, 5, 6)};
    const struct {
        QString set;
        std::vector<QByteArray> volumes;
    } cases[] = {
        {QStringLiteral("four"), WriteRarVolumes(entry, 3)},
        {QStringLiteral("five"), WriteRar5Volumes(entry, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        std::vector<std::string> names;
        // Volume numbers in the names start at 1, so names[0] is ".part1.rar", the one that is
        // opened.
        for (std::size_t i = 0; i < c.volumes.size(); ++i)
            names.push_back(Save(c.set + QStringLiteral(".part%1.rar").arg(i + 1), c.volumes[i]));
        std::vector<std::pair<std::string, int>> calls;
        auto proc = [&](const std::string& name, int mode) {
            calls.emplace_back(name, mode);
            return 1;
        };
        int end = 0;
        const auto listed = ProcessAll(names[0], kRarExtract, end, proc);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].second, kRarSuccess);
        EXPECT_EQ(end, kRarEndArchive);
        EXPECT_EQ(Read(QStringLiteral("dest/big.bin")), data);
        // The list of headers grows over both formats and both runs, so the record of the latest
        // run is at the back, not at index 0.
        EXPECT_EQ(headers.back().UnpSize, 9000u);
        // The record must give the checksum of all 9000 bytes, not that of the part in one volume.
        EXPECT_EQ(headers.back().FileCRC, Crc(data));
        // The volume that was opened is not reported; the two after it are, once each and in
        // order.
        EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{names[1], kRarVolNotify}, {names[2], kRarVolNotify}}));

        // Without its last volume: asked for, refused, and nothing is written.
        QFile::remove(Native(QStringLiteral("dest/big.bin")));
        QFile::remove(Native(c.set + QStringLiteral(".part3.rar")));
        // The callback collects into the same list, so the calls of the complete run are dropped
        // before the second one.
        calls.clear();
        auto refuse = [&](const std::string& name, int mode) {
            calls.emplace_back(name, mode);
            // Notices are answered with 1 so that the second volume is read; zero is returned just
            // for the question about the third.
            return mode == kRarVolAsk ? 0 : 1;
        };
        const auto cut = ProcessAll(names[0], kRarExtract, end, refuse);
        EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{names[1], kRarVolNotify}, {names[2], kRarVolAsk}}));
        for (const auto& [name, result] : cut) EXPECT_NE(result, kRarSuccess) << name;
        EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("dest/big.bin"))));
    }
}

// A RAR 5 number: seven bits a byte, low bits first.
QByteArray Vint(quint64 v)
{
    QByteArray out;
    // The loop runs at least once, so zero still gives one byte. The high bit marks that more
    // bytes follow: 300 gives the low seven bits 0x2C with the mark, 0xAC, and then the remaining
    // 2 as 0x02.
    do {
        char b = static_cast<char>(v & 0x7F);
        v >>= 7;
        if (v) b = static_cast<char>(b | 0x80);
        out.append(b);
    } while (v);
    return out;
}

// A RAR 5 block: checksum, size, then the header from its type on, and the data.
QByteArray Block5(const QByteArray& body, const QByteArray& data = {})
{
    // The size counts the body alone, without itself, the checksum before it or the data after it.
    const QByteArray header = Vint(static_cast<quint64>(body.size())) + body;
    QByteArray block(4, '\0');
    // The checksum covers the size field and the body, and all 32 bits are stored, unlike in RAR
    // 4. The data stays outside it and is checked through the file's own checksum.
    Put32(block, 0, Crc(header));
    return block + header + data;
}

TEST_F(RarLibraryTest, Rar5EncryptedEntriesFailAndTheOthersAreExtracted)
{
    // A stored file header with the encryption record in its extra area, as the archiver writes
    // one for a password: version, flags, key strength, salt, initial vector.
    auto fileBlock = [](const QByteArray& name, const QByteArray& data, bool encrypted) {
        QByteArray record = Vint(0x01) + Vint(0) + Vint(0) + QByteArray(1, 15) + QByteArray(16, 'S') + QByteArray(16, 'I');
        // The record is preceded by its own length: 4 single-byte fields and two runs of 16 make
        // 36 bytes, so the extra area is 37 bytes long.
        const QByteArray extra = encrypted ? Vint(static_cast<quint64>(record.size())) + record : QByteArray();
        QByteArray body = Vint(2) + Vint((encrypted ? 1 : 0) | 2);
        // The size of the extra area is present just when the lowest header flag is set. Both
        // depend on the same condition, since a mismatch would shift every field after it.
        if (encrypted) body += Vint(static_cast<quint64>(extra.size()));
        QByteArray crc(4, '\0');
        Put32(crc, 0, Crc(data));
        // The data size stands here twice, as packed and as unpacked size, because stored data has
        // the same length in both forms. The extra area must come last in the header, directly
        // after the name.
        body += Vint(static_cast<quint64>(data.size())) + Vint(0x0004) + Vint(static_cast<quint64>(data.size())) + Vint(0x20) +
                crc + Vint(0) + Vint(0) + Vint(static_cast<quint64>(name.size())) + name + extra;
        return Block5(body, data);
    };
    // The RAR 5 marker is eight bytes and ends in a zero, hence the explicit length. The archive
    // header, the two files and the end block follow it.
    const QByteArray arc = QByteArray("Rar!\x1A\x07\x01\x00", 8) + Block5(Vint(1) + Vint(0) + Vint(0)) +
                           fileBlock("secret.txt", QByteArray(16, 'x'), true) + fileBlock("plain.txt", "open", false) +
                           Block5(Vint(5) + Vint(0) + Vint(0));
    int end = 0;
    const auto listed = ProcessAll(Save(QStringLiteral("enc5.rar"), arc), kRarExtract, end);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_NE(headers[0].Flags & kRarPassword, 0u);
    // The failed entry must not end the reading: "plain.txt" after it is still listed and written,
    // and the archive reaches its proper end.
    EXPECT_EQ(listed[0].second, kRarBadData);
    EXPECT_FALSE(QFileInfo::exists(Native(QStringLiteral("dest/secret.txt"))));
    EXPECT_EQ(end, kRarEndArchive);
    EXPECT_EQ(Read(QStringLiteral("dest/plain.txt")), "open");
}

} // namespace
