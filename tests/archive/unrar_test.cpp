// The archive component with the real page viewer of the demo manual, against a window of the tests'
// own: listings shown and followed with the pointer, extraction, archive mode and the clean-up.
// The archives are made here by the demo's own writer.

#include "archive/unrar.h"
#include "common/component_stubs.h"

#include "common/link_click.h"
#include "common/scoped_hook.h"
#include "common/test_env.h"
#include "data/busy.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "app/main_form.h"
#include "generator/rar_writer.h"
#include "platform/face_window.h"
#include "platform/html/html_viewer.h"
#include "settings/small_controls.h"
#include "viewer/html_frame.h"
#include "viewer/tree_views.h"
#include "viewer/test_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Each message is kept as the layout number, a space and the text, so a message in layout 0 is
// compared as "0 " plus its words. Comparing the whole vector also catches an extra message, and
// an empty vector means that nothing was reported.
struct RecDialog : TDialogStub {
    void ShowDialog(int layout, const std::string& text) override { shown.push_back(std::to_string(layout) + " " + text); }
    std::vector<std::string> shown;
};

// The main window's face for the path field.
class THost : public TControlHost {
public:
    // The background has the size of the face, 800 by 600, and is filled at once, since a new
    // QImage of this kind holds undefined pixels.
    THost() : background(800, 600, QImage::Format_RGB32)
    {
        background.fill(Qt::white);
        face.resize(800, 600);
    }
    int CurScreen() const override { return 1; }
    TFaceWindow* MainWindow() override { return &face; }
    const QImage* MainBackground() const override { return &background; }

    TFaceWindow face;
    QImage background;
};

// A path that cannot be converted gives an empty string instead of throwing.
std::string Native(const std::string& win) { return WinToNative(win).value_or(std::string()); }

// Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
// For "html\Info\downloads.htm" the result is "downloads.htm".
std::string Leaf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// Reads two bytes with the low one first: 0x34 0x12 gives 0x1234. The casts to unsigned char keep
// a byte above 0x7F from being sign-extended into the upper bits. The caller must make sure that
// at + 1 lies inside the array.
unsigned Le16(const QByteArray& b, qsizetype at)
{
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// Makes the n-th file header (from 1) of a RAR 4 archive a link of a Unix host, its data the
// target: host system and attributes changed, the header's checksum mended.
void MakeUnixLink(QByteArray& arc, int n)
{
    // The RAR 4 marker takes 7 bytes, and the first block header follows it directly.
    qsizetype pos = 7;
    // Every RAR 4 header starts with a checksum (2 bytes), type (1) and flags (2), so its own size
    // stands at offset 5.
    pos += Le16(arc, pos + 5); // the archive header
    // A file block is its header plus its packed data, whose 32-bit length stands at offset 7 and
    // is put together from two halves. For n = 4 the loop steps over three files; n must not
    // exceed the number of files, as nothing here stops at the end of the archive.
    for (int i = 1; i < n; ++i) pos += Le16(arc, pos + 5) + (Le16(arc, pos + 7) | (Le16(arc, pos + 9) << 16));
    const unsigned size = Le16(arc, pos + 5);
    // Only the header is copied out. The data behind it stays as it is and so becomes the target
    // of the link.
    QByteArray head = arc.mid(pos, size);
    // Offset 15 holds the host system, and 3 is Unix. Without it the attributes below would not be
    // read as a Unix file mode.
    head[15] = 3;
    // Octal 0120777 is the symbolic link type with all permissions, 0xA1FF, so the four attribute
    // bytes at offset 28 become FF A1 00 00.
    const unsigned mode = 0120777;
    for (int i = 0; i < 4; ++i) head[28 + i] = static_cast<char>((mode >> (8 * i)) & 0xFF);
    // The checksum covers the header from behind its own two bytes and stores the low 16 bits of
    // the CRC-32. It has to be computed after the changes above, or the header would count as
    // broken.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(head.constData()) + 2, static_cast<uInt>(size - 2));
    head[0] = static_cast<char>(crc & 0xFF);
    head[1] = static_cast<char>((crc >> 8) & 0xFF);
    // The replacement has the same length, so the offsets of all later blocks stay valid.
    arc.replace(pos, size, head);
}

// The link targets of a viewer's document, in order.
std::vector<std::string> Anchors(THTMLViewer* v)
{
    std::vector<std::string> out;
    // A missing frame gives an empty list, so the comparison in the test fails with a readable
    // message instead of a crash.
    if (!v) return out;
    for (const RPageLink& link : v->Links())
        if (!link.Href.empty()) out.push_back(link.Href);
    return out;
}

// Runs the archive component against a test window that owns all components. The fixture's raw
// pointers only borrow from it: each is valid until its component is reset or TearDown destroys
// the window.
class UnRarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual is opened first because the page description below is built from ExeDir.
        OpenDemoManual(DEMO_RUN_DIR);
        window = std::make_unique<TTestWindow>();
        window->Desc.HtmlList = {RHTML{33, 90, 706, 511, ExeDir + "html\\start.htm", 2, 1}};
        window->Window.show();
        BuildHtmlFrame(*window, window->Components);
        frame = static_cast<THtmlFrame*>(window->Components.HtmlFrame.get());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests need not
        // check the frame again.
        ASSERT_TRUE(frame);
        viewer = frame->CurrentViewer();
        auto recorder = std::make_unique<RecDialog>();
        // The raw pointer is taken before ownership moves into the components, since the
        // unique_ptr is empty afterwards. It dangles once the Dialog slot is reset.
        dialog = recorder.get();
        window->Components.Dialog = std::move(recorder);
        // Built after the frame and the recording dialog are in place, the same components through
        // which the tests observe it.
        BuildUnRar(*window, window->Components);
        unrar = static_cast<TUnRar*>(window->Components.Archive.get());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Naming the folder after the running test keeps archives of the same name, such as
        // first.rar, apart between tests.
        folder = MakeTestFolder(std::string("arcs-") + info->name());
    }
    void TearDown() override
    {
        // The window goes first, so that no viewer outlives the pack file its pages may come from.
        window.reset();
        ClosePackFile();
    }

    // Saves an archive in the test's folder; its Windows path.
    std::string Save(const std::string& name, const QByteArray& bytes) const
    {
        // The bytes are written as given, without a check that they form an archive; several tests
        // store plain text or cut data on purpose.
        WriteNativeFile(folder + "/" + name, bytes.toStdString());
        return NativeToWin(folder + "/" + name);
    }

    void Open(const std::string& page)
    {
        frame->OpenPage(page);
        QApplication::processEvents();
        // A failed ASSERT leaves this helper only, and the calling test goes on. The events are
        // processed first so that work queued by opening the page is done before the check.
        ASSERT_TRUE(LocaleSameText(viewer->CurrentFile(), page)) << viewer->CurrentFile();
    }
    // Lists the archive as a link to it on the page on view does.
    void List(const std::string& archive)
    {
        // The page on view is passed as the origin of the link. The tests rely on this: opening
        // that same page again ends archive mode.
        unrar->OpenArchive(archive, viewer->CurrentFile());
        QApplication::processEvents();
    }
    THTMLViewer* Bot() const { return viewer->FrameViewer("Bot"); }
    std::string FrameSet() const { return unrar->ListingPages().empty() ? std::string() : unrar->ListingPages().back(); }

    std::string Text(THTMLViewer* v) const { return v ? FromQString(v->PlainText()) : std::string(); }

    std::unique_ptr<TTestWindow> window;
    THtmlFrame* frame = nullptr;
    THTMLViewer* viewer = nullptr;
    RecDialog* dialog = nullptr;
    TUnRar* unrar = nullptr;
    std::string folder;
};

