// What the timed benchmark programs share.
#pragma once

#include <chrono>
#include <cstdio>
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

// Seconds from From until now.
inline double Seconds(std::chrono::steady_clock::time_point From) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

// One row of the performance table for bench/table.sh: what was timed, the
// median of its paired ratios to the other side, their spread, and the goal
// (the ratio must not be above it). A line of its own after the bench's
// readable output.
inline void TableRow(const char* Work, double Ratio, double Lo, double Hi, double Goal) {
  std::printf("row|%s|%.2f|%.2f|%.2f|%.2f\n", Work, Ratio, Lo, Hi, Goal);
  std::fflush(stdout);
}
