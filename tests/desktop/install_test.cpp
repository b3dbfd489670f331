// The installed programs and the files a desktop reads: `cmake --install` into a prefix of the
// test's own, then the desktop's own tools and the installed viewer on the demo manual.

#include "common/manual_description.h"
#include "common/test_env.h"
#include "data/pack_container.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/instance_bus.h"
#include "platform/registry.h"

#include "common/x_server.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks an installed copy of the programs from the outside, as separate processes judged by exit
// codes, printed text, windows and pixels. The fixture installs into a new prefix before each
// test. Short-lived tools then go through RunTool, while the viewer is started by
// StartInstalledViewer and recognised by AwaitWindowOf, which matches a window by its title and by
// the process id held in its handle. The expected title is read from the demo manual inside the
// test process. The tests under an X server start their own, hand its display to viewer and tools
// through one environment, and end the viewer before the server.
struct ROutcome {
    bool finished = false;
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end and collects its output. A program that can't start, crashes or takes
// over 60 seconds leaves finished false, and the exit code then means nothing, so callers that
// care about success check finished together with status.
ROutcome RunTool(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ROutcome outcome;
    outcome.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    outcome.status = process.exitCode();
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The demo manual's title, as its main viewer calls its window.
std::string DemoTitle()
{
    // The pack must be open while the description is read; it is closed again here, so a caller
    // that needs more of the manual opens it anew.
    OpenDemoManual(DEMO_RUN_DIR);
    const std::string title = ManualTitle(ReadManualDescription());
    ClosePackFile();
    return title;
}

// The upper 32 bits of a handle are the id of the process that owns the window: 0x000004D200000001
// gives 0x4D2, process 1234.
std::uint32_t PidOfHandle(TWindowHandle handle) { return static_cast<std::uint32_t>(handle >> 32); }

// Signal 0 delivers nothing and only asks whether the process exists. A failure other than ESRCH,
// such as EPERM, still means that there is one.
bool Alive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// The installed viewer with the argument, and without a run folder in its environment.
std::unique_ptr<QProcess> StartInstalledViewer(const std::string& prefix, const std::string& argument,
                                               QProcessEnvironment env)
{
    // With the variable gone, the viewer has to find the manual through its argument. The
    // environment came by value, so the caller's own copy keeps the variable.
    env.remove(QString::fromLatin1(kRunDirVariable));
    auto viewer = std::make_unique<QProcess>();
    viewer->setProcessEnvironment(env);
    // The viewer's error output goes straight to the test's own, so its messages stand in the test
    // log beside the failure they explain.
    viewer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer->start(Q(prefix + "/bin/manual-viewer"), {Q(argument)});
    // Callers read processId() right after this, and it is 0 until the process has started.
    viewer->waitForStarted(10000);
    return viewer;
}

// The window of the title that the process shows, once it is there (0 when it never comes).
TWindowHandle AwaitWindowOf(const std::string& title, std::function<bool(std::uint32_t pid)> whose)
{
    // Filled in by the polling below, which runs for up to 30 seconds and keeps handling the
    // test's own events meanwhile. If several windows match in one pass, the last one found is
    // returned.
    TWindowHandle window = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (TWindowHandle found : FindWindowsByTitle(title))
                if (whose(PidOfHandle(found))) window = found;
            return window != 0;
        },
        30000);
    return window;
}

// The build tree installed into a fresh prefix.
class Installed : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so the tests can rely on a
    // completed install.
    void SetUp() override
    {
        prefix = MakeTestFolder("prefix");
        const ROutcome install =
            RunTool(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                                QStringLiteral("--prefix"), Q(prefix)});
        ASSERT_TRUE(install.finished && install.status == 0) << install.out << install.err;
    }

    // A desktop tool, which the packages of the build always bring.
    static QString Tool(const char* name)
    {
        // A missing tool is recorded as a failure without ending the test, because a function that
        // returns a value can't use ASSERT. The empty path returned then makes RunTool report an
        // unfinished run.
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        EXPECT_FALSE(found.isEmpty()) << name << " is missing";
        return found;
    }

    std::string prefix;
};

} // namespace

