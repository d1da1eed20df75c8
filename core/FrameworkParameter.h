#pragma once

// One of the plug-in's parameters as the framework keeps it: the parameter
// object made from its entry in core/ParameterTable.h (AudioParameterFloat,
// AudioParameterInt or AudioParameterBool, with their ranges' float
// arithmetic, clamping and snapping), and the parameter tree's adapter
// beside it, which holds the plain value the chain reads and the state
// child the value is saved in. What a restore or a save does to a value
// depends on both and on what they last saw, so both are kept as they are.

#include "core/ParameterTable.h"

namespace frameworkParameter
{
    class Parameter
    {
    public:
        explicit Parameter (const parameterTable::Entry& entry);

        const parameterTable::Entry& entry() const noexcept   { return table; }

        // RangedAudioParameter::convertTo0to1 and convertFrom0to1.
        float toNormalised (float plain) const noexcept;
        float fromNormalised (float normalised) const noexcept;

        // The parameter object's getValue and setValue.
        float normalised() const noexcept;
        void setValue (float normalised) noexcept;

        // setValueNotifyingHost: the value, then the adapter hears of it.
        void setValueNotifyingHost (float normalised) noexcept;

        // The adapter's setDenormalisedValue: nothing unless the plain value
        // differs from the adapter's.
        void setPlain (float plain) noexcept;

        // The adapter's plain value: what the chain reads.
        float plain() const noexcept   { return adapterValue; }

        // The plain value the adapter gives a state child without one.
        float defaultPlain() const noexcept;

        // The adapter's flushToTree: whether its value is still to be written
        // to its child, and from then on not.
        bool takeUpdate() noexcept;

        // Which child of the state the adapter is connected to, if any.
        int child = -1;

    private:
        float rangeToNormalised (float plain) const noexcept;
        float rangeFromNormalised (float normalised) const noexcept;
        float snap (float plain) const noexcept;
        void heard() noexcept;

        parameterTable::Entry table;
        float value;   // the parameter object's: plain, but a switch's normalised
        float adapterValue;
        bool needsUpdate = true, listenersNeedCalling = true;
    };
}
