/*
 * Reads one packed container: a header, a directory block, then the members' bytes. Opening checks
 * the whole directory and keeps it in memory, along with an open descriptor; later lookups walk
 * those records, and member bytes are read from the file on demand. A path is resolved to an entry
 * index first, and that index is then loaded into a stream, unpacked where its two sizes differ.
 * The free functions pass their calls to a single global container, so they share its open file
 * and its base path. TComprStream builds on them and falls back to the disk.
 */
#include "data/pack_container.h"

#include "data/errors.h"
#include "data/paths.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deflate cannot unpack to more than about 1032 times its input; a larger claim is damage.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Keeps the ratio test from refusing very short inputs: 10 stored bytes may claim up to 10 * 1032
// + 1024 = 11344.
constexpr std::uint64_t kInflateSlack = 1024;

bool PlausibleUnpackedSize(std::uint64_t stored, std::uint64_t unpacked)
{
    return unpacked <= stored * kMaxInflateRatio + kInflateSlack;
}

// Assembles the word byte by byte, so neither alignment nor the machine's byte order matters: 78
// 56 34 12 gives 0x12345678. Each byte is widened before its shift, which keeps the top one out of
// a sign bit.
std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t LeInt32(const unsigned char* p) { return static_cast<std::int32_t>(Le32(p)); }

// Unpacks one zlib stream that must give exactly `expected` bytes. The output grows with what the
// stream really produces, so a false size in a record never allocates more than that.
bool InflateExactly(const char* source, std::size_t sourceSize, std::size_t expected, std::string& out)
{
    if (!PlausibleUnpackedSize(sourceSize, expected)) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
    zs.avail_in = static_cast<uInt>(sourceSize);
    // One byte of room past the expected size shows a stream that would give more.
    const std::size_t limit = expected + 1;
    // Starts small and doubles up to the limit. For 1000 stored bytes and 1000000 expected, the
    // buffer starts at 65536 and grows through 131072, 262144 and 524288 to 1000001.
    out.resize(std::min<std::size_t>(limit, std::max<std::size_t>(sourceSize * 4, 64 * 1024)));
    std::size_t produced = 0;
    int rc = Z_OK;
    while (true) {
        if (produced == out.size()) {
            // A buffer full at the limit holds one byte more than expected, so the final check
            // fails.
            if (out.size() == limit) break;
            out.resize(std::min(limit, out.size() * 2));
        }
        // zlib counts output room in a uInt, so a larger buffer is offered in portions.
        const std::size_t room = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc != Z_OK) break;
        // With the output full, another round is needed even without input, because zlib may still
        // hold bytes to deliver.
        if (zs.avail_out != 0 && zs.avail_in == 0) break; // input ran out before the stream ended
    }
    inflateEnd(&zs);
    // Success takes both the stream's own end mark and the exact size; damage, early end and
    // surplus output all fail here.
    if (rc != Z_STREAM_END || produced != expected) return false;
    out.resize(expected);
    return true;
}

// Reads exactly count bytes at offset; false on a short read or an error.
bool ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        // pread may return fewer bytes than asked, hence the loop. It leaves the descriptor's
        // position alone, so reads do not depend on one another.
        const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens a regular file named by a Windows path, read-only; EFOpenError names the path otherwise.
int OpenRegularFile(const std::string& fileName, struct stat& st)
{
    const auto native = WinToNative(fileName);
    if (!native) throw EFOpenError(fileName);
    // Without blocking, so that a FIFO of that name is refused below instead of holding the open;
    // the flag changes nothing for a regular file.
    const int fd = ::open(native->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EFOpenError(fileName);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(fileName);
    }
    return fd;
}

// The one container of the process.
class TPackContainer {
public:
    ~TPackContainer() { Release(); }

