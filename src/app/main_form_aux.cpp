// The window's other forms: the start-ups of a picture or help window and of the thesaurus
// window, each a process of its own with a description made or read for it, and the standard
// form that any window can take.

#include "app/main_form.h"
#include "app/picture_windows.h"
#include "app/program_icon.h"
#include "app/standard_window.h"
#include "app/thesaurus.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "platform/bundle_picture.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QScreen>
#include <QToolBar>

// Starts the windows that run beside the manual's main one and changes a window between its
// skinned and standard forms. A picture or help window gets a made-up description of one empty
// screen, borrows icon and settings from the manual's bundle and goes straight to the standard
// form. The thesaurus window reads a real description from the bundle and builds a skinned screen
// from it. Both starts set m_auxMode, which StandardWindow later reads to choose between a fitted
// and a maximized window.
void TMainForm::TakeAuxDescription(const std::string& page)
{
    m_desc = TScreenDescription{};
    m_desc.BtnList.resize(1);
    m_desc.SwthOneList.resize(1);
    m_desc.SwthGrpList.resize(1);
    m_desc.ScreenPics.push_back({});
    RHTML area;
    area.fn = page;
    m_desc.HtmlList.push_back(area);
    m_desc.ClipList.push_back(RClip{});
    m_curScreen = 0;
}

bool TMainForm::StartAuxWindow(const std::vector<std::string>& arguments)
{
    m_auxMode = true;
    const RAuxArguments parsed = ParseAuxArguments(arguments);
    m_helpMode = parsed.help;
    TakeAuxDescription(parsed.page);
    // The program's icon comes from the manual's description; any failure leaves it out.
    std::string manualTitle;
    try {
        TReadBin bundle;
        bundle.Open(ExeDir + "Mev.dhl");
        std::string block;
        const int size = bundle.ReadToBuffer("Struct.cfs", block);
        TDynamicStringArray lines;
        DecodeCfs(block, size, lines, true);
        TScreenDescription header;
        ReadHeader(lines, header);
        // The title is taken before the icon is read, so a failing icon still leaves the manual's
        // title for the components; an earlier failure leaves it empty.
        manualTitle = ManualTitle(header);
        if (const QIcon icon = ReadBundleIcon(bundle, header.IconName); !icon.isNull()) QApplication::setWindowIcon(icon);
    } catch (const std::exception&) {
    }
    if (m_helpMode) {
        // This has to follow the bundle block, because it replaces the manual's icon set there.
        QApplication::setWindowIcon(ProgramIcon());
        m_appTitle = "Помощь"_w;
    }
    // The page viewers and the settings are the manual's: its reader's font shows here too, and
    // nothing is kept under a key of no manual.
    const std::string ownTitle = m_appTitle;
    m_appTitle = manualTitle;
    BuildComponents(*this, m_components);
    DropMainViewerComponents(m_components);
    m_appTitle = ownTitle;
    QApplication::setApplicationName(ToQString(m_appTitle));
    setWindowTitle(ToQString(m_appTitle));
    RegisterWindow(this, m_messages.get());
    // StandardWindow reads the shown page back from the messages to size the window, so it is set
    // first.
    m_messages->SetShownPage(parsed.page);
    StandardWindow();
    return true;
}

