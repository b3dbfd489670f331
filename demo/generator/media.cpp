// The demo manual's media and files: the clips (drawn frame by frame, the car by a small renderer
// of its own), the songs and sounds (synthesised), the pictures, the archives, the font, the game
// and the codec stand-ins. ffmpeg encodes video and MP3, ImageMagick assembles the GIF.

#include "generator.h"

#include "rar_writer.h"

#include "data/text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Files and programs

// What stops the media generation: the file or program and what went wrong with it.
struct EMediaFailure {
    // Built by Throw as "subject: problem". GenerateMedia takes a non-empty text as the sign that
    // a job failed, so it must not be left empty.
    QString what;
};

// Decodes a literal as UTF-8, which the Cyrillic texts below need, and yields a QString, so that
// paths and messages can be joined with +.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Does not return: it leaves by exception, so the code after a check that calls it may assume that
// the check passed.
void Throw(const QString& subject, const QString& problem) { throw EMediaFailure{subject + U(": ") + problem}; }

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first, so callers may name nested paths. The result is not
    // tested here: if the folder cannot be made, opening the file fails next and the path is
    // reported.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Throw(path, U("cannot be written"));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Throw(path, U("cannot be read"));
    return file.readAll();
}

void MakeExecutable(const QString& path)
{
    // The new bits are joined to the permissions that the file already has, so the owner's write
    // permission stays. The file must exist by now.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                    QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// A Russian text of the manual's era: Windows-1251 with CR LF line ends.
QByteArray WindowsText(const char* utf8)
{
    // The literals use bare LF, and each becomes CR LF before the conversion. A text that already
    // held CR LF would come out as CR CR LF.
    const std::string text = QString::fromUtf8(utf8).replace(U("\n"), U("\r\n")).toStdString();
    const auto converted = Utf8ToCp1251(text);
    if (!converted) Throw(U("text"), U("holds a character outside Windows-1251"));
    // The bytes are copied with an explicit length, because the converted text lives in a local
    // that is gone after the return.
    return QByteArray(converted->data(), static_cast<qsizetype>(converted->size()));
}

// Runs a program with an argument list (no shell), feeding it bytes on standard input as it
// takes them, so that a long stream of frames never piles up in memory.
class TPipedProgram {
public:
    // The program starts here, so a constructed object has a program that did start. A missing
    // executable ends in an exception from the constructor, and nobody gets an object to write to.
    TPipedProgram(const QString& program, const QStringList& args) : m_program(program)
    {
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.start();
        if (!m_process.waitForStarted(30000)) Throw(program, U("cannot be started (is it installed?)"));
    }
    ~TPipedProgram()
    {
        // After a successful Finish the program has ended and nothing happens here. The kill
        // matters when an exception leaves the owner halfway: the program would otherwise go on
        // waiting for input that never comes. The wait is bounded to five seconds.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void Write(const QByteArray& bytes)
    {
        // QProcess::write only queues the bytes in memory; the loop below is what holds the caller
        // back until the program has taken them.
        if (m_process.write(bytes) != bytes.size()) Throw(m_program, U("stopped reading its input"));
        // Up to 4 MiB may stay queued. A frame of the car clip has 656 x 260 x 4 = 682240 bytes,
        // so about six of them can wait while the next is drawn. Each pass allows 60 seconds for
        // some progress, so a program that hangs ends in an error and not in an endless wait.
        while (m_process.bytesToWrite() > (4 << 20))
            if (!m_process.waitForBytesWritten(60000)) Throw(m_program, U("stopped reading its input"));
    }

    void Finish(const QString& output)
    {
        // The end of standard input tells the program that the stream is complete. Without closing
        // it, ffmpeg would wait for more frames until the timeout below. Bytes still queued are
        // written out first, during waitForFinished.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(120000)) Throw(m_program, U("did not finish making ") + output);
        // A crash and a non-zero exit code both count as failure, and what the program printed on
        // standard error becomes the message. The status is looked at before the file, since a
        // failed run may leave a partial one behind.
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            Throw(output, m_program + U(" failed: ") + QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed());
        // An exit code of zero is not enough: a missing or empty output file is reported as well.
        if (!QFileInfo(output).isFile() || QFileInfo(output).size() == 0) Throw(output, m_program + U(" wrote nothing"));
    }

private:
    QString m_program;
    QProcess m_process;
};

// The options that keep ffmpeg's output the same from run to run.
QStringList BitExact()
{
    // ffmpeg applies options to the next file named on its command line, so callers put these
    // directly before the output path. The container, the video and the audio encoder each need a
    // flag of their own.
    return {U("-fflags"), U("+bitexact"), U("-flags:v"), U("+bitexact"), U("-flags:a"), U("+bitexact")};
}

// ---------------------------------------------------------------------------------------------
// Sound: synthesis, WAV files, MP3 through ffmpeg

// A deterministic noise source (xorshift), so every build makes the same sounds.
class TNoise {
public:
    // Shifts and exclusive-ors turn a zero state into zero again, so a zero seed would make Next
    // return -1 for good; it is replaced by 1.
    explicit TNoise(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Maps the 32-bit state to the range from -1 to 1: the state 2147483648 gives 0, small
        // states come close to -1 and those near 2^32 close to 1.
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

// MIDI note 69 is the A of 440 Hz and twelve notes make an octave: 81 gives 880 Hz, 57 gives 220
// Hz and 45 gives 110 Hz.
double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

using TVoice = std::vector<float>;

// A stereo mix that voices are added into at a time, a gain and a place left to right.
class TMix {
public:
    // The length is cut to whole frames: 22050 x 0.045 = 992.25 gives 992. m_right takes its size
    // from m_left, which works because m_left is declared first and so is initialised first; the
    // methods rely on both having the same length.
    TMix(int rate, double seconds)
        : m_rate(rate), m_left(static_cast<std::size_t>(rate * seconds)), m_right(m_left.size()) {}

    int Rate() const { return m_rate; }
    std::size_t Frames() const { return m_left.size(); }

    // Sums a voice into both channels without any resampling, so the voice must have been made at
    // the rate of this mix. Levels may pass 1 here, as Pcm16 scales the whole mix at the end.
    void Add(const TVoice& voice, double at, double gain, double pan = 0.0)
    {
        // Equal-power panning: the squares of the two gains add up to the square of gain. At pan 0
        // each side gets 0.707 of it, at -1 the left gets all and the right nothing. Beyond -1 or
        // 1 a square root would be taken of a negative number.
        const double l = gain * std::sqrt(0.5 * (1.0 - pan)), r = gain * std::sqrt(0.5 * (1.0 + pan));
        const std::size_t start = static_cast<std::size_t>(std::max(0.0, at) * m_rate);
        // A voice that lasts beyond the end of the mix is cut there, so the final notes of a song
        // may be longer than the time left. A start before zero has been moved to zero above.
        for (std::size_t i = 0; i < voice.size() && start + i < m_left.size(); ++i) {
            m_left[start + i] += static_cast<float>(voice[i] * l);
            m_right[start + i] += static_cast<float>(voice[i] * r);
        }
    }

    // A small room: two feedback delays per side, crossed, mixed in quietly.
    void Room(double amount)
    {
        // The four delays, in seconds, differ so that their echoes do not fall on the same
        // moments. At 44100 Hz the first is 1309 frames long.
        const std::array<double, 4> delays = {0.0297, 0.0371, 0.0411, 0.0437};
        std::vector<float> wetL(m_left.size()), wetR(m_left.size());
        for (std::size_t k = 0; k < delays.size(); ++k) {
            const std::size_t d = static_cast<std::size_t>(delays[k] * m_rate);
            std::vector<float> line(m_left.size());
            // Even lines listen to the left channel and feed the right, odd ones the reverse; this
            // crossing spreads a voice that sits on one side.
            const auto& src = k % 2 ? m_right : m_left;
            // Each output sample takes 0.72 of the output d frames earlier. A single click thus
            // returns as 1, 0.72, 0.52 and so on; with a factor of 1 or more the echoes would
            // never die away.
            for (std::size_t i = 0; i < line.size(); ++i) line[i] = src[i] + (i >= d ? 0.72f * line[i - d] : 0.0f);
            auto& dst = k % 2 ? wetL : wetR;
            for (std::size_t i = 0; i < line.size(); ++i) dst[i] += line[i] * 0.25f;
        }
        // The dry channels are changed only after all four lines have been computed. Adding the
        // wet sound earlier would feed the echoes of one line into the next.
        for (std::size_t i = 0; i < m_left.size(); ++i) {
            m_left[i] += static_cast<float>(amount) * wetL[i];
            m_right[i] += static_cast<float>(amount) * wetR[i];
        }
    }

    void FadeOut(double seconds)
    {
        // The fade is no longer than the mix itself. A fade of zero frames skips the loop, and
        // with it the division by n.
        const std::size_t n = std::min(m_left.size(), static_cast<std::size_t>(seconds * m_rate));
        for (std::size_t i = 0; i < n; ++i) {
            // Counted backwards from the end: the very last frame gets the gain 0, and the gain
            // grows towards 1 for frames further from the end. Callers fade after Room, so that
            // the echoes fade too.
            const float g = static_cast<float>(i) / static_cast<float>(n);
            m_left[m_left.size() - 1 - i] *= g;
            m_right[m_right.size() - 1 - i] *= g;
        }
    }

    // 16-bit PCM, peak scaled to the given level; interleaved when stereo.
    QByteArray Pcm16(double peak, bool stereo) const
    {
        // The loudest sample is sought from this small floor upwards, so a silent mix gives a
        // finite scale and not a division by zero.
        float top = 1e-6f;
        for (std::size_t i = 0; i < m_left.size(); ++i)
            top = std::max({top, std::fabs(m_left[i]), std::fabs(m_right[i])});
        // One scale serves both channels, which keeps the balance between left and right. With a
        // peak of 0.85 the loudest sample becomes about 27852.
        const double scale = peak * 32767.0 / top;
        QByteArray out;
        out.reserve(static_cast<qsizetype>(m_left.size() * (stereo ? 4 : 2)));
        auto put = [&out](double v) {
            // Rounds to the nearest step and clamps before narrowing, since a value beyond 16 bits
            // would wrap round to the opposite sign and be heard as a click.
            const auto s = static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
            // The low byte goes first whatever the byte order of the host, because both the WAV
            // file and ffmpeg's s16le input expect little-endian samples.
            out.append(static_cast<char>(s & 0xFF));
            out.append(static_cast<char>((s >> 8) & 0xFF));
        };
        for (std::size_t i = 0; i < m_left.size(); ++i) {
            if (stereo) {
                put(m_left[i] * scale);
                put(m_right[i] * scale);
            } else {
                // Mono is the mean of the two channels, while the peak was measured on each
                // channel alone. A voice in the middle keeps its level; one panned to a side comes
                // out quieter.
                put(0.5 * (m_left[i] + m_right[i]) * scale);
            }
        }
        return out;
    }

private:
    int m_rate;
    std::vector<float> m_left, m_right;
};

// A canonical PCM WAV file around 16-bit samples.
QByteArray WavFile(const QByteArray& pcm16, int rate, int channels)
{
    QByteArray out;
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&out](std::uint16_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    out.append("RIFF");
    // The RIFF size counts everything after these first eight bytes: 4 for WAVE, 8 + 16 for the
    // format chunk and 8 for the data header make 36, and then the samples. As 16-bit samples fill
    // an even number of bytes, no padding byte is needed.
    put32(static_cast<std::uint32_t>(36 + pcm16.size()));
    out.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    // Bytes per second, for example 44100 x 2 x 2 = 176400 for stereo; the next field is the size
    // of one frame over all channels.
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.append("data");
    put32(static_cast<std::uint32_t>(pcm16.size()));
    out.append(pcm16);
    return out;
}

void WriteWav(const QString& path, const TMix& mix, bool stereo, double peak = 0.85)
{
    // The stereo flag decides both the layout of the samples and the channel count in the header.
    // The two must agree, or the file would play at the wrong speed.
    WriteFile(path, WavFile(mix.Pcm16(peak, stereo), mix.Rate(), stereo ? 2 : 1));
}

void WriteMp3(const QString& path, const TMix& mix, const QString& title)
{
    // Raw samples carry no header, so the format, rate and channel count before "-i -" are all
    // that ffmpeg knows of them, and they must match the stereo Pcm16 call below. The -y option
    // settles the overwrite question in advance, as standard input is taken by the samples.
    TPipedProgram ffmpeg(U("ffmpeg"), QStringList{U("-hide_banner"), U("-loglevel"), U("error"), U("-y"),
                                                 U("-f"), U("s16le"), U("-ar"), QString::number(mix.Rate()),
                                                 U("-ac"), U("2"), U("-i"), U("-"), U("-c:a"), U("libmp3lame"),
                                                 U("-b:a"), U("96k"), U("-metadata"), U("title=") + title,
                                                 U("-metadata"), U("album=") + U("Автомобиль Демо")}
                                         + BitExact() + QStringList{path});
    ffmpeg.Write(mix.Pcm16(0.89, true));
    ffmpeg.Finish(path);
}

// A struck tone: partials with their levels, a short attack and an exponential decay.
TVoice StruckTone(int rate, double freq, double seconds, const std::vector<double>& partials, double decay,
                  double attack = 0.004)
{
    // partials[k] is the level of harmonic k + 1, so the first entry is the fundamental. The
    // levels need not add up to 1, since the mix is scaled later.
    TVoice v(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double s = 0;
        // Higher harmonics die faster: with a decay of 3.0 the first three fall at rates of 3.0,
        // 4.8 and 6.6 per second, so the tone starts bright and ends mellow, as a struck string or
        // bar does.
        for (std::size_t k = 0; k < partials.size(); ++k)
            s += partials[k] * std::sin(2 * kPi * freq * static_cast<double>(k + 1) * t) * std::exp(-t * decay * (1.0 + 0.6 * k));
        // The first factor is the attack; the second brings the tone down to zero over its last 20
        // ms, because the exponential never quite reaches zero and a sudden end would click.
        const double env = std::min(1.0, t / attack) * std::min(1.0, (seconds - t) / 0.02);
        v[i] = static_cast<float>(s * env);
    }
    return v;
}

// A plucked string (Karplus-Strong): a burst of noise circulating in a damped delay line.
TVoice Pluck(int rate, double freq, double seconds, std::uint32_t seed, double damping = 0.996)
{
    TNoise noise(seed);
    // The length of the loop sets the pitch and is cut to whole samples: for 110 Hz at 44100 Hz,
    // 400.9 becomes 400. The line below keeps at least two samples, as the filter needs a
    // neighbour to average with.
    const std::size_t period = static_cast<std::size_t>(rate / freq);
    std::vector<float> line(std::max<std::size_t>(period, 2));
    // The burst of noise is the pluck itself. Another seed gives a slightly different attack, so
    // repeated notes do not sound like copies of one recording.
    for (float& x : line) x = noise.Next();
    TVoice v(static_cast<std::size_t>(rate * seconds));
    std::size_t pos = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t next = (pos + 1) % line.size();
        const float out = line[pos];
        // Each sample that leaves is put back as the mean of itself and its neighbour, a little
        // weaker. The averaging takes away the high partials first, and damping sets how long the
        // rest rings: 0.998 sounds on longer than 0.996.
        line[pos] = static_cast<float>(damping * 0.5 * (line[pos] + line[next]));
        pos = next;
        // A linear release over the last 30 ms, 1323 samples at 44100 Hz, keeps a string that is
        // still ringing from ending in a click.
        v[i] = out * std::min(1.0f, static_cast<float>(v.size() - i) / (0.03f * rate));
    }
    return v;
}

// A held tone with a soft attack and release, and a slow vibrato; odd partials for a reedy lead.
TVoice HeldTone(int rate, double freq, double seconds, const std::vector<double>& partials, double attack,
                double release, double vibrato = 0.0)
{
    TVoice v(static_cast<std::size_t>(rate * seconds));
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The phase is summed up sample by sample, so the vibrato bends the frequency without any
        // jump in the wave. It is a fraction of the frequency, swinging 5.5 times a second: 0.003
        // moves a 440 Hz tone by about 1.3 Hz either way.
        phase += 2 * kPi * freq * (1.0 + vibrato * std::sin(2 * kPi * 5.5 * t)) / rate;
        double s = 0;
        // All partials run from the one phase and so follow the vibrato together. A level of 0.0
        // leaves a harmonic out, which is how DriveSong gets a lead of odd harmonics.
        for (std::size_t k = 0; k < partials.size(); ++k) s += partials[k] * std::sin(phase * static_cast<double>(k + 1));
        // Attack and release are multiplied, not joined end to end. In a note shorter than both
        // together they overlap, and it never reaches its full level.
        const double env = std::min(1.0, t / attack) * std::min(1.0, std::max(0.0, seconds - t) / release);
        v[i] = static_cast<float>(s * env);
    }
    return v;
}

TVoice Kick(int rate)
{
    TVoice v(static_cast<std::size_t>(rate * 0.35));
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch drops quickly from 158 Hz at the start to about 53 Hz after a tenth of a
        // second, and settles towards 48 Hz. The fast fall is heard as the knock of the beater,
        // the rest as the body of the drum.
        phase += 2 * kPi * (48.0 + 110.0 * std::exp(-t * 30.0)) / rate;
        v[i] = static_cast<float>(std::sin(phase) * std::exp(-t * 9.0));
    }
    return v;
}

// Noise through a one-pole filter: high-passed for hats and snares, low-passed for rumble.
TVoice NoiseBurst(int rate, double seconds, double decay, double tone, std::uint32_t seed, bool highPass)
{
    TNoise noise(seed);
    TVoice v(static_cast<std::size_t>(rate * seconds));
    float low = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float n = noise.Next();
        // low follows the noise by the fraction tone at each step: 0.04 leaves a dull rumble, 0.5
        // lets much more through. The high-passed output is what low missed, so there a larger
        // tone gives a thinner, sharper hiss.
        low += static_cast<float>(tone) * (n - low);
        v[i] = static_cast<float>((highPass ? n - low : low) * std::exp(-t * decay));
    }
    return v;
}

