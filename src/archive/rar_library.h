#pragma once

// The RAR library the archive listing calls: five calls over libarchive, with the records, modes
// and result codes of the library the system was written against. Names in the records and the
// destination folder are Windows-1251 (the system's own 8-bit form); the destination is a Windows
// path, mapped to a native folder through the shared path layer.
//
// Extraction is safe: an entry that would land outside the destination folder (an absolute
// path, a drive, a climb with "..", a link pointing outside, a path through a link) is never
// written and is answered with kRarUnsafeEntry, so the caller can count what it left out. Entries
// are written under the names the headers give (what Windows-1251 lacks spelled "_"); a hard
// link becomes a copy of the entry it names; a file or link of an earlier extraction standing in
// an entry's place is replaced itself, never written through.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Open modes.
inline constexpr int kRarOmList = 0;
inline constexpr int kRarOmExtract = 1;

// Operations of RARProcessFile.
inline constexpr int kRarSkip = 0;
inline constexpr int kRarExtract = 2;

// Result codes.
inline constexpr int kRarSuccess = 0;
inline constexpr int kRarEndArchive = 10;
inline constexpr int kRarNoMemory = 11;
inline constexpr int kRarBadData = 12;
inline constexpr int kRarBadArchive = 13;
inline constexpr int kRarUnknownFormat = 14;
inline constexpr int kRarEOpen = 15;
inline constexpr int kRarECreate = 16;
inline constexpr int kRarEClose = 17;
inline constexpr int kRarERead = 18;
inline constexpr int kRarEWrite = 19;
// Our own: the entry was left out because writing it would reach outside the destination.
inline constexpr int kRarUnsafeEntry = 20;
// The archive's headers are encrypted, and no password is given to open them.
inline constexpr int kRarMissingPassword = 22;

// Header flags.
inline constexpr unsigned kRarSplitBefore = 0x01;
inline constexpr unsigned kRarSplitAfter = 0x02;
inline constexpr unsigned kRarPassword = 0x04;
inline constexpr unsigned kRarDirectoryMask = 0xE0; // all three bits set: a folder

// Modes of the volume callback.
inline constexpr int kRarVolAsk = 0;    // the next volume is missing
inline constexpr int kRarVolNotify = 1; // the next volume is being opened

struct RRarOpenArchiveData {
    std::string ArcName; // Windows path, Windows-1251
    int OpenMode = kRarOmList;
    int OpenResult = 0;
};

struct RRarHeaderData {
    char ArcName[260] = {};
    char FileName[260] = {}; // Windows-1251, pieces separated by "\"
    unsigned Flags = 0;
    unsigned PackSize = 0;
    unsigned UnpSize = 0;
    unsigned HostOS = 0;
    unsigned FileCRC = 0; // 0 where the archive's reader does not give it
    unsigned FileTime = 0; // DOS date (high word) and time (low word)
    unsigned UnpVer = 0;
    unsigned Method = 0;
    unsigned FileAttr = 0;
    char* CmtBuf = nullptr;
    unsigned CmtBufSize = 0;
    unsigned CmtSize = 0;
    unsigned CmtState = 0;
};

// Given the name of the volume (Windows-1251) and a mode; answers 0 to stop, 1 to go on.
using TRarVolumeProc = std::function<int(const std::string& volumeName, int mode)>;

struct TRarArchive;
using TRarHandle = TRarArchive*;

// nullptr and a non-zero OpenResult when the archive cannot be used.
TRarHandle RAROpenArchive(RRarOpenArchiveData& data);
int RARCloseArchive(TRarHandle handle);
int RARReadHeader(TRarHandle handle, RRarHeaderData& header);
// destFolder: a Windows path (Windows-1251), ignored when skipping; destName is not supported and
// must be null.
int RARProcessFile(TRarHandle handle, int operation, const char* destFolder, const char* destName);
void RARSetChangeVolProc(TRarHandle handle, TRarVolumeProc proc);

// The relative native path (UTF-8, "/" separated) an entry name (UTF-8, either separator) is
// written under below a destination folder: "." pieces dropped, ".." folded, characters that are
// not valid in a file name spelled "_", pieces cut to the longest length a name may have.
// nullopt for a name that is absolute, holds a drive, climbs out with "..", or names nothing.
std::optional<std::string> SafeEntryPath(std::string_view name);

// The file name of the volume that follows one: name.part1.rar -> name.part2.rar (keeping the
// width), name.rar -> name.r00 -> name.r01 ... name.r99 -> name.s00.
std::string NextVolumeName(std::string_view volume);
