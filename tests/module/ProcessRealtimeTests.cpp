// The module's IAudioProcessor::process as a host calls it on its audio
// thread: through the VST3 interfaces, with every buffer and parameter change
// made beforehand, from the very first call after setActive.
//
// Every build counts the allocations the call makes (this binary replaces the
// global allocation functions and shows them to the module it loads). In the
// RealtimeSanitizer build each call is also made from a function marked
// non-blocking, so the sanitizer reports every allocation, lock and system
// call below it, inside the module and the framework included; a driver
// (realtime_reports.py) runs each case and holds the reports to the ones it
// names.

#include "HostedInstance.h"
#include "../realtime/AllocationCounter.h"

#if defined(__clang__) && __has_cpp_attribute(clang::nonblocking)
 #define AUDIO_THREAD_CONTEXT [[clang::nonblocking]]
#else
 #define AUDIO_THREAD_CONTEXT
#endif

using namespace moduleHost;

namespace
{
constexpr int blocks = 400;
// The host's own bypass parameter, added by the framework's client.
constexpr Vst::ParamID bypassId = 0x62797073;

tresult processOnTheAudioThread (Vst::IAudioProcessor& processor, Vst::ProcessData& data) AUDIO_THREAD_CONTEXT
{
    return processor.process (data);
}

void allocateOnTheAudioThread() AUDIO_THREAD_CONTEXT
{
    static int* volatile escaped = nullptr;
    escaped = new int (3);
    delete escaped;
}

// One block's buffers and parameter changes, all made before the call.
struct HostBlock
{
    explicit HostBlock (int block) : input (pluckedNotes (block)), output (blockSize)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            in[c] = input.channels[c].data();
            out[c] = output.channels[c].data();
        }
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = in.data();
        outputBus.channelBuffers32 = out.data();

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
    }

    StereoBlock input, output;
    std::array<float*, 2> in {}, out {};
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    ParameterChanges changes;
    Vst::ProcessData data {};
};

class Vst3Process : public BuiltModule
{
protected:
    // Every parameter, and the bypass, moved in every block when asked, to a
    // value of its own in each: the bypass switches on for one block in four.
    std::vector<std::unique_ptr<HostBlock>> makeBlocks (HostedInstance& instance, bool knobsMoving)
    {
        std::vector<std::unique_ptr<HostBlock>> made;
        for (int block = 0; block < blocks; ++block)
        {
            made.push_back (std::make_unique<HostBlock> (block));
            for (int32 i = 0; knobsMoving && i < instance.controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                instance.controller->getParameterInfo (i, info);
                const auto value = info.id == bypassId ? (block % 4 == 3 ? 1.0 : 0.0)
                                                       : std::fmod (0.37 * (block + i), 1.0);
                made.back()->changes.set (info.id, value);
            }
        }
        return made;
    }

    // The allocations of each call, from the first after setActive on.
    std::vector<size_t> play (bool knobsMoving)
    {
        HostedInstance instance (factory(), hostApplication);
        EXPECT_TRUE (instance.isComplete());
        auto hostBlocks = makeBlocks (instance, knobsMoving);
        instance.startProcessing();

        std::vector<size_t> counts;
        counts.reserve ((size_t) blocks);
        for (auto& block : hostBlocks)
        {
            const allocations::CountAllocations counter;
            const auto result = processOnTheAudioThread (*instance.processor, block->data);
            counts.push_back (counter.count());
            EXPECT_EQ (result, kResultOk);
        }
        return counts;
    }
};

TEST_F (Vst3Process, KnobsStillAllocateNothing)
{
    const auto counts = play (false);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first call: " << counts[0];
}

TEST_F (Vst3Process, KnobsMovingEveryBlockAllocateNothing)
{
    const auto counts = play (true);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first call: " << counts[0];
}

// Without these two the tests above could pass with nothing watching.
TEST_F (Vst3Process, TheCounterSeesTheModulesOwnAllocations)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    auto stream = owned (new MemoryStream());
    const allocations::CountAllocations counter;
    instance.component->getState (stream);
    EXPECT_GT (counter.count(), 0u);
}

TEST_F (Vst3Process, ADeliberateAllocationIsSeen)
{
    // Where the module's calls are made: the RealtimeSanitizer reports it too.
    const allocations::CountAllocations counter;
    allocateOnTheAudioThread();
    EXPECT_EQ (counter.count(), 2u);
}
}
