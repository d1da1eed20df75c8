/*
 * Turns the renderer's command-line words into a checked RenderOptions, or into one error message,
 * and holds the usage text. Parsing runs in two stages: a loop reads the words from left to right
 * and checks each value alone, then the rules that span several options are applied once
 * everything is known. That order lets options and file names come in any sequence. The sample
 * size is settled last, because its default and its permitted values depend on the output format.
 * Preset names come from the factory table, which serves both the name list and the check of
 * --preset.
 */
#include "RenderOptions.h"

#include <cmath>

#include "core/FactoryPresets.h"

// The text is kept by hand apart from the parser, so a new or changed option has to be edited in
// both. A const pointer at namespace scope would be local to this file; the extern declaration in
// the included header is what lets other files link to it.
const char* const renderUsage =
    "usage: gravelhound-render [options] INPUT OUTPUT\n"
    "       gravelhound-render [options] INPUT... -o DIR\n"
    "       gravelhound-render [options] --manifest JOBS.csv -o DIR\n"
    "       gravelhound-render --list [--plugin PATH] [--state-in FILE] [--preset NAME] [--set NAME=VALUE ...]\n"
    "                          [--state-out FILE]\n"
    "       gravelhound-render --list-presets\n"
    "\n"
    "Renders a WAV, AIFF or FLAC file (mono or stereo) through Gravelhound.vst3 into a file of\n"
    "the same length, rate and channels, whose format follows OUTPUT's ending: .wav, .flac,\n"
    ".aif or .aiff. With -o, renders every INPUT into DIR under its own name.\n"
    "\n"
    "  --preset NAME      start from a factory preset (after --state-in, before any --set)\n"
    "  --list-presets     print the factory presets: each name, a tab, and its sound\n"
    "  --set NAME=VALUE   set a parameter by name or ID, in its units or its own text\n"
    "                     (--set Fuzz=8 --set \"Glassy Cleans=on\"); repeatable\n"
    "  --automate NAME=TIME:VALUE,...\n"
    "                     move a parameter during the render: straight lines between points\n"
    "                     in seconds and the parameter's units, read at the start of every\n"
    "                     block (--automate \"Fuzz=0:0,9.8:11\" swells the fuzz); repeatable\n"
    "  --tempo BPM        play the plug-in a host transport at this tempo\n"
    "  --state-in FILE    start from a saved state (before any --set): a .vstpreset, or the\n"
    "                     plug-in's own state as CLAP hosts keep it\n"
    "  --state-out FILE   save the plug-in's state after the render: a .vstpreset when the\n"
    "                     name ends so, the plug-in's own state otherwise\n"
    "  --plot PNG         draw the input and output waveforms and spectra\n"
    "  --bits 32|24|16    sample size: WAV 32-bit float (default), 24 or 16-bit PCM;\n"
    "                     FLAC and AIFF 24 (default) or 16\n"
    "  -o DIR             render a batch of INPUTs into DIR\n"
    "  --format wav|flac|aiff  a batch's output format (default wav)\n"
    "  --jobs N           a batch's renders at a time (default: one per core)\n"
    "  --manifest JOBS.csv\n"
    "                     a batch with one render per row: columns input, output (in DIR),\n"
    "                     any parameter by name or ID, automate (lanes split by ;), tempo,\n"
    "                     state_in and preset, each cell as the option takes it\n"
    "  --keep-going       render a manifest's good rows even when some are bad\n"
    "  --only-missing     render only the outputs that are missing or incomplete, so that the\n"
    "                     same command run again finishes a batch that lost some\n"
    "  --shard K/N        render only the K-th of N even parts of the batch: every N-th\n"
    "                     manifest row from the K-th, or of the INPUTs by output name\n"
    "  --plugin PATH      the VST3 bundle (default: the freshly built one, then ~/.vst3,\n"
    "                     then /usr/lib/vst3)\n"
    "  --list             print the parameters with ranges, defaults and current values\n";

juce::StringArray factoryPresetNames()
{
    juce::StringArray names;
    // The length is passed along with the pointer, so the copy doesn't depend on a terminating
    // zero after the name.
    for (const auto& preset : factory::presets)
        names.add (juce::String (preset.name.data(), preset.name.size()));
    return names;
}

