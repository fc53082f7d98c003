#pragma once

#include <cstdint>

namespace Pyravin
{

/** The four choices a factorized filter is built with. The values are stored in presets of the owners'
    settings and compared as integers, so each keeps its number. */
struct FactorizerPolicies
{
    /** How zeros are paired with poles into sections. */
    enum RootsAssociationPolicy : int32_t
    {
        AssociateEC = 0, ///< each zero, or zero pair, takes the first free pole group of the same shape
        AssociateFF = 1  ///< each zero takes the first free pole whatever its kind (the amplifier models)
    };

    /** Order of the roots of each polynomial, and so of the sections in the cascade. */
    enum RootsSortingPolicy : int32_t
    {
        SortAscending = 0, ///< smallest magnitude first
        SortDescending = 1 ///< largest magnitude first
    };

    /** What the new cascade's sections start from when the filter changes. */
    enum FilterMemoryResetPolicy : int32_t
    {
        TransferMemory = 0,  ///< they inherit the running sections' signal memory
        NoTransfer = 1,      ///< they start from silence
        ResetOnCrossfade = 2 ///< they inherit it, but are cleared when a crossfade starts
    };

    /** How the new cascade replaces the running one after a large change. */
    enum CrossfadePolicy : int32_t
    {
        NoCrossfade = 0,     ///< switch at once
        LinearCrossfade = 1, ///< weight h = p over the crossfade length
        CurvedCrossfade = 2  ///< weight h = p / (9 - 8 p): slow start, fast finish
    };
};

} // namespace Pyravin
