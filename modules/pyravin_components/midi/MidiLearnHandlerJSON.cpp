/*
 * Turns MIDI bindings into a JSON object with a "CC" and a "PC" array, and back. Export walks the
 * binding maps of one scope, preset or global, and writes an entry per binding, reusing a stored
 * entry where the binding still matches it. Import fills two fresh maps, collecting skipped
 * entries in an ImportReport, and publishes a changed copy of the tables only once reading has
 * succeeded. A failed read therefore leaves the published tables as they were, except that
 * importPresetBindingsFromJSON then clears the preset bindings.
 */
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

namespace
{
const String ccKey("CC");
const String pcKey("PC");
const String minKey("Min");
const String maxKey("Max");
const String dataKey("Data");
const String tapKey("Tap");

/** The MIDI message number a member name stands for: a whole number from 0 to 127, or -1. */
int messageNumberOf(const String& name)
{
    // Tested first because strlen below needs a valid pointer.
    if (name.isNullOrEmpty())
        return -1;
    const char* text = name.getCharPointer();
    const int length = static_cast<int>(std::strlen(text));
    if (!Characters::Conversion::isNumber(text, length))
        return -1;
    const double value = Characters::Conversion::toNumber<double>(text);
    // The range test is negated so that NaN fails it too. "64" gives 64; "64.5" differs from its
    // floor and "128" is out of range, so both give -1.
    if (!(value >= 0.0 && value <= 127.0) || value != std::floor(value))
        return -1;
    return static_cast<int>(value);
}
} // namespace

void MidiLearnHandler::exportBindingsToJSON(Variant& object, bool preset, bool withEmptyArrays) const
{
    // Without stored entries, each entry is built anew from its binding.
    writeBindings(object, preset, withEmptyArrays, nullptr);
}

void MidiLearnHandler::writeBindings(Variant& object, bool preset, bool withEmptyArrays,
                                     const StoredEntries* stored) const
{
    for (const int32_t messageType : {MidiMessageType::ControlChange, MidiMessageType::ProgramChange})
    {
        const BindingMap& map = getTables().mapOf(!preset, messageType);
        // readBindings rejects an object with neither array, so an export without bindings can be
        // read back only when withEmptyArrays is set.
        if (map.isEmpty() && !withEmptyArrays)
            continue;
        Variant entries(Variant::Type::Array);
        for (BindingMap::Iterator it(map); it.hasNext();)
            for (const MidiBinding& binding : it.next().value)
            {
                // With no stored entries this is a default-constructed iterator, which may be
                // neither compared nor dereferenced; the line that sets kept tests stored first
                // for that reason.
                const auto found =
                    stored != nullptr
                        ? stored->find(BindingKey{messageType, binding.data, binding.parameterId})
                        : StoredEntries::const_iterator();
                const StoredEntry* kept =
                    stored != nullptr && found != stored->end() ? &found->second : nullptr;
                // An unchanged binding gets its entry back as it was read, including members not
                // known here and values that reading limited: a Min of -0.5, read as 0, is written
                // as -0.5 again.
                if (kept != nullptr && sameBinding(kept->read, binding))
                {
                    entries.arrayValue().add(kept->entry);
                    continue;
                }
                // Read from an entry and changed since, as a changed preset is: the entry, with the members
                // of what changed and those it lacks.
                NamedVariantSet entry = kept != nullptr ? kept->entry.objectValue() : NamedVariantSet();
                // With no stored entry the binding is compared with itself, so nothing counts as
                // changed; write then sets the members because kept is null.
                const MidiBinding& before = kept != nullptr ? kept->read : binding;
                const auto write = [&entry, kept](const String& key, const Variant& value, bool changed)
                {
                    if (kept == nullptr || changed || !entry.contains(key))
                        entry.set(key, value);
                };
                // The entry's number and target are its place, which a stored entry already names.
                if (kept == nullptr)
                    entry.set(String::valueOf(binding.data, "%d"),
                              Variant(getTargetName(binding.parameterId)));
                write(minKey, Variant(static_cast<double>(binding.min)), before.min != binding.min);
                write(maxKey, Variant(static_cast<double>(binding.max)), before.max != binding.max);
                // A null value before is handled apart: the change is then simply that there is a
                // value now.
                write(dataKey, binding.extraValue,
                      before.extraValue.isNull() ? !binding.extraValue.isNull()
                                                 : !(before.extraValue == binding.extraValue));
                write(tapKey, Variant(binding.tap), before.tap != binding.tap);
                entries.arrayValue().add(Variant(entry));
            }
        object.objectValue().set(messageType == MidiMessageType::ControlChange ? ccKey : pcKey, entries);
    }
}

