#!/usr/bin/env bash
# The tests' private MariaDB: mariadb_server.sh start|stop DIR.
# start: a fresh data folder in a new temporary folder, a server on a unix socket there with
# networking off, the fixtures loaded. DIR/server.env tells the tests where it is. stop: stops
# it and removes the folder; harmless when nothing runs. As root the server runs as the
# server package's account mysql, else the unprivileged user morlin-test, made here under a
# lock when missing.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
command=$1
dir=$2
info=$dir/server.env
here=$(cd "$(dirname "$0")" && pwd)

stop_server() {
  [ -f "$info" ] || return 0
  # shellcheck disable=SC1090
  . "$info"
  if [ -f "$MORLIN_MARIADB_PIDFILE" ]; then
    pid=$(cat "$MORLIN_MARIADB_PIDFILE" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  case $MORLIN_MARIADB_HOME in /tmp/morlin-mariadb.*) rm -rf "$MORLIN_MARIADB_HOME" ;; esac
  rm -f "$info"
}

test_user() {
  # The server package's own account, where it is there, makes no user at all.
  if id mysql >/dev/null 2>&1; then
    echo mysql
    return
  fi
  # Two runs may start at once: the user is made by one of them, under a lock.
  exec 9>/tmp/morlin-test-user.lock
  flock 9
  if ! id morlin-test >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      morlin-test >/dev/null 2>&1 || true
  fi
  flock -u 9
  exec 9>&-
  id morlin-test >/dev/null 2>&1 && echo morlin-test || echo nobody
}

start_server() {
  stop_server  # what a crashed run left behind
  mkdir -p "$dir"
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] ||
    { echo "mariadb_server.sh: no MariaDB server installed" >&2; exit 1; }
  tmp=$(mktemp -d /tmp/morlin-mariadb.XXXXXX)
  runas=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    runas=$(test_user)
    chown "$runas" "$tmp"
  fi
  umask 077
  cat >"$info" <<INFO
MORLIN_MARIADB_HOME=$tmp
MORLIN_MARIADB_SOCKET=$tmp/mariadb.sock
MORLIN_MARIADB_PIDFILE=$tmp/mariadb.pid
MORLIN_MARIADB_DATABASE=morlin
INFO
  if ! mariadb-install-db --no-defaults --datadir="$tmp/data" --user="$runas" \
      --auth-root-authentication-method=normal --skip-test-db >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2; exit 1
  fi
  /usr/sbin/mariadbd --no-defaults --datadir="$tmp/data" --socket="$tmp/mariadb.sock" \
    --pid-file="$tmp/mariadb.pid" --log-error="$tmp/server.log" --skip-networking \
    --user="$runas" --innodb-flush-log-at-trx-commit=0 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_bin </dev/null >/dev/null 2>&1 &
  for _ in $(seq 300); do
    if mariadb-admin --no-defaults --socket="$tmp/mariadb.sock" -uroot ping >/dev/null 2>&1; then
      mariadb --no-defaults --socket="$tmp/mariadb.sock" -uroot <"$here/mariadb_fixtures.sql"
      return 0
    fi
    sleep 0.1
  done
  cat "$tmp/server.log" >&2
  echo "mariadb_server.sh: the server did not start" >&2
  exit 1
}

case $command in
  start) start_server ;;
  stop) stop_server ;;
  *) usage ;;
esac
