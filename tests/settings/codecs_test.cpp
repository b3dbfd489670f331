// The codec installation on the stand-ins: files copied from the manual's "Resource" folder into
// the mapped system folder, entries in the stand-in registry and in the ini files of the mapped
// Windows folder, for both platform families; the registration tool started with its arguments
// as a list; nothing done without the folder; nothing outside the test's home.

#include "settings/codecs.h"

#include "data/paths.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the codec installers and then reads back the files, registry values and ini text they leave
// behind. The fixture points the global path variables at a temporary run folder and clears the
// mapped system folder, so a test starts without codecs. WriteResources then supplies the source
// files, and a test that skips it exercises the case of a missing "Resource" folder. Each source
// file holds its own name as text, so the content of an installed file tells which source it came
// from. The registry root for machine keys is swapped by a scoped hook, which some tests nest to
// get a second, empty one.
const char* const kResourceFiles[] = {"Ir50_32.dll", "L3codecp.acm", "Xmdrivnt.dll", "Xmdriver.dll",
                                      "Xmdrv95.dll", "Xmres.dll",    "Xmsound.dll",  "Xmvideo.dll"};
// The key is opened below the classes root; its unnamed value holds the full path of the MP3
// codec.
const char* const kClsidKey = "CLSID\\{7D8EA000-731E-11d0-AC50-00AA00BF35C4}\\InProcServer32";
// Ends with a backslash, as kXing does, so that a subkey name can be appended directly.
const char* const kNTVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
const char* const kXing = "Software\\Xing\\XingMPEG Player\\";

// A path that cannot be mapped becomes an empty string. EverythingLandsBelowTheTestsHome would
// fail on that, since an empty string does not begin with the test home.
std::string Native(const std::string& winPath) { return WinToNative(winPath).value_or(std::string()); }

// The value of a key, or "(missing)" when the key or the value is not there.
std::string ReadValue(THive hive, const std::string& key, const std::string& name)
{
    TRegistry reg(hive);
    // A key that cannot be opened gives "(no key)", while "(missing)" is kept for an opened key
    // that lacks the value. The MPEG test compares with "(no key)" for XMPDrv95 on NT, so the two
    // markers must stay distinct.
    if (!reg.OpenKey(key, false)) return "(no key)";
    return reg.ReadString(name).value_or("(missing)");
}

bool KeyExists(THive hive, const std::string& key)
{
    TRegistry reg(hive);
    return reg.OpenKey(key, false);
}

std::string FileText(const std::string& nativePath)
{
    // The marker makes an absent file show up as a readable mismatch in EXPECT_EQ.
    return fs::exists(nativePath) ? ReadNativeFile(nativePath) : "(none)";
}

class CodecsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The values must be saved before InitSharedPathsFrom changes them. TearDown restores them
        // by index, so the order here and there has to stay the same.
        m_saved = {ExeDir, CdRoot, DataDir, SysDir, WinDir, TempDir, DiscRoot()};
        // A blank in the manual's folder: the registration tool gets its arguments as they are.
        run = MakeTestFolder("codec manual") + "/run";
        fs::create_directories(run);
        InitSharedPathsFrom(run);
        // The hook lives in an optional because it is set up here and not in the constructor. It
        // stays in force until the fixture is destroyed, which is after TearDown.
        m_machineFolder.emplace(SetMachineRegistryFolder, MakeTestFolder("machine-registry"));
        // The mapped system folders are the same for every test of this process.
        std::error_code ec;
        // The overloads with an error code do not throw, so a folder or file that was not there is
        // no failure.
        fs::remove_all(Native(SysDir), ec);
        fs::remove(Native(WinDir + "System.ini"), ec);
        fs::remove(Native(WinDir + "Win.ini"), ec);
        // SysDir ends with a backslash and exactly that one character is cut off; the expected
        // registry values add their own "\\" before the file name.
        systemFolder = SysDir.substr(0, SysDir.size() - 1);
    }
    void TearDown() override
    {
        ExeDir = m_saved[0];
        CdRoot = m_saved[1];
        DataDir = m_saved[2];
        SysDir = m_saved[3];
        WinDir = m_saved[4];
        TempDir = m_saved[5];
        // The disc root is reached through a setter, unlike the six plain variables above it.
        SetDiscRoot(m_saved[6]);
    }

    // The distribution's codec folder; each file holds its own name.
    void WriteResources()
    {
        // Ir50_32.dll, for example, gets the text "disc Ir50_32.dll". The registration tool is not
        // in this list, so a test that needs one writes it separately.
        for (const char* name : kResourceFiles) WriteNativeFile(run + "/Resource/" + name, std::string("disc ") + name);
    }
    std::string SystemFile(const std::string& name) const { return Native(SysDir + name); }
    std::string WindowsIni(const std::string& name) const { return Native(WinDir + name); }

    std::string run;    // native
    std::string systemFolder; // the system folder as the system names it, without its closing "\"

