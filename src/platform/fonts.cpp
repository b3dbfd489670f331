/*
 * Registers font files with Qt's font database and keeps the ids it returns in one process-wide
 * map, a stack of ids per native path. An add pushes an id and a removal pops the newest, so the
 * two calls pair up for each file.
 */
#include "platform/fonts.h"

#include "data/paths.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace {

// The registrations of each file by its native path, so that any spelling of the Windows path
// finds them.
std::map<std::string, std::vector<int>>& Registered()
{
    static std::map<std::string, std::vector<int>> registered;
    return registered;
}

} // namespace

bool AddFontFile(std::string_view winPath)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const auto native = WinToNative(winPath);
    if (!native) return false;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(*native));
    if (id < 0) return false;
    Registered()[*native].push_back(id);
    return true;
}

bool RemoveFontFile(std::string_view winPath)
{
    const auto native = WinToNative(winPath);
    if (!native) return false;
    const auto found = Registered().find(*native);
    if (found == Registered().end()) return false;
    const int id = found->second.back();
    found->second.pop_back();
    // An emptied entry is erased, so a path that is found holds at least one id; the back() above
    // relies on that.
    if (found->second.empty()) Registered().erase(found);
    return QFontDatabase::removeApplicationFont(id);
}
