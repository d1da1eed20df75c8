#include "plugin/XmlNesting.h"

#include <cstring>

#include <juce_core/juce_core.h>

namespace xmlNesting
{
namespace
{
    using Text = juce::String::CharPointerType;

    // The reader's characters of a name: ASCII letters, digits and "_-:.",
    // nothing from 128 to 159, and above that whatever the C library counts as
    // a letter or digit in the host's locale, as the reader asks it.
    bool isNameCharacter (juce::juce_wchar c)
    {
        if (c < 128)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
    }

    Text endOfName (Text at)
    {
        while (isNameCharacter (*at))
            ++at;
        return at;
    }

    // One pass over the text in the reader's steps, with the elements left
    // out: each function below takes the reader's function of the same or the
    // named part's name step for step, and the reader's errors that let it
    // carry on are carried on from in the same place. Depth is the number of
    // elements whose children are being read.
    class Walk
    {
    public:
        Walk (Text text, int deepestAllowed) : input (text), deepest (deepestAllowed) {}

        // The reader's document: the declaration and comments passed over,
        // then the one root element. Whatever follows it is never read.
        bool document()
        {
            skipNextWhiteSpace();
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                return false;
            return readElement();
        }

    private:
        Text input;
        const int deepest;
        int depth = 0;
        bool outOfData = false;

        juce::juce_wchar readNextChar()
        {
            const auto c = input.getAndAdvance();
            if (c == 0)
            {
                outOfData = true;
                --input;
            }
            return c;
        }

        // Past the next `end`, or out of data where there is none, as the
        // reader skips comments, instructions and CDATA.
        bool skipPast (const char* end)
        {
            const auto at = input.indexOf (juce::CharPointer_ASCII (end));
            if (at < 0)
            {
                outOfData = true;
                return false;
            }
            input += at + (int) std::strlen (end);
            return true;
        }

        void skipNextWhiteSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();
                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    if (! skipPast ("-->"))
                        return;
                    continue;
                }

                if (*input == '<' && input[1] == '?')
                {
                    input += 2;
                    if (! skipPast ("?>"))
                        return;
                    continue;
                }

                return;
            }
        }

        // Past a reference the framework's writer writes, at its '&'; false for
        // any other.
        bool readEntity()
        {
            ++input;
            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (name);
                if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
                {
                    input += length;
                    return true;
                }
            }

            if (*input != '#')
                return false;

            ++input;
            const bool hex = *input == 'x' || *input == 'X';
            if (hex)
                ++input;

            int digits = 0;
            for (; *input != ';'; ++input, ++digits)
                if (hex ? juce::CharacterFunctions::getHexDigitValue (*input) < 0 : ! (*input >= '0' && *input <= '9'))
                    return false;

            ++input;
            return digits > 0 && digits <= (hex ? 8 : 12);
        }

        bool readQuotedString()
        {
            const auto quote = readNextChar();
            while (! outOfData)
            {
                const auto c = readNextChar();
                if (c == quote)
                    return true;
                --input;

                if (c == '&')
                {
                    if (! readEntity())
                        return false;
                    continue;
                }

                for (;;)
                {
                    const auto character = *input;
                    if (character == quote)
                    {
                        ++input;
                        return true;
                    }
                    if (character == '&')
                        break;
                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    ++input;
                }
            }
            return true;
        }

        // What the reader makes of a '<': an element that ends in its own
        // tag, or one whose children it goes on to read; none, when no name
        // follows, which ends the element around; or the text is refused.
        enum class Found { closed, opened, none, refused };

        Found readStartTag()
        {
            skipNextWhiteSpace();
            if (outOfData || *input != '<')
                return Found::none;

            ++input;
            auto name = endOfName (input);
            if (name == input)
            {
                skipNextWhiteSpace();
                name = endOfName (input);
                if (name == input)
                    return Found::none;
            }

            if (depth + 1 > deepest)
                return Found::refused;
            input = name;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Found::closed;
                }

                if (c == '>')
                {
                    ++input;
                    return Found::opened;
                }

                if (! isNameCharacter (c))
                    return Found::closed;

                input = endOfName (input);
                skipNextWhiteSpace();
                if (readNextChar() != '=')
                    return Found::closed;

                skipNextWhiteSpace();
                if (*input != '"' && *input != '\'')
                    return Found::closed;
                if (! readQuotedString())
                    return Found::refused;
            }
        }

        // The reader's element: its start tag, then its children, level by
        // level, in a loop rather than the reader's recursion, so that the
        // count itself never runs out of stack. Each turn is one of the
        // reader's turns round the children of the innermost open element.
        bool readElement()
        {
            const auto root = readStartTag();
            if (root != Found::opened)
                return root != Found::refused;

            for (depth = 1; depth > 0;)
            {
                const auto preWhitespaceInput = input;
                skipNextWhiteSpace();
                if (outOfData)
                {
                    --depth;
                    continue;
                }

                if (*input == '<')
                {
                    if (input[1] == '/')
                    {
                        const auto close = input.indexOf ((juce::juce_wchar) '>');
                        if (close >= 0)
                            input += close + 1;
                        --depth;
                        continue;
                    }

                    if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                    {
                        input += 9;
                        skipPast ("]]>");
                        continue;
                    }

                    switch (readStartTag())
                    {
                        case Found::refused: return false;
                        case Found::none:    --depth; break;
                        case Found::opened:  ++depth; break;
                        case Found::closed:  break;
                    }
                    continue;
                }

                // The reader goes back over the white space and comments it
                // just passed and takes them as text. A processing instruction
                // there sends it round this loop for ever, taking nothing in.
                input = preWhitespaceInput;
                if (! readText() || input == preWhitespaceInput)
                    return false;
            }
            return true;
        }

        // A run of text up to the next element, as the reader takes it in.
        bool readText()
        {
            for (;;)
            {
                const auto c = *input;
                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        if (! skipPast ("-->"))
                            return true;
                        continue;
                    }
                    return true;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return true;
                }

                if (c == '&')
                {
                    if (! readEntity())
                        return false;
                    continue;
                }

                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }
    };
}

bool nestsNoDeeperThan (std::string_view text, int deepest)
{
    const auto decoded = juce::String::fromUTF8 (text.data(), (int) text.size());
    return Walk (decoded.getCharPointer(), deepest).document();
}
}
