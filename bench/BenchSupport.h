// What the timed benchmark programs share.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The process's peak resident memory so far, in MB; -1 when unknown.
inline long PeakMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  return -1;
}
