/*
 * Checks the two classes that touch the system's files, using ordinary files and symbolic links in
 * place of configfs, the sound cards' proc folder and the device folder. The gadget tests read
 * back exactly what each call left in a file, down to the newline. The card test walks through a
 * card's life in order: absent, listed without a device node, usable, then listed under another
 * number.
 */
#include "RecordingGadget.h"
#include "TemporaryFolder.h"

#include "tools/gadget-pedal/AlsaCard.h"
#include "tools/gadget-pedal/ConfigfsGadget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using gadget::AlsaCard;
using gadget::ConfigfsGadget;

TEST(ConfigfsGadget, WritesEachValueAsOneLineInItsOwnFile)
{
    gadgettest::RecordingGadget files;
    ConfigfsGadget gadget(files.getDirectory(), "dummy_udc.0");
    const auto udc = gadget.udcFile();
    const auto product = gadget.productFile();

    ASSERT_TRUE(gadget.setProduct("Pivlen boot").wasOk());
    EXPECT_EQ(product.loadFileAsString(), "Pivlen boot\n");
    ASSERT_TRUE(gadget.bind().wasOk());
    EXPECT_EQ(udc.loadFileAsString(), "dummy_udc.0\n");
    EXPECT_EQ(gadget.boundController(), "dummy_udc.0");
    // configfs refuses a bind of a bound gadget: it is not written again.
    ASSERT_TRUE(udc.replaceWithText("dummy_udc.0"));
    ASSERT_TRUE(gadget.bind().wasOk());
    // The file was put back without the newline that a bind writes, so its absence here shows that
    // the second bind wrote nothing.
    EXPECT_EQ(udc.loadFileAsString(), "dummy_udc.0");

    ASSERT_TRUE(gadget.unbind().wasOk());
    EXPECT_EQ(udc.loadFileAsString(), "\n");
    EXPECT_EQ(gadget.boundController(), "");
    // ... nor an unbind of an unbound one.
    ASSERT_TRUE(udc.replaceWithText(""));
    ASSERT_TRUE(gadget.unbind().wasOk());
    // An unbind that wrote would have left a newline in the emptied file.
    EXPECT_EQ(udc.loadFileAsString(), "");

    ASSERT_TRUE(gadget.setProduct("Pivlen").wasOk());
    EXPECT_EQ(product.loadFileAsString(), "Pivlen\n");
}

TEST(ConfigfsGadget, SaysWhyAWriteFailed)
{
    gadgettest::RecordingGadget files;
    ConfigfsGadget gadget(files.getDirectory(), "dummy_udc.0");
    // A gadget held by a different controller is an error, not the already bound case that
    // succeeds without a write.
    ASSERT_TRUE(gadget.udcFile().replaceWithText("other_udc.3\n"));
    const auto boundElsewhere = gadget.bind();
    EXPECT_TRUE(boundElsewhere.failed());
    EXPECT_TRUE(boundElsewhere.getErrorMessage().contains("bound to other_udc.3"))
        << boundElsewhere.getErrorMessage();

    // configfs has every file already: the gadget never makes one.
    ConfigfsGadget missing(files.getDirectory().getChildFile("absent"), "dummy_udc.0");
    const auto noFile = missing.setProduct("Pivlen");
    EXPECT_TRUE(noFile.failed());
    EXPECT_TRUE(noFile.getErrorMessage().contains("No such file")) << noFile.getErrorMessage();
    EXPECT_FALSE(missing.productFile().exists());
}

TEST(AlsaCard, FindsTheRawMidiNodeOfTheCardItsIdNamesWhateverItsNumber)
{
    gadgettest::TemporaryFolder root("pivlen-alsa-card");
    const auto proc = root.getChildFile("asound");
    const auto dev = root.getChildFile("snd");
    proc.createDirectory();
    dev.createDirectory();
    AlsaCard card("pedal", proc, dev);

    EXPECT_FALSE(card.cardNumber().has_value());
    // Without a card the result is a descriptor that is not open, which callers can test before
    // reading.
    EXPECT_FALSE(card.openDevice().isOpen());

    // As the kernel lists a card: a link from its id to its folder.
    ASSERT_EQ(::symlink("card3", proc.getChildFile("pedal").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(card.cardNumber(), 3);
    // The card is listed before its device node is there.
    EXPECT_FALSE(card.rawMidiNode().has_value());
    EXPECT_FALSE(card.openDevice().isOpen());

    // Two nodes with different contents, so that the text read below proves which one was opened.
    ASSERT_TRUE(dev.getChildFile("midiC3D0").replaceWithText("card three"));
    ASSERT_TRUE(dev.getChildFile("midiC4D0").replaceWithText("card four"));
    EXPECT_EQ(card.rawMidiNode(), dev.getChildFile("midiC3D0"));
    auto opened = card.openDevice();
    ASSERT_TRUE(opened.isOpen());
    juce::uint8 buffer[32];
    const int got = opened.readAvailable(buffer, (int)sizeof(buffer));
    EXPECT_EQ(juce::String::fromUTF8((const char*)buffer, std::max(0, got)), "card three");

    // A new bind may give the card another number.
    ASSERT_TRUE(proc.getChildFile("pedal").deleteFile());
    ASSERT_EQ(::symlink("card4", proc.getChildFile("pedal").getFullPathName().toRawUTF8()), 0);
    // The same AlsaCard object follows the changed link, so the number must be looked up on each
    // call and not remembered.
    EXPECT_EQ(card.rawMidiNode(), dev.getChildFile("midiC4D0"));

    // Only "card" followed by digits up to the end counts: these have a letter for the number, no
    // number, another prefix, and something after the number.
    for (const auto* target : {"cardX", "card", "pcm3", "card3/"})
    {
        SCOPED_TRACE(target);
        ASSERT_TRUE(proc.getChildFile("pedal").deleteFile());
        ASSERT_EQ(::symlink(target, proc.getChildFile("pedal").getFullPathName().toRawUTF8()), 0);
        EXPECT_FALSE(card.cardNumber().has_value());
    }
    EXPECT_FALSE(AlsaCard("other", proc, dev).cardNumber().has_value());
}