const std::string kDownloads = "html\\Info\\downloads.htm";

// The archive holds four file entries and none for a folder, so "a" and "a\b" have to be derived
// from the paths of the files in them.
TEST_F(UnRarTest, FoldersWithoutEntriesOfTheirOwnAreListedAndFollowedInTheFrames)
{
    const std::uint32_t when = DosDateTime(2004, 3, 12, 9, 15, 0);
    const std::string arc = Save("deep.rar", WriteRarArchive({
        {QStringLiteral("small.bin"), QByteArray(999, 's'), false, when},
        {QStringLiteral("kilo.bin"), QByteArray(1000, 'k'), false, 0},
        {QStringLiteral("a\\mid.bin"), QByteArray(2500000, 'm'), false, when},
        {QStringLiteral("a\\b\\deep.txt"), QByteArrayLiteral("deep"), false, when},
    }));
    Open(ExeDir + kDownloads);
    List(arc);
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
    // The frame set is named after the archive, "as_" + "deep.rar" + ".htm", while its folder is
    // named after the flattened whole path, which keeps archives of equal name in different
    // folders apart.
    EXPECT_EQ(viewer->CurrentFile(), unrar->ListDir() + "as_deep.rar.htm");
    EXPECT_EQ(unrar->ListDir(), TempDir + "as_" + FlattenArchivePath(arc) + "\\");
    EXPECT_TRUE(frame->ArchiveShown());
    ASSERT_TRUE(viewer->FrameViewer("Top") && Bot());
    EXPECT_NE(Text(viewer->FrameViewer("Top")).find("Имя"_w), std::string::npos);

    // The top level: the folder a, then the two files; no link upwards.
    const std::vector<std::string> top = Anchors(Bot());
    // The three links are the page of folder a, small.bin and kilo.bin. The first is a page name
    // made by the component, so only the other two are compared literally.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(top.begin() + 1, top.end()), (std::vector<std::string>{"small.bin", "kilo.bin"}));
    const std::string topText = Text(Bot());
    // The unit changes at 1000, not at 1024: 999 bytes are shown as bytes, 1000 as 1 Кбайт.
    EXPECT_NE(topText.find("999 байт"_w), std::string::npos);
    EXPECT_NE(topText.find("1 Кбайт"_w), std::string::npos);
    EXPECT_NE(topText.find("12 мар 04 09:15"_w), std::string::npos);
    // Remembered by leaf name because links between the listing's pages are relative to their
    // common folder.
    const std::string topPage = Leaf(Bot()->CurrentFile());

    ClickLink(Bot(), top[0]);
    const std::vector<std::string> a = Anchors(Bot());
    // One level down there are again three links: "..", the folder b, and mid.bin with its full
    // path inside the archive.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], topPage) << "\"..\" leads back to the top level";
    EXPECT_EQ(a[2], "a\\mid.bin");
    // 2500000 bytes divided by 1000 is 2500, with a no-break space between the groups of digits.
    EXPECT_NE(Text(Bot()).find("2\u00A0" "500 Кбайт"_w), std::string::npos);
    const std::string aPage = Leaf(Bot()->CurrentFile());

    ClickLink(Bot(), a[1]);
    // Two levels down, ".." leads to the page of a, not to the top, which shows that each page
    // links to its direct parent.
    EXPECT_EQ(Anchors(Bot()), (std::vector<std::string>{aPage, "a\\b\\deep.txt"}));
    EXPECT_NE(Text(Bot()).find("deep.txt"), std::string::npos);
    EXPECT_TRUE(frame->ArchiveShown()) << "following the listing's own links keeps archive mode";
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
}

