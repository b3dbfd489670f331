#pragma once

// The components the main window drives: page viewers, content trees, popups, favourites, search,
// the dialog, the thesaurus, media, the slide show, options, fonts, the about box and archives.
// Each is built by its own part of the system and plugged in through a factory; a component that
// does not exist (nullptr) makes its commands do nothing.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IMainWindow;
class QImage;
class QWidget;
struct RFindResult;

class IHtmlFrame {
public:
    virtual ~IHtmlFrame() = default;
    virtual void ScreenChanged() = 0;
    virtual void ShowPage(int area, const std::string& page) = 0;
    virtual void AddSection(const std::string& page) = 0;
    // Going through the history presses, from code, the current screen's switches of the section.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual QWidget* ActiveViewer() = 0;
    virtual bool ArchiveShown() const = 0;
    // The current viewer's archive flag: it shows the listing of an archive.
    virtual void SetArchiveShown(bool shown) = 0;
    virtual void CopyPage() = 0;
    virtual void PrintPage() = 0;
    virtual void GoTop() = 0;
    virtual void NextChapter() = 0;
    virtual void PrevChapter() = 0;
    virtual void SelectAll() = 0;
    // Shows the page in the current viewer: from its history when it is there, else loaded.
    virtual void OpenPage(const std::string& page) = 0;
    // The full path of the current viewer's document; empty when none is on view.
    virtual std::string CurrentDocument() const = 0;
    // A link made a full path against the current viewer's document.
    virtual std::string ExpandLink(const std::string& link) const = 0;
    // Reads the current viewer's document again, where it is.
    virtual void ReloadPage() = 0;
    // The font dialog of the pages; the choice goes to every viewer.
    virtual void ChooseFont() = 0;
    // A file handed over to print: the print preview of that page, with the picture size the
    // request asked to fit (picture false: no fit).
    virtual void SetPrintRequest(bool picture, int width, int height) = 0;
    virtual void PrintPage(const std::string& page) = 0;
    // The current viewer goes back to its area's rectangle (after the standard window form, once
    // the window is shown again: a hidden viewer stays where it is).
    virtual void FitArea() = 0;
    // The drawn size of the last picture the current viewer showed; invalid while it showed none.
    virtual QSize LastPictureSize() const = 0;
};

// One content tree.
class ITreeView {
public:
    virtual ~ITreeView() = default;
    virtual void ScreenChanged() = 0;
    virtual void SetTreeOff(bool off) = 0;
    // Selects the entry of a page ("fromhistory": of the page on view) and only moves the
    // selection; with no page at all it also opens the page on view's entry. It, the chapter
    // hints and chapter stepping act on the tree to use, whichever tree they are called on.
    virtual void SyncToPage(const std::string& page) = 0;
    virtual void SetPendingPage(const std::string& page) = 0;
    virtual bool TreeOff() const = 0;
    virtual void SetUnchosen(bool unchosen) = 0;
    virtual void SetShown(bool shown) = 0;
    virtual bool Shown() const = 0;
    virtual int Width() const = 0;
    // The hints of the chapter buttons name the neighbouring entries.
    virtual void UpdateChapterHints() = 0;
    // Opens the next (or previous) entry with another page.
    virtual void StepChapter(bool forward) = 0;
    // Selects and opens the next entry whose caption holds the text; false when none does.
    virtual bool FindText(const std::string& text) = 0;
};

class IPopupController {
public:
    virtual ~IPopupController() = default;
    virtual void ScreenChanged() = 0;
    virtual void ShowPopup(int number, QPoint screenPoint) = 0;
    virtual void HidePopups() = 0;
    // The items of the screen on view's popup of that number; nothing when it has none.
    virtual void SetItemCount(int number, int count) = 0;
    virtual void AddItem(int number, const std::string& caption, const std::string& command) = 0;
    virtual void SetItem(int number, int index, const std::string& caption, const std::string& command) = 0;
    virtual void SetItemShown(int number, int index, bool shown) = 0;
};

// The favourite places of the manual, made with the favourites popup of the screen on view.
class IFavorites {
public:
    virtual ~IFavorites() = default;
    virtual void AddFavorite() = 0;
    virtual void DeleteFavorite(int index) = 0;
};

// The standard window form and the help topics.
class IStandardWindow {
public:
    virtual ~IStandardWindow() = default;
    virtual void StandardWindow() = 0;
    virtual void ShowHelpTopic(const std::string& topic) = 0;
};

class ITextSearch {
public:
    virtual ~ITextSearch() = default;
    virtual void ScreenChanged() = 0;
    virtual void SearchText(int area) = 0;
    virtual void SetWholeCollection(bool whole) = 0;
    virtual void SetIdle(bool idle) = 0;
    virtual bool IsIdle() const = 0;
    // A key typed in a page viewer that the visible search fields take as their own (Enter).
    virtual void FindFieldKeyPress(char key) = 0;
    // How the next request searches, as the dialog's switches choose: all pages with a result
    // list, or the content tree.
    virtual void SetListMode(bool on) = 0;
    virtual void SetContentsMode(bool on) = 0;
    virtual bool ListMode() const = 0;
    virtual bool ContentsMode() const = 0;
    // The pages the last search of all pages found.
    virtual const RFindResult* Results() const = 0;
    // The search fields, in area order; the dialog shows them on itself.
    virtual std::vector<QWidget*> FindFields() = 0;
    // Hides (or shows again) the fields of the screen on view.
    virtual void HideFindFields(bool hide) = 0;
};

