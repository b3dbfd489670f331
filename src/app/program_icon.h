#pragma once

// The program's own icon: the one a help window shows, and any window whose manual names none.

class QIcon;

// Drawn in code at the sizes a title bar and a task bar ask for.
QIcon ProgramIcon();