TEST_F(UnRarTest, ADemoArchiveFileLinkExtractsTheArchiveAndOpensTheFile)
{
    Open(ExeDir + kDownloads);
    // The page lies in html\Info, so two steps up reach the folder that holds files.
    ClickLink(viewer, "../../files/parts.rar");
    ASSERT_TRUE(frame->ArchiveShown());
    const std::vector<std::string> top = Anchors(Bot());
    ASSERT_FALSE(top.empty());
    // Folders are listed before files, so the last link belongs to a file and clicking it triggers
    // an extraction.
    EXPECT_EQ(top.back(), "Прочтите.txt"_w);
    EXPECT_EQ(Text(Bot()).find(".."), std::string::npos);
    ClickLink(Bot(), top.back());
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), unrar->ListDir() + "Прочтите.txt"_w)) << viewer->CurrentFile();
    EXPECT_NE(Text(viewer).find("Архив запасных частей"_w), std::string::npos);
    // The whole archive came out beside its listing.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Native(unrar->ListDir()) + "/Двигатель/Поршневая группа/Кольца.txt")));
    EXPECT_TRUE(frame->ArchiveShown());
    EXPECT_EQ(dialog->shown, std::vector<std::string>());

    // Back to the page that held the link: archive mode ends.
    frame->GoBack();
    frame->GoBack();
    QApplication::processEvents();
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + kDownloads)) << viewer->CurrentFile();
    EXPECT_FALSE(frame->ArchiveShown());
}

// Ω and ✓ have no place in the code page and each becomes "_", so "Ωmega ✓.txt" is listed as
// "_mega _.txt". The extracted file must get the very same name, or the link would lead nowhere.
TEST_F(UnRarTest, AFileWhoseNameTheCodePageLacksOpensFromItsLink)
{
    const std::string arc =
        Save("signs.rar", WriteRar5Archive({{QStringLiteral("Ωmega ✓.txt"), QByteArrayLiteral("omega"), false, 0}}));
    Open(ExeDir + kDownloads);
    List(arc);
    ASSERT_EQ(Anchors(Bot()), std::vector<std::string>{"_mega _.txt"});
    ClickLink(Bot(), "_mega _.txt");
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), unrar->ListDir() + "_mega _.txt")) << viewer->CurrentFile();
    EXPECT_NE(Text(viewer).find("omega"), std::string::npos);
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
}

// Both links point to real.txt; copy.txt carries the extra flag and alias.txt does not. The first
// is checked through its content, the second as a symbolic link with its target unchanged.
TEST_F(UnRarTest, LinksOfTheArchiveAreMadeWithoutAMessageEveryTimeItIsExtracted)
{
    const std::string arc = Save("links.rar", WriteRar5Archive({{QStringLiteral("real.txt"), QByteArrayLiteral("real"), false, 0}},
                                                               {{QStringLiteral("copy.txt"), QStringLiteral("real.txt"), true},
                                                                {QStringLiteral("alias.txt"), QStringLiteral("real.txt")}}));
    Open(ExeDir + kDownloads);
    List(arc);
    ASSERT_EQ(Anchors(Bot()), (std::vector<std::string>{"real.txt", "copy.txt", "alias.txt"}));
    ClickLink(Bot(), "copy.txt");
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), unrar->ListDir() + "copy.txt")) << viewer->CurrentFile();
    EXPECT_NE(Text(viewer).find("real"), std::string::npos);
    // Once more over what the first extraction left.
    unrar->ExtractArchive(false, true);
    const std::string list = Native(unrar->ListDir());
    EXPECT_EQ(ReadNativeFile(list + "/copy.txt"), "real");
    // read_symlink throws when the path is not a symbolic link, so this checks the kind of the
    // file as well as its target.
    EXPECT_EQ(fs::read_symlink(list + "/alias.txt"), "real.txt");
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
}

