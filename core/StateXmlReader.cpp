#include "core/StateXml.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "core/FrameworkUtf8.h"
#include "core/LocaleCharacters.h"
#include "core/StrictUtf8.h"

namespace stateXml
{
namespace
{
    using frameworkUtf8::Char;
    using frameworkUtf8::peek;

    // The reader's characters of a name: ASCII letters, digits and "_-:.",
    // nothing from 128 to 159, and above that whatever the C library counts as
    // a letter or digit.
    bool isNameCharacter (Char c) noexcept
    {
        if (c < 128)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        return c >= 160 && localeCharacters::isLetterOrDigit (c);
    }

    int hexDigitValue (Char c) noexcept
    {
        if (c >= '0' && c <= '9') return (int) (c - '0');
        if (c >= 'a' && c <= 'f') return (int) (c - 'a') + 10;
        if (c >= 'A' && c <= 'F') return (int) (c - 'A') + 10;
        return -1;
    }

    // The only processing instruction saved data has is the declaration, at
    // the very start: inside an element with text after it, the reader skips
    // one, steps back and loops for ever.
    bool instructionsAreOnlyTheDeclaration (std::string_view text)
    {
        const auto declaration = text.find_first_not_of (" \t\r\n");
        const auto instruction = text.find ("<?");
        return instruction == std::string_view::npos
            || (instruction == declaration && text.find ("<?", instruction + 2) == std::string_view::npos);
    }

    // The framework's reader, function for function (XmlDocument's), over
    // strict UTF-8, in which its characters and bytes keep step. Where it
    // sets an error it does not carry on from, this stops: the document is
    // lost whatever follows. Where the plug-in's count of the nesting would
    // refuse the text (plugin/XmlNesting.cpp), this refuses it at the same
    // step.
    class Reader
    {
    public:
        explicit Reader (const char* text) : input (text) {}

        std::optional<Element> document()
        {
            if (*input == 0)
                return {};

            // The declaration and any comments are white space to the reader.
            skipNextWhiteSpace();
            if (std::strncmp (input, "<!DOCTYPE", 9) == 0)
                return {};   // the entities it defines can hold any markup

            auto root = readNextElement();
            if (failed)
                return {};
            return root;
        }

    private:
        const char* input;
        bool outOfData = false, failed = false;
        int depth = 0;   // the elements whose children are being read

        void fail()   { failed = true; }

        Char readNextChar()
        {
            const auto c = frameworkUtf8::next (input);
            if (c == 0)
            {
                outOfData = true;
                frameworkUtf8::back (input);
            }
            return c;
        }

        const char* endOfName (const char* p) const
        {
            while (isNameCharacter (peek (p)))
                frameworkUtf8::skip (p);
            return p;
        }

        // Past the next comment's end, or out of data.
        bool skipComment()
        {
            input += 4;
            if (const auto* close = std::strstr (input, "-->"))
            {
                input = close + 3;
                return true;
            }
            outOfData = true;
            return false;
        }

        void skipNextWhiteSpace()
        {
            for (;;)
            {
                while (localeCharacters::isSpace (peek (input)))
                    frameworkUtf8::skip (input);

                if (*input == 0)
                {
                    outOfData = true;
                    return;
                }

                if (input[0] == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    if (! skipComment())
                        return;
                    continue;
                }

                if (input[0] == '<' && input[1] == '?')
                {
                    input += 2;
                    const auto* close = std::strstr (input, "?>");
                    if (close == nullptr)
                    {
                        outOfData = true;
                        return;
                    }
                    input = close + 2;
                    continue;
                }

                return;
            }
        }

        bool matchesIgnoringCase (const char* name)
        {
            auto p = input;
            for (const auto* n = name; *n != 0; ++n)
                if (! localeCharacters::sameIgnoringCase (frameworkUtf8::next (p), *n))
                    return false;
            input = p;
            return true;
        }

