/*
 * Turns a RAR archive into a set of HTML pages that the window's frame shows, and extracts the
 * archive whose page is on view. List reads each header through the RAR library, hands the
 * collected folders and files to the listing functions, writes the pages into a folder below
 * TempDir and opens the frame set. ExtractArchive finds its archive by matching the shown document
 * against the folders List recorded, so listing comes before extracting. Every handle opened here
 * is closed in the same pass, and messages from entries are held until the pass ends. The page
 * folders are cleared at the first archive opened and again on destruction.
 */
#include "archive/unrar.h"

#include "archive/rar_library.h"
#include "components/main_window.h"
#include "data/busy.h"
#include "data/file_routines.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "settings/small_controls.h"

#include <QMessageBox>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Accepts either separator, so it serves Windows paths and archive names alike; a path ending in a
// separator gives an empty name.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes what the open folder holds, never through a link, then the folder's entry in its parent.
void RemoveFolderAt(int parentFd, const char* name)
{
    // Working from the parent's descriptor with O_NOFOLLOW means a name that became a link since
    // the caller looked at it fails to open here instead of leading the removal elsewhere.
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Not a folder (any more): a link or a file goes by itself.
        unlinkat(parentFd, name, 0);
        return;
    }
    // A read-only folder would keep what it holds.
    fchmod(fd, 0700);
    // On success the stream owns fd and closedir closes it; only when fdopendir fails must fd be
    // closed by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string child = entry->d_name;
        // Without this the recursion would enter the folder itself and its parent.
        if (child == "." || child == "..") continue;
        struct stat st;
        if (fstatat(fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) RemoveFolderAt(fd, child.c_str());
        else unlinkat(fd, child.c_str(), 0);
    }
    // fd goes with the stream, so this comes after the last use of fd. The removal that follows
    // succeeds only on an empty folder: if a child could not be deleted, the folder stays, without
    // a message.
    closedir(dir);
    unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Writes a file under a temporary name beside it and renames it into place.