TVoice Snare(int rate, std::uint32_t seed)
{
    TVoice v = NoiseBurst(rate, 0.22, 16.0, 0.25, seed, true);
    const TVoice body = StruckTone(rate, 185.0, 0.22, {1.0, 0.3}, 18.0, 0.001);
    // The body is read with the index of the noise, which holds because both voices are made with
    // the same rate and the same 0.22 seconds. Change the two lengths together.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.8f * v[i] + 0.5f * body[i];
    return v;
}

// ---------------------------------------------------------------------------------------------
// A small renderer of flat-shaded triangles with a depth buffer, for the turning car

struct RVec {
    // In models y is up, x runs along the car and z across it, in metres. RCamera::Project returns
    // the same type with another meaning: screen x and y, and the depth in z.
    double x = 0, y = 0, z = 0;
};
RVec operator+(RVec a, RVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RVec operator-(RVec a, RVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RVec operator*(RVec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(RVec a, RVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RVec Cross(RVec a, RVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
RVec Normalised(RVec a)
{
    const double n = std::sqrt(Dot(a, a));
    // A vector without length yields straight up instead of a division by zero, so a degenerate
    // polygon still gets a normal of length 1.
    return n > 1e-12 ? a * (1.0 / n) : RVec{0, 1, 0};
}

// One triangle of a model: its corners, its outward normal and how it takes the light.
struct RTriangle {
    // The corners may run in either direction: RenderModel decides by the normal which side faces
    // the camera, not by the order of the corners.
    RVec a, b, c;
    RVec normal;
    QColor color;
    double gloss = 0.0; // strength of the highlight
    bool glowing = false; // lamps: not shaded
};

// Collects loose triangles, with no corners shared between them. RenderModel sorts out overlaps
// with its depth buffer, so the order in which shapes are added matters only where two surfaces
// have equal depth.
class TModel {
public:
    std::vector<RTriangle> triangles;

    // A flat polygon (convex, corners in order), its normal turned away from inside.
    void Polygon(const std::vector<RVec>& pts, RVec inside, QColor color, double gloss = 0.0, bool glowing = false)
    {
        if (pts.size() < 3) return;
        RVec centre;
        for (const RVec& p : pts) centre = centre + p;
        centre = centre * (1.0 / static_cast<double>(pts.size()));
        // The normal comes from the first corner and its two neighbours, which must not lie on one
        // line; if they do, Normalised answers with straight up.
        RVec n = Normalised(Cross(pts[1] - pts[0], pts.back() - pts[0]));
        // The normal is turned to point away from inside, so callers may list the corners
        // clockwise or anticlockwise. The point has to lie behind the face, but it need not be the
        // exact middle of the body.
        if (Dot(n, centre - inside) < 0) n = n * -1.0;
        // A fan from the first corner: n corners give n - 2 triangles, 20 for the 22 corners of a
        // wheel's rim disc. For a hollow outline the fan would cover ground outside it, hence the
        // rule that it be convex.
        for (std::size_t i = 1; i + 1 < pts.size(); ++i)
            triangles.push_back({pts[0], pts[i], pts[i + 1], n, color, gloss, glowing});
    }

    // A patch lying on a face: lifted a little along the face's normal so it is drawn over it.
    void Decal(const std::vector<RVec>& pts, RVec normal, QColor color, double gloss = 0.0, bool glowing = false)
    {
        std::vector<RVec> lifted;
        // The lift is 1 cm. Without it, patch and face would have equal depth, and the face, drawn
        // first, would win in RenderModel.
        for (const RVec& p : pts) lifted.push_back(p + normal * 0.01);
        // A point one step behind the patch serves as the inside, so Polygon's normal comes out on
        // the side of the given one. At least one point is needed, since the first is read here.
        Polygon(lifted, lifted[0] - normal, color, gloss, glowing);
    }

    void Box(RVec lo, RVec hi, QColor color, double gloss)
    {
        // The middle of the box serves as the inside for its faces, so the corner lists below need
        // no common direction.
        const RVec c = (lo + hi) * 0.5;
        // Picks a corner by three flags, 0 for the low and 1 for the high end of x, y and z. Five
        // faces follow; the underside is left out, since the cameras here look down on the car.
        auto v = [&](int i, int j, int k) { return RVec{i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z}; };
        Polygon({v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0)}, c, color, gloss);
        Polygon({v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)}, c, color, gloss);
        Polygon({v(0, 0, 0), v(0, 1, 0), v(0, 1, 1), v(0, 0, 1)}, c, color, gloss);
        Polygon({v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)}, c, color, gloss);
        Polygon({v(0, 1, 0), v(1, 1, 0), v(1, 1, 1), v(0, 1, 1)}, c, color, gloss);
    }
};

// An extruded part's outlines, kept so that patches (lamps, windows) can be laid on its faces.
struct RExtrusion {
    std::vector<QPointF> profile;
    std::vector<QPointF> inset; // the side faces' outline
    // Entry i belongs to the edge from point i to the next point, has length 1 and points out of
    // the profile; CapDecal lays its patches along it.
    std::vector<QPointF> edgeNormal;
    double halfWidth = 0, bevel = 0;
};

// A convex side profile (x forward, y up) extruded across the width, with chamfered edges.
// capColor gives the colour of the band over each profile edge (edge i runs from point i to i+1).
RExtrusion Extrude(TModel& model, const std::vector<QPointF>& profile, double halfWidth, double bevel,
                   const std::function<QColor(int)>& capColor, QColor sideColor, double gloss,
                   const std::function<double(int)>& capGloss)
{
    RExtrusion ex{profile, {}, {}, halfWidth, bevel};
    const std::size_t n = profile.size();
    QPointF centre(0, 0);
    for (const QPointF& p : profile) centre += p;
    centre /= static_cast<double>(n);
    // Turns the edge by a right angle and flips the result if it points towards the centre, so the
    // profile may run either way round. Two equal neighbouring points would give an edge of no
    // length and a division by zero.
    auto outward = [&](QPointF a, QPointF b) {
        QPointF d = b - a;
        QPointF nrm(d.y(), -d.x());
        const double len = std::hypot(nrm.x(), nrm.y());
        nrm /= len;
        if (QPointF::dotProduct(nrm, (a + b) / 2 - centre) < 0) nrm = -nrm;
        return nrm;
    };
    for (std::size_t i = 0; i < n; ++i) ex.edgeNormal.push_back(outward(profile[i], profile[(i + 1) % n]));
    for (std::size_t i = 0; i < n; ++i) {
        // The direction at a corner is the mean of the normals of the two edges that meet there.
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at the first
        // corner, whose previous edge is the last one.
        QPointF vn = ex.edgeNormal[(i + n - 1) % n] + ex.edgeNormal[i];
        vn /= std::hypot(vn.x(), vn.y());
        ex.inset.push_back(profile[i] - vn * bevel);
    }
    const RVec inside{centre.x(), centre.y(), 0};
    // The bands over the edges stop short of the sides by the bevel, and the strips below slope
    // from there to the smaller side faces. The car's body has 0.88 - 0.07 = 0.81 here.
    const double capZ = halfWidth - bevel;
    for (const double side : {1.0, -1.0}) {
        std::vector<RVec> face;
        for (const QPointF& q : ex.inset) face.push_back({q.x(), q.y(), side * halfWidth});
        model.Polygon(face, inside, sideColor, gloss);
    }
    // Each profile edge gives three polygons: a band across the whole width and one sloping strip
    // on either side, all in the colour and gloss of that edge.
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = profile[i], p2 = profile[(i + 1) % n];
        const QPointF q = ex.inset[i], q2 = ex.inset[(i + 1) % n];
        const QColor cap = capColor(static_cast<int>(i));
        const double g = capGloss(static_cast<int>(i));
        model.Polygon({{p.x(), p.y(), capZ}, {p2.x(), p2.y(), capZ}, {p2.x(), p2.y(), -capZ}, {p.x(), p.y(), -capZ}},
                      inside, cap, g);
        for (const double side : {1.0, -1.0})
            model.Polygon({{q.x(), q.y(), side * halfWidth}, {q2.x(), q2.y(), side * halfWidth},
                           {p2.x(), p2.y(), side * capZ}, {p.x(), p.y(), side * capZ}},
                          inside, cap, g);
    }
    return ex;
}

// A patch on the band over edge `edge`: t0..t1 along the edge, z0..z1 across the car.
void CapDecal(TModel& model, const RExtrusion& ex, int edge, double t0, double t1, double z0, double z1, QColor color,
              double gloss = 0.3, bool glowing = false)
{
    const QPointF p = ex.profile[static_cast<std::size_t>(edge)];
    const QPointF p2 = ex.profile[(static_cast<std::size_t>(edge) + 1) % ex.profile.size()];
    // t0 and t1 are fractions of the edge. On the body's edge 9, from (2.20, 0.72) to (2.27,
    // 0.52), the fractions 0.12 and 0.88 put a lamp between the heights 0.696 and 0.544. z0 and z1
    // should stay within halfWidth - bevel, or the patch hangs over the sloping strip.
    const QPointF a = p + (p2 - p) * t0, b = p + (p2 - p) * t1;
    const QPointF nrm = ex.edgeNormal[static_cast<std::size_t>(edge)];
    model.Decal({{a.x(), a.y(), z0}, {b.x(), b.y(), z0}, {b.x(), b.y(), z1}, {a.x(), a.y(), z1}}, {nrm.x(), nrm.y(), 0},
                color, gloss, glowing);
}

// A patch on both side faces of an extrusion (mirrored), given by its outline in x and y.
void SideDecal(TModel& model, const RExtrusion& ex, const std::vector<QPointF>& outline, QColor color, double gloss = 0.2)
{
    for (const double side : {1.0, -1.0}) {
        std::vector<RVec> pts;
        // The same outline is laid at +halfWidth and -halfWidth, so one call dresses both sides of
        // the car. The outline has to stay within the inset, where the side face ends.
        for (const QPointF& q : outline) pts.push_back({q.x(), q.y(), side * ex.halfWidth});
        model.Decal(pts, {0, 0, side}, color, gloss);
    }
}

void Wheel(TModel& model, double x, double radius, double zInner, double zOuter)
{
    constexpr int kSegments = 22;
    const QColor tyre(26, 26, 28), wall(44, 44, 48), rim(192, 196, 204), hub(120, 124, 132);
    // The centre lies one radius above the ground, so the wheel stands on y = 0. It is also the
    // inside point for most of the wheel's polygons.
    const RVec centre{x, radius, (zInner + zOuter) / 2};
    auto at = [&](double r, int k, double z) {
        // For k = kSegments the angle is a full turn, the same point as k = 0, so the last segment
        // closes the ring without a special case.
        const double a = 2 * kPi * k / kSegments;
        return RVec{x + r * std::cos(a), radius + r * std::sin(a), z};
    };
    // The sign of zOuter tells which side of the car the wheel is on, and with it the direction in
    // which the patches and the hub cap are lifted.
    const double face = zOuter > 0 ? 1.0 : -1.0;
    for (int k = 0; k < kSegments; ++k) {
        model.Polygon({at(radius, k, zInner), at(radius, k + 1, zInner), at(radius, k + 1, zOuter), at(radius, k, zOuter)},
                      centre, tyre, 0.05);
        model.Polygon({at(radius, k, zOuter), at(radius, k + 1, zOuter), at(radius * 0.66, k + 1, zOuter),
                       at(radius * 0.66, k, zOuter)},
                      centre, wall, 0.1);
        // With a radius of zero the helper returns the axis itself, so these triangles close the
        // inner side of the wheel as a fan.
        model.Polygon({at(radius, k, zInner), at(radius, k + 1, zInner), at(0, k, zInner)}, centre, tyre, 0.0);
    }
    std::vector<RVec> disc;
    for (int k = 0; k < kSegments; ++k) disc.push_back(at(radius * 0.66, k, zOuter));
    model.Polygon(disc, centre, rim, 0.8);
    for (int k = 0; k < 5; ++k) {
        // Five dark patches on the bright disc leave the metal between them as spokes. Each is
        // 0.56 radians wide near the hub and 0.28 near the edge.
        const double a = 2 * kPi * k / 5 + 0.3;
        auto p = [&](double r, double da) {
            return RVec{x + r * std::cos(a + da), radius + r * std::sin(a + da), zOuter};
        };
        model.Decal({p(0.16 * radius, -0.28), p(0.58 * radius, -0.14), p(0.58 * radius, 0.14), p(0.16 * radius, 0.28)},
                    {0, 0, face}, QColor(58, 60, 66), 0.2);
    }
    std::vector<RVec> cap;
    for (int k = 0; k < 10; ++k) {
        const double a = 2 * kPi * k / 10;
        // The cap stands 12 mm off the disc, a little more than the 10 mm by which Decal lifts the
        // dark patches, so it never ties in depth with either.
        cap.push_back({x + 0.12 * radius * std::cos(a), radius + 0.12 * radius * std::sin(a), zOuter + face * 0.012});
    }
    model.Polygon(cap, centre, hub, 0.6);
}

// The demo's car: a four-door saloon about 4.5 m long, front towards +x, standing on y = 0.
TModel CarModel(QColor paint)
{
    TModel model;
    const QColor glass(30, 42, 58), plastic(42, 44, 48), chrome(200, 204, 210);
    // The edge numbers used below count from these points: 0 is the lower and 1 the upper back, 9
    // the upper and 10 the lower front, 11 the underside. Adding or removing a point shifts them,
    // and the colours, the gloss and the CapDecal calls must then follow.
    const std::vector<QPointF> lower = {{-2.20, 0.30}, {-2.25, 0.52}, {-2.23, 0.76}, {-2.12, 0.92},
                                        {-1.70, 0.97}, {-1.25, 0.99}, {1.05, 0.99},  {1.55, 0.94},
                                        {2.05, 0.84},  {2.20, 0.72},  {2.27, 0.52},  {2.24, 0.32}};
    const double width = 0.88;
    const RExtrusion body = Extrude(
        model, lower, width, 0.07,
        [&](int edge) { return edge == 0 || edge == 10 ? plastic : edge == 11 ? QColor(20, 20, 22) : paint; },
        paint, 0.55, [](int edge) { return edge == 0 || edge == 10 ? 0.15 : 0.7; });

    // The cabin stands on the top of the body at y = 0.99. Its edge 0 is the rear window, 1 the
    // roof and 2 the windscreen; edge 3 lies on the body.
    const std::vector<QPointF> cabin = {{-1.25, 0.99}, {-0.70, 1.40}, {0.40, 1.42}, {1.05, 0.99}};
    const RExtrusion roof = Extrude(
        model, cabin, 0.76, 0.05, [&](int edge) { return edge == 0 || edge == 2 ? glass : paint; }, paint, 0.55,
        [](int edge) { return edge == 0 || edge == 2 ? 1.0 : 0.7; });
    // The two side windows end at x = -0.22 and begin again at -0.12; the 10 cm of paint between
    // them are the door pillar.
    SideDecal(model, roof, {{-1.10, 1.04}, {-0.69, 1.35}, {-0.22, 1.36}, {-0.22, 1.04}}, glass, 0.9);
    SideDecal(model, roof, {{-0.12, 1.04}, {-0.12, 1.36}, {0.37, 1.37}, {0.85, 1.04}}, glass, 0.9);

    // Wheel arches, door gaps, handles and the side moulding.
    for (const double wx : {-1.36, 1.36}) {
        std::vector<QPointF> arch;
        for (int k = 0; k <= 12; ++k) {
            const double a = kPi * k / 12;
            // Half a disc with a radius of 0.43 round the wheel's axle, against a wheel of 0.33,
            // leaves a dark gap of about 10 cm around the tyre.
            arch.push_back({wx + 0.43 * std::cos(a), 0.34 + 0.43 * std::sin(a)});
        }
        SideDecal(model, body, arch, QColor(16, 16, 18), 0.0);
    }
    for (const double gx : {-1.27, -0.20, 1.00})
        SideDecal(model, body, {{gx, 0.40}, {gx + 0.016, 0.40}, {gx + 0.016, 0.96}, {gx, 0.96}}, QColor(40, 12, 14), 0.0);
    for (const double hx : {-0.46, 0.70})
        SideDecal(model, body, {{hx, 0.80}, {hx + 0.13, 0.80}, {hx + 0.13, 0.835}, {hx, 0.835}}, chrome, 0.9);
    // The moulding is broken where the wheel arches are: around x = 1.36 an arch reaches from 0.93
    // to 1.79, and the strips leave out 0.92 to 1.80.
    for (const auto& [x0, x1] : {std::pair{-2.10, -1.80}, std::pair{-0.92, 0.92}, std::pair{1.80, 2.12}})
        SideDecal(model, body, {{x0, 0.57}, {x1, 0.57}, {x1, 0.60}, {x0, 0.60}}, plastic, 0.2);

    // Lamps, grille and number plate on the bands of the front and the back.
    for (const double s : {1.0, -1.0}) {
        // For s = -1 the two z values swap their order, and with it the direction of the corners;
        // Polygon turns the normal outwards again, so one line serves both lamps. The last
        // argument makes a lamp glow, so it keeps its colour in the shade.
        CapDecal(model, body, 9, 0.12, 0.88, s * 0.46, s * 0.78, QColor(250, 244, 214), 0.0, true);
        CapDecal(model, body, 1, 0.30, 0.88, s * 0.52, s * 0.80, QColor(214, 34, 30), 0.6, true);
        CapDecal(model, body, 10, 0.18, 0.40, s * 0.52, s * 0.74, QColor(250, 180, 60), 0.0, true);
    }
    CapDecal(model, body, 10, 0.08, 0.55, -0.38, 0.38, QColor(18, 18, 20), 0.3);
    CapDecal(model, body, 9, 0.15, 0.85, -0.34, 0.34, QColor(24, 24, 26), 0.3);
    CapDecal(model, body, 0, 0.30, 0.85, -0.26, 0.26, QColor(236, 236, 230), 0.2);

    // The mirrors start 2 cm inside the body and stick out by 13 cm. The z limits are written out
    // for each side, so that the low one stays below the high one.
    for (const double s : {1.0, -1.0})
        model.Box({0.86, 0.98, s > 0 ? width - 0.02 : -width - 0.13}, {1.02, 1.12, s > 0 ? width + 0.13 : -width + 0.02},
                  paint, 0.6);
    // The outer face of a wheel lies at 0.88 + 0.015 = 0.895, just outside the arch patch at 0.89.
    // If it stood any further in, the dark arch would cover the wheel.
    for (const double wx : {-1.36, 1.36})
        for (const double s : {1.0, -1.0}) Wheel(model, wx, 0.33, s * (width - 0.24), s * (width + 0.015));
    return model;
}

// Where the camera stands and how it projects: it looks at `target` from `distance`, raised by
// `pitch` radians; `focal` is in pixels.
struct RCamera {
    RVec target{0, 0.6, 0};
    double distance = 10, pitch = 0.22, focal = 800;
    // The screen point at which the target appears. Moving it shifts the whole picture without any
    // change of perspective.
    double cx = 0, cy = 0;

    // The camera stands on the +z side and never walks round the car; the model is turned instead.
    // With the car clip's distance of 10.5 and pitch of 0.21 the eye is about 2.7 m above the
    // ground and 10.3 m in front of the car.
    RVec Eye() const { return target + RVec{0, std::sin(pitch) * distance, std::cos(pitch) * distance}; }
    // Screen x, y and the depth (distance along the view).
    RVec Project(RVec p) const
    {
        const RVec eye = Eye();
        const RVec f = Normalised(target - eye);
        // The direction to the right comes from the view and straight up. Looking straight down
        // these two would be parallel and give no direction, so pitch has to stay below a right
        // angle.
        const RVec r = Normalised(Cross(f, {0, 1, 0}));
        const RVec u = Cross(r, f);
        const RVec d = p - eye;
        const double z = Dot(d, f);
        // Division by the depth makes the perspective, and the minus turns y over, as screen rows
        // count downwards. Points must lie in front of the eye, since nothing is clipped. A focal
        // length of 1720 at 10.5 m gives about 164 pixels per metre, 82 after the picture is
        // halved.
        return {cx + focal * Dot(d, r) / z, cy - focal * Dot(d, u) / z, z};
    }
};

RVec TurnAboutY(RVec p, double yaw)
{
    const double c = std::cos(yaw), s = std::sin(yaw);
    // A quarter turn takes a point at (1, 0, 0) to (0, 0, -1), away from the camera; a negative
    // yaw brings the +x end towards it.
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

// Draws the model, turned by yaw about the vertical axis, into the image (RGB32) over what is
// there, with a depth buffer of its own.
void RenderModel(QImage& image, const TModel& model, const RCamera& camera, double yaw, RVec light)
{
    const int w = image.width(), h = image.height();
    std::vector<float> depth(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f); // 1/z, 0 = far
    const RVec eye = camera.Eye();
    // light points from the model towards the lamp, and only its direction counts. It is not
    // turned with the model, so the highlights wander over the car as it turns.
    light = Normalised(light);
    for (const RTriangle& t : model.triangles) {
        const RVec a = TurnAboutY(t.a, yaw), b = TurnAboutY(t.b, yaw), c = TurnAboutY(t.c, yaw);
        const RVec n = TurnAboutY(t.normal, yaw);
        const RVec centre = (a + b + c) * (1.0 / 3.0);
        const RVec view = Normalised(eye - centre);
        // Triangles that face away from the eye are skipped. That depends on normals pointing
        // outwards, which TModel::Polygon sees to.
        if (Dot(n, view) <= 0) continue;
        double r = t.color.redF(), g = t.color.greenF(), bl = t.color.blueF();
        if (!t.glowing) {
            const double diffuse = std::max(0.0, Dot(n, light));
            const double sky = 0.5 + 0.5 * n.y;
            // Light from all around, a little more from above, and the lamp. A face looking down
            // gets at least 0.22, one looking up 0.40, and the lamp adds up to 0.72, so the sum
            // may reach 1.12.
            const double shade = 0.22 + 0.18 * sky + 0.72 * diffuse;
            const RVec half = Normalised(light + view);
            // The highlight is strongest where the normal lies halfway between the directions to
            // lamp and eye; the power of 40 keeps it small. It is added as white light, whatever
            // the paint.
            const double shine = t.gloss * std::pow(std::max(0.0, Dot(n, half)), 40.0);
            // Surfaces seen at a grazing angle get brighter, up to a quarter of their gloss, which
            // sets the outline of the car off from a dark backdrop.
            const double rim = t.gloss * 0.25 * std::pow(1.0 - std::max(0.0, Dot(n, view)), 3.0);
            r = r * shade + shine + rim;
            g = g * shade + shine + rim;
            bl = bl * shade + shine + rim * 1.1;
        }
        // Shade and highlight together may exceed full brightness. Without the clamp a channel
        // would wrap round and a bright spot would turn dark.
        const QRgb rgb = qRgb(std::clamp(static_cast<int>(r * 255), 0, 255), std::clamp(static_cast<int>(g * 255), 0, 255),
                              std::clamp(static_cast<int>(bl * 255), 0, 255));
        const RVec pa = camera.Project(a), pb = camera.Project(b), pc = camera.Project(c);
        // Twice the area of the triangle on the screen, with a sign that depends on the direction
        // of its corners. The weights below are divided by it, so the sign cancels. A triangle
        // seen edge-on has almost no area and is left out before that division.
        const double area = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
        if (std::fabs(area) < 1e-9) continue;
        // The rectangle round the triangle, cut to the image. For a triangle wholly outside, the
        // first index exceeds the last and the loops do not run.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({pa.x, pb.x, pc.x}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({pa.x, pb.x, pc.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({pa.y, pb.y, pc.y}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({pa.y, pb.y, pc.y}))));
        // The inverse of the depth changes evenly across the screen, while the depth itself does
        // not, so 1/z is what may be blended with the weights.
        const double iza = 1.0 / pa.z, izb = 1.0 / pb.z, izc = 1.0 / pc.z;
        for (int y = y0; y <= y1; ++y) {
            // Pixels are written as whole 32-bit values, so the image must be in a 32-bit format
            // such as RGB32.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const double py = y + 0.5;
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5;
                // The weights of the three corners at the centre of the pixel. None is negative
                // exactly when the point lies inside; points on an edge count for both neighbours,
                // so no gap opens between them.
                const double w0 = ((pc.x - pb.x) * (py - pb.y) - (pc.y - pb.y) * (px - pb.x)) / area;
                const double w1 = ((pa.x - pc.x) * (py - pc.y) - (pa.y - pc.y) * (px - pc.x)) / area;
                const double w2 = 1.0 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float iz = static_cast<float>(w0 * iza + w1 * izb + w2 * izc);
                float& d = depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
                // A larger 1/z is nearer. The comparison is strict: at equal depth the triangle
                // drawn first stays, which is why patches have to be lifted off their faces.
                if (iz > d) {
                    d = iz;
                    line[x] = rgb;
                }
            }
        }
    }
}

QPolygonF ProjectedGround(const RCamera& camera, const std::vector<RVec>& pts)
{
    QPolygonF poly;
    for (const RVec& p : pts) {
        // The depth is dropped, as the ground shapes are painted in order and not tested against
        // the car. That is why they have to be drawn before RenderModel.
        const RVec s = camera.Project(p);
        poly << QPointF(s.x, s.y);
    }
    return poly;
}

// Blends a convex polygon over the image, row by row (QPainter would hand the rows of each fill
// to a thread pool, which costs more than the fill at this size).
void BlendPolygon(QImage& image, const QPolygonF& poly, QColor color, double opacity)
{
    if (poly.size() < 3) return;
    const QRectF box = poly.boundingRect();
    const int y0 = std::max(0, static_cast<int>(std::floor(box.top())));
    const int y1 = std::min(image.height() - 1, static_cast<int>(std::ceil(box.bottom())));
    // The opacity becomes a whole number of 256ths, so the inner loop needs no floating point:
    // 0.35 gives 89 and 0.09 gives 23.
    const int a = std::clamp(static_cast<int>(opacity * 256), 0, 256);
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        // The limits start crossed, so a row that meets no edge gets an empty range and is left
        // alone.
        double left = 1e9, right = -1e9;
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF p = poly[i], q = poly[(i + 1) % poly.size()];
            // One end of the edge counts and the other does not, so a corner that lies exactly on
            // the row is not missed between its two edges. Level edges never pass the test, which
            // also rules out a division by zero in the next line.
            if ((p.y() <= py && q.y() > py) || (q.y() <= py && p.y() > py)) {
                const double x = p.x() + (py - p.y()) * (q.x() - p.x()) / (q.y() - p.y());
                // In a convex outline a row has one stretch inside, from the leftmost to the
                // rightmost crossing. In a hollow one the gap between would be filled as well.
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        const int x0 = std::max(0, static_cast<int>(std::lround(left)));
        const int x1 = std::min(image.width(), static_cast<int>(std::lround(right)));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb d = line[x];
            // Moves each channel by a/256 of the way to the colour. With black at a = 89, a
            // channel of 100 goes to 65; a = 256 gives the colour itself.
            line[x] = qRgb(qRed(d) + ((color.red() - qRed(d)) * a >> 8), qGreen(d) + ((color.green() - qGreen(d)) * a >> 8),
                           qBlue(d) + ((color.blue() - qBlue(d)) * a >> 8));
        }
    }
}

