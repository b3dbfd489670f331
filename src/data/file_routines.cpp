/*
 * Lists folders by mask and copies single files, taking Windows-form paths and turning them into
 * native ones at the point of use. The listing works through a queue of folders: each is
 * identified by stat, read by ListFolder, filtered by MaskMatches, and its sub-folders join the
 * end of the queue. The copy settles its source first, disk before container, and touches the
 * target's side only once that source is open or loaded. From there on the bytes go to a temporary
 * file, which a rename turns into the target.
 */
#include "data/file_routines.h"

#include "data/pack_container.h"
#include "data/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool SameFile(const QFileInfo& a, const QFileInfo& b)
{
    // Both must exist: canonicalFilePath gives an empty string for a missing file, so two missing
    // files would compare equal.
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

struct RFolderEntry {
    std::string name; // Windows-1251
    bool isDir = false;
};

std::vector<RFolderEntry> ListFolder(const std::string& native)
{
    std::vector<RFolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(native, ec);
    // A folder that cannot be read counts as an empty one.
    if (ec) return entries;
    for (const auto& entry : it) {
        auto name = Utf8ToCp1251(entry.path().filename().string());
        if (!name) continue;
        std::error_code statError;
        // The status follows links, so a link to a folder is listed as a folder; sockets, devices
        // and the like fit neither branch and drop out.
        const auto status = fs::status(entry.path(), statError);
        if (statError) continue;
        if (fs::is_directory(status)) entries.push_back({std::move(*name), true});
        else if (fs::is_regular_file(status)) entries.push_back({std::move(*name), false});
    }
    // The directory iterator promises no order, so the byte order of names is made here.
    std::sort(entries.begin(), entries.end(),
              [](const RFolderEntry& a, const RFolderEntry& b) { return a.name < b.name; });
    return entries;
}

// Matches greedily and remembers only the latest "*". On a mismatch it goes back there and lets
// the star take one more character. With name "abac" and mask "*ac", "a" matches, "b" fails
// against "c", the star grows to "a" and then "ab", and the remaining "ac" fits.
bool GlobMatches(std::string_view name, std::string_view mask)
{
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // The name is used up; trailing stars match nothing, while other mask characters left over
    // mean no match.
    return m == mask.size();
}

} // namespace

bool MaskMatches(std::string_view nameLower, std::string_view maskLower)
{
    if (maskLower == "*" || maskLower == "*.*") return true;
    // With mask "readme." the name "readme" passes and "readme.txt" is refused; the dot is then
    // cut off, since the name has none to match it.
    if (!maskLower.empty() && maskLower.back() == '.') {
        if (nameLower.find('.') != std::string_view::npos) return false;
        maskLower.remove_suffix(1);
    }
    return GlobMatches(nameLower, maskLower);
}

void FindFiles(const std::string& dir, TDynamicStringArray& masks, bool recursive,
               TDynamicStringArray& result, bool includeDirs)
{
    result.clear();
    if (dir.empty()) return;
    for (auto& mask : masks) mask = LocaleLower(mask);

    std::deque<std::string> queue;
    // The trailing separator lets file and sub-folder names be appended directly.
    queue.push_back(dir.back() == '\\' || dir.back() == '/' ? dir : dir + "\\");
    // A folder reached twice through links would make the walk endless.
    std::set<std::pair<dev_t, ino_t>> visited;
    while (!queue.empty()) {
        const std::string folder = std::move(queue.front());
        queue.pop_front();
        const auto native = WinToNative(folder);
        struct stat st {};
        if (!native || ::stat(native->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // A folder that cannot be reached still appears under its own name, but contributes no
            // files.
            if (includeDirs) result.push_back(folder);
            continue;
        }
        // Device and inode identify the folder whatever path led to it; a second arrival is
        // dropped before its name is listed.
        if (!visited.insert({st.st_dev, st.st_ino}).second) continue;
        if (includeDirs) result.push_back(folder);

        const auto entries = ListFolder(*native);
        // The masks form the outer loop, so a folder's files are grouped by mask, and "a.jpg"
        // under "*.jpg" and "*.*" appears twice.
        for (const auto& mask : masks)
            for (const auto& entry : entries)
                if (!entry.isDir && MaskMatches(LocaleLower(entry.name), mask))
                    result.push_back(folder + entry.name);
        if (!recursive) continue;
        for (const auto& entry : entries)
            if (entry.isDir && entry.name.front() != '.') queue.push_back(folder + entry.name + "\\");
    }
}

// When the value is absent, index keeps what the caller had in it.
bool IndexOfInt(const TDynamicIntArray& list, int value, int& index)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    index = static_cast<int>(it - list.begin());
    return true;
}

bool StrInArray(const TDynamicStringArray& list, std::string_view s)
{
    return std::any_of(list.begin(), list.end(), [s](const std::string& e) { return AsciiSameText(e, s); });
}

bool CopyWinFile(const std::string& from, const std::string& to)
{
    const std::optional<std::string> target = WinToNative(to);
    if (!target) return false;
    const QString nativeTarget = QString::fromStdString(*target);
    const std::optional<std::string> source = WinToNative(from);
    const QFileInfo sourceInfo(source ? QString::fromStdString(*source) : QString());
    if (source && sourceInfo.isDir()) return false;
    if (source && SameFile(sourceInfo, QFileInfo(nativeTarget))) return false;
    // What cannot be read changes nothing: the reader's file of that name stays, no folder is made.
    QFile onDisk(sourceInfo.filePath());
    const bool fromDisk = source && sourceInfo.exists();
    // A file that exists on disk but cannot be opened ends the copy; the container is not tried in
    // its place.
    if (fromDisk && !onDisk.open(QIODevice::ReadOnly)) return false;
    std::optional<TComprStream> packed;
    if (!fromDisk) {
        if (!PackFileExists(from)) return false;
        try {
            packed.emplace(from, kFmOpenReadDenyWrite);
        } catch (const std::exception&) {
            return false;
        }
    }
    const QFileInfo targetInfo(nativeTarget);
    if (!QDir().mkpath(targetInfo.absolutePath())) return false;
    // Written beside the target under a name of its own and renamed into place once whole, so a
    // copy cut short leaves the target as it was.
    QTemporaryFile partial(targetInfo.absoluteDir().filePath(QStringLiteral(".") + targetInfo.fileName() +
                                                             QStringLiteral(".XXXXXX")));
    // The temporary file shares the target's folder, so the rename stays within one file system.
    // Each early return below lets its destructor delete it.
    if (!partial.open()) return false;
    if (fromDisk) {
        QByteArray chunk;
        while (!(chunk = onDisk.read(1 << 20)).isEmpty())
            if (partial.write(chunk) != chunk.size()) return false;
        // An empty chunk means either the end of the file or a read error; only the error state
        // tells them apart.
        if (onDisk.error() != QFileDevice::NoError) return false;
    } else {
        const std::string_view bytes = packed->View();
        if (partial.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            return false;
    }
    // A file of the disk keeps its permissions, as a copy does; one of the container gets a plain file's.
    const QFileDevice::Permissions plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // QTemporaryFile creates its file for the owner alone, so the permissions must be set before
    // the rename.
    if (!partial.flush() || !partial.setPermissions(fromDisk ? onDisk.permissions() : plain)) return false;
    partial.close();
    if (partial.error() != QFileDevice::NoError) return false;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partial.fileName()).toStdString(), *target, ec);
    if (ec) return false;
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    partial.setAutoRemove(false);
    return true;
}
