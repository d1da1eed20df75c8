#pragma once

// A host's side of one plug-in instance, driven through the VST3 interfaces
// alone, and a test fixture holding the built module open.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"

#include "HostObjects.h"
#include "VST3Module.h"

namespace moduleHost
{
using namespace Steinberg;

constexpr double sampleRate = 48000.0;
constexpr int32 blockSize = 512;

// A name or title the plug-in gives in UTF-16, as ASCII ('?' for the rest).
template <size_t size>
std::string fromUtf16 (const char16 (&text)[size])
{
    std::string result;
    for (size_t i = 0; i < size && text[i] != 0; ++i)
        result += text[i] < 128 ? (char) text[i] : '?';
    return result;
}

struct StereoBlock
{
    std::array<std::vector<float>, 2> channels;

    explicit StereoBlock (int32 samples, float frequency = 0.0f)
    {
        for (auto& channel : channels)
            channel.assign ((size_t) samples, 0.0f);

        // A quiet guitar-like pair of partials, different in each channel.
        for (int32 i = 0; frequency > 0.0f && i < samples; ++i)
        {
            const auto phase = 2.0f * 3.14159265f * frequency * (float) i / (float) sampleRate;
            channels[0][(size_t) i] = 0.3f * std::sin (phase) + 0.1f * std::sin (3.0f * phase);
            channels[1][(size_t) i] = 0.2f * std::sin (1.5f * phase);
        }
    }

    bool operator== (const StereoBlock& other) const   { return channels == other.channels; }
};

// Block number `block` of a plucked low E with its octave, struck every
// second and decaying, different in each channel.
inline StereoBlock pluckedNotes (int block)
{
    StereoBlock result (blockSize);
    for (int32 i = 0; i < blockSize; ++i)
    {
        const auto t = (double) (block * blockSize + i) / sampleRate;
        const auto secondOfNote = t - (double) (int) t;
        const auto envelope = std::exp (-3.0 * secondOfNote);
        const auto phase = 2.0 * 3.141592653589793 * 82.41 * t;
        result.channels[0][(size_t) i] = (float) (envelope * (0.4 * std::sin (phase) + 0.15 * std::sin (2.0 * phase)));
        result.channels[1][(size_t) i] = (float) (envelope * 0.3 * std::sin (phase + 0.5));
    }
    return result;
}

// What a host hands the plug-in for one process call, made before the call:
// the block's input, room for its output, and the process data pointing at
// both and at the block's parameter changes.
struct ProcessCall
{
    ProcessCall (const StereoBlock& block, Vst::IParameterChanges* changes)
        : input (block), output ((int32) block.channels[0].size())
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
        data.numSamples = (int32) block.channels[0].size();
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = changes;
    }

    // The process data points into the call itself.
    ProcessCall (const ProcessCall&) = delete;
    ProcessCall& operator= (const ProcessCall&) = delete;

    StereoBlock input, output;
    std::array<float*, 2> in {}, out {};
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    Vst::ProcessData data {};
};

// One instance as a host makes it: the component, then its controller from
// the class ID the component names, both initialised with the host's context.
class HostedInstance
{
public:
    HostedInstance (IPluginFactory& factory, ConformanceHostApplication& hostApplication)
    {
        const auto componentClass = findClass (factory, kVstAudioEffectClass);
        tresult result = factory.createInstance (componentClass.cid, Vst::IComponent::iid, (void**) &component);
        if (result != kResultOk || component == nullptr)
            return;

        component->initialize (&hostApplication);

        if (component->getControllerClassId (controllerClass) != kResultOk)
            return;

        result = factory.createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller);
        if (result != kResultOk || controller == nullptr)
            return;

        controller->initialize (&hostApplication);
        parametersBeforeConnecting = controller->getParameterCount();

        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
    }

    ~HostedInstance()
    {
        if (processor != nullptr)
        {
            if (active)
            {
                processor->setProcessing (false);
                component->setActive (false);
            }
            processor->release();
        }

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (FUnknown* point : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint })
            if (point != nullptr)
                point->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    HostedInstance (const HostedInstance&) = delete;
    HostedInstance& operator= (const HostedInstance&) = delete;

    bool isComplete() const
    {
        return component != nullptr && controller != nullptr && processor != nullptr
            && componentPoint != nullptr && controllerPoint != nullptr;
    }

    // beforeActivating runs where hosts set up an instance's values: after the
    // processing setup, before it is switched on.
    void startProcessing (const std::function<void()>& beforeActivating = {}, double rate = sampleRate)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, rate };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);

        // Hosts switch on the buses the plug-in marks active by default;
        // until then the plug-in sees no channels.
        for (auto direction : { Vst::kInput, Vst::kOutput })
            ASSERT_EQ (component->activateBus (Vst::kAudio, direction, 0, true), kResultOk);

        if (beforeActivating)
            beforeActivating();

        ASSERT_EQ (component->setActive (true), kResultOk);
        processor->setProcessing (true);
        active = true;
    }

    StereoBlock process (const StereoBlock& input, ParameterChanges* changes = nullptr)
    {
        ProcessCall call (input, changes);
        EXPECT_EQ (processor->process (call.data), kResultOk);
        return call.output;
    }

    std::vector<char> saveState()
    {
        auto stream = owned (new MemoryStream());
        EXPECT_EQ (component->getState (stream), kResultOk);
        return { stream->getData(), stream->getData() + stream->getSize() };
    }

    // As a host restores a project: the component first, then the
    // controller from the same bytes.
    void restoreState (std::vector<char> bytes)
    {
        auto stream = owned (new MemoryStream (bytes.data(), (TSize) bytes.size()));
        EXPECT_EQ (component->setState (stream), kResultOk);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    TUID controllerClass {};
    int32 parametersBeforeConnecting = -1;

private:
    static PClassInfo findClass (IPluginFactory& factory, const char* category)
    {
        PClassInfo info {};
        for (int32 i = 0; i < factory.countClasses(); ++i)
            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
                return info;
        return {};
    }

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false;
};

// The bundle the tests load: the one just built, unless
// GRAVELHOUND_VST3_UNDER_TEST names another, such as one an installer put in
// its place.
inline std::string bundleUnderTest()
{
    const char* other = std::getenv ("GRAVELHOUND_VST3_UNDER_TEST");
    return other != nullptr && *other != 0 ? std::string (other) : std::string (GRAVELHOUND_BUILT_VST3);
}

class BuiltModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isOpen()) << module.error();
    }

    IPluginFactory& factory()   { return *module.getFactory(); }

    VST3Module module { bundleUnderTest() };
    ConformanceHostApplication hostApplication;
};
}
