#!/usr/bin/env bash
# morlin-export from a plain SQLite file beside the sqlite3 shell that made it: a
# 1,000,000-row table of the usual six columns, as SQL against the shell's .mode insert and as
# CSV against its .mode csv; then the peak memory of morlin-export for 10,000 and for
# 1,000,000 rows. Goals: at most half the shell's time, the same peak memory (within 5 MB)
# for both sizes when the table is read in one piece (--jobs 1); read in ranges (the default
# --jobs), at most 10 MB and 4 MB for each of the 8 jobs.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [ROWS]}
build=$(cd "$build" && pwd)
rows=${2:-1000000}
small=10000
morlin_export=$build/tools/morlin_export/morlin-export
[ -x "$morlin_export" ] || { echo "no $morlin_export: build it first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=899456707  # one export timestamp, so that the files of both --jobs compare
make_table() {
  cat <<SQL
CREATE TABLE $1 (id INTEGER, name VARCHAR(40), amount NUMERIC(12,2), born DATE,
                 code CHAR(10), note TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
INSERT INTO $1
  SELECT i, 'name ' || i, i * 1.25, date('2000-01-01', '+' || (i % 3650) || ' days'),
         'C' || (i % 1000), 'a note for row ' || i || ', with ''quotes'' and 50%'
  FROM n;
SQL
}
{ make_table t "$rows"; make_table small "$small"; } | sqlite3 "$work/bench.db"
echo "table t: $rows rows (INTEGER, VARCHAR(40), NUMERIC(12,2), DATE, CHAR(10), TEXT)"

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
now() { date +%s.%N; }
peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"; }

# Runs a command three times under /usr/bin/time -v; prints the best "seconds peak_kib", so
# that other work on the machine counts as little as it can. The first run warms the cache.
timed() {
  local start end best= best_peak=
  for _ in 1 2 3; do
    start=$(now)
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/stdout" </dev/null
    end=$(now)
    local took
    took=$(seconds "$start" "$end")
    if [ -z "$best" ] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$took
      best_peak=$(peak)
    fi
  done
  echo "$best $best_peak"
}
export_run() {  # FORMAT TABLE JOBS
  local format=$1 table=$2 jobs=$3
  timed "$morlin_export" --user bench --host "$work/bench.db" --schema MAIN --table "$table" \
    --format "$format" --output-dir "$work/out-$format-$table-$jobs" --quiet --jobs "$jobs"
}
shell_run() {
  timed sqlite3 -batch "$work/bench.db" ".mode $1 t" ".output $work/shell.$1" "SELECT * FROM t"
}

read -r sql_seconds sql_peak < <(export_run sql t 8)
read -r sql1_seconds sql1_peak < <(export_run sql t 1)
read -r insert_seconds insert_peak < <(shell_run insert)
read -r csv_seconds csv_peak < <(export_run csv t 8)
read -r csv1_seconds csv1_peak < <(export_run csv t 1)
read -r shell_csv_seconds shell_csv_peak < <(shell_run csv)
read -r _ small_sql_peak < <(export_run sql small 1)
read -r _ small_csv_peak < <(export_run csv small 1)
cmp -s "$work/out-sql-t-8/T.SQL" "$work/out-sql-t-1/T.SQL" &&
  cmp -s "$work/out-csv-t-8/T.CSV" "$work/out-csv-t-1/T.CSV" ||
  echo "warning: the files of --jobs 8 and --jobs 1 differ" >&2

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'sql: morlin-export --jobs 8 %ss, --jobs 1 %ss  sqlite3 .mode insert %ss  morlin/shell %s, %s (goal <= 0.5)  (%s bytes vs %s)\n' \
  "$sql_seconds" "$sql1_seconds" "$insert_seconds" "$(ratio "$sql_seconds" "$insert_seconds")" \
  "$(ratio "$sql1_seconds" "$insert_seconds")" \
  "$(cat "$work"/out-sql-t-1/* | wc -c)" "$(stat -c %s "$work/shell.insert")"
printf 'csv: morlin-export --jobs 8 %ss, --jobs 1 %ss  sqlite3 .mode csv %ss  morlin/shell %s, %s (goal <= 0.5)  (%s bytes vs %s)\n' \
  "$csv_seconds" "$csv1_seconds" "$shell_csv_seconds" "$(ratio "$csv_seconds" "$shell_csv_seconds")" \
  "$(ratio "$csv1_seconds" "$shell_csv_seconds")" \
  "$(cat "$work"/out-csv-t-1/* | wc -c)" "$(stat -c %s "$work/shell.csv")"
printf 'peak memory of morlin-export --jobs 1, KiB: sql %s rows %s, %s rows %s; csv %s rows %s, %s rows %s\n' \
  "$small" "$small_sql_peak" "$rows" "$sql1_peak" "$small" "$small_csv_peak" "$rows" "$csv1_peak"
printf 'peak memory of morlin-export --jobs 8, KiB: sql %s, csv %s (%s rows; goal <= 43008)\n' \
  "$sql_peak" "$csv_peak" "$rows"
printf 'peak memory of sqlite3 .mode insert %s KiB, .mode csv %s KiB (%s rows)\n' \
  "$insert_peak" "$shell_csv_peak" "$rows"
