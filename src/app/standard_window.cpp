/*
 * Switches a window between its skinned form and a plain framed one, and starts further processes
 * of the program for help and other pages. Enter saves the mask and the panel's geometry before it
 * changes the frame, an event filter calls Layout on resize and show while the form is on, and
 * Leave puts back what was saved. The free functions parse the arguments of such a process and
 * work out its window's size and place. Process starts go through StartOwnProgram, whose
 * replaceable starter is one static shared by the whole program.
 */
#include "app/standard_window.h"

#include "components/main_window.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/instance_bus.h"
#include "platform/html/html_names.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

// Made on first use and empty until a starter is set; StartOwnProgram takes an empty one to mean a
// real process.
TOwnProgramStarter& Starter()
{
    static TOwnProgramStarter starter;
    return starter;
}

// The program as it was started, not the file a link to it leads to: the manual it runs is found
// beside the name it was started by.
QString OwnProgram()
{
    // A name without a slash was looked up by the shell, so it says nothing of the folder and Qt's
    // path is used. Otherwise "bin/viewer" in the current folder /opt/manual gives
    // /opt/manual/bin/viewer.
    const QStringList arguments = QCoreApplication::arguments();
    const QString started = arguments.isEmpty() ? QString() : arguments.first();
    if (!started.contains(QLatin1Char('/'))) return QCoreApplication::applicationFilePath();
    return QDir::current().absoluteFilePath(started);
}

// Only sets found, never clears it, so a switch already seen as an argument of its own stays set.
void EraseFirst(std::string& text, const std::string& what, bool& found)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos) return;
    found = true;
    text.erase(at, what.size());
}

std::vector<std::string> HelpWindowTitles()
{
    // ShowHelpTopic tries these in order and stops at the first window found, so the bare manual
    // title comes last.
    const std::string manual = "Руководство по ремонту и эксплуатации автомобиля"_w;
    return {"Help System: " + manual, "Справка: "_w + manual, "Help Topics: " + manual, manual};
}

} // namespace

std::string PictureWindowTitle() { return "Увеличенная картинка"_w; }

// The one argument "C:\a.htm /h" gives the page C:\a.htm with help set, the same as the two
// arguments "C:\a.htm" and "/h".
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
        // Pieces are joined by one blank, so a path that came split at its blank is whole again:
        // "My" and "page.htm" give "My page.htm".
        line += (line.empty() ? "" : " ") + piece;
    }
    line = TrimBlanks(line);
    EraseFirst(line, " /h", out.help);
    EraseFirst(line, " /t", out.thesaurus);
    out.page = TrimBlanks(line);
    if (out.page.starts_with('/')) out.page = NativeToWin(out.page);
    return out;
}

// The scheme names are tested before the extension, since they end in .bmp too and would otherwise
// be sized as pictures. A last picture of 400 x 300 gives 445 x 390; with an unset or empty size
// the window keeps its current one.
QSize AuxWindowSize(const std::string& page, QSize current, QSize lastPicture)
{
    const std::string name = LocaleLower(FileNameOf(page));
    if (name == "scheme.bmp" || name == "scheme_lux.bmp") return QSize(780, 550);
    const std::string ext = LocaleLower(ExtensionOf(page));
    const bool picture = ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg";
    if (picture && lastPicture.isValid() && !lastPicture.isEmpty()) return lastPicture + QSize(45, 90);
    return current;
}

// Each axis is judged alone: a window of 1000 x 600 in a work area of 1024 x 768 goes to left 0,
// because 1040 passes 1024, but keeps top 30.
QPoint AuxWindowPosition(QSize size, const QRect& workArea)
{
    QPoint at(40, 30);
    if (at.x() + size.width() > workArea.width()) at.setX(0);
    if (at.y() + size.height() > workArea.height()) at.setY(0);
    return at;
}

std::string HelpTopicPage(const std::string& helpFile, const std::string& topic)
{
    // The backslash stays with the folder, so "C:\Man\book.hlp" and the topic "find" give
    // "C:\Man\find.htm"; a help file without a folder gives "find.htm".
    const std::size_t sep = helpFile.find_last_of('\\');
    const std::string folder = sep == std::string::npos ? std::string() : helpFile.substr(0, sep + 1);
    return folder + topic + ".htm";
}

// Returns the starter that was in place, so that the caller can put it back afterwards.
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
        // Returning false below lets the window handle the event as well; the filter only adds the
        // layout to it.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) m_form.Layout();
        return false;
    }

private:
    TStandardForm& m_form;
};

TStandardForm::TStandardForm(IMainWindow& window, bool withSkinButton, std::function<void()> backToSkin)
    : m_window(window), m_form(*window.WindowWidget()), m_toolBar(new QToolBar(&m_form)), m_face(new QWidget(&m_form)),
      m_filler(std::make_unique<TFiller>(*this))
{
    // The face and the tool bar are children of the window, which deletes them. Both stay hidden
    // until Enter, so building this object leaves the skinned look unchanged.
    m_face->setAutoFillBackground(true);
    QPalette p = m_face->palette();
    p.setColor(QPalette::Window, m_form.palette().color(QPalette::Button));
    m_face->setPalette(p);
    m_face->hide();

    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setAutoFillBackground(true);
    m_toolBar->setMovable(false);
    QStyle* style = m_form.style();
    QAction* print = m_toolBar->addAction(style->standardIcon(QStyle::SP_FileIcon), ToQString("Печать"_w));
    print->setToolTip(ToQString("Напечатать текущий файл"_w));
    QObject::connect(print, &QAction::triggered, &m_form, [&window] {
        // The frame is looked up at each click, not kept from the time of construction, and a
        // window without one ignores the button.
        if (IHtmlFrame* frame = window.WindowComponents().HtmlFrame.get()) frame->PrintPage();
    });
    if (withSkinButton) {
        QAction* skin = m_toolBar->addAction(style->standardIcon(QStyle::SP_TitleBarNormalButton), ToQString("Свернуть"_w));
        skin->setToolTip(ToQString("Вернуться к красивому окошку"_w));
        QObject::connect(skin, &QAction::triggered, &m_form, std::move(backToSkin));
    }
    m_toolBar->hide();
}

