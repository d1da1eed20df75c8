/*
 * Turns "K/N" text into a Shard, or nothing when malformed or out of range.
 */
#include "BatchShard.h"

std::optional<Shard> parseShard (const juce::String& text)
{
    const auto index = text.upToFirstOccurrenceOf ("/", false, false);
    const auto count = text.fromFirstOccurrenceOf ("/", false, false);
    // Nine digits always fit an int; a sign or second slash fails the digit test.
    for (const auto& number : { index, count })
        if (number.isEmpty() || number.length() > 9 || ! number.containsOnly ("0123456789"))
            return {};

    const Shard shard { index.getIntValue(), count.getIntValue() };
    if (shard.index < 1 || shard.index > shard.count)
        return {};
    return shard;
}
