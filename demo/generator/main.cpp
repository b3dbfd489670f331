/*
 * Picks one of the four generator modules from the first command-line argument and passes its
 * return value on as the exit status. Qt is set up first, since drawing text with QPainter needs a
 * QGuiApplication.
 */
#include "generator.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

const char* const kHelp =
    "usage: demo-generator skin OUT_DIR | media RUN_DIR | pictures RUN_DIR | pages SRC_DIR DST_DIR\n"
    "\n"
    "Makes the generated parts of the demo manual; demo/generate runs every mode in turn.\n";

} // namespace

int main(int argc, char** argv)
{
    // The skin is drawn with QPainter; no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform name is read from the environment while this object is constructed, so the
    // variable has to be set before it; a value already set by the user wins.
    QGuiApplication app(argc, argv);
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const QString mode = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc == 3 && mode == QStringLiteral("skin")) return GenerateSkin(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && mode == QStringLiteral("media")) return GenerateMedia(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && mode == QStringLiteral("pictures"))
        return GeneratePagePictures(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && mode == QStringLiteral("pages"))
        return ConvertPages(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fputs(kHelp, stderr);
    return 2;
}
