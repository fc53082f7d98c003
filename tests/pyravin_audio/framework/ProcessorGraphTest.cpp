#include "GraphTestModels.h"
#include "pyravin_audio/graph/ProgrammableSpecializedAudioProcessorGraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Pyravin;
using namespace GraphTesting;

namespace
{
using Graph = ProgrammableSpecializedAudioProcessorGraph<double>;
using Model = TestModel<double>;

struct Stereo
{
    std::vector<double> left, right;
};

std::vector<double> runMono(Graph& graph, std::vector<double> in)
{
    std::vector<double> out(in.size(), -99.0);
    graph.processMono(in.data(), out.data(), static_cast<int>(in.size()));
    return out;
}

Stereo runMonoToStereo(Graph& graph, const std::vector<double>& in)
{
    Stereo out{std::vector<double>(in.size(), -99.0), std::vector<double>(in.size(), -99.0)};
    graph.processMonoToStereo(in.data(), out.left.data(), out.right.data(), static_cast<int>(in.size()));
    return out;
}

Stereo runStereo(Graph& graph, const std::vector<double>& left, const std::vector<double>& right)
{
    Stereo out{std::vector<double>(left.size(), -99.0), std::vector<double>(left.size(), -99.0)};
    graph.processStereo(left.data(), right.data(), out.left.data(), out.right.data(),
                        static_cast<int>(left.size()));
    return out;
}

struct ProcessorGraph : ::testing::Test
{
    // The processors outlive the graph, which detaches from them when it is destroyed.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Model>> models;
    Graph graph{2, 2, 44100.0f};

    Model* make(const std::string& id, int inputs, int outputs, double offset = 0.0)
    {
        models.push_back(std::make_unique<Model>(id, inputs, outputs, offset, &log));
        return models.back().get();
    }
};
} // namespace

TEST_F(ProcessorGraph, EmptyGraphCopiesInputsToOutputs)
{
    const std::vector<double> in{1, 2, 3, 4}, other{-1, -2, -3, -4};
    EXPECT_EQ(runMono(graph, in), in);
    const Stereo wide = runMonoToStereo(graph, in);
    EXPECT_EQ(wide.left, in);
    EXPECT_EQ(wide.right, in);
    const Stereo stereo = runStereo(graph, in, other);
    EXPECT_EQ(stereo.left, in);
    EXPECT_EQ(stereo.right, other);
    EXPECT_EQ(graph.getLatency(), 0.0f);
}

