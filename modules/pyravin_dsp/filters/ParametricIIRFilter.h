#pragma once

#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/** An IIR filter whose analog coefficients follow NumParams control values.

    A concrete filter interprets its controls in onParameterValueChange(), which writes every
    analog coefficient and ends with updateDigitalCoefficients(). setParameter with notification
    redesigns at once; without it only the value is stored, so several controls can change
    before one redesign. */
template <typename T, int Order, int NumParams, template <typename> class Structure = TDFII,
          int Method = BilinearTransform>
class ParametricIIRFilter : public IIRFilter<T, Order, Structure, Method>
{
    static_assert(NumParams >= 1, "a parametric filter has at least one control");

public:
    static constexpr int numParams = NumParams;

    explicit ParametricIIRFilter(float sampleRate) : IIRFilter<T, Order, Structure, Method>(sampleRate)
    {
        for (auto& p : parameters)
            p = 0.5f;
    }

    virtual void setParameter(int index, float value, bool notify) noexcept
    {
        if (notify)
        {
            onParameterValueChange(index, value);
            parameters[index] = value;
            onParameterValueChange();
        }
        else
        {
            parameters[index] = value;
        }
    }

    /** Recomputes analogA and analogB from the controls and re-discretises. */
    virtual void onParameterValueChange() noexcept {}

    /** Called before the control at index takes its new value. */
    virtual void onParameterValueChange(int /*index*/, float /*value*/) noexcept {}

    float parameters[NumParams];
};

} // namespace Pyravin