TEST_F(UnRarTest, ASecondOpenShowsTheListingWithoutReadingTheArchive)
{
    const std::string arc = Save("twice.rar", WriteRarArchive({{QStringLiteral("one.txt"), QByteArrayLiteral("1"), false, 0}}));
    Open(ExeDir + kDownloads);
    List(arc);
    const std::string listing = viewer->CurrentFile();
    ASSERT_EQ(Anchors(Bot()), std::vector<std::string>{"one.txt"});
    // A changed archive is not read again.
    Save("twice.rar", QByteArray("not an archive"));
    Open(ExeDir + kDownloads);
    EXPECT_FALSE(frame->ArchiveShown());
    // The second opening comes from another page than the first, so that the last check can tell
    // whether the remembered origin was renewed.
    Open(ExeDir + "html\\start.htm");
    List(arc);
    EXPECT_EQ(viewer->CurrentFile(), listing);
    EXPECT_EQ(Anchors(Bot()), std::vector<std::string>{"one.txt"});
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
    EXPECT_TRUE(frame->ArchiveShown());
    // The page it was opened from the second time ends archive mode too.
    Open(ExeDir + "html\\start.htm");
    EXPECT_FALSE(frame->ArchiveShown());
}

TEST_F(UnRarTest, UnarcExtractsIntoTheFirstSubFolderNameNotTaken)
{
    const std::string dest = folder + "/dest";
    // This takes the name x1.rar. The archive itself, saved as x.rar in the same folder, takes the
    // plain name, so the first free one is x2.rar and the next extraction gets x3.rar.
    WriteNativeFile(dest + "/x1.rar/mine.txt", "mine");
    const QByteArray bytes = WriteRarArchive({
        {QStringLiteral("readme.txt"), QByteArrayLiteral("new"), false, 0},
        {QStringLiteral("sub\\inner.txt"), QByteArrayLiteral("inner"), false, 0},
    });
    WriteNativeFile(dest + "/x.rar", bytes.toStdString());
    const std::string arc = NativeToWin(dest + "/x.rar");

    THost host;
    TPathInputBox box(host, "UnRar unarc test");
    box.SetupPathInputs({RPathInput{10, 10, 300, 28, "", 1, ""}});
    // The typed folder without its trailing backslash.
    box.Field(0)->setText(ToQString(NativeToWin(dest)));
    // The window borrows the local box, which is destroyed before TearDown runs; the pointer is
    // set back to null further down.
    window->PathInput = &box;

    Open(ExeDir + kDownloads);
    List(arc);
    ASSERT_TRUE(frame->ArchiveShown());
    std::vector<bool> busy;
    {
        // The inner block ends the hook right after the extraction, so the list holds the cursor
        // changes of this one call: on, then off.
        const TScopedHook cursor(SetBusyCursorHook, [&](bool on) { busy.push_back(on); });
        unrar->ExtractArchive(true, false);
    }
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Busy);
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
    EXPECT_EQ(ReadNativeFile(dest + "/x2.rar/readme.txt"), "new");
    EXPECT_EQ(ReadNativeFile(dest + "/x2.rar/sub/inner.txt"), "inner");
    EXPECT_EQ(ReadNativeFile(dest + "/x1.rar/mine.txt"), "mine");
    // The archive must survive an extraction into its own folder, whose sub-folder would otherwise
    // bear the same name.
    EXPECT_EQ(ReadNativeFile(dest + "/x.rar"), bytes.toStdString());
    EXPECT_FALSE(fs::exists(dest + "/x1.rar/readme.txt"));
    unrar->ExtractArchive(true, false);
    EXPECT_EQ(ReadNativeFile(dest + "/x3.rar/readme.txt"), "new");

    // Nothing starts while another long operation runs.
    Busy = true;
    unrar->ExtractArchive(true, false);
    Busy = false;
    EXPECT_FALSE(fs::exists(dest + "/x4.rar"));

    // A screen without a field names no folder; a window without the box has none either.
    box.SetupPathInputs({});
    // Besides testing a window without a path box, this drops the pointer before the local box
    // goes out of scope.
    window->PathInput = nullptr;
    unrar->ExtractArchive(true, false);
    EXPECT_FALSE(fs::exists(dest + "/x4.rar"));
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
}

TEST_F(UnRarTest, ExtractionTakesTheArchiveOfTheListingOnView)
{
    const std::string first = Save("first.rar", WriteRarArchive({{QStringLiteral("first.txt"), QByteArrayLiteral("1"), false, 0}}));
    const std::string second = Save("second.rar", WriteRarArchive({{QStringLiteral("second.txt"), QByteArrayLiteral("2"), false, 0}}));
    Open(ExeDir + kDownloads);
    List(first);
    const std::string firstListing = viewer->CurrentFile();
    const std::string firstDir = unrar->ListDir();
    Open(ExeDir + "html\\start.htm");
    List(second);
    // The listing folders must differ, otherwise the checks on where first.txt and second.txt land
    // would prove nothing.
    ASSERT_NE(unrar->ListDir(), firstDir);
    // Back in the history to the first listing, then a file link of it.
    frame->OpenPage(firstListing);
    QApplication::processEvents();
    ASSERT_EQ(viewer->CurrentFile(), firstListing);
    ASSERT_TRUE(frame->ArchiveShown());
    ClickLink(Bot(), "first.txt");
    EXPECT_EQ(ReadNativeFile(Native(firstDir) + "/first.txt"), "1");
    EXPECT_FALSE(fs::exists(Native(firstDir) + "/second.txt"));
    EXPECT_FALSE(fs::exists(Native(unrar->ListDir()) + "/second.txt"));
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), firstDir + "first.txt")) << viewer->CurrentFile();
}

