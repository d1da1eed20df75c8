/*
 * Fills and reads the parameter changes passed to a process call. set() gets a parameter's queue
 * from addParameterData, which finds or creates it, and appends a point at sample offset 0; a
 * reader fetches queues by index and copies points out with getPoint. Returned queue pointers stay
 * owned by the ParameterChanges object.
 */
#include "HostObjects.h"

#include <algorithm>
#include <string>
#include <tuple>

using namespace Steinberg;

tresult PLUGIN_API ConformanceHostApplication::getName (Vst::String128 name)
{
    const std::string text = "Gravelhound conformance host";
    // Zeroing all 128 units first leaves the shorter text terminated.
    std::fill (name, name + 128, 0);
    std::copy (text.begin(), text.end(), name);
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;

    std::tie (sampleOffset, value) = points[(size_t) index];
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    index = getPointCount();
    points.emplace_back (sampleOffset, value);
    return kResultOk;
}

void ParameterChanges::set (Vst::ParamID id, Vst::ParamValue normalised)
{
    int32 index = 0;
    // index takes the queue's position first, then the new point's.
    addParameterData (id, index)->addPoint (0, normalised, index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    }

    index = getParameterCount();
    queues.push_back (std::make_unique<ParamValueQueue> (id));
    return queues.back().get();
}
