// The model selector on its own, over the real application: which models each slot lists and in which order,
// the rows the table gets, the layout at two sizes, and a row's picture and texts under and away from the
// mouse.

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/popups/ModelSelectorTableItem.h"
#include "graphics/resources/BinaryResources.h"
#include "views/ViewsFixture.h"

#include <cmath>
#include <string>
#include <vector>

using ViewsTest::Application;

namespace
{
std::vector<std::string> namesOf(const std::vector<Kavaro::Model::Value>& models)
{
    std::vector<std::string> names;
    for (const auto model : models)
        names.push_back(Kavaro::Model::getDescriptor(model)->name.toStdString());
    return names;
}

const std::vector<std::string> stompboxes = {"Divu Vu R7", "Vezidozu Vovizeviz", "Zuv Edode Vuviri"};
const std::vector<std::string> amplifiers = {"Didurariv Ovizud Avurazoro", "Dodud-Oridud", "Vere Ruzirir"};
const std::vector<std::string> effects = {"Digital Delay", "Digital Reverb", "Graphic Eq"};
} // namespace

// Each slot lists the registered models of its kind by name, ignoring case; the cabinet slot lists none and
// shows the notice from the next idle tick; the rows hold the models in that order, one per row.
TEST(ModelSelector, ModelsAndRowsPerSlot)
{
    Application app;
    ModelSelectorComponent selector(app.application(), 4, 1);
    auto& list = selector.getList();
    struct Case
    {
        int slot;
        const std::vector<std::string>* expected;
    } cases[] = {{0, &stompboxes}, {1, &stompboxes}, {3, &stompboxes}, {-1, &stompboxes}, {10, &stompboxes},
                 {4, &amplifiers}, {5, nullptr},     {6, &effects},    {8, &effects},     {9, &effects}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slot);
        selector.setSlotId(c.slot);
        EXPECT_EQ(selector.getSlotId(), c.slot);
        const auto expected = c.expected != nullptr ? *c.expected : std::vector<std::string>{};
        EXPECT_EQ(namesOf(list.getListedModels()), expected);
        ASSERT_EQ(list.getNumRows(), static_cast<int>(expected.size()));
        for (int row = 0; row < list.getNumRows(); ++row)
        {
            std::unique_ptr<juce::Component> cell(list.refreshComponentForCell(row, 1, false, nullptr));
            auto* item = dynamic_cast<ModelSelectorTableItem*>(cell.get());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->getNameLabel().getText().toStdString(), expected[static_cast<size_t>(row)]);
            EXPECT_EQ(item->getRow(), row);
        }
        // Beyond the last model the cell stays empty.
        EXPECT_EQ(list.refreshComponentForCell(list.getNumRows(), 1, false, nullptr), nullptr);
        selector.idle(true);
        EXPECT_EQ(selector.getNotice().isVisible(), expected.empty());
    }
}

