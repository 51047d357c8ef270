#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, in a folder of its own on a free port of 127.0.0.1.
#   pg-test-cluster.sh start DIR   creates and starts the cluster in DIR (an empty folder), its roles,
#                                  logins (random passwords) and database, and writes the ODBC connect
#                                  strings (readable by their owner only):
#                                    DIR/connect              the set-up login (hemora_setup), the one
#                                                             the fixtures and hemora-setup use
#                                    DIR/connect-workstation  the workstations' login (hemora_program)
#                                    DIR/connect-peer         a peer tool's own login (neither)
#   pg-test-cluster.sh roles DIR   gives a cluster that an earlier version of this script started in DIR
#                                  those roles and logins (the database and DIR/connect stay)
#   pg-test-cluster.sh stop DIR    stops the cluster and removes DIR
# As root the server runs as the postgres user; otherwise as the calling user.
# The guard's triggers let a set-up through only for members of hemora_setup and take the program's
# grants only from members of hemora_program; hemora_setup is a member of hemora_program.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[[ -n "$cmd" && -n "$dir" ]] || { echo "usage: $0 start|roles|stop DIR" >&2; exit 2; }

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

new_password() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

# The psqlODBC driver: by its registered name, else by the library's path.
odbc_driver() {
  if command -v odbcinst >/dev/null && odbcinst -q -d -n "PostgreSQL Unicode" >/dev/null 2>&1; then
    echo "{PostgreSQL Unicode}"
    return
  fi
  local lib
  lib=$(ls /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so 2>/dev/null | head -n 1 || true)
  [[ -n "$lib" ]] || { echo "psqlODBC driver not found (package odbc-postgresql)" >&2; exit 1; }
  echo "$lib"
}

# FILE DRIVER PORT DB UID PWD: the connect string, readable by its owner only.
write_connect() {
  (umask 077; printf 'DRIVER=%s;SERVER=127.0.0.1;PORT=%s;DATABASE=%s;UID=%s;PWD=%s' \
    "$2" "$3" "$4" "$5" "$6" >"$1.tmp")
  mv "$1.tmp" "$1"
}

# PORT DB DRIVER SETUPLOGIN: the roles the guard asks for and the logins the tests take, made anew
# where they stand. The set-up login owns the databases; the others reach a test's tables through
# the grants the test gives them.
make_logins() {
  local port=$1 db=$2 driver=$3 setup=$4 wpwd ppwd
  wpwd=$(new_password)
  ppwd=$(new_password)
  as_owner "$bindir/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U postgres -d postgres \
    >/dev/null <<SQL
SET client_min_messages = warning;
DO \$\$ BEGIN
  IF to_regrole('hemora_program') IS NULL THEN CREATE ROLE hemora_program NOLOGIN; END IF;
  IF to_regrole('hemora_setup') IS NULL THEN CREATE ROLE hemora_setup NOLOGIN; END IF;
  IF to_regrole('hemora_workstation') IS NULL THEN CREATE ROLE hemora_workstation LOGIN; END IF;
  IF to_regrole('hemora_peer') IS NULL THEN CREATE ROLE hemora_peer LOGIN; END IF;
END \$\$;
ALTER ROLE hemora_workstation PASSWORD '$wpwd';
ALTER ROLE hemora_peer PASSWORD '$ppwd';
GRANT hemora_program TO hemora_setup;
GRANT hemora_setup TO $setup;
GRANT hemora_program TO hemora_workstation;
GRANT CONNECT ON DATABASE $db TO hemora_workstation, hemora_peer;
-- A session's temporary table is read before the stored one of its name: the program's logins only.
REVOKE TEMPORARY ON DATABASE $db FROM PUBLIC;
GRANT TEMPORARY ON DATABASE $db TO hemora_program;
SQL
  write_connect "$dir/connect-workstation" "$driver" "$port" "$db" hemora_workstation "$wpwd"
  write_connect "$dir/connect-peer" "$driver" "$port" "$db" hemora_peer "$ppwd"
}

# A cluster this script started before it made the logins: its port, database and set-up login
# are in its connect file.
add_roles() {
  [[ -f "$dir/connect" ]] || { echo "$dir/connect missing: no test cluster in $dir" >&2; exit 1; }
  local text port db user
  text=$(cat "$dir/connect")
  port=$(sed -n 's/.*PORT=\([0-9]*\).*/\1/p' <<<"$text")
  db=$(sed -n 's/.*DATABASE=\([A-Za-z0-9_]*\).*/\1/p' <<<"$text")
  user=$(sed -n 's/.*UID=\([A-Za-z0-9_]*\).*/\1/p' <<<"$text")
  [[ -n "$port" && -n "$db" && -n "$user" ]] || { echo "$dir/connect: no PORT, DATABASE or UID" >&2; exit 1; }
  make_logins "$port" "$db" "$(odbc_driver)" "$user"
  echo "Roles and logins of the test cluster on 127.0.0.1:$port made"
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
  pwd=$(new_password)
  as_owner "$bindir/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U postgres -d postgres \
    >/dev/null <<SQL
CREATE ROLE $user LOGIN PASSWORD '$pwd';
CREATE DATABASE $db OWNER $user ENCODING 'UTF8' TEMPLATE template0;
-- The stand-in of the hospital's PCS database: its connect string names the database pathpt.
CREATE DATABASE pathpt OWNER $user ENCODING 'UTF8' TEMPLATE template0;
SQL

  local driver
  driver=$(odbc_driver)
  write_connect "$dir/connect" "$driver" "$port" "$db" "$user" "$pwd"
  make_logins "$port" "$db" "$driver" "$user"
  echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') test cluster on 127.0.0.1:$port, database $db"
}

case "$cmd" in
  start) start_cluster ;;
  roles) add_roles ;;
  stop) stop_cluster ;;
  *) echo "usage: $0 start|roles|stop DIR" >&2; exit 2 ;;
esac
