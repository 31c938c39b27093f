#!/usr/bin/env bash
# morlin-export through ODBC: a 1,000,000-row table of the six usual columns on a private
# MariaDB, as SQL against mysqldump --skip-extended-insert --compact and as CSV against
# mariadb --batch, both read through MariaDB's Connector/ODBC; the same table on a private
# PostgreSQL through psqlODBC (a data source of its defaults, which morlin-export tells to use
# a cursor) against the native driver; then the peak memory of morlin-export for 10,000 and
# for 1,000,000 rows, on MariaDB also for copies of the tables with id as their primary key,
# which are read in chunks of the key. Goals: SQL at most 0.8 of mysqldump's time, CSV at most
# the mariadb client's, ODBC to PostgreSQL within 1.3 times the native driver, the same peak
# memory (within 5 MB) for both sizes.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [ROWS]}
build=$(cd "$build" && pwd)
rows=${2:-1000000}
small=10000
here=$(cd "$(dirname "$0")" && pwd)
pg_script=$here/../../tests/pg/pg_server.sh
mariadb_script=$here/../../tests/odbc/mariadb_server.sh
morlin_export=$build/tools/morlin_export/morlin-export
drivers=/usr/lib/$(gcc -dumpmachine 2>/dev/null || echo x86_64-linux-gnu)/odbc
[ -x "$morlin_export" ] || { echo "no $morlin_export: build it first" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  "$pg_script" stop "$work/pg" || true
  "$mariadb_script" stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT
"$pg_script" start "$work/pg"
"$mariadb_script" start "$work/mariadb"
# shellcheck disable=SC1091
. "$work/pg/server.env"
# shellcheck disable=SC1091
. "$work/mariadb/server.env"
export PGHOST=$MORLIN_PG_HOST PGPORT=$MORLIN_PG_PORT PGDATABASE=$MORLIN_PG_DATABASE
password=reader-secret  # the readers of both servers' fixtures
socket=$MORLIN_MARIADB_SOCKET

pg_admin() {
  PGPASSWORD=$MORLIN_PG_ADMIN_PASSWORD psql -X -q -v ON_ERROR_STOP=1 -U "$MORLIN_PG_ADMIN" "$@"
}
pg_table() {
  cat <<SQL
CREATE TABLE shop.$1 (id integer, name varchar(40), amount numeric(12,2), born date,
                      code char(10), note text);
INSERT INTO shop.$1
  SELECT i, 'name ' || i, i * 1.25, date '2000-01-01' + i % 3650, 'C' || i % 1000,
         'a note for row ' || i || ', with ''quotes'' and 50%'
  FROM generate_series(1, $2) i;
GRANT SELECT ON shop.$1 TO morlin_reader;
SQL
}
{ pg_table t "$rows"; pg_table small "$small"; echo "VACUUM ANALYZE;"; } | pg_admin >/dev/null
pg_admin -c "SELECT count(*) FROM shop.t" -c "SELECT count(*) FROM shop.small" >/dev/null

mariadb_admin() { mariadb --no-defaults --socket="$socket" -uroot "$@"; }
# seq_1_to_N is MariaDB's Sequence engine
mariadb_table() {
  cat <<SQL
CREATE TABLE morlin.$1 (id int${3:-}, name varchar(40), amount decimal(12,2), born date,
                        code char(10), note text);
INSERT INTO morlin.$1
  SELECT seq, CONCAT('name ', seq), seq * 1.25, DATE '2000-01-01' + INTERVAL seq % 3650 DAY,
         CONCAT('C', seq % 1000), CONCAT('a note for row ', seq, ', with ''quotes'' and 50%')
  FROM seq_1_to_$2;
SQL
}
{
  mariadb_table t "$rows"
  mariadb_table small "$small"
  mariadb_table tk "$rows" " PRIMARY KEY"
  mariadb_table smallk "$small" " PRIMARY KEY"
} | mariadb_admin morlin
mariadb_admin -e "SELECT count(*) FROM morlin.t; SELECT count(*) FROM morlin.small" >/dev/null
echo "tables: $rows rows (integer, varchar(40), decimal(12,2), date, char(10), text)" \
  "on MariaDB and PostgreSQL"

# ODBC configured here, never in /etc
mkdir "$work/odbc"
cat >"$work/odbc/odbcinst.ini" <<INI
[PostgreSQL]
Driver=$drivers/psqlodbca.so
[MariaDB]
Driver=$drivers/libmaodbc.so
INI
cat >"$work/odbc/odbc.ini" <<INI
[pgbench]
Driver=PostgreSQL
Servername=$PGHOST
Port=$PGPORT
Database=$PGDATABASE
[mybench]
Driver=MariaDB
Socket=$socket
Database=morlin
CHARSET=utf8mb4
INI
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini
printf '[pgnative]\ndriver=postgres\nconninfo=host=%s port=%s dbname=%s\n' \
  "$PGHOST" "$PGPORT" "$PGDATABASE" >"$work/hosts"
export MORLIN_HOSTS=$work/hosts

seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
now() { date +%s.%N; }
peak() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"; }

# Runs a command three times under /usr/bin/time -v; prints the best "seconds peak_kib", so
# that other work on the machine counts as little as it can.
timed() {
  local start end best='' best_peak=''
  for _ in 1 2 3; do
    start=$(now)
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null <"$work/stdin"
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
echo "$password" >"$work/stdin"
# export_run HOST SCHEMA TABLE FORMAT: into out-HOST-TABLE-FORMAT, the names' quotes left out.
# --jobs 1 on every run: the goals compare drivers, and the native driver would otherwise read
# the table in parallel ranges (as many sessions as cores) while an ODBC source is read in one.
export_run() {
  timed "$morlin_export" --user morlin_reader --host "$1" --password-stdin --schema "$2" \
    --table "$3" --format "$4" --output-dir "$work/out-$1-${3//\"/}-$4" --quiet --jobs 1
}

# MariaDB's names keep their case: quoted, since bare ones fold to upper case
read -r my_sql_seconds my_sql_peak < <(export_run odbc:mybench '"morlin"' '"t"' sql)
# MYSQL_PWD: the reader's password of a throwaway server, kept off the command lines
read -r dump_seconds dump_peak < <(MYSQL_PWD=$password timed mysqldump --no-defaults --socket="$socket" \
  -umorlin_reader --single-transaction --skip-extended-insert --compact \
  --result-file="$work/dump.sql" morlin t)
read -r my_csv_seconds my_csv_peak < <(export_run odbc:mybench '"morlin"' '"t"' csv)
# the client's rows go to a file, as morlin-export's do
read -r batch_seconds batch_peak < <(MYSQL_PWD=$password timed sh -c 'exec mariadb --no-defaults --socket="$1" \
  -umorlin_reader --batch morlin -e "SELECT * FROM t" >"$2"' batch "$socket" "$work/batch.tsv")
read -r _ my_small_sql_peak < <(export_run odbc:mybench '"morlin"' '"small"' sql)
read -r _ my_small_csv_peak < <(export_run odbc:mybench '"morlin"' '"small"' csv)
read -r my_keyed_sql_seconds my_keyed_sql_peak < <(export_run odbc:mybench '"morlin"' '"tk"' sql)
read -r my_keyed_csv_seconds my_keyed_csv_peak < <(export_run odbc:mybench '"morlin"' '"tk"' csv)
read -r _ my_small_keyed_sql_peak < <(export_run odbc:mybench '"morlin"' '"smallk"' sql)
read -r _ my_small_keyed_csv_peak < <(export_run odbc:mybench '"morlin"' '"smallk"' csv)

read -r pg_odbc_csv_seconds pg_odbc_csv_peak < <(export_run odbc:pgbench shop t csv)
read -r pg_native_csv_seconds pg_native_csv_peak < <(export_run pgnative shop t csv)
read -r pg_odbc_sql_seconds pg_odbc_sql_peak < <(export_run odbc:pgbench shop t sql)
read -r pg_native_sql_seconds pg_native_sql_peak < <(export_run pgnative shop t sql)
read -r _ pg_small_csv_peak < <(export_run odbc:pgbench shop small csv)
read -r _ pg_small_sql_peak < <(export_run odbc:pgbench shop small sql)

# the two drivers of PostgreSQL write the same files
cmp "$work/out-odbc:pgbench-t-csv/t.CSV" "$work/out-pgnative-t-csv/t.CSV" ||
  echo "warning: the CSV files through ODBC and the native driver differ" >&2

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size() { stat -c %s "$1"; }
printf 'mariadb sql: morlin-export %ss  mysqldump %ss  morlin/mysqldump %s (goal <= 0.8)  (%s bytes vs %s)\n' \
  "$my_sql_seconds" "$dump_seconds" "$(ratio "$my_sql_seconds" "$dump_seconds")" \
  "$(size "$work/out-odbc:mybench-t-sql/t.SQL")" "$(size "$work/dump.sql")"
printf 'mariadb csv: morlin-export %ss  mariadb --batch %ss  morlin/mariadb %s (goal <= 1)  (%s bytes vs %s)\n' \
  "$my_csv_seconds" "$batch_seconds" "$(ratio "$my_csv_seconds" "$batch_seconds")" \
  "$(size "$work/out-odbc:mybench-t-csv/t.CSV")" "$(size "$work/batch.tsv")"
printf 'mariadb, id the key: sql %ss (morlin/mysqldump %s), csv %ss (morlin/mariadb %s)\n' \
  "$my_keyed_sql_seconds" "$(ratio "$my_keyed_sql_seconds" "$dump_seconds")" \
  "$my_keyed_csv_seconds" "$(ratio "$my_keyed_csv_seconds" "$batch_seconds")"
printf 'postgresql csv: odbc %ss  native %ss  odbc/native %s (goal <= 1.3)\n' \
  "$pg_odbc_csv_seconds" "$pg_native_csv_seconds" \
  "$(ratio "$pg_odbc_csv_seconds" "$pg_native_csv_seconds")"
printf 'postgresql sql: odbc %ss  native %ss  odbc/native %s (goal <= 1.3)\n' \
  "$pg_odbc_sql_seconds" "$pg_native_sql_seconds" \
  "$(ratio "$pg_odbc_sql_seconds" "$pg_native_sql_seconds")"
printf 'peak memory of morlin-export, KiB, %s rows / %s rows (goal: within 5 MB):\n' "$small" "$rows"
printf '  mariadb sql %s / %s, csv %s / %s\n' "$my_small_sql_peak" "$my_sql_peak" \
  "$my_small_csv_peak" "$my_csv_peak"
printf '  mariadb, id the key: sql %s / %s, csv %s / %s\n' "$my_small_keyed_sql_peak" \
  "$my_keyed_sql_peak" "$my_small_keyed_csv_peak" "$my_keyed_csv_peak"
printf '  postgresql odbc sql %s / %s, csv %s / %s; native sql %s, csv %s (%s rows)\n' \
  "$pg_small_sql_peak" "$pg_odbc_sql_peak" "$pg_small_csv_peak" "$pg_odbc_csv_peak" \
  "$pg_native_sql_peak" "$pg_native_csv_peak" "$rows"
printf 'peak memory of mysqldump %s KiB, mariadb --batch %s KiB (%s rows)\n' \
  "$dump_peak" "$batch_peak" "$rows"