void MidiLearnHandler::readEntries(const Array<Variant>& entries, bool preset, int32_t messageType,
                                   BindingMap& into, ImportReport& report) const
{
    // Spelled like ccKey and pcKey, so report.unused gets the same layout as the imported object.
    const char* const arrayName = messageType == MidiMessageType::ControlChange ? "CC" : "PC";
    int position = 0;
    for (const Variant& entry : entries)
    {
        // Counted before any check, so reasons number entries from 1 with skipped ones included.
        ++position;
        // An entry this version cannot use is kept for the file it came from; a repeated one is dropped.
        const auto skip = [&](const String& reason, bool kept = true)
        {
            // Just the first reason is kept. The report is shared by both arrays and CC is read
            // first, so a CC reason wins over a PC one.
            if (report.skipped++ == 0)
                report.firstSkipReason =
                    String(arrayName) + " entry " + String::valueOf(position, "%d") + " " + reason;
            if (!kept)
                return;
            NamedVariantSet& unused = report.unused.objectValue();
            if (!unused.contains(String(arrayName)))
                unused.set(String(arrayName), Variant(Variant::Type::Array));
            unused.getVariantAt(unused.indexOf(String(arrayName))).arrayValue().add(entry);
        };
        // The size test guards the access to member 0 below.
        if (!entry.isObject() || entry.objectValue().size() == 0)
        {
            skip("is not an object with a binding");
            continue;
        }
        const NamedVariantSet& members = entry.objectValue();
        // The number and target are taken by position, not by key, so they must be the first
        // member; writeBindings sets them before Min, Max, Data and Tap.
        const int number = messageNumberOf(members.getNameAt(0));
        const Variant& targetName = members.getVariantAt(0);
        if (number < 0)
        {
            skip("names no MIDI number from 0 to 127");
            continue;
        }
        if (!targetName.isString() || targetName.stringValue().isNull())
        {
            skip("names no target");
            continue;
        }
        const int32_t target = getTargetId(targetName.stringValue());
        if (target < 0)
        {
            skip(String("names no known parameter or action: \"") + targetName.stringValue() + "\"");
            continue;
        }
        const Variant& min = members.get(minKey);
        const Variant& max = members.get(maxKey);
        if (!min.isNumeric() || !max.isNumeric())
        {
            skip("has no numeric Min and Max");
            continue;
        }

        const Variant& tapValue = members.get(tapKey);
        // Anything but a boolean true means no tap, which also decides how the range is limited
        // below.
        const bool tap = tapValue.isBoolean() && tapValue.boolValue();
        // Held to the float range before narrowing: a number beyond it would become infinite.
        const auto numberOf = [](const Variant& v)
        {
            const double wide = v.isInteger() ? static_cast<double>(v.intValue()) : v.doubleValue();
            return static_cast<float>(std::clamp(wide, -static_cast<double>(maximumTapRangeEnd),
                                                 static_cast<double>(maximumTapRangeEnd)));
        };
        float low = numberOf(min);
        float high = numberOf(max);
        // A NaN passes through std::clamp and is the one value unequal to itself, so it is caught
        // here.
        if (!(low == low) || !(high == high))
        {
            skip("has no numeric Min and Max");
            continue;
        }
        // Ordinary bindings work on 0 to 1: Min -0.5 and Max 1.7 become 0 and 1. Tap bounds are
        // milliseconds and keep their size. Min and Max are not put in order, so Min may exceed
        // Max.
        if (!tap)
        {
            low = std::clamp(low, 0.0f, 1.0f);
            high = std::clamp(high, 0.0f, 1.0f);
        }
        const Variant& data = members.get(dataKey);
        const MidiBinding binding(preset ? MidiBinding::Type::Preset : MidiBinding::Type::Global, target,
                                  messageType, number, low, high, data.isNull() ? Variant() : data, tap);
        // The first of several entries with the same number and target wins; later ones are
        // counted as skipped but not added to report.unused.
        if (addToSet(into, binding))
        {
            ++report.taken;
            if (!preset)
                report.takenEntries.emplace(BindingKey{messageType, number, target},
                                            StoredEntry{entry, binding});
        }
        else
            skip("repeats the target and number of an earlier entry", false);
    }
}

