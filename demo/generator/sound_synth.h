#pragma once

// The synthesiser of the demo's sounds and songs: voices computed sample by sample, added into a
// stereo mix, written as WAV or, through ffmpeg, as MP3. Nothing is recorded, so every build makes
// the same sounds.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace demo_media {

// A deterministic noise source (xorshift), so every build makes the same sounds.
class TNoise {
public:
    explicit TNoise(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

double NoteFrequency(int midi);

using TVoice = std::vector<float>;

// A stereo mix that voices are added into at a time, a gain and a place left to right.
class TMix {
public:
    TMix(int rate, double seconds)
        : m_rate(rate), m_left(static_cast<std::size_t>(rate * seconds)), m_right(m_left.size()) {}

    int Rate() const { return m_rate; }
    std::size_t Frames() const { return m_left.size(); }

    void Add(const TVoice& voice, double at, double gain, double pan = 0.0);

    // A small room: two feedback delays per side, crossed, mixed in quietly.
    void Room(double amount);

    void FadeOut(double seconds);

    // 16-bit PCM, peak scaled to the given level; interleaved when stereo.
    QByteArray Pcm16(double peak, bool stereo) const;

private:
    int m_rate;
    std::vector<float> m_left, m_right;
};

void WriteWav(const QString& path, const TMix& mix, bool stereo, double peak = 0.85);

void WriteMp3(const QString& path, const TMix& mix, const QString& title);

// A struck tone: partials with their levels, a short attack and an exponential decay.
TVoice StruckTone(int rate, double freq, double seconds, const std::vector<double>& partials, double decay,
                  double attack = 0.004);

// A plucked string (Karplus-Strong): a burst of noise circulating in a damped delay line.
TVoice Pluck(int rate, double freq, double seconds, std::uint32_t seed, double damping = 0.996);

// A held tone with a soft attack and release, and a slow vibrato; odd partials for a reedy lead.
TVoice HeldTone(int rate, double freq, double seconds, const std::vector<double>& partials, double attack,
                double release, double vibrato = 0.0);

TVoice Kick(int rate);

// Noise through a one-pole filter: high-passed for hats and snares, low-passed for rumble.
TVoice NoiseBurst(int rate, double seconds, double decay, double tone, std::uint32_t seed, bool highPass);

TVoice Snare(int rate, std::uint32_t seed);

} // namespace demo_media
