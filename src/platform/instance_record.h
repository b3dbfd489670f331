#pragma once

// The instance record: the fixed 840-byte block the system's processes send each other as copy
// data (open a page, print a file, ask whether a page is on view), and the private messages that
// go with it.

#include "platform/instance_bus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kInstanceRecordSize = 840;
inline constexpr std::size_t kRecordStringCount = 3;
inline constexpr std::size_t kRecordSlotSize = 274;
inline constexpr std::size_t kRecordSlotOffsets[kRecordStringCount] = {16, 290, 564};
// A slot holds a NUL-terminated string; longer strings are cut.
inline constexpr std::size_t kRecordMaxChars = kRecordSlotSize - 1;

// The record's commands.
inline constexpr std::uint16_t kRecordOpenPage = 0;
inline constexpr std::uint16_t kRecordPrintFile = 1;
inline constexpr std::uint16_t kRecordIsPageOnView = 3;

// The kinds of strings of a print request.
inline constexpr std::int32_t kPrintKindFile = 0;
inline constexpr std::int32_t kPrintKindWidth = 1;
inline constexpr std::int32_t kPrintKindHeight = 2;

// The private messages between instances.
inline constexpr unsigned kWmDeferredPrint = kWmUser + 200; // a window to itself: print the stored file
inline constexpr unsigned kWmQueryReply = kWmUser + 201;    // wParam 1: the page is on view, 0: not
inline constexpr unsigned kWmPresenceNotice = kWmUser + 666; // wParam: the receiver's main window

// The record's fields; strings are Windows-1251.
struct RInstanceRecord {
    std::uint16_t command = 0;
    std::uint16_t count = 0;
    std::array<std::int32_t, kRecordStringCount> kinds{};
    std::array<std::string, kRecordStringCount> strings;
};

// The 840 bytes, little-endian, zero-filled: the count is written as at most 3, each string is
// cut to 273 characters and padded with NUL bytes.
std::string EncodeInstanceRecord(const RInstanceRecord& record);

// Reads the first 840 bytes of data; data shorter than that decodes nothing (false, the record
// untouched). A stored count above 3 reads as 3; a slot without its NUL gives 273 characters.
bool DecodeInstanceRecord(std::string_view data, RInstanceRecord& record);

// A record naming one page: the open-page request and the on-view query carry it in string 0,
// kind 0.
RInstanceRecord PageRecord(std::uint16_t command, const std::string& page);
