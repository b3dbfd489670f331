// A manual made by manual-tool make, in the viewer's main window with the program's own page
// viewers, content trees, search and skinned dialog (offscreen): the title screen, the reading
// screen with the contents page's tree, every page with its pictures, and the word search.

#include "authoring/manual_maker.h"
#include "authoring/skin_pictures.h"

#include "app/main_form.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "media/window_fade.h"
#include "search/cool_dialog.h"
#include "search/scale_bar.h"
#include "search/text_search.h"
#include "settings/options.h"
#include "viewer/html_frame.h"
#include "viewer/popup_win.h"
#include "viewer/tree_views.h"

#include "common/test_env.h"
#include "make_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>

#include <unistd.h>

namespace {

const char* const kTitle = "Пробник: руководство по ремонту";

// Captions and titles come out of the viewer as code page 1251 bytes, so expected text is
// converted before it is compared. The result is dereferenced unchecked: pass only text which that
// code page can spell.
std::string W(const std::string& utf8) { return *Utf8ToCp1251(utf8); }

void RegisterFactories()
{
    // SetUp calls this before each test, while the factories belong to the whole process, so the
    // flag lets the list be added just once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // In the program's order: options, dialog, pages, search, popups, trees, the search bar.
    AddComponentFactory(BuildOptions);
    AddComponentFactory(BuildCoolDialog);
    AddComponentFactory(BuildHtmlFrame);
    AddComponentFactory(BuildTextSearch);
    // BuildPopups also wants a way to run commands, so this wrapper hands them back to the window
    // as if a button had sent them. The window is captured by reference and has to outlive the
    // popups.
    AddComponentFactory([](IMainWindow& window, TComponents& components) {
        BuildPopups(window, components, [&window](const std::string& command) {
            window.ExecCommand(command, {}, true, kKindButton, 0);
        });
    });
    AddComponentFactory(BuildTreeViews);
    AddComponentFactory(BuildScaleBar);
}

// Where the pictures a person looks at go: the shots folder when one is named.
void Keep(const QImage& image, const char* name)
{
    if (const std::string shots = ShotsFolder(); !shots.empty())
        image.save(QString::fromStdString(shots + "/" + name));
}

// Counts pixels of exactly the picture's colour, wherever they lie, and asks for 768 of them, half
// of 48 by 32. A picture partly out of view can therefore still pass.
bool Shows(const QImage& image, const RFixturePicture& p)
{
    // In this format a pixel reads back with alpha 255, as qRgb builds it, so whole values can be
    // compared.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int hits = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) == qRgb(p.red, p.green, p.blue)) ++hits;
    return hits >= 48 * 32 / 2;
}

// The X server's visual may round a channel by a step or two.
bool Near(QRgb a, QRgb b)
{
    // Each channel may differ by up to 4: 100 against 104 passes, 100 against 105 does not. Alpha
    // is left out.
    return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 && std::abs(qBlue(a) - qBlue(b)) <= 4;
}

// True when at least 95 percent of the piece's pixels are near those on the screen. The 420 by 50
// piece used below has 21000 pixels, so 19950 must agree. The piece has to fit inside the screen
// at the given point; the scanning loops of the caller see to that.
bool Resembles(const QImage& screen, QPoint at, const QImage& piece)
{
    int close = 0;
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x)
            if (Near(screen.pixel(at.x() + x, at.y() + y), piece.pixel(x, y))) ++close;
    return close * 100 >= piece.width() * piece.height() * 95;
}

