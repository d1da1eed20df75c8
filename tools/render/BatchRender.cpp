#include "BatchRender.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

juce::String planBatch (const std::vector<juce::File>& inputs, const juce::File& folder, OutputFormat format,
                        std::vector<BatchJob>& jobs)
{
    std::map<juce::String, juce::File> claimed;
    jobs.clear();

    for (const auto& input : inputs)
    {
        const auto output = folder.getChildFile (input.getFileNameWithoutExtension() + extensionFor (format));
        const auto key = output.getFullPathName();

        if (claimed.count (key) != 0)
            return input.getFullPathName() + " and " + claimed[key].getFullPathName() + " would both be written to "
                 + output.getFullPathName();

        for (const auto& other : inputs)
            if (output == other)
                return "refusing to overwrite the input " + other.getFullPathName();

        claimed[key] = input;
        jobs.push_back ({ input, output });
    }

    return {};
}

namespace
{
    // One render in its own process: its standard error goes to a pipe for
    // the one line it writes when it fails.
    struct Render
    {
        pid_t pid = -1;
        int errors = -1;
        const BatchJob* job = nullptr;
    };

    bool start (Render& render, const juce::File& renderer, const juce::StringArray& perFileArguments, const BatchJob& job)
    {
        int pipeEnds[2];
        if (pipe (pipeEnds) != 0)
            return false;

        juce::StringArray arguments { renderer.getFullPathName() };
        arguments.addArray (perFileArguments);
        arguments.addArray ({ job.input.getFullPathName(), job.output.getFullPathName() });

        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.toRawUTF8()));
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);

        const auto spawned = posix_spawn (&render.pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        close (pipeEnds[1]);

        if (spawned != 0)
        {
            close (pipeEnds[0]);
            return false;
        }

        render.errors = pipeEnds[0];
        render.job = &job;
        return true;
    }

    juce::String readAll (int fd)
    {
        juce::MemoryBlock bytes;
        char buffer[512];
        for (ssize_t n; (n = read (fd, buffer, sizeof buffer)) > 0;)
            bytes.append (buffer, (size_t) n);
        close (fd);
        return bytes.toString().trim();
    }
}

BatchResult runBatch (const juce::File& renderer, const juce::StringArray& perFileArguments,
                      const std::vector<BatchJob>& jobs, int workers, const std::atomic<bool>& stopRequested,
                      const std::function<void (int)>& onFinished)
{
    BatchResult result;
    std::vector<Render> running;
    size_t next = 0;
    int finished = 0;
    bool forwarded = false;

    for (;;)
    {
        const auto stopping = stopRequested.load();
        if (running.empty() && (stopping || next == jobs.size()))
            break;

        while (! stopping && next < jobs.size() && (int) running.size() < workers)
        {
            Render render;
            if (start (render, renderer, perFileArguments, jobs[next]))
                running.push_back (render);
            else
                result.failures.add (jobs[next].input.getFullPathName() + ": cannot start " + renderer.getFullPathName());
            ++next;
        }

        // Each render cleans up after itself when interrupted.
        if (stopping && ! forwarded)
        {
            for (const auto& render : running)
                kill (render.pid, SIGINT);
            forwarded = true;
        }

        int status = 0;
        const auto pid = waitpid (-1, &status, WNOHANG);
        if (pid <= 0)
        {
            juce::Thread::sleep (10);
            continue;
        }

        const auto it = std::find_if (running.begin(), running.end(), [pid] (const Render& r) { return r.pid == pid; });
        if (it == running.end())
            continue;

        const auto message = readAll (it->errors);
        const auto code = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (code == 0)
            ++result.rendered;
        else if (code == 130 || (WIFSIGNALED (status) && WTERMSIG (status) == SIGINT))
            result.interrupted = true;
        else
            result.failures.add (it->job->input.getFullPathName() + ": "
                                 + message.fromFirstOccurrenceOf ("gravelhound-render: ", false, false));

        running.erase (it);
        if (onFinished)
            onFinished (++finished);
    }

    result.interrupted = result.interrupted || (stopRequested.load() && next < jobs.size());
    return result;
}
