#!/usr/bin/env bash
# The demo on a PostgreSQL server of its own: a private cluster in
# demo-postgres/cluster (loopback only, its own port, its socket in the cluster
# folder), the demo installation in demo-postgres/jail made once on it, then
# the program. Called by `scripts/demo.sh --postgres`; arguments go to the
# program. A second program on the same settings file is a second workstation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base="$root/demo-postgres"
cluster="$base/cluster"
data="$cluster/data"
jail="$base/jail"
adminpass="$base/admin.pgpass"
jaillogdb="$root/build/src/tools/jaillog-db/jaillog-db"

bash "$root/scripts/build.sh"

pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
    echo "demo.sh: the PostgreSQL server programs are missing (install Debian's package" \
         "postgresql: bash scripts/install-deps.sh)." >&2
    exit 1
fi

# The server refuses to run as root: then it runs as the postgres account.
as_server=()
if [ "$(id -u)" = 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
        echo "demo.sh: running as root, the server needs the 'postgres' account (installed" \
             "with Debian's postgresql package)." >&2
        exit 1
    fi
    as_server=(runuser -u postgres --)
fi

mkdir -p "$cluster"
chmod 700 "$base"
if [ ${#as_server[@]} -gt 0 ]; then
    chown postgres "$cluster"
    chmod 700 "$cluster"
    chmod 711 "$base"
    if ! "${as_server[@]}" test -w "$cluster"; then
        echo "demo.sh: the 'postgres' account cannot reach $cluster. Every folder above it" \
             "must let others pass (chmod o+x on each of them), or put the repository" \
             "where it can (e.g. under /srv), then run this again." >&2
        exit 1
    fi
fi

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

if [ ! -e "$data/PG_VERSION" ]; then
    port=55432
    while port_in_use "$port"; do
        port=$((port + 1))
    done
    umask 077
    password="$(head -c 24 /dev/urandom | base64 | tr -d '/+=')"
    printf '127.0.0.1:%s:*:jl_admin:%s\n' "$port" "$password" >"$adminpass"
    pwfile="$cluster/initdb.password"
    printf '%s\n' "$password" >"$pwfile"
    unset password
    if [ ${#as_server[@]} -gt 0 ]; then
        chown postgres "$pwfile"
    fi
    echo "Creating the demo's PostgreSQL cluster in $cluster (port $port)."
    if ! "${as_server[@]}" "$pgbin/initdb" -D "$data" -U jl_admin --pwfile="$pwfile" \
        --auth=scram-sha-256 -E UTF8 --no-locale >"$cluster/initdb.log" 2>&1; then
        rm -f "$pwfile"
        echo "demo.sh: initdb failed; see $cluster/initdb.log." >&2
        exit 1
    fi
    rm -f "$pwfile"
    cat >>"$data/postgresql.conf" <<EOF

# The demo's server: this computer only, its own port and socket folder.
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$cluster'
EOF
    echo "$port" >"$cluster/port"
fi
port="$(cat "$cluster/port")"

if ! "${as_server[@]}" "$pgbin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    if port_in_use "$port"; then
        echo "demo.sh: port $port of the demo's server is taken by another program." >&2
        exit 1
    fi
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$data" -l "$cluster/server.log" -w start >/dev/null
    echo "Started the demo's PostgreSQL server on 127.0.0.1:$port" \
         "(stop it: ${as_server[*]} $pgbin/pg_ctl -D $data stop)."
fi

conninfo="host=127.0.0.1 port=$port dbname=jaillog_demo user=jl_admin passfile=$adminpass"
if [ ! -e "$jail/Tessaryn.Cfg/Tessaryn.ini" ]; then
    "$jaillogdb" demo "$jail" --postgres "$conninfo"
else
    echo "Demo installation already in $jail (delete demo-postgres/ for a fresh one)."
    "$jaillogdb" migrate "$jail"
    echo "Demo users: MWHITFIELD / ON-DUTY-2026 (officer), DMORALES / SHIFT-LEAD-26 (supervisor)."
fi
TESSARYN_INI="$jail/Tessaryn.Cfg/Tessaryn.ini" exec "$root/build/src/app/jaillog" "$@"
