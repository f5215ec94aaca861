/*
 * Keeps an image's bytes, length and identity behind plain accessors. The constructor takes only
 * the identity, so getData answers null and getSize 0 until a derived constructor has set both.
 */
#include "model/FirmwareBaseClass.h"

FirmwareBaseClass::FirmwareBaseClass(const juce::String& productNameToUse,
                                     const juce::String& versionToUse, juce::int32 svnNumberToUse)
    : productName(productNameToUse)
    , version(versionToUse)
    , svnNumber(svnNumberToUse)
{
}

FirmwareBaseClass::~FirmwareBaseClass() = default;

const juce::uint8* FirmwareBaseClass::getData() const
{
    // Hands out the stored pointer itself, not a copy, so the bytes must outlive whoever reads
    // them.
    return imageData;
}

juce::int32 FirmwareBaseClass::getSize() const
{
    return imageSize;
}

juce::String FirmwareBaseClass::getProductName() const
{
    return productName;
}

void FirmwareBaseClass::setProductName(const juce::String& newProductName)
{
    productName = newProductName;
}

juce::String FirmwareBaseClass::getVersion() const
{
    return version;
}

juce::int32 FirmwareBaseClass::getSvnNumber() const
{
    return svnNumber;
}

void FirmwareBaseClass::setAuxValue(juce::int32 value)
{
    auxValue = value;
}

juce::int32 FirmwareBaseClass::getAuxValue() const
{
    return auxValue;
}
