#pragma once

#include "pyravin_audio/crossfade/ParameterChangeExchange.h"

#include <memory>
#include <vector>

namespace Pyravin
{

/** The exchanges of a crossfader, one per crossfaded parameter. Exchanges are added during configuration,
    before processing starts; from then on the set only looks them up and iterates over them. */
class ParameterChangeExchangeSet
{
public:
    ParameterChangeExchangeSet() { exchanges.reserve(16); }

    /** Configuration: adds an exchange for the parameter unless it has one. */
    void add(int index)
    {
        if (find(index) == nullptr)
            exchanges.push_back(std::make_unique<ParameterChangeExchange>(index));
    }

    /** The parameter's exchange, or null when its changes are not crossfaded. */
    ParameterChangeExchange* find(int index) const noexcept
    {
        for (const auto& exchange : exchanges)
            if (exchange->getIndex() == index)
                return exchange.get();
        return nullptr;
    }

    auto begin() const noexcept { return exchanges.begin(); }
    auto end() const noexcept { return exchanges.end(); }

private:
    std::vector<std::unique_ptr<ParameterChangeExchange>> exchanges;
};

} // namespace Pyravin
