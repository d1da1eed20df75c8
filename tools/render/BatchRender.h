#pragma once

// Rendering a folder's worth of recordings with a number of worker processes,
// each rendering one file at a time with an instance of the hosted plug-in of
// its own, so that every output is exactly what a single render of that file
// writes, while starting a process and loading the module are paid once per
// worker rather than once per file.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <juce_core/juce_core.h>

#include "BatchWorker.h"
#include "OutputFormat.h"

struct BatchJob
{
    juce::File input, output;
    juce::StringArray options;   // the job's own, given after the batch's and so taking precedence
};

// Each input's output in the folder: its own name with the format's ending.
// Refused, with the reason, when two inputs would come to one output or an
// output would overwrite an input.
juce::String planBatch (const std::vector<juce::File>& inputs, const juce::File& folder, OutputFormat format,
                        std::vector<BatchJob>& jobs);

// In the byte order of their outputs' names, which no machine's locale changes.
void sortByOutput (std::vector<BatchJob>& jobs);

struct BatchResult
{
    int rendered = 0;
    juce::StringArray failures;   // one line per input that could not be rendered, in the batch's order
    juce::StringArray warnings;   // one line per input rendered to less than it promised, likewise
    bool interrupted = false;
};

// The worker processes of `renderer` for one batch, every file rendered as
// `renderer` would with perFileArguments, INPUT and OUTPUT.
class BatchWorkers
{
public:
    BatchWorkers (const juce::File& renderer, const juce::StringArray& perFileArguments, int count,
                  const std::atomic<bool>& stopRequested);

    // Lets every worker go and waits for it to end.
    ~BatchWorkers();

    // Has the workers load the plug-in with the batch's settings, as a
    // single render does before it reads its recording: code 0, or the
    // refusal a single render would end with.
    RenderOutcome check();

    // Hands each worker the next job as soon as it has answered the last. A
    // worker that dies takes only its file with it; another starts in its
    // place. When stopRequested turns true, running renders are interrupted
    // (they leave nothing behind) and no more are started. onFinished hears
    // the count of files done after each one.
    BatchResult render (const std::vector<BatchJob>& jobs, const std::function<void (int finished)>& onFinished);

private:
    struct Worker
    {
        pid_t pid = -1;
        int jobs = -1, replies = -1;
        std::string unread;
        bool busy = false;
        const BatchJob* job = nullptr;   // the file it is rendering, if any
    };

    // A worker's answer, or its end and how it ended; busy says whether it
    // had a job in hand, and job which file that was.
    struct Event
    {
        std::optional<RenderOutcome> answer;
        juce::String ended;
        bool busy = false;
        const BatchJob* job = nullptr;
    };

    bool start();
    // A single render's command line for the job.
    juce::StringArray argumentsFor (const BatchJob& job) const;
    bool send (Worker&, const juce::StringArray& arguments);
    std::vector<Event> wait();
    void interrupt();

    const juce::File renderer;
    const juce::StringArray perFileArguments;
    const std::atomic<bool>& stopRequested;
    const size_t wanted;
    std::vector<Worker> workers;
    bool interrupting = false;
};
