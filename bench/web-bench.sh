#!/usr/bin/env bash
# The readers' web catalogue under load: `qandor web` (Release) on a
# generated library, a search page's server time from the access log (each
# kind of search), wrk with 32 connections on the loopback for a bounded
# run, and a desk lend timed idle and during that load.
#   bench/web-bench.sh                      # the large library (1M copies), SQLite
#   QANDOR_WEB_BACKEND=postgres bench/web-bench.sh
#   QANDOR_WEB_SCALE=100000,20000,500000 QANDOR_WEB_NAME=small bench/web-bench.sh
# Environment: QANDOR_BENCH_BUILD (default build/bench), QANDOR_BENCH_NOBUILD=1,
# QANDOR_WEB_SECONDS (wrk duration, default 20), QANDOR_WEB_PORT (default 18080),
# QANDOR_WEB_THREADS (the server's workers, default its own), QANDOR_PG_PORT,
# QANDOR_WEB_PG_READY=1 (a cluster started by the caller, the library in dbdat).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${QANDOR_BENCH_BUILD:-build/bench}
DATA=build/bench-data
NAME=${QANDOR_WEB_NAME:-large}
SCALE=${QANDOR_WEB_SCALE:-1000000,200000,5000000}
SECONDS_RUN=${QANDOR_WEB_SECONDS:-20}
PORT=${QANDOR_WEB_PORT:-18080}
BACKEND=${QANDOR_WEB_BACKEND:-sqlite}

if [ -z "${QANDOR_BENCH_NOBUILD:-}" ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=pch_defines,time_macros
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=OFF -DQANDOR_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target qandor-gen qandor qandor-lendprobe
fi

home=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$home"
  if [ "$BACKEND" = postgres ]; then qandor_pg_stop; fi
}
mkdir -p "$home/database"
if [ "$BACKEND" = postgres ]; then
  export QANDOR_PG_PORT=${QANDOR_PG_PORT:-54341}
  export QANDOR_PG_EXTRA_OPTS=${QANDOR_PG_EXTRA_OPTS:-"-c shared_buffers=2GB -c max_wal_size=8GB -c checkpoint_timeout=30min -c work_mem=32MB"}
  if [ -z "${QANDOR_WEB_PG_READY:-}" ]; then
    source tools/pg-test-cluster.sh >/dev/null
    start=$(date +%s)
    "$BUILD/bin/qandor-gen" --server --dbname dbdat --scale "$SCALE" --seed 7 --today 2024-06-28 >&2
    echo "生成 PostgreSQL $NAME ($SCALE)：$(( $(date +%s) - start )) 秒" >&2
  else
    qandor_pg_stop() { :; } # the caller's cluster, already holding the library in dbdat
  fi
  printf '[DF]\r\nDATAOBJECT=SQL\r\nISFIRSTRUN=0\r\nSERVER=%s:%s\r\nISNT=0\r\nUID=%s\r\nPWD=\r\n' \
    "$QANDOR_TEST_PGHOST" "$QANDOR_TEST_PGPORT" "$QANDOR_TEST_PGUSER" > "$home/database/set.ini"
  probe=("$BUILD/bin/qandor-lendprobe" --server --dbname dbdat)
else
  mkdir -p "$DATA"
  file="$DATA/$NAME.db"
  if [ ! -f "$file" ]; then
    "$BUILD/bin/qandor-gen" --file "$file.tmp" --scale "$SCALE" --seed 7 --today 2024-06-28 >&2
    mv "$file.tmp" "$file"
  fi
  printf '[DF]\r\nDATAOBJECT=ACCESS\r\nISFIRSTRUN=0\r\n' > "$home/database/set.ini"
  ln -s "$(realpath "$file")" "$home/database/db.dat"
  probe=("$BUILD/bin/qandor-lendprobe" --file "$file")
fi
trap cleanup EXIT

log="$home/access.log"
threads=()
[ -n "${QANDOR_WEB_THREADS:-}" ] && threads=(--threads "$QANDOR_WEB_THREADS")
"$BUILD/bin/qandor" web --home "$home" --listen 127.0.0.1:$PORT "${threads[@]}" > "$log" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q "网上目录已启动" "$log" && break; sleep 0.2; done
grep -q "网上目录已启动" "$log" || { cat "$log" >&2; exit 1; }

