/*
 * Lists and unpacks RAR 4 and RAR 5 archives with libarchive, behind a handle used in this order:
 * open, set the volume callback, read header and process by turns, close. Opening looks only at
 * the first bytes; the first header or process call gathers the volumes and starts libarchive. The
 * block headers are also walked by hand, and these raw records are matched to libarchive's entries
 * by order to supply further fields and checksums. An entry's name passes through Windows-1251 and
 * SafeEntryPath before it becomes a path, and files and links are put in place by renaming
 * temporaries.
 */
#include "archive/rar_library.h"

#include "data/paths.h"
#include "data/text.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <vector>

namespace {

// The two markers share six bytes and differ in the seventh, so neither format is taken for the
// other. The zero at the end belongs to the marker, which is why they are compared with memcmp
// over 7 and 8 bytes.
constexpr char kRar4Marker[] = "Rar!\x1A\x07\x00";
constexpr char kRar5Marker[] = "Rar!\x1A\x07\x01\x00";
constexpr std::uint8_t kMainHead = 0x73;
constexpr std::uint8_t kFileHead = 0x74;
constexpr std::uint8_t kEndHead = 0x7B;
constexpr unsigned kMainVolume = 0x0001;
constexpr unsigned kMainPassword = 0x0080; // the headers after the archive header are encrypted
constexpr unsigned kEndNextVolume = 0x0001;
constexpr unsigned kLongBlock = 0x8000;
constexpr unsigned kLargeFile = 0x0100;
constexpr unsigned kHostWin32 = 2;
constexpr unsigned kHostUnix = 3;
// Counted in bytes, not characters, as Linux file systems limit one name.
constexpr std::size_t kNameMax = 255;

// Put together byte by byte, so neither the machine's byte order nor the alignment of the pointer
// matters: the bytes 34 12 (hex) give 0x1234.
unsigned Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned Le32(const unsigned char* p) { return Le16(p) | (static_cast<unsigned>(Le16(p + 2)) << 16); }

// What a RAR 4 file header holds that libarchive does not pass on.
struct RRawFile {
    // False in a default record, which is also what an entry without a matching header gets; the
    // checksum and the password flag are used only when this is true.
    bool known = false;
    // In RAR 4 bits for both formats; WalkRar5 translates its own flags into them.
    unsigned flags = 0;
    std::uint64_t unpSize = 0;
    // For a file split over volumes, GatherVolumes adds up the sizes of its parts here.
    std::uint64_t packSize = 0;
    unsigned hostOs = 0;
    unsigned crc = 0;
    unsigned time = 0;
    unsigned version = 0;
    unsigned method = 0;
    unsigned attributes = 0;
    bool crcKnown = true; // RAR 5 may leave the checksum out
};

struct RRawVolume {
    bool readable = false;
    // In RAR 4 bits; the RAR 5 walk sets only the volume bit.
    unsigned mainFlags = 0;
    bool nextVolume = false; // the end block says another volume follows
    std::vector<RRawFile> files;
};

// Walks the blocks of a RAR 4 volume without unpacking anything.
RRawVolume WalkRar4(const std::string& nativePath)
{
    RRawVolume volume;
    std::ifstream in(nativePath, std::ios::binary);
    char marker[7];
    if (!in.read(marker, 7) || std::memcmp(marker, kRar4Marker, 7) != 0) return volume;
    volume.readable = true;
    std::uint64_t pos = 7;
    // Each RAR 4 block opens with 7 bytes: checksum (2), type (1), flags (2) and size (2). Forty
    // bytes also reach the fixed fields of a file header and the high halves of its sizes, which
    // end at byte 39.
    unsigned char head[40];
    for (;;) {
        // A short read near the end of the file leaves the stream failed, and seeking would then
        // do nothing, so the state is cleared on each round.
        in.clear();
        in.seekg(static_cast<std::streamoff>(pos));
        in.read(reinterpret_cast<char*>(head), sizeof head);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got < 7) break;
        const unsigned type = head[2];
        const unsigned flags = Le16(head + 3);
        const unsigned size = Le16(head + 5);
        // A header cannot be shorter than its own 7 fixed bytes; a size of 0 without data would
        // also keep the walk at the same place for ever.
        if (size < 7) break;
        std::uint64_t addSize = 0;
        if (((flags & kLongBlock) || type == kFileHead) && got >= 11) addSize = Le32(head + 7);
        if (type == kMainHead) volume.mainFlags = flags;
        if (type == kEndHead) {
            volume.nextVolume = (flags & kEndNextVolume) != 0;
            break;
        }
        if (type == kFileHead && got >= 32) {
            RRawFile file;
            file.known = true;
            file.flags = flags;
            file.unpSize = Le32(head + 11);
            // A large file keeps the high 32 bits of its sizes in separate fields: a low half of 0
            // with a high half of 1 means 4294967296 bytes. The test on got keeps bytes left from
            // an earlier block out of the value.
            if ((flags & kLargeFile) && got >= 40) file.unpSize |= std::uint64_t(Le32(head + 36)) << 32;
            file.packSize = addSize;
            if ((flags & kLargeFile) && got >= 36) file.packSize |= std::uint64_t(Le32(head + 32)) << 32;
            file.hostOs = head[15];
            file.crc = Le32(head + 16);
            file.time = Le32(head + 20);
            file.version = head[24];
            file.method = head[25];
            file.attributes = Le32(head + 28);
            volume.files.push_back(file);
        }
        pos += size + addSize;
    }
    return volume;
}

