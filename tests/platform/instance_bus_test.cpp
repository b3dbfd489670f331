/*
 * Tests the bus through which windows are found by title and sent messages, both inside this
 * process and between processes. TTestWindow registers a window here and its TRecorder notes what
 * arrives, while TPeer starts a bus_peer process whose log file shows what happened on the other
 * side. A handle carries the process number in its upper 32 bits. The central question is when a
 * message is delivered, during a send or later from the event loop, and Inside and WaitQuietly
 * exist to tell these apart. The last groups stop, kill or stall peers and write raw frames to a
 * socket.
 */
#include "platform/instance_bus.h"
#include "platform/instance_record.h"

#include "common/test_env.h"
#include "data/text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The private messages of bus_peer.cpp.
constexpr unsigned kCallMeBack = kWmUser + 300;
// The peer's answer to kCallMeBack. That message carries the window to call in wParam and a number
// in lParam, and the number comes back here as wParam.
constexpr unsigned kCalledBack = kWmUser + 301;
// Keeps the peer's handler busy for wParam milliseconds, during which it answers nothing.
constexpr unsigned kStall = kWmUser + 302;
constexpr unsigned kQuit = kWmUser + 303;

// A safety net against a hung peer, never a measure of speed.
constexpr auto kPatience = std::chrono::seconds(30);

// Set while the test itself is inside a bus call, so a receiver can tell where it was called.
bool g_insideCall = false;

// The flag stays set until the bus call has returned, so a message stamped with duringCall was
// delivered while that call was waiting. The callable must return a value, as the result is held
// while the flag is cleared.
template <class F>
auto Inside(F&& call)
{
    g_insideCall = true;
    auto result = call();
    g_insideCall = false;
    return result;
}

// Runs this process's event loop between checks, so posted messages and calls from peers are
// delivered here. Where such a delivery would spoil a test, TPeer::WaitQuietly is used instead.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// What a window of the test process was sent.
struct TRecorder : TBusReceiver {
    struct RMessage {
        unsigned msg;
        std::uint64_t wParam, lParam;
        bool duringCall;
    };
    std::vector<RMessage> messages;
    std::vector<std::pair<TWindowHandle, std::string>> copies;
    std::function<void()> onMessage;

    void OnCopyData(TWindowHandle sender, const std::string& bytes) override { copies.emplace_back(sender, bytes); }
    void OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t lParam) override
    {
        messages.push_back({msg, wParam, lParam, g_insideCall});
        // Called after the message is stored, so a hook may read messages.back(), as the demo
        // does.
        if (onMessage) onMessage();
    }
};

// A registered, visible top-level window of the test process.
struct TTestWindow {
    // There is no destructor that unregisters: destroying the widget has to end the registration
    // by itself, and HandlesAreDistinctAndFollowTheWindow checks that it does.
    QWidget widget;
    TRecorder recorder;
    TWindowHandle handle = 0;

    explicit TTestWindow(const QString& title, bool visible = true)
    {
        widget.setWindowTitle(title);
        widget.resize(120, 80);
        handle = RegisterWindow(&widget, &recorder);
        if (visible) widget.show();
    }
};

// A bus_peer process and its log.
class TPeer {
public:
    // Returns once the peer has logged its ready line, so peers created one after another have
    // their windows in that order, which the tests of search order depend on. A constructor cannot
    // fail a test, so the outcome is kept for Ready(), which has to be asserted before the peer is
    // used.
    explicit TPeer(const QStringList& windows)
    {
        m_log = MakeTestFolder("bus-peer") + "/log.txt";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args = {QStringLiteral("--log"), QString::fromStdString(m_log)};
        args += windows;
        m_process.start(QStringLiteral(BUS_PEER_PATH), args);
        m_ready = m_process.waitForStarted(30000) && WaitFor("ready ");
    }
    ~TPeer()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        // Asks the peer to leave through its own event loop first, and kills it only if it has not
        // gone in 10 seconds. The handle comes from the log, so a peer that did not get as far as
        // logging a window is not asked.
        if (Window(0) != 0) PostUserMessage(Window(0), kQuit, 0, 0);
        if (!m_process.waitForFinished(10000)) Kill();
    }

    bool Ready() const { return m_ready; }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        // A line counts only when its newline has been written. The peer may be in the middle of
        // writing while the file is read, and half a line could otherwise match a prefix or give a
        // shortened handle.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    bool Has(const std::string& line) const
    {
        for (const auto& l : Lines())
            if (l == line) return true;
        return false;
    }
    std::string First(const std::string& prefix) const
    {
        for (const auto& l : Lines())
            if (l.compare(0, prefix.size(), prefix) == 0) return l;
        return {};
    }
    bool WaitFor(const std::string& prefix)
    {
        // Gives up early if the peer ends, instead of waiting the full 30 seconds. The log is then
        // read once more, because the peer may have written the line just before it ended.
        return WaitUntil([&] { return !First(prefix).empty() || m_process.state() == QProcess::NotRunning; }) &&
               !First(prefix).empty();
    }
    // Waits for a line without running this process's event loop, so nothing reaches it meanwhile.
    bool WaitQuietly(const std::string& prefix) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (First(prefix).empty()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QThread::msleep(5);
        }
        return true;
    }
    TWindowHandle Window(int index) const
    {
        // The space after the number keeps window 1 from matching window 10. The handle is the
        // last field of the line; 0 means that no such window was logged.
        const std::string line = First("window " + std::to_string(index) + " ");
        return line.empty() ? 0 : std::stoull(line.substr(line.rfind(' ') + 1));
    }
    // QProcess gives 0 once the process has ended, and Socket() is built on this number, so a test
    // that needs the path after the peer's end has to take it beforehand.
    std::uint32_t Pid() const { return static_cast<std::uint32_t>(m_process.processId()); }
    std::string Socket() const { return InstanceBusSocketPath(Pid()); }
    bool WaitForExit(int& code)
    {
        // waitForFinished also returns false for a process already known to have ended, so this
        // has to be called before the event loop has taken note of the exit. A crash gives false
        // too, though code is set by then.
        if (!m_process.waitForFinished(30000)) return false;
        code = m_process.exitCode();
        return m_process.exitStatus() == QProcess::NormalExit;
    }
    void Kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

