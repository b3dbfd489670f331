#pragma once

// The messages between the system's processes as a main window takes them: the instance record
// checked before any of it is used, the print requests, the on-view query and files dropped on
// the window.

#include "platform/instance_bus.h"
#include "platform/instance_record.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IMainWindow;

// A print request waiting for its turn: each carries its own file and picture size.
struct RPrintJob {
    std::string file;
    bool picture = false; // fit the picture size given; false: no fit
    int width = 0;
    int height = 0;
};

// The largest picture side a print request may ask to fit; larger ones mean no fit.
inline constexpr int kMaxPrintSide = 32767;

// Decodes a record from another process and checks it: exactly 840 bytes, at most three
// strings, each counted string of a known kind (0 to 2) and ended inside its slot. False (the
// record untouched) for anything else.
bool CheckInstanceRecord(std::string_view data, RInstanceRecord& record);

// The print job of a print request: the file of kind 0, the sizes of kinds 1 and 2. Nothing when
// a size is not a decimal integer (the request is dropped); sizes of 0 or less, or above
// kMaxPrintSide, leave the job without a fit.
std::optional<RPrintJob> PrintJobOf(const RInstanceRecord& record);

// A decimal integer as a whole string: optional sign, digits, within int.
bool ParseDecimal(const std::string& text, int& value);

// A Windows path with its "." and ".." pieces taken out, as text (no link is followed).
std::string CollapseDots(std::string_view winPath);

// Removes a printed file when its path, dots taken out, lies in the temporary folder or below
// it and no folder between them is a link; a link is removed, never what it leads to. True when
// something was removed.
bool RemoveTempFile(const std::string& winFile, const std::string& tempDir);

// What a dropped file is, by the name lower-cased.
enum class TDropKind { Page, Archive, Sound, Other };
TDropKind DropKindOf(const std::string& lowerName);

// Sends the record, synchronously, to the window of that title (the class name is not used by
// the bus and may be empty); false when there is none.
bool SendCopyDataTo(const std::string& className, const std::string& title, const RInstanceRecord& record,
                    TWindowHandle sender);
// Sends the record to the window; nothing for handle 0.
bool SendCopyData(TWindowHandle target, const RInstanceRecord& record, TWindowHandle sender);

// What a main window does with the messages of the other processes and with files dropped on it.
// It knows the window by its interface alone: the page viewers it opens pages in and prints with,
// the screen on view and the dispatcher.
class TWindowMessages : public TBusReceiver {
public:
    explicit TWindowMessages(IMainWindow& window) : m_window(window) {}
    ~TWindowMessages() override = default;

    void OnCopyData(TWindowHandle sender, const std::string& bytes) override;
    void OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t lParam) override;
    // The first of the files opened, by its kind (Windows paths).
    void DropFiles(const std::vector<std::string>& files);

    // The page a picture or help window was started with: the one it says it shows.
    const std::string& ShownPage() const { return m_shownPage; }
    void SetShownPage(const std::string& page) { m_shownPage = page; }
    // Asks another window whether it shows the page, waiting for its reply a little; false when
    // none comes.
    bool AskPageOnView(TWindowHandle target, const std::string& page);
    // The print requests waiting for their turn.
    const std::deque<RPrintJob>& PrintJobs() const { return m_printJobs; }

protected:
    // The file a print request handed over, once printed; it is removed only when it lies in the
    // temporary folder. Tests replace it.
    virtual void RemovePrintedFile(const std::string& file);

private:
    void OpenPageRequest(TWindowHandle sender, const std::string& page);
    void PrintNextJob();

    IMainWindow& m_window;
    std::string m_shownPage;
    std::deque<RPrintJob> m_printJobs;
    // The last query's reply: it came, and it said yes.
    bool m_replyArrived = false;
    bool m_replyYes = false;
};
