/*
 * Turns Windows-form paths in Windows-1251 into native UTF-8 paths and back, and works out the
 * shared folders from the run folder. The disc root comes first: NativeToWin compares against it
 * to choose the drive letter, so every shared path depends on it, and changing it later leaves
 * those strings as they were. WinToNative folds the pieces by text alone, tries the spelling as
 * given, and only then searches the disk folder by folder. Native folders are held without a
 * trailing "/", which makes the root an empty string; code that hands a folder to the system must
 * turn that back into "/".
 */
#include "data/paths.h"

#include "data/text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Empty until InitSharedPathsFrom fills them. A folder whose name Windows-1251 cannot spell leaves
// its string empty.
std::string ExeDir;
std::string CdRoot;
std::string DataDir;
std::string SysDir;
std::string WinDir;
std::string TempDir;

namespace {

// Native, without a trailing "/"; the empty string stands for the native root itself.
std::string g_discRoot;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Lexically folds "." and ".." and doubled slashes of an absolute native path; links stay as
// they are, so a link to the viewer keeps naming the folder it was placed in.
std::string CleanNative(std::string_view path)
{
    // The pieces are views into the argument, so nothing is copied until the result is joined.
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        const std::size_t start = i;
        while (i < path.size() && path[i] != '/') ++i;
        const std::string_view piece = path.substr(start, i - start);
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // A ".." at the root is dropped: "/a/../../b" gives "/b".
            if (!pieces.empty()) pieces.pop_back();
            continue;
        }
        pieces.push_back(piece);
    }
    std::string out;
    for (auto p : pieces) {
        out += '/';
        out += p;
    }
    // The root itself comes out as the empty string, the form that g_discRoot uses.
    return out;
}

std::string CurrentFolder()
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? std::string("/") : cwd.string();
}

std::string MakeAbsolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return CleanNative(path);
    return CleanNative(CurrentFolder() + "/" + path);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a program counts; the regular-file test keeps out folders,
    // which usually carry the execute bit too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string ParentOf(const std::string& cleanNative)
{
    const auto slash = cleanNative.rfind('/');
    // "/a/b" gives "/a", and "/a" gives the empty string, which is the root.
    return slash == std::string::npos ? std::string() : cleanNative.substr(0, slash);
}

// The native spelling of one piece inside an existing folder: the exact name when it exists,
// else the first name in byte order that equals it without regard to letter case.
std::optional<std::string> FindPiece(const std::string& folder, const std::string& pieceCp1251)
{
    const std::string exact = Cp1251ToUtf8(pieceCp1251);
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    if (::lstat((folder + "/" + exact).c_str(), &st) == 0) return exact;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string("/") : folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const auto asCp1251 = Utf8ToCp1251(name);
        // A name on disk that has no Windows-1251 form can never be asked for, so it is passed
        // over.
        if (!asCp1251 || !LocaleSameText(*asCp1251, pieceCp1251)) continue;
        // Folder order is unspecified, so the smallest name wins to keep the answer stable: with
        // "A.htm" and "a.HTM" on disk, "a.htm" finds "A.htm".
        if (!best || name < *best) best = name;
    }
    return best;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    // Only an absolute value is taken; a relative or empty one falls back to the folder below
    // home.
    if (value && value[0] == '/') return CleanNative(value);
    return CleanNative(HomeFolder() + "/" + fallbackBelowHome);
}

std::string WinFolderOf(const std::string& native)
{
    const std::string win = NativeToWin(native);
    // An empty result is passed on as it is: adding "\" would turn a failed conversion into the
    // root of the disc drive.
    if (win.empty()) return win;
    return win.back() == '\\' ? win : win + "\\";
}

// The user's private temp folder: created 0700 and put back to 0700 when it exists already.
std::string MakePrivateFolder(const std::string& native)
{
    std::error_code ec;
    fs::create_directories(native, ec);
    ::chmod(native.c_str(), 0700);
    return native;
}

} // namespace

