#pragma once

#include "engine/model/KavaroModel.h"
#include "engine/slots/KavaroSlotEditing.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/text/String.h"

#include <memory>

namespace Pyravin::juce_ext
{
class AudioApplicationEditor;
}

/** What a slot instance keeps of its model's editor, seen from the engine. The user interface makes the
    editors (it registers its maker with Kavaro::ModelFactory); without a maker, as in the engine's own tests
    and the render tool, instances have no editor. The engine needs three things of an editor: the one its
    changes go to (the slot controller, KavaroSlotEditing, to which the handle names the editor), the
    hand-over of the slot's two processors (which the editor shows, reading the first one; its changes reach
    them through the slot controller), and the main window it reports to, which the slot controller hands
    over. */
class KavaroModuleEditorHandle
{
public:
    virtual ~KavaroModuleEditorHandle() = default;

    /** The one the editor's changes go to from now on; null: nobody. */
    virtual void reportTo(KavaroSlotEditing* editing) = 0;
    /** Hands the editor the two processors, first then second. */
    virtual void attachProcessors(Pyravin::ProgrammableComponent& first,
                                  Pyravin::ProgrammableComponent& second) = 0;
    /** The main window the editor reports to; null while there is none. */
    virtual void setMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* editor) = 0;
};

/** The registration of a model with the slot controller: the model, its module type, its display name and the
    builder that makes an instance of it. A model whose processors are not available yet has no builder. */
class KavaroModule
{
public:
    struct Type
    {
        enum Value : int32_t
        {
            Stompbox = 0,
            Amplifier = 1,
            Cabinet = 2,
            Effect = 3
        };
    };

    /** One live module of a slot: two processors of one model configured alike (stompboxes and amplifier:
       left and right channel; effects: the mono path and the stereo paths) and the editor, all owned. */
    class Instance
    {
    public:
        using Processor = Pyravin::ProgrammableSpecializedAudioProcessor<double>;

        Instance(Kavaro::Model::Value model, std::unique_ptr<KavaroModuleEditorHandle> editor,
                 std::unique_ptr<Processor> first, std::unique_ptr<Processor> second)
            : model(model), editor(std::move(editor)), first(std::move(first)), second(std::move(second))
        {
            if (this->editor != nullptr)
                this->editor->attachProcessors(*this->first, *this->second);
        }

        ~Instance()
        {
            first.reset();
            second.reset();
            editor.reset();
        }

        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        Kavaro::Model::Value getModel() const noexcept { return model; }
        Processor& getProcessor(int index) const noexcept { return index == 0 ? *first : *second; }
        KavaroModuleEditorHandle* getEditor() const noexcept { return editor.get(); }

    private:
        Kavaro::Model::Value model;
        // Destroyed in reverse order: the second processor, the first, then the editor.
        std::unique_ptr<KavaroModuleEditorHandle> editor;
        std::unique_ptr<Processor> first;
        std::unique_ptr<Processor> second;
    };

    using Builder = Instance* (*)(const Pyravin::String& name);

    KavaroModule(Kavaro::Model::Value model, Type::Value type, const Pyravin::String& name, Builder builder)
        : model(model), type(type), name(name), builder(builder)
    {
    }

    bool operator==(const KavaroModule& other) const noexcept { return model == other.model; }

    /** Sets one parameter on a slot's two processors, the first first, skipping one without that parameter.
        When one refuses (locked or vetoed) the first takes its former value back and the answer is false. */
    static bool setOnBothProcessors(Pyravin::ProgrammableComponent& first,
                                    Pyravin::ProgrammableComponent& second, int index, float value)
    {
        const auto has = [index](const Pyravin::ProgrammableComponent& processor)
        { return index >= 0 && index < processor.getNumParameters(); };
        const float former = has(first) ? first.getParameterValue(index) : 0.0f;
        if (has(first) && !first.setParameterValue(index, value))
            return false;
        if (!has(second) || second.setParameterValue(index, value))
            return true;
        if (has(first))
            first.setParameterValue(index, former);
        return false;
    }

    /** False while the model's processors have not been built into the product. */
    bool isAvailable() const noexcept { return builder != nullptr; }
    /** A new instance owned by the caller, or null for a model that is not available. */
    Instance* createInstance() const { return builder != nullptr ? builder(name) : nullptr; }

    Kavaro::Model::Value model;
    Type::Value type;
    Pyravin::String name;
    Builder builder;
};
