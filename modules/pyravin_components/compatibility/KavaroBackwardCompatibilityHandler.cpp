/*
 * Brings programs stamped with an older bank version up to the latest one. Programs old enough
 * also get their model names replaced, in the slot objects through a table filled by the
 * constructor and in the cabinet strings through convertCabinetMetadata. Every older program then
 * has its current parameters made its defaults and is stamped with the latest version.
 */
#include "pyravin_components/compatibility/KavaroBackwardCompatibilityHandler.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/variant/NamedVariantSet.h"

namespace Pyravin
{

namespace
{
const String modelKey("Model");
// These entries hold one string of two names joined by the separator, unlike the slots, whose
// value is an object with a "Model" member.
const String cabinetKeys[] = {String("Cab1Model"), String("Cab2Model")};
const String separator(" - ");
} // namespace

KavaroBackwardCompatibilityHandler::KavaroBackwardCompatibilityHandler(int32_t latestVersionToUse)
    : ProgramBackwardCompatibilityHandler(latestVersionToUse)
{
    for (const char* key : {"Stompbox 1", "Stompbox 2", "Stompbox 3", "Stompbox 4", "Amplifier", "Effect 1",
                            "Effect 2", "Effect 3", "Effect 4"})
        slotKeys.add(String(key));

    // The last two old names lead to the same new one, so an old name cannot be recovered from a
    // new one.
    const char* renames[][2] = {
        {"Boss GE7", "Divu Vu R7"},
        {"Airis Effects Liverkick", "Vezidozu Vovizeviz"},
        {"Maxon Dado", "Zuv Edode Vuviri"},
        {"Vudave Duzeder", "Dodud-Oridud"},
        {"Marshall JCM800 Hot Mod V2", "Vere Ruzirir"},
        {"Mean Bastard", "Vere Ruzirir"},
    };
    for (const auto& rename : renames)
        modelRenames.put(String(rename[0]), String(rename[1]));
}

String KavaroBackwardCompatibilityHandler::getCurrentModelName(const String& model) const
{
    // One lookup only; a name not in the table counts as current already.
    if (const String* renamed = modelRenames.find(model))
        return *renamed;
    return model;
}

Result KavaroBackwardCompatibilityHandler::updateProgramToLatestVersion(Program& program)
{
    if (program.getBankVersion() >= latestVersion)
        return Result(true, "OK", 0);
    // Lifted for the changes and put back at the end; no path in between returns early.
    const bool wasReadOnly = program.isReadOnly();
    program.setReadOnly(false);

    if (program.getBankVersion() <= lastVersionWithOldModelNames)
    {
        for (const String& slot : slotKeys)
        {
            if (!program.containsMetadata(slot))
                continue;
            const Variant& stored = program.getMetadataValue(slot);
            if (!stored.isObject())
                continue;
            const Variant& model = stored.objectValue().get(modelKey);
            if (!model.isString() || !modelRenames.containsKey(model.stringValue()))
                continue;
            // The whole slot object is carried over, so its members other than the model survive.
            Variant renamed = stored;
            renamed.objectValue().set(modelKey, Variant(modelRenames.get(model.stringValue())));
            program.setMetadataValue(slot, renamed);
        }
        for (const String& key : cabinetKeys)
            if (program.containsMetadata(key))
                program.setMetadataValue(key, convertCabinetMetadata(program.getMetadataValue(key)));
    }

    // Defaults become the values (which also takes the renamed slots as defaults and clears modified).
    program.setCurrentParametersAsDefaultValue();
    // The bank name stays; the new version makes a second call return at the first check.
    program.setBankReference(program.getBankName(), latestVersion);
    program.setReadOnly(wasReadOnly);
    return Result(true, "OK", 0);
}

void KavaroBackwardCompatibilityHandler::onMetadataMissing(Program& program,
                                                           const ParametricComponent::Metadata& metadata)
{
    program.registerMetadata(metadata.name, metadata.value);
}

Variant KavaroBackwardCompatibilityHandler::convertCabinetMetadata(const Variant& value) const
{
    if (!value.isString() || value.stringValue().isNull())
        return value;
    const String& text = value.stringValue();
    // Splits at the first separator: "A - B - C" gives "A" and "B - C". Text without one is
    // returned unchanged.
    const int64_t at = text.indexOf(separator, 0);
    if (at < 0)
        return value;
    // Trimming lets names stored with extra spaces match the tables, and "A  -  B" comes back as
    // "A - B". Each half is looked up on its own, so one may change while the other stays.
    String left = text.substring(0, at).trim(' ');
    String right = text.substring(at + separator.length()).trim(' ');
    if (const String* renamed = cabinetRenames.find(left))
        left = *renamed;
    if (const String* renamed = microphoneRenames.find(right))
        right = *renamed;
    return Variant(left + separator + right);
}

} // namespace Pyravin
