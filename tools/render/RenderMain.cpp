// gravelhound-render: plays a recording through Gravelhound.vst3 the way a DAW
// does, through the VST3 module and JUCE's VST3 hosting, and writes the
// result. Run with --help for the options.
//
// Exit codes: 0 done, 1 could not read, load or write, 2 bad command line or
// parameter, 130 interrupted. Nothing is written unless the render succeeds.

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <unistd.h>

#include "AudioFiles.h"
#include "core/FactoryPresets.h"
#include "BatchRender.h"
#include "CompleteOutput.h"
#include "BatchWorker.h"
#include "CsvTable.h"
#include "Manifest.h"
#include "OfflineRender.h"
#include "PluginLoader.h"
#include "PluginParameters.h"
#include "RecordingReader.h"
#include "RenderOptions.h"
#include "SavedState.h"
#include "SignalPlot.h"

namespace
{
    std::atomic<bool> stopRequested { false };

    void requestStop (int)
    {
        stopRequested = true;
    }

    // Without SA_RESTART, so that a stop interrupts a read or a wait that the
    // bytes keep blocked, such as a pipe's that nothing writes to.
    void stopOn (int signal)
    {
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigemptyset (&action.sa_mask);
        sigaction (signal, &action, nullptr);
    }

    // A render's text goes to standard output when it succeeded and is its
    // one error line otherwise.
    int report (const RenderOutcome& outcome)
    {
        if (outcome.warning.isNotEmpty())
            std::cerr << "gravelhound-render: " << outcome.warning << "\n";

        if (outcome.exitCode == done)
        {
            std::cout << outcome.text;
            if (! outcome.text.endsWithChar ('\n'))
                std::cout << "\n";
            std::cout << std::flush;
        }
        else if (outcome.text.isNotEmpty())
        {
            std::cerr << "gravelhound-render: " << outcome.text << "\n";
        }
        return outcome.exitCode;
    }

    juce::File findPlugin (const RenderOptions& options)
    {
        if (options.plugin != juce::File())
            return options.plugin;

        // The freshly built bundle, then the user's own, then the one a
        // package installed for every user; the last is named when none is there.
        const juce::File built (GRAVELHOUND_BUILT_VST3);
        const auto users = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Gravelhound.vst3");
        const juce::File system ("/usr/lib/vst3/Gravelhound.vst3");
        for (const auto& bundle : { built, users })
            if (bundle.isDirectory())
                return bundle;
        return system;
    }

    // A progress bar on the terminal, redrawn only when it moves.
    class ProgressBar
    {
    public:
        ProgressBar (juce::int64 totalSamples, bool visible) : total (totalSamples), shown (visible) {}

        ~ProgressBar()
        {
            if (shown && drawn >= 0)
                std::cerr << "\r" << std::string (60, ' ') << "\r" << std::flush;
        }

        void update (juce::int64 samplesDone)
        {
            const auto percent = (int) (100 * samplesDone / juce::jmax ((juce::int64) 1, total));
            if (! shown || percent == drawn)
                return;

            drawn = percent;
            const auto filled = (size_t) (percent * 40 / 100);
            std::cerr << "\rrendering [" << std::string (filled, '#') << std::string (40 - filled, '.') << "] "
                      << percent << "%" << std::flush;
        }

    private:
        juce::int64 total;
        bool shown;
        int drawn = -1;
    };

    juce::String settingsText (const RenderOptions& options)
    {
        juce::StringArray parts;
        if (options.stateIn != juce::File())
            parts.add (options.stateIn.getFileName());
        if (options.preset.isNotEmpty())
        {
            const auto name = factory::presetNamed (options.preset.toStdString())->name;
            parts.add ("the preset " + juce::String (name.data(), name.size()));
        }
        for (const auto& [name, value] : options.settings)
            parts.add (name + "=" + value);
        for (const auto& lane : options.automation)
            parts.add (lane.parameter + " automated");
        if (options.tempo)
            parts.add ("tempo " + juce::String (*options.tempo) + " BPM");
        return parts.isEmpty() ? juce::String ("default settings") : parts.joinIntoString (", ");
    }

