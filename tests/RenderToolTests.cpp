// The offline renderer, run as a person runs it, and its parts.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AudioFiles.h"
#include "Automation.h"
#include "BatchRender.h"
#include "BatchShard.h"
#include "BatchWorker.h"
#include "BuiltPlugin.h"
#include "core/FactoryPresets.h"
#include "CsvTable.h"
#include "IdenticalBuffers.h"
#include "NestedState.h"
#include "OfflineRender.h"
#include "PluginParameters.h"
#include "RecordingReader.h"
#include "FrequencyContent.h"

// POSIX leaves this variable for the program to declare itself. The tests that call posix_spawn
// directly pass it on, so that the renderer they start gets the same environment as the tests.
extern char** environ;

namespace
{
    // The exit code starts at -1, which no expectation in these tests asks for, so a tool that
    // could not be started at all cannot pass for one that ran and succeeded or refused.
    struct ToolRun
    {
        int exitCode = -1;
        juce::String output;   // standard output, or standard error when asked for errors
    };

    // Runs the tool to its end and gives back one of its two streams, picked by captureErrors. A
    // test that has to look at both streams of the same run uses runRendererFully instead.
    ToolRun runRenderer (const juce::StringArray& arguments, bool captureErrors)
    {
        // The command goes as a list of arguments and not as one line, so names with spaces,
        // commas or quotes reach the tool as they are, with no quoting.
        juce::StringArray command { GRAVELHOUND_RENDER_TOOL };
        command.addArray (arguments);

        juce::ChildProcess process;
        if (! process.start (command, captureErrors ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
            return {};

        // The output is read to its end before the wait. The other way round, a tool that prints
        // more than the pipe holds would stand still until somebody reads, and the wait would run
        // out its whole minute.
        const auto text = process.readAllProcessOutput();
        // The exit code on the next line means something only once the process is over. Output can
        // end slightly before the process does, hence this wait, of at most 60 seconds.
        process.waitForProcessToFinish (60000);
        return { (int) process.getExitCode(), text };
    }

    // A short guitar-like test recording: two decaying partials per channel.
    juce::AudioBuffer<float> testRecording (int channels, double sampleRate, double seconds)
    {
        juce::AudioBuffer<float> audio (channels, (int) (sampleRate * seconds));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto t = i / sampleRate;
                // Channel 0 sounds at 146.8 Hz and channel 1 at 147.8 Hz, so swapped or doubled
                // channels would show. The sum stays below 0.4 * (1 + 0.4) = 0.56, so writing it
                // as PCM clips nothing.
                audio.setSample (c, i, (float) (0.4 * std::exp (-3.0 * t)
                                                * (std::sin (2.0 * juce::MathConstants<double>::pi * (146.8 + c) * t)
                                                   + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t))));
            }
        return audio;
    }

    // Gives each test a folder of its own with one recording in it, in.wav: stereo, 44100 Hz, half
    // a second, which is 22050 frames. The test framework makes a new fixture object per test, so
    // nothing one test writes is there for the next.
    class RenderTool : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure in here keeps the test's body from running, so the bodies can count
            // on the folder and in.wav being there.
            ASSERT_TRUE (folder.createDirectory());
            juce::String error;
            // Written as 32-bit float, so the samples in the file are those of testRecording to
            // the bit. Tests that call testRecording (2, 44100.0, 0.5) again for their own
            // reference depend on that.
            ASSERT_TRUE (writeAudioFile (input, testRecording (2, 44100.0, 0.5), 44100.0, OutputFormat::wav, 32, error)) << error;
        }

        void TearDown() override
        {
            // Takes everything in the folder with it, including what a failed test left. Files a
            // test makes therefore belong under path() and not elsewhere.
            folder.deleteRecursively();
        }

        // Hidden files too: a renderer's temporary file must not be left behind.
        juce::StringArray filesInFolder() const
        {
            // Looks at this one level only, but lists folders as well as files, so an output
            // folder made by a refused batch shows up as a new name.
            juce::StringArray names;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());
            // The order in which a directory is listed is up to the file system. Two listings can
            // be compared only after sorting.
            names.sort (false);
            return names;
        }

        juce::String path (const char* name) const   { return folder.getChildFile (name).getFullPathName(); }

        // A name not yet in use is picked, so a folder left over from a broken run is neither
        // mixed with this one nor deleted by TearDown. The folder itself is made in SetUp.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("gravelhound-render-test", "");
        // Has to stay below folder: members are initialised in the order of their declaration, and
        // this one is worked out from the other.
        const juce::File input = folder.getChildFile ("in.wav");
    };
}

// Runs one table of wrong invocations through the tool and holds each to the same contract: its
// exit code, the tool's name in front, the reason, a single line, and a folder that looks as it
// did before. In the table, 2 stands for a command line that cannot be meant and 1 for a file that
// is missing or cannot be used.
TEST_F (RenderTool, RefusesBadInvocationsWithOneLineAndWritesNothing)
{
    // A file that exists but holds no audio, so that its case gets past the check for a missing
    // file and on to the reader. It must be written before the folder is listed below, or it would
    // count as something the tool made.
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");

    // The message is a part of the line and not the whole of it, so a case can leave out the full
    // path that the tool prints or wording that an earlier case has already checked.
    struct Case { juce::StringArray arguments; int exitCode; const char* message; };
    const Case cases[] {
        { { "--set", "Loudness=3", path ("in.wav"), path ("out.wav") }, 2,
          "no parameter 'Loudness'; the parameters are: Fuzz, BPM Mode, BPM, BPM Auto Mode, Tone, Bass, Gate, Bias, Glassy Cleans, Bypass" },
        { { "--set", "Fuzz=12", path ("in.wav"), path ("out.wav") }, 2, "Fuzz must be from 0.0 to 11.0, not 12" },
        { { "--set", "BPM=-1", path ("in.wav"), path ("out.wav") }, 2, "BPM must be from 0 to 500, not -1" },
        { { "--set", "Tone=loud", path ("in.wav"), path ("out.wav") }, 2, "Tone takes a number from 0.0 to 11.0, not 'loud'" },
        { { "--set", "Glassy Cleans=maybe", path ("in.wav"), path ("out.wav") }, 2, "Glassy Cleans is a switch: use on or off, not 'maybe'" },
        { { "--set", "Fuzz", path ("in.wav"), path ("out.wav") }, 2, "--set takes NAME=VALUE, not 'Fuzz'" },
        { { "--automate", "Fuzz", path ("in.wav"), path ("out.wav") }, 2, "--automate takes NAME=TIME:VALUE,TIME:VALUE,..., not 'Fuzz'" },
        { { "--automate", "Fuzz=", path ("in.wav"), path ("out.wav") }, 2, "--automate for Fuzz has no points" },
        { { "--automate", "Fuzz=0:0,soon:11", path ("in.wav"), path ("out.wav") }, 2,
          "--automate points are TIME:VALUE in seconds and the parameter's units, not 'soon:11'" },
        { { "--automate", "Fuzz=-1:0", path ("in.wav"), path ("out.wav") }, 2, "--automate times start at 0, not -1:0" },
        { { "--automate", "Fuzz=2:0,1:11", path ("in.wav"), path ("out.wav") }, 2, "--automate times must not go back: 1:11 comes after 2 s" },
        { { "--automate", "Fuzz=0:0,1:12", path ("in.wav"), path ("out.wav") }, 2, "Fuzz must be from 0.0 to 11.0, not 12" },
        { { "--automate", "Loudness=0:1", path ("in.wav"), path ("out.wav") }, 2, "no parameter 'Loudness' to automate" },
        { { "--tempo", "fast", path ("in.wav"), path ("out.wav") }, 2, "--tempo takes beats per minute above 0, not 'fast'" },
        { { path ("in.wav"), path ("out.mp3") }, 2, "OUTPUT must end in .wav, .flac, .aif or .aiff, not 'out.mp3'" },
        { { path ("in.wav"), path ("out") }, 2, "OUTPUT must end in .wav, .flac, .aif or .aiff, not 'out'" },
        { { "--bits", "32", path ("in.wav"), path ("out.flac") }, 2, "--bits 32 is not possible in FLAC: use 24 or 16" },
        { { "--bits", "32", path ("in.wav"), path ("out.aiff") }, 2, "--bits 32 is not possible in AIFF: use 24 or 16" },
        { { "--bits", "8", path ("in.wav"), path ("out.wav") }, 2, "--bits takes 32 (float), 24 or 16 (PCM), not '8'" },
        { { "--format", "flac", path ("in.wav"), path ("out.wav") }, 2, "--format is for a batch (-o DIR)" },
        { { path ("in.wav"), "-o", path ("batch"), "--format", "ogg" }, 2, "--format takes wav, flac or aiff, not 'ogg'" },
        { { path ("in.wav"), "-o", path ("batch"), "--jobs", "0" }, 2, "--jobs takes a number of workers from 1, not '0'" },
        { { path ("in.wav"), "-o", path ("batch"), "--plot", path ("p.png") }, 2, "--state-out and --plot are for one INPUT, not a batch" },
        { { "-o", path ("batch") }, 2, "-o DIR takes at least one INPUT" },
        { { "--only-missing", path ("in.wav"), path ("out.wav") }, 2, "--only-missing is for a batch (-o DIR)" },
        { { path ("in.wav"), path ("in.flac"), "-o", path ("batch") }, 2, "would both be written to" },
        { { path ("in.wav"), "-o", path (""), "--format", "wav" }, 2, "refusing to overwrite the input" },
        // A batch's settings are tried before any file, and nothing is made.
        { { "--set", "Fuzz=12", path ("in.wav"), "-o", path ("batch") }, 2, "Fuzz must be from 0.0 to 11.0, not 12" },
        { { "--automate", "Loudness=0:1", path ("in.wav"), "-o", path ("batch") }, 2, "no parameter 'Loudness' to automate" },
        { { "--plugin", path ("Nowhere.vst3"), path ("in.wav"), "-o", path ("batch") }, 1, "no plug-in at" },
        { { "--state-in", path ("missing.state"), path ("in.wav"), "-o", path ("batch") }, 1, "cannot read the state file" },
        { { "--manifest", path ("jobs.csv"), path ("in.wav"), path ("out.wav") }, 2, "--manifest renders into a folder: give it -o DIR" },
        { { "--manifest", path ("jobs.csv"), path ("in.wav"), "-o", path ("batch") }, 2, "--manifest names the INPUTs" },
        { { "--manifest", path ("jobs.csv"), "-o", path ("batch") }, 1, "cannot read the manifest" },
        { { "--keep-going", path ("in.wav"), "-o", path ("batch") }, 2, "--keep-going is for a --manifest" },
        { { "--shard", "1/2", path ("in.wav"), path ("out.wav") }, 2, "--shard is for a batch (-o DIR)" },
        { { "--shard", "0/2", path ("in.wav"), "-o", path ("batch") }, 2, "--shard takes K/N, the K-th of N parts with K from 1 to N, not '0/2'" },
        { { "--shard", "3/2", path ("in.wav"), "-o", path ("batch") }, 2, "not '3/2'" },
        { { "--shard", "1/", path ("in.wav"), "-o", path ("batch") }, 2, "not '1/'" },
        { { "--shard", "-1/2", path ("in.wav"), "-o", path ("batch") }, 2, "not '-1/2'" },
        { { "--preset", "Loudest", path ("in.wav"), path ("out.wav") }, 2,
          "no preset 'Loudest'; the presets are: Clean Boost, Gravelhound, Gated Sputter, Glass Lead, Dark Wall, Starved Bias, Tempo Show, Full Gravel" },
        { { "--loud", path ("in.wav"), path ("out.wav") }, 2, "unknown option --loud" },
        { { path ("in.wav") }, 2, "expected INPUT and OUTPUT, got 1 file names" },
        { { path ("in.wav"), path ("in.wav") }, 2, "refusing to overwrite the input" },
        { { path ("in.wav"), path ("out.wav"), "--plot", path ("in.wav") }, 2, "refusing to overwrite the input" },
        { { path ("missing.wav"), path ("out.wav") }, 1, "no such file" },
        { { path ("notes.txt"), path ("out.wav") }, 1, "not a WAV, AIFF or FLAC file" },
        { { "--plugin", path ("Nowhere.vst3"), path ("in.wav"), path ("out.wav") }, 1, "no plug-in at" },
        { { "--state-in", path ("missing.state"), path ("in.wav"), path ("out.wav") }, 1, "cannot read the state file" },
    };

    // Taken once, before the first run. As the cases share the folder, anything one of them leaves
    // behind fails that case and the ones after it; the first failure is the one to look at.
    const auto before = filesInFolder();
    // Some cases name the input as the output or as the plot, and a listing of names would not
    // show that it had been overwritten. Its content is kept here and compared after the last run.
    const auto inputBytes = input.loadFileAsString();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderer (c.arguments, true);

        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.startsWith ("gravelhound-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Only the line break at the very end is trimmed away, so a break found after that means
        // the refusal took more than one line.
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_EQ (filesInFolder(), before);
    }

    EXPECT_EQ (input.loadFileAsString(), inputBytes);
}

