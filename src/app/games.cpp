#include "app/games.h"

#include "data/cfs.h"
#include "data/file_routines.h"
#include "data/paths.h"
#include "data/text.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGamesKey = "SOFTWARE\\Kelmora\\";

// Opens a game's key in the local machine's hive, never creating it.
bool OpenGameKey(TRegistry& registry, std::string_view game)
{
    std::string key(kGamesKey);
    key += game;
    return registry.OpenKey(key, false);
}

std::string ReadStringOrEmpty(const TRegistry& registry, std::string_view name)
{
    return registry.ReadString(name).value_or(std::string());
}

// Cuts a program text after its first ".exe"; what followed becomes the parameters.
void SplitAtExe(std::string& program, std::string& parameters)
{
    const auto at = AsciiLower(program).find(".exe");
    if (at == std::string::npos) return;
    parameters = program.substr(at + 4);
    program.erase(at + 4);
}

std::string WithTrailingBackslash(std::string path)
{
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

// The folder part of a Windows path, up to and including its last separator or drive colon.
std::string FolderOf(std::string_view path)
{
    const auto at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// The game's folder with links followed, the bound the deletion stays within.
class TFolderBound {
public:
    explicit TFolderBound(const std::string& winFolder)
    {
        const auto native = WinToNative(winFolder);
        if (!native) return;
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(*native, ec);
        if (ec) return;
        m_root = canonical.string();
        m_prefix = m_root.ends_with('/') ? m_root : m_root + "/";
    }

    bool Valid() const { return !m_root.empty(); }
    bool IsRoot(const fs::path& native) const { return Resolved(native) == m_root; }
    // Whether a path, its links followed, lies at or below the folder.
    bool Holds(const fs::path& native) const
    {
        const std::string p = Resolved(native);
        return !p.empty() && (p == m_root || p.starts_with(m_prefix));
    }
    // Whether a name lies in a folder at or below the folder, so that removing the name itself
    // (a link among them) touches nothing outside.
    bool HoldsName(const fs::path& native) const { return Holds(native.parent_path()); }

private:
    static std::string Resolved(const fs::path& native)
    {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(native, ec);
        return ec ? std::string() : canonical.string();
    }

    std::string m_root;
    std::string m_prefix;
};

// Deletes one listed entry as a file; a read-only entry is made writable and tried again. A
// folder never goes this way, but being made writable lets its own files go after it.
void DeleteEntry(const std::string& entry, const TFolderBound& bound)
{
    const auto native = WinToNative(WithoutTrailingSeparators(entry));
    if (!native) return;
    const fs::path path(*native);
    const bool isRoot = bound.IsRoot(path);
    if (!isRoot && !bound.HoldsName(path)) return;
    if (!isRoot && ::unlink(native->c_str()) == 0) return;
    struct stat st {};
    if (::lstat(native->c_str(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return;
    ::chmod(native->c_str(), (st.st_mode & 07777) | S_IWUSR);
    if (!isRoot) ::unlink(native->c_str());
}

void RemoveFolder(const std::string& winFolder, const TFolderBound& bound)
{
    const auto native = WinToNative(WithoutTrailingSeparators(winFolder));
    if (!native || !bound.Holds(*native)) return;
    ::rmdir(native->c_str());
}

// Deletes every file and folder under a game's folder, the folder included, as far as it can.
void RemoveGameFolder(const std::string& folder)
{
    const TFolderBound bound(folder);
    if (!bound.Valid()) return;
    TDynamicStringArray masks{"*.*"};
    TDynamicStringArray entries;
    FindFiles(folder, masks, true, entries, true);
    TDynamicStringArray folders;
    for (const std::string& entry : entries) {
        DeleteEntry(entry, bound);
        std::string entryFolder = FolderOf(entry);
        if (!StrInArray(folders, entryFolder)) folders.push_back(std::move(entryFolder));
    }
    // Listed breadth first, so every folder is removed after the folders below it.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveFolder(*it, bound);
}

} // namespace

RGameStart GameStartOf(std::string_view command)
{
    std::string instDir;
    std::string program;
    TRegistry registry(THive::LocalMachine);
    if (OpenGameKey(registry, GetLastParam(command))) {
        instDir = ReadStringOrEmpty(registry, "instdir");
        program = ReadStringOrEmpty(registry, "exename");
    }
    RGameStart start;
    SplitAtExe(program, start.parameters);
    if (!program.empty()) {
        start.file = WithTrailingBackslash(instDir) + program;
    } else {
        start.file = GetFirstParam(command);
        SplitAtExe(start.file, start.parameters);
    }
    start.folder = FolderOf(start.file);
    return start;
}

bool RunGame(std::string_view command)
{
    const RGameStart start = GameStartOf(command);
    // A folder that does not exist leaves the program in ours, as a failed change of folder did.
    const std::string folder = WinDirectoryExists(start.folder) ? start.folder : std::string();
    return ShellOpen(start.file, start.parameters, folder);
}

void DelGame(std::string_view command, const TGameMessage& message)
{
    TRegistry registry(THive::LocalMachine);
    std::string folder;
    if (OpenGameKey(registry, GetFirstParam(command))) folder = ReadStringOrEmpty(registry, "instdir");
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // "instdir" may name a folder below the one the uninstaller's record lies in.
    while (!folder.empty() && !WinFileExists(folder + "\\Uninst.isu")) {
        const auto cut = folder.rfind('\\');
        folder.erase(cut == std::string::npos ? 0 : cut);
    }
    if (folder.empty()) {
        if (message) message("Игра не установлена."_w);
        return;
    }

    // The quote opened before the record's path stays unclosed: the uninstaller takes the line so.
    RunCommandLineAndWait(WinDir + "IsUninst.exe -f\"" + folder + "\\Uninst.isu");

    const auto stillInstalled = registry.ReadString("instdir");
    if (stillInstalled && !stillInstalled->empty()) return;
    RemoveGameFolder(folder);
}
