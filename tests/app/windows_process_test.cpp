// The other windows as real processes of the viewer: the thesaurus, picture and help windows
// found by their titles, answering the main viewer, closed by its shutdown; processes killed
// outright that leave nothing behind; and the same under an X server, photographed.

#include "app/main_form.h"
#include "app/standard_window.h"
#include "app/thesaurus.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "viewer/html_frame.h"
#include "viewer/hyperlinks.h"

#include "common/manual_description.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "windows_helpers.h"

#include "common/x_server.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace {

// Signal 0 sends nothing and only asks whether the process exists. A refusal for lack of
// permission still means it does, so only ESRCH counts as gone. A child that has ended but has not
// been waited for counts as alive.
bool Alive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// The upper 32 bits of a handle hold the process id: 0x000004D200000001 belongs to process 1234.
// This lets the tests tell whose window they found, not just that one has the title.
std::uint32_t PidOfHandle(TWindowHandle handle) { return static_cast<std::uint32_t>(handle >> 32); }

// The handles of the windows of a title, once there are that many.
std::vector<TWindowHandle> AwaitWindows(const std::string& title, std::size_t count)
{
    // Refilled at each poll, so after a timeout it holds the last look. The count must match
    // exactly: when two windows are there and one is awaited, the wait runs its full 20 seconds
    // and returns both, and the caller's size check fails.
    std::vector<TWindowHandle> found;
    const bool arrived = QTest::qWaitFor(
        [&] {
            found = FindWindowsByTitle(title);
            return found.size() == count;
        },
        20000);
    (void)arrived; // the caller judges what was found
    return found;
}

// The demo manual's title, as its main viewer calls its window.
std::string DemoTitle() { return ManualTitle(ReadManualDescription()); }

QStringList QArguments(const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const std::string& a : arguments) list << ToQString(a);
    return list;
}

// Every viewer process a test starts is ended with it, whatever happened.
class ViewerProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterWindowFactories();
        // Set in the test's own environment, which the processes it starts inherit, so a viewer
        // started without arguments finds the demo manual.
        setenv(kRunDirVariable, DEMO_RUN_DIR, 1);
        OpenDemoManual(DEMO_RUN_DIR);
        // Both hooks lead to StartDetached, so each process the form starts through them has its
        // id in detached. The tests count starts by the size of that list, and TearDown ends what
        // is in it.
        const auto start = [this](const std::vector<std::string>& arguments) { return StartDetached(arguments); };
        ownProgramStarter.emplace(SetOwnProgramStarter, start);
        viewerStarter.emplace(SetViewerStarter, start);
    }
    void TearDown() override
    {
        // The window goes first, while the pack file is still open and before its companion
        // processes are killed.
        form.reset();
        // A process that has already ended makes kill fail, which is ignored here.
        for (qint64 pid : detached) ::kill(static_cast<pid_t>(pid), SIGKILL);
        for (auto& process : processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        // Detached processes have no QProcess to wait on, so their end is polled by id. One that
        // survives is reported as a failure of the test, but the loop goes on to the others.
        for (qint64 pid : detached)
            if (!QTest::qWaitFor([&] { return !Alive(pid); }, 5000)) ADD_FAILURE() << "process " << pid << " is left running";
        ClosePackFile();
    }

    // Records the id only after a successful start, so the size of detached is the number of
    // processes really started.
    bool StartDetached(const std::vector<std::string>& arguments)
    {
        qint64 pid = 0;
        if (!QProcess::startDetached(QStringLiteral(MANUAL_VIEWER_PATH), QArguments(arguments), QString(), &pid)) return false;
        detached.push_back(pid);
        return true;
    }

    // The reference returned stays good while further processes are started: the vector may move
    // its pointers, but the QProcess objects stay where they are.
    QProcess& Start(const std::vector<std::string>& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessEnvironment(env);
        // What the viewer writes to standard error appears in the test's own output, and so cannot
        // be read back from the process.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(MANUAL_VIEWER_PATH), QArguments(arguments));
        // Waits so that processId() is set when the caller compares it with a window's handle.
        process.waitForStarted(10000);
        return process;
    }

    std::unique_ptr<TMainForm> form;
    std::vector<qint64> detached;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Optional because the hooks are put in place by SetUp and not when the fixture is made. They
    // last until the fixture is destroyed, after TearDown.
    std::optional<TScopedHook<TOwnProgramStarter>> ownProgramStarter;
    std::optional<TScopedHook<TViewerStarter>> viewerStarter;
};

} // namespace

