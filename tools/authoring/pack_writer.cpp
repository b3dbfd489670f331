/*
 * Builds a packed container from a tree of files and folders. ReadPackFolder turns a native folder
 * into a sorted RPackNode tree, LayoutPack or LayoutPackParallel flattens the tree into directory
 * records, entry records and one data area, and WritePackImage serialises that image.
 * BuildPackFromFolder runs the three steps in that order. Positions, sizes and counts are held in
 * signed 32-bit fields, so CheckedInt32 guards the layout and an image that would pass the limit
 * ends in an exception. The parallel layout depends on CollectFiles and LayoutDir visiting files
 * in the same order.
 */
#include "pack_writer.h"

#include "authoring/file_input.h"
#include "data/text.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The limit is 2147483647, the largest value the signed 32-bit offset and size fields can hold.
constexpr std::uint64_t kMaxContainerSize = std::numeric_limits<std::int32_t>::max();

// Splits the value by shifts, so the output does not depend on the host's byte order: 0x12345678
// is appended as 78 56 34 12.
void PutLe32(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 24) & 0xFF);
}

std::string Compress(const std::string& bytes, int level)
{
    // compressBound gives the worst-case length, so even data that grows has room. compress2 takes
    // size as the capacity and overwrites it with the length really written, which the resize
    // below cuts the buffer to.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), level) != Z_OK)
        throw std::runtime_error("zlib could not compress a block");
    out.resize(size);
    return out;
}

// The stored form of a block and whether it is the compressed one.
std::pair<std::string, bool> StoredForm(const std::string& bytes, TPackCompression compression,
                                       int level = Z_BEST_COMPRESSION)
{
    // An empty block is stored as it is in every mode, Always and StoredBlocks included, so its
    // stored size is 0.
    if (compression == TPackCompression::Never || bytes.empty()) return {bytes, false};
    std::string packed = Compress(bytes, compression == TPackCompression::StoredBlocks ? Z_NO_COMPRESSION : level);
    // A tie goes to the plain form: 100 bytes that pack to 100 are stored unpacked, and 100 that
    // pack to 99 are stored packed.
    if (compression == TPackCompression::Auto && packed.size() >= bytes.size()) return {bytes, false};
    return {std::move(packed), true};
}

// Narrows a size, offset or record number to the field's type and throws std::length_error instead
// of letting it wrap to a negative number. Some callers drop the result and want just the check.
std::int32_t CheckedInt32(std::uint64_t value)
{
    if (value > kMaxContainerSize) throw std::length_error("the container would pass 2 GB");
    return static_cast<std::int32_t>(value);
}

// Adds a file's entry and stored bytes to the image.
using TAddFile = std::function<RPackEntry(RPackImage&, const RPackNode&)>;

void LayoutDir(const RPackNode& node, std::int32_t dirIndex, RPackImage& image, const TAddFile& addFile)
{
    // The run for this folder's children is reserved before anything is filled, which keeps it
    // contiguous while subfolders append theirs behind it. For a root holding file a and folder d,
    // where d holds x, entries 0 and 1 belong to the root and entry 2 to d, so dirs become {0, 2}
    // and {2, 1}. The caller must already have added the record at dirIndex.
    const std::size_t first = image.entries.size();
    image.dirs[static_cast<std::size_t>(dirIndex)] = {CheckedInt32(first), CheckedInt32(node.children.size())};
    image.entries.resize(first + node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const RPackNode& child = node.children[i];
        if (child.isDir) {
            // A folder's entry keeps the number of its directory record in Offset, not a position
            // in the data area. The empty record is pushed now and filled when the second loop
            // descends into it.
            const auto index = CheckedInt32(image.dirs.size());
            image.dirs.push_back({});
            image.entries[first + i] = MakePackEntry(child.name, kPackKindDir, index, 0, 0);
        } else {
            image.entries[first + i] = addFile(image, child);
        }
    }
    // Descending after the first loop puts a folder's own files in the data area before those of
    // its subfolders. Entries are reached by index because the recursion grows the vector and may
    // move it.
    for (std::size_t i = 0; i < node.children.size(); ++i)
        if (node.children[i].isDir) LayoutDir(node.children[i], image.entries[first + i].Offset, image, addFile);
}

