#pragma once

#include "devices/pentodes/PentodeModel.h"
#include "devices/pentodes/PentodeValve.h"
#include "devices/stages/PushPullPentodeCoupledStages.h"

#include <memory>

namespace Pyravin
{

/**
    The push-pull output section the amplifier models own: a pair of output valves for
    each valve type of the table (built at construction, each with its static operating
    points solved), the grid bias and the phase inverter's imbalance, and block
    processing through the pair of the chosen type. The pull valve's drive is the input
    times the imbalance (negative: the inverter's inversion and mismatch).
*/
class ParametricPushPullPentodeCoupledStages
{
public:
    ParametricPushPullPentodeCoupledStages(const PushPullPentodeCoupledStagesComponents& components,
                                           PentodeType::Value type, double bias, double imbalance,
                                           double sampleRate, bool computeCurves, bool singleType);
    virtual ~ParametricPushPullPentodeCoupledStages();

    ParametricPushPullPentodeCoupledStages(const ParametricPushPullPentodeCoupledStages&) = delete;
    ParametricPushPullPentodeCoupledStages& operator=(const ParametricPushPullPentodeCoupledStages&) = delete;

    /** The pair of a valve type (0 to 6), null if it was not built. */
    PushPullPentodeCoupledStages* getPushPullPentodeCoupledStages(int type) noexcept;

    /** Sets the idle state of every built pair that has its curves; call after loading curves. */
    void refreshIdleState() noexcept;

    void setSampleRate(double rate) noexcept;
    void resetMemory() noexcept;

    /**
        Runs count samples, each times driveGain, through the pair of the chosen type; input
        and output may be the same buffer. A non-finite drive counts as silence (the idle
        drive), and a type whose curves were never loaded gives silence.
    */
    void process(const double* input, double* output, int count, double driveGain = 1.0) noexcept;

    /** The pair of the chosen type when it has the curves process needs, else null (process gives
        silence). */
    PushPullPentodeCoupledStages* getActiveStages() noexcept;

    /** The chosen type's idle grid drive: the bias and the type's offset. */
    double getIdleDrive() const noexcept { return bias + typeBiasOffset[type]; }

    double getSampleRate() const noexcept { return sampleRate; }
    double getBias() const noexcept { return bias; }
    double getImbalance() const noexcept { return imbalance; }
    PentodeType::Value getType() const noexcept { return type; }

private:
    /** Grid-bias offsets of the valve types (V). */
    static constexpr double typeBiasOffset[PentodeType::numTypes] = {0, 0, -12, 8, 0, 0, 0};

    struct TypeSlot;

    double sampleRate;
    double bias;
    double imbalance;
    PentodeType::Value type;
    std::unique_ptr<TypeSlot> slots[PentodeType::numTypes];
};

} // namespace Pyravin
