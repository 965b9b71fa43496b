#!/usr/bin/env bash
# Checks a built Debian package: its name and version, its contents, its
# dependencies, the installed program laying a library with "qandor init"
# in a scratch folder, and the menu entry, AppStream data and lintian.
# Usage: tools/check-package.sh build/package/package/qandor_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

DEB=$(realpath "$1")
fail() { echo "软件包检查失败：$*" >&2; exit 1; }

VERSION=$(sed -n 's/^project(qandor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || fail "CMakeLists.txt 中没有版本号"
[ "$(basename "$DEB")" = "qandor_${VERSION}_amd64.deb" ] || fail "文件名 $(basename "$DEB")，应为 qandor_${VERSION}_amd64.deb"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "软件包版本 $(dpkg-deb -f "$DEB" Version) 不是 $VERSION"

CONTENTS=$(dpkg-deb -c "$DEB" | awk '{print $6}')
for f in ./usr/bin/qandor \
         ./usr/share/applications/org.qandor.Qandor.desktop \
         ./usr/share/metainfo/org.qandor.Qandor.metainfo.xml \
         ./usr/share/icons/hicolor/16x16/apps/qandor.png \
         ./usr/share/icons/hicolor/48x48/apps/qandor.png \
         ./usr/share/icons/hicolor/256x256/apps/qandor.png \
         ./usr/share/qandor/help.htm \
         ./usr/share/qandor/set.ini.template \
         ./usr/share/man/man1/qandor.1.gz \
         ./usr/share/doc/qandor/copyright \
         ./lib/systemd/system/qandor-backup.service \
         ./lib/systemd/system/qandor-backup.timer \
         ./lib/systemd/system/qandor-web.service; do
  grep -qxF "$f" <<<"$CONTENTS" || fail "软件包中缺少 $f"
done
# Nothing of the library's data is shipped: postinst makes the folder.
if grep -q '^\./var/lib/qandor/.' <<<"$CONTENTS"; then fail "软件包中不应有 /var/lib/qandor 下的文件"; fi

DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for d in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql adduser; do
  grep -q "$d" <<<"$DEPENDS" || fail "Depends 中缺少 $d：$DEPENDS"
done
SCRIPTS=$(mktemp -d)
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH" "$SCRIPTS"' EXIT
dpkg-deb -e "$DEB" "$SCRIPTS"
grep -q 'addgroup --system' "$SCRIPTS/postinst" || fail "postinst 不建立 qandor 组"
grep -q 'chmod 2770 /var/lib/qandor' "$SCRIPTS/postinst" || fail "postinst 不建立共用的数据文件夹"

# The installed program, unpacked into a scratch root.
ROOT="$SCRATCH/root"
dpkg -x "$DEB" "$ROOT"
QANDOR="$ROOT/usr/bin/qandor"
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 60 "$@"; }

# Built for the package: the machine's folder unless QANDOR_HOME says otherwise.
OUT=$(env -u QANDOR_HOME QT_QPA_PLATFORM=offscreen timeout 60 "$QANDOR" --version)
grep -qF "$VERSION" <<<"$OUT" || fail "qandor --version 没有版本号：$OUT"
grep -qF "数据文件夹：/var/lib/qandor/" <<<"$OUT" || fail "qandor --version 不是 /var/lib/qandor：$OUT"

HOME_DIR="$SCRATCH/library"
OUT=$(QANDOR_HOME="$HOME_DIR" run "$QANDOR" init) || fail "qandor init 失败：$OUT"
grep -qF "（新建）" <<<"$OUT" || fail "qandor init 没有建立数据库：$OUT"
cmp -s "$HOME_DIR/database/set.ini" "$ROOT/usr/share/qandor/set.ini.template" || fail "set.ini 不是按模板建立的"
[ -d "$HOME_DIR/backup" ] || fail "没有建立备份文件夹"
python3 - "$HOME_DIR/database/db.dat" <<'PY' || fail "数据库没有建立数据表"
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
names = {r[0] for r in db.execute("select name from sqlite_master where type = 'table'")}
sys.exit(0 if {"SysParameter", "用户管理", "图书资料", "读者资料"} <= names else 1)
PY
OUT=$(QANDOR_HOME="$HOME_DIR" run "$QANDOR" --version)
grep -qF "数据文件夹：$HOME_DIR/" <<<"$OUT" || fail "qandor --version 没有说 QANDOR_HOME：$OUT"
# The nightly job of the service works on what init laid.
OUT=$(QANDOR_HOME="$HOME_DIR" run "$QANDOR" backup 2>&1) || fail "qandor backup 失败：$OUT"

desktop-file-validate "$ROOT/usr/share/applications/org.qandor.Qandor.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$ROOT/usr/share/metainfo/org.qandor.Qandor.metainfo.xml" || fail "appstreamcli validate"
if command -v systemd-analyze >/dev/null; then
  # Unit syntax only; the units name /usr/bin/qandor, which is in the scratch root.
  for u in "$ROOT"/lib/systemd/system/qandor-*; do
    systemd-analyze verify --man=no "$u" 2>&1 | grep -v "/usr/bin/qandor" | grep . && fail "systemd-analyze verify $u"
  done
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$DEB" || fail "lintian"
fi
echo "软件包检查通过：$(basename "$DEB")"
