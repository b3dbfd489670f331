#pragma once

// The audio daemon the player tests play to: one of the suite's own, with its null sink, started
// in this process's private runtime folder when none answers there, and ended with the suite.

#include <string>

// True once a daemon answers with a sink (started here when needed).
bool StartAudioDaemon();
void StopAudioDaemon();

// Little-endian PCM WAV of a tone, 16-bit mono at 22050 Hz.
std::string ToneWav(int milliseconds);
