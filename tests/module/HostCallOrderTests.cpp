// The same settings reached in the orders real hosts use: before processing
// starts, in the first process call, while playing, and by restoring a saved
// state before or after activating. Whatever the order, once a change has
// taken effect the module must sound as it does with those settings in place
// from the start, as the offline renderer plays it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "HostedInstance.h"

using namespace moduleHost;

namespace
{
    constexpr Vst::ParamID fuzzId = 2201711, biasId = 2070233, glassyId = 1086401095;

    struct Settings
    {
        const char* name;
        std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> values;
    };

    const Settings settingsTable[] = {
        { "Fuzz 8 with Glassy Cleans", { { fuzzId, 8.0 / 11.0 }, { glassyId, 1.0 } } },
        { "Fuzz 3 with Bias 9", { { fuzzId, 3.0 / 11.0 }, { biasId, 0.9 } } },
    };

    // About 2 s of playing before a change while playing, 4 s for the change
    // to settle and 1 s compared, at 48 kHz in blocks of 512.
    constexpr int changeBlock = 188, settleBlocks = 375, comparedBlocks = 94;
    constexpr int totalBlocks = changeBlock + settleBlocks + comparedBlocks;

    // After a change, a row and the reference have the same settings and input
    // and differ only in the state their filters carry. Every state but the two
    // 1 Hz DC trackers forgets within milliseconds: the slowest, the bass
    // follower, keeps 0.99 of itself per sample, e^-480 after a second. A
    // tracker's gap shrinks as exp(-2 pi t). The trackers follow values within
    // +-6.44 (the drive stage) and +-4.16 (the shaper), so the gaps start below
    // 12.88 + 8.32 and after 4 s stand below 21.2 x 1.2e-11 = 2.6e-10. From a
    // tracker to the output nothing amplifies more than the shaper's steepest
    // slope (about 80 at full drive) times the soft clipper's (4.1), so that
    // leaves under 1e-7. What remains is rounding: the two runs settle to
    // within a last bit of each other, not to equality, and a last bit of the
    // shaper's input (6e-8 near its steep middle) through the same slopes comes
    // to 2e-5. The bound allows five times that.
    constexpr double settledBound = 1e-4;

    enum class Order
    {
        reference,                // the renderer's: set before setupProcessing
        setBeforeActivating,      // set on the controller between setupProcessing and setActive
        firstProcessCall,         // IParameterChanges in the first process call
        whilePlaying,             // IParameterChanges after about 2 s of playing
        stateBeforeActivating,    // setState before setActive
        stateAfterActivating,     // setState after setActive, before the first process call
        stateWhilePlaying,        // setState between process calls after about 2 s
    };

    struct Row
    {
        const char* name;
        Order order;
        int firstComparedBlock;   // 0: the whole render must be identical
    };

    const Row rows[] = {
        { "values set before setActive", Order::setBeforeActivating, 0 },
        { "values in the first process call", Order::firstProcessCall, settleBlocks },
        { "values after 2 s of processing", Order::whilePlaying, changeBlock + settleBlocks },
        { "setState before setActive", Order::stateBeforeActivating, 0 },
        { "setState after setActive", Order::stateAfterActivating, 0 },
        { "setState between process calls", Order::stateWhilePlaying, changeBlock + settleBlocks },
    };

    void setOnController (HostedInstance& instance, const Settings& settings)
    {
        for (const auto& [id, value] : settings.values)
            instance.controller->setParamNormalized (id, value);
    }

    // The bytes a host saves for an instance holding the settings.
    std::vector<char> savedStateOf (IPluginFactory& factory, ConformanceHostApplication& host, const Settings& settings)
    {
        HostedInstance instance (factory, host);
        setOnController (instance, settings);
        return instance.saveState();
    }

