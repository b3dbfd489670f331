/*
 * Reads a bundle's member index into memory and fetches the bytes of a member when asked. Open
 * fills m_items and must come first, since until then each lookup finds nothing. The read methods
 * look the name up with Find, then ReadMember opens the file anew through TBundleFile and checks
 * the stored range against the present size. Open reports trouble by throwing, the read methods
 * through their return values.
 */
#include "data/bundle_reader.h"

#include "data/errors.h"
#include "data/memory_stream.h"
#include "data/paths.h"
#include "data/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<TReadBin> ReadBin;
std::string BinBuffer;
int BinSize = -1;

namespace {

constexpr std::size_t kMaxNameLength = 256;
// Count, then per member NameLength, Name, Offset and Size.
constexpr std::size_t kCountSize = 2;
constexpr std::size_t kMaxHeaderSize = 4 + kMaxNameLength + 4 + 4;

// The bundle file, opened read-only (it may lie on a disc) for one call and closed after it.
class TBundleFile {
public:
    // Each failure leaves m_fd at -1, which IsOpen reports, so the constructor does not throw for
    // a path that cannot be converted, a failed open or something other than a regular file.
    explicit TBundleFile(const std::string& winPath)
    {
        const auto native = WinToNative(winPath);
        if (!native) return;
        // Without blocking, so that a FIFO is refused below instead of holding the open.
        m_fd = ::open(native->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) return;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_size = st.st_size;
    }
    ~TBundleFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would hold the same descriptor and close it a second time.
    TBundleFile(const TBundleFile&) = delete;
    TBundleFile& operator=(const TBundleFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    std::int64_t Size() const { return m_size; }

    // Reads up to count bytes at offset; the number read (short only at the end of the file), or
    // -1 on an input/output error.
    std::int64_t ReadAt(std::int64_t offset, char* buffer, std::size_t count) const
    {
        std::size_t done = 0;
        // pread may deliver less than was asked for, so the loop goes on until the count is
        // reached, the file ends or a real error occurs; an interrupted call is simply repeated.
        while (done < count) {
            const ssize_t n = ::pread(m_fd, buffer + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(done);
    }

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// Builds the value from the highest byte down, so the bytes 10 01 00 00 (hex) give 0x110, or 272.
// The caller must make sure that four bytes stand at the position.
std::uint32_t TakeLe32(std::string_view bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

} // namespace

void TReadBin::Open(const std::string& fileName)
{
    m_fileName = fileName;
    m_items.clear();
    const std::string shown = Cp1251ToUtf8(fileName);

    const TBundleFile file(fileName);
    if (!file.IsOpen()) throw EFOpenError("cannot open " + shown);

    // The index is read whole in one go: it can be no longer than Count full-length headers.
    char countBytes[kCountSize];
    if (file.ReadAt(0, countBytes, kCountSize) != static_cast<std::int64_t>(kCountSize))
        throw EInOutError(shown + ": the member count is missing");
    const std::size_t count =
        static_cast<unsigned char>(countBytes[0]) | (static_cast<std::size_t>(static_cast<unsigned char>(countBytes[1])) << 8);
    // Capped by what the file holds after the count: 3 members ask for at most 3 * 268 = 804
    // bytes, but a 500-byte file gives 498. The read may take in member data too, which the
    // parsing loop never reaches.
    const std::int64_t wanted =
        std::min<std::int64_t>(static_cast<std::int64_t>(count * kMaxHeaderSize), file.Size() - static_cast<std::int64_t>(kCountSize));
    std::string index(static_cast<std::size_t>(std::max<std::int64_t>(wanted, 0)), '\0');
    const std::int64_t got = file.ReadAt(kCountSize, index.data(), index.size());
    if (got < 0) throw EInOutError(shown + ": " + std::strerror(errno));
    index.resize(static_cast<std::size_t>(got));

    m_items.reserve(count);
    std::size_t at = 0;
    for (std::size_t n = 0; n < count; ++n) {
        if (index.size() - at < 4) throw EInOutError(shown + ": the index ends early");
        const std::uint32_t nameLength = TakeLe32(index, at);
        if (nameLength > kMaxNameLength)
            throw EInOutError(shown + ": a member name is longer than 256 bytes");
        // The name length is already limited to 256 here, so adding 8 cannot overflow, and at
        // never passes the end of the index, so the unsigned subtraction cannot wrap.
        if (index.size() - at - 4 < nameLength + 8u) throw EInOutError(shown + ": the index ends early");
        const std::string_view raw = std::string_view(index).substr(at + 4, nameLength);
        RBin item;
        item.Name = std::string(raw.substr(0, raw.find('\0')));
        // A stored value of 0x80000000 or more turns negative here. The index still accepts the
        // member, and ReadMember refuses it later.
        item.Offset = static_cast<std::int32_t>(TakeLe32(index, at + 4 + nameLength));
        item.Size = static_cast<std::int32_t>(TakeLe32(index, at + 8 + nameLength));
        m_items.push_back(std::move(item));
        // The step uses the stored name length, even when the name was cut at a NUL: a 5-byte name
        // takes 17 bytes.
        at += 12 + nameLength;
    }
}

int TReadBin::Find(std::string_view name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (LocaleSameText(m_items[i].Name, name)) return static_cast<int>(i);
    return -1;
}

bool TReadBin::Exists(std::string_view name) const { return Find(name) >= 0; }

// The bytes go into a local string and are moved out only after a complete read, which is what
// lets the callers leave their target untouched on failure. The range sum is made in 64 bits, so
// two large 32-bit values cannot overflow it.
bool TReadBin::ReadMember(const RBin& item, std::string& bytes) const
{
    if (item.Offset < 0 || item.Size < 0) return false;
    const TBundleFile file(m_fileName);
    if (!file.IsOpen()) return false;
    // The file is measured at every read: it may have changed since the index was read.
    if (static_cast<std::int64_t>(item.Offset) + item.Size > file.Size()) return false;
    std::string out(static_cast<std::size_t>(item.Size), '\0');
    if (file.ReadAt(item.Offset, out.data(), out.size()) != item.Size) return false;
    bytes = std::move(out);
    return true;
}

// An empty member gives 0 and an empty block, so callers must test for -1 and not for zero.
int TReadBin::ReadToBuffer(std::string_view name, std::string& block) const
{
    const int i = Find(name);
    if (i < 0) return -1;
    if (!ReadMember(m_items[i], block)) return -1;
    return m_items[i].Size;
}

bool TReadBin::ReadToStream(std::string_view name, TMemoryStream& stream) const
{
    const int i = Find(name);
    if (i < 0) return false;
    std::string bytes;
    if (!ReadMember(m_items[i], bytes)) return false;
    stream.Assign(std::move(bytes));
    return true;
}