TEST_F(Installed, TheProgramsTheirPagesTheEntryTheIconAndTheTypeOfAManualAreInPlace)
{
    for (const char* program : {"manual-viewer", "manual-tool"}) {
        const fs::path path = fs::path(prefix) / "bin" / program;
        ASSERT_TRUE(fs::is_regular_file(path)) << program;
        // The execute bit for others is the one that lets users besides the owner and group run an
        // installed program.
        EXPECT_NE(fs::status(path).permissions() & fs::perms::others_exec, fs::perms::none) << program;
    }
    const ROutcome version = RunTool(Q(prefix + "/bin/manual-viewer"), {QStringLiteral("--version")});
    EXPECT_TRUE(version.finished);
    EXPECT_EQ(version.out, "manual-viewer " MANUAL_VERSION "\n");
    const ROutcome toolHelp = RunTool(Q(prefix + "/bin/manual-tool"), {QStringLiteral("--help")});
    EXPECT_TRUE(toolHelp.finished && toolHelp.status == 0);

    // The manual pages, in English and in Russian, each readable by man.
    for (const char* page : {"share/man/man1/manual-viewer.1.gz", "share/man/man1/manual-tool.1.gz",
                             "share/man/ru/man1/manual-viewer.1.gz", "share/man/ru/man1/manual-tool.1.gz"}) {
        const std::string path = prefix + "/" + page;
        ASSERT_TRUE(fs::is_regular_file(path)) << page;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed locale and line width make the page come out the same whatever the language and
        // terminal of the machine running the test.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        const ROutcome shown = RunTool(QStringLiteral("man"), {QStringLiteral("-l"), Q(path)}, env);
        EXPECT_TRUE(shown.finished && shown.status == 0) << page << shown.err;
        // Both words are looked for in the pages of both programs and both languages, so they have
        // to stay untranslated in the Russian text.
        EXPECT_NE(shown.out.find("manual-"), std::string::npos) << page;
        EXPECT_NE(shown.out.find("Mev.dhl"), std::string::npos) << page;
    }

    // The icon in every size a desktop asks for, drawn, not blank.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string path = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/apps/car-manual-viewer.png";
        const QImage icon(Q(path));
        ASSERT_FALSE(icon.isNull()) << path;
        EXPECT_EQ(icon.size(), QSize(size, size)) << path;
        // A transparent corner and an opaque centre together rule out an empty picture, which
        // fails at the centre, and a filled square, which fails at the corner.
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << path;
        EXPECT_EQ(icon.pixelColor(size / 2, size / 2).alpha(), 255) << path;
    }

    // The entry is valid and opens the file it is given with the installed viewer.
    const std::string entry = prefix + "/share/applications/car-manual-viewer.desktop";
    const ROutcome valid = RunTool(Tool("desktop-file-validate"), {Q(entry)});
    EXPECT_TRUE(valid.finished && valid.status == 0) << valid.out << valid.err;
    const std::string text = ReadNativeFile(entry);
    // The line breaks on both sides pin the whole line, so an extra argument or a longer value
    // doesn't pass.
    EXPECT_NE(text.find("\nExec=manual-viewer %f\n"), std::string::npos);
    EXPECT_NE(text.find("\nMimeType=application/x-car-manual;\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=car-manual-viewer\n"), std::string::npos);

    // Once the MIME database knows the package's type, a manual's bundle in any letter case is
    // of that type, and the entry is its handler; other files are not.
    ASSERT_TRUE(fs::is_regular_file(prefix + "/share/mime/packages/car-manual-viewer.xml"));
    // This compiles the package's XML into the database under the prefix that type queries read,
    // so it has to run before the xdg-mime calls below.
    const ROutcome database = RunTool(Tool("update-mime-database"), {Q(prefix + "/share/mime")});
    ASSERT_TRUE(database.finished && database.status == 0) << database.err;
    // This writes the cache that leads from a MIME type to the entries that handle it, which the
    // last query of this test depends on.
    const ROutcome handlers = RunTool(Tool("update-desktop-database"), {Q(prefix + "/share/applications")});
    ASSERT_TRUE(handlers.finished && handlers.status == 0) << handlers.err;
    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    // xdg-mime chooses its way of answering by the desktop it finds, so the session the test
    // happens to run in is not named to it.
    desktop.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // The user's data folder is searched ahead of the system's, so an empty one keeps the types
    // and entries of the person running the test out of the answers.
    desktop.insert(QStringLiteral("XDG_DATA_HOME"), Q(MakeTestFolder("data-home")));
    // The prefix comes first, so its files win over a copy installed on the system, while
    // /usr/share still supplies the common types.
    desktop.insert(QStringLiteral("XDG_DATA_DIRS"), Q(prefix + "/share:/usr/share"));
    const std::string files = MakeTestFolder("files");
    struct Case {
        std::string path;
        std::string type;
    };
    // An empty type means only that the file must not be taken for a manual; what else the tool
    // calls it doesn't matter. The last two show that the name must match to its end and that the
    // extension alone is not enough.
    const std::vector<Case> cases = {
        {std::string(DEMO_RUN_DIR) + "/Mev.dhl", "application/x-car-manual"},
        {files + "/MEV.DHL", "application/x-car-manual"},
        {files + "/Mev.dhl.bak", ""},
        {files + "/Other.dhl", ""},
    };
    for (const Case& c : cases) {
        // The demo's own file is left as it is. The others get the same few bytes, so only their
        // names can tell them apart.
        if (!fs::exists(c.path)) WriteNativeFile(c.path, "MEVDHL");
        const ROutcome type = RunTool(Tool("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), Q(c.path)}, desktop);
        ASSERT_TRUE(type.finished) << c.path;
        if (c.type.empty()) EXPECT_EQ(type.out.find("application/x-car-manual"), std::string::npos) << c.path;
        else EXPECT_EQ(type.out, c.type + "\n") << c.path << type.err;
    }
    const ROutcome handler = RunTool(Tool("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                    QStringLiteral("application/x-car-manual")}, desktop);
    EXPECT_EQ(handler.out, "car-manual-viewer.desktop\n") << handler.err;
}

TEST_F(Installed, TheInstalledViewerOpensTheManualItIsGivenAndClosesWithIt)
{
    const std::string title = DemoTitle();
    ASSERT_FALSE(title.empty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the viewer run without any display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const std::unique_ptr<QProcess> viewer = StartInstalledViewer(prefix, DEMO_RUN_DIR "/Mev.dhl", env);
    const auto pid = static_cast<std::uint32_t>(viewer->processId());
    // Comparing the process id keeps a viewer that something else started on the same manual from
    // being taken for this one.
    const TWindowHandle window = AwaitWindowOf(title, [&](std::uint32_t of) { return of == pid; });
    // ASSERT_NE leaves the test at once, so a viewer that never showed its window is ended first.
    if (!window) viewer->kill();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(CloseWindow(window));
    EXPECT_TRUE(viewer->waitForFinished(20000));
    EXPECT_EQ(viewer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer->exitCode(), 0);
}

TEST_F(Installed, UnderAnXServerTheHelpWindowOfAViewerGivenItsManualShowsThatManualsPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no X server to start";
    const std::string title = DemoTitle();
    ASSERT_FALSE(title.empty());
    // Declared before the viewer, so that on an early return the viewer is destroyed first and the
    // server it draws on after it.
    QProcess x;
    const QString display = StartXServer(x, QSize(1280, 900));
    ASSERT_FALSE(display.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // The viewer is started from the prefix, where no manual lies, and starts its help window as
    // a program of its own from there: that one finds the manual only through what it inherits.
    const std::unique_ptr<QProcess> viewer = StartInstalledViewer(prefix, DEMO_RUN_DIR, env);
    const auto pid = static_cast<std::uint32_t>(viewer->processId());
    ASSERT_NE(AwaitWindowOf(title, [&](std::uint32_t of) { return of == pid; }), 0u);
    // One xdotool chain: wait for a visible window of the viewer with any name, give the first one
    // found the focus, wait until it has it, and only then press F1.
    const ROutcome key = RunTool(Tool("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                  QStringLiteral("."), QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                  QStringLiteral("%1"), QStringLiteral("key"), QStringLiteral("F1")},
                                 env);
    EXPECT_TRUE(key.finished && key.status == 0) << key.err;
    // The help window runs in a process of its own, so the match here is any process but the
    // viewer.
    const TWindowHandle help = AwaitWindowOf("Увеличенная картинка"_w, [&](std::uint32_t of) { return of != pid; });
    // Stays 0 when no help window came, which skips the wait for its end below.
    const qint64 helpPid = help ? PidOfHandle(help) : 0;
    EXPECT_NE(help, 0u);

    ASSERT_TRUE(CloseWindowByTitle(title));
    EXPECT_TRUE(viewer->waitForFinished(20000));
    if (helpPid) {
        // The help program is the viewer's child and not the test's, so there is no QProcess to
        // wait on and its process id is polled instead.
        if (!QTest::qWaitFor([&] { return !Alive(helpPid); }, 20000)) {
            // The failure is recorded without leaving the test, so that the leftover process is
            // still killed and the X server still stopped.
            ADD_FAILURE() << "the help window outlived the viewer";
            ::kill(static_cast<pid_t>(helpPid), SIGKILL);
        }
    }
    x.terminate();
    x.waitForFinished(5000);
}

namespace {

// The visible window of a process under the X server, found by xdotool: its id and geometry.
struct RShownWindow {
    // Kept as the text xdotool printed, since it is only handed back to xdotool and import.
    QString Id;
    QSize Size;
};

// A process can have several visible windows, so each one found is measured and the largest is
// taken. With none found, Id stays empty.
RShownWindow ShownWindowOf(std::uint32_t pid, const QProcessEnvironment& env)
{
    RShownWindow shown;
    const ROutcome found = RunTool(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")},
                                   env);
    for (const QString& id : Q(found.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const ROutcome geometry = RunTool(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                                          {QStringLiteral("getwindowgeometry"), id}, env);
        const qsizetype at = Q(geometry.out).indexOf(QLatin1String("Geometry: "));
        if (at < 0) continue;
        // Skips the 10 characters of "Geometry: ", so "Geometry: 1110x840" is split into 1110 and
        // 840. A missing part reads as 0.
        const QStringList size = Q(geometry.out).mid(at + 10).trimmed().split(QLatin1Char('x'));
        const QSize seen(size.value(0).toInt(), size.value(1).toInt());
        // An unset QSize is -1 by -1, whose product is 1, so the first window of any real area
        // replaces it.
        if (seen.width() * seen.height() > shown.Size.width() * shown.Size.height()) shown = {id, seen};
    }
    return shown;
}

QImage WindowPicture(const QString& id, const QProcessEnvironment& env, const std::string& folder)
{
    const QString path = Q(folder + "/window.png");
    // The picture passes through a file in the folder, and each call writes to the same name. A
    // file that can't be read comes back as a null image, which callers test for.
    RunTool(QStandardPaths::findExecutable(QStringLiteral("import")), {QStringLiteral("-window"), id, path}, env);
    return QImage(path);
}

} // namespace

// The automatic interface scale on a large and on a small screen: the window's size, its text
// drawn at that size, and a click where a button is drawn doing what the button does.
TEST_F(Installed, UnderAnXServerTheAutomaticScaleFitsTheWindowToTheScreenAndButtonsWorkWhereTheyAreDrawn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no X server to start";
    const std::string title = DemoTitle();
    ASSERT_FALSE(title.empty());
    // DemoTitle closed the pack behind it, so it is opened again to read where the buttons lie.
    OpenDemoManual(DEMO_RUN_DIR);
    const TScreenDescription desc = ReadManualDescription();
    ClosePackFile();
    // The button that opens the reading screen, where the page's white paper then shows.
    const auto& buttons = desc.Buttons(0);
    // The button is found by its command and not by a fixed place, so the test follows the manual
    // if the button moves.
    const auto book = std::find_if(buttons.begin(), buttons.end(), [](const RBtn& b) { return b.go.starts_with("screen2="); });
    ASSERT_NE(book, buttons.end());
    // This point and the next are in the manual's unscaled coordinates; each case scales them
    // before use.
    const QPoint bookCentre(book->vx + 60, book->vy + 20);
    const QPoint paper(400, 300);
    {
        // An interface size stored by an earlier run would stand in for the automatic one, so it
        // is removed. The inner scope lets go of the registry before a viewer starts.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(ManualSettingsKey(title), true));
        registry.DeleteValue("SizeInterface");
    }

    struct RCase {
        QSize Screen;
        // The factor expected on that screen, by which the window size and both points are
        // multiplied.
        double Scale;
    };
    for (const RCase& c : {RCase{QSize(2560, 1440), 1.5}, RCase{QSize(1024, 768), 1.0}}) {
        SCOPED_TRACE(std::to_string(c.Screen.width()) + "x" + std::to_string(c.Screen.height()));
        QProcess x;
        const QString display = StartXServer(x, c.Screen);
        ASSERT_FALSE(display.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt would apply a factor from the tester's environment on top of the viewer's own, and
        // the sizes below would no longer hold.
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        const std::unique_ptr<QProcess> viewer = StartInstalledViewer(prefix, DEMO_RUN_DIR, env);
        const auto pid = static_cast<std::uint32_t>(viewer->processId());
        ASSERT_NE(AwaitWindowOf(title, [&](std::uint32_t of) { return of == pid; }), 0u);
        const RShownWindow window = ShownWindowOf(pid, env);
        // The unscaled window is 740 by 560, so the large screen expects 1110 by 840 and the small
        // one 740 by 560.
        EXPECT_EQ(window.Size, QSize(qRound(740 * c.Scale), qRound(560 * c.Scale)));

        // At 1.5 the paper point (400, 300) becomes (600, 450); at 1.0 it stays where it is.
        auto scaled = [&](QPoint p) { return QPoint(qRound(p.x() * c.Scale), qRound(p.y() * c.Scale)); };
        const QImage before = WindowPicture(window.Id, env, prefix);
        ASSERT_FALSE(before.isNull());
        // Without this check, a first screen that was already white there would pass the later
        // test even if the click did nothing.
        EXPECT_LT(qGray(before.pixel(scaled(paper))), 200) << "the first screen's picture is dark there";
        const QPoint click = scaled(bookCentre);
        // The pointer comes over the button first, as a reader's does, then presses it.
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        // With --window the coordinates count from the window's own corner, so the window's place
        // on the screen doesn't matter.
        const ROutcome moved = RunTool(xdotool, {QStringLiteral("mousemove"), QStringLiteral("--window"), window.Id,
                                                 QString::number(click.x()), QString::number(click.y())},
                                       env);
        EXPECT_TRUE(moved.finished && moved.status == 0) << moved.err;
        // Gives the viewer time to handle the pointer's arrival before the press.
        QTest::qWait(500);
        // Button 1 is the left one, pressed wherever the pointer now stands.
        const ROutcome clicked = RunTool(xdotool, {QStringLiteral("click"), QStringLiteral("1")}, env);
        EXPECT_TRUE(clicked.finished && clicked.status == 0) << clicked.err;
        QImage after;
        const bool opened = QTest::qWaitFor(
            [&] {
                // A new picture is taken on each poll, and the last one outlives the wait so that
                // it can be saved below.
                after = WindowPicture(window.Id, env, prefix);
                if (after.isNull()) return false;
                // Mostly white around that point: the page's paper, whatever text stands on it.
                int white = 0;
                const QPoint at = scaled(paper);
                for (int dy = -20; dy < 20; ++dy)
                    for (int dx = -20; dx < 20; ++dx)
                        if (qGray(after.pixel(at + QPoint(dx, dy))) > 240) ++white;
                // The square runs from -20 to 19 both ways, 1600 pixels, so more than 800 must be
                // nearly white; dark letters on the paper can take up the rest.
                return white > 40 * 40 / 2;
            },
            15000);
        // Not fatal, so that the picture of a failed run is still saved and the viewer still
        // closed.
        EXPECT_TRUE(opened) << "the reading screen's page did not come where the button was clicked";
        if (const std::string shots = ShotsFolder(); !shots.empty())
            after.save(Q(shots + "/scale-" + std::to_string(c.Screen.width()) + ".png"));

        // Viewer and server both end within the case, so the next screen size starts with new ones
        // and the title again belongs to a single viewer of this test.
        ASSERT_TRUE(CloseWindowByTitle(title));
        EXPECT_TRUE(viewer->waitForFinished(20000));
        x.terminate();
        x.waitForFinished(5000);
    }
}