// Holds the tool to the plug-in itself: the same recording and settings go once through the tool
// and files, and once through the built plug-in loaded into this process. The two outputs have to
// be identical, not merely close.
TEST_F (RenderTool, WritesWhatTheHostedPluginPlaysInProcess)
{
    // Mono and stereo, each at its own rate.
    struct Case { int channels; double sampleRate; };
    // The two cases differ in both channel count and rate, so a renderer that fixed either one, or
    // resampled, would fail at least one of them.
    for (const auto c : { Case { 1, 48000.0 }, Case { 2, 44100.0 } })
    {
        SCOPED_TRACE (c.channels);
        const auto recording = testRecording (c.channels, c.sampleRate, 0.5);
        juce::String error;
        // Takes the place of the in.wav that SetUp wrote, as that one is stereo at 44100 Hz in
        // both rounds.
        ASSERT_TRUE (writeAudioFile (input, recording, c.sampleRate, OutputFormat::wav, 32, error)) << error;

        // The parameters are set in the units a person types, two of them by names without spaces.
        // Below, the hosted plug-in gets the same settings as positions from 0 to 1.
        const auto run = runRenderer ({ "--set", "Fuzz=8", "--set", "GlassyCleans=On", "--set", "BPM=140",
                                        input.getFullPathName(), path ("out.wav") }, false);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.startsWith ("rendered 0.5 s in ")) << run.output;
        EXPECT_TRUE (run.output.trimEnd().endsWith ("x real time)")) << run.output;

        const auto written = readRecording (folder.getChildFile ("out.wav"));
        ASSERT_TRUE (written.error.isEmpty()) << written.error;
        EXPECT_EQ (written.sampleRate, c.sampleRate);

        auto plugin = loadBuiltPlugin (c.sampleRate);
        ASSERT_NE (plugin, nullptr);
        const auto& parameters = plugin->getParameters();
        // A host sets a parameter by its index and as a share of its range: index 0 is Fuzz, 8 of
        // 11; index 8 the Glassy Cleans switch; index 2 BPM, 140 of 500, which is 0.28. A change
        // in the order of the plug-in's parameters breaks these lines.
        parameters[0]->setValueNotifyingHost (8.0f / 11.0f);
        parameters[8]->setValueNotifyingHost (1.0f);
        parameters[2]->setValueNotifyingHost (140.0f / 500.0f);

        // A copy, because the render works in place and the untouched recording is needed for the
        // check that follows it.
        auto expected = recording;
        ASSERT_TRUE (renderInPlace (*plugin, expected, c.sampleRate, nullptr).completed);
        // Guards the comparison below it: if neither side had processed anything, the two would
        // agree just as well. The plug-in must have changed the sound for their agreement to mean
        // anything.
        EXPECT_FALSE (harness::identical (expected, recording));
        EXPECT_TRUE (harness::identical (written.audio, expected));
    }
}

TEST_F (RenderTool, PlaysAutomationAsAHostDoesBlockByBlock)
{
    // A fuzz swell and a switch thrown half-way, against the hosted plug-in
    // given the lanes' values before every block of 512 samples.
    const auto run = runRenderer ({ "--automate", "Fuzz=0:0,0.4:11", "--automate", "Glassy Cleans=0:0,0.25:0,0.25:1",
                                    input.getFullPathName(), path ("out.wav") }, false);
    // The expected sound is computed below without the tool's lanes, by a callback that sets the
    // parameters, so a mistake in reading the lanes cannot cancel itself out.
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto written = readRecording (folder.getChildFile ("out.wav"));
    ASSERT_TRUE (written.error.isEmpty()) << written.error;

    auto plugin = loadBuiltPlugin (44100.0);
    ASSERT_NE (plugin, nullptr);
    auto* fuzz = plugin->getParameters()[0];
    auto* glassy = plugin->getParameters()[8];

    // The same call as in SetUp, so these are the very samples the tool read from in.wav.
    auto expected = testRecording (2, 44100.0, 0.5);
    ASSERT_TRUE (renderInPlace (*plugin, expected, 44100.0, nullptr, [&] (juce::int64 firstSample)
    {
        // The time of the block's first sample holds for the whole block. Block 22 starts at
        // sample 22 * 512 = 11264, which is 0.2554 s, so Fuzz stands at 11 * 0.2554 / 0.4, about
        // 7.02, until the next block.
        const auto seconds = (double) firstSample / 44100.0;
        // Worked out as the lane does: the plain value, then back to 0 to 1.
        fuzz->setValueNotifyingHost (seconds < 0.4 ? (float) ((11.0 * (seconds / 0.4)) / 11.0) : 1.0f);
        // The lane has two points at 0.25 s, and the later one counts from that time on, hence >=
        // and not >. Block 21 starts at 0.2438 s and is still off, so the switch goes on at sample
        // 11264 and not at the exact 11025.
        glassy->setValueNotifyingHost (seconds >= 0.25 ? 1.0f : 0.0f);
    }).completed);

    EXPECT_TRUE (harness::identical (written.audio, expected));
}

TEST (RenderAutomation, ReadsStraightLinesBetweenPointsAndHoldsTheEnds)
{
    // The spaces after the commas are part of the test: they must not end up in a point or make it
    // unreadable. The two points at 3 s make a drop from 6 to 0 in no time.
    const auto lane = parseAutomationLane ("Fuzz=1:2, 3:6, 3:0, 5:1");
    ASSERT_TRUE (lane.error.isEmpty()) << lane.error;
    EXPECT_EQ (lane.lane.parameter, "Fuzz");

    // Between 1:2 and 3:6, two seconds in is half-way: 2 + (6 - 2) * 1 / 2 = 4. Between 3:0 and
    // 5:1, four seconds in gives 0.5. Before the first point the lane holds 2, and after the last,
    // even at 60 s, it holds 1.
    const struct { double seconds, value; } cases[] {
        { 0.0, 2.0 }, { 1.0, 2.0 }, { 2.0, 4.0 }, { 2.5, 5.0 },
        { 3.0, 0.0 },   // a step: the later of two points at one time counts from that time on
        { 4.0, 0.5 }, { 5.0, 1.0 }, { 60.0, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (lane.lane.valueAt (c.seconds), c.value) << c.seconds << " s";
}

TEST_F (RenderTool, TheOutputFormatFollowsTheFileName)
{
    // A float WAV of the same render is the yardstick for the formats below, as it holds the
    // samples without any rounding.
    const auto reference = runRenderer ({ input.getFullPathName(), path ("reference.wav") }, false);
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    const auto expected = readRecording (folder.getChildFile ("reference.wav")).audio;

    // Each format read back equals the float render within its quantisation.
    struct Case { const char* name; juce::StringArray bits; const char* formatName; unsigned int bitsPerSample; };
    // No bits means the default, 32-bit float for WAV and 24 bits for FLAC and AIFF. The
    // upper-case ending shows that case does not matter, and .aif has to give the same format as
    // .aiff.
    const Case cases[] {
        { "out.wav", {}, "WAV file", 32 },
        { "out-24.wav", { "--bits", "24" }, "WAV file", 24 },
        { "out-16.wav", { "--bits", "16" }, "WAV file", 16 },
        { "out.flac", {}, "FLAC file", 24 },
        { "out-16.FLAC", { "--bits", "16" }, "FLAC file", 16 },
        { "out.aiff", {}, "AIFF file", 24 },
        { "out.aif", { "--bits", "16" }, "AIFF file", 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts from the options of the case, which may be none, and puts the two file names
        // behind them.
        auto arguments = c.bits;
        arguments.addArray ({ input.getFullPathName(), path (c.name) });
        const auto run = runRenderer (arguments, false);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // The file is opened with the framework's own formats, so its kind and sample size are
        // judged by a reader other than the one the tool uses for its recordings.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (c.name)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.formatName);
        EXPECT_EQ (reader->bitsPerSample, c.bitsPerSample);

        const auto written = readRecording (folder.getChildFile (c.name));
        ASSERT_EQ (written.audio.getNumSamples(), expected.getNumSamples());
        ASSERT_EQ (written.audio.getNumChannels(), expected.getNumChannels());
        EXPECT_EQ (written.sampleRate, 44100.0);

        // PCM holds full scale at most: the soft clipper's peaks of 1.0005 are cut.
        const auto step = c.bitsPerSample == 32 ? 0.0f : 1.0f / (float) (1 << (c.bitsPerSample - 1));
        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                // PCM is lopsided: 16 bits reach -1 but only 32767 / 32768 upwards, so the float
                // render is limited to that range before it is compared. A float file has no such
                // limit and is compared as it is.
                const auto held = c.bitsPerSample == 32 ? expected.getSample (channel, i)
                                                        : juce::jlimit (-1.0f, 1.0f - step, expected.getSample (channel, i));
                // One step is 1 / 32768 at 16 bits and 1 / 8388608 at 24. For a float file it is
                // 0, so there the test asks for equal samples.
                ASSERT_LE (std::abs (written.audio.getSample (channel, i) - held), step)
                    << "channel " << channel << ", sample " << i;
            }
    }
}

namespace
{
    // A file that cannot be read gives an empty block and no failure, and two empty blocks are
    // equal. Check the exit code or the file's existence before trusting a comparison made with
    // this.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // Damage of the kinds a folder of recordings holds, done to files the
    // renderer itself wrote: a header field set to what the bytes do not hold.
    size_t offsetOf (const juce::MemoryBlock& bytes, const char* chunk)
    {
        // Looks for the four letters anywhere and takes the first place they occur; it does not
        // walk the chunks. This suits files the renderer has just written, whose headers come
        // before the audio.
        const auto* data = static_cast<const char*> (bytes.getData());
        for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, chunk, 4) == 0)
                return i;
        // A fatal assertion can only be used in a function that returns nothing, so the failure is
        // recorded and the start of the file returned. The test is then marked failed whatever the
        // caller does with it.
        ADD_FAILURE() << "no " << chunk << " chunk";
        return 0;
    }

    // Writes the lowest count bytes of the value with the highest of them first: 0xFFFD in two
    // bytes becomes FF, then FD. It overwrites in place and does not grow the block, so the field
    // has to lie inside it already.
    void putBigEndian (juce::MemoryBlock& bytes, size_t at, juce::uint64 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes[at + (size_t) i] = (char) (value >> (8 * (count - 1 - i)));
    }

    // A WAV file's data chunk claiming more bytes than the file has.
    juce::MemoryBlock withWavDataLength (juce::MemoryBlock bytes, juce::uint32 length)
    {
        // The four bytes after the chunk's name are its length. The block came in by value, so the
        // caller's undamaged copy stays whole and can be damaged again in another way.
        const auto at = offsetOf (bytes, "data") + 4;
        // WAV keeps its numbers lowest byte first, unlike AIFF and FLAC, so putBigEndian cannot be
        // used here. 2370000000 is 0x8D435480 and is written as 80 54 43 8D.
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = (char) (length >> (8 * i));
        return bytes;
    }

    // A 16-bit stereo AIFF file's frame count and sample size in its COMM
    // chunk, and the length of its SSND chunk to match the frames.
    juce::MemoryBlock withAiffFramesAndSampleSize (juce::MemoryBlock bytes, juce::uint32 frames, juce::int16 bits)
    {
        // Past the chunk's name and length, COMM starts with two bytes of channel count, which
        // stay as they are. The frame count follows at 2 and the sample size at 6.
        const auto at = offsetOf (bytes, "COMM") + 8;
        putBigEndian (bytes, at + 2, frames, 4);
        // The sample size is a signed field in the file, so a negative one can be written: -3 goes
        // in as 0xFFFD.
        putBigEndian (bytes, at + 6, (juce::uint16) bits, 2);
        // The sound chunk holds eight bytes of its own fields and then four bytes a frame, two
        // channels of 16 bits. 400000000 frames make 1600000008, which still fits the four bytes.
        // The lengths agree with each other in this way, and only the file's size gives the claim
        // away.
        putBigEndian (bytes, offsetOf (bytes, "SSND") + 4, 8 + 4 * (juce::uint64) frames, 4);
        return bytes;
    }

    // A FLAC stream's information block: its sample rate (20 bits) and total
    // length (36 bits), around the channel count and sample size it keeps.
    juce::MemoryBlock withFlacRateAndLength (juce::MemoryBlock bytes, juce::uint32 rate, juce::uint64 frames)
    {
        // Four bytes of marker and four of block header come first, then ten bytes of block and
        // frame sizes. The eight bytes after those hold rate, channels, sample size and length
        // packed together.
        const auto at = offsetOf (bytes, "fLaC") + 8 + 10;
        // The channel count and sample size share bytes with their neighbours: their eight bits
        // are the low half of the third byte and the high half of the fourth. For 16-bit stereo
        // these bits are 0x2F.
        const auto kept = (juce::uint64) (((juce::uint8) bytes[at + 2] & 0x0f) << 4 | ((juce::uint8) bytes[at + 3] >> 4));
        // From the top: 20 bits of rate, the 8 kept, 36 of length, 64 in all. The mask keeps an
        // overlong length from running into the kept bits; 10300000000 needs more than 32 bits and
        // fits.
        putBigEndian (bytes, at, ((juce::uint64) rate << 44) | (kept << 36) | (frames & 0xfffffffffULL), 8);
        return bytes;
    }

    juce::MemoryBlock firstBytes (const juce::MemoryBlock& bytes, double fraction)
    {
        // The product is cut down to whole bytes, not rounded: half of 101 bytes is 50.
        return { bytes.getData(), (size_t) ((double) bytes.getSize() * fraction) };
    }

    // Sixty-four bytes of noise from a point on.
    juce::MemoryBlock overwritten (juce::MemoryBlock bytes, double fraction)
    {
        // The seed is fixed, so each run of the tests does the same damage and a failure can be
        // repeated.
        juce::Random noise (1);
        const auto from = (size_t) ((double) bytes.getSize() * fraction);
        // Stops at the end of the block when fewer than 64 bytes are left, so the file keeps its
        // length.
        for (size_t i = from; i < juce::jmin (bytes.getSize(), from + 64); ++i)
            bytes[i] = (char) noise.nextInt (256);
        return bytes;
    }

    // Recordings of different lengths and channel counts, so that a file
    // written under another file's name would show.
    std::vector<juce::File> writeRecordings (const juce::File& folder, int count)
    {
        // The files come back in the order of their numbers, and callers use the index to know
        // which take they hold.
        std::vector<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            files.push_back (folder.getChildFile ("take-" + juce::String (i) + ".wav"));
            juce::String error;
            // Even numbers are mono and odd ones stereo, each 0.05 s longer than the one before:
            // take-0 is mono and 0.2 s long, take-3 stereo and 0.35 s. A failed write is noted
            // without stopping, as the function has a value to return.
            EXPECT_TRUE (writeAudioFile (files.back(), testRecording (1 + i % 2, 48000.0, 0.2 + 0.05 * i), 48000.0,
                                         OutputFormat::wav, 32, error)) << error;
        }
        return files;
    }
}

