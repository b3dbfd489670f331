/*
 * Sets up a bare window for component tests and turns pointer moves, presses, hints and commands
 * into lines of text in Calls instead of acting on them.
 */
#include "test_window.h"

#include <QHBoxLayout>

// Qt's parent chain owns Panel and Splitter: Window deletes its children when it goes. Window must
// stay declared before them, since both are created on it.
TTestWindow::TTestWindow() : Panel(new QWidget(&Window)), Splitter(new QSplitter(Qt::Horizontal, Panel))
{
    Window.resize(800, 600);
    Panel->setGeometry(33, 90, 673, 421);
    auto* layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);
    Panel->hide();
}

TTestWindow::~TTestWindow()
{
    // The components go first: they hold widgets of the window.
    Components = {};
}

void TTestWindow::PassPointerMove(QPoint point)
{
    Calls.push_back("move " + std::to_string(point.x()) + " " + std::to_string(point.y()));
}

void TTestWindow::PressFromCode(TElementKind kind, int index)
{
    Calls.push_back("press " + std::to_string(kind) + " " + std::to_string(index));
}

void TTestWindow::SetButtonHint(int index, const std::string& hint)
{
    Calls.push_back("hint " + std::to_string(index) + " " + hint);
}

// The sound is left out of the record.
void TTestWindow::ExecCommand(const std::string& command, const std::string& /*sound*/, bool silent, TElementKind kind, int index)
{
    Calls.push_back("exec " + command + " " + (silent ? "silent" : "loud") + " " + std::to_string(kind) + " " +
                    std::to_string(index));
}