private:
    std::string m_log;
    QProcess m_process;
    bool m_ready = false;
};

// Sends raw bytes to a bus socket, ends the writing side and returns what came back before the
// peer closed.
std::string RawExchange(const std::string& path, const std::string& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed first, and strncpy is given one byte less than the field, so the path stays
    // terminated even if it had to be cut.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return "connect failed";
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[256];
    for (;;) {
        // The limit applies to each wait for data. The marker added on a timeout keeps a peer that
        // holds the connection open from looking like one that closed it without an answer; the
        // tests of bad frames expect an empty string.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) {
            reply += "<no end>";
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // A reset counts as the end too. A peer that closes with unread bytes still in its socket,
        // as it may after an oversized frame, can cause one.
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// Lowest byte first: Le(18, 4) gives the bytes 12 00 00 00 in hex.
std::string Le(std::uint64_t value, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((value >> (8 * i)) & 0xFF);
    return s;
}

// The length in front counts the payload only, not its own four bytes.
std::string RawFrame(const std::string& payload) { return Le(payload.size(), 4) + payload; }

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    // lstat looks at a link itself and not at what it points to. The result keeps the file type
    // bits, so S_ISSOCK works on it and permission checks have to mask it; 0 stands for a missing
    // file.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

// ---- Windows of this process: found and reached without a socket.

TEST(InstanceBusLocal, FindsVisibleTitledWindowsOnly)
{
    const std::string longTitle(130, 'L');
    TTestWindow picture(Q("Увеличенная картинка"));
    TTestWindow hidden(Q("Тезаурус"), false);
    TTestWindow untitled{QString()};
    TTestWindow latin(Q("Help Topics: Руководство"));
    TTestWindow longOne(QString::fromStdString(longTitle));

    struct Case {
        std::string title;
        TWindowHandle expected;
    };
    // The whole title has to match, without regard to case in Latin and Cyrillic alike, and a
    // trailing space counts. An empty title finds nothing, although the untitled window is
    // visible. Of the 130-letter title the first 127 letters are what matches, so asking for all
    // 130 fails.
    const std::vector<Case> cases = {
        {"Увеличенная картинка"_w, picture.handle},
        {"увеличенная КАРТИНКА"_w, picture.handle},
        {"HELP TOPICS: руководство"_w, latin.handle},
        {"Тезаурус"_w, 0},
        {"", 0},
        {"Увеличенная"_w, 0},
        {"Увеличенная картинка "_w, 0},
        // A window's title counts up to 127 characters.
        {longTitle.substr(0, 127), longOne.handle},
        {longTitle, 0},
    };
    for (const auto& c : cases) {
        // A value that is no window here: a failed search has to leave the caller's variable as it
        // was.
        TWindowHandle found = 12345;
        EXPECT_EQ(FindWindowByTitle(c.title, found), c.expected != 0) << Cp1251ToUtf8(c.title);
        EXPECT_EQ(found, c.expected != 0 ? c.expected : 12345u) << Cp1251ToUtf8(c.title);
    }

    // Titles are read live.
    hidden.widget.show();
    untitled.widget.setWindowTitle(Q("Помощь"));
    TWindowHandle found = 0;
    EXPECT_TRUE(FindWindowByTitle("тезаурус"_w, found));
    EXPECT_EQ(found, hidden.handle);
    EXPECT_TRUE(FindWindowByTitle("ПОМОЩЬ"_w, found));
    EXPECT_EQ(found, untitled.handle);
    picture.widget.hide();
    EXPECT_FALSE(FindWindowByTitle("Увеличенная картинка"_w, found));
}

TEST(InstanceBusLocal, HandlesAreDistinctAndFollowTheWindow)
{
    TTestWindow a(Q("Окно А"));
    TTestWindow b(Q("Окно Б"));
    EXPECT_NE(a.handle, 0u);
    EXPECT_NE(a.handle, b.handle);
    // The upper half of the handle names the process, so a sender can tell from the handle alone
    // whose socket to use.
    EXPECT_EQ(a.handle >> 32, static_cast<std::uint64_t>(::getpid()));
    EXPECT_EQ(WindowHandleOf(&a.widget), a.handle);
    // Registering a widget again returns the handle it already has, so handles given out earlier
    // stay valid.
    EXPECT_EQ(RegisterWindow(&a.widget, nullptr), a.handle);
    EXPECT_EQ(WindowHandleOf(nullptr), 0u);

    UnregisterWindow(&b.widget);
    TWindowHandle found = 0;
    EXPECT_FALSE(FindWindowByTitle("Окно Б"_w, found));
    EXPECT_EQ(WindowHandleOf(&b.widget), 0u);
    EXPECT_FALSE(SendUserMessage(b.handle, kWmUser, 0, 0));

    // Keeps the number of a window that is destroyed at the end of the block. Every call made with
    // it afterwards must fail rather than reach another window.
    TWindowHandle gone = 0;
    {
        TTestWindow temporary(Q("Временное"));
        gone = temporary.handle;
    }
    EXPECT_FALSE(FindWindowByTitle("Временное"_w, found));
    EXPECT_FALSE(SendCopyData(gone, a.handle, "x"));
    EXPECT_FALSE(PostUserMessage(gone, kWmUser, 0, 0));
    EXPECT_FALSE(RestoreWindow(gone));
    EXPECT_FALSE(CloseWindow(gone));
    EXPECT_FALSE(SendCopyData(0, a.handle, "x"));
}

TEST(InstanceBusLocal, MostRecentlyActivatedComesFirst)
{
    TTestWindow first(Q("Тезаурус"));
    TTestWindow second(Q("Тезаурус"));
    TWindowHandle found = 0;
    ASSERT_TRUE(FindWindowByTitle("Тезаурус"_w, found));
    EXPECT_EQ(found, second.handle);

    // Restoring counts as activation, so the older window moves to the front of the search order.
    ASSERT_TRUE(RestoreWindow(first.handle));
    ASSERT_TRUE(FindWindowByTitle("Тезаурус"_w, found));
    EXPECT_EQ(found, first.handle);

    second.widget.activateWindow();
    // Activation arrives as an event, so the order can only be checked after the event loop has
    // run.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &second.widget; }));
    ASSERT_TRUE(FindWindowByTitle("Тезаурус"_w, found));
    EXPECT_EQ(found, second.handle);
}

TEST(InstanceBusLocal, SendsCallTheReceiverDirectlyAndPostsAreQueued)
{
    TTestWindow main(Q("Главное окно"));
    TTestWindow other(Q("Другое окно"));

    // The length is given because the text contains a zero byte, at which a plain literal would
    // end. The copy must arrive with all three bytes.
    EXPECT_TRUE(Inside([&] { return SendCopyData(other.handle, main.handle, std::string("a\0b", 3)); }));
    ASSERT_EQ(other.recorder.copies.size(), 1u);
    EXPECT_EQ(other.recorder.copies[0].first, main.handle);
    EXPECT_EQ(other.recorder.copies[0].second, std::string("a\0b", 3));

    EXPECT_TRUE(Inside([&] { return SendUserMessage(other.handle, kWmQueryReply, 1, 0xFFFFFFFFFFFFFFFFull); }));
    ASSERT_EQ(other.recorder.messages.size(), 1u);
    EXPECT_TRUE(other.recorder.messages[0].duringCall);
    EXPECT_EQ(other.recorder.messages[0].lParam, 0xFFFFFFFFFFFFFFFFull);

    EXPECT_TRUE(Inside([&] { return PostUserMessage(other.handle, kWmDeferredPrint, 2, 3); }));
    // Still one message: the post has returned but nothing is delivered yet. It arrives in the
    // WaitUntil below, after the flag of Inside has been cleared.
    EXPECT_EQ(other.recorder.messages.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return other.recorder.messages.size() == 2; }));
    EXPECT_FALSE(other.recorder.messages[1].duringCall);
    EXPECT_EQ(other.recorder.messages[1].msg, kWmDeferredPrint);
    EXPECT_EQ(other.recorder.messages[1].wParam, 2u);
    EXPECT_EQ(other.recorder.messages[1].lParam, 3u);

    // The size limit holds inside one process too, where no socket is involved. One byte over it
    // is refused.
    EXPECT_FALSE(SendCopyData(other.handle, main.handle, std::string(kBusMaxCopyData + 1, 'x')));
}

