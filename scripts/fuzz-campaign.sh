#!/usr/bin/env bash
# A long fuzzing campaign by hand: each libFuzzer harness in turn, open-ended
# (a fresh random seed, no input limit) for the given number of minutes, on one
# core so that the other stays free for work. The test command runs the same
# harnesses for a short fixed-seed run; this reaches what that never does.
#
#   bash scripts/fuzz-campaign.sh MINUTES [HARNESS...]
#
# Each harness keeps its growing corpus and anything it finds in
# build-asan/fuzz/campaign/<harness>/ across runs; findings stop the harness
# and are named in its log there.
set -euo pipefail
source "$(dirname "$0")/env.sh"

minutes="${1:?usage: fuzz-campaign.sh MINUTES [HARNESS...]}"
shift
harnesses=("$@")
((${#harnesses[@]})) || harnesses=(fuzz_state_restore fuzz_parameter_text)

declare -A seeds=(
    [fuzz_state_restore]="$root/fuzz/corpus/state"
    [fuzz_parameter_text]="$root/fuzz/corpus/parameter-text"
)

dir="$(sanitized_dir asan)"
[ -f "$dir/build.ninja" ] || configure_sanitized asan "address,undefined"
cmake --build "$dir" --parallel "$(nproc)" --target "${harnesses[@]}"

spare_core=$(($(nproc) - 1))
for harness in "${harnesses[@]}"; do
    work="$dir/fuzz/campaign/$harness"
    mkdir -p "$work/corpus" "$work/findings"
    echo "fuzz-campaign: $harness for $minutes min on core $spare_core; log in $work/log"
    status=0
    (cd "$work" && taskset -c "$spare_core" nice "$dir/fuzz/$harness" \
        -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/findings/" corpus "${seeds[$harness]}") >"$work/log" 2>&1 || status=$?
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$work/log" | tail -n 4
    ((status == 0)) || echo "fuzz-campaign: $harness stopped with $status: see $work/log and $work/findings/"
done
