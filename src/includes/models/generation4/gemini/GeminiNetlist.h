#pragma once

namespace Pyravin
{

/**
    How a Gemini solver's circuit is written down: its nodes (iterated or eliminated), its resistors and
    capacitors as entries of the component array between two terminals, its triodes by their three
    terminals. A terminal is a circuit node (0, 1, ...) or a fixed voltage: ground, the stage's input, or a
    supply whose voltage is an entry of the component array.
*/
namespace GeminiTerminal
{
inline constexpr int ground = -1;
inline constexpr int input = -2;
/** The supply whose voltage is component entry `entry`. */
constexpr int supply(int entry) noexcept
{
    return -100 - entry;
}
constexpr bool isSupply(int terminal) noexcept
{
    return terminal <= -100;
}
constexpr int supplyEntry(int terminal) noexcept
{
    return -100 - terminal;
}
} // namespace GeminiTerminal

/** A resistor or capacitor: component entry `entry` between terminals a and b (its current counted a to b).
 */
struct GeminiTwoTerminal
{
    int entry;
    int a;
    int b;
};

/** A triode: its model slot and the terminals of its grid, cathode and plate. */
struct GeminiTriode
{
    int model;
    int grid;
    int cathode;
    int plate;
};

/** Node voltages of one circuit (one stage of a four-lane core) in its node order (V). */
template <int N>
struct GeminiNodeVoltages
{
    double node[N];

    double operator[](int index) const noexcept { return node[index]; }
};

} // namespace Pyravin
