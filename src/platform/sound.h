#pragma once

// Short sounds as PlaySound plays them: the click sounds of buttons and links, and the exit
// sound that the shutdown waits for. One sound plays at a time; a new one replaces the one
// playing. A missing file plays nothing (there is no default sound). Files are Windows-form,
// Windows-1251 paths. Runs on the main thread, whose event loop drives the playback.

#include "platform/end_watch.h"

#include <QObject>

#include <chrono>
#include <string_view>

class QMediaPlayer;

// The one channel of those sounds, over Qt Multimedia.
class TSoundChannel : public QObject {
    Q_OBJECT

public:
    static TSoundChannel& Instance();
    ~TSoundChannel() override;

    // Starts the file and returns at once, without waiting for the sound device; false when the
    // file does not exist.
    bool Play(std::string_view winPath);
    // Plays the file and waits until it has played to its end, letting events through, for at
    // most limit; true only when it played to its end.
    bool PlayToEnd(std::string_view winPath, std::chrono::milliseconds limit);
    // Ends the sound playing, if any.
    void Stop();
    bool IsPlaying() const { return m_active; }

signals:
    // Each sound started ends with one of these: true when it played to its end, false when it
    // failed, was stopped or was replaced.
    void Ended(bool playedToEnd);

private:
    TSoundChannel();
    void MakePlayer();
    void Finish(bool playedToEnd);

    QMediaPlayer* m_player = nullptr; // a child of this channel, with its output
    TLostEndWatch m_endWatch;
    bool m_active = false;
    bool m_playerFailed = false;
    unsigned m_sound = 0; // counts the sounds started, so a late check cannot end the next one
};

// The PlaySound calls of the system: asynchronous, and waited for (with a time limit so that the
// end of the program never hangs on a sound).
inline constexpr std::chrono::milliseconds kSoundWaitLimit{15000};
bool PlaySoundAsync(std::string_view winPath);
bool PlaySoundToEnd(std::string_view winPath, std::chrono::milliseconds limit = kSoundWaitLimit);
