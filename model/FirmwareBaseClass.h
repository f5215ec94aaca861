#pragma once

#include <juce_core/juce_core.h>

/** One firmware image held in memory, with the product it is for, its version text and its
    build (SVN) number. The image bytes are constant data owned by the program, never freed
    here; a concrete image sets imageData and imageSize in its constructor. */
class FirmwareBaseClass
{
public:
    FirmwareBaseClass(const juce::String& productName, const juce::String& version,
                      juce::int32 svnNumber);
    virtual ~FirmwareBaseClass();

    virtual const juce::uint8* getData() const;
    virtual juce::int32 getSize() const;
    virtual juce::String getProductName() const;
    virtual void setProductName(const juce::String& newProductName);
    virtual juce::String getVersion() const;
    virtual juce::int32 getSvnNumber() const;
    virtual void setAuxValue(juce::int32 value);
    virtual juce::int32 getAuxValue() const;

protected:
    const juce::uint8* imageData = nullptr;
    juce::int32 imageSize = 0;
    juce::String productName;
    juce::String version;
    juce::int32 svnNumber;
    juce::int32 auxValue = 0;
};
