// The module's IAudioProcessor::process as a host calls it on its audio
// thread: through the VST3 interfaces, with every buffer and parameter change
// made beforehand, from the very first call after setActive, while the test's
// main thread serves the host's run loop as a message thread does, with the
// editor open in a window on the X display or not.
//
// Every build counts the allocations the call makes (this binary replaces the
// global allocation functions and shows them to the module it loads). In the
// RealtimeSanitizer build each call is also made from a function marked
// non-blocking, so the sanitizer reports every allocation, lock and system
// call below it, inside the module and the framework included; a driver
// (realtime_reports.py) runs each case and holds the reports to the ones it
// names.

#include "HostedInstance.h"
#include "LinuxRunLoop.h"
#include "X11HostWindow.h"
#include "../realtime/AudioThread.h"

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

// One block's call, with its parameter changes, all made before the call.
struct HostBlock
{
    explicit HostBlock (int block) : call (pluckedNotes (block), &changes) {}

    ParameterChanges changes;
    ProcessCall call;
};

// The plug-in's editor, open in a window of the host's on the X display, its
// frame the host's run loop.
class OpenEditor
{
public:
    explicit OpenEditor (Vst::IEditController& controller)
        : view (controller.createView (Vst::ViewType::kEditor))
    {
        if (! window.isOpen() || view == nullptr)
            return;
        view->setFrame (&runLoop);
        attached = view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    ~OpenEditor()
    {
        if (view == nullptr)
            return;
        if (attached)
            view->removed();
        view->setFrame (nullptr);
        view->release();
    }

    OpenEditor (const OpenEditor&) = delete;
    OpenEditor& operator= (const OpenEditor&) = delete;

    bool isOpen() const   { return attached; }

    LinuxRunLoop runLoop;

private:
    X11HostWindow window;
    IPlugView* view;
    bool attached = false;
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

    // The allocations of each call, from the first after setActive on, made
    // on an audio thread of the test's, about one a millisecond.
    std::vector<size_t> play (bool knobsMoving, bool editorOpen = false)
    {
        HostedInstance instance (factory(), hostApplication);
        EXPECT_TRUE (instance.isComplete());
        auto hostBlocks = makeBlocks (instance, knobsMoving);

        std::unique_ptr<OpenEditor> editor;
        if (editorOpen)
        {
            editor = std::make_unique<OpenEditor> (*instance.controller);
            EXPECT_TRUE (editor->isOpen());
            EXPECT_TRUE (editor->runLoop.isInUse());
            editor->runLoop.serve (std::chrono::milliseconds (300));
        }
        instance.startProcessing();

        std::vector<tresult> results ((size_t) blocks);
        const auto counts = audioThread::play (blocks, [] (int) {}, [&] (int block)
        {
            results[(size_t) block] = processOnTheAudioThread (*instance.processor, hostBlocks[(size_t) block]->call.data);
        }, [&]
        {
            if (editor != nullptr)
                editor->runLoop.serve (std::chrono::milliseconds (5));
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        });

        EXPECT_EQ (std::count (results.begin(), results.end(), kResultOk), blocks);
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

TEST_F (Vst3Process, KnobsMovingWithTheEditorOpenAllocateNothing)
{
    const auto counts = play (true, true);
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