// Renders the same takes with one, two and three workers and then one by one. Each file of each
// batch must have the bytes of its single render, so the number of workers, and which worker got
// which file, may not be heard or seen.
TEST_F (RenderTool, ABatchWritesWhatSingleRendersWriteWhateverTheWorkers)
{
    const auto takes = writeRecordings (folder, 5);
    // Only the state file of this run is wanted. It holds Bias and Gate, which the settings below
    // do not set again, so a batch that lost the state would sound different.
    ASSERT_EQ (runRenderer ({ "--set", "Bias=7", "--set", "Gate=2", "--state-out", path ("saved.state"),
                              input.getFullPathName(), path ("for-state.wav") }, false).exitCode, 0);
    // One setting of each kind, a state, a value, an automation lane and a tempo, since each of
    // them has to find its way from the command line to every worker.
    const juce::StringArray settings { "--state-in", path ("saved.state"), "--set", "Fuzz=7",
                                       "--automate", "Tone=0:0,0.2:11", "--tempo", "133" };

    // Each number of workers writes into a folder named after it, so the three results stand side
    // by side for the comparison. Five takes do not divide evenly by two or three.
    for (const auto* jobs : { "1", "2", "3" })
    {
        SCOPED_TRACE (jobs);
        auto arguments = settings;
        for (const auto& take : takes)
            arguments.add (take.getFullPathName());
        arguments.addArray ({ "-o", path (jobs), "--format", "flac", "--jobs", jobs });

        const auto run = runRenderer (arguments, false);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.startsWith ("rendered 5 of 5 files, ")) << run.output;
    }

    for (const auto& take : takes)
    {
        const auto name = take.getFileNameWithoutExtension() + ".flac";
        auto arguments = settings;
        arguments.addArray ({ take.getFullPathName(), path ("single.flac") });
        ASSERT_EQ (runRenderer (arguments, false).exitCode, 0);

        // The same single.flac is written again for each take, so its bytes are held in memory
        // before the next round. Whole files are compared, headers included, and not just the
        // sound.
        const auto single = bytesOf (folder.getChildFile ("single.flac"));
        for (const auto* jobs : { "1", "2", "3" })
            EXPECT_EQ (bytesOf (folder.getChildFile (jobs).getChildFile (name)), single) << name << ", jobs " << jobs;
    }
}

// A batch that lost renders (a machine gone down, a return copy dropped or
// cut short) is finished by the same command with --only-missing: whatever
// is not whole is rendered again, and what is whole is left alone.
TEST_F (RenderTool, OnlyMissingFinishesABatchThatLostRendersAndLeavesTheRestAlone)
{
    const auto takes = writeRecordings (folder, 7);
    for (const auto* format : { "wav", "flac" })
    {
        SCOPED_TRACE (format);
        const auto out = folder.getChildFile (juce::String ("out-") + format);
        juce::StringArray arguments { "--set", "Fuzz=7", "--format", format };
        for (const auto& take : takes)
            arguments.add (take.getFullPathName());
        arguments.addArray ({ "-o", out.getFullPathName(), "--jobs", "2" });
        // A complete batch comes first. What it writes is both the material to damage and the
        // yardstick for the repair.
        ASSERT_EQ (runRenderer (arguments, false).exitCode, 0);

        const auto outputOf = [&] (int i) { return out.getChildFile ("take-" + juce::String (i) + "." + format); };
        std::vector<juce::MemoryBlock> whole;
        for (int i = 0; i < (int) takes.size(); ++i)
            whole.push_back (bytesOf (outputOf (i)));

        // What a lost render leaves behind, one kind per take; take 6 stays whole.
        ASSERT_TRUE (outputOf (0).deleteFile());
        // Half a file still starts with a proper header, so it looks like a recording until its
        // length is checked.
        const auto half = firstBytes (whole[1], 0.5);
        ASSERT_TRUE (outputOf (1).replaceWithData (half.getData(), half.getSize()));
        // The smallest loss there is, a single byte at the end, must be enough to have the take
        // rendered again.
        const auto shortByOne = firstBytes (whole[2], (double) (whole[2].getSize() - 1) / (double) whole[2].getSize());
        ASSERT_TRUE (outputOf (2).replaceWithData (shortByOne.getData(), shortByOne.getSize()));
        // Must come before the next line spoils take 4, or take 3 would get that text and not a
        // sound recording. Take 3 is stereo and 0.35 s long, take 4 mono and 0.4 s, which is how
        // the wrong one can be told.
        ASSERT_TRUE (outputOf (4).copyFileTo (outputOf (3)));   // whole, but another take's
        ASSERT_TRUE (outputOf (4).replaceWithText ("not audio"));
        // A hidden name in the form of a renderer's temporary file, left by a render that stopped
        // half-way. With its finished file deleted below, take 5 has nothing but this.
        const auto unfinished = out.getChildFile (juce::String (".take-5_temp1a2b3c4d.") + format);
        ASSERT_TRUE (unfinished.replaceWithData (half.getData(), half.getSize()));
        ASSERT_TRUE (outputOf (5).deleteFile());
        // Left by a machine that went down while another rendered it whole.
        const auto unfinishedBesideWhole = out.getChildFile (juce::String (".take-6_tempffffffff.") + format);
        ASSERT_TRUE (unfinishedBesideWhole.replaceWithData (half.getData(), half.getSize()));
        // Bytes alone would not show whether take 6 was left alone, as rendering it again gives
        // the same ones. The time of its last change does.
        const auto untouched = outputOf (6).getLastModificationTime();

        // Added to the list for good, so both of the runs that follow have it; otherwise they
        // repeat the first command.
        arguments.add ("--only-missing");
        const auto finishing = runRenderer (arguments, false);
        ASSERT_EQ (finishing.exitCode, 0) << finishing.output;
        // Takes 0 to 5 were each damaged in their own way and count as rendered; only take 6
        // counts as complete.
        EXPECT_TRUE (finishing.output.startsWith ("rendered 6 of 7 files (1 complete already), ")) << finishing.output;
        for (int i = 0; i < (int) takes.size(); ++i)
            EXPECT_EQ (bytesOf (outputOf (i)), whole[(size_t) i]) << "take " << i;
        EXPECT_FALSE (unfinished.exists());
        EXPECT_FALSE (unfinishedBesideWhole.exists());
        EXPECT_EQ (outputOf (6).getLastModificationTime(), untouched);
        // Hidden files are counted here too, so a leftover under any name at all would make the
        // number too high.
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), (int) takes.size());

        // Run once more, the command finds nothing to do. This shows that the repaired files are
        // recognised as whole, not just the one that was left alone.
        const auto again = runRenderer (arguments, false);
        ASSERT_EQ (again.exitCode, 0) << again.output;
        EXPECT_TRUE (again.output.startsWith ("rendered 0 of 7 files (7 complete already), ")) << again.output;
    }
}

