#!/usr/bin/env bash
# The tests' private PostgreSQL 15: pg_server.sh start|stop DIR.
# start: initdb in a fresh temporary folder, a server listening only on a unix socket in that
# folder, the fixtures loaded, then password (scram) authentication switched on. DIR/server.env
# tells the tests where it is. stop: stops it and removes the folder; harmless when nothing runs.
# As root the server runs as the server package's account postgres, or as
# $MORLIN_PG_RUNAS_USER, made here when missing; any number of starts at once make it once.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
command=$1
dir=$2
info=$dir/server.env
bin=${MORLIN_PG_BIN:-/usr/lib/postgresql/15/bin}
here=$(cd "$(dirname "$0")" && pwd)

as_server() {
  if [ -n "${runas:-}" ]; then runuser -u "$runas" -- "$@"; else "$@"; fi
}

# useradd refuses to run while another one holds the user database ("cannot lock
# /etc/passwd"), and a start that raced past a failed one ran initdb as a user not yet there.
# The starts of this script take turns on a lock of /etc, the folder of the user database:
# only root may change it, and unlike /etc/passwd, which useradd replaces, it stays the same
# file. A useradd of any other program is waited out.
ensure_user() {
  local user=$1
  exec 9</etc
  flock 9
  for _ in $(seq 100); do
    id "$user" >/dev/null 2>&1 && break
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      "$user" >/dev/null 2>&1 || sleep 0.1
  done
  exec 9<&-
}

stop_server() {
  [ -f "$info" ] || return 0
  # shellcheck disable=SC1090
  . "$info"
  runas=${MORLIN_PG_RUNAS:-}
  if [ -d "$MORLIN_PG_DATA" ]; then
    as_server "$bin/pg_ctl" -D "$MORLIN_PG_DATA" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  case $MORLIN_PG_HOST in /tmp/morlin-pg.*) rm -rf "$MORLIN_PG_HOST" ;; esac
  rm -f "$info"
}

start_server() {
  stop_server  # what a crashed run left behind
  mkdir -p "$dir"
  [ -x "$bin/initdb" ] || { echo "pg_server.sh: no PostgreSQL server in $bin" >&2; exit 1; }
  tmp=$(mktemp -d /tmp/morlin-pg.XXXXXX)
  runas=
  if [ "$(id -u)" -eq 0 ]; then
    # The server package's own account is there on every machine that has the server, so
    # that parallel starts on a new machine make no user; another name is made once.
    runas=${MORLIN_PG_RUNAS_USER:-postgres}
    id "$runas" >/dev/null 2>&1 || ensure_user "$runas"
    id "$runas" >/dev/null 2>&1 || runas=nobody
    chown "$runas" "$tmp"
  fi
  # The port only names the socket file; the folder is private, so any number is free.
  port=$((20000 + RANDOM % 40000))
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  umask 077
  cat >"$info" <<INFO
MORLIN_PG_HOST=$tmp
MORLIN_PG_PORT=$port
MORLIN_PG_DATA=$tmp/data
MORLIN_PG_RUNAS=$runas
MORLIN_PG_ADMIN=morlin_admin
MORLIN_PG_ADMIN_PASSWORD=$password
MORLIN_PG_DATABASE=morlin
INFO
  if ! as_server "$bin/initdb" -D "$tmp/data" -U morlin_admin --auth=trust -E UTF8 --locale=C \
      --no-sync >"$tmp/initdb.log" 2>&1; then
    cat "$tmp/initdb.log" >&2; exit 1
  fi
  cat >>"$tmp/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$tmp'
port = $port
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 60
CONF
  if ! as_server "$bin/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 60 start >/dev/null; then
    cat "$tmp/server.log" >&2; exit 1
  fi
  export PGHOST=$tmp PGPORT=$port PGUSER=morlin_admin PGDATABASE=postgres
  psql -X -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE morlin" \
    -c "ALTER ROLE morlin_admin PASSWORD '$password'" >/dev/null
  psql -X -q -v ON_ERROR_STOP=1 -d morlin -f "$here/fixtures.sql" >/dev/null
  # From now on every role logs on with its password, so a wrong one is refused for real.
  echo 'local all all scram-sha-256' >"$tmp/data/pg_hba.conf"
  [ -z "$runas" ] || chown "$runas" "$tmp/data/pg_hba.conf"
  as_server "$bin/pg_ctl" -D "$tmp/data" reload >/dev/null
  # reload is asynchronous: wait until a password-less logon is refused
  for _ in $(seq 50); do
    psql -X -w -c 'SELECT 1' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "pg_server.sh: authentication did not switch to passwords" >&2
  exit 1
}

case $command in
  start) start_server ;;
  stop) stop_server ;;
  *) usage ;;
esac