// The car's soft shadow on the floor: its footprint drawn several times, growing and fading.
void DrawShadow(QImage& image, const RCamera& camera, double yaw, double strength = 1.0)
{
    // From the largest footprint, 1.30 times the car's, down to the true one. In the middle all
    // seven lie on top of one another: six layers of 0.09 and one of 0.35 leave about 37 % of the
    // light, while the edge thins out in steps.
    for (int k = 6; k >= 0; --k) {
        const double grow = 1.0 + 0.05 * k;
        std::vector<RVec> corners;
        for (const auto& [x, z] : {std::pair{-2.35, -1.0}, std::pair{2.35, -1.0}, std::pair{2.35, 1.0}, std::pair{-2.35, 1.0}})
            corners.push_back(TurnAboutY({x * grow, 0.0, z * grow}, yaw));
        BlendPolygon(image, ProjectedGround(camera, corners), Qt::black, strength * (k == 0 ? 0.35 : 0.09));
    }
}

// The studio of the turning car: a dark backdrop, a floor and a turntable.
void DrawStudio(QPainter& p, const RCamera& camera, int w, int h)
{
    QLinearGradient wall(0, 0, 0, h);
    wall.setColorAt(0.0, QColor(16, 22, 34));
    wall.setColorAt(0.55, QColor(46, 58, 78));
    // The colour changes sharply between 0.55 and 0.56 of the height, which draws the line where
    // wall and floor meet.
    wall.setColorAt(0.56, QColor(34, 40, 52));
    wall.setColorAt(1.0, QColor(22, 26, 34));
    p.fillRect(0, 0, w, h, wall);
    QRadialGradient glow(w / 2.0, h * 0.45, w * 0.45);
    glow.setColorAt(0.0, QColor(120, 150, 190, 70));
    glow.setColorAt(1.0, QColor(120, 150, 190, 0));
    p.fillRect(0, 0, w, h, glow);

    std::vector<RVec> rim;
    for (int k = 0; k < 96; ++k) {
        const double a = 2 * kPi * k / 96;
        // The edge of the turntable, 2.95 m from the axis, is projected with the same camera as
        // the car and so becomes the right ellipse. The corners of the car's shadow, 2.35 by 1.0 m
        // from the axis, lie well within it.
        rim.push_back({2.95 * std::cos(a), 0.0, 2.95 * std::sin(a)});
    }
    const QPolygonF table = ProjectedGround(camera, rim);
    const QRectF box = table.boundingRect();
    QRadialGradient disc(box.center(), box.width() / 2);
    disc.setColorAt(0.0, QColor(92, 100, 114));
    disc.setColorAt(0.8, QColor(60, 66, 78));
    disc.setColorAt(1.0, QColor(40, 44, 54));
    // The outline grows with the height of the picture, so it keeps its look after the
    // double-sized drawing is halved.
    p.setPen(QPen(QColor(150, 170, 200), h / 180.0));
    p.setBrush(disc);
    p.drawPolygon(table);
}

// The marks on the turntable's rim, which turn with the car.
void DrawTurntableMarks(QImage& image, const RCamera& camera, double yaw)
{
    const double half = image.height() / 280.0;
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * kPi * k / 24;
        // Each mark runs from 2.68 to 2.86 m, just inside the turntable's edge. Turned by the same
        // yaw as the car, the marks show that the table moves with it.
        const RVec s1 = camera.Project(TurnAboutY({2.68 * std::cos(a), 0.0, 2.68 * std::sin(a)}, yaw));
        const RVec s2 = camera.Project(TurnAboutY({2.86 * std::cos(a), 0.0, 2.86 * std::sin(a)}, yaw));
        QPointF d(s2.x - s1.x, s2.y - s1.y);
        const double len = std::hypot(d.x(), d.y());
        // A mark seen end-on would have no length on the screen, and the next line divides by it.
        if (len < 1e-6) continue;
        const QPointF n(-d.y() / len * half, d.x() / len * half);
        const QPointF p1(s1.x, s1.y), p2(s2.x, s2.y);
        BlendPolygon(image, QPolygonF({p1 + n, p2 + n, p2 - n, p1 - n}), QColor(170, 190, 220), 0.65);
    }
}

// Rendered twice as large and scaled down: edges come out smooth.
constexpr int kOversample = 2;

// Each pixel the mean of a 2 x 2 block (Qt's smooth scaling hands small pieces to a thread pool,
// which costs more than it saves at this size).
QImage Shrunk(const QImage& big)
{
    static_assert(kOversample == 2);
    // An odd last row or column of the large picture is dropped. Callers draw at exactly twice the
    // final size, so nothing is lost.
    QImage small(big.width() / 2, big.height() / 2, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(big.constScanLine(2 * y));
        const auto* b = reinterpret_cast<const QRgb*>(big.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
            int r = 0, g = 0, bl = 0;
            for (const QRgb q : p) {
                r += qRed(q);
                g += qGreen(q);
                bl += qBlue(q);
            }
            // Adding 2 before the division by 4 rounds to the nearest value: a sum of 10, that is
            // 2.5, gives 3. Plain division would darken the picture slightly.
            out[x] = qRgb((r + 2) / 4, (g + 2) / 4, (bl + 2) / 4);
        }
    }
    return small;
}

// ---------------------------------------------------------------------------------------------
// Video: frames drawn here, encoded by ffmpeg as MPEG-4 in AVI (with MP3 sound when given)

// Takes frames one by one and hands them to ffmpeg; the sound, when given, is a WAV file.
class TVideoEncoder {
public:
    // ffmpeg starts as soon as the object is made, so a sound file has to be complete by then. The
    // sequence is the constructor, then Frame for each picture, then Finish; without Finish the
    // destructor kills ffmpeg.
    TVideoEncoder(const QString& path, QSize size, int fps, const QString& soundWav = QString())
        : m_path(path), m_size(size), m_ffmpeg(U("ffmpeg"), Arguments(path, size, fps, soundWav)) {}

