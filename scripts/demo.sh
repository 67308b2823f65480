#!/usr/bin/env bash
# Builds everything and creates (once) a demo installation in demo/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
demo="$root/demo"
if [ ! -e "$demo/Tessaryn.Cfg/Tessaryn.ini" ]; then
    "$root/build/src/tools/jaillog-db/jaillog-db" demo "$demo"
else
    echo "Demo installation already in $demo"
fi
