# Shared by the test scripts (sourced): counted checks, and waiting for a window or a process.
#   pass TEXT / fail TEXT     one check's result, on standard output / standard error
#   finishChecks NAME         prints "NAME: P passed, F failed" and exits 1 when any failed
#   waitForWindowNamed NAME S the first visible window whose name holds NAME, waited for up to
#                             S seconds; empty when none came
#   waitForWindowOf PID S     the first visible window of process PID, as above; empty also
#                             when the process ends
#   waitForExit PID S         sets exitCode to the exit code of this shell's child PID, waited
#                             for up to S seconds, or to "timeout" while it still runs (a
#                             subshell cannot wait for this shell's children)
#   checkEndsWithZero PID TEXT [LOG]
#                             waits as waitForExit for 30 s; the check "TEXT with exit code 0"
#                             fails naming the code (and the child's LOG file) when it did not

passed=0
failed=0
pass() {
    echo "PASS  $*"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL  $*" >&2
    failed=$((failed + 1))
}
finishChecks() {
    echo "$1: $passed passed, $failed failed"
    exit $((failed > 0))
}

waitForWindowNamed() {
    local name=$1 seconds=$2 id
    for _ in $(seq $((seconds * 4))); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.25
    done
    return 0
}

waitForWindowOf() {
    local pid=$1 seconds=$2 id
    for _ in $(seq $((seconds * 4))); do
        id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.25
    done
    return 0
}

waitForExit() {
    local pid=$1 seconds=$2
    exitCode=timeout
    for _ in $(seq $((seconds * 4))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            exitCode=0
            wait "$pid" || exitCode=$?
            return 0
        fi
        sleep 0.25
    done
}

checkEndsWithZero() {
    waitForExit "$1" 30
    if [[ "$exitCode" == 0 ]]; then
        pass "$2 with exit code 0"
    else
        fail "$2 with exit code 0, not $exitCode${3:+ (log: $(tr '\n' ' ' <"$3"))}"
    fi
}
