// Compiled where long double has a 53-bit mantissa: the base types must
// refuse to build rather than compute with a narrower Extended.
#include "SysBase.h"

Extended KerflineExtendedProbe(Extended X) {
  return X / 3;
}
