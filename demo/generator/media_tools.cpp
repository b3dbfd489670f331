// The tools of media_tools.h: files, the programs the media are made with, the
// drawings' font and colour blend.

#include "media_tools.h"

#include "data/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>

namespace demo_media {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Never returns, and callers count on that. GenerateMedia catches this type inside each job's
// thread; an exception of another type would leave the thread and end the program.
void Throw(const QString& subject, const QString& problem) { throw EMediaFailure{subject + U(": ") + problem}; }

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // The result is not checked here: if the folder is missing, opening the file fails and reports
    // it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Throw(path, U("cannot be written"));
}

QByteArray WindowsText(const char* utf8)
{
    // Expects bare LF line ends; a CR LF in the source would become CR CR LF.
    const std::string text = QString::fromUtf8(utf8).replace(U("\n"), U("\r\n")).toStdString();
    const auto converted = Utf8ToCp1251(text);
    if (!converted) Throw(U("text"), U("holds a character outside Windows-1251"));
    return QByteArray(converted->data(), static_cast<qsizetype>(converted->size()));
}

// Stops at the first zero byte, so it suits text, not binary data.
QByteArray Utf8(const char* text) { return QByteArray(text); }

TPipedProgram::TPipedProgram(const QString& program, const QStringList& args) : m_program(program)
{
    m_process.setProgram(program);
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(30000)) Throw(program, U("cannot be started (is it installed?)"));
}

// After a successful Finish there is nothing to do. When Write or Finish throws, this ends the
// program still running.
TPipedProgram::~TPipedProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void TPipedProgram::Write(const QByteArray& bytes)
{
    if (m_process.write(bytes) != bytes.size()) Throw(m_program, U("stopped reading its input"));
    // QProcess queues without limit, so this waits until at most 4 MiB remain. With 3 MiB frames
    // the first may stay queued; the second makes up to 6 MiB and has to wait.
    while (m_process.bytesToWrite() > (4 << 20))
        if (!m_process.waitForBytesWritten(60000)) Throw(m_program, U("stopped reading its input"));
}

void TPipedProgram::Finish(const QString& output)
{
    // Signals the end of input; a program that reads until then would otherwise run into the
    // timeout below. No Write may follow.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(120000)) Throw(m_program, U("did not finish making ") + output);
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        Throw(output, m_program + U(" failed: ") + QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed());
    // A zero exit code alone is not taken as success: the output must exist and hold something.
    if (!QFileInfo(output).isFile() || QFileInfo(output).size() == 0) Throw(output, m_program + U(" wrote nothing"));
}

QStringList BitExact()
{
    return {U("-fflags"), U("+bitexact"), U("-flags:v"), U("+bitexact"), U("-flags:a"), U("+bitexact")};
}

QFont Font(int pixels, bool bold)
{
    QFont font(U("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QColor Mix(QColor a, QColor b, double k)
{
    // Keeps each channel between those of `a` and `b`: 0.2 and 0.6 with k = 0.25 give 0.3, and k =
    // 2 gives `b`.
    k = std::clamp(k, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * k),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * k),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * k),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * k));
}

} // namespace demo_media
