// The sounds and songs of sounds.h, note by note.

#include "sounds.h"

#include "media_tools.h"
#include "sound_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace demo_media {
namespace {

// Each rate serves both a mix and the voices added to it; mixing the two would change pitch and
// length.
constexpr int kSoundRate = 22050;

constexpr int kSongRate = 44100;

// A melody note: when it starts (in beats), its pitch and its length (in beats).
struct RNote {
    // Beats count from the start of the song, not of the bar: in four-beat bars, beat 16 opens the
    // fifth.
    double beat;
    int midi;
    double length;
};

} // namespace

// WriteWav scales every file to its own peak, so the gains below only balance the voices within
// one sound, and the last argument sets its loudness.
void MakeClickSounds(const QString& dir)
{
    TMix click(kSoundRate, 0.045);
    click.Add(StruckTone(kSoundRate, 3100, 0.045, {1.0, 0.3}, 140.0, 0.0005), 0, 0.8);
    // The burst has no closing ramp, so its decay must silence it: 260 over 0.02 s leaves about
    // half a percent.
    click.Add(NoiseBurst(kSoundRate, 0.02, 260.0, 0.4, 3, true), 0, 0.6);
    WriteWav(dir + U("/click.wav"), click, false, 0.6);

    TMix toggle(kSoundRate, 0.09);
    toggle.Add(StruckTone(kSoundRate, 2300, 0.04, {1.0, 0.4}, 160.0, 0.0005), 0, 0.8);
    toggle.Add(NoiseBurst(kSoundRate, 0.02, 220.0, 0.4, 5, true), 0, 0.5);
    // The second, lower knock starts at 38 ms and lasts 50, ending just inside the 90 ms mix.
    toggle.Add(StruckTone(kSoundRate, 1500, 0.05, {1.0, 0.5}, 120.0, 0.0005), 0.038, 0.7);
    toggle.Add(NoiseBurst(kSoundRate, 0.02, 220.0, 0.3, 6, true), 0.038, 0.4);
    WriteWav(dir + U("/switch.wav"), toggle, false, 0.6);

    TMix popup(kSoundRate, 0.11);
    TVoice sweep(static_cast<std::size_t>(kSoundRate * 0.11));
    double phase = 0;
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        // A rising sweep from 700 Hz to about 1415 Hz at 0.11 s. Summing the phase keeps the wave
        // continuous while the frequency moves.
        phase += 2 * kPi * (700 + 6500 * t) / kSoundRate;
        sweep[i] = static_cast<float>(std::sin(phase) * std::min(1.0, t / 0.005) * std::exp(-t * 28));
    }
    popup.Add(sweep, 0, 0.8);
    WriteWav(dir + U("/popup.wav"), popup, false, 0.55);

    TMix goodbye(kSoundRate, 1.15);
    // Three falling notes, each shortened by its start time so that all end together with the mix.
    for (const auto& [at, note] : {std::pair{0.0, 76}, std::pair{0.18, 72}, std::pair{0.36, 67}})
        goodbye.Add(StruckTone(kSoundRate, NoteFrequency(note), 1.15 - at, {1.0, 0.4, 0.18, 0.08}, 3.6), at, 0.5);
    goodbye.FadeOut(0.15);
    WriteWav(dir + U("/exit.wav"), goodbye, false, 0.7);
}

// One voice is computed over the whole mix: the speed sets the rate of the firing pulses, noise
// roughens them, and a low-pass filter that follows the speed shapes the result.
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
        // Two firings per revolution: 240 rpm gives 8 pulses a second, 850 about 28.
        const double firing = rpm / 60.0 * 2.0;
        phase += firing / kSoundRate;
        // The phase counts firings rather than radians, so its fraction is the position within the
        // current pulse.
        const double within = phase - std::floor(phase);
        const double pulse = std::exp(-within * (t < 0.7 ? 3.0 : 7.0));
        grit += 0.2 * (noise.Next() - grit);
        double s = pulse * (0.7 + 0.6 * grit);
        // The starter's 190 Hz sawtooth runs until 0.75 s, overlapping the caught engine by 50 ms
        // to hide the seam.
        if (t < 0.75) {
            starter += 190.0 / kSoundRate;
            s = 0.5 * s + 0.25 * (2 * (starter - std::floor(starter)) - 1);
        }
        // A filter coefficient, not a frequency: about 0.08 while cranking, 0.22 at the leap and
        // 0.14 at idle, so the sound brightens with speed.
        const double cutoff = std::min(0.5, 0.05 + rpm / 9000.0);
        low += cutoff * (s - low);
        engine[i] = static_cast<float>(low * std::min(1.0, (kSeconds - t) / 0.25));
    }
    mix.Add(engine, 0, 1.0);
    WriteWav(path, mix, false, 0.8);
}

