#include "ArtCatalogue.h"

#include "Product.h"
#include "engine/model/ModelRecords.h"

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

const Look applicationLook{"Application", Family::Application, 0xff1c1f24, 0xff2a2f36, 0xffdde3e8, 0xff2b2f35,
                               0, false, false};

const ModelLook& lookOf(int model)
{
    return modelLooks[model];
}

namespace
{
const char* const commons = "Commons";

// Model archives, named after the models' display names.
const char* const ge7 = "Divu Vu R7";
const char* const liverkick = "Vezidozu Vovizeviz";
const char* const overdrive = "Zuv Edode Vuviri";
const char* const dodud = "Dodud-Oridud";
const char* const didurariv = "Didurariv Ovizud Avurazoro";
const char* const jcm = "Vere Ruzirir";
const char* const graphicEq = "Graphic Eq";
const char* const delay = "Digital Delay";
const char* const reverb = "Digital Reverb";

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

/** Scales around the knobs of the panel added last. */
void ringsOnLast(std::vector<Entry>& list, float radius,
                 std::initializer_list<std::pair<float, float>> centres)
{
    for (const auto& [x, y] : centres)
        list.back().rings.push_back({x, y, radius});
}

void addKnobs(std::vector<Entry>& list, const char* archive, const Look* style,
              std::initializer_list<const char*> names, int frames, int size)
{
    for (const char* name : names)
        add(list, archive, name, Kind::Knob, style, frames, size, size);
}

/** Captions centred under a row of controls at the height y. */
std::vector<Caption> row(std::initializer_list<std::pair<const char*, float>> items, float y)
{
    std::vector<Caption> captions;
    for (const auto& [text, x] : items)
        captions.push_back({text, x, y, captionSize});
    return captions;
}

/** Captions in a row where the controls stand closer than the words are wide: each condensed to the room
    given with it. */
std::vector<Caption> tightRow(std::initializer_list<std::tuple<const char*, float, float>> items, float y)
{
    std::vector<Caption> captions;
    for (const auto& [text, x, room] : items)
        captions.push_back({text, x, y, captionSize, room});
    return captions;
}

std::vector<Caption> join(std::initializer_list<std::vector<Caption>> parts)
{
    std::vector<Caption> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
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
    const Look* s = lookOf(Model::MarshallJCM800HotModV2).look;
    add(list, jcm, "Background.png", Kind::Panel, s, 1, 3200, 1800, "Vere Ruzirir",
        join({row({{"RESET", 271},
                   {"PRESENCE", 610},
                   {"BASS", 686},
                   {"MIDDLE", 762},
                   {"TREBLE", 838},
                   {"MASTER", 913},
                   {"GAIN", 989}},
                  656),
              row({{"GAIN", 517}, {"DEEP", 556}}, 549), row({{"HOT MOD", 536}}, 530)}));
    addKnobs(list, jcm, s,
             {"KnobGain.png", "KnobBass.png", "KnobMids.png", "KnobTreble.png", "KnobVolume.png",
              "KnobPresence.png"},
             111, ampKnob);
    add(list, jcm, "ButtonStatus.png", Kind::PushButton, s, 2, ampButton, ampButton);
    add(list, jcm, "ButtonHotModGain.png", Kind::Lever, s, 2, ampButton, ampButton);
    add(list, jcm, "ButtonHotModDeep.png", Kind::Lever, s, 2, ampButton, ampButton);
    add(list, jcm, "IndicatorHotModGain.png", Kind::Led, s, 2, ampLed, ampLed, "red");
    add(list, jcm, "Selector.png", Kind::Selector, s, 1, 240, 135, "Vere Ruzirir");
}

void addDodud(std::vector<Entry>& list)
{
    const Look* s = lookOf(Model::VudaveDuzeder).look;
    add(list, dodud, "Background.png", Kind::Panel, s, 1, 3200, 1800, "Dodud-Oridud",
        // Twenty controls 40 to 55 units apart: the captions take turns over and under the row of knobs.
        join({row({{"CH 2", 304},
                   {"GAIN", 345},
                   {"VOLUME", 399},
                   {"MID", 507},
                   {"CH 3", 604},
                   {"VOLUME", 699},
                   {"MID", 807},
                   {"MID CUT", 904},
                   {"LEVEL", 999},
                   {"MASTER 2", 1078},
                   {"DEEP", 1188},
                   {"RESET", 1405}},
                  571),
              row({{"TREBLE", 453},
                   {"BASS", 561},
                   {"GAIN", 645},
                   {"TREBLE", 753},
                   {"BASS", 861},
                   {"DEPTH", 944},
                   {"SELECT", 1039},
                   {"PRESENCE", 1133},
                   {"MASTER 1", 1243}},
                  645),
              row({{"MODE", 372}}, 686), row({{"CHANNEL 2", 480}, {"CHANNEL 3", 780}}, 515)}));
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
    add(list, dodud, "Selector.png", Kind::Selector, s, 1, 240, 135, "Dodud-Oridud");
}

void addDidurariv(std::vector<Entry>& list)
{
    const auto captions = join(
        // The channel names stand over and under their lamps, a word's gap from the volume captions.
        {tightRow({{"CLEAN", 721, 38}, {"VOLUME", 775, 52}}, 504),
         row({{"BASS", 846}, {"MID", 918}, {"TREBLE", 989}, {"GAIN", 1060}, {"MODE", 1114}}, 504),
         tightRow({{"LEAD", 721, 34}, {"VOLUME", 775, 52}}, 652),
         row({{"BASS", 846}, {"MID", 918}, {"TREBLE", 989}, {"GAIN", 1060}, {"MODE", 1114}}, 652),
         tightRow({{"MASTER 1", 459, 60},
                   {"MASTER 2", 528, 60},
                   {"RUMBLE", 596, 0},
                   {"SHARP", 665, 0},
                   {"LEVEL", 1157, 0},
                   {"TONE", 1226, 0},
                   {"DRIVE", 1296, 0}},
                  539),
         tightRow({{"SELECT", 528, 0}, {"SHARP CAP", 663, 74}, {"BOOST", 1225, 0}}, 658),
         tightRow({{"RESET", 202, 44}, {"POWER", 252, 44}}, 620)});
    const ModelLook& looks = lookOf(Model::DidurarivOvizudAvurazoro);
    for (const auto& [style, name] : {std::pair{looks.look, "BackgroundPurple.png"},
                                      {looks.secondLook, "BackgroundGreen.png"}})
        add(list, didurariv, name, Kind::Panel, style, 1, 3200, 1800, "Didurariv Ovizud Avurazoro", captions);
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
    add(list, didurariv, "Selector.png", Kind::Selector, s, 1, 240, 135, "Didurariv Ovizud Avurazoro");
}

void addPedals(std::vector<Entry>& list)
{
    add(list, ge7, "Background.png", Kind::Panel, lookOf(Model::BossGE7).look, 1, 1066, 1066, "Divu Vu R7",
        // Faders 30 units apart: the captions take turns on two lines.
        join({row({{"100", 161}, {"400", 221}, {"1.6k", 281}, {"6.4k", 341}}, 250),
              row({{"200", 191}, {"800", 251}, {"3.2k", 311}, {"LEVEL", 371}}, 268), row({{"+15", 132}}, 118),
              row({{"0", 132}}, 174), row({{"-15", 132}}, 230)}));
    add(list, ge7, "FaderThumb.png", Kind::FaderThumb, lookOf(Model::BossGE7).look, 1, 48, 72);
    add(list, ge7, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::BossGE7).look, 2, 120, 120);
    add(list, ge7, "IndicatorPower.png", Kind::Led, lookOf(Model::BossGE7).look, 2, 40, 40, "red");
    add(list, ge7, "Selector.png", Kind::Selector, lookOf(Model::BossGE7).look, 1, 240, 135, "Divu Vu R7");

