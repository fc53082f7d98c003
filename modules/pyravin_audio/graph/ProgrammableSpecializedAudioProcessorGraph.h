#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_audio/processors/SpecializedAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <vector>

namespace Pyravin
{

/**
 * Runs model processors one after the other as a single processor: a doubly linked chain of nodes between
 * a fixed input and output node, in ascending order of each node's virtual index.
 *
 * The chain is changed on the message thread while the audio thread runs blocks through it, without a lock.
 * A new node is linked to its successor before it is published to its predecessor; a removed node is first
 * bypassed, then turned towards the detached node, and kept alive among the sixteen most recently removed
 * nodes, so that a block still inside it can finish. Every state a block can meet is a complete chain.
 *
 * In the mono-to-stereo routing the first processor that can produce stereo and is not bypassed widens the
 * signal: processors before it run mono in the left output, processors after it run stereo in place.
 *
 * Processors are not owned; a processor stays in use until it is removed and its node has left the
 * removed-nodes store, or until the graph is destroyed.
 */
template <typename T>
class ProgrammableSpecializedAudioProcessorGraph : public SpecializedAudioProcessor<T>
{
public:
    using Processor = ProgrammableSpecializedAudioProcessor<T>;
    using RoutingMode = AudioProcessor::RoutingMode;
    using ProcessingMode = AudioProcessor::ProcessingMode;

    static constexpr int maxRemovedNodes = 16;

    class Node : public SpecializedAudioProcessor<T>, public ProgrammableComponent::ParameterChangeListener
    {
    public:
        enum Type
        {
            ProcessorNode = 0,
            Input = 1,
            Output = 2,
            Detached = 3
        };

        Node(Processor* processorToWrap, int index)
            : SpecializedAudioProcessor<T>(processorToWrap != nullptr ? processorToWrap->getNumInputChannels() : 2,
                                           processorToWrap != nullptr ? processorToWrap->getNumOutputChannels() : 2,
                                           processorToWrap != nullptr ? processorToWrap->getSampleRate() : 44100.0f),
              processor(processorToWrap), virtualIndex(index)
        {
            if (processorToWrap != nullptr)
            {
                widens.store(processorToWrap->isRoutingModeSupported(RoutingMode::MonoToStereo));
                processorToWrap->attachParameterChangeListener(this);
            }
        }

        ~Node() override
        {
            // A removed node let go of its processor when it was removed: its owner may have deleted it since.
            if (!removed)
                if (Processor* wrapped = processor.load())
                    wrapped->detachParameterChangeListener(this);
            Node* following = next.load();
            if (following != nullptr && following->getType() != Detached)
                delete following;
        }

        /** Links node after this one: first its back link, then this node's forward link. */
        virtual void setNextNode(Node* node)
        {
            next.store(node, std::memory_order_release);
            node->previous = this;
        }

        virtual Processor* getProcessor() noexcept { return processor.load(std::memory_order_acquire); }
        virtual Node* getPreviousNode() const noexcept { return previous; }
        virtual Node* getNextNode() const noexcept { return next.load(std::memory_order_acquire); }
        virtual int getVirtualIndex() const noexcept { return virtualIndex; }
        virtual const Processor* getProcessor() const noexcept { return processor.load(std::memory_order_acquire); }
        virtual void setType(Type newType) noexcept { type = newType; }
        Type getType() const noexcept { return type; }

        /** Whether this node widens a mono-to-stereo block (else it runs its processor mono). */
        bool isWidening() const noexcept { return widens.load(std::memory_order_relaxed); }

        /** A parameter change may have bypassed the processor: widen only while it runs and can. */
        void onListenedParameterValueChange(const ProgrammableComponent*, int, float) override
        {
            if (Processor* wrapped = processor.load())
                widens.store(wrapped->getProcessingMode() != ProcessingMode::Bypass &&
                             wrapped->isRoutingModeSupported(RoutingMode::MonoToStereo));
        }

    protected:
        Node(int index, Type nodeType) : Node(nullptr, index) { type = nodeType; }

        void onSampleRateChange(float rate) override
        {
            if (Processor* wrapped = getProcessor())
                wrapped->setSampleRate(rate);
            if (Node* following = getNextNode())
                following->setSampleRate(rate);
        }

        void onBlockSizeChange(int size) override
        {
            if (Processor* wrapped = getProcessor())
                wrapped->setBlockSize(size);
            if (Node* following = getNextNode())
                following->setBlockSize(size);
        }

        void onBpmChange(float bpm) override
        {
            if (Processor* wrapped = getProcessor())
                wrapped->setBpm(bpm);
            if (Node* following = getNextNode())
                following->setBpm(bpm);
        }

