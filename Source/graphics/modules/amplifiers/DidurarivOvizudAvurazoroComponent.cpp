/*
 * Describes one amplifier panel as a constexpr table of controls and adds the behaviours a table
 * row cannot express. The constructor gives the table to the base class and then fetches some of
 * the controls by name. Done by hand are the reset button's click, the two channel lamps, which
 * onIdle sets from the channel parameter, and the transparent button that switches the background.
 * The chosen style is kept in the current program's metadata, not in the panel: flipStyle writes
 * it there and paint reads it back through isGreenStyle.
 */
#include "graphics/modules/amplifiers/DidurarivOvizudAvurazoroComponent.h"

#include "engine/application/KavaroProgramLayout.h"
#include "graphics/modules/PanelTables.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"

namespace
{
using Metadata = KavaroProgramLayout::Metadata;
using namespace PanelTables;
using Amp = Pyravin::DidurarivOvizudAvurazoro;

// The one scale for all rows: a frame 100 pixels wide covers 45 on the reference canvas. The two
// channel rows mirror each other: the clean knobs at y 545 have their value labels at 501 and
// captions at 545 - 41 = 504, the lead knobs at 613 have labels at 657 and captions at 613 + 39 =
// 652. CLEAN, placed from the channel switch, lands on the same height, 579 - 75 = 504. A caption
// moves along with its control's centre, but a label has absolute coordinates and must be changed
// too.
constexpr float s = 0.45f;

// The channel lamps follow "Channel" through the panel's own code.
// The channel names stand over the channel switch and under the lead lamp, a word's gap from the volume
// captions.
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"statusLamp",       Kind::lamp,     "IndicatorStatus.png",  2,   Amp::statusParameter,       s, 252,  579, noLabel, upright, captionAt("POWER", 0, 41, 44),
         saysOfSwitch("Stays lit, also while AMP in the footer has the amplifier section switched off.", "lamp")},
    {"boostStatusLamp",  Kind::lamp,     "IndicatorTs.png",      2,   Amp::boostStatusParameter,  s, 1225, 618},
    {"masterSelectLamp", Kind::lamp,     "IndicatorMaster2.png", 2,   Amp::masterSelectParameter, s, 500,  580},
    {"cleanChannelLamp", Kind::lamp,     "IndicatorCh1.png",     2,   unbound,                    s, 729,  545},
    {"leadChannelLamp",  Kind::lamp,     "IndicatorCh2.png",     2,   unbound,                    s, 729,  613, noLabel, upright, captionAt("LEAD", -8, 39, 34)},
    {"reset",            Kind::kick,     "ButtonStatus.png",     2,   unbound,                    s, 202,  579, {}, inverted, captionAt("RESET", 0, 41, 44),
         says("Sets every control of the amplifier back to its own first settings.")},
    {"boostStatus",      Kind::toggle,   "ButtonTsStatus.png",   2,   Amp::boostStatusParameter,  s, 1225, 630, noLabel, upright, captionAt("BOOST", 0, 28),
         says("Switches the built-in overdrive in front of the amplifier in and out.")},
    {"channel",          Kind::toggle,   "ButtonChannel.png",    2,   Amp::channelParameter,      s, 729,  579, {}, inverted, captionAt("CLEAN", -8, -75, 38),
         saysOfSwitch("The switch between the CLEAN and LEAD lamps chooses the channel: the upper row of knobs is the clean channel, the lower the lead channel; the lamp of the channel playing lights.", "clean or lead")},
    {"cleanMode",        Kind::toggle,   "ButtonMode1.png",      2,   Amp::cleanModeParameter,    s, 1114, 545, noLabel, upright, captionAt("MODE", 0, -41),
         saysOfSwitch("Bright: adds sparkle to the clean channel.", "normal or bright", "clean")},
    {"leadMode",         Kind::toggle,   "ButtonMode2.png",      2,   Amp::leadModeParameter,     s, 1114, 613, noLabel, upright, captionAt("MODE", 0, 39),
         saysOfSwitch("Crunch (one stage less) or lead (the full gain).", "crunch or lead", "lead")},
    {"masterSelect",     Kind::toggle,   "ButtonMaster2.png",    2,   Amp::masterSelectParameter, s, 528,  620, noLabel, upright, captionAt("SELECT", 0, 38),
         saysOfSwitch("Chooses MASTER 1 or MASTER 2; the lamp beside MASTER 2 lights while it is chosen.", "master 1 or master 2")},
    {"sharpCap",         Kind::selector, "ButtonSharpCap.png",   3,   Amp::sharpCapParameter,     s, 665,  620, noLabel, upright, captionAt("SHARP CAP", -2, 38, 74),
         saysOfSwitch("Three voicings of the network SHARP works in: each click steps to the next.", "three positions")},
    {"boostGain",        Kind::knob,     "KnobTsGain.png",       111, Amp::boostGainParameter,    s, 1296, 579, valueLabelAt(1296, 535, zeroToTen), upright, captionAt("DRIVE", 0, -40),
         says("How hard the boost clips.", "boost")},
    {"boostTone",        Kind::knob,     "KnobTsTone.png",       111, Amp::boostToneParameter,    s, 1226, 579, valueLabelAt(1226, 535, zeroToTen), upright, captionAt("TONE", 0, -40),
         says("The boost's brightness.", "boost")},
    {"boostVolume",      Kind::knob,     "KnobTsVolume.png",     111, Amp::boostVolumeParameter,  s, 1155, 579, valueLabelAt(1155, 535, zeroToTen), upright, captionAt("LEVEL", 2, -40),
         says("The boost's output level into the amplifier.", "boost")},
    {"cleanGain",        Kind::knob,     "KnobGain1.png",        111, Amp::cleanGainParameter,    s, 1060, 545, valueLabelAt(1060, 501, zeroToTen), upright, captionAt("GAIN", 0, -41),
         says("The clean channel's gain: breaks up toward the right.", "clean")},
    {"cleanBass",        Kind::knob,     "KnobBass1.png",        111, Amp::cleanBassParameter,    s, 846,  545, valueLabelAt(846, 501, zeroToTen), upright, captionAt("BASS", 0, -41),
         says("The clean channel's lows.", "clean")},
    {"cleanMid",         Kind::knob,     "KnobMids1.png",        111, Amp::cleanMidParameter,     s, 918,  545, valueLabelAt(918, 501, zeroToTen), upright, captionAt("MID", 0, -41),
         says("The clean channel's mids.", "clean")},
    {"cleanTreble",      Kind::knob,     "KnobTreble1.png",      111, Amp::cleanTrebleParameter,  s, 989,  545, valueLabelAt(989, 501, zeroToTen), upright, captionAt("TREBLE", 0, -41),
         says("The clean channel's highs.", "clean")},
    {"cleanVolume",      Kind::knob,     "KnobVolume1.png",      111, Amp::cleanVolumeParameter,  s, 775,  545, valueLabelAt(775, 501, zeroToTen), upright, captionAt("VOLUME", 0, -41, 52),
         says("The clean channel's level.", "clean")},
    {"leadGain",         Kind::knob,     "KnobGain2.png",        111, Amp::leadGainParameter,     s, 1060, 613, valueLabelAt(1060, 657, zeroToTen), upright, captionAt("GAIN", 0, 39),
         says("The lead channel's gain.", "lead")},
    {"leadBass",         Kind::knob,     "KnobBass2.png",        111, Amp::leadBassParameter,     s, 846,  613, valueLabelAt(846, 657, zeroToTen), upright, captionAt("BASS", 0, 39),
         says("The lead channel's lows.", "lead")},
    {"leadMid",          Kind::knob,     "KnobMids2.png",        111, Amp::leadMidParameter,      s, 918,  613, valueLabelAt(918, 657, zeroToTen), upright, captionAt("MID", 0, 39),
         says("The lead channel's mids.", "lead")},
    {"leadTreble",       Kind::knob,     "KnobTreble2.png",      111, Amp::leadTrebleParameter,   s, 989,  613, valueLabelAt(989, 657, zeroToTen), upright, captionAt("TREBLE", 0, 39),
         says("The lead channel's highs.", "lead")},
    {"leadVolume",       Kind::knob,     "KnobVolume2.png",      111, Amp::leadVolumeParameter,   s, 775,  613, valueLabelAt(775, 657, zeroToTen), upright, captionAt("VOLUME", 0, 39, 52),
         says("The lead channel's level.", "lead")},
    {"master1",          Kind::knob,     "KnobMaster1.png",      111, Amp::master1Parameter,      s, 459,  579, valueLabelAt(459, 535, zeroToTen), upright, captionAt("MASTER 1", 0, -40, 60),
         says("The first master volume: the amplifier's loudness while SELECT chooses it.")},
    {"master2",          Kind::knob,     "KnobMaster2.png",      111, Amp::master2Parameter,      s, 528,  579, valueLabelAt(528, 535, zeroToTen), upright, captionAt("MASTER 2", 0, -40, 60),
         says("The second master volume, one switch away from the first.")},
    {"sharp",            Kind::knob,     "KnobSharp.png",        111, Amp::sharpParameter,        s, 665,  579, valueLabelAt(665, 535, zeroToTen), upright, captionAt("SHARP", 0, -40),
         says("The power amplifier's highs.")},
    {"rumble",           Kind::knob,     "KnobRumble.png",       111, Amp::rumbleParameter,       s, 596,  579, valueLabelAt(596, 535, zeroToTen), upright, captionAt("RUMBLE", 0, -40),
         says("The power amplifier's low end.")},
};
// clang-format on
} // namespace