    void Open(const std::string& fileName);
    void Release();
    void SetBasePath(const std::string& path);
    int FindFile(const std::string& path) const;
    int FindEntry(std::string_view name, int dir, int kind) const;
    int LoadEntry(int entry, TMemoryStream& stream) const;
    void Walk(bool includeHidden, const std::function<void(const std::string&, int)>& visit) const;

    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    int RootDir() const { return m_dirs.empty() ? -1 : m_rootDir; }
    const RPackEntry* Entry(int entry) const
    {
        // The pointer leads into m_entries and is good only until the container is released or
        // reopened.
        return entry >= 0 && entry < EntryCount() ? &m_entries[static_cast<std::size_t>(entry)] : nullptr;
    }

private:
    void LoadDirectory(const std::string& block);
    void WalkDir(int dir, std::string& path, bool includeHidden, std::vector<bool>& entered,
                 const std::function<void(const std::string&, int)>& visit) const;

    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
    std::vector<RPackDir> m_dirs;
    std::vector<RPackEntry> m_entries;
    int m_rootDir = 0;
    // File entries count their offsets from here, the first byte after the stored directory block.
    std::uint64_t m_dataStart = 0;
    std::string m_basePath;
};

TPackContainer g_container;

// A name that fills its field has no NUL, so the length is bounded by the field. The view points
// into the entry and must not outlive it.
std::string_view NameOf(const RPackEntry& e) { return std::string_view(e.Name, strnlen(e.Name, kPackNameField)); }

// Returns to the state in which lookups answer -1 and walks visit nothing. The base path is left
// alone; ClosePackFile clears it separately.
void TPackContainer::Release()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_fileSize = 0;
    m_dirs = {};
    m_entries = {};
    m_rootDir = 0;
    m_dataStart = 0;
}

void TPackContainer::Open(const std::string& fileName)
{
    // The old container goes first, so a failed open leaves none open rather than the previous
    // one.
    Release();
    struct stat st {};
    const int fd = OpenRegularFile(fileName, st);
    // Stored in the member before the try block, so that Release closes it whichever check fails.
    m_fd = fd;
    m_fileSize = static_cast<std::uint64_t>(st.st_size);
    try {
        unsigned char header[kPackHeaderSize];
        if (m_fileSize < kPackHeaderSize) throw EPackError("not a packed container: too short for its header");
        if (!ReadAt(m_fd, 0, reinterpret_cast<char*>(header), sizeof header)) throw EFOpenError(fileName);
        // Both header words are masked by XOR: the first holds unpacked minus stored size, the
        // second the stored size. With stored 100 and a difference of 0xFFFFFFF6, that is -10, the
        // sum below wraps to 90.
        const std::uint32_t difference = Le32(header) ^ kPackDiffMask;
        const std::uint32_t stored = Le32(header + 4) ^ kPackSizeMask;
        // The sum wraps as the words do: a block that zlib made larger has a negative difference.
        const std::uint32_t unpacked = difference + stored;
        // This bound comes before the allocation, so a false size cannot ask for more memory than
        // the file is long.
        if (stored > m_fileSize - kPackHeaderSize)
            throw EPackError("not a packed container: the directory block runs past the end of the file");
        std::string storedBytes(stored, '\0');
        if (!ReadAt(m_fd, kPackHeaderSize, storedBytes.data(), stored)) throw EFOpenError(fileName);
        std::string block;
        // Equal sizes mark a block stored as it is, which must not go through zlib.
        if (difference == 0) {
            block = std::move(storedBytes);
        } else if (!InflateExactly(storedBytes.data(), storedBytes.size(), unpacked, block)) {
            throw EPackError("not a packed container: the directory block does not unpack");
        }
        // Must be set before LoadDirectory, which measures the files' byte ranges against it.
        m_dataStart = kPackHeaderSize + stored;
        LoadDirectory(block);
    } catch (...) {
        Release();
        throw;
    }
    // A successful open forgets the base path, so SetPackBasePath has to be called after
    // OpenPackFile.
    m_basePath.clear();
}

