# shellcheck shell=bash
# Sourced by the scripts that run long steps. Messages start with the script's name (its file
# name without .sh), or with $step_prefix when the script sets it.

# timed WHAT COMMAND...: runs the command and prints how long it took, "(FAILED)" added when it
# failed; returns the command's status, so that a failed step still fails a script under
# set -e with the step's own exit code. The command runs in a test (bash ignores set -e in
# it): a function given to timed must pass its own failures on (&&, || return).
timed() {
    local what=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    echo "${step_prefix:-$(basename "$0" .sh)}: $what took $((SECONDS - start)) s$([ $status -eq 0 ] || echo " (FAILED)")"
    return $status
}

# quietly WHAT COMMAND...: runs the command with all its output kept back, and shows that
# output only when the command fails, followed by "WHAT failed"; returns the command's status.
quietly() {
    local what=$1 log status=0
    shift
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        cat "$log" >&2
        echo "${step_prefix:-$(basename "$0" .sh)}: $what failed" >&2
    fi
    rm -f "$log"
    return $status
}

# without_stdout COMMAND...: runs the command with its standard output dropped; its errors
# still show as they come.
without_stdout() {
    "$@" >/dev/null
}
