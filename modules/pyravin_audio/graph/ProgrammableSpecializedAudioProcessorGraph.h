#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_audio/processors/SpecializedAudioProcessor.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/threads/Singleton.h"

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
 * nodes, so that a block still inside it can finish. Every state a block can meet is a complete chain, and
 * every block writes every output channel.
 *
 * In the mono-to-stereo routing the first processor that can produce stereo and is not bypassed widens the
 * signal: processors before it run mono in the left output, processors after it run stereo in place.
 *
 * Processors are not owned. A processor stays in use until it is removed (a block that was inside it may
 * still finish there) or until the graph is destroyed; a removed node never touches its processor again.
 */
template <typename T>
class ProgrammableSpecializedAudioProcessorGraph : public SpecializedAudioProcessor<T>
{
public:
    using RoutingMode = AudioProcessor::RoutingMode;
    using ProcessingMode = AudioProcessor::ProcessingMode;
    using SidechainBuffer = AudioProcessor::SidechainBuffer;

    static constexpr int maxRemovedNodes = 16;

    class Node : public SpecializedAudioProcessor<T>, public ProgrammableComponent::ParameterChangeListener
    {
    public:
        enum Type
        {
            Processor = 0,
            Input = 1,
            Output = 2,
            Detached = 3
        };

        /** A node wrapping a processor; it listens to the processor's parameter changes until removed. */
        Node(ProgrammableSpecializedAudioProcessor<T>* processorToWrap, int index)
            : SpecializedAudioProcessor<T>(
                  processorToWrap != nullptr ? processorToWrap->getNumInputChannels() : 2,
                  processorToWrap != nullptr ? processorToWrap->getNumOutputChannels() : 2,
                  processorToWrap != nullptr ? processorToWrap->getSampleRate() : 44100.0f),
              processor(processorToWrap), virtualIndex(index)
        {
            if (processorToWrap == nullptr)
                return;
            widens.store(processorToWrap->isRoutingModeSupported(RoutingMode::MonoToStereo));
            // The node passes a tempo on only when its own stored tempo changes: it starts from the
            // processor's, which the graph has just set to its own.
            this->setBpm(processorToWrap->getBpm());
            processorToWrap->attachParameterChangeListener(this);
        }

        ~Node() override
        {
            // A removed node let go of its processor when it was removed (its owner may have deleted it
            // since), and its links lead to the detached node, which nobody deletes.
            if (removed)
                return;
            if (auto* wrapped = processor.load(std::memory_order_relaxed))
                wrapped->detachParameterChangeListener(this);
            delete next.load(std::memory_order_relaxed);
        }

        /** Links node after this one: this node's forward link, then the node's back link. */
        virtual void setNextNode(Node* node)
        {
            next.store(node, std::memory_order_release);
            node->previous = this;
        }

        virtual ProgrammableSpecializedAudioProcessor<T>* getProcessor() noexcept
        {
            return processor.load(std::memory_order_acquire);
        }
        virtual Node* getPreviousNode() const noexcept { return previous; }
        virtual Node* getNextNode() const noexcept { return next.load(std::memory_order_acquire); }
        virtual int getVirtualIndex() const noexcept { return virtualIndex; }
        virtual const ProgrammableSpecializedAudioProcessor<T>* getProcessor() const noexcept
        {
            return processor.load(std::memory_order_acquire);
        }
        virtual void setType(Type newType) noexcept { type = newType; }
        Type getType() const noexcept { return type; }

        /** Whether a mono-to-stereo block widens here (else the processor runs mono in the left output). */
        bool isWidening() const noexcept { return widens.load(std::memory_order_relaxed); }

        /** A parameter change may have bypassed or resumed the processor: widen only while it runs and can.
         */
        void onListenedParameterValueChange(const ProgrammableComponent*, int, float) override
        {
            if (const auto* wrapped = getProcessor())
                widens.store(wrapped->getProcessingMode() != ProcessingMode::Bypass &&
                             wrapped->isRoutingModeSupported(RoutingMode::MonoToStereo));
        }

    protected:
        Node(int index, Type nodeType) : Node(nullptr, index) { type = nodeType; }

        void onSampleRateChange(float rate) override
        {
            if (auto* wrapped = getProcessor())
                wrapped->setSampleRate(rate);
            if (Node* following = getNextNode())
                following->setSampleRate(rate);
        }

        void onBlockSizeChange(int size) override
        {
            if (auto* wrapped = getProcessor())
                wrapped->setBlockSize(size);
            if (Node* following = getNextNode())
                following->setBlockSize(size);
        }