// Needs no panel object, so ModuleEditors can read the table without building the panel and the
// constructor can pass it to the base class. The span points into the constexpr array, which lives
// as long as the program. With labelOrder left out, the labels are attached in row order.
PanelTable DidurarivOvizudAvurazoroComponent::table()
{
    return {Kavaro::Model::DidurarivOvizudAvurazoro, controls};
}

// Each name in the initialiser list has to match a row of the table, and the template type has to
// match that row's kind: a kick row is a FilmStripKickButton, a selector a
// FilmStripMultiStateButton. The names are plain strings, so renaming a row means changing it here
// as well.
DidurarivOvizudAvurazoroComponent::DidurarivOvizudAvurazoroComponent(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, table()), resetButton(control<FilmStripKickButton>("reset")),
      leadModeSwitch(control<FilmStripToggleButton>("leadMode")),
      sharpCapSwitch(control<FilmStripMultiStateButton>("sharpCap")),
      cleanChannelIndicator(control<FilmStripToggleButton>("cleanChannelLamp")),
      leadChannelIndicator(control<FilmStripToggleButton>("leadChannelLamp"))
{
    // The invisible style button over the logo lies below every control.
    styleButton.setSize(304, 56);
    // Transparent but still visible: a juce component with alpha 0 goes on receiving clicks, while
    // a hidden one would not.
    styleButton.setAlpha(0.0f);
    // Index 0 is the back of the child order, needed because the table's controls exist by now.
    addAndMakeVisible(styleButton, 0);
    styleButton.onClick = [this] { flipStyle(); };
    // The reset row is unbound, so its click has no parameter to write and is connected here.
    resetButton.onClick = [this] { restoreDefaultSettings(); };
    setResizable(1600, 900);
}

