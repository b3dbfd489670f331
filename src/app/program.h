#pragma once

// The program entry of the viewer: the choice of its role and the start of the main viewer.

// The role a command line selects: "/t" (an argument of its own, or " /t" in a command line given
// as one argument), the thesaurus window; any other argument, a help or picture window; none, the
// main viewer.
enum class TRole { MainViewer, Thesaurus, Help };
TRole RoleOf(int argc, const char* const* argv);

int RunViewer(int argc, char** argv);
