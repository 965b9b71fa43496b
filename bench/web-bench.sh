#!/usr/bin/env bash
# The readers' web catalogue under load: `qandor web` (Release) on a
# generated SQLite library, a search page's server time from the access
# log, then wrk with 32 connections on the loopback for a bounded run.
#   bench/web-bench.sh                      # the large library (1M copies)
#   QANDOR_WEB_SCALE=100000,20000,500000 QANDOR_WEB_NAME=small bench/web-bench.sh
# Environment: QANDOR_BENCH_BUILD (default build/bench), QANDOR_BENCH_NOBUILD=1,
# QANDOR_WEB_SECONDS (wrk duration, default 20), QANDOR_WEB_PORT (default 18080).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${QANDOR_BENCH_BUILD:-build/bench}
DATA=build/bench-data
NAME=${QANDOR_WEB_NAME:-large}
SCALE=${QANDOR_WEB_SCALE:-1000000,200000,5000000}
SECONDS_RUN=${QANDOR_WEB_SECONDS:-20}
PORT=${QANDOR_WEB_PORT:-18080}

if [ -z "${QANDOR_BENCH_NOBUILD:-}" ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=pch_defines,time_macros
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=OFF -DQANDOR_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target qandor-gen qandor
fi
mkdir -p "$DATA"
file="$DATA/$NAME.db"
if [ ! -f "$file" ]; then
  "$BUILD/bin/qandor-gen" --file "$file.tmp" --scale "$SCALE" --seed 7 --today 2024-06-28 >&2
  mv "$file.tmp" "$file"
fi

home=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/database"
printf '[DF]\r\nDATAOBJECT=ACCESS\r\nISFIRSTRUN=0\r\n' > "$home/database/set.ini"
ln -s "$(realpath "$file")" "$home/database/db.dat"
log="$home/access.log"
"$BUILD/bin/qandor" web --home "$home" --listen 127.0.0.1:$PORT > "$log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q "网上目录已启动" "$log" && break; sleep 0.2; done

# Title words found in the generated titles: two characters and more.
words=()
for w in 中国 历史 研究 文学 教程 发展 理论 技术 管理 经济; do
  words+=("$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$w")")
done
for w in "${words[@]}"; do
  for p in 1 2; do curl -s -o /dev/null "http://127.0.0.1:$PORT/search?q=$w&page=$p"; done
done
echo "单个检索页的服务器时间（访问日志，毫秒）："
grep '"GET /search' "$log" | awk '{gsub("ms","",$NF); print $NF}' | sort -n |
  awk '{a[NR]=$1} END {printf "  次数 %d，中位数 %.1f，最大 %.1f\n", NR, a[int((NR+1)/2)], a[NR]}'

lua="$home/words.lua"
{
  echo 'local words = {'
  for w in "${words[@]}"; do echo "  \"$w\","; done
  echo '}'
  echo 'local i = 0'
  echo 'request = function() i = i + 1; return wrk.format("GET", "/search?q=" .. words[(i % #words) + 1]) end'
} > "$lua"
echo "wrk：32个连接，${SECONDS_RUN} 秒："
wrk -t2 -c32 -d"${SECONDS_RUN}s" --latency -s "$lua" "http://127.0.0.1:$PORT/" | grep -E "Requests/sec|50%|99%|Non-2xx|Socket errors"