DidurarivOvizudAvurazoroComponent::~DidurarivOvizudAvurazoroComponent() = default;

// Splits a value from 0 to 1 at the middle: 0.49 doubles to 0.98 and is cut to 0, 0.5 gives 1, and
// 1.0 gives 2, which is brought back to 1. ParameterAttachment::refresh switches a button on at
// the same 0.5, so lamps and switch agree.
int DidurarivOvizudAvurazoroComponent::channelOf(float value) noexcept
{
    const int channel = static_cast<int>(value * 2.0f);
    return channel > 1 ? channel - 1 : channel;
}

bool DidurarivOvizudAvurazoroComponent::isGreenStyle() const
{
    // No application yet (never the case once the panel is shown): the purple panel.
    auto* access = dynamic_cast<Pyravin::juce_ext::EditorApplicationAccess*>(getAudioApplication());
    // The cast gives null both for a missing application and for one without this interface.
    if (access == nullptr)
        return false;
    const Pyravin::Variant& style =
        access->getEditorCurrentProgram().getMetadataValue(Metadata::DidurarivOvizudAvurazoroStyle);
    // A value that is not text counts as any text other than "Greem".
    return style.isString() &&
           style.stringValue().equals(Metadata::Value::DidurarivOvizudAvurazoroStyleGreen);
}

// Whatever is not green counts as purple, so on a program with no style stored the first click
// writes green and the second purple.
void DidurarivOvizudAvurazoroComponent::flipStyle()
{
    auto* access = dynamic_cast<Pyravin::juce_ext::EditorApplicationAccess*>(getAudioApplication());
    if (access == nullptr)
        return;
    // Chosen before the write, since isGreenStyle reads the very entry that is about to change.
    const Pyravin::String& next = isGreenStyle() ? Metadata::Value::DidurarivOvizudAvurazoroStylePurple
                                                 : Metadata::Value::DidurarivOvizudAvurazoroStyleGreen;
    access->setEditorMetadataValue(Metadata::DidurarivOvizudAvurazoroStyle, Pyravin::Variant(next));
    // The background is picked in paint, so the new style needs a fresh paint to be seen.
    repaint();
}

void DidurarivOvizudAvurazoroComponent::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, isGreenStyle() ? "BackgroundGreen.png" : "BackgroundPurple.png");
}

// Both lamps come from one value, so they cannot be lit together: at 0.2 channelOf gives 0 and the
// clean lamp lights, at 0.8 it gives 1 and the lead lamp does. A lamp bound to the parameter would
// be on from 0.5 upward, the wrong way round for clean.
void DidurarivOvizudAvurazoroComponent::onIdle()
{
    const int channel = channelOf(getAudioProcessorParameterValue(Amp::channelParameter));
    cleanChannelIndicator.setToggleState(channel == 0, juce::dontSendNotification);
    leadChannelIndicator.setToggleState(channel == 1, juce::dontSendNotification);
}

void DidurarivOvizudAvurazoroComponent::onResize()
{
    KavaroModuleEditor::onResize();
    // The style button is not a table row, so it is placed here. At the reference size its 304 x
    // 56 pixels around (800, 388) span x 648 to 952 and y 360 to 416.
    if (auto* helper = getResizeHelper())
        helper->setCenter(styleButton, 800, 388);
}
