#pragma once

#include "devices/triodes/CompositeTriodeModel.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroData.h"
#include "models/generation4/gemini/GeminiScalarTriodeCurves.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"

namespace Pyravin
{

/**
    One scalar triode's curves, read once from its models when they are the framework's quadratic-to-linear
    grid law and three-halves plate law, so that a solver evaluates them inline with the models' own
    operations in the models' order (the same currents bit for bit); any other model goes through the
    model interfaces.
*/
struct DidurarivOvizudAvurazoroCleanTriodeCurves
{
    GeminiScalarTriodeCurves curves;
    bool inlined = false;

    /** Reads model's curves; inlined stays false when its models are of other types. */
    explicit DidurarivOvizudAvurazoroCleanTriodeCurves(const CompositeTriodeModel& model) noexcept
        : inlined(curves.read(model))
    {
    }
};

template <typename T>
class DidurarivOvizudAvurazoroCleanPt1GeminiCore;
template <typename T>
class DidurarivOvizudAvurazoroCleanPt2GeminiCore;

/**
    First Gemini solver of the clean channel, one sample at a time: triode 1 with its plate load and
    bypassed cathode, the tone stack (treble, bass and mid pots with the slope resistor), the gain pot
    with the switchable bright capacitor across its upper leg, and triode 2, whose grid current and
    grid-plate capacitance load the gain pot's wiper. Returns the wiper voltage (triode 2's grid).

    Nodes (index order): vp1 vk1 vo1 vn1 vn2 vn3 vn4 vn5 vg2 vp2 vk2 vo2. Newton on vp1 vo1 vn2 vn3
    vn4 vg2 vp2 with vn1, vn5 and vo2 eliminated and the cathodes vk1, vk2 updated explicitly from the
    triode currents of each iteration; trapezoidal capacitors; GeminiIteration schedule with damped
    restarts. A capacitor switched to 0 F drops its history, so it carries no current afterwards.
    The plate law sees a plate voltage at or above its cathode (its pole at Vpk = -knee holds an
    unphysical second root).
*/
template <>
class DidurarivOvizudAvurazoroCleanPt1GeminiCore<double>
{
public:
    static constexpr int numNodes = 12;
    enum Node
    {
        vp1,
        vk1,
        vo1,
        vn1,
        vn2,
        vn3,
        vn4,
        vn5,
        vg2,
        vp2,
        vk2,
        vo2
    };

    DidurarivOvizudAvurazoroCleanPt1GeminiCore(const CompositeTriodeModel& tube1,
                                               const CompositeTriodeModel& tube2,
                                               float sampleRateHz) noexcept;

    /** Loads the construction values (resistors as conductances) and the idle state, then resets. */
    void load(const DidurarivOvizudAvurazoroData::CleanStage1Components& components,
              const double (&idleState)[numNodes]) noexcept;

    void resetToIdleState() noexcept;

    /** One sample; returns vg2. A failed sample resets to idle and returns vg2's idle voltage. */
    double process(double x) noexcept;

    /** Sum of the currents into each Newton node at the idle state (A). */
    void idleResiduals(double (&residuals)[7]) noexcept;

    /** Whether both triodes' curves are evaluated inline rather than through the model interfaces. */
    bool usesInlineCurves() const noexcept { return curves1.inlined && curves2.inlined; }

    /** The bright capacitor's current at the last accepted sample (A). */
    double getBrightCapacitorCurrent() const noexcept { return h14; }

    float sampleRate;
    /** Samples solved and the Newton iterations they took. */
    NewtonIterationCounts iterationCounts;
    // Components by number: e supplies (V), g conductances (S), c capacitances (F).
    double e0, e1, g2, c3, c4, c5, g6, c7, g8, g9, c10, g11, g12, g13, c14, c15, g16, c17, g18, g19, c20, g21,
        c22, c23, g24, c25, g26;
    double accepted[numNodes] = {};

private:
    struct Iteration;
    friend struct Iteration;

    const CompositeTriodeModel& tube1;
    const CompositeTriodeModel& tube2;
    DidurarivOvizudAvurazoroCleanTriodeCurves curves1;
    DidurarivOvizudAvurazoroCleanTriodeCurves curves2;
    double idle[numNodes] = {};
    double current[numNodes] = {};
    double previous[numNodes] = {};
    double beforePrevious[numNodes] = {};
    double input = 0.0;
    double previousInput = 0.0;
    double h3 = 0, h4 = 0, h5 = 0, h7 = 0, h10 = 0, h14 = 0, h15 = 0, h17 = 0, h20 = 0, h22 = 0, h23 = 0,
           h25 = 0;
};

/**
    Second Gemini solver of the clean channel: triode 2 again (grid = the first solver's result), the
    volume pot behind its 470 kohm / 220 pF network, and a cathode follower biased from the 381 V
    supply. Returns the follower's cathode voltage (about 191.5 V at rest).

    Nodes (index order): vp1 vk1 vo1 vn1 vn2 vg2 vk2 vo2. Newton on vp1 vk1 vn1 vg2 vk2 with vo1,
    vn2 and vo2 eliminated; the follower's plate sits on the supply.
*/
template <>
class DidurarivOvizudAvurazoroCleanPt2GeminiCore<double>
{
public:
    static constexpr int numNodes = 8;
    enum Node
    {
        vp1,
        vk1,
        vo1,
        vn1,
        vn2,
        vg2,
        vk2,
        vo2
    };

    DidurarivOvizudAvurazoroCleanPt2GeminiCore(const CompositeTriodeModel& tube1,
                                               const CompositeTriodeModel& tube2,
                                               float sampleRateHz) noexcept;

    void load(const DidurarivOvizudAvurazoroData::CleanStage2Components& components,
              const double (&idleState)[numNodes]) noexcept;

    void resetToIdleState() noexcept;

    /** One sample; returns vk2. A failed sample resets to idle and returns vk2's idle voltage. */
    double process(double x) noexcept;

    void idleResiduals(double (&residuals)[5]) noexcept;

    /** Whether both triodes' curves are evaluated inline rather than through the model interfaces. */
    bool usesInlineCurves() const noexcept { return curves1.inlined && curves2.inlined; }

    float sampleRate;
    /** Samples solved and the Newton iterations they took. */
    NewtonIterationCounts iterationCounts;
    double e0, e1, g2, c3, c4, c5, g6, c7, g8, c9, g10, g11, c12, g13, g14, g15, c16, g17;
    double accepted[numNodes] = {};

private:
    struct Iteration;
    friend struct Iteration;

    const CompositeTriodeModel& tube1;
    const CompositeTriodeModel& tube2;
    DidurarivOvizudAvurazoroCleanTriodeCurves curves1;
    DidurarivOvizudAvurazoroCleanTriodeCurves curves2;
    double idle[numNodes] = {};
    double current[numNodes] = {};
    double previous[numNodes] = {};
    double beforePrevious[numNodes] = {};
    double input = 0.0;
    double previousInput = 0.0;
    double h3 = 0, h4 = 0, h5 = 0, h7 = 0, h9 = 0, h12 = 0, h16 = 0;
};

} // namespace Pyravin
