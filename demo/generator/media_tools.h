#pragma once

// What the parts of the demo's media share: the failure that stops the generation, writing files,
// running ffmpeg and ImageMagick, and the font and colour blend of the drawn frames. The parts
// live in namespace demo_media, so that their short names stay apart from the page pictures'.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace demo_media {

inline constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Files and programs

// What stops the media generation: the file or program and what went wrong with it.
struct EMediaFailure {
    QString what;
};

QString U(const char* utf8);

void Throw(const QString& subject, const QString& problem);

void WriteFile(const QString& path, const QByteArray& bytes);

// A Russian text of the manual's era: Windows-1251 with CR LF line ends.
QByteArray WindowsText(const char* utf8);

QByteArray Utf8(const char* text);

// Runs a program with an argument list (no shell), feeding it bytes on standard input as it
// takes them, so that a long stream of frames never piles up in memory.
class TPipedProgram {
public:
    TPipedProgram(const QString& program, const QStringList& args);
    ~TPipedProgram();

    void Write(const QByteArray& bytes);
    void Finish(const QString& output);

private:
    QString m_program;
    QProcess m_process;
};

// The options that keep ffmpeg's output the same from run to run.
QStringList BitExact();

// ---------------------------------------------------------------------------------------------
// Drawing

QFont Font(int pixels, bool bold = false);

QColor Mix(QColor a, QColor b, double k);

// One spelling of the title for the start clip and for its background.
inline constexpr const char* kTitle = "Автомобиль Демо";
inline constexpr const char* kSubtitle = "Руководство по ремонту и эксплуатации";

} // namespace demo_media
