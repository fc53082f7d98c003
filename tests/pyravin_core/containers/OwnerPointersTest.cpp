/*
 * Checks who deletes an object held by ScopedPointer, AutoPointer and OptionalPointer. Probe
 * objects log their id on deletion, so the log shows both that a deletion took place and that it
 * took place once.
 */
#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_core/containers/OptionalPointer.h"
#include "pyravin_core/containers/ScopedPointer.h"
#include "pyravin_core/containers/StandardAllocator.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

using Pyravin::Testing::Probe;

TEST(ScopedPointer, DeletesItsObjectOnceAndOnReplacement)
{
    std::vector<int> log;
    {
        Pyravin::ScopedPointer<Probe> empty;
        Pyravin::ScopedPointer<Probe> holder(new Probe(1, log));
        Probe* const second = new Probe(2, log);
        holder = second;
        EXPECT_EQ(log, std::vector<int>({1}));
        // Assigning the object already held must not delete it, or holder would point to a dead
        // object.
        holder = second;
        EXPECT_EQ(log, std::vector<int>({1}));
        EXPECT_EQ(holder->id, 2);
    }
    EXPECT_EQ(log, std::vector<int>({1, 2}));
}

TEST(AutoPointer, HandsOverOwnershipWhenMovedAndReleased)
{
    std::vector<int> log;
    {
        Pyravin::AutoPointer<Probe> source(new Probe(1, log));
        // Ownership goes from source to receiver and then, by release(), to the test, which has to
        // delete the object itself. The single 1 in the log shows that neither pointer deleted it
        // too.
        Pyravin::AutoPointer<Probe> receiver(std::move(source));
        EXPECT_EQ(source.get(), nullptr);
        Probe* const taken = receiver.release();
        EXPECT_FALSE(receiver);
        delete taken;
        EXPECT_EQ(log, std::vector<int>({1}));

        Pyravin::AutoPointer<Probe> kept(new Probe(2, log));
    }
    EXPECT_EQ(log, std::vector<int>({1, 2}));

    // A block from the standard allocator is freed by it (ASan reports a mismatch otherwise).
    Pyravin::AutoPointer<double, Pyravin::StandardAllocator> block(
        Pyravin::StandardAllocator::allocateZeroed<double>(8));
    EXPECT_EQ(block.get()[7], 0.0);
}

TEST(OptionalPointer, EmptyHoldsNothing)
{
    int value = 3;
    // The address is that of a local variable, so this pointer must never delete it.
    const Pyravin::OptionalPointer<int> found(&value);
    EXPECT_TRUE(found.isPresent());
    EXPECT_EQ(*found, 3);
    EXPECT_TRUE(Pyravin::OptionalPointer<int>::empty.isEmpty());
    EXPECT_EQ(Pyravin::OptionalPointer<int>::empty.get(), nullptr);
}
