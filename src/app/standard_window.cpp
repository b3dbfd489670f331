#include "app/standard_window.h"

#include "app/main_form.h"
#include "app/program_icon.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_markup.h"
#include "platform/html/html_viewer.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>

#include <exception>
#include <utility>

namespace {

TOwnProgramStarter& Starter()
{
    static TOwnProgramStarter starter;
    return starter;
}

// The program as it was started, not the file a link to it leads to: the manual it runs is found
// beside the name it was started by.
QString OwnProgram()
{
    const QStringList arguments = QCoreApplication::arguments();
    const QString started = arguments.isEmpty() ? QString() : arguments.first();
    if (!started.contains(QLatin1Char('/'))) return QCoreApplication::applicationFilePath();
    return QDir::current().absoluteFilePath(started);
}

void EraseFirst(std::string& text, const std::string& what, bool& found)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos) return;
    found = true;
    text.erase(at, what.size());
}

std::vector<std::string> HelpWindowTitles()
{
    const std::string manual = "Руководство по ремонту и эксплуатации автомобиля"_w;
    return {"Help System: " + manual, "Справка: "_w + manual, "Help Topics: " + manual, manual};
}

} // namespace

std::string PictureWindowTitle() { return "Увеличенная картинка"_w; }

RAuxArguments ParseAuxArguments(const std::vector<std::string>& arguments)
{
    RAuxArguments out;
    std::string line;
    for (const std::string& argument : arguments) {
        if (argument == "/h") {
            out.help = true;
            continue;
        }
        if (argument == "/t") {
            out.thesaurus = true;
            continue;
        }
        std::string piece;
        for (char c : argument)
            if (c != '"') piece += c;
        line += (line.empty() ? "" : " ") + piece;
    }
    line = TrimBlanks(line);
    EraseFirst(line, " /h", out.help);
    EraseFirst(line, " /t", out.thesaurus);
    out.page = TrimBlanks(line);
    if (out.page.starts_with('/')) out.page = NativeToWin(out.page);
    return out;
}

QSize AuxWindowSize(const std::string& page, QSize current, QSize lastPicture)
{
    const std::string name = LocaleLower(FileNameOf(page));
    if (name == "scheme.bmp" || name == "scheme_lux.bmp") return QSize(780, 550);
    const std::string ext = LocaleLower(ExtensionOf(page));
    const bool picture = ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg";
    if (picture && lastPicture.isValid() && !lastPicture.isEmpty()) return lastPicture + QSize(45, 90);
    return current;
}

QPoint AuxWindowPosition(QSize size, const QRect& workArea)
{
    QPoint at(40, 30);
    if (at.x() + size.width() > workArea.width()) at.setX(0);
    if (at.y() + size.height() > workArea.height()) at.setY(0);
    return at;
}

std::string HelpTopicPage(const std::string& helpFile, const std::string& topic)
{
    const std::size_t sep = helpFile.find_last_of('\\');
    const std::string folder = sep == std::string::npos ? std::string() : helpFile.substr(0, sep + 1);
    return folder + topic + ".htm";
}

TOwnProgramStarter SetOwnProgramStarter(TOwnProgramStarter starter)
{
    return std::exchange(Starter(), std::move(starter));
}

bool StartOwnProgram(const std::vector<std::string>& arguments)
{
    if (Starter()) return Starter()(arguments);
    QStringList list;
    for (const std::string& argument : arguments) list << ToQString(argument);
    return QProcess::startDetached(OwnProgram(), list);
}

// Keeps the page and the tool bar laid out as the window is sized.
class TStandardForm::TFiller : public QObject {
public:
    explicit TFiller(TStandardForm& form) : m_form(form) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) m_form.Layout();
        return false;
    }

private:
    TStandardForm& m_form;
};

TStandardForm::TStandardForm(TMainForm& form, bool withSkinButton)
    : m_form(form), m_toolBar(new QToolBar(&form)), m_face(new QWidget(&form)), m_filler(std::make_unique<TFiller>(*this))
{
    m_face->setAutoFillBackground(true);
    QPalette p = m_face->palette();
    p.setColor(QPalette::Window, form.palette().color(QPalette::Button));
    m_face->setPalette(p);
    m_face->hide();

    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setAutoFillBackground(true);
    m_toolBar->setMovable(false);
    QStyle* style = form.style();
    QAction* print = m_toolBar->addAction(style->standardIcon(QStyle::SP_FileIcon), ToQString("Печать"_w));
    print->setToolTip(ToQString("Напечатать текущий файл"_w));
    QObject::connect(print, &QAction::triggered, &form, [&form] {
        if (form.Components.HtmlFrame) form.Components.HtmlFrame->PrintPage();
    });
    if (withSkinButton) {
        QAction* skin = m_toolBar->addAction(style->standardIcon(QStyle::SP_TitleBarNormalButton), ToQString("Свернуть"_w));
        skin->setToolTip(ToQString("Вернуться к красивому окошку"_w));
        QObject::connect(skin, &QAction::triggered, &form, [&form] { form.SkinnedWindow(); });
    }
    m_toolBar->hide();
}

