/*
 * Checks that a named lock has one holder at a time, both inside this process and between
 * processes. A helper process takes the lock and prints the outcome, so a test can kill it and see
 * what the next taker finds. Held and AlreadyExists are separate answers: both are false when no
 * lock could be attempted for want of a private folder. A TSingleInstance gives the lock up when
 * it is destroyed, so the scopes and resets in the tests matter.
 */
#include "platform/single_instance.h"

#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Kept as Windows-1251 bytes, and turned into UTF-8 before it goes to the helper process.
const std::string kTitle = "Руководство по ремонту"_w;

// A peer that takes the lock of a name and holds it until it is killed.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& name)
    {
        // The helper gets the command and the name as separate arguments, so blanks in the name
        // need no quoting.
        m_process.start(QStringLiteral(LOCK_PEER_PATH), {QStringLiteral("hold"), QString::fromStdString(Cp1251ToUtf8(name))});
        m_process.waitForStarted();
        while (m_process.state() == QProcess::Running && !m_process.canReadLine()) m_process.waitForReadyRead(1000);
        // The loop above ends once the helper has printed a line or has stopped, so the lock's
        // state is settled when the constructor returns. A helper that failed to start leaves the
        // answer empty.
        m_answer = m_process.readLine().trimmed().toStdString();
    }
    // Kills and waits, so that a helper still holding the lock cannot disturb the next test.
    ~TLockHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // "held" or "exists".
    const std::string& Answer() const { return m_answer; }
    // kill -9: the holder gets no chance to remove its lock file.
    void KillHard()
    {
        // The wait matters: until the process is really gone, its lock may still count as held.
        m_process.kill();
        m_process.waitForFinished();
    }
    // For a helper that was refused and ends by itself; one that holds the lock stays until it is
    // killed.
    int WaitForExit()
    {
        m_process.waitForFinished();
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    std::string m_answer;
};

// Leaves the lock file as a crash while it was written, or a full disk, leaves it.
void Empty(const std::string& path)
{
    // Cuts the content but keeps the same file in place, so a process that has it open is not
    // detached from it.
    fs::resize_file(path, 0);
}