TEST_F(ViewerProcesses, TheMainViewerFindsItsOtherWindowsAndClosesThemAll)
{
    form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartUp());
    form->ExecCommand("2", {}, true, kKindButton, 0);

    form->ExecCommand("tesaurus", {}, true, kKindButton, 0);
    ASSERT_EQ(detached.size(), 1u);
    // The window has to be on the bus before the command is repeated, or there would be no running
    // thesaurus to find.
    ASSERT_EQ(AwaitWindows(ThesaurusTitle(), 1).size(), 1u);
    // Again: the running one is told, no second one starts.
    form->ExecCommand("tesaurus", {}, true, kKindButton, 0);
    EXPECT_EQ(detached.size(), 1u);
    // Gives a second window, if one were wrongly on its way, time to appear before the count.
    QTest::qWait(300);
    EXPECT_EQ(FindWindowsByTitle(ThesaurusTitle()).size(), 1u);

    auto* frame = dynamic_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
    ASSERT_TRUE(frame);
    frame->OpenPage(ExeDir + "html\\Suspension\\suspension.htm");
    bool handled = false;
    frame->LinkClicked("_blank", "strut.jpg", handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(detached.size(), 2u);
    const std::vector<TWindowHandle> pictures = AwaitWindows(PictureWindowTitle(), 1);
    ASSERT_EQ(pictures.size(), 1u);
    // Ties the window to the process the link started, so that a picture window from elsewhere
    // cannot pass for it.
    EXPECT_EQ(PidOfHandle(pictures[0]), static_cast<std::uint32_t>(detached[1]));
    // The picture window says it shows the picture: it comes to the front instead of another.
    frame->LinkClicked("_blank", "strut.jpg", handled);
    EXPECT_EQ(detached.size(), 2u);

    // The help topic of the reading screen opens a help window of its own, once.
    form->ExecCommand("help", {}, true, kKindButton, 0);
    ASSERT_EQ(detached.size(), 3u);
    // The help window bears the same title as the picture window, so two of that title are
    // awaited.
    ASSERT_EQ(AwaitWindows(PictureWindowTitle(), 2).size(), 2u);
    form->FormKeyDown(Qt::Key_F1, Qt::NoModifier);
    // The key asks for help that is already open, so the number of processes stays at three.
    EXPECT_EQ(detached.size(), 3u);

    form->close();
    // The processes must end by themselves here. TearDown would kill them anyway, so this wait is
    // what shows that the main viewer's shutdown reached them.
    for (qint64 pid : detached) EXPECT_TRUE(QTest::qWaitFor([&] { return !Alive(pid); }, 20000)) << pid;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Closing() && !form->isVisible(); }, 20000));
    EXPECT_TRUE(FindWindowsByTitle(PictureWindowTitle()).empty());
    EXPECT_TRUE(FindWindowsByTitle(ThesaurusTitle()).empty());
}

TEST_F(ViewerProcesses, AProcessKilledOutrightLeavesNothingThatStopsTheNextStart)
{
    const std::string title = DemoTitle();
    ASSERT_FALSE(title.empty());
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"the main viewer", {}, title},
        {"the thesaurus", {ExeDir + "tezaurus\\index.htm", "/t"}, ThesaurusTitle()},
    };
    for (const Case& c : cases) {
        QProcess& first = Start(c.arguments);
        // The first process must have its window before the second starts, or the two would race
        // and either might be the one to stay.
        const std::vector<TWindowHandle> before = AwaitWindows(c.title, 1);
        ASSERT_EQ(before.size(), 1u) << c.what;
        EXPECT_EQ(PidOfHandle(before[0]), static_cast<std::uint32_t>(first.processId())) << c.what;
        // A second one while it runs ends at once, without a window.
        QProcess& second = Start(c.arguments);
        EXPECT_TRUE(second.waitForFinished(20000)) << c.what;
        // Giving way to a running instance is no error, hence status 0.
        EXPECT_EQ(second.exitCode(), 0) << c.what;

        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        // Also collects the dead child, so its process id is really gone when the next one starts.
        ASSERT_TRUE(first.waitForFinished(10000)) << c.what;
        QProcess& next = Start(c.arguments);
        std::vector<TWindowHandle> after;
        // The title alone is not enough, as the killed process may still be listed under it for a
        // moment. The wait ends when a single window is left and its handle carries the id of the
        // new process.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                after = FindWindowsByTitle(c.title);
                return after.size() == 1 && PidOfHandle(after[0]) == static_cast<std::uint32_t>(next.processId());
            },
            20000))
            << c.what;
        // Closed through the bus this time and not killed, so the process can end normally, which
        // the next lines check.
        EXPECT_TRUE(CloseWindow(after[0])) << c.what;
        EXPECT_TRUE(next.waitForFinished(20000)) << c.what;
        EXPECT_EQ(next.exitStatus(), QProcess::NormalExit) << c.what;
    }
}

