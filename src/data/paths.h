#pragma once

// The system names files in Windows form (d:\manual\run\html\a.htm), exactly as its data do. This
// unit holds the shared paths and the one layer that turns such a path into a native one when a
// file is touched, like a drive mapping:
// - the disc drive (d:) maps to the folder that stands for the disc's root;
// - the host drive (c:) maps to the native root "/";
// - any other drive and a network path name nothing.
// Both separators split pieces, and a piece that is absent under its exact name is matched
// without regard to letter case. Names are Windows-1251 here and UTF-8 on disk.

#include <optional>
#include <string>
#include <string_view>

// The shared paths, each ending in "\".
extern std::string ExeDir;  // the folder of the manual's run files
extern std::string CdRoot;  // the drive of ExeDir in small letters, such as d:\ .
extern std::string DataDir; // ExeDir without its first "run\"
extern std::string SysDir;
extern std::string WinDir;  // WinDir + "Fonts\" is the user's own font folder
extern std::string TempDir; // private to the user, the same for every process and run

inline constexpr char kDiscDrive = 'd';
inline constexpr char kHostDrive = 'c';

// Environment settings that override the defaults.
inline constexpr const char* kRunDirVariable = "MANUAL_RUN_DIR";   // folder of the run files
inline constexpr const char* kDiscDirVariable = "MANUAL_DISC_DIR"; // folder standing for the disc

// The folder that the disc drive maps to (native, UTF-8, no trailing "/").
const std::string& DiscRoot();
void SetDiscRoot(std::string nativeFolder);

// The executable's folder as it was started: argv[0] made absolute against the current folder
// without resolving links, so that a link to the viewer placed in a manual's folder starts that
// manual. A bare name is looked up on PATH. Native, ending in "/".
std::string StartedFromDir(const char* argv0);

// Computes every shared path and the disc mapping, from the environment settings when they are
// set and from the executable's folder otherwise.
void InitSharedPaths(const char* argv0);
// The same from a native run folder (tests, tools); the disc is the folder above the data root
// unless discFolder names one.
void InitSharedPathsFrom(const std::string& nativeRunDir, const std::string& discFolder = {});

// DataDir of a run folder: the first "run\" removed, compared without regard to case.
std::string DataDirOf(const std::string& exeDir);

// The native path that a Windows path names: pieces found case-blindly where the exact name is
// absent; pieces that exist under no spelling are kept as given (so a file can be created).
// "." and ".." are folded; ".." stops at the drive's root. nullopt for an unmapped drive, a
// network path, or an empty path. A relative path is taken against the current folder.
std::optional<std::string> WinToNative(std::string_view winPath);

// The Windows form of a native path: under the disc's folder on the disc drive, elsewhere on the
// host drive. Empty when a name cannot be written in Windows-1251 or the path is not absolute.
std::string NativeToWin(std::string_view nativePath);

// An existing file (not a folder) / an existing folder.
bool WinFileExists(std::string_view winPath);
bool WinDirectoryExists(std::string_view winPath);
