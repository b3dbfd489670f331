// The voices and the mix of sound_synth.h, and the WAV and MP3 files made of a mix.

#include "sound_synth.h"

#include "media_tools.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace demo_media {
namespace {

// A canonical PCM WAV file around 16-bit samples.
QByteArray WavFile(const QByteArray& pcm16, int rate, int channels)
{
    // The integers are written low byte first by shifting, as RIFF requires, so the result does
    // not depend on the host's byte order.
    QByteArray out;
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&out](std::uint16_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    out.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data header make 36, plus the samples.
    put32(static_cast<std::uint32_t>(36 + pcm16.size()));
    out.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.append("data");
    put32(static_cast<std::uint32_t>(pcm16.size()));
    out.append(pcm16);
    return out;
}

} // namespace

// Equal temperament from MIDI note 69 at 440 Hz: each 12 steps double the frequency, so 81 gives
// 880 Hz and 57 gives 220 Hz.
double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The voice must have been computed at the mix's own rate, as nothing is resampled here. The mix
// keeps its length: a voice running past the end is cut there, and a negative start becomes 0.
void TMix::Add(const TVoice& voice, double at, double gain, double pan)
{
    // Equal-power panning: the squares of both gains add up to gain squared wherever the voice
    // stands. Pan 0 gives each side about 0.707 of the gain; pan must stay within -1 to 1, or a
    // square root gets a negative argument.
    const double l = gain * std::sqrt(0.5 * (1.0 - pan)), r = gain * std::sqrt(0.5 * (1.0 + pan));
    const std::size_t start = static_cast<std::size_t>(std::max(0.0, at) * m_rate);
    for (std::size_t i = 0; i < voice.size() && start + i < m_left.size(); ++i) {
        m_left[start + i] += static_cast<float>(voice[i] * l);
        m_right[start + i] += static_cast<float>(voice[i] * r);
    }
}

// The echoes gather in separate wet buffers and join the mix only after all four lines have read
// it; otherwise later lines would echo the earlier ones. The mix is not lengthened, so echoes stop
// at its end.
void TMix::Room(double amount)
{
    const std::array<double, 4> delays = {0.0297, 0.0371, 0.0411, 0.0437};
    std::vector<float> wetL(m_left.size()), wetR(m_left.size());
    for (std::size_t k = 0; k < delays.size(); ++k) {
        const std::size_t d = static_cast<std::size_t>(delays[k] * m_rate);
        std::vector<float> line(m_left.size());
        const auto& src = k % 2 ? m_right : m_left;
        // The ascending loop makes line[i - d] a finished value, so each echo feeds the next. At
        // 0.72 per pass they shrink: 0.72, 0.52, 0.37.
        for (std::size_t i = 0; i < line.size(); ++i) line[i] = src[i] + (i >= d ? 0.72f * line[i - d] : 0.0f);
        // Even lines read the left channel and feed the right, odd lines the reverse, which
        // spreads a voice standing on one side.
        auto& dst = k % 2 ? wetL : wetR;
        for (std::size_t i = 0; i < line.size(); ++i) dst[i] += line[i] * 0.25f;
    }
    for (std::size_t i = 0; i < m_left.size(); ++i) {
        m_left[i] += static_cast<float>(amount) * wetL[i];
        m_right[i] += static_cast<float>(amount) * wetR[i];
    }
}

void TMix::FadeOut(double seconds)
{
    // The limit keeps the backward indexing inside the mix when the fade is longer than it. With n
    // at 0 the loop, and its division by n, is skipped.
    const std::size_t n = std::min(m_left.size(), static_cast<std::size_t>(seconds * m_rate));
    for (std::size_t i = 0; i < n; ++i) {
        // Counted from the end: the last sample gets 0 and the gain rises linearly towards the
        // start of the fade.
        const float g = static_cast<float>(i) / static_cast<float>(n);
        m_left[m_left.size() - 1 - i] *= g;
        m_right[m_right.size() - 1 - i] *= g;
    }
}

QByteArray TMix::Pcm16(double peak, bool stereo) const
{
    // The small floor keeps a silent mix from dividing by zero.
    float top = 1e-6f;
    for (std::size_t i = 0; i < m_left.size(); ++i)
        top = std::max({top, std::fabs(m_left[i]), std::fabs(m_right[i])});
    // One scale for both channels preserves their balance. With a loudest sample of 2.0 and a peak
    // of 0.85 the scale is about 13926, and that sample becomes 27852. Gains given to Add
    // therefore matter only relative to each other.
    const double scale = peak * 32767.0 / top;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(m_left.size() * (stereo ? 4 : 2)));
    auto put = [&out](double v) {
        const auto s = static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
        out.append(static_cast<char>(s & 0xFF));
        out.append(static_cast<char>((s >> 8) & 0xFF));
    };
    for (std::size_t i = 0; i < m_left.size(); ++i) {
        if (stereo) {
            put(m_left[i] * scale);
            put(m_right[i] * scale);
        } else {
            // Averaging cannot exceed the louder channel, but a voice panned to one side comes out
            // below the requested peak.
            put(0.5 * (m_left[i] + m_right[i]) * scale);
        }
    }
    return out;
}

