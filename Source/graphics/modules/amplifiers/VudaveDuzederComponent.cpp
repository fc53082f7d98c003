#include "graphics/modules/amplifiers/VudaveDuzederComponent.h"

#include "graphics/modules/PanelTables.h"
#include "models/generation4/vudave/VudaveDuzeder.h"

namespace
{
using namespace PanelTables;
using Amp = Pyravin::VudaveDuzeder;

constexpr float s = 0.4f;

// The channel buttons and their lamps act through the panel's own code on "Channel".
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label
    {"reset",            Kind::kick,   "ButtonStatus.png",        2,   unbound,                    s,    1405, 608},
    {"ch2Mode",          Kind::toggle, "ButtonMode2.png",         2,   Amp::ch2ModeParameter,      s,    372,  654},
    {"midCut",           Kind::toggle, "ButtonMidCut.png",        2,   Amp::midCutSwitchParameter, s,    904,  608},
    {"masterSelect",     Kind::toggle, "ButtonMaster2.png",       2,   Amp::masterSelectParameter, s,    1039, 608},
    {"midCutLamp",       Kind::lamp,   "IndicatorMidCut.png",     2,   Amp::midCutSwitchParameter, 1.0f, 916,  547},
    {"masterSelectLamp", Kind::lamp,   "IndicatorMaster2.png",    2,   Amp::masterSelectParameter, 1.0f, 1056, 547},
    {"channel2",         Kind::kick,   "ButtonChannel2.png",      2,   unbound,                    s,    304,  608},
    {"channel3",         Kind::kick,   "ButtonChannel3.png",      2,   unbound,                    s,    604,  608},
    {"channel2Lamp",     Kind::lamp,   "IndicatorChannel2.png",   2,   unbound,                    1.0f, 321,  547},
    {"channel3Lamp",     Kind::lamp,   "IndicatorChannel3.png",   2,   unbound,                    1.0f, 622,  547},
    {"ch2Gain",          Kind::knob,   "KnobGain2.png",           111, Amp::ch2GainParameter,      s,    345,  608, valueLabelAt(345, 554, zeroToTen)},
    {"ch2Bass",          Kind::knob,   "KnobBass2.png",           111, Amp::ch2BassParameter,      s,    561,  608, valueLabelAt(561, 554, zeroToTen)},
    {"ch2Mid",           Kind::knob,   "KnobMids2.png",           111, Amp::ch2MidParameter,       s,    507,  608, valueLabelAt(507, 554, zeroToTen)},
    {"ch2Treble",        Kind::knob,   "KnobTreble2.png",         111, Amp::ch2TrebleParameter,    s,    453,  608, valueLabelAt(453, 554, zeroToTen)},
    {"ch2Volume",        Kind::knob,   "KnobVolume2.png",         111, Amp::ch2VolumeParameter,    s,    399,  608, valueLabelAt(399, 554, zeroToTen)},
    {"ch3Gain",          Kind::knob,   "KnobGain3.png",           111, Amp::ch3GainParameter,      s,    645,  608, valueLabelAt(645, 554, zeroToTen)},
    {"ch3Bass",          Kind::knob,   "KnobBass3.png",           111, Amp::ch3BassParameter,      s,    861,  608, valueLabelAt(861, 554, zeroToTen)},
    {"ch3Mid",           Kind::knob,   "KnobMids3.png",           111, Amp::ch3MidParameter,       s,    807,  608, valueLabelAt(807, 554, zeroToTen)},
    {"ch3Treble",        Kind::knob,   "KnobTreble3.png",         111, Amp::ch3TrebleParameter,    s,    753,  608, valueLabelAt(753, 554, zeroToTen)},
    {"ch3Volume",        Kind::knob,   "KnobVolume3.png",         111, Amp::ch3VolumeParameter,    s,    699,  608, valueLabelAt(699, 554, zeroToTen)},
    {"midCutIntensity",  Kind::knob,   "KnobMidCutIntensity.png", 111, Amp::midCutPotBParameter,   s,    944,  608, valueLabelAt(944, 554, zeroToTen)},
    {"midCutLevel",      Kind::knob,   "KnobMidCutLevel.png",     111, Amp::midCutPotAParameter,   s,    999,  608, valueLabelAt(999, 554, zeroToTen)},
    {"master1",          Kind::knob,   "KnobMaster1.png",         111, Amp::master1Parameter,      s,    1243, 608, valueLabelAt(1243, 554, zeroToTen)},
    {"master2",          Kind::knob,   "KnobMaster2.png",         111, Amp::master2Parameter,      s,    1078, 608, valueLabelAt(1078, 554, zeroToTen)},
    {"presence",         Kind::knob,   "KnobPresence.png",        111, Amp::presenceParameter,     s,    1133, 608, valueLabelAt(1133, 554, zeroToTen)},
    {"deep",             Kind::knob,   "KnobDeep.png",            111, Amp::deepParameter,         s,    1188, 608, valueLabelAt(1188, 554, zeroToTen)},
};
// clang-format on
constexpr const char* labelOrder[] = {"ch2Gain",         "ch2Bass",     "ch2Mid",  "ch2Treble", "ch2Volume",
                                      "ch3Gain",         "ch3Bass",     "ch3Mid",  "ch3Treble", "ch3Volume",
                                      "midCutIntensity", "midCutLevel", "master1", "master2",   "deep",
                                      "presence"};
} // namespace

VudaveDuzederComponent::VudaveDuzederComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, {Kavaro::Model::VudaveDuzeder, controls, labelOrder}),
      midCutLevelKnob(control<FilmStripKnob>("midCutLevel")),
      midCutIntensityKnob(control<FilmStripKnob>("midCutIntensity")),
      channel2Button(control<FilmStripKickButton>("channel2")),
      channel3Button(control<FilmStripKickButton>("channel3")),
      resetButton(control<FilmStripKickButton>("reset")),
      midCutSwitch(control<FilmStripToggleButton>("midCut")),
      channel2Indicator(control<FilmStripToggleButton>("channel2Lamp")),
      channel3Indicator(control<FilmStripToggleButton>("channel3Lamp"))
{
    resetButton.onClick = [this] { restoreDefaultSettings(); };
    channel2Button.onClick = [this] { setParameterFromButton(Amp::channelParameter, 0.5f); };
    channel3Button.onClick = [this] { setParameterFromButton(Amp::channelParameter, 1.0f); };
    setResizable(1600, 900);
}

VudaveDuzederComponent::~VudaveDuzederComponent() = default;

int VudaveDuzederComponent::channelOf(float value) noexcept
{
    const int channel = static_cast<int>(value * 3.0f);
    return channel > 2 ? channel - 1 : channel;
}

void VudaveDuzederComponent::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, panelImage("Background.png"));
}

void VudaveDuzederComponent::onIdle()
{
    const int channel = channelOf(getAudioProcessorParameterValue(Amp::channelParameter));
    channel2Indicator.setToggleState(channel == 1, juce::dontSendNotification);
    channel3Indicator.setToggleState(channel == 2, juce::dontSendNotification);
}
