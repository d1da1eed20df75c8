#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/VectorMaths.h"
#include "core/VectorTargetDiagnostics.h"

namespace
{
    // Every 251st float bit pattern: seventeen million inputs across all
    // exponents and signs, NaNs and infinities among them. (Every pattern was
    // compared once, by hand: the same bits from SSSE3, SSE4 and AVX2.)
    std::vector<float> inputsAcrossAllFloats()
    {
        std::vector<float> inputs;
        inputs.reserve ((std::size_t) (UINT32_MAX / 251 + vectorMaths::lanes));
        for (std::uint64_t bits = 0; bits <= UINT32_MAX; bits += 251)
        {
            const auto pattern = (std::uint32_t) bits;
            float x;
            std::memcpy (&x, &pattern, sizeof x);
            inputs.push_back (x);
        }
        inputs.resize ((std::size_t) vectorMaths::roundedUp ((int) inputs.size()));
        return inputs;
    }

    // Arguments as the chain's per-block constants and filter designs meet
    // them, and beyond.
    std::vector<float> singleValueInputs()
    {
        std::vector<float> inputs;
        for (float x = -20.0f; x <= 20.0f; x += 0.0731f)
            inputs.push_back (x);
        for (float x = 1.0e-6f; x < 1.0e6f; x *= 1.37f)
            inputs.push_back (x);
        return inputs;
    }

    using SingleValue = float (*) (float);

    std::vector<float> singleValuesOf (const std::vector<float>& inputs)
    {
        std::vector<float> values;
        for (const float x : inputs)
            for (const SingleValue function : { SingleValue (vectorMaths::tanh), SingleValue (vectorMaths::atan),
                                                SingleValue (vectorMaths::exp), SingleValue (vectorMaths::sin),
                                                SingleValue (vectorMaths::cos) })
                values.push_back (function (x));
        for (const float x : inputs)
            if (x > 0.0f)
                values.push_back (vectorMaths::log (x));
        return values;
    }

    bool sameBits (const std::vector<float>& a, const std::vector<float>& b, std::size_t& firstDifference)
    {
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            const bool bothNaN = std::isnan (a[i]) && std::isnan (b[i]);
            if (! bothNaN && std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            {
                firstDifference = i;
                return false;
            }
        }
        return true;
    }
}

// The sound must not depend on the listener's CPU: every target the dispatch
// may pick on this machine gives the same bits as every other.
TEST (VectorMaths, EveryTargetThisCpuRunsGivesTheSameBits)
{
    const auto targets = vectorMaths::availableTargets();
#if HWY_ARCH_X86
    ASSERT_GE (targets.size(), 2u) << "nothing to compare";
#endif

    const auto inputs = inputsAcrossAllFloats();
    const auto count = (int) inputs.size();

    std::vector<float> tanhReference, atanReference;
    for (const auto target : targets)
    {
        hwy::SetSupportedTargetsForTest (target);
        SCOPED_TRACE (vectorMaths::targetName());
        std::cout << "[ target   ] " << vectorMaths::targetName() << "\n";
        ASSERT_STREQ (vectorMaths::targetName(), hwy::TargetName (target));

        std::vector<float> tanhs (inputs.size()), atans (inputs.size());
        vectorMaths::tanh (inputs.data(), tanhs.data(), count);
        vectorMaths::atan (inputs.data(), atans.data(), count);

        if (tanhReference.empty())
        {
            tanhReference = std::move (tanhs);
            atanReference = std::move (atans);
            continue;
        }

        std::size_t at = 0;
        EXPECT_TRUE (sameBits (tanhs, tanhReference, at)) << "tanh of " << inputs[at];
        EXPECT_TRUE (sameBits (atans, atanReference, at)) << "atan of " << inputs[at];
    }

    hwy::SetSupportedTargetsForTest (0);
}

// The per-block constants and filter designs go through single-value calls.
TEST (VectorMaths, EveryTargetThisCpuRunsGivesTheSameSingleValues)
{
    const auto inputs = singleValueInputs();

    std::vector<float> reference;
    for (const auto target : vectorMaths::availableTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        SCOPED_TRACE (vectorMaths::targetName());

        const auto values = singleValuesOf (inputs);
        if (reference.empty())
            reference = values;

        std::size_t at = 0;
        EXPECT_TRUE (sameBits (values, reference, at)) << "value " << at;
    }

    hwy::SetSupportedTargetsForTest (0);
}