TEST(InstanceBusLocal, CloseAndRestoreAct)
{
    TTestWindow thesaurus(Q("Тезаурус"));
    EXPECT_TRUE(CloseWindowByTitle("ТЕЗАУРУС"_w));
    EXPECT_FALSE(thesaurus.widget.isVisible());
    // The closed window is hidden but not destroyed. A search by title no longer sees it, so the
    // second close fails, while its handle still works for the restore below.
    EXPECT_FALSE(CloseWindowByTitle("ТЕЗАУРУС"_w));

    EXPECT_TRUE(RestoreWindow(thesaurus.handle));
    EXPECT_TRUE(thesaurus.widget.isVisible());

    TTestWindow minimised(Q("Справка"), false);
    minimised.widget.showMinimized();
    EXPECT_TRUE(minimised.widget.isMinimized());
    EXPECT_TRUE(RestoreWindow(minimised.handle));
    EXPECT_FALSE(minimised.widget.isMinimized());
    EXPECT_TRUE(minimised.widget.isVisible());
}

// ---- The private folder of the sockets.

TEST(InstanceBusFolder, PrivateFolderRules)
{
    const std::string base = MakeTestFolder("private");
    // The mode is set by a separate chmod, since the umask may take bits away from a mode given at
    // creation.
    const auto make = [&](const std::string& name, mode_t mode) {
        const std::string path = base + "/" + name;
        fs::create_directory(path);
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::string open = make("open", 0755);
    const std::string group = make("group", 0770);
    const std::string closed = make("closed", 0700);
    const std::string link = base + "/link";
    // Points to a folder that is accepted under its own name, so a refusal can only be due to the
    // link.
    fs::create_directory_symlink(closed, link);
    const std::string file = base + "/file";
    WriteNativeFile(file, "x");

    struct Case {
        std::string path;
        bool accepted;
    };
    // A missing folder is created, but only its last part: /no/such fails because its parent does
    // not exist. An existing one has to be a real folder closed to group and others.
    const std::vector<Case> cases = {
        {base + "/missing", true}, {closed, true},  {open, false},
        {group, false},            {link, false},   {file, false},
        {base + "/no/such", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EnsurePrivateFolder(c.path), c.accepted) << c.path;
    EXPECT_EQ(ModeOf(base + "/missing") & 07777, 0700u);
    // A folder that is refused is left as it was.
    EXPECT_EQ(ModeOf(open) & 07777, 0755u);
}

TEST(InstanceBusFolder, ChoiceOfTheFolder)
{
    const std::string uid = std::to_string(::getuid());
    const auto folder = [](const std::string& name, mode_t mode) {
        const std::string path = MakeTestFolder(name);
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::string runtime = folder("runtime", 0700);
    const std::string openRuntime = folder("open-runtime", 0755);
    const std::string squatted = folder("squatted", 0700);
    // The runtime folder itself is private, but the name the bus would use inside it is taken by a
    // folder with mode 0755.
    fs::create_directory(squatted + "/manual-bus");
    ::chmod((squatted + "/manual-bus").c_str(), 0755);
    const std::string temp = folder("temp", 0755);
    const std::string linkedTemp = folder("linked-temp", 0755);
    fs::create_directory_symlink(runtime, linkedTemp + "/manual-bus-" + uid);

    struct Case {
        const char* xdg;
        std::string temp;
        std::string expected;
    };
    // The runtime folder is used if its path is absolute and its mode private; otherwise the
    // choice falls to a folder in temp named after the user. Once a place is chosen there is no
    // second try: if the bus folder there is refused, as in squatted and linkedTemp, the result is
    // empty.
    const std::vector<Case> cases = {
        {runtime.c_str(), temp, runtime + "/manual-bus"},
        {nullptr, temp, temp + "/manual-bus-" + uid},
        {"", temp, temp + "/manual-bus-" + uid},
        {"runtime", temp, temp + "/manual-bus-" + uid},
        {openRuntime.c_str(), temp, temp + "/manual-bus-" + uid},
        {squatted.c_str(), temp, ""},
        {nullptr, "", ""},
        {nullptr, linkedTemp, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseInstanceBusFolder(c.xdg, c.temp), c.expected) << (c.xdg ? c.xdg : "(none)") << " " << c.temp;
}

TEST(InstanceBusFolder, TheProcessServesItsSocketInThePrivateFolder)
{
    TTestWindow main(Q("Главное окно"));
    const std::string& folder = InstanceBusFolder();
    // XDG_RUNTIME_DIR has to be set for the test process, because a std::string must not be built
    // from the null that getenv gives for a missing variable.
    ASSERT_EQ(folder, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/manual-bus");
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    const mode_t socket = ModeOf(InstanceBusSocketPath(static_cast<std::uint32_t>(::getpid())));
    EXPECT_TRUE(S_ISSOCK(socket));
    EXPECT_EQ(socket & 077, 0u);
}

// ---- Two real processes.

TEST(InstanceBusPeers, FindsThePeerByCyrillicTitleAndExchangesARecord)
{
    TTestWindow main(Q("Главное окно"));
    TPeer peer({QStringLiteral("--window"), Q("Увеличенная картинка")});
    ASSERT_TRUE(peer.Ready());
    EXPECT_TRUE(peer.Has("folder " + InstanceBusFolder()));

    TWindowHandle target = 0;
    ASSERT_TRUE(FindWindowByTitle("увеличенная КАРТИНКА"_w, target));
    EXPECT_EQ(target, peer.Window(0));
    EXPECT_EQ(target >> 32, peer.Pid());

    // While the send waits, nothing but bus messages may run here: no timers, no posted events.
    bool timerRan = false;
    bool postedRan = false;
    // Both start as true so that the checks below fail if the reply hook is never run. The hook
    // overwrites them with the state at the moment of the reply.
    bool timerAtReply = true;
    bool postedAtReply = true;
    // This timer and the queued call after it are due at once, so any ordinary turn of the event
    // loop during the send would run them.
    QTimer::singleShot(0, [&] { timerRan = true; });
    QMetaObject::invokeMethod(qApp, [&] { postedRan = true; }, Qt::QueuedConnection);
    main.recorder.onMessage = [&] {
        timerAtReply = timerRan;
        postedAtReply = postedRan;
    };

    const std::string page = "c:\\m\\рисунки\\a.jpg"_w;
    const std::string record = EncodeInstanceRecord(PageRecord(kRecordIsPageOnView, page));
    ASSERT_TRUE(Inside([&] { return SendCopyData(target, main.handle, record); }));

    // The reply came during the send, and the send returned only after the handler had ended.
    ASSERT_EQ(main.recorder.messages.size(), 1u);
    EXPECT_EQ(main.recorder.messages[0].msg, kWmQueryReply);
    EXPECT_EQ(main.recorder.messages[0].wParam, 1u);
    EXPECT_TRUE(main.recorder.messages[0].duringCall);
    // The log can be read without waiting: the send returned only after the peer's handler had
    // finished, so its lines are already there.
    EXPECT_TRUE(peer.Has("copydata 0 " + std::to_string(main.handle) + " 3 1 0 c:\\m\\рисунки\\a.jpg"));
    EXPECT_TRUE(peer.Has("replied 1"));
    EXPECT_TRUE(peer.Has("handler-end 0"));
    EXPECT_FALSE(timerAtReply);
    EXPECT_FALSE(postedAtReply);
    EXPECT_TRUE(WaitUntil([&] { return timerRan && postedRan; }));
}

TEST(InstanceBusPeers, HiddenAndUntitledWindowsAreNotFoundUntilRestored)
{
    // Windows are numbered in the order of the arguments: 0 is the hidden one, 1 the untitled one
    // and 2 the minimised one.
    TPeer peer({QStringLiteral("--hidden"), Q("Тезаурус"), QStringLiteral("--untitled"), QStringLiteral("--minimized"),
                Q("Справка")});
    ASSERT_TRUE(peer.Ready());
    TWindowHandle found = 0;
    EXPECT_FALSE(FindWindowByTitle("Тезаурус"_w, found));
    EXPECT_FALSE(FindWindowByTitle("", found));
    // A minimised window is still a visible one.
    ASSERT_TRUE(FindWindowByTitle("СПРАВКА"_w, found));
    EXPECT_EQ(found, peer.Window(2));

    ASSERT_TRUE(RestoreWindow(peer.Window(0)));
    EXPECT_TRUE(peer.WaitFor("shown 0"));
    ASSERT_TRUE(FindWindowByTitle("тезаурус"_w, found));
    EXPECT_EQ(found, peer.Window(0));

    ASSERT_TRUE(RestoreWindow(peer.Window(2)));
    EXPECT_TRUE(peer.WaitFor("normal 2"));

    // The peer's process is alive but has no such window.
    EXPECT_FALSE(RestoreWindow(peer.Window(2) + 100));
}

TEST(InstanceBusPeers, CloseByTitleClosesThePeersWindow)
{
    TPeer peer({QStringLiteral("--window"), Q("Тезаурус")});
    ASSERT_TRUE(peer.Ready());
    // Taken while the peer runs, since the path is made from its process number.
    const std::string socket = peer.Socket();
    ASSERT_TRUE(fs::exists(socket));

    ASSERT_TRUE(CloseWindowByTitle("ТЕЗАУРУС"_w));
    EXPECT_TRUE(peer.Has("closed 0"));
    // Its last window closed, the peer ends normally and takes its socket with it.
    int code = -1;
    ASSERT_TRUE(peer.WaitForExit(code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(socket));
    TWindowHandle found = 0;
    EXPECT_FALSE(FindWindowByTitle("Тезаурус"_w, found));
}

TEST(InstanceBusPeers, KilledPeerIsSkippedAndItsSocketRemoved)
{
    TPeer survivor({QStringLiteral("--window"), Q("Увеличенная картинка")});
    TPeer victim({QStringLiteral("--window"), Q("Увеличенная картинка")});
    ASSERT_TRUE(survivor.Ready());
    ASSERT_TRUE(victim.Ready());
    TWindowHandle found = 0;
    ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found));
    // The victim started later and so comes first in the search order. The search after the kill
    // has to pass over it to reach the survivor.
    EXPECT_EQ(found, victim.Window(0));

    const std::string socket = victim.Socket();
    victim.Kill();
    // A killed process cannot tidy up, so its socket file is still there. By the end of the next
    // search it must be gone.
    ASSERT_TRUE(fs::exists(socket));
    EXPECT_FALSE(SendUserMessage(victim.Window(0), kWmUser, 0, 0));

    ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found));
    EXPECT_EQ(found, survivor.Window(0));
    EXPECT_FALSE(fs::exists(socket));
}

TEST(InstanceBusPeers, MostRecentlyActivatedAcrossProcesses)
{
    TPeer a({QStringLiteral("--window"), Q("Увеличенная картинка")});
    TPeer b({QStringLiteral("--window"), Q("Увеличенная картинка")});
    ASSERT_TRUE(a.Ready());
    ASSERT_TRUE(b.Ready());
    TWindowHandle found = 0;
    ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found));
    EXPECT_EQ(found, b.Window(0));
    ASSERT_TRUE(RestoreWindow(a.Window(0)));
    ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found));
    EXPECT_EQ(found, a.Window(0));

    // A window of this process takes part in the same order.
    TTestWindow own(Q("Увеличенная картинка"));
    ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found));
    EXPECT_EQ(found, own.handle);
    ASSERT_TRUE(RestoreWindow(b.Window(0)));
    ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found));
    EXPECT_EQ(found, b.Window(0));
}

