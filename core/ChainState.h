#pragma once

// What the chain keeps from one block to the next: the memories of its
// trackers and filters, and the coefficients those filters run with. The
// processor's own state is one; a restored project's is another, settled
// off the audio thread and taken over at the start of a block.

#include "core/ChainStages.h"
#include "core/NearSubnormal.h"

namespace chain
{
    struct State
    {
        ChannelState<float> bassEnvelope {};
        ChannelState<double> preShaperDc {};
        ChannelState<double> postShaperDc {};
        BiquadCoefficients lowPass;
        // The knob values lowPass was designed for.
        float lowPassFuzz = 0.0f;
        bool lowPassGlassyCleans = false;
        ChannelState<float> lowPassZ1 {};
        ChannelState<float> lowPassZ2 {};
        ChannelState<float> toneLowPass {};
        BiquadCoefficients glassy;
        ChannelState<float> glassyX1 {};
        ChannelState<float> glassyX2 {};
        ChannelState<float> glassyY1 {};
        ChannelState<float> glassyY2 {};

        // Where silence starts: every memory at zero.
        void clearMemories()
        {
            bassEnvelope = {};
            preShaperDc = {};
            postShaperDc = {};
            lowPassZ1 = {};
            lowPassZ2 = {};
            toneLowPass = {};
            glassyX1 = {};
            glassyX2 = {};
            glassyY1 = {};
            glassyY2 = {};
        }

        // Whether one channel's memories, those in use, come near the
        // subnormal range (NearSubnormal.h).
        bool holdsNearSubnormal (size_t c, bool glassyOn) const
        {
            bool found = isNearSubnormal (preShaperDc[c]) || isNearSubnormal (postShaperDc[c])
                     || isNearSubnormal (lowPassZ1[c]) || isNearSubnormal (lowPassZ2[c])
                     || isNearSubnormal (toneLowPass[c]) || isNearSubnormal (bassEnvelope[c]);
            if (glassyOn)
                found |= isNearSubnormal (glassyX1[c]) || isNearSubnormal (glassyX2[c])
                     || isNearSubnormal (glassyY1[c]) || isNearSubnormal (glassyY2[c]);
            return found;
        }

        // The first channel's memories in every channel: what the channels
        // hold after they have all heard the same signal.
        void copyFirstChannelToAll()
        {
            for (auto* memory : { &bassEnvelope, &lowPassZ1, &lowPassZ2, &toneLowPass, &glassyX1, &glassyX2, &glassyY1, &glassyY2 })
                memory->fill ((*memory)[0]);
            for (auto* tracker : { &preShaperDc, &postShaperDc })
                tracker->fill ((*tracker)[0]);
        }
    };
}
