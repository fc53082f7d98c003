/*
 * Paints the whole artwork catalogue and packs it into one zip archive per archive name, then
 * writes a contact sheet of previews as a PNG; a separate entry point writes the application icon.
 * Entries whose look key matches share one painted image and its PNG bytes, yet each still gets
 * its own archive entry and preview. All painting is done before the first archive is written, so
 * the archives, previews and caches are held in memory until then. A failure stops the run, sets
 * the error text and leaves files already written in place.
 */
#include "ArtWriter.h"

#include "Painters.h"
#include "Product.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace KavaroArt
{

namespace
{
/** The archives' entries all carry this time stamp, so the archives are the same bytes on every run. */
const juce::Time entryTime(2026, 0, 1, 12, 0, 0, 0, false);

juce::MemoryBlock encodePng(const juce::Image& image)
{
    // The stream may grow the block beyond the bytes written; flush trims it to the PNG's real
    // size before it is returned.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    juce::PNGImageFormat().writeImageToStream(image, out);
    out.flush();
    return block;
}

/** Images that look the same (same kind, look, size and label) are painted and encoded once. A panel's
    captions and a cabinet picture's side (in its name) are part of its look. */
std::string lookKey(const Entry& e)
{
    // CabMarshallLeft.png and CabMarshallRight.png agree in everything but their name, so without
    // it one would get the other's picture.
    const bool named = !e.captions.empty() || e.kind == Kind::Cabinet;
    // KnobDefault.png and KnobTuner.png both give "2/Application/111/128x128/" and share one
    // strip. Whatever else changes how an entry is painted must enter the key, and two looks must
    // not share a name.
    return std::to_string(static_cast<int>(e.kind)) + "/" + e.look->name + "/" + std::to_string(e.frames) +
           "/" + std::to_string(e.width) + "x" + std::to_string(e.height) + "/" + e.label +
           (named ? "/" + e.name : "");
}

/** Up to three frames of a strip side by side: the first, the middle and the last. */
juce::Image preview(const juce::Image& strip, const Entry& e)
{
    if (e.frames == 1)
        return strip;
    const int shown = e.frames >= 3 ? 3 : e.frames;
    juce::Image sheet(juce::Image::ARGB, e.width * shown, e.height, true);
    juce::Graphics g(sheet);
    for (int i = 0; i < shown; ++i)
    {
        // A strip of 111 frames shows frames 0, 55 and 110; one of two frames shows both, as i is
        // then the frame itself.
        const int frame = shown == 3 ? (i == 0 ? 0 : i == 1 ? e.frames / 2 : e.frames - 1) : i;
        g.drawImage(strip, i * e.width, 0, e.width, e.height, 0, frame * e.height, e.width, e.height);
    }
    return sheet;
}

juce::Image contactSheet(const std::vector<std::pair<const Entry*, juce::Image>>& previews)
{
    constexpr int columns = 8;
    constexpr int cellWidth = 260;
    constexpr int cellHeight = 210;
    constexpr int header = 90;
    // Rounds up so that a part-filled last row gets its space: 17 previews need (17 + 7) / 8 = 3
    // rows.
    const int rows = (static_cast<int>(previews.size()) + columns - 1) / columns;
    juce::Image sheet(juce::Image::RGB, columns * cellWidth, header + rows * cellHeight, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff3a3f45));
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()).withHeight(34.0f));
    g.drawText(juce::String(Product::name) + ": artwork (" + juce::String(previews.size()) + " images)", 20,
               20, columns * cellWidth - 40, 50, juce::Justification::centredLeft);
    const auto label = juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFont()).withHeight(13.0f);
    for (size_t i = 0; i < previews.size(); ++i)
    {
        const auto& [entry, image] = previews[i];
        const int x = static_cast<int>(i % columns) * cellWidth;
        const int y = header + static_cast<int>(i / columns) * cellHeight;
        // A checkerboard shows transparency.
        for (int cy = 0; cy < cellHeight - 44; cy += 12)
            for (int cx = 0; cx < cellWidth - 12; cx += 12)
            {
                g.setColour(((cx + cy) / 12) % 2 == 0 ? juce::Colour(0xff5a6068) : juce::Colour(0xff4e535a));
                g.fillRect(x + 6 + cx, y + 6 + cy, 12, 12);
            }
        // Large pictures shrink to the 244 x 158 area, keeping their proportions; small ones, such
        // as the 72 pixel icons, stay at their own size.
        g.drawImage(image,
                    juce::Rectangle<float>(static_cast<float>(x + 8), static_cast<float>(y + 8),
                                           cellWidth - 16.0f, cellHeight - 52.0f),
                    juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour(juce::Colours::white);
        g.setFont(label);
        g.drawText(entry->name, x + 6, y + cellHeight - 42, cellWidth - 12, 18, juce::Justification::centred);
        g.setColour(juce::Colour(0xffb8c2cc));
        g.drawText(juce::String(entry->archive) +
                       (entry->frames > 1 ? " - " + juce::String(entry->frames) + " frames" : ""),
                   x + 6, y + cellHeight - 24, cellWidth - 12, 18, juce::Justification::centred);
    }
    return sheet;
}
} // namespace

