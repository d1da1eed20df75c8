// What only the Linux module shows a host.

#include "HostedInstance.h"

using namespace moduleHost;

TEST_F (BuiltModule, ExportsTheLinuxEntryPoints)
{
    for (auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (module.findExport (name), nullptr) << name;

    // InitDll and ExitDll are the Windows module's entry points.
    for (auto* name : { "InitDll", "ExitDll" })
        EXPECT_EQ (module.findExport (name), nullptr) << name;
}
