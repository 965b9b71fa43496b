#!/usr/bin/env bash
# The import as an operator runs it: the real "qandor import" command, a
# fresh empty library for every run, the command committing its parts as it
# goes (nothing rolled back). Times MARC books (GBK), .xlsx and GBK .csv
# books on SQLite and PostgreSQL and prints one Markdown row each: the
# median wall time of the runs, the rate, and the largest peak memory.
#   bench/import-command.sh
#   QANDOR_IMPORT_MARC=20000 QANDOR_IMPORT_ROWS=10000 QANDOR_IMPORT_RUNS=3 bench/import-command.sh
# Environment: QANDOR_BENCH_BUILD (Release build folder, default
# build/release), QANDOR_BENCH_NOBUILD=1, QANDOR_BENCH_BACKENDS
# ("sqlite postgres"), QANDOR_PG_PORT (default 54341).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${QANDOR_BENCH_BUILD:-build/release}
MARC=${QANDOR_IMPORT_MARC:-200000}
ROWS=${QANDOR_IMPORT_ROWS:-100000}
RUNS=${QANDOR_IMPORT_RUNS:-3}
BACKENDS=${QANDOR_BENCH_BACKENDS:-"sqlite postgres"}
DATA=build/import-bench/$MARC-$ROWS

if [ -z "${QANDOR_BENCH_NOBUILD:-}" ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=pch_defines,time_macros
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=OFF -DQANDOR_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target qandor qandor-bench
fi
QANDOR="$PWD/$BUILD/bin/qandor"
BENCH="$PWD/$BUILD/bin/qandor-bench"
mkdir -p "$DATA"
if [ ! -f "$DATA/books.csv" ]; then
  "$BENCH" --write-import-files "$DATA" --marc "$MARC" --xlsx "$ROWS"
fi
export QT_QPA_PLATFORM=offscreen
# The program's home for the runs (set.ini, the file database, the copies).
HOME_DIR=$PWD/build/import-bench/home
rm -rf "$HOME_DIR"
mkdir -p "$HOME_DIR/database"
export QANDOR_HOME="$HOME_DIR"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

echo "机器：$(nproc) 核，$(free -g | awk '/^Mem:/{print $2}') GB 内存，$(uname -sr)；每项 $RUNS 次，取中位数"
echo
echo "| 库 | 导入命令 | 数量 | 中位数 s | 条（行）/秒 | 峰值内存 MB |"
echo "|---|---|---|---|---|---|"
for b in $BACKENDS; do
  if [ "$b" = postgres ]; then
    export QANDOR_PG_PORT=${QANDOR_PG_PORT:-54341}
    source tools/pg-test-cluster.sh >/dev/null
    printf '[DF]\r\nDATAOBJECT=MSSQL\r\nISFIRSTRUN=0\r\nISNT=0\r\nSERVER=%s:%s\r\nUID=%s\r\nPWD=\r\n' \
      "$QANDOR_PG_DIR" "$QANDOR_PG_PORT" "$QANDOR_PG_OSUSER" > "$HOME_DIR/database/set.ini"
    label=PostgreSQL
  else
    printf '[DF]\r\nDATAOBJECT=ACCESS\r\nISFIRSTRUN=0\r\n' > "$HOME_DIR/database/set.ini"
    label=SQLite
  fi
  for job in "marc-books books.iso $MARC" "excel-books books.xlsx $ROWS" "excel-books books.csv $ROWS"; do
    set -- $job
    kind=$1 file=$2 count=$3
    times=() peak=0
    for ((i = 1; i <= RUNS; i++)); do
      # A fresh library: nothing to skip, numbers from the first.
      if [ "$b" = postgres ]; then
        pg_as "$QANDOR_PG_BIN/dropdb" --if-exists -h "$QANDOR_PG_DIR" -p "$QANDOR_PG_PORT" -U "$QANDOR_PG_OSUSER" dbdat
        pg_as "$QANDOR_PG_BIN/createdb" -h "$QANDOR_PG_DIR" -p "$QANDOR_PG_PORT" -U "$QANDOR_PG_OSUSER" dbdat
        "$BENCH" --server --dbname dbdat --create-library
      else
        rm -f "$HOME_DIR"/database/db.dat*
        "$BENCH" --file "$HOME_DIR/database/db.dat" --create-library
      fi
      cp "$DATA/$file" "$HOME_DIR/$file"
      /usr/bin/time -v -o "$HOME_DIR/time.txt" "$QANDOR" import "$kind" "$HOME_DIR/$file" > "$HOME_DIR/out.txt" 2>&1 || {
        cat "$HOME_DIR/out.txt" >&2
        exit 1
      }
      grep -q "导入$count" "$HOME_DIR/out.txt" || { echo "未全部导入：$(cat "$HOME_DIR/out.txt")" >&2; exit 1; }
      times+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$HOME_DIR/time.txt")")
      rss=$(awk -F': ' '/Maximum resident set size/ {print int($2 / 1024)}' "$HOME_DIR/time.txt")
      [ "$rss" -gt "$peak" ] && peak=$rss
    done
    m=$(printf '%s\n' "${times[@]}" | median)
    echo "| $label | import $kind（${file##*.}） | $count | $m | $(awk -v n="$count" -v s="$m" 'BEGIN {printf "%d", n / s}') | $peak |"
  done
done
