/*
 * Gives sound tests a running PulseAudio daemon and a tone to play. StartAudioDaemon first asks
 * whether a daemon already answers and starts one only if not; StopAudioDaemon ends just the
 * process started here, so a daemon found running is left alone. ToneWav needs no daemon and
 * builds its file in memory.
 */
#include "common/audio_daemon.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace {

// Stays set even when the daemon fails to come up, so a further start gives up at once until
// StopAudioDaemon clears it.
QProcess* s_daemon = nullptr;

bool Succeeds(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A daemon just started answers before its null sink is loaded; a player then finds no output.
bool DaemonAnswers()
{
    // Without pactl only the running process can be checked, not its sinks.
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return Succeeds(QStringLiteral("pulseaudio"), {QStringLiteral("--check")});
    QProcess sinks;
    sinks.setStandardErrorFile(QProcess::nullDevice());
    sinks.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    return sinks.waitForFinished() && sinks.exitStatus() == QProcess::NormalExit && sinks.exitCode() == 0 &&
           !sinks.readAllStandardOutput().trimmed().isEmpty();
}

// Writes the low byte first, as WAV files need: 22050 in two bytes is 22 56.
void Put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

bool StartAudioDaemon()
{
    if (DaemonAnswers()) return true;
    if (s_daemon || QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) return false;
    s_daemon = new QProcess;
    s_daemon->setStandardOutputFile(QProcess::nullDevice());
    s_daemon->setStandardErrorFile(QProcess::nullDevice());
    s_daemon->start(QStringLiteral("pulseaudio"), {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1")});
    s_daemon->waitForStarted();
    // Up to 100 tries, 100 ms apart, given up early if the process ends.
    for (int i = 0; i < 100 && s_daemon->state() == QProcess::Running && !DaemonAnswers(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return DaemonAnswers();
}

void StopAudioDaemon()
{
    if (!s_daemon) return;
    s_daemon->terminate();
    if (!s_daemon->waitForFinished(5000)) {
        s_daemon->kill();
        s_daemon->waitForFinished();
    }
    delete s_daemon;
    s_daemon = nullptr;
}

std::string ToneWav(int milliseconds)
{
    constexpr int kRate = 22050;
    const int samples = kRate * milliseconds / 1000;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        // The peak is 0.3 * 32767, about 9830, well inside 16 bits.
        const double s = std::sin(2.0 * M_PI * 440.0 * i / kRate) * 0.3;
        Put(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767)), 2);
    }
    std::string wav = "RIFF";
    // The header has 44 bytes and this size leaves out the first 8, hence 36.
    Put(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, 1, 2);
    Put(wav, 1, 2);
    Put(wav, kRate, 4);
    Put(wav, kRate * 2, 4);
    Put(wav, 2, 2);
    Put(wav, 16, 2);
    wav += "data";
    Put(wav, static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}