// The files in the order LayoutDir stores them: a folder's own files, then its folders'.
void CollectFiles(const RPackNode& node, std::vector<const RPackNode*>& files)
{
    // Two passes, like LayoutDir's. One mixed pass would number the files differently, and
    // LayoutPackParallel would then pair an entry with another file's bytes.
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

struct RFolderReader {
    // Sum of unpacked sizes over the whole recursion, so the 2 GB limit is applied before
    // compression is tried.
    std::uint64_t total = 0;

    // pathLength: the length of the folder's path inside the container, "\" included.
    void Read(const fs::path& folder, std::size_t pathLength, RPackNode& node)
    {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) throw EPackWriteError(folder.string(), "cannot be listed: " + ec.message());
        std::vector<std::pair<RPackNode, fs::path>> children;
        for (const auto& entry : it) {
            const fs::path path = entry.path();
            const std::string utf8 = path.filename().string();
            auto name = Utf8ToCp1251(utf8);
            if (!name) throw EPackWriteError(path.string(), "name cannot be written in Windows-1251");
            if (name->size() > kPackMaxName)
                throw EPackWriteError(path.string(), "name is over " + std::to_string(kPackMaxName) + " bytes");
            // With pathLength 5 for "html\" and a name of 5 bytes the path counts 10. Checked
            // here, while the native path is at hand for the message.
            if (pathLength + name->size() > kPackPathLimit)
                throw EPackWriteError(path.string(), "path is over " + std::to_string(kPackPathLimit) +
                                                         " characters in the container");
            PackNormalise(*name);
            RPackNode child;
            child.name = std::move(*name);
            // status follows symbolic links, so a link to a folder is read as a folder and a link
            // to a file as a file.
            const fs::file_status status = fs::status(path, ec);
            if (ec) throw EPackWriteError(path.string(), "cannot be read: " + ec.message());
            if (fs::is_directory(status)) {
                child.isDir = true;
                // The extra 1 is the "\" that separates this folder from its children.
                Read(path, pathLength + child.name.size() + 1, child);
            } else if (fs::is_regular_file(status)) {
                child.bytes = ReadFileBytes(path);
                total += child.bytes.size();
                if (total > kMaxContainerSize) throw EPackWriteError(path.string(), "makes the container pass 2 GB");
            } else {
                throw EPackWriteError(path.string(), "is neither a file nor a folder");
            }
            children.emplace_back(std::move(child), path);
        }
        // Directory iteration has no defined order, so sorting by stored name makes the result
        // repeatable. It also brings equal names together, and comparing neighbours below is
        // enough to find duplicates.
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

} // namespace

EPackWriteError::EPackWriteError(const std::string& file, const std::string& problem)
    : std::runtime_error(file + ": " + problem), m_file(file), m_problem(problem)
{
}

RPackEntry MakePackEntry(std::string_view name, std::int32_t kind, std::int32_t offset, std::int32_t packedSize,
                         std::int32_t size)
{
    RPackEntry e;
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
    // Checks where the data would end before appending, so a throw leaves the image as it was.
    CheckedInt32(image.data.size() + stored.size());
    image.data += stored;
    return MakePackEntry(name, kPackKindFile, offset, CheckedInt32(stored.size()), CheckedInt32(bytes.size()));
}

RPackImage LayoutPack(const RPackNode& root, TPackCompression fileCompression)
{
    RPackImage image;
    // Record 0 has to exist before LayoutDir runs, since it assigns to the record by index.
    image.dirs.push_back({});
    image.rootDir = 0;
    LayoutDir(root, 0, image, [fileCompression](RPackImage& im, const RPackNode& file) {
        return AddPackFile(im, file.name, file.bytes, fileCompression);
    });
    return image;
}

RPackImage LayoutPackParallel(const RPackNode& root, unsigned threads, TPackCompression fileCompression, int level)
{
    std::vector<const RPackNode*> files;
    CollectFiles(root, files);
    std::vector<std::pair<std::string, bool>> stored(files.size());
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. The next
    // line caps the count at the number of files: 8 threads for 3 files become 3.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, files.size())));
    // Workers take the next file by number, so a slow big file never holds up the others; each
    // result lands in the file's own slot and the layout below reads them in the stored order.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            // An exception that left a thread's function would end the program. The first one is
            // kept and rethrown on the calling thread after the joins; the workers go on with the
            // remaining files meanwhile.
            try {
                stored[i] = StoredForm(files[i]->bytes, fileCompression, level);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread does a share of the work itself.
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);

    RPackImage image;
    image.dirs.push_back({});
    image.rootDir = 0;
    std::size_t taken = 0;
    LayoutDir(root, 0, image, [&](RPackImage& im, const RPackNode& file) {
        // taken follows LayoutDir's calls, which come in CollectFiles order, so slot n holds the
        // packed form of the file being added.
        const std::string& bytes = stored[taken++].first;
        const std::int32_t offset = CheckedInt32(im.data.size());
        CheckedInt32(im.data.size() + bytes.size());
        im.data += bytes;
        return MakePackEntry(file.name, kPackKindFile, offset, CheckedInt32(bytes.size()),
                             CheckedInt32(file.bytes.size()));
    });
    return image;
}

std::string WritePackImage(const RPackImage& image)
{
    std::string block;
    block.reserve(kPackDirBlockHeaderSize + image.dirs.size() * kPackDirRecordSize +
                  image.entries.size() * kPackEntryRecordSize);
    // The block opens with four numbers: directory count, entry count, a zero and the root's
    // record number. The directory records follow, then the entries, where Kind is written last.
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

RPackNode ReadPackFolder(const std::string& nativeFolder)
{
    std::error_code ec;
    if (!fs::is_directory(nativeFolder, ec)) throw EPackWriteError(nativeFolder, "is not a folder");
    RPackNode root;
    root.isDir = true;
    RFolderReader reader;
    // The starting length is 0 because the root folder's own name is not part of paths inside the
    // container.
    reader.Read(nativeFolder, 0, root);
    return root;
}

std::string BuildPackFromFolder(const std::string& nativeFolder, TPackCompression directoryCompression,
                                TPackCompression fileCompression)
{
    RPackImage image = LayoutPack(ReadPackFolder(nativeFolder), fileCompression);
    // Set after the layout, as it is WritePackImage that reads it.
    image.directoryCompression = directoryCompression;
    return WritePackImage(image);
}