// Puts files that cannot be rendered among good ones. The batch has to go on past them, name them
// and end with exit code 1, while a recording that is merely cut short is rendered with a warning.
TEST_F (RenderTool, ABatchSkipsFilesItCannotRenderAndSaysWhich)
{
    auto takes = writeRecordings (folder, 2);
    // A sound file in every respect but its channel count, which is neither mono nor stereo. Its
    // refusal is therefore about the channels and not about reading.
    juce::AudioBuffer<float> threeChannels (3, 4800);
    threeChannels.clear();
    juce::String error;
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("surround.wav"), threeChannels, 48000.0, OutputFormat::wav, 32, error));
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    // Made from the second take, which itself stays whole and is rendered as well.
    const auto cut = firstBytes (bytesOf (takes[1]), 0.5);
    ASSERT_TRUE (folder.getChildFile ("cut.wav").replaceWithData (cut.getData(), cut.getSize()));

    // The good takes stand before and after the bad files, so stopping at the first failure, or
    // skipping what follows one, would lose take-1.wav.
    const auto run = runRenderer ({ takes[0].getFullPathName(), path ("notes.txt"), path ("surround.wav"),
                                    takes[1].getFullPathName(), path ("cut.wav"), "-o", path ("out") }, true);

    EXPECT_EQ (run.exitCode, 1);
    const auto lines = juce::StringArray::fromLines (run.output.trim());
    // Three lines for five files: the warning about the cut recording comes first, ahead of the
    // two refusals, though that file was given last.
    ASSERT_EQ (lines.size(), 3) << run.output;
    EXPECT_TRUE (lines[0].contains ("cut.wav holds") && lines[0].contains ("rendering what it holds")) << lines[0];
    EXPECT_TRUE (lines[1].contains ("notes.txt") && lines[1].contains ("not a WAV, AIFF or FLAC file")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("surround.wav") && lines[2].contains ("3 channels")) << lines[2];

    juce::StringArray written;
    for (const auto& entry : juce::RangedDirectoryIterator (folder.getChildFile ("out"), false, "*", juce::File::findFilesAndDirectories))
        written.add (entry.getFile().getFileName());
    written.sort (false);
    // The cut recording has an output and the two refused files have none, not even an empty one.
    // Hidden files would be in this list as well.
    EXPECT_EQ (written, juce::StringArray ({ "cut.wav", "take-0.wav", "take-1.wav" }));
}

namespace
{
    // A run's standard error and exit code, and what it printed on standard output.
    struct FullRun
    {
        int exitCode = -1;
        juce::String output, errors;
    };

    // Sends both streams to files and reads them once the tool has ended. With files there is no
    // pipe that could fill up while this process waits, whichever stream the tool writes to and
    // however much.
    FullRun runRendererFully (const juce::StringArray& arguments, const juce::File& folder)
    {
        // Both files lie in the folder given and are deleted before returning, so a listing of the
        // folder made afterwards does not contain them.
        const auto out = folder.getNonexistentChildFile ("stdout", ".txt");
        const auto err = folder.getNonexistentChildFile ("stderr", ".txt");
        juce::StringArray command { GRAVELHOUND_RENDER_TOOL };
        command.addArray (arguments);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, err.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        // These strings own the bytes that argv points to, so they have to live until the process
        // is started.
        std::vector<std::string> owned;
        for (const auto& argument : command)
            owned.push_back (argument.toStdString());
        // The pointers are collected in a second pass, when owned no longer grows. A growing
        // vector moves its strings, and pointers taken earlier could be left pointing at nothing.
        std::vector<char*> argv;
        for (auto& argument : owned)
            argv.push_back (argument.data());
        // The list of arguments has no length of its own; the null pointer at the end is what
        // tells posix_spawn where to stop.
        argv.push_back (nullptr);

        FullRun run;
        pid_t pid = -1;
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        {
            int status = 0;
            waitpid (pid, &status, 0);
            // A tool ended by a signal has no exit code, so -1 stands for that as well as for a
            // tool that did not start.
            run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }
        posix_spawn_file_actions_destroy (&actions);
        run.output = out.loadFileAsString();
        run.errors = err.loadFileAsString();
        out.deleteFile();
        err.deleteFile();
        return run;
    }

    juce::StringArray filesUnder (const juce::File& folder)
    {
        // Goes into subfolders and gives names relative to the folder, such as sub/one.flac, so
        // two output folders can be compared with each other. Hidden files and the folders
        // themselves are left out.
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    int renderedCount (const juce::String& summary)
    {
        // Reads the first number of the summary: "rendered 5 of 5 files" gives 5. Text without
        // that word gives 0, so a run that printed something else adds nothing to a sum.
        return summary.fromFirstOccurrenceOf ("rendered ", false, false).getIntValue();
    }
}

TEST (RenderManifest, ReadsCsvAsSpreadsheetsWriteIt)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // The line is where the row begins in the file, not its number among the rows, because
        // messages about a manifest send a person to that line.
        std::vector<std::pair<int, std::vector<std::string>>> rows;   // line, cells
        const char* error;
    };
    const Case cases[] {
        { "plain, with the last line unended", "input,Fuzz\na.wav,8", { { 1, { "input", "Fuzz" } }, { 2, { "a.wav", "8" } } }, "" },
        { "a spreadsheet's: mark, CRLF, blank lines",
          "\xEF\xBB\xBFinput,Fuzz\r\n\r\na.wav,8\r\n\r\nb.wav,\r\n", { { 1, { "input", "Fuzz" } }, { 3, { "a.wav", "8" } }, { 5, { "b.wav", "" } } }, "" },
        { "quotes: commas, doubled quotes, line breaks, UTF-8",
          "input,automate\n\"take, one \"\"é\"\".wav\",\"Fuzz=0:0,\n1:11\"\nb.wav, spaced \n",
          { { 1, { "input", "automate" } }, { 2, { "take, one \"é\".wav", "Fuzz=0:0,\n1:11" } }, { 4, { "b.wav", "spaced" } } }, "" },
        { "a stray quote", "input\na\"b.wav\n", {}, "line 2: a stray quote" },
        { "text after a closing quote", "input\n\"a\"b.wav\n", {}, "line 2: a stray quote" },
        { "a quote that never closes", "input\n\"a.wav\nb.wav\n", {}, "line 2: a quoted field that never ends" },
        { "not UTF-8", "input\na.wav\n\xC1\x8C.wav\n", {}, "line 3: not UTF-8 text" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto table = readCsv (c.bytes);
        EXPECT_TRUE (table.error.startsWith (c.error)) << table.error;
        // For a case with an error the test ends here: it asks for the message and says nothing
        // about the rows.
        if (*c.error != 0)
            continue;

        ASSERT_EQ (table.rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            EXPECT_EQ (table.rows[i].line, c.rows[i].first);
            std::vector<std::string> cells;
            for (const auto& cell : table.rows[i].cells)
                cells.push_back (cell.toStdString());
            EXPECT_EQ (cells, c.rows[i].second);
        }
    }
}

// Tries one to five parts on eleven jobs. Each job must be taken by one part and no other, as
// parts run on machines that know nothing of each other and can neither fill a gap nor notice a
// double.
TEST (RenderShards, EveryJobFallsInExactlyOneEvenPart)
{
    for (int count = 1; count <= 5; ++count)
    {
        std::vector<int> taken (11, 0);
        for (int index = 1; index <= count; ++index)
        {
            // Goes through the text form a person types, in which parts count from 1. The
            // positions asked about below count from 0.
            const auto shard = parseShard (juce::String (index) + "/" + juce::String (count));
            ASSERT_TRUE (shard.has_value());
            int mine = 0;
            for (size_t position = 0; position < taken.size(); ++position)
                if (shard->takes (position))
                {
                    ++taken[position];
                    ++mine;
                }
            // Three parts of eleven jobs come to 4, 4 and 3, and 11 / 3 is 3 in whole numbers, so
            // no part is more than one away from it.
            EXPECT_LE (std::abs (mine - (int) taken.size() / count), 1) << index << "/" << count;
        }
        // A 0 in this list would be a job no part renders, a 2 one that two parts do.
        EXPECT_EQ (taken, std::vector<int> (11, 1)) << count;
    }

    // Part 0, a part beyond the last, a missing half, no parts at all, letters, something after
    // the number, a fraction, and numbers too large for an int. None of them may be read as some
    // part nearby.
    for (const auto* bad : { "0/3", "4/3", "1", "/3", "1/0", "a/b", "1/3/", "1.0/3", "9999999999/9999999999" })
        EXPECT_FALSE (parseShard (bad).has_value()) << bad;
}

// Each row of a manifest is rendered again on its own with the same settings as flags, and the two
// files must have the same bytes. The manifest is then rendered a second time in three parts,
// which together have to give the same folder.
TEST_F (RenderTool, AManifestRendersEachRowAsItsOwnSingleRenderInAnyNumberOfShards)
{
    auto takes = writeRecordings (folder, 5);
    // The comma forces quotes around the name in the manifest, and the dash and accent are not
    // ASCII. After the move takes[2] names a file that is gone, so the row's single render below
    // uses odd.
    const auto odd = folder.getChildFile (juce::String::fromUTF8 ("take, two \xE2\x80\x94 \xC3\xA9.wav"));
    ASSERT_TRUE (takes[2].moveFileTo (odd));
    ASSERT_EQ (runRenderer ({ "--set", "Bias=7", "--state-out", path ("saved.state"), input.getFullPathName(),
                              path ("for-state.wav") }, false).exitCode, 0);

    // Written as a spreadsheet writes it, relative to its own folder; a
    // parameter by name and one by ID.
    folder.getChildFile ("jobs.csv").replaceWithText (juce::String::fromUTF8 (
        "\xEF\xBB\xBFinput,output,Fuzz,GlassyCleans,automate,tempo,state_in,preset\r\n"
        "take-0.wav,,8,on,,,,\r\n"
        "take-1.wav,sub/one.flac,2,,\"Tone=0:0,0.2:11;Bias=0:1,0.1:9\",133,,\r\n"
        "\"take, two \xE2\x80\x94 \xC3\xA9.wav\",\"two \"\"quoted\"\".aiff\",,off,,,saved.state,\r\n"
        "\r\n"
        "take-3.wav,,11,,,,,dark wall\r\n"
        "take-4.wav,,0,on,Fuzz=0:11,,saved.state,\r\n"));

    // Each row and the single render with the same flags.
    const std::vector<std::pair<juce::String, juce::StringArray>> rows {
        { "take-0.wav", { "--set", "Fuzz=8", "--set", "GlassyCleans=on", takes[0].getFullPathName() } },
        { "sub/one.flac", { "--set", "Fuzz=2", "--automate", "Tone=0:0,0.2:11", "--automate", "Bias=0:1,0.1:9", "--tempo", "133",
                            takes[1].getFullPathName() } },
        { "two \"quoted\".aiff", { "--set", "GlassyCleans=off", "--state-in", path ("saved.state"), odd.getFullPathName() } },
        { "take-3.wav", { "--preset", "Dark Wall", "--set", "Fuzz=11", takes[3].getFullPathName() } },
        { "take-4.wav", { "--state-in", path ("saved.state"), "--set", "Fuzz=0", "--set", "GlassyCleans=on",
                          "--automate", "Fuzz=0:11", takes[4].getFullPathName() } },
    };

    // Two workers for five rows, so a worker gets rows with different settings one after the
    // other, and none of a row's settings may stay for the next.
    const auto whole = runRendererFully ({ "--manifest", path ("jobs.csv"), "-o", path ("batch"), "--jobs", "2" }, folder);
    ASSERT_EQ (whole.exitCode, 0) << whole.errors;
    EXPECT_TRUE (whole.output.startsWith ("rendered 5 of 5 files, ")) << whole.output;

    juce::StringArray expectedFiles;
    for (const auto& [output, arguments] : rows)
    {
        SCOPED_TRACE (output);
        expectedFiles.add (output);
        auto single = arguments;
        // The single render takes over the ending of the row's output, since the ending decides
        // the format: sub/one.flac is compared with single.flac. The dot is part of what is taken
        // over.
        single.add (path ("single") + output.fromLastOccurrenceOf (".", true, false));
        ASSERT_EQ (runRenderer (single, false).exitCode, 0);
        // The last argument is the output just added. It is compared at once because a later row
        // with the same ending overwrites it.
        EXPECT_EQ (bytesOf (folder.getChildFile ("batch").getChildFile (output)), bytesOf (juce::File (single[single.size() - 1])));
    }
    // Sorted in the same way as the names from filesUnder, or equal lists would differ in their
    // order.
    expectedFiles.sort (false);
    EXPECT_EQ (filesUnder (folder.getChildFile ("batch")), expectedFiles);

    // Three parts into one folder make the same files, each rendered once.
    int rendered = 0;
    // The parts run one after another into the same folder, without being told what the others
    // have done.
    for (const auto* part : { "1/3", "2/3", "3/3" })
    {
        const auto run = runRendererFully ({ "--manifest", path ("jobs.csv"), "-o", path ("parts"), "--shard", part }, folder);
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        rendered += renderedCount (run.output);
    }
    // Five renders in all and the same five files: together these leave no room for a row rendered
    // twice or not at all.
    EXPECT_EQ (rendered, 5);
    EXPECT_EQ (filesUnder (folder.getChildFile ("parts")), expectedFiles);
    for (const auto& name : expectedFiles)
        EXPECT_EQ (bytesOf (folder.getChildFile ("parts").getChildFile (name)), bytesOf (folder.getChildFile ("batch").getChildFile (name)))
            << name;
}