    void Frame(const QImage& frame)
    {
        // On a little-endian machine RGB32 lies in memory as blue, green, red and an unused byte,
        // which is the bgr0 that ffmpeg is told to expect.
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
        // The raw stream has no marks between frames. One frame of another size would shift all
        // those after it, so it is refused here.
        if (rgb.size() != m_size) Throw(m_path, U("a frame of the wrong size"));
        // Rows of 32-bit pixels have no padding, so the whole buffer is exactly width x height x 4
        // bytes and can go out in one piece.
        m_ffmpeg.Write(QByteArray(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes()));
    }
    void Finish() { m_ffmpeg.Finish(m_path); }

private:
    // Static, because it runs while the members are still being initialised. Options before "-i -"
    // describe the raw input, those after the inputs the AVI. Key frames come every fps * 2
    // frames, two seconds apart, which limits how far a player must decode when it seeks.
    static QStringList Arguments(const QString& path, QSize size, int fps, const QString& soundWav)
    {
        QStringList args = {U("-hide_banner"), U("-loglevel"), U("error"), U("-y"), U("-f"), U("rawvideo"),
                            U("-pix_fmt"), U("bgr0"), U("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            U("-r"), QString::number(fps), U("-i"), U("-")};
        if (!soundWav.isEmpty()) args << U("-i") << soundWav;
        // Plain MPEG-4 part 2 without B-frames: what every AVI player of the period decodes.
        args << U("-threads") << U("1") << U("-c:v") << U("mpeg4") << U("-vtag") << U("XVID") << U("-q:v") << U("3") << U("-g")
             << QString::number(fps * 2) << U("-bf") << U("0") << U("-pix_fmt") << U("yuv420p");
        // Sound is encoded only when a WAV file was given. With -shortest the clip ends with the
        // shorter of the two streams, so a sound that runs on does not hold the last picture.
        if (!soundWav.isEmpty()) args << U("-c:a") << U("libmp3lame") << U("-b:a") << U("64k") << U("-shortest");
        return args + BitExact() + QStringList{path};
    }

    QString m_path;
    QSize m_size;
    TPipedProgram m_ffmpeg;
};

QFont Font(int pixels, bool bold = false)
{
    QFont font(U("DejaVu Sans"));
    // The size is in pixels, not points, so the texts fill the same space whatever resolution Qt
    // assumes for the screen.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The title band across the top of the explanatory clips.
void TitleBand(QPainter& p, int w, const QString& title)
{
    QLinearGradient band(0, 0, 0, 22);
    band.setColorAt(0, QColor(34, 52, 82));
    band.setColorAt(1, QColor(20, 32, 54));
    p.fillRect(0, 0, w, 22, band);
    p.setPen(QColor(240, 244, 250));
    p.setFont(Font(12, true));
    p.drawText(QRect(8, 0, w - 16, 22), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// The light backdrop of the explanatory clips with their title, drawn once per clip.
QImage ClipBackdrop(int w, int h, const QString& title)
{
    // Every pixel is covered by the gradient below, which matters because a new QImage starts with
    // undefined contents. The clips copy this picture for each frame and draw the moving parts
    // over it.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(238, 240, 244));
    bg.setColorAt(1, QColor(206, 212, 222));
    p.fillRect(0, 0, w, h, bg);
    TitleBand(p, w, title);
    return image;
}

// The turning car of the title screen: one whole turn, so the clip loops without a seam.
void MakeCarClip(const QString& path)
{
    constexpr int kW = 656, kH = 260, kFrames = 100;
    const TModel car = CarModel(QColor(176, 30, 38));
    RCamera camera;
    camera.target = {0, 0.5, 0};
    camera.distance = 10.5;
    camera.pitch = 0.21;
    // Focal length and centre grow with the oversampling, so the framing stays the same whatever
    // its factor.
    camera.focal = 860 * kOversample;
    camera.cx = kW * kOversample / 2.0;
    camera.cy = kH * kOversample * 0.45;
    // What does not move is drawn once: Qt spreads big fills over threads, which costs here.
    QImage studio(kW * kOversample, kH * kOversample, QImage::Format_RGB32);
    {
        QPainter p(&studio);
        p.setRenderHint(QPainter::Antialiasing);
        DrawStudio(p, camera, studio.width(), studio.height());
    }
    TVideoEncoder video(path, {kW, kH}, 25);
    for (int i = 0; i < kFrames; ++i) {
        // One hundred frames of 3.6 degrees. The last stands at 356.4 degrees, not 360, as that
        // would repeat the first frame and make the loop stumble; at 25 frames a second a turn
        // takes four seconds.
        const double yaw = 2 * kPi * i / kFrames;
        // Each frame gets pixels of its own, as the drawing below writes into them and the studio
        // is needed again for the next one.
        QImage big = studio.copy();
        // The order counts: marks and shadow are blended without any depth, so they have to be on
        // the floor before the car is drawn over them.
        DrawTurntableMarks(big, camera, yaw);
        DrawShadow(big, camera, yaw);
        RenderModel(big, car, camera, yaw, {-0.45, 0.85, 0.55});
        video.Frame(Shrunk(big));
    }
    video.Finish();
}

QColor Mix(QColor a, QColor b, double k)
{
    // k is clamped, so a caller may run past either end and gets a or b unchanged. Opacity is
    // blended along with the three colours.
    k = std::clamp(k, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * k),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * k),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * k),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * k));
}

double Smooth(double a, double b, double t)
{
    // Progress from a to b, held at 0 before and at 1 after; a and b must differ. The curve below
    // starts and stops gently: a quarter of the way gives 0.156, half gives 0.5.
    const double k = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return k * k * (3 - 2 * k);
}

const char* const kTitle = "Автомобиль Демо";
const char* const kSubtitle = "Руководство по ремонту и эксплуатации";

// The start clip: the car turns towards the viewer out of the dark and the title comes up.
void MakeStartClip(const QString& path, const QString& workDir)
{
    constexpr int kW = 512, kH = 288, kFrames = 100, kRate = 44100;
    constexpr double kSeconds = kFrames / 25.0;

    // The sound is as long as the pictures: 100 frames at 25 a second make four seconds.
    TMix sound(kRate, kSeconds);
    // A soft chord spread across the room: the lowest note sits at -0.8 and the highest at 0.8. It
    // starts at 0.1 and lasts 3.8 seconds, so it ends just inside the mix.
    for (const int note : {48, 55, 59, 62, 64})
        sound.Add(HeldTone(kRate, NoteFrequency(note), kSeconds - 0.2, {1.0, 0.35, 0.12}, 1.4, 1.2, 0.002), 0.1, 0.18,
                  (note - 56) / 10.0);
    sound.Add(NoiseBurst(kRate, 1.6, 2.2, 0.04, 7, false), 0.0, 1.6);
    // Three rising bell notes, 0.3 seconds apart. The last would ring until 4.05 seconds; Add cuts
    // it at the end of the mix, where the fade has already silenced it.
    for (const auto& [at, note] : {std::pair{1.45, 76}, std::pair{1.75, 83}, std::pair{2.05, 88}})
        sound.Add(StruckTone(kRate, NoteFrequency(note), 2.0, {1.0, 0.2, 0.08}, 2.2), at, 0.32, 0.2);
    sound.Room(0.5);
    sound.FadeOut(0.5);
    const QString wav = workDir + U("/start.wav");
    // Written before the encoder below is made, as ffmpeg opens the file as soon as it starts.
    // Other jobs share the work folder, so the name must stay unique among them.
    WriteWav(wav, sound, true);

    const TModel car = CarModel(QColor(176, 30, 38));
    QImage night(kW * kOversample, kH * kOversample, QImage::Format_RGB32);
    {
        QPainter p(&night);
        QLinearGradient sky(0, 0, 0, night.height());
        sky.setColorAt(0, QColor(4, 8, 18));
        sky.setColorAt(0.6, QColor(18, 30, 56));
        sky.setColorAt(1, QColor(6, 10, 20));
        p.fillRect(night.rect(), sky);
        QRadialGradient spot(night.width() / 2.0, night.height() * 0.40 + 40, night.width() * 0.35);
        spot.setColorAt(0, QColor(90, 120, 170, 110));
        spot.setColorAt(1, QColor(90, 120, 170, 0));
        p.fillRect(night.rect(), spot);
    }
    TVideoEncoder video(path, {kW, kH}, 25, wav);
    for (int i = 0; i < kFrames; ++i) {
        // Runs from exactly 0 to exactly 1, as the divisor is one less than the number of frames.
        // The clip does not loop, so its last frame has to be fully dark.
        const double t = i / (kFrames - 1.0);
        RCamera camera;
        camera.target = {0, 0.55, 0};
        // The camera moves in from 15 to 11.5 metres during the first 70 % of the clip and then
        // stays.
        camera.distance = 15.0 - 3.5 * Smooth(0.0, 0.7, t);
        camera.pitch = 0.16;
        camera.focal = 780 * kOversample;
        camera.cx = kW * kOversample / 2.0;
        camera.cy = kH * kOversample * 0.40;
        // The yaw goes from 2.5 to 0.55 radians and comes to rest at 75 % of the clip, shortly
        // after the camera does.
        const double yaw = 2.5 - 1.95 * Smooth(0.0, 0.75, t);
        QImage big = night.copy();
        DrawShadow(big, camera, yaw, 1.2);
        RenderModel(big, car, camera, yaw, {-0.5, 0.8, 0.6});
        // The titles are drawn after the reduction, at the final size, so the font renders its
        // letters for the pixels that are shown.
        QImage frame = Shrunk(big);
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::TextAntialiasing);
            // The subtitle begins to appear while the title is still coming up: the first fades in
            // from 35 to 60 % of the clip, the second from 50 to 75 %.
            const double title = Smooth(0.35, 0.6, t), sub = Smooth(0.5, 0.75, t);
            p.setFont(Font(30, true));
            p.setPen(QColor(255, 255, 255, static_cast<int>(255 * title)));
            p.drawText(QRect(0, 196, kW, 40), Qt::AlignCenter, U(kTitle));
            p.setPen(QColor(190, 210, 240, static_cast<int>(255 * sub)));
            p.setFont(Font(15));
            p.drawText(QRect(0, 236, kW, 24), Qt::AlignCenter, U(kSubtitle));
            // The red line grows from the middle outwards along with the title: half way it starts
            // at 256 - 75 = 181 and is 150 pixels wide.
            p.fillRect(QRect(kW / 2 - static_cast<int>(150 * title), 238, static_cast<int>(300 * title), 1),
                       QColor(200, 60, 60, static_cast<int>(200 * title)));
            // From black at the start, and back to black at the very end.
            const double dark = std::max(1.0 - Smooth(0.0, 0.15, t), Smooth(0.9, 1.0, t));
            // Painted last, over car and titles alike, so that everything fades together.
            if (dark > 0) p.fillRect(frame.rect(), QColor(0, 0, 0, static_cast<int>(255 * dark)));
        }
        video.Frame(frame);
    }
    video.Finish();
}

