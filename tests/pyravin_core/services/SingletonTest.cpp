/*
 * Checks that eight threads racing for the first getInstance() call all get the same object and
 * that its constructor runs once, counted by an atomic outside the class.
 */
#include "pyravin_core/threads/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Pyravin;

namespace
{
std::atomic<int> constructions{0};

class Counted : public Singleton<Counted>
{
    friend class Singleton<Counted>;
    Counted() { ++constructions; }

public:
    int value = 42;
};
} // namespace

TEST(SingletonThreadSafety, ConcurrentFirstCallsBuildOneInstance)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
    // needed.
    std::vector<Counted*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[static_cast<std::size_t>(i)] = &Counted::getInstance(); });
    for (auto& t : threads)
        t.join();
    for (Counted* p : seen)
        EXPECT_EQ(p, &Counted::getInstance());
    EXPECT_EQ(constructions.load(), 1);
    EXPECT_EQ(Counted::getInstance().value, 42);
}
