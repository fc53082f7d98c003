#pragma once

#include "devices/diodes/AntiparallelDiodesCurrentModel.h"
#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"
#include "devices/diodes/SymmetricDiodeFeedbackCurve.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

/**
    Non-inverting op-amp stage with antiparallel clipping diodes in its feedback loop,
    as in the overdrive pedals: the gain resistor, a feedback capacitor C2 and the
    diode pair sit between the output and the inverting input, and R in series with C1
    leads from the inverting input to ground. The op-amp is ideal, so the inverting
    input follows the input voltage. Both capacitors are discretised with the
    trapezoidal rule (companion current i[n] = 2 fs C (u[n] - u[n-1]) - i[n-1]), so that
    each sample leaves one equation in the voltage v = y - x across the feedback:
    (1/Rgain + 2 fs C2) v + I_diodes(v) = b, with b from the input and the histories.

    With the framework's Shockley pair that equation is read from its tabulated solution
    curve (SymmetricDiodeFeedbackCurve, rebuilt when the gain resistor or the rate
    changes; about 60 us, on the audio thread at the block the change arrives): one
    lookup per sample, so each solution reaches the next sample's equation in a few
    dozen cycles. Every value is then checked by one Newton step, 32 samples at a time
    and off that path; a chunk that failed its check would be solved again by Newton's
    method. Any other model, and currents beyond the table, are solved with Newton's
    method from a linear prediction of the last two outputs, the stage's original solve,
    which SolveMethod::newton selects throughout (the reference the tabulated solve is
    measured against).

    The feedback current is strictly increasing in the output voltage, so when Newton's
    100 iterations do not settle (a large step of the input from rest walks along the
    diode exponential 1/k volts per iteration) the stage finishes with a bracketed,
    bisection-safeguarded Newton search instead of emitting the last iterate.
*/
class DiodeClippingOpAmpStage
{
public:
    enum class SolveMethod
    {
        tabulatedCurve, // the solution curve where it applies, else Newton's method
        newton          // Newton's method from the linear prediction for every sample
    };

    /** A Newton routine: solves for the output y from the start value in y; true when it settled. */
    using Solver = bool (DiodeClippingOpAmpStage::*)(double vC1, double x, double& y) noexcept;

    DiodeClippingOpAmpStage(AntiparallelDiodesCurrentModel& model, double gainResistor, double resistor,
                            double capacitor1, double capacitor2, double sampleRate) noexcept;

    /** Keeps the state, so that the change is heard from the next sample without a reset. */
    void setSampleRate(double sampleRate) noexcept;
    void setGainResistor(double gainResistor) noexcept;
    void resetMemory() noexcept;

    /**
        One sample. A non-finite input or solution returns the idle output 0 and
        resets the state, so the next sample starts from rest.
    */
    double process(double x) noexcept;
    /** numSamples samples; in may equal out. */
    void process(const double* in, double* out, int numSamples) noexcept;

    /**
        numSamples samples, sample i read as source(i) just before it is processed, so that a filter
        ahead of the stage can run inside the same loop (its work then overlaps the solve).
        source(i) may read from out's positions i and later.

        checkInLoop: each chunk's solutions are checked one by one inside the next chunk's loop, where the
        check fills time a short loop leaves idle; false checks each chunk after its loop in one vector pass,
        which costs less where the source keeps the loop busy.
    */
    template <bool checkInLoop = true, typename Source>
    [[gnu::always_inline]] inline void processFrom(Source&& source, double* out, int numSamples) noexcept;

    void setSolveMethod(SolveMethod method) noexcept { solveMethod = method; }
    SolveMethod getSolveMethod() const noexcept { return solveMethod; }

    /** Newton iteration on the symmetric diode pair, at most 100 updates, tolerance 1e-6 V. */
    bool solveSymmetric(double vC1, double x, double& y) noexcept;

private:
    /** One sample solved by Newton's method from the linear prediction (the stage's original solve). */
    double processByNewton(double x) noexcept;
    double feedbackCurrent(double vC1, double x, double y, double& derivative) const noexcept;
    void solveBracketed(double vC1, double x, double& y) noexcept;
    void updateDerivedValues() noexcept;

    AntiparallelDiodesCurrentModel& model;
    Solver solver;
    double gainResistor, gainConductance;
    double resistor, conductance;
    double capacitor1; // in series with R to ground (F)
    double capacitor2; // feedback (F)
    double sampleRate;

    double vC1Prev = 0.0; // voltage across C1
    double xPrev = 0.0;
    double yPrev = 0.0;
    double iC2 = 0.0;    // trapezoidal history current of C2
    double iC1 = 0.0;    // trapezoidal history current of C1
    double yPrev2 = 0.0; // output two samples back

    double g1 = 0.0; // 2 fs C1
    double g2 = 0.0; // 2 fs C2
    double inverseG1PlusConductance = 0.0;

    /** The pair's record when the model is the framework's Shockley pair, whose formula is then inlined. */
    const ShockleyDiodeCurrentModelParameters* shockleyParameters;
    SolveMethod solveMethod = SolveMethod::tabulatedCurve;
    SymmetricDiodeFeedbackCurve curve; // built when shockleyParameters is set

