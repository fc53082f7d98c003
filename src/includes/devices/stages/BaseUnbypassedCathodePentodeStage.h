#pragma once

#include "devices/stages/BasePentodeStage.h"

#include "pyravin_dsp/interpolation/RegressionModel.h"

#include <memory>

namespace Pyravin
{

/**
    A pentode stage whose cathode resistor is not bypassed, described for processing
    by its small-signal figures and by three transfer curves over the drive voltage
    (output voltage, screen current and grid current), each a natural cubic spline
    with straight continuations beyond its ends. The curves are either loaded from
    tables or computed by sweeping the large-signal solve.
*/
class BaseUnbypassedCathodePentodeStage : public BasePentodeStage
{
public:
    using Curve = RegressionModel<double>;

    BaseUnbypassedCathodePentodeStage(PentodeModel& model, PentodeStageComponents components,
                                      double sampleRate) noexcept;
    ~BaseUnbypassedCathodePentodeStage() override;

    double getOutputImpedance() const noexcept override;

    /**
        Small-signal figures from the valve's mu and plate resistance: gain, input
        capacitance (Miller effect) and the output impedances at plate and cathode.
        With computeCurves, also sweeps the stage and builds the three curves.
    */
    void initialize(bool computeCurves);

    /** Sweeps the large-signal solve from low to high in steps of step and builds the curves from it. */
    void createInterpolators(double low, double high, double step);

    /** Load a curve from n points (x ascending, uniformly spaced; n >= 2). Return false, keeping the old
     * curve, otherwise. */
    bool initScreenCurrentInterpolator(const double* xs, const double* ys, int n);
    bool initPlateVoltageInterpolator(const double* xs, const double* ys, int n);
    bool initGridCurrentInterpolator(const double* xs, const double* ys, int n);

    /** A curve from n points (x ascending, uniformly spaced), or null when n < 2. Read-only, so stages
     * can share it. */
    static std::shared_ptr<const Curve> makeCurve(const double* xs, const double* ys, int n);

    /** Use curves built once and shared read-only between stages; a null curve keeps the old one. */
    void shareCurves(std::shared_ptr<const Curve> plateVoltage, std::shared_ptr<const Curve> screenCurrent,
                     std::shared_ptr<const Curve> gridCurrent);

    const Curve* getPlateVoltageCurve() const noexcept { return plateVoltageCurve.get(); }
    const Curve* getScreenCurrentCurve() const noexcept { return screenCurrentCurve.get(); }
    const Curve* getGridCurrentCurve() const noexcept { return gridCurrentCurve.get(); }
    bool getHasGridCurrentCurve() const noexcept { return hasGridCurrentCurve; }
    double getPlateOutputImpedance() const noexcept { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const noexcept { return cathodeOutputImpedance; }

private:
    std::shared_ptr<const Curve> plateVoltageCurve;
    std::shared_ptr<const Curve> gridCurrentCurve;
    std::shared_ptr<const Curve> screenCurrentCurve;
    bool hasGridCurrentCurve = false;
    int outputAtCathode = 0; // 0: the output is the plate voltage
    double plateOutputImpedance = 0.0;
    double cathodeOutputImpedance = 0.0;
};

} // namespace Pyravin
