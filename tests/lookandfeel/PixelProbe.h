#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace lnftest
{

/** A transparent ARGB image of the given size with paint applied to it. */
inline juce::Image paintImage(int width, int height,
                              const std::function<void(juce::Graphics&)>& paint,
                              juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(background);
    paint(g);
    return image;
}

inline juce::uint32 argbAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

inline juce::uint8 alphaAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha();
}

/** Largest difference of any channel, alpha included. */
inline int channelDistance(juce::Colour a, juce::Colour b)
{
    return juce::jmax(std::abs(a.getAlpha() - b.getAlpha()), std::abs(a.getRed() - b.getRed()),
                      std::abs(a.getGreen() - b.getGreen()), std::abs(a.getBlue() - b.getBlue()));
}

/** The bounding box of the pixels for which matches holds; empty when there are none. */
inline juce::Rectangle<int> boundsWhere(const juce::Image& image,
                                        const std::function<bool(juce::Colour)>& matches)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches(image.getPixelAt(x, y)))
            {
                left = juce::jmin(left, x);
                right = juce::jmax(right, x);
                top = juce::jmin(top, y);
                bottom = juce::jmax(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

/** The bounds of everything drawn onto a transparent image. */
inline juce::Rectangle<int> drawnBounds(const juce::Image& image)
{
    return boundsWhere(image, [](juce::Colour c) { return c.getAlpha() > 0; });
}

/** The most opaque pixel of an image drawn on transparency: a glyph's fully covered pixel
    shows the text colour at its own alpha. */
inline juce::Colour mostOpaquePixel(const juce::Image& image)
{
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt(x, y);
    return best;
}

/** The pixel that differs most from background: where text covers a pixel fully. */
inline juce::Colour mostDifferentPixel(const juce::Image& image, juce::Colour background,
                                       juce::Rectangle<int> area)
{
    juce::Colour best = background;
    int bestDistance = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (channelDistance(c, background) > bestDistance)
            {
                bestDistance = channelDistance(c, background);
                best = c;
            }
        }
    return best;
}

inline bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

} // namespace lnftest
