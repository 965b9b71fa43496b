#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: only missing packages are fetched.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-multimedia-dev libqt6opengl6-dev libxkbcommon-dev libgl-dev
  libxlsxwriter-dev libzint-dev libfreexl-dev libquazip1-qt6-dev zlib1g-dev
  libgtest-dev libbenchmark-dev libsqlite3-dev libpq-dev
  postgresql postgresql-client
  qt6-translations-l10n
  xvfb xauth fonts-noto-cjk fonts-dejavu-core poppler-utils zbar-tools
  qt6-httpserver-dev qt6-websockets-dev chromium chromium-driver python3-selenium wrk
  lintian desktop-file-utils appstream dpkg-dev fakeroot file
  # Copy cataloguing: YAZ (ZOOM) for the client; yaz-client/yaz-marcdump and a
  # Zebra server with its DOM filter for the tests and the benchmark.
  libyaz-dev yaz idzebra-2.0-utils libidzebra-2.0-mod-dom
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "正在安装缺少的软件包: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
