/*
 * Builds a two-channel panel from a constant table and adds by hand the one thing the table leaves
 * open, the choice of channel. Two buttons write fixed values to a single channel parameter, and
 * the idle callback reads that parameter back to set the two lamps. The buttons never touch the
 * lamps, so a channel change from elsewhere shows in the same way as a click. The values written
 * and the rounding in channelOf must therefore agree.
 */
#include "graphics/modules/amplifiers/VudaveDuzederComponent.h"

#include "graphics/modules/PanelTables.h"
#include "models/generation4/vudave/VudaveDuzeder.h"

namespace
{
using namespace PanelTables;
using Amp = Pyravin::VudaveDuzeder;

// The scale of the buttons, switches and knobs. The four lamp rows give 1.0f instead, so a change
// here leaves the lamps' size alone.
constexpr float s = 0.4f;

// The channel buttons and their lamps act through the panel's own code on "Channel".
// Twenty controls 40 to 55 units apart: the captions take turns over and under the row of knobs.
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"reset",            Kind::kick,   "ButtonStatus.png",        2,   unbound,                    s,    1405, 608, noLabel, upright, captionAt("RESET", 0, -37),
         says("Sets every control of the amplifier back to its own first settings.")},
    {"ch2Mode",          Kind::toggle, "ButtonMode2.png",         2,   Amp::ch2ModeParameter,      s,    372,  654, noLabel, upright, captionAt("MODE", 0, 32),
         says("Up gives channel 2 a fuller, hotter second stage (its cathode bypassed), down a tighter one.", "CHANNEL 2")},
    {"midCut",           Kind::toggle, "ButtonMidCut.png",        2,   Amp::midCutSwitchParameter, s,    904,  608, noLabel, upright, captionAt("MID CUT", 0, -37),
         says("Switches the mid-cut filter in (its lamp lights): a scooped sound for both channels.")},
    {"masterSelect",     Kind::toggle, "ButtonMaster2.png",       2,   Amp::masterSelectParameter, s,    1039, 608, noLabel, upright, captionAt("SELECT", 0, 37),
         saysOfSwitch("Chooses the master volume: MASTER 1 or MASTER 2 (the lamp over MASTER 2 lights while it is chosen).", "master 1 or master 2")},
    {"midCutLamp",       Kind::lamp,   "IndicatorMidCut.png",     2,   Amp::midCutSwitchParameter, 1.0f, 916,  547},
    {"masterSelectLamp", Kind::lamp,   "IndicatorMaster2.png",    2,   Amp::masterSelectParameter, 1.0f, 1056, 547},
    {"channel2",         Kind::kick,   "ButtonChannel2.png",      2,   unbound,                    s,    304,  608, noLabel, upright, captionAt("CH 2", 0, -37),
         PanelControl::Manual{.what = "Plays channel 2; its lamp lights while channel 2 plays.", .positions = "", .sets = Amp::channelParameter}},
    {"channel3",         Kind::kick,   "ButtonChannel3.png",      2,   unbound,                    s,    604,  608, noLabel, upright, captionAt("CH 3", 0, -37),
         PanelControl::Manual{.what = "Plays channel 3, the high-gain channel; its lamp lights while channel 3 plays.", .positions = "", .sets = Amp::channelParameter}},
    {"channel2Lamp",     Kind::lamp,   "IndicatorChannel2.png",   2,   unbound,                    1.0f, 321,  547},
    {"channel3Lamp",     Kind::lamp,   "IndicatorChannel3.png",   2,   unbound,                    1.0f, 622,  547},
    {"ch2Gain",          Kind::knob,   "KnobGain2.png",           111, Amp::ch2GainParameter,      s,    345,  608, valueLabelAt(345, 554, zeroToTen), upright, captionAt("GAIN", 0, -37),
         says("Channel 2's preamp gain: crunch at the left, saturated at the right.", "CHANNEL 2")},
    {"ch2Bass",          Kind::knob,   "KnobBass2.png",           111, Amp::ch2BassParameter,      s,    561,  608, valueLabelAt(561, 554, zeroToTen), upright, captionAt("BASS", 0, 37),
         says("Channel 2's lows.", "CHANNEL 2")},
    {"ch2Mid",           Kind::knob,   "KnobMids2.png",           111, Amp::ch2MidParameter,       s,    507,  608, valueLabelAt(507, 554, zeroToTen), upright, captionAt("MID", 0, -37),
         says("Channel 2's mids.", "CHANNEL 2")},
    {"ch2Treble",        Kind::knob,   "KnobTreble2.png",         111, Amp::ch2TrebleParameter,    s,    453,  608, valueLabelAt(453, 554, zeroToTen), upright, captionAt("TREBLE", 0, 37),
         says("Channel 2's highs.", "CHANNEL 2")},
    {"ch2Volume",        Kind::knob,   "KnobVolume2.png",         111, Amp::ch2VolumeParameter,    s,    399,  608, valueLabelAt(399, 554, zeroToTen), upright, captionAt("VOLUME", 0, -37),
         says("Channel 2's level into the power amplifier.", "CHANNEL 2")},
    {"ch3Gain",          Kind::knob,   "KnobGain3.png",           111, Amp::ch3GainParameter,      s,    645,  608, valueLabelAt(645, 554, zeroToTen), upright, captionAt("GAIN", 0, 37),
         says("Channel 3's preamp gain.", "CHANNEL 3")},
    {"ch3Bass",          Kind::knob,   "KnobBass3.png",           111, Amp::ch3BassParameter,      s,    861,  608, valueLabelAt(861, 554, zeroToTen), upright, captionAt("BASS", 0, 37),
         says("Channel 3's lows.", "CHANNEL 3")},
    {"ch3Mid",           Kind::knob,   "KnobMids3.png",           111, Amp::ch3MidParameter,       s,    807,  608, valueLabelAt(807, 554, zeroToTen), upright, captionAt("MID", 0, -37),
         says("Channel 3's mids.", "CHANNEL 3")},
    {"ch3Treble",        Kind::knob,   "KnobTreble3.png",         111, Amp::ch3TrebleParameter,    s,    753,  608, valueLabelAt(753, 554, zeroToTen), upright, captionAt("TREBLE", 0, 37),
         says("Channel 3's highs.", "CHANNEL 3")},
    {"ch3Volume",        Kind::knob,   "KnobVolume3.png",         111, Amp::ch3VolumeParameter,    s,    699,  608, valueLabelAt(699, 554, zeroToTen), upright, captionAt("VOLUME", 0, -37),
         says("Channel 3's level into the power amplifier.", "CHANNEL 3")},
    {"midCutIntensity",  Kind::knob,   "KnobMidCutIntensity.png", 111, Amp::midCutPotBParameter,   s,    944,  608, valueLabelAt(944, 554, zeroToTen), upright, captionAt("DEPTH", 0, 37),
         says("How deep the mid cut scoops.", "mid cut")},
    {"midCutLevel",      Kind::knob,   "KnobMidCutLevel.png",     111, Amp::midCutPotAParameter,   s,    999,  608, valueLabelAt(999, 554, zeroToTen), upright, captionAt("LEVEL", 0, -37),
         says("The level after the mid cut, to match the sound without it.", "mid cut")},
    {"master1",          Kind::knob,   "KnobMaster1.png",         111, Amp::master1Parameter,      s,    1243, 608, valueLabelAt(1243, 554, zeroToTen), upright, captionAt("MASTER 1", 0, 37),
         says("The first master volume: the amplifier's loudness while SELECT chooses it.")},
    {"master2",          Kind::knob,   "KnobMaster2.png",         111, Amp::master2Parameter,      s,    1078, 608, valueLabelAt(1078, 554, zeroToTen), upright, captionAt("MASTER 2", 0, -37),
         says("The second master volume, for a louder or quieter setting one switch away.")},
    {"presence",         Kind::knob,   "KnobPresence.png",        111, Amp::presenceParameter,     s,    1133, 608, valueLabelAt(1133, 554, zeroToTen), upright, captionAt("PRESENCE", 0, 37),
         says("The power amplifier's upper highs.")},
    {"deep",             Kind::knob,   "KnobDeep.png",            111, Amp::deepParameter,         s,    1188, 608, valueLabelAt(1188, 554, zeroToTen), upright, captionAt("DEEP", 0, -37),
         says("The power amplifier's low end, how much the cabinet thumps.")},
};
// clang-format on
constexpr const char* labelOrder[] = {"ch2Gain",         "ch2Bass",     "ch2Mid",  "ch2Treble", "ch2Volume",
                                      "ch3Gain",         "ch3Bass",     "ch3Mid",  "ch3Treble", "ch3Volume",
                                      "midCutIntensity", "midCutLevel", "master1", "master2",   "deep",
                                      "presence"};
} // namespace

