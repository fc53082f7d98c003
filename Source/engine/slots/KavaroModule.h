#pragma once

#include "engine/model/KavaroModel.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/text/String.h"

#include <memory>

/** What a slot instance keeps of its model's editor. The model editors fill this seam; until then the factory
    builds instances without an editor. */
class KavaroModuleEditorHandle
{
public:
    virtual ~KavaroModuleEditorHandle() = default;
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

    /** False while the model's processors have not been built into the product. */
    bool isAvailable() const noexcept { return builder != nullptr; }
    /** A new instance owned by the caller, or null for a model that is not available. */
    Instance* createInstance() const { return builder != nullptr ? builder(name) : nullptr; }

    Kavaro::Model::Value model;
    Type::Value type;
    Pyravin::String name;
    Builder builder;
};
