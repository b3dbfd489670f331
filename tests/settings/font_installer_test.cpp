// The font installer: the true-type fonts beside the page on view go into the user's font folder
// and are registered from there; a full disk stops it, a font is never copied onto itself, and the
// windows are told of the change in any case.

#include "settings/font_installer.h"

#include "data/busy.h"
#include "data/paths.h"
#include "platform/fonts.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts the font-change announcements a window receives.
class TFontChangeWatch : public QWidget {
public:
    int Announced = 0;

protected:
    bool event(QEvent* event) override
    {
        // The event is only counted and then passed on, so the widget handles it as usual.
        if (event->type() == QEvent::ApplicationFontChange) ++Announced;
        return QWidget::event(event);
    }
};

// Gives each test an empty page folder, no font folder and a record of the busy cursor. The
// installer writes through the global WinDir, so its target is found by mapping that path.
class FontInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets the shared paths and so has to come before WinDir is mapped.
        InitSharedPathsFrom(MakeTestFolder("fonts_run"));
        pages = MakeTestFolder("fonts_pages");
        const auto native = WinToNative(WinDir);
        ASSERT_TRUE(native);
        fonts = *native + "/fonts";
        // Starts without the folder; one test checks that it is not created when there is nothing
        // to install.
        fs::remove_all(fonts);
        busyCursor.emplace(SetBusyCursorHook, [this](bool busy) { busyCalls.push_back(busy); });
        // The bytes of a real font are needed, because the registration is checked and not just
        // the copy.
        demoFont = ReadNativeFile(std::string(DEMO_RUN_DIR) + "/DemoFont.ttf");
        ASSERT_FALSE(demoFont.empty());
    }
    void TearDown() override
    {
        // The next test counts the registrations of the same folder afresh.
        std::error_code ec;
        // With the error code, a missing folder gives an empty range. Each file is removed until
        // the call reports nothing left, since one file may be registered several times.
        for (const auto& entry : fs::directory_iterator(fonts, ec))
            while (RemoveFontFile(NativeToWin(entry.path().string()))) {
            }
    }
    void Install(const std::string& pageFolder)
    {
        // The installer takes the path of a page and derives the folder from it; the page itself
        // need not exist.
        installer.SetFontFolder(NativeToWin(pageFolder + "/page.htm"));
        installer.InstallFonts();
    }

    TNavFont installer;
    std::string pages;
    std::string fonts;
    std::string demoFont;
    std::vector<bool> busyCalls;
    // Declared last and so destroyed first, while busyCalls, which the hook writes to, still
    // exists.
    std::optional<TScopedHook<std::function<void(bool busy)>>> busyCursor;
};

TEST_F(FontInstallerTest, CopiesTheFontsOfThePageFolderAndRegistersThem)
{
    WriteNativeFile(pages + "/first.ttf", demoFont);
    // The ending in capitals counts as a font too, and the copy keeps the spelling of the name.
    WriteNativeFile(pages + "/Second.TTF", demoFont);
    WriteNativeFile(pages + "/notes.txt", "not a font");
    fs::create_directories(pages + "/sub");
    // A font in a subfolder is left out: only the page's own folder is searched.
    WriteNativeFile(pages + "/sub/deeper.ttf", demoFont);
    TFontChangeWatch window;
    Install(pages);

    EXPECT_EQ(ReadNativeFile(fonts + "/first.ttf"), demoFont);
    EXPECT_EQ(ReadNativeFile(fonts + "/Second.TTF"), demoFont);
    EXPECT_FALSE(fs::exists(fonts + "/notes.txt"));
    EXPECT_FALSE(fs::exists(fonts + "/deeper.ttf"));
    // Registered from their new place, each once.
    for (const char* name : {"first.ttf", "Second.TTF"}) {
        // The first removal succeeds and the second fails, which together mean exactly one
        // registration.
        EXPECT_TRUE(RemoveFontFile(WinDir + "Fonts\\" + name)) << name;
        EXPECT_FALSE(RemoveFontFile(WinDir + "Fonts\\" + name)) << name;
    }
    EXPECT_FALSE(RemoveFontFile(NativeToWin(pages + "/first.ttf")));
    EXPECT_EQ(installer.FontFolder(), NativeToWin(pages) + "\\");
    // The busy cursor goes on once and off once for the whole run, not once per font.
    EXPECT_EQ(busyCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Busy);
    EXPECT_EQ(window.Announced, 1);
}