TEST (VectorMaths, StaysWithinAFewUnitsInTheLastPlaceOfTheCLibrary)
{
    // Arguments as the chain meets them, and beyond.
    std::vector<float> inputs;
    for (float x = -40.0f; x <= 40.0f; x += 0.0137f)
        inputs.push_back (x);
    inputs.resize ((std::size_t) vectorMaths::roundedUp ((int) inputs.size()));

    std::vector<float> tanhs (inputs.size()), atans (inputs.size());
    vectorMaths::tanh (inputs.data(), tanhs.data(), (int) inputs.size());
    vectorMaths::atan (inputs.data(), atans.data(), (int) inputs.size());

    const auto unitsApart = [] (float value, float reference)
    {
        const float unit = std::nextafter (std::abs (reference), INFINITY) - std::abs (reference);
        return std::abs (value - reference) / unit;
    };

    float tanhWorst = 0.0f, atanWorst = 0.0f;
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        tanhWorst = std::max (tanhWorst, unitsApart (tanhs[i], std::tanh (inputs[i])));
        atanWorst = std::max (atanWorst, unitsApart (atans[i], std::atan (inputs[i])));
    }

    EXPECT_LE (tanhWorst, 4.0f);
    EXPECT_LE (atanWorst, 4.0f);
}

namespace
{
    // FNV-1a over the values' bits, one line for each run of values that
    // runOf puts together, so that a difference is placed. Every NaN counts
    // alike: its payload is the CPU's own.
    template <typename RunOf>
    std::vector<std::string> digestLines (const std::string& name, const std::vector<float>& values, RunOf runOf)
    {
        std::vector<std::string> lines;
        std::uint64_t hash = 14695981039346656037ull;
        int run = -1;
        const auto flush = [&]
        {
            char line[64];
            std::snprintf (line, sizeof line, "%s %02x %016llx", name.c_str(), run, (unsigned long long) hash);
            lines.push_back (line);
            hash = 14695981039346656037ull;
        };

        for (std::size_t i = 0; i < values.size(); ++i)
        {
            std::uint32_t bits = 0x7fc00000;
            if (! std::isnan (values[i]))
                std::memcpy (&bits, &values[i], sizeof bits);

            const int thisRun = runOf (i);
            if (run >= 0 && thisRun != run)
                flush();
            run = thisRun;
            for (int b = 0; b < 4; ++b)
                hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
        }
        flush();
        return lines;
    }

#ifdef GRAVELHOUND_REFERENCE_VECTOR_MATHS
    std::vector<std::string> linesOf (const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream file (path);
        for (std::string line; std::getline (file, line);)
            lines.push_back (line);
        return lines;
    }
#endif
}

// Every build leaves the digest of what its own CPU's target computes beside
// its tests; a cross-built one, run under emulation, holds its digest to the
// main build's: the same bits on every architecture.
TEST (VectorMaths, GivesTheSameBitsOnEveryArchitecture)
{
    const auto inputs = inputsAcrossAllFloats();
    const auto count = (int) inputs.size();
    std::vector<float> tanhs (inputs.size()), atans (inputs.size());
    vectorMaths::tanh (inputs.data(), tanhs.data(), count);
    vectorMaths::atan (inputs.data(), atans.data(), count);

    // The whole range in runs of inputs that share their top byte (sign and
    // upper exponent); the few single values in one.
    const auto byTopByte = [&inputs] (std::size_t i)
    {
        std::uint32_t input = 0;
        std::memcpy (&input, &inputs[i], sizeof input);
        return (int) (input >> 24);
    };

    std::vector<std::string> digest;
    for (const auto& lines : { digestLines ("tanh", tanhs, byTopByte), digestLines ("atan", atans, byTopByte),
                               digestLines ("single", singleValuesOf (singleValueInputs()), [] (std::size_t) { return 0; }) })
        digest.insert (digest.end(), lines.begin(), lines.end());

    {
        std::ofstream file (GRAVELHOUND_VECTOR_MATHS_DIGEST);
        for (const auto& line : digest)
            file << line << "\n";
        ASSERT_TRUE (file.good()) << GRAVELHOUND_VECTOR_MATHS_DIGEST;
    }

#ifdef GRAVELHOUND_REFERENCE_VECTOR_MATHS
    std::cout << "[ target   ] " << vectorMaths::targetName() << " against " GRAVELHOUND_REFERENCE_VECTOR_MATHS "\n";
    const auto reference = linesOf (GRAVELHOUND_REFERENCE_VECTOR_MATHS);
    ASSERT_EQ (reference.size(), digest.size()) << GRAVELHOUND_REFERENCE_VECTOR_MATHS;
    for (std::size_t i = 0; i < digest.size(); ++i)
        EXPECT_EQ (digest[i], reference[i]);
#endif
}