// Every return releases ReadBin; the early ones hand back what StopStart gives, before the window
// has been shown.
bool TMainForm::BuildThesaurusWindow(const std::vector<std::string>& arguments)
{
    MarkThesaurusWindow();
    m_auxMode = true;
    const RAuxArguments parsed = ParseAuxArguments(arguments);

    m_desc = TScreenDescription{};
    m_curScreen = 0;
    ReadBin = std::make_unique<TReadBin>();
    try {
        ReadBin->Open(ExeDir + "Mev.dhl");
    } catch (const std::exception&) {
        // Without its bundle the window has no description: it ends below, quietly.
    }
    std::string block;
    const int size = ReadBin->ReadToBuffer("Tesaurus.cfs", block);
    TDynamicStringArray lines;
    // Only a block that was really read is decoded; otherwise both readers below get no lines.
    if (size > 0) DecodeCfs(block, size, lines, true);
    ReadHeader(lines, m_desc);
    ReadElements(lines, m_desc);
    // A description without a screen builds no window; the instance simply ends.
    if (ScreenCount() == 0) {
        ReadBin.reset();
        return StopStart(0, {});
    }
    // The page from the command line replaces the page of every area in the description.
    for (RHTML& area : m_desc.HtmlList) area.fn = ExpandPath(parsed.page);
    // The music player's one area, empty.
    m_desc.ClipList.push_back(RClip{});

    m_appTitle = ThesaurusTitle();
    QApplication::setApplicationName(ToQString(m_appTitle));
    setWindowTitle(ToQString(m_appTitle));
    // The instance is known by the window's title, so the title must be settled before this. A
    // second start ends here, before it makes pictures or controls.
    m_instance = std::make_unique<TSingleInstance>(m_appTitle);
    if (m_instance->AlreadyExists()) {
        ReadBin.reset();
        return StopStart(0, {});
    }
    if (const QIcon icon = ReadBundleIcon(*ReadBin, m_desc.IconName); !icon.isNull()) QApplication::setWindowIcon(icon);
    setAcceptDrops(true);
    m_background = ReadPicture(m_desc.ScreenPic(0));
    BuildScreen(0);
    // Without a picture the window gets a white ground of the first screen's extent. An empty
    // extent would give a window without a size, so the start ends instead.
    if (m_background.isNull()) {
        const QSize extent = FirstScreenExtent();
        if (extent.isEmpty()) {
            ReadBin.reset();
            return StopStart(0, {});
        }
        m_background = QImage(extent, QImage::Format_RGB32);
        m_background.fill(Qt::white);
    }
    // The window takes the background's size, an 800 by 600 picture giving an 800 by 600 window,
    // so the background must be final by now.
    setFixedSize(m_background.size());
    DrawUpPicturesIntoBackground();

    MakeSmallControls();
    BuildComponents(*this, m_components);
    DropMainViewerComponents(m_components);
    ReadBin.reset();
    RegisterWindow(this, m_messages.get());
    ComposeFace();
    show();
    if (m_components.TextSearch) m_components.TextSearch->HideFindFields(false);
    return true;
}

// Does nothing when the form is already on. The form object is made once and kept, so later
// changes back and forth use the same one.
void TMainForm::StandardWindow()
{
    if (IsStandard()) return;
    if (!m_standardForm) m_standardForm = std::make_unique<TStandardForm>(*this, !m_auxMode, [this] { SkinnedWindow(); });
    m_standardForm->Enter();
    const bool pageShown = m_components.HtmlFrame && m_components.HtmlFrame->ActiveViewer();
    if (m_auxMode && pageShown) {
        m_appTitle = PictureWindowTitle();
        QApplication::setApplicationName(ToQString(m_appTitle));
        setWindowTitle(ToQString(m_appTitle));
    }
    if (m_auxMode) {
        const QSize lastPicture = pageShown ? m_components.HtmlFrame->LastPictureSize() : QSize();
        resize(AuxWindowSize(m_messages->ShownPage(), size(), lastPicture));
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The position is worked out from size(), so the resize comes first; without a screen,
        // 1024 by 768 is assumed.
        move(AuxWindowPosition(size(), screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768)));
        show();
    } else {
        showMaximized();
    }
    m_standardForm->Layout();
}

void TMainForm::SkinnedWindow()
{
    if (m_standardForm) m_standardForm->Leave();
}

// The object outlives SkinnedWindow, so its existence alone does not mean that the standard form
// is on.
bool TMainForm::IsStandard() const { return m_standardForm && m_standardForm->IsOn(); }

QWidget* TMainForm::ToolBar() const { return m_standardForm ? m_standardForm->ToolBar() : nullptr; }

void BuildStandardWindow(IMainWindow& window, TComponents& components)
{
    // Another kind of IMainWindow gets no component, which is why users of Standard test it for
    // null.
    if (auto* form = dynamic_cast<TMainForm*>(&window))
        components.Standard = std::make_unique<TStandardWindowComponent>(window, [form] { form->StandardWindow(); });
}

void BuildPictureWindows(IMainWindow& window, TComponents& components)
{
    if (auto* form = dynamic_cast<TMainForm*>(&window))
        components.PictureWindows = std::make_unique<TPictureWindows>(window, form->Messages());
}