TEST_F(FontInstallerTest, EachFontIsRegisteredOnceHoweverOftenItIsInstalled)
{
    WriteNativeFile(pages + "/first.ttf", demoFont);
    Install(pages);
    Install(pages);
    const std::string other = MakeTestFolder("fonts_other_pages");
    // The same name in another case must lead to the same target, so the third installation adds
    // no registration either.
    WriteNativeFile(other + "/FIRST.ttf", demoFont);
    Install(other);
    EXPECT_EQ(ReadNativeFile(fonts + "/first.ttf"), demoFont);
    EXPECT_TRUE(RemoveFontFile(WinDir + "Fonts\\first.ttf"));
    EXPECT_FALSE(RemoveFontFile(WinDir + "Fonts\\first.ttf")) << "registered more than once";
}

TEST_F(FontInstallerTest, ReplacesAFontOfTheSameName)
{
    WriteNativeFile(pages + "/first.ttf", demoFont);
    WriteNativeFile(fonts + "/first.ttf", "an older font");
    Install(pages);
    EXPECT_EQ(ReadNativeFile(fonts + "/first.ttf"), demoFont);
}

TEST_F(FontInstallerTest, NeverCopiesAFontOntoItself)
{
    // A page that lies in the font folder itself, under another spelling of its name too.
    WriteNativeFile(fonts + "/own.ttf", demoFont);
    Install(fonts);
    EXPECT_EQ(ReadNativeFile(fonts + "/own.ttf"), demoFont);
    // A hard link is a second path to the same file, so comparing names is not enough. Opening the
    // target for writing would empty the source.
    fs::create_hard_link(fonts + "/own.ttf", pages + "/own.ttf");
    Install(pages);
    EXPECT_EQ(ReadNativeFile(fonts + "/own.ttf"), demoFont);
    // Source and target being the same counts as success, not as an error.
    EXPECT_EQ(CopyFontFile(NativeToWin(fonts + "/own.ttf"), NativeToWin(fonts + "/own.ttf")), TFontCopy::Copied);
}

TEST_F(FontInstallerTest, AFullDiskStopsTheInstallation)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    WriteNativeFile(pages + "/a.ttf", demoFont);
    WriteNativeFile(pages + "/b.ttf", demoFont);
    WriteNativeFile(pages + "/c.ttf", demoFont);
    fs::create_directories(fonts);
    // The second font's place is on a device that is always full.
    fs::create_symlink("/dev/full", fonts + "/b.ttf");
    // Tries the copy alone first, to show that this device is reported as a full disk.
    EXPECT_EQ(CopyFontFile(NativeToWin(pages + "/b.ttf"), NativeToWin(fonts + "/b.ttf")), TFontCopy::DiskFull);
    // The link has to be made again because the failed copy removed the target; creating it over
    // an existing one would throw.
    fs::create_symlink("/dev/full", fonts + "/b.ttf");
    Install(pages);
    EXPECT_EQ(ReadNativeFile(fonts + "/a.ttf"), demoFont);
    // a.ttf was copied before the failure at b.ttf, and c.ttf was no longer tried.
    EXPECT_FALSE(fs::exists(fonts + "/c.ttf"));
    // The cursor is set back even when the installation breaks off.
    EXPECT_EQ(busyCalls, (std::vector<bool>{true, false}));
}

TEST_F(FontInstallerTest, AFolderWithoutFontsStillAnnouncesAChange)
{
    WriteNativeFile(pages + "/page.htm", "<html></html>");
    TFontChangeWatch window;
    Install(pages);
    // The font folder is not created just to stay empty.
    EXPECT_FALSE(fs::exists(fonts));
    EXPECT_EQ(window.Announced, 1);
    EXPECT_EQ(busyCalls, (std::vector<bool>{true, false}));
}

} // namespace
