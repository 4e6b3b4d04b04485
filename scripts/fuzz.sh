#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      fuzz each target (all by default) for SECONDS
#                                              (default 60), one after another
#   scripts/fuzz.sh --regressions [TARGET...]  run each target once over its committed corpus
#                                              (seeds and regression inputs) and stop: fast, for
#                                              after a mend
#
# The build goes to $FUZZ_BUILD_DIR (default build-fuzz). Each target fuzzes a working copy of its
# corpus, build-fuzz/corpus/<target>: the committed seeds (not the regression inputs) are added to
# it on every run and new finds stay there, so a later run goes on from where the last one stopped
# while fuzz/corpus keeps only what was committed. A fault stops its target (no sanitizer
# recovers) and leaves a reproducer in build-fuzz/artifacts/<target>/; run the target on that file
# to see the fault again. Allocations beyond 2 GB, resident memory beyond 2 GB and 10 s for one
# input are faults too. Prints one table; exits 1 when any target faulted.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-"$root/build-fuzz"}
mode=fuzz
seconds=60
case "${1:-}" in
"") ;;
--regressions) mode=regressions ;;
-h | --help)
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 0
    ;;
*[!0-9]* | 0)
    echo "fuzz.sh: expected a number of seconds or --regressions, not '$1'" >&2
    exit 2
    ;;
*) seconds=$1 ;;
esac
shift || true

# Targets: name, largest input in bytes, and what -close_fd_mask closes (1 stdout, 2 stderr) for
# the targets whose code under test prints.
targets=(
    "command_line_fuzz 4096 0"
    "line_reader_fuzz 4096 0"
    "configuration_reader_fuzz 16384 0"
    "content_reader_fuzz 16384 2"
    "disk_yaml_fuzz 16384 0"
    "image_fuzz 65536 0"
    "song_fuzz 65536 2"
    "zip_fuzz 65536 0"
    "zip_write_fuzz 131072 0"
)

# Only the targets named on the command line, when some are.
if (($# > 0)); then
    chosen=()
    for name in "$@"; do
        found=
        for entry in "${targets[@]}"; do
            [[ ${entry%% *} == "$name" ]] && chosen+=("$entry") && found=1
        done
        if [[ -z $found ]]; then
            echo "fuzz.sh: no fuzz target '$name'; the targets: $(printf '%s ' "${targets[@]%% *}")" >&2
            exit 2
        fi
    done
    targets=("${chosen[@]}")
fi

# The project's packages, clang and its fuzzer runtime, installed when missing.
"$root/scripts/install-deps.sh" --fuzz
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
    echo "fuzz.sh: clang builds no libFuzzer target; is its runtime (libclang-rt-N-dev) installed?" >&2
    exit 2
fi

mkdir -p "$build/logs"
echo "fuzz.sh: building the fuzz targets in $build"
if ! { CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DMD_FUZZ=ON -DMD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target fuzz_targets make_fuzz_seeds; } \
    >"$build/logs/build.log" 2>&1; then
    tail -n 30 "$build/logs/build.log" >&2
    echo "fuzz.sh: the build failed; see $build/logs/build.log" >&2
    exit 2
fi

# Sanitizer reports from inside third-party libraries are suppressed (see the file); the targets'
# temporary folders go to a scratch folder of the build, emptied on every run.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# One scratch folder per run, so that two runs on different targets can share the build.
export TMPDIR="$build/tmp/$$"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
limits=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10)

# The first line of a fault's report, from the log or by running its reproducer again.
reason() {
    local target=$1 log=$2 input=$3 line
    line=$(grep -m1 -E 'fault: |runtime error: |ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' "$log" || true)
    if [[ -n "$input" && ( -z "$line" || "$line" == *"deadly signal"* ) ]]; then
        line=$("$build/fuzz/$target" "${limits[@]}" "$input" 2>&1 |
            grep -m1 -E 'fault: |runtime error: |ERROR: ' || true)
    fi
    echo "${line#*== }"
}

failed=0
rows=()
problems=()
for entry in "${targets[@]}"; do
    read -r target maxLength closeMask <<<"$entry"
    seeds="$root/fuzz/corpus/$target"
    log="$build/logs/$target.log"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$artifacts"
    if [[ $mode == regressions ]]; then
        printf 'fuzz.sh: %-26s running its corpus\n' "$target"
        if "$build/fuzz/$target" "${limits[@]}" -close_fd_mask="$closeMask" -runs=0 \
            -artifact_prefix="$artifacts" "$seeds" >"$log" 2>&1; then
            rows+=("$target $(find "$seeds" -type f | wc -l) 0")
            continue
        fi
        # Something faulted: run every input alone, so that each one that faults is named.
        faults=0
        for input in "$seeds"/*; do
            if ! "$build/fuzz/$target" "${limits[@]}" -close_fd_mask="$closeMask" \
                -artifact_prefix="$artifacts" "$input" >"$log.one" 2>&1; then
                faults=$((faults + 1))
                problems+=("$target: $input: $(reason "$target" "$log.one" "$input")")
            fi
        done
        rm -f "$log.one"
        rows+=("$target $(find "$seeds" -type f | wc -l) $faults")
        ((faults > 0)) && failed=1
        continue
    fi

    printf 'fuzz.sh: %-26s fuzzing for %s s\n' "$target" "$seconds"
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # The regression inputs are left to --regressions: until their faults are mended, each would
    # stop the run before it fuzzed anything.
    find "$seeds" -maxdepth 1 -type f ! -name 'regression-*' -exec cp -n -t "$corpus" {} + 2>/dev/null || true
    status=0
    "$build/fuzz/$target" "${limits[@]}" -close_fd_mask="$closeMask" -max_len="$maxLength" \
        -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    coverage=$({ grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" || true; } | tail -n 1 | awk '{print $2 "/" $4}')
    reproducer=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    faults=0
    if ((status != 0)) || [[ -n "$reproducer" ]]; then
        faults=1
        failed=1
        problems+=("$target: ${reproducer:-no reproducer (exit status $status)}: $(reason "$target" "$log" "$reproducer")")
    fi
    rows+=("$target ${executions:-?} ${speed:-?} ${coverage:-?} $faults")
done

echo
if [[ $mode == regressions ]]; then
    printf '%-26s %8s %7s\n' target inputs faults
    for row in "${rows[@]}"; do
        # shellcheck disable=SC2086
        printf '%-26s %8s %7s\n' $row
    done
else
    printf '%-26s %12s %8s %14s %7s\n' target executions exec/s cov/ft faults
    for row in "${rows[@]}"; do
        # shellcheck disable=SC2086
        printf '%-26s %12s %8s %14s %7s\n' $row
    done
fi
if ((failed)); then
    echo
    echo "Faults (run the target on the input to see it again; logs in $build/logs):"
    printf '  %s\n' "${problems[@]}"
    exit 1
fi
