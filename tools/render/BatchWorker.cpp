/*
 * Carries jobs and answers over a pair of pipes as length-prefixed text, and runs the worker's
 * loop. Both directions share one encoding: an answer is a job of three fields. Incoming bytes
 * collect in a buffer from which a message is taken only once it is whole, so one may be split
 * across reads or arrive together with the next.
 */
#include "BatchWorker.h"

#include <cerrno>
#include <charconv>
#include <unistd.h>

std::string encodeJob (const juce::StringArray& arguments)
{
    std::string job;
    for (const auto& argument : arguments)
    {
        // The length counts UTF-8 bytes, not characters, because the reader steps through bytes.
        const std::string bytes = argument.toStdString();
        job += std::to_string (bytes.size()) + ":" + bytes;
    }
    return job + "\n";
}

std::optional<juce::StringArray> takeJob (std::string& buffered)
{
    // For "5:a.wav1:b" and a newline, the first colon is at 1 and the length is 5, so the next
    // field starts at 7.
    juce::StringArray arguments;
    size_t position = 0;

    while (position < buffered.size() && buffered[position] != '\n')
    {
        const auto colon = buffered.find (':', position);
        if (colon == std::string::npos)
            return {};

        // Only the batch writes jobs; anything else ends as a job with no
        // arguments, which the render refuses as a bad command line.
        size_t length = 0;
        const auto [end, problem] = std::from_chars (buffered.data() + position, buffered.data() + colon, length);
        if (problem != std::errc() || end != buffered.data() + colon)
        {
            buffered.clear();
            return juce::StringArray();
        }
        if (buffered.size() - (colon + 1) < length)
            return {};

        arguments.add (juce::String::fromUTF8 (buffered.data() + colon + 1, (int) length));
        position = colon + 1 + length;
    }

    // The fields are whole but the newline has not come; nothing is consumed, and the next call
    // parses from the front again.
    if (position == buffered.size())
        return {};

    buffered.erase (0, position + 1);
    return arguments;
}

std::string encodeReply (const RenderOutcome& outcome)
{
    return encodeJob ({ juce::String (outcome.exitCode), outcome.text, outcome.warning });
}

std::optional<RenderOutcome> takeReply (std::string& buffered)
{
    const auto fields = takeJob (buffered);
    if (! fields)
        return {};
    return RenderOutcome { (*fields)[0].getIntValue(), (*fields)[1], (*fields)[2] };
}

bool writeWhole (int fd, const std::string& bytes)
{
    for (size_t written = 0; written < bytes.size();)
    {
        const auto n = write (fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += (size_t) n;
    }
    return true;
}

void serveJobs (int jobs, int replies, const std::atomic<bool>& stopRequested,
                const std::function<RenderOutcome (const juce::StringArray&)>& render)
{
    std::string buffered;
    char chunk[4096];

    // Buffered jobs go before another read, which could block while one waits. The flag is looked
    // at between jobs and after an interrupted read.
    while (! stopRequested.load())
    {
        if (auto job = takeJob (buffered))
        {
            if (! writeWhole (replies, encodeReply (render (*job))))
                return;
            continue;
        }

        const auto n = read (jobs, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        buffered.append (chunk, (size_t) n);
    }
}
