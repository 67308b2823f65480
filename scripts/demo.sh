#!/usr/bin/env bash
# Builds everything, creates (once) a demo installation in demo/ and starts
# the program on it. With --postgres the installation's database lives on a
# private PostgreSQL server in demo-postgres/ instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = "--postgres" ]; then
    shift
    exec bash "$root/scripts/demo-postgres.sh" "$@"
fi

bash "$root/scripts/build.sh"
demo="$root/demo"
if [ ! -e "$demo/Tessaryn.Cfg/Tessaryn.ini" ]; then
    "$root/build/src/tools/jaillog-db/jaillog-db" demo "$demo"
else
    echo "Demo installation already in $demo (delete the folder for a fresh one)."
    # An installation made by an older build gets the current schema.
    "$root/build/src/tools/jaillog-db/jaillog-db" migrate "$demo"
    echo "Demo users: MWHITFIELD / ON-DUTY-2026 (officer), DMORALES / SHIFT-LEAD-26 (supervisor)."
fi
TESSARYN_INI="$demo/Tessaryn.Cfg/Tessaryn.ini" exec "$root/build/src/app/jaillog" "$@"
