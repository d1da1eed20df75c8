#pragma once

// A batch's worker: one renderer process that renders a queue of recordings,
// one after another on its main thread, each with an instance of its own, so
// that starting a process, loading the framework and scanning the module are
// paid once per worker instead of once per file.
//
// The batch hands a worker one job at a time on its standard input: the
// command line of a single render. The worker answers each on its standard
// output with the exit code a single render would have ended with, its
// message and its warning, encoded as a job is.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// The option that makes the renderer a worker.
inline constexpr const char* batchWorkerOption = "--batch-worker";

// The renderer's exit codes, which a worker answers with for each file: done,
// could not read, load or write, bad command line or parameter, interrupted.
enum ExitCode { done = 0, failed = 1, badUsage = 2, interrupted = 130 };

// What a render ends with: the exit code, the text a single render prints
// (on standard output when the code is done, as its error line otherwise),
// and a warning line about its input, if it had one.
struct RenderOutcome
{
    RenderOutcome (int code = done, juce::String message = {}, juce::String inputWarning = {})
        : exitCode (code), text (std::move (message)), warning (std::move (inputWarning)) {}

    int exitCode;
    juce::String text;
    juce::String warning;
};

// A job as written to a worker: every argument as <length>:<bytes>, so that
// any byte may appear in a file name, and a newline at the end.
std::string encodeJob (const juce::StringArray& arguments);

// Takes one whole job off the front of `buffered`, if one is there.
std::optional<juce::StringArray> takeJob (std::string& buffered);

// A worker's answer: its code, text and warning, encoded as a job is.
std::string encodeReply (const RenderOutcome& outcome);

// Takes one whole answer off the front of `buffered`, if one is there.
std::optional<RenderOutcome> takeReply (std::string& buffered);

// Writes all the bytes to a pipe, through interruptions; false when the
// other end has gone.
bool writeWhole (int fd, const std::string& bytes);

// The worker's side: reads jobs from `jobs` until it closes or stopRequested
// turns true, renders each and answers on `replies`.
void serveJobs (int jobs, int replies, const std::atomic<bool>& stopRequested,
                const std::function<RenderOutcome (const juce::StringArray& arguments)>& render);
