#include "media/bg_music.h"

#include "data/paths.h"
#include "platform/registry.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>

int FadeStep(int level)
{
    if (level <= 100) return 3;
    if (level <= 4000) return 7;
    if (level <= 8000) return 15;
    if (level <= 32000) return 25;
    return 50;
}

RFadeState BeginFade(RVolume before, bool in)
{
    RFadeState state;
    state.Saved = {std::max<std::uint16_t>(before.Left, 1), std::max<std::uint16_t>(before.Right, 1)};
    const int left = state.Saved.Left;
    const int right = state.Saved.Right;
    state.Louder = std::max(left, right);
    const int quieter = left >= right ? right : left;
    state.Ratio = static_cast<float>(state.Louder) / static_cast<float>(quieter);
    state.In = in;
    state.Level = in ? 0 : left;
    return state;
}

bool FadeTick(RFadeState& s, RVolume& volume)
{
    const int divisor = std::max(1, static_cast<int>(std::lround(s.Ratio)));
    const auto clamp = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
    const int q = s.Level / divisor;
    if (s.Saved.Right >= s.Saved.Left)
        volume = {clamp(q), clamp(s.Level)};
    else
        volume = {clamp(s.Level), clamp(q)};
    const int step = FadeStep(s.Level);
    if (s.In) {
        s.Level += step;
        if (s.Level >= s.Louder) {
            volume = s.Saved;
            return true;
        }
        return false;
    }
    s.Level -= step;
    if (s.Level <= 0) {
        volume = {0, 0};
        return true;
    }
    return false;
}

TVolumeFade::TVolumeFade(TGetVolume get, TSetVolume set, TAutoResetEvent& silence, bool threaded)
    : m_get(std::move(get)), m_set(std::move(set)), m_silence(silence), m_threaded(threaded)
{
}

TVolumeFade::~TVolumeFade() { End(true); }

bool TVolumeFade::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

RVolume TVolumeFade::Saved() const
{
    std::lock_guard lock(m_mutex);
    return m_state.Saved;
}

void TVolumeFade::JoinFinished()
{
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id()) {
        m_stop = true;
        m_thread.join();
    }
    m_stop = false;
}

bool TVolumeFade::Start(bool in)
{
    const std::optional<RVolume> now = m_get ? m_get() : std::nullopt;
    if (!now) return false;
    bool takeOver = false;
    {
        std::lock_guard lock(m_mutex);
        takeOver = m_running;
        m_running = false;
    }
    JoinFinished();
    std::lock_guard lock(m_mutex);
    if (takeOver) {
        // The volume now is the running fade's, not the one to return to.
        const int level = m_lastLevel;
        const RVolume saved = m_state.Saved;
        m_state = BeginFade(saved, in);
        m_state.Level = std::clamp(level, 0, m_state.Louder);
    } else {
        m_state = BeginFade(*now, in);
    }
    m_lastLevel = m_state.Level;
    m_running = true;
    if (m_threaded) m_thread = std::thread([this] { Run(); });
    return true;
}

void TVolumeFade::End(bool restore)
{
    bool wasRunning = false;
    {
        std::lock_guard lock(m_mutex);
        wasRunning = m_running;
        m_running = false;
    }
    JoinFinished();
    if (restore && wasRunning && m_set) m_set(Saved());
}

bool TVolumeFade::Tick()
{
    RVolume volume;
    bool silent = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running) return false;
        m_lastLevel = m_state.Level;
        const bool done = FadeTick(m_state, volume);
        if (done) m_running = false;
        silent = done && !m_state.In;
        if (m_set) m_set(volume);
    }
    if (silent) m_silence.Set();
    return true;
}

void TVolumeFade::Run()
{
    // A periodic timer of 1 ms on a steady clock: late ticks catch up rather than drift.
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        if (m_stop || !Tick() || !Running()) return;
    }
}

namespace {

std::optional<RVolume> OutputVolume(TMPlayer& player)
{
    if (!TMPlayer::SoundOutputPresent()) return std::nullopt;
    const float v = std::clamp(player.AudioOutput()->volume(), 0.0f, 1.0f);
    const auto level = static_cast<std::uint16_t>(std::lround(v * 0xFFFF));
    return RVolume{level, level};
}

} // namespace

