/*
 * Carries requests between running viewer windows and acts on them, and sorts files dropped on a
 * window. An incoming record passes a strict check before it is decoded, and its command then
 * opens a page, queues a print or answers whether a page is on view. Printing is put off through a
 * message the window posts to itself, so queued jobs and their messages go in step. A question to
 * another window is answered by a separate message, which sets two flags that the asking side
 * polls. Printed files are deleted afterwards, but only inside the temporary folder.
 */
#include "app/instance_messages.h"

#include "components/components.h"
#include "components/main_window.h"
#include "data/paths.h"
#include "data/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <sys/stat.h>

#include <climits>
#include <exception>

namespace {

// Reads little-endian: bytes 02 01 give 0x0102, that is 258. The caller must have checked that the
// offset lies within the data. Going through unsigned char stops a byte of 0x80 or more from being
// sign-extended over the higher bits.
std::uint32_t RawLe(std::string_view data, std::size_t offset, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
    return value;
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

std::string FileNameOfPath(const std::string& path)
{
    const std::size_t sep = path.find_last_of('\\');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// How long a window has to answer a query, in steps.
constexpr int kReplySteps = 10;
// Ten steps of 50 ms bound the sleeping to about half a second.
constexpr int kReplyStepMs = 50;

// Looks at the entry itself through lstat, as stat would follow the link and never report one. An
// entry that can't be examined counts as no link.
bool IsLink(const std::string& nativePath)
{
    struct stat st{};
    return ::lstat(nativePath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

bool CheckInstanceRecord(std::string_view data, RInstanceRecord& record)
{
    // The exact size comes first, because the reads below use fixed offsets and check no bounds
    // themselves.
    if (data.size() != kInstanceRecordSize) return false;
    const std::uint32_t count = RawLe(data, 2, 2);
    if (count > kRecordStringCount) return false;
    // Just the slots that the count declares in use are checked.
    for (std::size_t i = 0; i < count; ++i) {
        const auto kind = static_cast<std::int32_t>(RawLe(data, 4 + 4 * i, 4));
        if (kind < kPrintKindFile || kind > kPrintKindHeight) return false;
        // The last character of a used slot must be NUL, so its text is sure to end within the
        // slot.
        if (data[kRecordSlotOffsets[i] + kRecordMaxChars] != '\0') return false;
    }
    return DecodeInstanceRecord(data, record);
}

// Takes an optional sign and then digits only, with no blanks; value is written only on success.
bool ParseDecimal(const std::string& text, int& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // One more than INT_MAX may pass here so that "-2147483648" can be read; "2147483648"
        // without the sign is refused after the loop. Stopping early also keeps a long run of
        // digits from overflowing v.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<int>(v);
    return true;
}

// A string of a repeated kind replaces the earlier one. Text that is no number cancels the whole
// job, while a missing or out-of-range side only leaves it without a picture size.
std::optional<RPrintJob> PrintJobOf(const RInstanceRecord& record)
{
    RPrintJob job;
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < record.count && i < kRecordStringCount; ++i) {
        const std::string& s = record.strings[i];
        switch (record.kinds[i]) {
        case kPrintKindFile:
            job.file = s;
            break;
        case kPrintKindWidth:
            if (!ParseDecimal(s, width)) return std::nullopt;
            break;
        case kPrintKindHeight:
            if (!ParseDecimal(s, height)) return std::nullopt;
            break;
        default:
            break;
        }
    }
    const auto fits = [](int side) { return side > 0 && side <= kMaxPrintSide; };
    if (fits(width) && fits(height)) {
        job.picture = true;
        job.width = width;
        job.height = height;
    }
    return job;
}

// Works on the text alone, without asking the disk. "c:\tmp\..\a\.\b" becomes "c:\a\b"; doubled
// and trailing separators vanish and forward slashes turn into backslashes.
std::string CollapseDots(std::string_view winPath)
{
    std::string root;
    std::string_view rest = winPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        root = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    }
    const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string piece(rest.substr(start, end - start));
        if (piece == "..") {
            // A ".." above the start of an absolute path is dropped, but a relative path keeps it:
            // "a\..\..\b" becomes "..\b".
            if (!pieces.empty() && pieces.back() != "..") pieces.pop_back();
            else if (!absolute) pieces.push_back(piece);
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = end + 1;
    }
    std::string out = root + (absolute ? "\\" : "");
    for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? "\\" : "") + pieces[i];
    return out;
}

bool RemoveTempFile(const std::string& winFile, const std::string& tempDir)
{
    // Both paths are collapsed before they are compared; otherwise a ".." in the file could pass
    // the prefix test and still lead out of the folder.
    const std::string file = CollapseDots(winFile);
    const std::string folder = CollapseDots(tempDir);
    if (folder.empty() || file.size() <= folder.size() + 1) return false;
    // The separator must follow the prefix directly, so "c:\tmp2\a" does not count as lying in
    // "c:\tmp".
    if (!LocaleSameText(file.substr(0, folder.size()), folder) || file[folder.size()] != '\\') return false;
    const std::optional<std::string> nativeFolder = WinToNative(folder);
    if (!nativeFolder) return false;
    // Each piece below the folder is matched on its own, so a link among them is seen rather
    // than walked through.
    std::string native = QDir::cleanPath(QString::fromStdString(*nativeFolder)).toStdString();
    std::string winSoFar = folder;
    std::size_t start = folder.size() + 1;
    while (start < file.size()) {
        std::size_t end = file.find('\\', start);
        if (end == std::string::npos) end = file.size();
        winSoFar += "\\" + file.substr(start, end - start);
        const std::optional<std::string> next = WinToNative(winSoFar);
        if (!next) return false;
        const std::string cleaned = QDir::cleanPath(QString::fromStdString(*next)).toStdString();
        // The mapping must name the entry inside the folder reached so far.
        if (cleaned.rfind(native + "/", 0) != 0 || cleaned.find('/', native.size() + 1) != std::string::npos) return false;
        native = cleaned;
        const bool last = end == file.size();
        // A link in the middle could lead elsewhere and ends the walk. A link as the last piece is
        // allowed, since unlink removes the link and not its target.
        if (!last && IsLink(native)) return false;
        start = end + 1;
    }
    struct stat st{};
    if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(native.c_str()) == 0;
}

// Expects a name already in lower case and finds the extension anywhere in it, so ".htm" covers
// ".html" too. The order decides mixed names: "a.txt.rar" is a Page.
TDropKind DropKindOf(const std::string& lowerName)
{
    for (const char* ext : {".htm", ".txt", ".bmp", ".jpg", ".jpeg", ".gif", ".png"})
        if (Contains(lowerName, ext)) return TDropKind::Page;
    if (Contains(lowerName, ".rar")) return TDropKind::Archive;
    for (const char* ext : {".wav", ".mp3", ".mpa"})
        if (Contains(lowerName, ext)) return TDropKind::Sound;
    return TDropKind::Other;
}

bool SendCopyDataTo(const std::string& className, const std::string& title, const RInstanceRecord& record,
                    TWindowHandle sender)
{
    (void)className;
    TWindowHandle target = 0;
    if (!FindWindowByTitle(title, target)) return false;
    return ::SendCopyData(target, sender, EncodeInstanceRecord(record));
}

bool SendCopyData(TWindowHandle target, const RInstanceRecord& record, TWindowHandle sender)
{
    if (target == 0) return false;
    // The argument order picks the overload that takes encoded bytes, not this function again.
    return ::SendCopyData(target, sender, EncodeInstanceRecord(record));
}

void TWindowMessages::OnCopyData(TWindowHandle sender, const std::string& bytes)
{
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    RInstanceRecord record;
    // Without a frame or with a malformed record nothing happens, not even a reply, so a window
    // that asked gets its "no" by running out of steps.
    if (!frame || !CheckInstanceRecord(bytes, record)) return;
    switch (record.command) {
    case kRecordOpenPage:
        if (record.count >= 1) OpenPageRequest(sender, record.strings[0]);
        break;
    case kRecordPrintFile:
        if (std::optional<RPrintJob> job = PrintJobOf(record)) {
            m_printJobs.push_back(std::move(*job));
            // The preview runs after the sender's send has returned.
            PostUserMessage(WindowHandleOf(m_window.WindowWidget()), kWmDeferredPrint, 0, 0);
        }
        break;
    case kRecordIsPageOnView: {
        const bool yes = record.count >= 1 && record.kinds[0] == kPrintKindFile && TrimBlanks(m_shownPage) == record.strings[0];
        // A "no" is sent as well, which spares the asking window the full wait.
        SendUserMessage(sender, kWmQueryReply, yes ? 1 : 0, 0);
        break;
    }
    default:
        break;
    }
}

void TWindowMessages::OpenPageRequest(TWindowHandle sender, const std::string& page)
{
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    try {
        // A thesaurus window that has opened the page is done here, with neither tree update nor
        // notice.
        if (m_window.IsThesaurusWindow()) {
            frame->OpenPage(page);
            return;
        }
        if (m_window.ScreenOnView() == 0) {
            // With no screen on view the page is opened through a command; otherwise the frame
            // loads it, unless its file name, compared in lower case, is already the current
            // document's.
            m_window.ExecCommand("screen2=" + ExeDir + page, {}, true, kKindButton, 0);
        } else if (LocaleLower(page) != LocaleLower(FileNameOfPath(frame->CurrentDocument()))) {
            frame->OpenPage(ExeDir + page);
        }
    } catch (const std::exception&) {
        // A page that cannot be read leaves the viewer as it is; the notice still goes.
    }
    const TComponents& k = m_window.WindowComponents();
    ITreeView* tree = k.Tree1 ? k.Tree1.get() : k.Tree2.get();
    if (tree) tree->SyncToPage({});
    PostUserMessage(sender, kWmPresenceNotice, WindowHandleOf(m_window.WindowWidget()), 0);
}

void TWindowMessages::OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t)
{
    if (msg == kWmQueryReply) {
        m_replyArrived = true;
        // Only a wParam of exactly 1 means yes.
        m_replyYes = wParam == 1;
    } else if (msg == kWmDeferredPrint) {
        PrintNextJob();
    }
}

void TWindowMessages::PrintNextJob()
{
    if (m_printJobs.empty()) return;
    // The job leaves the queue before printing starts, so a nested call would take the next job
    // and not this one again.
    const RPrintJob job = std::move(m_printJobs.front());
    m_printJobs.pop_front();
    if (IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get()) {
        frame->SetPrintRequest(job.picture, job.width, job.height);
        try {
            frame->PrintPage(job.file);
        } catch (const std::exception&) {
        }
    }
    // Runs even when printing threw or there is no frame, so the temporary file does not stay
    // behind.
    RemovePrintedFile(job.file);
}

// The result is ignored: a printed file outside TempDir is refused and simply stays.
void TWindowMessages::RemovePrintedFile(const std::string& file) { RemoveTempFile(file, TempDir); }

void TWindowMessages::DropFiles(const std::vector<std::string>& files)
{
    if (files.empty()) return;
    // Only the first dropped file counts.
    const std::string name = LocaleLower(files.front());
    if (name.empty()) return;
    TComponents& k = m_window.WindowComponents();
    switch (DropKindOf(name)) {
    case TDropKind::Page:
        if (k.HtmlFrame) {
            try {
                k.HtmlFrame->OpenPage(name);
            } catch (const std::exception&) {
            }
        }
        break;
    case TDropKind::Archive:
        if (k.Archive) k.Archive->OpenArchive(name, k.HtmlFrame ? k.HtmlFrame->CurrentDocument() : std::string());
        break;
    case TDropKind::Sound:
        if (k.Media) k.Media->PlayClip(name, {}, kClipEndCloseSound);
        break;
    case TDropKind::Other:
        break;
    }
}

bool TWindowMessages::AskPageOnView(TWindowHandle target, const std::string& page)
{
    // The flags are cleared before the send, because the reply can arrive during it and a later
    // reset would wipe it out.
    m_replyArrived = false;
    m_replyYes = false;
    SendCopyData(target, PageRecord(kRecordIsPageOnView, page), WindowHandleOf(m_window.WindowWidget()));
    // The reply is sent back while the send waits; one that is posted instead comes in here.
    for (int step = 0; step < kReplySteps && !m_replyArrived; ++step) {
        // User input is held back, so a click can't start other work in the middle of the wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_replyArrived) QThread::msleep(kReplyStepMs);
    }
    return m_replyArrived && m_replyYes;
}