// One frame of the four-stroke cycle; phi is the angle of the cycle, 0..720 degrees.
void DrawEngineCycle(QPainter& p, double phi)
{

    // The engine in section, scaled to sit below the title band.
    p.save();
    p.translate(10, 24);
    p.scale(0.88, 0.88);
    // Lengths in the drawing's own units, before the scaling above. The crank of 22 gives a stroke
    // of 44: the top of the piston moves between y = 88 and y = 132, below the chamber's roof at
    // 56.
    const double cx = 100, crankY = 198, crank = 22, rod = 70, bore = 36;
    const double theta = phi * kPi / 180.0;
    // The height of the piston pin follows from the crank's upright part plus that of the slanting
    // rod. At the top it is 198 - (22 + 70) = 106, at the bottom 198 - (70 - 22) = 150. The rod
    // must be longer than the crank, or the root would be taken of a negative number.
    const double pinY = crankY - (crank * std::cos(theta) + std::sqrt(rod * rod - crank * crank * std::sin(theta) * std::sin(theta)));
    const double pistonTop = pinY - 18, roof = 56;
    // Each stroke takes half a turn of the crank: 0 to 180 degrees is intake, then compression,
    // power and exhaust. The remainder keeps an angle of 720 within the tables below.
    const int stroke = static_cast<int>(phi / 180.0) % 4;
    auto lift = [&](double from) {
        // A valve moves only during its own stroke, along half a sine wave that is 0 at both ends
        // and reaches 7 in the middle. The intake valve has the first stroke, the exhaust valve
        // the last, and between them both stay shut.
        const double k = (phi - from) / 180.0;
        return k >= 0 && k <= 1 ? 7.0 * std::sin(kPi * k) : 0.0;
    };
    const double intake = lift(0), exhaust = lift(540);

    // The gas in the chamber.
    QColor gas;
    // The progress within the stroke, 0 to 1. The opacities below join up from stroke to stroke:
    // intake goes from 60 to 170 and compression on to 230, while exhaust ends at 60, where the
    // next intake starts.
    const double k = std::fmod(phi, 180.0) / 180.0;
    switch (stroke) {
    case 0: gas = QColor(90, 160, 235, static_cast<int>(60 + 110 * k)); break;
    case 1: gas = QColor(70, 110, 220, static_cast<int>(170 + 60 * k)); break;
    case 2:
        // For the first 40 % of the power stroke the gas goes from yellow to orange, then cools to
        // a greyish brown as the piston moves down.
        gas = k < 0.4 ? Mix(QColor(255, 236, 130), QColor(230, 90, 30), k / 0.4)
                      : Mix(QColor(230, 90, 30), QColor(140, 96, 84), (k - 0.4) / 0.6);
        break;
    default: gas = QColor(130, 128, 126, static_cast<int>(190 - 130 * k)); break;
    }
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(cx - bore, roof, 2 * bore, pistonTop - roof), gas);

    // Ports and their flow.
    p.setBrush(intake > 0.5 ? QColor(90, 160, 235) : QColor(196, 202, 212));
    p.setPen(QPen(QColor(70, 74, 84), 1.5));
    p.drawPolygon(QPolygonF({QPointF(18, 32), QPointF(74, 32), QPointF(90, roof - 2), QPointF(70, roof - 2), QPointF(18, 46)}));
    p.setBrush(exhaust > 0.5 ? QColor(150, 130, 120) : QColor(196, 202, 212));
    p.drawPolygon(QPolygonF({QPointF(182, 32), QPointF(126, 32), QPointF(110, roof - 2), QPointF(130, roof - 2), QPointF(182, 46)}));

    // Cylinder walls and head, in section.
    const QColor metal(150, 156, 168), dark(70, 74, 84);
    // Walls and head are drawn over the gas and the ports, so their outlines stay sharp.
    p.setPen(QPen(dark, 1.5));
    p.setBrush(metal);
    p.drawRect(QRectF(cx - bore - 10, roof, 10, 112));
    p.drawRect(QRectF(cx + bore, roof, 10, 112));
    p.drawRect(QRectF(cx - bore - 10, 24, 2 * bore + 20, 8));
    p.setPen(QPen(QColor(110, 150, 200), 1));
    for (int y = static_cast<int>(roof) + 6; y < roof + 108; y += 8) {
        p.drawLine(QPointF(cx - bore - 8, y), QPointF(cx - bore - 2, y + 5));
        p.drawLine(QPointF(cx + bore + 2, y), QPointF(cx + bore + 8, y + 5));
    }

    // Valves with their springs, and the plug.
    auto valve = [&](double x, double open, QColor head) {
        p.setPen(QPen(dark, 2));
        p.drawLine(QPointF(x, 8), QPointF(x, roof - 3 + open));
        p.setPen(QPen(QColor(90, 96, 110), 1.2));
        // The spring moves by 0.3 of the valve's lift, while stem and head below move by all of
        // it, so the valve seems to work against the spring.
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(x - 5, 10 + i * 3.5 + open * 0.3), QPointF(x + 5, 12 + i * 3.5 + open * 0.3));
        p.setPen(QPen(dark, 1));
        p.setBrush(head);
        p.drawPolygon(QPolygonF({QPointF(x - 3, roof - 5 + open), QPointF(x + 3, roof - 5 + open), QPointF(x + 9, roof + open),
                                 QPointF(x - 9, roof + open)}));
    };
    valve(cx - 20, intake, QColor(70, 120, 200));
    valve(cx + 20, exhaust, QColor(190, 90, 60));
    p.setPen(QPen(dark, 1));
    p.setBrush(QColor(236, 236, 230));
    p.drawRect(QRectF(cx - 4, 6, 8, 16));
    p.setBrush(QColor(120, 124, 132));
    p.drawRect(QRectF(cx - 3, 22, 6, roof - 20));
    // The spark shows around 360 degrees, where compression ends. The clip moves by 9 degrees a
    // frame, so it is seen in three frames of each cycle, at 351, 360 and 369.
    if (phi >= 350 && phi <= 372) {
        p.setPen(QPen(QColor(255, 250, 170), 2));
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            p.drawLine(QPointF(cx, roof + 4), QPointF(cx + 9 * std::cos(a), roof + 4 + 9 * std::sin(a)));
        }
    }

    // Crank, rod and piston.
    const QPointF crankPin(cx + crank * std::sin(theta), crankY - crank * std::cos(theta));
    p.setPen(QPen(dark, 1.5));
    p.setBrush(QColor(120, 126, 138));
    p.drawEllipse(QPointF(cx, crankY), 30, 30);
    QPainterPath web;
    web.moveTo(cx, crankY);
    // The counterweight covers 120 degrees opposite the crank pin. Qt counts arc angles
    // anticlockwise from three o'clock, hence the minus: with the crank at the top the arc runs
    // from -150 to -30 degrees, centred on the bottom.
    web.arcTo(QRectF(cx - 28, crankY - 28, 56, 56), -theta * 180 / kPi - 90 - 60, 120);
    web.closeSubpath();
    p.setBrush(QColor(90, 94, 104));
    p.drawPath(web);
    p.setPen(QPen(QColor(60, 64, 74), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(crankPin, QPointF(cx, pinY));
    p.setPen(QPen(dark, 1.5));
    p.setBrush(QColor(196, 200, 208));
    // The piston is painted over the rod and hides its upper end; the pins are drawn once more on
    // top of it.
    p.drawRect(QRectF(cx - bore + 1, pistonTop, 2 * bore - 2, 30));
    p.setPen(QPen(QColor(90, 94, 104), 1.5));
    for (const double ring : {4.0, 8.0, 12.0}) p.drawLine(QPointF(cx - bore + 1, pistonTop + ring), QPointF(cx + bore - 1, pistonTop + ring));
    p.setBrush(QColor(80, 84, 94));
    p.drawEllipse(QPointF(cx, pinY), 4, 4);
    p.drawEllipse(crankPin, 4, 4);
    p.drawEllipse(QPointF(cx, crankY), 5, 5);

    // Ends the shift and scaling of the engine, so the dial and the captions below use plain frame
    // coordinates.
    p.restore();

    // The dial of the strokes and the caption of the one under way.
    static const char* const kNames[] = {"1. Впуск", "2. Сжатие", "3. Рабочий ход", "4. Выпуск"};
    static const char* const kNotes[] = {"Поршень идёт вниз, через открытый впускной клапан входит горючая смесь.",
                                         "Оба клапана закрыты, поршень поднимается и сжимает смесь.",
                                         "Искра свечи поджигает смесь, газы толкают поршень вниз.",
                                         "Открыт выпускной клапан, поршень выталкивает отработавшие газы."};
    static const QColor kColors[] = {QColor(90, 160, 235), QColor(90, 90, 210), QColor(240, 130, 40), QColor(140, 140, 140)};
    const QPointF dial(254, 84);
    for (int s = 0; s < 4; ++s) {
        p.setPen(QPen(QColor(250, 250, 252), 2));
        p.setBrush(s == stroke ? kColors[s] : Mix(kColors[s], QColor(240, 242, 246), 0.6));
        // Qt takes pie angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // first quarter therefore starts at 90, twelve o'clock, and the negative span makes the
        // four strokes follow one another clockwise.
        p.drawPie(QRectF(dial.x() - 44, dial.y() - 44, 88, 88), (90 - s * 90) * 16, -90 * 16);
        // The middle of the quarter, measured for a screen on which y grows downwards: for the
        // first stroke -45 degrees, which is up and to the right.
        const double a = (s * 90 + 45 - 90) * kPi / 180;
        p.setPen(QColor(255, 255, 255));
        p.setFont(Font(13, true));
        p.drawText(QRectF(dial.x() + 28 * std::cos(a) - 10, dial.y() + 28 * std::sin(a) - 10, 20, 20), Qt::AlignCenter,
                   QString::number(s + 1));
    }
    // The hand goes round once per cycle and so moves at half the speed of the crank. At 180
    // degrees it points to three o'clock, where the second quarter begins.
    const double hand = (phi / 2 - 90) * kPi / 180;
    p.setPen(QPen(QColor(30, 34, 44), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(dial, dial + QPointF(40 * std::cos(hand), 40 * std::sin(hand)));
    p.setBrush(QColor(30, 34, 44));
    p.drawEllipse(dial, 4, 4);
    p.setPen(QColor(24, 30, 44));
    p.setFont(Font(13, true));
    p.drawText(QRectF(196, 134, 120, 18), Qt::AlignLeft | Qt::AlignVCenter, U(kNames[stroke]));
    p.setFont(Font(10));
    p.drawText(QRectF(196, 154, 120, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, U(kNotes[stroke]));
    p.setPen(QColor(80, 88, 104));
    p.setFont(Font(9));
    p.drawText(QRectF(196, 218, 120, 14), Qt::AlignLeft | Qt::AlignVCenter,
               U("Коленчатый вал: %1°").arg(static_cast<int>(std::fmod(phi, 360.0))));
}

// The first media clip: two turns of the four-stroke cycle, with the sound of each stroke.
void MakeEngineClip(const QString& path, const QString& workDir)
{
    constexpr int kW = 320, kH = 240, kFrames = 160, kRate = 44100;
    // Has to match the frames: the angle below takes 80 frames per cycle, and 80 / 25 = 3.2
    // seconds. Changing one without the other would part the sounds from the strokes.
    constexpr double kCycle = 3.2; // seconds per cycle of 720 degrees
    TMix sound(kRate, kFrames / 25.0);
    for (int cycle = 0; cycle < 2; ++cycle) {
        const double at = cycle * kCycle;
        // The hiss of the intake at the start of the cycle. The seed depends on the cycle, so the
        // second turn sounds a little different from the first.
        sound.Add(NoiseBurst(kRate, 0.75, 4.0, 0.08, 11 + static_cast<std::uint32_t>(cycle), false), at + 0.05, 0.9, -0.4);
        // Half a cycle is 360 degrees, where the gas starts to burn; the thump and its rumble
        // begin there, and the click of the spark comes 30 ms earlier. The exhaust noise starts
        // after three quarters, at 540 degrees.
        sound.Add(Kick(kRate), at + kCycle / 2, 1.0);
        sound.Add(NoiseBurst(kRate, 0.6, 7.0, 0.05, 21 + static_cast<std::uint32_t>(cycle), false), at + kCycle / 2, 1.4);
        sound.Add(NoiseBurst(kRate, 0.7, 5.0, 0.2, 31 + static_cast<std::uint32_t>(cycle), false), at + kCycle * 0.75 + 0.05, 0.6, 0.4);
        sound.Add(StruckTone(kRate, 2600, 0.08, {1.0}, 40.0, 0.001), at + kCycle / 2 - 0.03, 0.12);
    }
    sound.Room(0.3);
    const QString wav = workDir + U("/engine_clip.wav");
    WriteWav(wav, sound, false);

    const QImage backdrop = ClipBackdrop(kW, kH, U("Четырёхтактный цикл двигателя"));
    TVideoEncoder video(path, {kW, kH}, 25, wav);
    for (int i = 0; i < kFrames; ++i) {
        QImage frame = backdrop.copy();
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            // Nine degrees a frame. Frame 80 would reach 720, which the remainder turns back to 0
            // for the second cycle.
            DrawEngineCycle(p, std::fmod(720.0 * i / 80.0, 720.0));
        }
        video.Frame(frame);
    }
    video.Finish();
}

// One frame of the disc brake: the disc turns by `angle`, `squeeze` closes the pads (0..1),
// `heat` reddens the disc (0..1), `speed` is shown in km/h.
void DrawBrake(QPainter& p, double angle, double spin, double squeeze, double heat, int speed)
{

    const QPointF c(112, 132);
    QRadialGradient metal(c, 86);
    metal.setColorAt(0.4, QColor(150, 154, 162));
    metal.setColorAt(0.8, QColor(196, 200, 208));
    metal.setColorAt(1.0, QColor(140, 144, 152));
    p.setPen(QPen(QColor(80, 84, 94), 1.5));
    p.setBrush(metal);
    p.drawEllipse(c, 86, 86);
    // The glow starts at nothing near the hub and is strongest at 0.8 of the radius, in the zone
    // where the pads rub.
    if (heat > 0) {
        QRadialGradient glow(c, 86);
        glow.setColorAt(0.45, QColor(255, 60, 20, 0));
        glow.setColorAt(0.8, QColor(255, 80, 20, static_cast<int>(170 * heat)));
        glow.setColorAt(1.0, QColor(255, 60, 20, static_cast<int>(60 * heat)));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 86, 86);
    }
    p.setPen(QPen(QColor(120, 124, 134, 120), 1));
    p.setBrush(Qt::NoBrush);
    for (const double r : {48.0, 60.0, 74.0}) p.drawEllipse(c, r, r);
    // Drilled holes, smeared along the turn when the disc spins fast.
    p.setPen(Qt::NoPen);
    for (int ring = 0; ring < 3; ++ring) {
        for (int k = 0; k < 12; ++k) {
            for (int smear = 0; smear < 4; ++smear) {
                // Each ring is set off by a third of the spacing between its holes. The ghosts
                // trail the hole by spin * 0.05 radians each, 0.25 at full speed; with the disc at
                // rest all four lie on the same spot.
                const double a = angle + (k + ring / 3.0) * 2 * kPi / 12 - smear * spin * 0.05;
                const double r = 54 + ring * 10;
                // The hole itself is almost solid at 230, and the three ghosts fade with 45, 30
                // and 22.
                p.setBrush(QColor(40, 42, 48, smear == 0 ? 230 : static_cast<int>(90 / (smear + 1.0))));
                p.drawEllipse(c + QPointF(r * std::cos(a), r * std::sin(a)), 2.8, 2.8);
            }
        }
    }
    p.setPen(QPen(QColor(60, 64, 72), 1.5));
    p.setBrush(QColor(96, 100, 110));
    p.drawEllipse(c, 36, 36);
    p.setBrush(QColor(170, 174, 182));
    for (int k = 0; k < 5; ++k) {
        const double a = angle + k * 2 * kPi / 5;
        p.drawEllipse(c + QPointF(22 * std::cos(a), 22 * std::sin(a)), 4.5, 4.5);
    }
    p.setBrush(QColor(60, 64, 72));
    p.drawEllipse(c, 10, 10);

    // The caliper over the rim, upper right.
    p.save();
    p.translate(c);
    // The caliper is drawn as if it stood to the right of the disc and is then turned by 40
    // degrees anticlockwise about the hub; the label on it turns along.
    p.rotate(-40);
    p.setPen(QPen(QColor(90, 20, 20), 1.5));
    QLinearGradient red(60, 0, 104, 0);
    red.setColorAt(0, QColor(200, 40, 40));
    red.setColorAt(1, QColor(140, 20, 24));
    p.setBrush(red);
    p.drawRoundedRect(QRectF(58, -36, 44, 72), 10, 10);
    p.setPen(QColor(255, 230, 230));
    p.setFont(Font(9, true));
    p.drawText(QRectF(58, -8, 44, 16), Qt::AlignCenter, U("ДЕМО"));
    p.restore();

    // Section through the caliper: the pads close on the disc.
    const double gap = 6 * (1 - squeeze);
    const QRectF frame(214, 60, 100, 98);
    p.setPen(QPen(QColor(90, 20, 20), 1.5));
    p.setBrush(QColor(210, 70, 70, 60));
    p.drawRoundedRect(frame, 8, 8);
    p.setPen(QPen(QColor(70, 74, 84), 1));
    p.setBrush(QColor(168, 172, 180));
    p.drawRect(QRectF(260, 48, 10, 114));
    if (heat > 0) p.fillRect(QRectF(260, 70, 10, 80), QColor(255, 80, 20, static_cast<int>(160 * heat)));
    p.setBrush(QColor(120, 80, 50));
    p.drawRect(QRectF(250 - gap, 76, 9, 68));
    p.drawRect(QRectF(271 + gap, 76, 9, 68));
    p.setBrush(QColor(60, 64, 74));
    p.drawRect(QRectF(246 - gap, 74, 4, 72));
    p.drawRect(QRectF(280 + gap, 74, 4, 72));
    p.setBrush(QColor(190, 194, 202));
    // The piston gets longer as the gap closes: its right end is always at 246 - gap, where the
    // backing plate of the left pad begins.
    p.drawRect(QRectF(222, 88, 24 - gap, 44));
    if (squeeze > 0.05) {
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(QPointF(224, 110), QPointF(240 - gap, 110));
        p.drawLine(QPointF(236 - gap, 106), QPointF(240 - gap, 110));
        p.drawLine(QPointF(236 - gap, 114), QPointF(240 - gap, 110));
    }
    p.setPen(QColor(24, 30, 44));
    p.setFont(Font(9));
    p.drawText(QRectF(206, 164, 112, 14), Qt::AlignCenter, U("колодки и поршень"));

    p.setFont(Font(12, true));
    p.drawText(QRectF(206, 182, 112, 18), Qt::AlignLeft, U("%1 км/ч").arg(speed));
    p.setFont(Font(10));
    // A standing disc is tested first, so its note shows even while the pads are still pressed;
    // the other two tell free running from braking.
    const char* note = speed == 0       ? "Колёса остановлены, диск остывает."
                       : squeeze < 0.05 ? "Колодки отведены, диск вращается свободно."
                                        : "Поршень прижимает колодки к диску.";
    p.drawText(QRectF(206, 200, 112, 36), Qt::AlignLeft | Qt::TextWordWrap, U(note));
}

// The second media clip: the disc turns freely, the brake is applied, the car stops.
void MakeBrakeClip(const QString& path)
{
    constexpr int kW = 320, kH = 240, kFrames = 150;
    constexpr double kSpin = 5.0; // radians per second before braking
    const QImage backdrop = ClipBackdrop(kW, kH, U("Дисковый тормоз"));
    // No sound file is passed, so the clip is made without an audio stream.
    TVideoEncoder video(path, {kW, kH}, 25);
    double angle = 0;
    for (int i = 0; i < kFrames; ++i) {
        const double t = i / 25.0;
        // The share of the speed that is left: full for two seconds, then falling evenly to zero
        // at 4.5. At 3.25 seconds it is 0.5, which gives 2.5 radians per second and 30 km/h.
        const double left = t < 2.0 ? 1.0 : std::max(0.0, 1.0 - (t - 2.0) / 2.5);
        const double spin = kSpin * left;
        // The angle is added up frame by frame because the speed changes. Multiplying the current
        // speed by the time would make the disc turn backwards while it brakes.
        angle += spin / 25.0;
        // The pads close between 1.8 and 2.1 seconds, so they touch just as the speed begins to
        // drop. They hold until 5.2 and are back at 5.6, well after the car has stopped.
        const double squeeze = t < 1.8 ? 0.0 : t < 2.1 ? (t - 1.8) / 0.3 : t < 5.2 ? 1.0 : std::max(0.0, 1.0 - (t - 5.2) / 0.4);
        // The heat grows during the braking and fades over two seconds from 4.5 on. The clip ends
        // before that, at six seconds, with the disc still slightly red.
        const double heat = t < 2.0 ? 0.0 : t < 4.5 ? (t - 2.0) / 2.5 : std::max(0.0, 1.0 - (t - 4.5) / 2.0);
        QImage frame = backdrop.copy();
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            DrawBrake(p, angle, spin, squeeze, heat, static_cast<int>(std::lround(60 * left)));
        }
        video.Frame(frame);
    }
    video.Finish();
}

// ---------------------------------------------------------------------------------------------
// Pictures: the animated piston, the slides, the start clip's background

void DrawPiston(QPainter& p, int w, int h, double theta)
{
    QLinearGradient plate(0, 0, 0, h);
    plate.setColorAt(0, QColor(52, 64, 84));
    plate.setColorAt(1, QColor(26, 32, 44));
    p.setPen(QPen(QColor(120, 140, 170), 1));
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);

    const double cx = 34, crankY = 54, crank = 7, rod = 20, bore = 12;
    // The same crank and rod geometry as in DrawEngineCycle, at a smaller size: the pin moves
    // between y = 27 and y = 41, and the top of the piston is 7 above it.
    const double pinY = crankY - (crank * std::cos(theta) + std::sqrt(rod * rod - crank * crank * std::sin(theta) * std::sin(theta)));
    const double top = pinY - 7;
    // The gas glows only in the quarter turn after the top, where sine and cosine are both
    // positive. Of the sixteen frames those at 22.5, 45 and 67.5 degrees light up, with a strength
    // of 0.92, 0.71 and 0.38.
    const double burn = std::max(0.0, std::cos(theta)) * (std::sin(theta) > 0 ? 1.0 : 0.0);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(cx - bore, 12, 2 * bore, top - 12), Mix(QColor(60, 90, 150), QColor(255, 170, 60), burn));
    p.setBrush(QColor(150, 160, 176));
    p.drawRect(QRectF(cx - bore - 4, 12, 4, 36));
    p.drawRect(QRectF(cx + bore, 12, 4, 36));
    p.drawRect(QRectF(cx - bore - 4, 8, 2 * bore + 8, 4));
    p.setBrush(QColor(230, 230, 220));
    p.drawRect(QRectF(cx - 2, 3, 4, 6));
    const QPointF pin(cx + crank * std::sin(theta), crankY - crank * std::cos(theta));
    p.setPen(QPen(QColor(170, 176, 190), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pin, QPointF(cx, pinY));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(208, 212, 222));
    p.drawRect(QRectF(cx - bore + 0.5, top, 2 * bore - 1, 11));
    p.setBrush(QColor(110, 116, 130));
    p.drawEllipse(QPointF(cx, crankY), 10, 10);
    p.setBrush(QColor(190, 196, 208));
    p.drawEllipse(pin, 2.5, 2.5);

    // A small rev counter beside the cylinder: its needle swings with the stroke.
    const QPointF dial(74, 34);
    p.setPen(QPen(QColor(120, 140, 170), 1.5));
    p.setBrush(QColor(16, 20, 28));
    p.drawEllipse(dial, 15, 15);
    p.setPen(QPen(QColor(220, 60, 50), 2));
    p.drawArc(QRectF(dial.x() - 12, dial.y() - 12, 24, 24), -40 * 16, 60 * 16);
    // The bracket comes to 90 - 50 * sin(theta): the needle swings between 40 and 140 degrees
    // around straight up and is back where it began after a turn, so the loop has no jump.
    const double needle = (210 - 120 - 50 * std::sin(theta)) * kPi / 180;
    p.setPen(QPen(QColor(255, 200, 80), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(dial, dial + QPointF(11 * std::cos(needle), -11 * std::sin(needle)));
}

// Frames drawn with QPainter, put together by ImageMagick (Qt writes no GIF).
void MakePistonGif(const QString& path, const QString& workDir)
{
    constexpr int kW = 96, kH = 72, kFrames = 16;
    // The delay is in hundredths of a second: sixteen frames of 0.06 make a loop of 0.96 seconds.
    // A loop count of 0 repeats it without end.
    QStringList args = {U("-delay"), U("6"), U("-loop"), U("0")};
    for (int i = 0; i < kFrames; ++i) {
        QImage frame(kW, kH, QImage::Format_RGB32);
        frame.fill(QColor(26, 32, 44));
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            DrawPiston(p, kW, kH, 2 * kPi * i / kFrames);
        }
        // The number in the name keeps the frames apart in the shared work folder. Their order in
        // the animation comes from the order of the arguments.
        const QString name = workDir + QStringLiteral("/piston%1.png").arg(i, 2, 10, QLatin1Char('0'));
        if (!frame.save(name, "PNG")) Throw(name, U("cannot be written"));
        args << name;
    }
    // The optimisation stores just what changes from frame to frame. The output path has to come
    // last, as convert reads the names before it as input.
    args << U("-layers") << U("Optimize") << path;
    TPipedProgram convert(U("convert"), args);
    // Nothing is piped in here: Finish closes the unused input and waits for the result.
    convert.Finish(path);
}

void Caption(QPainter& p, int w, int h, const QString& text)
{
    // A nearly opaque strip over the lowest 30 rows. It is painted over what is there, so pictures
    // keep their details above it and call this last.
    p.fillRect(QRect(0, h - 30, w, 30), QColor(10, 16, 28, 190));
    p.setPen(QColor(244, 246, 250));
    p.setFont(Font(14, true));
    p.drawText(QRect(10, h - 30, w - 20, 30), Qt::AlignVCenter | Qt::AlignLeft, text);
}

