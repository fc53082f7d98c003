/*
 * Keeps a list of separately allocated copies of banks, which it alone deletes, and saves or
 * restores that list as JSON together with the index of the current bank. The case-insensitive
 * lookup in getProgramBankIndex decides whether addProgramBank overwrites or appends, and which
 * duplicates fromJSON drops. Since the current bank is held as an index, adding, removing, sorting
 * and reading each have to adjust it.
 */
#include "pyravin_components/banks/ProgramBankAggregator.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <algorithm>
#include <vector>

namespace Pyravin
{

const String ProgramBankAggregator::programBanksKey("Program Banks");
const String ProgramBankAggregator::defaultProgramBankKey("Default Program Bank");

ProgramBankAggregator::ProgramBankAggregator(const ApplicationDescriptor* descriptorToUse)
    : banks(0), descriptor(descriptorToUse)
{
}

ProgramBankAggregator::~ProgramBankAggregator()
{
    for (ProgramBank* bank : banks)
        delete bank;
}

void ProgramBankAggregator::addProgramBank(const ProgramBank& bank, bool makeCurrent)
{
    // Assigning into the existing object keeps its address and its place in the list, so
    // references from getProgramBank still point at it and no index shifts.
    const int existing = getProgramBankIndex(bank.getName());
    if (existing >= 0)
    {
        *banks[existing] = bank;
        if (makeCurrent)
            currentIndex = existing;
        return;
    }
    banks.add(new ProgramBank(bank));
    if (makeCurrent || currentIndex == -1)
        currentIndex = banks.size() - 1;
}

void ProgramBankAggregator::removeProgramBank(int index)
{
    delete banks[index];
    // Later banks move down by one: with current index 3, removing bank 1 makes it 2, which is the
    // same bank.
    banks.remove(index);
    if (currentIndex > index)
        --currentIndex;
}

void ProgramBankAggregator::removeAllProgramBanks()
{
    for (ProgramBank* bank : banks)
        delete bank;
    banks.clear();
}

void ProgramBankAggregator::sortProgramBanksByName()
{
    // Remembered by pointer, because its index may change in the sort.
    const ProgramBank* current =
        currentIndex >= 0 && currentIndex < banks.size() ? banks[currentIndex] : nullptr;
    std::vector<ProgramBank*> ordered;
    ordered.reserve(static_cast<std::size_t>(banks.size()));
    for (ProgramBank* bank : banks)
        ordered.push_back(bank);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ProgramBank* a, const ProgramBank* b)
                     {
                         // "alpha" and "Alpha" compare equal here, so the second comparison puts
                         // "Alpha" first.
                         const int folded = a->getName().compareToIgnoreCase(b->getName());
                         return folded != 0 ? folded < 0 : a->getName().compareTo(b->getName()) < 0;
                     });
    for (int i = 0; i < banks.size(); ++i)
    {
        banks.set(i, ordered[static_cast<std::size_t>(i)]);
        if (ordered[static_cast<std::size_t>(i)] == current)
            currentIndex = i;
    }
}

int ProgramBankAggregator::getProgramBankIndex(const String& name) const
{
    if (name.isNull())
        return -1;
    for (int i = 0; i < banks.size(); ++i)
        if (banks[i]->getName().equalsIgnoreCase(name))
            return i;
    return -1;
}

void ProgramBankAggregator::toJSON(Variant& output) const
{
    // An existing object keeps its other members; only the two keys below are set.
    if (!output.isObject())
        output = Variant(NamedVariantSet());
    Variant list(Variant::Type::Array);
    for (const ProgramBank* bank : banks)
    {
        Variant entry{NamedVariantSet()};
        bank->toJSON(entry);
        list.arrayValue().add(entry);
    }
    output.objectValue().set(programBanksKey, list);
    output.objectValue().set(defaultProgramBankKey, Variant(currentIndex));
}

Result ProgramBankAggregator::fromJSON(const Variant& input)
{
    if (!input.isObject())
        return Result(false, "JSON root is not an Object.", 0);
    const Variant& list = input.objectValue().get(programBanksKey);
    // Both checks come before the old banks are deleted, so input of the wrong shape leaves them
    // as they were.
    if (!list.isArray())
        return Result(false, "Program Banks not found.", 0);

    removeAllProgramBanks();
    for (const Variant& element : list.arrayValue())
    {
        if (!element.isObject() || !element.objectValue().contains(ProgramBank::JSONKeys::Name))
            continue;
        // Each element is read into a scratch bank first, so one that fails adds nothing. Of two
        // banks with the same name the first stays, whereas addProgramBank lets the later one win.
        ProgramBank bank(String("Default"), descriptor);
        if (bank.fromJSON(element, nullptr).success && !containsProgramBank(bank.getName()))
            banks.add(new ProgramBank(bank));
    }
    const Variant& index = input.objectValue().get(defaultProgramBankKey);
    // With three banks, a stored 7, a negative number or a non-integer all end up as 0; an empty
    // list gives -1.
    currentIndex = index.isInteger() ? index.intValue() : 0;
    if (banks.size() == 0)
        currentIndex = -1;
    else if (currentIndex < 0 || currentIndex >= banks.size())
        currentIndex = 0;
    return Result(true, "OK", 0);
}

} // namespace Pyravin