    // The tabulated loop's own form of the feedback state (v, v a sample earlier, C2's history current a
    // sample earlier), kept between calls so that blocks of any length give the same bits; derived afresh
    // from the members above after a Newton sample, a reset or a change of rate.
    double keptV = 0.0, keptVBefore = 0.0, keptHOlder = 0.0;
    bool tabulatedStateKept = false;
    static constexpr int checkedChunk = 32;
};

template <bool checkInLoop, typename Source>
inline void DiodeClippingOpAmpStage::processFrom(Source&& source, double* out, int numSamples) noexcept
{
    if (solveMethod != SolveMethod::tabulatedCurve || shockleyParameters == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = processByNewton(source(i));
        return;
    }

    // The state in locals. The current the equation needs, g2 vPrev + iC2 + (x - vC1) / R, is formed as
    // 2 g2 vPrev + (the rest), with C2's history current hOlder from a sample earlier, so that each
    // solution reaches the next sample's equation through one product and one sum.
    double vC1Last, xLast, yLast, yBefore, iC1Last, vPrev, vBefore, hOlder;
    const auto loadState = [&]
    {
        vC1Last = vC1Prev, xLast = xPrev, yLast = yPrev, yBefore = yPrev2, iC1Last = iC1;
        if (tabulatedStateKept)
            vPrev = keptV, vBefore = keptVBefore, hOlder = keptHOlder;
        else
            vPrev = yLast - xLast, vBefore = vPrev, hOlder = -iC2;
    };
    const auto storeState = [&]
    {
        vC1Prev = vC1Last, xPrev = xLast, yPrev = yLast, yPrev2 = yBefore, iC1 = iC1Last;
        iC2 = g2 * (vPrev - vBefore) - hOlder;
        keptV = vPrev, keptVBefore = vBefore, keptHOlder = hOlder;
        tabulatedStateKept = true;
    };
    const double twoG2 = 2.0 * g2;
    loadState();

    // Chunk by chunk: the solutions are read from the curve in the loop, and each chunk's are checked during
    // the next chunk's loop, where the check's work fills the time the solve's sample-to-sample path leaves
    // idle (the last chunk's are checked after it). A chunk whose check fails (none is expected) runs
    // again by Newton's method, and so does every chunk after it.
    struct Chunk
    {
        int first = 0, count = 0;
        double state[6] = {};
        double xs[checkedChunk], currents[checkedChunk], voltages[checkedChunk];
    };
    Chunk chunks[2];
    const auto redo = [&](const Chunk& chunk)
    {
        for (int j = 0; j < chunk.count; ++j)
            out[chunk.first + j] = processByNewton(chunk.xs[j]);
    };
    for (int first = 0, index = 0; first < numSamples; first += checkedChunk, index ^= 1)
    {
        Chunk& chunk = chunks[index];
        const Chunk* earlier = first > 0 ? &chunks[index ^ 1] : nullptr;
        chunk.first = first;
        chunk.count = std::min(checkedChunk, numSamples - first);
        storeState();
        const double state[6] = {vC1Prev, xPrev, yPrev, yPrev2, iC2, iC1};
        std::copy(state, state + 6, chunk.state);
        const int toCheck = checkInLoop && earlier != nullptr ? earlier->count : 0;
        bool earlierWithin = true;
        for (int j = 0; j < chunk.count; ++j)
        {
            const double x = source(first + j);
            chunk.xs[j] = x;
            const double vC1 = (g1 * vC1Last + x * conductance + iC1Last) * inverseG1PlusConductance;
            const double b = twoG2 * vPrev + (((x - vC1) * conductance - g2 * vBefore) - hOlder);
            if (std::isfinite(x) && curve.covers(b)) [[likely]]
            {
                const double v = curve.interpolate(b);
                chunk.currents[j] = b;
                chunk.voltages[j] = v;
                const double y = x + v;
                hOlder = g2 * (vPrev - vBefore) - hOlder;
                iC1Last = g1 * (vC1 - vC1Last) - iC1Last;
                vC1Last = vC1;
                yBefore = yLast;
                xLast = x;
                yLast = y;
                vBefore = vPrev;
                vPrev = v;
                out[first + j] = y;
            }
            else
            {
                // Beyond the table, or a non-finite input: the sample goes through Newton's method.
                chunk.currents[j] = chunk.voltages[j] = 0.0;
                storeState();
                out[first + j] = processByNewton(x);
                loadState();
            }
            if (j < toCheck)
                earlierWithin &= curve.checkSolution(earlier->currents[j], earlier->voltages[j]);
        }
        if (checkInLoop && earlier != nullptr && chunk.count < toCheck)
            earlierWithin &= curve.checkSolutions(earlier->currents + chunk.count,
                                                  earlier->voltages + chunk.count, toCheck - chunk.count);
        const bool last = first + chunk.count >= numSamples;
        const bool chunkWithin =
            (checkInLoop && !last) || curve.checkSolutions(chunk.currents, chunk.voltages, chunk.count);
        if (!earlierWithin || !chunkWithin) [[unlikely]]
        {
            const Chunk& from = earlierWithin ? chunk : *earlier;
            vC1Prev = from.state[0], xPrev = from.state[1], yPrev = from.state[2], yPrev2 = from.state[3];
            iC2 = from.state[4], iC1 = from.state[5];
            if (!earlierWithin)
                redo(*earlier);
            redo(chunk);
            loadState();
        }
    }
    storeState();
}

} // namespace Pyravin