// CC entries are read before the PC member is checked, so on failure cc and report may already be
// partly filled; use the maps only on success. One missing array is accepted and leaves its map
// empty.
Result MidiLearnHandler::readBindings(const Variant& json, bool preset, BindingMap& cc, BindingMap& pc,
                                      ImportReport& report) const
{
    if (!json.isObject())
        return Result(false, "JSON root is not an Object.", 0);
    const Variant& ccArray = json.objectValue().get(ccKey);
    const Variant& pcArray = json.objectValue().get(pcKey);
    if (ccArray.isNull() && pcArray.isNull())
        return Result(false, "JSON does not contain any CC or PC binding", 0);
    if (!ccArray.isNull() && !ccArray.isArray())
        return Result(false, "CC array not valid.", 0);
    if (ccArray.isArray())
        readEntries(ccArray.arrayValue(), preset, MidiMessageType::ControlChange, cc, report);
    if (!pcArray.isNull() && !pcArray.isArray())
        return Result(false, "PC array not valid.", 0);
    if (pcArray.isArray())
        readEntries(pcArray.arrayValue(), preset, MidiMessageType::ProgramChange, pc, report);
    return Result(true, "OK", 0);
}

// Drops the report, so a caller that needs the skipped entries uses importBindings instead.
Result MidiLearnHandler::importBindingsFromJSON(const Variant& json, bool preset)
{
    ImportReport report;
    return importBindings(json, preset, report);
}

Result MidiLearnHandler::importBindings(const Variant& json, bool preset, ImportReport& report)
{
    BindingMap cc(16, 0.75f);
    BindingMap pc(16, 0.75f);
    const Result read = readBindings(json, preset, cc, pc, report);
    if (!read.success)
        return read;
    // Entries of which none is usable are a mistake, not a wish to remove every binding.
    if (!preset && report.taken == 0 && report.skipped > 0)
        return Result(false,
                      String("None of its ") + String::valueOf(report.skipped, "%d") +
                          (report.skipped == 1 ? " entry" : " entries") + " is usable (" +
                          report.firstSkipReason + ").",
                      0);
    // Starting from a copy keeps the other scope's bindings. Both maps of this scope are replaced,
    // not merged: JSON with only a CC array removes its program change bindings.
    auto next = copyTables();
    next->mapOf(!preset, MidiMessageType::ControlChange) = cc;
    next->mapOf(!preset, MidiMessageType::ProgramChange) = pc;
    publish(std::move(next));
    return read;
}

Result MidiLearnHandler::importPresetBindingsFromJSON(const Variant& json)
{
    // A preset whose entries are all unusable still succeeds and publishes empty maps; only a
    // malformed object fails, and clearing then keeps the previous preset's bindings from staying
    // active.
    const Result read = importBindingsFromJSON(json, true);
    if (!read.success)
        clearPresetBindings();
    return read;
}

} // namespace Pyravin
