#pragma once

// The figures of the pages, each drawn into a picture of w x h pixels; the table in pictures.cpp
// gives every one its file name and size. They share one signature and one caller, so one header
// declares them all; beside each group stands the file that draws it.

class QPainter;

namespace figures {

// The car as a whole (car_figures.cpp).
void DrawLogo(QPainter& p, int w, int h);
void DrawCarPicture(QPainter& p, int w, int h);
void DrawBody(QPainter& p, int w, int h);

// The engine and what serves it (engine_figures.cpp).
void DrawEngine(QPainter& p, int w, int h);
void DrawPiston(QPainter& p, int w, int h);
void DrawTiming(QPainter& p, int w, int h);
void DrawCooling(QPainter& p, int w, int h);
void DrawInjector(QPainter& p, int w, int h);
void DrawPlug(QPainter& p, int w, int h);

// The transmission, the brakes and the chassis (chassis_figures.cpp).
void DrawGearbox(QPainter& p, int w, int h);
void DrawBrakeCircuits(QPainter& p, int w, int h);
void DrawCaliper(QPainter& p, int w, int h);
void DrawStrut(QPainter& p, int w, int h);
void DrawAlignment(QPainter& p, int w, int h);
void DrawRack(QPainter& p, int w, int h);

// The electrics (electrics_figures.cpp).
void DrawBattery(QPainter& p, int w, int h);
void DrawScheme(QPainter& p, int w, int h);
void DrawStarterCircuit(QPainter& p, int w, int h);
void DrawFuseBox(QPainter& p, int w, int h);
void DrawLegend(QPainter& p, int w, int h);

// Maintenance and the help pages (maintenance_figures.cpp).
void DrawTorques(QPainter& p, int w, int h);
void DrawDipstick(QPainter& p, int w, int h);
void DrawReadingScreen(QPainter& p, int w, int h);

} // namespace figures
