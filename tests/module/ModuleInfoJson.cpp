/*
 * Writes the JSON by plain string concatenation, in two passes. describe first copies the
 * factory's class records into a vector, then that one vector feeds both the compatibility entry
 * and the class list, so the two agree on which classes exist. Text from the factory goes through
 * fieldText to find its end and then quoted to escape it, while flags, numbers and the
 * compatibility text go in without quotes. Only compatibilityList creates an object from the
 * factory; the rest just reads its records.
 */
#include "ModuleInfoJson.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "pluginterfaces/base/iplugincompatibility.h"
#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

using namespace Steinberg;

// Defines the iid constant that the interface's header only declares; the createInstance call in
// compatibilityList needs it to link.
DEF_CLASS_IID (IPluginCompatibility)

namespace
{
    // The factory's fixed-size text fields need not end with a zero.
    template <size_t size>
    std::string fieldText (const char8 (&field)[size])
    {
        return std::string (field, strnlen (field, size));
    }

    std::string quoted (const std::string& text)
    {
        std::string result = "\"";
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, don't turn negative and get
        // caught by the control character test below.
        for (const unsigned char c : text)
        {
            if (c == '"' || c == '\\')
            {
                result += '\\';
                result += (char) c;
            }
            else if (c < 0x20)
            {
                char escaped[8];
                std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
                result += escaped;
            }
            else
            {
                result += (char) c;
            }
        }
        return result + "\"";
    }

    std::string flag (uint32 flags, uint32 mask)
    {
        // Bare JSON literals, so callers must not pass the result through quoted.
        return (flags & mask) != 0 ? "true" : "false";
    }

    // A host shows each of the '|'-separated sub-categories on its own.
    std::string subCategoryList (const std::string& subCategories)
    {
        std::string result = "[";
        size_t start = 0;
        // "Fx|EQ" gives "Fx" with start moved to 3, then "EQ" with start moved to 6, past the end.
        // A trailing '|' adds no entry, an empty part between two does, and an empty string gives
        // [].
        while (start < subCategories.size())
        {
            auto end = subCategories.find ('|', start);
            if (end == std::string::npos)
                end = subCategories.size();
            // A result longer than its opening bracket already holds an entry and needs a comma
            // first.
            result += (result.size() > 1 ? ", " : "") + quoted (subCategories.substr (start, end - start));
            start = end + 1;
        }
        return result + "]";
    }

    // What the factory's compatibility class writes, or the empty list when
    // the factory has none.
    std::string compatibilityList (IPluginFactory& factory, const std::vector<PClassInfo2>& classes)
    {
        // The first class of the compatibility category decides the result; later ones are not
        // looked at.
        for (const auto& info : classes)
        {
            if (fieldText (info.category) != kPluginCompatibilityClass)
                continue;

            IPluginCompatibility* created = nullptr;
            if (factory.createInstance (info.cid, IPluginCompatibility::iid, (void**) &created) != kResultOk
                || created == nullptr)
                return "null";

            // Takes over the reference createInstance handed out without adding another, so every
            // return below releases the object.
            const auto compatibility = owned (created);

            MemoryStream stream;
            if (compatibility->getCompatibilityJSON (&stream) != kResultTrue)
                return "null";

            // Copied by length, and placed in the document as it stands: the class has to write
            // valid JSON itself.
            return std::string (stream.getData(), (size_t) stream.getSize());
        }

        return "[]";
    }
}

namespace moduleInfoJson
{
    std::string classId (const TUID id)
    {
        // 32 digits and the closing zero.
        char8 text[33] {};
        FUID::fromTUID (id).toString (text);
        return text;
    }

    std::string describe (IPluginFactory& factory, const std::string& moduleName, const std::string& moduleVersion)
    {
        // Zeroed first because the call's result isn't checked: fields it leaves alone come out as
        // empty strings and false flags.
        PFactoryInfo factoryInfo {};
        factory.getFactoryInfo (&factoryInfo);

        std::vector<PClassInfo2> classes;
        // Without IPluginFactory2 the vector stays empty, and both lists come out as []. A class
        // whose record can't be read is left out.
        if (FUnknownPtr<IPluginFactory2> factory2 (&factory); factory2)
        {
            for (int32 i = 0; i < factory.countClasses(); ++i)
            {
                PClassInfo2 info {};
                if (factory2->getClassInfo2 (i, &info) == kResultOk)
                    classes.push_back (info);
            }
        }

        std::string json = "{\n";
        json += "  \"Name\": " + quoted (moduleName) + ",\n";
        json += "  \"Version\": " + quoted (moduleVersion) + ",\n";
        json += "  \"Factory Info\": {\n";
        json += "    \"Vendor\": " + quoted (fieldText (factoryInfo.vendor)) + ",\n";
        json += "    \"URL\": " + quoted (fieldText (factoryInfo.url)) + ",\n";
        json += "    \"E-Mail\": " + quoted (fieldText (factoryInfo.email)) + ",\n";
        json += "    \"Flags\": {\n";
        json += "      \"Unicode\": " + flag ((uint32) factoryInfo.flags, PFactoryInfo::kUnicode) + ",\n";
        json += "      \"Classes Discardable\": " + flag ((uint32) factoryInfo.flags, PFactoryInfo::kClassesDiscardable) + ",\n";
        json += "      \"Component Non Discardable\": " + flag ((uint32) factoryInfo.flags, PFactoryInfo::kComponentNonDiscardable) + "\n";
        json += "    }\n";
        json += "  },\n";
        json += "  \"Compatibility\": " + compatibilityList (factory, classes) + ",\n";
        json += "  \"Classes\": [";

        for (size_t i = 0; i < classes.size(); ++i)
        {
            const auto& info = classes[i];
            // The comma goes before every entry but the first, since strict JSON allows none after
            // the last.
            json += i == 0 ? "\n" : ",\n";
            json += "    {\n";
            json += "      \"CID\": " + quoted (classId (info.cid)) + ",\n";
            json += "      \"Category\": " + quoted (fieldText (info.category)) + ",\n";
            json += "      \"Name\": " + quoted (fieldText (info.name)) + ",\n";
            json += "      \"Vendor\": " + quoted (fieldText (info.vendor)) + ",\n";
            json += "      \"Version\": " + quoted (fieldText (info.version)) + ",\n";
            json += "      \"SDKVersion\": " + quoted (fieldText (info.sdkVersion)) + ",\n";
            json += "      \"Sub Categories\": " + subCategoryList (fieldText (info.subCategories)) + ",\n";
            json += "      \"Class Flags\": " + std::to_string (info.classFlags) + ",\n";
            json += "      \"Cardinality\": " + std::to_string (info.cardinality) + ",\n";
            json += "      \"Snapshots\": []\n";
            json += "    }";
        }

        // An empty list closes on the same line, as [].
        json += classes.empty() ? "]\n" : "\n  ]\n";
        return json + "}\n";
    }
}
