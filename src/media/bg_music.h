#pragma once

// The background music: the songs of the screen description played one after another, the song
// and the place where the music stopped kept in the settings across runs, and the fades in and
// out that ramp the music's own output volume from a timer thread. A fade-out ends by signalling
// the event "Adj_Volume", on which the stop waits.

#include "media/m_player.h"
#include "platform/auto_event.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The volume of the two channels, 0 to 0xFFFF each.
struct RVolume {
    std::uint16_t Left = 0xFFFF;
    std::uint16_t Right = 0xFFFF;
    bool operator==(const RVolume&) const = default;
};

// One fade as its ticks step it.
struct RFadeState {
    int Level = 0;
    bool In = true;
    int Louder = 0;
    float Ratio = 1.0f;
    RVolume Saved;
};

// How far one tick moves a fade at that level: slowly where the ear hears small changes.
int FadeStep(int level);
// A fade from the volume before it (a channel at 0 counts as 1): in starts from silence, out
// from the saved left volume.
RFadeState BeginFade(RVolume before, bool in);
// One tick: the volume to set now; true when the fade has ended (the volume is then the saved
// one for a fade-in and silence for a fade-out).
bool FadeTick(RFadeState& state, RVolume& volume);

// A fade on one output, ticking every millisecond on a thread of its own (or, for tests, only
// when Tick is called).
class TVolumeFade {
public:
    using TGetVolume = std::function<std::optional<RVolume>()>; // nullopt: no volume control
    using TSetVolume = std::function<void(RVolume)>;

    TVolumeFade(TGetVolume get, TSetVolume set, TAutoResetEvent& silence, bool threaded = true);
    ~TVolumeFade();
    TVolumeFade(const TVolumeFade&) = delete;
    TVolumeFade& operator=(const TVolumeFade&) = delete;

    // False when the output has no volume control (no fade runs). A fade started while another
    // runs takes over from where that one is and keeps the volume from before it to return to.
    bool Start(bool in);
    // Ends a running fade now; with restore the volume from before it is set again.
    void End(bool restore);
    bool Running() const;
    // The volume from before the fade.
    RVolume Saved() const;
    // One tick, as the thread runs it; false when no fade runs.
    bool Tick();

private:
    void Run();
    void JoinFinished();

    TGetVolume m_get;
    TSetVolume m_set;
    TAutoResetEvent& m_silence;
    bool m_threaded;
    mutable std::mutex m_mutex;
    RFadeState m_state;
    int m_lastLevel = 0; // the level of the volume the last tick set
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class TBGMusic {
public:
    // settingsKey is the manual's key under the current user; playList gives the songs relative
    // to ExeDir.
    TBGMusic(QWidget* parent, std::string settingsKey, std::vector<std::string> playList);
    virtual ~TBGMusic();

    TMPlayer& Player() { return *m_player; }
    TVolumeFade& Fade() { return *m_fade; }
    TAutoResetEvent& AdjVolume() { return m_adjVolume; }
    const std::vector<std::string>& DefPlayList() const { return m_playList; }

    // Resumes the stored song at the stored place with a fade-in; false on any failure.
    bool StartBGMusic();
    // Stores the song and the place, then closes the player; with fade after the fade-out.
    void StopBGMusic(bool fade);

    // Called on every failure of the songs that follow one another (the music then goes off),
    // and when a song cannot be opened for want of a decoder.
    std::function<void()> OnFailed;
    std::function<void(const RMissingDecoder&)> OnMissingDecoder;

    int SongIndex = 0;
    int SongPos = 0;

    static constexpr std::chrono::milliseconds kFadeOutLimit{10000};

protected:
    // The stop's wait for the end of the fade-out, letting the fade's volume steps through to the
    // output; tests count it.
    virtual bool WaitForSilence(std::chrono::milliseconds limit);

private:
    void NextSong();
    bool OpenSong();

    std::string m_settingsKey;
    std::vector<std::string> m_playList;
    TMPlayer* m_player;
    TAutoResetEvent m_adjVolume{"Adj_Volume"};
    // Counts the volumes set on the main thread; a fade step queued before one of them is stale.
    std::shared_ptr<std::atomic<unsigned>> m_volumeEpoch = std::make_shared<std::atomic<unsigned>>(0);
    std::unique_ptr<TVolumeFade> m_fade;
};