class IThesaurus {
public:
    virtual ~IThesaurus() = default;
    virtual void OpenThesaurus(const std::string& page) = 0;
};

class ISkinnedDialog {
public:
    virtual ~ISkinnedDialog() = default;
    virtual void ShowDialog(int layout, const std::string& text) = 0;
    virtual void CloseDialog() = 0;
    virtual bool Visible() const = 0;
    // The handler of the dialog's buttons and switches; true when the command closed the dialog.
    virtual bool DialogCommand(const std::string& command, const std::string& sound) = 0;
    // Lists the titles of the pages found, or hides the list when there are none.
    virtual void ShowResults(const RFindResult& results) = 0;
    // Empties the list, keeping its place: a search has begun and its pages are not known yet.
    virtual void ClearResults() = 0;
    // The tooltip of the search button.
    virtual void SetFindHint(const std::string& hint) = 0;
    // The dialog's window, on which the search fields stand; nullptr while there is none.
    virtual QWidget* DialogWidget() = 0;
    // The layout's picture with its text and resting pictures drawn in: what the progress bar
    // and the labels drawn on the dialog lie on. nullptr while the dialog is closed.
    virtual QImage* ComposedPicture() = 0;
};

// The progress bar of the search dialog, paced by the page scan one pixel column at a time.
class IScaleBar {
public:
    virtual ~IScaleBar() = default;
    // Sets the bar up for the screen on view (and when the search layout is shown).
    virtual void ScaleBarScreen() = 0;
    virtual void ResetScaleBar() = 0;
    // Fills one more column.
    virtual void StepScaleBar() = 0;
    virtual int LeftX() const = 0;
    virtual int RightX() const = 0;
    virtual int Position() const = 0;
};

// The media window's player, the clip areas and the background music.
// What happens when a clip ends: nothing (the clip stays on its last frame); a sound is closed
// (and the music a clip stopped comes back); a clip is closed.
enum TClipEnd { kClipEndNothing = 0, kClipEndCloseSound = 3, kClipEndClose = 4 };

class IMediaWindow {
public:
    virtual ~IMediaWindow() = default;
    virtual void ShowForScreen() = 0;
    // A clip or sound, which ends as asked; no file plays the last one again from where it stood.
    virtual void PlayClip(const std::string& file, const std::string& page, TClipEnd end) = 0;
    virtual void Stop() = 0;
    virtual void SetNotify(bool notify) = 0;
    virtual void TogglePause() = 0;
    virtual void StepForward() = 0;
    virtual void StepBack() = 0;
    virtual void ToggleBGMusic() = 0;
    virtual void StartBGMusic() = 0;
    // Stops the music with its fade-out, waiting for the fade to end.
    virtual void StopBGMusic() = 0;
};

// The 3D car clip, made by the first "3d" command.
class ICarClip {
public:
    virtual ~ICarClip() = default;
    // Takes the window's picture under the rectangle as the 2D view and opens the clip file.
    virtual void Setup(const QRect& rect, const std::string& file) = 0;
    virtual void SetShown(bool shown) = 0;
    virtual bool Shown() const = 0;
    virtual bool Playing() const = 0;
    virtual void PauseWithSnapshot() = 0;
    virtual bool PausedOrStopped() const = 0;
    // Draws the frozen frame into the screen's background.
    virtual void PaintSnapshot(QImage& background) = 0;
    virtual void ResumeUnlessUserPaused() = 0;
    virtual void Stop() = 0;
    // Whether a window point lies in the clip's rectangle.
    virtual bool Contains(QPoint point) const = 0;
    // A press on the shown clip plays or pauses it; false (and nothing done) when the view is off
    // or the point lies outside the clip.
    virtual bool HandleClick(QPoint point) = 0;
    // Closes the player and detaches it from the window; the object stays until it is freed.
    virtual void ReleasePlayer() = 0;
};

class ISlideShow {
public:
    virtual ~ISlideShow() = default;
    virtual void ShowForScreen() = 0;
    virtual void NextPicture() = 0;
    virtual void PrevPicture() = 0;
    // The settings changed: the slides run or stop, and the time each one stays.
    virtual void EnableSlideTimer(bool enabled) = 0;
    virtual void SetSlideInterval(int milliseconds) = 0;
};

