/*
 * Renders a batch of files through a pool of child processes, each working on one file at a time.
 * planBatch settles which output belongs to which input, and BatchWorkers spawns the processes and
 * talks to each over two pipes. Arguments go out through send(); answers and deaths both come back
 * as events from wait(), which check() and render() act on. Both look at the stop flag between
 * waits of at most 50 ms. render() lets its workers go as the files run out and returns once the
 * last has ended.
 */
#include "BatchRender.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchWorker.h"

extern char** environ;

// Returns an empty string when the plan holds, else the reason it does not; jobs then still has
// the files planned before the clash.
juce::String planBatch (const std::vector<juce::File>& inputs, const juce::File& folder, OutputFormat format,
                        std::vector<BatchJob>& jobs)
{
    std::map<juce::String, juce::File> claimed;
    jobs.clear();

    for (const auto& input : inputs)
    {
        const auto output = folder.getChildFile (input.getFileNameWithoutExtension() + extensionFor (format));
        // Two inputs of the same name in different folders meet here: a/kick.wav and b/kick.wav
        // both become kick with the format's extension in the one folder.
        const auto key = output.getFullPathName();

        if (claimed.count (key) != 0)
            return input.getFullPathName() + " and " + claimed[key].getFullPathName() + " would both be written to "
                 + output.getFullPathName();

        // Each output is held against all the inputs, not just its own, since one job could
        // otherwise replace a file that another has yet to read.
        for (const auto& other : inputs)
            if (output == other)
                return "refusing to overwrite the input " + other.getFullPathName();

        claimed[key] = input;
        jobs.push_back ({ input, output, {} });
    }

    return {};
}

void sortByOutput (std::vector<BatchJob>& jobs)
{
    // Compares the paths' bytes, so the order does not depend on the locale.
    std::sort (jobs.begin(), jobs.end(), [] (const BatchJob& a, const BatchJob& b)
    {
        return a.output.getFullPathName().toStdString() < b.output.getFullPathName().toStdString();
    });
}

namespace
{
    // Marks the descriptor as closed, so releasing it again does nothing; a second close could hit
    // an unrelated file that had since been given the same number.
    void release (int& fd)
    {
        if (fd >= 0)
            close (fd);
        fd = -1;
    }

    // Through the interruptions a stop request makes.
    pid_t waitForEnd (pid_t pid, int* status)
    {
        pid_t ended = -1;
        do
            ended = waitpid (pid, status, 0);
        while (ended < 0 && errno == EINTR);
        return ended;
    }

    // How a worker that has closed its answers ended, for its file's line.
    juce::String reap (pid_t pid)
    {
        int status = 0;
        if (waitForEnd (pid, &status) != pid)
            return "the renderer was lost";
        if (WIFSIGNALED (status))
            return "the renderer stopped on signal " + juce::String (WTERMSIG (status));
        // Code 0 is reported too: a worker that ends with a file in hand has not answered for it,
        // however cleanly it left.
        return "the renderer stopped with code " + juce::String (WEXITSTATUS (status));
    }
}

BatchWorkers::BatchWorkers (const juce::File& rendererToRun, const juce::StringArray& arguments, int count,
                            const std::atomic<bool>& stop)
    : renderer (rendererToRun), perFileArguments (arguments), stopRequested (stop), wanted ((size_t) juce::jmax (1, count))
{
    // A worker that has died must not take the batch with it when a job is
    // written to it.
    std::signal (SIGPIPE, SIG_IGN);

    // Stops at the first failed start, so the pool may be smaller than wanted, or empty; render()
    // tries again while files remain.
    while (workers.size() < wanted && start())
    {
    }
}

BatchWorkers::~BatchWorkers()
{
    // All job pipes are closed before the first wait, so the workers can wind up side by side
    // rather than one after another.
    for (auto& worker : workers)
        release (worker.jobs);

    for (auto& worker : workers)
    {
        // With the reading end gone, a worker still writing an answer gets an error instead of
        // blocking on a full pipe while it is waited for.
        release (worker.replies);
        waitForEnd (worker.pid, nullptr);
    }
}