TEST_F(UnRarTest, AHostileArchiveIsListedWithoutLinksOfItsOwnAndExtractsNothingOutside)
{
    QByteArray bytes = WriteRarArchive({
        {QStringLiteral("../../evil-up"), QByteArrayLiteral("1"), false, 0},
        {QStringLiteral("/tmp/evil-abs"), QByteArrayLiteral("2"), false, 0},
        {QStringLiteral("c:\\evil-drive"), QByteArrayLiteral("3"), false, 0},
        {QStringLiteral("etc"), QByteArrayLiteral("/etc"), false, 0},
        {QStringLiteral("q\"><a href=\"planted.htm\">x.txt"), QByteArrayLiteral("4"), false, 0},
        {QStringLiteral("ok.txt"), QByteArrayLiteral("fine"), false, 0},
    });
    // The fourth entry becomes a link to /etc, as an archiver on a Unix host stores one.
    MakeUnixLink(bytes, 4);
    const std::string arc = Save("hostile.rar", bytes);
    const fs::path outside = fs::path(folder).parent_path();
    std::set<std::string> namesBefore;
    // The snapshot is taken before listing and extraction, with the test's own folder already in
    // it, so that a new name beside that folder must come from the component.
    for (const auto& e : fs::directory_iterator(outside)) namesBefore.insert(e.path().filename().string());

    Open(ExeDir + kDownloads);
    List(arc);
    ASSERT_TRUE(frame->ArchiveShown());
    std::vector<std::string> links;
    for (const std::string& href : Anchors(Bot()))
        if (!href.starts_with("as_")) links.push_back(href);
    // The link entry's name is a fine name: only its target is refused when it is extracted.
    EXPECT_EQ(links, (std::vector<std::string>{"etc", "ok.txt"})) << "no planted link, no link to an unsafe name";
    EXPECT_NE(Text(Bot()).find("q\"><a href=\"planted.htm\">x.txt"), std::string::npos) << "shown as text";
    if (const std::string shots = ShotsFolder(); !shots.empty())
        window->Window.grab().save(QString::fromStdString(shots + "/archive-listing-hostile.png"));

    // Clicking the harmless file extracts the whole archive, so the refused entries are met here
    // too. The count of 4 in the message is the climbing path, the absolute path, the drive path
    // and the link to /etc.
    ClickLink(Bot(), "ok.txt");
    EXPECT_EQ(dialog->shown, (std::vector<std::string>{
                                 "0 " + "Не распакованы файлы, путь которых ведёт за пределы папки распаковки: 4."_w}));
    const std::string list = Native(unrar->ListDir());
    EXPECT_EQ(ReadNativeFile(list + "/ok.txt"), "fine");
    // Checked apart from exists, which follows links and would report a link with a missing target
    // as absent.
    EXPECT_FALSE(fs::is_symlink(list + "/etc"));
    EXPECT_FALSE(fs::exists(list + "/etc"));
    // The file in /tmp might come from elsewhere, so it counts as a failure only if it holds this
    // entry's data, "2".
    EXPECT_FALSE(fs::exists("/tmp/evil-abs") && ReadNativeFile("/tmp/evil-abs") == "2");
    std::set<std::string> namesAfter;
    for (const auto& e : fs::directory_iterator(outside)) namesAfter.insert(e.path().filename().string());
    EXPECT_EQ(namesAfter, namesBefore);
    for (const auto& e : fs::recursive_directory_iterator(fs::path(Native(TempDir))))
        EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
    EXPECT_TRUE(LocaleSameText(viewer->CurrentFile(), unrar->ListDir() + "ok.txt"));
}

