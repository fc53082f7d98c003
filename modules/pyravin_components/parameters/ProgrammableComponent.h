#pragma once

#include "pyravin_components/parameters/ParametricComponent.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/containers/PointersArray.h"
#include "pyravin_core/services/Result.h"

#include <cstdint>

namespace Pyravin
{

/** The parameter face of a model: a current program holding the values in use and a prototype program holding
    the definitions (names, ranges, flags) and defaults. Every change passes through a fixed sequence: the
   lock flag, the change-requested hook (which may refuse), the about-to-change hook (parameters only), the
   store (only when the value differs), the changed hook, and last the attached listeners. Hooks and listeners
   run synchronously on the calling thread: the message thread for controls and presets, the audio thread for
    MIDI-bound parameter changes, so a hook hands values to the DSP as single stores. */
class ProgrammableComponent
{
public:
    class ParameterChangeListener
    {
    public:
        virtual ~ParameterChangeListener() = default;
        virtual void onListenedParameterValueChange(const ProgrammableComponent* component, int index,
                                                    float value) = 0;
        virtual void onListenedMetadataValueChange(const ProgrammableComponent*, const String&,
                                                   const Variant&)
        {
        }
    };

    ProgrammableComponent(const String& name, int numParams);
    virtual ~ProgrammableComponent() = default;

    ProgrammableComponent(const ProgrammableComponent&) = delete;
    ProgrammableComponent& operator=(const ProgrammableComponent&) = delete;

    //==================================================================================================================
    // Changes, in the fixed virtual order.

    /** Lock, veto, about to change, store when different, changed, listeners; false when locked or refused.
        The value is held to 0..1 first; a NaN counts as the parameter's default. */
    virtual bool setParameterValue(int index, float value);
    /** Re-applies the stored value through about-to-change and changed; with force neither the lock nor the
        veto is asked; listeners hear it only with notifyListeners. */
    virtual bool refreshParameterValue(int index, bool force, bool notifyListeners);
    /** Maps a real value through the prototype's range and sets it. */
    virtual bool setParameterValueInRange(int index, float value);
    /** Asks the veto (not the lock), then sets the default in both programs (unless read-only) and the
        prototype's value. */
    virtual bool setParameterDefaultValue(int index, float value);
    /** ORs bits into the entry of both programs; no hook runs. */
    virtual void setParameterFlags(int index, uint64_t flags);
    /** Lock ("Metadata locked"), veto, store when different, changed, listeners; returns the veto's answer.
     */
    virtual Result setMetadataValue(const String& key, const Variant& value);
    virtual void setMetadataFlags(const String& key, uint64_t flags);

    //==================================================================================================================
    // Reading: definitions from the prototype, values from the current program.

    virtual const String& getParameterName(int index) const;
    virtual float getParameterDefaultValue(int index) const;
    virtual float getParameterValue(int index) const;
    /** The current value mapped through the prototype's range. */
    virtual float getParameterValueInRange(int index) const;
    virtual uint64_t getParameterFlags(int index) const;
    virtual const Range<float>& getParameterRange(int index) const;
    virtual const ParametricComponent::MetadataMap& getMetadata() const;
    virtual const Variant& getMetadataValue(const String& key) const;
    virtual uint64_t getMetadataFlags(const String& key) const;

    //==================================================================================================================
    // Programs and registration.

    /** The current values become the defaults of both programs. */
    virtual void setCurrentParametersAsDefaultValue();
    /** Runs the changed hooks for every parameter and metadata entry of the current program: no lock, veto,
        about-to-change hook or listener. */
    virtual void reloadProgram();
    /** Brings every value back to the prototype's defaults and reloads. */
    virtual void resetToPrototypeProgram();
    /** Non-selective: takes over the values both programs share (by name) and reloads. Selective: sets each
        shared parameter and metadata entry through its whole sequence. */
    virtual void setProgram(const Program& program, bool selective);
    virtual void setParameterRange(int index, const Range<float>& range);
    virtual void registerParameter(int index, const String& parameterName, float defaultValue,
                                   const Range<float>& range);
    virtual void registerMetadata(const String& key, const Variant& defaultValue);

    //==================================================================================================================
    // Hooks.

    virtual bool onParameterValueChangeRequested(int, float) const { return true; }
    virtual Result onMetadataValueChangeRequested(const String&, const Variant&) const
    {
        return Result(true, "OK", 0);
    }
    virtual void onParameterValueAboutToChange(int, float) {}
    virtual void onParameterValueChange(int, float) {}
    virtual void onParameterDefaultValueChange(int, float) {}
    virtual void onParameterRangeChange(int, const Range<float>&) {}
    virtual void onCurrentParametersSetAsDefaultValue() {}
    virtual void onMetadataValueChange(const String&, const Variant&) {}

    //==================================================================================================================
    const String& getName() const noexcept { return name; }
    Program& getProgram() noexcept { return program; }
    const Program& getProgram() const noexcept { return program; }
    const Program& getPrototype() const noexcept { return prototype; }
    int getNumParameters() const noexcept { return prototype.getNumParameters(); }

    /** Ask the change-requested hooks without changing anything. */
    bool isParameterValueChangeAllowed(int index, float value) const
    {
        return onParameterValueChangeRequested(index, value);
    }
    Result isMetadataValueChangeAllowed(const String& key, const Variant& value) const
    {
        return onMetadataValueChangeRequested(key, value);
    }

    /** Appends the listener unless it is attached already. */
    void attachParameterChangeListener(ParameterChangeListener* listener);
    /** Removes every occurrence; an unknown listener is ignored. */
    void detachParameterChangeListener(ParameterChangeListener* listener);

    /** A normalised value as the component applies it: held to 0..1, a NaN taken as the default. */
    float heldParameterValue(int index, float value) const;

private:
    /** About to change, store when different, changed. */
    void applyParameterValue(int index, float value);
    void notifyParameterListeners(int index, float value);

    String name;
    Program program;
    Program prototype;
    PointersArray<ParameterChangeListener> listeners;
};

} // namespace Pyravin
