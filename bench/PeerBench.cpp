// The best-regarded open fuzz of its kind on this system, guitarix's Fuzz Face
// (Debian's guitarix-lv2), loaded through lilv as an LV2 host loads it and run
// on the same noise as the chain, at its default settings. It is mono, so its
// cost per sample is its cost per channel.

#include <benchmark/benchmark.h>

#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "BenchSignal.h"

namespace
{
    constexpr auto fuzzFaceUri = "http://guitarix.sourceforge.net/plugins/gx_fuzzface_#_fuzzface_";

    void BM_PeerFuzzFace (benchmark::State& state)
    {
        const std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world (lilv_world_new(), lilv_world_free);
        lilv_world_load_all (world.get());

        const std::unique_ptr<LilvNode, decltype (&lilv_node_free)> uri (lilv_new_uri (world.get(), fuzzFaceUri), lilv_node_free);
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());
        if (plugin == nullptr)
        {
            state.SkipWithError ("guitarix's Fuzz Face LV2 (guitarix-lv2) is not installed");
            return;
        }

        const LV2_Feature* noFeatures[] = { nullptr };
        const std::unique_ptr<LilvInstance, decltype (&lilv_instance_free)> instance (
            lilv_plugin_instantiate (plugin, benchSignal::sampleRate, noFeatures), lilv_instance_free);
        if (instance == nullptr)
        {
            state.SkipWithError ("guitarix's Fuzz Face would not instantiate");
            return;
        }

        // Audio ports take the blocks; control ports their defaults.
        const auto ports = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (ports), minimums (ports), maximums (ports);
        lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());

        const std::unique_ptr<LilvNode, decltype (&lilv_node_free)> audioPort (lilv_new_uri (world.get(), LILV_URI_AUDIO_PORT), lilv_node_free);
        const std::unique_ptr<LilvNode, decltype (&lilv_node_free)> inputPort (lilv_new_uri (world.get(), LILV_URI_INPUT_PORT), lilv_node_free);
        std::vector<float> in (benchSignal::blockSize), out (benchSignal::blockSize);

        for (uint32_t p = 0; p < ports; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            if (lilv_port_is_a (plugin, port, audioPort.get()))
                lilv_instance_connect_port (instance.get(), p, lilv_port_is_a (plugin, port, inputPort.get()) ? in.data() : out.data());
            else
                lilv_instance_connect_port (instance.get(), p, &defaults[p]);
        }

        lilv_instance_activate (instance.get());
        std::uint32_t noise = 1;

        // As a host runs a plug-in: with denormals flushed, as the chain runs.
        const juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            state.PauseTiming();
            benchSignal::nextBlock (in.data(), benchSignal::blockSize, noise);
            state.ResumeTiming();

            lilv_instance_run (instance.get(), benchSignal::blockSize);
            benchmark::DoNotOptimize (out.data());
        }

        lilv_instance_deactivate (instance.get());
        state.SetItemsProcessed (state.iterations() * benchSignal::blockSize);
    }
}

BENCHMARK (BM_PeerFuzzFace);
