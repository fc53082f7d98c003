#pragma once

namespace Pyravin
{

/** Gives the class T, which derives from Singleton<T>, one instance created on first use (thread-safe
    initialisation of a function-local static) and destroyed at program exit. T's constructor may be private
    when T befriends Singleton<T>. */
template <typename T>
class Singleton
{
public:
    static T& getInstance()
    {
        static T instance;
        return instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace Pyravin