TEST(InstanceBusPeers, PostArrivesAsynchronously)
{
    TTestWindow main(Q("Главное окно"));
    TPeer peer({QStringLiteral("--window"), Q("Увеличенная картинка")});
    ASSERT_TRUE(peer.Ready());

    // The peer's handler sends back at once; had the post waited for it, the call back would
    // arrive inside the post.
    ASSERT_TRUE(Inside([&] { return PostUserMessage(peer.Window(0), kCallMeBack, main.handle, 42); }));
    ASSERT_TRUE(WaitUntil([&] { return !main.recorder.messages.empty(); }));
    EXPECT_EQ(main.recorder.messages[0].msg, kCalledBack);
    EXPECT_EQ(main.recorder.messages[0].wParam, 42u);
    EXPECT_FALSE(main.recorder.messages[0].duringCall);
    EXPECT_TRUE(peer.WaitFor("called-back 1"));
    EXPECT_TRUE(peer.Has("user 0 " + std::to_string(kCallMeBack) + " " + std::to_string(main.handle) + " 42"));

    // A post to a window the peer does not have is dropped there; the peer goes on.
    EXPECT_TRUE(PostUserMessage(peer.Window(0) + 7, kCallMeBack, main.handle, 1));
    EXPECT_TRUE(SendUserMessage(peer.Window(0), kWmUser + 1, 0, 0));
}

