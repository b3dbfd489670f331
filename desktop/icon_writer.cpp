// Writes the program's icon for the desktop, drawn by the skins' own code, into an icon theme's
// folders: OUT_DIR/hicolor/<size>x<size>/apps/<name>.png.

#include "authoring/skin_pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: icon-writer OUT_DIR NAME\n", stderr);
        return 2;
    }
    // Drawing needs a GUI application, never a display: the build may run without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !DrawEmblemIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "icon-writer: %s: cannot be written\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
