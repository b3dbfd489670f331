/*
 * Converts a record to and from its block through two helpers that move integers byte by byte, so
 * the layout depends on neither the machine's byte order nor the struct's padding. Encoder and
 * decoder walk the same offsets: command at 0, count at 2, kinds from 4, then the string slots. A
 * layout change must be made in both.
 */
#include "platform/instance_record.h"

#include <algorithm>
#include <cstring>

namespace {

void PutLe(std::string& out, std::size_t offset, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLe(std::string_view in, std::size_t offset, int bytes)
{
    std::uint32_t value = 0;
    // The unsigned char cast keeps a byte such as 0xFF from sign-extending over the higher bytes.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    return value;
}

} // namespace

std::string EncodeInstanceRecord(const RInstanceRecord& record)
{
    std::string out(kInstanceRecordSize, '\0');
    PutLe(out, 0, record.command, 2);
    PutLe(out, 2, std::min<std::uint16_t>(record.count, kRecordStringCount), 2);
    for (std::size_t i = 0; i < kRecordStringCount; ++i) {
        PutLe(out, 4 + 4 * i, static_cast<std::uint32_t>(record.kinds[i]), 4);
        const std::string& s = record.strings[i];
        const std::size_t length = std::min(s.size(), kRecordMaxChars);
        // At most 273 of a slot's 274 bytes are copied into the zeroed buffer, so the terminator
        // is already there.
        std::memcpy(out.data() + kRecordSlotOffsets[i], s.data(), length);
    }
    return out;
}

bool DecodeInstanceRecord(std::string_view data, RInstanceRecord& record)
{
    if (data.size() < kInstanceRecordSize) return false;
    RInstanceRecord r;
    r.command = static_cast<std::uint16_t>(GetLe(data, 0, 2));
    r.count = std::min<std::uint16_t>(static_cast<std::uint16_t>(GetLe(data, 2, 2)), kRecordStringCount);
    for (std::size_t i = 0; i < kRecordStringCount; ++i) {
        r.kinds[i] = static_cast<std::int32_t>(GetLe(data, 4 + 4 * i, 4));
        const std::string_view slot = data.substr(kRecordSlotOffsets[i], kRecordMaxChars);
        // Without a NUL, find gives npos and min falls back to the slot's size.
        r.strings[i] = std::string(slot.substr(0, std::min(slot.find('\0'), slot.size())));
    }
    record = std::move(r);
    return true;
}

RInstanceRecord PageRecord(std::uint16_t command, const std::string& page)
{
    RInstanceRecord record;
    record.command = command;
    record.count = 1;
    record.strings[0] = page;
    return record;
}
