#pragma once

// The program entry of the viewer: the choice of its role and the start of the main viewer.

#include <functional>
#include <string>
#include <vector>

class QString;
class QTranslator;

// The role a command line selects: "/t" (an argument of its own, or " /t" in a command line given
// as one argument), the thesaurus window; any other argument, a help or picture window; none, the
// main viewer. One argument that names a folder, or a file named Mev.dhl, opens the manual of that
// run folder in the main viewer; "--version" or "--help" alone answers on standard output.
enum class TRole { MainViewer, Thesaurus, Help, Version, Usage };

struct RStartChoice {
    TRole role = TRole::MainViewer;
    // The run folder an argument named (native, as given); empty: the executable's folder or
    // MANUAL_RUN_DIR.
    std::string runDir;
};

// Whether a native path names an existing folder.
using TIsFolder = std::function<bool(const std::string& nativePath)>;

// The arguments without the program's name.
RStartChoice ChooseStart(const std::vector<std::string>& arguments, const TIsFolder& isFolder);
TRole RoleOf(int argc, const char* const* argv);

// What "--version" and "--help" print.
std::string VersionText();
std::string UsageText();

// Qt's own dialogs (print, files, messages) in Russian, from the translation qtbase_ru.qm in the
// folder; owned by the application. Nullptr, and Qt's English kept, when it cannot be loaded.
QTranslator* InstallFrameworkTranslation(const QString& folder);

int RunViewer(int argc, char** argv);