bool WriteWhole(const std::string& folderNative, const std::string& name, const std::string& text)
{
    // mkstemp fills in the X's in place, hence the writable string. The temporary file lies in the
    // target folder so that the rename stays within one file system and readers see either the old
    // file or the whole new one.
    std::string temp = folderNative + "/.writing-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    // write may take only part of the text: if 4096 of 10000 bytes go out, the next round starts
    // at 4096. An interrupted call is repeated; an empty text skips the loop and gives an empty
    // file.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable by its owner alone.
    if (ok) fchmod(fd, 0644);
    // A write error may surface only at close, so a failed close also prevents the rename.
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temp.c_str(), (folderNative + '/' + Cp1251ToUtf8(name)).c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace

// d:\docs\manual.rar gives TempDir + "as_d__docs_manual_rar\". TempDir is joined without a
// separator, so it must end in one. CleanArchiveFolders finds these folders by the "as_" prefix,
// so the two must change together.
std::string ListDirOf(const std::string& archivePath) { return TempDir + "as_" + FlattenArchivePath(archivePath) + "\\"; }

void CleanArchiveFolders()
{
    const std::optional<std::string> temp = WinToNative(TempDir);
    if (!temp) return;
    const int fd = open(temp->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    // Names are gathered before anything is removed, so the directory does not change while it is
    // being read.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (AsciiLower(name).starts_with("as_")) names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A link is removed itself, its target untouched; ordinary files with the prefix are left
        // alone.
        if (S_ISLNK(st.st_mode)) unlinkat(fd, name.c_str(), 0);
        else if (S_ISDIR(st.st_mode)) RemoveFolderAt(fd, name.c_str());
    }
    closedir(dir);
}

TUnRar::TUnRar(IMainWindow& window) : m_window(window) {}

TUnRar::~TUnRar()
{
    // An object that never opened an archive leaves TempDir as it found it.
    if (m_used) CleanArchiveFolders();
}

void TUnRar::FirstUse()
{
    // Clearing happens once, before the first listing: List reuses any frame set it finds, so one
    // left by an earlier run would otherwise be shown. Clearing again later would delete listings
    // still in use.
    if (m_used) return;
    m_used = true;
    CleanArchiveFolders();
}

void TUnRar::ShowMessage(const std::string& text)
{
    if (ISkinnedDialog* dialog = m_window.WindowComponents().Dialog.get()) {
        dialog->ShowDialog(0, text);
        return;
    }
    QMessageBox::information(m_window.WindowWidget(), ToQString(m_window.Title()), ToQString(text));
}

TRarHandle TUnRar::OpenArchive(const std::string& archive, int mode)
{
    RRarOpenArchiveData data;
    data.ArcName = archive;
    data.OpenMode = mode;
    TRarHandle handle = RAROpenArchive(data);
    // The caller must close the handle returned. On nullptr the reader has already been told, so
    // callers just return; success without a handle is reported as kRarEOpen.
    if (data.OpenResult == kRarSuccess && handle) return handle;
    if (handle) RARCloseArchive(handle);
    ShowOpenMessage(data.OpenResult == kRarSuccess ? kRarEOpen : data.OpenResult, archive);
    return nullptr;
}

void TUnRar::ShowOpenMessage(int result, const std::string& archive)
{
    switch (result) {
    case kRarNoMemory: ShowMessage("Not enough memory to initialize data structures"); break;
    case kRarBadData: ShowMessage(archive + ": archive header broken"); break;
    case kRarBadArchive: ShowMessage("Файл "_w + archive + " не является RAR архивом."_w); break;
    case kRarEOpen: ShowMessage("Cannot open " + archive); break;
    case kRarMissingPassword:
        ShowMessage("Архив "_w + archive + " зашифрован: его содержимое нельзя прочесть без пароля."_w);
        break;
    default: ShowMessage({});
    }
}

namespace {

// The message of a failed skip or extraction; empty for a code that has none.
std::string FileMessage(int result, const std::string& name)
{
    // kRarUnsafeEntry falls to the empty default on purpose of the flow: ExtractArchive counts
    // those entries and reports the total instead.
    switch (result) {
    case kRarBadData: return "У файла "_w + name + " ошика контрольной суммы."_w;
    case kRarBadArchive: return "Volume is not valid RAR archive";
    case kRarUnknownFormat: return "Unknown archive format";
    case kRarECreate: return "File " + name + " create error";
    case kRarEClose: return "File " + name + " close error";
    case kRarERead: return "Read error";
    case kRarEWrite: return "Write error";
    default: return {};
    }
}

std::string BrokenHeaderMessage(const std::string& name)
{
    return "У файла: "_w + name + " испорчен заголовок."_w;
}

// The messages of one pass through an archive, shown together when it ends, so that a run of
// failing entries asks the reader once.
struct TPassMessages {
    std::string text;
    void Add(const std::string& message)
    {
        // Skipping empty texts lets callers pass FileMessage's answer unchecked.
        if (message.empty()) return;
        if (!text.empty()) text += '\n';
        text += message;
    }
};

// Codes after which both passes stop reading. Bad data is not among them, so one entry with a
// wrong checksum does not keep the next from being tried.
bool EndsReading(int result) { return result == kRarBadArchive || result == kRarUnknownFormat || result == kRarEOpen; }

} // namespace

int TUnRar::VolumeProc(const std::string& volume, int mode)
{
    // A volume that was found needs no answer from the reader; for a missing one, 0 tells the
    // library to stop. This message appears at once, in the middle of the pass.
    if (mode != kRarVolAsk) return 1;
    ShowMessage("Том "_w + volume + " не найден."_w);
    return 0;
}

void TUnRar::OpenArchive(const std::string& archive, const std::string& page)
{
    if (archive.empty()) return;
    // Must precede List, which would otherwise find folders that FirstUse is about to delete.
    FirstUse();
    List(archive, page);
}

void TUnRar::List(const std::string& archive, const std::string& page)
{
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    // These two are what ArchiveOnView falls back on, and they are set even if the archive then
    // fails to open. The map key is lower-cased because the shown document is lower-cased before
    // the comparison.
    m_arcPath = archive;
    m_listDir = ListDirOf(archive);
    m_archiveOfFolder[AsciiLower(m_listDir)] = archive;
    const std::string frameSet = m_listDir + "as_" + FileNameOf(archive) + ".htm";
    // A listing left from before is shown like one made now, and ends like one when the reader
    // goes back to the page that opened it.
    if (!StrInArray(m_listingPages, frameSet)) m_listingPages.push_back(frameSet);
    // A page counts as a place to return to only if no archive was on view when it opened this
    // one; ArchivePageShown later ends the archive view on reaching it.
    if (!page.empty() && !(frame && frame->ArchiveShown()) && !StrInArray(m_returnPages, page))
        m_returnPages.push_back(page);
    // WritePages writes the frame set last, so its presence means the other pages were written.
    if (WinFileExists(frameSet)) {
        if (frame) frame->OpenPage(frameSet);
        return;
    }

    TRarHandle handle = OpenArchive(archive, kRarOmList);
    if (!handle) return;
    RARSetChangeVolProc(handle, [this](const std::string& volume, int mode) { return VolumeProc(volume, mode); });
    // The nameless top level must be the first record: AddMissingFolders expects it there, and
    // WritePages takes infos.front() as the page to open.
    TListDir folders{{std::string(), std::string(), 0, 0}};
    TListFiles files;
    TPassMessages messages;
    RRarHeaderData header;
    std::string lastName;
    int read;
    while ((read = RARReadHeader(handle, header)) == kRarSuccess) {
        const std::string name = header.FileName;
        lastName = name;
        // All three bits are needed: flags 0xE4 mask to 0xE0 and mean a folder, while 0x60 is a
        // file.
        if ((header.Flags & kRarDirectoryMask) == kRarDirectoryMask) {
            bool known = false;
            // Names differing only in ASCII case are one folder, and the first one read keeps its
            // name and time.
            for (const RListDir& f : folders) known = known || AsciiSameText(f.Name, name);
            if (!known && !name.empty()) folders.push_back({name, {}, 0, header.FileTime});
        } else {
            files.push_back({name, header.UnpSize, header.FileTime});
        }
        // Each header read is followed by a process call, here one that skips the entry's data and
        // so needs no destination.
        const int skipped = RARProcessFile(handle, kRarSkip, nullptr, nullptr);
        // Broken data while skipping is told by the next header, which is then broken too.
        if (skipped != kRarBadData) messages.Add(FileMessage(skipped, name));
        if (EndsReading(skipped) || (skipped >= kRarECreate && skipped <= kRarEWrite)) break;
    }
    // lastName is the last entry whose header could be read, so it is empty when the very first
    // header is broken.
    if (read == kRarBadData) messages.Add(BrokenHeaderMessage(lastName));
    RARCloseArchive(handle);

    // Folders that the archive does not list by themselves are still given pages of their own.
    AddMissingFolders(folders, files);
    // The entries read before an error still get their pages. The time becomes part of the folder
    // page names, while the frame set's name stays fixed so that it can be found again.
    const TInfoFiles infos = BuildInfoFiles(folders, files, DosTimeNow());
    const bool written = WritePages(archive, frameSet, infos);
    if (!written) messages.Add("Не удалось записать содержимое архива в папку "_w + m_listDir);
    if (!messages.text.empty()) ShowMessage(messages.text);
    if (written && frame) frame->OpenPage(frameSet);
}

bool TUnRar::WritePages(const std::string& archive, const std::string& frameSet, const TInfoFiles& infos)
{
    const std::optional<std::string> folder = WinToNative(m_listDir);
    if (!folder) return false;
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    // The outcome of creating is not looked at; what counts is that a folder stands there now,
    // whether new or already present.
    if (!std::filesystem::is_directory(*folder, error)) return false;
    if (!WriteWhole(*folder, "as_bar.htm", BarPageText())) return false;
    for (const RInfoFiles& info : infos)
        if (!WriteWhole(*folder, info.Page, FolderPageText(archive, info))) return false;
    // The frame set last: while it is missing, the listing is made again.
    return WriteWhole(*folder, FileNameOf(frameSet), FrameSetPageText(archive, infos.front().Page));
}

std::pair<std::string, std::string> TUnRar::ArchiveOnView() const
{
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    const std::string document = AsciiLower(frame ? frame->CurrentDocument() : std::string());
    for (const auto& [folder, archive] : m_archiveOfFolder)
        if (!document.empty() && document.starts_with(folder)) return {archive, ListDirOf(archive)};
    return {m_arcPath, m_listDir};
}

void TUnRar::ExtractArchive(bool intoChosenFolder, bool withoutSubFolder)
{
    // Busy is set during extraction, so a second request arriving meanwhile is dropped.
    if (Busy) return;
    const auto [archive, listDir] = ArchiveOnView();
    if (archive.empty()) return;
    std::string dest;
    if (intoChosenFolder) {
        TPathInputBox* box = m_window.PathInputBox();
        if (!box) return;
        box->GetInstallPath(dest);
        // A screen without a field names no folder.
        if (dest.empty()) return;
    } else {
        // With withoutSubFolder set, the entries land in the same folder as the listing's pages.
        dest = listDir;
    }

    // Opened before any folder is made, so an archive that cannot be opened leaves no empty folder
    // behind.
    TRarHandle handle = OpenArchive(archive, kRarOmExtract);
    if (!handle) return;

    // The destination, and below it a sub-folder that did not exist before: x.rar, x1.rar, x2.rar ...
    std::string target = dest;
    const std::optional<std::string> destNative = WinToNative(dest);
    std::error_code error;
    if (destNative) std::filesystem::create_directories(*destNative, error);
    bool ready = destNative && std::filesystem::is_directory(*destNative, error);
    if (ready && !withoutSubFolder) {
        const std::string name = FileNameOf(archive);
        // The number goes before the last dot: x.tar.rar gives x.tar1.rar, and a name without a
        // dot simply gets it at the end.
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
        ready = false;
        for (int n = 0; n < 10000 && !ready; ++n) {
            const std::string sub = n == 0 ? name : stem + std::to_string(n) + ext;
            const std::string native = *destNative + '/' + Cp1251ToUtf8(sub);
            // mkdir tests and creates in one step, so an existing folder is never taken for a new
            // one. Only EEXIST moves on to the next number; any other error would recur for each
            // name and ends the search.
            if (mkdir(native.c_str(), 0755) == 0) {
                ready = true;
                // dest is joined without a separator here, so it must already end in one, as
                // ListDirOf's result does.
                target = dest + sub + "\\";
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (!ready) {
        RARCloseArchive(handle);
        ShowMessage(FileMessage(kRarECreate, dest));
        return;
    }

    // No return stands between this and SetBusy(false); an early exit added to the loop would have
    // to clear the flag and close the handle.
    SetBusy(true);
    RARSetChangeVolProc(handle, [this](const std::string& volume, int mode) { return VolumeProc(volume, mode); });
    TPassMessages messages;
    std::string failure;
    int unsafe = 0;
    RRarHeaderData header;
    std::string lastName;
    int read;
    int result = kRarSuccess;
    while ((read = RARReadHeader(handle, header)) == kRarSuccess) {
        lastName = header.FileName;
        result = RARProcessFile(handle, kRarExtract, target.c_str(), nullptr);
        // Only the first failure is kept, so a hundred bad entries give one line; entries left out
        // as unsafe are counted apart and do not take its place.
        if (result == kRarUnsafeEntry) ++unsafe;
        else if (failure.empty()) failure = FileMessage(result, lastName);
        if (EndsReading(result)) break;
    }
    RARCloseArchive(handle);
    SetBusy(false);

    messages.Add(failure);
    // Data that broke off breaks the next header too: the entry's own message tells it.
    if (read == kRarBadData && result != kRarBadData) messages.Add(BrokenHeaderMessage(lastName));
    if (unsafe > 0)
        messages.Add("Не распакованы файлы, путь которых ведёт за пределы папки распаковки: "_w + std::to_string(unsafe) +
                     ".");
    if (!messages.text.empty()) ShowMessage(messages.text);
}

void TUnRar::ArchivePageShown(const std::string& page)
{
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    if (!frame) return;
    // The state changes only on recorded pages: a listing's frame set turns the archive view on, a
    // return page turns it off, and other pages, such as a folder's, leave it as it is.
    if (frame->ArchiveShown()) {
        if (StrInArray(m_returnPages, page)) frame->SetArchiveShown(false);
    } else if (StrInArray(m_listingPages, page)) {
        frame->SetArchiveShown(true);
    }
}

void BuildUnRar(IMainWindow& window, TComponents& components) { components.Archive = std::make_unique<TUnRar>(window); }
