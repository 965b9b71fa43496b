#!/usr/bin/env bash
# The desk far from its server: round trips and times of each desk step,
# directly and through the benchmark's delaying proxy (30 ms round trip),
# on the statement path and on the server's desk functions. Generates a
# small library on a throwaway cluster; the runs write to it.
#   bench/desk-distance.sh
# QANDOR_DESK_LOG=1 also logs every statement on the server (log_statement=all)
# and prints, per desk connection, the counter beside the server's own count.
# Environment as bench/run.sh: QANDOR_BENCH_BUILD, QANDOR_BENCH_NOBUILD=1.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${QANDOR_BENCH_BUILD:-build/bench}
SCALE=${QANDOR_DESK_SCALE:-"20000,5000,100000"}
TODAY=2024-06-28
DELAY=${QANDOR_DESK_DELAY:-30}

if [ -z "${QANDOR_BENCH_NOBUILD:-}" ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=pch_defines,time_macros
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=OFF -DQANDOR_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target qandor-gen qandor-bench
fi

export QANDOR_PG_PORT=${QANDOR_PG_PORT:-54341}
if [ -n "${QANDOR_DESK_LOG:-}" ]; then
  export QANDOR_PG_EXTRA_OPTS="-c log_statement=all -c log_line_prefix=%p: -c logging_collector=off"
fi
source tools/pg-test-cluster.sh >/dev/null
pg_as "$QANDOR_PG_BIN/createdb" -h "$QANDOR_PG_DIR" -p "$QANDOR_PG_PORT" -U "$QANDOR_PG_OSUSER" bench_desk
"$BUILD/bin/qandor-gen" --server --dbname bench_desk --scale "$SCALE" --seed 7 --today $TODAY >&2
"$BUILD/bin/qandor-bench" --server --dbname bench_desk --label "PostgreSQL ($SCALE)" --today $TODAY \
  --desk-distance "$DELAY" 2>"$QANDOR_PG_DIR/desk.err"
cat "$QANDOR_PG_DIR/desk.err" >&2
if [ -n "${QANDOR_DESK_LOG:-}" ]; then
  # Each statement the server received is one line "pid:LOG:  statement: ..."
  # (or "execute"); the driver's own set-up at connecting comes first.
  grep -o 'pid=[0-9]*：计数的往返共 [0-9]*' "$QANDOR_PG_DIR/desk.err" | while read -r line; do
    pid=$(echo "$line" | sed 's/pid=\([0-9]*\).*/\1/')
    counted=$(echo "$line" | sed 's/.*共 \([0-9]*\)/\1/')
    logged=$(grep -c "^$pid:LOG:  \(statement\|execute\)" "$QANDOR_PG_DIR/server.log" || true)
    first=$(grep -m 12 "^$pid:LOG:  \(statement\|execute\)" "$QANDOR_PG_DIR/server.log" | cut -c1-100 | tr '\n' ' ')
    echo "pid $pid: counted $counted, server logged $logged; its first lines: $first" >&2
  done
fi
