#include "app/program.h"

#include "app/interface_scale.h"
#include "app/main_form.h"
#include "app/standard_window.h"
#include "data/busy.h"
#include "data/cfs.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// An operation that fails without a trap of its own ends quietly: the event that started it is
// dropped, the program goes on.
class TViewerApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            return false;
        }
    }
};

// A file manager hands over the bundle the reader opened; the data were made on a case-blind
// disc, so its name counts in any letter case.
bool NamesBundle(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return AsciiLower(slash == std::string::npos ? path : path.substr(slash + 1)) == "mev.dhl";
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsNativeFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The run folder as its other processes inherit it: absolute, since they may start elsewhere.
std::string AbsoluteFolder(const std::string& folder)
{
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (ec) absolute = folder;
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

} // namespace

RStartChoice ChooseStart(const std::vector<std::string>& arguments, const TIsFolder& isFolder)
{
    if (arguments.size() == 1) {
        const std::string& only = arguments.front();
        if (only == "--version") return {TRole::Version, {}};
        if (only == "--help") return {TRole::Usage, {}};
        // A page or a picture is a file and never the bundle, so these leave the other roles be.
        if (!only.empty() && isFolder(only)) return {TRole::MainViewer, only};
        if (NamesBundle(only)) return {TRole::MainViewer, FolderOf(only)};
    }
    // The thesaurus mark is an argument of its own or " /t" in a command line given whole, never
    // the "/t" inside a path such as /tmp/page.htm.
    if (ParseAuxArguments(arguments).thesaurus) return {TRole::Thesaurus, {}};
    return {arguments.empty() ? TRole::MainViewer : TRole::Help, {}};
}

TRole RoleOf(int argc, const char* const* argv)
{
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + std::max(argc, 1));
    return ChooseStart(arguments, IsNativeFolder).role;
}

std::string VersionText() { return "manual-viewer " MANUAL_VERSION "\n"; }

std::string UsageText()
{
    return "usage: manual-viewer [RUN_DIR | RUN_DIR/Mev.dhl]\n"
           "       manual-viewer --version | --help\n"
           "\n"
           "Shows the electronic car manual whose run files (Mev.dhl, interface.dat) are in RUN_DIR.\n"
           "Without an argument the run folder is the one named by MANUAL_RUN_DIR, or else the\n"
           "folder the viewer was started from, so that a link to the viewer placed in a manual's\n"
           "run folder starts that manual.\n"
           "\n"
           "The viewer starts its own picture, help and thesaurus windows with a page as the\n"
           "argument; see manual-viewer(1).\n";
}

QTranslator* InstallFrameworkTranslation(const QString& folder)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru.qm"), folder) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release();
}

int RunViewer(int argc, char** argv)
{
    const RStartChoice choice =
        ChooseStart(std::vector<std::string>(argv + std::min(argc, 1), argv + std::max(argc, 1)), IsNativeFolder);
    // Answered before any window system is reached, so that they work without a display.
    if (choice.role == TRole::Version || choice.role == TRole::Usage) {
        std::cout << (choice.role == TRole::Version ? VersionText() : UsageText()) << std::flush;
        return 0;
    }
    // The picture, help and thesaurus windows this viewer starts find the same manual.
    if (!choice.runDir.empty()) ::setenv(kRunDirVariable, AbsoluteFolder(choice.runDir).c_str(), 1);
    FillValueTerminators();
    InitSharedPaths(argv[0]);
    // The other windows are started by a main viewer and take the scale it chose.
    if (choice.role == TRole::MainViewer) ChooseInterfaceScale(argc, argv);

    TViewerApplication app(argc, argv);
    InstallFrameworkTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QApplication::setQuitOnLastWindowClosed(false);
    SetBusyCursorHook([](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    });
    try {
        OpenPackFile(ExeDir + "interface.dat");
    } catch (const std::exception&) {
        // Without its container the manual cannot show anything: say so instead of vanishing.
        QMessageBox::critical(nullptr, QString(),
                              ToQString("Не удалось открыть файл "_w + ExeDir + "interface.dat"));
        return 1;
    }
    SetPackBasePath(DataDir);

    auto form = std::make_unique<TMainForm>();
    const TRole role = choice.role;
    bool started = false;
    if (role == TRole::MainViewer) {
        started = form->StartUp();
    } else {
        // The other windows end with their window.
        QApplication::setQuitOnLastWindowClosed(true);
        std::vector<std::string> arguments;
        const QStringList given = QCoreApplication::arguments();
        for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(FromQString(given[i]));
        started = role == TRole::Thesaurus ? form->BuildThesaurusWindow(arguments) : form->StartAuxWindow(arguments);
    }
    if (!started) {
        const RStartFailure& failure = form->StartFailure();
        if (!failure.message.empty()) std::cerr << "manual-viewer: " << failure.message << std::endl;
        return failure.status;
    }
    return app.exec();
}
