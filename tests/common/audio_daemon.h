#pragma once

// The audio daemon the player tests play to: one of the process's own, with its null sink, started
// in this process's private runtime folder when none answers there, and ended with the process. A
// daemon ended between two suites would leave the media framework talking to one that is gone,
// and every player after it without output.

#include <string>

// True once a daemon answers with a sink (started here when needed).
bool StartAudioDaemon();
// Ends the daemon started here; the test main calls it once the tests are over.
void StopAudioDaemon();

// Little-endian PCM WAV of a tone, 16-bit mono at 22050 Hz.
std::string ToneWav(int milliseconds);