// Dates the file back, as a leftover of an earlier run is.
void Age(const std::string& path)
{
    // The access time is left alone and the modification time moves back 3600 seconds, one hour.
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool Exists(const std::string& path)
{
    // lstat looks at the link itself, so even a link that leads nowhere counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path)
{
    // Only the permission bits are returned. A missing path gives 0, which fails a comparison with
    // 0700 just as wrong permissions do.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Points XDG_RUNTIME_DIR and TMPDIR elsewhere for one test.
class TEnvironmentOverride {
public:
    // Only the pointer to the variable's name is kept, so the name must outlive this object; the
    // tests pass literals.
    TEnvironmentOverride(const char* variable, const std::string& value) : m_variable(variable)
    {
        const char* old = std::getenv(variable);
        // Remembers "unset" apart from "set but empty", so the destructor can restore either
        // state.
        m_had = old != nullptr;
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (old) m_old = old;
        setenv(variable, value.c_str(), 1);
    }
    ~TEnvironmentOverride()
    {
        if (m_had) setenv(m_variable, m_old.c_str(), 1);
        else unsetenv(m_variable);
    }

private:
    const char* m_variable;
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(SingleInstanceTest, ASecondHolderInThisProcessFindsTheFirst)
{
    // Held by pointer so that the test can release the lock before its scope ends.
    auto first = std::make_unique<TSingleInstance>(kTitle);
    EXPECT_TRUE(first->Held());
    EXPECT_FALSE(first->AlreadyExists());
    {
        TSingleInstance second(kTitle);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.AlreadyExists());
    }
    // Names compare byte for byte, as the names of system objects do.
    TSingleInstance otherCase("руководство по ремонту"_w);
    EXPECT_TRUE(otherCase.Held());
    TSingleInstance thesaurus("Тезаурус"_w);
    EXPECT_TRUE(thesaurus.Held());

    first.reset();
    TSingleInstance again(kTitle);
    EXPECT_TRUE(again.Held()) << "the lock goes with its holder";
}

TEST(SingleInstanceTest, AnyNameMakesOneSafeFileInThePrivateFolder)
{
    const std::string folder = PrivateRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(ModeOf(folder), 0700u);
    // Names that would go wrong as plain file names: climbing paths, both separators, 300
    // characters, no characters, control bytes and a leading dash.
    const std::string names[] = {kTitle, "../../etc/passwd", "a/b\\c", std::string(300, 'x'), "", std::string("\x01\n\xff", 3),
                                 "-rf *"};
    for (const auto& name : names) {
        const std::string file = InstanceLockFile(name);
        // An unchanged parent shows that no separator or ".." from the name survived in the file's
        // name.
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder)) << file;
        // Many file systems allow 255 bytes in a name, so the 300 characters have to be shortened.
        EXPECT_LT(fs::path(file).filename().string().size(), 120u) << file;
        TSingleInstance instance(name);
        EXPECT_TRUE(instance.Held()) << file;
        EXPECT_TRUE(Exists(file)) << file;
    }
    // Shortening must not merge names: these two agree in their first 300 characters and still
    // need separate locks.
    EXPECT_NE(InstanceLockFile(std::string(300, 'x')), InstanceLockFile(std::string(301, 'x')));
    // Nor may replacing a separator make two different names equal.
    EXPECT_NE(InstanceLockFile("a/b"), InstanceLockFile("a_b"));
}

TEST(SingleInstanceTest, ASecondProcessCannotTakeTheLock)
{
    TSingleInstance mine(kTitle);
    ASSERT_TRUE(mine.Held());
    TLockHolder other(kTitle);
    EXPECT_EQ(other.Answer(), "exists");
    // The helper exits with 3 when it finds the lock taken.
    EXPECT_EQ(other.WaitForExit(), 3);
}

TEST(SingleInstanceTest, ALockOfAKilledProcessDoesNotBlockTheNextStart)
{
    TLockHolder holder(kTitle);
    ASSERT_EQ(holder.Answer(), "held");
    {
        // Both refused attempts are over before the holder is killed, so neither can affect the
        // takeover below.
        TSingleInstance mine(kTitle);
        EXPECT_TRUE(mine.AlreadyExists());
        TLockHolder second(kTitle);
        EXPECT_EQ(second.Answer(), "exists");
    }
    holder.KillHard();
    // Confirms the starting point: without a leftover file the takeover would prove nothing.
    ASSERT_TRUE(Exists(InstanceLockFile(kTitle))) << "the killed holder leaves its file behind";

    // The leftover is taken over first by another process and then, after a second kill, by this
    // one.
    TLockHolder next(kTitle);
    EXPECT_EQ(next.Answer(), "held");
    next.KillHard();
    TSingleInstance mine(kTitle);
    EXPECT_TRUE(mine.Held());
    EXPECT_FALSE(mine.AlreadyExists());
}

TEST(SingleInstanceTest, AnEmptiedLockOfAKilledProcessIsTakenOver)
{
    const std::string file = InstanceLockFile(kTitle);
    TLockHolder holder(kTitle);
    ASSERT_EQ(holder.Answer(), "held");
    holder.KillHard();
    // Emptied after the kill, so the file holds nothing that could identify its dead owner.
    Empty(file);

    TSingleInstance mine(kTitle);
    EXPECT_TRUE(mine.Held());
    EXPECT_FALSE(mine.AlreadyExists());
}

TEST(SingleInstanceTest, ALiveHolderWhoseLockWasEmptiedStillBlocks)
{
    const std::string file = InstanceLockFile(kTitle);
    TLockHolder holder(kTitle);
    ASSERT_EQ(holder.Answer(), "held");
    Empty(file);
    // Empty and an hour old, the file now looks just like a leftover, yet its holder is alive.
    // Content and date alone must not decide.
    Age(file);

    TSingleInstance mine(kTitle);
    EXPECT_FALSE(mine.Held());
    EXPECT_TRUE(mine.AlreadyExists());
    TLockHolder second(kTitle);
    EXPECT_EQ(second.Answer(), "exists");
}

TEST(SingleInstanceTest, ARuntimeFolderOthersCanEnterIsNotUsed)
{
    const std::string open = MakeTestFolder("open-runtime");
    ::chmod(open.c_str(), 0777);
    const std::string tmp = MakeTestFolder("tmp");
    // The overrides restore both variables when the test ends, even if an assertion leaves it
    // early.
    TEnvironmentOverride runtime("XDG_RUNTIME_DIR", open);
    TEnvironmentOverride tmpdir("TMPDIR", tmp);

    // With the runtime folder refused, the choice falls to a folder under TMPDIR whose name ends
    // in the user's number.
    const std::string fallback = tmp + "/manual-viewer-" + std::to_string(::getuid());
    EXPECT_EQ(PrivateRuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);

    // A fallback folder of ours that others could enter is closed first.
    ::chmod(fallback.c_str(), 0755);
    EXPECT_EQ(PrivateRuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);

    // A link in its place may lead anywhere: refused, and the lock is not taken.
    fs::remove(fallback);
    fs::create_directory_symlink(open, fallback);
    EXPECT_EQ(PrivateRuntimeFolder(), "");
    TSingleInstance instance(kTitle);
    // With no folder there is no lock, and also no sign of another holder, so both answers are
    // false.
    EXPECT_FALSE(instance.Held());
    EXPECT_FALSE(instance.AlreadyExists());
    // Nothing was written through the link into the folder it points to.
    EXPECT_TRUE(fs::is_empty(open));
}
