#!/usr/bin/env bash
# Several pg_server.sh starts at once, as root, under a system user that does not exist yet:
# each server must start and run as that user. pg_server_race_test.sh SCRIPT DIR; exits 77
# (skipped) when not root, since only root makes users.
set -uo pipefail

script=$1
dir=$2
servers=${MORLIN_PG_RACE_SERVERS:-6}
[ "$(id -u)" -eq 0 ] || { echo "not root: no user to make"; exit 77; }

user=morlin-race-$$
if id "$user" >/dev/null 2>&1; then echo "user $user exists already" >&2; exit 1; fi

# shellcheck disable=SC2317  # run by the trap
cleanup() {
  for i in $(seq "$servers"); do "$script" stop "$dir/$i" >/dev/null 2>&1; done
  # In turn with pg_server.sh's useradd; userdel too gives up while another program holds
  # the user database.
  for _ in $(seq 100); do
    id "$user" >/dev/null 2>&1 || break
    flock /etc userdel "$user" >/dev/null 2>&1 || sleep 0.1
  done
  if getent group "$user" >/dev/null; then flock /etc groupdel "$user" >/dev/null 2>&1; fi
  rm -rf "$dir"
}
trap cleanup EXIT

rm -rf "$dir"
mkdir -p "$dir"
pids=()
for i in $(seq "$servers"); do
  MORLIN_PG_RUNAS_USER=$user "$script" start "$dir/$i" >"$dir/$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in $(seq "$servers"); do
  if ! wait "${pids[$((i - 1))]}"; then
    echo "server $i did not start:" >&2
    cat "$dir/$i.log" >&2
    failed=1
    continue
  fi
  if ! grep -qx "MORLIN_PG_RUNAS=$user" "$dir/$i/server.env"; then
    echo "server $i does not run as $user:" >&2
    cat "$dir/$i/server.env" >&2
    failed=1
  fi
done
id "$user" >/dev/null 2>&1 || { echo "no user $user was made" >&2; failed=1; }
exit "$failed"
