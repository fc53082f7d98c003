#pragma once

namespace Pyravin
{

/** Empty base that marks a class whose objects are never copied or assigned; derive privately. */
class Uncopyable
{
protected:
    Uncopyable() = default;
    ~Uncopyable() = default;

public:
    Uncopyable(const Uncopyable&) = delete;
    Uncopyable& operator=(const Uncopyable&) = delete;
};

} // namespace Pyravin