TEST_F(ProcessorGraph, InsertionKeepsTheChainSortedAndRunsItInOrder)
{
    graph.insertProcessor(5, make("five", 1, 1, 5));
    graph.insertProcessor(1, make("one", 1, 1, 1));
    graph.insertProcessor(3, make("three", 1, 1, 3));
    EXPECT_EQ(graph.getVirtualIndexes(), (std::vector<int>{1, 3, 5}));

    EXPECT_EQ(runMono(graph, {0, 10}), (std::vector<double>{9, 19}));
    EXPECT_EQ(log, (std::vector<std::string>{"one:mono", "three:mono", "five:mono"}));

    // The smallest index belongs to the input node: nothing is linked, but the processor is configured.
    Model* refused = make("refused", 1, 1);
    graph.insertProcessor(INT_MIN, refused);
    EXPECT_EQ(graph.getVirtualIndexes(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(refused->getBlockSize(), 1024);
}

TEST_F(ProcessorGraph, InsertingAtAPresentIndexReplacesTheProcessor)
{
    Model* first = make("first", 1, 1, 1);
    Model* second = make("second", 1, 2, 2);
    graph.insertProcessor(7, first);
    graph.insertProcessor(7, second);
    EXPECT_EQ(graph.getVirtualIndexes(), (std::vector<int>{7}));

    EXPECT_EQ(runMono(graph, {0}), (std::vector<double>{2}));
    EXPECT_EQ(log, (std::vector<std::string>{"second:mono"}));
    // The replacement widens (it has two outputs); the replaced processor is left to its owner.
    const Stereo wide = runMonoToStereo(graph, {0});
    EXPECT_EQ(wide.left, (std::vector<double>{2}));
    EXPECT_EQ(wide.right, (std::vector<double>{-2}));
    EXPECT_EQ(first->id, "first");
}

TEST_F(ProcessorGraph, RemovalReturnsTheProcessorAndLaterBlocksSkipIt)
{
    Model* one = make("one", 1, 1, 1);
    Model* two = make("two", 1, 1, 2);
    graph.insertProcessor(1, one);
    graph.insertProcessor(2, two);

    EXPECT_EQ(graph.removeProcessor(3), nullptr);
    EXPECT_EQ(graph.getVirtualIndexes(), (std::vector<int>{1, 2}));
    EXPECT_EQ(graph.getNumRemovedNodes(), 0);

    EXPECT_EQ(graph.removeProcessor(1), one);
    EXPECT_EQ(graph.getVirtualIndexes(), (std::vector<int>{2}));
    EXPECT_EQ(runMono(graph, {0}), (std::vector<double>{2}));
    EXPECT_EQ(log, (std::vector<std::string>{"two:mono"}));

    // The removed node is kept, turned towards the detached node both ways.
    const Graph::Node* removed = graph.getRemovedNode(0);
    EXPECT_EQ(removed->getNextNode()->getType(), Graph::Node::Detached);
    EXPECT_EQ(removed->getPreviousNode()->getType(), Graph::Node::Detached);
}

TEST_F(ProcessorGraph, SixteenRemovedNodesAreKeptAndTheOldestIsDestroyed)
{
    // The owner deletes every processor right after removing it: neither a kept node nor its destruction
    // may touch a removed processor again (the sanitizers see any access).
    for (int i = 0; i < 17; ++i)
    {
        auto* processor = new Model("p" + std::to_string(i), 1, 1);
        graph.insertProcessor(i, processor);
        EXPECT_EQ(graph.removeProcessor(i), processor);
        delete processor;
    }
    EXPECT_EQ(graph.getNumRemovedNodes(), 16);
    EXPECT_EQ(graph.getRemovedNode(0)->getVirtualIndex(), 16);
    EXPECT_EQ(graph.getRemovedNode(15)->getVirtualIndex(), 1);
}

TEST_F(ProcessorGraph, ABlockInsideARemovedNodeEndsWithEveryOutputWritten)
{
    Model* mono = make("mono", 1, 1, 1);
    graph.insertProcessor(1, mono);
    graph.insertProcessor(2, make("after", 1, 2, 5));
    graph.removeProcessor(1);

    // The block that was inside the node when it was removed: its processor finishes, the detached node
    // ends the block, and the right output is not left with stale samples.
    auto* removed = const_cast<Graph::Node*>(graph.getRemovedNode(0));
    const std::vector<double> in{1, 2};
    Stereo out{{-99, -99}, {-99, -99}};
    removed->processMonoToStereo(in.data(), out.left.data(), out.right.data(), 2);
    EXPECT_EQ(out.left, (std::vector<double>{2, 3}));
    EXPECT_EQ(out.right, (std::vector<double>{2, 3}));
    EXPECT_EQ(log, (std::vector<std::string>{"mono:mono"}));
}

TEST_F(ProcessorGraph, MonoToStereoWidensAtTheFirstCapableProcessorThatRuns)
{
    Model* first = make("first", 1, 1, 1);   // mono only
    Model* second = make("second", 1, 2, 2); // can widen
    Model* third = make("third", 2, 2, 4);
    graph.insertProcessor(1, first);
    graph.insertProcessor(2, second);
    graph.insertProcessor(3, third);

    Stereo out = runMonoToStereo(graph, {10});
    EXPECT_EQ(log, (std::vector<std::string>{"first:mono", "second:monoToStereo", "third:stereo"}));
    EXPECT_EQ(out.left, (std::vector<double>{17})); // 10 + 1 + 2 + 4
    EXPECT_EQ(out.right, (std::vector<double>{5})); // 11 - 2 - 4

    // Bypassing the second one through its parameter: the first two run mono, the third widens.
    log.clear();
    second->setParameterValue(0, 0.0f);
    out = runMonoToStereo(graph, {10});
    EXPECT_EQ(log, (std::vector<std::string>{"first:mono", "third:monoToStereo"}));
    EXPECT_EQ(out.left, (std::vector<double>{15}));
    EXPECT_EQ(out.right, (std::vector<double>{7}));

    // Nothing widens: the right output is a copy of the left.
    log.clear();
    third->setParameterValue(0, 0.0f);
    out = runMonoToStereo(graph, {10});
    EXPECT_EQ(log, (std::vector<std::string>{"first:mono"}));
    EXPECT_EQ(out.left, (std::vector<double>{11}));
    EXPECT_EQ(out.right, (std::vector<double>{11}));

    // Dual mono runs the mono chain into the first output and copies it.
    std::vector<double> in{10}, left{-99}, right{-99};
    graph.processMonoToDualMono(in.data(), left.data(), right.data(), 1);
    EXPECT_EQ(left, (std::vector<double>{11}));
    EXPECT_EQ(right, (std::vector<double>{11}));
}

TEST_F(ProcessorGraph, StereoRunsEveryProcessorInPlace)
{
    graph.insertProcessor(1, make("a", 2, 2, 1));
    graph.insertProcessor(2, make("b", 2, 2, 2));
    const Stereo out = runStereo(graph, {10, 20}, {30, 40});
    EXPECT_EQ(out.left, (std::vector<double>{13, 23}));
    EXPECT_EQ(out.right, (std::vector<double>{27, 37}));
    EXPECT_EQ(log, (std::vector<std::string>{"a:stereo", "b:stereo"}));
}

TEST_F(ProcessorGraph, LatencyIsTheSumOverTheChain)
{
    Model* first = make("first", 1, 1);
    Model* second = make("second", 1, 1);
    first->latency = 64.0f;
    second->latency = 32.0f;
    graph.insertProcessor(1, first);
    graph.insertProcessor(2, second);
    EXPECT_EQ(graph.getLatency(), 96.0f);
    first->setParameterValue(0, 0.0f); // bypassed: reports its bypassed latency, 0
    EXPECT_EQ(graph.getLatency(), 32.0f);
}

TEST_F(ProcessorGraph, SettingsReachEveryProcessorAndNewOnesStartFromTheGraph)
{
    Model* a = make("a", 1, 1);
    Model* b = make("b", 1, 1);
    graph.insertProcessor(1, a);
    graph.insertProcessor(2, b);
    EXPECT_EQ(a->getBlockSize(), 1024); // the graph has no block size yet

    for (float rate : {48000.0f, 44100.0f})
    {
        graph.setSampleRate(rate);
        EXPECT_EQ(a->getSampleRate(), rate);
        EXPECT_EQ(b->getSampleRate(), rate);
    }
    graph.setBlockSize(256);
    graph.setBpm(90.0f);
    EXPECT_EQ(b->getBlockSize(), 256);
    EXPECT_EQ(b->getBpm(), 90.0f);

    graph.resetMemory();
    EXPECT_EQ(a->memoryResets, 1);
    EXPECT_EQ(b->memoryResets, 1);
    AudioProcessor::SidechainBuffer record;
    record.integer = 3;
    graph.setSidechainInput(0, record);
    EXPECT_EQ(b->getSidechainInput(0)->integer, 3);

    Model* late = make("late", 1, 1);
    graph.insertProcessor(3, late);
    EXPECT_EQ(late->getSampleRate(), 44100.0f);
    EXPECT_EQ(late->getBlockSize(), 256);
    EXPECT_EQ(late->getBpm(), 90.0f);

    // A node inserted at another tempo passes the next tempo change on.
    graph.setBpm(120.0f);
    EXPECT_EQ(late->getBpm(), 120.0f);
}

TEST(ProcessorGraphRate, AGraphBuiltAtAnotherRateFollowsItsFirstChangeTo44100)
{
    TestModel<double> model("m", 1, 1);
    Graph graph(2, 2, 48000.0f);
    graph.insertProcessor(1, &model);
    EXPECT_EQ(model.getSampleRate(), 48000.0f);
    graph.setSampleRate(44100.0f);
    EXPECT_EQ(model.getSampleRate(), 44100.0f);
}