TEST_F(ViewerProcesses, TheRunFolderOrItsBundleAsTheArgumentOpensThatManual)
{
    const std::string title = DemoTitle();
    ASSERT_FALSE(title.empty());
    // Neither the environment nor the program's own folder names the manual: the argument does.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // SetUp put the variable into this process's environment, and the copy made above took it
    // over.
    env.remove(QString::fromLatin1(kRunDirVariable));
    for (const std::string& argument : {std::string(DEMO_RUN_DIR), std::string(DEMO_RUN_DIR) + "/Mev.dhl"}) {
        QProcess& viewer = Start({argument}, env);
        std::vector<TWindowHandle> found;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                found = FindWindowsByTitle(title);
                // The id is compared so that the second pass cannot take the first viewer's window
                // for its own.
                return found.size() == 1 && PidOfHandle(found[0]) == static_cast<std::uint32_t>(viewer.processId());
            },
            20000))
            << argument;
        EXPECT_TRUE(CloseWindow(found[0])) << argument;
        EXPECT_TRUE(viewer.waitForFinished(20000)) << argument;
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit) << argument;
        EXPECT_EQ(viewer.exitCode(), 0) << argument;
    }
}

TEST_F(ViewerProcesses, VersionAndHelpAnswerOnStandardOutputWithoutADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With this platform and no display, making a Qt GUI application would abort the process. The
    // expected answers can therefore come only if the argument is dealt with before that.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--version", "manual-viewer " MANUAL_VERSION "\n"},
        {"--help", "usage: manual-viewer [RUN_DIR | RUN_DIR/Mev.dhl]\n"},
    };
    for (const auto& [argument, begins] : cases) {
        // Start() is not used, because it forwards standard error and would leave nothing for the
        // emptiness check below.
        QProcess viewer;
        viewer.setProcessEnvironment(env);
        viewer.start(QStringLiteral(MANUAL_VIEWER_PATH), {QString::fromStdString(argument)});
        ASSERT_TRUE(viewer.waitForFinished(20000)) << argument;
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit) << argument;
        EXPECT_EQ(viewer.exitCode(), 0) << argument;
        // Only the beginning is compared, so more text may follow the line given in the table.
        EXPECT_TRUE(viewer.readAllStandardOutput().toStdString().starts_with(begins)) << argument;
        EXPECT_TRUE(viewer.readAllStandardError().isEmpty()) << argument;
    }
}

TEST_F(ViewerProcesses, UnderAnXServerTheWindowsStandBesideTheMainWindowAndCloseWithIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no X server to start";
    // The server is kept with the viewer's processes, so TearDown ends it even if an assertion
    // leaves the test early.
    processes.push_back(std::make_unique<QProcess>());
    QProcess& x = *processes.back();
    const QString name = StartXServer(x, QSize(1400, 900));
    ASSERT_FALSE(name.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Only the child processes are given the server's display. The test finds and closes their
    // windows by title over the bus, which needs no connection to it.
    QProcess& main = Start({}, env);
    const std::string title = DemoTitle();
    ASSERT_EQ(AwaitWindows(title, 1).size(), 1u);
    QProcess& picture = Start({std::string(DEMO_RUN_DIR) + "/html/Suspension/strut.jpg"}, env);
    QProcess& help = Start({std::string(DEMO_RUN_DIR) + "/help/Topic12.htm", "/h"}, env);
    ASSERT_EQ(AwaitWindows(PictureWindowTitle(), 2).size(), 2u);
    QProcess& thesaurus = Start({ExeDir + "tezaurus\\index.htm", "/t"}, env);
    ASSERT_EQ(AwaitWindows(ThesaurusTitle(), 1).size(), 1u);

    // Done only when a folder for pictures is set. The results of the tools are not checked, so a
    // missing xdotool or import costs the picture but does not fail the test.
    if (const std::string shots = ShotsFolder(); !shots.empty()) {
        // Without a window manager every window stands where it asked to: laid side by side.
        const auto move = [&](qint64 pid, int left, int top) {
            QProcess tool;
            tool.setProcessEnvironment(env);
            // The search takes the visible windows that match both the process id and a name of at
            // least one character, and waits until there is one; %@ then stands for all the
            // windows found.
            tool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                                    QStringLiteral("."), QStringLiteral("windowmove"), QStringLiteral("%@"),
                                                    QString::number(left), QString::number(top)});
            tool.waitForFinished(10000);
        };
        move(thesaurus.processId(), 760, 0);
        move(picture.processId(), 0, 450);
        move(help.processId(), 360, 450);
        // Leaves the windows time to repaint where they were moved before the whole screen is
        // taken.
        QTest::qWait(1500);
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                              QString::fromStdString(shots + "/other-windows-under-x.png")});
        grab.waitForFinished(20000);
    }

    // Closing the main viewer closes the others, and every process ends.
    ASSERT_TRUE(CloseWindowByTitle(title));
    for (QProcess* p : {&main, &picture, &help, &thesaurus}) {
        EXPECT_TRUE(p->waitForFinished(20000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    }
    // The server goes last: ending it earlier would cut the viewers off from their display and
    // spoil their normal exit.
    x.terminate();
    x.waitForFinished(5000);
}