// A manifest is checked as a whole before the first render, so a person sees all of its mistakes
// at once and no half-finished folder is left. Each message names the line and, where there is
// one, the column.
TEST_F (RenderTool, AManifestsBadRowsAreNamedByLineAndColumnBeforeAnythingRenders)
{
    writeRecordings (folder, 2);
    struct Case
    {
        const char* manifest;
        juce::StringArray lines;   // standard error's, each after "gravelhound-render: jobs.csv "
    };
    const Case cases[] {
        { "input,Fuz\ntake-0.wav,1\n", { "line 1, column 2 (Fuz): no parameter or column 'Fuz'" } },
        { "Fuzz\n1\n", { "line 1: the header has no input column" } },
        { "input,fuzz,Fuzz\n", { "line 1, column 3 (Fuzz): the same name as column 2" } },
        { "input,Fuzz\ntake-0.wav,\"1\n", { "line 2: a quoted field that never ends" } },
        { "", { "has no header row" } },
        { "input,Fuzz,tempo,output\n"
          "take-0.wav,12,,\n"
          "take-1.wav,3,fast,\n"
          "take-0.wav,4,,x.mp3\n"
          "\n"
          "missing.wav,1,,\n"
          "take-1.wav,,,../up.wav\n"
          "take-1.wav,,,a.flac\n"
          ",1,,\n"
          "take-0.wav,1\n"
          "take-1.wav,,,take-0.wav\n",
          { "line 2, column 2 (Fuzz): Fuzz must be from 0.0 to 11.0, not 12",
            "line 3, column 3 (tempo): --tempo takes beats per minute above 0, not 'fast'",
            "line 4, column 4 (output): an output must end in .wav, .flac, .aif or .aiff, not 'x.mp3'",
            "line 6, column 1 (input): no file ",
            "line 7, column 4 (output): '../up.wav' is not a path inside the output folder",
            "line 9, column 1 (input): no recording named",
            "line 10: 2 fields where the header has 4",
            "line 11, column 4 (output): written to " } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.manifest);
        folder.getChildFile ("jobs.csv").replaceWithText (c.manifest);
        const auto run = runRendererFully ({ "--manifest", path ("jobs.csv"), "-o", path ("batch"), "--bits", "24" }, folder);

        EXPECT_EQ (run.exitCode, 2);
        const auto lines = juce::StringArray::fromLines (run.errors.trim());
        // Beyond the end of the list a StringArray gives an empty text, so a message that did not
        // come fails the comparison rather than ending the test program.
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE (lines[i].startsWith ("gravelhound-render: jobs.csv " + c.lines[i])) << lines[i];
        // With more than one mistake a closing line follows the messages: eight mistakes make nine
        // lines. A single mistake stands alone.
        EXPECT_EQ (lines.size(), c.lines.size() + (c.lines.size() > 1 ? 1 : 0)) << run.errors;
        EXPECT_FALSE (folder.getChildFile ("batch").exists());
    }

    // A setting no single render takes with the row's output.
    folder.getChildFile ("jobs.csv").replaceWithText ("input,output\ntake-0.wav,a.flac\n");
    // The same kind of row was accepted above with 24 bits. The fault now lies between a flag and
    // the row's output, so the message names the line but no column.
    const auto bits = runRendererFully ({ "--manifest", path ("jobs.csv"), "-o", path ("batch"), "--bits", "32" }, folder);
    EXPECT_EQ (bits.exitCode, 2);
    EXPECT_TRUE (bits.errors.startsWith ("gravelhound-render: jobs.csv line 2: --bits 32 is not possible in FLAC")) << bits.errors;

    // --keep-going renders the good rows, names the bad and says files are missing.
    folder.getChildFile ("jobs.csv").replaceWithText ("input,Fuzz\ntake-0.wav,12\ntake-1.wav,3\n");
    // With this flag the bad row costs only itself. The exit code is then 1 and not 2: something
    // was rendered, but not all that was asked for.
    const auto going = runRendererFully ({ "--manifest", path ("jobs.csv"), "-o", path ("batch"), "--keep-going" }, folder);
    EXPECT_EQ (going.exitCode, 1);
    EXPECT_TRUE (going.output.startsWith ("rendered 1 of 2 files, ")) << going.output;
    EXPECT_EQ (going.errors.trim(), "gravelhound-render: jobs.csv line 2, column 2 (Fuzz): Fuzz must be from 0.0 to 11.0, not 12");
    EXPECT_EQ (filesUnder (folder.getChildFile ("batch")), juce::StringArray ({ "take-1.wav" }));
}

// Machines that share a batch may list the folder in different orders. If the parts went by the
// order given, one file could be rendered twice and another not at all, so they go by the output
// names.
TEST_F (RenderTool, ABatchsPartsDependOnTheOutputNamesNotTheOrderGiven)
{
    const auto takes = writeRecordings (folder, 5);
    juce::StringArray inOrder, rotated;
    for (size_t i = 0; i < takes.size(); ++i)
    {
        inOrder.add (takes[i].getFullPathName());
        // The same files moved round by one place: take-1 to take-4 and then take-0. No file keeps
        // its position.
        rotated.add (takes[(i + 1) % takes.size()].getFullPathName());
    }

    for (const auto* part : { "1/2", "2/2" })
    {
        SCOPED_TRACE (part);
        auto first = inOrder, second = rotated;
        first.addArray ({ "-o", path ("in-order"), "--shard", part });
        second.addArray ({ "-o", path ("rotated"), "--shard", part });
        ASSERT_EQ (runRenderer (first, false).exitCode, 0);
        ASSERT_EQ (runRenderer (second, false).exitCode, 0);
        EXPECT_EQ (filesUnder (folder.getChildFile ("in-order")), filesUnder (folder.getChildFile ("rotated")));
        // Five files split into 3 and 2, the first part taking the odd one. Without this number,
        // two empty folders would agree as well.
        EXPECT_EQ (filesUnder (folder.getChildFile ("in-order")).size(), part[0] == '1' ? 3 : 2);
        // Both folders are emptied between the parts. Otherwise the second listing would still
        // hold the first part's files and could not show what the second part rendered.
        folder.getChildFile ("in-order").deleteRecursively();
        folder.getChildFile ("rotated").deleteRecursively();
    }
}

// A state can reach the renderer in several wrappings, depending on the program that saved it. The
// test saves one set of settings, puts it into each wrapping and expects the same bytes of sound;
// after that come damaged files, each refused or without effect.
TEST_F (RenderTool, ReadsEveryHostsSavedStateAndWritesTheFormItsNameAsks)
{
    const juce::StringArray settings { "--set", "Fuzz=8", "--set", "Glassy Cleans=on", "--set", "Bias=7" };
    auto withSettings = [&] (juce::StringArray arguments) { arguments.addArray (settings); return arguments; };
    // The ending of the state's name picks its form: .vstpreset gives a VST3 preset, anything else
    // here the plug-in's own state. Both runs write set.wav with the same settings.
    ASSERT_EQ (runRenderer (withSettings ({ input.getFullPathName(), path ("set.wav"), "--state-out", path ("saved.vstpreset") }), false).exitCode, 0);
    ASSERT_EQ (runRenderer (withSettings ({ input.getFullPathName(), path ("set.wav"), "--state-out", path ("saved.state") }), false).exitCode, 0);
    const auto expected = bytesOf (folder.getChildFile ("set.wav"));

    // What each kind of host keeps.
    const auto preset = bytesOf (folder.getChildFile ("saved.vstpreset"));
    const auto own = bytesOf (folder.getChildFile ("saved.state"));
    // A VST3 preset starts with a header of 48 bytes: four letters, a version, 32 characters of
    // class ID and the place of its chunk list. Anything no longer than that would hold no state.
    ASSERT_TRUE (preset.getSize() > 48 && std::memcmp (preset.getData(), "VST3", 4) == 0);
    const auto ownXml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (ownXml, nullptr);
    EXPECT_TRUE (ownXml->hasTagName ("PARAMETERS")) << ownXml->toString();

    // The plug-in's own state with five more bytes behind it, so a loader must not insist that the
    // state fills the whole file.
    auto clap = own;
    clap.append ("byps\x01", 5);
    // An XML wrapping with the state inside as text, turned into the framework's binary form. This
    // is the form the last error message in the table calls the renderer's.
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (own.toBase64Encoding());
    juce::MemoryBlock renderersOwn;
    juce::AudioProcessor::copyXmlToBinary (host, renderersOwn);

    // One reference for all four: whatever the wrapping, the render must match the one whose
    // settings were given on the command line.
    for (const auto& [name, bytes] : { std::pair { "vst3-host.vstpreset", preset }, { "clap-host.bin", clap },
                                       { "lv2-host.state", own }, { "renderer-before.state", renderersOwn } })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
        const auto run = runRenderer ({ "--state-in", path (name), input.getFullPathName(), path ("loaded.wav") }, true);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (bytesOf (folder.getChildFile ("loaded.wav")), expected);
    }

    // Damage: refused in one line, or (inside a sound container) changing nothing.
    auto otherPlugin = preset;
    // Byte 8 is the first character of the class ID in the header, so the preset now names another
    // plug-in, while its structure stays in order.
    static_cast<char*> (otherPlugin.getData())[8] ^= 1;
    auto spoiledInside = preset;
    // Spoils the tag names inside the state with a character XML does not allow, in place and
    // without changing any length. The container's offsets and sizes therefore still hold, and the
    // damage is only met further in.
    for (size_t i = 0; i + 6 < spoiledInside.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (spoiledInside.getData()) + i, "<PARAM", 6) == 0)
            static_cast<char*> (spoiledInside.getData())[i + 1] = '\x01';

    // A null refusal means the file is accepted and must change nothing. The others have to be
    // refused with exactly this reason.
    struct Case { const char* name; juce::MemoryBlock bytes; const char* refusal; };
    const Case cases[] {
        { "cut.vstpreset", firstBytes (preset, 0.5), "a .vstpreset that is damaged or for another plug-in" },
        { "other.vstpreset", otherPlugin, "a .vstpreset that is damaged or for another plug-in" },
        { "notes.state", juce::MemoryBlock ("not a state", 11), "neither a .vstpreset nor a state of the plug-in's or the renderer's" },
        { "deep.state", [] { const auto blob = nestedState::blob (100000); return juce::MemoryBlock (blob.data(), blob.size()); }(), "a state that is damaged or nested deeper than the plug-in ever saves" },
        // The framework's hosting makes room for the size a component's
        // state states before it reads it.
        { "negative.state", []
          {
              juce::XmlElement hostState ("VST3PluginState");
              hostState.createNewChildElement ("IComponent")->addTextElement ("-1.");
              juce::MemoryBlock bytes;
              juce::AudioProcessor::copyXmlToBinary (hostState, bytes);
              return bytes;
          }(), "a state that is damaged or nested deeper than the plug-in ever saves" },
        { "spoiled-inside.vstpreset", spoiledInside, nullptr },
    };
    // What the accepted but spoiled state is compared with: Fuzz at 3 and the rest as the plug-in
    // starts, with no state loaded.
    ASSERT_EQ (runRenderer ({ "--set", "Fuzz=3", input.getFullPathName(), path ("fuzz-3.wav") }, false).exitCode, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // The output of an earlier case must not be left to pass for the output of this one.
        folder.getChildFile ("damaged.wav").deleteFile();
        const auto run = runRenderer ({ "--state-in", path (c.name), "--set", "Fuzz=3", input.getFullPathName(), path ("damaged.wav"),
                                        "--state-out", path ("after.vstpreset") }, true);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (run.exitCode, 1);
            // The whole line is compared and not a part of it, so nothing else may be printed on
            // standard error along with it.
            EXPECT_EQ (run.output.trim(), "gravelhound-render: cannot use the state file " + path (c.name) + ": " + c.refusal);
            EXPECT_FALSE (folder.getChildFile ("damaged.wav").exists());
            continue;
        }
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Equal to the render without any state: the spoiled one neither set a parameter nor kept
        // --set from taking effect.
        EXPECT_EQ (bytesOf (folder.getChildFile ("damaged.wav")), bytesOf (folder.getChildFile ("fuzz-3.wav")));

        // What it saves afterwards is whole and plays as the settings it had.
        ASSERT_EQ (runRenderer ({ "--state-in", path ("after.vstpreset"), input.getFullPathName(), path ("reloaded.wav") }, false).exitCode, 0);
        EXPECT_EQ (bytesOf (folder.getChildFile ("reloaded.wav")), bytesOf (folder.getChildFile ("fuzz-3.wav")));
    }
}

