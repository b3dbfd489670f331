#pragma once

// The standard form of the main window: a plain sizeable window with a small tool bar, which the
// main viewer takes on "standartwin" and every picture or help window has for its whole life;
// the help topics, shown in the system's own help window; and the start of the program's own
// processes for those windows.

#include "components/components.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IMainWindow;
class QToolBar;
class QWidget;

// The title by which the main viewer finds its picture and help windows.
std::string PictureWindowTitle();

// What the arguments of a picture, help or thesaurus window say (Windows-1251, the program's
// name not among them).
struct RAuxArguments {
    std::string page;
    bool help = false;      // " /h": a help window
    bool thesaurus = false; // " /t": the thesaurus window
};
// The switches "/h" and "/t" count as separate arguments and as " /h", " /t" inside the line the
// arguments make; quotes are dropped, blanks trimmed. A native absolute page becomes its
// Windows path.
RAuxArguments ParseAuxArguments(const std::vector<std::string>& arguments);

// The size of a picture or help window for its page: 780 x 550 for the wiring schemes, the last
// picture's size plus 45 by 90 for a picture, else the size it has.
QSize AuxWindowSize(const std::string& page, QSize current, QSize lastPicture);
// Left 40, top 30, moved to the edge of the work area where the window would pass it.
QPoint AuxWindowPosition(QSize size, const QRect& workArea);

// The page of a help topic: the page T + ".htm" in the folder of the help file.
std::string HelpTopicPage(const std::string& helpFile, const std::string& topic);

// Starts the program's own executable with the arguments, without waiting; a test puts its own in
// place so that nothing is really started. An empty starter puts the real one back.
using TOwnProgramStarter = std::function<bool(const std::vector<std::string>& arguments)>;
TOwnProgramStarter SetOwnProgramStarter(TOwnProgramStarter starter);
bool StartOwnProgram(const std::vector<std::string>& arguments);

// The standard form a window takes: the tool bar and the plain face behind the page, kept filled
// to the window's size, and what the skinned form had (its outline, the panel's place), kept to
// give it back. It knows the window by its interface alone.
class TStandardForm {
public:
    // With the skin button, the tool bar has a button that calls backToSkin.
    TStandardForm(IMainWindow& window, bool withSkinButton, std::function<void()> backToSkin);
    ~TStandardForm();
    QToolBar* ToolBar() const { return m_toolBar; }
    bool IsOn() const { return m_on; }
    // The window becomes a plain sizeable one, its find fields and path inputs hidden and the
    // tool bar shown; where and how big it shows is the window's to say. Nothing while it is on.
    void Enter();
    // The skinned form again, as it was, shown.
    void Leave();
    // The room left for the page.
    QRect ClientRect() const;
    void Layout();

private:
    class TFiller;
    IMainWindow& m_window;
    QWidget& m_form;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_face = nullptr;
    std::unique_ptr<TFiller> m_filler;
    bool m_on = false;
    QRegion m_savedOutline;
    QRect m_savedPanel;
    bool m_hadPanel = false;
};

// What a picture, help or thesaurus window has no use for among the components the factories
// made: the trees, popups, favourites, slides, codecs and the makers of the main viewer's extras.
void DropMainViewerComponents(TComponents& components);

// The component that gives the dispatcher the standard form and the help topics.
class TStandardWindowComponent : public IStandardWindow {
public:
    // standardWindow gives the window its standard form.
    TStandardWindowComponent(IMainWindow& window, std::function<void()> standardWindow)
        : m_window(window), m_standardWindow(std::move(standardWindow))
    {
    }
    void StandardWindow() override;
    // Opens the help page of the topic in the help window.
    void ShowHelpTopic(const std::string& topic) override;

private:
    IMainWindow& m_window;
    std::function<void()> m_standardWindow;
};