    // Puts the command line's state, settings and lanes' starting values in
    // place on the plug-in, after checking every one of them; lanes hears
    // each lane as a function that moves its parameter to its value at a time.
    RenderOutcome configure (juce::AudioPluginInstance& plugin, const RenderOptions& options,
                             std::vector<std::function<void (double seconds)>>& lanes)
    {
        if (options.stateIn != juce::File())
        {
            juce::MemoryBlock state;
            if (! options.stateIn.loadFileAsData (state) || state.isEmpty())
                return { failed, "cannot read the state file " + options.stateIn.getFullPathName() };
            if (const auto problem = loadSavedState (plugin, state); problem.isNotEmpty())
                return { failed, "cannot use the state file " + options.stateIn.getFullPathName() + ": " + problem };
        }

        if (options.preset.isNotEmpty())
            for (const auto& setting : factory::presetNamed (options.preset.toStdString())->settings)
            {
                auto* parameter = findParameter (plugin, juce::String (setting.parameterId.data(), setting.parameterId.size()));
                if (parameter == nullptr)
                    return { failed, "the plug-in has no parameter " + juce::String (setting.parameterId.data(), setting.parameterId.size())
                                         + " for the preset " + options.preset };
                parameter->setValueNotifyingHost (normalisedFromPlain (*parameter, setting.value).normalised);
            }

        for (const auto& [key, text] : options.settings)
        {
            auto* parameter = findParameter (plugin, key);
            if (parameter == nullptr)
                return { badUsage, "no parameter '" + key + "'; the parameters are: "
                                       + parameterNames (plugin).joinIntoString (", ") };

            const auto value = parseValue (*parameter, text);
            if (value.error.isNotEmpty())
                return { badUsage, value.error };

            parameter->setValueNotifyingHost (value.normalised);
        }

        // Every point is checked against its parameter's range before
        // anything is rendered.
        for (const auto& lane : options.automation)
        {
            auto* parameter = findParameter (plugin, lane.parameter);
            if (parameter == nullptr)
                return { badUsage, "no parameter '" + lane.parameter + "' to automate; the parameters are: "
                                       + parameterNames (plugin).joinIntoString (", ") };

            for (const auto& point : lane.points)
                if (const auto value = normalisedFromPlain (*parameter, point.value); value.error.isNotEmpty())
                    return { badUsage, value.error };

            lanes.push_back ([parameter, lane] (double seconds)
            {
                parameter->setValueNotifyingHost (normalisedFromPlain (*parameter, lane.valueAt (seconds)).normalised);
            });
        }

        // The lanes' starting values are in place when the plug-in is prepared,
        // as a host sets them before it starts playing.
        for (const auto& moveTo : lanes)
            moveTo (0.0);

        return {};
    }