QImage CarPicture(int w, int h, QColor paint, double yaw, bool road)
{
    const TModel car = CarModel(paint);
    RCamera camera;
    camera.target = {0, 0.6, 0};
    camera.distance = 11;
    // On the road the camera is lower, for the view of somebody standing at the roadside; in the
    // studio it looks down on the turntable.
    camera.pitch = road ? 0.08 : 0.2;
    camera.focal = 440 * kOversample;
    camera.cx = w * kOversample / 2.0;
    camera.cy = h * kOversample * (road ? 0.50 : 0.40);
    QImage big(w * kOversample, h * kOversample, QImage::Format_RGB32);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        if (road) {
            const int horizon = static_cast<int>(big.height() * 0.48);
            QLinearGradient sky(0, 0, 0, horizon);
            sky.setColorAt(0, QColor(40, 60, 120));
            sky.setColorAt(0.7, QColor(240, 140, 90));
            sky.setColorAt(1, QColor(255, 200, 120));
            p.fillRect(0, 0, big.width(), horizon, sky);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 236, 170));
            p.drawEllipse(QPointF(big.width() * 0.78, horizon - 30), 34, 34);
            p.setBrush(QColor(60, 50, 70));
            p.drawPolygon(QPolygonF({QPointF(0, horizon), QPointF(120, horizon - 50), QPointF(260, horizon - 20),
                                     QPointF(420, horizon - 70), QPointF(640, horizon), QPointF(big.width(), horizon - 40),
                                     QPointF(big.width(), horizon)}));
            p.fillRect(0, horizon, big.width(), big.height() - horizon, QColor(70, 74, 70));
            p.setBrush(QColor(52, 52, 56));
            p.drawPolygon(QPolygonF({QPointF(big.width() * 0.47, horizon), QPointF(big.width() * 0.53, horizon),
                                     QPointF(big.width() * 1.3, big.height()), QPointF(-big.width() * 0.3, big.height())}));
            p.setBrush(QColor(230, 220, 170));
            for (int k = 0; k < 6; ++k) {
                // The dashes start at squared fractions of the way from horizon to lower edge: the
                // fourth, with k = 3, starts at a quarter of it. They thus grow longer and lie
                // further apart towards the viewer, as perspective demands.
                const double y0 = horizon + std::pow(k / 6.0, 2.0) * (big.height() - horizon);
                const double y1 = horizon + std::pow((k + 0.5) / 6.0, 2.0) * (big.height() - horizon);
                auto xAt = [&](double y) { return big.width() / 2.0 + (y - horizon) * 0.02; };
                const double wd0 = 1 + (y0 - horizon) * 0.02, wd1 = 1 + (y1 - horizon) * 0.02;
                p.drawPolygon(QPolygonF({QPointF(xAt(y0) - wd0, y0), QPointF(xAt(y0) + wd0, y0), QPointF(xAt(y1) + wd1, y1),
                                         QPointF(xAt(y1) - wd1, y1)}));
            }
        } else {
            DrawStudio(p, camera, big.width(), big.height());
        }
    }
    // The turntable exists only in the studio scene. The shadow belongs to both and has to come
    // before the car, which covers it.
    if (!road) DrawTurntableMarks(big, camera, yaw);
    DrawShadow(big, camera, yaw);
    // On the road the light comes from the right, where the sun is painted at 78 % of the width;
    // in the studio it falls from the left as in the title clip.
    RenderModel(big, car, camera, yaw, road ? RVec{0.6, 0.5, 0.4} : RVec{-0.45, 0.85, 0.55});
    return Shrunk(big);
}

void Label(QPainter& p, QPointF at, QPointF text, int number)
{
    p.setPen(QPen(QColor(30, 36, 50), 1));
    // The line runs to the centre of the circle and is drawn first, so the filled circle covers
    // its end.
    p.drawLine(at, text);
    p.setBrush(QColor(250, 250, 240));
    p.drawEllipse(text, 8, 8);
    p.setFont(Font(10, true));
    p.drawText(QRectF(text.x() - 8, text.y() - 8, 16, 16), Qt::AlignCenter, QString::number(number));
}

QImage EngineBayPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(226, 230, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 66, 80), 2));
    p.setBrush(QColor(206, 210, 218));
    p.drawRoundedRect(QRectF(12, 10, 196, 192), 26, 26);
    p.setPen(QPen(QColor(60, 66, 80), 1.2));
    p.setBrush(QColor(150, 160, 176));
    p.drawRect(QRectF(28, 20, 164, 18)); // radiator
    for (int x = 32; x < 190; x += 6) p.drawLine(QPointF(x, 22), QPointF(x, 36));
    p.setBrush(QColor(120, 128, 142));
    p.drawRoundedRect(QRectF(56, 62, 108, 70), 8, 8); // engine
    p.setBrush(QColor(90, 96, 110));
    for (int k = 0; k < 4; ++k) p.drawEllipse(QPointF(73 + k * 24.5, 97), 9, 9);
    p.setBrush(QColor(40, 44, 52));
    p.drawRect(QRectF(164, 74, 16, 46)); // gearbox
    p.setBrush(QColor(60, 60, 64));
    p.drawRect(QRectF(24, 140, 32, 42)); // battery
    p.setBrush(QColor(200, 50, 40));
    p.drawEllipse(QPointF(32, 146), 4, 4);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(QPointF(48, 146), 4, 4);
    p.setBrush(QColor(70, 74, 84));
    p.drawRoundedRect(QRectF(150, 146, 42, 34), 6, 6); // air filter
    p.setBrush(QColor(236, 236, 220));
    p.drawEllipse(QPointF(36, 72), 11, 11); // coolant tank
    p.setBrush(QColor(240, 220, 120));
    p.drawEllipse(QPointF(108, 170), 9, 9); // brake fluid
    // The numbers refer to the legend below. A part that moves needs both its points changed:
    // where the line starts and where the circle stands.
    Label(p, {110, 30}, {110, 50}, 1);
    Label(p, {128, 97}, {140, 52}, 2);
    Label(p, {40, 160}, {74, 160}, 3);
    Label(p, {171, 163}, {171, 134}, 4);
    Label(p, {36, 72}, {36, 100}, 5);
    Label(p, {108, 170}, {130, 188}, 6);
    static const char* const kParts[] = {"радиатор", "двигатель", "аккумулятор", "воздушный фильтр",
                                         "расширительный бачок", "тормозной бачок"};
    p.setFont(Font(10));
    for (int k = 0; k < 6; ++k) {
        // The rows of the legend are 30 pixels apart, enough for a name that wraps onto two lines.
        // Entry k of the table carries the number k + 1, so its order must follow the labels
        // above.
        const double y = 20 + k * 30;
        p.setPen(QPen(QColor(30, 36, 50), 1));
        p.setBrush(QColor(250, 250, 240));
        p.drawEllipse(QPointF(224, y + 6), 7, 7);
        p.drawText(QRectF(217, y - 1, 14, 14), Qt::AlignCenter, QString::number(k + 1));
        p.drawText(QRectF(234, y - 2, 84, 30), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, U(kParts[k]));
    }
    Caption(p, w, h, U("Моторный отсек: вид сверху"));
    return img;
}

QImage SuspensionPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(232, 236, 242));
    bg.setColorAt(1, QColor(200, 208, 220));
    QPainter p(&img);
    p.fillRect(img.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 44, 52), 2));
    p.setBrush(QColor(36, 36, 40));
    p.drawRoundedRect(QRectF(40, 70, 54, 140), 14, 14); // tyre, front view
    p.setBrush(QColor(180, 186, 196));
    p.drawRect(QRectF(54, 110, 26, 60));
    p.setBrush(QColor(110, 116, 128));
    p.drawRect(QRectF(94, 118, 26, 44)); // knuckle
    p.setPen(QPen(QColor(50, 54, 64), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(116, 160), QPointF(230, 172)); // lower arm
    p.setPen(QPen(QColor(70, 74, 84), 2));
    p.setBrush(QColor(150, 156, 168));
    p.drawRect(QRectF(104, 44, 16, 76)); // strut body
    p.drawRect(QRectF(108, 24, 8, 24)); // rod
    p.setPen(QPen(QColor(40, 110, 190), 3));
    QPainterPath coil;
    coil.moveTo(100, 96);
    // A zigzag between x = 100 and x = 124 that climbs 7 pixels at each step, from y = 92 to y =
    // 36, stands for the spring round the strut.
    for (int k = 0; k < 9; ++k) coil.lineTo(k % 2 ? 100 : 124, 92 - k * 7);
    p.setBrush(Qt::NoBrush);
    p.drawPath(coil);
    p.setPen(QPen(QColor(60, 66, 80), 2));
    p.setBrush(QColor(120, 126, 138));
    p.drawRect(QRectF(96, 18, 32, 8)); // top mount
    p.fillRect(QRectF(200, 14, 110, 12), QColor(150, 156, 168)); // body
    p.drawLine(QPointF(128, 22), QPointF(200, 20));
    p.setBrush(QColor(90, 96, 110));
    p.drawRect(QRectF(222, 160, 70, 26)); // subframe
    p.setPen(QPen(QColor(200, 60, 40), 3));
    p.drawLine(QPointF(170, 166), QPointF(184, 118));
    p.drawLine(QPointF(184, 118), QPointF(300, 118)); // anti-roll bar
    // The four numbers belong to the lines of the legend further down, which has them written into
    // its text; the two have to be changed together.
    Label(p, {112, 60}, {150, 50}, 1);
    Label(p, {108, 140}, {150, 100}, 2);
    Label(p, {190, 168}, {190, 200}, 3);
    Label(p, {250, 118}, {250, 96}, 4);
    p.setPen(QColor(30, 36, 50));
    p.setFont(Font(9));
    p.drawText(QRectF(200, 34, 116, 56), Qt::AlignLeft | Qt::TextWordWrap,
               U("1 стойка с пружиной\n2 поворотный кулак\n3 нижний рычаг\n4 стабилизатор"));
    Caption(p, w, h, U("Передняя подвеска «Макферсон»"));
    return img;
}

void Gauge(QPainter& p, QPointF c, double r, int maxValue, int step, double value, double redFrom, const QString& unit)
{
    p.setPen(QPen(QColor(120, 130, 150), 2));
    QRadialGradient face(c, r);
    face.setColorAt(0, QColor(30, 36, 48));
    face.setColorAt(1, QColor(10, 12, 18));
    p.setBrush(face);
    p.drawEllipse(c, r, r);
    // The scale covers 270 degrees, clockwise from 225 at the lower left to -45 at the lower
    // right. On the speedometer 90 of 200 stands at 225 - 121.5 = 103.5 degrees, just left of the
    // top. A value beyond maxValue would run into the gap at the bottom.
    auto angleOf = [&](double v) { return (225 - 270 * v / maxValue) * kPi / 180; };
    // A redFrom at or above the end of the scale means no red zone; the speedometer passes 201 for
    // a scale of 200.
    if (redFrom < maxValue) {
        p.setPen(QPen(QColor(220, 40, 30), 4));
        const double a0 = 225 - 270 * redFrom / maxValue;
        // Drawn clockwise, hence the negative span. For the rev counter the zone starts at 6 of 8,
        // that is 22.5 degrees, and covers 67.5 degrees down to the end of the scale.
        p.drawArc(QRectF(c.x() - r + 8, c.y() - r + 8, 2 * r - 16, 2 * r - 16), static_cast<int>(a0 * 16),
                  static_cast<int>(-(a0 + 45) * 16));
    }
    p.setFont(Font(9));
    for (int v = 0; v <= maxValue; v += step) {
        const double a = angleOf(v);
        // The sine is negated because the angles count anticlockwise while y grows downwards. The
        // step between the marks must be positive, or the loop would not end.
        const QPointF dir(std::cos(a), -std::sin(a));
        p.setPen(QPen(QColor(230, 236, 244), 1.5));
        p.drawLine(c + dir * (r - 4), c + dir * (r - 11));
        p.drawText(QRectF(c.x() + dir.x() * (r - 22) - 14, c.y() + dir.y() * (r - 22) - 7, 28, 14), Qt::AlignCenter,
                   QString::number(v));
    }
    p.setPen(QColor(160, 180, 210));
    p.setFont(Font(8));
    p.drawText(QRectF(c.x() - 36, c.y() + r * 0.2, 72, 12), Qt::AlignCenter, unit);
    const double a = angleOf(value);
    p.setPen(QPen(QColor(255, 120, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(std::cos(a), -std::sin(a)) * (r - 12));
    p.setBrush(QColor(60, 66, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 5, 5);
}

QImage DashboardPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(30, 32, 38));
    bg.setColorAt(1, QColor(12, 12, 16));
    p.fillRect(img.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    Gauge(p, {88, 100}, 70, 200, 20, 90, 201, U("км/ч"));
    Gauge(p, {232, 100}, 70, 8, 1, 3.2, 6, U("×1000 об/мин"));
    static const QColor kLamps[] = {QColor(220, 40, 30), QColor(250, 180, 30), QColor(60, 200, 80), QColor(60, 140, 240),
                                    QColor(250, 180, 30)};
    for (int k = 0; k < 5; ++k) {
        // The factor 100 leaves a colour as it is and 260 divides its brightness by 2.6, so only
        // the third lamp looks lit.
        p.setBrush(kLamps[k].darker(k == 2 ? 100 : 260));
        p.setPen(QPen(QColor(80, 86, 100), 1));
        p.drawRoundedRect(QRectF(100 + k * 26, 180, 18, 12), 3, 3);
    }
    Caption(p, w, h, U("Комбинация приборов"));
    return img;
}

void MakeSlides(const QString& dir)
{
    constexpr int kW = 320, kH = 240;
    std::vector<std::pair<QString, QImage>> slides;
    QImage overview = CarPicture(kW, kH, QColor(176, 30, 38), 0.62, false);
    {
        QPainter p(&overview);
        // The caption is added to the finished picture, after CarPicture has halved it, so its
        // text stays crisp. The drawn slides put in their captions themselves.
        Caption(p, kW, kH, U("Общий вид автомобиля"));
    }
    QImage road = CarPicture(kW, kH, QColor(28, 62, 120), -0.45, true);
    {
        QPainter p(&road);
        Caption(p, kW, kH, U("Автомобиль Демо в дороге"));
    }
    slides.emplace_back(U("slide1.jpg"), overview);
    slides.emplace_back(U("slide2.jpg"), EngineBayPicture(kW, kH));
    slides.emplace_back(U("slide3.jpg"), SuspensionPicture(kW, kH));
    slides.emplace_back(U("slide4.jpg"), DashboardPicture(kW, kH));
    slides.emplace_back(U("slide5.jpg"), road);
    for (const auto& [name, image] : slides) {
        const QString path = dir + U("/") + name;
        QDir().mkpath(dir);
        if (!image.save(path, "JPG", 88)) Throw(path, U("cannot be written"));
    }
}

// The start clip's background: a dark screen with the title, 24-bit.
void MakeStartBackground(const QString& path)
{
    constexpr int kW = 400, kH = 300;
    // RGB888 makes Qt write a BMP with 24 bits per pixel; from a 32-bit image it would write
    // another depth.
    QImage img(kW, kH, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, kH);
    bg.setColorAt(0, QColor(4, 8, 18));
    bg.setColorAt(0.62, QColor(20, 34, 62));
    bg.setColorAt(1, QColor(4, 6, 12));
    p.fillRect(img.rect(), bg);
    p.setPen(QPen(QColor(90, 120, 170, 90), 1.5));
    // Seventeen lines fan out from 4 pixels apart at 62 % of the height to 75 pixels apart at the
    // lower edge, and look like a floor that runs into the distance.
    for (int k = -8; k <= 8; ++k) p.drawLine(QPointF(kW / 2.0 + k * 4, kH * 0.62), QPointF(kW / 2.0 + k * 75, kH));
    p.setPen(QColor(240, 244, 250));
    p.setFont(Font(28, true));
    p.drawText(QRect(0, 70, kW, 44), Qt::AlignCenter, U(kTitle));
    p.setPen(QColor(170, 190, 225));
    p.setFont(Font(13));
    p.drawText(QRect(0, 114, kW, 22), Qt::AlignCenter, U(kSubtitle));
    p.fillRect(QRect(kW / 2 - 130, 140, 260, 2), QColor(200, 60, 60));
    // The painter is still in scope at the save below, so it is ended by hand; its drawing must be
    // finished before the image is written.
    p.end();
    QDir().mkpath(QFileInfo(path).path());
    if (!img.save(path, "BMP")) Throw(path, U("cannot be written"));
}

// ---------------------------------------------------------------------------------------------
// Sounds and songs

constexpr int kSoundRate = 22050;

void MakeClickSounds(const QString& dir)
{
    TMix click(kSoundRate, 0.045);
    // A tone that is over within milliseconds gives the click its pitch, and the even shorter
    // burst of noise below its edge. Both harmonics, 3100 and 6200 Hz, stay below half the sample
    // rate.
    click.Add(StruckTone(kSoundRate, 3100, 0.045, {1.0, 0.3}, 140.0, 0.0005), 0, 0.8);
    click.Add(NoiseBurst(kSoundRate, 0.02, 260.0, 0.4, 3, true), 0, 0.6);
    WriteWav(dir + U("/click.wav"), click, false, 0.6);

    TMix toggle(kSoundRate, 0.09);
    toggle.Add(StruckTone(kSoundRate, 2300, 0.04, {1.0, 0.4}, 160.0, 0.0005), 0, 0.8);
    toggle.Add(NoiseBurst(kSoundRate, 0.02, 220.0, 0.4, 5, true), 0, 0.5);
    // The second, lower click comes 38 ms after the first, as when a switch snaps over and lands.
    toggle.Add(StruckTone(kSoundRate, 1500, 0.05, {1.0, 0.5}, 120.0, 0.0005), 0.038, 0.7);
    toggle.Add(NoiseBurst(kSoundRate, 0.02, 220.0, 0.3, 6, true), 0.038, 0.4);
    WriteWav(dir + U("/switch.wav"), toggle, false, 0.6);

    TMix popup(kSoundRate, 0.11);
    TVoice sweep(static_cast<std::size_t>(kSoundRate * 0.11));
    double phase = 0;
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // The frequency climbs from 700 Hz to about 1415 Hz over the 0.11 seconds. Adding up the
        // phase keeps the wave unbroken while the pitch moves.
        phase += 2 * kPi * (700 + 6500 * t) / kSoundRate;
        sweep[i] = static_cast<float>(std::sin(phase) * std::min(1.0, t / 0.005) * std::exp(-t * 28));
    }
    popup.Add(sweep, 0, 0.8);
    WriteWav(dir + U("/popup.wav"), popup, false, 0.55);

    TMix goodbye(kSoundRate, 1.15);
    // Three falling notes. Each lasts until the end of the mix, so a later one gets less time and
    // they all ring out together under the fade.
    for (const auto& [at, note] : {std::pair{0.0, 76}, std::pair{0.18, 72}, std::pair{0.36, 67}})
        goodbye.Add(StruckTone(kSoundRate, NoteFrequency(note), 1.15 - at, {1.0, 0.4, 0.18, 0.08}, 3.6), at, 0.5);
    goodbye.FadeOut(0.15);
    WriteWav(dir + U("/exit.wav"), goodbye, false, 0.7);
}

// The engine starting: the starter turns it over, it catches and settles to an even idle.
void MakeEngineSound(const QString& path)
{
    constexpr double kSeconds = 3.2;
    TMix mix(kSoundRate, kSeconds);
    TVoice engine(mix.Frames());
    TNoise noise(77);
    double phase = 0, starter = 0, low = 0, grit = 0;
    for (std::size_t i = 0; i < engine.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        double rpm;
        if (t < 0.7) rpm = 240;
        else rpm = 850 + 700 * std::exp(-(t - 0.7) * 5) + 25 * std::sin(2 * kPi * 1.3 * t);
        // Two firings per turn, as in a four-stroke engine with four cylinders: 240 turns a minute
        // give 8 beats a second and 850 give about 28.
        const double firing = rpm / 60.0 * 2.0;
        phase += firing / kSoundRate;
        const double within = phase - std::floor(phase);
        // A burst at each firing that dies away before the next. The larger factor after the start
        // makes the beats of the running engine shorter and drier than those of the cranking.
        const double pulse = std::exp(-within * (t < 0.7 ? 3.0 : 7.0));
        // Smoothed noise varies the strength of the bursts, so that the engine does not hum like a
        // pure tone.
        grit += 0.2 * (noise.Next() - grit);
        double s = pulse * (0.7 + 0.6 * grit);
        // The whine of the starter, a sawtooth of 190 Hz. It outlasts the catching by 50 ms, so
        // the two sounds overlap instead of being cut together.
        if (t < 0.75) {
            starter += 190.0 / kSoundRate;
            s = 0.5 * s + 0.25 * (2 * (starter - std::floor(starter)) - 1);
        }
        // The filter opens with the speed: 0.077 while cranking, about 0.22 as the engine catches
        // and 0.14 at idle, so a faster engine also sounds brighter.
        const double cutoff = std::min(0.5, 0.05 + rpm / 9000.0);
        low += cutoff * (s - low);
        engine[i] = static_cast<float>(low * std::min(1.0, (kSeconds - t) / 0.25));
    }
    mix.Add(engine, 0, 1.0);
    WriteWav(path, mix, false, 0.8);
}

void MakeHorn(const QString& path)
{
    TMix horn(kSoundRate, 1.0);
    const std::vector<double> brass = {1.0, 0.7, 0.5, 0.36, 0.25, 0.16, 0.1};
    // Two horns about a major third apart, with seven harmonics for a brassy tone. Attack and
    // release are short, so the horn speaks and stops at once.
    horn.Add(HeldTone(kSoundRate, 415, 1.0, brass, 0.02, 0.08, 0.002), 0, 0.5);
    horn.Add(HeldTone(kSoundRate, 520, 1.0, brass, 0.02, 0.08, 0.002), 0, 0.45);
    WriteWav(path, horn, false, 0.8);
}

constexpr int kSongRate = 44100;

// A melody note: when it starts (in beats), its pitch and its length (in beats).
struct RNote {
    double beat;
    int midi;
    double length;
};

// "Morning road": an electric piano over a calm C - G - Am - F.
TMix CalmSong()
{
    // A beat of 0.625 seconds makes a bar of 2.5. Four bars fill ten seconds, and the closing
    // chord on beat 16 has the remaining two to ring in.
    constexpr double kBeat = 0.625;
    TMix mix(kSongRate, 12.0);
    const std::array<std::array<int, 4>, 4> chords = {{{60, 64, 67, 72}, {59, 62, 67, 71}, {57, 60, 64, 69}, {57, 60, 65, 69}}};
    const std::array<int, 4> roots = {36, 43, 45, 41};
    // The order in which the four notes of a chord are played, one every half beat. Each chord
    // must have four notes, as these numbers index it directly.
    const std::array<int, 8> pattern = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * 4 * kBeat;
        for (int e = 0; e < 8; ++e) {
            const int note = chords[static_cast<std::size_t>(bar)][static_cast<std::size_t>(pattern[static_cast<std::size_t>(e)])];
            mix.Add(StruckTone(kSongRate, NoteFrequency(note), 1.2, {1.0, 0.5, 0.15, 0.08}, 3.0, 0.008), start + e * kBeat / 2, 0.16,
                    e % 2 ? 0.3 : -0.3);
        }
        for (const int beat : {0, 2})
            mix.Add(StruckTone(kSongRate, NoteFrequency(roots[static_cast<std::size_t>(bar)]), 2.4, {1.0, 0.4, 0.1}, 1.2),
                    start + beat * kBeat, 0.42);
        for (const int note : chords[static_cast<std::size_t>(bar)])
            mix.Add(HeldTone(kSongRate, NoteFrequency(note - 12), 4 * kBeat + 0.3, {1.0, 0.2}, 0.6, 0.6), start, 0.04);
    }
    // Beats count from the start of the song, not of the bar: beat 4 is the first of the second
    // bar and falls at 2.5 seconds.
    const std::vector<RNote> melody = {{0, 76, 1},  {1, 79, 1},  {2, 76, 1},  {3, 74, 1},  {4, 74, 2},  {6, 71, 1},
                                       {7, 74, 1},  {8, 72, 1},  {9, 76, 1},  {10, 81, 2}, {12, 81, 1}, {13, 79, 1},
                                       {14, 77, 1}, {15, 76, 1}, {16, 72, 3}};
    for (const RNote& n : melody)
        mix.Add(HeldTone(kSongRate, NoteFrequency(n.midi), n.length * kBeat, {1.0, 0.3, 0.1}, 0.03, 0.15, 0.003),
                n.beat * kBeat, 0.15, 0.1);
    for (const int note : {60, 64, 67, 72})
        mix.Add(StruckTone(kSongRate, NoteFrequency(note), 2.0, {1.0, 0.5, 0.15, 0.08}, 1.8), 16 * kBeat, 0.16);
    mix.Add(StruckTone(kSongRate, NoteFrequency(36), 2.0, {1.0, 0.4, 0.1}, 1.0), 16 * kBeat, 0.42);
    // First the room, then the fade, so that the echoes of the last chord are faded with it.
    mix.Room(0.35);
    mix.FadeOut(0.8);
    return mix;
}