TStandardForm::~TStandardForm() { m_form.removeEventFilter(m_filler.get()); }

QRect TStandardForm::ClientRect() const
{
    const int top = m_toolBar->isVisibleTo(&m_form) ? m_toolBar->sizeHint().height() : 0;
    return QRect(0, top, m_form.width(), std::max(0, m_form.height() - top));
}

void TStandardForm::Show()
{
    m_form.installEventFilter(m_filler.get());
    m_face->show();
    m_toolBar->show();
    Layout();
}

void TStandardForm::Hide()
{
    m_form.removeEventFilter(m_filler.get());
    m_face->hide();
    m_toolBar->hide();
}

void TStandardForm::Layout()
{
    m_face->setGeometry(m_form.rect());
    m_face->raise();
    m_toolBar->setGeometry(0, 0, m_form.width(), m_toolBar->sizeHint().height());
    const QRect client = ClientRect();
    QWidget* viewer = m_form.Components.HtmlFrame ? m_form.Components.HtmlFrame->ActiveViewer() : nullptr;
    QWidget* panel = m_form.BackgroundPanel();
    if (viewer && panel && viewer->parentWidget() == m_form.PanelSplitter()) {
        panel->setGeometry(client);
        panel->raise();
    } else if (viewer && viewer->parentWidget() == &m_form) {
        viewer->setGeometry(client);
        viewer->raise();
    }
    m_toolBar->raise();
}

QWidget* TMainForm::ToolBar() const { return m_standardForm ? m_standardForm->ToolBar() : nullptr; }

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
    RegisterWindow(this, this);
    ShownPage = parsed.page;
    StandardWindow();
    return true;
}

void DropMainViewerComponents(TComponents& components)
{
    components.Tree1.reset();
    components.Tree2.reset();
    components.Popups.reset();
    components.Favorites.reset();
    components.Slides.reset();
    components.Codecs.reset();
    components.MakeStartClip = nullptr;
    components.MakeCarClip = nullptr;
    components.MakeAboutBox = nullptr;
}

void TMainForm::StandardWindow()
{
    // A window already standard keeps everything, the skin's saved outline above all.
    if (m_standardOn) return;
    if (Components.TextSearch) Components.TextSearch->HideFindFields(true);
    if (PathInput) PathInput->HidePathInputs(true);
    if (!m_standardForm) m_standardForm = std::make_unique<TStandardForm>(*this, !AuxMode);
    m_standardForm->savedOutline = mask();
    m_standardForm->hadPanel = PanelBkgrd != nullptr;
    if (PanelBkgrd) m_standardForm->savedPanel = PanelBkgrd->geometry();
    m_standardOn = true;

    const QPoint place = pos();
    QPalette p = palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(p);
    setWindowFlags(Qt::Window);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    clearMask();
    setAcceptDrops(true);
    move(place);
    m_standardForm->Show();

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
        resize(AuxWindowSize(ShownPage, size(), lastPicture));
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
    if (!m_standardOn || !m_standardForm) return;
    m_standardOn = false;
    m_standardForm->Hide();
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    const QPoint place = pos();
    setWindowState(Qt::WindowNoState);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(Background.size());
    move(place);
    if (!m_standardForm->savedOutline.isEmpty()) setMask(m_standardForm->savedOutline);
    if (PanelBkgrd && m_standardForm->hadPanel) PanelBkgrd->setGeometry(m_standardForm->savedPanel);
    if (Components.TextSearch) Components.TextSearch->HideFindFields(false);
    if (PathInput) PathInput->HidePathInputs(false);
    setAcceptDrops(true);
    show();
    // Changing the frame hid the window and the page with it; a hidden page is taken for one
    // that could not be shown and is left where it is.
    if (Components.HtmlFrame) Components.HtmlFrame->FitArea();
}

void TMainForm::ShowHelpTopic(const std::string& topic)
{
    if (Desc.HelpFile.empty()) return;
    const std::string page = HelpTopicPage(Desc.HelpFile, topic);
    if (!PackFileExists(page)) return;
    if (!Components.PictureWindows || !Components.PictureWindows->BringPageToFront(page)) StartOwnProgram({page, "/h"});
    for (const std::string& title : HelpWindowTitles()) {
        TWindowHandle handle = 0;
        if (!FindWindowByTitle(title, handle)) continue;
        RestoreWindow(handle);
        break;
    }
}

void TStandardWindowComponent::StandardWindow() { m_form.StandardWindow(); }

void TStandardWindowComponent::ShowHelpTopic(const std::string& topic) { m_form.ShowHelpTopic(topic); }

void BuildStandardWindow(IMainWindow& window, TComponents& components)
{
    if (auto* form = dynamic_cast<TMainForm*>(&window)) components.Standard = std::make_unique<TStandardWindowComponent>(*form);
}
