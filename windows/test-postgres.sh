# Sourced by ./dev test --windows: a throw-away PostgreSQL server of this machine for the Windows
# build's database tests, which run under Wine and cannot start one themselves. It listens on TCP at
# 127.0.0.1 only, with the tests' user and password (tests/support/PostgresCluster.h), as a
# committee's shared server is reached from Windows.
#   test_postgres_start DIR   starts it in DIR/postgres; exports VELMORA_TEST_POSTGRES_PORT, or
#                             says why there is none and leaves it unset (the tests then use SQLite)
#   test_postgres_stop        stops it

test_postgres_start() {
  local folder=$1/postgres bin owner=() port
  bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -1)
  if [ -z "$bin" ]; then
    echo "test-postgres: no PostgreSQL server in /usr/lib/postgresql; the tests use SQLite alone" >&2
    return 0
  fi
  rm -rf "$folder" && mkdir -p "$folder"
  printf '%s' pw-for-tests-only >"$folder/password"
  # The server refuses to run as root.
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$folder"
    owner=(runuser -u nobody --)
  fi
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  if ! "${owner[@]}" "$bin/initdb" -D "$folder/data" -U ewz --auth=scram-sha-256 \
      --pwfile="$folder/password" -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
    ! "${owner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
      -o "-k $folder -c listen_addresses=127.0.0.1 -p $port -c fsync=off -c max_connections=200" \
      start >/dev/null; then
    echo "test-postgres: the server did not start (see $folder); the tests use SQLite alone" >&2
    return 0
  fi
  test_postgres_folder=$folder test_postgres_bin=$bin test_postgres_owner=("${owner[@]}")
  export VELMORA_TEST_POSTGRES_PORT=$port
}

test_postgres_stop() {
  [ -n "${test_postgres_folder:-}" ] || return 0
  "${test_postgres_owner[@]}" "$test_postgres_bin/pg_ctl" -D "$test_postgres_folder/data" \
    -m immediate stop >/dev/null 2>&1 || true
  unset VELMORA_TEST_POSTGRES_PORT test_postgres_folder
}