// "Evening garage": a fingerpicked guitar, Am - Dm - E - Am.
TMix GuitarSong()
{
    // A bar lasts 2.4 seconds. The final chord starts on beat 16, at 9.6 seconds, and its strings
    // of two seconds reach the end of the mix at 11.6.
    constexpr double kBeat = 0.6;
    TMix mix(kSongRate, 11.6);
    const std::vector<std::vector<int>> chords = {{45, 52, 57, 60, 64}, {50, 57, 62, 65}, {40, 47, 52, 56, 59, 64}, {45, 52, 57, 60, 64}};
    const std::array<int, 8> pattern = {0, 2, 3, 4, 3, 2, 4, 3};
    std::uint32_t seed = 100;
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const auto& chord = chords[bar];
        for (int e = 0; e < 8; ++e) {
            // The chords have between four and six notes while the pattern asks for up to number
            // 4, so the index is held at the last note: in the four-note chord, 4 becomes 3.
            const std::size_t idx = std::min<std::size_t>(static_cast<std::size_t>(pattern[static_cast<std::size_t>(e)]), chord.size() - 1);
            // The seed grows with every pluck, so no two have the same burst of noise, yet each
            // build repeats the same row. The lowest string is played louder, and higher ones sit
            // further to the right.
            mix.Add(Pluck(kSongRate, NoteFrequency(chord[idx]), 2.0, ++seed), static_cast<double>(bar) * 4 * kBeat + e * kBeat / 2,
                    idx == 0 ? 0.42 : 0.3, -0.4 + 0.16 * static_cast<double>(idx));
        }
    }
    const auto& last = chords.back();
    // The last chord is strummed, each string 30 ms after the one before, and damped less so that
    // it rings out longer.
    for (std::size_t k = 0; k < last.size(); ++k)
        mix.Add(Pluck(kSongRate, NoteFrequency(last[k]), 2.0, ++seed, 0.998), 16 * kBeat + 0.03 * static_cast<double>(k), 0.3,
                -0.4 + 0.16 * static_cast<double>(k));
    mix.Room(0.4);
    mix.FadeOut(0.6);
    return mix;
}

// "The road home": drums, bass and a reedy lead, D - Bm - G - A - D - A.
TMix DriveSong()
{
    // At 124 beats a minute the six bars, 24 beats, take about 11.6 seconds. The rest of the mix
    // is for the final hit on beat 24.
    constexpr double kBeat = 60.0 / 124.0;
    TMix mix(kSongRate, 12.6);
    const std::array<int, 6> roots = {38, 35, 43, 45, 38, 45};
    const std::array<std::array<int, 3>, 6> chords = {{{62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64}, {62, 66, 69}, {57, 61, 64}}};
    for (int bar = 0; bar < 6; ++bar) {
        const double start = bar * 4 * kBeat;
        const auto b = static_cast<std::size_t>(bar);
        for (int e = 0; e < 8; ++e) {
            // The bass jumps between the root and the octave above it, changing on each half beat.
            const int note = roots[b] + (e % 2 ? 12 : 0);
            mix.Add(StruckTone(kSongRate, NoteFrequency(note), 0.28, {1.0, 0.5, 0.25}, 6.0), start + e * kBeat / 2, 0.32);
            // The hat's seed differs for each of the 48 strokes, so they do not sound like one
            // stamped copy; the strokes on the beat are a little louder.
            mix.Add(NoiseBurst(kSongRate, 0.05, 60.0, 0.5, 300 + static_cast<std::uint32_t>(bar * 8 + e), true),
                    start + e * kBeat / 2, e % 2 ? 0.09 : 0.13, 0.3);
        }
        for (const double beat : {0.0, 2.0}) mix.Add(Kick(kSongRate), start + beat * kBeat, 0.8);
        // Every second bar gets an extra kick half a beat after the third beat, to break up the
        // even pulse.
        if (bar % 2) mix.Add(Kick(kSongRate), start + 2.5 * kBeat, 0.6);
        for (const double beat : {1.0, 3.0})
            mix.Add(Snare(kSongRate, 500 + static_cast<std::uint32_t>(bar * 2 + beat)), start + beat * kBeat, 0.45, -0.1);
        for (const double beat : {1.5, 3.5})
            for (const int note : chords[b])
                mix.Add(HeldTone(kSongRate, NoteFrequency(note), 0.2, {1.0, 0.5, 0.33, 0.25}, 0.005, 0.05), start + beat * kBeat,
                        0.05, -0.35);
    }
    const std::vector<RNote> lead = {{0, 74, 1},    {1, 76, 0.5},  {1.5, 78, 0.5}, {2, 81, 1},    {3, 78, 1},
                                     {4, 76, 2},    {6, 74, 1},    {7, 73, 1},     {8, 71, 1},    {9, 74, 0.5},
                                     {9.5, 76, 0.5}, {10, 79, 1},  {11, 78, 1},    {12, 76, 3},   {15, 73, 1},
                                     {16, 74, 1},   {17, 78, 1},   {18, 81, 1},    {19, 83, 1},   {20, 81, 0.5},
                                     {20.5, 79, 0.5}, {21, 78, 0.5}, {21.5, 76, 0.5}, {22, 73, 1}, {23, 74, 1.5}};
    // Levels of zero for the even harmonics leave the first, third, fifth and seventh, which gives
    // the lead its hollow, reedy sound.
    for (const RNote& n : lead)
        mix.Add(HeldTone(kSongRate, NoteFrequency(n.midi), n.length * kBeat, {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14}, 0.01, 0.05, 0.004),
                n.beat * kBeat, 0.1, 0.15);
    // The closing hit on beat 24 joins kick, a long cymbal-like burst and the bass note; the last
    // note of the lead is still sounding over it.
    mix.Add(Kick(kSongRate), 24 * kBeat, 0.9);
    mix.Add(NoiseBurst(kSongRate, 1.2, 3.0, 0.6, 999, true), 24 * kBeat, 0.35, 0.2);
    mix.Add(StruckTone(kSongRate, NoteFrequency(38), 1.2, {1.0, 0.5, 0.25}, 2.0), 24 * kBeat, 0.35);
    mix.Room(0.25);
    mix.FadeOut(0.6);
    return mix;
}

// ---------------------------------------------------------------------------------------------
// Archives and their contents

// A ZIP archive of stored entries; names are UTF-8 (flagged so), folders end in "/".
QByteArray WriteZipArchive(const std::vector<std::pair<QString, QByteArray>>& entries, std::uint32_t dosTime)
{
    // The local headers with their data go to out while the central directory grows beside it; the
    // directory can be appended only at the end, when the offset of each entry is known.
    QByteArray out, directory;
    auto put16 = [](QByteArray& b, std::uint16_t v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>(v >> 8));
    };
    auto put32 = [&](QByteArray& b, std::uint32_t v) {
        put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(b, static_cast<std::uint16_t>(v >> 16));
    };
    for (const auto& [name, data] : entries) {
        const QByteArray utf8 = name.toUtf8();
        const bool folder = name.endsWith(QLatin1Char('/'));
        // The checksum covers the bytes of the entry itself; for a folder, which has none, it is
        // 0.
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
        // Taken before anything of the entry is written, since the directory must point to the
        // start of the local header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        // Bit 11 marks the name as UTF-8. A name whose UTF-8 form is as long as the string is
        // plain ASCII and needs no mark; any Cyrillic letter takes two bytes and makes the lengths
        // differ.
        const std::uint16_t flags = utf8.size() != name.size() ? 0x0800 : 0;
        // The run of fields that is the same, in the same order, in the local header and in the
        // directory entry. Building it once keeps the two from disagreeing.
        QByteArray common;
        put16(common, flags);
        put16(common, 0); // stored
        // The format wants the time first and then the date, two bytes each. As put32 writes the
        // low half first, dosTime must hold the time in its low and the date in its high 16 bits.
        put32(common, dosTime);
        put32(common, crc);
        // The packed and the unpacked size, equal here because the data is stored as it is.
        put32(common, static_cast<std::uint32_t>(data.size()));
        put32(common, static_cast<std::uint32_t>(data.size()));
        put16(common, static_cast<std::uint16_t>(utf8.size()));
        put16(common, 0); // no extra field

        put32(out, 0x04034B50);
        put16(out, 20);
        out.append(common);
        out.append(utf8);
        out.append(data);

        put32(directory, 0x02014B50);
        put16(directory, 20); // made by: MS-DOS file system, version 2.0
        put16(directory, 20);
        directory.append(common);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        // The text mark is set on everything that is not a folder, so entries with binary data
        // would need a change here.
        put16(directory, folder ? 0 : 1); // text
        // The MS-DOS attributes: 0x10 marks a folder and 0x20 an ordinary file.
        put32(directory, folder ? 0x10 : 0x20);
        put32(directory, offset);
        directory.append(utf8);
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out.append(directory);
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // The number of entries on this disk and in the whole archive. Both fields have 16 bits, so
    // there may be at most 65535 entries.
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

QByteArray Utf8(const char* text) { return QByteArray(text); }

void MakeCatalogZip(const QString& path)
{
    // The folder has an entry of its own, without data, ahead of the files in it. The texts stay
    // in UTF-8 with bare LF line ends, unlike those of the RAR archive, which go through
    // WindowsText.
    const std::vector<std::pair<QString, QByteArray>> entries = {
        {U("catalog/"), {}},
        {U("catalog/readme.txt"),
         Utf8("Каталог инструмента к руководству «Автомобиль Демо»\n\n"
              "В каталоге перечислен инструмент, которого хватает для обслуживания\n"
              "и большей части ремонтных работ, описанных в руководстве. Файлы .csv\n"
              "открываются любой программой электронных таблиц; поля разделены\n"
              "точкой с запятой.\n\n"
              "hand_tools.csv    - ключи, головки и другой ручной инструмент;\n"
              "special_tools.csv - специальные приспособления с номерами по каталогу;\n"
              "road_kit.txt      - что возить с собой в багажнике.\n")},
        {U("catalog/hand_tools.csv"),
         Utf8("Инструмент;Размер;Где применяется\n"
              "Ключ накидной;10 x 13 мм;крышка головки блока, генератор\n"
              "Ключ рожковый;17 x 19 мм;датчик давления масла, тяги\n"
              "Головка торцевая;13 мм;крепление суппорта, стартер\n"
              "Головка свечная;21 мм;свечи зажигания\n"
              "Ключ баллонный;19 мм;гайки и болты колёс\n"
              "Ключ динамометрический;20-200 Н·м;головка блока, ступицы, колёса\n"
              "Щуп плоский;0,05-1,00 мм;зазоры клапанов и замков колец\n")},
        {U("catalog/special_tools.csv"),
         Utf8("Приспособление;Номер по каталогу;Назначение\n"
              "Оправка для установки поршня;ДМ 01.101;сжатие колец при установке поршня\n"
              "Фиксатор маховика;ДМ 01.102;стопорение коленчатого вала\n"
              "Съёмник шаровой опоры;ДМ 03.201;выпрессовка пальцев шаровых опор\n"
              "Ключ натяжного ролика;ДМ 01.105;натяжение ремня ГРМ\n"
              "Съёмник масляного фильтра;ДМ 02.110;снятие фильтра\n")},
        {U("catalog/road_kit.txt"),
         Utf8("Что возить с собой\n\n"
              "- баллонный ключ и домкрат (лежат в нише запасного колеса);\n"
              "- набор предохранителей и ламп;\n"
              "- буксировочный трос и знак аварийной остановки;\n"
              "- аптечку и огнетушитель;\n"
              "- литр моторного масла и бутылку охлаждающей жидкости.\n\n"
              "Зимой добавьте щётку, скребок для стёкол и провода для запуска\n"
              "двигателя от другого автомобиля.\n")},
    };
    // All entries get the same fixed date, so the archive does not change from one run to the
    // next.
    WriteFile(path, WriteZipArchive(entries, DosDateTime(2004, 3, 15, 10, 30, 0)));
}

// A drawing of a fixture in the manner of a workshop sheet: two views, sizes and a title block.
QImage FixtureDrawing()
{
    constexpr int kW = 400, kH = 280;
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(QColor(252, 252, 246));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(20, 24, 40), 2), thin(QColor(20, 24, 40), 1), axis(QColor(120, 40, 40), 1, Qt::DashDotLine);
    p.setPen(thin);
    p.drawRect(QRectF(6, 6, kW - 12, kH - 12));
    // Section of the sleeve: a tapered ring.
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // The two halves of the section mirror each other about the axis at x = 130: 60 answers to 200
    // and 86 to 174. Moving one corner means moving its partner.
    const QPolygonF left({QPointF(60, 50), QPointF(80, 50), QPointF(86, 190), QPointF(70, 190)});
    const QPolygonF right({QPointF(200, 50), QPointF(180, 50), QPointF(174, 190), QPointF(190, 190)});
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setPen(QPen(QColor(20, 24, 40), 0.8));
    for (int k = 0; k < 14; ++k) {
        p.drawLine(QPointF(62 + k * 0.4, 60 + k * 10), QPointF(78 + k * 0.5, 52 + k * 10));
        p.drawLine(QPointF(198 - k * 0.4, 60 + k * 10), QPointF(182 - k * 0.5, 52 + k * 10));
    }
    p.setPen(axis);
    p.drawLine(QPointF(130, 36), QPointF(130, 204));
    // Sizes.
    p.setPen(thin);
    p.setFont(Font(11));
    auto dimension = [&](QPointF a, QPointF b, const QString& text, QPointF at) {
        p.drawLine(a, b);
        // A step of six pixels along the line, from which the arrowheads at both ends are built; n
        // is the half width across it. The two ends must differ, as the step is divided by their
        // distance.
        const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y()) * 6.0;
        const QPointF n(-d.y() / 2, d.x() / 2);
        p.drawLine(a, a + d + n);
        p.drawLine(a, a + d - n);
        p.drawLine(b, b - d + n);
        p.drawLine(b, b - d - n);
        p.drawText(QRectF(at.x() - 40, at.y() - 9, 80, 18), Qt::AlignCenter, text);
    };
    // The lines of the sizes stand over the edges they measure: 80 to 180 is the opening at the
    // top, 70 to 190 the outer width at the bottom and 50 to 190 the height.
    dimension({80, 36}, {180, 36}, U("Ø82,0"), {130, 26});
    dimension({70, 214}, {190, 214}, U("Ø86,5"), {130, 226});
    dimension({220, 50}, {220, 190}, U("60"), {236, 120});
    p.drawLine(QPointF(200, 50), QPointF(226, 50));
    p.drawLine(QPointF(190, 190), QPointF(226, 190));
    // The view from above: two circles.
    p.setPen(outline);
    p.drawEllipse(QPointF(318, 100), 52, 52);
    p.drawEllipse(QPointF(318, 100), 44, 44);
    p.setPen(axis);
    p.drawLine(QPointF(256, 100), QPointF(380, 100));
    p.drawLine(QPointF(318, 40), QPointF(318, 160));
    // Title block.
    p.setPen(thin);
    p.drawRect(QRectF(170, 236, 224, 38));
    p.drawLine(QPointF(170, 256), QPointF(394, 256));
    p.setFont(Font(10, true));
    p.drawText(QRectF(176, 236, 216, 20), Qt::AlignVCenter | Qt::AlignLeft, U("Оправка для установки поршня"));
    p.setFont(Font(9));
    p.drawText(QRectF(176, 256, 216, 18), Qt::AlignVCenter | Qt::AlignLeft, U("ДМ 01.101   сталь 45   масштаб 1:1"));
    p.drawText(QRectF(14, 246, 150, 24), Qt::AlignLeft | Qt::TextWordWrap, U("Внутреннюю поверхность отполировать."));
    return img;
}

