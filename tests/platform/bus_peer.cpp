// A second process for the instance bus tests. It opens the windows its arguments name,
// registers them and writes what happens to a log file, one UTF-8 line per event:
//   --log PATH          the log file (appended)
//   --window TITLE      a visible window
//   --hidden TITLE      a window that is never shown
//   --minimized TITLE   a window shown minimised
//   --untitled          a visible window without a title
// Lines: "folder F", "window N HANDLE", "ready PID", "copydata N SENDER COMMAND COUNT KIND0 S0",
// "replied OK", "handler-end N", "user N MSG W L", "called-back OK", "shown N", "normal N",
// "closed N". A copy-data record is answered with the query reply, sent synchronously to the
// sender, and the handler then sleeps a little before it returns.

#include "data/text.h"
#include "platform/instance_bus.h"
#include "platform/instance_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QStringList>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Private messages the tests use: a call back to the window in wParam, a stall of wParam
// milliseconds inside the handler, and the end of the peer.
constexpr unsigned kCallMeBack = kWmUser + 300;
constexpr unsigned kCalledBack = kWmUser + 301;
constexpr unsigned kStall = kWmUser + 302;
constexpr unsigned kQuit = kWmUser + 303;

namespace {

std::FILE* g_log = nullptr;

void Log(const std::string& line)
{
    if (!g_log) return;
    std::fputs((line + "\n").c_str(), g_log);
    std::fflush(g_log);
}

class TPeerWindow final : public QWidget, public TBusReceiver {
public:
    explicit TPeerWindow(int index) : m_index(index) {}

    void OnCopyData(TWindowHandle sender, const std::string& bytes) override
    {
        RInstanceRecord record;
        if (!DecodeInstanceRecord(bytes, record)) {
            Log("copydata-short " + std::to_string(m_index) + " " + std::to_string(bytes.size()));
            return;
        }
        Log("copydata " + std::to_string(m_index) + " " + std::to_string(sender) + " " +
            std::to_string(record.command) + " " + std::to_string(record.count) + " " +
            std::to_string(record.kinds[0]) + " " + Cp1251ToUtf8(record.strings[0]));
        const bool replied = SendUserMessage(sender, kWmQueryReply, 1, 0);
        Log(std::string("replied ") + (replied ? "1" : "0"));
        // A sender that did not wait for the handler would be back before this ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Log("handler-end " + std::to_string(m_index));
    }

    void OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t lParam) override
    {
        Log("user " + std::to_string(m_index) + " " + std::to_string(msg) + " " + std::to_string(wParam) + " " +
            std::to_string(lParam));
        if (msg == kCallMeBack) {
            const bool ok = SendUserMessage(wParam, kCalledBack, lParam, 0);
            Log(std::string("called-back ") + (ok ? "1" : "0"));
        } else if (msg == kStall) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
            Log("stall-end " + std::to_string(m_index));
        } else if (msg == kQuit) {
            QApplication::quit();
        }
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Show) Log("shown " + std::to_string(m_index));
        if (e->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState)
            Log("normal " + std::to_string(m_index));
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        Log("closed " + std::to_string(m_index));
        QWidget::closeEvent(e);
    }

private:
    int m_index;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    std::vector<std::unique_ptr<TPeerWindow>> windows;
    std::vector<QString> kinds;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--log") && i + 1 < args.size()) {
            g_log = std::fopen(args[++i].toLocal8Bit().constData(), "a");
        } else if ((a == QStringLiteral("--window") || a == QStringLiteral("--hidden") ||
                    a == QStringLiteral("--minimized")) &&
                   i + 1 < args.size()) {
            windows.push_back(std::make_unique<TPeerWindow>(static_cast<int>(windows.size())));
            windows.back()->setWindowTitle(args[++i]);
            kinds.push_back(a);
        } else if (a == QStringLiteral("--untitled")) {
            windows.push_back(std::make_unique<TPeerWindow>(static_cast<int>(windows.size())));
            kinds.push_back(QStringLiteral("--window"));
        }
    }
    Log("folder " + InstanceBusFolder());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        TPeerWindow* w = windows[i].get();
        w->resize(200, 100);
        const TWindowHandle handle = RegisterWindow(w, w);
        if (kinds[i] == QStringLiteral("--window")) w->show();
        if (kinds[i] == QStringLiteral("--minimized")) w->showMinimized();
        Log("window " + std::to_string(i) + " " + std::to_string(handle));
    }
    Log("ready " + std::to_string(::getpid()));
    const int result = QApplication::exec();
    windows.clear();
    return result;
}