// Two steady tones roughly a major third apart. Their seventh partials reach 3640 Hz at most, well
// under half the sample rate.
void MakeHorn(const QString& path)
{
    TMix horn(kSoundRate, 1.0);
    const std::vector<double> brass = {1.0, 0.7, 0.5, 0.36, 0.25, 0.16, 0.1};
    horn.Add(HeldTone(kSoundRate, 415, 1.0, brass, 0.02, 0.08, 0.002), 0, 0.5);
    horn.Add(HeldTone(kSoundRate, 520, 1.0, brass, 0.02, 0.08, 0.002), 0, 0.45);
    WriteWav(path, horn, false, 0.8);
}

// At 96 beats a minute the four bars fill 10 s, and the closing chord on beat 16 rings for the
// remaining 2 s. A change of tempo or bars needs a new mix length, or Add cuts the end.
TMix CalmSong()
{
    constexpr double kBeat = 0.625;
    TMix mix(kSongRate, 12.0);
    // The chords are inverted so that no voice moves more than three semitones between bars; the
    // bass in roots supplies the root notes.
    const std::array<std::array<int, 4>, 4> chords = {{{60, 64, 67, 72}, {59, 62, 67, 71}, {57, 60, 64, 69}, {57, 60, 65, 69}}};
    const std::array<int, 4> roots = {36, 43, 45, 41};
    const std::array<int, 8> pattern = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * 4 * kBeat;
        for (int e = 0; e < 8; ++e) {
            const int note = chords[static_cast<std::size_t>(bar)][static_cast<std::size_t>(pattern[static_cast<std::size_t>(e)])];
            // Eighth notes come every 0.3125 s but ring for 1.2 s, so they overlap into a chord
            // while alternating between left and right.
            mix.Add(StruckTone(kSongRate, NoteFrequency(note), 1.2, {1.0, 0.5, 0.15, 0.08}, 3.0, 0.008), start + e * kBeat / 2, 0.16,
                    e % 2 ? 0.3 : -0.3);
        }
        for (const int beat : {0, 2})
            mix.Add(StruckTone(kSongRate, NoteFrequency(roots[static_cast<std::size_t>(bar)]), 2.4, {1.0, 0.4, 0.1}, 1.2),
                    start + beat * kBeat, 0.42);
        for (const int note : chords[static_cast<std::size_t>(bar)])
            mix.Add(HeldTone(kSongRate, NoteFrequency(note - 12), 4 * kBeat + 0.3, {1.0, 0.2}, 0.6, 0.6), start, 0.04);
    }
    const std::vector<RNote> melody = {{0, 76, 1},  {1, 79, 1},  {2, 76, 1},  {3, 74, 1},  {4, 74, 2},  {6, 71, 1},
                                       {7, 74, 1},  {8, 72, 1},  {9, 76, 1},  {10, 81, 2}, {12, 81, 1}, {13, 79, 1},
                                       {14, 77, 1}, {15, 76, 1}, {16, 72, 3}};
    for (const RNote& n : melody)
        mix.Add(HeldTone(kSongRate, NoteFrequency(n.midi), n.length * kBeat, {1.0, 0.3, 0.1}, 0.03, 0.15, 0.003),
                n.beat * kBeat, 0.15, 0.1);
    for (const int note : {60, 64, 67, 72})
        mix.Add(StruckTone(kSongRate, NoteFrequency(note), 2.0, {1.0, 0.5, 0.15, 0.08}, 1.8), 16 * kBeat, 0.16);
    mix.Add(StruckTone(kSongRate, NoteFrequency(36), 2.0, {1.0, 0.4, 0.1}, 1.0), 16 * kBeat, 0.42);
    // The room comes before the fade, so that the echoes fade out with the notes.
    mix.Room(0.35);
    mix.FadeOut(0.8);
    return mix;
}

