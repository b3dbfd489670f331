#include "platform/single_instance.h"

#include "data/text.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLockFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (not a link) of this user that nobody else can enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & 077) == 0;
}

// Makes the folder 0700 or takes it when it is ours already; a folder of another user or a
// link in its place is refused.
bool EnsurePrivateFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return IsPrivateFolder(path);
}

// What of the name may stand in a file name as it is: letters and digits, Cyrillic included.
std::string ReadablePart(std::string_view name)
{
    constexpr std::size_t kMaxCharacters = 24;
    std::string kept;
    for (char c : name.substr(0, std::min(name.size(), kMaxCharacters))) {
        const auto b = static_cast<unsigned char>(c);
        const bool asciiWord = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        const bool letter = b >= 0xC0 || b == 0xA8 || b == 0xB8; // Cyrillic, yo included
        kept += asciiWord || letter ? c : '_';
    }
    return Cp1251ToUtf8(kept);
}

// A holder writes its lock file within moments of creating it; a file that stays unreadable for
// longer was left by a crash or a full disk.
constexpr std::chrono::milliseconds kUnreadableGrace{2000};

// How long ago the file was last written (negative when its time lies ahead); nullopt when it
// is gone.
std::optional<std::chrono::milliseconds> AgeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    using namespace std::chrono;
    const auto written = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
    return duration_cast<milliseconds>(system_clock::now() - written);
}

} // namespace

std::string PrivateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        const std::string own = std::string(runtime) + "/manual-viewer";
        if (EnsurePrivateFolder(own)) return own;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
    const std::string own = base + "/manual-viewer-" + std::to_string(::getuid());
    return EnsurePrivateFolder(own) ? own : std::string();
}

std::string InstanceLockFile(std::string_view name)
{
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return {};
    const QByteArray hash = QCryptographicHash::hash(QByteArray(name.data(), static_cast<qsizetype>(name.size())),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(20);
    return folder + "/instance-" + ReadablePart(name) + "-" + hash.toStdString() + ".lock";
}

TSingleInstance::TSingleInstance(std::string_view name)
{
    const std::string file = InstanceLockFile(name);
    if (file.empty()) return;
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(file));
    // A readable lock is stale only when its holder is dead, never for its age.
    m_lock->setStaleLockTime(0);
    // Enough rounds to wait out the grace once, take a stale file away and lock.
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        if (m_lock->tryLock(0)) return;
        if (m_lock->error() != QLockFile::LockFailedError) return;
        qint64 pid = 0;
        QString host;
        QString application;
        // Readable and not taken over: its holder lives.
        if (m_lock->getLockInfo(&pid, &host, &application)) break;
        const auto age = AgeOf(file);
        if (!age) continue;
        const auto since = std::chrono::abs(*age);
        if (since < kUnreadableGrace) {
            std::this_thread::sleep_for(kUnreadableGrace - since);
            continue;
        }
        // The removal needs the file's native lock, which a live holder keeps for as long as
        // it runs, whatever became of the file's text.
        if (!m_lock->removeStaleLockFile()) break;
    }
    m_exists = true;
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Held() const { return m_lock && m_lock->isLocked(); }