// Needs no panel object, which lets the constructor hand the result to its base class. The rows
// and the label order are constants with static storage and outlive the table.
PanelTable VudaveDuzederComponent::table()
{
    // The third entry lists the sixteen knob rows by name in an order of its own: "deep" comes
    // before "presence" here, while the rows have them the other way round. A knob that is renamed
    // in the rows has to be renamed in that list as well.
    return {Kavaro::Model::VudaveDuzeder, controls, labelOrder};
}

// The base class takes the table first, then each reference is bound by looking up a row's name.
// The names are plain strings, so the compiler doesn't notice a mismatch with the table. Only
// controls that need a reference are bound here; the other rows work from what the table says of
// them.
VudaveDuzederComponent::VudaveDuzederComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, table()), midCutLevelKnob(control<FilmStripKnob>("midCutLevel")),
      midCutIntensityKnob(control<FilmStripKnob>("midCutIntensity")),
      channel2Button(control<FilmStripKickButton>("channel2")),
      channel3Button(control<FilmStripKickButton>("channel3")),
      resetButton(control<FilmStripKickButton>("reset")),
      midCutSwitch(control<FilmStripToggleButton>("midCut")),
      channel2Indicator(control<FilmStripToggleButton>("channel2Lamp")),
      channel3Indicator(control<FilmStripToggleButton>("channel3Lamp"))
{
    // The reset row is unbound, so this handler supplies its whole effect.
    resetButton.onClick = [this] { restoreDefaultSettings(); };
    // The value has to land in the middle third of the range: 0.5 times 3 is 1.5, which channelOf
    // cuts to 1, the index whose lamp is channel 2's.
    channel2Button.onClick = [this] { setParameterFromButton(Amp::channelParameter, 0.5f); };
    // The top of the range: 1.0 times 3 is 3, which channelOf lowers to 2, channel 3's index.
    // Neither button writes a value for index 0.
    channel3Button.onClick = [this] { setParameterFromButton(Amp::channelParameter, 1.0f); };
    // Matches the reference canvas of the rows. A different size here would no longer agree with
    // their centres and label positions.
    setResizable(1600, 900);
}