const std::string& DiscRoot() { return g_discRoot; }

// MakeAbsolute also cuts a trailing "/" and turns "/" into the empty string, as g_discRoot
// requires.
void SetDiscRoot(std::string nativeFolder) { g_discRoot = MakeAbsolute(nativeFolder); }

std::string StartedFromDir(const char* argv0)
{
    std::string program = argv0 ? argv0 : "";
    std::string full;
    if (program.find('/') != std::string::npos) {
        full = MakeAbsolute(program);
    } else if (!program.empty()) {
        const char* pathVariable = std::getenv("PATH");
        std::string_view rest = pathVariable ? pathVariable : "";
        while (full.empty() && !rest.empty()) {
            const auto colon = rest.find(':');
            std::string dir(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // An empty entry in PATH means the current folder, as in the shell.
            if (dir.empty()) dir = ".";
            const std::string candidate = MakeAbsolute(dir + "/" + program);
            if (IsExecutableFile(candidate)) full = candidate;
        }
    }
    if (full.empty()) {
        std::error_code ec;
        // The last resort names the program with links already resolved, so the folder of a link
        // that started it is not seen here.
        full = fs::read_symlink("/proc/self/exe", ec).string();
        // "x" only stands for a file name, which ParentOf cuts off again.
        if (ec) full = CurrentFolder() + "/x";
    }
    return ParentOf(full) + "/";
}

std::string DataDirOf(const std::string& exeDir)
{
    // Lowering maps byte to byte, so an offset found in the lowered copy fits the original:
    // "d:\manual\run\" matches at 10 and gives "d:\manual\".
    const std::string lowered = AsciiLower(exeDir);
    const auto at = lowered.find("run\\");
    if (at == std::string::npos) return exeDir;
    return exeDir.substr(0, at) + exeDir.substr(at + 4);
}

void InitSharedPathsFrom(const std::string& nativeRunDir, const std::string& discFolder)
{
    const std::string runDir = MakeAbsolute(nativeRunDir);
    if (!discFolder.empty()) {
        SetDiscRoot(discFolder);
    } else {
        // The disc is the folder above the data root, so the manual folder stands on it as on its CD.
        std::string lowered = AsciiLower(runDir + "/");
        const auto at = lowered.find("run/");
        std::string dataDir = runDir + "/";
        if (at != std::string::npos) dataDir.erase(at, 4);
        // With the run folder "/srv/manual/run", removing "run/" leaves "/srv/manual/", whose
        // parent "/srv" becomes the disc. ExeDir is then "d:\manual\run\" and DataDir
        // "d:\manual\".
        g_discRoot = ParentOf(CleanNative(dataDir));
    }
    // Must follow the choice of the disc root, which decides whether this folder falls on the disc
    // drive or on the host drive.
    ExeDir = WinFolderOf(runDir);
    CdRoot = ExeDir.size() >= 2 ? std::string{LocaleLower(ExeDir[0]), ':', '\\'} : std::string();
    DataDir = DataDirOf(ExeDir);

    const std::string dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
    WinDir = WinFolderOf(dataHome);
    SysDir = WinFolderOf(dataHome + "/manual-viewer/system");
    // The only shared folder that is created here; the others are just named.
    TempDir = WinFolderOf(MakePrivateFolder(XdgFolder("XDG_CACHE_HOME", ".cache") + "/manual-viewer/temp"));
}

void InitSharedPaths(const char* argv0)
{
    const char* runDir = std::getenv(kRunDirVariable);
    const char* discDir = std::getenv(kDiscDirVariable);
    // A variable that is set but empty counts as not set.
    InitSharedPathsFrom(runDir && *runDir ? std::string(runDir) : StartedFromDir(argv0),
                        discDir && *discDir ? std::string(discDir) : std::string());
}

std::optional<std::string> WinToNative(std::string_view winPath)
{
    if (winPath.empty()) return std::nullopt;
    if (winPath.size() >= 2 && IsSeparator(winPath[0]) && IsSeparator(winPath[1])) return std::nullopt;

    std::string base;
    std::string_view rest = winPath;
    if (winPath.size() >= 2 && winPath[1] == ':') {
        const char drive = AsciiLower(winPath[0]);
        if (drive == kDiscDrive) base = g_discRoot;
        else if (drive == kHostDrive) base.clear();
        else return std::nullopt;
        // What follows the colon is taken from the drive's root, so "d:a.htm" and "d:\a.htm" name
        // the same file.
        rest = winPath.substr(2);
    } else if (IsSeparator(winPath[0])) {
        base = g_discRoot;
    } else {
        // Relative to the current folder, as Windows takes it; ".." may then climb out of it.
        const std::string cwd = WinFolderOf(CleanNative(CurrentFolder()));
        if (cwd.empty()) return std::nullopt;
        // The folder put in front starts with a drive, so this calls itself only once.
        return WinToNative(cwd + std::string(winPath));
    }

    std::vector<std::string> pieces; // Windows-1251, as given
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) ++i;
        const std::size_t start = i;
        while (i < rest.size() && !IsSeparator(rest[i])) ++i;
        const std::string piece(rest.substr(start, i - start));
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // "d:\manual\run\..\html\a.htm" leaves manual, html, a.htm; at the drive's root there
            // is nothing to remove and ".." is ignored.
            if (!pieces.empty()) pieces.pop_back();
            continue;
        }
        pieces.push_back(piece);
    }

    // Most names are spelled as on disk: one stat settles those.
    std::string exact = base;
    for (const auto& p : pieces) exact += "/" + Cp1251ToUtf8(p);
    struct stat st {};
    if (::lstat(exact.empty() ? "/" : exact.c_str(), &st) == 0) return exact.empty() ? "/" : exact;

    std::string out = base;
    bool folderExists = true;
    for (const auto& p : pieces) {
        std::optional<std::string> found;
        if (folderExists) found = FindPiece(out, p);
        // Below a missing folder nothing can be found, so the search stops and the remaining
        // pieces keep their given spelling. With "/srv/manual" on disk and no "new" in it,
        // "d:\Manual\new\a.htm" gives "/srv/manual/new/a.htm".
        if (!found) folderExists = false;
        out += "/" + (found ? *found : Cp1251ToUtf8(p));
    }
    return out.empty() ? std::string("/") : out;
}

