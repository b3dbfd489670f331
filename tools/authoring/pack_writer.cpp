/*
 * Packs a tree of folders and files into one container: two masked header words, a directory block
 * that may be compressed, then the stored bytes of the files end to end. The tree comes from a
 * folder on disk or from the caller, and each file's bytes are held in its node or read from its
 * source while packing. One route builds the whole image in memory, with one thread or several;
 * the other streams through scratch files under a memory window. LayoutDir numbers the folders and
 * entries for all of them, and the threaded routes pair results with entries by position, so
 * CollectFiles must list files in the order LayoutDir visits them. Positions and sizes are signed
 * 32-bit values, which sets the 2 GB limit.
 */
#include "pack_writer.h"

#include "authoring/file_input.h"
#include "data/text.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// This is 2147483647, the largest value the signed 32-bit offset and size fields can hold.
constexpr std::uint64_t kMaxContainerSize = std::numeric_limits<std::int32_t>::max();

// Shifting the bytes out keeps the output little-endian whatever the host's byte order: 0x01020304
// is appended as 04 03 02 01.
void PutLe32(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 24) & 0xFF);
}

std::string Compress(const std::string& bytes, int level)
{
    // compressBound gives the worst case, so the buffer suffices even for data that grows.
    // compress2 then overwrites size with the length it really used, and the string is cut to
    // that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), level) != Z_OK)
        throw std::runtime_error("zlib could not compress a block");
    out.resize(size);
    return out;
}

// The stored form of a block and whether it is the compressed one.
std::pair<std::string, bool> StoredForm(std::string bytes, TPackCompression compression,
                                       int level = Z_BEST_COMPRESSION)
{
    // An empty input stays empty in every mode; a zlib stream of nothing would still take a few
    // bytes. StreamFile has to follow the same rule.
    if (compression == TPackCompression::Never || bytes.empty()) return {std::move(bytes), false};
    std::string packed = Compress(bytes, compression == TPackCompression::StoredBlocks ? Z_NO_COMPRESSION : level);
    // A tie goes to the plain bytes: 100 bytes that pack to 100 are stored as they are. Under Auto
    // a compressed form is therefore strictly shorter than its source.
    if (compression == TPackCompression::Auto && packed.size() >= bytes.size()) return {std::move(bytes), false};
    return {std::move(packed), true};
}

// Throws std::length_error, which is not an EPackWriteError and names no file, so a caller that
// catches only the latter will miss it.
std::int32_t CheckedInt32(std::uint64_t value)
{
    if (value > kMaxContainerSize) throw std::length_error("the container would pass 2 GB");
    return static_cast<std::int32_t>(value);
}

// Adds a file's entry and stored bytes to the image.
using TAddFile = std::function<RPackEntry(RPackImage&, const RPackNode&)>;

// Fills the record dirIndex, which the caller must already have pushed, and then the folder's
// subtree. For a root holding folder a and file b, dirs[0] becomes {0, 2}, a is given record 1,
// and a's own children start at entry 2.
void LayoutDir(const RPackNode& node, std::int32_t dirIndex, RPackImage& image, const TAddFile& addFile)
{
    const std::size_t first = image.entries.size();
    image.dirs[static_cast<std::size_t>(dirIndex)] = {CheckedInt32(first), CheckedInt32(node.children.size())};
    // The whole run of entries is claimed before any recursion, so a folder's children stay
    // contiguous and FirstEntry with Count is enough to find them. The vectors may move as they
    // grow, hence the indexes instead of references.
    image.entries.resize(first + node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const RPackNode& child = node.children[i];
        if (child.isDir) {
            const auto index = CheckedInt32(image.dirs.size());
            image.dirs.push_back({});
            // A folder's Offset holds the index of its directory record, not a position in the
            // data. The second loop reads it back to know which record to fill.
            image.entries[first + i] = MakePackEntry(child.name, kPackKindDir, index, 0, 0);
        } else {
            image.entries[first + i] = addFile(image, child);
        }
    }
    // Descending only after the first loop puts a folder's own files before those of its
    // subfolders. CollectFiles repeats this order, and changing one without the other would give
    // files each other's bytes.
    for (std::size_t i = 0; i < node.children.size(); ++i)
        if (node.children[i].isDir) LayoutDir(node.children[i], image.entries[first + i].Offset, image, addFile);
}