TEST(InstanceBusPeers, WhileASearchWaitsOnlySearchesAreServed)
{
    TTestWindow main(Q("Главное окно"));
    TPeer slow({QStringLiteral("--window"), Q("Тезаурус")});
    TPeer caller({QStringLiteral("--window"), Q("Увеличенная картинка")});
    ASSERT_TRUE(slow.Ready());
    ASSERT_TRUE(caller.Ready());

    // The slow peer is busy in a handler, so the search waits for it to the end of its time;
    // meanwhile the other peer's synchronous call to this process is already on its way. That
    // peer, waiting in its call, still answers the search.
    ASSERT_TRUE(PostUserMessage(slow.Window(0), kStall, 1500, 0));
    // Makes sure the stall has begun before the search starts. Waiting quietly matters more in the
    // second wait below: an event loop running here would serve the caller's message before the
    // search, and nothing would be left to hold back.
    ASSERT_TRUE(slow.WaitQuietly("user 0 " + std::to_string(kStall)));
    ASSERT_TRUE(PostUserMessage(caller.Window(0), kCallMeBack, main.handle, 7));
    ASSERT_TRUE(caller.WaitQuietly("user 0 " + std::to_string(kCallMeBack)));

    TWindowHandle found = 0;
    ASSERT_TRUE(Inside([&] { return FindWindowByTitle("Увеличенная картинка"_w, found); }));
    EXPECT_EQ(found, caller.Window(0));
    // The call waited through the search and is served afterwards, from the event loop.
    EXPECT_TRUE(main.recorder.messages.empty());
    // Only now does the event loop run again and deliver the call. The caller has been waiting in
    // its send all this time, and "called-back 1" shows that the send still succeeded.
    ASSERT_TRUE(WaitUntil([&] { return !main.recorder.messages.empty(); }));
    EXPECT_EQ(main.recorder.messages[0].msg, kCalledBack);
    EXPECT_EQ(main.recorder.messages[0].wParam, 7u);
    EXPECT_FALSE(main.recorder.messages[0].duringCall);
    EXPECT_TRUE(caller.WaitFor("called-back 1"));
}