std::string NativeToWin(std::string_view nativePath)
{
    if (nativePath.empty() || nativePath[0] != '/') return {};
    // Remembered here because CleanNative drops the trailing slash.
    const bool folder = nativePath.back() == '/';
    const std::string clean = CleanNative(nativePath);
    std::string win;
    // The added "/" keeps "/srv2" from passing as part of the root "/srv". With an empty root
    // every path lies on the disc drive.
    if (g_discRoot.empty() || clean == g_discRoot || clean.starts_with(g_discRoot + "/")) {
        // The braces make a string of two characters; parentheses would read the drive letter as a
        // repeat count.
        win = std::string{kDiscDrive, ':'} + clean.substr(g_discRoot.size());
    } else {
        win = std::string{kHostDrive, ':'} + clean;
    }
    // A bare drive gets its slash even when none was given, so the disc root becomes "d:\" and not
    // "d:".
    if (win.size() == 2 || (folder && win.back() != '/')) win += '/';
    std::replace(win.begin(), win.end(), '/', '\\');
    const auto converted = Utf8ToCp1251(win);
    return converted ? *converted : std::string();
}

bool WinFileExists(std::string_view winPath)
{
    const auto native = WinToNative(winPath);
    struct stat st {};
    return native && ::stat(native->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WinDirectoryExists(std::string_view winPath)
{
    const auto native = WinToNative(winPath);
    struct stat st {};
    return native && ::stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
