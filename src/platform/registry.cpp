#include "platform/registry.h"

#include "data/qt_text.h"
#include "data/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Code points that Windows-1251 text never holds: they carry what QSettings would otherwise
// take as its own separators, and the names of our own entries.
constexpr char16_t kSlashStandIn = 0xE02F;
constexpr char16_t kBackslashStandIn = 0xE05C;
constexpr char16_t kDefaultValueName = 0xE000;
constexpr char16_t kKeyMarkName = 0xE001;

// Each value is stored as its type's tag and its payload, so its type survives the INI file.
constexpr std::string_view kIntegerTag = "dword:";
constexpr std::string_view kStringTag = "sz:";
constexpr std::string_view kBinaryTag = "hex:";

std::mutex g_mutex;
std::string g_machineFolder;

std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

std::string MachineFolder()
{
    if (!g_machineFolder.empty()) return g_machineFolder;
    const char* env = std::getenv(kMachineRegistryVariable);
    if (env && *env) return env;
    return ConfigHome() + "/manual-viewer/machine-registry";
}

// One name (a key's piece or a value's name) as a settings key: folded to small letters, so
// that names in any letter case meet, with the separators QSettings reserves replaced.
QString EncodeName(std::string_view name)
{
    if (name.empty()) return QString(QChar(kDefaultValueName));
    QString out = ToQString(LocaleLower(name));
    for (QChar& ch : out) {
        if (ch == u'/') ch = QChar(kSlashStandIn);
        else if (ch == u'\\') ch = QChar(kBackslashStandIn);
    }
    return out;
}

QString GroupOf(std::string_view keyPath)
{
    QString group;
    std::size_t i = 0;
    while (i < keyPath.size()) {
        const std::size_t end = std::min(keyPath.find('\\', i), keyPath.size());
        if (end > i) {
            if (!group.isEmpty()) group += u'/';
            group += EncodeName(keyPath.substr(i, end - i));
        }
        i = end + 1;
    }
    return group;
}

QString EntryOf(const QString& group, const QString& encodedName)
{
    return group.isEmpty() ? encodedName : group + u'/' + encodedName;
}

// What this process last saw of a hive file, to tell whether QSettings may hold a stale copy.
struct RFileStamp {
    bool valid = false;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};

