#pragma once

// Writes packed containers (interface.dat): from a native folder, as manual-tool ships them, and
// from a laid-out tree or raw records, which tests use to make containers the folder writer never
// makes (any stored order, a file and a directory of one name, damaged records).

#include "data/pack_container.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file or directory to store. Names are stored exactly as given (Windows-1251, up to 64 bytes),
// children in the order given. A file's bytes are held, or read from source (a native path) only
// when the file is stored, so a tree of a large folder costs no more than its names.
struct RPackNode {
    std::string name;
    bool isDir = false;
    std::string bytes;
    std::vector<RPackNode> children;
    std::string source = {};
};

// Auto stores a block compressed only when that is smaller; Always compresses even when it is not;
// StoredBlocks writes a zlib stream of uncompressed deflate blocks, always larger than the block (a
// directory block then has a negative size difference).
enum class TPackCompression { Auto, Never, Always, StoredBlocks };

// A container's records and data area before they are written out.
struct RPackImage {
    std::vector<RPackDir> dirs;
    std::vector<RPackEntry> entries;
    std::int32_t rootDir = 0;
    std::string data;
    TPackCompression directoryCompression = TPackCompression::Auto;
};

// A file of a folder that cannot be stored: its native path (UTF-8) and what is wrong.
class EPackWriteError : public std::runtime_error {
public:
    EPackWriteError(const std::string& file, const std::string& problem);
    const std::string& File() const { return m_file; }
    const std::string& Problem() const { return m_problem; }

private:
    std::string m_file;
    std::string m_problem;
};

// An entry record; the name is cut at 64 bytes (a name of 64 leaves no NUL in the field).
RPackEntry MakePackEntry(std::string_view name, std::int32_t kind, std::int32_t offset, std::int32_t packedSize,
                         std::int32_t size);
// Appends a file's stored bytes to the data area and returns its entry.
RPackEntry AddPackFile(RPackImage& image, std::string_view name, const std::string& bytes,
                       TPackCompression compression = TPackCompression::Auto);
// Records and data area of a tree: the root is directory record 0, every directory's entries
// contiguous in the children's order.
RPackImage LayoutPack(const RPackNode& root, TPackCompression fileCompression = TPackCompression::Auto);
// LayoutPack with the files compressed by several threads at once (0: one per core); the image
// is the same whatever the number of threads. level: zlib's, 1 to 9 (LayoutPack uses 9).
RPackImage LayoutPackParallel(const RPackNode& root, unsigned threads,
                              TPackCompression fileCompression = TPackCompression::Auto, int level = 9);
// The container file's bytes: masked header, directory block, data area.
std::string WritePackImage(const RPackImage& image);

// How a container is written straight into a file.
struct RPackWriteOptions {
    TPackCompression directoryCompression = TPackCompression::Auto;
    TPackCompression fileCompression = TPackCompression::Auto;
    int level = 9;        // zlib's, 1 to 9
    unsigned threads = 0; // compressing threads; 0: one per core
    // Bytes of files read and compressed ahead of the writing. A file read from disk that is over
    // a quarter of it is compressed piece by piece as it is written, so that memory stays near the
    // window whatever the sizes of the files and of the whole.
    std::size_t window = std::size_t{64} << 20;
};

// Writes the container of a tree into the file open as fd, from its start; outName names it in
// messages, and the data area gathers in an unnamed file beside it until the directory in front
// of it is known. The bytes are those of WritePackImage(LayoutPack(root)) at the same level,
// whatever the threads and the window. Throws EPackWriteError for a file that cannot be read or
// an output that cannot be written, std::length_error for a container that would pass 2 GB.
void WritePackFile(const RPackNode& root, int fd, const std::string& outName, const RPackWriteOptions& options = {});

// The tree of a native folder: names converted to Windows-1251 and normalised, every directory's
// entries in byte order of those names, so the same folder always gives the same tree; the files
// are named by their sources, not read. Throws EPackWriteError for a name over 63 bytes or not
// encodable in Windows-1251, two names that are equal once normalised (naming both), a path over
// the path limit, anything neither a file nor a folder, or a container that would pass 2 GB.
RPackNode ReadPackFolder(const std::string& nativeFolder);
// The container of a native folder, as manual-tool's "pack create" writes it, in memory; Never
// stores the directory block or the files as they are.
std::string BuildPackFromFolder(const std::string& nativeFolder,
                                TPackCompression directoryCompression = TPackCompression::Auto,
                                TPackCompression fileCompression = TPackCompression::Auto);