TEST(InstanceBusPeers, PeerThatDoesNotAnswerCountsAsGone)
{
    TPeer peer({QStringLiteral("--window"), Q("Увеличенная картинка")});
    ASSERT_TRUE(peer.Ready());
    // The stall outlasts the reply limit by 1.5 seconds, so the send has to give up and return
    // false.
    EXPECT_FALSE(SendUserMessage(peer.Window(0), kStall, kBusReplyTimeoutMs + 1500, 0));
    // The next send has to wait for the end of the stall, or it would meet the same busy handler.
    // Its success shows that one timeout does not write a peer off for good.
    ASSERT_TRUE(peer.WaitFor("stall-end 0"));
    EXPECT_TRUE(SendUserMessage(peer.Window(0), kWmUser + 1, 0, 0));
}

TEST(InstanceBusPeers, APeerThatDoesNotAnswerTheSearchInTimeCountsAsNotHavingTheWindow)
{
    struct Case {
        const char* what;
        bool stopped;  // else busy in a handler for longer than a search waits
    };
    const std::vector<Case> cases = {{"stopped", true}, {"busy", false}};
    for (const auto& c : cases) {
        TPeer live({QStringLiteral("--window"), Q("Увеличенная картинка")});
        TPeer silent({QStringLiteral("--window"), Q("Увеличенная картинка")});
        ASSERT_TRUE(live.Ready()) << c.what;
        ASSERT_TRUE(silent.Ready()) << c.what;
        TWindowHandle found = 0;
        ASSERT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found)) << c.what;
        // The silent peer has to be first in the search order to begin with. Otherwise the live
        // one would be found anyway, and the test would show nothing about the silence.
        ASSERT_EQ(found, silent.Window(0)) << c.what;

        if (c.stopped) {
            // A stopped process keeps its listening socket, and the system still accepts
            // connections for it, so the searcher meets silence and not a refused connection.
            ASSERT_EQ(::kill(static_cast<pid_t>(silent.Pid()), SIGSTOP), 0);
        } else {
            // It answers once the stall ends, well within the time a send waits.
            ASSERT_TRUE(PostUserMessage(silent.Window(0), kStall, 3000, 0));
            ASSERT_TRUE(silent.WaitQuietly("user 0 " + std::to_string(kStall)));
        }
        found = 0;
        EXPECT_TRUE(FindWindowByTitle("Увеличенная картинка"_w, found)) << c.what;
        EXPECT_EQ(found, live.Window(0)) << c.what;
        // Lets the peer run again so that its destructor's request to quit can be handled. The
        // checks since the stop are EXPECTs, which do not leave the loop, so this line is reached
        // even when they fail.
        if (c.stopped) ::kill(static_cast<pid_t>(silent.Pid()), SIGCONT);
    }
}