RFileStamp StampOf(const std::string& path)
{
    RFileStamp s;
    s.valid = true;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

long long Millis(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

struct RHiveFile {
    std::unique_ptr<QSettings> settings;
    RFileStamp seen;
};

// The settings objects live for the whole process (never destroyed, so that no QObject outlives
// the application at exit): QSettings keeps one cached copy per file, and the stamp above must
// describe that copy.
std::map<std::string, RHiveFile>& HiveFiles()
{
    static auto* files = new std::map<std::string, RHiveFile>;
    return *files;
}

// Serialises the registry's users of one file across processes for the whole of an operation.
class TFileGuard {
public:
    explicit TFileGuard(const std::string& path)
    {
        m_fd = ::open((path + ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~TFileGuard()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TFileGuard(const TFileGuard&) = delete;
    TFileGuard& operator=(const TFileGuard&) = delete;

private:
    int m_fd = -1;
};

// QSettings decides whether to read its file again from its size and its time to the
// millisecond. When another process replaced the file within the same millisecond and with the
// same size, the file's time is moved so that the copy is read again, never written back stale.
void ForceRereadIfHidden(const std::string& path, const RFileStamp& seen)
{
    if (!seen.valid || !seen.exists) return;
    const RFileStamp now = StampOf(path);
    if (!now.exists) return;
    const bool changed = now.dev != seen.dev || now.ino != seen.ino || now.size != seen.size
                         || now.mtime.tv_sec != seen.mtime.tv_sec || now.mtime.tv_nsec != seen.mtime.tv_nsec;
    if (!changed || now.size != seen.size || Millis(now.mtime) != Millis(seen.mtime)) return;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = now.mtime;
    times[1].tv_sec -= 1;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The folder 0700 and the file 0600 when they are made; QSettings keeps the file's mode when
// it replaces the file.
void MakePrivateFile(const std::string& file)
{
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// Runs one operation on a hive's settings, current with the file and guarded against other
// processes; the operation returns what the caller gets.
template <class F>
auto WithHive(THive hive, F&& operation)
{
    std::lock_guard lock(g_mutex);
    const std::string path = RegistryFile(hive);
    MakePrivateFile(path);
    TFileGuard guard(path);
    RHiveFile& file = HiveFiles()[path];
    if (file.settings && file.settings->status() != QSettings::NoError) file.settings.reset();
    if (!file.settings) {
        file.settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
    } else {
        ForceRereadIfHidden(path, file.seen);
        file.settings->sync();
    }
    QSettings& settings = *file.settings;
    auto result = operation(settings);
    // Every write was synced already; the deferred sync QSettings posts for itself would read
    // the file again outside the guard.
    QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
    file.seen = StampOf(path);
    return result;
}

// A file that could not be parsed whole is written anew from what could be read; only a file
// that cannot be written fails.
bool Synced(QSettings& settings)
{
    settings.sync();
    return settings.status() != QSettings::AccessError;
}

bool GroupExists(QSettings& settings, const QString& group)
{
    if (group.isEmpty()) return true;
    settings.beginGroup(group);
    const bool any = !settings.allKeys().isEmpty();
    settings.endGroup();
    return any;
}

char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> FromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]);
        const int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string ToHex(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += HexDigit(b >> 4);
        out += HexDigit(b & 15);
    }
    return out;
}

} // namespace

std::string SetMachineRegistryFolder(std::string nativeFolder)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_machineFolder, std::move(nativeFolder));
}

std::string RegistryFile(THive hive)
{
    switch (hive) {
    case THive::CurrentUser: return ConfigHome() + "/manual-viewer/registry/current-user.ini";
    case THive::LocalMachine: return MachineFolder() + "/local-machine.ini";
    case THive::ClassesRoot: return MachineFolder() + "/classes-root.ini";
    }
    return {};
}

std::string ManualSettingsKey(const std::string& title) { return "SOFTWARE\\Torvemsa\\" + title; }

TRegistry::TRegistry(THive hive) : m_hive(hive) {}

bool TRegistry::OpenKey(std::string_view keyPath, bool canCreate)
{
    CloseKey();
    const QString group = GroupOf(keyPath);
    const bool opened = WithHive(m_hive, [&](QSettings& settings) {
        if (GroupExists(settings, group)) return true;
        if (!canCreate) return false;
        // An empty key still exists: its mark is an entry of its own.
        settings.setValue(EntryOf(group, QString(QChar(kKeyMarkName))), QStringLiteral("key"));
        return Synced(settings);
    });
    if (!opened) return false;
    m_group = group.toStdString();
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_group.clear();
}

std::optional<std::string> TRegistry::ReadTagged(std::string_view name, std::string_view tag) const
{
    if (!m_open) return std::nullopt;
    const QString entry = EntryOf(QString::fromStdString(m_group), EncodeName(name));
    return WithHive(m_hive, [&](QSettings& settings) -> std::optional<std::string> {
        const QVariant stored = settings.value(entry);
        if (stored.typeId() != QMetaType::QString) return std::nullopt;
        const std::string text = FromQString(stored.toString());
        if (!text.starts_with(tag)) return std::nullopt;
        return text.substr(tag.size());
    });
}

bool TRegistry::WriteTagged(std::string_view name, std::string_view tag, std::string_view payload)
{
    if (!m_open) return false;
    const QString entry = EntryOf(QString::fromStdString(m_group), EncodeName(name));
    std::string text(tag);
    text += payload;
    return WithHive(m_hive, [&](QSettings& settings) {
        settings.setValue(entry, ToQString(text));
        return Synced(settings);
    });
}

std::optional<bool> TRegistry::ReadBool(std::string_view name) const
{
    const auto value = ReadInteger(name);
    if (!value) return std::nullopt;
    return *value != 0;
}

std::optional<std::int32_t> TRegistry::ReadInteger(std::string_view name) const
{
    const auto hex = ReadTagged(name, kIntegerTag);
    if (!hex) return std::nullopt;
    const auto bytes = FromHex(*hex);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    std::uint32_t v = 0;
    for (unsigned char b : *bytes) v = (v << 8) | b;
    return static_cast<std::int32_t>(v);
}

std::optional<std::string> TRegistry::ReadString(std::string_view name) const
{
    return ReadTagged(name, kStringTag);
}

std::optional<std::string> TRegistry::ReadBinary(std::string_view name) const
{
    const auto hex = ReadTagged(name, kBinaryTag);
    if (!hex) return std::nullopt;
    return FromHex(*hex);
}

bool TRegistry::WriteBool(std::string_view name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool TRegistry::WriteInteger(std::string_view name, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const std::string bytes{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                            static_cast<char>(v)};
    return WriteTagged(name, kIntegerTag, ToHex(bytes));
}

bool TRegistry::WriteString(std::string_view name, std::string_view value)
{
    return WriteTagged(name, kStringTag, value);
}

bool TRegistry::WriteBinary(std::string_view name, std::string_view bytes)
{
    return WriteTagged(name, kBinaryTag, ToHex(bytes));
}

bool TRegistry::DeleteValue(std::string_view name)
{
    if (!m_open) return false;
    const QString entry = EntryOf(QString::fromStdString(m_group), EncodeName(name));
    return WithHive(m_hive, [&](QSettings& settings) {
        if (!settings.contains(entry)) return false;
        // QSettings removes a name together with the group of that name: a subkey named like
        // the value is put back.
        settings.beginGroup(entry);
        std::vector<std::pair<QString, QVariant>> subkeyEntries;
        for (const QString& key : settings.allKeys()) subkeyEntries.emplace_back(entry + u'/' + key, settings.value(key));
        settings.endGroup();
        settings.remove(entry);
        for (const auto& [key, value] : subkeyEntries) settings.setValue(key, value);
        return Synced(settings);
    });
}