// Parses into local vectors and moves them into the members only after every check has passed.
// Lookups and walks rely on these checks and index the records without repeating them.
void TPackContainer::LoadDirectory(const std::string& block)
{
    const auto* b = reinterpret_cast<const unsigned char*>(block.data());
    if (block.size() < kPackDirBlockHeaderSize)
        throw EPackError("damaged packed container: the directory block is too short");
    const std::int32_t dirCount = LeInt32(b);
    const std::int32_t entryCount = LeInt32(b + 4);
    const std::int32_t rootDir = LeInt32(b + 12);
    // The sum is taken in 64 bits, so large counts cannot wrap round to a small total. Once it
    // fits, the pointer below stays inside the block for all records.
    if (dirCount < 0 || entryCount < 0 ||
        kPackDirBlockHeaderSize + kPackDirRecordSize * static_cast<std::uint64_t>(dirCount) +
                kPackEntryRecordSize * static_cast<std::uint64_t>(entryCount) >
            block.size())
        throw EPackError("damaged packed container: its record counts do not fit the directory block");
    // This also refuses a container with no directories, so an empty m_dirs means that none is
    // open.
    if (rootDir < 0 || rootDir >= dirCount)
        throw EPackError("damaged packed container: the root directory is out of range");

    std::vector<RPackDir> dirs(static_cast<std::size_t>(dirCount));
    const unsigned char* p = b + kPackDirBlockHeaderSize;
    for (auto& d : dirs) {
        d.FirstEntry = LeInt32(p);
        d.Count = LeInt32(p + 4);
        p += kPackDirRecordSize;
        // Widened before adding: 2147483647 + 1 would overflow in 32 bits.
        if (d.FirstEntry < 0 || d.Count < 0 || static_cast<std::int64_t>(d.FirstEntry) + d.Count > entryCount)
            throw EPackError("damaged packed container: a directory's entries lie outside the entry records");
    }
    std::vector<RPackEntry> entries(static_cast<std::size_t>(entryCount));
    const std::uint64_t dataSize = m_fileSize - m_dataStart;
    for (auto& e : entries) {
        std::memcpy(e.Name, p, kPackNameField);
        e.Offset = LeInt32(p + 64);
        e.PackedSize = LeInt32(p + 68);
        e.Size = LeInt32(p + 72);
        e.Kind = LeInt32(p + 76);
        p += kPackEntryRecordSize;
        // For a directory entry, Offset is the index of a directory record; for a file, it is a
        // byte position in the data.
        if (e.Kind == kPackKindDir && (e.Offset < 0 || e.Offset >= dirCount))
            throw EPackError("damaged packed container: a directory entry names no directory record");
        if (e.Kind == kPackKindFile &&
            (e.Offset < 0 || e.PackedSize < 0 || e.Size < 0 ||
             static_cast<std::uint64_t>(e.Offset) + static_cast<std::uint64_t>(e.PackedSize) > dataSize))
            throw EPackError("damaged packed container: a file's bytes lie past the end of the file");
    }
    m_dirs = std::move(dirs);
    m_entries = std::move(entries);
    m_rootDir = rootDir;
}

void TPackContainer::SetBasePath(const std::string& path)
{
    m_basePath = path;
    // FindFile normalises its path by the same routine, and its prefix comparison depends on both
    // having that form.
    PackNormalise(m_basePath);
}

int TPackContainer::FindEntry(std::string_view name, int dir, int kind) const
{
    if (dir < 0 || dir >= static_cast<int>(m_dirs.size())) return -1;
    const RPackDir& d = m_dirs[static_cast<std::size_t>(dir)];
    for (std::int32_t i = 0; i < d.Count; ++i) {
        const int index = d.FirstEntry + i;
        const RPackEntry& e = m_entries[static_cast<std::size_t>(index)];
        if (NameOf(e) != name) continue;
        // The first entry of that name decides: if it is of the other kind, the search ends with
        // -1 and later entries are not tried.
        return e.Kind == kind ? index : -1;
    }
    return -1;
}

