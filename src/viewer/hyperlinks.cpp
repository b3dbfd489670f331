/*
 * Sorts a clicked link by its target, its prefix and then its extension, and carries out what that
 * kind asks for: another viewer process, the desktop's handler, printing, copying, a game command,
 * an archive or a sound. LinkClicked tries the kinds in a fixed order and the first match returns.
 * Setting handled keeps the viewer from following the link, while pages left to the viewer keep it
 * as it came in. The ZIP dialog, the folder it starts in and the process starter are
 * function-local statics, so they last for the whole run and are shared by all frames.
 */
#include "viewer/hyperlinks.h"

#include "components/main_window.h"
#include "data/file_routines.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_names.h"
#include "platform/html/html_viewer.h"
#include "platform/shell.h"
#include "settings/small_controls.h"
#include "viewer/html_frame.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

std::string& ZipFolder()
{
    static std::string folder;
    return folder;
}

TZipSaveDialog& ZipDialog()
{
    static TZipSaveDialog dialog;
    return dialog;
}

TViewerStarter& Starter()
{
    static TViewerStarter starter;
    return starter;
}

// Keeps the trailing backslash, so a file name can be appended directly: c:\a\b.zip gives c:\a\. A
// path without a backslash gives an empty folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of('\\');
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string DesktopZipDialog(QWidget* parent, const std::string& initialFolder, const std::string& fileName)
{
    QString start = ToQString(fileName);
    // Without a remembered folder, or with one that has no native form, the dialog gets the bare
    // file name.
    if (const auto folder = initialFolder.empty() ? std::nullopt : WinToNative(initialFolder))
        start = QDir(QString::fromStdString(*folder)).filePath(start);
    const QString filter = ToQString("Zip файлы (*.zip);;Все файлы (*.*)"_w);
    const QString chosen = QFileDialog::getSaveFileName(parent, QString(), start, filter);
    return chosen.isEmpty() ? std::string() : NativeToWin(chosen.toStdString());
}

// The program as it was started, not the file a link to it leads to: the manual it runs is found
// beside the name it was started by.
QString OwnProgram()
{
    const QStringList arguments = QCoreApplication::arguments();
    const QString started = arguments.isEmpty() ? QString() : arguments.first();
    // A name without a slash was found through the search path, so joining it to the working
    // directory would name the wrong file.
    if (!started.contains(QLatin1Char('/'))) return QCoreApplication::applicationFilePath();
    // An absolute name passes through unchanged; a relative one relies on the working directory
    // still being the one the program was started in.
    return QDir::current().absoluteFilePath(started);
}

bool StartViewer(const std::vector<std::string>& arguments)
{
    if (Starter()) return Starter()(arguments);
    QStringList list;
    for (const std::string& argument : arguments) list << ToQString(argument);
    return QProcess::startDetached(OwnProgram(), list);
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

} // namespace

// Hands back the previous dialog, so a caller can restore it afterwards. SetViewerStarter works
// the same way.
TZipSaveDialog SetZipSaveDialog(TZipSaveDialog dialog) { return std::exchange(ZipDialog(), std::move(dialog)); }
const std::string& LastZipFolder() { return ZipFolder(); }
TViewerStarter SetViewerStarter(TViewerStarter starter) { return std::exchange(Starter(), std::move(starter)); }