        void onBpmChange(float bpm) override
        {
            if (auto* wrapped = getProcessor())
                wrapped->setBpm(bpm);
            if (Node* following = getNextNode())
                following->setBpm(bpm);
        }

        void onSidechainInputChange(int index, const SidechainBuffer& record) override
        {
            if (auto* wrapped = getProcessor())
                wrapped->setSidechainInput(index, record);
            if (Node* following = getNextNode())
                following->setSidechainInput(index, record);
        }

        void onMemoryReset() override
        {
            if (auto* wrapped = getProcessor())
                wrapped->resetMemory();
            if (Node* following = getNextNode())
                following->resetMemory();
        }

        float onLatencyRequested() const override
        {
            const auto* wrapped = getProcessor();
            return wrapped != nullptr ? wrapped->getLatency() : 0.0f;
        }

        using SpecializedAudioProcessor<T>::onProcessMono;
        using SpecializedAudioProcessor<T>::onProcessMonoToStereo;
        using SpecializedAudioProcessor<T>::onProcessStereo;

        void onProcessMono(const T* in, T* out, int numSamples) override
        {
            getProcessor()->processMono(in, out, numSamples);
            getNextNode()->processMono(out, out, numSamples);
        }

        void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
        {
            if (isWidening())
                processMonoToStereoSupported(in, outLeft, outRight, numSamples);
            else
                processMonoToStereoUnsupported(in, outLeft, outRight, numSamples);
        }

        void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                             int numSamples) override
        {
            getProcessor()->processStereo(inLeft, inRight, outLeft, outRight, numSamples);
            getNextNode()->processStereo(outLeft, outRight, outLeft, outRight, numSamples);
        }

        /** Widens here: from this node on the chain runs stereo in place. */
        void processMonoToStereoSupported(const T* in, T* outLeft, T* outRight, int numSamples)
        {
            getProcessor()->processMonoToStereo(in, outLeft, outRight, numSamples);
            getNextNode()->processStereo(outLeft, outRight, outLeft, outRight, numSamples);
        }

        /** Stays mono in the left output and leaves the widening to a later node. */
        void processMonoToStereoUnsupported(const T* in, T* outLeft, T* outRight, int numSamples)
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

        /** Puts another processor into this node; a block running now uses either the old or the new one. */
        void replaceProcessor(ProgrammableSpecializedAudioProcessor<T>* replacement)
        {
            if (auto* old = processor.load(std::memory_order_relaxed))
                old->detachParameterChangeListener(this);
            processor.store(replacement, std::memory_order_release);
            replacement->attachParameterChangeListener(this);
            this->setNumInputChannels(replacement->getNumInputChannels());
            this->setNumOutputChannels(replacement->getNumOutputChannels());
            widens.store(replacement->isRoutingModeSupported(RoutingMode::MonoToStereo));
        }

        /**
         * Takes the node out of the chain: later blocks skip it, and a block still inside it hands its
         * output to the detached node, which ends the block. The node stops listening to its processor here,
         * once; from now on it never touches the processor again, not even when it is destroyed.
         */
        void unlink(Node* detachedNode)
        {
            previous->setNextNode(getNextNode());
            next.store(detachedNode, std::memory_order_release);
            previous = detachedNode;
            if (auto* wrapped = processor.load(std::memory_order_relaxed))
                wrapped->detachParameterChangeListener(this);
            removed = true;
        }

