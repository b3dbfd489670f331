// The instance record as another process may send it: any bytes decode without reading past
// them, and what decodes encodes again to a record that decodes to the same fields.

#include "platform/instance_record.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RInstanceRecord record;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!DecodeInstanceRecord(bytes, record)) {
        if (size >= kInstanceRecordSize) std::abort();
        return 0;
    }
    if (record.count > kRecordStringCount) std::abort();
    for (const auto& s : record.strings)
        if (s.size() > kRecordMaxChars) std::abort();
    const std::string again = EncodeInstanceRecord(record);
    if (again.size() != kInstanceRecordSize) std::abort();
    RInstanceRecord back;
    if (!DecodeInstanceRecord(again, back)) std::abort();
    if (back.command != record.command || back.count != record.count || back.kinds != record.kinds ||
        back.strings != record.strings)
        std::abort();
    return 0;
}
