/*
 * Defines the numbering, names and defaults of the host parameters, the metadata keys, and the
 * conversions between slots, parameter indices and texts. Host indices run in consecutive blocks:
 * the front controls, four stompboxes of 12, the amplifier's 48, four effects of 18, two cabinets
 * of nine, then balance and output level. The name, default and slot functions each walk these
 * blocks with the same boundaries, so a change of size must reach all of them. buildLayout
 * registers the result in a program, and buildPrototype fills such a program from the built-in
 * preset.
 */
#include "engine/application/KavaroProgramLayout.h"

#include "engine/application/KavaroFactoryPresets.h"
#include "pyravin_core/json/JSONParser.h"

using Pyravin::String;

// The slot texts serve both registration in buildLayout and the search in findSlotOfMetadataKey,
// so both sides follow a change made here.
const String KavaroProgramLayout::Metadata::Slot::Stompbox1 = "Stompbox 1";
const String KavaroProgramLayout::Metadata::Slot::Stompbox2 = "Stompbox 2";
const String KavaroProgramLayout::Metadata::Slot::Stompbox3 = "Stompbox 3";
const String KavaroProgramLayout::Metadata::Slot::Stompbox4 = "Stompbox 4";
const String KavaroProgramLayout::Metadata::Slot::Amplifier = "Amplifier";
const String KavaroProgramLayout::Metadata::Slot::Cabinet = "Cabinet";
const String KavaroProgramLayout::Metadata::Slot::Effect1 = "Effect 1";
const String KavaroProgramLayout::Metadata::Slot::Effect2 = "Effect 2";
const String KavaroProgramLayout::Metadata::Slot::Effect3 = "Effect 3";
const String KavaroProgramLayout::Metadata::Slot::Effect4 = "Effect 4";
const String KavaroProgramLayout::Metadata::Cab1Model = "Cab1Model";
const String KavaroProgramLayout::Metadata::Cab2Model = "Cab2Model";
const String KavaroProgramLayout::Metadata::Cab1IRPath = "Cab1IRPath";
const String KavaroProgramLayout::Metadata::Cab2IRPath = "Cab2IRPath";
const String KavaroProgramLayout::Metadata::Cab1Type = "Cab1Type";
const String KavaroProgramLayout::Metadata::Cab2Type = "Cab2Type";
const String KavaroProgramLayout::Metadata::CabsLinkDistance = "CabsLinkDistance";
const String KavaroProgramLayout::Metadata::CabsLinkHPF = "CabsLinkHPF";
const String KavaroProgramLayout::Metadata::CabsLinkLPF = "CabsLinkLPF";
const String KavaroProgramLayout::Metadata::Routing = "Routing";
const String KavaroProgramLayout::Metadata::DidurarivOvizudAvurazoroStyle = "DidurarivOvizudAvurazoroStyle";
const String KavaroProgramLayout::Metadata::PresetBPM = "Preset BPM";
const String KavaroProgramLayout::Metadata::MidiBindings = "MIDI Bindings";
// routingOf turns these routing texts into the numbers 0, 1 and 2, in this order.
const String KavaroProgramLayout::Metadata::Value::RoutingMono = "Mono";
const String KavaroProgramLayout::Metadata::Value::RoutingMonoToStereo = "Mono/Stereo";
const String KavaroProgramLayout::Metadata::Value::RoutingStereo = "Stereo";
const String KavaroProgramLayout::Metadata::Value::DidurarivOvizudAvurazoroStylePurple = "Purple";
const String KavaroProgramLayout::Metadata::Value::DidurarivOvizudAvurazoroStyleGreen = "Greem";
// Session keys are kept apart from the program's own: buildLayout registers none of them.
const String KavaroProgramLayout::Metadata::Session::InputLevel = "InputLevel";
const String KavaroProgramLayout::Metadata::Session::TunerSensitivity = "TunerSensitivity";
const String KavaroProgramLayout::Metadata::Session::TunerMiniVisibility = "TunerMiniVisibility";
const String KavaroProgramLayout::Metadata::Session::GUIScalingFactor = "GUIScalingFactor";
const String KavaroProgramLayout::Metadata::Session::RoutingLocked = "RoutingLocked";
const String KavaroProgramLayout::Metadata::Session::ActiveView = "ActiveView";
const String KavaroProgramLayout::Metadata::Session::Value::ActiveViewStomps = "Stomps";
const String KavaroProgramLayout::Metadata::Session::Value::ActiveViewAmp = "Amp";
const String KavaroProgramLayout::Metadata::Session::Value::ActiveViewCab = "Cab";
const String KavaroProgramLayout::Metadata::Session::Value::ActiveViewEffects = "Effects";

