#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, in a folder of its own on a free port of 127.0.0.1.
#   pg-test-cluster.sh start DIR   creates and starts the cluster in DIR (an empty folder), creates a
#                                  role and database with a random password, and writes the ODBC connect
#                                  string to DIR/connect (readable by its owner only)
#   pg-test-cluster.sh stop DIR    stops the cluster and removes DIR
# As root the server runs as the postgres user; otherwise as the calling user.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[[ -n "$cmd" && -n "$dir" ]] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

bindir=""
for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [[ -x "$d/initdb" && -x "$d/pg_ctl" && -x "$d/psql" ]]; then bindir=$d; break; fi
done
[[ -n "$bindir" ]] || { echo "PostgreSQL server binaries not found (package postgresql)" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    (cd "$dir" && runuser -u postgres -- "$@")
  else
    (cd "$dir" && "$@")
  fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

stop_cluster() {
  [[ -d "$dir" ]] || return 0
  if [[ -f "$dir/data/postmaster.pid" ]]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 ||
      as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

start_cluster() {
  mkdir -p "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    id postgres >/dev/null 2>&1 || { echo "user postgres missing (package postgresql)" >&2; exit 1; }
    chown postgres: "$dir"
  fi
  chmod 700 "$dir"
  as_owner mkdir -p "$dir/sock"

  as_owner "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 --no-sync \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }

  # Throw-away data: durability off for speed; room for the parallel test binaries.
  local opts="-c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir/sock -c fsync=off"
  opts+=" -c synchronous_commit=off -c full_page_writes=off -c max_connections=300"

  local port="" p
  for p in $(seq 55432 55531); do
    port_in_use "$p" && continue
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-p $p $opts" start >/dev/null 2>&1; then
      port=$p
      break
    fi
  done
  if [[ -z "$port" ]]; then
    echo "PostgreSQL did not start:" >&2
    tail -n 30 "$dir/server.log" >&2 || true
    exit 1
  fi

  local user=hemora_test db=hemora_test pwd
  pwd=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  as_owner "$bindir/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U postgres -d postgres \
    >/dev/null <<SQL
CREATE ROLE $user LOGIN PASSWORD '$pwd';
CREATE DATABASE $db OWNER $user ENCODING 'UTF8' TEMPLATE template0;
-- The stand-in of the hospital's PCS database: its connect string names the database pathpt.
CREATE DATABASE pathpt OWNER $user ENCODING 'UTF8' TEMPLATE template0;
SQL

  # The psqlODBC driver: by its registered name, else by the library's path.
  local driver=""
  if command -v odbcinst >/dev/null && odbcinst -q -d -n "PostgreSQL Unicode" >/dev/null 2>&1; then
    driver="{PostgreSQL Unicode}"
  else
    driver=$(ls /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so 2>/dev/null | head -n 1 || true)
    [[ -n "$driver" ]] || { echo "psqlODBC driver not found (package odbc-postgresql)" >&2; exit 1; }
  fi

  (umask 077; printf 'DRIVER=%s;SERVER=127.0.0.1;PORT=%s;DATABASE=%s;UID=%s;PWD=%s' \
    "$driver" "$port" "$db" "$user" "$pwd" >"$dir/connect.tmp")
  mv "$dir/connect.tmp" "$dir/connect"
  echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') test cluster on 127.0.0.1:$port, database $db"
}

case "$cmd" in
  start) start_cluster ;;
  stop) stop_cluster ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