// The manual is made once for the suite and shared through static members; each test then opens it
// afresh in a window of its own.
class MadeManualTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string base = MakeTestFolder("made");
        fixture = WriteMakeFixture(base + "/source");
        RMakeOptions options;
        options.srcDir = base + "/source";
        options.outDir = base + "/manual";
        options.title = kTitle;
        options.contents = fixture.contents;
        const RMakeReport report = MakeManual(options);
        ASSERT_TRUE(report.ok) << report.error;
        // Set last on purpose. If making the manual fails, the assertion above returns early,
        // runDir stays empty and SetUp stops each test at its first check.
        runDir = options.outDir + "/run";
    }

    void SetUp() override
    {
        ASSERT_FALSE(runDir.empty());
        OpenDemoManual(runDir);
        RegisterFactories();
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        form->show();
    }
    void TearDown() override
    {
        // The window goes first, while the pack is still open, so none of its parts can outlive
        // the file they read from. SetUp may have failed before the window was made; resetting an
        // empty pointer does nothing.
        form.reset();
        ClosePackFile();
    }

    // Gives the index of the first button on the current screen whose command is exactly this
    // text, or -1 when there is none. The index holds for that screen alone.
    int ButtonWith(const std::string& go) const
    {
        const auto& buttons = form->Description().Buttons(form->ScreenOnView());
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].go == go) return static_cast<int>(i);
        return -1;
    }
    // Works a button through the form's own mouse handlers, in the order a hand would: move,
    // press, release.
    void Click(const std::string& go)
    {
        const int index = ButtonWith(go);
        ASSERT_GE(index, 0) << go;
        const RBtn b = form->Description().Buttons(form->ScreenOnView())[static_cast<std::size_t>(index)];
        // Ten pixels in from the button's corner, so the point does not fall on its edge.
        const QPoint inside(b.vx + 10, b.vy + 10);
        form->FormMouseMove(inside, Qt::NoModifier);
        form->FormMouseDown(inside, Qt::LeftButton, Qt::NoModifier);
        form->FormMouseUp(inside, Qt::LeftButton);
    }
    void OpenReadingScreen()
    {
        Click("screen2=html\\index.htm");
        ASSERT_EQ(form->ScreenOnView(), 1);
        frame = static_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
        ASSERT_NE(frame, nullptr);
    }

    static inline RMakeFixture fixture;
    static inline std::string runDir;
    std::unique_ptr<TMainForm> form;
    // Null until OpenReadingScreen has run. The window's components own the frame, so it must not
    // be used after TearDown.
    THtmlFrame* frame = nullptr;
};

} // namespace

TEST_F(MadeManualTest, TheTitleScreenShowsTheManualsTitle)
{
    EXPECT_EQ(form->ScreenOnView(), 0);
    // The form keeps its title in code page 1251, the window in Unicode, hence two spellings of
    // the same text.
    EXPECT_EQ(form->Title(), W(kTitle));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(kTitle));
    // The face is the skin's title screen, drawn for this title and no other.
    QImage drawn;
    // Serves as a control: the header must differ for another title, which proves that the
    // compared rectangle really covers the lettering.
    QImage other;
    for (const RSkinFile& f : DrawDefaultSkin(QString::fromUtf8(kTitle)))
        if (f.name == "scr1_bg.bmp") drawn = QImage::fromData(f.bytes);
    for (const RSkinFile& f : DrawDefaultSkin(QStringLiteral("Другое руководство")))
        if (f.name == "scr1_bg.bmp") other = QImage::fromData(f.bytes);
    const QRect header(100, 32, 620, 80);
    const QImage face = form->Face().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(face.copy(header), drawn.convertToFormat(QImage::Format_RGB32).copy(header));
    EXPECT_NE(face.copy(header), other.convertToFormat(QImage::Format_RGB32).copy(header));
    Keep(form->grab().toImage(), "made-title-screen.png");
}