QByteArray JpegBytes(const QImage& image)
{
    QByteArray bytes;
    // The picture is encoded into memory, as it goes straight into the archive and is not needed
    // as a file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 85)) Throw(U("picture"), U("cannot be encoded as JPEG"));
    return bytes;
}

void MakePartsRar(const QString& path)
{
    QImage scheme = ClipBackdrop(320, 240, U("Дисковый тормоз"));
    {
        QPainter p(&scheme);
        p.setRenderHint(QPainter::Antialiasing);
        // A still of the brake clip's drawing: pads pressed, disc cold and at rest, holes turned
        // by 0.3 radians. With no spin the holes have no trail.
        DrawBrake(p, 0.3, 0.0, 1.0, 0.0, 0);
    }
    // Folders are entries of their own, listed before what lies in them, and the parts of a path
    // are joined with backslashes. The dates are written out, so that the archive does not depend
    // on the day it is built.
    const std::vector<RRarEntry> entries = {
        {U("Прочтите.txt"),
         WindowsText("Архив запасных частей к руководству «Автомобиль Демо»\n\n"
                     "В архиве собраны справочные листы по деталям, которые чаще всего\n"
                     "меняют при ремонте: поршневая группа, ремень привода ГРМ, тормозные\n"
                     "колодки, а также чертёж оправки для установки поршня и таблица\n"
                     "моментов затяжки резьбовых соединений.\n\n"
                     "Листы удобно распечатать и взять с собой в гараж или в магазин\n"
                     "запчастей. Номера деталей приведены по каталогу завода-изготовителя;\n"
                     "перед покупкой сверьте их с табличкой на кузове и с VIN-кодом.\n"),
         false, DosDateTime(2004, 3, 12, 9, 15, 0)},
        {U("Двигатель"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Двигатель\\Ремень ГРМ.txt"),
         WindowsText("Ремень привода газораспределительного механизма\n\n"
                     "Ремень заменяют через каждые 60 000 км пробега или раз в четыре года,\n"
                     "смотря что наступит раньше. Обрыв ремня на этом двигателе приводит\n"
                     "к встрече клапанов с поршнями и к дорогому ремонту головки блока.\n\n"
                     "Вместе с ремнём меняют натяжной и опорный ролики. Перед снятием\n"
                     "старого ремня совместите метку на шкиве коленчатого вала и метку\n"
                     "на шкиве распределительного вала с метками на крышке, а после\n"
                     "установки нового ремня проверните коленчатый вал на два оборота\n"
                     "и убедитесь, что метки снова совпали.\n\n"
                     "Натяжение проверяют на середине длинной ветви: усилием большого\n"
                     "и указательного пальцев ремень должен поворачиваться не больше\n"
                     "чем на 90°.\n"),
         false, DosDateTime(2004, 2, 27, 14, 40, 0)},
        {U("Двигатель\\Поршневая группа"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Двигатель\\Поршневая группа\\Поршни.txt"),
         WindowsText("Поршни\n\n"
                     "Поршни отлиты из алюминиевого сплава и по наружному диаметру\n"
                     "разбиты на пять классов - A, B, C, D и E - через 0,01 мм. Класс\n"
                     "выбит на днище поршня; тот же класс обозначен на блоке цилиндров\n"
                     "рядом с каждым цилиндром.\n\n"
                     "Номинальный диаметр цилиндра      82,00 мм\n"
                     "Первый ремонтный размер           82,40 мм\n"
                     "Второй ремонтный размер           82,80 мм\n"
                     "Зазор между поршнем и цилиндром   0,025-0,045 мм\n\n"
                     "Поршни одного двигателя подбирают по массе: разница не должна\n"
                     "превышать 5 г. Стрелка на днище поршня при сборке направлена\n"
                     "в сторону привода распределительного вала.\n"),
         false, DosDateTime(2004, 2, 20, 11, 5, 0)},
        {U("Двигатель\\Поршневая группа\\Кольца.txt"),
         WindowsText("Поршневые кольца\n\n"
                     "На каждом поршне стоят два компрессионных кольца и одно\n"
                     "маслосъёмное. Верхнее компрессионное кольцо хромированное, нижнее\n"
                     "имеет проточку и ставится надписью «TOP» вверх.\n\n"
                     "Зазор в замке кольца, вставленного в цилиндр:\n"
                     "  компрессионные кольца   0,25-0,45 мм\n"
                     "  маслосъёмное кольцо     0,25-0,50 мм\n"
                     "Предельно допустимый зазор  1,0 мм\n\n"
                     "Замки соседних колец разводят под углом 120° друг к другу\n"
                     "и не располагают напротив поршневого пальца.\n"),
         false, DosDateTime(2004, 2, 20, 11, 20, 0)},
        {U("Тормоза"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Тормоза\\Колодки.txt"),
         WindowsText("Тормозные колодки передних колёс\n\n"
                     "Толщина новой накладки 12 мм. Колодки меняют, когда толщина\n"
                     "накладки уменьшилась до 2 мм, и всегда сразу на обоих колёсах\n"
                     "одной оси.\n\n"
                     "Порядок замены\n"
                     "1. Поднимите переднюю часть автомобиля и снимите колесо.\n"
                     "2. Отверните нижний болт направляющего пальца суппорта\n"
                     "   и поверните суппорт вверх.\n"
                     "3. Выньте изношенные колодки и утопите поршень в цилиндр,\n"
                     "   следя за уровнем жидкости в бачке.\n"
                     "4. Поставьте новые колодки, опустите суппорт и затяните болт\n"
                     "   моментом 30 Н·м.\n"
                     "5. Несколько раз нажмите на педаль тормоза, чтобы колодки\n"
                     "   встали на место.\n\n"
                     "Первые 200 км избегайте резких торможений: накладки\n"
                     "прирабатываются к диску.\n"),
         false, DosDateTime(2004, 3, 1, 16, 10, 0)},
        {U("Тормоза\\Схема.jpg"), JpegBytes(scheme), false, DosDateTime(2004, 3, 1, 16, 30, 0)},
        {U("Приспособления"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Приспособления\\Оправка для поршня.jpg"), JpegBytes(FixtureDrawing()), false, DosDateTime(2004, 3, 5, 13, 20, 0)},
        {U("Docs"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Docs\\Moments.txt"),
         WindowsText("Моменты затяжки основных резьбовых соединений, Н·м\n\n"
                     "Болты головки блока (в три приёма)        20 / 70 / +90°\n"
                     "Гайки выпускного коллектора                21\n"
                     "Болт шкива коленчатого вала                100\n"
                     "Свечи зажигания                            25\n"
                     "Болты крепления суппорта                   90\n"
                     "Болты крепления колёс                      90\n"
                     "Гайка ступицы переднего колеса             230\n"
                     "Сливная пробка картера                     35\n"),
         false, DosDateTime(2004, 1, 16, 8, 45, 0)},
    };
    WriteFile(path, WriteRarArchive(entries));
}

// ---------------------------------------------------------------------------------------------
// The font, the game, the codec stand-ins

// The hand-written sources of the media lie in demo/media beside this generator's sources.
QString MediaSourceDir()
{
    // The environment variable wins. Otherwise the folder is found from the path under which this
    // source was compiled, so the source tree must still be in its place when the generator runs.
    const QByteArray overridden = qgetenv("DEMO_MEDIA_DIR");
    if (!overridden.isEmpty()) return QString::fromLocal8Bit(overridden);
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + U("/../media");
}

void CopyFile(const QString& from, const QString& to)
{
    // Only the contents and the right to execute are carried over; dates and the other permissions
    // are not.
    WriteFile(to, ReadFile(from));
    if (QFileInfo(from).isExecutable()) MakeExecutable(to);
}

void MakeFont(const QString& runDir)
{
    // DejaVu Serif from fonts-dejavu-core: its licence lets the font be copied and handed on.
    const QString font = U("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    const QString licence = U("/usr/share/doc/fonts-dejavu-core/copyright");
    // The font is required, and the message names the package to install. Its licence text,
    // further down, is copied only if it is found.
    if (!QFileInfo(font).isFile()) Throw(font, U("is missing (install fonts-dejavu-core)"));
    CopyFile(font, runDir + U("/DemoFont.ttf"));
    if (QFileInfo(licence).isFile()) CopyFile(licence, runDir + U("/DemoFont.txt"));
}

void MakeGame(const QString& runDir)
{
    const QString source = MediaSourceDir();
    const QString game = runDir + U("/games/Tetra");
    // The game is a shell script stored under the name of the Windows program, since the manual's
    // link asks for tetra.exe.
    CopyFile(source + U("/tetra.sh"), game + U("/tetra.exe"));
    // Marked in any case: CopyFile passes the right to execute on only if the source has it, and
    // the game could not be started without it.
    MakeExecutable(game + U("/tetra.exe"));
    CopyFile(source + U("/Uninst.isu"), game + U("/Uninst.isu"));
    WriteFile(game + U("/readme.txt"),
              WindowsText("Тетра\n\n"
                          "Небольшая игра, которая поставляется вместе с руководством.\n"
                          "Запустить её можно ссылкой на странице руководства, удалить -\n"
                          "ссылкой «Удалить игру» или из меню программы установки.\n"));
}

// Files that the codec installation copies: stand-ins, since this system needs no codecs.
void MakeCodecStandIns(const QString& runDir)
{
    const QString dir = runDir + U("/Resource");
    const QByteArray note = Utf8("Stand-in for a codec file of the manual's disc; this system plays the clips without it.\n");
    for (const char* name : {"Ir50_32.dll", "L3codecp.acm", "Xmdrivnt.dll", "Xmdriver.dll", "Xmdrv95.dll", "Xmres.dll",
                             "Xmsound.dll", "Xmvideo.dll"})
        WriteFile(dir + U("/") + U(name), note);
    // The script does nothing and exits with 0, so an installation that runs it sees success. It
    // must be executable for that, hence the call below.
    WriteFile(dir + U("/Regsvr32.exe"), Utf8("#!/bin/sh\n# Stand-in for the codec registration tool: there is nothing to register.\nexit 0\n"));
    MakeExecutable(dir + U("/Regsvr32.exe"));
}

} // namespace

int GenerateMedia(const QString& runDir)
{
    // The folder is deleted with its contents when this object goes out of scope. The jobs keep
    // files in it, so all threads have to be joined before the function returns.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "demo-generator: cannot make a temporary folder\n");
        return 1;
    }
    // Made absolute once, so that the jobs and the programs they start all mean the same folder,
    // whatever form the argument had.
    const QString run = QDir(runDir).absolutePath();
    const QString tmp = work.path();
    // The folders are made before any job starts: ffmpeg and ImageMagick do not create missing
    // ones for their output.
    for (const char* folder : {"media", "music", "sounds", "slides", "files", "games/Tetra", "Resource"})
        QDir().mkpath(run + U("/") + U(folder));

    // Each job writes files of its own; they run side by side, the longest first.
    const std::vector<std::function<void()>> jobs = {
        [&] { MakeCarClip(run + U("/car.avi")); },
        [&] { MakeStartClip(run + U("/media/start.avi"), tmp); },
        [&] { MakeBrakeClip(run + U("/media/clip2.avi")); },
        [&] { MakeEngineClip(run + U("/media/clip1.avi"), tmp); },
        [&] { WriteMp3(run + U("/music/song1.mp3"), CalmSong(), U("Утренняя трасса")); },
        [&] { WriteMp3(run + U("/music/song3.mp3"), DriveSong(), U("Дорога домой")); },
        [&] { WriteMp3(run + U("/music/song2.mp3"), GuitarSong(), U("Вечерний гараж")); },
        [&] {
            // Three quick tasks share a thread and run in turn. If one fails, those after it in
            // the same job are skipped, while the other jobs go on.
            MakePistonGif(run + U("/piston.gif"), tmp);
            MakeSlides(run + U("/slides"));
            MakeStartBackground(run + U("/media/start_bg.bmp"));
        },
        [&] {
            // The short tasks are gathered in one job, as a thread for each would gain nothing. An
            // error in one of them ends the job, so the files that follow it in this list are not
            // made.
            MakeEngineSound(run + U("/media/engine.wav"));
            MakeClickSounds(run + U("/sounds"));
            MakeHorn(run + U("/files/horn.wav"));
            MakePartsRar(run + U("/files/parts.rar"));
            MakeCatalogZip(run + U("/files/catalog.zip"));
            MakeFont(run);
            MakeGame(run);
            MakeCodecStandIns(run);
        },
    };
    // One slot for each job, all made in advance. A thread writes only to its own, so no lock is
    // needed and the vector never moves while they run.
    std::vector<QString> failures(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // The index is captured by value, as the loop changes its own copy while the threads are
        // running; everything else is shared by reference and outlives them.
        threads.emplace_back([&, i] {
            try {
                // The exception has to be caught inside the thread: one that left it would end the
                // whole program. The text is kept for the report below.
                jobs[i]();
            } catch (const EMediaFailure& failure) {
                failures[i] = failure.what;
            }
        });
    }
    // Waits for every job, even if one has failed already, so the slots are complete when they are
    // read and no thread is left using the temporary folder.
    for (std::thread& thread : threads) thread.join();
    int result = 0;
    // All failures are printed, in the order of the jobs and not of their happening, so one run
    // shows everything that went wrong. A single one is enough for the result 1.
    for (const QString& failure : failures) {
        if (failure.isEmpty()) continue;
        std::fprintf(stderr, "demo-generator: %s\n", qPrintable(failure));
        result = 1;
    }
    return result;
}
