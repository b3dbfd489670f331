#include "rar_writer.h"

#include <zlib.h>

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

QByteArray FileBlock(const RRarEntry& entry)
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
    const QByteArray& data = entry.directory ? QByteArray() : entry.data;

    QByteArray head;
    Put8(head, kFileHead);
    Put16(head, flags);
    Put16(head, static_cast<std::uint16_t>(32 + name.size()));
    Put32(head, static_cast<std::uint32_t>(data.size())); // packed size: stored as is
    Put32(head, static_cast<std::uint32_t>(data.size()));
    Put8(head, kHostWin32);
    Put32(head, entry.directory ? 0 : Crc32(data));
    Put32(head, entry.dosTime);
    Put8(head, kVersion20);
    Put8(head, kMethodStore);
    Put16(head, static_cast<std::uint16_t>(name.size()));
    Put32(head, entry.directory ? kAttrDirectory : kAttrArchive);
    head.append(name);
    return Block(head) + data;
}

} // namespace

std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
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