// Stops at the first problem, so one error is reported at a time. When an option is repeated, the
// last value wins, except that --set and --automate add up in the order given. Parameter names are
// not looked up here; a --set only has to have the right shape.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory, int cores)
{
    ParsedOptions parsed;
    auto& options = parsed.options;
    // A core count of 0 or less still gives one worker. An explicit --jobs replaces this value in
    // the loop.
    options.jobs = juce::jmax (1, cores);
    juce::StringArray positional;
    // These stay empty until the option is seen, so the checks after the loop can tell a value the
    // user gave from a default.
    std::optional<int> bits;
    std::optional<OutputFormat> batchFormat;

    // Returns a copy of everything parsed so far with the message set. The options may then be
    // half filled, so a caller must look at error before using them.
    auto fail = [&] (const juce::String& message)
    {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Only words starting with two dashes, and -o, are options. Something like -take.wav is
        // therefore a file name, and a bare -- is one too: it does not end the options.
        if ((! argument.startsWith ("--") && argument != "-o") || argument == "--")
        {
            positional.add (argument);
            continue;
        }

        if (argument == "--list")        { options.list = true; continue; }
        if (argument == "--list-presets") { options.listPresets = true; continue; }
        if (argument == "--help")        { options.help = true; continue; }
        if (argument == "--keep-going")  { options.keepGoing = true; continue; }
        if (argument == "--only-missing") { options.onlyMissing = true; continue; }

        // An option that takes a value must be both in this list and in the chain of branches
        // below. Missing here, it is refused as unknown; missing there, its value is swallowed
        // without effect.
        const juce::StringArray withValue { "--set", "--automate", "--tempo", "--state-in", "--state-out", "--plot", "--bits",
                                            "--plugin", "-o", "--format", "--jobs", "--manifest", "--shard", "--preset" };
        if (! withValue.contains (argument))
            return fail ("unknown option " + argument);

        if (i + 1 >= arguments.size())
            return fail (argument + " needs a value");

        // The next word is taken whatever it looks like, so "--set --list" reads --list as the
        // value. Advancing i keeps the loop from reading that word again as an option or a file
        // name.
        const auto value = arguments[++i];
        auto file = [&] { return workingDirectory.getChildFile (value); };

        // Every file of a batch is rendered with these, paths made absolute.
        const juce::StringArray perFile { "--set", "--automate", "--tempo", "--state-in", "--bits", "--plugin", "--preset" };
        // Option and value are stored as two neighbouring entries, in command-line order, so
        // repeated --set options keep their sequence. With /work as the working directory,
        // "--state-in a.vstpreset" is kept as --state-in and /work/a.vstpreset, which means the
        // same from any folder.
        if (perFile.contains (argument))
            options.perFileArguments.addArray ({ argument, argument == "--state-in" || argument == "--plugin"
                                                               ? file().getFullPathName() : value });

        if (argument == "--set")
        {
            // Splits at the first equals sign, so "Fuzz=8" gives Fuzz and 8, while "A=b=c" gives A
            // and b=c. The name may not be blank, but the value may. The contains test is needed
            // because upToFirstOccurrenceOf returns the whole text when there is no sign.
            if (! value.contains ("=") || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return fail ("--set takes NAME=VALUE, not '" + value + "'");

            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (argument == "--automate")
        {
            auto lane = parseAutomationLane (value);
            if (lane.error.isNotEmpty())
                return fail (lane.error);
            options.automation.push_back (std::move (lane.lane));
        }
        else if (argument == "--tempo")
        {
            const auto bpm = value.getDoubleValue();
            // getDoubleValue stops at the first character it can't use, so "120bpm" would pass as
            // 120 without the character test. That test also rules out signs and exponents, such
            // as 1e2. An empty value reads as 0 and is refused, and a digit string too long for a
            // double is caught by isfinite.
            if (! value.trim().containsOnly ("0123456789.") || ! std::isfinite (bpm) || bpm <= 0.0)
                return fail ("--tempo takes beats per minute above 0, not '" + value + "'");
            options.tempo = bpm;
        }
        else if (argument == "--bits")
        {
            // Checks only that the size exists at all. Whether the format can hold it is decided
            // at the end, since OUTPUT or --format may come later on the line.
            if (value != "32" && value != "24" && value != "16")
                return fail ("--bits takes 32 (float), 24 or 16 (PCM), not '" + value + "'");
            bits = value.getIntValue();
        }
        else if (argument == "--format")
        {
            batchFormat = outputFormatNamed (value);
            if (! batchFormat)
                return fail ("--format takes wav, flac or aiff, not '" + value + "'");
        }
        else if (argument == "--jobs")
        {
            // At most four characters keeps the number within 9999, well inside an int. The empty
            // test is explicit because containsOnly is true for an empty string.
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.getIntValue() < 1 || value.length() > 4)
                return fail ("--jobs takes a number of workers from 1, not '" + value + "'");
            options.jobs = value.getIntValue();
        }
        else if (argument == "--preset")
        {
            if (factory::presetNamed (value.toStdString()) == nullptr)
                return fail ("no preset '" + value + "'; the presets are: " + factoryPresetNames().joinIntoString (", "));
            options.preset = value;
        }
        else if (argument == "--shard")
        {
            options.shard = parseShard (value);
            if (! options.shard)
                return fail ("--shard takes K/N, the K-th of N parts with K from 1 to N, not '" + value + "'");
        }
        else if (argument == "-o")           options.outputFolder = file();
        else if (argument == "--manifest")   options.manifest = file();
        else if (argument == "--state-in")   options.stateIn = file();
        else if (argument == "--state-out")  options.stateOut = file();
        else if (argument == "--plot")       options.plot = file();
        else if (argument == "--plugin")     options.plugin = file();
    }

    // These skip the rules below, so file names or a missing OUTPUT don't matter. A mistake found
    // in the loop is still reported, even beside --help.
    if (options.help || options.listPresets)
        return parsed;

    // Returns before the format and sample size are worked out, so both keep their defaults from
    // RenderOptions unless the struct is changed.
    if (options.list)
    {
        if (! positional.isEmpty())
            return fail ("--list takes no INPUT or OUTPUT");
        return parsed;
    }

    if (options.manifest != juce::File() && ! options.isBatch())
        return fail ("--manifest renders into a folder: give it -o DIR");
    if (options.keepGoing && options.manifest == juce::File())
        return fail ("--keep-going is for a --manifest");
    if (options.shard && ! options.isBatch())
        return fail ("--shard is for a batch (-o DIR)");
    if (options.onlyMissing && ! options.isBatch())
        return fail ("--only-missing is for a batch (-o DIR)");

    // Giving -o is what makes a batch, even with a single INPUT. The inputs come either from the
    // command line or from the manifest, never from both.
    if (options.isBatch())
    {
        if (options.manifest != juce::File() && ! positional.isEmpty())
            return fail ("--manifest names the INPUTs: give none on the command line");
        if (options.manifest == juce::File() && positional.isEmpty())
            return fail ("-o DIR takes at least one INPUT");
        if (options.stateOut != juce::File() || options.plot != juce::File())
            return fail ("--state-out and --plot are for one INPUT, not a batch");

        for (const auto& name : positional)
            options.inputs.push_back (workingDirectory.getChildFile (name));
        options.format = batchFormat.value_or (OutputFormat::wav);
    }
    else
    {
        // Without -o there must be exactly two names, the first read and the second written, so a
        // third name is an error rather than another input.
        if (positional.size() != 2)
            return fail ("expected INPUT and OUTPUT, got " + juce::String (positional.size()) + " file names");
        if (batchFormat)
            return fail ("--format is for a batch (-o DIR); one OUTPUT's format follows its name");

        options.input = workingDirectory.getChildFile (positional[0]);
        options.output = workingDirectory.getChildFile (positional[1]);

        const auto format = outputFormatForFile (options.output);
        if (! format)
            return fail ("OUTPUT must end in " + juce::String (acceptedEndings) + ", not '" + options.output.getFileName() + "'");
        options.format = *format;

        // Covers every file a single render may write. Comparing paths catches the same name, and
        // comparing link targets catches a symbolic link that leads to the input, or an input that
        // is itself a link to the output. Options not given are empty files, which don't exist and
        // so match nothing.
        for (const auto& written : { options.output, options.plot, options.stateOut })
            if (written == options.input
                || (written.exists() && options.input.exists() && written.getLinkedTarget() == options.input.getLinkedTarget()))
                return fail ("refusing to overwrite the input " + options.input.getFullPathName());
    }

    // Runs for single renders and batches alike, once the format is fixed. For example, "--bits
    // 32" passes the loop, but with an OUTPUT of take.flac it is refused here, as FLAC takes 24 or
    // 16.
    options.bitsPerSample = bits.value_or (defaultBits (options.format));
    if (! holdsBits (options.format, options.bitsPerSample))
        return fail ("--bits " + juce::String (options.bitsPerSample) + " is not possible in "
                     + nameOf (options.format).toUpperCase() + ": use " + bitsChoices (options.format));

    return parsed;
}
