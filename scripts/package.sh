#!/usr/bin/env bash
# Builds the Debian package build-pkg/kerfline_<version>_<arch>.deb: the program
# with Debian's hardening flags, installed under /usr by the project's install
# rules and packed by CPack's DEB generator, whose dependencies dpkg-shlibdeps
# computes from the binary. Run as root on Debian 12 (it installs what is
# missing). KERFLINE_JOBS limits the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-package-deps.sh

dir=build-pkg
# Fortified functions, stack protector, full RELRO and immediate binding, as
# Debian builds its own packages (CMake reads no CPPFLAGS, so they go first).
# Build type None leaves the optimisation to these flags; no debug information,
# since the packaged binary is stripped.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --export=sh)"
cmake -S . -B "$dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DKERFLINE_FONTS_FROM_SOURCE=OFF \
  -DKERFLINE_BUILD_TESTS=OFF -DKERFLINE_BUILD_BENCH=OFF
cmake --build "$dir" ${KERFLINE_JOBS:+-j "$KERFLINE_JOBS"}
rm -f "$dir"/kerfline_*.deb
(cd "$dir" && cpack -G DEB)
ls "$dir"/kerfline_*.deb
