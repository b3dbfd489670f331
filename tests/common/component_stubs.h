#pragma once

// Do-nothing stand-ins for the interfaces between the main window and its components, one for
// each. The interfaces have no bodies of their own, so a component that misses a method fails
// to build; a test derives from a stand-in and overrides only what it looks at. What a stand-in
// answers is what a component without that part would: no page, no text, no hints withheld.

#include "components/components.h"
#include "components/main_window.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

// A page viewer component that shows nothing.
class TFrameStub : public IHtmlFrame {
public:
    void ScreenChanged() override {}
    void ShowPage(int, const std::string&) override {}
    void AddSection(const std::string&) override {}
    void GoBack() override {}
    void GoForward() override {}
    QWidget* ActiveViewer() override { return nullptr; }
    bool ArchiveShown() const override { return false; }
    void SetArchiveShown(bool) override {}
    void CopyPage() override {}
    void PrintPage() override {}
    void GoTop() override {}
    void NextChapter() override {}
    void PrevChapter() override {}
    void SelectAll() override {}
    void OpenPage(const std::string&) override {}
    std::string CurrentDocument() const override { return {}; }
    std::string ExpandLink(const std::string& link) const override { return link; }
    void ReloadPage() override {}
    void ChooseFont() override {}
    void SetPrintRequest(bool, int, int) override {}
    void PrintPage(const std::string&) override {}
    void FitArea() override {}
    QSize LastPictureSize() const override { return {}; }
};

// A content tree that shows nothing.
class TTreeStub : public ITreeView {
public:
    void ScreenChanged() override {}
    void SetTreeOff(bool) override {}
    void SyncToPage(const std::string&) override {}
    void SetPendingPage(const std::string&) override {}
    bool TreeOff() const override { return false; }
    void SetUnchosen(bool) override {}
    void SetShown(bool) override {}
    bool Shown() const override { return false; }
    int Width() const override { return 0; }
    void UpdateChapterHints() override {}
    void StepChapter(bool) override {}
    bool FindText(const std::string&) override { return false; }
};

// Popups that never show.
class TPopupsStub : public IPopupController {
public:
    void ScreenChanged() override {}
    void ShowPopup(int, QPoint) override {}
    void HidePopups() override {}
    void SetItemCount(int, int) override {}
    void AddItem(int, const std::string&, const std::string&) override {}
    void SetItem(int, int, const std::string&, const std::string&) override {}
    void SetItemShown(int, int, bool) override {}
};

// Favourites that keep nothing.
class TFavoritesStub : public IFavorites {
public:
    void AddFavorite() override {}
    void DeleteFavorite(int) override {}
};

// A standard window form that never shows.
class TStandardStub : public IStandardWindow {
public:
    void StandardWindow() override {}
    void ShowHelpTopic(const std::string&) override {}
};

// A text search that finds nothing and has no fields.
class TSearchStub : public ITextSearch {
public:
    void ScreenChanged() override {}
    void SearchText(int) override {}
    void SetWholeCollection(bool) override {}
    void SetIdle(bool) override {}
    bool IsIdle() const override { return false; }
    void FindFieldKeyPress(char) override {}
    void SetListMode(bool) override {}
    void SetContentsMode(bool) override {}
    bool ListMode() const override { return false; }
    bool ContentsMode() const override { return false; }
    const RFindResult* Results() const override { return nullptr; }
    std::vector<QWidget*> FindFields() override { return {}; }
    void HideFindFields(bool) override {}
};

// A thesaurus that never opens.
class TThesaurusStub : public IThesaurus {
public:
    void OpenThesaurus(const std::string&) override {}
};

// A skinned dialog that never shows.
class TDialogStub : public ISkinnedDialog {
public:
    void ShowDialog(int, const std::string&) override {}
    void CloseDialog() override {}
    bool Visible() const override { return false; }
    bool DialogCommand(const std::string&, const std::string&) override { return false; }
    void ShowResults(const RFindResult&) override {}
    void ClearResults() override {}
    void SetFindHint(const std::string&) override {}
    QWidget* DialogWidget() override { return nullptr; }
    QImage* ComposedPicture() override { return nullptr; }
};