namespace
{
// The nine controls of each cabinet, in host-parameter order, with their registered defaults.
struct CabinetControl
{
    // Follows "Cab1 " or "Cab2 " in the host parameter name.
    const char* name;
    float defaultValue;
};

// Row order fixes which index each control gets. A missing row would still compile and leave a
// null name, because the array size comes from the count.
constexpr CabinetControl cabinetControls[KavaroProgramLayout::Index::CabinetOffset::count] = {
    {"Mic X Position", 0.5f},
    {"Mic Y Position", 0.5f},
    {"Mic Z Position", 0.0f},
    {"Mic Angle", 0.0f},
    {"Resonance", 0.0f},
    {"HPF", 0.0f},
    {"LPF", 1.0f},
    {"Phase", 0.0f},
    {"Level", 0.5f},
};

// Indexed directly by host index, so the number of names has to match Index::firstStompbox.
constexpr const char* frontNames[5] = {"Noise Gate Threshold", "Stomps Status", "Amplifier Status",
                                       "Cabinet Status", "Effects Status"};
} // namespace

const String& KavaroProgramLayout::Metadata::Slot::forSlot(int slot)
{
    // Holds addresses rather than copies, so callers get a reference to the one static key. The
    // order is the slot numbering: 4 is the amplifier, 5 the cabinet.
    static const String* const keys[numSlots] = {&Stompbox1, &Stompbox2, &Stompbox3, &Stompbox4, &Amplifier,
                                                 &Cabinet,   &Effect1,   &Effect2,   &Effect3,   &Effect4};
    // There is no range check; slot must lie in 0 to numSlots - 1.
    return *keys[slot];
}

// Returns -1 for a key that names no slot, such as Cab1Model.
int KavaroProgramLayout::findSlotOfMetadataKey(const String& key) noexcept
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (key.equals(Metadata::Slot::forSlot(slot)))
            return slot;
    return -1;
}

// Expects an index from 0 to numHostParameters - 1. The tests must stay in ascending order, since
// each relies on the earlier ones having taken the lower indices.
String KavaroProgramLayout::getHostParameterName(int index)
{
    if (index < Index::firstStompbox)
        return frontNames[index];
    if (index < Index::firstAmplifier)
    {
        const int offset = index - Index::firstStompbox;
        // The parentheses make the 1 a numeric addition before the text is joined. Offset 13 gives
        // 13 / 12 + 1 = 2 and 13 % 12 + 1 = 2, hence "SBX2 P2".
        return String("SBX") + (offset / 12 + 1) + " P" + (offset % 12 + 1);
    }
    if (index < Index::firstEffect)
        return String("AMP P") + (index - Index::firstAmplifier + 1);
    if (index < Index::firstCabinet1)
    {
        const int offset = index - Index::firstEffect;
        return String("EFX") + (offset / 18 + 1) + " P" + (offset % 18 + 1);
    }
    if (index < Index::cabsBalance)
    {
        constexpr int blockSize = Index::CabinetOffset::count;
        const int offset = index - Index::firstCabinet1;
        // Both cabinets share one table: offset 13 is cabinet 2, row 4, hence "Cab2 Resonance".
        return String("Cab") + (offset / blockSize + 1) + " " + cabinetControls[offset % blockSize].name;
    }
    return index == Index::cabsBalance ? "Cabs Balance" : "Output Level";
}

float KavaroProgramLayout::getHostParameterDefault(int index)
{
    if (index == Index::noiseGateThreshold)
        return 0.0f;
    // The remaining front parameters are the four status switches, which start at 1.
    if (index < Index::firstStompbox)
        return 1.0f;
    // Covers stompboxes, amplifier and effects together, whose blocks are adjacent.
    if (index < Index::firstCabinet1)
        return 0.0f;
    if (index < Index::cabsBalance)
        return cabinetControls[(index - Index::firstCabinet1) % Index::CabinetOffset::count].defaultValue;
    return index == Index::cabsBalance ? 0.0f : 0.5f;
}

