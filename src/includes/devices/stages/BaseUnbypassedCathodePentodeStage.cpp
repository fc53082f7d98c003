/*
 * Derives the stage's small-signal figures from the valve and its resistors, and builds or accepts
 * the three curves. Each curve made here goes through makeCurve, which copies its points into
 * buffers the curve then owns, so the caller's tables may go away afterwards. The loaders and
 * shareCurves replace a member only when a new curve exists, while createInterpolators overwrites
 * all three with whatever the sweep gives. The impedances start at zero, so initialize has to run
 * before getOutputImpedance means anything.
 */
#include "devices/stages/BaseUnbypassedCathodePentodeStage.h"

#include "pyravin_core/containers/StandardAllocator.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

namespace
{
constexpr double curveStep = 0.1; // V
} // namespace

std::shared_ptr<const BaseUnbypassedCathodePentodeStage::Curve>
BaseUnbypassedCathodePentodeStage::makeCurve(const double* xs, const double* ys, int n)
{
    // The count is tested before allocating, so a zero or negative n never becomes a buffer size.
    if (xs == nullptr || ys == nullptr || n < 2)
        return nullptr;
    AutoPointer<double, StandardAllocator> x(StandardAllocator::allocateZeroed<double>(n));
    AutoPointer<double, StandardAllocator> y(StandardAllocator::allocateZeroed<double>(n));
    if (!x || !y)
        return nullptr;
    std::copy(xs, xs + n, x.get());
    std::copy(ys, ys + n, y.get());
    return std::make_shared<const Curve>(std::move(x), std::move(y), n);
}

BaseUnbypassedCathodePentodeStage::BaseUnbypassedCathodePentodeStage(PentodeModel& model,
                                                                     PentodeStageComponents components,
                                                                     double sampleRate) noexcept
    : BasePentodeStage(model, components, sampleRate)
{
}

BaseUnbypassedCathodePentodeStage::~BaseUnbypassedCathodePentodeStage() = default;

double BaseUnbypassedCathodePentodeStage::getOutputImpedance() const noexcept
{
    // Any nonzero outputAtCathode selects the cathode figure; both figures are computed by
    // initialize whichever is in use.
    return outputAtCathode != 0 ? cathodeOutputImpedance : plateOutputImpedance;
}

void BaseUnbypassedCathodePentodeStage::initialize(bool computeCurves)
{
    const PentodeStageComponents& c = components;
    const double mu = model.plateModel->getParameters();
    const double rp = model.plateResistance;
    // The cathode resistor's voltage also acts on the grid, so in the plate circuit it counts mu +
    // 1 times.
    const double degeneration = (mu + 1.0) * c.cathodeResistor;

    // This is a magnitude, without the plate's inversion. With mu 10, plate load 1000, rp 1000 and
    // a cathode resistor of 100 ohms, degeneration is 1100 and the gain 10000 / 3100, about 3.2;
    // without the resistor it would be 5.
    gain = mu * c.plateLoad / (degeneration + c.plateLoad + rp);
    // The plate moves against the grid, so the capacitance between them counts gain + 1 times. The
    // gain must therefore be set first.
    inputCapacitance =
        (gain + 1.0) * (model.gridPlateCapacitance + c.millerCapacitance) + model.gridCathodeCapacitance;
    inverseInputCapacitance = 1.0 / inputCapacitance;
    plateOutputImpedance = c.plateLoad * (degeneration + rp) / (degeneration + rp + c.plateLoad);
    // Seen from the cathode, the plate circuit is divided by mu + 1. With the same numbers it is
    // 2000 / 11, about 182 ohms, and the 100 ohm resistor in parallel leaves about 65.
    const double cathodeSide = (rp + c.plateLoad) / (mu + 1.0);
    cathodeOutputImpedance = c.cathodeResistor * cathodeSide / (cathodeSide + c.cathodeResistor);

    if (computeCurves)
    {
        double low, high;
        findSweepRange(outputAtCathode != 0, low, high);
        createInterpolators(low, high, curveStep);
    }
}

void BaseUnbypassedCathodePentodeStage::createInterpolators(double low, double high, double step)
{
    const PentodeStageCurveTables tables = sweepCurveTables(low, high, step, outputAtCathode != 0);
    const int n = static_cast<int>(tables.x.size());
    plateVoltageCurve = makeCurve(tables.x.data(), tables.outputVoltage.data(), n);
    screenCurrentCurve = makeCurve(tables.x.data(), tables.screenCurrent.data(), n);
    // Grid current has its own x column, so its count is taken from that column and not from n.
    // Fewer than two points give no curve, and the flag below then becomes false.
    gridCurrentCurve = makeCurve(tables.gridCurrentX.data(), tables.gridCurrent.data(),
                                 static_cast<int>(tables.gridCurrentX.size()));
    hasGridCurrentCurve = gridCurrentCurve != nullptr;
}

bool BaseUnbypassedCathodePentodeStage::initScreenCurrentInterpolator(const double* xs, const double* ys,
                                                                      int n)
{
    // The new curve is built in a local first, so bad input cannot disturb the one in use.
    auto curve = makeCurve(xs, ys, n);
    if (!curve)
        return false;
    screenCurrentCurve = std::move(curve);
    return true;
}

bool BaseUnbypassedCathodePentodeStage::initPlateVoltageInterpolator(const double* xs, const double* ys,
                                                                     int n)
{
    auto curve = makeCurve(xs, ys, n);
    if (!curve)
        return false;
    plateVoltageCurve = std::move(curve);
    return true;
}

bool BaseUnbypassedCathodePentodeStage::initGridCurrentInterpolator(const double* xs, const double* ys, int n)
{
    auto curve = makeCurve(xs, ys, n);
    if (!curve)
        return false;
    gridCurrentCurve = std::move(curve);
    hasGridCurrentCurve = true;
    return true;
}

void BaseUnbypassedCathodePentodeStage::shareCurves(std::shared_ptr<const Curve> plateVoltage,
                                                    std::shared_ptr<const Curve> screenCurrent,
                                                    std::shared_ptr<const Curve> gridCurrent)
{
    if (plateVoltage)
        plateVoltageCurve = std::move(plateVoltage);
    if (screenCurrent)
        screenCurrentCurve = std::move(screenCurrent);
    // The flag is only raised here, never cleared, because a null argument leaves the earlier
    // curve and its flag as they were.
    if (gridCurrent)
    {
        gridCurrentCurve = std::move(gridCurrent);
        hasGridCurrentCurve = true;
    }
}

} // namespace Pyravin
