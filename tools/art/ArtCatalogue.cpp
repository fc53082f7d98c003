#include "ArtCatalogue.h"

#include "Product.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace KavaroArt
{

namespace
{
using Model = Kavaro::Model;

// The looks: family, body, plate, ink, knob cap, pointer, brushed plate, chicken-head pointer, then what a
// look has of its own.
// clang-format off
constexpr Look jcmLook{"Jcm", Family::Amplifier, 0xff141414, 0xffc9a550, 0xff1a1408, 0xff111111, 0xfff1e6c8, true, true,
                       0.0f, 0xff2c2a26, 0xfff3e7c4}; // black tolex, gold brushed panel, cream chicken-head knobs
constexpr Look dodudLook{"Dodud", Family::Amplifier, 0xff202226, 0xffb9bcc2, 0xff15171a, 0xffeee3c4, 0xff1b1b1b, true,
                         false, 0.8f, 0xff1c1d20}; // grey-black tolex, silver panel, cream knobs
constexpr Look didurarivPurpleLook{"DidurarivPurple", Family::Amplifier, 0xff2a1838, 0xff3b2352, 0xffe8dcf4,
                                   0xffd8d8dc, 0xff191919, false, false};
constexpr Look didurarivGreenLook{"DidurarivGreen", Family::Amplifier, 0xff122a1c, 0xff1d3f2b, 0xffdcf0e2,
                                  0xffd8d8dc, 0xff191919, false, false};
constexpr Look liverkickLook{"Liverkick", Family::Pedal, 0xffe2701c, 0xffe2701c, 0xff1b1208, 0xff151515, 0xfff4f4f4,
                             false, false}; // orange enclosure
constexpr Look overdriveLook{"Overdrive", Family::Pedal, 0xff2f8a4a, 0xff2f8a4a, 0xfff2f7f2, 0xff181818, 0xfff4f4f4,
                             false, false}; // green enclosure
constexpr Look ge7Look{"Ge7", Family::Pedal, 0xffe9e9e4, 0xffe9e9e4, 0xff1d2b6b, 0xff202020, 0xffffffff, false, false,
                       0.8f, 0, 0xffeef0f2,
                       {8, 161.0f, 30.0f, 116.0f, 118.0f, 0xff202020, 3, 146.0f, 386.0f, {118.0f, 174.0f, 230.0f}}};
constexpr Look graphicEqLook{"GraphicEq", Family::Effect, 0xff16223a, 0xff1e2d4d, 0xffd8e4f7, 0xffb8bec8, 0xff10151f,
                             true, false, 0.8f, 0, 0xffeef0f2,
                             {11, 64.0f, 40.9f, 150.0f, 154.0f, 0xff0b101a}}; // dark blue rack panel
constexpr Look delayLook{"Delay", Family::Effect, 0xff0f3237, 0xff164349, 0xffd7f1f2, 0xffb8bec8, 0xff10151f, true,
                         false}; // teal
constexpr Look reverbLook{"Reverb", Family::Effect, 0xff311a2c, 0xff46263f, 0xfff3dfee, 0xffb8bec8, 0xff10151f, true,
                          false}; // plum

// Frame sizes, about twice the size at which the controls are seen.
constexpr int ampKnob = 128;
constexpr int ampButton = 80;
constexpr int ampLamp = 48;
constexpr int pedalKnob = 140;
constexpr int effectKnob = 100;
// The buttons and lamps of the pedals' and effects' panels.
constexpr int enclosureButton = 64;
constexpr int enclosureLamp = 40;

// model, look, its strips (knob, button, lamp, lamp colour), a second look of its panel
constexpr ModelLook modelLooks[] = {
    {Model::BossGE7, &ge7Look, {pedalKnob, enclosureButton, enclosureLamp, "red"}},
    {Model::AirisEffectsLiverkick, &liverkickLook, {pedalKnob, enclosureButton, enclosureLamp, "red"}},
    {Model::MaxonApex, &overdriveLook, {pedalKnob, enclosureButton, enclosureLamp, "red"}},
    {Model::VudaveDuzeder, &dodudLook, {ampKnob, ampButton, 24, "amber"}},
    {Model::DidurarivOvizudAvurazoro, &didurarivPurpleLook, {ampKnob, ampButton, ampLamp, "green"},
     &didurarivGreenLook},
    {Model::MarshallJCM800HotModV2, &jcmLook, {ampKnob, ampButton, ampLamp, "red"}},
    {Model::MarrowindGEQ10, &graphicEqLook, {effectKnob, enclosureButton, enclosureLamp, "blue"}},
    {Model::DigitalDelay, &delayLook, {effectKnob, enclosureButton, enclosureLamp, "blue"}},
    {Model::DigitalReverb, &reverbLook, {effectKnob, enclosureButton, enclosureLamp, "blue"}},
};
// clang-format on

static_assert(Kavaro::ModelRecords::isOneRowPerModel(modelLooks), "one look per model, row i model i's");
} // namespace

const Look applicationLook{
    "Application", Family::Application, 0xff1c1f24, 0xff2a2f36, 0xffdde3e8, 0xff2b2f35, 0, false, false};

const ModelLook& lookOf(int model)
{
    return modelLooks[model];
}

namespace
{
const char* const commons = "Commons";

/** A model's archive, named after the model's display name, which also names its panels and thumbnail. */
const char* archiveOf(Kavaro::Model::Value model)
{
    return Kavaro::ModelRecords::find(model)->name;
}

// The panels' captions: a font 17 units high in a panel's reference layout (drawn 17 pixels high in the
// largest window, 8.5 in the smallest) has capitals 10 units high.
constexpr float captionSize = 17.0f;

// The strips alike on every panel.
constexpr int footswitch = 120;
constexpr int faderThumbWidth = 48;
constexpr int faderThumbHeight = 72;

void add(std::vector<Entry>& list, const char* archive, const std::string& name, Kind kind, const Look* style,
         int frames, int width, int height, std::string label = {}, std::vector<Caption> captions = {})
{
    list.push_back(
        {archive, name, kind, style, frames, width, height, std::move(label), std::move(captions), {}});
}

/** The captions of the controls of a model's panel, as its table places them, then what the panel prints
    beside them of its own (the names of groups of controls, scale marks). */
std::vector<Caption> panelCaptions(Kavaro::Model::Value model, std::vector<Caption> own = {})
{
    std::vector<Caption> captions;
    for (const PanelControl& control : ModuleEditors::tableOf(model).controls)
        if (control.caption.text != nullptr)
            captions.push_back({control.caption.text, static_cast<float>(control.x + control.caption.dx),
                                static_cast<float>(control.y + control.caption.dy), captionSize,
                                static_cast<float>(control.caption.room)});
    captions.insert(captions.end(), own.begin(), own.end());
    return captions;
}

/** A printed scale of the given radius around each knob of the model's panel added last. */
void ringsAroundKnobs(std::vector<Entry>& list, Kavaro::Model::Value model, float radius)
{
    auto& rings = list.back().rings;
    for (const PanelControl& control : ModuleEditors::tableOf(model).controls)
    {
        const Ring ring{static_cast<float>(control.x), static_cast<float>(control.y), radius};
        const auto same = [&ring](const Ring& r) { return r.x == ring.x && r.y == ring.y; };
        if (control.kind == PanelControl::Kind::knob && std::none_of(rings.begin(), rings.end(), same))
            rings.push_back(ring);
    }
}

/** The cabinet view's captions, on its 1600 x 900 layout: each knob's beside it, right of its link button
    (left half) or left of it (right half), in the room before the microphone positioner; the level slider's
    above it, the phase switch's under it, the link buttons' over the first of them, the blend's under it. */
std::vector<Caption> cabinetViewCaptions()
{
    constexpr float size = captionSize;
    constexpr float room = 92.0f; // between a link button and the microphone positioner
    std::vector<Caption> captions;
    for (const auto& [knobs, align, level, phase, link] :
         {std::tuple{286.0f, Align::Left, 101.0f, 101.0f, 262.0f},
          std::tuple{1319.0f, Align::Right, 1499.0f, 1498.0f, 1341.0f}})
    {
        for (const auto& [text, y] : {std::pair{"DISTANCE", 309.0f},
                                      {"ANGLE", 389.0f},
                                      {"HIGH PASS", 469.0f},
                                      {"LOW PASS", 549.0f},
                                      {"RESONANCE", 629.0f}})
            captions.push_back({text, knobs, y, size, room, align});
        captions.push_back({"LEVEL", level, 268.0f, size});
        captions.push_back({"PHASE", phase, 664.0f, size});
        captions.push_back({"LINK", link, 270.0f, size});
    }
    captions.push_back({"BLEND", 800.0f, 196.0f, size});
    return captions;
}

void addCommons(std::vector<Entry>& list)
{
    const Look* s = &applicationLook;
    add(list, commons, "Background.png", Kind::Panel, s, 1, 3200, 1800, "main");
    add(list, commons, "BackgroundFade.png", Kind::Fade, s, 1, 1600, 900);
    add(list, commons, "CabinetView.png", Kind::Panel, s, 1, 3200, 1800, "cabinet", cabinetViewCaptions());
    add(list, commons, "TunerView.png", Kind::Panel, s, 1, 2000, 662, "tuner");
    add(list, commons, "Logo.png", Kind::Logo, s, 1, 700, 140, Product::name);
    add(list, commons, "KnobDefault.png", Kind::Knob, s, 111, 128, 128);
    add(list, commons, "KnobTuner.png", Kind::Knob, s, 111, 128, 128);
    add(list, commons, "KnobMicrophone.png", Kind::Knob, s, 45, 128, 128, "microphone");
    for (const auto& [name, glyph] : {std::pair{"IconClose.png", "close"},
                                      {"IconPrev.png", "prev"},
                                      {"IconNext.png", "next"},
                                      {"IconSwap.png", "swap"},
                                      {"IconGear.png", "gear"},
                                      {"IconResize.png", "resize"},
                                      {"IconRefreshYellow.png", "refresh"},
                                      {"IconWarning.png", "warning"},
                                      {"IconInfo.png", "info"}})
        add(list, commons, name, Kind::Icon, s, 1, 72, 72, glyph);
    for (const auto& [name, glyph] : {std::pair{"ButtonLock.png", "lock"},
                                      {"ButtonPower.png", "power"},
                                      {"ButtonPhase.png", "phase"},
                                      {"ButtonLink.png", "link"},
                                      {"ButtonMute.png", "mute"}})
        add(list, commons, name, Kind::IconToggle, s, 2, 64, 64, glyph);
    for (const auto& [name, text] : {std::pair{"ButtonTunerModule.png", "TUNER"},
                                     {"ButtonStompModule.png", "STOMPS"},
                                     {"ButtonAmpModule.png", "AMP"},
                                     {"ButtonCabModule.png", "CAB"},
                                     {"ButtonFxModule.png", "EFFECTS"},
                                     {"ButtonMidiSettingsModule.png", "MIDI"}})
        add(list, commons, name, Kind::ModuleButton, s, 2, 200, 64, text);
    for (const auto& [stem, label] : {std::pair{"CabVudaveV30", "V30"},
                                      {"CabVudaveK100", "K100"},
                                      {"CabMarshall", "G12M"},
                                      {"CabMesa", "RECT"},
                                      {"CabEngl", "PRO"}})
        for (const char* side : {"Left.png", "Right.png"})
            add(list, commons, std::string(stem) + side, Kind::Cabinet, s, 1, 1600, 900, label);
}

/** A model's panel pictures: its background with the captions of its controls and what it prints of its
    own, and the scale rings around the effects' knobs. An amplifier's is the window's width, a pedal's or an
    effect's a square. */
void addPanel(std::vector<Entry>& list, Kavaro::Model::Value model)
{
    const char* const archive = archiveOf(model);
    const ModelLook& looks = lookOf(model);
    const bool amplifier = looks.look->family == Family::Amplifier;
    const int width = amplifier ? 3200 : 1066;
    const int height = amplifier ? 1800 : 1066;
    const auto background = [&](std::vector<Caption> own = {})
    {
        add(list, archive, "Background.png", Kind::Panel, looks.look, 1, width, height, archive,
            panelCaptions(model, std::move(own)));
    };
    switch (model)
    {
    case Model::MarshallJCM800HotModV2:
        background({{"HOT MOD", 536, 530, captionSize}});
        break;
    case Model::VudaveDuzeder:
        background({{"CHANNEL 2", 480, 515, captionSize}, {"CHANNEL 3", 780, 515, captionSize}});
        break;
    case Model::DidurarivOvizudAvurazoro:
        // The panel's two colours, alike in their captions.
        for (const auto& [style, name] :
             {std::pair{looks.look, "BackgroundPurple.png"}, {looks.secondLook, "BackgroundGreen.png"}})
            add(list, archive, name, Kind::Panel, style, 1, width, height, archive, panelCaptions(model));
        break;
    case Model::BossGE7:
        // Left of the faders, the marks of their scale.
        background(
            {{"+15", 132, 118, captionSize}, {"0", 132, 174, captionSize}, {"-15", 132, 230, captionSize}});
        break;
    case Model::MarrowindGEQ10:
        background();
        ringsAroundKnobs(list, model, 25.0f);
        break;
    case Model::DigitalDelay:
    case Model::DigitalReverb:
        background();
        ringsAroundKnobs(list, model, 33.0f);
        break;
    default:
        background();
        break;
    }
}

/** How a strip is cut and painted: its kind, its frames, the size of one frame and its label. */
struct Cut
{
    Kind kind;
    int frames;
    int width;
    int height;
    std::string label = {};

    bool operator==(const Cut&) const = default;
};

/** How the strip a row of a panel's table is drawn from is cut, at the sizes of its model's strips. A fader's
    frames are its thumb's travel: its strip is the one thumb. A momentary button is a push button on an
    amplifier, a footswitch on a pedal or an effect. */
Cut cutOf(const PanelControl& control, const ModelLook& looks)
{
    const StripSizes& size = looks.strips;
    switch (control.kind)
    {
    case PanelControl::Kind::knob:
        return {Kind::Knob, control.frames, size.knob, size.knob};
    case PanelControl::Kind::fader:
        return {Kind::FaderThumb, 1, faderThumbWidth, faderThumbHeight};
    case PanelControl::Kind::selector:
        return {Kind::MultiState, control.frames, size.button, size.button};
    case PanelControl::Kind::toggle:
        return {Kind::Lever, control.frames, size.button, size.button};
    case PanelControl::Kind::footswitch:
        return {Kind::Footswitch, control.frames, footswitch, footswitch};
    case PanelControl::Kind::lamp:
        return {Kind::Led, control.frames, size.lamp, size.lamp, size.lampColour};
    case PanelControl::Kind::kick:
        if (looks.look->family == Family::Amplifier)
            return {Kind::PushButton, control.frames, size.button, size.button};
        return {Kind::Footswitch, control.frames, footswitch, footswitch};
    }
    throw std::logic_error("a control of no kind");
}

/** The strips of a model's panel, from its table: each once, in the order of the rows that first name it. The
    rows that share a strip must cut it alike. */
void addStrips(std::vector<Entry>& list, Kavaro::Model::Value model)
{
    const char* const archive = archiveOf(model);
    const ModelLook& looks = lookOf(model);
    std::vector<std::pair<std::string, Cut>> cuts;
    for (const PanelControl& control : ModuleEditors::tableOf(model).controls)
    {
        const Cut cut = cutOf(control, looks);
        const auto named = std::find_if(cuts.begin(), cuts.end(),
                                        [&control](const auto& c) { return c.first == control.strip; });
        if (named == cuts.end())
        {
            cuts.emplace_back(control.strip, cut);
            add(list, archive, control.strip, cut.kind, looks.look, cut.frames, cut.width, cut.height,
                cut.label);
        }
        else if (named->second != cut)
            throw std::logic_error(std::string(archive) + ": the rows drawn from " + control.strip +
                                   " cut it differently");
    }
}

/** A model's images: its panel pictures, its panel's strips and its thumbnail in the model selector. */
void addModel(std::vector<Entry>& list, Kavaro::Model::Value model)
{
    addPanel(list, model);
    addStrips(list, model);
    const char* const archive = archiveOf(model);
    add(list, archive, "Selector.png", Kind::Selector, lookOf(model).look, 1, 240, 135, archive);
}
} // namespace

const std::vector<Entry>& catalogue()
{
    static const std::vector<Entry> entries = []
    {
        std::vector<Entry> list;
        addCommons(list);
        for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
            addModel(list, record.model);
        return list;
    }();
    return entries;
}

} // namespace KavaroArt