TEST(InstanceBusPeers, ASearchDoesNotWaitAgainForAPeerThatHasNotAnsweredTheLastOne)
{
    TTestWindow own(Q("Тезаурус"));
    // A server that takes connections and never answers; no process can have its number.
    const std::string path = InstanceBusSocketPath(999999999u);
    // Non-blocking, so that the accept loop below ends when no connection is waiting instead of
    // hanging.
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(server, 16), 0);
    const auto takeConnections = [&] {
        std::vector<int> taken;
        for (int fd; (fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) taken.push_back(fd);
        return taken;
    };

    TWindowHandle found = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(FindWindowByTitle("Тезаурус"_w, found));
        EXPECT_EQ(found, own.handle);
    }
    std::vector<int> asked = takeConnections();
    // Three searches left a single connection: the first is still unanswered, so the second and
    // third did not ask this server again.
    EXPECT_EQ(asked.size(), 1u);

    // Once the server has dealt with the search, it is asked again.
    for (const int fd : asked) ::close(fd);
    // Closing the connection was the server's way of dealing with the search. The next search
    // therefore connects once more, which the second count shows.
    EXPECT_TRUE(FindWindowByTitle("Тезаурус"_w, found));
    EXPECT_EQ(found, own.handle);
    asked = takeConnections();
    EXPECT_EQ(asked.size(), 1u);
    for (const int fd : asked) ::close(fd);
    ::close(server);
    ::unlink(path.c_str());
}

