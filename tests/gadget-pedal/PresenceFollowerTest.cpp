/*
 * Each test plays the caller of a PresenceFollower: it hands over what the ports list, compares
 * the steps that come back and reports what became of them, since the next answer depends on that
 * report. The first test runs whole sequences of checks from a table, the second looks at the
 * steps a failed gadget write gives back, and the third at how two port lists become a pair. The
 * steps are compared as text and not carried out.
 */
#include "tools/gadget-pedal/PresenceFollower.h"

#include <gtest/gtest.h>

namespace
{

using gadget::PresenceFollower;
using Step = PresenceFollower::Step;
using Pair = PresenceFollower::Pair;

// boot and bootAgain differ only in their identifiers, normal in its name too, so a restart can be
// staged with the name kept or changed.
const Pair boot{"Pivlen boot", "in-1", "out-2"};
const Pair bootAgain{"Pivlen boot", "in-3", "out-4"};
const Pair normal{"Pivlen", "in-5", "out-6"};

/** One check: what the ports listed, what came of the device's opening (or a gadget write
    failed), and the steps expected. */
struct Check
{
    std::optional<Pair> listed;
    std::vector<Step> expected;
    // Reported after the steps of the same check are compared, so it shows in the next check. none
    // after an openDevice means the device has not opened: the next check expects openDevice
    // again.
    enum class Outcome
    {
        none,
        deviceOpens,
        deviceLost,
        gadgetFails
    } outcome = Outcome::none;
};

using Outcome = Check::Outcome;

const char* nameOf(Step step)
{
    // Indexed by the step's number: the order must be that of Step's enumerators, and a new step
    // needs its name here.
    const char* names[] = {"closeDevice", "closePorts", "unbind",    "openPorts",
                           "setProduct",  "bind",       "openDevice"};
    return names[(int)step];
}

// Joins the names with single spaces so that a mismatch prints readable steps: unbind then bind
// gives "unbind bind", no steps give an empty string.
std::string describe(const std::vector<Step>& steps)
{
    std::string text;
    for (const auto step : steps)
        text += std::string(text.empty() ? "" : " ") + nameOf(step);
    return text;
}

} // namespace

