#!/usr/bin/env bash
# A Zebra Z39.50/SRU server on loopback for the tests and the benchmark.
#   tools/zebra-test-server.sh DATA_DIR PORT NAME:CHARSET:FILE [NAME:CHARSET:FILE ...]
# Writes the configuration (tools/zebra) into DATA_DIR, indexes each ISO 2709
# FILE (CHARSET gbk or utf-8) as database NAME, then runs zebrasrv in the
# foreground on 127.0.0.1:PORT: the caller stops it by ending this process.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=$1 port=$2
shift 2
command -v zebraidx >/dev/null || { echo "找不到 zebraidx（请安装 idzebra-2.0-utils 与 libidzebra-2.0-mod-dom）" >&2; exit 1; }
modules=$(ls -d /usr/lib/*/idzebra-2.0/modules /usr/lib/idzebra-2.0/modules 2>/dev/null | head -n 1 || true)
[ -n "$modules" ] || { echo "找不到 Zebra 的过滤模块（libidzebra-2.0-mod-dom）" >&2; exit 1; }
mkdir -p "$data/reg"
cp "$here"/zebra/*.properties "$here"/zebra/*.att "$here"/zebra/*.idx "$here"/zebra/*.xml "$here"/zebra/*.xsl "$data"/
sed -e "s|@CONFIG@|$data|" -e "s|@DATA@|$data|" -e "s|@MODULES@|$modules|" "$here/zebra/zebra.cfg.in" >"$data/zebra.cfg"
sed -e "s|@PORT@|$port|" -e "s|@DATA@|$data|" "$here/zebra/server.xml.in" >"$data/server.xml"
cd "$data"
for spec in "$@"; do
  IFS=: read -r name charset file <<<"$spec"
  zebraidx -c zebra.cfg -d "$name" -t "dom.$data/dom-$charset.xml" update "$file" >>"$data/index.log" 2>&1 \
    || { cat "$data/index.log" >&2; exit 1; }
done
exec zebrasrv -f server.xml -l "$data/server.log"