    // The hosted plug-in, configured by the command line. On a mistake, says
    // why and gives the exit code.
    struct ConfiguredPlugin
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::vector<std::function<void (double seconds)>> lanes;
        RenderOutcome failure;
    };

    ConfiguredPlugin configurePlugin (PluginLoader& loader, const RenderOptions& options, double sampleRate)
    {
        ConfiguredPlugin configured;
        juce::String error;
        configured.plugin = loader.load (findPlugin (options), sampleRate, renderBlockSize, error);
        if (configured.plugin == nullptr)
        {
            configured.failure = { failed, error };
            return configured;
        }

        configured.failure = configure (*configured.plugin, options, configured.lanes);
        if (configured.failure.exitCode != done)
            configured.plugin.reset();
        return configured;
    }

    // Writes the plug-in's state to the file, if one is asked for: empty, or why not.
    juce::String saveState (juce::AudioPluginInstance& plugin, const juce::File& file)
    {
        if (file == juce::File())
            return {};

        const auto state = savedStateFor (plugin, file);
        if (state.isEmpty())
            return "the plug-in gave no state to save";

        juce::String error;
        writeAtomically (file, [&] (const juce::File& temporary) { return temporary.replaceWithData (state.getData(), state.getSize()); },
                         error);
        return error;
    }

    // One recording, or the parameter list: what a single render does, and
    // what a batch's worker does for each of its files.
    RenderOutcome run (PluginLoader& loader, const RenderOptions& options)
    {
        Recording recording;
        if (! options.list)
        {
            recording = readRecording (options.input, stopRequested);
            if (stopRequested.load())
                return { interrupted, "interrupted; nothing written" };
            if (recording.error.isNotEmpty())
                return { failed, recording.error };
        }

        auto configured = configurePlugin (loader, options, options.list ? 48000.0 : recording.sampleRate);
        if (configured.plugin == nullptr)
            return configured.failure;
        auto& plugin = configured.plugin;
        const auto& lanes = configured.lanes;

        if (options.list)
        {
            if (const auto saved = saveState (*plugin, options.stateOut); saved.isNotEmpty())
                return { failed, saved };
            return { done, listParameters (*plugin) };
        }

        // The dry signal is kept only for the plot.
        const auto input = options.plot != juce::File() ? recording.audio : juce::AudioBuffer<float>();
        auto& audio = recording.audio;
        const auto seconds = (double) audio.getNumSamples() / recording.sampleRate;

        std::optional<FixedTempoPlayHead> playHead;
        if (options.tempo)
            playHead.emplace (*options.tempo, recording.sampleRate);

        RenderResult result;
        double elapsed = 0.0;
        {
            // The bar is gone from the terminal before anything else is printed.
            ProgressBar progress (audio.getNumSamples(), isatty (STDERR_FILENO) && seconds >= 20.0);
            const auto started = juce::Time::getMillisecondCounterHiRes();
            result = renderInPlace (*plugin, audio, recording.sampleRate, playHead ? &*playHead : nullptr,
                                    [&] (juce::int64 firstSample)
                                    {
                                        for (const auto& moveTo : lanes)
                                            moveTo ((double) firstSample / recording.sampleRate);
                                    },
                                    [&] (juce::int64 samplesDone)
                                    {
                                        progress.update (samplesDone);
                                        return ! stopRequested.load();
                                    });
            elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        }

        if (result.error.isNotEmpty())
            return { failed, result.error };
        if (! result.completed)
            return { interrupted, "interrupted; nothing written" };

        juce::String error;
        const auto wroteAudio = writeAudioFile (options.output, audio, recording.sampleRate, options.format,
                                                options.bitsPerSample, error, &stopRequested);
        if (! wroteAudio)
            return stopRequested.load() ? RenderOutcome { interrupted, "interrupted; nothing written" }
                                        : RenderOutcome { failed, error };

        if (options.plot != juce::File())
        {
            const auto image = drawSignalPlot (input, audio, recording.sampleRate,
                                               options.input.getFileName() + " through Gravelhound: " + settingsText (options));
            const auto written = writeAtomically (options.plot, [&] (const juce::File& file)
            {
                juce::FileOutputStream stream (file);
                return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
            }, error);

            if (! written)
                return { failed, error };
        }

        if (const auto saved = saveState (*plugin, options.stateOut); saved.isNotEmpty())
            return { failed, saved };

        return { done, "rendered " + juce::String (seconds, 1) + " s in " + juce::String (elapsed, 2) + " s ("
                           + juce::String (juce::roundToInt (seconds / juce::jmax (elapsed, 1e-6))) + "x real time)",
                 recording.warning };
    }

    // The jobs of a batch or a manifest, by the workers; refused names the
    // renders already refused, which count among the files not rendered.
    RenderOutcome renderJobs (const RenderOptions& options, const std::vector<BatchJob>& batch,
                              const juce::StringArray& refused)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();

        // Finishing a batch: what is already complete stays as it is, and
        // whatever an interrupted render left half written goes, beside a
        // whole output too (another machine may have rendered it again).
        std::vector<BatchJob> jobs;
        std::vector<juce::File> outputs;
        for (const auto& job : batch)
        {
            if (! options.onlyMissing || ! isCompleteOutput (job.output, job.input))
                jobs.push_back (job);
            outputs.push_back (job.output);
        }
        if (options.onlyMissing)
            removeUnfinishedCopies (outputs);
        const auto complete = (int) (batch.size() - jobs.size());
        const auto completeText = options.onlyMissing ? " (" + juce::String (complete) + " complete already)" : juce::String();

        const auto total = juce::String (batch.size() + (size_t) refused.size());
        double seconds = 0.0;
        BatchResult result;
        if (! jobs.empty())
        {
            BatchWorkers workers (juce::File::getSpecialLocation (juce::File::currentExecutableFile), options.perFileArguments,
                                  juce::jmin (options.jobs, (int) jobs.size()), stopRequested);

            // While the workers start.
            for (const auto& job : jobs)
                seconds += recordingLength (job.input);

            // The settings are tried once before any file, so that a mistake in
            // them is one line rather than one for every file, and nothing is
            // written.
            if (const auto refusal = workers.check(); refusal.exitCode != done)
                return refusal;

            for (const auto& job : jobs)
                if (const auto folder = job.output.getParentDirectory(); ! folder.isDirectory() && ! folder.createDirectory())
                    return { failed, "cannot make the folder " + folder.getFullPathName() };

            ProgressBar progress ((juce::int64) jobs.size(), isatty (STDERR_FILENO) && jobs.size() > 1);
            result = workers.render (jobs, [&] (int finished) { progress.update (finished); });
        }
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        result.failures.addArray (refused);
        for (const auto& line : result.warnings)
            std::cerr << "gravelhound-render: " << line << "\n";
        for (const auto& failure : result.failures)
            std::cerr << "gravelhound-render: " << failure << "\n";

        if (result.interrupted)
            return { interrupted, "interrupted; " + juce::String (result.rendered + complete) + " of " + total
                                      + " files were complete and stay" };

        const auto part = options.shard ? " (part " + juce::String (options.shard->index) + " of "
                                              + juce::String (options.shard->count) + ")"
                                        : juce::String();
        const auto summary = "rendered " + juce::String (result.rendered) + " of " + total + " files" + part + completeText + ", "
                           + juce::String (seconds, 1) + " s, in " + juce::String (elapsed, 2) + " s with "
                           + juce::String (options.jobs) + " at a time ("
                           + juce::String (juce::roundToInt (seconds / juce::jmax (elapsed, 1e-6))) + "x real time)";
        if (result.failures.isEmpty())
            return { done, summary };

        // The failures were named one by one above; the code says files are missing.
        std::cout << summary << std::endl;
        return { failed, {} };
    }

    template <typename Item>
    std::vector<Item> shardOf (const std::vector<Item>& items, const std::optional<Shard>& shard)
    {
        std::vector<Item> taken;
        for (size_t i = 0; i < items.size(); ++i)
            if (! shard || shard->takes (i))
                taken.push_back (items[i]);
        return taken;
    }

    RenderOutcome renderBatch (const RenderOptions& options)
    {
        std::vector<BatchJob> jobs;
        if (const auto problem = planBatch (options.inputs, options.outputFolder, options.format, jobs); problem.isNotEmpty())
            return { badUsage, problem };

        sortByOutput (jobs);
        return renderJobs (options, shardOf (jobs, options.shard), {});
    }

    // Shows at most this many of a manifest's bad rows, and how many more.
    constexpr int badRowsShown = 20;

    RenderOutcome renderManifest (const RenderOptions& options)
    {
        juce::MemoryBlock bytes;
        if (! options.manifest.loadFileAsData (bytes))
            return { failed, "cannot read the manifest " + options.manifest.getFullPathName() };

        // Rows are checked against the plug-in itself, as its workers will
        // render them: one instance here answers for every row.
        PluginLoader loader;
        juce::String error;
        const auto plugin = loader.load (findPlugin (options), 48000.0, renderBlockSize, error);
        if (plugin == nullptr)
            return { failed, error };

        const auto plan = planManifest (readCsv ({ static_cast<const char*> (bytes.getData()), bytes.getSize() }),
                                        options.manifest, options.outputFolder, options.format,
                                        [&] (const juce::String& column) { return findParameter (*plugin, column) != nullptr; });
        if (plan.error.isNotEmpty())
            return { badUsage, plan.error };

        // A cell's options are often repeated down a column: each is checked once.
        std::map<std::string, juce::String> answers;
        auto problemWith = [&] (const juce::StringArray& arguments)
        {
            const auto key = encodeJob (arguments);
            if (const auto known = answers.find (key); known != answers.end())
                return known->second;

            const auto parsed = parseRenderOptions (arguments, juce::File::getCurrentWorkingDirectory());
            std::vector<std::function<void (double)>> lanes;
            auto answer = parsed.error.isNotEmpty() ? parsed.error : configure (*plugin, parsed.options, lanes).text;
            return answers[key] = answer;
        };

        // The command line's own settings are every row's: a mistake there is one line.
        auto batchSettings = options.perFileArguments;
        batchSettings.add ("--list");
        if (const auto problem = problemWith (batchSettings); problem.isNotEmpty())
            return { badUsage, problem };

        std::vector<BatchJob> jobs;
        juce::StringArray refused;
        for (const auto& row : shardOf (plan.rows, options.shard))
        {
            if (const auto problem = problemWithRow (row, options.manifest, options.perFileArguments, problemWith);
                problem.isNotEmpty())
                refused.add (problem);
            else
                jobs.push_back (row.job);
        }

        if (! refused.isEmpty() && ! options.keepGoing)
        {
            for (int i = 0; i < juce::jmin (refused.size(), badRowsShown); ++i)
                std::cerr << "gravelhound-render: " << refused[i] << "\n";
            const auto more = refused.size() - badRowsShown;
            return { badUsage, (more > 0 ? "and " + juce::String (more) + " more bad rows; " : juce::String())
                                   + "nothing rendered (--keep-going renders the good rows)" };
        }

        return renderJobs (options, jobs, refused);
    }

    // A worker takes single renders only; the batch itself is the parent's.
    RenderOutcome renderJob (PluginLoader& loader, const juce::StringArray& arguments)
    {
        const auto parsed = parseRenderOptions (arguments, juce::File::getCurrentWorkingDirectory());
        if (parsed.error.isNotEmpty())
            return { badUsage, parsed.error };
        if (parsed.options.isBatch() || parsed.options.help)
            return { badUsage, "a batch worker renders one INPUT into one OUTPUT at a time" };
        return run (loader, parsed.options);
    }

    // Answers on a copy of standard output, which itself goes nowhere, so that
    // nothing the plug-in or the framework might print can reach the batch.
    int serveAsWorker (PluginLoader& loader)
    {
        const auto replies = dup (STDOUT_FILENO);
        if (const auto nowhere = open ("/dev/null", O_WRONLY); nowhere >= 0)
        {
            dup2 (nowhere, STDOUT_FILENO);
            close (nowhere);
        }

        serveJobs (STDIN_FILENO, replies, stopRequested,
                   [&] (const juce::StringArray& arguments) { return renderJob (loader, arguments); });
        return done;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    stopOn (SIGINT);
    stopOn (SIGTERM);

    if (arguments[0] == batchWorkerOption)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        PluginLoader loader (true);
        return serveAsWorker (loader);
    }

    const auto parsed = parseRenderOptions (arguments, juce::File::getCurrentWorkingDirectory(),
                                            juce::SystemStats::getNumCpus());
    if (parsed.options.help)
    {
        std::cout << renderUsage;
        return done;
    }
    if (parsed.options.listPresets && parsed.error.isEmpty())
    {
        for (const auto& preset : factory::presets)
            std::cout << juce::String (preset.name.data(), preset.name.size()) << "\t"
                      << juce::String (preset.sound.data(), preset.sound.size()) << "\n";
        return done;
    }
    if (parsed.error.isNotEmpty())
        return report ({ badUsage, parsed.error + " (see --help)" });

    const juce::ScopedJuceInitialiser_GUI juce;
    if (parsed.options.manifest != juce::File())
        return report (renderManifest (parsed.options));
    if (parsed.options.isBatch())
        return report (renderBatch (parsed.options));

    PluginLoader loader;
    return report (run (loader, parsed.options));
}