TEST_F(UnRarTest, TheListingFoldersGoAtTheEndOfTheRunAndAtTheFirstUseButNeverWhatLinksPointTo)
{
    const std::string arc = Save("clean.rar", WriteRarArchive({{QStringLiteral("a.txt"), QByteArrayLiteral("a"), false, 0}}));
    Open(ExeDir + kDownloads);
    List(arc);
    const std::string temp = Native(TempDir);
    const std::string list = Native(unrar->ListDir());
    ASSERT_TRUE(fs::is_directory(list));
    const std::string keep = folder + "/keep";
    WriteNativeFile(keep + "/precious.txt", "p");
    // These links lead out of the folders to be removed: two from inside the listing, and one that
    // itself bears the "as_" prefix. Clean-up must remove the links and leave their targets alone.
    fs::create_directory_symlink(keep, list + "/through");
    fs::create_symlink(keep + "/precious.txt", list + "/file-link");
    fs::create_directory_symlink(keep, temp + "/as_link");
    WriteNativeFile(list + "/ro/locked.txt", "x");
    chmod((list + "/ro/locked.txt").c_str(), 0444);
    // Removing a file needs write permission on its folder, so 0555 blocks an ordinary user's
    // deletion until the mode is changed. It is set last because the file could not be created in
    // it afterwards.
    chmod((list + "/ro").c_str(), 0555);
    // Has no "as_" prefix and must therefore survive the clean-up.
    WriteNativeFile(temp + "/other/mine.txt", "m");

    // Destroying the component stands for the end of the run. The fixture's unrar pointer is
    // invalid from here until it is set again below.
    window->Components.Archive.reset();
    // symlink_status looks at the link itself; a plain exists would follow it and miss a dangling
    // link left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(list)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp + "/as_link")));
    EXPECT_EQ(ReadNativeFile(keep + "/precious.txt"), "p");
    EXPECT_EQ(ReadNativeFile(temp + "/other/mine.txt"), "m");

    // A component not used yet cleans nothing; its first listing cleans what earlier runs left.
    WriteNativeFile(temp + "/as_stale/old.htm", "old");
    BuildUnRar(*window, window->Components);
    unrar = static_cast<TUnRar*>(window->Components.Archive.get());
    EXPECT_TRUE(fs::exists(temp + "/as_stale/old.htm"));
    Open(ExeDir + kDownloads);
    List(arc);
    EXPECT_FALSE(fs::exists(temp + "/as_stale"));
    EXPECT_EQ(Anchors(Bot()), std::vector<std::string>{"a.txt"});
    // The clean-up leaves this folder alone, so the test removes it from the shared temporary
    // folder itself.
    fs::remove_all(temp + "/other");
}

TEST_F(UnRarTest, AListingThatCannotBeWrittenLeavesNoFrameSetToReuse)
{
    const std::string first = Save("first.rar", WriteRarArchive({{QStringLiteral("a.txt"), QByteArrayLiteral("a"), false, 0}}));
    const std::string blocked = Save("blocked.rar", WriteRarArchive({{QStringLiteral("b.txt"), QByteArrayLiteral("b"), false, 0}}));
    Open(ExeDir + kDownloads);
    List(first);
    Open(ExeDir + kDownloads);
    // A folder stands where the heading bar goes.
    const std::string dir = Native(ListDirOf(blocked));
    // A file cannot be written or renamed over a folder, and the inner folder keeps it from being
    // removed as an empty one.
    fs::create_directories(dir + "/as_bar.htm/inside");
    List(blocked);
    EXPECT_EQ(dialog->shown,
              std::vector<std::string>{"0 " + "Не удалось записать содержимое архива в папку "_w + ListDirOf(blocked)});
    // An existing frame set is shown again without reading the archive, so one left by a failed
    // attempt would be reused with pages missing.
    EXPECT_FALSE(fs::exists(dir + "/as_blocked.rar.htm"));
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".writing"), std::string::npos);
    EXPECT_EQ(viewer->CurrentFile(), ExeDir + kDownloads);
    EXPECT_FALSE(frame->ArchiveShown());

    fs::remove_all(dir + "/as_bar.htm");
    dialog->shown.clear();
    // With the obstacle gone the same archive must list normally, which shows that the failure was
    // not remembered.
    List(blocked);
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
    EXPECT_EQ(Anchors(Bot()), std::vector<std::string>{"b.txt"});

    // Writes that break off half-way (a full disc) leave no page cut short under its own name.
    const std::string full = Save("full.rar", WriteRarArchive({{QStringLiteral("c.txt"), QByteArrayLiteral("c"), false, 0}}));
    Open(ExeDir + kDownloads);
    dialog->shown.clear();
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, as a process may raise it again up to the hard limit without
    // privileges. Any write that would take a file past 100 bytes now fails.
    small.rlim_cur = 100;
    // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error instead, so this must come before the limit is set.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    List(full);
    // The limit holds for the whole process, so it is lifted straight after the one call, before
    // the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(dialog->shown,
              std::vector<std::string>{"0 " + "Не удалось записать содержимое архива в папку "_w + ListDirOf(full)});
    EXPECT_FALSE(frame->ArchiveShown());
    const std::string fullDir = Native(ListDirOf(full));
    // Stricter than the check above: nothing at all may remain, neither finished pages nor partly
    // written ones.
    for (const auto& e : fs::directory_iterator(fullDir)) ADD_FAILURE() << "left behind: " << e.path();
    dialog->shown.clear();
    List(full);
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
    EXPECT_EQ(Anchors(Bot()), std::vector<std::string>{"c.txt"});
}

