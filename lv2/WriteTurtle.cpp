// Writes the LV2 bundle's Turtle (manifest.ttl, dsp.ttl, ui.ttl and
// presets.ttl)
// from the parameter table, the port layout and the factory presets: what
// hosts read before they load the library, made without loading it, so
// that a cross-built bundle is described by the build machine.
//
//   gravelhound-lv2-turtle BUNDLE_FOLDER LIBRARY_FILE_NAME

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Lv2Ports.h"
#include "core/FactoryPresets.h"
#include "core/TableText.h"

namespace
{
    // Root of each URI built here: the port groups, the editor and the presets add a suffix to it.
    // An LV2 host matches it with the URI that the loaded library reports, and saved projects
    // refer to the plug-in by it, so a changed value reads to them as another plug-in.
    const std::string pluginUri = GRAVELHOUND_LV2_URI;
    const std::string editorUri = pluginUri + ":UI";

    // Heads each of the four files with the same full set. Turtle accepts a prefix that goes
    // unused, so no file needs a list of its own, but a prefix that a file uses has to be declared
    // here.
    const char* const prefixes =
        "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
        "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
        "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
        "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix time:   <http://lv2plug.in/ns/ext/time#> .\n"
        "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
        "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n\n";

    // "Glass Lead" is <...:preset:glass-lead>.
    std::string presetUri (std::string_view name)
    {
        std::string slug;
        // The cast matters because tolower is undefined for a negative char. Only spaces and
        // capitals change; other characters go into the URI as they stand, so a preset's name must
        // hold none that Turtle forbids between angle brackets. Names that differ only in case, or
        // in a space against a hyphen, would share one URI.
        for (const auto c : name)
            slug += c == ' ' ? '-' : (char) std::tolower ((unsigned char) c);
        return pluginUri + ":preset:" + slug;
    }

    // Writes one entry of the plug-in's port list. Channels count from 0 here and from 1 in the
    // text: input channel 0 becomes "audio_in_1", designated left. The entry ends in a comma, so
    // another port must follow it.
    void audioPort (std::ostream& out, std::uint32_t index, bool input, int channel)
    {
        const auto side = channel == 0 ? "left" : "right";
        out << "\t[\n"
            << "\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"audio_" << (input ? "in_" : "out_") << channel + 1 << "\" ;\n"
            << "\t\tlv2:name \"Audio " << (input ? "In " : "Out ") << channel + 1 << "\" ;\n"
            << "\t\tpg:group <" << pluginUri << (input ? ":input" : ":output") << "> ;\n"
            << "\t\tlv2:designation pg:" << side << " ;\n"
            << "\t] ,\n";
    }

    // The ID becomes the port's symbol, so it must keep to LV2's rule for symbols: letters, digits
    // and underscores, with no digit first. Presets find the port by this same text.
    void parameterPort (std::ostream& out, std::uint32_t index, const parameterTable::Entry& entry)
    {
        out << "\t[\n"
            << "\t\ta lv2:ControlPort , lv2:InputPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol " << quoted (entry.id) << " ;\n"
            << "\t\tlv2:name " << quoted (entry.name) << " ;\n"
            << "\t\tlv2:default " << shortestDecimal (entry.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << shortestDecimal (entry.minimum) << " ;\n"
            << "\t\tlv2:maximum " << shortestDecimal (entry.maximum) << " ;\n";
        // A parameter of neither kind gets no port property, which leaves hosts to treat it as
        // continuous between its minimum and maximum.
        if (entry.kind == parameterTable::Kind::toggle)
            out << "\t\tlv2:portProperty lv2:toggled ;\n";
        if (entry.kind == parameterTable::Kind::whole)
            out << "\t\tlv2:portProperty lv2:integer ;\n";
        if (entry.unit == parameterTable::Unit::beatsPerMinute)
            out << "\t\tunits:unit units:bpm ;\n";
        out << "\t] ,\n";
    }

    // Builds dsp.ttl: the two stereo groups, then the plug-in with one long port list. The list
    // stays open from "lv2:port" through every helper call, and only the full stop after the last
    // port, the beat count, ends it. A port added at the end must take over that full stop.
    std::string pluginDescription()
    {
        std::ostringstream out;
        out << prefixes
            << "<" << pluginUri << ":input>\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:symbol \"input\" ;\n"
            << "\tlv2:name \"Input\" .\n\n"
            << "<" << pluginUri << ":output>\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:symbol \"output\" ;\n"
            << "\tlv2:name \"Output\" ;\n\tpg:source <" << pluginUri << ":input> .\n\n"
            << "<" << pluginUri << ">\n"
            << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
            << "\tdoap:name \"Gravelhound\" ;\n"
            << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name \"Pellworth\" ;\n\t] ;\n"
            << "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
            << "\tpg:mainInput <" << pluginUri << ":input> ;\n"
            << "\tpg:mainOutput <" << pluginUri << ":output> ;\n"
            << "\tui:ui <" << editorUri << "> ;\n"
            << "\tlv2:port\n";

        for (int c = 0; c < 2; ++c)
            audioPort (out, lv2Ports::audioIn[c], true, c);
        for (int c = 0; c < 2; ++c)
            audioPort (out, lv2Ports::audioOut[c], false, c);
        // Entry i gets index firstParameter + i, so entry 2 is port 6. Lv2Plugin::connect
        // subtracts the same offset to find its slot, which is why the table's order has to be the
        // same in the tool and in the library.
        for (std::uint32_t i = 0; i < lv2Ports::parameterCount; ++i)
            parameterPort (out, lv2Ports::firstParameter + i, parameterTable::entries[i]);

        // These four ports have no table entry, so their text is written out by hand. Each is
        // connectionOptional: a host may leave it unconnected, and the plug-in's run checks for a
        // null pointer before it uses one.
        out << "\t[\n\t\ta lv2:ControlPort , lv2:InputPort ;\n"
            << "\t\tlv2:index " << lv2Ports::enabled << " ;\n"
            << "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
            << "\t\tlv2:designation lv2:enabled ;\n"
            << "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
            << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprops:notOnGUI ;\n\t] ,\n"
            << "\t[\n\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
            << "\t\tlv2:index " << lv2Ports::latency << " ;\n"
            << "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
            << "\t\tlv2:designation lv2:latency ;\n"
            << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprops:notOnGUI ;\n"
            << "\t\tunits:unit units:frame ;\n\t] ,\n"
            << "\t[\n\t\ta lv2:ControlPort , lv2:InputPort ;\n"
            << "\t\tlv2:index " << lv2Ports::hostTempo << " ;\n"
            << "\t\tlv2:symbol \"host_tempo\" ;\n\t\tlv2:name \"Host Tempo\" ;\n"
            << "\t\tlv2:designation time:beatsPerMinute ;\n"
            << "\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1000.0 ;\n"
            << "\t\tunits:unit units:bpm ;\n"
            << "\t\tlv2:portProperty lv2:connectionOptional , pprops:notOnGUI ;\n\t] ,\n"
            << "\t[\n\t\ta lv2:ControlPort , lv2:OutputPort ;\n"
            << "\t\tlv2:index " << lv2Ports::beats << " ;\n"
            << "\t\tlv2:symbol \"beats\" ;\n\t\tlv2:name \"Beats\" ;\n"
            << "\t\tlv2:portProperty lv2:integer , lv2:connectionOptional , pprops:notOnGUI ;\n\t] .\n";
        return out.str();
    }