TEST_F(MadeManualTest, TheReadingScreenShowsTheTreeAsTheContentsPageNestsIt)
{
    OpenReadingScreen();
    auto* tree = dynamic_cast<TTreeViews*>(form->WindowComponents().Tree1.get());
    ASSERT_NE(tree, nullptr);
    // Stops the test on a mismatch, because the loop indexes both lists by the same number. The
    // tree is flat here: nesting is told by Level, and Pages runs parallel to Entries.
    ASSERT_EQ(tree->Entries().size(), fixture.tree.size());
    for (std::size_t i = 0; i < fixture.tree.size(); ++i) {
        EXPECT_EQ(tree->Entries()[i]->Text(), W(fixture.tree[i].caption)) << i;
        EXPECT_EQ(tree->Entries()[i]->Level(), fixture.tree[i].depth) << i;
        EXPECT_EQ(tree->Pages()[i], fixture.tree[i].page) << i;
    }
    EXPECT_TRUE(LocaleSameText(frame->CurrentViewer()->CurrentFile(), ExeDir + "html\\index.htm"));

    // An entry chosen in the tree opens its page.
    tree->Entries()[3]->SetSelected(true);
    // Runs the event loop for a moment, so work queued by the selection is done before the page is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(LocaleSameText(frame->CurrentViewer()->CurrentFile(), ExeDir + "html\\brakes\\brakes.htm"))
        << frame->CurrentViewer()->CurrentFile();
    // Just for the picture kept below; nothing is asserted about this page.
    frame->ShowPage(2, FullPagePath("html\\engine\\parts\\pistons.htm"));
    QTest::qWait(50);
    Keep(form->grab().toImage(), "made-reading-screen.png");
}

TEST_F(MadeManualTest, EveryPageShowsWithItsPictures)
{
    OpenReadingScreen();
    for (const RFixturePage& page : fixture.pages) {
        std::string path = "html\\" + page.path;
        // The fixture writes paths with forward slashes and the viewer uses backslashes:
        // engine/parts/pistons.htm becomes html\engine\parts\pistons.htm.
        std::replace(path.begin(), path.end(), '/', '\\');
        frame->ShowPage(2, FullPagePath(path));
        THTMLViewer* viewer = frame->CurrentViewer();
        ASSERT_TRUE(LocaleSameText(viewer->CurrentFile(), FullPagePath(path))) << path;
        EXPECT_NE(viewer->ActiveViewer()->PlainText().indexOf(QString::fromUtf8(page.word.c_str()), 0, Qt::CaseInsensitive), -1) << path;
        // The grab holds what the viewer has on view, without scrolling, so a page's pictures must
        // show near its top.
        const QImage shown = viewer->grab().toImage();
        for (const std::size_t i : page.pictures) EXPECT_TRUE(Shows(shown, fixture.pictures[i])) << path << " " << i;
    }
}

TEST_F(MadeManualTest, TheSearchFindsEachWordOnItsPage)
{
    OpenReadingScreen();
    auto* search = dynamic_cast<TFindTxtHtml*>(form->WindowComponents().TextSearch.get());
    auto* dialog = dynamic_cast<TCoolDialog*>(form->WindowComponents().Dialog.get());
    ASSERT_NE(search, nullptr);
    ASSERT_NE(dialog, nullptr);
    Click("findnext");
    // The dialog fades in. Waiting for the end of the fade, for up to five seconds, keeps a
    // half-shown dialog out of the steps that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible() && !dialog->Fade().Running(); }, 5000));
    search->SetListMode(true);
    for (const RFixturePage& page : fixture.pages) {
        std::string path = "html\\" + page.path;
        std::replace(path.begin(), path.end(), '/', '\\');
        ASSERT_NE(search->Field(0), nullptr);
        search->Field(0)->setText(QString::fromUtf8(page.word.c_str()));
        search->SearchText(1);
        const RFindResult& found = *search->Results();
        // Exactly one hit is wanted, so each fixture word must occur on its own page and no other.
        // The assertion also guards the reads of element 0 below.
        ASSERT_EQ(found.Files.size(), 1u) << page.word;
        EXPECT_TRUE(LocaleSameText(found.Files[0], path) || LocaleSameText(found.Files[0], ExeDir + path))
            << found.Files[0];
        EXPECT_EQ(found.Titles[0], W(page.title));
        ASSERT_NE(dialog->ResultList(), nullptr);
        EXPECT_EQ(dialog->ResultList()->count(), 1) << page.word;
    }
    QTest::qWait(100);
    Keep(dialog->grab().toImage(), "made-search-dialog.png");
}