TEST_F(UnRarTest, BrokenArchivesGiveTheirMessagesAndNoCrash)
{
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator gen(23);
    for (char& c : noise) c = static_cast<char>(gen.bounded(256));
    const QByteArray whole = WriteRarArchive({
        {QStringLiteral("one.txt"), QByteArray(3000, 'a'), false, 0},
        {QStringLiteral("two.txt"), QByteArray(3000, 'b'), false, 0},
    });
    // The second file header starts after the marker, the archive header and the first file.
    const qsizetype second = 7 + 13 + Le16(whole, 7 + 13 + 5) + 3000;
    const std::string missing = NativeToWin(folder + "/missing.rar");
    const std::string kSealed = " зашифрован: его содержимое нельзя прочесть без пароля."_w;
    const struct {
        std::string name;
        QByteArray bytes;
        std::string message; // with the archive's path for "%"
        // Independent of the message: cut-header.rar gives a message and is still listed, because
        // its first file was read before the damage.
        bool listed;
    } cases[] = {
        {"random.rar", noise, "Файл "_w + "%" + " не является RAR архивом."_w, false},
        {"marker.rar", QByteArray("Rar!\x1A\x07\x00", 7) + noise, "%: archive header broken", false},
        {"empty.rar", QByteArray(), "Файл "_w + "%" + " не является RAR архивом."_w, false},
        {"cut-header.rar", whole.left(second + 10), "У файла: one.txt испорчен заголовок."_w, true},
        {"missing.rar", {}, "Cannot open %", false},
        {"sealed4.rar", WriteRarEncryptedHeadersArchive(false), "Архив "_w + "%" + kSealed, false},
        {"sealed5.rar", WriteRarEncryptedHeadersArchive(true), "Архив "_w + "%" + kSealed, false},
        // The listing reads headers only: the missing data is found by the extraction below.
        {"cut-data.rar", whole.left(second + 40 + 1000), "", true},
    };
    // The order matters: the checks after the loop work on the last case, whose listing must still
    // be on view.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string arc = c.name == "missing.rar" ? missing : Save(c.name, c.bytes);
        // Returning to the page ends the archive mode of a listed case before the next one starts.
        Open(ExeDir + kDownloads);
        ASSERT_FALSE(frame->ArchiveShown());
        dialog->shown.clear();
        List(arc);
        std::string message = c.message;
        // Only the first "%" is replaced; a message without one, like that of the cut header, is
        // compared as it stands.
        if (const std::size_t at = message.find('%'); at != std::string::npos) message.replace(at, 1, arc);
        EXPECT_EQ(dialog->shown, message.empty() ? std::vector<std::string>() : std::vector<std::string>{"0 " + message});
        EXPECT_EQ(frame->ArchiveShown(), c.listed);
        if (c.listed) EXPECT_EQ(Anchors(Bot()).front(), "one.txt");
        else EXPECT_EQ(viewer->CurrentFile(), ExeDir + kDownloads);
    }
    // The last listing on view is the one whose data is cut.
    dialog->shown.clear();
    const std::string list = Native(unrar->ListDir());
    unrar->ExtractArchive(false, true);
    // Extraction goes file by file: one.txt, whole in the archive, stays on disk, while two.txt
    // fails its checksum and must not be left as a partial file.
    EXPECT_EQ(dialog->shown, std::vector<std::string>{"0 " + "У файла two.txt ошика контрольной суммы."_w});
    EXPECT_EQ(ReadNativeFile(list + "/one.txt"), std::string(3000, 'a'));
    EXPECT_FALSE(fs::exists(list + "/two.txt"));
}

TEST_F(UnRarTest, AMissingVolumeIsNamedInItsMessage)
{
    const std::vector<QByteArray> volumes =
        WriteRarVolumes({QStringLiteral("big.bin"), QByteArray(6000, 'v'), false, 0}, 2);
    const std::string first = Save("set.part1.rar", volumes[0]);
    Open(ExeDir + kDownloads);
    List(first);
    // "part1.rar" has 9 characters; cutting them off and adding "part2.rar" gives the path the
    // message must name.
    const std::string second = first.substr(0, first.size() - 9) + "part2.rar";
    EXPECT_EQ(dialog->shown, std::vector<std::string>{"0 " + "Том "_w + second + " не найден."_w});
    // What the first volume holds is still listed.
    EXPECT_EQ(Anchors(Bot()), std::vector<std::string>{"big.bin"});

    // With the volume in place, extraction goes through both.
    Save("set.part2.rar", volumes[1]);
    dialog->shown.clear();
    unrar->ExtractArchive(false, true);
    EXPECT_EQ(dialog->shown, std::vector<std::string>());
    EXPECT_EQ(ReadNativeFile(Native(unrar->ListDir()) + "/big.bin"), std::string(6000, 'v'));
}

TEST_F(UnRarTest, WithoutTheSkinnedDialogTheMessageComesInAPlainBox)
{
    // From here on the dialog pointer dangles, so this test does not use it.
    window->Components.Dialog.reset();
    const std::string arc = Save("plain.rar", QByteArray("plain text, no archive"));
    Open(ExeDir + kDownloads);
    QString seen;
    // A modal box blocks List until it is closed, so the timer is queued beforehand and fires in
    // the box's own event loop. It must be set after Open, whose event processing would otherwise
    // use it up. Should no box be up, seen stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = box->text();
        box->accept();
    });
    List(arc);
    EXPECT_EQ(seen, ToQString("Файл "_w + arc + " не является RAR архивом."_w));
    EXPECT_FALSE(frame->ArchiveShown());
}