// The files in the order LayoutDir stores them: a folder's own files, then its folders'.
void CollectFiles(const RPackNode& node, std::vector<const RPackNode*>& files)
{
    for (const RPackNode& child : node.children)
        if (!child.isDir) files.push_back(&child);
    for (const RPackNode& child : node.children)
        if (child.isDir) CollectFiles(child, files);
}

std::string ReadFileBytes(const fs::path& path)
{
    std::string bytes;
    std::string error;
    if (!ReadRegularFile(path.string(), bytes, error)) throw EPackWriteError(path.string(), "cannot be read: " + error);
    return bytes;
}

// A file's bytes, held or read from its source.
std::string FileBytes(const RPackNode& file) { return file.source.empty() ? file.bytes : ReadFileBytes(file.source); }

// Builds nodes that carry source paths rather than contents, so reading a large folder costs
// little memory. The total runs on through the recursion and covers the whole tree.
struct RFolderReader {
    std::uint64_t total = 0;

    // pathLength: the length of the folder's path inside the container, "\" included.
    void Read(const fs::path& folder, std::size_t pathLength, RPackNode& node)
    {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) throw EPackWriteError(folder.string(), "cannot be listed: " + ec.message());
        // The disk path travels with each node because the stored name may differ from it after
        // normalising, and the duplicate message must name both real files.
        std::vector<std::pair<RPackNode, fs::path>> children;
        for (const auto& entry : it) {
            const fs::path path = entry.path();
            const std::string utf8 = path.filename().string();
            auto name = Utf8ToCp1251(utf8);
            if (!name) throw EPackWriteError(path.string(), "name cannot be written in Windows-1251");
            // The length is counted after conversion, so a Cyrillic letter counts as one byte here
            // although it takes two in UTF-8.
            if (name->size() > kPackMaxName)
                throw EPackWriteError(path.string(), "name is over " + std::to_string(kPackMaxName) + " bytes");
            if (pathLength + name->size() > kPackPathLimit)
                throw EPackWriteError(path.string(), "path is over " + std::to_string(kPackPathLimit) +
                                                         " characters in the container");
            PackNormalise(*name);
            RPackNode child;
            child.name = std::move(*name);
            // fs::status follows symbolic links, so a link to a file or folder is packed as what
            // it points to.
            const fs::file_status status = fs::status(path, ec);
            if (ec) throw EPackWriteError(path.string(), "cannot be read: " + ec.message());
            if (fs::is_directory(status)) {
                child.isDir = true;
                // The extra 1 is the separator. Inside a top folder "a" the prefix length is 2, so
                // "b.htm" there has a container path of 7.
                Read(path, pathLength + child.name.size() + 1, child);
            } else if (fs::is_regular_file(status)) {
                child.source = path.string();
                // These are unpacked sizes, so a folder over the limit is refused here even if
                // compression would have brought it below. On failure file_size returns a huge
                // value, which is why ec is tested before total is used.
                total += fs::file_size(path, ec);
                if (ec) throw EPackWriteError(path.string(), "cannot be read: " + ec.message());
                if (total > kMaxContainerSize) throw EPackWriteError(path.string(), "makes the container pass 2 GB");
            } else {
                throw EPackWriteError(path.string(), "is neither a file nor a folder");
            }
            children.emplace_back(std::move(child), path);
        }
        // Directory iteration has no defined order. Sorting by the stored bytes makes the layout
        // repeatable and brings equal names together, so the check that follows need only compare
        // neighbours.
        std::sort(children.begin(), children.end(),
                  [](const auto& a, const auto& b) { return a.first.name < b.first.name; });
        for (std::size_t i = 1; i < children.size(); ++i)
            if (children[i - 1].first.name == children[i].first.name)
                throw EPackWriteError(children[i - 1].second.string(),
                                      "has the same stored name as " + children[i].second.string());
        node.children.reserve(children.size());
        for (auto& c : children) node.children.push_back(std::move(c.first));
    }
};

// The streaming writer's pieces.

constexpr std::size_t kPiece = std::size_t{1} << 20;
// What a file in the window costs beside its bytes, so that a run of empty files stays bounded too.
constexpr std::size_t kFileOverhead = 4096;

