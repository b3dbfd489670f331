#include "rar_writer.h"

#include <zlib.h>

#include <ctime>

namespace {

constexpr std::uint8_t kMainHead = 0x73;
constexpr std::uint8_t kFileHead = 0x74;
constexpr std::uint8_t kEndHead = 0x7B;
constexpr std::uint16_t kLongBlock = 0x8000;      // the header is followed by data of its own
constexpr std::uint16_t kSkipIfUnknown = 0x4000;
constexpr std::uint16_t kUnicodeName = 0x0200;
constexpr std::uint16_t kDirectoryWindow = 0x00E0; // the dictionary bits all set mark a folder
constexpr std::uint8_t kHostWin32 = 2;
constexpr std::uint8_t kVersion20 = 20;
constexpr std::uint8_t kMethodStore = 0x30;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;

void Put8(QByteArray& out, std::uint8_t v) { out.append(static_cast<char>(v)); }

void Put16(QByteArray& out, std::uint16_t v)
{
    Put8(out, static_cast<std::uint8_t>(v & 0xFF));
    Put8(out, static_cast<std::uint8_t>(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t Crc32(const QByteArray& bytes, qsizetype from = 0)
{
    const auto* p = reinterpret_cast<const Bytef*>(bytes.constData()) + from;
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(bytes.size() - from)));
}

// A block's header checksum: the low half of the CRC32 of the header from its type byte on.
QByteArray Block(const QByteArray& fromType)
{
    QByteArray block;
    Put16(block, static_cast<std::uint16_t>(Crc32(fromType) & 0xFFFF));
    block.append(fromType);
    return block;
}

// Code page 866 holds ASCII, the Russian alphabet and yo; anything else becomes "_".
char ToOem866(char16_t u)
{
    if (u < 0x80) return static_cast<char>(u);
    if (u >= 0x0410 && u <= 0x043F) return static_cast<char>(0x80 + (u - 0x0410));
    if (u >= 0x0440 && u <= 0x044F) return static_cast<char>(0xE0 + (u - 0x0440));
    if (u == 0x0401) return static_cast<char>(0xF0);
    if (u == 0x0451) return static_cast<char>(0xF1);
    return '_';
}

// The Unicode form that follows the OEM name after a zero byte: a high byte shared by the
// characters that use it, then per four characters a byte of 2-bit codes (from its top bits)
// and their bytes: 0 low byte only, 1 low byte under the shared high byte, 2 both bytes.
QByteArray EncodeUnicodeName(const QString& name)
{
    constexpr std::uint8_t kHigh = 0x04; // the Cyrillic block
    QByteArray out;
    Put8(out, kHigh);
    qsizetype flagPos = -1;
    int slot = 0;
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        if (slot == 0) {
            flagPos = out.size();
            Put8(out, 0);
        }
        std::uint8_t code;
        QByteArray bytes;
        if (u < 0x100) {
            code = 0;
            Put8(bytes, static_cast<std::uint8_t>(u));
        } else if ((u >> 8) == kHigh) {
            code = 1;
            Put8(bytes, static_cast<std::uint8_t>(u & 0xFF));
        } else {
            code = 2;
            Put16(bytes, u);
        }
        out[flagPos] = static_cast<char>(static_cast<std::uint8_t>(out[flagPos]) | (code << (6 - 2 * slot)));
        out.append(bytes);
        slot = (slot + 1) % 4;
    }
    return out;
}

bool IsAscii(const QString& s)
{
    for (const QChar ch : s)
        if (ch.unicode() >= 0x80) return false;
    return true;
}

// The header of an entry and the data it carries: the whole file, or one volume's part of it
// with its split flags and the checksum the archiver gives that part.
QByteArray FileBlock(const RRarEntry& entry, const QByteArray& part, std::uint16_t splitFlags, std::uint32_t crc)
{
    QByteArray name;
    for (const QChar ch : entry.name) name.append(ToOem866(ch.unicode()));
    std::uint16_t flags = kLongBlock;
    if (!IsAscii(entry.name)) {
        flags |= kUnicodeName;
        name.append('\0');
        name.append(EncodeUnicodeName(entry.name));
    }
    if (entry.directory) flags |= kDirectoryWindow;
    flags |= splitFlags;
    const QByteArray& data = entry.directory ? QByteArray() : part;

    QByteArray head;
    Put8(head, kFileHead);
    Put16(head, flags);
    Put16(head, static_cast<std::uint16_t>(32 + name.size()));
    Put32(head, static_cast<std::uint32_t>(data.size())); // packed size: stored as is
    Put32(head, static_cast<std::uint32_t>(entry.directory ? 0 : entry.data.size()));
    Put8(head, kHostWin32);
    Put32(head, entry.directory ? 0 : crc);
    Put32(head, entry.dosTime);
    Put8(head, kVersion20);
    Put8(head, kMethodStore);
    Put16(head, static_cast<std::uint16_t>(name.size()));
    Put32(head, entry.directory ? kAttrDirectory : kAttrArchive);
    head.append(name);
    return Block(head) + data;
}

QByteArray FileBlock(const RRarEntry& entry) { return FileBlock(entry, entry.data, 0, Crc32(entry.data)); }

// The file's data cut into nearly equal parts.
std::vector<QByteArray> Parts(const QByteArray& data, int parts)
{
    std::vector<QByteArray> out;
    const qsizetype step = (data.size() + parts - 1) / parts;
    for (int i = 0; i < parts; ++i) out.push_back(data.mid(i * step, i + 1 == parts ? -1 : step));
    return out;
}

} // namespace

