#!/usr/bin/env bash
# Builds the libFuzzer binaries with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each fuzz target for a while, starting from its kept corpus. New interesting
# inputs go to a scratch corpus in the build folder; a crash leaves its input there too
# (crash-*). After fixing the fault, copy that input into tests/fuzz/corpus/<target>/ so
# that every test run replays it. Not part of CI.
# Usage: scripts/fuzz.sh [seconds per target, default 300] [target...]
#        targets: link number_reply image_cutting (all when none is named)
# The build folder is build/fuzz, or PIVLEN_FUZZ_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(link number_reply image_cutting)

build=${PIVLEN_FUZZ_BUILD_DIR:-build/fuzz}
export CCACHE_BASEDIR="$PWD"

# Coverage instrumentation everywhere, the fuzzer's main only in the fuzz binaries. JUCE
# assertions are logged through the logger the fuzz binaries install, which aborts.
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
flags="$flags -fno-sanitize-recover=undefined -DJUCE_LOG_ASSERTIONS=1"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPIVLEN_LIBFUZZER=ON -DPIVLEN_WERROR=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
    scratch="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target/"
    mkdir -p "$scratch" "$artifacts"
    log="$build/fuzz-$target.log"
    echo "fuzz: $target for $seconds s (log: $log)"
    if ! "$build/tests/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$scratch" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
        status=1
        echo "fuzz: $target FOUND A FAULT; inputs in $artifacts"
    fi
    grep -E "^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb" \
        "$log" | sed "s/^/fuzz: $target /" || true
    grep -E "^#[0-9]+.*DONE" "$log" | tail -1 | sed "s/^/fuzz: $target /" || true
done
exit $status