        std::atomic<ProgrammableSpecializedAudioProcessor<T>*> processor;
        int virtualIndex;
        Node* previous = nullptr;
        std::atomic<Node*> next{nullptr};
        Type type = Processor;
        std::atomic<bool> widens{false};
        bool removed = false; // message thread only
    };

    /** Head of the chain: hands each block to the first node. */
    class InputNode : public Node
    {
    public:
        explicit InputNode(float sampleRate) : Node(INT_MIN, Node::Input)
        {
            // Starts at the graph's rate, so that the graph's first rate change always travels the chain.
            this->setSampleRate(sampleRate);
        }

    protected:
        void onProcessMono(const T* in, T* out, int numSamples) override
        {
            this->getNextNode()->processMono(in, out, numSamples);
        }
        void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
        {
            this->getNextNode()->processMonoToStereo(in, outLeft, outRight, numSamples);
        }
        void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                             int numSamples) override
        {
            this->getNextNode()->processStereo(inLeft, inRight, outLeft, outRight, numSamples);
        }
    };

    /** End of a block: what arrives becomes the output; a mono signal is copied into both outputs. */
    class OutputNode : public Node
    {
    public:
        OutputNode() : Node(INT_MAX, Node::Output) {}

    protected:
        OutputNode(int index, typename Node::Type nodeType) : Node(index, nodeType) {}

        void onProcessMono(const T* in, T* out, int numSamples) override { Node::copy(in, out, numSamples); }
        void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
        {
            Node::copy(in, outLeft, numSamples);
            Node::copy(in, outRight, numSamples);
        }
        void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                             int numSamples) override
        {
            Node::copy(inLeft, outLeft, numSamples);
            Node::copy(inRight, outRight, numSamples);
        }
    };

    /**
     * The end of every removed node, never part of a chain. A block that was inside a node while it was
     * removed ends here; it still writes every output channel, as the output node does, so that no channel
     * keeps stale samples (a mono signal in the left output is copied into the right one).
     */
    class DetachedNode : public OutputNode, public Singleton<DetachedNode>
    {
    private:
        friend class Singleton<DetachedNode>;
        DetachedNode() : OutputNode(INT_MAX - 1, Node::Detached) {}
    };

    ProgrammableSpecializedAudioProcessorGraph(int numInputChannels, int numOutputChannels, float sampleRate)
        : SpecializedAudioProcessor<T>(numInputChannels, numOutputChannels, sampleRate),
          inputNode(std::make_unique<InputNode>(sampleRate))
    {
        // Room for the sixteen kept nodes and the one that pushes the oldest out: removal never allocates.
        removedNodes.ensureCapacity(maxRemovedNodes + 1);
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
    void insertProcessor(int index, ProgrammableSpecializedAudioProcessor<T>* processor)
    {
        processor->setSampleRate(this->getSampleRate());
        processor->setBlockSize(this->getBlockSize() > 0 ? this->getBlockSize() : 1024);
        processor->setBpm(this->getBpm());

        for (Node* current = inputNode.get(); Node* following = current->getNextNode(); current = following)
        {
            if (following->getVirtualIndex() == index && following->getType() == Node::Processor)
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

    /** Message thread. Takes the node with that index out of the chain and returns its processor, or null. */
    ProgrammableSpecializedAudioProcessor<T>* removeProcessor(int index)
    {
        Node* node = inputNode->getNextNode();
        while (node != nullptr && node->getVirtualIndex() != index)
            node = node->getNextNode();
        if (node == nullptr || node->getType() != Node::Processor)
            return nullptr;

        node->unlink(&DetachedNode::getInstance());
        removedNodes.insert(0, node);
        if (removedNodes.size() > maxRemovedNodes)
            removedNodes.remove(removedNodes.size() - 1);
        return node->getProcessor();
    }

    /** Virtual indexes of the chain from input to output, for inspection. */
    std::vector<int> getVirtualIndexes() const
    {
        std::vector<int> indexes;
        for (const Node* node = inputNode->getNextNode();
             node != nullptr && node->getType() == Node::Processor; node = node->getNextNode())
            indexes.push_back(node->getVirtualIndex());
        return indexes;
    }

    int getNumRemovedNodes() const noexcept { return removedNodes.size(); }
    const Node* getRemovedNode(int position) const noexcept { return removedNodes[position]; }
    const Node& getInputNode() const noexcept { return *inputNode; }

protected:
    void onSampleRateChange(float rate) override { inputNode->setSampleRate(rate); }
    void onBlockSizeChange(int size) override { inputNode->setBlockSize(size); }
    void onBpmChange(float bpm) override { inputNode->setBpm(bpm); }
    void onSidechainInputChange(int index, const SidechainBuffer& record) override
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

    using SpecializedAudioProcessor<T>::onProcessMono;
    using SpecializedAudioProcessor<T>::onProcessMonoToStereo;
    using SpecializedAudioProcessor<T>::onProcessStereo;

    void onProcessMono(const T* in, T* out, int numSamples) override
    {
        inputNode->processMono(in, out, numSamples);
    }

    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        inputNode->processMonoToStereo(in, outLeft, outRight, numSamples);
    }

    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) override
    {
        inputNode->processStereo(inLeft, inRight, outLeft, outRight, numSamples);
    }

private:
    std::unique_ptr<InputNode> inputNode;
    OwnedPointersArray<Node> removedNodes; // newest first
};

} // namespace Pyravin
