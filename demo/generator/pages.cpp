/*
 * Mirrors a folder tree from srcDir into dstDir, recoding UTF-8 text files to Windows-1251 and
 * copying other files byte for byte. ConvertPages reads each file whole, lets IsTextFile judge the
 * suffix and DeclaresUtf8 the content, and recodes only when both allow it. The first problem goes
 * through Fail, whose 1 becomes the result; files written before it stay in place.
 */
#include "generator.h"

#include "data/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

bool IsTextFile(const QString& name)
{
    static const QStringList kTextSuffixes = {
        QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("txt"), QStringLiteral("css"),
        QStringLiteral("inf"), QStringLiteral("diz"), QStringLiteral("idx"), QStringLiteral("js"),
    };
    return kTextSuffixes.contains(QFileInfo(name).suffix().toLower());
}

// A page that says it is UTF-8 stays UTF-8, as a manual's author may ship it.
bool DeclaresUtf8(const QByteArray& bytes)
{
    // Only the first 4096 bytes are searched, in lower case, so a declaration further down does
    // not count and the file is recoded.
    const QByteArray head = bytes.left(4096).toLower();
    return head.contains("charset=utf-8") || head.contains("charset=\"utf-8\"");
}

int Fail(const QString& file, const char* problem)
{
    std::fprintf(stderr, "demo-generator: %s: %s\n", qPrintable(file), problem);
    return 1;
}

} // namespace

int ConvertPages(const QString& srcDir, const QString& dstDir)
{
    const QDir source(srcDir);
    if (!source.exists()) return Fail(srcDir, "no such folder");
    QDirIterator it(srcDir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = dstDir + QLatin1Char('/') + source.relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) return Fail(path, "cannot be read");
        QByteArray bytes = in.readAll();
        if (IsTextFile(path) && !DeclaresUtf8(bytes)) {
            const auto converted = Utf8ToCp1251(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            if (!converted) return Fail(path, "is not UTF-8 text that Windows-1251 can hold");
            bytes = QByteArray(converted->data(), static_cast<qsizetype>(converted->size()));
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return Fail(target, "cannot be written");
        // Permissions are carried over only for executable files, so programs and scripts in the
        // tree can still be run.
        if (QFileInfo(path).isExecutable()) out.setPermissions(in.permissions());
    }
    return 0;
}
