#!/usr/bin/env bash
# Opening the editor against decoding its twelve pictures one after another,
# in the same run, reported as ratios (at most 1 meets the goal).
#
# It runs twice. First with the C library's defaults. Then with glibc told to
# keep the memory it frees (a setting of this measuring process only; the
# plug-in sets nothing): every construction in the benchmark loop then reuses
# the memory of the one before, as a long-running host's heap does, instead of
# taking fresh pages from the kernel. On a virtual machine whose first touch
# of a page is slow, fresh pages can cost more than the work itself: the 18 MB
# of frames an editor keeps must be fresh each time in the first run, while the
# decoding-only baseline reuses one buffer.
#
# Usage: bench/editor_goal.sh [BUILD_DIR]
set -euo pipefail

bench="${1:-$(dirname "$0")/../build}/bench/gravelhound_bench"

measure() {
    "$bench" --benchmark_filter='EditorConstruction|DecodeFrames' --benchmark_repetitions=5 \
             --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, -v label="$1" '
            $1 == "name" { for (i = 1; i <= NF; ++i) if ($i ~ /frame_MiB/) memoryColumn = i }
            $1 ~ /_median"?$/ { name = $1; gsub(/"|\/real_time_median/, "", name); ms[name] = $3
                                if (name == "BM_EditorConstruction") memory = $memoryColumn }
            END {
                editor = ms["BM_EditorConstruction"]
                printf "%s\n", label
                printf "  editor construction          %7.1f ms   (its frames hold %.1f MiB)\n", editor, memory
                printf "  decoding, each dropped       %7.1f ms   ratio %.2f\n", ms["BM_DecodeFramesDroppingEach"], editor / ms["BM_DecodeFramesDroppingEach"]
                printf "  decoding into a list         %7.1f ms   ratio %.2f\n", ms["BM_DecodeFramesIntoAList"], editor / ms["BM_DecodeFramesIntoAList"]
            }'
}

measure "with the C library's defaults (medians of 5):"
GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:glibc.malloc.mmap_threshold=33554432 \
    measure "with freed memory kept for reuse (medians of 5):"