VudaveDuzederComponent::~VudaveDuzederComponent() = default;

// Splits the range from 0 to 1 into three equal parts. It is static and free of side effects, so
// it can be used without a panel. The caller has to pass a normalised value, since the correction
// at the top covers only a result of 3: an input of 1.4 would give 4 and come out as 3.
int VudaveDuzederComponent::channelOf(float value) noexcept
{
    // The cast cuts towards zero and doesn't round: 0.33 gives 0.99 and so 0, 0.34 gives 1.02 and
    // so 1, 0.67 gives 2.01 and so 2.
    const int channel = static_cast<int>(value * 3.0f);
    // Within the normalised range only the very top reaches 3. Without this step a value of 1.0,
    // the one channel 3's button writes, would match no lamp.
    return channel > 2 ? channel - 1 : channel;
}

// Paints the background alone. The lamps' states are set in onIdle, so nothing about the channel
// has to be worked out while painting.
void VudaveDuzederComponent::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, "Background.png");
}

// Keeps the channel lamps in step with the parameter by asking for its value at each call. Their
// rows are unbound, so without this the lamps would not follow the channel. A click on a channel
// button therefore shows at the next idle call, after the parameter has taken the value.
void VudaveDuzederComponent::onIdle()
{
    // One reading serves both lamps, so they can't light together even if the parameter changes
    // during the call.
    const int channel = channelOf(getAudioProcessorParameterValue(Amp::channelParameter));
    // A lamp only displays, so its state is set without telling listeners; otherwise showing the
    // channel could be taken for a user's change.
    channel2Indicator.setToggleState(channel == 1, juce::dontSendNotification);
    // With index 0 both comparisons fail and both lamps stay dark, which is how the panel shows
    // channel 1.
    channel3Indicator.setToggleState(channel == 2, juce::dontSendNotification);
}