// The window must still exist here, so it has to outlive this object.
TStandardForm::~TStandardForm() { m_form.removeEventFilter(m_filler.get()); }

QRect TStandardForm::ClientRect() const
{
    // isVisibleTo asks whether the bar would show if the window did. isVisible would be false
    // while the window is hidden, as it is after a change of flags, and the page would then slide
    // under the bar.
    const int top = m_toolBar->isVisibleTo(&m_form) ? m_toolBar->sizeHint().height() : 0;
    return QRect(0, top, m_form.width(), std::max(0, m_form.height() - top));
}

void TStandardForm::Enter()
{
    // A window already standard keeps everything, the skin's saved outline above all.
    if (m_on) return;
    if (ITextSearch* search = m_window.WindowComponents().TextSearch.get()) search->HideFindFields(true);
    if (TPathInputBox* input = m_window.PathInputBox()) input->HidePathInputs(true);
    // The outline and the panel's place are read before clearMask and Layout overwrite them; Leave
    // has no other source for them.
    m_savedOutline = m_form.mask();
    QWidget* panel = m_window.BackgroundPanel();
    m_hadPanel = panel != nullptr;
    if (panel) m_savedPanel = panel->geometry();
    m_on = true;

    // Changing the window flags hides the window and may move it, so its place is noted first and
    // set again afterwards.
    const QPoint place = m_form.pos();
    QPalette p = m_form.palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    m_form.setPalette(p);
    m_form.setWindowFlags(Qt::Window);
    // Lifts the limits of a fixed size, such as the one Leave sets, without which the user could
    // not size the window.
    m_form.setMinimumSize(0, 0);
    m_form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_form.clearMask();
    m_form.setAcceptDrops(true);
    m_form.move(place);
    m_form.installEventFilter(m_filler.get());
    m_face->show();
    m_toolBar->show();
    Layout();
}

void TStandardForm::Leave()
{
    if (!m_on) return;
    m_on = false;
    // The filter goes first: the fixed size set below sends a resize, and Layout would then
    // stretch the page over the skin.
    m_form.removeEventFilter(m_filler.get());
    m_face->hide();
    m_toolBar->hide();
    QPalette p = m_form.palette();
    p.setColor(QPalette::Window, Qt::white);
    m_form.setPalette(p);
    const QPoint place = m_form.pos();
    // A maximised or minimised state is dropped before the window takes the fixed size of the
    // skin's picture.
    m_form.setWindowState(Qt::WindowNoState);
    m_form.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    if (const QImage* face = m_window.BackBuffer()) m_form.setFixedSize(face->size());
    m_form.move(place);
    if (!m_savedOutline.isEmpty()) m_form.setMask(m_savedOutline);
    QWidget* panel = m_window.BackgroundPanel();
    // A panel that did not exist at Enter has no saved geometry, so it is left where it is.
    if (panel && m_hadPanel) panel->setGeometry(m_savedPanel);
    TComponents& k = m_window.WindowComponents();
    if (k.TextSearch) k.TextSearch->HideFindFields(false);
    if (TPathInputBox* input = m_window.PathInputBox()) input->HidePathInputs(false);
    m_form.setAcceptDrops(true);
    m_form.show();
    // Changing the frame hid the window and the page with it; a hidden page is taken for one
    // that could not be shown and is left where it is.
    if (k.HtmlFrame) k.HtmlFrame->FitArea();
}

void TStandardForm::Layout()
{
    // The stacking is built from the bottom up: the face covers the skin, the page goes above it
    // and the tool bar is raised last.
    m_face->setGeometry(m_form.rect());
    m_face->raise();
    m_toolBar->setGeometry(0, 0, m_form.width(), m_toolBar->sizeHint().height());
    const QRect client = ClientRect();
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    QWidget* viewer = frame ? frame->ActiveViewer() : nullptr;
    QWidget* panel = m_window.BackgroundPanel();
    // A viewer inside the splitter gets its geometry from the splitter, so the panel around it is
    // sized instead. A viewer directly on the window is sized itself.
    if (viewer && panel && viewer->parentWidget() == m_window.PanelSplitter()) {
        panel->setGeometry(client);
        panel->raise();
    } else if (viewer && viewer->parentWidget() == &m_form) {
        viewer->setGeometry(client);
        viewer->raise();
    }
    m_toolBar->raise();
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

void TStandardWindowComponent::ShowHelpTopic(const std::string& topic)
{
    const std::string& helpFile = m_window.Description().HelpFile;
    if (helpFile.empty()) return;
    const std::string page = HelpTopicPage(helpFile, topic);
    // A topic without a page ends here, before any process is started or window raised.
    if (!PackFileExists(page)) return;
    IPictureWindows* pictures = m_window.WindowComponents().PictureWindows.get();
    // A new process is started only when there is no picture window component or it reports that
    // it could not bring the page forward.
    if (!pictures || !pictures->BringPageToFront(page)) StartOwnProgram({page, "/h"});
    for (const std::string& title : HelpWindowTitles()) {
        TWindowHandle handle = 0;
        if (!FindWindowByTitle(title, handle)) continue;
        RestoreWindow(handle);
        break;
    }
}

void TStandardWindowComponent::StandardWindow() { m_standardWindow(); }