void WriteWav(const QString& path, const TMix& mix, bool stereo, double peak)
{
    WriteFile(path, WavFile(mix.Pcm16(peak, stereo), mix.Rate(), stereo ? 2 : 1));
}

void WriteMp3(const QString& path, const TMix& mix, const QString& title)
{
    // The piped samples have no header, so format, rate and channel count are stated before -i,
    // where ffmpeg applies them to the input. They must agree with the interleaved stereo written
    // below.
    TPipedProgram ffmpeg(U("ffmpeg"), QStringList{U("-hide_banner"), U("-loglevel"), U("error"), U("-y"),
                                                 U("-f"), U("s16le"), U("-ar"), QString::number(mix.Rate()),
                                                 U("-ac"), U("2"), U("-i"), U("-"), U("-c:a"), U("libmp3lame"),
                                                 U("-b:a"), U("96k"), U("-metadata"), U("title=") + title,
                                                 U("-metadata"), U("album=") + U("Автомобиль Демо")}
                                         + BitExact() + QStringList{path});
    ffmpeg.Write(mix.Pcm16(0.89, true));
    ffmpeg.Finish(path);
}

TVoice StruckTone(int rate, double freq, double seconds, const std::vector<double>& partials, double decay,
                  double attack)
{
    TVoice v(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double s = 0;
        // Partial k sounds at k + 1 times the base frequency and fades faster the higher it is: a
        // decay of 3.0 becomes 4.8 for the second and 6.6 for the third, so the tone mellows as it
        // rings.
        for (std::size_t k = 0; k < partials.size(); ++k)
            s += partials[k] * std::sin(2 * kPi * freq * static_cast<double>(k + 1) * t) * std::exp(-t * decay * (1.0 + 0.6 * k));
        // The last 20 ms ramp down to zero, so a tone still ringing does not end in a click.
        const double env = std::min(1.0, t / attack) * std::min(1.0, (seconds - t) / 0.02);
        v[i] = static_cast<float>(s * env);
    }
    return v;
}

TVoice Pluck(int rate, double freq, double seconds, std::uint32_t seed, double damping)
{
    TNoise noise(seed);
    const std::size_t period = static_cast<std::size_t>(rate / freq);
    // The line's length sets the pitch: 110 Hz at 44100 gives 400 samples. At least two are kept,
    // so that a sample always has a different neighbour to be averaged with.
    std::vector<float> line(std::max<std::size_t>(period, 2));
    for (float& x : line) x = noise.Next();
    TVoice v(static_cast<std::size_t>(rate * seconds));
    std::size_t pos = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t next = (pos + 1) % line.size();
        const float out = line[pos];
        // Averaging neighbours on every pass wears away high frequencies first, turning noise into
        // a string-like tone; damping shortens the ringing further.
        line[pos] = static_cast<float>(damping * 0.5 * (line[pos] + line[next]));
        pos = next;
        v[i] = out * std::min(1.0f, static_cast<float>(v.size() - i) / (0.03f * rate));
    }
    return v;
}

TVoice HeldTone(int rate, double freq, double seconds, const std::vector<double>& partials, double attack,
                double release, double vibrato)
{
    TVoice v(static_cast<std::size_t>(rate * seconds));
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The phase is accumulated because the frequency wavers 5.5 times a second. Vibrato is a
        // fraction of the frequency: 0.003 at 440 Hz swings it by 1.32 Hz either way.
        phase += 2 * kPi * freq * (1.0 + vibrato * std::sin(2 * kPi * 5.5 * t)) / rate;
        double s = 0;
        for (std::size_t k = 0; k < partials.size(); ++k) s += partials[k] * std::sin(phase * static_cast<double>(k + 1));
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
        // The pitch drops from 158 Hz towards 48 Hz, reaching about 53 Hz after 0.1 s, which gives
        // the drum its thump.
        phase += 2 * kPi * (48.0 + 110.0 * std::exp(-t * 30.0)) / rate;
        v[i] = static_cast<float>(std::sin(phase) * std::exp(-t * 9.0));
    }
    return v;
}

TVoice NoiseBurst(int rate, double seconds, double decay, double tone, std::uint32_t seed, bool highPass)
{
    TNoise noise(seed);
    TVoice v(static_cast<std::size_t>(rate * seconds));
    float low = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float n = noise.Next();
        // The filter moves by the fraction tone towards each noise sample, so a larger tone lets
        // more treble into low and leaves less in n - low. At 1 the high-passed output would be
        // silent.
        low += static_cast<float>(tone) * (n - low);
        v[i] = static_cast<float>((highPass ? n - low : low) * std::exp(-t * decay));
    }
    return v;
}

TVoice Snare(int rate, std::uint32_t seed)
{
    TVoice v = NoiseBurst(rate, 0.22, 16.0, 0.25, seed, true);
    const TVoice body = StruckTone(rate, 185.0, 0.22, {1.0, 0.3}, 18.0, 0.001);
    // Both voices need the same rate and length, 0.22 s, because body is indexed by the noise's
    // size.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.8f * v[i] + 0.5f * body[i];
    return v;
}

} // namespace demo_media