        void onSidechainInputChange(int index, const AudioProcessor::SidechainBuffer& record) override
        {
            if (Processor* wrapped = getProcessor())
                wrapped->setSidechainInput(index, record);
            if (Node* following = getNextNode())
                following->setSidechainInput(index, record);
        }

        void onMemoryReset() override
        {
            if (Processor* wrapped = getProcessor())
                wrapped->resetMemory();
            if (Node* following = getNextNode())
                following->resetMemory();
        }

        float onLatencyRequested() const override
        {
            const Processor* wrapped = getProcessor();
            return wrapped != nullptr ? wrapped->getLatency() : 0.0f;
        }

        void onProcessMono(T* in, T* out, int numSamples) noexcept override
        {
            getProcessor()->processMono(in, out, numSamples);
            getNextNode()->processMono(out, out, numSamples);
        }

        void onProcessMonoToStereo(T* in, T* outLeft, T* outRight, int numSamples) noexcept override
        {
            if (isWidening())
                processMonoToStereoSupported(in, outLeft, outRight, numSamples);
            else
                processMonoToStereoUnsupported(in, outLeft, outRight, numSamples);
        }

        void onProcessStereo(T* inLeft, T* inRight, T* outLeft, T* outRight, int numSamples) noexcept override
        {
            getProcessor()->processStereo(inLeft, inRight, outLeft, outRight, numSamples);
            getNextNode()->processStereo(outLeft, outRight, outLeft, outRight, numSamples);
        }

        void processMonoToStereoSupported(T* in, T* outLeft, T* outRight, int numSamples) noexcept
        {
            getProcessor()->processMonoToStereo(in, outLeft, outRight, numSamples);
            getNextNode()->processStereo(outLeft, outRight, outLeft, outRight, numSamples);
        }

        void processMonoToStereoUnsupported(T* in, T* outLeft, T* outRight, int numSamples) noexcept
        {
            getProcessor()->processMono(in, outLeft, numSamples);
            getNextNode()->processMonoToStereo(outLeft, outLeft, outRight, numSamples);
        }

        static void copy(const T* source, T* destination, int numSamples) noexcept
        {
            if (source != destination)
                std::copy(source, source + numSamples, destination);
        }

    private:
        friend class ProgrammableSpecializedAudioProcessorGraph;

        /** Replaces the wrapped processor in one store; the node's links stay. */
        void replaceProcessor(Processor* replacement)
        {
            if (Processor* old = processor.load())
                old->detachParameterChangeListener(this);
            processor.store(replacement, std::memory_order_release);
            replacement->attachParameterChangeListener(this);
            this->setNumInputChannels(replacement->getNumInputChannels());
            this->setNumOutputChannels(replacement->getNumOutputChannels());
            widens.store(replacement->isRoutingModeSupported(RoutingMode::MonoToStereo));
        }

        /** Takes the node out of the chain for good: later blocks skip it, one still inside it ends here. */
        void unlink(Node* detachedNode)
        {
            previous->setNextNode(getNextNode());
            next.store(detachedNode, std::memory_order_release);
            previous = detachedNode;
            if (Processor* wrapped = processor.load())
                wrapped->detachParameterChangeListener(this);
            removed = true;
        }

        std::atomic<Processor*> processor;
        int virtualIndex;
        Node* previous = nullptr;
        std::atomic<Node*> next{nullptr};
        Type type = ProcessorNode;
        std::atomic<bool> widens{false};
        bool removed = false;
    };

    /** Head of the chain: hands each block to the first node. */
    class InputNode : public Node
    {
    public:
        InputNode() : Node(INT_MIN, Node::Input) {}

    protected:
        void onProcessMono(T* in, T* out, int numSamples) noexcept override
        {
            this->getNextNode()->processMono(in, out, numSamples);
        }
        void onProcessMonoToStereo(T* in, T* outLeft, T* outRight, int numSamples) noexcept override
        {
            this->getNextNode()->processMonoToStereo(in, outLeft, outRight, numSamples);
        }
        void onProcessStereo(T* inLeft, T* inRight, T* outLeft, T* outRight, int numSamples) noexcept override
        {
            this->getNextNode()->processStereo(inLeft, inRight, outLeft, outRight, numSamples);
        }
    };

    /** End of a block: whatever arrives becomes the output, mono widened by copying. */
    class OutputNode : public Node
    {
    public:
        OutputNode() : Node(INT_MAX, Node::Output) {}

    protected:
        OutputNode(int index, typename Node::Type nodeType) : Node(index, nodeType) {}

        void onProcessMono(T* in, T* out, int numSamples) noexcept override { Node::copy(in, out, numSamples); }
        void onProcessMonoToStereo(T* in, T* outLeft, T* outRight, int numSamples) noexcept override
        {
            Node::copy(in, outLeft, numSamples);
            Node::copy(in, outRight, numSamples);
        }
        void onProcessStereo(T* inLeft, T* inRight, T* outLeft, T* outRight, int numSamples) noexcept override
        {
            Node::copy(inLeft, outLeft, numSamples);
            Node::copy(inRight, outRight, numSamples);
        }
    };

