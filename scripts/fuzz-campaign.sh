#!/usr/bin/env bash
# A long fuzzing campaign by hand: each libFuzzer harness in turn, open-ended
# (a fresh random seed, no input limit) for the given number of minutes, on the
# last core so that the others stay free for work. The test command runs the
# same harnesses for a short fixed-seed run; this reaches what that never does.
#
#   bash scripts/fuzz-campaign.sh MINUTES [HARNESS...]
#
# CAMPAIGN_CORES=N runs N fuzzers of each harness side by side on the last N
# cores instead, sharing one corpus (each logs to fuzz-K.log beside the log).
#
# Each harness keeps its growing corpus and anything it finds in
# build-asan/fuzz/campaign/<harness>/ across runs; a finding stops the harness
# and is named in its log there.
set -euo pipefail
source "$(dirname "$0")/env.sh"

minutes="${1:?usage: fuzz-campaign.sh MINUTES [HARNESS...]}"
shift
harnesses=("$@")
((${#harnesses[@]})) || harnesses=(fuzz_state_restore fuzz_xml_nesting fuzz_plugin_state fuzz_parameter_text fuzz_recording_read fuzz_manifest fuzz_component_state fuzz_state_structure)
cores="${CAMPAIGN_CORES:-1}"

declare -A seeds=(
    [fuzz_state_restore]="$root/fuzz/corpus/state"
    [fuzz_xml_nesting]="$root/fuzz/corpus/state"
    [fuzz_plugin_state]="$root/fuzz/corpus/state"
    [fuzz_parameter_text]="$root/fuzz/corpus/parameter-text"
    [fuzz_recording_read]="$root/fuzz/corpus/recordings"
    [fuzz_manifest]="$root/fuzz/corpus/manifests"
    [fuzz_component_state]="$root/fuzz/corpus/component-state"
    [fuzz_state_structure]="$root/fuzz/corpus/state-structure"
)

dir="$(sanitized_dir asan)"
[ -f "$dir/build.ninja" ] || configure_sanitized asan "address,undefined" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${harnesses[@]}" >"$dir/fuzz-campaign-build.log" 2>&1 ||
    { cat "$dir/fuzz-campaign-build.log"; exit 1; }

# Allocation stacks are left out of reports and freed memory is held back in a
# smaller quarantine: that makes these harnesses, which allocate all the time,
# about twice as fast. Replay a finding with the test command's settings
# (scripts/env.sh) for its full report.
export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=0:quarantine_size_mb=16"

first_core=$(($(nproc) - cores))
# Independent fuzzers that pick up each other's finds from the corpus: with
# harnesses this quick, libFuzzer's -fork mode spends half its time starting
# and merging jobs.
parallel=()
((cores == 1)) || parallel=(-jobs="$cores" -workers="$cores")
for harness in "${harnesses[@]}"; do
    work="$dir/fuzz/campaign/$harness"
    mkdir -p "$work/corpus" "$work/findings"
    rm -f "$work"/fuzz-*.log
    echo "fuzz-campaign: $harness for $minutes min on cores $first_core-$(($(nproc) - 1)); log in $work/log"
    status=0
    (cd "$work" && taskset -c "$first_core-$(($(nproc) - 1))" nice "$dir/fuzz/$harness" "${parallel[@]}" \
        -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/findings/" corpus "${seeds[$harness]}") >"$work/log" 2>&1 || status=$?
    logs=("$work/log")
    ((cores == 1)) || logs=("$work"/fuzz-*.log)
    grep -H -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "${logs[@]}" || true
    ((status == 0)) || echo "fuzz-campaign: $harness stopped with $status: see $work/log and $work/findings/"
done
