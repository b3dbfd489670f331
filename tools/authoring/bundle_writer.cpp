/*
 * Lays out a bundle in one string: a two-byte count, one header per member, then the members'
 * bytes end to end. BuildBundle checks all limits first and works out every offset from the size
 * of the index, so the index is written once and the bytes are simply appended. BundleHeaderOffset
 * and PatchLe32 together let a caller change a header afterwards.
 */
#include "authoring/bundle_writer.h"

#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kMaxNameLength = 256;
// The largest number that the two-byte count can hold.
constexpr std::size_t kMaxMembers = 65535;

void AppendLe16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void AppendLe32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::size_t BundleHeaderOffset(const std::vector<RBundleMember>& members, std::size_t n)
{
    // Two bytes of count, then per header three four-byte numbers and the name: after a first name
    // of 5 bytes, header 1 begins at 2 + 12 + 5 = 19. An n past the last member gives the size of
    // the index.
    std::size_t at = 2;
    for (std::size_t i = 0; i < n && i < members.size(); ++i) at += 12 + members[i].name.size();
    return at;
}

std::string BuildBundle(const std::vector<RBundleMember>& members)
{
    if (members.size() > kMaxMembers)
        throw std::invalid_argument("a bundle holds at most 65535 members, not " + std::to_string(members.size()));
    for (const auto& m : members)
        if (m.name.size() > kMaxNameLength)
            throw std::invalid_argument("member name longer than 256 bytes: " + m.name.substr(0, 40) + "...");

    // The reader takes offsets and sizes as signed 32-bit numbers.
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
    // Summed in 64 bits, so that the total cannot wrap before it is compared.
    std::uint64_t end = BundleHeaderOffset(members, members.size());
    for (const auto& m : members) end += m.bytes.size();
    if (end > kLimit) throw std::invalid_argument("a bundle is limited to 2 GiB");

    std::vector<RRawBinHeader> headers;
    headers.reserve(members.size());
    std::uint32_t offset = static_cast<std::uint32_t>(BundleHeaderOffset(members, members.size()));
    for (const auto& m : members) {
        headers.push_back({static_cast<std::uint32_t>(m.name.size()), m.name, offset,
                           static_cast<std::uint32_t>(m.bytes.size())});
        offset += static_cast<std::uint32_t>(m.bytes.size());
    }
    std::string out = WriteRawBundleIndex(static_cast<std::uint16_t>(members.size()), headers);
    out.reserve(static_cast<std::size_t>(end));
    for (const auto& m : members) out += m.bytes;
    return out;
}

std::string WriteRawBundleIndex(std::uint16_t count, const std::vector<RRawBinHeader>& headers)
{
    std::string out;
    AppendLe16(out, count);
    for (const auto& h : headers) {
        AppendLe32(out, h.nameLength);
        out += h.name;
        AppendLe32(out, h.offset);
        AppendLe32(out, h.size);
    }
    return out;
}

void PatchLe32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    // The position is tested first, because the unsigned subtraction would wrap if it lay past the
    // end.
    if (at > bytes.size() || bytes.size() - at < 4) throw std::out_of_range("patch past the end of the bytes");
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