bool writeAll(const juce::File& folder, const juce::File& contactSheetFile, juce::String& error)
{
    if (!folder.createDirectory())
    {
        error = "Cannot create " + folder.getFullPathName();
        return false;
    }
    std::map<std::string, juce::Image> painted;
    std::map<std::string, juce::MemoryBlock> encoded;
    std::map<std::string, std::unique_ptr<juce::ZipFile::Builder>> archives;
    // The map iterates in name order; this list keeps the order in which the catalogue first names
    // each archive.
    std::vector<std::string> archiveOrder;
    std::vector<std::pair<const Entry*, juce::Image>> previews;

    for (const auto& entry : catalogue())
    {
        const auto key = lookKey(entry);
        if (painted.count(key) == 0)
        {
            painted[key] = paint(entry);
            encoded[key] = encodePng(painted[key]);
        }
        auto& builder = archives[entry.archive];
        if (builder == nullptr)
        {
            builder = std::make_unique<juce::ZipFile::Builder>();
            archiveOrder.push_back(entry.archive);
        }
        const auto& bytes = encoded[key];
        // The builder owns the stream and reads it only when the archive is written; the stream
        // holds its own copy of the bytes. 9 is the strongest compression.
        builder->addEntry(new juce::MemoryInputStream(bytes.getData(), bytes.getSize(), true), 9, entry.name,
                          entryTime);
        // The pointer stays valid because the catalogue is a static list that is built once.
        previews.emplace_back(&entry, preview(painted[key], entry));
    }

    for (const auto& name : archiveOrder)
    {
        const auto file = folder.getChildFile(juce::String(name) + ".rsc");
        // FileOutputStream appends to an existing file, so an old archive has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (!out.openedOk() || !archives[name]->writeToStream(out, nullptr))
        {
            error = "Cannot write " + file.getFullPathName();
            return false;
        }
    }

    const auto& sheetFile = contactSheetFile;
    sheetFile.getParentDirectory().createDirectory();
    sheetFile.deleteFile();
    juce::FileOutputStream sheetOut(sheetFile);
    if (!sheetOut.openedOk() || !juce::PNGImageFormat().writeImageToStream(contactSheet(previews), sheetOut))
    {
        error = "Cannot write " + sheetFile.getFullPathName();
        return false;
    }
    return true;
}

bool writeApplicationIcon(const juce::File& file, int size, juce::String& error)
{
    if (!file.getParentDirectory().createDirectory())
    {
        error = "Cannot create " + file.getParentDirectory().getFullPathName();
        return false;
    }
    const juce::MemoryBlock png = encodePng(paintApplicationIcon(size));
    // The data goes to a temporary file that then replaces the target, so a failed write leaves
    // the former icon intact.
    if (!file.replaceWithData(png.getData(), png.getSize()))
    {
        error = "Cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

} // namespace KavaroArt
