#include "ArtCatalogue.h"

#include "Product.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"

#include <algorithm>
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

// model, look, a second look of its panel
constexpr ModelLook modelLooks[] = {
    {Model::BossGE7, &ge7Look},
    {Model::AirisEffectsLiverkick, &liverkickLook},
    {Model::MaxonApex, &overdriveLook},
    {Model::VudaveDuzeder, &dodudLook},
    {Model::DidurarivOvizudAvurazoro, &didurarivPurpleLook, &didurarivGreenLook},
    {Model::MarshallJCM800HotModV2, &jcmLook},
    {Model::MarrowindGEQ10, &graphicEqLook},
    {Model::DigitalDelay, &delayLook},
    {Model::DigitalReverb, &reverbLook},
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

// Frame sizes, about twice the size at which the controls are seen.
constexpr int ampKnob = 128;
constexpr int pedalKnob = 140;
constexpr int effectKnob = 100;
constexpr int ampButton = 80;
constexpr int ampLed = 48;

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

void addKnobs(std::vector<Entry>& list, const char* archive, const Look* style,
              std::initializer_list<const char*> names, int frames, int size)
{
    for (const char* name : names)
        add(list, archive, name, Kind::Knob, style, frames, size, size);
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

void addJcm(std::vector<Entry>& list)
{
    const char* const jcm = archiveOf(Model::MarshallJCM800HotModV2);
    const Look* s = lookOf(Model::MarshallJCM800HotModV2).look;
    add(list, jcm, "Background.png", Kind::Panel, s, 1, 3200, 1800, jcm,
        panelCaptions(Model::MarshallJCM800HotModV2, {{"HOT MOD", 536, 530, captionSize}}));
    addKnobs(list, jcm, s,
             {"KnobGain.png", "KnobBass.png", "KnobMids.png", "KnobTreble.png", "KnobVolume.png",
              "KnobPresence.png"},
             111, ampKnob);
    add(list, jcm, "ButtonStatus.png", Kind::PushButton, s, 2, ampButton, ampButton);
    add(list, jcm, "ButtonHotModGain.png", Kind::Lever, s, 2, ampButton, ampButton);
    add(list, jcm, "ButtonHotModDeep.png", Kind::Lever, s, 2, ampButton, ampButton);
    add(list, jcm, "IndicatorHotModGain.png", Kind::Led, s, 2, ampLed, ampLed, "red");
    add(list, jcm, "Selector.png", Kind::Selector, s, 1, 240, 135, jcm);
}

void addDodud(std::vector<Entry>& list)
{
    const char* const dodud = archiveOf(Model::VudaveDuzeder);
    const Look* s = lookOf(Model::VudaveDuzeder).look;
    add(list, dodud, "Background.png", Kind::Panel, s, 1, 3200, 1800, dodud,
        panelCaptions(Model::VudaveDuzeder,
                      {{"CHANNEL 2", 480, 515, captionSize}, {"CHANNEL 3", 780, 515, captionSize}}));
    addKnobs(list, dodud, s,
             {"KnobGain2.png", "KnobBass2.png", "KnobMids2.png", "KnobTreble2.png", "KnobVolume2.png",
              "KnobGain3.png", "KnobBass3.png", "KnobMids3.png", "KnobTreble3.png", "KnobVolume3.png",
              "KnobMidCutLevel.png", "KnobMidCutIntensity.png", "KnobMaster1.png", "KnobMaster2.png",
              "KnobPresence.png", "KnobDeep.png"},
             111, ampKnob);
    add(list, dodud, "ButtonChannel2.png", Kind::PushButton, s, 2, ampButton, ampButton);
    add(list, dodud, "ButtonChannel3.png", Kind::PushButton, s, 2, ampButton, ampButton);
    add(list, dodud, "ButtonStatus.png", Kind::PushButton, s, 2, ampButton, ampButton);
    for (const char* name : {"ButtonMode2.png", "ButtonMidCut.png", "ButtonMaster2.png"})
        add(list, dodud, name, Kind::Lever, s, 2, ampButton, ampButton);
    for (const char* name :
         {"IndicatorChannel2.png", "IndicatorChannel3.png", "IndicatorMidCut.png", "IndicatorMaster2.png"})
        add(list, dodud, name, Kind::Led, s, 2, 24, 24, "amber");
    add(list, dodud, "Selector.png", Kind::Selector, s, 1, 240, 135, dodud);
}

void addDidurariv(std::vector<Entry>& list)
{
    const char* const didurariv = archiveOf(Model::DidurarivOvizudAvurazoro);
    const auto captions = panelCaptions(Model::DidurarivOvizudAvurazoro);
    const ModelLook& looks = lookOf(Model::DidurarivOvizudAvurazoro);
    for (const auto& [style, name] :
         {std::pair{looks.look, "BackgroundPurple.png"}, {looks.secondLook, "BackgroundGreen.png"}})
        add(list, didurariv, name, Kind::Panel, style, 1, 3200, 1800, didurariv, captions);
    const Look* s = looks.look;
    addKnobs(list, didurariv, s,
             {"KnobTsGain.png", "KnobTsTone.png", "KnobTsVolume.png", "KnobGain1.png", "KnobBass1.png",
              "KnobMids1.png", "KnobTreble1.png", "KnobVolume1.png", "KnobGain2.png", "KnobBass2.png",
              "KnobMids2.png", "KnobTreble2.png", "KnobVolume2.png", "KnobMaster1.png", "KnobMaster2.png",
              "KnobSharp.png", "KnobRumble.png"},
             111, ampKnob);
    add(list, didurariv, "ButtonStatus.png", Kind::PushButton, s, 2, ampButton, ampButton);
    for (const char* name : {"ButtonChannel.png", "ButtonTsStatus.png", "ButtonMode2.png", "ButtonMode1.png",
                             "ButtonMaster2.png"})
        add(list, didurariv, name, Kind::Lever, s, 2, ampButton, ampButton);
    add(list, didurariv, "ButtonSharpCap.png", Kind::MultiState, s, 3, ampButton, ampButton);
    for (const char* name : {"IndicatorStatus.png", "IndicatorTs.png", "IndicatorCh1.png", "IndicatorCh2.png",
                             "IndicatorMaster2.png"})
        add(list, didurariv, name, Kind::Led, s, 2, ampLed, ampLed, "green");
    add(list, didurariv, "Selector.png", Kind::Selector, s, 1, 240, 135, didurariv);
}

void addPedals(std::vector<Entry>& list)
{
    const char* const ge7 = archiveOf(Model::BossGE7);
    const char* const liverkick = archiveOf(Model::AirisEffectsLiverkick);
    const char* const overdrive = archiveOf(Model::MaxonApex);
    add(list, ge7, "Background.png", Kind::Panel, lookOf(Model::BossGE7).look, 1, 1066, 1066, ge7,
        // Left of the faders, the marks of their scale.
        panelCaptions(
            Model::BossGE7,
            {{"+15", 132, 118, captionSize}, {"0", 132, 174, captionSize}, {"-15", 132, 230, captionSize}}));
    add(list, ge7, "FaderThumb.png", Kind::FaderThumb, lookOf(Model::BossGE7).look, 1, 48, 72);
    add(list, ge7, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::BossGE7).look, 2, 120, 120);
    add(list, ge7, "IndicatorPower.png", Kind::Led, lookOf(Model::BossGE7).look, 2, 40, 40, "red");
    add(list, ge7, "Selector.png", Kind::Selector, lookOf(Model::BossGE7).look, 1, 240, 135, ge7);

    add(list, liverkick, "Background.png", Kind::Panel, lookOf(Model::AirisEffectsLiverkick).look, 1, 1066,
        1066, liverkick, panelCaptions(Model::AirisEffectsLiverkick));
    addKnobs(list, liverkick, lookOf(Model::AirisEffectsLiverkick).look,
             {"KnobHigh.png", "KnobLow.png", "KnobVolume.png"}, 111, pedalKnob);
    add(list, liverkick, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::AirisEffectsLiverkick).look,
        2, 120, 120);
    add(list, liverkick, "IndicatorPower.png", Kind::Led, lookOf(Model::AirisEffectsLiverkick).look, 2, 40,
        40, "red");
    add(list, liverkick, "Selector.png", Kind::Selector, lookOf(Model::AirisEffectsLiverkick).look, 1, 240,
        135, liverkick);

    add(list, overdrive, "Background.png", Kind::Panel, lookOf(Model::MaxonApex).look, 1, 1066, 1066,
        overdrive, panelCaptions(Model::MaxonApex));
    addKnobs(list, overdrive, lookOf(Model::MaxonApex).look,
             {"KnobDrive.png", "KnobTone.png", "KnobLevel.png"}, 111, pedalKnob);
    add(list, overdrive, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::MaxonApex).look, 2, 120,
        120);
    add(list, overdrive, "IndicatorPower.png", Kind::Led, lookOf(Model::MaxonApex).look, 2, 40, 40, "red");
    add(list, overdrive, "Selector.png", Kind::Selector, lookOf(Model::MaxonApex).look, 1, 240, 135,
        overdrive);
}

