#!/usr/bin/env bash
# Builds the libFuzzer binaries with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each fuzz target for a while, starting from its kept corpus. New interesting
# inputs go to a scratch corpus in the build folder; a crash leaves its input there too
# (crash-*). After fixing the fault, copy that input into tests/fuzz/corpus/<target>/ so
# that every test run replays it. Not part of CI.
# Usage: scripts/fuzz.sh [--runs N] [--workers N] [seconds per target] [target...]
#        --runs N     end each target after N executions in all, shared among its workers;
#                     then seconds, when given, is only an upper bound
#        --workers N  fuzz each target in N processes at once, sharing its scratch corpus
#                     (default 1)
#        seconds      default 300, or no limit with --runs
#        targets: link number_reply image_cutting (all when none is named)
# The build folder is build/fuzz, or PIVLEN_FUZZ_BUILD_DIR. Each target's logs go to
# <build>/fuzz-logs/<target>/, one per worker.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

usage() {
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
}

is_count() {
    [[ $1 =~ ^[1-9][0-9]*$ ]]
}

runs=0
workers=1
while [ $# -gt 0 ]; do
    case $1 in
    --runs)
        [ $# -ge 2 ] && is_count "$2" || usage
        runs=$2
        shift 2
        ;;
    --workers)
        [ $# -ge 2 ] && is_count "$2" || usage
        workers=$2
        shift 2
        ;;
    -*) usage ;;
    *) break ;;
    esac
done
seconds=300
[ "$runs" -gt 0 ] && seconds=0 # libFuzzer: no time limit
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(link number_reply image_cutting)

build=${PIVLEN_FUZZ_BUILD_DIR:-build/fuzz}
export CCACHE_BASEDIR="$repo"

# Coverage instrumentation everywhere, the fuzzer's main only in the fuzz binaries. JUCE
# assertions are logged through the logger the fuzz binaries install, which aborts.
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
flags="$flags -fno-sanitize-recover=undefined -DJUCE_LOG_ASSERTIONS=1"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPIVLEN_LIBFUZZER=ON -DPIVLEN_WERROR=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"
build=$(cd "$build" && pwd)

# The sum of one statistic over a target's worker logs, or its largest value.
stat_total() {
    grep -h "^stat::$1:" "${@:2}" | awk '{ n += $2 } END { print n + 0 }'
}
stat_largest() {
    grep -h "^stat::$1:" "${@:2}" | awk '$2 > n { n = $2 } END { print n + 0 }'
}

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
    scratch="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target/"
    logs="$build/fuzz-logs/$target"
    mkdir -p "$scratch" "$artifacts" "$logs"
    rm -f "$logs"/*.log
    options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1
        -artifact_prefix="$artifacts")
    # Each worker makes its share of the runs, rounded up.
    [ "$runs" -gt 0 ] && options+=(-runs=$(((runs + workers - 1) / workers)))
    echo "fuzz: $target, $workers worker(s), ${seconds} s (0: no limit), runs $runs (0: no limit); logs: $logs"
    # With several jobs libFuzzer writes each one's output to fuzz-<job>.log where it runs.
    [ "$workers" -gt 1 ] && options+=(-jobs="$workers" -workers="$workers")
    if ! (cd "$logs" && "$build/tests/fuzz_$target" "${options[@]}" \
        "$scratch" "$repo/tests/fuzz/corpus/$target" >"$logs/main.log" 2>&1); then
        status=1
        echo "fuzz: $target FOUND A FAULT; inputs in $artifacts"
    fi
    # The main log of several jobs repeats each job's log as the job ends.
    worker_logs=("$logs/main.log")
    [ "$workers" -gt 1 ] && worker_logs=("$logs"/fuzz-*.log)
    echo "fuzz: $target executions: $(stat_total number_of_executed_units "${worker_logs[@]}")" \
        "in $workers worker(s), at $(stat_total average_exec_per_sec "${worker_logs[@]}") per second;" \
        "peak RSS $(stat_largest peak_rss_mb "${worker_logs[@]}") MB per worker"
    grep -h -E "^#[0-9]+.*DONE" "${worker_logs[@]}" | sed "s/^/fuzz: $target /" || true
done
exit $status