    /**
     * The end of every removed node: a block that was inside a node while it was removed ends here. It
     * still writes every output channel, as the output node does, so that no channel keeps stale samples.
     */
    class DetachedNode : public OutputNode
    {
    public:
        static DetachedNode& getInstance()
        {
            static DetachedNode instance;
            return instance;
        }

    private:
        DetachedNode() : OutputNode(INT_MAX - 1, Node::Detached) {}
    };

    ProgrammableSpecializedAudioProcessorGraph(int numInputChannels, int numOutputChannels, float sampleRate)
        : SpecializedAudioProcessor<T>(numInputChannels, numOutputChannels, sampleRate),
          inputNode(std::make_unique<InputNode>())
    {
        removedNodes.reserve(maxRemovedNodes + 1);
        inputNode->setNextNode(new OutputNode());
    }

    ~ProgrammableSpecializedAudioProcessorGraph() override
    {
        inputNode.reset();
        removedNodes.clear();
    }

    /**
     * Message thread. Sets the processor to the graph's rate, block size (1024 before the graph has one)
     * and tempo, then puts it at the index, or into the node that already has that index.
     */
    void insertProcessor(int index, Processor* processor)
    {
        processor->setSampleRate(this->getSampleRate());
        processor->setBlockSize(this->getBlockSize() > 0 ? this->getBlockSize() : 1024);
        processor->setBpm(this->getBpm());

        for (Node* current = inputNode.get(); Node* following = current->getNextNode(); current = following)
        {
            if (following->getVirtualIndex() == index && following->getType() == Node::ProcessorNode)
            {
                following->replaceProcessor(processor);
                return;
            }
            if (current->getVirtualIndex() < index && index < following->getVirtualIndex())
            {
                auto* node = new Node(processor, index);
                node->setNextNode(following);
                current->setNextNode(node);
                return;
            }
        }
    }

    /** Message thread. Takes the node with that index out of the chain; null when there is none. */
    Processor* removeProcessor(int index)
    {
        Node* node = inputNode->getNextNode();
        while (node != nullptr && node->getVirtualIndex() != index)
            node = node->getNextNode();
        if (node == nullptr || node->getType() != Node::ProcessorNode)
            return nullptr;

        node->unlink(&DetachedNode::getInstance());
        removedNodes.insert(removedNodes.begin(), std::unique_ptr<Node>(node));
        if (static_cast<int>(removedNodes.size()) > maxRemovedNodes)
            removedNodes.pop_back();
        return node->getProcessor();
    }

    /** Virtual indexes of the chain from input to output, for inspection. */
    std::vector<int> getVirtualIndexes() const
    {
        std::vector<int> indexes;
        for (Node* node = inputNode->getNextNode(); node != nullptr && node->getType() == Node::ProcessorNode;
             node = node->getNextNode())
            indexes.push_back(node->getVirtualIndex());
        return indexes;
    }

    int getNumRemovedNodes() const noexcept { return static_cast<int>(removedNodes.size()); }
    const Node* getRemovedNode(int position) const noexcept { return removedNodes[position].get(); }
    Node& getInputNode() noexcept { return *inputNode; }

protected:
    void onSampleRateChange(float rate) override { inputNode->setSampleRate(rate); }
    void onBlockSizeChange(int size) override { inputNode->setBlockSize(size); }
    void onBpmChange(float bpm) override { inputNode->setBpm(bpm); }
    void onSidechainInputChange(int index, const AudioProcessor::SidechainBuffer& record) override
    {
        inputNode->setSidechainInput(index, record);
    }
    void onMemoryReset() override { inputNode->resetMemory(); }

    float onLatencyRequested() const override
    {
        float latency = 0.0f;
        for (const Node* node = inputNode.get(); node != nullptr; node = node->getNextNode())
            latency += node->getLatency();
        return latency;
    }

    void onProcessMono(T* in, T* out, int numSamples) noexcept override
    {
        inputNode->processMono(in, out, numSamples);
    }

    void onProcessMonoToStereo(T* in, T* outLeft, T* outRight, int numSamples) noexcept override
    {
        inputNode->processMonoToStereo(in, outLeft, outRight, numSamples);
    }

    void onProcessStereo(T* inLeft, T* inRight, T* outLeft, T* outRight, int numSamples) noexcept override
    {
        inputNode->processStereo(inLeft, inRight, outLeft, outRight, numSamples);
    }

private:
    std::unique_ptr<InputNode> inputNode;
    std::vector<std::unique_ptr<Node>> removedNodes; // newest first
};

} // namespace Pyravin
