/*
 * Writes the pictures that DrawDemoSkin returns as files into one folder, which is made first if
 * needed; a folder that can't be made ends the run at once with 1.
 */
#include "generator.h"

#include "authoring/skin_pictures.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int GenerateSkin(const QString& outDir)
{
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "demo-generator: cannot make %s\n", outDir.toLocal8Bit().constData());
        return 1;
    }
    int result = 0;
    for (const RSkinFile& file : DrawDemoSkin()) {
        const QString path = outDir + QLatin1Char('/') + QString::fromStdString(file.name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.bytes) != file.bytes.size()) {
            std::fprintf(stderr, "demo-generator: cannot write %s\n", path.toLocal8Bit().constData());
            // The loop goes on, so one failed file doesn't hold back the rest.
            result = 1;
        }
    }
    return result;
}