// Slot 5, the cabinet, yields -1 like an invalid slot, because its controls lie in the separate
// cabinet blocks. Slot 8 starts 36 places after firstEffect.
int KavaroProgramLayout::getSlotBlockStart(int slot) noexcept
{
    if (slot >= 0 && slot <= 3)
        return Index::firstStompbox + 12 * slot;
    if (slot == 4)
        return Index::firstAmplifier;
    if (slot >= 6 && slot <= 9)
        return Index::firstEffect + 18 * (slot - 6);
    return -1;
}

// Goes with getSlotBlockStart: the size is 0 exactly where the start is -1, so a loop over the
// block does nothing there.
int KavaroProgramLayout::getSlotBlockSize(int slot) noexcept
{
    if (slot >= 0 && slot <= 3)
        return 12;
    if (slot == 4)
        return 48;
    if (slot >= 6 && slot <= 9)
        return 18;
    return 0;
}

// Inverse of getSlotBlockStart. The parameter is written only when a slot is found; on -1 it keeps
// the caller's value.
int KavaroProgramLayout::findSlotOfHostParameter(int index, int& parameter) noexcept
{
    if (index < Index::firstStompbox || index > Index::lastSlotParameter)
        return -1;
    if (index < Index::firstAmplifier)
    {
        parameter = (index - Index::firstStompbox) % 12;
        return (index - Index::firstStompbox) / 12;
    }
    if (index < Index::firstEffect)
    {
        parameter = index - Index::firstAmplifier;
        return 4;
    }
    parameter = (index - Index::firstEffect) % 18;
    // Effects resume at 6 because slot 5 has no block here. Offset 40 gives slot 6 + 2 = 8 and
    // parameter 4.
    return 6 + (index - Index::firstEffect) / 18;
}

int KavaroProgramLayout::routingOf(const String& text)
{
    if (text.equals(Metadata::Value::RoutingMonoToStereo))
        return 1;
    if (text.equals(Metadata::Value::RoutingStereo))
        return 2;
    // "Mono" and any unknown text both end here, so an unrecognised value falls back to mono.
    return 0;
}

Pyravin::Program KavaroProgramLayout::buildLayout()
{
    using Pyravin::Variant;
    Pyravin::Program program("Default", numHostParameters, String(), String());
    // Registers each parameter under its host index, which ties the program's numbering to the
    // block order.
    for (int i = 0; i < numHostParameters; ++i)
        program.registerParameter(i, getHostParameterName(i), getHostParameterDefault(i),
                                  Pyravin::Range<float>{});

    // Slot and cabinet model entries are registered with an empty Variant, so the keys exist
    // before a preset supplies values.
    for (int slot = 0; slot < numSlots; ++slot)
        program.registerMetadata(Metadata::Slot::forSlot(slot), Variant());
    for (const String* key :
         {&Metadata::Cab1Model, &Metadata::Cab2Model, &Metadata::Cab1IRPath, &Metadata::Cab2IRPath})
        program.registerMetadata(*key, Variant());
    program.registerMetadata(Metadata::Cab1Type, Variant("Cab1TypeInternal"));
    program.registerMetadata(Metadata::Cab2Type, Variant("Cab1TypeInternal"));
    program.registerMetadata(Metadata::CabsLinkDistance, Variant(false));
    program.registerMetadata(Metadata::CabsLinkHPF, Variant(false));
    program.registerMetadata(Metadata::CabsLinkLPF, Variant(false));
    program.registerMetadata(Metadata::Routing, Variant(Metadata::Value::RoutingMono));
    program.registerMetadata(Metadata::DidurarivOvizudAvurazoroStyle,
                             Variant(Metadata::Value::DidurarivOvizudAvurazoroStylePurple));
    program.registerMetadata(Metadata::PresetBPM, Variant(120.0));
    program.registerMetadata(Metadata::MidiBindings, Variant());
    return program;
}

Pyravin::Program KavaroProgramLayout::buildPrototype()
{
    Pyravin::Program prototype = buildLayout();
    Pyravin::Variant preset;
    // Fixed text of our own: neither step can fail, so their answers are not looked at.
    Pyravin::JSONParser::parse(String(KavaroFactoryPresets::default_program), preset);
    // The preset is read into a program whose parameters and metadata are already registered, so
    // the layout has to be built first.
    prototype.fromJSON(preset, nullptr);
    // Name and bank are set after the load, so that these values are the ones that stand.
    prototype.setName("01 Dezeroziv Zidevuvudi");
    prototype.setBankReference("Default", 1000);
    return prototype;
}