private:
    // Seven entries in the order of the list in SetUp: six path variables, then the disc root at
    // index 6.
    std::vector<std::string> m_saved;
    std::optional<TScopedHook<std::string>> m_machineFolder;
};

} // namespace

TEST_F(CodecsTest, EverythingLandsBelowTheTestsHome)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The slash after the home keeps a sibling folder whose name merely begins the same from
    // passing.
    for (const std::string& path : {Native(SysDir), Native(WinDir), RegistryFile(THive::ClassesRoot),
                                    RegistryFile(THive::LocalMachine)})
        EXPECT_EQ(path.rfind(TestHome() + "/", 0), 0u) << path;
}

TEST_F(CodecsTest, TheVideoCodecIsCopiedOnceAndRegisteredAtEveryCall)
{
    WriteResources();
    const std::string report = WriteReportingProgram(run + "/Resource/Regsvr32.exe");
    InstallIndeo();
    EXPECT_EQ(FileText(SystemFile("Ir50_32.dll")), "disc Ir50_32.dll");
    // The report shows one argument per line in brackets, so an argument split or joined on the
    // way would change the text. The switch comes first, then the full path of the copy in the
    // system folder, not of the source.
    const std::string expected = "[/s]\n[" + SysDir + "Ir50_32.dll]\n";
    const std::string first = AwaitReport(report);
    EXPECT_NE(first.find(expected), std::string::npos) << first;

    // A system that has the codec keeps its own copy; the registration runs again.
    WriteNativeFile(SystemFile("Ir50_32.dll"), "the system's own");
    // Without removing the first report, AwaitReport could be satisfied by the text of the earlier
    // run and the second registration would go unproved.
    fs::remove(report);
    InstallIndeo();
    EXPECT_EQ(FileText(SystemFile("Ir50_32.dll")), "the system's own");
    const std::string second = AwaitReport(report);
    EXPECT_NE(second.find(expected), std::string::npos) << second;
}