// Each factory preset is reached in three ways, by its values typed out, by its name and through
// the .vstpreset file the build makes, and all three must give the same file. The presets are read
// from the plug-in's own table, so a new one is tested without a change here.
TEST_F (RenderTool, FactoryPresetsPlayTheirValuesByNameAndAsTheBuildsVstPresets)
{
    const auto listing = runRenderer ({ "--list-presets" }, false);
    ASSERT_EQ (listing.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (listing.output.trim());
    ASSERT_EQ (lines.size(), (int) factory::presets.size());

    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("defaults.wav") }, false).exitCode, 0);
    for (size_t p = 0; p < factory::presets.size(); ++p)
    {
        const auto& preset = factory::presets[p];
        const juce::String name (preset.name.data(), preset.name.size());
        SCOPED_TRACE (name);
        // One line per preset in the order of the table: the name, a tab and the description of
        // its sound.
        EXPECT_EQ (lines[(int) p], name + "\t" + juce::String (preset.sound.data(), preset.sound.size()));

        // The same values as a person would type them.
        juce::StringArray typed;
        // The number is turned into text and read back by the tool, so a value that its text does
        // not give back exactly could show as a difference in the bytes.
        for (const auto& setting : preset.settings)
            typed.addArray ({ "--set", juce::String (setting.parameterId.data(), setting.parameterId.size()) + "="
                                           + juce::String (setting.value) });
        typed.addArray ({ input.getFullPathName(), path ("typed.wav") });
        ASSERT_EQ (runRenderer (typed, false).exitCode, 0);

        // Given in lower case on purpose: a preset's name is matched without regard to case.
        ASSERT_EQ (runRenderer ({ "--preset", name.toLowerCase(), input.getFullPathName(), path ("named.wav") }, false).exitCode, 0);
        const auto file = juce::File (GRAVELHOUND_VST3_PRESETS).getChildFile (name + ".vstpreset");
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        ASSERT_EQ (runRenderer ({ "--state-in", file.getFullPathName(), input.getFullPathName(), path ("file.wav") }, false).exitCode, 0);

        const auto typedBytes = bytesOf (folder.getChildFile ("typed.wav"));
        EXPECT_EQ (bytesOf (folder.getChildFile ("named.wav")), typedBytes);
        EXPECT_EQ (bytesOf (folder.getChildFile ("file.wav")), typedBytes);
        // This preset is what the plug-in starts with, so its render has to match the one made
        // without any settings.
        if (name == "Gravelhound")
        {
            EXPECT_EQ (typedBytes, bytesOf (folder.getChildFile ("defaults.wav")));
        }
    }
}

namespace
{
    // An AIFF file with one more chunk at the end of its FORM.
    juce::MemoryBlock withAiffChunk (juce::MemoryBlock file, const char* id, const juce::MemoryBlock& body)
    {
        // The size covers the body alone, not the eight bytes of header in front of it. Chunks of
        // odd length would need a filling byte, which is not added here; the bodies used are 104
        // and 56 bytes.
        const auto size = (juce::uint32) body.getSize();
        const char header[] { id[0], id[1], id[2], id[3], (char) (size >> 24), (char) (size >> 16), (char) (size >> 8),
                              (char) size };
        file.append (header, sizeof header);
        file.append (body.getData(), body.getSize());
        // The length at byte 4 covers everything after the first eight bytes, and it has to take
        // in the new chunk or a reader would stop before it. AIFF keeps it highest byte first,
        // hence the swap.
        const auto form = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) file.getSize() - 8);
        file.copyFrom (&form, 4, 4);
        return file;
    }

    // A category chunk's body: a count, then that many 50-byte slots each
    // holding a tag, and then a slot cut short after `extra` bytes.
    juce::MemoryBlock categorySlots (int slots, int extra)
    {
        // The block starts out as zeros, so a tag shorter than its slot is followed by zeros up to
        // the next one.
        juce::MemoryBlock body (4 + (size_t) (50 * slots + extra), true);
        body[3] = (char) slots;
        // Goes one slot further than the count, to the one that is cut short. The second condition
        // stops at the end of the block: with one slot and two extra bytes, 56 in all, only the
        // first two letters of the last tag are written, at 54 and 55.
        for (int i = 0; i <= slots; ++i)
            for (int c = 0; c < 7 && 4 + 50 * i + c < (int) body.getSize(); ++c)
                body[(size_t) (4 + 50 * i + c)] = "Guitars"[c];
        return body;
    }
}

// Writes one take in three formats, damages the copies and renders each. A file that still holds
// sound must give the start of the undamaged render, with one line of warning where its header
// promised more; one whose header makes no sense is refused and leaves no output.
TEST_F (RenderTool, DamagedRecordingsAreRenderedToWhatTheyHoldOrRefusedInOneLine)
{
    // The same take as WAV, AIFF and FLAC, and what the renderer makes of it whole.
    const auto take = testRecording (2, 44100.0, 0.2);
    const auto frames = take.getNumSamples();
    std::map<juce::String, juce::MemoryBlock> whole;
    // All three are written with 16 bits, so they hold the same samples and one render, made from
    // the WAV, can serve as the reference for every format.
    for (const auto& [name, format] : { std::pair { "take.wav", OutputFormat::wav }, { "take.aiff", OutputFormat::aiff },
                                        { "take.flac", OutputFormat::flac } })
    {
        juce::String error;
        ASSERT_TRUE (writeAudioFile (folder.getChildFile (name), take, 44100.0, format, 16, error)) << error;
        whole[name] = bytesOf (folder.getChildFile (name));
    }
    ASSERT_EQ (runRenderer ({ path ("take.wav"), path ("whole.wav") }, false).exitCode, 0);
    const auto rendered = readRecording (folder.getChildFile ("whole.wav")).audio;

    // The audio begins after the chunk's four letters and the four bytes of its length.
    const auto wavDataStart = (int) offsetOf (whole["take.wav"], "data") + 8;
    const auto cutWav = firstBytes (whole["take.wav"], 0.6);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int exitCode;
        const char* line;   // standard error's one line
        int framesHeld;     // for a render; -1 for some, but not all
    };
    // Four bytes make a 16-bit stereo frame. 2370000000 bytes are thus 592500000 frames, at 44100
    // Hz 13435.4 s, where the file holds 8820 frames or 0.20 s. For the cut file, dividing in
    // whole numbers leaves out a frame that was cut in the middle.
    const Case cases[] {
        // A header that promises more than the bytes hold: rendered to what they hold.
        { "claims-2.37-GB.wav", withWavDataLength (whole["take.wav"], 2370000000u), 0,
          "holds 0.20 s of the 13435.4 s its header promises: rendering what it holds", frames },
        { "cut-short.wav", cutWav, 0, "its header promises: rendering what it holds",
          ((int) cutWav.getSize() - wavDataStart) / 4 },
        { "claims-more.aiff", withAiffFramesAndSampleSize (whole["take.aiff"], 400000000u, 16), 0,
          "holds 0.20 s of the", frames },
        { "claims-more.flac", withFlacRateAndLength (whole["take.flac"], 44100, 10300000000ULL), 0,
          "holds 0.20 s of the 233560.1 s its header promises", frames },
        // What no recording can be: refused.
        { "at-1047424-Hz.flac", withFlacRateAndLength (whole["take.flac"], 1047424, 10300000000ULL), 1,
          "its sample rate, 1047424 Hz, is not one a recording has (8000 Hz to 768000 Hz)", 0 },
        { "negative-sample-size.aiff", withAiffFramesAndSampleSize (whole["take.aiff"], (juce::uint32) frames, -3), 1,
          "its samples are of -3 bits, which WAV and AIFF hold as 8, 16, 24 or 32", 0 },
        // Damage inside the audio ends it there, as a cut does: FLAC frames
        // found beyond it would be spliced on with a gap.
        { "damaged-frames.flac", overwritten (whole["take.flac"], 0.6), 0, "its header promises: rendering what it holds", -1 },
        // A FLAC file named as a WAV is still read as FLAC.
        { "flac-inside.wav", whole["take.flac"], 0, "", frames },
        // Metadata after the audio that claims 2 GB: the framework's reader
        // would make room for all of it; the audio is whole and renders.
        { "sampler-chunk-claims-2-GB.wav", [&]
          {
              auto b = whole["take.wav"];
              // The chunk's length reads 0x7fffffff, lowest byte first, and only four bytes of it
              // follow.
              b.append ("smpl\xff\xff\xff\x7f", 8);
              b.append ("\0\0\0\0", 4);
              return b;
          }(), 0, "", frames },
        // An Apple loop's categories after the audio, in 50-byte slots: read
        // as they are, or, where the last slot is cut two bytes in and the
        // framework's reader would look past its end, left unread.
        { "apple-loop-categories.aiff", withAiffChunk (whole["take.aiff"], "cate", categorySlots (2, 0)), 0, "", frames },
        { "apple-loop-categories-cut.aiff", withAiffChunk (whole["take.aiff"], "cate", categorySlots (1, 2)), 0, "", frames },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto damaged = folder.getChildFile (c.name);
        ASSERT_TRUE (damaged.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto out = folder.getChildFile ("out.wav");
        // Removed before each run, so that an output found afterwards can only come from this
        // case.
        out.deleteFile();

        const auto run = runRenderer ({ damaged.getFullPathName(), out.getFullPathName() }, true);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        // A case without a line is one the tool has nothing to say about: its standard error must
        // be empty, not just free of a warning.
        if (juce::String (c.line).isEmpty())
        {
            EXPECT_TRUE (run.output.isEmpty()) << run.output;
        }
        else
        {
            ASSERT_EQ (lines.size(), 1) << run.output;
            EXPECT_TRUE (lines[0].startsWith ("gravelhound-render: ") && lines[0].contains (c.name)
                         && lines[0].contains (c.line)) << lines[0];
        }

        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0);
        if (c.exitCode != 0)
            continue;

        // What the undamaged take renders to, up to where the damage begins.
        const auto written = readRecording (out).audio;
        const auto held = written.getNumSamples();
        // Where the decoder gives up on spoiled FLAC depends on how the audio falls into frames,
        // so the table gives no number: some of the take has to be there, but not all.
        if (c.framesHeld < 0)
            EXPECT_TRUE (held > 0 && held < frames) << held;
        else
            EXPECT_EQ (held, c.framesHeld);
        juce::AudioBuffer<float> expected (2, held);
        // The start of the whole render can serve as the expected sound because the chain works
        // forwards: a sample does not depend on those that come after it, or on how many there
        // are.
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, 0, rendered, ch, 0, held);
        EXPECT_TRUE (harness::identical (written, expected));
    }
}