TEST(PresenceFollower, BindsTheGadgetExactlyWhileThePedalIsListedUnderItsName)
{
    // No unbind here: goAway has already done it. firstUp starts with one because a new follower
    // can't know what was bound before it.
    const std::vector<Step> comeUp = {Step::openPorts, Step::setProduct, Step::bind,
                                      Step::openDevice};
    const std::vector<Step> firstUp = {Step::unbind, Step::openPorts, Step::setProduct, Step::bind,
                                       Step::openDevice};
    const std::vector<Step> goAway = {Step::closeDevice, Step::closePorts, Step::unbind};
    // The checks of a case run in order on one follower. In the last case the write fails after
    // goAway; the device and ports count as closed by then, so the next check expects unbind
    // alone, and with no failure reported after that, the third expects nothing.
    const struct
    {
        const char* name;
        std::vector<Check> checks;
        // The name of the pair still followed after the last check; empty when none is, and then
        // the gadget must be unbound too.
        juce::String product;
    } cases[] = {
        {"at the start it unbinds whatever bound the gadget before, then binds it",
         {{boot, firstUp, Outcome::deviceOpens}, {boot, {}}},
         "Pivlen boot"},
        {"the device is opened again at each check until the card is there",
         {{boot, firstUp},
          {boot, {Step::openDevice}},
          {boot, {Step::openDevice}, Outcome::deviceOpens},
          {boot, {}}},
         "Pivlen boot"},
        {"a restart: unbound while away, bound under the new name when back",
         {{boot, firstUp, Outcome::deviceOpens},
          {std::nullopt, goAway},
          {std::nullopt, {}},
          {normal, comeUp, Outcome::deviceOpens},
          {normal, {}}},
         "Pivlen"},
        {"gone and back between two checks: new identifiers are a restart",
         {{boot, firstUp, Outcome::deviceOpens},
          {bootAgain,
           {Step::closeDevice, Step::closePorts, Step::unbind, Step::openPorts, Step::setProduct,
            Step::bind, Step::openDevice},
           Outcome::deviceOpens}},
         "Pivlen boot"},
        {"gone before its device opened: nothing to close but the ports",
         {{boot, firstUp}, {std::nullopt, {Step::closePorts, Step::unbind}}, {std::nullopt, {}}},
         ""},
        {"half a pair is no pedal: never bound",
         {{std::nullopt, {Step::unbind}}, {std::nullopt, {}}},
         ""},
        {"a device lost under it is opened again",
         {{boot, firstUp, Outcome::deviceOpens},
          {boot, {}, Outcome::deviceLost},
          {boot, {Step::openDevice}, Outcome::deviceOpens},
          {boot, {}}},
         "Pivlen boot"},
        {"a failed bind closes what is open and starts again from an unbind",
         {{boot, firstUp, Outcome::gadgetFails}, {boot, firstUp, Outcome::deviceOpens}},
         "Pivlen boot"},
        {"a failed unbind while the pedal is away is tried again",
         {{boot, firstUp, Outcome::deviceOpens},
          {std::nullopt, goAway, Outcome::gadgetFails},
          {std::nullopt, {Step::unbind}},
          {std::nullopt, {}}},
         ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenceFollower follower;
        for (size_t i = 0; i < c.checks.size(); ++i)
        {
            SCOPED_TRACE("check " + std::to_string(i));
            const auto& check = c.checks[i];
            // follow comes before the report: the outcome answers the steps just returned. What
            // gadgetFailed returns is dropped here and checked in the next test.
            EXPECT_EQ(describe(follower.follow(check.listed)), describe(check.expected));
            if (check.outcome == Outcome::deviceOpens)
                follower.deviceOpened();
            else if (check.outcome == Outcome::deviceLost)
                follower.deviceLost();
            else if (check.outcome == Outcome::gadgetFails)
                follower.gadgetFailed();
        }
        const auto& followed = follower.getFollowed();
        EXPECT_EQ(followed.has_value() ? followed->name : juce::String(), c.product);
        EXPECT_EQ(follower.isBound(), c.product.isNotEmpty());
    }
}

TEST(PresenceFollower, UndoesWhatIsOpenWhenAGadgetWriteFails)
{
    PresenceFollower follower;
    follower.follow(boot);
    // openDevice was asked for but deviceOpened never reported, so only the ports are there to
    // close.
    EXPECT_EQ(describe(follower.gadgetFailed()), describe({Step::closePorts}));

    follower.follow(boot);
    follower.deviceOpened();
    EXPECT_EQ(describe(follower.gadgetFailed()), describe({Step::closeDevice, Step::closePorts}));
    EXPECT_FALSE(follower.getFollowed().has_value());
    // The failure before this one has already given up the pair and all that was open, so a second
    // in a row has nothing to undo.
    EXPECT_EQ(describe(follower.gadgetFailed()), describe({}));
}

TEST(PresenceFollower, TakesThePedalOnlyWhenBothItsPortsAreListed)
{
    auto info = [](const char* name, const char* id) { return juce::MidiDeviceInfo(name, id); };
    // The matching input is second and the matching output first, so pairing by position or taking
    // the first entries would fail.
    const juce::Array<juce::MidiDeviceInfo> inputs = {info("Other", "in-1"),
                                                      info("Pivlen boot", "in-2")};
    const juce::Array<juce::MidiDeviceInfo> outputs = {info("Pivlen boot", "out-3"),
                                                       info("Another", "out-4")};

    const auto pair = PresenceFollower::findPair(inputs, outputs);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(*pair, (Pair{"Pivlen boot", "in-2", "out-3"}));

    EXPECT_FALSE(PresenceFollower::findPair(inputs, {}).has_value());
    EXPECT_FALSE(PresenceFollower::findPair({}, outputs).has_value());
    // Both ports are listed, but under different names, which makes no pair.
    EXPECT_FALSE(
        PresenceFollower::findPair({info("Pivlen boot", "in-2")}, {info("Pivlen", "out-3")})
            .has_value());
}
