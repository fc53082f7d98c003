#pragma once

#include "pyravin_components/programs/Program.h"
#include "pyravin_core/text/String.h"

/**
 * The layout every program of the application has: 193 host parameters (all normalised 0..1), the 23 program
 * metadata keys and the 6 session metadata keys, with their defaults, and the slot blocks through which the
 * host parameters reach the modules of the ten slots.
 */
struct KavaroProgramLayout
{
    static constexpr int numHostParameters = 193;
    static constexpr int numSlots = 10;

    struct Index
    {
        static constexpr int noiseGateThreshold = 0;
        static constexpr int stompsStatus = 1;
        static constexpr int amplifierStatus = 2;
        static constexpr int cabinetStatus = 3;
        static constexpr int effectsStatus = 4;
        static constexpr int firstStompbox = 5;
        static constexpr int firstAmplifier = 53;
        static constexpr int firstEffect = 101;
        static constexpr int firstCabinet1 = 173;
        static constexpr int firstCabinet2 = 182;
        static constexpr int cabsBalance = 191;
        static constexpr int outputLevel = 192;
        static constexpr int lastSlotParameter = 172;

        /** The nine parameters of a cabinet's block, as offsets from firstCabinet1 or firstCabinet2. */
        struct CabinetOffset
        {
            static constexpr int micX = 0;
            static constexpr int micY = 1;
            static constexpr int micZ = 2; // the microphone's distance
            static constexpr int micAngle = 3;
            static constexpr int resonance = 4;
            static constexpr int hpf = 5;
            static constexpr int lpf = 6;
            static constexpr int phase = 7;
            static constexpr int level = 8;
            static constexpr int count = 9;
        };

        /** The first host parameter of cabinet 0 (cabinet 1) or 1 (cabinet 2). */
        static constexpr int firstCabinet(int cabinet) noexcept
        {
            return cabinet == 0 ? firstCabinet1 : firstCabinet2;
        }
    };

    struct Metadata
    {
        struct Slot
        {
            static const Pyravin::String Stompbox1, Stompbox2, Stompbox3, Stompbox4, Amplifier, Cabinet,
                Effect1, Effect2, Effect3, Effect4;
            /** The key of slot 0 to 9. */
            static const Pyravin::String& forSlot(int slot);
        };

        static const Pyravin::String Cab1Model, Cab2Model, Cab1IRPath, Cab2IRPath, Cab1Type, Cab2Type;
        static const Pyravin::String CabsLinkDistance, CabsLinkHPF, CabsLinkLPF, Routing;
        static const Pyravin::String DidurarivOvizudAvurazoroStyle, PresetBPM, MidiBindings;

        struct Value
        {
            static const Pyravin::String RoutingMono, RoutingMonoToStereo, RoutingStereo;
            static const Pyravin::String DidurarivOvizudAvurazoroStylePurple,
                DidurarivOvizudAvurazoroStyleGreen;
        };

        struct Session
        {
            static const Pyravin::String InputLevel, TunerSensitivity, TunerMiniVisibility, GUIScalingFactor,
                RoutingLocked, ActiveView;

            struct Value
            {
                static const Pyravin::String ActiveViewStomps, ActiveViewAmp, ActiveViewCab,
                    ActiveViewEffects;
            };
        };
    };

    /** Name of host parameter index (0 to 192). */
    static Pyravin::String getHostParameterName(int index);
    /** Registered default of host parameter index, before the factory preset is read. */
    static float getHostParameterDefault(int index);

    /** First host parameter of a slot's block and the block's size; size 0 for the cabinet slot. */
    static int getSlotBlockStart(int slot) noexcept;
    static int getSlotBlockSize(int slot) noexcept;
    /** The slot whose block holds host index, with the model parameter in parameter; -1 outside 5 to 172. */
    static int findSlotOfHostParameter(int index, int& parameter) noexcept;
    /** The slot whose metadata key is key ("Stompbox 1" 0 ... "Effect 4" 9); -1 for any other key. */
    static int findSlotOfMetadataKey(const Pyravin::String& key) noexcept;

    /** The routing number of a routing text: "Mono" 0, "Mono/Stereo" 1, "Stereo" 2, any other text 0. */
    static int routingOf(const Pyravin::String& text);

    /** A program of the layout with its registered defaults: "Default", 193 parameters, 23 metadata keys. */
    static Pyravin::Program buildLayout();
    /** The prototype of the application: the layout read from the factory preset, which makes the preset's
        values the defaults, named "01 Dezeroziv Zidevuvudi" in the bank "Default" with version 1000. */
    static Pyravin::Program buildPrototype();
};