        // One of the references the framework's writer writes, at its '&',
        // resolved into `result`; anything else fails.
        void readEntity (std::string& result)
        {
            ++input;
            static constexpr std::pair<const char*, char> named[] {
                { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
            };
            for (const auto& [name, character] : named)
            {
                if (matchesIgnoringCase (name))
                {
                    result += character;
                    return;
                }
            }

            if (*input != '#')
                return fail();
            ++input;

            const bool hex = *input == 'x' || *input == 'X';
            if (hex)
                ++input;

            std::int64_t code = 0;
            int digits = 0;
            for (; *input != ';'; ++input, ++digits)
            {
                const auto value = hex ? hexDigitValue ((std::uint8_t) *input)
                                       : (*input >= '0' && *input <= '9' ? *input - '0' : -1);
                if (value < 0 || digits == (hex ? 8 : 12))
                    return fail();
                code = hex ? (code << 4) | value : code * 10 + value;
            }
            ++input;

            if (digits == 0)
                return fail();

            // As the framework's 32-bit character, and nothing for a zero.
            if (const auto character = (Char) code; character != 0)
                frameworkUtf8::append (result, character);
        }

        void readQuotedString (std::string& result)
        {
            const auto quote = readNextChar();

            while (! outOfData && ! failed)
            {
                const auto c = readNextChar();
                if (c == quote)
                    return;
                frameworkUtf8::back (input);

                if (c == '&')
                {
                    readEntity (result);
                    continue;
                }

                for (const auto* start = input;; frameworkUtf8::skip (input))
                {
                    const auto character = peek (input);
                    if (character == quote)
                    {
                        result.append (start, input);
                        frameworkUtf8::skip (input);
                        return;
                    }
                    if (character == '&')
                    {
                        result.append (start, input);
                        break;
                    }
                    if (character == 0)
                    {
                        outOfData = true;
                        return fail();   // unmatched quotes
                    }
                }
            }
        }

        std::optional<Element> readNextElement()
        {
            skipNextWhiteSpace();
            if (outOfData || *input != '<')
                return {};

            ++input;
            auto end = endOfName (input);
            if (end == input)
            {
                // A gap after the '<' is allowed.
                skipNextWhiteSpace();
                end = endOfName (input);
                if (end == input)
                {
                    fail();   // tag name missing
                    return {};
                }
            }

            if (depth + 1 > deepestState)
            {
                fail();
                return {};
            }

            Element element { std::string (input, end), {}, {} };
            input = end;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = peek (input);

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    break;
                }

                if (c == '>')
                {
                    ++input;
                    readChildElements (element);
                    break;
                }

                if (! isNameCharacter (c))
                {
                    if (! outOfData)
                        fail();   // an illegal character
                    break;
                }

                const auto* nameStart = input;
                input = endOfName (input);
                const std::string name (nameStart, input);
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                {
                    fail();   // no '=' after the name
                    break;
                }

                skipNextWhiteSpace();
                if (*input != '"' && *input != '\'')
                    break;   // the element ends here, and what follows is its parent's

                std::string value;
                readQuotedString (value);
                element.attributes.emplace_back (name, std::move (value));
                if (failed)
                    break;
            }

            return element;
        }

        void readChildElements (Element& parent)
        {
            ++depth;
            while (! failed)
            {
                const auto* preWhiteSpaceInput = input;
                skipNextWhiteSpace();

                if (outOfData)
                {
                    fail();   // unmatched tags
                    break;
                }

                if (*input == '<')
                {
                    if (input[1] == '/')
                    {
                        // Its close tag, whatever it names.
                        if (const auto* close = std::strchr (input, '>'))
                            input = close + 1;
                        break;
                    }

                    if (input[1] == '!' && std::strncmp (input + 2, "[CDATA[", 7) == 0)
                    {
                        if (const auto* close = std::strstr (input + 9, "]]>"))
                        {
                            input = close + 3;
                            continue;
                        }
                        outOfData = true;
                        fail();   // unterminated CDATA
                        break;
                    }

                    auto child = readNextElement();
                    if (! child)
                        break;
                    parent.children.push_back (std::move (*child));
                    continue;
                }

                // Text, white space and comments included, which the tree
                // keeps nothing of.
                input = preWhiteSpaceInput;
                readText();
                if (input == preWhiteSpaceInput)
                    fail();   // a processing instruction the reader would loop on for ever
            }
            --depth;
        }

        void readText()
        {
            std::string unused;
            while (! failed)
            {
                if (*input == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        if (! skipComment())
                            return fail();   // unterminated comment
                        continue;
                    }
                    return;
                }

                if (*input == 0)
                {
                    outOfData = true;
                    return fail();   // unmatched tags
                }

                if (*input == '&')
                {
                    readEntity (unused);
                    continue;
                }

                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }
    };

    // Well-formed XML names each attribute of an element once. The
    // framework's reader keeps repeats, and the tree made of them reads the
    // first and saves the last.
    bool namesEachAttributeOnce (const Element& element)
    {
        std::set<std::string_view> names;
        for (const auto& attribute : element.attributes)
            if (! names.insert (attribute.first).second)
                return false;

        for (const auto& child : element.children)
            if (! namesEachAttributeOnce (child))
                return false;
        return true;
    }
}

std::optional<Element> read (std::string_view text)
{
    if (! text::isStrictUtf8 (text) || ! instructionsAreOnlyTheDeclaration (text))
        return {};

    const std::string terminated (text);
    auto root = Reader (terminated.c_str()).document();
    if (! root || ! namesEachAttributeOnce (*root))
        return {};
    return root;
}
}