std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

namespace {

constexpr std::uint16_t kMainVolume = 0x0001;
constexpr std::uint16_t kMainNewNumbering = 0x0010;
constexpr std::uint16_t kMainFirstVolume = 0x0100;
constexpr std::uint16_t kSplitBefore = 0x0001;
constexpr std::uint16_t kSplitAfter = 0x0002;
constexpr std::uint16_t kEndNextVolume = 0x0001;

QByteArray Rar4Volume(std::uint16_t mainFlags, const QByteArray& files, std::uint16_t endFlags)
{
    QByteArray out("Rar!\x1A\x07\x00", 7);
    QByteArray main;
    Put8(main, kMainHead);
    Put16(main, mainFlags);
    Put16(main, 13);
    Put16(main, 0); // reserved
    Put32(main, 0); // reserved
    out.append(Block(main));
    out.append(files);
    QByteArray end;
    Put8(end, kEndHead);
    Put16(end, kSkipIfUnknown | endFlags);
    Put16(end, 7);
    out.append(Block(end));
    return out;
}

} // namespace

std::vector<QByteArray> WriteRarVolumes(const RRarEntry& entry, int parts)
{
    std::vector<QByteArray> volumes;
    const std::vector<QByteArray> pieces = Parts(entry.data, parts);
    for (int i = 0; i < parts; ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == parts;
        const std::uint16_t split = (first ? 0 : kSplitBefore) | (last ? 0 : kSplitAfter);
        // A part that goes on in the next volume carries its own checksum; the last, the file's.
        const std::uint32_t crc = last ? Crc32(entry.data) : Crc32(pieces[i]);
        volumes.push_back(Rar4Volume(kMainVolume | kMainNewNumbering | (first ? kMainFirstVolume : 0),
                                     FileBlock(entry, pieces[i], split, crc), last ? 0 : kEndNextVolume));
    }
    return volumes;
}

QByteArray WriteRarArchive(const std::vector<RRarEntry>& entries)
{
    QByteArray out("Rar!\x1A\x07\x00", 7);

    QByteArray main;
    Put8(main, kMainHead);
    Put16(main, 0);
    Put16(main, 13);
    Put16(main, 0); // reserved
    Put32(main, 0); // reserved
    out.append(Block(main));

    for (const RRarEntry& entry : entries) out.append(FileBlock(entry));

    QByteArray end;
    Put8(end, kEndHead);
    Put16(end, kSkipIfUnknown);
    Put16(end, 7);
    out.append(Block(end));
    return out;
}

