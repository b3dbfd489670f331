#pragma once

// A manual of a few pages written in code, for the tests of the page viewer and the content trees:
// its pages packed into the run folder's container as the authoring tool ships them (Windows-1251,
// names normalised, the data root as the container's root) and its two tree files coded in the
// bundle beside it. No page lies on disk, so every page is read from the container.
//
// The pages, below the html folder, all on the stylesheet css/manual.css (which colours links):
//   start.htm                     the start page, linking the chapters
//   Maintenance/maintenance.htm   several screens long, linking ../brakes/pads.htm and ../start.htm
//   brakes/brakes.htm             a short chapter page linking pads.htm
//   brakes/pads.htm               draws the picture pads.png
//   Engine/engine.htm             anchor "data", and below the first screen a link to pistons.htm
//   Engine/pistons.htm            anchors "rings" and "crank", crank with more than a screen after it
//   Electrics/Fuses.htm           anchors "table" and "relays", relays too near the end to reach the top
//
// tree1.cfs, captions and pages:
//   Содержание                                   start.htm
//   Двигатель                                    Engine/engine.htm
//     Основные данные                            Engine/engine.htm#data
//     Кривошипно-шатунный механизм               Engine/pistons.htm
//       Поршневые кольца                         Engine/pistons.htm#rings
//       Коленчатый вал                           Engine/pistons.htm#crank
//   Тормозная система                            brakes/brakes.htm
//     Колодки и диски                            brakes/pads.htm
//   Предохранители и реле                        Electrics/Fuses.htm
//     Реле                                       Electrics/Fuses.htm#relays
//   Техническое обслуживание                     Maintenance/maintenance.htm
// tree2.cfs holds the same pages under their first letters, so a tree that follows a page has to
// be the one on view.
//
// The links manual is written the same way, for the tests of the links: each page holds the kinds
// of link a reader clicks, and the files they name lie on disk in the run folder.
//   start.htm                  the start page, linking the others
//   Info/links.html            web and mail addresses (http, https, mailto with a subject)
//   Maintenance/torques.htm    draws torques.png and prints it through "printhtml:torques.png"
//   Info/downloads.htm         ../../files/parts.rar, ../../files/catalog.zip to save and with
//                              "copy:" to copy, ../../files/horn.wav, the same run folder's
//                              media/engine.wav written on drive e:, ../../music/song1.mp3, games.htm
//   Info/games.htm             "rungame:" and "delgame:" links, the list "serial" whose chosen
//                              entry TETRA-0417-2003-DEMO is not its first, and "copylist:Serial"
//   Engine/pistons.htm         the picture piston.jpg, linked for a new window (target _blank)
// On disk: files/catalog.zip (a real ZIP of two stored files), files/horn.wav and media/engine.wav
// (short tones), music/song1.mp3 (a stand-in: no test plays it). parts.rar is not written: the
// frame hands an archive's path to the archive component without looking at the file.
// tree1.cfs: Содержание, Кривошипно-шатунный механизм, Моменты затяжки, Связь с редакцией, and
// Файлы и программы with Игра «Тетра» (Info/games.htm) below it; tree2.cfs all but start.htm
// under their first letters, Info/games.htm first.

#include <string>

// Writes a new small manual into a fresh folder below the test home and returns its run folder
// (native); the data root is the folder above it and the disc the one above that, so on the disc
// drive the run folder is d:\manual\run\ (the same for every manual written here).
std::string WriteSmallManual();

// Writes a new links manual as WriteSmallManual does, at the same place in a folder of its own.
std::string WriteLinksManual();