    add(list, liverkick, "Background.png", Kind::Panel, lookOf(Model::AirisEffectsLiverkick).look, 1, 1066, 1066, "Vezidozu Vovizeviz",
        join({row({{"BASS", 196}, {"TREBLE", 336}}, 188), row({{"VOLUME", 266}}, 270)}));
    addKnobs(list, liverkick, lookOf(Model::AirisEffectsLiverkick).look, {"KnobHigh.png", "KnobLow.png", "KnobVolume.png"}, 111,
             pedalKnob);
    add(list, liverkick, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::AirisEffectsLiverkick).look, 2, 120, 120);
    add(list, liverkick, "IndicatorPower.png", Kind::Led, lookOf(Model::AirisEffectsLiverkick).look, 2, 40, 40, "red");
    add(list, liverkick, "Selector.png", Kind::Selector, lookOf(Model::AirisEffectsLiverkick).look, 1, 240, 135, "Vezidozu Vovizeviz");

    add(list, overdrive, "Background.png", Kind::Panel, lookOf(Model::MaxonApex).look, 1, 1066, 1066, "Zuv Edode Vuviri",
        join({row({{"DRIVE", 205}, {"LEVEL", 329}}, 170), row({{"TONE", 266}}, 250)}));
    addKnobs(list, overdrive, lookOf(Model::MaxonApex).look, {"KnobDrive.png", "KnobTone.png", "KnobLevel.png"}, 111,
             pedalKnob);
    add(list, overdrive, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::MaxonApex).look, 2, 120, 120);
    add(list, overdrive, "IndicatorPower.png", Kind::Led, lookOf(Model::MaxonApex).look, 2, 40, 40, "red");
    add(list, overdrive, "Selector.png", Kind::Selector, lookOf(Model::MaxonApex).look, 1, 240, 135, "Zuv Edode Vuviri");
}