// A progress bar that stands still.
class TScaleBarStub : public IScaleBar {
public:
    void ScaleBarScreen() override {}
    void ResetScaleBar() override {}
    void StepScaleBar() override {}
    int LeftX() const override { return 0; }
    int RightX() const override { return 0; }
    int Position() const override { return 0; }
};

// A media window that plays nothing.
class TMediaStub : public IMediaWindow {
public:
    void ShowForScreen() override {}
    void PlayClip(const std::string&, const std::string&, TClipEnd) override {}
    void Stop() override {}
    void SetNotify(bool) override {}
    void TogglePause() override {}
    void StepForward() override {}
    void StepBack() override {}
    void ToggleBGMusic() override {}
    void StartBGMusic() override {}
    void StopBGMusic() override {}
};

// A 3D clip that never plays.
class TCarClipStub : public ICarClip {
public:
    void Setup(const QRect&, const std::string&) override {}
    void SetShown(bool) override {}
    bool Shown() const override { return false; }
    bool Playing() const override { return false; }
    void PauseWithSnapshot() override {}
    bool PausedOrStopped() const override { return false; }
    void PaintSnapshot(QImage&) override {}
    void ResumeUnlessUserPaused() override {}
    void Stop() override {}
    bool Contains(QPoint) const override { return false; }
    bool HandleClick(QPoint) override { return false; }
    void ReleasePlayer() override {}
};

// A slide show that shows no pictures.
class TSlidesStub : public ISlideShow {
public:
    void ShowForScreen() override {}
    void NextPicture() override {}
    void PrevPicture() override {}
    void EnableSlideTimer(bool) override {}
    void SetSlideInterval(int) override {}
};

// Options with every switch off but the hints.
class TOptionsStub : public IOptionsDialog {
public:
    void ShowOptions() override {}
    bool Wav() const override { return false; }
    bool BGSound() const override { return false; }
    bool Clip() const override { return false; }
    bool Animation() const override { return false; }
    bool Hint() const override { return true; }
    void EnableStartClip(bool) override {}
    void EnableButtonSounds(bool) override {}
    void SwitchBGSoundOffForRun() override {}
    void SwitchAnimationOffForRun() override {}
    void SetBGSound(bool) override {}
};

// A font installer that installs nothing.
class TFontsStub : public IFontInstaller {
public:
    void InstallFonts() override {}
    void SetFontFolder(const std::string&) override {}
};

// An about box that never shows.
class TAboutStub : public IAboutBox {
public:
    void ShowAbout() override {}
    void CloseAbout() override {}
};

// An archive component that opens nothing.
class TArchiveStub : public IArchive {
public:
    void ExtractArchive(bool, bool) override {}
    void OpenArchive(const std::string&, const std::string&) override {}
    void ArchivePageShown(const std::string&) override {}
};

// Picture windows that are never there.
class TPictureWindowsStub : public IPictureWindows {
public:
    bool BringPageToFront(const std::string&) override { return false; }
};

// A codec installer that installs nothing.
class TCodecsStub : public ICodecInstaller {
public:
    void InstallCodecs(const std::string&, bool) override {}
    void InstallXingMpeg() override {}
};

// A main window without panel, controls or pointer handling; the test gives it its widget, title,
// description and components.
class TWindowStub : public IMainWindow {
public:
    int ScreenOnView() const override { return 0; }
    bool IsAuxMode() const override { return false; }
    bool IsThesaurusWindow() const override { return false; }
    bool MatchCase() const override { return false; }
    QImage* BackBuffer() override { return nullptr; }
    QWidget* BackgroundPanel() override { return nullptr; }
    QSplitter* PanelSplitter() override { return nullptr; }
    void PassPointerMove(QPoint) override {}
    void PressFromCode(TElementKind, int) override {}
    void ExecCommand(const std::string&, const std::string&, bool, TElementKind, int) override {}
    void SetButtonHint(int, const std::string&) override {}
    TTextMsg* TextElements() override { return nullptr; }
    TStatusLine* StatusLineControl() override { return nullptr; }
    void ShowStatus(const std::string&) override {}
    TPathInputBox* PathInputBox() override { return nullptr; }
};