TBGMusic::TBGMusic(QWidget* parent, std::string settingsKey, std::vector<std::string> playList)
    : m_settingsKey(std::move(settingsKey)), m_playList(std::move(playList)), m_player(new TMPlayer(parent))
{
    m_player->OnNotify = [this](TMPlayer*) { NextSong(); };
    QAudioOutput* output = m_player->AudioOutput();
    // The output has one volume for both channels: the louder one is the output's.
    // The output lives on the main thread: the fade's thread hands each step over to it. A step
    // still queued when the volume is set on the main thread (a restore) is stale and dropped, or
    // it would leave the music quieter for good.
    m_fade = std::make_unique<TVolumeFade>(
        [this] { return OutputVolume(*m_player); },
        [target = QPointer<QAudioOutput>(output), epoch = m_volumeEpoch](RVolume v) {
            const float volume = static_cast<float>(std::max(v.Left, v.Right)) / 0xFFFF;
            if (!target) return;
            if (QThread::currentThread() == target->thread()) {
                ++*epoch;
                target->setVolume(volume);
                return;
            }
            const unsigned queuedAt = epoch->load();
            QMetaObject::invokeMethod(
                target.data(),
                [target, volume, epoch, queuedAt] {
                    if (target && epoch->load() == queuedAt) target->setVolume(volume);
                },
                Qt::QueuedConnection);
        },
        m_adjVolume);
}

TBGMusic::~TBGMusic()
{
    m_fade.reset();
    m_player->OnNotify = nullptr;
    delete m_player;
}

bool TBGMusic::OpenSong()
{
    try {
        // The description's reader has made its paths full already; a list given in relative
        // names is taken below ExeDir.
        const std::string& song = m_playList[static_cast<std::size_t>(SongIndex)];
        const bool full = (song.size() > 1 && song[1] == ':') || song.starts_with("\\\\");
        m_player->FileName = full ? song : ExeDir + song;
        m_player->Open();
        return true;
    } catch (const EMCIDeviceError&) {
        if (m_player->MissingDecoder() && OnMissingDecoder) OnMissingDecoder(*m_player->MissingDecoder());
        return false;
    }
}

bool TBGMusic::StartBGMusic()
{
    TRegistry reg;
    if (reg.OpenKey(m_settingsKey, true)) {
        if (const auto song = reg.ReadInteger("BGSoundSong")) SongIndex = *song;
        if (const auto pos = reg.ReadInteger("BGSoundPos")) SongPos = *pos;
        reg.CloseKey();
    }
    if (m_playList.empty()) return false;
    // The list comes from the manual and may have changed since the song was stored: a song
    // that is no longer there gives the first from its start.
    if (SongIndex < 0 || static_cast<std::size_t>(SongIndex) >= m_playList.size()) {
        SongIndex = 0;
        SongPos = 0;
    }
    if (!OpenSong()) return false;
    try {
        // A place past the song's end (another song under the same name) starts it afresh.
        if (SongPos < 0 || SongPos >= m_player->Length()) SongPos = 0;
        if (m_player->Seek(SongPos) != 0) return false;
        m_fade->Start(true);
        return m_player->Play() == 0;
    } catch (const EMCIDeviceError&) {
        return false;
    }
}

void TBGMusic::StopBGMusic(bool fade)
{
    TRegistry reg;
    if (reg.OpenKey(m_settingsKey, true)) {
        reg.WriteInteger("BGSoundSong", SongIndex);
        reg.WriteInteger("BGSoundPos", m_player->Position());
        reg.CloseKey();
    }
    if (!fade) {
        // A fade-in still running would go on ramping a closed output: it ends at the volume
        // from before it.
        m_fade->End(true);
        m_player->Close();
        return;
    }
    // Only a fade-out that really started ends with the signal; without one nothing waits.
    if (m_fade->Start(false)) {
        WaitForSilence(kFadeOutLimit);
        m_fade->End(false);
        m_player->Close();
        if (const auto output = m_player->AudioOutput()) {
            const RVolume saved = m_fade->Saved();
            ++*m_volumeEpoch;
            output->setVolume(static_cast<float>(std::max(saved.Left, saved.Right)) / 0xFFFF);
        }
        return;
    }
    m_player->Close();
}

bool TBGMusic::WaitForSilence(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (m_adjVolume.Wait(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(10)))) {
            // The last step was handed over before the signal: it reaches the output now.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        if (left <= std::chrono::milliseconds(0)) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TBGMusic::NextSong()
{
    if (m_player->NotifyValue() != nvSuccessful || m_playList.empty()) return;
    SongIndex = static_cast<std::size_t>(SongIndex) + 1 >= m_playList.size() ? 0 : SongIndex + 1;
    bool ok = OpenSong();
    if (ok) {
        try {
            ok = m_player->Play() == 0;
        } catch (const EMCIDeviceError&) {
            ok = false;
        }
    }
    if (!ok && OnFailed) OnFailed();
}