class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    virtual void ShowOptions() = 0;
    // Button click sounds on; background music on.
    virtual bool Wav() const = 0;
    virtual bool BGSound() const = 0;
    // The start clip plays; windows open and close animated.
    virtual bool Clip() const = 0;
    virtual bool Animation() const = 0;
    // Pop-up hints are shown.
    virtual bool Hint() const = 0;
    // The start-up's adjustments: which check boxes make sense for this manual, and music off for
    // the run when the manual has no playlist.
    virtual void EnableStartClip(bool enabled) = 0;
    virtual void EnableButtonSounds(bool enabled) = 0;
    virtual void SwitchBGSoundOffForRun() = 0;
    // Once the main window is open, no window opens animated for the rest of the run.
    virtual void SwitchAnimationOffForRun() = 0;
    // The music switched on or off by the media window: the setting and its (hidden) check box.
    virtual void SetBGSound(bool on) = 0;
};

class IFontInstaller {
public:
    virtual ~IFontInstaller() = default;
    virtual void InstallFonts() = 0;
    // The page opened last: its folder holds the fonts to install.
    virtual void SetFontFolder(const std::string& page) = 0;
};

class IAboutBox {
public:
    virtual ~IAboutBox() = default;
    virtual void ShowAbout() = 0;
    virtual void CloseAbout() = 0;
};

class IArchive {
public:
    virtual ~IArchive() = default;
    virtual void ExtractArchive(bool intoChosenFolder, bool withoutSubFolder) = 0;
    // Lists the archive as a page in the current viewer; page is the document that links to it.
    virtual void OpenArchive(const std::string& archive, const std::string& page) = 0;
    // The page viewer opened a document: the archive mode of its listings follows.
    virtual void ArchivePageShown(const std::string& page) = 0;
};

// The picture and help windows: processes of their own, found by their title.
class IPictureWindows {
public:
    virtual ~IPictureWindows() = default;
    // Restores and brings to the front the picture window that shows the page; false when none
    // answers that it does.
    virtual bool BringPageToFront(const std::string& page) = 0;
};

// The codecs the manual's clips and music need, installed at start-up from the manual's own copies.
class ICodecInstaller {
public:
    virtual ~ICodecInstaller() = default;
    // codecList is the description's codec list; the video codec matters only with the start clip
    // on.
    virtual void InstallCodecs(const std::string& codecList, bool clip) = 0;
    // The MPEG media driver, when a clip or a song could not be opened; the caller then tries once
    // more.
    virtual void InstallXingMpeg() = 0;
};

// The start clip's window; it reports its end (played out, failed or interrupted) once.
class IStartClip {
public:
    virtual ~IStartClip() = default;
};

// The components of one main window, each present only when its part of the system made it.
struct TComponents {
    TComponents() = default;
    TComponents(TComponents&&) = default;
    // Member by member, so the popups go before the favourites here too.
    TComponents& operator=(TComponents&&) = default;
    // The popups go first: the favourites belong to their popup, which stores them as it goes.
    ~TComponents();

    std::unique_ptr<IHtmlFrame> HtmlFrame;
    std::unique_ptr<ITreeView> Tree1; // built from "tree1.cfs"
    std::unique_ptr<ITreeView> Tree2; // built from "tree2.cfs", when the bundle has it
    std::unique_ptr<IPopupController> Popups;
    std::unique_ptr<IFavorites> Favorites;
    std::unique_ptr<IStandardWindow> Standard;
    std::unique_ptr<ITextSearch> TextSearch;
    std::unique_ptr<IThesaurus> Thesaurus;
    std::unique_ptr<ISkinnedDialog> Dialog;
    std::unique_ptr<IMediaWindow> Media;
    std::unique_ptr<ICarClip> CarClip;
    std::unique_ptr<ISlideShow> Slides;
    std::unique_ptr<IOptionsDialog> Options;
    std::unique_ptr<IFontInstaller> FontInstaller;
    std::unique_ptr<IScaleBar> ScaleBar;
    std::unique_ptr<IAboutBox> About;
    std::unique_ptr<IArchive> Archive;
    std::unique_ptr<IPictureWindows> PictureWindows;
    std::unique_ptr<ICodecInstaller> Codecs;
    std::unique_ptr<IStartClip> StartClip;

    // Components made when they are first needed rather than at start-up; each part of the system
    // that has one sets its maker, and a maker that is not set leaves the component out.
    // The start clip calls finished when it has ended.
    std::function<std::unique_ptr<IStartClip>(IMainWindow& window, std::function<void()> finished)> MakeStartClip;
    // Made by the first "3d" command, with the main window as owner and parent.
    std::function<std::unique_ptr<ICarClip>(IMainWindow& window)> MakeCarClip;
    // Made by the first "about" command when the bundle holds "About.cfs".
    std::function<std::unique_ptr<IAboutBox>(IMainWindow& window)> MakeAboutBox;
};

// What builds the components of a main window during its start-up, in the start-up's order; each
// part of the system sets its own entry before the program starts.
using TComponentFactory = std::function<void(IMainWindow& window, TComponents& components)>;
void AddComponentFactory(TComponentFactory factory);
void BuildComponents(IMainWindow& window, TComponents& components);

