// The program run from a script: the pattern written to a file with no
// window shown and no display needed, through the same code as the menu.
#pragma once

#include <QStringList>

// True when the arguments ask for the command line rather than the window
// (Qt's own single-dash options leave the window as it is).
bool WantsCommandLine(int argc, char** argv);

// Runs the command line; the exit status: 0 done, 2 bad usage, 4 a file
// could not be written, 5 nothing to draw.
int RunCommandLine(const QStringList& Args);
