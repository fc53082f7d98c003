#pragma once

#include "models/generation4/gemini/GeminiNetlistCore.h"
#include "models/generation4/vudave/VudaveDuzederStageRecords.h"

#include <array>

namespace Pyravin
{

/**
    The channel 3 stage netlist: triode A (grid = the lane's input, cathode node 1, plate node 0) coupled
    into a resistive divider (node 3) before triode B (grid node 4, plate node 5, cathode node 6), with
    triode B's cathode capacitor foot (node 7) and output coupling (node 8). Nodes 3, 7 and 8 are
    eliminated; node 3 is purely resistive, the conductance-weighted mean of node 2, node 4 and ground.
*/
struct VudaveDuzederCh3Netlist
{
    static constexpr int numNodes = 9;
    static constexpr int numComponents = 22;
    static constexpr int iteratedNodes[6] = {1, 0, 2, 4, 5, 6};
    static constexpr int eliminatedNodes[3] = {3, 7, 8};
    static constexpr int lowerBand = 2;
    static constexpr int upperBand = 2;

    static constexpr GeminiTwoTerminal resistors[12] = {{1, 0, GeminiTerminal::supply(0)},
                                                        {2, 1, GeminiTerminal::ground},
                                                        {7, 0, 2},
                                                        {8, 2, GeminiTerminal::ground},
                                                        {9, 2, 3},
                                                        {10, 3, GeminiTerminal::ground},
                                                        {11, 4, 3},
                                                        {12, 4, GeminiTerminal::ground},
                                                        {14, 5, GeminiTerminal::supply(13)},
                                                        {15, 6, GeminiTerminal::ground},
                                                        {19, 7, GeminiTerminal::ground},
                                                        {21, 8, GeminiTerminal::ground}};
    /** In the order of capacitorCurrents: entries 3, 4, 6, 5, 17, 16, 20, 18. */
    static constexpr GeminiTwoTerminal capacitors[8] = {{3, GeminiTerminal::ground, 0},
                                                        {4, GeminiTerminal::input, 0},
                                                        {6, 0, 2},
                                                        {5, 1, GeminiTerminal::ground},
                                                        {17, 4, 5},
                                                        {16, GeminiTerminal::ground, 5},
                                                        {20, 5, 8},
                                                        {18, 6, 7}};
    static constexpr GeminiTriode triodes[2] = {{0, GeminiTerminal::input, 1, 0}, {1, 4, 6, 5}};

    static std::array<double, numComponents> entriesOf(const VudaveDuzederCh3StageComponents& c) noexcept
    {
        return {c.vba, c.rpa, c.rka, c.cpa, c.cgpa, c.cka, c.cca,  c.rca, c.r2, c.r23, c.r3,
                c.r43, c.rgb, c.vbb, c.rpb, c.rkb,  c.cpb, c.cgpb, c.ckb, c.r7, c.ccb, c.rlb};
    }
};

template <typename T, InstructionSet Set>
class VudaveDuzederCh3GeminiCore;

/**
    Four-lane solver of the Vudave Duzeder's channel 3 preamp: one dual-triode stage per lane, the four
    lanes the channel's four stages in cascade, the last driving the cathode follower. Six iterated nodes
    per lane.
*/
template <>
class alignas(32) VudaveDuzederCh3GeminiCore<double, InstructionSet::SSE2Pair>
    : public GeminiFourLaneCore<VudaveDuzederCh3Netlist, VudaveDuzederCh3StageComponents>
{
public:
    /** Component entries, in the order of VudaveDuzederCh3StageComponents. */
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
        r3,
        r43,
        rgb,
        vbb,
        rpb,
        rkb,
        cpb,
        cgpb,
        ckb,
        r7,
        ccb,
        rlb
    };

    /** Triode A and triode B of every lane; until the owner sets them, every lane outputs node 4. */
    VudaveDuzederCh3GeminiCore(const TriodeModel& triodeA, const TriodeModel& triodeB,
                               float sampleRateHz) noexcept
        : GeminiFourLaneCore(triodeA, triodeB, sampleRateHz, 4)
    {
    }
};

} // namespace Pyravin