// Reads a RAR 5 number: seven bits a byte, low bits first, the top bit saying that more follow.
bool ReadVint(const std::string& buf, std::size_t& at, std::uint64_t& value)
{
    // The bytes 85 01 (hex) give 5 + (1 << 7) = 133. Fails when the buffer ends inside the number
    // or when ten bytes all ask for more; the position has moved on even then, so callers give up
    // on the block.
    value = 0;
    for (int shift = 0; shift < 64 && at < buf.size(); shift += 7) {
        const auto b = static_cast<unsigned char>(buf[at++]);
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// Whether the first block after the RAR 5 signature is the archive encryption header, which
// seals every header after it.
bool Rar5HeadersEncrypted(const std::string& start)
{
    constexpr std::uint64_t kHeadCrypt = 4;
    // Skips the 8 bytes of the signature and the 4 of the header's checksum. ReadVint then leaves
    // the position at the type, from which the size counts.
    std::size_t at = 12;
    std::uint64_t size = 0, type = 0;
    if (start.size() < at || !ReadVint(start, at, size) || size == 0 || size > start.size() - at) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(start.data());
    // The checksum covers the size field as well as the header, hence the start at byte 12. A
    // header that fails it is reported as not encrypted, and so is one that reaches past the bytes
    // read.
    if (crc32(0L, p + 12, static_cast<uInt>(at + size - 12)) != Le32(p + 8)) return false;
    return ReadVint(start, at, type) && type == kHeadCrypt;
}

// Walks the blocks of a RAR 5 volume without unpacking anything, giving what libarchive does not
// check or pass on in the form of the RAR 4 records.
RRawVolume WalkRar5(const std::string& nativePath)
{
    constexpr std::uint64_t kHeadMain = 1, kHeadFile = 2, kHeadEnd = 5;
    constexpr std::uint64_t kHasExtra = 0x0001, kHasData = 0x0002, kSplitBefore = 0x0008, kSplitAfter = 0x0010;
    constexpr std::uint64_t kFileHasTime = 0x0002, kFileHasCrc = 0x0004;
    constexpr std::uint64_t kExtraCrypt = 0x01;
    constexpr std::size_t kHeaderMax = 2 * 1024 * 1024;
    RRawVolume volume;
    std::ifstream in(nativePath, std::ios::binary);
    char marker[8];
    if (!in.read(marker, 8) || std::memcmp(marker, kRar5Marker, 8) != 0) return volume;
    volume.readable = true;
    std::uint64_t pos = 8;
    for (;;) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(pos));
        // Seven bytes are the checksum (4) and at most three bytes of size. Three bytes of seven
        // bits reach 2097151, just under kHeaderMax, so a longer size number ends the walk.
        std::string lead(7, '\0');
        in.read(lead.data(), 7);
        lead.resize(static_cast<std::size_t>(in.gcount()));
        std::size_t at = 4;
        std::uint64_t size = 0;
        if (lead.size() < 5 || !ReadVint(lead, at, size) || size == 0 || size > kHeaderMax) break;
        std::string head(static_cast<std::size_t>(size), '\0');
        // The short read of the lead near the end of the file may have set the fail state, which
        // would stop this seek.
        in.clear();
        in.seekg(static_cast<std::streamoff>(pos + at));
        if (!in.read(head.data(), static_cast<std::streamsize>(size))) break;
        std::size_t h = 0;
        std::uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
        if (!ReadVint(head, h, type) || !ReadVint(head, h, flags)) break;
        // These fields stand in the header only when their flag is set, and in this order; reading
        // one too many would shift all that follow.
        if ((flags & kHasExtra) && !ReadVint(head, h, extraSize)) break;
        if ((flags & kHasData) && !ReadVint(head, h, dataSize)) break;
        if (type == kHeadMain) {
            std::uint64_t archiveFlags = 0;
            // The archive's volume flag is passed on as the RAR 4 bit, so that GatherVolumes needs
            // one test for both formats.
            if (ReadVint(head, h, archiveFlags) && (archiveFlags & 0x0001)) volume.mainFlags |= kMainVolume;
        } else if (type == kHeadEnd) {
            std::uint64_t endFlags = 0;
            volume.nextVolume = ReadVint(head, h, endFlags) && (endFlags & 0x0001);
            break;
        } else if (type == kHeadFile) {
            RRawFile file;
            std::uint64_t fileFlags = 0, unpSize = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
            if (!ReadVint(head, h, fileFlags) || !ReadVint(head, h, unpSize) || !ReadVint(head, h, attributes)) break;
            // The position may pass the end of a damaged header here; the checks that follow, in
            // this function and in ReadVint, then stop the walk.
            if (fileFlags & kFileHasTime) h += 4;
            if (fileFlags & kFileHasCrc) {
                if (h + 4 > head.size()) break;
                file.crc = Le32(reinterpret_cast<const unsigned char*>(head.data()) + h);
                h += 4;
            }
            if (!ReadVint(head, h, compression) || !ReadVint(head, h, host) || !ReadVint(head, h, nameLength)) break;
            file.known = true;
            file.crcKnown = (fileFlags & kFileHasCrc) != 0;
            file.unpSize = unpSize;
            file.packSize = dataSize;
            file.hostOs = host == 0 ? kHostWin32 : kHostUnix;
            file.attributes = static_cast<unsigned>(attributes);
            file.version = 50;
            // The method sits in three bits from bit 7 on and is given as RAR 4 writes it, from
            // 0x30 for stored: a compression value of 0x180 gives 3, so 0x33.
            file.method = 0x30 + static_cast<unsigned>((compression >> 7) & 7);
            if (flags & kSplitBefore) file.flags |= kRarSplitBefore;
            if (flags & kSplitAfter) file.flags |= kRarSplitAfter;
            // The extra area holds records of a size and a type each; one of them marks encryption.
            std::size_t e = head.size() >= extraSize ? head.size() - static_cast<std::size_t>(extraSize) : head.size();
            // The area lies at the end of the header, so it is found from there without reading
            // the name. A size larger than the header leaves nothing to look through.
            while (e < head.size()) {
                std::uint64_t recordSize = 0, recordType = 0;
                std::size_t r = e;
                if (!ReadVint(head, r, recordSize) || recordSize == 0) break;
                // The record's size counts from its type on. Capping it at the header's length
                // keeps the sum from overflowing, and a capped record ends the loop; a size of at
                // least 1 makes every round move on.
                const std::size_t next = r + static_cast<std::size_t>(std::min<std::uint64_t>(recordSize, head.size()));
                if (!ReadVint(head, r, recordType)) break;
                if (recordType == kExtraCrypt) file.flags |= kRarPassword;
                e = next;
            }
            volume.files.push_back(file);
        }
        // The position at covers the checksum and the size field: with 5 bytes of those, a header
        // of 20 and data of 1000, the next block starts 1025 bytes further.
        pos += at + size + dataSize;
    }
    return volume;
}