// The real main window on the demo manual, with the page viewers, the trees and the archive
// component its program builds.
class UnRarMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDemoManual(DEMO_RUN_DIR);
        // SetUp runs for each test but the factories stay registered for the whole process; adding
        // them again would have them run repeatedly for one window.
        static bool registered = false;
        if (!registered) {
            AddComponentFactory(BuildHtmlFrame);
            AddComponentFactory(BuildTreeViews);
            AddComponentFactory(BuildUnRar);
            registered = true;
        }
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->StartUp());
        form->show();
        frame = static_cast<THtmlFrame*>(form->WindowComponents().HtmlFrame.get());
        unrar = static_cast<TUnRar*>(form->WindowComponents().Archive.get());
        ASSERT_TRUE(frame && unrar);
    }
    void TearDown() override
    {
        // As in the other fixture, the window and its viewers go before the pack file is closed.
        form.reset();
        ClosePackFile();
    }
    void Shot(const std::string& name)
    {
        QApplication::processEvents();
        // Pictures are saved only when a folder for them is named; otherwise this just processes
        // pending events.
        if (const std::string shots = ShotsFolder(); !shots.empty())
            form->grab().save(QString::fromStdString(shots + "/" + name));
    }

    std::unique_ptr<TMainForm> form;
    THtmlFrame* frame = nullptr;
    TUnRar* unrar = nullptr;
};

TEST_F(UnRarMainWindowTest, TheReadingScreenShowsTheListingAndUnarcExtractsIt)
{
    form->ExecCommand("screen2=" + kDownloads, {}, true, kKindButton, 0);
    THTMLViewer* viewer = frame->CurrentViewer();
    ASSERT_TRUE(viewer && viewer->isVisible());
    ASSERT_TRUE(LocaleSameText(viewer->CurrentFile(), ExeDir + kDownloads)) << viewer->CurrentFile();
    // Outside archive mode there is nothing to extract.
    form->ExecCommand("unarc", {}, true, kKindButton, 0);

    ClickLink(viewer, "../../files/parts.rar");
    ASSERT_TRUE(frame->ArchiveShown());
    THTMLViewer* bot = viewer->FrameViewer("Bot");
    ASSERT_TRUE(bot);
    const std::vector<std::string> top = Anchors(bot);
    ASSERT_GE(top.size(), 5u);
    // Both paths are lowered first, so a difference in ASCII case between them does not matter.
    EXPECT_TRUE(AsciiLower(bot->CurrentFile()).starts_with(AsciiLower(unrar->ListDir()))) << bot->CurrentFile();
    const std::string topPage = Leaf(bot->CurrentFile());
    // The listing fills the viewer: its bar above, the folder's page below in the white of the page.
    const QImage face = form->grab().toImage();
    // A point 20 pixels in from the lower right corner, converted to the form's coordinates
    // because the picture is taken of the whole form.
    const QPoint inPage = viewer->mapTo(form.get(), QPoint(viewer->width() - 20, viewer->height() - 20));
    EXPECT_EQ(face.pixelColor(inPage), QColor(Qt::white));
    Shot("archive-listing-top.png");

    ClickLink(bot, top[0]);
    const std::vector<std::string> sub = Anchors(bot);
    ASSERT_FALSE(sub.empty());
    EXPECT_EQ(sub[0], topPage);
    Shot("archive-listing-folder.png");

    // "unarc" in archive mode: the whole archive into a new folder of the path field's folder.
    ASSERT_TRUE(form->PathInputBox() && form->PathInputBox()->FieldCount() > 0);
    const std::string out = MakeTestFolder("unarc-out");
    form->PathInputBox()->Field(0)->setText(ToQString(NativeToWin(out)));
    form->ExecCommand("unarc", {}, true, kKindButton, 0);
    // The folder is new and the archive lies elsewhere, so the plain name parts.rar is free and no
    // number is added.
    EXPECT_TRUE(fs::exists(out + "/parts.rar/Двигатель/Ремень ГРМ.txt"));
    EXPECT_TRUE(fs::exists(out + "/parts.rar/Прочтите.txt"));

    // Back to the page with the link: archive mode ends, and "unarc" extracts nothing more.
    while (!LocaleSameText(viewer->CurrentFile(), ExeDir + kDownloads) && viewer->CanGoBack())
        form->ExecCommand("back", {}, true, kKindButton, 0);
    QApplication::processEvents();
    EXPECT_FALSE(frame->ArchiveShown());
    form->ExecCommand("unarc", {}, true, kKindButton, 0);
    // parts.rar is taken by now, so another extraction would have gone to parts1.rar; its absence
    // shows that none took place.
    EXPECT_FALSE(fs::exists(out + "/parts1.rar"));
}

} // namespace
