// The program run from a script: a pattern or a list of names written to
// files or printed with no window shown and no display needed, through the
// same code as the menus.
#pragma once

#include <QStringList>

// True when the arguments ask for the command line rather than the window
// (Qt's own single-dash options leave the window as it is).
bool WantsCommandLine(int argc, char** argv);

// Runs the command line; the exit status: 0 done, 2 bad usage, 3 printing
// failed, 4 a file could not be read or written, 5 a name could not be drawn,
// 6 a pattern written fails the cut check.
int RunCommandLine(const QStringList& Args);