// The program itself on the made manual under an X server: it starts, stays up and shows the
// title screen of the made skin, until it is told to close.
TEST(MadeManualProcess, TheViewerShowsTheTitleScreenUnderAnXServer)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    // Both programs have to be installed; without either one the test is skipped, not failed.
    if (xvfb.isEmpty() || import.isEmpty()) GTEST_SKIP() << "no X server or screen grabber";
    const std::string base = MakeTestFolder("made-process");
    WriteMakeFixture(base + "/source");
    RMakeOptions options;
    options.srcDir = base + "/source";
    options.outDir = base + "/manual";
    options.title = kTitle;
    options.contents = "index.htm";
    ASSERT_TRUE(MakeManual(options).ok);

    // Starts from a number between 100 and 899 taken from the process id, so that parallel runs
    // seldom meet: process 12345 starts at 445. The loop then steps past displays that have a
    // socket or a lock file.
    int display = 100 + static_cast<int>(::getpid() % 800);
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
        ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess x;
    x.start(xvfb, {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(x.waitForStarted(10000));
    // A started process is not yet a listening one; the socket's appearance tells that clients can
    // connect.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)); }, 10000));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name);
    // Overrides any platform inherited from the test run, such as offscreen, which would never
    // draw on the X server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kRunDirVariable), QString::fromStdString(options.outDir + "/run"));
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(MANUAL_VIEWER_PATH), {});
    ASSERT_TRUE(viewer.waitForStarted(10000));

    // Without a window manager the window stands where it asked to; its face is found on the
    // screen as a piece of the title picture.
    QImage drawn;
    for (const RSkinFile& f : DrawDefaultSkin(QString::fromUtf8(kTitle)))
        if (f.name == "scr1_bg.bmp") drawn = QImage::fromData(f.bytes).convertToFormat(QImage::Format_RGB32);
    const QImage emblem = drawn.copy(QRect(20, 40, 420, 50)); // the emblem and the title beside it
    const std::string shot = base + "/screen.png";
    bool found = false;
    // Up to 40 tries, a quarter second or more apart, since the moment of the first paint is
    // unknown. The loop ends early once the emblem is found or the viewer has exited.
    for (int attempt = 0; attempt < 40 && !found && viewer.state() == QProcess::Running; ++attempt) {
        QTest::qWait(250);
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(import, {QStringLiteral("-window"), QStringLiteral("root"), QString::fromStdString(shot)});
        if (!grab.waitForFinished(10000)) continue;
        const QImage screen = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
        // The corner pixel is compared first, which spares the full comparison at nearly all
        // positions. An unreadable shot has height 0, so the loops do not run and the next try
        // follows.
        for (int y = 0; y + emblem.height() <= screen.height() && !found; ++y)
            for (int x = 0; x + emblem.width() <= screen.width() && !found; ++x)
                found = Near(screen.pixel(x, y), emblem.pixel(0, 0)) && Resembles(screen, QPoint(x, y), emblem);
        Keep(screen, "made-viewer-xserver.png");
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(viewer.state(), QProcess::Running) << viewer.readAllStandardError().toStdString();

    // The viewer is stopped before the server it draws on, so that it can close by itself. Each is
    // asked first and killed after ten seconds, leaving no process behind.
    viewer.terminate();
    if (!viewer.waitForFinished(10000)) {
        viewer.kill();
        viewer.waitForFinished(5000);
    }
    x.terminate();
    if (!x.waitForFinished(10000)) {
        x.kill();
        x.waitForFinished(5000);
    }
}