// Strips the base path and one leading separator, then descends piece by piece. For "pics\a.gif",
// "pics" must be a directory entry of the root and "a.gif" a file entry of the directory it names.
int TPackContainer::FindFile(const std::string& path) const
{
    if (m_dirs.empty() || path.size() > kPackPathLimit) return -1;
    std::string copy = path;
    PackNormalise(copy);
    std::string_view rest = copy;
    if (!m_basePath.empty() && rest.starts_with(m_basePath)) rest.remove_prefix(m_basePath.size());
    if (rest.starts_with('\\')) rest.remove_prefix(1);
    int dir = m_rootDir;
    while (true) {
        const auto cut = rest.find('\\');
        const std::string_view piece = rest.substr(0, cut);
        // An empty path, a doubled separator and a trailing one all end here.
        if (piece.empty()) return -1;
        if (cut == std::string_view::npos) return FindEntry(piece, dir, kPackKindFile);
        const int entry = FindEntry(piece, dir, kPackKindDir);
        if (entry < 0) return -1;
        // LoadDirectory has already checked that this index names an existing directory record.
        dir = m_entries[static_cast<std::size_t>(entry)].Offset;
        rest.remove_prefix(cut + 1);
    }
}

// Gives 0 on success and -1 otherwise. The stream is assigned only once the bytes are complete, so
// a failure leaves its content alone.
int TPackContainer::LoadEntry(int entry, TMemoryStream& stream) const
{
    const RPackEntry* e = Entry(entry);
    if (!e || e->Kind != kPackKindFile || m_fd < 0) return -1;
    const auto stored = static_cast<std::size_t>(e->PackedSize);
    const auto size = static_cast<std::size_t>(e->Size);
    // Implausible sizes are turned down before any buffer is allocated or byte read.
    if (stored != size && !PlausibleUnpackedSize(stored, size)) return -1;
    std::string storedBytes(stored, '\0');
    if (!ReadAt(m_fd, m_dataStart + static_cast<std::uint64_t>(e->Offset), storedBytes.data(), stored)) return -1;
    // As with the directory block, equal sizes mean the bytes are stored unpacked.
    if (stored == size) {
        stream.Assign(std::move(storedBytes));
        return 0;
    }
    std::string bytes;
    if (!InflateExactly(storedBytes.data(), stored, size, bytes)) return -1;
    stream.Assign(std::move(bytes));
    return 0;
}

// One path buffer serves the whole recursion: a name is appended, used, and cut off again at the
// prefix length, so each level leaves the buffer as it found it.
void TPackContainer::WalkDir(int dir, std::string& path, bool includeHidden, std::vector<bool>& entered,
                             const std::function<void(const std::string&, int)>& visit) const
{
    // Marked before descending, so a directory that leads back to itself ends the recursion. The
    // marks are never cleared during a walk, so a directory named by two entries is walked once.
    entered[static_cast<std::size_t>(dir)] = true;
    const RPackDir& d = m_dirs[static_cast<std::size_t>(dir)];
    const std::size_t prefix = path.size();
    for (std::int32_t i = 0; i < d.Count; ++i) {
        const int index = d.FirstEntry + i;
        const RPackEntry& e = m_entries[static_cast<std::size_t>(index)];
        const std::string_view name = NameOf(e);
        if (!includeHidden && name.starts_with('.')) continue;
        if (e.Kind == kPackKindDir) {
            // A path that could not be looked up is not listed either.
            if (prefix + name.size() + 1 >= kPackPathLimit) continue;
            if (entered[static_cast<std::size_t>(e.Offset)]) continue;
            path.append(name);
            path += '\\';
            WalkDir(e.Offset, path, includeHidden, entered, visit);
        } else {
            if (prefix + name.size() > kPackPathLimit) continue;
            path.append(name);
            // The visitor gets the shared buffer by reference and must copy the path if it wants
            // to keep it, as ListPackFiles does.
            visit(path, index);
        }
        path.resize(prefix);
    }
}

