/*
 * Pins down how the binder's forward and reverse maps behave when bindings overlap, change or go
 * away. The two maps are filled together but can drift apart, and code that relies on one must not
 * assume the other matches.
 */
#include "pyravin_components/parameters/ParameterBinder.h"

#include <gtest/gtest.h>

using Pyravin::FalseParameterBinder;
using Pyravin::ParameterBinder;

TEST(ParameterBinder, ForwardAndReverseMapsAreKeptApart)
{
    ParameterBinder binder;
    EXPECT_EQ(binder.size(), 0);
    // The second argument is the answer for an unbound key.
    EXPECT_EQ(binder.getForwardBinding(3, -7), -7);
    binder.addBinding(3, 7);
    EXPECT_EQ(binder.getForwardBinding(3), 7);
    EXPECT_EQ(binder.getReverseBinding(7), 3);
    EXPECT_FALSE(binder.hasForwardBinding(7));
    EXPECT_FALSE(binder.hasReverseBinding(3));

    ParameterBinder overlap;
    overlap.addBinding(1, 5);
    overlap.addBinding(2, 5);
    // The later binding wins in reverse, while both forward ones stay, hence size 2.
    EXPECT_EQ(overlap.getReverseBinding(5), 2);
    EXPECT_EQ(overlap.size(), 2);

    ParameterBinder rebound;
    rebound.addBinding(1, 5);
    rebound.addBinding(1, 6);
    EXPECT_EQ(rebound.getForwardBinding(1), 6);
    // Binding 1 again replaces its forward entry, but 5 still leads back to 1, even after the
    // removal below brings the size to 0.
    EXPECT_TRUE(rebound.hasReverseBinding(5));
    rebound.removeBinding(1, 6);
    EXPECT_EQ(rebound.size(), 0);
    EXPECT_EQ(rebound.getReverseBinding(5), 1);

    binder.addBinding(-4, -9);
    EXPECT_EQ(binder.getForwardBinding(-4), -9);
    EXPECT_FALSE(ParameterBinder::hasReverseBinding(nullptr, 7));
}

TEST(ParameterBinder, MetadataAndTheFalseBinder)
{
    ParameterBinder binder;
    binder.addMetadataBinding("a", "b");
    EXPECT_EQ(binder.getMetadataForwardBinding("a").toStdString(), "b");
    EXPECT_EQ(binder.getMetadataReverseBinding("b").toStdString(), "a");
    EXPECT_EQ(binder.sizeOfMetadata(), 1);

    FalseParameterBinder& none = FalseParameterBinder::getInstance();
    // The shared false binder drops what it is given: 3 stays unbound.
    none.addBinding(3, 4);
    EXPECT_EQ(none.getForwardBinding(3), -1);
    EXPECT_EQ(none.getForwardBinding(3, 9), 9);
    EXPECT_FALSE(none.hasReverseBinding(4));
    EXPECT_GE(none.size(), 1);
    EXPECT_TRUE(none.getMetadataForwardBinding("x").isNull());
}
