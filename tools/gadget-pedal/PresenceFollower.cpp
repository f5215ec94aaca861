/*
 * Turns what the port lists show into ordered steps for the gadget. follow() compares the listed
 * pair with the followed one and can leave the old pair and take up the new one in a single call.
 * mayBeBound says whether an unbind is due, bound whether the last steps left the gadget bound.
 */
#include "tools/gadget-pedal/PresenceFollower.h"

namespace gadget
{

using Step = PresenceFollower::Step;

bool PresenceFollower::Pair::operator==(const Pair& other) const
{
    return name == other.name && inputId == other.inputId && outputId == other.outputId;
}

std::optional<PresenceFollower::Pair>
PresenceFollower::findPair(const juce::Array<juce::MidiDeviceInfo>& inputs,
                           const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    for (const auto& input : inputs)
        for (const auto& output : outputs)
            if (output.name == input.name)
                return Pair{input.name, input.identifier, output.identifier};
    return std::nullopt;
}

std::vector<Step> PresenceFollower::follow(const std::optional<Pair>& listed)
{
    std::vector<Step> steps;
    // No pair also differs from a followed one. If the identifiers changed with the device open,
    // the whole list is closeDevice, closePorts, unbind, openPorts, setProduct, bind, openDevice.
    if (followed.has_value() && listed != followed)
        leave(steps);

    // This also fires at a first check without a pedal; with mayBeBound cleared, later ones give
    // no steps.
    if (!followed.has_value() && !listed.has_value() && mayBeBound)
    {
        steps.push_back(Step::unbind);
        mayBeBound = false;
        bound = false;
    }

    if (!followed.has_value() && listed.has_value())
    {
        followed = listed;
        if (mayBeBound)
            steps.push_back(Step::unbind);
        steps.push_back(Step::openPorts);
        steps.push_back(Step::setProduct);
        steps.push_back(Step::bind);
        mayBeBound = true;
        bound = true;
    }

    // Repeated by each call until the caller reports deviceOpened().
    if (followed.has_value() && !deviceOpen)
        steps.push_back(Step::openDevice);
    return steps;
}

std::vector<Step> PresenceFollower::gadgetFailed()
{
    std::vector<Step> steps;
    if (followed.has_value())
    {
        if (deviceOpen)
            steps.push_back(Step::closeDevice);
        steps.push_back(Step::closePorts);
    }
    followed.reset();
    deviceOpen = false;
    // After a failed write the gadget's state is unknown, so the next follow() has to unbind.
    mayBeBound = true;
    bound = false;
    return steps;
}

void PresenceFollower::leave(std::vector<Step>& steps)
{
    if (deviceOpen)
        steps.push_back(Step::closeDevice);
    steps.push_back(Step::closePorts);
    followed.reset();
    deviceOpen = false;
}

} // namespace gadget
