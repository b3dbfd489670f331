/*
 * Installs the codecs that a manual carries in its resource folder: libraries are copied to the
 * system folder, then registered through a tool or through entries in the registry and, outside
 * the NT family, in ini files. Copies and ini files are written under a temporary name and renamed
 * into place. The three install functions do nothing without the resource folder, swallow
 * exceptions and return no result, so a caller cannot tell whether they succeeded. The installer
 * class picks among them by searching a list of codec names.
 */
#include "settings/codecs.h"

#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/registry.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder without its closing "\", as the system hands out its folders.
std::string WithoutSeparator(std::string folder)
{
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

// The two system folders come without a closing separator, so callers add one; the resource folder
// below ends in one and takes a file name directly.
std::string SystemFolder() { return WithoutSeparator(SysDir); }
std::string WindowsFolder() { return WithoutSeparator(WinDir); }
std::string ResourceFolder() { return ExeDir + "Resource\\"; }

// File names here have no separate short (8.3) form: the short path is the path itself.
std::string ShortPath(const std::string& winPath) { return winPath; }

// A manual distributed without its codec folder has nothing to install.
bool HasResources() { return WinDirectoryExists(ResourceFolder()); }

// Copies a file over the target. The copy is made beside the target and renamed into place, so a
// copy that fails leaves the target as it was.
bool CopyOver(const std::string& winSource, const std::string& winTarget)
{
    const auto source = WinToNative(winSource);
    const auto target = WinToNative(winTarget);
    if (!source || !target) return false;
    std::error_code ec;
    if (!fs::is_regular_file(*source, ec)) return false;
    const fs::path targetPath(*target);
    // The error is not tested here: if the folder could not be made, the copy below fails and
    // reports it.
    fs::create_directories(targetPath.parent_path(), ec);
    // Kept in the target's folder because a rename cannot cross file systems. The process id keeps
    // two running copies apart: target "a.dll" in process 812 gives ".copying-a.dll-812".
    const fs::path partial = targetPath.parent_path() / (".copying-" + targetPath.filename().string() + "-"
                                                          + std::to_string(::getpid()));
    if (!fs::copy_file(*source, partial, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(partial, ec);
        return false;
    }
    // Replaces an existing target in one step, so a reader finds either the old file or the
    // complete new one.
    fs::rename(partial, targetPath, ec);
    if (ec) {
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

// A file already there is kept, whatever its contents, and a failed copy is not reported.
void CopyIfMissing(const std::string& winSource, const std::string& winTarget)
{
    if (!WinFileExists(winTarget)) CopyOver(winSource, winTarget);
}

// Opens (creating) a key and sets one string value; false when either fails.
bool SetString(THive hive, const std::string& key, const std::string& name, const std::string& value)
{
    TRegistry reg(hive);
    if (!reg.OpenKey(key, true)) return false;
    return reg.WriteString(name, value);
}

// The sections and keys of an ini file of the Windows folder, changed in memory and written
// whole. Section and key names compare without regard to letter case, as the system's profile
// routines do; the lines of the file that are not changed stay as they were.
class TIniText {
public:
    explicit TIniText(std::string winPath) : m_winPath(std::move(winPath))
    {
        const auto native = WinToNative(m_winPath);
        std::error_code ec;
        // A file that does not exist leaves the text empty but not marked unreadable, so Write
        // creates it.
        if (!native || !fs::exists(*native, ec)) return;
        std::ifstream in(*native, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            // Lines are held without their ending. Write gives each one "\r\n", so a line that
            // ended in a bare "\n" changes in that respect.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            m_lines.push_back(line);
        }
        // A file that is there but cannot be read whole is never replaced by the part read.
        m_unreadable = !in.is_open() || in.bad();
    }

    void Set(std::string_view section, std::string_view key, std::string_view value)
    {
        const std::string entry = std::string(key) + "=" + std::string(value);
        std::size_t i = 0;
        while (i < m_lines.size() && !IsSection(m_lines[i], section)) ++i;
        // A section that is not there is added at the end of the file together with its entry.
        if (i == m_lines.size()) {
            m_lines.push_back("[" + std::string(section) + "]");
            m_lines.push_back(entry);
            return;
        }
        std::size_t end = i + 1;
        // Starts at the heading itself, so an empty section gets the entry directly below it.
        std::size_t lastEntry = i;
        for (; end < m_lines.size() && !IsAnySection(m_lines[end]); ++end) {
            if (IsKey(m_lines[end], key)) {
                m_lines[end] = entry;
                return;
            }
            if (!Trimmed(m_lines[end]).empty()) lastEntry = end;
        }
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), entry);
    }

    // Written beside the file and renamed into place, so a failed write leaves the file as it was.
    bool Write() const
    {
        const auto native = WinToNative(m_winPath);
        if (!native || m_unreadable) return false;
        const std::string partial = *native + ".writing-" + std::to_string(::getpid());
        {
            // The inner block closes the stream before the rename. The flush comes before the test
            // because an error in buffered output may not show until then.
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            for (const auto& line : m_lines) out << line << "\r\n";
            out.flush();
            if (!out) {
                std::error_code ec;
                fs::remove(partial, ec);
                return false;
            }
        }
        std::error_code ec;
        fs::rename(partial, *native, ec);
        if (ec) fs::remove(partial, ec);
        return !ec;
    }

private:
    // Returns a view into the caller's text, which must outlive the result.
    static std::string_view Trimmed(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }
    // An opening bracket is enough to end the section before it, even on a heading without the
    // closing bracket that IsSection asks for.
    static bool IsAnySection(std::string_view line)
    {
        const auto t = Trimmed(line);
        return !t.empty() && t.front() == '[';
    }
    // Blanks around the name and text after the bracket are ignored: in "[ MCI ] ; x" the closing
    // bracket is at 6, the five characters from 1 are trimmed to "MCI", and this matches "mci".
    static bool IsSection(std::string_view line, std::string_view section)
    {
        const auto t = Trimmed(line);
        if (t.size() < 2 || t.front() != '[') return false;
        const auto close = t.find(']');
        if (close == std::string_view::npos) return false;
        return LocaleLower(Trimmed(t.substr(1, close - 1))) == LocaleLower(section);
    }
    // Compares all that stands before the first "=", so an entry commented out as ";key=1" does
    // not match "key".
    static bool IsKey(std::string_view line, std::string_view key)
    {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        return LocaleLower(Trimmed(line.substr(0, eq))) == LocaleLower(key);
    }

    std::string m_winPath;
    std::vector<std::string> m_lines;
    bool m_unreadable = false;
};

// Starts the manual's registration tool in the background with an argument list, never through a
// command interpreter; only an executable file is started.
void StartRegistration(const std::string& winProgram, const QStringList& arguments)
{
    const auto native = WinToNative(winProgram);
    if (!native) return;
    const QFileInfo info(QString::fromStdString(*native));
    if (!info.isFile() || !info.isExecutable()) return;
    QProcess process;
    // The absolute path keeps the start from searching the PATH for a program of the same name.
    process.setProgram(info.absoluteFilePath());
    process.setArguments(arguments);
    // The tool runs on by itself, so it is cut off from the input and output of the viewer.
    // Whether it started is not reported.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

// Both lists hold the same ten extensions; they differ in the order in which the entries are
// written.
constexpr const char* kMpegExtensionsWin95[] = {"dat", "vbs", "mpg", "mpv", "mpa", "mp2", "mpeg", "m1v", "mpe", "mp3"};
constexpr const char* kMpegExtensionsNT[] = {"dat", "mpv", "mpg", "mpa", "mp3", "mp2", "vbs", "mpeg", "m1v", "mpe"};
// This key and the next end in a backslash, so a subkey name can be appended directly.
constexpr const char* kNTCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
constexpr const char* kXingPlayerKey = "Software\\Xing\\XingMPEG Player\\";

// Stops at the first entry that fails and returns false; entries written before it stay.
bool WriteMp3Entries(TWinFamily family)
{
    const std::string system = SystemFolder();
    if (!SetString(THive::ClassesRoot, "CLSID\\{7D8EA000-731E-11d0-AC50-00AA00BF35C4}\\InProcServer32", "",
                   system + "\\l3codecp.acm"))
        return false;
    if (family == TWinFamily::NT) {
        const std::string base = kNTCurrentVersion;
        if (!SetString(THive::LocalMachine, base + "drivers.desc", "l3codecp.acm", "Fraunhofer IIS MPEG Layer-3 Codec"))
            return false;
        return SetString(THive::LocalMachine, base + "Drivers32", "msacm.l3codec", "l3codecp.acm");
    }
    // Outside the NT family the driver is named in System.ini instead of the registry.
    TIniText systemIni(WindowsFolder() + "\\System.ini");
    systemIni.Set("drivers32", "msacm.l3codec", "l3codecp.acm");
    return systemIni.Write();
}

// Writes the entries step by step and returns false at the first failure, without undoing earlier
// ones. Outside the NT family the ini files come first, and the function ends after the registry
// entries that both families share.
bool WriteXingEntries(TWinFamily family)
{
    const std::string system = SystemFolder();
    const bool nt = family == TWinFamily::NT;
    const std::string driver95 = ShortPath(system + "\\xmdrv95.dll");
    if (!nt) {
        TIniText winIni(WindowsFolder() + "\\Win.ini");
        // Each Set changes the text in memory; the file is replaced once, after the last
        // extension.
        for (const char* extension : kMpegExtensionsWin95) winIni.Set("mci extensions", extension, "MpegVideo");
        if (!winIni.Write()) return false;
        TIniText systemIni(WindowsFolder() + "\\System.ini");
        systemIni.Set("mci", "ReelMagic", driver95);
        systemIni.Set("mci", "MpegVideo", driver95);
        if (!systemIni.Write()) return false;
    }

    const std::string player = kXingPlayerKey;
    std::vector<std::pair<std::string, std::string>> playerKeys = {{"XMPDriver", "\\xmdriver.dll"}};
    // Added outside the NT family only, matching InstallXingMpeg, which copies this library only
    // there.
    if (!nt) playerKeys.emplace_back("XMPDrv95", "\\xmdrv95.dll");
    playerKeys.emplace_back("XMPResource", "\\xmres.dll");
    playerKeys.emplace_back("XMPSound32", "\\xmsound.dll");
    playerKeys.emplace_back("XMPVideo", "\\xmvideo.dll");
    for (const auto& [key, file] : playerKeys)
        if (!SetString(THive::ClassesRoot, player + key, "", system + file)) return false;

    {
        TRegistry reg(THive::LocalMachine);
        if (!reg.OpenKey("SOFTWARE\\Microsoft\\Multimedia\\ActiveMovie", true)) return false;
        if (!reg.WriteBinary("CheckExtensions", std::string(4, '\0'))) return false;
    }
    // The other family already has its extensions and drivers in the ini files, so the rest is for
    // NT alone.
    if (!nt) return true;

    const std::string base = kNTCurrentVersion;
    {
        TRegistry reg(THive::LocalMachine);
        if (!reg.OpenKey(base + "MCI Extensions", true)) return false;
        for (const char* extension : kMpegExtensionsNT)
            if (!reg.WriteString(extension, "MpegVideo")) return false;
    }
    // The same file name serves here although NT has a driver of its own, because InstallXingMpeg
    // copies that one under this name.
    const std::string driverNT = ShortPath(system + "\\xmdriver.dll");
    if (!SetString(THive::LocalMachine, base + "drivers.desc", driverNT, "(MCI) XingMPEG Driver")) return false;
    TRegistry reg(THive::LocalMachine);
    if (!reg.OpenKey(base + "MCI32", true)) return false;
    // The second value is not tried when the first fails.
    return reg.WriteString("ReelMagic", driverNT) && reg.WriteString("MpegVideo", driverNT);
}

} // namespace

void InstallIndeo()
{
    try {
        if (!HasResources()) return;
        const std::string codec = SysDir + "Ir50_32.dll";
        CopyIfMissing(ResourceFolder() + "Ir50_32.dll", codec);
        // Registration is started even when the library was already in the system folder. It names
        // the copy there, not the one in the resource folder, and "/s" keeps the tool from showing
        // message boxes.
        StartRegistration(ResourceFolder() + "Regsvr32.exe", {QStringLiteral("/s"), ToQString(codec)});
    } catch (...) {
    }
}

void InstallMp3Codec(TWinFamily family)
{
    try {
        if (!HasResources()) return;
        // An existing codec file is kept, but the entries that name it are written again.
        CopyIfMissing(ResourceFolder() + "L3codecp.acm", SystemFolder() + "\\L3codecp.acm");
        WriteMp3Entries(family);
    } catch (...) {
    }
}

void InstallXingMpeg(TWinFamily family)
{
    try {
        if (!HasResources()) return;
        const std::string resource = ResourceFolder();
        const std::string system = SystemFolder() + "\\";
        const bool nt = family == TWinFamily::NT;
        // NT gets its own driver under the common name: "Xmdrivnt.dll" is stored as
        // "Xmdriver.dll". Unlike the other two installers, this one replaces files already there.
        CopyOver(resource + (nt ? "Xmdrivnt.dll" : "Xmdriver.dll"), system + "Xmdriver.dll");
        if (!nt) CopyOver(resource + "Xmdrv95.dll", system + "Xmdrv95.dll");
        for (const char* file : {"Xmres.dll", "Xmsound.dll", "Xmvideo.dll"}) CopyOver(resource + file, system + file);
        WriteXingEntries(family);
    } catch (...) {
    }
}

// Plain substring tests that respect letter case. With "indeo5,mpegaudio" both codecs are
// installed when clip is true, and just the audio codec when it is false.
void TCodecInstaller::InstallCodecs(const std::string& codecList, bool clip)
{
    if (clip && codecList.find("indeo5") != std::string::npos) InstallIndeo();
    if (codecList.find("mpegaudio") != std::string::npos) InstallMp3Codec();
}

// The leading "::" picks the free function; without it the method's own name would hide that
// function.
void TCodecInstaller::InstallXingMpeg() { ::InstallXingMpeg(); }

void BuildCodecInstaller(IMainWindow&, TComponents& components)
{
    // The component list owns the installer, and one it held before is destroyed.
    components.Codecs = std::make_unique<TCodecInstaller>();
}