// With two columns the models fill the grid row by row and the last row's second cell is empty.
TEST(ModelSelector, TwoColumnsFillRowByRow)
{
    Application app;
    ModelSelectorTableListBox list(app.application(), 6, 2);
    EXPECT_EQ(list.getNumRows(), 2);
    EXPECT_EQ(list.getWidth(), 3000);
    std::unique_ptr<juce::Component> cell(list.refreshComponentForCell(1, 1, false, nullptr));
    ASSERT_NE(dynamic_cast<ModelSelectorTableItem*>(cell.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ModelSelectorTableItem*>(cell.get())->getModel(), Kavaro::Model::MarrowindGEQ10);
    EXPECT_EQ(list.refreshComponentForCell(1, 2, false, nullptr), nullptr);
    // A press on the empty cell chooses nothing and says nothing.
    auto* before = app.application().getController().getInstance(6);
    list.cellClicked(1, 2, PyravinTest::mouseEventOn(list, {}, juce::ModifierKeys()));
    EXPECT_EQ(app.application().getController().getInstance(6), before);
}

// The layout at the reference size and at half of it: the list, its rows and column, the notice (whose font
// keeps its height) and the disclaimer (whose font scales); a row's texts scale with the row.
TEST(ModelSelector, LayoutAtTwoSizes)
{
    Application app;
    ModelSelectorComponent selector(app.application(), 6, 1);
    EXPECT_EQ(selector.getName(), "ModelSelectorView");
    EXPECT_EQ(selector.getWidth(), 1600);
    EXPECT_EQ(selector.getHeight(), 840);
    EXPECT_EQ(selector.getDisclaimer().getText(), ModelSelectorComponent::disclaimerText);
    EXPECT_EQ(selector.getNotice().getText(), "No results found for the specified criteria");
    struct Case
    {
        int width, height;
        const char* list;
        int rowHeight, columnWidth;
        float disclaimerFont;
        const char* notice;
        const char* disclaimer;
        float nameFont, descriptionFont;
    } cases[] = {
        {1600, 840, "50 0 1500 540", 180, 1600, 18.0f, "0 122 1600 36", "100 554 1400 72", 30.0f, 24.0f},
        {800, 420, "25 0 750 270", 90, 800, 9.0f, "0 61 800 18", "50 277 700 36", 15.0f, 12.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        selector.setSize(c.width, c.height);
        EXPECT_EQ(ViewsTest::boundsOf(selector.getList()), c.list);
        EXPECT_EQ(selector.getList().getRowHeight(), c.rowHeight);
        EXPECT_EQ(selector.getList().getHeader().getColumnWidth(1), c.columnWidth);
        EXPECT_EQ(ViewsTest::boundsOf(selector.getNotice()), c.notice);
        EXPECT_FLOAT_EQ(selector.getNotice().getFont().getHeight(), 14.0f);
        EXPECT_TRUE(selector.getNotice().getFont().isItalic());
        EXPECT_EQ(ViewsTest::boundsOf(selector.getDisclaimer()), c.disclaimer);
        EXPECT_FLOAT_EQ(selector.getDisclaimer().getFont().getHeight(), c.disclaimerFont);

        ModelSelectorTableItem row(selector.getList(), 0, 1, Kavaro::Model::BossGE7);
        row.setSize(c.columnWidth, c.rowHeight);
        EXPECT_FLOAT_EQ(row.getNameLabel().getFont().getHeight(), c.nameFont);
        EXPECT_FLOAT_EQ(row.getDescriptionLabel().getFont().getHeight(), c.descriptionFont);
        const double s = c.rowHeight / 180.0;
        EXPECT_NEAR(row.getNameLabel().getBounds().getCentreX(), 945 * s, 1.0);
        EXPECT_NEAR(row.getNameLabel().getBounds().getCentreY(), 24 * s, 1.0);
    }
}

// A row draws its picture at 0.8 of its opacity over white, fully opaque under the mouse, with a grey line at
// the bottom; its texts turn to the hover accent under the mouse and back to black when it leaves.
TEST(ModelSelector, RowPictureAndTextsFollowTheMouse)
{
    Application app;
    ModelSelectorTableListBox list(app.application(), 0, 1);
    ModelSelectorTableItem row(list, 0, 1, Kavaro::Model::BossGE7);
    EXPECT_EQ(row.getNameLabel().getText(), "Divu Vu R7");
    EXPECT_EQ(row.getDescriptionLabel().getText(), "7 band graphic eq");
    EXPECT_EQ(row.getNameLabel().getFont().getTypefaceName(),
              juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()).getTypefaceName());
    EXPECT_EQ(ModelSelectorTableItem::getHoverColour(), juce::Colour(109, 181, 208));
    ASSERT_TRUE(BinaryResources::getImage("Selector.png", Kavaro::Model::BossGE7).isValid());

    const juce::Image away = PyravinTest::paintToImage(row);
    row.mouseEnter(PyravinTest::mouseEventOn(row, {10.0f, 10.0f}, juce::ModifierKeys()));
    EXPECT_TRUE(row.isHovered());
    EXPECT_EQ(row.getNameLabel().findColour(juce::Label::textColourId), juce::Colour(109, 181, 208));
    EXPECT_EQ(row.getDescriptionLabel().findColour(juce::Label::textColourId), juce::Colour(109, 181, 208));
    const juce::Image over = PyravinTest::paintToImage(row);
    row.mouseExit(PyravinTest::mouseEventOn(row, {-1.0f, -1.0f}, juce::ModifierKeys()));
    EXPECT_EQ(row.getNameLabel().findColour(juce::Label::textColourId), juce::Colours::black);
    EXPECT_EQ(PyravinTest::paintToImage(row).getPixelAt(100, 90), away.getPixelAt(100, 90));

    // Inside the picture (240 x 135 scaled to 320 x 180 at the left), away from the texts: every probed pixel
    // is white mixed with 0.8 of the picture's.
    int compared = 0;
    for (int x = 20; x < 320; x += 37)
        for (int y = 10; y < 170; y += 23)
        {
            const juce::Colour picture = over.getPixelAt(x, y);
            const juce::Colour shown = away.getPixelAt(x, y);
            EXPECT_EQ(shown.getAlpha(), 255);
            for (const auto channel :
                 {&juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue})
            {
                const double expected = 0.8 * (picture.*channel)() + 0.2 * 255.0;
                EXPECT_NEAR((shown.*channel)(), expected, 2.0) << x << "," << y;
            }
            compared += picture != juce::Colours::white ? 1 : 0;
        }
    EXPECT_GT(compared, 10);
    // The separator on the last pixel line, across the row.
    for (const int x : {0, 700, 1499})
        EXPECT_EQ(away.getPixelAt(x, 179), juce::Colour(149, 149, 149)) << x;
}
