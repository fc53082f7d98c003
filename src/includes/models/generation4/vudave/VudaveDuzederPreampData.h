#pragma once

#include "models/generation4/vudave/VudaveDuzederCh1GeminiCore.h"
#include "models/generation4/vudave/VudaveDuzederCh2GeminiCore.h"
#include "models/generation4/vudave/VudaveDuzederCh3GeminiCore.h"
#include "models/generation4/vudave/VudaveDuzederTriodeModels.h"

/**
    The operating points of the Vudave Duzeder's preamp solvers: each circuit's DC solution with zero input,
    in its node order (V), and the node each lane publishes.
*/
namespace Pyravin::VudaveDuzederPreampData
{

using Ch1Core = VudaveDuzederCh1GeminiCore<double>;
using Ch2Core = VudaveDuzederCh2GeminiCore<double, InstructionSet::SSE2Pair>;
using Ch3Core = VudaveDuzederCh3GeminiCore<double, InstructionSet::SSE2Pair>;

inline constexpr Ch1Core::VoltageState ch1IdleState = {
    {199.0420838646703, 1.184094858100561, -2.787805e-11, -7.690066e-12, -3.931126e-12, -1.721863e-13,
     -1.70713e-13, 199.04208386465555, 1.184094858100222, 200.37466897755027, 5.067521e-11}};
/** V3's cathode. */
inline constexpr int ch1OutputNode = 9;

inline constexpr Ch2Core::SingleStageVoltageState ch2IdleStates[4] = {
    {{197.20024603987912, 1.194531939107644, -1.537917e-12, -6.338451e-13, -3.612842e-13, -6.211812e-14,
      -2.759877e-14, 197.20024603986602, 1.194531939107426, 8.102238e-274, 1.527301e-13}},
    {{197.20024603986604, 1.194531939107426, -6.211811e-14, -6.211807e-14, -6.21181e-14, -6.21181e-14,
      -7.477005e-14, 197.20024603986835, 1.194531939107412, 3.62546e-18, 20.182224776433905}},
    {{197.20024603986778, 1.194531939107402, 197.20024603986778, 197.20024603986778, 197.20024603986778,
      197.20024603986778, 197.20024603986778, 407.9983450723174, 198.59132191207965, -6.997733e-13,
      45.36579419493459}},
    {{197.20024603986778, 1.194531939107402, 197.20024603986778, 197.20024603986778, 197.20024603986778,
      197.20024603986778, 197.20024603986778, 407.9983450723174, 198.59132191207965, -6.997733e-13,
      45.36579419493459}}};
/** Lanes 0 and 1 publish the next valve's grid, lanes 2 and 3 the cathode follower's cathode. */
inline constexpr int32_t ch2OutputNodes[4] = {6, 6, 8, 8};

inline constexpr Ch3Core::SingleStageVoltageState ch3IdleStates[4] = {
    {{197.20024603987912, 1.194531939107644, -7.107323e-13, -1.6994e-13, -1.699383e-13, 249.54638947814038,
      2.37680415782791, 2.343832e-308, -3.118427e-12}},
    {{249.5463894781397, 2.376804157827905, 6.138877e-14, 1.803742e-14, 1.322057e-14, 139.62456686684527,
      0.829524066047933, 1.980818e-18, -8.632904e-13}},
    {{139.62456686684473, 0.829524066047926, -8.15563e-13, -8.155617e-13, -5.62587e-13, 197.20024603988847,
      1.194531939107241, 5.746102e-17, -36.22950011519205}},
    {{197.20024603988742, 1.194531939107244, 197.20024603988742, 197.20024603988742, 197.20024603988742,
      407.9983450723174, 198.5913219120992, -2.318627e-11, 55.70326709925397}}};
/** Lanes 0 to 2 publish the next valve's grid, lane 3 the cathode follower's cathode. */
inline constexpr int32_t ch3OutputNodes[4] = {4, 4, 4, 6};

/** Channel 1's solver as the amplifier runs it: the circuit, its idle state (reset to it), V3's cathode out.
 */
inline void configure(Ch1Core& core) noexcept
{
    core.setComponents(VudaveDuzederTriodeModels::ch1Components);
    core.setIdleState(ch1IdleState, true);
    core.outputIndex = ch1OutputNode;
}

/** Channel 2's solver as the amplifier runs it: stages Ch21, Ch22, Ch23 and Ch23, idle (reset), outputs. */
inline void configure(Ch2Core& core) noexcept
{
    using namespace VudaveDuzederTriodeModels;
    const VudaveDuzederCh2StageComponents* const tables[4] = {
        &dualStageComponentsCh21, &dualStageComponentsCh22, &dualStageComponentsCh23,
        &dualStageComponentsCh23};
    for (int lane = 0; lane < 4; ++lane)
        core.setComponents(lane, *tables[lane]);
    for (int lane = 0; lane < 4; ++lane)
        core.setIdleState(lane, ch2IdleStates[lane], true);
    for (int lane = 0; lane < 4; ++lane)
        core.outputIndex[lane] = ch2OutputNodes[lane];
}

/** Channel 3's solver as the amplifier runs it: stages Ch31 to Ch34, idle (reset), outputs. */
inline void configure(Ch3Core& core) noexcept
{
    using namespace VudaveDuzederTriodeModels;
    const VudaveDuzederCh3StageComponents* const tables[4] = {
        &dualStageComponentsCh31, &dualStageComponentsCh32, &dualStageComponentsCh33,
        &dualStageComponentsCh34};
    for (int lane = 0; lane < 4; ++lane)
        core.setComponents(lane, *tables[lane]);
    for (int lane = 0; lane < 4; ++lane)
        core.setIdleState(lane, ch3IdleStates[lane], true);
    for (int lane = 0; lane < 4; ++lane)
        core.outputIndex[lane] = ch3OutputNodes[lane];
}

/** The last lane each four-lane channel uses: its output is the channel's preamp output. */
inline constexpr int ch2LastLane = 2;
inline constexpr int ch3LastLane = 3;

} // namespace Pyravin::VudaveDuzederPreampData