    std::vector<StereoBlock> play (IPluginFactory& factory, ConformanceHostApplication& host,
                                   const Settings& settings, Order order, bool silence = false)
    {
        const auto state = savedStateOf (factory, host, settings);

        HostedInstance instance (factory, host);
        EXPECT_TRUE (instance.isComplete());
        if (order == Order::reference)
            setOnController (instance, settings);

        instance.startProcessing ([&]
        {
            if (order == Order::setBeforeActivating)
                setOnController (instance, settings);
            else if (order == Order::stateBeforeActivating)
                instance.restoreState (state);
        });
        if (order == Order::stateAfterActivating)
            instance.restoreState (state);

        std::vector<StereoBlock> output;
        for (int block = 0; block < totalBlocks; ++block)
        {
            ParameterChanges changes;
            const auto deliverNow = (order == Order::firstProcessCall && block == 0)
                                 || (order == Order::whilePlaying && block == changeBlock);
            if (deliverNow)
                for (const auto& [id, value] : settings.values)
                    changes.set (id, value);

            if (order == Order::stateWhilePlaying && block == changeBlock)
                instance.restoreState (state);

            output.push_back (instance.process (silence ? StereoBlock (512) : pluckedNotes (block), &changes));
        }
        return output;
    }

    double largestDifference (const std::vector<StereoBlock>& a, const std::vector<StereoBlock>& b, int fromBlock)
    {
        double largest = 0.0;
        for (size_t block = (size_t) fromBlock; block < a.size(); ++block)
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < a[block].channels[c].size(); ++i)
                    largest = std::max (largest, (double) std::abs (a[block].channels[c][i] - b[block].channels[c][i]));
        return largest;
    }
}

TEST_F (BuiltModule, EveryHostCallOrderReachesTheSoundOfTheSettings)
{
    for (const auto& settings : settingsTable)
    {
        const auto reference = play (factory(), hostApplication, settings, Order::reference);
        const auto untouched = play (factory(), hostApplication, { "defaults", {} }, Order::reference);

        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (settings.name) + ", " + row.name);
            const auto output = play (factory(), hostApplication, settings, row.order);

            const auto difference = largestDifference (output, reference, row.firstComparedBlock);
            std::printf ("%-26s %-34s largest difference %.3g\n", settings.name, row.name, difference);

            if (row.firstComparedBlock == 0)
                EXPECT_EQ (difference, 0.0);
            else
                EXPECT_LE (difference, settledBound);

            // The compared stretch is not one the settings leave alone.
            EXPECT_GT (largestDifference (untouched, reference, row.firstComparedBlock), 0.05);
        }
    }
}

TEST_F (BuiltModule, AProjectOpenedIntoAnActiveInstanceStartsSettled)
{
    // A host opening a project restores its state into an instance it has
    // already activated: over silence it must start as quietly as one that
    // had the values before it was prepared, not burst out of filters
    // settled for other values.
    const Settings opened[] = {
        { "Bias 8", { { biasId, 0.8 } } },
        { "Fuzz 11, Glassy Cleans, Tone 8.25, Bass 5.5, Bias 7.5",
          { { fuzzId, 1.0 }, { glassyId, 1.0 }, { 2612626, 0.75 }, { 2063103, 0.5 }, { biasId, 0.75 } } },
    };

    // The peak of the first block, and of the blocks about 0.5, 1, 2 and 3 s in.
    const auto peaks = [] (const std::vector<StereoBlock>& output)
    {
        std::vector<double> found;
        for (const auto block : { 0, 47, 94, 188, 281 })
        {
            double peak = 0.0;
            for (const auto& channel : output[(size_t) block].channels)
                for (const auto sample : channel)
                    peak = std::max (peak, (double) std::abs (sample));
            found.push_back (peak);
        }
        return found;
    };

    for (const auto& settings : opened)
    {
        SCOPED_TRACE (settings.name);
        const auto control = play (factory(), hostApplication, settings, Order::reference, true);
        const auto restored = play (factory(), hostApplication, settings, Order::stateAfterActivating, true);

        const auto controlPeaks = peaks (control), restoredPeaks = peaks (restored);
        std::printf ("%-52s peaks at 0, 0.5, 1, 2, 3 s: restored %.2g %.2g %.2g %.2g %.2g, control %.2g %.2g %.2g %.2g %.2g\n",
                     settings.name, restoredPeaks[0], restoredPeaks[1], restoredPeaks[2], restoredPeaks[3], restoredPeaks[4],
                     controlPeaks[0], controlPeaks[1], controlPeaks[2], controlPeaks[3], controlPeaks[4]);
        EXPECT_EQ (restoredPeaks, controlPeaks);
        EXPECT_EQ (largestDifference (restored, control, 0), 0.0);
    }
}
