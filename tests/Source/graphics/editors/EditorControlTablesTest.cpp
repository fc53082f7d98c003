// Per panel, the table of its controls (reference centre, model parameter, frames of its strip; 0 for a
// fader, 2 for a two-frame switch): a drag at each knob or fader and a click on each switch moves exactly
// that parameter, on both of the slot's processors alike, and a knob then shows the frame its value selects.

#include "EditorTestSupport.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"

#include <cmath>

using Kavaro::Model;

namespace
{
struct Case
{
    int x;
    int y;
    int parameter;
    int frames;
};

void checkTable(Model::Value model, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE("control at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        auto instance = EditorTest::makeInstance(model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        panel.idle(true);
        auto& first = instance->getProcessor(0);
        auto& second = instance->getProcessor(1);
        const auto before = EditorTest::valuesOf(first);

        juce::Component* child = EditorTest::childAt(panel, c.x, c.y);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(panel.getBinding(*child), c.parameter);
        if (auto* knob = dynamic_cast<FilmStripKnob*>(child))
        {
            EXPECT_EQ(knob->numFrames, c.frames);
            if (c.frames > 3)
                EditorTest::dragAt(panel, c.x, c.y,
                                   first.getParameterValue(c.parameter) > 0.7f ? 60.0f : -60.0f);
            else
                knob->mouseUp(PyravinTest::mouseEventOn(*knob, {2.0f, 2.0f}, juce::ModifierKeys()));
        }
        else if (dynamic_cast<ImageSlider*>(child) != nullptr)
        {
            EXPECT_EQ(c.frames, 0);
            EditorTest::dragAt(panel, c.x, c.y, first.getParameterValue(c.parameter) > 0.7f ? 40.0f : -40.0f);
        }
        else if (auto* button = dynamic_cast<juce::Button*>(child))
        {
            EXPECT_EQ(c.frames, 2);
            EditorTest::click(*button);
        }
        else
        {
            ADD_FAILURE() << "no control there";
            continue;
        }

        const auto after = EditorTest::valuesOf(first);
        for (int i = 0; i < static_cast<int>(after.size()); ++i)
        {
            if (i == c.parameter)
                EXPECT_NE(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "parameter " << i;
            else
                EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "parameter " << i;
            EXPECT_EQ(second.getParameterValue(i), after[static_cast<size_t>(i)]) << "both processors alike";
        }
        if (auto* knob = dynamic_cast<FilmStripKnob*>(child); knob != nullptr && c.frames > 3)
        {
            panel.idle(true);
            const int expected =
                std::min(static_cast<int>(std::floor(c.frames * after[static_cast<size_t>(c.parameter)])),
                         c.frames - 1);
            EXPECT_EQ(knob->getFrameIndex(), expected);
        }
    }
}
} // namespace

TEST(EditorControlTables, VereRuzirir)
{
    checkTable(Model::MarshallJCM800HotModV2, {{517, 613, 7, 2},
                                               {556, 613, 8, 2},
                                               {610, 613, 6, 111},
                                               {686, 613, 2, 111},
                                               {762, 613, 3, 111},
                                               {838, 613, 4, 111},
                                               {913, 613, 5, 111},
                                               {989, 613, 1, 111}});
}

TEST(EditorControlTables, DodudOridud)
{
    checkTable(Model::VudaveDuzeder, {{345, 608, 6, 111},
                                      {561, 608, 7, 111},
                                      {507, 608, 8, 111},
                                      {453, 608, 9, 111},
                                      {399, 608, 10, 111},
                                      {645, 608, 12, 111},
                                      {861, 608, 13, 111},
                                      {807, 608, 14, 111},
                                      {753, 608, 15, 111},
                                      {699, 608, 16, 111},
                                      {999, 608, 19, 111},
                                      {944, 608, 18, 111},
                                      {1243, 608, 21, 111},
                                      {1078, 608, 22, 111},
                                      {1133, 608, 23, 111},
                                      {1188, 608, 24, 111},
                                      {372, 654, 11, 2},
                                      {904, 608, 17, 2},
                                      {1039, 608, 20, 2}});
}

TEST(EditorControlTables, DidurarivOvizudAvurazoro)
{
    checkTable(Model::DidurarivOvizudAvurazoro,
               {{1060, 545, 7, 111}, {846, 545, 8, 111},   {918, 545, 9, 111},  {989, 545, 10, 111},
                {775, 545, 11, 111}, {1060, 613, 13, 111}, {846, 613, 14, 111}, {918, 613, 15, 111},
                {989, 613, 16, 111}, {775, 613, 17, 111},  {459, 579, 19, 111}, {528, 579, 20, 111},
                {665, 579, 21, 111}, {596, 579, 22, 111},  {1296, 579, 3, 111}, {1226, 579, 4, 111},
                {1155, 579, 5, 111}, {729, 579, 1, 2},     {1114, 545, 6, 2},   {1114, 613, 12, 2},
                {665, 620, 23, 3},   {528, 620, 18, 2},    {1225, 632, 2, 2}});
}

TEST(EditorControlTables, GraphicEq)
{
    checkTable(Model::MarrowindGEQ10, {{64, 227, 1, 0},
                                       {104, 227, 2, 0},
                                       {145, 227, 3, 0},
                                       {186, 227, 4, 0},
                                       {227, 227, 5, 0},
                                       {267, 227, 6, 0},
                                       {308, 227, 7, 0},
                                       {349, 227, 8, 0},
                                       {390, 227, 9, 0},
                                       {432, 227, 10, 0},
                                       {473, 227, 13, 0},
                                       {100, 396, 11, 99},
                                       {433, 396, 12, 99},
                                       {266, 396, 0, 2}});
}

TEST(EditorControlTables, DigitalReverb)
{
    checkTable(Model::DigitalReverb, {{160, 134, 4, 128},
                                      {270, 134, 5, 128},
                                      {380, 134, 9, 128},
                                      {104, 240, 10, 128},
                                      {215, 240, 11, 128},
                                      {324, 240, 12, 128},
                                      {435, 240, 13, 128},
                                      {266, 396, 0, 2}});
}

TEST(EditorControlTables, DigitalDelay)
{
    // "BPM Sync" is off: the Delay Time knob is the one at (380, 134) after the first idle tick.
    checkTable(Model::DigitalDelay, {{160, 134, 6, 128},
                                     {270, 134, 4, 128},
                                     {104, 302, 12, 128},
                                     {215, 302, 11, 128},
                                     {324, 302, 8, 128},
                                     {435, 302, 9, 128},
                                     {158, 378, 0, 2},
                                     {434, 381, 3, 2},
                                     {102, 381, 10, 2}});
}

TEST(EditorControlTables, Pedals)
{
    checkTable(Model::AirisEffectsLiverkick,
               {{336, 140, 2, 111}, {196, 140, 1, 111}, {266, 222, 3, 111}, {266, 410, 0, 2}});
    checkTable(Model::MaxonApex,
               {{208, 122, 1, 111}, {266, 202, 2, 111}, {327, 122, 3, 111}, {266, 370, 0, 2}});
    std::vector<Case> ge7;
    for (int k = 0; k < 8; ++k)
        ge7.push_back({161 + 30 * k, 174, k + 1, 0});
    ge7.push_back({266, 382, 0, 2});
    checkTable(Model::BossGE7, ge7);
}
