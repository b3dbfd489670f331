#pragma once

// The clip player and the media window of the main window: video clips in the clip area of the
// screen on view, with their page beside them, and the sounds of links and dropped files. While
// it plays, the background music is off; a sound that interrupted the music brings it back when
// it has played to its end.

#include "components/components.h"
#include "media/bg_music.h"
#include "media/m_player.h"
#include "screen/screen_description.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class IMainWindow;

// A plain control of one colour: the place of a clip on the window.
class TColorWinControl : public QWidget {
    Q_OBJECT
public:
    TColorWinControl(IMainWindow& window, QWidget* parent, const QColor& color);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    IMainWindow& m_window;
};

// What a play does when it has ended.
enum TEndAction { kEndNothing = 0, kEndCloseSound = 3, kEndClose = 4, kEndResumeMusic = 5 };

class TSound : public TMPlayer {
    Q_OBJECT
public:
    explicit TSound(QWidget* parent = nullptr);
    ~TSound() override;

    std::vector<QPointer<TColorWinControl>> Areas;
    std::vector<int> AreaScreens;
    std::vector<int> AreaHtml;
    int PrevScreen = -1;
    int EndAction = kEndNothing;
};

class TMediaWindow : public IMediaWindow {
public:
    explicit TMediaWindow(IMainWindow& window);
    ~TMediaWindow() override;

    // The clip areas of the records, hidden, then those of the screen on view shown.
    void CreateClipPlayer(const TDynamicClipArray& clips);

    void ShowForScreen() override;
    // Without a file (the command "play"): the clip that is open goes on where it stands; one
    // that has played to its end, or was closed, plays again from its start.
    void PlayClip(const std::string& file, const std::string& page, TClipEnd end) override;
    void Stop() override;
    void SetNotify(bool notify) override;
    void TogglePause() override;
    void StepForward() override;
    void StepBack() override;
    void ToggleBGMusic() override;
    void StartBGMusic() override;
    void StopBGMusic() override;

    TSound& Sound() { return *m_sound; }
    TBGMusic& Music() { return *m_music; }

    // Each format wanting a decoder is named once per run; tests start a run afresh.
    static void ForgetReportedDecoders();

protected:
    // The music's state is the option of the same name; its check box follows it.
    bool BGSound() const;
    void SetBGSound(bool on);
    void ClipEnded();
    void ReportMissingDecoder(const RMissingDecoder& missing);
    // Opening the clip failed for another reason than a missing or unreadable file: the codec
    // installation runs and the clip is tried once more.
    void InstallCodecs();
    std::string SettingsKey() const;

private:
    struct RLastClip {
        std::string File;
        std::string Page;
        TClipEnd Mode = kClipEndNothing;
    };
    void PlayOn();
    // A clip or sound about to play stops the music; true when it was on.
    bool StopMusicForClip();

    IMainWindow& m_window;
    std::unique_ptr<TBGMusic> m_music;
    std::unique_ptr<TSound> m_sound;
    // The last medium that opened, for "play" once it has been closed.
    std::optional<RLastClip> m_last;
};

// The component factory of the start-up: the music's player with its event, and the clip areas.
void BuildMediaWindow(IMainWindow& window, TComponents& components);
