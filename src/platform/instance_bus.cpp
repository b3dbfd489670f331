// The instance bus's routines, the life of the process's one bus object, and the private folder its
// sockets live in.

#include "platform/instance_bus.h"

#include "platform/instance_bus_internal.h"

#include <QCoreApplication>
#include <QLocalServer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace instance_bus {

namespace {

// Gives the free functions of the bus one shared object to forward to, makes that object on first
// use and settles which folder holds the sockets. A call such as SendCopyData goes through
// TInstanceBus::Get to the member that does the work. The folder is chosen when it is first asked
// for, and a process's socket path is built from it and the process id. Nothing here locks, so all
// of it relies on running in one thread.
TInstanceBus* g_bus = nullptr;

} // namespace

TInstanceBus& TInstanceBus::Get()
{
    if (!g_bus) g_bus = new TInstanceBus();
    return *g_bus;
}

// The application object is the parent, so Qt deletes the bus along with it; the application must
// therefore exist before the first Get.
TInstanceBus::TInstanceBus() : QObject(QCoreApplication::instance())
{
    m_pid = static_cast<std::uint32_t>(::getpid());
}

TInstanceBus::~TInstanceBus()
{
    // Connections are shared pointers, and a waiting Pump may still hold some after the clear; the
    // -1 and the closed mark tell it that the descriptor is gone.
    for (const auto& conn : m_incoming) {
        if (conn->fd >= 0) ::close(conn->fd);
        conn->fd = -1;
        conn->closed = true;
    }
    m_incoming.clear();
    if (m_server) m_server->close();
    if (g_bus == this) g_bus = nullptr;
}

const std::string& TInstanceBus::Folder()
{
    if (!m_folderChosen) {
        // Set before the choice is made, so an empty result is kept as well and a failure is not
        // tried again.
        m_folderChosen = true;
        std::error_code error;
        std::string temp = std::filesystem::temp_directory_path(error).string();
        if (error) temp = "/tmp";
        m_folder = ChooseInstanceBusFolder(std::getenv("XDG_RUNTIME_DIR"), temp);
    }
    return m_folder;
}

} // namespace instance_bus

namespace {

bool IsPrivateRuntimeBase(const char* path)
{
    if (!path || path[0] != '/') return false;
    struct stat st{};
    if (::stat(path, &st) != 0) return false;
    // No bit for group or others may be set: 0700 passes, while 0750 leaves 050 under the mask and
    // fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

using instance_bus::kSocketPrefix;
using instance_bus::TInstanceBus;

TWindowHandle RegisterWindow(QWidget* window, TBusReceiver* receiver)
{
    return TInstanceBus::Get().Register(window, receiver);
}

void UnregisterWindow(QWidget* window) { TInstanceBus::Get().Unregister(window); }

TWindowHandle WindowHandleOf(const QWidget* window) { return TInstanceBus::Get().HandleOf(window); }

bool FindWindowByTitle(const std::string& title, TWindowHandle& handle)
{
    return TInstanceBus::Get().Find(title, handle);
}

std::vector<TWindowHandle> FindWindowsByTitle(const std::string& title) { return TInstanceBus::Get().FindAll(title); }

bool SendCopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes)
{
    return TInstanceBus::Get().CopyData(target, sender, bytes);
}

bool SendUserMessage(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    return TInstanceBus::Get().SendUser(target, msg, wParam, lParam);
}

bool PostUserMessage(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    return TInstanceBus::Get().PostUser(target, msg, wParam, lParam);
}

bool CloseWindow(TWindowHandle target) { return TInstanceBus::Get().Close(target); }

bool CloseWindowByTitle(const std::string& title)
{
    TWindowHandle handle = 0;
    return FindWindowByTitle(title, handle) && CloseWindow(handle);
}

bool RestoreWindow(TWindowHandle target) { return TInstanceBus::Get().Restore(target); }

const std::string& InstanceBusFolder() { return TInstanceBus::Get().Folder(); }

std::string InstanceBusSocketPath(std::uint32_t pid)
{
    const std::string& folder = InstanceBusFolder();
    if (folder.empty() || pid == 0) return {};
    return folder + "/" + kSocketPrefix + std::to_string(pid);
}

bool EnsurePrivateFolder(const std::string& nativePath)
{
    if (nativePath.empty()) return false;
    if (::mkdir(nativePath.c_str(), 0700) == 0) {
        // The umask may have taken bits the folder needs.
        ::chmod(nativePath.c_str(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st{};
    // lstat looks at the name itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(nativePath.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

std::string ChooseInstanceBusFolder(const char* xdgRuntimeDir, const std::string& tempDir)
{
    std::string folder;
    // With uid 1000 this gives /run/user/1000/manual-bus, or else /tmp/manual-bus-1000. If the
    // folder taken is refused, the other one is not tried.
    if (IsPrivateRuntimeBase(xdgRuntimeDir))
        folder = std::string(xdgRuntimeDir) + "/manual-bus";
    else if (!tempDir.empty() && tempDir[0] == '/')
        folder = tempDir + "/manual-bus-" + std::to_string(::getuid());
    else
        return {};
    return EnsurePrivateFolder(folder) ? folder : std::string();
}
