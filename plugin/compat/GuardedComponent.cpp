/*
 * Stands between a host and the framework's VST3 component so that saved state is checked before
 * the framework reads it. The wrapper forwards the component calls unchanged, except setState,
 * which copies the host's stream into memory, has the copy checked, and gives the framework a
 * stream over those same bytes. Reference counts carry ownership: the wrapper holds one reference
 * to the framework's component and gives it up when destroyed. Hosts get the wrapper through hand.
 */
#include "GuardedComponent.h"

#include <algorithm>
#include <vector>

#include "core/ComponentStateCheck.h"
#include "ModuleObject.h"
#include "pluginterfaces/base/ibstream.h"

using namespace Steinberg;

namespace guardedComponent
{
    namespace
    {
        // What a host's stream holds, from its start, read as the framework's
        // client reads it, up to the same limit.
        std::vector<char> allOf (IBStream& stream)
        {
            constexpr size_t limit = 100 * 1024 * 1024;
            std::vector<char> bytes;
            // A stream that cannot be rewound yields no bytes, so setState then puts an empty
            // buffer to the check.
            if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
                return bytes;

            char piece[65536];
            for (;;)
            {
                int32 got = 0;
                // A failed read and a read of nothing both end the loop, and what was gathered
                // before is kept.
                if (stream.read (piece, (int32) sizeof piece, &got) != kResultTrue || got <= 0)
                    break;
                bytes.insert (bytes.end(), piece, piece + got);
                // The size is tested after the append, so the result can pass the limit by up to
                // one piece: with full pieces, 1600 reads give exactly 104857600 bytes, and the
                // 1601st ends the loop at 104923136.
                if (bytes.size() > limit)
                    break;
            }
            return bytes;
        }

        // The checked bytes, handed on as a stream of their own.
        class HeldState final : public ModuleObject<ISizeableStream>, public IBStream
        {
        public:
            explicit HeldState (std::vector<char> held) : bytes (std::move (held)) {}

            tresult PLUGIN_API read (void* buffer, int32 count, int32* got) override
            {
                const auto available = (int64) bytes.size() - position;
                // A negative count reads nothing, and a count past the end is cut short. With 10
                // bytes held and the position at 8, asking for 5 copies 2 and leaves the position
                // at 10; the next read reports 0 bytes, still with kResultTrue.
                const auto n = count < 0 ? 0 : (int32) std::min<int64> (count, std::max<int64> (0, available));
                if (n > 0)
                    std::copy_n (bytes.data() + position, n, static_cast<char*> (buffer));
                position += n;
                if (got != nullptr)
                    *got = n;
                return kResultTrue;
            }

            tresult PLUGIN_API write (void*, int32, int32* written) override
            {
                if (written != nullptr)
                    *written = 0;
                return kNotImplemented;
            }

            tresult PLUGIN_API seek (int64 to, int32 mode, int64* result) override
            {
                const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
                if (mode != kIBSeekSet && mode != kIBSeekCur && mode != kIBSeekEnd)
                    return kInvalidArgument;
                // The position stays between 0 and the size, which read relies on when it indexes
                // the bytes. With 10 bytes, seeking 5 past the end lands on 10, and 20 back from
                // anywhere lands on 0.
                position = std::clamp<int64> (base + to, 0, (int64) bytes.size());
                if (result != nullptr)
                    *result = position;
                return kResultTrue;
            }

            tresult PLUGIN_API tell (int64* at) override
            {
                if (at == nullptr)
                    return kInvalidArgument;
                *at = position;
                return kResultTrue;
            }

            tresult PLUGIN_API getStreamSize (int64& size) override
            {
                size = (int64) bytes.size();
                return kResultTrue;
            }

            tresult PLUGIN_API setStreamSize (int64) override   { return kNotImplemented; }

            // Both bases bring in FUnknown's counting methods; these overrides make a call through
            // either base change the same count.
            uint32 PLUGIN_API addRef() override    { return ModuleObject<ISizeableStream>::addRef(); }
            uint32 PLUGIN_API release() override   { return ModuleObject<ISizeableStream>::release(); }

            tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
            {
                if (FUnknownPrivate::iidEqual (asked, IBStream::iid))
                {
                    // The two bases sit at different addresses within the object, so the cast must
                    // pick the IBStream one before the pointer is stored as void.
                    addRef();
                    *obj = static_cast<IBStream*> (this);
                    return kResultOk;
                }
                return answer (asked, obj, { &FUnknown::iid, &ISizeableStream::iid });
            }

        private:
            std::vector<char> bytes;
            int64 position = 0;
        };

        class GuardedComponent final : public ModuleObject<Vst::IComponent>
        {
        public:
            // Takes over the caller's reference without adding one; the destructor releases it.
            explicit GuardedComponent (Vst::IComponent* frameworkComponent) : framework (frameworkComponent) {}
            ~GuardedComponent() override   { framework->release(); }

            tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
            {
                // The component interfaces are answered here first, so that setState calls reach
                // the check. Anything else is asked of the framework's object, which answers with
                // its own pointer.
                if (answer (asked, obj, { &FUnknown::iid, &IPluginBase::iid, &Vst::IComponent::iid }) == kResultOk)
                    return kResultOk;
                return framework->queryInterface (asked, obj);
            }

            tresult PLUGIN_API initialize (FUnknown* context) override   { return framework->initialize (context); }
            tresult PLUGIN_API terminate() override                      { return framework->terminate(); }

            tresult PLUGIN_API getControllerClassId (TUID classId) override   { return framework->getControllerClassId (classId); }
            tresult PLUGIN_API setIoMode (Vst::IoMode mode) override          { return framework->setIoMode (mode); }
            int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection direction) override
            {
                return framework->getBusCount (type, direction);
            }
            tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index, Vst::BusInfo& bus) override
            {
                return framework->getBusInfo (type, direction, index, bus);
            }
            tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override
            {
                return framework->getRoutingInfo (in, out);
            }
            tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index, TBool state) override
            {
                return framework->activateBus (type, direction, index, state);
            }
            tresult PLUGIN_API setActive (TBool state) override   { return framework->setActive (state); }
            tresult PLUGIN_API getState (IBStream* state) override  { return framework->getState (state); }

            tresult PLUGIN_API setState (IBStream* state) override
            {
                if (state == nullptr)
                    return kInvalidArgument;

                auto bytes = allOf (*state);
                // A refusal comes before the framework is called, so its current state stays as it
                // was.
                if (! componentState::isSafeForTheFramework (bytes.data(), bytes.size()))
                    return kResultFalse;

                auto* held = new HeldState (std::move (bytes));
                const auto result = framework->setState (static_cast<IBStream*> (held));
                // Drops only this function's reference; the stream outlives the call if the
                // framework has added its own.
                held->release();
                return result;
            }

        private:
            Vst::IComponent* framework;
        };
    }

    tresult hand (Vst::IComponent* framework, FIDString interfaceId, void** instance)
    {
        auto* guarded = new GuardedComponent (framework);
        const auto result = guarded->queryInterface (interfaceId, instance);
        // On success the host's reference keeps the wrapper alive. If the interface is refused,
        // this release destroys the wrapper and with it the reference to the framework's
        // component, so the caller must not release that component in either case.
        guarded->release();
        return result;
    }
}