void TPackContainer::Walk(bool includeHidden, const std::function<void(const std::string&, int)>& visit) const
{
    if (m_dirs.empty()) return;
    std::vector<bool> entered(m_dirs.size(), false);
    std::string path;
    path.reserve(kPackPathLimit);
    // The root is entered with an empty path, so visited paths are relative to it and carry no
    // base path.
    WalkDir(m_rootDir, path, includeHidden, entered, visit);
}

} // namespace

// The result is 0 on every return; failure is reported by EFOpenError or EPackError.
int OpenPackFile(const std::string& fileName)
{
    g_container.Open(fileName);
    return 0;
}

void ClosePackFile()
{
    g_container.Release();
    g_container.SetBasePath({});
}

int SetPackBasePath(const std::string& path)
{
    g_container.SetBasePath(path);
    return 0;
}

int FindPackFile(const std::string& path) { return g_container.FindFile(path); }

int FindPackEntry(const std::string& name, int dir, int kind) { return g_container.FindEntry(name, dir, kind); }

int LoadPackEntry(int entry, TMemoryStream& stream) { return g_container.LoadEntry(entry, stream); }

// A missing member and one that cannot be read or unpacked both give -1.
int LoadFromPack(const std::string& path, TMemoryStream& stream)
{
    const int entry = FindPackFile(path);
    return entry < 0 ? -1 : LoadPackEntry(entry, stream);
}

// The disk is asked first here, whereas TComprStream takes the container's copy when both exist.
bool PackFileExists(const std::string& path) { return WinFileExists(path) || FindPackFile(path) != -1; }

void ListPackFiles(TDynamicStringArray& list)
{
    list.clear();
    std::size_t capacity = 0;
    WalkPackFiles(false, [&](const std::string& path, int) {
        // Room grows in steps of 1024 names: at 0 the list reserves 1024, at 1024 it reserves
        // 2048. The surplus is given back at the end.
        if (list.size() == capacity) {
            capacity += 1024;
            list.reserve(capacity);
        }
        list.push_back(path);
    });
    list.shrink_to_fit();
}

void WalkPackFiles(bool includeHidden, const std::function<void(const std::string& path, int entry)>& visit)
{
    g_container.Walk(includeHidden, visit);
}

int PackEntryCount() { return g_container.EntryCount(); }

int PackRootDir() { return g_container.RootDir(); }

// Hands out a copy, which stays usable after the container is closed.
std::optional<RPackEntry> PackEntryAt(int entry)
{
    const RPackEntry* e = g_container.Entry(entry);
    return e ? std::optional<RPackEntry>(*e) : std::nullopt;
}

std::string PackEntryName(const RPackEntry& entry) { return std::string(NameOf(entry)); }

namespace {
std::function<void(const std::string&)>& ReadHook()
{
    // A local static is constructed on first use, so the hook can be set from another file's
    // static initialiser.
    static std::function<void(const std::string&)> hook;
    return hook;
}
} // namespace

TComprStreamReadHook SetComprStreamReadHook(TComprStreamReadHook hook)
{
    return std::exchange(ReadHook(), std::move(hook));
}

// Tries the container first and the disk second; a member that fails to unpack also falls through
// to the disk. When neither works the constructor throws, so a finished object holds the whole
// file with its position at 0.
TComprStream::TComprStream(const std::string& fileName, [[maybe_unused]] std::uint16_t mode)
{
    // The hook runs before the lookup, so it also hears of names that then fail to open.
    if (ReadHook()) ReadHook()(fileName);
    if (LoadFromPack(fileName, *this) == 0) return;
    struct stat st {};
    const int fd = OpenRegularFile(fileName, st);
    std::string bytes;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is repeated; other errors close the descriptor before
        // throwing, as nothing else owns it.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw EInOutError(fileName);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    Assign(std::move(bytes));
}