// At 100 beats a minute the last chord falls at 9.6 s, leaving 2 s for its strings to ring.
TMix GuitarSong()
{
    constexpr double kBeat = 0.6;
    TMix mix(kSongRate, 11.6);
    const std::vector<std::vector<int>> chords = {{45, 52, 57, 60, 64}, {50, 57, 62, 65}, {40, 47, 52, 56, 59, 64}, {45, 52, 57, 60, 64}};
    const std::array<int, 8> pattern = {0, 2, 3, 4, 3, 2, 4, 3};
    // Every plucked note takes the next seed, so repeated pitches start from different noise, yet
    // each run gives the same song.
    std::uint32_t seed = 100;
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const auto& chord = chords[bar];
        for (int e = 0; e < 8; ++e) {
            // The chords differ in size: pattern step 4 on the four-note second chord is limited
            // to index 3, its top note.
            const std::size_t idx = std::min<std::size_t>(static_cast<std::size_t>(pattern[static_cast<std::size_t>(e)]), chord.size() - 1);
            mix.Add(Pluck(kSongRate, NoteFrequency(chord[idx]), 2.0, ++seed), static_cast<double>(bar) * 4 * kBeat + e * kBeat / 2,
                    idx == 0 ? 0.42 : 0.3, -0.4 + 0.16 * static_cast<double>(idx));
        }
    }
    const auto& last = chords.back();
    // The closing chord is strummed from the lowest string up, 30 ms apart, with weaker damping
    // for a longer ring.
    for (std::size_t k = 0; k < last.size(); ++k)
        mix.Add(Pluck(kSongRate, NoteFrequency(last[k]), 2.0, ++seed, 0.998), 16 * kBeat + 0.03 * static_cast<double>(k), 0.3,
                -0.4 + 0.16 * static_cast<double>(k));
    mix.Room(0.4);
    mix.FadeOut(0.6);
    return mix;
}

// Six bars at 124 beats a minute end at about 11.6 s, where the closing hit starts. Its 1.2 s
// voices run slightly past the 12.6 s mix and are cut inside the fade.
TMix DriveSong()
{
    constexpr double kBeat = 60.0 / 124.0;
    TMix mix(kSongRate, 12.6);
    const std::array<int, 6> roots = {38, 35, 43, 45, 38, 45};
    const std::array<std::array<int, 3>, 6> chords = {{{62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64}, {62, 66, 69}, {57, 61, 64}}};
    for (int bar = 0; bar < 6; ++bar) {
        const double start = bar * 4 * kBeat;
        const auto b = static_cast<std::size_t>(bar);
        for (int e = 0; e < 8; ++e) {
            // The bass alternates between the root and its octave on every eighth note.
            const int note = roots[b] + (e % 2 ? 12 : 0);
            mix.Add(StruckTone(kSongRate, NoteFrequency(note), 0.28, {1.0, 0.5, 0.25}, 6.0), start + e * kBeat / 2, 0.32);
            mix.Add(NoiseBurst(kSongRate, 0.05, 60.0, 0.5, 300 + static_cast<std::uint32_t>(bar * 8 + e), true),
                    start + e * kBeat / 2, e % 2 ? 0.09 : 0.13, 0.3);
        }
        for (const double beat : {0.0, 2.0}) mix.Add(Kick(kSongRate), start + beat * kBeat, 0.8);
        // Every second bar gets an extra, softer kick half a beat after the third beat.
        if (bar % 2) mix.Add(Kick(kSongRate), start + 2.5 * kBeat, 0.6);
        for (const double beat : {1.0, 3.0})
            mix.Add(Snare(kSongRate, 500 + static_cast<std::uint32_t>(bar * 2 + beat)), start + beat * kBeat, 0.45, -0.1);
        // Short chords on the offbeats, kept to the left, away from the lead on the right.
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
    for (const RNote& n : lead)
        mix.Add(HeldTone(kSongRate, NoteFrequency(n.midi), n.length * kBeat, {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14}, 0.01, 0.05, 0.004),
                n.beat * kBeat, 0.1, 0.15);
    mix.Add(Kick(kSongRate), 24 * kBeat, 0.9);
    // High-passed noise with a slow decay acts as a cymbal crash over the final kick and bass
    // note.
    mix.Add(NoiseBurst(kSongRate, 1.2, 3.0, 0.6, 999, true), 24 * kBeat, 0.35, 0.2);
    mix.Add(StruckTone(kSongRate, NoteFrequency(38), 1.2, {1.0, 0.5, 0.25}, 2.0), 24 * kBeat, 0.35);
    mix.Room(0.25);
    mix.FadeOut(0.6);
    return mix;
}

} // namespace demo_media