// A descriptor that closes itself.
class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    // The source is left with -1, so its destructor does not close the descriptor that now belongs
    // here.
    TFd(TFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TFd& operator=(TFd&& other) noexcept
    {
        // The old descriptor goes to the temporary and is closed when that dies, so assigning a
        // fresh object closes what was held.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~TFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads errno, so call it straight after the failing system call, before anything else can change
// the value.
[[noreturn]] void ThrowWriteError(const std::string& outName)
{
    throw EPackWriteError(outName, std::string("cannot be written: ") + std::strerror(errno));
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& outName)
{
    // write may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated, and a return of 0 counts as failure so that the loop cannot
    // spin.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowWriteError(outName);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Returns 0 only at the end of the file when size is not 0. A result shorter than size is normal
// and must not be taken for the end.
std::size_t ReadPiece(int fd, char* into, std::size_t size, const std::string& source)
{
    while (true) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw EPackWriteError(source, std::string("cannot be read: ") + std::strerror(errno));
    }
}

// An unnamed file in a folder, gone once closed, so a failure at any point leaves nothing behind.
TFd OpenScratch(const fs::path& folder, const std::string& outName)
{
    // O_TMPFILE needs support from the file system; where the open fails, a named file is made and
    // unlinked at once, and its open descriptor keeps it usable.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return TFd(fd);
    std::string name = (folder / ".pack-XXXXXX").string();
    TFd named(::mkostemp(name.data(), O_CLOEXEC));
    if (named.Get() < 0) ThrowWriteError(outName);
    ::unlink(name.c_str());
    return named;
}

// Appends a scratch file, which holds count bytes, to the end of to.
void CopyFile(int from, int to, std::uint64_t count, const std::string& outName)
{
    std::uint64_t copied = 0;
    std::string error;
    // The scratch file's position stands at its end after writing, so it must be rewound or
    // nothing would be copied.
    if (::lseek(from, 0, SEEK_SET) != 0) ThrowWriteError(outName);
    if (!CopyToEnd(from, to, copied, error)) throw EPackWriteError(outName, "cannot be written: " + error);
    // The directory offsets are worked out from count, so a short copy would shift every file
    // stored after it.
    if (copied != count) throw EPackWriteError(outName, "cannot be written: a part of it went missing");
}

// stored is the length in the container and size the length of the source; they are equal when the
// bytes are kept as they are.
struct RStreamed {
    std::uint64_t stored = 0;
    std::uint64_t size = 0;
};

// Copies a source as it is into an empty scratch file.
RStreamed CopyRaw(int in, const std::string& source, int scratch, const std::string& outName)
{
    std::string piece(kPiece, '\0');
    RStreamed done;
    for (std::size_t n; (n = ReadPiece(in, piece.data(), kPiece, source)) > 0;) {
        done.size += n;
        // Checked against what has actually been read, before writing, so a source that grows
        // during the copy is still stopped at the limit.
        if (done.size > kMaxContainerSize) throw std::length_error("the container would pass 2 GB");
        WriteAll(scratch, piece.data(), n, outName);
    }
    done.stored = done.size;
    return done;
}

// The stored form of a file too big for the window, made piece by piece into an empty scratch
// file: the bytes StoredForm gives (zlib's output does not depend on how its input is cut up).
RStreamed StreamFile(const std::string& source, int scratch, TPackCompression compression, int level,
                     const std::string& outName)
{
    std::string error;
    long long expected = 0;
    TFd in(OpenRegularFile(source, error, &expected));
    if (in.Get() < 0) throw EPackWriteError(source, "cannot be read: " + error);
    if (compression == TPackCompression::Never) return CopyRaw(in.Get(), source, scratch, outName);

    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("zlib could not compress a block");
    // Ends the zlib stream on every way out, exceptions included.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
    std::string piece(kPiece, '\0');
    std::string packed(kPiece, '\0');
    RStreamed done;
    bool abandoned = false;
    // A read of 0 bytes switches deflate to Z_FINISH, and only then can it report Z_STREAM_END.
    // The loop therefore runs once more after the last piece of data.
    for (int rc = Z_OK; rc != Z_STREAM_END && !abandoned;) {
        const std::size_t n = ReadPiece(in.Get(), piece.data(), kPiece, source);
        done.size += n;
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(n);
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room. If the output ended exactly at the buffer's edge, the extra call can return
        // Z_BUF_ERROR, which is harmless and so is not treated as a failure.
        do {
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(kPiece);
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("zlib could not compress a block");
            const std::size_t out = kPiece - z.avail_out;
            WriteAll(scratch, packed.data(), out, outName);
            done.stored += out;
        } while (z.avail_out == 0);
        if (done.size > kMaxContainerSize || done.stored > kMaxContainerSize)
            throw std::length_error("the container would pass 2 GB");
        // Output only grows: once it is as long as the file, Auto stores the file as it is.
        abandoned = compression == TPackCompression::Auto && done.stored >= static_cast<std::uint64_t>(expected) &&
                    done.stored >= done.size;
    }
    // Matches StoredForm: empty files, and under Auto files that gained nothing, are kept as they
    // are. A file that shrinks only near its end is still judged fairly, since giving up early
    // needs output at least as long as the whole expected file.
    if (done.size == 0 || (compression == TPackCompression::Auto && (abandoned || done.stored >= done.size))) {
        // Truncating does not move the file position, so without the seek the raw copy would start
        // after a gap of zeros. The source is rewound too, because it has been read at least in
        // part.
        if (::ftruncate(scratch, 0) != 0 || ::lseek(scratch, 0, SEEK_SET) != 0 || ::lseek(in.Get(), 0, SEEK_SET) != 0)
            ThrowWriteError(outName);
        return CopyRaw(in.Get(), source, scratch, outName);
    }
    return done;
}

} // namespace

// what() gives "file: problem", while the two parts are also kept apart for callers that format
// their own message.
EPackWriteError::EPackWriteError(const std::string& file, const std::string& problem)
    : std::runtime_error(file + ": " + problem), m_file(file), m_problem(problem)
{
}

RPackEntry MakePackEntry(std::string_view name, std::int32_t kind, std::int32_t offset, std::int32_t packedSize,
                         std::int32_t size)
{
    RPackEntry e;
    // A name longer than the field is cut without an error, so length must be checked earlier, as
    // RFolderReader does against kPackMaxName.
    std::memcpy(e.Name, name.data(), std::min(name.size(), kPackNameField));
    e.Kind = kind;
    e.Offset = offset;
    e.PackedSize = packedSize;
    e.Size = size;
    return e;
}

RPackEntry AddPackFile(RPackImage& image, std::string_view name, const std::string& bytes, TPackCompression compression)
{
    auto [stored, packed] = StoredForm(bytes, compression);
    const std::int32_t offset = CheckedInt32(image.data.size());
    // The end must fit as well as the start: 1000 bytes at offset 2147483000 pass the first check
    // and fail this one. It runs before the append, so the data is unchanged when it throws.
    CheckedInt32(image.data.size() + stored.size());
    image.data += stored;
    return MakePackEntry(name, kPackKindFile, offset, CheckedInt32(stored.size()), CheckedInt32(bytes.size()));
}

RPackImage LayoutPack(const RPackNode& root, TPackCompression fileCompression)
{
    RPackImage image;
    // Record 0 is the root, and it must exist before LayoutDir fills it. The root has no entry of
    // its own, so its name is not stored.
    image.dirs.push_back({});
    image.rootDir = 0;
    LayoutDir(root, 0, image, [fileCompression](RPackImage& im, const RPackNode& file) {
        return AddPackFile(im, file.name, FileBytes(file), fileCompression);
    });
    return image;
}

RPackImage LayoutPackParallel(const RPackNode& root, unsigned threads, TPackCompression fileCompression, int level)
{
    std::vector<const RPackNode*> files;
    CollectFiles(root, files);
    std::vector<std::pair<std::string, bool>> stored(files.size());
    std::vector<std::size_t> sizes(files.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // The count is kept between 1 and the number of files; the calling thread is one of them, so
    // an empty tree starts no extra thread.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, files.size())));
    // Workers take the next file by number, so a slow big file never holds up the others; each
    // result lands in the file's own slot and the layout below reads them in the stored order.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        // The atomic increment gives each index to one worker, so slots are written without a
        // lock. After a failure the others carry on, and the exception kept is the first recorded,
        // not necessarily that of the first file.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            try {
                std::string bytes = FileBytes(*files[i]);
                sizes[i] = bytes.size();
                stored[i] = StoredForm(std::move(bytes), fileCompression, level);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is carried
                // to the calling thread and rethrown after the joins.
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);

    RPackImage image;
    image.dirs.push_back({});
    image.rootDir = 0;
    // Counts files as LayoutDir meets them, which pairs each entry with the slot CollectFiles gave
    // it. bytes is bound before the count moves on, so the order in which the arguments are
    // evaluated does not matter.
    std::size_t taken = 0;
    LayoutDir(root, 0, image, [&](RPackImage& im, const RPackNode& file) {
        const std::string& bytes = stored[taken].first;
        const std::int32_t offset = CheckedInt32(im.data.size());
        CheckedInt32(im.data.size() + bytes.size());
        im.data += bytes;
        return MakePackEntry(file.name, kPackKindFile, offset, CheckedInt32(bytes.size()),
                             CheckedInt32(sizes[taken++]));
    });
    return image;
}

// File offsets count from the start of the data area, so they hold whatever length the directory
// block is stored in. WritePackFile relies on this to lay out the directory last.
std::string WritePackImage(const RPackImage& image)
{
    std::string block;
    block.reserve(kPackDirBlockHeaderSize + image.dirs.size() * kPackDirRecordSize +
                  image.entries.size() * kPackEntryRecordSize);
    PutLe32(block, static_cast<std::uint32_t>(image.dirs.size()));
    PutLe32(block, static_cast<std::uint32_t>(image.entries.size()));
    PutLe32(block, 0);
    PutLe32(block, static_cast<std::uint32_t>(image.rootDir));
    for (const RPackDir& d : image.dirs) {
        PutLe32(block, static_cast<std::uint32_t>(d.FirstEntry));
        PutLe32(block, static_cast<std::uint32_t>(d.Count));
    }
    for (const RPackEntry& e : image.entries) {
        block.append(e.Name, kPackNameField);
        PutLe32(block, static_cast<std::uint32_t>(e.Offset));
        PutLe32(block, static_cast<std::uint32_t>(e.PackedSize));
        PutLe32(block, static_cast<std::uint32_t>(e.Size));
        PutLe32(block, static_cast<std::uint32_t>(e.Kind));
    }
    const auto [stored, packed] = StoredForm(block, image.directoryCompression);
    // Uncompressed storage is marked by a difference of 0; a compressed block that grew wraps.
    const std::uint32_t difference = packed ? static_cast<std::uint32_t>(block.size() - stored.size()) : 0;
    std::string out;
    out.reserve(kPackHeaderSize + stored.size() + image.data.size());
    PutLe32(out, difference ^ kPackDiffMask);
    PutLe32(out, static_cast<std::uint32_t>(stored.size()) ^ kPackSizeMask);
    out += stored;
    out += image.data;
    return out;
}

// The workers read and compress while the calling thread writes results in order. Nothing goes to
// fd until all the data is gathered, so a file that fails to read or compress leaves fd untouched.
void WritePackFile(const RPackNode& root, int fd, const std::string& outName, const RPackWriteOptions& options)
{
    std::vector<const RPackNode*> files;
    CollectFiles(root, files);
    const std::size_t count = files.size();
    const std::size_t window = std::max<std::size_t>(options.window, 1);
    const fs::path outPath(outName);
    const fs::path folder = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");

    // A file over a quarter of the window goes through a scratch file of its own rather than
    // memory; it still takes that quarter, so that few such files are ever in flight at once.
    std::vector<std::size_t> cost(count);
    std::vector<char> big(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t size = files[i]->bytes.size();
        if (!files[i]->source.empty()) {
            std::error_code ec;
            size = fs::file_size(files[i]->source, ec);
            if (ec) size = 0; // the reading tells what is wrong
            // StreamFile passes the level straight to deflate and has no case for StoredBlocks, so
            // files in that mode stay in memory whatever their size.
            big[i] = size > window / 4 && options.fileCompression != TPackCompression::StoredBlocks;
        }
        // With a window of 64 MiB, a 20 MiB file is over the 16 MiB quarter and is charged 16 MiB;
        // a 10 MiB file is charged its size plus 4096.
        cost[i] = big[i] ? window / 4 : static_cast<std::size_t>(std::min<std::uint64_t>(size, window)) + kFileOverhead;
    }

    struct RSlot {
        bool ready = false;
        std::exception_ptr failure;
        std::string bytes; // the stored form, when not in a scratch file
        TFd scratch;
        std::uint64_t stored = 0;
        std::uint64_t size = 0;
    };
    std::vector<RSlot> slots(count);
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t inFlight = 0;
    bool stopping = false;
    // Files are taken in the stored order while the window has room (one always may, alone), and
    // each lands in its own slot; the writing below takes them in the same order.
    auto work = [&] {
        std::unique_lock<std::mutex> hold(lock);
        while (true) {
            // next == count is tested before cost[next] so that the index stays in range. The
            // inFlight == 0 case admits a file that costs more than the window. It also prevents a
            // standstill: if the writer waits for a file not yet taken, all the earlier ones are
            // written and nothing is in flight.
            changed.wait(hold, [&] {
                return stopping || next == count || inFlight == 0 || inFlight + cost[next] <= window;
            });
            if (stopping || next == count) return;
            const std::size_t i = next++;
            inFlight += cost[i];
            hold.unlock();
            RSlot slot;
            try {
                const RPackNode& file = *files[i];
                if (big[i]) {
                    slot.scratch = OpenScratch(folder, outName);
                    const RStreamed streamed =
                        StreamFile(file.source, slot.scratch.Get(), options.fileCompression, options.level, outName);
                    slot.stored = streamed.stored;
                    slot.size = streamed.size;
                } else {
                    std::string bytes = FileBytes(file);
                    slot.size = bytes.size();
                    slot.bytes = StoredForm(std::move(bytes), options.fileCompression, options.level).first;
                    slot.stored = slot.bytes.size();
                }
            } catch (...) {
                // The failure waits in its slot until the writer reaches it, so the error reported
                // is that of the earliest failing file in stored order.
                slot.failure = std::current_exception();
            }
            slot.ready = true;
            hold.lock();
            slots[i] = std::move(slot);
            changed.notify_all();
        }
    };
    // Stops and joins the threads on every way out; destroying a joinable std::thread would end
    // the program. It is declared after the slots, lock and condition, so it is destroyed before
    // them and no worker outlives what it uses.
    struct RWorkers {
        std::vector<std::thread> threads;
        std::function<void()> stop;
        ~RWorkers()
        {
            if (stop) stop();
            for (std::thread& t : threads) t.join();
        }
    } workers;
    workers.stop = [&] {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
    };
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    // With no files this gives 0 threads, the loops below do nothing, and a container with only a
    // header and directory is written.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    for (unsigned t = 0; t < threads; ++t) workers.threads.emplace_back(work);

    // The data area, in order, into a scratch file: the directory before it is known only at the end.
    const TFd data = OpenScratch(folder, outName);
    struct RPlace {
        std::int32_t offset, stored, size;
    };
    std::vector<RPlace> places(count);
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        RSlot slot;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return slots[i].ready; });
            slot = std::move(slots[i]);
        }
        if (slot.failure) std::rethrow_exception(slot.failure);
        places[i] = {CheckedInt32(written), CheckedInt32(slot.stored), CheckedInt32(slot.size)};
        // Checks the new end before writing. Stored lengths of 300 and 200 give offsets 0 and 300
        // and leave written at 500.
        CheckedInt32(written + slot.stored);
        if (slot.scratch.Get() >= 0) CopyFile(slot.scratch.Get(), data.Get(), slot.stored, outName);
        else WriteAll(data.Get(), slot.bytes.data(), slot.bytes.size(), outName);
        written += slot.stored;
        // Frees the bytes or closes the scratch file before the cost is given back, so the workers
        // cannot fill room that is still occupied. The charge thus lasts from taking a file until
        // it is written.
        slot = RSlot();
        {
            const std::lock_guard<std::mutex> hold(lock);
            inFlight -= cost[i];
        }
        changed.notify_all();
    }

    RPackImage image;
    image.dirs.push_back({});
    image.rootDir = 0;
    image.directoryCompression = options.directoryCompression;
    std::size_t taken = 0;
    LayoutDir(root, 0, image, [&](RPackImage&, const RPackNode& file) {
        const RPlace& p = places[taken++];
        return MakePackEntry(file.name, kPackKindFile, p.offset, p.stored, p.size);
    });
    // image.data was left empty, so this yields just the header and directory, and the gathered
    // data is appended after it.
    const std::string head = WritePackImage(image);
    WriteAll(fd, head.data(), head.size(), outName);
    CopyFile(data.Get(), fd, written, outName);
}

// Only names, types and sizes are looked at here. Contents are opened later through the source
// paths, so the folder must still be there when the tree is packed.
RPackNode ReadPackFolder(const std::string& nativeFolder)
{
    std::error_code ec;
    if (!fs::is_directory(nativeFolder, ec)) throw EPackWriteError(nativeFolder, "is not a folder");
    RPackNode root;
    root.isDir = true;
    RFolderReader reader;
    reader.Read(nativeFolder, 0, root);
    return root;
}

std::string BuildPackFromFolder(const std::string& nativeFolder, TPackCompression directoryCompression,
                                TPackCompression fileCompression)
{
    RPackImage image = LayoutPack(ReadPackFolder(nativeFolder), fileCompression);
    // Can be set after the layout because only WritePackImage uses it; the files' own mode has
    // already been applied.
    image.directoryCompression = directoryCompression;
    return WritePackImage(image);
}
