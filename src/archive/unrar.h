#pragma once

// The archive component of the main window: lists a RAR archive as generated pages in the page
// viewer (a frame set, a heading bar, one page per folder, under TempDir in a folder "as_..."),
// extracts it, and keeps the viewer's archive mode while such a listing is on view.

#include "archive/rar_listing.h"
#include "components/components.h"
#include "data/text.h"

#include <map>
#include <string>

class IMainWindow;
struct TRarArchive;

class TUnRar : public IArchive {
public:
    explicit TUnRar(IMainWindow& window);
    // After a use in this run, the "as_" folders go.
    ~TUnRar() override;

    void OpenArchive(const std::string& archive, const std::string& page) override;
    // Without a sub-folder of its own when withoutSubFolder; into the path input box's folder
    // when intoChosenFolder, else into the folder of the listing on view.
    void ExtractArchive(bool intoChosenFolder, bool withoutSubFolder) override;
    void ArchivePageShown(const std::string& page) override;

    const std::string& ArcPath() const { return m_arcPath; }
    const std::string& ListDir() const { return m_listDir; }
    const TDynamicStringArray& ListingPages() const { return m_listingPages; }
    const TDynamicStringArray& ReturnPages() const { return m_returnPages; }

protected:
    // A message to the reader: the skinned dialog's message layout, or a plain message box where
    // there is no dialog.
    virtual void ShowMessage(const std::string& text);

private:
    void FirstUse();
    void List(const std::string& archive, const std::string& page);
    // Writes the pages under temporary names and renames them into place, the frame set last;
    // false when the folder cannot be written.
    bool WritePages(const std::string& archive, const std::string& frameSet, const TInfoFiles& infos);
    // The archive whose listing the current viewer shows, with its folder; the one opened last
    // when the document on view is no listing.
    std::pair<std::string, std::string> ArchiveOnView() const;
    int VolumeProc(const std::string& volume, int mode);
    // The archive opened in the mode, or null once the reader has been told why it cannot be.
    TRarArchive* OpenArchive(const std::string& archive, int mode);
    void ShowOpenMessage(int result, const std::string& archive);

    IMainWindow& m_window;
    bool m_used = false;
    std::string m_arcPath;
    std::string m_listDir;
    TDynamicStringArray m_listingPages;
    TDynamicStringArray m_returnPages;
    // The archive of each listing folder, by the folder in small ASCII letters.
    std::map<std::string, std::string> m_archiveOfFolder;
};

// The file name of a listing folder for an archive path: TempDir + "as_" + the flattened path + "\".
std::string ListDirOf(const std::string& archivePath);

// Removes every folder directly in TempDir whose name begins with "as_", with all it holds; a link
// is removed itself, never what it points to; what cannot be removed stays.
void CleanArchiveFolders();

// The component factory.
void BuildUnRar(IMainWindow& window, TComponents& components);
