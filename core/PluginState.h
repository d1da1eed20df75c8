#pragma once

// One plug-in instance's parameters and saved state as the processor keeps
// them through the framework, without the framework: for the browser's build,
// whose state must travel to and from every desktop format. A state is the
// bytes the renderer writes with --state-out: the processor's blob (the
// framework's wrapper around the parameter tree's XML) and the VST3 client's
// trailer after it. Restoring refuses what the VST3 module and the processor
// refuse, and otherwise ends with the values the processor would end with,
// from the values it had; saving writes the bytes it would write, from the
// tree it restored (its root's name and the children that name no parameter
// included) and the values since. The steps are the framework's (JUCE 7.0.5),
// each in the file named where it is taken.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/FrameworkParameter.h"
#include "core/StateTree.h"

namespace pluginState
{
    class Instance
    {
    public:
        // As a new processor is: every parameter at its default.
        Instance();

        // The VST3 module's setState on these bytes, as the renderer's
        // --state-in hands them over (a state as --state-out writes it, a
        // CLAP host's, the module's own chunk or a .vstpreset): whether the
        // processor adopted a state. A state refused changes nothing, but a
        // sound trailer's bypass, which the client takes before the
        // processor reads its blob.
        bool restore (const std::uint8_t* bytes, std::size_t size);

        // The bytes --state-out writes of this instance: the processor's
        // blob and the client's trailer.
        std::vector<std::uint8_t> save();

        // The processor's own setStateInformation (adoptState) and
        // getStateInformation, on its blob alone.
        enum class Adoption { adopted, refused };
        Adoption adoptBlob (const std::uint8_t* blob, std::size_t size);
        std::vector<std::uint8_t> saveBlob();

        // A host's plain value for a parameter, in the order of
        // core/ParameterTable.h, as the VST3 client hands a host's change to
        // the parameter: nothing unless its normalised value moves. Whether
        // it moved; a NaN never does.
        bool set (std::size_t index, double plain);

        // The same for a host's normalised value, which the VST3 client
        // hands to the parameter as it is.
        bool setNormalised (std::size_t index, double normalised);

        // The plain value the chain reads, and the parameter's normalised one.
        float value (std::size_t index) const       { return parameters[index].plain(); }
        float normalised (std::size_t index) const  { return parameters[index].normalised(); }

        // The client's bypass, as the last trailer said or a host set it
        // since; the next save keeps it.
        bool bypassed() const           { return bypass; }
        void setBypassed (bool on)      { bypass = on; }

    private:
        void keepUnreadableValues (stateTree::Node& restored) const;
        void connect();
        void connect (std::size_t child);
        void flush();
        void showRestoredSwitches();

        std::vector<frameworkParameter::Parameter> parameters;
        std::vector<std::size_t> adapterOrder;   // the parameter tree's table of them, by ID
        stateTree::Node state;
        bool bypass = false;
    };
}
