#pragma once

#include "models/generation4/gemini/GeminiNetlistCore.h"
#include "models/generation4/vudave/VudaveDuzederStageRecords.h"

#include <array>

namespace Pyravin
{

/**
    The channel 2 stage netlist: triode A (grid = the lane's input, cathode node 1, plate node 0) coupled
    into a three-section ladder (nodes 2, 3, 4, 5), triode B behind it (grid node 6, plate node 7, cathode
    node 8) with its cathode capacitor's foot (node 9) and its output coupling (node 10). Nodes 4, 9 and 10
    are eliminated.
*/
struct VudaveDuzederCh2Netlist
{
    static constexpr int numNodes = 11;
    static constexpr int numComponents = 28;
    static constexpr int iteratedNodes[8] = {1, 0, 2, 3, 5, 6, 7, 8};
    static constexpr int eliminatedNodes[3] = {4, 9, 10};
    static constexpr int lowerBand = 2;
    static constexpr int upperBand = 2;

    static constexpr GeminiTwoTerminal resistors[14] = {{1, GeminiTerminal::supply(0), 0},
                                                        {2, 1, GeminiTerminal::ground},
                                                        {7, 0, 2},
                                                        {8, 2, GeminiTerminal::ground},
                                                        {9, 2, 3},
                                                        {10, 4, 3},
                                                        {11, 4, 5},
                                                        {12, 6, GeminiTerminal::ground},
                                                        {13, 3, GeminiTerminal::ground},
                                                        {14, 5, 6},
                                                        {20, 7, GeminiTerminal::supply(19)},
                                                        {21, 8, GeminiTerminal::ground},
                                                        {25, 9, GeminiTerminal::ground},
                                                        {27, 10, GeminiTerminal::ground}};
    /** In the order of capacitorCurrents: entries 3, 4, 6, 5, 18, 15, 16, 17, 23, 22, 26, 24. */
    static constexpr GeminiTwoTerminal capacitors[12] = {{3, GeminiTerminal::ground, 0},
                                                         {4, GeminiTerminal::input, 0},
                                                         {6, 0, 2},
                                                         {5, 1, GeminiTerminal::ground},
                                                         {18, 2, 5},
                                                         {15, 2, 3},
                                                         {16, 3, 4},
                                                         {17, 4, 5},
                                                         {23, 6, 7},
                                                         {22, GeminiTerminal::ground, 7},
                                                         {26, 7, 10},
                                                         {24, 8, 9}};
    static constexpr GeminiTriode triodes[2] = {{0, GeminiTerminal::input, 1, 0}, {1, 6, 8, 7}};

    static std::array<double, numComponents> entriesOf(const VudaveDuzederCh2StageComponents& c) noexcept
    {
        return {c.vba, c.rpa, c.rka, c.cpa,  c.cgpa, c.cka, c.cca, c.rca, c.r2,  c.r23,
                c.r43, c.r45, c.rgb, c.r3,   c.r56,  c.c23, c.c34, c.c45, c.c25, c.vbb,
                c.rpb, c.rkb, c.cpb, c.cgpb, c.ckb,  c.r9,  c.ccb, c.rlb};
    }
};

template <typename T, InstructionSet Set>
class VudaveDuzederCh2GeminiCore;

/**
    Four-lane solver of the Vudave Duzeder's channel 2 preamp: one dual-triode stage per lane, lanes 0 to 2
    the channel's three gain stages in cascade (the last driving the cathode follower), lane 3 a copy of
    lane 2 that is never fed. Eight iterated nodes per lane.
*/
template <>
class alignas(32) VudaveDuzederCh2GeminiCore<double, InstructionSet::SSE2Pair>
    : public GeminiFourLaneCore<VudaveDuzederCh2Netlist, VudaveDuzederCh2StageComponents>
{
public:
    /** Component entries, in the order of VudaveDuzederCh2StageComponents. */
    enum Component
    {
        vba,
        rpa,
        rka,
        cpa,
        cgpa,
        cka,
        cca,
        rca,
        r2,
        r23,
        r43,
        r45,
        rgb,
        r3,
        r56,
        c23,
        c34,
        c45,
        c25,
        vbb,
        rpb,
        rkb,
        cpb,
        cgpb,
        ckb,
        r9,
        ccb,
        rlb
    };

    /** Triode A and triode B of every lane; until the owner sets them, every lane outputs node 6. */
    VudaveDuzederCh2GeminiCore(const TriodeModel& triodeA, const TriodeModel& triodeB,
                               float sampleRateHz) noexcept
        : GeminiFourLaneCore(triodeA, triodeB, sampleRateHz, 6)
    {
    }
};

} // namespace Pyravin
