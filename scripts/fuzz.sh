#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ into build-fuzz/ with clang
# (address and undefined-behaviour sanitizers) and runs each one on its seed
# corpus for a while. Installs clang when it is missing; the normal build and
# the tests do not need it.
#
#   scripts/fuzz.sh [--seconds N] [--jobs N] [TARGET...]
#
# Targets: tsql_translate, search_state, settings_ini (default: all).
# Findings (crash, leak, sanitizer report) land in build-fuzz/findings/TARGET/;
# the script exits non-zero when a target found one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=60
jobs=3
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(tsql_translate search_state settings_ini)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fuzzer_runtime_present() {
    command -v clang++ >/dev/null \
        && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]
}
if ! fuzzer_runtime_present; then
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends clang
    if ! fuzzer_runtime_present; then
        version="$(clang++ -dumpversion | cut -d. -f1)"
        $sudo apt-get install -y -q --no-install-recommends "libclang-rt-${version}-dev"
    fi
fi

build="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags="$flags -fno-omit-frame-pointer -g"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DJL_FUZZ=ON -DJL_BUILD_TESTS=OFF -DJL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
failed=0
summary=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    log="$build/fuzz-$target.log"
    echo "== $target: ${seconds}s"
    status=0
    "$build/fuzz/fuzz_$target" "$corpus" "$root/fuzz/corpus/$target" \
        -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' \
        || true)"
    found="$(find "$findings" -type f | wc -l)"
    summary+=("$target: ${runs:-?} executions, $found finding(s)")
    if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
        failed=1
        grep -m1 -A30 'ERROR: \|runtime error\|deadly signal' "$log" || tail -30 "$log"
    fi
done
echo
printf '%s\n' "${summary[@]}"
exit "$failed"