TEST (RecordingReader, StopsWithinOnePieceOfARequestToStop)
{
    // Bytes that ask the reader to stop once it has read half of them, as a
    // signal would arrive in the middle of a long file. How far any of its
    // streams got outlives them, as the reader lets them go.
    struct HalfwayStop final : juce::MemoryInputStream
    {
        // The stream refers to the bytes and makes no copy of them, so the block has to outlive
        // the streams the reader opens.
        HalfwayStop (const juce::MemoryBlock& bytes, std::atomic<bool>& stopFlag, juce::int64& furthestRead)
            : juce::MemoryInputStream (bytes, false), stop (stopFlag), furthest (furthestRead) {}

        int read (void* destination, int howMany) override
        {
            const auto got = juce::MemoryInputStream::read (destination, howMany);
            // A reader may jump about, going back to a header for instance, so the furthest place
            // reached is kept and not the latest.
            furthest = juce::jmax (furthest, getPosition());
            if (furthest > (juce::int64) getDataSize() / 2)
                stop = true;
            return got;
        }

        // References to variables of the test, as the streams are gone by the time the test looks
        // at the results.
        std::atomic<bool>& stop;
        juce::int64& furthest;
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("gravelhound-stop", "");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& [name, format] : { std::pair { "long.wav", OutputFormat::wav }, { "long.flac", OutputFormat::flac } })
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (name);
        juce::String error;
        // 20 s are 960000 frames, 3.84 MB as WAV. One piece is 262144 bytes, so a reader that
        // ignored the request would end far beyond the limit checked below.
        ASSERT_TRUE (writeAudioFile (file, testRecording (2, 48000.0, 20.0), 48000.0, format, 16, error)) << error;
        const auto bytes = bytesOf (file);

        std::atomic<bool> stop { false };
        juce::int64 furthest = 0;
        // The reader is given a way to make streams rather than a stream. Each one starts at the
        // beginning of the same bytes and reports to the same two variables.
        const auto recording = readRecording (name, [&] { return std::make_unique<HalfwayStop> (bytes, stop, furthest); },
                                              stop);

        EXPECT_TRUE (stop.load());
        EXPECT_TRUE (recording.error.isEmpty()) << recording.error;
        // Being stopped is no error, but neither does it give half a recording: a caller must look
        // at the stop flag and not take the empty audio for an empty file.
        EXPECT_EQ (recording.audio.getNumSamples(), 0);
        // One piece of 65,536 stereo 16-bit frames past halfway, at most.
        EXPECT_LE (furthest, (juce::int64) bytes.getSize() / 2 + 65536 * 4);
    }
    folder.deleteRecursively();
}

// Stops a batch as Ctrl+C does and then looks at what is in the output folder. Each file there
// must be one that a single render would have made, so the batch can be taken up again without
// sorting out broken ones.
TEST_F (RenderTool, AnInterruptedBatchLeavesOnlyCompleteFiles)
{
    // Long enough to be stopped part of the way through.
    const auto takes = writeRecordings (folder, 30);
    // The process is started by hand and not through runRenderer, which returns only after the
    // tool has ended; here its process ID is needed while it is still running.
    std::vector<std::string> arguments { GRAVELHOUND_RENDER_TOOL, "--jobs", "2", "-o", path ("out").toStdString() };
    for (const auto& take : takes)
        arguments.push_back (take.getFullPathName().toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Nothing reads the tool's output in this test, so both streams go nowhere.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);

    // As soon as the first file is complete: not while it is still a hidden
    // temporary, which an interruption removes.
    const auto out = folder.getChildFile ("out");
    // Looks every 5 ms, 6000 times at most, which is about 30 seconds. If no file appears by then
    // the test goes on, and fails below for having none.
    for (int tries = 0; tries < 6000 && out.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*.wav") == 0; ++tries)
        juce::Thread::sleep (5);
    kill (pid, SIGINT);

    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    // The tool has to end on its own after clearing up, not be ended by the signal. Its exit code
    // is the usual 128 plus the signal's number, 2 for SIGINT.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 130);

    // What is there is complete, and nothing else is: no hidden temporary files.
    const auto left = out.findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_GE (left.size(), 1);
    // If all thirty were there the signal came too late, and the test would have shown nothing
    // about interruption.
    EXPECT_LT (left.size(), (int) takes.size());
    for (const auto& file : left)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (file.getFileName().startsWith ("."));
        const auto take = folder.getChildFile (file.getFileName());
        // Checked on its own ahead of the bytes, so that a file cut short is reported as such,
        // with the two lengths.
        EXPECT_EQ (readRecording (file).audio.getNumSamples(), readRecording (take).audio.getNumSamples());
        ASSERT_EQ (runRenderer ({ take.getFullPathName(), path ("single.wav") }, false).exitCode, 0);
        EXPECT_EQ (bytesOf (file), bytesOf (folder.getChildFile ("single.wav")));
    }
}

namespace
{
    // Runs a batch worker of the renderer on the jobs, as a batch does, and
    // gives its answers.
    std::vector<RenderOutcome> answersOfAWorker (const std::vector<juce::StringArray>& jobs)
    {
        // Two pipes, one for each direction; in each, the first end is for reading and the second
        // for writing.
        int toWorker[2], fromWorker[2];
        if (pipe (toWorker) != 0 || pipe (fromWorker) != 0)
            return {};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, toWorker[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, fromWorker[1], STDOUT_FILENO);
        // The worker would otherwise inherit the writing end of its own input. With that end open
        // in the worker itself, its input would never end and it would wait for more jobs for
        // ever.
        posix_spawn_file_actions_addclose (&actions, toWorker[1]);
        posix_spawn_file_actions_addclose (&actions, fromWorker[0]);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        // The arguments have to be writable characters that outlive the call, hence strings of
        // their own and not literals.
        std::string tool = GRAVELHOUND_RENDER_TOOL, option = batchWorkerOption;
        char* argv[] { tool.data(), option.data(), nullptr };
        pid_t pid = 0;
        const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy (&actions);
        // This process has to let go of the worker's ends. Reading the answers ends only when no
        // one holds the writing end any more, so keeping fromWorker[1] open here would hang the
        // loop below.
        close (toWorker[0]);
        close (fromWorker[1]);
        if (spawned != 0)
            return {};

        std::string sent;
        for (const auto& job : jobs)
            sent += encodeJob (job);
        // All jobs are sent before the first answer is read. That suits a handful of short jobs;
        // with so many that both pipes fill up, each side would wait for the other.
        writeWhole (toWorker[1], sent);
        // The end of its input is what tells the worker that no more jobs are coming.
        close (toWorker[1]);

        std::string received;
        char chunk[4096];
        // A read gives whatever is there, perhaps part of an answer, so the pieces are collected
        // and taken apart only afterwards. Zero means the worker has closed its output, and a
        // negative number an error; both end the loop.
        for (ssize_t n; (n = read (fromWorker[0], chunk, sizeof chunk)) > 0;)
            received.append (chunk, (size_t) n);
        close (fromWorker[0]);
        waitpid (pid, nullptr, 0);

        std::vector<RenderOutcome> answers;
        // Each call takes one whole answer off the front. The loop ends when there is none left,
        // and an answer that was broken off is not returned.
        while (auto answer = takeReply (received))
            answers.push_back (*answer);
        return answers;
    }
}

// A worker renders file after file in one process, as a host holds many
// instances, so nothing of one file's may reach the next: neither what a
// damaged project does to the framework's shared state (the projects that
// once spoiled a later save in one process come first) nor knobs turned for
// another file. Then a missing file, then a sound one; each is held to a
// single render in a fresh process.
TEST_F (RenderTool, AWorkerRendersEveryFileAsAFreshProcessDoesWhateverCameBefore)
{
    const juce::File seeds (GRAVELHOUND_STATE_SEEDS);
    // A null refusal stands for a job that has to succeed; otherwise the text is a part of the
    // reason expected.
    struct Job { juce::StringArray settings; juce::String name; const char* refusal; };
    const Job jobs[] {
        // The first's text is not UTF-8, and the third's damage nests a
        // level deeper than any state: the renderer refuses them before the
        // framework reads them. The second, and a duplicated attribute, get
        // to the plug-in, which ignores what it cannot use.
        { { "--state-in", seeds.getChildFile ("poison-first.state").getFullPathName() }, "first", "damaged" },
        { { "--state-in", seeds.getChildFile ("poison-second.state").getFullPathName() }, "second", nullptr },
        { { "--state-in", seeds.getChildFile ("poison-self.state").getFullPathName() }, "self", "nested deeper" },
        { { "--state-in", seeds.getChildFile ("attribute-named-twice.state").getFullPathName() }, "twice", nullptr },
        { { "--set", "Tone=9", "--set", "Bias=8", "--set", "Gate=3" }, "turned", nullptr },
        { { "--set", "Fuzz=7" }, "missing", "no such file" },
        { { "--set", "Fuzz=7", "--set", "Glassy Cleans=on", "--automate", "Bass=0:0,0.3:9" }, "sound", nullptr },
    };

    // Builds the same command for the worker and for the single render, differing only in the
    // names of what is written. The state is saved as well as the sound, since something left from
    // an earlier file might show in only one of them.
    auto arguments = [&] (const Job& job, const juce::String& by)
    {
        auto all = job.settings;
        all.addArray ({ "--state-out", path ((job.name + "-" + by + ".state").toRawUTF8()),
                        job.name == "missing" ? path ("missing.wav") : input.getFullPathName(),
                        path ((job.name + "-" + by + ".wav").toRawUTF8()) });
        return all;
    };

    std::vector<juce::StringArray> workerJobs;
    for (const auto& job : jobs)
        workerJobs.push_back (arguments (job, "worker"));
    // One worker gets all the jobs in this order, so each file is rendered in a process that has
    // already dealt with everything listed before it.
    const auto answers = answersOfAWorker (workerJobs);
    // The answers are matched to the jobs by position. A worker that died on the way would give
    // fewer, and the comparison below would make no sense.
    ASSERT_EQ (answers.size(), std::size (jobs));

    for (size_t i = 0; i < std::size (jobs); ++i)
    {
        const auto& job = jobs[i];
        SCOPED_TRACE (job.name);
        EXPECT_EQ (answers[i].exitCode, job.refusal == nullptr ? 0 : 1) << answers[i].text;
        if (job.refusal != nullptr)
        {
            EXPECT_TRUE (answers[i].text.contains (job.refusal)) << answers[i].text;
            continue;
        }

        // Each single render starts a new process, in which nothing can be left from another file.
        ASSERT_EQ (runRenderer (arguments (job, "single"), false).exitCode, 0);
        for (const auto* ending : { ".wav", ".state" })
        {
            const auto worker = folder.getChildFile (job.name + "-worker" + ending);
            // Two missing files would compare as equal, so the worker's file must be shown to hold
            // something first.
            EXPECT_GT (worker.getSize(), 0) << ending;
            EXPECT_EQ (bytesOf (worker), bytesOf (folder.getChildFile (job.name + "-single" + ending))) << ending;
        }
    }
}

// A worker that dies, as it would if the plug-in crashed on a file, loses
// that file alone: another worker takes its place for the rest.
TEST_F (RenderTool, AWorkerThatDiesTakesOnlyItsFileWithIt)
{
    // Declared before the workers, which are handed it, so that it is destroyed after them.
    const std::atomic<bool> neverStopped { false };
    // A script takes the renderer's place, as the real tool cannot be made to crash on demand. Two
    // workers are asked for, so one can go on while the other is replaced.
    BatchWorkers workers (juce::File (GRAVELHOUND_TEST_DATA).getChildFile ("dying_render_worker.py"), {}, 2, neverStopped);
    ASSERT_EQ (workers.check().exitCode, 0);

    std::vector<BatchJob> jobs;
    // These are only names: no recording is written for any of them. Three jobs come after the
    // crash, so there is work left for the replacement.
    for (const auto* name : { "a", "b", "crash", "c", "d", "e" })
        jobs.push_back ({ folder.getChildFile (juce::String (name) + ".wav"), folder.getChildFile (juce::String (name) + "-out.wav"), {} });

    int finished = 0;
    const auto result = workers.render (jobs, [&] (int done) { finished = done; });

    EXPECT_EQ (result.rendered, 5);
    EXPECT_FALSE (result.interrupted);
    // The file that was lost counts as finished too. Otherwise the progress would stop at five of
    // six and seem to hang.
    EXPECT_EQ (finished, 6);
    ASSERT_EQ (result.failures.size(), 1);
    // The message names the file and the signal, 11 being a segmentation fault, so a person can
    // tell which recording brought the plug-in down.
    EXPECT_TRUE (result.failures[0].contains ("crash.wav: the renderer stopped on signal 11")) << result.failures[0];
    for (const auto& job : jobs)
        EXPECT_EQ (job.output.existsAsFile(), job.input.getFileName() != "crash.wav") << job.output.getFileName();
}

TEST (BatchWorkerProtocol, JobsAndAnswersArriveWholeWhateverTheirBytes)
{
    // Empty texts, digits with a colon, commas and line breaks would confuse a format that relied
    // on separators; the job with no arguments must still arrive as a job, and 70000 letters are
    // more than a pipe commonly holds. The literal is split after \xbc because the letters b and e
    // would otherwise count as part of the number.
    const std::vector<juce::StringArray> jobs {
        { "--set", "Fuzz=7", "/takes/a take.wav", "/out/a take.wav" },
        { "", "12:34", "line\nbreak", "comma,colon:", juce::String::fromUTF8 ("Gitarre \xc3\xbc" "ber Verst\xc3\xa4rker.wav") },
        {},
        { juce::String::repeatedString ("x", 70000) },
    };

    std::string stream;
    for (const auto& job : jobs)
        stream += encodeJob (job);

    // Handed over a byte at a time, as a pipe may: nothing comes out before
    // a job is whole, and every job comes out as it went in.
    std::string buffered;
    std::vector<juce::StringArray> taken;
    for (const auto byte : stream)
    {
        buffered += byte;
        // A loop and not a single test, since an added byte may complete a job; a whole job is
        // taken off the front and the rest stays for the next round.
        while (auto job = takeJob (buffered))
            taken.push_back (*job);
    }
    EXPECT_EQ (taken, jobs);
    EXPECT_TRUE (buffered.empty());

    // Answers too, with their warnings.
    std::string answers = encodeReply ({ 1, "bad.wav: not a WAV, AIFF or FLAC file", {} })
                        + encodeReply ({ 0, "two\nlines", "short.wav holds 0.20 s of the 9.00 s its header promises" }) + "13";
    // Taken from left to right, each call shortening the same text, so the order of the three
    // names is the order in the stream.
    const auto first = takeReply (answers), second = takeReply (answers), partial = takeReply (answers);
    ASSERT_TRUE (first && second);
    EXPECT_EQ (first->exitCode, 1);
    EXPECT_EQ (first->text, "bad.wav: not a WAV, AIFF or FLAC file");
    EXPECT_EQ (first->warning, "");
    EXPECT_EQ (second->exitCode, 0);
    EXPECT_EQ (second->text, "two\nlines");
    EXPECT_EQ (second->warning, "short.wav holds 0.20 s of the 9.00 s its header promises");
    EXPECT_FALSE (partial);
    // The beginning of an answer stays where it is, untouched, so that the bytes still to come can
    // complete it.
    EXPECT_EQ (answers, "13");
}

TEST_F (RenderTool, WritesTwentyFourBitPcmOnRequest)
{
    const auto run = runRenderer ({ "--bits", "24", input.getFullPathName(), path ("out.wav") }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::WavAudioFormat wav;
    // The reader takes over the new stream and deletes it. The true at the end has the stream
    // deleted also when the file cannot be opened as a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // A WAV can hold either kind of sample, so the size alone would not prove that this is PCM.
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->numChannels, 2u);
    // 22050 frames, as many as went in: the render neither adds a tail nor loses the end.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (44100 * 0.5));
}

TEST_F (RenderTool, StateSavedByOneRenderReproducesItInAnother)
{
    const auto first = runRenderer ({ "--set", "Fuzz=3.5", "--set", "Bass=6", "--set", "Gate=0.5",
                                      "--state-out", path ("chosen.state"), input.getFullPathName(), path ("first.wav") }, false);
    ASSERT_EQ (first.exitCode, 0) << first.output;

    // Gets the settings through the state file and in no other way, so equal files mean that the
    // state held all that matters to the sound.
    const auto second = runRenderer ({ "--state-in", path ("chosen.state"), input.getFullPathName(), path ("second.wav") }, false);
    ASSERT_EQ (second.exitCode, 0) << second.output;

    // A render with the plug-in's defaults. If the settings made no difference, or both runs had
    // dropped them, the first two files would agree without proving anything.
    const auto plain = runRenderer ({ input.getFullPathName(), path ("plain.wav") }, false);
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    const auto bytes = [&] (const char* name) { juce::MemoryBlock b; folder.getChildFile (name).loadFileAsData (b); return b; };
    EXPECT_EQ (bytes ("first.wav"), bytes ("second.wav"));
    EXPECT_NE (bytes ("first.wav"), bytes ("plain.wav"));
}

TEST_F (RenderTool, ListsParametersWithTheirCurrentTexts)
{
    // No file names are given: the listing needs no recording, and --set is applied before the
    // values are printed.
    const auto run = runRenderer ({ "--list", "--set", "Fuzz=8", "--set", "BPM Mode=on" }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), 11);
    // The line begins with the number by which a VST3 host knows the parameter; findParameter
    // accepts the same number as a key in the test below.
    EXPECT_TRUE (lines[1].startsWith ("2201711")) << lines[1];
    EXPECT_TRUE (lines[1].contains ("Fuzz") && lines[1].contains ("0.0 to 11.0") && lines[1].trimEnd().endsWith ("8.0")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("BPM Mode") && lines[2].trimEnd().endsWith ("On")) << lines[2];
    EXPECT_TRUE (lines[10].contains ("Bypass")) << lines[10];
}