namespace {

constexpr std::uint64_t kRar5Main = 1;
constexpr std::uint64_t kRar5File = 2;
constexpr std::uint64_t kRar5End = 5;
constexpr std::uint64_t kRar5HasExtra = 0x0001;
constexpr std::uint64_t kRar5HasData = 0x0002;
constexpr std::uint64_t kRar5Directory = 0x0001;
constexpr std::uint64_t kRar5UnixTime = 0x0002;
constexpr std::uint64_t kRar5HasCrc = 0x0004;
constexpr std::uint64_t kRar5HostWindows = 0;
constexpr std::uint64_t kRar5HostUnix = 1;
constexpr std::uint64_t kRar5Redirection = 0x05;
constexpr std::uint64_t kRar5UnixSymlink = 0x0001;
constexpr std::uint64_t kRar5HardLink = 0x0004;

// Seven bits a byte, low bits first; the top bit says another byte follows.
void PutVint(QByteArray& out, std::uint64_t v)
{
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        Put8(out, b);
    } while (v);
}

// A block: the checksum of everything from the header size on, the size of what follows it, the
// header itself, then the data.
QByteArray Block5(const QByteArray& fromType, const QByteArray& data = {})
{
    QByteArray header;
    PutVint(header, static_cast<std::uint64_t>(fromType.size()));
    header.append(fromType);
    QByteArray block;
    Put32(block, Crc32(header));
    return block + header + data;
}

std::uint32_t UnixTimeOf(std::uint32_t dos)
{
    std::tm tm{};
    tm.tm_year = static_cast<int>((dos >> 25) + 80);
    tm.tm_mon = static_cast<int>((dos >> 21) & 15) - 1;
    tm.tm_mday = static_cast<int>((dos >> 16) & 31);
    tm.tm_hour = static_cast<int>((dos >> 11) & 31);
    tm.tm_min = static_cast<int>((dos >> 5) & 63);
    tm.tm_sec = static_cast<int>((dos & 31) * 2);
    tm.tm_isdst = -1;
    return static_cast<std::uint32_t>(std::mktime(&tm));
}

QByteArray FileBlock5(const QString& entryName, const QByteArray& data, bool directory, std::uint32_t dosTime,
                      std::uint64_t hostOs, std::uint64_t attributes, const QByteArray& extra,
                      std::uint64_t splitFlags = 0, std::uint64_t unpackedSize = UINT64_MAX,
                      std::uint32_t crc = 0, bool ownCrc = true)
{
    QString slashed = entryName;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray name = slashed.toUtf8();
    QByteArray head;
    PutVint(head, kRar5File);
    // File headers carry their data size even when it is 0, as the archiver writes them.
    PutVint(head, (extra.isEmpty() ? 0 : kRar5HasExtra) | kRar5HasData | splitFlags);
    if (!extra.isEmpty()) PutVint(head, static_cast<std::uint64_t>(extra.size()));
    PutVint(head, static_cast<std::uint64_t>(data.size()));
    std::uint64_t fileFlags = directory ? kRar5Directory : kRar5HasCrc;
    if (dosTime) fileFlags |= kRar5UnixTime;
    PutVint(head, fileFlags);
    PutVint(head, unpackedSize == UINT64_MAX ? static_cast<std::uint64_t>(data.size()) : unpackedSize);
    PutVint(head, attributes);
    if (dosTime) Put32(head, UnixTimeOf(dosTime));
    if (!directory) Put32(head, ownCrc ? Crc32(data) : crc);
    PutVint(head, 0); // version 0, not solid, method 0: stored
    PutVint(head, hostOs);
    PutVint(head, static_cast<std::uint64_t>(name.size()));
    head.append(name);
    head.append(extra);
    return Block5(head, data);
}

} // namespace