TEST_F(CodecsTest, ARegistrationToolThatIsNoProgramIsNeitherStartedNorOpened)
{
    WriteResources();
    // The file carries the name of the tool but cannot be run here, so the installer has to cope
    // with a start that is not possible.
    WriteNativeFile(run + "/Resource/Regsvr32.exe", "MZ a program of another system");
    std::vector<QUrl> opened;
    // Records requests to open a URL, because handing the file over to the desktop would be
    // another way of launching it. Returning true reports the request as handled.
    const TScopedHook urlOpener(SetUrlOpener, [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    InstallIndeo();
    EXPECT_TRUE(opened.empty());
    // The copy does not depend on the registration: the codec is in place although the tool did
    // not run.
    EXPECT_EQ(FileText(SystemFile("Ir50_32.dll")), "disc Ir50_32.dll");
}

TEST_F(CodecsTest, TheMp3CodecIsEnteredForEachFamily)
{
    WriteResources();
    const std::string desc = std::string(kNTVersion) + "drivers.desc";
    const std::string drivers = std::string(kNTVersion) + "Drivers32";

    InstallMp3Codec(TWinFamily::NT);
    EXPECT_EQ(FileText(SystemFile("L3codecp.acm")), "disc L3codecp.acm");
    // An empty value name addresses the key's default value. The entry spells the file in lower
    // case, while the source is named L3codecp.acm.
    EXPECT_EQ(ReadValue(THive::ClassesRoot, kClsidKey, ""), systemFolder + "\\l3codecp.acm");
    EXPECT_EQ(ReadValue(THive::LocalMachine, desc, "l3codecp.acm"), "Fraunhofer IIS MPEG Layer-3 Codec");
    EXPECT_EQ(ReadValue(THive::LocalMachine, drivers, "msacm.l3codec"), "l3codecp.acm");
    EXPECT_FALSE(fs::exists(WindowsIni("System.ini")));

    // The older family: the ini file instead of the machine's driver keys; the codec already there
    // is not copied again.
    const TScopedHook machine95(SetMachineRegistryFolder, MakeTestFolder("machine-95"));
    // Different text in the existing file would reveal a second copy, which would bring back "disc
    // L3codecp.acm".
    WriteNativeFile(SystemFile("L3codecp.acm"), "installed before");
    InstallMp3Codec(TWinFamily::Win95);
    EXPECT_EQ(FileText(SystemFile("L3codecp.acm")), "installed before");
    EXPECT_EQ(ReadValue(THive::ClassesRoot, kClsidKey, ""), systemFolder + "\\l3codecp.acm");
    // The fresh machine folder hides the entries of the NT half; without it these two checks would
    // find the keys written above.
    EXPECT_FALSE(KeyExists(THive::LocalMachine, desc));
    EXPECT_FALSE(KeyExists(THive::LocalMachine, drivers));
    // The whole file is compared: a missing ini file is created with just the section and one key,
    // with CRLF line ends.
    EXPECT_EQ(FileText(WindowsIni("System.ini")), "[drivers32]\r\nmsacm.l3codec=l3codecp.acm\r\n");
}

TEST_F(CodecsTest, AnIniFileKeepsItsOtherLinesAndItsKeysInAnyCase)
{
    WriteResources();
    // The section and the codec's key are spelled in another case than the installer uses, and
    // [mci] exists as the last section without the two keys of the MPEG driver.
    WriteNativeFile(WindowsIni("System.ini"), "[boot]\r\nshell=explorer.exe\r\n\r\n[Drivers32]\r\n"
                                              "MSACM.L3CODEC=old.acm\r\nmsacm.imaadpcm=imaadp32.acm\r\n\r\n[mci]\r\n"
                                              "cdaudio=mcicda.drv\r\n");
    InstallMp3Codec(TWinFamily::Win95);
    // Both installers edit the same file in turn, so the second has to keep what the first one
    // wrote.
    InstallXingMpeg(TWinFamily::Win95);
    const std::string driver95 = systemFolder + "\\xmdrv95.dll";
    // The old codec line is replaced in place, taking the new spelling and value, and its
    // neighbour stays. ReelMagic and MpegVideo go to the end of the existing [mci] section instead
    // of into a second one.
    EXPECT_EQ(FileText(WindowsIni("System.ini")),
              "[boot]\r\nshell=explorer.exe\r\n\r\n[Drivers32]\r\nmsacm.l3codec=l3codecp.acm\r\n"
              "msacm.imaadpcm=imaadp32.acm\r\n\r\n[mci]\r\ncdaudio=mcicda.drv\r\nReelMagic="
                  + driver95 + "\r\nMpegVideo=" + driver95 + "\r\n");
}

TEST_F(CodecsTest, TheMpegDriverIsCopiedOverAndEnteredForEachFamily)
{
    // The order counts: the expected Win.ini is built from this list and compared as a whole.
    const std::vector<std::string> extensions = {"dat", "vbs", "mpg", "mpv", "mpa", "mp2", "mpeg", "m1v", "mpe", "mp3"};
    for (TWinFamily family : {TWinFamily::NT, TWinFamily::Win95}) {
        const bool nt = family == TWinFamily::NT;
        SCOPED_TRACE(nt ? "NT" : "95");
        // Lives for one pass of the loop, so the Win95 pass does not see the machine keys of the
        // NT pass.
        const TScopedHook machineXing(SetMachineRegistryFolder, MakeTestFolder("machine-xing"));
        std::error_code ec;
        // The files of the previous pass must go as well, or Xmdrv95.dll and the ini files could
        // not be told apart by family.
        fs::remove_all(Native(SysDir), ec);
        fs::remove(WindowsIni("System.ini"), ec);
        fs::remove(WindowsIni("Win.ini"), ec);
        WriteResources();
        WriteNativeFile(SystemFile("xmres.dll"), "an older driver");

        InstallXingMpeg(family);
        // NT gets the content of Xmdrivnt.dll under the name Xmdriver.dll; the older family gets
        // Xmdriver.dll itself.
        EXPECT_EQ(FileText(SystemFile("Xmdriver.dll")), nt ? "disc Xmdrivnt.dll" : "disc Xmdriver.dll");
        // The extra driver belongs to the older family alone, as does its XMPDrv95 key below.
        EXPECT_EQ(fs::exists(SystemFile("Xmdrv95.dll")), !nt);
        // Copied over what the system had.
        EXPECT_EQ(FileText(SystemFile("xmres.dll")), "disc Xmres.dll");
        for (const char* name : {"Xmsound.dll", "Xmvideo.dll"})
            EXPECT_EQ(FileText(SystemFile(name)), std::string("disc ") + name);

        const std::string player = kXing;
        EXPECT_EQ(ReadValue(THive::ClassesRoot, player + "XMPDriver", ""), systemFolder + "\\xmdriver.dll");
        EXPECT_EQ(ReadValue(THive::ClassesRoot, player + "XMPDrv95", ""),
                  nt ? "(no key)" : systemFolder + "\\xmdrv95.dll");
        EXPECT_EQ(ReadValue(THive::ClassesRoot, player + "XMPResource", ""), systemFolder + "\\xmres.dll");
        EXPECT_EQ(ReadValue(THive::ClassesRoot, player + "XMPSound32", ""), systemFolder + "\\xmsound.dll");
        EXPECT_EQ(ReadValue(THive::ClassesRoot, player + "XMPVideo", ""), systemFolder + "\\xmvideo.dll");
        {
            TRegistry reg(THive::LocalMachine);
            ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Microsoft\\Multimedia\\ActiveMovie", false));
            // The value is four zero bytes. The string is built with a count because a literal
            // would end at its first zero.
            EXPECT_EQ(reg.ReadBinary("CheckExtensions"), std::string(4, '\0'));
        }

        const std::string base = kNTVersion;
        const std::string driver = systemFolder + "\\xmdriver.dll";
        if (nt) {
            for (const auto& extension : extensions)
                EXPECT_EQ(ReadValue(THive::LocalMachine, base + "MCI Extensions", extension), "MpegVideo") << extension;
            // Here the value's name is the driver's full path and its data is the description, the
            // reverse of the MCI32 entries that follow.
            EXPECT_EQ(ReadValue(THive::LocalMachine, base + "drivers.desc", driver), "(MCI) XingMPEG Driver");
            EXPECT_EQ(ReadValue(THive::LocalMachine, base + "MCI32", "ReelMagic"), driver);
            EXPECT_EQ(ReadValue(THive::LocalMachine, base + "MCI32", "MpegVideo"), driver);
            EXPECT_FALSE(fs::exists(WindowsIni("Win.ini")));
            EXPECT_FALSE(fs::exists(WindowsIni("System.ini")));
        } else {
            EXPECT_FALSE(KeyExists(THive::LocalMachine, base + "MCI Extensions"));
            EXPECT_FALSE(KeyExists(THive::LocalMachine, base + "MCI32"));
            std::string winIni = "[mci extensions]\r\n";
            for (const auto& extension : extensions) winIni += extension + "=MpegVideo\r\n";
            // What NT keeps in the machine key "MCI Extensions" stands in Win.ini for this family,
            // one line per extension.
            EXPECT_EQ(FileText(WindowsIni("Win.ini")), winIni);
            const std::string driver95 = systemFolder + "\\xmdrv95.dll";
            EXPECT_EQ(FileText(WindowsIni("System.ini")),
                      "[mci]\r\nReelMagic=" + driver95 + "\r\nMpegVideo=" + driver95 + "\r\n");
        }
    }
}

TEST_F(CodecsTest, WithoutTheResourceFolderNothingIsDoneOrShown)
{
    // WriteResources has not been called, so the run folder has no "Resource" folder.
    for (TWinFamily family : {TWinFamily::NT, TWinFamily::Win95}) {
        InstallIndeo();
        InstallMp3Codec(family);
        InstallXingMpeg(family);
    }
    // The start-up route is tried too, with a list and clip flag that install both codecs when the
    // folder is present.
    TCodecInstaller().InstallCodecs("indeo5, mpegaudio", true);
    // Not even the empty system folder may be created.
    EXPECT_FALSE(fs::exists(Native(SysDir)));
    EXPECT_FALSE(fs::exists(WindowsIni("System.ini")));
    EXPECT_FALSE(fs::exists(WindowsIni("Win.ini")));
    EXPECT_FALSE(KeyExists(THive::ClassesRoot, kClsidKey));
    EXPECT_FALSE(KeyExists(THive::ClassesRoot, std::string(kXing) + "XMPDriver"));
    EXPECT_FALSE(KeyExists(THive::LocalMachine, "SOFTWARE\\Microsoft\\Multimedia\\ActiveMovie"));
    // A message box or other window left open by an installer would be found among the top-level
    // widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
}

TEST_F(CodecsTest, TheStartUpInstallsWhatTheCodecListAsksFor)
{
    struct RCase {
        const char* codecList;
        // Passed as the second argument of InstallCodecs; it matters for the video codec only.
        // With "indeo5, mpegaudio" and false, Ir50_32.dll stays out while L3codecp.acm is still
        // installed.
        bool clip;
        bool video;
        bool audio;
    };
    const RCase cases[] = {
        {"indeo5, mpegaudio", true, true, true},
        {"indeo5, mpegaudio", false, false, true},
        {"indeo5", true, true, false},
        {"mpegaudio", true, false, true},
        {"", true, false, false},
        {"cinepak", true, false, false},
    };
    WriteResources();
    TCodecInstaller installer;
    for (const auto& c : cases) {
        std::error_code ec;
        // Clears the codecs of the previous row, which would otherwise count as installed by this
        // one.
        fs::remove_all(Native(SysDir), ec);
        installer.InstallCodecs(c.codecList, c.clip);
        EXPECT_EQ(fs::exists(SystemFile("Ir50_32.dll")), c.video) << c.codecList << " clip " << c.clip;
        EXPECT_EQ(fs::exists(SystemFile("L3codecp.acm")), c.audio) << c.codecList << " clip " << c.clip;
        // The start-up leaves the MPEG driver alone in every row; it comes only with the explicit
        // call after the loop.
        EXPECT_FALSE(fs::exists(SystemFile("Xmdriver.dll"))) << c.codecList;
    }
    // On demand, through the component.
    installer.InstallXingMpeg();
    // The call names no family, and the content shows that the component took the NT one.
    EXPECT_EQ(FileText(SystemFile("Xmdriver.dll")), "disc Xmdrivnt.dll");
}