    // The editor needs a window to live in and the host's idle calls to
    // run; it tells the host its size, and its knob's touches, where the
    // host takes them.
    std::string editorDescription (const std::string& library)
    {
        std::ostringstream out;
        // Hosts by default report only control inputs to an editor. The beat count is an output,
        // so it needs the portNotification, whose symbol must match the one in dsp.ttl; without it
        // the picture show would get no beats.
        out << prefixes
            << "<" << editorUri << ">\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary <" << library << "> ;\n"
            << "\tlv2:requiredFeature ui:idleInterface , ui:parent ;\n"
            << "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
            << "\tlv2:extensionData ui:idleInterface ;\n"
            << "\tui:portNotification [\n\t\tui:plugin <" << pluginUri << "> ;\n"
            << "\t\tlv2:symbol \"beats\" ;\n\t\tui:notifyType lv2:ControlPort ;\n\t] .\n";
        return out.str();
    }

    std::string presetDescriptions()
    {
        std::ostringstream out;
        out << prefixes;
        for (const auto& preset : factory::presets)
        {
            out << "<" << presetUri (preset.name) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label " << quoted (preset.name) << " ;\n"
                << "\trdfs:comment " << quoted (preset.sound) << " ;\n"
                << "\tlv2:port";
            // The separator goes before each setting but the first, so two settings read "lv2:port
            // [ ... ] , [ ... ]" and the full stop can follow directly. A preset needs at least
            // one setting, or "lv2:port" would have no object and the file would not parse.
            for (size_t i = 0; i < preset.settings.size(); ++i)
                out << (i == 0 ? " [\n" : " , [\n")
                    << "\t\tlv2:symbol " << quoted (preset.settings[i].parameterId) << " ;\n"
                    << "\t\tpset:value " << shortestDecimal (preset.settings[i].value) << " ;\n\t]";
            out << " .\n\n";
        }
        return out.str();
    }

    // Hosts read this file first, to find out what the bundle holds, and follow the seeAlso links
    // for the rest. Those names must match the files that main writes. The library's name is a URI
    // relative to the bundle, put in unescaped, so it can hold no spaces.
    std::string manifest (const std::string& library)
    {
        std::ostringstream out;
        out << prefixes
            << "<" << pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << library << "> ;\n"
            << "\trdfs:seeAlso <dsp.ttl> .\n\n"
            << "<" << editorUri << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << library << "> ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n\n";
        // Type, plug-in and label are repeated here so that a host can list the presets before it
        // opens presets.ttl.
        for (const auto& preset : factory::presets)
            out << "<" << presetUri (preset.name) << ">\n\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label " << quoted (preset.name) << " ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n\n";
        return out.str();
    }

    bool write (const std::string& path, const std::string& text)
    {
        // Binary mode keeps line ends as they are on every build machine.
        std::ofstream file (path, std::ios::binary);
        file << text;
        // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
        // it. A failed open leaves the stream failed too, and the same test reports it.
        file.close();
        if (! file)
            std::cerr << "gravelhound-lv2-turtle: cannot write " << path << "\n";
        return static_cast<bool> (file);
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: gravelhound-lv2-turtle BUNDLE_FOLDER LIBRARY_FILE_NAME\n";
        // 2 marks a wrong call, 1 a file that could not be written.
        return 2;
    }
    const std::string folder = argv[1], library = argv[2];
    // The first failure stops the chain and leaves the files already written in place. The folder
    // must exist, since opening a file does not create it.
    return write (folder + "/manifest.ttl", manifest (library))
           && write (folder + "/dsp.ttl", pluginDescription())
           && write (folder + "/ui.ttl", editorDescription (library))
           && write (folder + "/presets.ttl", presetDescriptions())
               ? 0 : 1;
}
