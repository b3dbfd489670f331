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

#include <string>

// Writes a new small manual into a fresh folder below the test home and returns its run folder
// (native); the data root is the folder above it.
std::string WriteSmallManual();