enc() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }
# Server time of one kind of search: each query on pages 1 and 2, first
# as new searches (page 2 then finds the grouping kept), then again (the
# grouping kept for both): the median and the largest of each round.
timed() {
  local label=$1; shift
  local before after line=""
  for round in 1 2; do
    before=$(grep -c '"GET /search' "$log" || true)
    for q in "$@"; do
      for p in 1 2; do curl -s -o /dev/null "http://127.0.0.1:$PORT/search?$q&page=$p"; done
    done
    after=$(grep -c '"GET /search' "$log" || true)
    line+=$(grep '"GET /search' "$log" | tail -n $(( after - before )) | awk '{gsub("ms","",$NF); print $NF}' | sort -n |
      awk -v r=$round '{a[NR]=$1} END {printf "%s%d 页 中位数 %.1f ms 最大 %.1f ms", (r==1?"新检索 ":"；再次 "), NR, a[int((NR+1)/2)], a[NR]}')
  done
  echo "  $label：$line"
}

# Title words found in the generated titles: two characters and more.
words=()
for w in 中国 历史 研究 文学 教程 发展 理论 技术 管理 经济; do words+=("$(enc "$w")"); done
titles=(); for w in "${words[@]}"; do titles+=("q=$w"); done
long=(); for w in 中国历史 经济管理 文学理论 现代技术; do long+=("q=$(enc "$w")"); done
authors=(); for w in 王 李 张伟 刘; do authors+=("by=author&q=$(enc "$w")"); done
publishers=(); for w in 人民 大学 科学 出版社; do publishers+=("by=publisher&q=$(enc "$w")"); done
classes=(); for w in I K TP F; do classes+=("by=class&q=$w"); done
echo "单个检索页的服务器时间（访问日志）："
timed "书名（两个字）" "${titles[@]}"
timed "书名（四个字）" "${long[@]}"
timed "作者（包含）" "${authors[@]}"
timed "出版社（包含）" "${publishers[@]}"
timed "分类号（前缀）" "${classes[@]}"

echo "借书台借出一本（空闲时）："
"${probe[@]}" --runs 30 --pause 100 | sed 's/^/  /'

lua="$home/words.lua"
{
  echo 'local words = {'
  for w in "${words[@]}"; do echo "  \"$w\","; done
  echo '}'
  echo 'local i = 0'
  echo 'request = function() i = i + 1; return wrk.format("GET", "/search?q=" .. words[(i % #words) + 1]) end'
} > "$lua"
echo "wrk：32个连接，${SECONDS_RUN} 秒（其间借书台每 300 毫秒借出一本）："
wrk -t2 -c32 -d"${SECONDS_RUN}s" --latency -s "$lua" "http://127.0.0.1:$PORT/" > "$home/wrk.out" &
wrkpid=$!
sleep 2
runs=$(( (SECONDS_RUN - 5) * 1000 / 350 ))
[ "$runs" -lt 5 ] && runs=5
"${probe[@]}" --runs "$runs" --pause 300 | sed 's/^/  负载下：/'
wait $wrkpid
grep -E "Requests/sec|50%|90%|99%|Non-2xx|Socket errors" "$home/wrk.out"

# Many different searches: two-character words of the generator's title
# vocabulary, more than the server keeps groupings of, so most requests
# group their copies anew.
many="$home/many.lua"
python3 - "$many" <<'PY'
import re, sys, urllib.parse
src = open("tools/gen/generator.cpp", encoding="utf-8").read()
words = []
for lit in re.findall(r'"([\u4e00-\u9fff]{2,})"', src):
    for i in range(len(lit) - 1):
        w = lit[i:i + 2]
        if w not in words:
            words.append(w)
words = words[:600]
with open(sys.argv[1], "w") as f:
    f.write("local words = {\n" + ",\n".join('"%s"' % urllib.parse.quote(w) for w in words) + "\n}\n")
    f.write("local i = 0\nrequest = function() i = i + 1; return wrk.format(\"GET\", \"/search?q=\" .. words[(i % #words) + 1]) end\n")
print("  （%d 个不同的检索词）" % len(words))
PY
echo "wrk：32个连接，${SECONDS_RUN} 秒，多种检索词："
wrk -t2 -c32 -d"${SECONDS_RUN}s" --latency -s "$many" "http://127.0.0.1:$PORT/" | grep -E "Requests/sec|50%|90%|99%|Non-2xx|Socket errors"
