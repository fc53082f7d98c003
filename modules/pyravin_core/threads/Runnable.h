#pragma once

namespace Pyravin
{

/** Work that a Thread runs. */
class Runnable
{
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

} // namespace Pyravin
