// Writes the Web Audio Module's parameters.js from the parameter table and
// the factory presets, as the LV2's Turtle is written: the module, its
// processor in the audio worklet and a host's page all import the one file,
// so that none of them keeps a copy of its own.
//
//   gravelhound-wam-parameters OUTPUT_FILE

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/FactoryPresets.h"
#include "core/ParameterTable.h"
#include "core/TableText.h"

namespace
{
    // The parameter as the SDK's WamParameterInfo takes it. A switch is a
    // boolean and the tempo an int, both stepping by one; the knobs are
    // continuous floats.
    std::string parameterInfo (const parameterTable::Entry& entry)
    {
        using parameterTable::Kind;
        const auto type = entry.kind == Kind::knob ? "float" : entry.kind == Kind::toggle ? "boolean" : "int";
        std::ostringstream out;
        out << "    { id: " << quoted (entry.id) << ", label: " << quoted (entry.name) << ", type: " << quoted (type)
            << ", minValue: " << shortestDecimal (entry.minimum) << ", maxValue: " << shortestDecimal (entry.maximum)
            << ", defaultValue: " << shortestDecimal (entry.defaultValue)
            << ", discreteStep: " << (entry.kind == Kind::knob ? 0 : 1)
            << ", units: " << quoted (entry.unit == parameterTable::Unit::beatsPerMinute ? "BPM" : "") << " },\n";
        return out.str();
    }

    std::string preset (const factory::Preset& preset)
    {
        std::ostringstream out;
        out << "    { name: " << quoted (preset.name) << ", sound: " << quoted (preset.sound) << ",\n      values: {";
        for (size_t i = 0; i < preset.settings.size(); ++i)
            out << (i == 0 ? " " : ", ") << quoted (preset.settings[i].parameterId) << ": "
                << shortestDecimal (preset.settings[i].value);
        out << " } },\n";
        return out.str();
    }

    std::string module()
    {
        std::ostringstream out;
        out << "// Written by the build from the parameter table and the factory presets\n"
               "// (wam/WriteParameters.cpp): edit those, not this.\n\n"
               "// The nine parameters, in the order hosts list them, in their plain units.\n"
               "export const parameters = [\n";
        for (const auto& entry : parameterTable::entries)
            out << parameterInfo (entry);
        out << "];\n\n"
               "// The factory presets, each giving every parameter its plain value.\n"
               "export const presets = [\n";
        for (const auto& each : factory::presets)
            out << preset (each);
        out << "];\n";
        return out.str();
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: gravelhound-wam-parameters OUTPUT_FILE\n";
        return 2;
    }

    std::ofstream file (argv[1], std::ios::binary);
    file << module();
    file.close();
    if (! file)
    {
        std::cerr << "gravelhound-wam-parameters: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