QByteArray WriteRar5Archive(const std::vector<RRarEntry>& entries, const std::vector<RRarLink>& links)
{
    QByteArray out("Rar!\x1A\x07\x01\x00", 8);

    QByteArray main;
    PutVint(main, kRar5Main);
    PutVint(main, 0); // no extra area
    PutVint(main, 0); // a single volume
    out.append(Block5(main));

    for (const RRarEntry& entry : entries)
        out.append(FileBlock5(entry.name, entry.directory ? QByteArray() : entry.data, entry.directory, entry.dosTime,
                              kRar5HostWindows, entry.directory ? kAttrDirectory : kAttrArchive, {}));

    for (const RRarLink& link : links) {
        const QByteArray target = link.target.toUtf8();
        QByteArray record;
        PutVint(record, kRar5Redirection);
        PutVint(record, link.hard ? kRar5HardLink : kRar5UnixSymlink);
        PutVint(record, 0);
        PutVint(record, static_cast<std::uint64_t>(target.size()));
        record.append(target);
        QByteArray extra;
        PutVint(extra, static_cast<std::uint64_t>(record.size()));
        extra.append(record);
        // The target stands in the record; the entry has no data of its own.
        out.append(FileBlock5(link.name, {}, false, 0, kRar5HostUnix, link.hard ? 0100644 : 0120777, extra));
    }

    QByteArray end;
    PutVint(end, kRar5End);
    PutVint(end, 0);
    PutVint(end, 0); // the last volume
    out.append(Block5(end));
    return out;
}

std::vector<QByteArray> WriteRar5Volumes(const RRarEntry& entry, int parts)
{
    constexpr std::uint64_t kSplitBefore5 = 0x0008;
    constexpr std::uint64_t kSplitAfter5 = 0x0010;
    std::vector<QByteArray> volumes;
    const std::vector<QByteArray> pieces = Parts(entry.data, parts);
    for (int i = 0; i < parts; ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == parts;
        QByteArray out("Rar!\x1A\x07\x01\x00", 8);
        QByteArray main;
        PutVint(main, kRar5Main);
        PutVint(main, 0);
        // A volume; all but the first give their number.
        PutVint(main, first ? 0x0001 : 0x0003);
        if (!first) PutVint(main, static_cast<std::uint64_t>(i));
        out.append(Block5(main));
        const std::uint64_t split = (first ? 0 : kSplitBefore5) | (last ? 0 : kSplitAfter5);
        const std::uint32_t crc = last ? Crc32(entry.data) : Crc32(pieces[i]);
        out.append(FileBlock5(entry.name, pieces[i], false, entry.dosTime, kRar5HostWindows, kAttrArchive, {}, split,
                              static_cast<std::uint64_t>(entry.data.size()), crc, false));
        QByteArray end;
        PutVint(end, kRar5End);
        PutVint(end, 0);
        PutVint(end, last ? 0 : 0x0001);
        out.append(Block5(end));
        volumes.push_back(out);
    }
    return volumes;
}

QByteArray WriteRarEncryptedHeadersArchive(bool rar5)
{
    constexpr std::uint16_t kMainPassword = 0x0080;
    constexpr std::uint64_t kRar5Crypt = 4;
    constexpr std::uint64_t kRar5PasswordCheck = 0x0001;
    QByteArray sealed;
    for (int i = 0; i < 96; ++i) Put8(sealed, static_cast<std::uint8_t>(i * 73 + 41));
    if (!rar5) {
        QByteArray out("Rar!\x1A\x07\x00", 7);
        QByteArray main;
        Put8(main, kMainHead);
        Put16(main, kMainPassword);
        Put16(main, 13);
        Put16(main, 0); // reserved
        Put32(main, 0); // reserved
        return out + Block(main) + sealed;
    }
    QByteArray crypt;
    PutVint(crypt, kRar5Crypt);
    PutVint(crypt, 0);
    PutVint(crypt, 0); // encryption version
    PutVint(crypt, kRar5PasswordCheck);
    Put8(crypt, 15); // the key derivation's count, as a power of two
    crypt.append(QByteArray(16, 'S'));  // salt
    crypt.append(QByteArray(12, 'C'));  // password check value
    return QByteArray("Rar!\x1A\x07\x01\x00", 8) + Block5(crypt) + sealed;
}
