#include "app/program.h"

#include "app/standard_window.h"

#include "app/main_form.h"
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
#include <cstring>
#include <exception>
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

} // namespace

TRole RoleOf(int argc, const char* const* argv)
{
    // The thesaurus mark is an argument of its own or " /t" in a command line given whole, never
    // the "/t" inside a path such as /tmp/page.htm.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + std::max(argc, 1));
    if (ParseAuxArguments(arguments).thesaurus) return TRole::Thesaurus;
    return argc > 1 ? TRole::Help : TRole::MainViewer;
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
    TViewerApplication app(argc, argv);
    InstallFrameworkTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QApplication::setQuitOnLastWindowClosed(false);
    SetBusyCursorHook([](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    });
    FillValueTerminators();
    InitSharedPaths(argv[0]);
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
    const TRole role = RoleOf(argc, argv);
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
