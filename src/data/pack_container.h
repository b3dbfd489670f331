#pragma once

// The packed container (interface.dat) and the read-through layer in front of the disk: every
// reader names a file by its Windows path, and the layer serves it from the one container of the
// process when that holds it, from the disk otherwise. Paths are Windows-1251 Windows-form strings.
// The container has no lock: it is used from the main thread only.

#include "data/memory_stream.h"
#include "data/text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The header words are XOR-ed with these; the writer of containers uses the same two.
inline constexpr std::uint32_t kPackDiffMask = 0x3A91C5E7u; // unpacked minus stored size
inline constexpr std::uint32_t kPackSizeMask = 0xB46D0F29u; // stored size of the directory block

inline constexpr std::size_t kPackHeaderSize = 8;
inline constexpr std::size_t kPackDirBlockHeaderSize = 16; // DirCount, EntryCount, reserved, RootDir
inline constexpr std::size_t kPackDirRecordSize = 8;
inline constexpr std::size_t kPackEntryRecordSize = 80;
inline constexpr std::size_t kPackNameField = 64; // a name is at most 63 bytes and a NUL
inline constexpr std::size_t kPackMaxName = kPackNameField - 1;
inline constexpr std::size_t kPackPathLimit = 1024; // longer paths are never found

inline constexpr std::int32_t kPackKindFile = 1;
inline constexpr std::int32_t kPackKindDir = 2;

// One directory: its entries are contiguous in the entry records, in lookup order.
struct RPackDir {
    std::int32_t FirstEntry = 0;
    std::int32_t Count = 0;
};

// One name in a directory. Offset is a file's offset in the data area, or a directory's own
// directory record index.
struct RPackEntry {
    char Name[kPackNameField] = {};
    std::int32_t Offset = 0;
    std::int32_t PackedSize = 0;
    std::int32_t Size = 0;
    std::int32_t Kind = 0;
};

// Opens the container and loads its directory; 0. The container opened before is released
// first, and the base path is cleared. Throws EFOpenError when the file cannot be opened or
// read, EPackError when its header or directory does not hold together (no container is open
// then).
int OpenPackFile(const std::string& fileName);
// Releases the container; lookups find nothing until the next OpenPackFile.
void ClosePackFile();

// The prefix that FindPackFile removes from a path (kept normalised); 0.
int SetPackBasePath(const std::string& path);

// The file entry that a path names, or -1: any letter case (yo apart), either slash, the base
// path removed from its start, pieces walked from the root.
int FindPackFile(const std::string& path);
// The first entry of that name in a directory when it has the wanted kind, else -1.
int FindPackEntry(const std::string& name, int dir, int kind);

// Fills the stream with the unpacked bytes of a file entry, position 0; 0, or -1 when the entry
// is not a file or does not unpack as recorded (the stream is then left as it was).
int LoadPackEntry(int entry, TMemoryStream& stream);
// FindPackFile and LoadPackEntry: 0 when the file came from the container, else -1.
int LoadFromPack(const std::string& path, TMemoryStream& stream);

// True when the disk has the file or the container holds it.
bool PackFileExists(const std::string& path);

// Every file path of the container, relative to its root, pieces joined by "\", in the stored
// spelling, depth first in stored order; names beginning with "." are passed over.
void ListPackFiles(TDynamicStringArray& list);

// Visits every file entry with its path as ListPackFiles spells it, dot-named ones too when
// includeHidden is set. Each directory record is entered at most once and no path grows past
// the path limit, so a damaged directory that leads back into itself ends the walk.
void WalkPackFiles(bool includeHidden, const std::function<void(const std::string& path, int entry)>& visit);

// The records of the open container, for tools that show them.
int PackEntryCount();
// The directory record of the root, where every lookup starts; -1 when no container is open.
int PackRootDir();
std::optional<RPackEntry> PackEntryAt(int entry);
// A name's bytes up to its first NUL.
std::string PackEntryName(const RPackEntry& entry);

// File-open modes of TComprStream (they matter only for a file read from disk).
inline constexpr std::uint16_t kFmOpenRead = 0;
inline constexpr std::uint16_t kFmOpenReadDenyWrite = 32;

// A whole file in memory, read from the container when it holds the path and from the disk
// otherwise; position 0. Throws EFOpenError, whose message is the path, when neither has it.
class TComprStream : public TMemoryStream {
public:
    TComprStream(const std::string& fileName, std::uint16_t mode);
};

// Sees the name of every file a TComprStream reads, before it is read; tests count reads with it.
// None (the default) costs nothing.
using TComprStreamReadHook = std::function<void(const std::string& fileName)>;
TComprStreamReadHook SetComprStreamReadHook(TComprStreamReadHook hook);