void addEffects(std::vector<Entry>& list)
{
    add(list, graphicEq, "Background.png", Kind::Panel, lookOf(Model::MarrowindGEQ10).look, 1, 1066, 1066, "Graphic Eq",
        join({row({{"31", 64},
                   {"62", 104},
                   {"125", 145},
                   {"250", 186},
                   {"500", 227},
                   {"1K", 267},
                   {"2K", 308},
                   {"4K", 349},
                   {"8K", 390},
                   {"16K", 432},
                   {"LEVEL", 473}},
                  320),
              row({{"SUB LOWS", 100}, {"HIGH NOTCH", 433}}, 438)}));
    ringsOnLast(list, 25.0f, {{100.0f, 396.0f}, {433.0f, 396.0f}});
    add(list, graphicEq, "FaderThumb.png", Kind::FaderThumb, lookOf(Model::MarrowindGEQ10).look, 1, 48, 72);
    add(list, graphicEq, "Knob.png", Kind::Knob, lookOf(Model::MarrowindGEQ10).look, 99, effectKnob, effectKnob);
    add(list, graphicEq, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::MarrowindGEQ10).look, 2, 120, 120);
    add(list, graphicEq, "IndicatorPower.png", Kind::Led, lookOf(Model::MarrowindGEQ10).look, 2, 40, 40, "blue");
    add(list, graphicEq, "Selector.png", Kind::Selector, lookOf(Model::MarrowindGEQ10).look, 1, 240, 135, "Graphic Eq");

    add(list, reverb, "Background.png", Kind::Panel, lookOf(Model::DigitalReverb).look, 1, 1066, 1066, "Digital Reverb",
        join({row({{"MIX", 160}, {"PRE DELAY", 270}, {"TIME", 380}}, 184),
              row({{"DEPTH", 104}, {"RATE", 215}, {"LOW CUT", 324}, {"HIGH CUT", 435}}, 290)}));
    ringsOnLast(list, 33.0f,
                {{160.0f, 134.0f},
                 {270.0f, 134.0f},
                 {380.0f, 134.0f},
                 {104.0f, 240.0f},
                 {215.0f, 240.0f},
                 {324.0f, 240.0f},
                 {435.0f, 240.0f}});
    add(list, reverb, "Knob.png", Kind::Knob, lookOf(Model::DigitalReverb).look, 128, effectKnob, effectKnob);
    add(list, reverb, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::DigitalReverb).look, 2, 120, 120);
    add(list, reverb, "IndicatorPower.png", Kind::Led, lookOf(Model::DigitalReverb).look, 2, 40, 40, "blue");
    add(list, reverb, "Selector.png", Kind::Selector, lookOf(Model::DigitalReverb).look, 1, 240, 135, "Digital Reverb");

    add(list, delay, "Background.png", Kind::Panel, lookOf(Model::DigitalDelay).look, 1, 1066, 1066, "Digital Delay",
        // The lower knobs' captions keep clear of the footswitches under them.
        join({row({{"MIX", 160}, {"FEEDBACK", 270}, {"TIME", 380}}, 184),
              tightRow({{"DEPTH", 100, 0}, {"RATE", 215, 0}, {"LOW CUT", 316, 60}, {"HIGH CUT", 444, 64}},
                       352),
              row({{"PING PONG", 102}, {"ON", 158}, {"TAP", 378}, {"SYNC", 434}}, 418)}));
    ringsOnLast(list, 33.0f,
                {{160.0f, 134.0f},
                 {270.0f, 134.0f},
                 {380.0f, 134.0f},
                 {104.0f, 302.0f},
                 {215.0f, 302.0f},
                 {324.0f, 302.0f},
                 {435.0f, 302.0f}});
    add(list, delay, "Knob.png", Kind::Knob, lookOf(Model::DigitalDelay).look, 128, effectKnob, effectKnob);
    add(list, delay, "ButtonFootswitch.png", Kind::Footswitch, lookOf(Model::DigitalDelay).look, 2, 120, 120);
    add(list, delay, "ButtonSync.png", Kind::Lever, lookOf(Model::DigitalDelay).look, 2, 64, 64);
    add(list, delay, "IndicatorPower.png", Kind::Led, lookOf(Model::DigitalDelay).look, 2, 40, 40, "blue");
    add(list, delay, "Selector.png", Kind::Selector, lookOf(Model::DigitalDelay).look, 1, 240, 135, "Digital Delay");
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
