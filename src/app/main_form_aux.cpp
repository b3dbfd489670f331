// The window's other forms: the start-ups of a picture or help window and of the thesaurus
// window, each a process of its own with a description made or read for it, and the standard
// form that any window can take.

#include "app/main_form.h"
#include "app/program_icon.h"
#include "app/standard_window.h"
#include "app/thesaurus.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/memory_stream.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "platform/html/html_viewer.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QScreen>
#include <QToolBar>


void TMainForm::TakeAuxDescription(const std::string& page)
{
    Desc = TScreenDescription{};
    Desc.BtnList.resize(1);
    Desc.SwthOneList.resize(1);
    Desc.SwthGrpList.resize(1);
    Desc.ScreenPics.push_back({});
    RHTML area;
    area.fn = page;
    Desc.HtmlList.push_back(area);
    Desc.ClipList.push_back(RClip{});
    CurScreen = 0;
}

bool TMainForm::StartAuxWindow(const std::vector<std::string>& arguments)
{
    AuxMode = true;
    const RAuxArguments parsed = ParseAuxArguments(arguments);
    HelpMode = parsed.help;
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
        manualTitle = ManualTitle(header);
        DecodeCfs(block, size, lines, false);
        for (const std::string& line : lines) {
            const std::size_t at = LocaleLower(line).find("icon");
            if (at == std::string::npos) continue;
            TMemoryStream icon;
            QPixmap pixmap;
            // The value's 1-based position, past the word and its "=".
            if (bundle.ReadToStream(GetStrValue(line, static_cast<int>(at) + 6), icon) &&
                pixmap.loadFromData(reinterpret_cast<const uchar*>(icon.Memory()), static_cast<uint>(icon.Size())))
                QApplication::setWindowIcon(QIcon(pixmap));
            break;
        }
    } catch (const std::exception&) {
    }
    if (HelpMode) {
        QApplication::setWindowIcon(ProgramIcon());
        AppTitle = "Помощь"_w;
    }
    // The page viewers and the settings are the manual's: its reader's font shows here too, and
    // nothing is kept under a key of no manual.
    const std::string ownTitle = AppTitle;
    AppTitle = manualTitle;
    BuildComponents(*this, Components);
    DropMainViewerComponents(Components);
    AppTitle = ownTitle;
    QApplication::setApplicationName(ToQString(AppTitle));
    setWindowTitle(ToQString(AppTitle));
    RegisterWindow(this, m_messages.get());
    m_messages->SetShownPage(parsed.page);
    StandardWindow();
    return true;
}

bool TMainForm::BuildThesaurusWindow(const std::vector<std::string>& arguments)
{
    MarkThesaurusWindow();
    AuxMode = true;
    const RAuxArguments parsed = ParseAuxArguments(arguments);

    Desc = TScreenDescription{};
    CurScreen = 0;
    ReadBin = std::make_unique<TReadBin>();
    try {
        ReadBin->Open(ExeDir + "Mev.dhl");
    } catch (const std::exception&) {
        // Without its bundle the window has no description: it ends below, quietly.
    }
    std::string block;
    const int size = ReadBin->ReadToBuffer("Tesaurus.cfs", block);
    TDynamicStringArray lines;
    if (size > 0) DecodeCfs(block, size, lines, true);
    ReadHeader(lines, Desc);
    ReadElements(lines, Desc);
    // A description without a screen builds no window; the instance simply ends.
    if (ScreenCount() == 0) {
        ReadBin.reset();
        return StopStart(0, {});
    }
    for (RHTML& area : Desc.HtmlList) area.fn = ExpandPath(parsed.page);
    // The music player's one area, empty.
    Desc.ClipList.push_back(RClip{});

    AppTitle = ThesaurusTitle();
    QApplication::setApplicationName(ToQString(AppTitle));
    setWindowTitle(ToQString(AppTitle));
    m_instance = std::make_unique<TSingleInstance>(AppTitle);
    if (m_instance->AlreadyExists()) {
        ReadBin.reset();
        return StopStart(0, {});
    }
    if (!Desc.IconName.empty()) {
        TMemoryStream icon;
        QPixmap pixmap;
        if (ReadBin->ReadToStream(Desc.IconName, icon) &&
            pixmap.loadFromData(reinterpret_cast<const uchar*>(icon.Memory()), static_cast<uint>(icon.Size())))
            QApplication::setWindowIcon(QIcon(pixmap));
    }
    setAcceptDrops(true);
    Background = ReadPicture(Desc.ScreenPic(0));
    BuildScreen(0);
    if (Background.isNull()) {
        const QSize extent = FirstScreenExtent();
        if (extent.isEmpty()) {
            ReadBin.reset();
            return StopStart(0, {});
        }
        Background = QImage(extent, QImage::Format_RGB32);
        Background.fill(Qt::white);
    }
    setFixedSize(Background.size());
    DrawUpPicturesIntoBackground();

    MakeSmallControls();
    BuildComponents(*this, Components);
    DropMainViewerComponents(Components);
    ReadBin.reset();
    RegisterWindow(this, m_messages.get());
    ComposeFace();
    show();
    if (Components.TextSearch) Components.TextSearch->HideFindFields(false);
    return true;
}

void TMainForm::StandardWindow()
{
    if (IsStandard()) return;
    if (!m_standardForm) m_standardForm = std::make_unique<TStandardForm>(*this, !AuxMode, [this] { SkinnedWindow(); });
    m_standardForm->Enter();
    const bool pageShown = Components.HtmlFrame && Components.HtmlFrame->ActiveViewer();
    if (AuxMode && pageShown) {
        AppTitle = PictureWindowTitle();
        QApplication::setApplicationName(ToQString(AppTitle));
        setWindowTitle(ToQString(AppTitle));
    }
    if (AuxMode) {
        QSize lastPicture;
        if (pageShown)
            if (auto* viewer = dynamic_cast<THTMLViewer*>(Components.HtmlFrame->ActiveViewer())) lastPicture = viewer->LastPictureSize();
        resize(AuxWindowSize(m_messages->ShownPage(), size(), lastPicture));
        const QScreen* screen = QGuiApplication::primaryScreen();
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

bool TMainForm::IsStandard() const { return m_standardForm && m_standardForm->IsOn(); }

QWidget* TMainForm::ToolBar() const { return m_standardForm ? m_standardForm->ToolBar() : nullptr; }
