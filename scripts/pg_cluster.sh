#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL cluster: initdb and pg_ctl in a temporary folder,
# listening on a Unix socket there only, stopped and removed when the command ends (also when it
# fails or is interrupted). The command finds the cluster through KORVEL_TEST_PG (a
# postgresql:// address) and the PG* variables. As root the cluster runs as the postgres user
# (initdb refuses root). Without the server programs the command runs without a cluster.
#   scripts/pg_cluster.sh ctest --test-dir build
set -euo pipefail

bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && bindir=$d; done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pg_cluster: no PostgreSQL server programs found; running without a cluster" >&2
  exec "$@"
fi

as_owner=()
if [ "$(id -u)" = 0 ]; then
  owner=${PG_CLUSTER_USER:-postgres}
  as_owner=(runuser -u "$owner" --)
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/kvpg.XXXXXX")
chmod 755 "$folder"
[ ${#as_owner[@]} -gt 0 ] && chown "$owner" "$folder"
data="$folder/data"
port=${PG_CLUSTER_PORT:-54329}

cleanup() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"${as_owner[@]}" "$bindir/initdb" -D "$data" -U kvtest -A trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -l "$folder/server.log" -w \
  -o "-k $folder -c listen_addresses='' -p $port -c fsync=off -c max_connections=200" start >/dev/null ||
  { cat "$folder/server.log" >&2; exit 1; }

export KORVEL_TEST_PG="postgresql://kvtest@/postgres?host=$folder&port=$port"
export KORVEL_TEST_PG_CTL="${as_owner[*]} $bindir/pg_ctl -D $data -l $folder/server.log -w -o \"-k $folder -c listen_addresses='' -p $port -c fsync=off -c max_connections=200\""
export PGHOST=$folder PGPORT=$port PGUSER=kvtest PGDATABASE=postgres
set +e
"$@"
rc=$?
set -e
exit $rc
