// Writes a built VST3 bundle's moduleinfo.json from what its module reports
// when loaded, so the description a host reads without loading the module can
// never drift from the module itself.
//
//   gravelhound-moduleinfo BUNDLE VERSION OUTPUT

#include <filesystem>
#include <fstream>
#include <iostream>

#include "ModuleInfoJson.h"
#include "VST3Module.h"

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: gravelhound-moduleinfo BUNDLE VERSION OUTPUT\n";
        return 2;
    }

    const std::filesystem::path bundle (argv[1]), output (argv[3]);
    VST3Module module (bundle.string());
    if (! module.isOpen())
    {
        std::cerr << "gravelhound-moduleinfo: " << module.error() << "\n";
        return 1;
    }

    // Hosts name the module after its bundle.
    const auto json = moduleInfoJson::describe (*module.getFactory(), bundle.stem().string(), argv[2]);

    std::filesystem::create_directories (output.parent_path());
    std::ofstream file (output, std::ios::binary | std::ios::trunc);
    file << json;
    if (! file.flush())
    {
        std::cerr << "gravelhound-moduleinfo: cannot write " << output << "\n";
        return 1;
    }

    return 0;
}
