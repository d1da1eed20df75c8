// A JACK client that plays a recording into another client's inputs and
// records that client's outputs, starting both in the same cycle, so that a
// test can hold what an app made of the recording to what it should be.
//
//   jack-play-record CLIENT INPUT.f32 OUTPUT.f32 EXTRA_SAMPLES
//
// INPUT is mono raw 32-bit float, played into every input of CLIENT; OUTPUT
// gets CLIENT's first two audio outputs, interleaved, for the recording's length
// and EXTRA_SAMPLES more, to hold the delay through the server. CLIENT's
// inputs are taken off everything else first. The server is the default one,
// or JACK_DEFAULT_SERVER's.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>

namespace
{
struct Session
{
    std::vector<float> input, output;
    size_t length = 0, position = 0;
    jack_port_t* play = nullptr;
    jack_port_t* record[2] {};
    std::atomic<bool> running { false }, finished { false };
    std::atomic<int> xruns { 0 };
};

int process (jack_nframes_t frames, void* argument)
{
    auto& session = *static_cast<Session*> (argument);
    auto* play = static_cast<float*> (jack_port_get_buffer (session.play, frames));
    const float* record[2] = { static_cast<float*> (jack_port_get_buffer (session.record[0], frames)),
                               static_cast<float*> (jack_port_get_buffer (session.record[1], frames)) };

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        const bool rolling = session.running.load (std::memory_order_relaxed) && session.position < session.length;
        play[i] = rolling && session.position < session.input.size() ? session.input[session.position] : 0.0f;
        if (rolling)
        {
            session.output[2 * session.position] = record[0][i];
            session.output[2 * session.position + 1] = record[1][i];
            ++session.position;
        }
    }

    if (session.position == session.length)
        session.finished.store (true);
    return 0;
}

std::vector<float> readFloats (const char* path)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)),
               reinterpret_cast<char*> (samples.data()));
    return samples;
}

bool fail (const std::string& message)
{
    std::fprintf (stderr, "jack-play-record: %s\n", message.c_str());
    return false;
}

bool run (const std::string& target, const char* inputPath, const char* outputPath, size_t extra)
{
    Session session;
    session.input = readFloats (inputPath);
    if (session.input.empty())
        return fail (std::string ("no samples in ") + inputPath);
    session.length = session.input.size() + extra;
    session.output.assign (2 * session.length, 0.0f);

    jack_status_t status {};
    auto* client = jack_client_open ("jack-play-record", JackNoStartServer, &status);
    if (client == nullptr)
        return fail ("no JACK server");

    session.play = jack_port_register (client, "play", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    session.record[0] = jack_port_register (client, "record_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    session.record[1] = jack_port_register (client, "record_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, &session);
    jack_set_xrun_callback (client, [] (void* argument)
    {
        static_cast<Session*> (argument)->xruns.fetch_add (1);
        return 0;
    }, &session);
    if (jack_activate (client) != 0)
        return fail ("the client does not start");

    bool connected = true;
    for (const auto* ports = jack_get_ports (client, (target + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
         ports != nullptr && *ports != nullptr; ++ports)
    {
        if (const auto** sources = jack_port_get_all_connections (client, jack_port_by_name (client, *ports)))
        {
            for (auto** source = sources; *source != nullptr; ++source)
                jack_disconnect (client, *source, *ports);
            jack_free (sources);
        }
        connected = jack_connect (client, jack_port_name (session.play), *ports) == 0 && connected;
    }
    // The first two outputs, whatever the client calls them (the app out_1
    // and out_2, jalv after the plug-in's port symbols).
    const auto** outputs = jack_get_ports (client, (target + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (int channel = 0; channel < 2; ++channel)
        connected = outputs != nullptr && outputs[0] != nullptr && outputs[channel] != nullptr
                 && jack_connect (client, outputs[channel], jack_port_name (session.record[channel])) == 0 && connected;
    if (outputs != nullptr)
        jack_free (outputs);
    if (! connected)
    {
        jack_client_close (client);
        return fail ("cannot connect to " + target + "'s ports");
    }

    session.running.store (true);
    const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::seconds (10 + session.length / jack_get_sample_rate (client));
    while (! session.finished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    jack_client_close (client);
    std::printf ("jack-play-record: %d xruns while recording\n", session.xruns.load());

    if (! session.finished.load())
        return fail ("the server stopped running the client");

    std::ofstream file (outputPath, std::ios::binary);
    file.write (reinterpret_cast<const char*> (session.output.data()), (std::streamsize) (session.output.size() * sizeof (float)));
    return file.good() || fail (std::string ("cannot write ") + outputPath);
}
}

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: jack-play-record CLIENT INPUT.f32 OUTPUT.f32 EXTRA_SAMPLES\n");
        return 2;
    }
    return run (argv[1], argv[2], argv[3], std::stoul (argv[4])) ? 0 : 1;
}
