#pragma once

// One running instance per name: the main viewer per manual title, one thesaurus window. A lock
// file in the user's private runtime folder stands in for the named semaphore; a lock left by a
// process that died is stale and does not block the next start, nor does one whose holder cannot
// be read (emptied by a crash or a full disk) once it has stayed so for a short grace time.

#include <memory>
#include <string>
#include <string_view>

class QLockFile;

// Takes the lock named by a Windows-1251 name (compared byte for byte, as object names are)
// and holds it for the life of the object. Meeting an unreadable lock it waits out the grace
// time (about two seconds) before it judges it.
class TSingleInstance {
public:
    explicit TSingleInstance(std::string_view name);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Another holder of the name lives (in this process or another one).
    bool AlreadyExists() const { return m_exists; }
    // This object holds the lock; false also when no private folder could be had.
    bool Held() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_exists = false;
};

// The lock file that stands for a name (native, UTF-8): a readable part of the name and a hash
// of all of it, in the private runtime folder; empty when there is no such folder.
std::string InstanceLockFile(std::string_view name);

// The user's private runtime folder for the system's own files (native, no trailing "/"): below
// $XDG_RUNTIME_DIR when that is the user's own folder with mode 0700, else a folder of our own
// below the temp folder, made 0700; empty when neither can be had safely.
std::string PrivateRuntimeFolder();
