#pragma once

#include "controller/ControllerIF.h"

namespace model
{

/** The model as the controller sees it: it answers requests with messages to the controller. */
class ModelInterface : public message::Listener
{
public:
    explicit ModelInterface(controller::ControllerIF* controllerToUse)
        : controller(controllerToUse)
    {
    }
    ~ModelInterface() override = default;

    /** The next package of the image, empty once the image is exhausted. */
    virtual juce::Array<juce::uint8> getNextPackage() = 0;
    virtual juce::String getProductName() = 0;
    virtual juce::String getVersion() = 0;
    virtual juce::String getSvnNumberText() = 0;
    virtual juce::String getHelpText() = 0;
    virtual void rewind() = 0;

protected:
    controller::ControllerIF* const controller;
};

} // namespace model
