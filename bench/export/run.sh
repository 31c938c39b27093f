#!/usr/bin/env bash
# morlin-export beside the stock shell: a 1,000,000-row local table with the six types, as
# SQL and as CSV, against `sqlite3 '.mode insert T'` and `sqlite3 -csv` on the same file; then
# the peak memory of morlin-export for 10,000 and for 1,000,000 rows.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [ROWS]}
rows=${2:-1000000}
small=10000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/db
password=bench-password
morlin_db=$build/tools/morlin_db/morlin-db
morlin_export=$build/tools/morlin_export/morlin-export

"$morlin_db" create "$db"
# BENCH's password hash uses libsodium's minimum limits, so that the 64 MiB of an interactive
# Argon2id check at logon does not hide the export's own memory; REAL has the default hash
# and shows what a logon adds.
echo "$password" | MORLIN_TEST_WEAK_PASSWORD_HASH=1 "$morlin_db" add-user "$db" BENCH --password-stdin
echo "$password" | "$morlin_db" add-user "$db" REAL --password-stdin
"$morlin_db" grant "$db" REAL BENCH
make_table() {
  cat <<SQL
CREATE TABLE $1 (ID NUMBER, NAME VARCHAR2(40), BORN DATE, CODE CHAR(10), NOTE LONG, HOME ROWID);
INSERT INTO $1
  WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < $2)
  SELECT i * 1.25, 'name ' || i, DATETIME('2000-01-01 08:30:00', '+' || (i % 3650) || ' days'),
         'C' || (i % 1000), 'a note for row ' || i || ', with ''quotes'' and 50%', '0000000F.0000.0002'
  FROM c;
SQL
}
{ make_table T "$rows"; make_table SMALL "$small"; echo "COMMIT;"; } > "$work/make.sql"
echo "$password" | "$morlin_db" run "$db" BENCH "$work/make.sql" --password-stdin
echo "table T: $rows rows, six columns (NUMBER, VARCHAR2, DATE, CHAR, LONG, ROWID)"

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
now() { date +%s.%N; }

# Runs morlin-export under /usr/bin/time -v; prints "seconds peak_kib".
export_run() {
  local format=$1 table=$2 user=${3:-BENCH}
  local dir=$work/out-$format-$table
  local start end
  rm -rf "$dir"
  start=$(now)
  echo "$password" | /usr/bin/time -v -o "$work/time.txt" \
    "$morlin_export" --user "$user" --schema BENCH --host "$db" --password-stdin --table "$table" \
    --format "$format" --output-dir "$dir" --quiet
  end=$(now)
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  echo "$(seconds "$start" "$end") $peak"
}

# shell_run OUTPUT ARGS...: sqlite3 ARGS... into OUTPUT; prints the seconds.
shell_run() {
  local output=$1 start end
  shift
  start=$(now)
  sqlite3 "$@" > "$output"
  end=$(now)
  seconds "$start" "$end"
}

least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
larger() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 > b + 0) ? a : b }'; }

# Each side runs five times, taking turns, and its best time counts: the machines are shared,
# and a single run can take a third longer than the next for reasons of its neighbours.
runs=5
sql_seconds='' sql_peak='' shell_sql_seconds='' csv_seconds='' csv_peak='' shell_csv_seconds=''
sql_all='' shell_sql_all='' csv_all='' shell_csv_all=''
for _ in $(seq "$runs"); do
  read -r seconds_taken peak < <(export_run sql T)
  sql_all+=" $seconds_taken"
  sql_seconds=$(least "$seconds_taken" "$sql_seconds")
  sql_peak=$(larger "$peak" "$sql_peak")
  seconds_taken=$(shell_run "$work/shell.sql" "$db/BENCH.sqlite" '.mode insert T' 'SELECT * FROM T')
  shell_sql_all+=" $seconds_taken"
  shell_sql_seconds=$(least "$seconds_taken" "$shell_sql_seconds")

  read -r seconds_taken peak < <(export_run csv T)
  csv_all+=" $seconds_taken"
  csv_seconds=$(least "$seconds_taken" "$csv_seconds")
  csv_peak=$(larger "$peak" "$csv_peak")
  seconds_taken=$(shell_run "$work/shell.csv" -csv "$db/BENCH.sqlite" 'SELECT * FROM T')
  shell_csv_all+=" $seconds_taken"
  shell_csv_seconds=$(least "$seconds_taken" "$shell_csv_seconds")
done

read -r _ small_sql_peak < <(export_run sql SMALL)
read -r _ small_csv_peak < <(export_run csv SMALL)
read -r _ real_peak < <(export_run csv SMALL REAL)
/usr/bin/time -v -o "$work/time.txt" "$morlin_export" --help >/dev/null
help_peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'best of %s runs each (all runs: sql%s, shell%s; csv%s, shell%s)\n' "$runs" \
  "$sql_all" "$shell_sql_all" "$csv_all" "$shell_csv_all"
printf 'sql: morlin-export %ss  sqlite3 .mode insert %ss  shell/morlin %s  (%s bytes vs %s)\n' \
  "$sql_seconds" "$shell_sql_seconds" "$(ratio "$shell_sql_seconds" "$sql_seconds")" \
  "$(stat -c %s "$work/out-sql-T/T.SQL")" "$(stat -c %s "$work/shell.sql")"
printf 'csv: morlin-export %ss  sqlite3 -csv %ss  shell/morlin %s  (%s bytes vs %s)\n' \
  "$csv_seconds" "$shell_csv_seconds" "$(ratio "$shell_csv_seconds" "$csv_seconds")" \
  "$(stat -c %s "$work/out-csv-T/T.CSV")" "$(stat -c %s "$work/shell.csv")"
printf 'peak memory of morlin-export, KiB: sql %s rows %s, %s rows %s; csv %s rows %s, %s rows %s\n' \
  "$small" "$small_sql_peak" "$rows" "$sql_peak" "$small" "$small_csv_peak" "$rows" "$csv_peak"
printf 'for comparison, KiB: --help alone (program and its libraries) %s; csv %s rows after a logon with the default Argon2id hash %s\n' \
  "$help_peak" "$small" "$real_peak"
