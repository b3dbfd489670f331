#pragma once

// The manual's sounds (the buttons' clicks, the engine starting, the horn) and its three songs,
// made by the synthesiser.

#include <QString>

namespace demo_media {

class TMix;

void MakeClickSounds(const QString& dir);

// The engine starting: the starter turns it over, it catches and settles to an even idle.
void MakeEngineSound(const QString& path);

void MakeHorn(const QString& path);

// "Morning road": an electric piano over a calm C - G - Am - F.
TMix CalmSong();

// "Evening garage": a fingerpicked guitar, Am - Dm - E - Am.
TMix GuitarSong();

// "The road home": drums, bass and a reedy lead, D - Bm - G - A - D - A.
TMix DriveSong();

} // namespace demo_media
