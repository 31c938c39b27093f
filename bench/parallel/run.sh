#!/usr/bin/env bash
# morlin-export --jobs 1, 2, 4 and 8, in both databases: one table of 1,000,000 rows (read in
# ranges) and a run of 16 tables of 100,000 rows (read at once), beside the sqlite3 shell
# (.mode insert and .mode csv) for the local database, and psql's \copy ... WITH CSV,
# pg_dump --data-only --inserts and pg_dump -Fd -j 8 for PostgreSQL. Prints the best of three
# runs of each, the speed-up of each number of jobs over one, and morlin-export's peak memory;
# asserts nothing.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [ROWS]}
build=$(cd "$build" && pwd)
rows=${2:-1000000}
tables=16
each=$((rows / 10))
here=$(cd "$(dirname "$0")" && pwd)
server_script=$here/../../tests/pg/pg_server.sh
morlin_export=$build/tools/morlin_export/morlin-export
morlin_db=$build/tools/morlin_db/morlin-db
for program in "$morlin_export" "$morlin_db"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { "$server_script" stop "$work/server" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
now() { date +%s.%N; }
peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Runs a command three times under /usr/bin/time -v, each into a fresh $work/out; prints the
# best "seconds peak_kib".
timed() {
  local start end took best= best_peak=
  for _ in 1 2 3; do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    start=$(now)
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr" <"$work/stdin" ||
      { cat "$work/stderr" >&2; return 1; }
    end=$(now)
    took=$(seconds "$start" "$end")
    if [ -z "$best" ] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$took
      best_peak=$(peak)
    fi
  done
  echo "$best $best_peak"
}

# scaling LABEL HOST USER SCHEMA FORMAT TABLE-ARGUMENTS...: morlin-export with 1, 2, 4, 8 jobs
scaling() {
  local label=$1 host=$2 user=$3 schema=$4 format=$5
  shift 5
  local one= line="$label:"
  for jobs in 1 2 4 8; do
    read -r took kib < <(timed "$morlin_export" --user "$user" --host "$host" --password-stdin \
      --schema "$schema" "$@" --format "$format" --jobs "$jobs" --output-dir "$work/out" --quiet)
    [ -n "$one" ] || one=$took
    line+=$(printf '  %d jobs %ss (x%s, %s KiB)' "$jobs" "$took" "$(ratio "$one" "$took")" "$kib")
    last=$took
  done
  echo "$line"
}

six_columns() {  # the usual six columns, in Oracle's SQL for morlin-db run
  echo "CREATE TABLE $1 (ID NUMBER, NAME VARCHAR2(40), AMOUNT NUMBER, BORN DATE, CODE CHAR(10),"
  echo "  NOTE VARCHAR2(100));"
  echo "INSERT INTO $1 WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < $2)"
  echo "  SELECT i, 'name ' || i, i * 1.25, TO_DATE('2000-01-01', 'YYYY-MM-DD') + MOD(i, 3650),"
  echo "  'C' || MOD(i, 1000), 'a note for row ' || i || ', with ''quotes'' and 50%' FROM c;"
}

echo "== local database: $rows rows, and $tables tables of $each rows"
export MORLIN_TEST_WEAK_PASSWORD_HASH=1
"$morlin_db" create "$work/local" >/dev/null
echo bench-pw >"$work/stdin"
"$morlin_db" add-user "$work/local" BENCH --password-stdin <"$work/stdin" >/dev/null
"$morlin_db" add-user "$work/local" MANY --password-stdin <"$work/stdin" >/dev/null
"$morlin_db" grant "$work/local" BENCH MANY >/dev/null
{ six_columns T "$rows"; echo "COMMIT;"; } >"$work/big.sql"
for i in $(seq -w 1 "$tables"); do six_columns "T$i" "$each"; done >"$work/many.sql"
echo "COMMIT;" >>"$work/many.sql"
"$morlin_db" run "$work/local" BENCH "$work/big.sql" --password-stdin <"$work/stdin" >/dev/null
"$morlin_db" run "$work/local" MANY "$work/many.sql" --password-stdin <"$work/stdin" >/dev/null
for format in sql csv; do
  scaling "local $format, 1 table" "$work/local" BENCH BENCH "$format" --table T
  big=$last
  scaling "local $format, $tables tables" "$work/local" BENCH MANY "$format" --all-tables
  mode=$([ "$format" = sql ] && echo insert || echo csv)
  read -r shell _ < <(timed sqlite3 -cmd ".mode $mode" -cmd ".output $work/out/shell" \
    "$work/local/BENCH.sqlite" "SELECT * FROM T")
  echo "local $format: sqlite3 .mode $mode ${shell}s; morlin-export --jobs 8 / shell $(ratio "$big" "$shell") (goal <= 0.15)"
done

echo "== PostgreSQL: $rows rows, and $tables tables of $each rows"
"$server_script" start "$work/server" >/dev/null
# shellcheck disable=SC1091
. "$work/server/server.env"
export PGHOST=$MORLIN_PG_HOST PGPORT=$MORLIN_PG_PORT PGDATABASE=$MORLIN_PG_DATABASE
admin() { PGPASSWORD=$MORLIN_PG_ADMIN_PASSWORD psql -X -q -v ON_ERROR_STOP=1 -U "$MORLIN_PG_ADMIN" "$@"; }
pg_table() {
  echo "CREATE TABLE $1 (id integer, name varchar(40), amount numeric(12,2), born date,"
  echo "  code char(10), note text);"
  echo "INSERT INTO $1 SELECT i, 'name ' || i, i * 1.25, date '2000-01-01' + i % 3650,"
  echo "  'C' || i % 1000, 'a note for row ' || i || ', with ''quotes'' and 50%'"
  echo "  FROM generate_series(1, $2) i;"
  echo "GRANT SELECT ON $1 TO morlin_reader;"
}
{
  echo "CREATE SCHEMA bench; CREATE SCHEMA many;"
  echo "GRANT USAGE ON SCHEMA bench, many TO morlin_reader;"
  pg_table bench.t "$rows"
  for i in $(seq -w 1 "$tables"); do pg_table "many.t$i" "$each"; done
  echo "VACUUM ANALYZE;"
} | admin >/dev/null
printf '[bench]\ndriver=postgres\nconninfo=host=%s port=%s dbname=%s\n' \
  "$PGHOST" "$PGPORT" "$PGDATABASE" >"$work/hosts"
export MORLIN_HOSTS=$work/hosts
echo reader-secret >"$work/stdin"
export PGPASSWORD=reader-secret
scaling "pg csv, 1 table" bench morlin_reader bench csv --table t
big_csv=$last
scaling "pg csv, $tables tables" bench morlin_reader many csv --all-tables
scaling "pg sql, 1 table" bench morlin_reader bench sql --table t
big_sql=$last
scaling "pg sql, $tables tables" bench morlin_reader many sql --all-tables
many_sql=$last
read -r copy _ < <(timed psql -X -U morlin_reader -c "\\copy bench.t TO '$work/out/copy.csv' WITH CSV")
read -r inserts _ < <(timed pg_dump -U morlin_reader --data-only --inserts -t bench.t -f "$work/out/dump.sql")
read -r directory _ < <(timed pg_dump -U morlin_reader --data-only -n many -Fd -j 8 -f "$work/out/dir")
echo "pg csv: psql \\copy ${copy}s; morlin-export --jobs 8 / copy $(ratio "$big_csv" "$copy") (goal <= 0.35)"
echo "pg sql: pg_dump --inserts ${inserts}s; morlin-export --jobs 8 / pg_dump $(ratio "$big_sql" "$inserts") (goal <= 0.15)"
echo "pg sql, $tables tables: pg_dump -Fd -j 8 ${directory}s; morlin-export --jobs 8 ${many_sql}s"
