#pragma once

// The options window: it owns the user's settings, reads them from the registry when the start-up
// creates it, keeps them for the rest of the system to read, shows them for editing and writes
// back what the user changed.

#include "components/components.h"

#include <QDialog>

#include <memory>
#include <string>

class IMainWindow;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

// The settings as the rest of the system reads them.
struct RSettings {
    bool Clip = true;
    bool Wav = true;
    bool BGSound = true;
    bool Animation = true;
    bool Hint = true;
    bool RunSlideShow = false;
    int SlideShowTime = 5;  // seconds per slide
    int ImageSequence = 0;  // 0 forward, 1 backward
};

// The label under the slide time: the number and "секунда", "секунды" or "секунд" (Windows-1251).
std::string SlideTimeCaption(int seconds);

class TFormOptions : public QDialog, public IOptionsDialog {
    Q_OBJECT

public:
    // slidePictures: the screen description has picture areas, so the pictures tab is offered
    // and its values are read. The window stays hidden until ShowOptions.
    TFormOptions(IMainWindow& window, bool slidePictures);
    ~TFormOptions() override;

    void ShowOptions() override;
    bool Wav() const override { return m_settings.Wav; }
    bool BGSound() const override { return m_settings.BGSound; }
    bool Clip() const override { return m_settings.Clip; }
    bool Animation() const override { return m_settings.Animation; }
    bool Hint() const override { return m_settings.Hint; }
    void EnableStartClip(bool enabled) override;
    void EnableButtonSounds(bool enabled) override;
    void SwitchBGSoundOffForRun() override;
    void SwitchAnimationOffForRun() override;
    void SetBGSound(bool on) override;

    const RSettings& Settings() const { return m_settings; }
    // The interface size chosen in this run: 0 automatic, 1 800x600, 2 1024x768, 3 custom.
    int SizeInterface() const { return m_sizeInterface; }

    // Fills the controls from the settings, as every showing does.
    void FormShow();
    // Closes the window and writes what differs from the settings.
    void ButtonOKClick();
    void ButtonCancelClick();
    void TrackBarSlideShowChange();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetMain = nullptr;
    QWidget* TabSheetPlayer = nullptr;
    QWidget* TabSheetPictures = nullptr;
    QCheckBox* CheckBoxClip = nullptr;
    QCheckBox* CheckBoxWav = nullptr;
    QCheckBox* CheckBoxBGSound = nullptr;
    QCheckBox* CheckBoxAnimation = nullptr;
    QCheckBox* CheckBoxHint = nullptr;
    QPushButton* Button1 = nullptr;
    QRadioButton* RBInerf[4] = {};
    QCheckBox* CheckBoxAutoStartPlayer = nullptr;
    QCheckBox* CheckBoxPlayingCyclic = nullptr;
    QLineEdit* EditNamePlayList[3] = {};
    QCheckBox* CheckBoxRunSlideShow = nullptr;
    QSlider* TrackBarSlideShow = nullptr;
    QLabel* LabelTimeSlideShow = nullptr;
    QRadioButton* RBSequence[2] = {};
    QCheckBox* CheckBoxImageCyclic = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormCreate();

    IMainWindow& m_window;
    bool m_slidePictures;
    RSettings m_settings;
    int m_sizeInterface = 0;
};

// Creates the options window of the main window, which reads the settings.
std::unique_ptr<TFormOptions> CreateOptions(IMainWindow& window, bool slidePictures);

// The component factory of the start-up: the options window, its pictures tab offered when the
// screen description has picture areas.
void BuildOptions(IMainWindow& window, TComponents& components);
