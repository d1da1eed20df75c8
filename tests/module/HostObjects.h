#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

// The few objects a host hands to a plug-in. The test owns them and keeps them
// alive longer than any plug-in object, so reference counting is counted but
// never deletes.
template <typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override    { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override   { return --references; }

private:
    std::atomic<Steinberg::uint32> references { 1 };
};

class ConformanceHostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;

    // A plug-in that needs host-made messages or attributes must do without.
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }
};

class ParamValueQueue : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParamValueQueue (Steinberg::Vst::ParamID id) : parameter (id) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override   { return parameter; }
    Steinberg::int32 PLUGIN_API getPointCount() override           { return (Steinberg::int32) points.size(); }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

private:
    Steinberg::Vst::ParamID parameter;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

// The parameter changes of one block, as a host's automation delivers them.
class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    // Adds one point at the block's first sample.
    void set (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalised);

    Steinberg::int32 PLUGIN_API getParameterCount() override   { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};