void addEffects(std::vector<Entry>& list)
{
    const char* const graphicEq = archiveOf(Model::MarrowindGEQ10);
    const char* const reverb = archiveOf(Model::DigitalReverb);
    const char* const delay = archiveOf(Model::DigitalDelay);
    add(list, graphicEq, "Background.png", Kind::Panel, lookOf(Model::MarrowindGEQ10).look, 1, 1066, 1066,
        graphicEq, panelCaptions(Model::MarrowindGEQ10));
    ringsAroundKnobs(list, Model::MarrowindGEQ10, 25.0f);
    add(list, graphicEq, "FaderThumb.png", Kind::FaderThumb, lookOf(Model::MarrowindGEQ10).look, 1, 48, 72);
    add(list, graphicEq, "Knob.png", Kind::Knob, lookOf(Model::MarrowindGEQ10).look, 99, effectKnob,
        effectKnob);
    add(list, graphicEq, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::MarrowindGEQ10).look, 2, 120,
        120);
    add(list, graphicEq, "IndicatorPower.png", Kind::Led, lookOf(Model::MarrowindGEQ10).look, 2, 40, 40,
        "blue");
    add(list, graphicEq, "Selector.png", Kind::Selector, lookOf(Model::MarrowindGEQ10).look, 1, 240, 135,
        graphicEq);

    add(list, reverb, "Background.png", Kind::Panel, lookOf(Model::DigitalReverb).look, 1, 1066, 1066, reverb,
        panelCaptions(Model::DigitalReverb));
    ringsAroundKnobs(list, Model::DigitalReverb, 33.0f);
    add(list, reverb, "Knob.png", Kind::Knob, lookOf(Model::DigitalReverb).look, 128, effectKnob, effectKnob);
    add(list, reverb, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::DigitalReverb).look, 2, 120,
        120);
    add(list, reverb, "IndicatorPower.png", Kind::Led, lookOf(Model::DigitalReverb).look, 2, 40, 40, "blue");
    add(list, reverb, "Selector.png", Kind::Selector, lookOf(Model::DigitalReverb).look, 1, 240, 135, reverb);

    add(list, delay, "Background.png", Kind::Panel, lookOf(Model::DigitalDelay).look, 1, 1066, 1066, delay,
        panelCaptions(Model::DigitalDelay));
    ringsAroundKnobs(list, Model::DigitalDelay, 33.0f);
    add(list, delay, "Knob.png", Kind::Knob, lookOf(Model::DigitalDelay).look, 128, effectKnob, effectKnob);
    add(list, delay, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::DigitalDelay).look, 2, 120, 120);
    add(list, delay, "ButtonSync.png", Kind::Lever, lookOf(Model::DigitalDelay).look, 2, 64, 64);
    add(list, delay, "IndicatorPower.png", Kind::Led, lookOf(Model::DigitalDelay).look, 2, 40, 40, "blue");
    add(list, delay, "Selector.png", Kind::Selector, lookOf(Model::DigitalDelay).look, 1, 240, 135, delay);
}
} // namespace

const std::vector<Entry>& catalogue()
{
    static const std::vector<Entry> entries = []
    {
        std::vector<Entry> list;
        addCommons(list);
        addJcm(list);
        addDodud(list);
        addDidurariv(list);
        addPedals(list);
        addEffects(list);
        return list;
    }();
    return entries;
}

} // namespace KavaroArt
