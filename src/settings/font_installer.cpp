#include "settings/font_installer.h"

#include "data/busy.h"
#include "data/file_routines.h"
#include "data/paths.h"
#include "platform/fonts.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kFontFolder = "Fonts\\";

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

// The desktop looks for a user's fonts in a folder of small letters; one that exists under
// another spelling is taken as it is.
void MakeFontFolder()
{
    if (WinDirectoryExists(WinDir + kFontFolder)) return;
    if (const auto native = WinToNative(WinDir)) QDir().mkpath(QString::fromStdString(*native + "/fonts"));
}

class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }
    // Closing reports the write-back of a file system that writes late.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace

TFontCopy CopyFontFile(const std::string& from, const std::string& to)
{
    const auto source = WinToNative(from);
    const auto target = WinToNative(to);
    if (!source || !target) return TFontCopy::Failed;
    std::error_code ec;
    // Writing over the source itself would truncate the very font being installed.
    if (std::filesystem::equivalent(*source, *target, ec)) return TFontCopy::Copied;

    TFd in(::open(source->c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return TFontCopy::Failed;
    TFd out(::open(target->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.Get() < 0) return NoSpace(errno) ? TFontCopy::DiskFull : TFontCopy::Failed;
    // A font cut short is no font: what was written goes again.
    const auto failed = [&target](int error) {
        ::unlink(target->c_str());
        return NoSpace(error) ? TFontCopy::DiskFull : TFontCopy::Failed;
    };
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.Get(), buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return failed(errno);
            }
            done += put;
        }
    }
    if (!out.Close()) return failed(errno);
    return TFontCopy::Copied;
}

void TNavFont::SetFontFolder(const std::string& page) { m_folder = FolderOf(page); }

void TNavFont::InstallFonts()
{
    SetBusy(true);
    TDynamicStringArray masks = {"*.ttf"};
    TDynamicStringArray fonts;
    if (!m_folder.empty()) FindFiles(m_folder, masks, false, fonts, false);
    if (!fonts.empty()) MakeFontFolder();
    for (const std::string& font : fonts) {
        const std::string target = WinDir + kFontFolder + NameOf(font);
        if (CopyFontFile(font, target) == TFontCopy::DiskFull) break;
        // Each registration holds the font's data again; one per file lasts the run.
        const auto native = WinToNative(target);
        if (native && !m_registered.contains(*native) && AddFontFile(target)) m_registered.insert(*native);
    }
    // The windows lay their texts out again with the fonts they may now have.
    if (qApp) {
        for (QWidget* window : QApplication::topLevelWidgets())
            QCoreApplication::postEvent(window, new QEvent(QEvent::ApplicationFontChange));
        QCoreApplication::processEvents();
    }
    SetBusy(false);
}

void BuildFontInstaller(IMainWindow&, TComponents& components)
{
    components.FontInstaller = std::make_unique<TNavFont>();
}
