// Hosts do odd things. Whatever a host does in whatever order, the processor
// neither crashes nor hangs nor hands back a sample that is not a number.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ProcessorHarness.h"
#include "editor/PluginEditor.h"

using harness::allFinite;
using harness::testSignal;

namespace
{
    // Runs one block and returns the processed copy. The signal is generated at the given rate
    // whatever the processor was prepared with, so the 0 Hz case still gets an ordinary 48 kHz
    // signal.
    juce::AudioBuffer<float> processed (GravelhoundAudioProcessor& p, int channels, int samples, double rate = 48000.0)
    {
        auto buffer = testSignal (channels, samples, rate);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        return buffer;
    }

    // Runs blocks on a second thread, as a host's audio thread, while the
    // test's own thread does something else.
    class AudioThread
    {
    public:
        // Starts processing at once, so prepareToPlay must already have been called on the
        // processor. The thread keeps references to both this object and the processor, and both
        // must outlive it.
        explicit AudioThread (GravelhoundAudioProcessor& processor)
            : thread ([this, &processor]
              {
                  juce::MidiBuffer midi;
                  while (! stop)
                  {
                      auto buffer = testSignal (2, 256, 48000.0);
                      processor.processBlock (buffer, midi);
                      // Latches: one bad block keeps this false for the rest of the run, so a test
                      // needs to ask just once at the end. This thread is the sole writer.
                      finite = finite && allFinite (buffer);
                      ++blocks;
                  }
              })
        {
        }

        ~AudioThread()
        {
            // The flag is read between blocks, so the block in progress finishes before join
            // returns. In the tests the AudioThread is declared after its processor and so is
            // destroyed first, even when an ASSERT leaves the test early.
            stop = true;
            thread.join();
        }

        // Lets at least this many more blocks run.
        void waitForBlocks (int count) const
        {
            // The block in progress at the time of the call counts as the first. A count of 2
            // therefore guarantees one block that began after the call.
            const auto target = blocks.load() + count;
            while (blocks.load() < target)
                std::this_thread::yield();
        }

        bool allOutputFinite() const   { return finite; }

    private:
        std::atomic<bool> stop { false }, finite { true };
        std::atomic<int> blocks { 0 };
        // Declared last because members are initialised in declaration order: the loop reads stop,
        // finite and blocks as soon as the thread starts.
        std::thread thread;
    };
}

TEST (HostileHost, OddCallsNeverYieldANonFiniteSample)
{
    struct Case
    {
        const char* what;
        // Returns each buffer the case produced, so one loop can check them all after the calls
        // are done.
        std::function<std::vector<juce::AudioBuffer<float>> (GravelhoundAudioProcessor&)> host;
    };

    const Case cases[] {
        { "processing before any prepareToPlay",
          [] (auto& p) { return std::vector { processed (p, 2, 512) }; } },
        { "prepareToPlay at 0 Hz",
          [] (auto& p) { p.prepareToPlay (0.0, 512); return std::vector { processed (p, 2, 512) }; } },
        { "prepareToPlay with a block size of 0",
          [] (auto& p) { p.prepareToPlay (48000.0, 0); return std::vector { processed (p, 2, 512) }; } },
        { "blocks of 0, 1 and 65536 samples",
          [] (auto& p)
          {
              p.prepareToPlay (48000.0, 512);
              // Braced lists are evaluated left to right, so the three blocks reach the same
              // processor in this order. The last is 128 times the 512 samples it was prepared
              // for.
              return std::vector { processed (p, 2, 0), processed (p, 2, 1), processed (p, 2, 65536) };
          } },
        { "buffers with no, one and three channels",
          [] (auto& p)
          {
              p.prepareToPlay (48000.0, 512);
              return std::vector { processed (p, 0, 512), processed (p, 1, 512), processed (p, 3, 512) };
          } },
        { "prepareToPlay again mid-stream at another rate",
          [] (auto& p)
          {
              p.prepareToPlay (44100.0, 512);
              auto first = processed (p, 2, 512, 44100.0);
              p.prepareToPlay (96000.0, 1024);
              return std::vector { first, processed (p, 2, 1024, 96000.0) };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so no case inherits another's preparation or filter
        // state.
        GravelhoundAudioProcessor p;
        for (const auto& buffer : c.host (p))
            EXPECT_TRUE (allFinite (buffer));
    }
}

TEST (HostileHost, StateRestoredWhileProcessing)
{
    // loud never processes audio; it exists to produce a state that differs from p's defaults.
    GravelhoundAudioProcessor p, loud;
    harness::setPlain (loud, "Fuzz", 11.0f);
    harness::setPlain (loud, "GlassyCleans", 1.0f);
    juce::MemoryBlock quietState, loudState;
    p.getStateInformation (quietState);
    loud.getStateInformation (loudState);

    p.prepareToPlay (48000.0, 256);
    AudioThread audio (p);

    for (int round = 0; round < 50; ++round)
    {
        // Alternating the two means each restore changes Fuzz and GlassyCleans instead of writing
        // the values already there.
        const auto& state = round % 2 == 0 ? loudState : quietState;
        p.setStateInformation (state.getData(), (int) state.getSize());
        // Two blocks, so that at least one runs from start to end with the restored state before
        // the next restore.
        audio.waitForBlocks (2);
    }

    EXPECT_TRUE (audio.allOutputFinite());
}

TEST (HostileHost, EditorOpenedAndClosedWhileProcessing)
{
    GravelhoundAudioProcessor p;
    harness::setPlain (p, "BPMMode", 1.0f);
    // The top of the BPM range. A beat at 500 BPM lasts 0.12 s, which is 5760 samples at 48 kHz or
    // 22.5 blocks of 256, so the 200 ticks below span several beats.
    harness::setPlain (p, "BPM", 500.0f);
    p.prepareToPlay (48000.0, 256);
    AudioThread audio (p);

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        auto* gravelhound = dynamic_cast<GravelhoundAudioProcessorEditor*> (editor.get());
        ASSERT_NE (gravelhound, nullptr);

        // The show's timer reads the beat count while the audio thread writes it.
        for (int tick = 0; tick < 20; ++tick)
        {
            // Called by hand because this test runs no message loop to fire the timer. The editor
            // is then destroyed at the end of the round with the audio thread still running.
            gravelhound->timerCallback();
            audio.waitForBlocks (1);
        }
    }

    EXPECT_TRUE (audio.allOutputFinite());
}
