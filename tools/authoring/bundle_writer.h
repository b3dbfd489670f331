#pragma once

// The writer of the interface bundle (Mev.dhl): an index of named members followed by their
// bytes. The low-level pieces let tests write damaged bundles on purpose.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One member to be written: its name (Windows-1251) and its bytes.
struct RBundleMember {
    std::string name;
    std::string bytes;
};

// The bundle's bytes: the index, then the members' bytes in the order given. A name over 256
// bytes, more than 65535 members or a bundle too large for 32-bit offsets throw
// std::invalid_argument. Equal names are written as given (the reader finds the first).
std::string BuildBundle(const std::vector<RBundleMember>& members);

// One index header written exactly as given, whatever it claims.
struct RRawBinHeader {
    std::uint32_t nameLength = 0;
    std::string name; // written as it is, whatever nameLength says
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// A raw index: the count, then the headers; the caller appends whatever bytes it likes.
std::string WriteRawBundleIndex(std::uint16_t count, const std::vector<RRawBinHeader>& headers);

// Where the header of member n begins in a bundle made by BuildBundle.
std::size_t BundleHeaderOffset(const std::vector<RBundleMember>& members, std::size_t n);

// Overwrites four bytes at 'at' with a little-endian value (the bytes must be there).
void PatchLe32(std::string& bytes, std::size_t at, std::uint32_t value);
