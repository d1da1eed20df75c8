#pragma once

// Which of Highway's targets the vector maths is compiled for: read before
// any of Highway's headers, by every file that asks Highway about targets.
//
// The sound is defined by a multiply-add that rounds the product before the
// sum, so it is the same on every CPU. On x86 Highway leaves out the fused
// instructions when asked to. The AVX-512 targets and ARM's SVE always fuse
// (and SVE's scalable vectors may also be wider than callers' buffers), so
// they are left out; NEON is the one ARM target.
#define HWY_DISABLE_BMI2_FMA
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