TEST(InstanceBusPeers, HostileFramesAreDroppedUnanswered)
{
    TPeer peer({QStringLiteral("--window"), Q("Тезаурус")});
    ASSERT_TRUE(peer.Ready());
    const std::string socket = peer.Socket();
    const std::string target = Le(peer.Window(0), 8);

    // The format spoken here is the real one: a search gets its answer.
    const std::string found = RawExchange(socket, RawFrame("\x01" + "Тезаурус"_w));
    // Four bytes of length and 18 of payload. The payload starts with 82 01 in hex, followed by
    // the 8-byte handle of the window found and 8 further bytes.
    ASSERT_EQ(found.size(), 22u);
    EXPECT_EQ(found.substr(0, 6), Le(18, 4) + "\x82\x01");
    EXPECT_EQ(found.substr(6, 8), target);

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each entry breaks one rule of the format. The cut frame announces 100 bytes and carries 4; a
    // user message has 20 bytes after its handle, so 19 and 21 are tried. In the cut frame "\x02"
    // and "abc" are separate literals because a and b are hex digits and would be read as part of
    // the escape.
    const std::vector<Case> cases = {
        {"zero length", Le(0, 4)},
        {"huge length", Le(0xFFFFFFFFu, 4) + "\x01"},
        {"one past the limit", Le(64 * 1024 + 1, 4) + std::string(64 * 1024 + 1, '\x01')},
        {"cut frame", Le(100, 4) + "\x02" + "abc"},
        {"cut header", std::string("\x05\x00", 2)},
        {"unknown type", RawFrame("\x7F")},
        {"a reply as a request", RawFrame("\x81\x01")},
        {"copy data without its handles", RawFrame("\x02" + target)},
        {"user message one byte short", RawFrame("\x03" + target + std::string(19, '\0'))},
        {"user message one byte long", RawFrame("\x03" + target + std::string(21, '\0'))},
        {"close with a long handle", RawFrame("\x05" + target + "x")},
        {"restore without a handle", RawFrame("\x06")},
    };
    // An empty result means that the peer closed the connection without a word. A failed connect
    // or a connection left open would give a text instead.
    for (const auto& c : cases) EXPECT_EQ(RawExchange(socket, c.bytes), "") << c.what;

    TWindowHandle handle = 0;
    // After all the bad frames the peer still answers a search, and its log shows that no handler
    // was called and no window closed.
    ASSERT_TRUE(FindWindowByTitle("Тезаурус"_w, handle));
    EXPECT_EQ(handle, peer.Window(0));
    EXPECT_TRUE(peer.First("copydata").empty());
    EXPECT_TRUE(peer.First("user").empty());
    EXPECT_TRUE(peer.First("closed").empty());
}

// A two-process exchange, told step by step.
TEST(InstanceBusDemo, TwoProcessExchange)
{
    // Flushes each line, so that it keeps its place among the output of the peer, which writes to
    // the same streams.
    const auto say = [](const std::string& line) { std::cout << "[demo] " << line << std::endl; };
    TTestWindow main(Q("Главное окно"));
    say("this process registered \"Главное окно\" as window " + std::to_string(main.handle));
    TPeer peer({QStringLiteral("--window"), Q("Увеличенная картинка"), QStringLiteral("--hidden"), Q("Тезаурус")});
    ASSERT_TRUE(peer.Ready());
    say("started bus_peer (pid " + std::to_string(peer.Pid()) +
        ") with a window \"Увеличенная картинка\" and a hidden \"Тезаурус\"");

    TWindowHandle picture = 0;
    ASSERT_TRUE(FindWindowByTitle("УВЕЛИЧЕННАЯ картинка"_w, picture));
    say("FindWindowByTitle(\"УВЕЛИЧЕННАЯ картинка\") -> window " + std::to_string(picture) + " of pid " +
        std::to_string(picture >> 32));
    TWindowHandle none = 0;
    say(std::string("FindWindowByTitle(\"Тезаурус\") -> ") +
        (FindWindowByTitle("Тезаурус"_w, none) ? "found" : "not found (the window is hidden)"));

    main.recorder.onMessage = [&] {
        const auto& m = main.recorder.messages.back();
        say("  during the send: message " + std::to_string(m.msg) + " (WM_USER + " +
            std::to_string(m.msg - kWmUser) + ") wParam " + std::to_string(m.wParam) + " arrived");
    };
    const std::string record = EncodeInstanceRecord(PageRecord(kRecordIsPageOnView, "c:\\m\\pics\\a.jpg"));
    say("SendCopyData: the 840-byte query \"is c:\\m\\pics\\a.jpg on view?\"");
    ASSERT_TRUE(Inside([&] { return SendCopyData(picture, main.handle, record); }));
    say("SendCopyData returned; the peer logged:");
    for (const auto& line : peer.Lines())
        if (line.rfind("copydata", 0) == 0 || line.rfind("replied", 0) == 0 || line.rfind("handler-end", 0) == 0)
            say("  " + line);

    // The hidden window has to be shown before it can be closed below, because CloseWindowByTitle
    // finds visible windows only.
    ASSERT_TRUE(RestoreWindow(peer.Window(1)));
    say(std::string("RestoreWindow(hidden thesaurus); FindWindowByTitle(\"тезаурус\") -> ") +
        (FindWindowByTitle("тезаурус"_w, none) ? "found" : "not found"));
    ASSERT_TRUE(CloseWindowByTitle("Увеличенная картинка"_w));
    // With this the peer's last visible window is gone, and it ends by itself; WaitForExit below
    // relies on that.
    ASSERT_TRUE(CloseWindowByTitle("Тезаурус"_w));
    int code = -1;
    ASSERT_TRUE(peer.WaitForExit(code));
    say("CloseWindowByTitle closed both windows; the peer exited with code " + std::to_string(code));
}
