#pragma once

// The demo's video clips, drawn frame by frame and encoded by ffmpeg as MPEG-4 in AVI: the turning
// car, the start clip, and the two explanatory clips (the engine's cycle, the disc brake), whose
// backdrop and brake drawing the parts archive shows too.

#include <QString>

class QImage;
class QPainter;

namespace demo_media {

// The turning car of the title screen: one whole turn, so the clip loops without a seam.
void MakeCarClip(const QString& path);

// The start clip: the car turns towards the viewer out of the dark and the title comes up.
void MakeStartClip(const QString& path, const QString& workDir);

// The first media clip: two turns of the four-stroke cycle, with the sound of each stroke.
void MakeEngineClip(const QString& path, const QString& workDir);

// The second media clip: the disc turns freely, the brake is applied, the car stops.
void MakeBrakeClip(const QString& path);

// The light backdrop of the explanatory clips with their title, drawn once per clip.
QImage ClipBackdrop(int w, int h, const QString& title);

// One frame of the disc brake: the disc turns by `angle`, `squeeze` closes the pads (0..1),
// `heat` reddens the disc (0..1), `speed` is shown in km/h.
void DrawBrake(QPainter& p, double angle, double spin, double squeeze, double heat, int speed);

} // namespace demo_media
