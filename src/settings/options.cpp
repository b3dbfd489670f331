/*
 * Builds the options dialog in code, keeps its values in the registry and passes slide show
 * changes on to the running slide show. The constructor makes the controls and then loads the
 * stored values into m_settings; each time the window is shown, FormShow copies them into the
 * controls, and only OK copies choices back and writes them. Whether the pictures page takes part
 * is fixed at construction by m_slidePictures. The clip and sound boxes must be enabled before the
 * window is shown, because FormShow fills those two only when enabled.
 */
#include "settings/options.h"

#include "components/main_window.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/registry.h"
#include "screen/screen_description.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>

namespace {

QString Ru(const std::string& cp1251Text) { return ToQString(cp1251Text); }

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const std::string& caption, int x, int y)
{
    auto* box = new QCheckBox(Ru(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, 240, 21);
    return box;
}

// Buttons with the same parent exclude one another in Qt, so each choice needs a group box of its
// own.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const std::string& caption, int x, int y, int w)
{
    auto* button = new QRadioButton(Ru(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 21);
    return button;
}

// The index of the checked button of a group, -1 when none is.
template <std::size_t N>
int CheckedIndex(QRadioButton* const (&group)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (group[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

// Checks the button of that index; an index outside the group leaves none checked.
template <std::size_t N>
void CheckIndex(QRadioButton* const (&group)[N], int index)
{
    // Qt does not let the checked button of an exclusive group be unchecked, so the exclusion is
    // lifted for the change; otherwise index -1 could not clear the group. The last loop restores
    // it for the user's clicks.
    for (std::size_t i = 0; i < N; ++i) group[i]->setAutoExclusive(false);
    for (std::size_t i = 0; i < N; ++i) group[i]->setChecked(static_cast<int>(i) == index);
    for (std::size_t i = 0; i < N; ++i) group[i]->setAutoExclusive(true);
}

// A stored value replaces the default held in value; a missing entry is created from that default,
// so later runs find it in the registry.
void ReadBool(TRegistry& reg, const char* name, bool& value)
{
    if (const auto stored = reg.ReadBool(name))
        value = *stored;
    else
        reg.WriteBool(name, value);
}

void ReadInteger(TRegistry& reg, const char* name, int& value)
{
    if (const auto stored = reg.ReadInteger(name))
        value = *stored;
    else
        reg.WriteInteger(name, value);
}

} // namespace

// Picks the Russian plural form for the slider's range of 1 to 10: 1 gives "1 секунда", 3 gives "3
// секунды" and 7 gives "7 секунд". A range beyond 20 would need more cases, as 21 takes the form
// of 1 again.
std::string SlideTimeCaption(int seconds)
{
    const std::string unit = seconds == 1                  ? " секунда"_w
                             : seconds >= 2 && seconds <= 4 ? " секунды"_w
                                                            : " секунд"_w;
    return std::to_string(seconds) + unit;
}


TFormOptions::TFormOptions(IMainWindow& window, bool slidePictures)
    : QDialog(window.WindowWidget(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      m_window(window), m_slidePictures(slidePictures)
{
    BuildControls();
    FormCreate();
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::BuildControls()
{
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(Ru("Настройки"_w));
    setFixedSize(401, 277);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 385, 225);

    TabSheetMain = new QWidget;
    TabSheetMain->setObjectName(QStringLiteral("TabSheetMain"));
    CheckBoxWav = MakeCheckBox(TabSheetMain, "CheckBoxWav", "Озвучка кнопок"_w, 16, 16);
    CheckBoxClip = MakeCheckBox(TabSheetMain, "CheckBoxClip", "Клип при запуске"_w, 16, 40);
    CheckBoxBGSound = MakeCheckBox(TabSheetMain, "CheckBoxBGSound", "Фоновая музыка"_w, 16, 64);
    CheckBoxAnimation = MakeCheckBox(TabSheetMain, "CheckBoxAnimation", "Анимация окон"_w, 16, 88);
    CheckBoxHint = MakeCheckBox(TabSheetMain, "CheckBoxHint", "Всплывающие подсказки"_w, 16, 112);
    // Hidden boxes stay in use: FormShow still sets those for the clip, animation and hints, and
    // OK still reads the one for the clip.
    for (QCheckBox* hidden : {CheckBoxClip, CheckBoxBGSound, CheckBoxAnimation, CheckBoxHint}) hidden->hide();
    // Enabled by the start-up only where the manual has a start clip, or a button with a sound.
    CheckBoxClip->setEnabled(false);
    CheckBoxWav->setEnabled(false);
    CheckBoxBGSound->setEnabled(false);
    Button1 = new QPushButton(Ru("Шрифт"_w), TabSheetMain);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 48, 97, 27);
    connect(Button1, &QPushButton::clicked, this, [this] {
        // The frame is looked up at the click, as the component may be absent; the button then
        // does nothing.
        if (auto* frame = m_window.WindowComponents().HtmlFrame.get()) frame->ChooseFont();
    });
    auto* radioGroup1 = new QGroupBox(Ru(" Вариант интерфейса "_w), TabSheetMain);
    radioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    radioGroup1->setGeometry(176, 8, 193, 125);
    // The place in these arrays is the number stored as "SizeInterface", 0 to 3, so a new order
    // would change the meaning of values already stored.
    const char* sizeNames[4] = {"RBInerf1", "RBInerf2", "RBInerf3", "RBInerf4"};
    const std::string sizeCaptions[4] = {"Автоматический выбор"_w, "800x600", "1024x768", "Произвольный"_w};
    for (int i = 0; i < 4; ++i)
        RBInerf[i] = MakeRadio(radioGroup1, sizeNames[i], sizeCaptions[i], 12, 24 + 24 * i, 170);
    RBInerf[0]->setChecked(true);
    PageControl1->addTab(TabSheetMain, Ru("Основные"_w));

    TabSheetPlayer = new QWidget;
    TabSheetPlayer->setObjectName(QStringLiteral("TabSheetPlayer"));
    CheckBoxAutoStartPlayer =
        MakeCheckBox(TabSheetPlayer, "CheckBoxAutoStartPlayer", "Автозапуск проигрывателя"_w, 16, 8);
    CheckBoxPlayingCyclic =
        MakeCheckBox(TabSheetPlayer, "CheckBoxPlayingCyclic", "Играть по замкнутому циклу"_w, 16, 30);
    const std::string listLabels[3] = {"Название 1-го списка песен:"_w, "Название 2-го списка песен:"_w,
                                       "Название 3-го списка песен:"_w};
    // Rows are 44 apart: for the third, i is 2, the label stands at 56 + 88 = 144 and its field at
    // 74 + 88 = 162.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(Ru(listLabels[i]), TabSheetPlayer);
        label->setGeometry(16, 56 + 44 * i, 340, 17);
        EditNamePlayList[i] = new QLineEdit(TabSheetPlayer);
        EditNamePlayList[i]->setObjectName(QStringLiteral("EditNamePlayList%1").arg(i + 1));
        EditNamePlayList[i]->setGeometry(16, 74 + 44 * i, 340, 22);
        label->setBuddy(EditNamePlayList[i]);
    }
    PageControl1->addTab(TabSheetPlayer, Ru("Проигрыватель"_w));

    TabSheetPictures = new QWidget;
    TabSheetPictures->setObjectName(QStringLiteral("TabSheetPictures"));
    CheckBoxRunSlideShow = MakeCheckBox(TabSheetPictures, "CheckBoxRunSlideShow", "Включить Слайд-шоу"_w, 16, 16);
    // At the usual width of 240 the box would reach from 16 to 256 and run into the group that
    // begins at 216; 180 ends it at 196.
    CheckBoxRunSlideShow->setFixedWidth(180);
    TrackBarSlideShow = new QSlider(Qt::Horizontal, TabSheetPictures);
    TrackBarSlideShow->setObjectName(QStringLiteral("TrackBarSlideShow"));
    TrackBarSlideShow->setRange(1, 10);
    TrackBarSlideShow->setSingleStep(1);
    TrackBarSlideShow->setPageStep(1);
    TrackBarSlideShow->setTickPosition(QSlider::TicksBelow);
    TrackBarSlideShow->setTickInterval(1);
    TrackBarSlideShow->setGeometry(16, 48, 180, 32);
    LabelTimeSlideShow = new QLabel(TabSheetPictures);
    LabelTimeSlideShow->setObjectName(QStringLiteral("LabelTimeSlideShow"));
    LabelTimeSlideShow->setGeometry(16, 84, 180, 17);
    connect(TrackBarSlideShow, &QSlider::valueChanged, this, &TFormOptions::TrackBarSlideShowChange);
    auto* sequenceGroup = new QGroupBox(Ru(" Последовательность "_w), TabSheetPictures);
    sequenceGroup->setObjectName(QStringLiteral("RadioGroupImageSequence"));
    sequenceGroup->setGeometry(216, 8, 153, 81);
    RBSequence[0] = MakeRadio(sequenceGroup, "RBSequenceForward", "Прямая"_w, 12, 24, 130);
    RBSequence[1] = MakeRadio(sequenceGroup, "RBSequenceBackward", "Обратная"_w, 12, 48, 130);
    CheckBoxImageCyclic = MakeCheckBox(TabSheetPictures, "CheckBoxImageCyclic", {}, 16, 112);
    CheckBoxImageCyclic->hide();
    PageControl1->addTab(TabSheetPictures, Ru("Картинки"_w));

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setGeometry(230, 242, 77, 27);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(Ru("Отмена"_w), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(316, 242, 77, 27);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormOptions::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormOptions::ButtonCancelClick);
}

// Runs once, at construction. Pages that do not apply are hidden, not removed, so FormShow can
// fill the slide show controls in either case.
void TFormOptions::FormCreate()
{
    PageControl1->setCurrentWidget(TabSheetMain);
    // The start-up gives no player list, so the player's values are never read, shown or written.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetPlayer), false);
    if (!m_slidePictures) PageControl1->setTabVisible(PageControl1->indexOf(TabSheetPictures), false);

    TRegistry reg;
    reg.OpenKey(ManualSettingsKey(m_window.Title()), true);
    ReadBool(reg, "Clip", m_settings.Clip);
    ReadBool(reg, "Wav", m_settings.Wav);
    ReadBool(reg, "BGSound", m_settings.BGSound);
    ReadBool(reg, "Animation", m_settings.Animation);
    ReadBool(reg, "Hint", m_settings.Hint);
    // The stored size is the one this run is drawn at: the window starts from it, so that an OK
    // given for another setting does not turn the reader's size back to automatic.
    if (const auto size = reg.ReadInteger("SizeInterface"); size && *size >= 0 && *size <= 3) m_sizeInterface = *size;
    // Without pictures the slide show entries are neither read nor created, and m_settings keeps
    // its defaults for them.
    if (m_slidePictures) {
        ReadBool(reg, "RunSlideShow", m_settings.RunSlideShow);
        ReadInteger(reg, "SlideShowTime", m_settings.SlideShowTime);
        ReadInteger(reg, "ImageSequence", m_settings.ImageSequence);
    }
    reg.CloseKey();
}

// Does not wait for an answer. Showing leads through showEvent to FormShow; if the window is
// already on view, it is not filled again and choices not yet confirmed stay.
void TFormOptions::ShowOptions()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
    show();
    raise();
    activateWindow();
}

void TFormOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormOptions::FormShow()
{
    ButtonOK->setFocus();
    if (CheckBoxClip->isEnabled()) CheckBoxClip->setChecked(m_settings.Clip);
    if (CheckBoxWav->isEnabled()) CheckBoxWav->setChecked(m_settings.Wav);
    CheckBoxAnimation->setChecked(m_settings.Animation);
    CheckBoxHint->setChecked(m_settings.Hint);
    CheckIndex(RBInerf, m_sizeInterface);
    CheckBoxRunSlideShow->setChecked(m_settings.RunSlideShow);
    // The slider brings the value into its range of 1 to 10: a stored 30 shows as 10, and as that
    // differs from m_settings, OK then stores 10.
    TrackBarSlideShow->setValue(m_settings.SlideShowTime);
    // Called directly because setValue sends no signal when the value does not change; on a first
    // showing with the value 1 the label would stay empty.
    TrackBarSlideShowChange();
    CheckIndex(RBSequence, m_settings.ImageSequence);
}

void TFormOptions::TrackBarSlideShowChange()
{
    LabelTimeSlideShow->setText(Ru(SlideTimeCaption(TrackBarSlideShow->value())));
}

// Nothing has to be undone: m_settings still holds the former values, and the next showing fills
// the controls from it.
void TFormOptions::ButtonCancelClick() { reject(); }

// Compares the controls with m_settings and writes only what differs, except the size. Animation,
// Hint and BGSound are not saved here, so values switched off for the run do not reach the
// registry through OK.
void TFormOptions::ButtonOKClick()
{
    hide();
    TRegistry reg;
    reg.OpenKey(ManualSettingsKey(m_window.Title()), true);
    // A disabled box was not filled when the window opened, so an unchecked one turns its
    // setting off.
    if (CheckBoxClip->isChecked() != m_settings.Clip) {
        m_settings.Clip = CheckBoxClip->isChecked();
        reg.WriteBool("Clip", m_settings.Clip);
    }
    if (CheckBoxWav->isChecked() != m_settings.Wav) {
        m_settings.Wav = CheckBoxWav->isChecked();
        reg.WriteBool("Wav", m_settings.Wav);
    }
    // With no button checked the index is -1 and the former size is kept. The size is written each
    // time, since FormCreate reads it without creating a missing entry.
    if (const int size = CheckedIndex(RBInerf); size >= 0) m_sizeInterface = size;
    reg.WriteInteger("SizeInterface", m_sizeInterface);
    if (m_slidePictures) {
        // May be null; the choices are still stored then, and only the calls that apply them at
        // once are left out.
        ISlideShow* slides = m_window.WindowComponents().Slides.get();
        if (CheckBoxRunSlideShow->isChecked() != m_settings.RunSlideShow) {
            m_settings.RunSlideShow = CheckBoxRunSlideShow->isChecked();
            reg.WriteBool("RunSlideShow", m_settings.RunSlideShow);
            if (slides) slides->EnableSlideTimer(m_settings.RunSlideShow);
        }
        if (TrackBarSlideShow->value() != m_settings.SlideShowTime) {
            m_settings.SlideShowTime = TrackBarSlideShow->value();
            reg.WriteInteger("SlideShowTime", m_settings.SlideShowTime);
            // The interval is passed as seconds times 1000 plus 1: 4 seconds give 4001.
            if (slides) slides->SetSlideInterval(m_settings.SlideShowTime * 1000 + 1);
        }
        if (const int sequence = CheckedIndex(RBSequence); sequence != m_settings.ImageSequence) {
            m_settings.ImageSequence = sequence;
            reg.WriteInteger("ImageSequence", m_settings.ImageSequence);
        }
    }
    reg.CloseKey();
}

// Changes only whether the box can be used, not its mark: a box enabled while the window is open
// stays unfilled until the next showing, and an OK before that takes the mark as it stands.
void TFormOptions::EnableStartClip(bool enabled) { CheckBoxClip->setEnabled(enabled); }

void TFormOptions::EnableButtonSounds(bool enabled) { CheckBoxWav->setEnabled(enabled); }

// Only the copy in memory changes, so the next start reads the stored value again.
void TFormOptions::SwitchBGSoundOffForRun() { m_settings.BGSound = false; }

void TFormOptions::SwitchAnimationOffForRun() { m_settings.Animation = false; }

// Unlike the switch for the run, this also sets the hidden box; the registry is not written here
// either.
void TFormOptions::SetBGSound(bool on)
{
    m_settings.BGSound = on;
    CheckBoxBGSound->setChecked(on);
}

std::unique_ptr<TFormOptions> CreateOptions(IMainWindow& window, bool slidePictures)
{
    return std::make_unique<TFormOptions>(window, slidePictures);
}

void BuildOptions(IMainWindow& window, TComponents& components)
{
    // The pictures page depends on whether the description names any images, and the answer holds
    // for the window's life.
    components.Options = CreateOptions(window, !window.Description().ImageList.empty());
}
