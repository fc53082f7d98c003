#pragma once

// What a text adds to a painted picture: the pixels that change when it is drawn over what is behind it, its
// pieces (8-connected), and the WCAG 2 contrast between two colours.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PyravinTest
{

/** The pixels of a picture that a drawing changed. */
struct Ink
{
    int width = 0, height = 0;
    std::vector<bool> on;

    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && on[static_cast<size_t>(y * width + x)];
    }

    /** The smallest rectangle that holds every inked pixel; empty when there is none. */
    juce::Rectangle<int> bounds() const
    {
        juce::Rectangle<int> box;
        bool any = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y))
                {
                    const juce::Rectangle<int> pixel(x, y, 1, 1);
                    box = any ? box.getUnion(pixel) : pixel;
                    any = true;
                }
        return box;
    }

    /** The most rows in a row that hold ink: the height of the tallest line of a text (its capitals or
        figures, with ascenders where the line has them). */
    int tallestLine() const
    {
        int tallest = 0, run = 0;
        for (int y = 0; y < height; ++y)
        {
            bool any = false;
            for (int x = 0; x < width && !any; ++x)
                any = at(x, y);
            run = any ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
        return tallest;
    }

    /** The 8-connected pieces, each as the picture's size with only its own pixels on. */
    std::vector<Ink> pieces() const
    {
        std::vector<Ink> found;
        std::vector<bool> seen(on.size(), false);
        for (int start = 0; start < width * height; ++start)
        {
            if (!on[static_cast<size_t>(start)] || seen[static_cast<size_t>(start)])
                continue;
            Ink piece{width, height, std::vector<bool>(on.size(), false)};
            std::vector<int> stack{start};
            seen[static_cast<size_t>(start)] = true;
            while (!stack.empty())
            {
                const int i = stack.back();
                stack.pop_back();
                piece.on[static_cast<size_t>(i)] = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int x = i % width + dx, y = i / width + dy;
                        if (at(x, y) && !seen[static_cast<size_t>(y * width + x)])
                        {
                            seen[static_cast<size_t>(y * width + x)] = true;
                            stack.push_back(y * width + x);
                        }
                    }
            }
            found.push_back(std::move(piece));
        }
        return found;
    }

    /** The shape stretched over a grid of n x n cells (each cell takes the pixel at its centre), so that
        shapes of different sizes and widths can be compared. */
    std::vector<bool> shape(int n = 12) const
    {
        const auto box = bounds().toFloat();
        std::vector<bool> cells;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                cells.push_back(
                    at(static_cast<int>(box.getX() + (static_cast<float>(i) + 0.5f) * box.getWidth() /
                                                         static_cast<float>(n)),
                       static_cast<int>(box.getY() + (static_cast<float>(j) + 0.5f) * box.getHeight() /
                                                         static_cast<float>(n))));
        return cells;
    }
};

/** The pixels where `drawn` differs from `blank` (the same picture without the text) by more than half the
    range in any channel, alpha included. */
inline Ink inkBetween(const juce::Image& blank, const juce::Image& drawn)
{
    Ink ink{drawn.getWidth(), drawn.getHeight(),
            std::vector<bool>(static_cast<size_t>(drawn.getWidth() * drawn.getHeight()), false)};
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
        {
            const auto a = blank.getPixelAt(x, y), b = drawn.getPixelAt(x, y);
            const int most =
                std::max({std::abs(a.getAlpha() - b.getAlpha()), std::abs(a.getRed() - b.getRed()),
                          std::abs(a.getGreen() - b.getGreen()), std::abs(a.getBlue() - b.getBlue())});
            ink.on[static_cast<size_t>(y * ink.width + x)] = most > 127;
        }
    return ink;
}

/** The relative luminance of an opaque colour (WCAG 2: sRGB channels linearised, weighted 0.2126, 0.7152,
    0.0722). */
inline double relativeLuminance(juce::Colour c)
{
    const auto linear = [](juce::uint8 channel)
    {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

/** The WCAG 2 contrast ratio of two opaque colours: (lighter + 0.05) / (darker + 0.05), 1 to 21. */
inline double contrastRatio(juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace PyravinTest
