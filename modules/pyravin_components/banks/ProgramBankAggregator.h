#pragma once

#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/json/JSONConvertible.h"

namespace Pyravin
{

/** The list of loaded banks, no two with the same name ignoring case, with a current ("default") bank. */
class ProgramBankAggregator : public JSON::Convertible
{
public:
    explicit ProgramBankAggregator(const ApplicationDescriptor* descriptor);
    ~ProgramBankAggregator() override;

    /** Overwrites the first bank of the same name (ignoring case) or appends a copy. The bank becomes current
        with makeCurrent, and an appended bank also when no bank was current. */
    void addProgramBank(const ProgramBank& bank, bool makeCurrent);
    /** The current index moves down only when it was beyond the removed bank: select another bank before
        removing the current one. */
    void removeProgramBank(int index);
    void removeAllProgramBanks();
    /** Orders the banks by name ignoring case (names equal so are ordered by their bytes), so the list reads
        the same after every start whatever the folder's order or the order banks were added in; the current
        bank stays current. */
    void sortProgramBanksByName();

    int size() const noexcept { return banks.size(); }
    ProgramBank& getProgramBank(int index) const { return *banks[index]; }
    ProgramBank& operator[](int index) const { return *banks[index]; }
    int getProgramBankIndex(const String& name) const;
    bool containsProgramBank(const String& name) const { return getProgramBankIndex(name) >= 0; }
    void setDefaultProgramBankIndex(int index) noexcept { currentIndex = index; }
    int getDefaultProgramBankIndex() const noexcept { return currentIndex; }
    ProgramBank& getDefaultProgramBank() const { return *banks[currentIndex]; }

    void toJSON(Variant& output) const override;
    /** Replaces the banks with those of the list form; banks are read without a compatibility handler. */
    Result fromJSON(const Variant& input) override;

    static const String programBanksKey;
    static const String defaultProgramBankKey;

private:
    Array<ProgramBank*> banks;
    int currentIndex = -1;
    const ApplicationDescriptor* descriptor;
};

} // namespace Pyravin
