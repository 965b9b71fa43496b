#!/usr/bin/env bash
# Builds the Debian package: a Release build of the program alone in the
# package layout (data in /var/lib/qandor, files under /usr), with Debian's
# hardening flags, made into build/package/package/qandor_<version>_amd64.deb.
# Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/deps.sh >&2

export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS=pch_defines,time_macros
BUILD=build/package
# Stripped in the package anyway: no debug information to compile.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /') $(dpkg-buildflags --get CPPFLAGS)"
# Bound at start-up as well (lintian asks for it).
LDFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=OFF -DQANDOR_BENCH=OFF \
  -DQANDOR_PACKAGE_LAYOUT=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target qandor qandor-icons >&2
rm -f "$BUILD"/package/qandor_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
ls "$PWD/$BUILD"/package/qandor_*.deb