// UTF-8 to Windows-1251; a character the code page lacks becomes "_".
std::string ToCp1251Lossy(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const int c = cp1251::FromUnicode(cp1251::NextUtf8(utf8, i));
        out.push_back(c < 0 ? '_' : static_cast<char>(c));
    }
    return out;
}

// A name inside the archive as the listing spells it, back in UTF-8 for the file system: what
// Windows-1251 cannot hold is "_" here as well, so that a link of the listing finds the file.
std::string ListedSpelling(std::string_view utf8) { return Cp1251ToUtf8(ToCp1251Lossy(utf8)); }

unsigned ToDosTime(std::time_t t)
{
    // Date and time are packed into 16 bits each, with years from 1980 and seconds halved. Local
    // 2024-03-15 12:30:20 gives the date 22639 and the time 25546. Years outside 1980 to 2107 do
    // not fit and give 0.
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80 || tm.tm_year > 80 + 127) return 0;
    const unsigned date = ((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday;
    const unsigned time = (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2);
    return (date << 16) | time;
}

void CopyName(char (&field)[260], std::string_view text)
{
    // Longer text is cut to 259 bytes, so that the closing zero always fits.
    const std::size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::vector<std::string> SplitPieces(std::string_view name)
{
    // Returns at least one piece, even for an empty name, so callers may use front(). Doubled
    // separators leave empty pieces: "a//b" gives "a", "" and "b".
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    pieces.push_back(piece);
    return pieces;
}

bool HasDrive(std::string_view piece) { return piece.size() >= 2 && piece[1] == ':'; }

// One piece of a name spelled so that both this file system and the system's Windows paths hold it.
std::string SafePiece(std::string_view piece)
{
    std::string out;
    for (std::size_t i = 0; i < piece.size();) {
        const std::size_t start = i;
        const char32_t u = cp1251::NextUtf8(piece, i);
        // Zero is left out because strchr would find it as the end of its list; the test for
        // control characters below catches it instead.
        const bool reserved = u < 0x80 && u != 0 && std::strchr("<>:\"|?*", static_cast<int>(u)) != nullptr;
        if (u == 0xFFFFFFFF || u < 0x20 || u == 0x7F || reserved)
            out.push_back('_');
        else
            out.append(piece.substr(start, i - start));
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    // A piece made of dots and blanks alone would end up empty and vanish from the path.
    if (out.empty()) out = "_";
    if (out.size() > kNameMax) {
        // Steps back from the limit to the start of a character, so that no UTF-8 sequence is
        // split: 128 Cyrillic letters take 256 bytes and are cut to 127 letters, 254 bytes.
        std::size_t cut = kNameMax;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

bool Exists(const std::string& path)
{
    // A link counts as existing even when its target is missing, since lstat looks at the link
    // itself.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

// One open archive, made by RAROpenArchive and freed by RARCloseArchive. It has three stages: not
// started, while volumes and reader are empty; started; and failed, which is kept so that later
// calls do not touch the reader again. The element of rawFiles at a position belongs to the entry
// that libarchive returns at that position.
struct TRarArchive {
    std::string arcNameWin;
    std::string arcNative;
    int mode = kRarOmList;
    bool rar4 = false;
    TRarVolumeProc volumeProc;
    archive* reader = nullptr;
    bool started = false;
    bool failed = false;
    std::vector<std::string> volumes;
    std::vector<RRawFile> rawFiles;
    archive_entry* entry = nullptr; // the entry whose header was read and not yet processed
    std::size_t index = 0;          // of the next entry to read
    RRawFile current;
};

namespace {

RRawVolume WalkVolume(const TRarArchive& a, const std::string& nativePath)
{
    return a.rar4 ? WalkRar4(nativePath) : WalkRar5(nativePath);
}

void GatherVolumes(TRarArchive& a)
{
    a.volumes = {a.arcNative};
    RRawVolume volume = WalkVolume(a, a.arcNative);
    a.rawFiles = volume.files;
    // Only the archive's own header decides this; without its volume flag no other file is looked
    // for.
    if (!(volume.mainFlags & kMainVolume)) return;
    std::string winName = a.arcNameWin;
    while (volume.nextVolume) {
        winName = NextVolumeName(winName);
        const std::optional<std::string> native = WinToNative(winName);
        bool present = native && Exists(*native);
        if (!present) {
            // The callback may supply the missing volume, for example by asking for a disk, so the
            // file is looked for once more after it agrees. Giving up leaves the volumes found so
            // far to be read.
            if (!a.volumeProc || a.volumeProc(winName, kRarVolAsk) == 0) return;
            present = native && Exists(*native);
            if (!present) return;
        }
        if (a.volumeProc && a.volumeProc(winName, kRarVolNotify) == 0) return;
        a.volumes.push_back(*native);
        volume = WalkVolume(a, *native);
        for (const RRawFile& file : volume.files) {
            // A continued part is joined to the record before it, since libarchive returns a split
            // file as one entry and the order must keep matching. Parts of 700 and 300 bytes give
            // 1000, and the last part's checksum is kept because it is the one of the whole file.
            if ((file.flags & kRarSplitBefore) && !a.rawFiles.empty()) {
                a.rawFiles.back().packSize += file.packSize;
                a.rawFiles.back().crc = file.crc;
            } else {
                a.rawFiles.push_back(file);
            }
        }
    }
}

bool Start(TRarArchive& a)
{
    // Runs once, at the first header or process call and not at opening, so that a volume callback
    // set in between is in place when the volumes are gathered. Later calls get the first result,
    // or the failure NextEntry noted since.
    if (a.started) return !a.failed;
    a.started = true;
    GatherVolumes(a);
    a.reader = archive_read_new();
    archive_read_support_format_rar(a.reader);
    archive_read_support_format_rar5(a.reader);
    // Names without their Unicode form are in the OEM code page of the archiver.
    archive_read_set_options(a.reader, "rar:hdrcharset=CP866");
    std::vector<const char*> names;
    // These pointers lead into the strings of a.volumes, which must not change before the open
    // call returns; the list ends with a null pointer.
    for (const std::string& v : a.volumes) names.push_back(v.c_str());
    names.push_back(nullptr);
    if (archive_read_open_filenames(a.reader, names.data(), 64 * 1024) != ARCHIVE_OK) a.failed = true;
    return !a.failed;
}

int NextEntry(TRarArchive& a)
{
    if (!Start(a)) return kRarBadData;
    const int r = archive_read_next_header(a.reader, &a.entry);
    if (r == ARCHIVE_EOF) {
        a.entry = nullptr;
        return kRarEndArchive;
    }
    // A warning still comes with a usable entry; anything worse marks the archive failed, and
    // every later call is refused by Start.
    if (r < ARCHIVE_WARN) {
        a.entry = nullptr;
        a.failed = true;
        return kRarBadData;
    }
    // Beyond the end of the raw records the entry gets an empty one and goes by what libarchive
    // says alone.
    a.current = a.index < a.rawFiles.size() ? a.rawFiles[a.index] : RRawFile{};
    ++a.index;
    // The raw headers are matched to the entries by their order; a size that disagrees means they
    // went out of step, and nothing is taken from them.
    const auto size = archive_entry_size_is_set(a.entry) ? archive_entry_size(a.entry) : 0;
    if (a.current.known && archive_entry_filetype(a.entry) == AE_IFREG
        && a.current.unpSize != static_cast<std::uint64_t>(size))
        a.current = RRawFile{};
    return kRarSuccess;
}

std::string EntryName(archive_entry* entry)
{
    // The UTF-8 form comes first and the bytes as stored serve when there is none. No name at all
    // gives an empty string, which SafeEntryPath refuses at extraction.
    const char* name = archive_entry_pathname_utf8(entry);
    if (!name) name = archive_entry_pathname(entry);
    std::string s = name ? name : "";
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

int SkipData(TRarArchive& a)
{
    return archive_read_data_skip(a.reader) == ARCHIVE_OK ? kRarSuccess : kRarBadData;
}

// Creates the folders of a relative path below the destination, never through a link.
int MakeFolders(const std::string& dest, const std::vector<std::string>& pieces, std::size_t count)
{
    // Callers pass the number of pieces less one to leave out the file itself: the pieces a, b,
    // c.txt with a count of 2 make a and a/b. Folders that already stand are kept, but the
    // destination itself is not made here.
    std::string path = dest;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/' + pieces[i];
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return kRarUnsafeEntry;
            if (!S_ISDIR(st.st_mode)) return kRarECreate;
        } else if (mkdir(path.c_str(), 0755) != 0) {
            return kRarECreate;
        }
    }
    return kRarSuccess;
}

// A link is made only when it points down from its own folder: relative, no drive, no "..".
bool SafeLinkTarget(std::string_view target)
{
    if (target.empty() || target.front() == '/' || target.front() == '\\') return false;
    // Any ".." is refused, even in "a/../b" where it would stay inside: if "a" is itself a link,
    // the file system goes up from where that link leads.
    const std::vector<std::string> pieces = SplitPieces(target);
    if (HasDrive(pieces.front())) return false;
    for (const std::string& p : pieces)
        if (p == "..") return false;
    return true;
}

// Writes all of a source into the open file; false when writing fails.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        // A write may take only part of the data, so the loop goes on from what was done. An
        // interrupted call is repeated, while 0 counts as failure, or the loop might never end.
        const ssize_t w = write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// Fills a file under a temporary name beside its place and renames it there, so that what stood
// there before (a file of an earlier extraction, a link) is replaced, never written through.
int PlaceFile(const std::string& path, std::time_t mtime, const std::function<int(int fd)>& fill, bool& filled)
{
    // Tells the caller whether fill ran, and so whether the source has been read from; WriteFile
    // needs this to skip data left unread.
    filled = false;
    const std::size_t slash = path.rfind('/');
    // The temporary stands in the same folder because rename works only within one file system. A
    // path without a slash gives an empty folder part, so the current folder is used.
    std::string temp = path.substr(0, slash + 1) + ".extracting-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return kRarECreate;
    filled = true;
    int result = fill(fd);
    if (result == kRarSuccess) {
        // mkstemp makes the file readable by its owner only, so the usual mode is set here. The
        // time comes after the data, since each write would change it again.
        fchmod(fd, 0644);
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        futimens(fd, times);
    }
    // Closing can report a write error that came late, so it counts as well, but it does not hide
    // an earlier error.
    if (close(fd) != 0 && result == kRarSuccess) result = kRarEClose;
    if (result == kRarSuccess && rename(temp.c_str(), path.c_str()) != 0) result = kRarECreate;
    if (result != kRarSuccess) unlink(temp.c_str());
    return result;
}

int WriteFile(TRarArchive& a, const std::string& path)
{
    auto fill = [&a](int fd) {
        // The checksum is built up over the unpacked bytes as they pass, so the file is read once.
        // A mismatch found at the end makes PlaceFile drop the temporary, and the old file stays.
        uLong crc = crc32(0L, Z_NULL, 0);
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.reader, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) return kRarBadData;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
            if (!WriteAll(fd, buffer, static_cast<std::size_t>(n))) return kRarEWrite;
        }
        // libarchive does not check the checksum of stored entries.
        if (a.current.known && a.current.crcKnown && a.current.crc != static_cast<unsigned>(crc)) return kRarBadData;
        return kRarSuccess;
    };
    bool filled = false;
    const int result = PlaceFile(path, archive_entry_mtime(a.entry), fill, filled);
    // When no temporary could be made, the entry's data is still unread, so it is skipped to bring
    // the reader to the next entry.
    if (!filled) SkipData(a);
    return result;
}

// Makes a link under a temporary name beside its place and renames it there: a link or a file of
// an earlier extraction is replaced itself, never what it points to; a folder stays.
int PlaceLink(const std::string& target, const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    // Another process may take the name between unlink and symlink. symlink never overwrites and
    // reports EEXIST then, so a new name is tried, 16 times at most.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // A free name, taken by a file and given back for the link.
        std::string temp = folder + ".extracting-XXXXXX";
        const int fd = mkstemp(temp.data());
        if (fd < 0) return kRarECreate;
        close(fd);
        unlink(temp.c_str());
        if (symlink(target.c_str(), temp.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return kRarECreate;
        }
        if (rename(temp.c_str(), path.c_str()) == 0) return kRarSuccess;
        unlink(temp.c_str());
        return kRarECreate;
    }
    return kRarECreate;
}

// Opens a file below the destination for reading, never through a link: kRarUnsafeEntry when a
// piece of its path is a link, kRarECreate when it is missing or no plain file.
int OpenBelow(const std::string& dest, const std::vector<std::string>& pieces, int& file)
{
    // The path is opened one piece at a time, each relative to the folder already held open, so
    // exchanging a folder for a link meanwhile cannot redirect the steps already taken. Only one
    // descriptor is held between steps.
    int at = open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return kRarECreate;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        // Not blocking: a pipe standing there must not hold the extraction.
        const int next = openat(at, pieces[i].c_str(),
                                (last ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st;
            // The failed open alone does not tell a link from a missing piece, so the piece is
            // looked at again, before its folder is closed.
            const bool link = fstatat(at, pieces[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            close(at);
            return link ? kRarUnsafeEntry : kRarECreate;
        }
        close(at);
        at = next;
    }
    struct stat st;
    // Asked of the open descriptor and not of the path, so the answer is about the very file that
    // will be read.
    if (fstat(at, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(at);
        return kRarECreate;
    }
    // Set only on success; from then on the caller has to close it.
    file = at;
    return kRarSuccess;
}

// A hard link of the archive is made as a copy of the entry it names, which stands before it.
int CopyTarget(const std::string& dest, const std::string& target, const std::vector<std::string>& pieces,
               const std::string& path)
{
    // Named from the archive's top, spelled as that entry was written.
    const std::optional<std::string> from = SafeEntryPath(ListedSpelling(target));
    if (!from) return kRarUnsafeEntry;
    int source = -1;
    // The source is opened before anything is written. If the link's own path is that same file,
    // the rename replaces only the name, and the open descriptor still reads the old content.
    if (const int r = OpenBelow(dest, SplitPieces(*from), source)) return r;
    struct stat st;
    fstat(source, &st);
    int result = MakeFolders(dest, pieces, pieces.size() - 1);
    if (result == kRarSuccess) {
        auto fill = [source](int fd) {
            char buffer[64 * 1024];
            for (;;) {
                const ssize_t n = read(source, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return kRarERead;
                if (n == 0) return kRarSuccess;
                if (!WriteAll(fd, buffer, static_cast<std::size_t>(n))) return kRarEWrite;
            }
        };
        bool filled = false;
        // The copy takes the modification time of the file it was made from.
        result = PlaceFile(path, st.st_mtim.tv_sec, fill, filled);
    }
    close(source);
    return result;
}

int Extract(TRarArchive& a, const char* destFolder)
{
    // Without a folder the current one is used. The error returns below skip the entry's data or
    // leave it to be used up by what they call.
    std::optional<std::string> dest = destFolder ? WinToNative(destFolder) : std::optional<std::string>(".");
    if (!dest) {
        SkipData(a);
        return kRarECreate;
    }
    while (dest->size() > 1 && dest->back() == '/') dest->pop_back();
    // The name takes the same way through Windows-1251 as in the listing, so a character that is
    // "_" there is "_" on disk too. It then loses "." and "..", or is refused.
    const std::optional<std::string> relative = SafeEntryPath(ListedSpelling(EntryName(a.entry)));
    if (!relative) {
        SkipData(a);
        return kRarUnsafeEntry;
    }
    // libarchive passes over the encryption record of RAR 5 entries and would write their
    // ciphertext as the file.
    if (archive_entry_is_encrypted(a.entry) || (a.current.known && (a.current.flags & kRarPassword))) {
        SkipData(a);
        return kRarBadData;
    }
    const std::vector<std::string> pieces = SplitPieces(*relative);
    const std::string path = *dest + '/' + *relative;
    const auto type = archive_entry_filetype(a.entry);
    if (type == AE_IFDIR) {
        SkipData(a);
        // For a folder entry the last piece is a folder as well, so all pieces are made.
        return MakeFolders(*dest, pieces, pieces.size());
    }
    // Tested before the plain file case, since a hard link is told by its target name and not by
    // the file type.
    const char* hardTarget = archive_entry_hardlink_utf8(a.entry);
    if (!hardTarget) hardTarget = archive_entry_hardlink(a.entry);
    if (hardTarget) {
        SkipData(a);
        return CopyTarget(*dest, hardTarget, pieces, path);
    }
    if (type == AE_IFLNK) {
        SkipData(a);
        const char* target = archive_entry_symlink_utf8(a.entry);
        if (!target) target = archive_entry_symlink(a.entry);
        if (!target || !SafeLinkTarget(target)) return kRarUnsafeEntry;
        // The target as the entry it names was spelled.
        const std::optional<std::string> spelled = SafeEntryPath(ListedSpelling(target));
        // Cleaning also brings the target into one form: "./b.htm" becomes "b.htm".
        if (!spelled) return kRarUnsafeEntry;
        if (const int r = MakeFolders(*dest, pieces, pieces.size() - 1)) return r;
        return PlaceLink(*spelled, path);
    }
    // What is left, such as devices and pipes, is refused.
    if (type != AE_IFREG) {
        SkipData(a);
        return kRarUnsafeEntry;
    }
    if (const int r = MakeFolders(*dest, pieces, pieces.size() - 1)) {
        SkipData(a);
        return r;
    }
    struct stat st;
    // A rename cannot put a file in place of a folder, so this is found out before the whole entry
    // is unpacked for nothing.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SkipData(a);
        return kRarECreate;
    }
    return WriteFile(a, path);
}

} // namespace

TRarHandle RAROpenArchive(RRarOpenArchiveData& data)
{
    // Set first, so that a name without a native form and a file that does not open both leave
    // with this result.
    data.OpenResult = kRarEOpen;
    const std::optional<std::string> native = WinToNative(data.ArcName);
    if (!native) return nullptr;
    std::FILE* file = std::fopen(native->c_str(), "rb");
    if (!file) return nullptr;
    // Enough for the marker and the first header of either format.
    std::string start(256, '\0');
    // Cut to what was read, so that the length tests below also hold for a file shorter than 256
    // bytes.
    start.resize(std::fread(start.data(), 1, start.size(), file));
    std::fclose(file);
    const std::size_t got = start.size();
    const auto* head = reinterpret_cast<const unsigned char*>(start.data());
    bool rar4 = false;
    if (got >= 8 && std::memcmp(head, kRar5Marker, 8) == 0) {
        rar4 = false;
        // Refused at opening, since there is no way here to give a password and every later header
        // would be unreadable.
        if (Rar5HeadersEncrypted(start)) {
            data.OpenResult = kRarMissingPassword;
            return nullptr;
        }
    } else if (got >= 7 && std::memcmp(head, kRar4Marker, 7) == 0) {
        rar4 = true;
        // The archive header follows the marker; its checksum covers it from its type byte on.
        const unsigned char* main = head + 7;
        // The header is 13 bytes long and its first two hold the checksum, so 11 bytes are summed,
        // and the low 16 bits of the CRC-32 are compared. Together with the marker this needs 20
        // bytes.
        if (got < 7 + 13 || main[2] != kMainHead || Le16(main + 5) != 13
            || (crc32(0L, main + 2, 11) & 0xFFFF) != Le16(main)) {
            data.OpenResult = kRarBadData;
            return nullptr;
        }
        if (Le16(main + 3) & kMainPassword) {
            data.OpenResult = kRarMissingPassword;
            return nullptr;
        }
    } else {
        data.OpenResult = kRarBadArchive;
        return nullptr;
    }
    // The caller owns the handle from here on and gives it back with RARCloseArchive.
    auto* a = new TRarArchive;
    a->arcNameWin = data.ArcName;
    a->arcNative = *native;
    a->mode = data.OpenMode;
    a->rar4 = rar4;
    data.OpenResult = kRarSuccess;
    return a;
}

int RARCloseArchive(TRarHandle handle)
{
    if (!handle) return kRarEClose;
    int result = kRarSuccess;
    // The reader is null when no header was ever asked for, because Start makes it.
    if (handle->reader && archive_read_free(handle->reader) != ARCHIVE_OK) result = kRarEClose;
    delete handle;
    return result;
}

int RARReadHeader(TRarHandle handle, RRarHeaderData& header)
{
    if (!handle) return kRarBadData;
    if (handle->entry) {
        // The previous entry was neither skipped nor extracted.
        if (SkipData(*handle) != kRarSuccess) return kRarBadData;
        handle->entry = nullptr;
    }
    // The entry stays pending afterwards, so RARProcessFile works on the one just described; the
    // end of the archive comes back as kRarEndArchive.
    if (const int r = NextEntry(*handle)) return r;
    archive_entry* e = handle->entry;
    const RRawFile& raw = handle->current;
    // Clears what an earlier call left in the caller's record.
    header = RRarHeaderData{};
    CopyName(header.ArcName, handle->arcNameWin);
    std::string name = ToCp1251Lossy(EntryName(e));
    for (char& c : name)
        if (c == '/') c = '\\';
    CopyName(header.FileName, name);
    const bool directory = archive_entry_filetype(e) == AE_IFDIR;
    // Only the low byte of the raw flags is passed on. Whether this is a directory is taken from
    // libarchive's entry type, which is known even when no raw header matched.
    header.Flags = raw.flags & 0xFF & ~kRarDirectoryMask;
    if (directory) header.Flags |= kRarDirectoryMask;
    if (archive_entry_is_encrypted(e)) header.Flags |= kRarPassword;
    const auto size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    header.UnpSize = static_cast<unsigned>(size);
    // An unknown packed size is given as the unpacked one.
    header.PackSize = raw.packSize ? static_cast<unsigned>(raw.packSize) : header.UnpSize;
    header.HostOS = raw.hostOs ? raw.hostOs : (archive_entry_filetype(e) == AE_IFLNK ? kHostUnix : kHostWin32);
    header.FileCRC = raw.crc;
    // The raw DOS time is preferred as it stands; a time from libarchive is converted, and without
    // either the field is 0.
    header.FileTime = raw.time ? raw.time : (archive_entry_mtime_is_set(e) ? ToDosTime(archive_entry_mtime(e)) : 0);
    header.UnpVer = raw.version;
    header.Method = raw.method;
    // These hosts store DOS attributes, which are passed on unchanged; 0 also stands for an
    // unknown host, whose attributes are 0. For others they are made up: 0x10 for a directory,
    // 0x20 for a file, plus 0x01 when the owner may not write.
    if (raw.hostOs == kHostWin32 || raw.hostOs == 0 || raw.hostOs == 1) {
        header.FileAttr = raw.attributes;
    } else {
        header.FileAttr = directory ? 0x10 : 0x20;
        if (!(archive_entry_mode(e) & 0200)) header.FileAttr |= 0x01;
    }
    return kRarSuccess;
}

int RARProcessFile(TRarHandle handle, int operation, const char* destFolder, const char* destName)
{
    if (!handle) return kRarBadData;
    // Without a header read before, the next entry is taken, so an archive can be processed
    // without listing it.
    if (!handle->entry)
        if (const int r = NextEntry(*handle)) return r;
    int result;
    // Extraction under another name is not offered: the entry is skipped and reported as not
    // created.
    if (destName) {
        SkipData(*handle);
        result = kRarECreate;
    } else if (operation == kRarExtract && handle->mode == kRarOmExtract) {
        result = Extract(*handle, destFolder);
    } else {
        result = SkipData(*handle);
    }
    // Cleared whatever the result, so that the next RARReadHeader does not skip the same data
    // again.
    handle->entry = nullptr;
    return result;
}

void RARSetChangeVolProc(TRarHandle handle, TRarVolumeProc proc)
{
    // Has an effect only before the first header or process call, because the volumes are gathered
    // once, in Start.
    if (handle) handle->volumeProc = std::move(proc);
}

std::optional<std::string> SafeEntryPath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    const std::vector<std::string> pieces = SplitPieces(name);
    // Only the first piece can name a drive; a colon further on becomes "_" in SafePiece.
    if (HasDrive(pieces.front())) return std::nullopt;
    std::vector<std::string> kept;
    for (const std::string& piece : pieces) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // Going above the top is refused and not ignored: "a/./b/../c.txt" gives "a/c.txt",
            // while "../x" and "a/../../x" give nothing.
            if (kept.empty()) return std::nullopt;
            kept.pop_back();
            continue;
        }
        // Spelled only after the test for "..", and SafePiece cannot bring that back: a piece of
        // two dots and a blank becomes "_".
        kept.push_back(SafePiece(piece));
    }
    if (kept.empty()) return std::nullopt;
    std::string out;
    for (const std::string& piece : kept) {
        if (!out.empty()) out += '/';
        out += piece;
    }
    return out;
}

std::string NextVolumeName(std::string_view volume)
{
    std::string name(volume);
    // The lower-case copy serves the comparisons alone; the result keeps the letter case of the
    // name given.
    const std::string lower = AsciiLower(name);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // name.partN.rar: the number before the last extension.
    if (lower.size() > 4 && lower.ends_with(".rar")) {
        std::size_t end = name.size() - 4;
        std::size_t start = end;
        while (start > 0 && isDigit(name[start - 1])) --start;
        if (start < end && start >= 5 && lower.compare(start - 5, 5, ".part") == 0) {
            // Adds one from the last digit to the left, turning each 9 into 0 until another digit
            // takes the carry: part09 becomes part10.
            for (std::size_t i = end; i-- > start;) {
                if (name[i] != '9') {
                    ++name[i];
                    return name;
                }
                name[i] = '0';
            }
            // Every digit was a 9, so the number grows by one place: part9 has become part0 and
            // now becomes part10.
            name.insert(start, "1");
            return name;
        }
        // The older naming starts with the plain .rar, and "a.rar" is followed by "a.r00".
        return name.substr(0, name.size() - 2) + "00";
    }
    // name.r00 ... name.r99, then name.s00.
    if (name.size() >= 4 && name[name.size() - 4] == '.' && isDigit(name.back()) && isDigit(name[name.size() - 2])) {
        const std::size_t i = name.size() - 1;
        if (name[i] != '9') {
            ++name[i];
        } else {
            name[i] = '0';
            if (name[i - 1] != '9') {
                ++name[i - 1];
            } else {
                name[i - 1] = '0';
                // The carry goes into the letter, so r99 is followed by s00.
                ++name[i - 2];
            }
        }
    }
    return name;
}