TEST_F (RenderTool, DrawsAPlotOfInputAndOutput)
{
    const auto run = runRenderer ({ "--plot", path ("plot.png"), input.getFullPathName(), path ("out.wav") }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Loading the picture decodes it, so a file that is not a proper image fails here, before its
    // size is looked at.
    const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("plot.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 1000);
}

TEST (RenderParameters, AcceptsNamesIdsAndTheParametersOwnTexts)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case { const char* key; const char* text; int index; float normalised; };
    // A parameter can be named as the plug-in shows it, in any case, by its ID or by its VST3
    // number, and a switch takes on, off, true and 1. The values expected are shares of the range:
    // 8 of 11 for Fuzz and 140 of 500 for BPM.
    const Case cases[] {
        { "Fuzz", "8", 0, 8.0f / 11.0f },
        { "fuzz", "11.0", 0, 1.0f },
        { "2201711", "0", 0, 0.0f },
        { "GlassyCleans", "on", 8, 1.0f },
        { "Glassy Cleans", "Off", 8, 0.0f },
        { "BPM_Host", "true", 3, 1.0f },
        { "BPM", "140", 2, 140.0f / 500.0f },
        { "Tone", "4.46", 4, plugin->getParameters()[4]->getDefaultValue() },
        { "Bias", "10", 7, 1.0f },
        { "Bypass", "1", 9, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + "=" + c.text);
        auto* parameter = findParameter (*plugin, c.key);
        // Compared as pointers with the parameter at the index, so finding another one with a
        // similar name, BPM Mode for BPM say, is a failure.
        ASSERT_EQ (parameter, plugin->getParameters()[c.index]);

        const auto value = parseValue (*parameter, c.text);
        EXPECT_TRUE (value.error.isEmpty()) << value.error;
        EXPECT_FLOAT_EQ (value.normalised, c.normalised);
    }

    EXPECT_EQ (findParameter (*plugin, "Volume"), nullptr);
    // Worked out from the ID alone, without a plug-in loaded.
    EXPECT_EQ (vst3ParameterIdFor ("GlassyCleans"), 1086401095u);
}

TEST (RenderPlayHead, TheTempoReachesThePluginsPlayHeadAsTheTransportMoves)
{
    // A plug-in that notes what its host's transport tells it in every block.
    struct TransportProbe final : juce::AudioProcessor
    {
        TransportProbe() : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                            .withOutput ("Out", juce::AudioChannelSet::stereo())) {}

        using AudioProcessor::processBlock;

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            // Each step may be missing: there may be no play head, or one without a position,
            // tempo or time. The values noted then, 0 and -1, are ones the expectations below do
            // not accept.
            const auto position = getPlayHead() != nullptr ? getPlayHead()->getPosition() : juce::nullopt;
            seen.push_back ({ position && position->getBpm() ? *position->getBpm() : 0.0,
                              position && position->getTimeInSamples() ? *position->getTimeInSamples() : -1,
                              position && position->getIsPlaying(), buffer.getNumSamples() });
        }

        struct Block { double bpm; juce::int64 time; bool playing; int length; };
        // One entry for each call of processBlock, in order. The test reads it only after the
        // render has returned.
        std::vector<Block> seen;

        const juce::String getName() const override            { return "probe"; }
        void prepareToPlay (double, int) override              {}
        void releaseResources() override                       {}
        double getTailLengthSeconds() const override           { return 0.0; }
        bool acceptsMidi() const override                      { return false; }
        bool producesMidi() const override                     { return false; }
        juce::AudioProcessorEditor* createEditor() override    { return nullptr; }
        bool hasEditor() const override                        { return false; }
        int getNumPrograms() override                          { return 1; }
        int getCurrentProgram() override                       { return 0; }
        void setCurrentProgram (int) override                  {}
        const juce::String getProgramName (int) override       { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override   {}
    } probe;

    // 0.05 s at 48000 Hz are 2400 frames: four blocks of 512 and one of the remaining 352, hence
    // the five blocks expected below.
    auto audio = testRecording (2, 48000.0, 0.05);
    FixedTempoPlayHead playHead (97.0, 48000.0);
    ASSERT_TRUE (renderInPlace (probe, audio, 48000.0, &playHead).completed);

    ASSERT_EQ (probe.seen.size(), 5u);
    juce::int64 expectedTime = 0;
    for (const auto& block : probe.seen)
    {
        EXPECT_EQ (block.bpm, 97.0);
        EXPECT_TRUE (block.playing);
        EXPECT_EQ (block.time, expectedTime);
        // The next block has to start where this one ended. The time therefore moves on by what
        // was really played, and not by a fixed block size.
        expectedTime += block.length;
    }
    // The blocks add up to the recording exactly, so the last one is short and not filled up to
    // 512.
    EXPECT_EQ (expectedTime, audio.getNumSamples());
}

TEST (RenderSpectrum, AFullScaleSineReadsZeroDecibelsAtItsBin)
{
    // 64 whole cycles fit into each stretch of 1024 samples, so the sine falls exactly on bin 64.
    // A frequency between two bins would spread, and the levels could not be predicted this
    // simply.
    constexpr std::size_t size = 1024, bin = 64;
    std::vector<float> sine (size * 8);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) (bin * i) / (double) size);

    const auto levels = averageSpectrumDb (sine.data(), sine.size(), size);
    // A real signal of 1024 samples has 513 different bins, from 0 up to and including half the
    // sample rate.
    ASSERT_EQ (levels.size(), size / 2 + 1);
    EXPECT_NEAR (levels[bin], 0.0, 0.01);
    // A Hann window gives the bins on either side half the amplitude of the middle one, which is
    // -6.02 dB.
    EXPECT_NEAR (levels[bin + 1], 20.0 * std::log10 (0.5), 0.01);   // the Hann window's neighbour
    // Beyond those neighbours the window leaves nothing of a sine that sits exactly on a bin, so
    // only rounding errors remain four bins away and at bin 0.
    EXPECT_LT (levels[bin + 4], -100.0);
    EXPECT_LT (levels[0], -100.0);
}