// Jobs go in on the worker's standard input, answers come back from its
// standard output. Its standard error goes nowhere: a failure's one line
// comes back as its answer.
bool BatchWorkers::start()
{
    int jobPipe[2], replyPipe[2];
    if (pipe2 (jobPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2 (replyPipe, O_CLOEXEC) != 0)
    {
        close (jobPipe[0]);
        close (jobPipe[1]);
        return false;
    }

    const std::string path = renderer.getFullPathName().toStdString();
    std::string option = batchWorkerOption;
    char* argv[] { const_cast<char*> (path.c_str()), option.data(), nullptr };

    // dup2 clears close-on-exec on the worker's own copies alone, so no
    // worker holds another's pipes open and each sees its own close.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, jobPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, replyPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Worker worker;
    const auto spawned = posix_spawn (&worker.pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    // The worker's ends must be closed here. While this process held the writing end of the
    // replies, read() would never report the end of a dead worker's answers, and while it held the
    // reading end of the jobs, writing to a dead worker would not fail.
    close (jobPipe[0]);
    close (replyPipe[1]);

    if (spawned != 0)
    {
        close (jobPipe[1]);
        close (replyPipe[0]);
        return false;
    }

    worker.jobs = jobPipe[1];
    worker.replies = replyPipe[0];
    workers.push_back (std::move (worker));
    return true;
}

juce::StringArray BatchWorkers::argumentsFor (const BatchJob& job) const
{
    auto arguments = perFileArguments;
    arguments.addArray (job.options);
    arguments.addArray ({ job.input.getFullPathName(), job.output.getFullPathName() });
    return arguments;
}

// False when the worker's job pipe is already closed or the write fails; busy is then left as it
// was, so no answer is expected.
bool BatchWorkers::send (Worker& worker, const juce::StringArray& arguments)
{
    if (worker.jobs < 0 || ! writeWhole (worker.jobs, encodeJob (arguments)))
        return false;
    worker.busy = true;
    return true;
}

std::vector<BatchWorkers::Event> BatchWorkers::wait()
{
    std::vector<pollfd> watched;
    for (const auto& worker : workers)
        watched.push_back ({ worker.replies, POLLIN, 0 });

    std::vector<Event> events;
    // A timeout and a signal both give no events, which lets the caller look at the stop flag
    // again.
    if (poll (watched.data(), watched.size(), 50) <= 0)
        return events;

    for (size_t i = 0; i < watched.size(); ++i)
    {
        // A closed pipe shows up here as well: poll reports a hang-up without being asked, and the
        // read below then returns 0.
        if (watched[i].revents == 0)
            continue;

        auto& worker = workers[i];
        char chunk[4096];
        const auto n = read (worker.replies, chunk, sizeof chunk);
        if (n < 0)
            continue;

        if (n > 0)
        {
            // A read may end in the middle of an answer or bring several, so the bytes gather here
            // until whole answers can be taken out.
            worker.unread.append (chunk, (size_t) n);
            while (auto answer = takeReply (worker.unread))
            {
                // The event takes busy and job before they are cleared. A worker that ends after
                // answering therefore gives an event without a job.
                events.push_back ({ std::move (answer), {}, worker.busy, worker.job });
                worker.busy = false;
                worker.job = nullptr;
            }
            continue;
        }

        release (worker.jobs);
        release (worker.replies);
        events.push_back ({ {}, reap (worker.pid), worker.busy, worker.job });
        // Only marked here and erased after the loop, because watched[i] and workers[i] must keep
        // matching until then.
        worker.pid = -1;
    }

    workers.erase (std::remove_if (workers.begin(), workers.end(), [] (const Worker& w) { return w.pid < 0; }),
                   workers.end());
    return events;
}

// Each worker cleans up after itself when interrupted, and ends.
void BatchWorkers::interrupt()
{
    // Further calls do nothing, so no worker is signalled twice as render() comes by on each pass.
    if (std::exchange (interrupting, true))
        return;

    for (auto& worker : workers)
    {
        // wait() has erased every worker whose pid became -1; kill() would take that number as
        // every process it may signal.
        kill (worker.pid, SIGINT);
        release (worker.jobs);
    }
}

RenderOutcome BatchWorkers::check()
{
    auto arguments = perFileArguments;
    arguments.add ("--list");

    // Every worker loads the plug-in now, so that none pays for it in its
    // first file; the first answer decides.
    bool asked = false;
    // send() stands first so that it runs for each worker; the other way round, || would skip it
    // after the first success.
    for (auto& worker : workers)
        asked = send (worker, arguments) || asked;

    if (! asked)
        return { failed, "cannot start " + renderer.getFullPathName() };

    for (;;)
    {
        if (stopRequested.load())
        {
            interrupt();
            return { interrupted, "interrupted before any file was rendered" };
        }

        for (const auto& event : wait())
        {
            if (event.answer)
                return event.answer->exitCode == done ? RenderOutcome() : *event.answer;
            if (event.busy)
                return { failed, event.ended + " while loading the plug-in" };
        }
    }
}

BatchResult BatchWorkers::render (const std::vector<BatchJob>& jobs, const std::function<void (int)>& onFinished)
{
    BatchResult result;
    size_t next = 0;
    int finished = 0;

    // Workers finish in whatever order their files allow, and more of them
    // race each other the more cores there are: lines are kept by their
    // file's place in the batch and told in that order, the same on any
    // machine.
    std::vector<std::pair<size_t, juce::String>> failures, warnings;
    // Works by address, so it needs a reference to an element of jobs itself, never to a copy.
    auto placeOf = [&] (const BatchJob& job) { return (size_t) (&job - jobs.data()); };

    auto fileDone = [&] { if (onFinished) onFinished (++finished); };
    auto failFile = [&] (const BatchJob& job, const juce::String& why)
    {
        failures.emplace_back (placeOf (job), job.input.getFullPathName() + ": " + why);
        fileDone();
    };

    for (;;)
    {
        // Read once for the whole pass, so workers that end after being interrupted in it count as
        // interrupted and not as failed.
        const auto stopping = stopRequested.load();
        if (stopping)
            interrupt();

        // Each failed start uses up one file, so the loop below ends even when no process can be
        // spawned.
        if (! stopping)
        {
            // A worker lost with its file is replaced while files remain.
            while (next < jobs.size() && workers.size() < wanted)
                if (! start())
                    failFile (jobs[next++], "cannot start " + renderer.getFullPathName());

            // Idle workers take the next file, or are let go.
            for (auto& worker : workers)
            {
                if (worker.busy || worker.jobs < 0)
                    continue;

                // If sending fails, next stays put and the file goes to another worker; this one
                // is let go, and replaced once wait() has seen it end.
                if (next < jobs.size() && send (worker, argumentsFor (jobs[next])))
                    worker.job = &jobs[next++];
                else
                    release (worker.jobs);
            }
        }

        if (workers.empty())
            break;

        for (const auto& event : wait())
        {
            // Answers to check() that were still on their way arrive here without a job, as do the
            // ends of idle workers.
            if (event.job == nullptr)
                continue;

            if (! event.answer)
            {
                if (stopping)
                    result.interrupted = true;
                else
                    failFile (*event.job, event.ended);
            }
            else if (event.answer->exitCode == done)
            {
                ++result.rendered;
                if (event.answer->warning.isNotEmpty())
                    warnings.emplace_back (placeOf (*event.job), event.answer->warning);
                fileDone();
            }
            else if (event.answer->exitCode == interrupted)
            {
                result.interrupted = true;
                fileDone();
            }
            else
            {
                failFile (*event.job, event.answer->text);
            }
        }
    }

    for (auto [lines, into] : { std::pair { &failures, &result.failures }, { &warnings, &result.warnings } })
    {
        // Failures that came in for places 4, 1 and 2 are told as 1, 2, 4.
        std::stable_sort (lines->begin(), lines->end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& line : *lines)
            into->add (line.second);
    }

    // A stop that comes after the last file was handed out does not by itself make the batch
    // interrupted; only files never handed out, or a worker cut short, do.
    result.interrupted = result.interrupted || (stopRequested.load() && next < jobs.size());
    return result;
}
