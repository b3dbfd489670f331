#pragma once

// The program entry of the viewer: the choice of its role and the start of the main viewer.

class QString;
class QTranslator;

// The role a command line selects: "/t" (an argument of its own, or " /t" in a command line given
// as one argument), the thesaurus window; any other argument, a help or picture window; none, the
// main viewer.
enum class TRole { MainViewer, Thesaurus, Help };
TRole RoleOf(int argc, const char* const* argv);

// Qt's own dialogs (print, files, messages) in Russian, from the translation qtbase_ru.qm in the
// folder; owned by the application. Nullptr, and Qt's English kept, when it cannot be loaded.
QTranslator* InstallFrameworkTranslation(const QString& folder);

int RunViewer(int argc, char** argv);