void THtmlFrame::LinkClicked(const std::string& target, const std::string& link, bool& handled)
{
    THTMLViewer* viewer = CurrentViewer();
    // With frames on the page, the inner viewer resolves relative names and holds the visited
    // links, not the outer one.
    THTMLViewer* view = viewer ? viewer->ActiveViewer() : nullptr;
    if (!view) return;
    const std::size_t hash = link.find('#');
    // The document the link leads to, and the same with its anchor.
    const std::string path = LocaleLower(view->HTMLExpandFilename(link));
    const std::string full = path + (hash == std::string::npos ? std::string() : LocaleLower(link.substr(hash)));
    // The anchor stays on the extension: Page.HTM#Top gives .htm#Top. Later tests therefore look
    // for a part or a beginning, and a test for equality would miss links with anchors.
    const std::string ext = ExtensionOf(path) + (hash == std::string::npos ? std::string() : link.substr(hash));
    const std::string lower = LocaleLower(link);
    TComponents& components = m_window.WindowComponents();
    const auto markVisited = [&](const std::string& visited) {
        view->AddVisitedLink(visited);
        view->CheckVisitedLinks();
    };

    // Tested before the prefixes and extensions, so the target decides alone. The window search
    // and the new process both get the anchor; the existence check needs the path without it.
    if (AsciiLower(target) == "_blank") {
        handled = true;
        markVisited(path);
        if (!PackFileExists(path)) return;
        if (components.PictureWindows && components.PictureWindows->BringPageToFront(full)) return;
        // One argument, whatever the page's name holds: no shell reads it.
        StartViewer({full});
        return;
    }
    // Secure addresses too: taken for a file, such a link would open nothing.
    if (Contains(lower, "http:") || Contains(lower, "https:") || Contains(lower, "mailto:")) {
        handled = true;
        markVisited(path);
        ShellOpen(link);
        return;
    }
    if (const std::size_t at = lower.find("printhtml:"); at != std::string::npos) {
        handled = true;
        std::string rest = link;
        // Ten is the length of the prefix: printhtml:a.htm becomes a.htm, which is then expanded
        // afresh because path still contains the prefix.
        rest.erase(at, 10);
        const std::string page = view->HTMLExpandFilename(rest);
        markVisited(page);
        PrintPage(page);
        return;
    }
    // A copylist: link does not match here, since its colon does not follow the word copy
    // directly. The five characters cut below are this prefix.
    if (Contains(lower, "copy:")) {
        handled = true;
        markVisited(path);
        const std::string source = LocaleLower(view->HTMLExpandFilename(link.substr(5)));
        TPathInputBox* pathInput = m_window.PathInputBox();
        if (!pathInput) return;
        std::string folder;
        pathInput->GetInstallPath(folder);
        // No field on this screen names no folder: the file would land wherever the process stands.
        if (folder.empty()) return;
        CopyWinFile(source, folder + FileNameOf(source));
        return;
    }
    if (Contains(lower, "copylist:")) {
        handled = true;
        markVisited(path);
        CopyListItem(link.substr(std::min<std::size_t>(9, link.size())));
        return;
    }
    if (Contains(lower, "rungame:") || Contains(lower, "delgame:")) {
        handled = true;
        markVisited(path);
        std::string command = link;
        // Position 7 is the colon after either word, so rungame:12 is run as the command
        // rungame12.
        command.erase(7, 1);
        m_window.ExecCommand(command, {}, true, kKindButton, 0);
        return;
    }

    const bool anchorOnly = link.starts_with('#');
    // Runs before the link is sorted by extension, so pages and other files alike are extracted
    // first when the pack has no such file. A bare anchor stays within the page and needs no
    // extraction.
    if (ArchiveShown() && !PackFileExists(path) && !anchorOnly && components.Archive)
        components.Archive->ExtractArchive(false, true);

    static const char* const kPageExts[] = {".htm", ".txt", ".inf", ".diz", ".bmp", ".gif", ".jpg", ".jpeg"};
    const bool pageLink =
        anchorOnly || std::any_of(std::begin(kPageExts), std::end(kPageExts), [&](const char* e) { return Contains(ext, e); });
    if (pageLink) {
        if (ArchiveShown()) {
            // Inside an archive the page is opened through OpenPage. Names containing as_ and bare
            // anchors leave handled untouched, so the viewer follows them itself.
            if (!Contains(LocaleLower(FileNameOf(path)), "as_") && !anchorOnly) {
                OpenPage(path);
                handled = true;
            }
            return;
        }
        // Text files and pictures are left to the viewer without moving the tree's selection.
        if (!ext.starts_with(".htm")) return;
        // The tree only moves its selection: the viewer follows the link itself, in its frame if
        // it has frames.
        if (ITreeView* tree = AnyTree()) tree->SyncToPage(path);
        return;
    }

    handled = true;
    markVisited(path);
    std::string file = path;
    // A link to another drive is looked up on the drive the manual runs from.
    if (file.size() >= 2 && file[1] == ':' && file.substr(0, 2) + "\\" != CdRoot && !ArchiveShown()) {
        const std::size_t rest = file.size() > 2 && file[2] == '\\' ? 3 : 2;
        file = CdRoot + file.substr(rest);
    }
    if (Contains(ext, ".zip")) {
        const TZipSaveDialog& dialog = ZipDialog();
        const std::string chosen = dialog ? dialog(m_window.WindowWidget(), ZipFolder(), FileNameOf(file))
                                          : DesktopZipDialog(m_window.WindowWidget(), ZipFolder(), FileNameOf(file));
        if (chosen.empty()) return;
        // Remembered only after a choice, so cancelling keeps the earlier folder for the next
        // dialog.
        ZipFolder() = FolderOf(chosen);
        CopyWinFile(file, chosen);
    } else if (Contains(ext, ".rar")) {
        if (components.Archive) components.Archive->OpenArchive(file, CurrentDocument());
    } else if (Contains(ext, ".wav")) {
        if (components.Media) components.Media->PlayClip(file, {}, kClipEndCloseSound);
    } else {
        // A program starts in its own folder; anything else goes to the desktop's handler.
        ShellOpen(file, {}, FolderOf(file));
    }
}

void THtmlFrame::CopyListItem(const std::string& name)
{
    THTMLViewer* viewer = CurrentViewer();
    THTMLViewer* view = viewer ? viewer->ActiveViewer() : nullptr;
    if (!view) return;
    // Names are compared without regard to case. The search goes on after a match, so among
    // controls sharing a name the last one's text stays on the clipboard.
    const std::string wanted = LocaleLower(name);
    for (const RFormControl& control : view->FormControls()) {
        if (LocaleLower(control.Name) != wanted) continue;
        QGuiApplication::clipboard()->setText(ToQString(control.Text));
        if (TStatusLine* status = m_window.StatusLineControl()) status->ShowStatus("Серийный номер скопирован"_w);
    }
}
