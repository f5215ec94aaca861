#include "ImageFile.h"
#include "ImageGenerator.h"

#include "firmware/ImageLayout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using firmware::ImageLayout;
using imagegen::ImageFile;
using Bytes = juce::Array<juce::uint8>;

namespace
{

class ImageFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without its folder.
    void SetUp() override { ASSERT_TRUE(folder.createDirectory().wasOk()); }
    void TearDown() override { folder.deleteRecursively(); }

    std::string pathOf(const juce::String& name) const
    {
        return folder.getChildFile(name).getFullPathName().toStdString();
    }

    // Bypasses ImageFile::write so that any bytes can be put on disk. The stream closes on return,
    // so the file is complete before the caller opens it, and an existing file is truncated, which
    // lets one name serve all the broken cases.
    std::string writeRaw(const juce::String& name, const Bytes& bytes) const
    {
        const auto path = pathOf(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.getRawDataPointer()), bytes.size());
        return path;
    }

    // Counts messages, not blocks, with the StartUpdate as 0: message 7 starts at 9 + 6 * 599 =
    // 3603, the position its error text below gives.
    static int messageOffset(int message)
    {
        int offset = 0;
        for (int i = 0; i < message; ++i)
            offset += ImageLayout::messageSize(i);
        return offset;
    }

    // The random suffix keeps tests running at the same time out of each other's folder.
    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("pivlen-imagefile-" +
                          juce::String::toHexString(juce::Random().nextInt64()));
    const Bytes standIn = imagegen::ImageGenerator::buildImage();
};

} // namespace

TEST_F(ImageFileTest, StandInWrittenAsSyxReadsBackUnchanged)
{
    const auto path = pathOf("stand-in.syx");
    ASSERT_TRUE(ImageFile::write(path, standIn).wasOk());
    EXPECT_EQ(juce::File(path).getSize(), ImageLayout::imageSize);

    Bytes image;
    const auto read = ImageFile::read(path, image);
    EXPECT_TRUE(read.wasOk()) << read.getErrorMessage();
    EXPECT_EQ(image, standIn);
}

TEST_F(ImageFileTest, RefusesBrokenImagesNamingFileAndFault)
{
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* fault;
    };
    // The sizes in the fault texts follow from the intact 273162 bytes: without the 9-byte
    // EndOfData 273153 remain, and one added byte gives 273163.
    const std::vector<Case> cases{
        {"empty file", [](Bytes& b) { b.clear(); }, "image is 0 bytes"},
        {"not SysEx at all",
         [](Bytes& b)
         {
             b.clear();
             for (const char c : std::string("firmware 1.0.04\n"))
                 b.add((juce::uint8)c);
         },
         "image is 16 bytes"},
        {"last message missing", [](Bytes& b) { b.removeRange(b.size() - 9, 9); },
         "image is 273153 bytes"},
        {"byte after the last message", [](Bytes& b) { b.add(0xF7); }, "image is 273163 bytes"},
        {"another manufacturer ID in one block",
         [](Bytes& b)
         { b.set(messageOffset(200) + 2, (juce::uint8)(b[messageOffset(200) + 2] ^ 1)); },
         "message 200 at byte 119210: manufacturer ID differs"},
        {"8-bit byte in a block", [](Bytes& b) { b.set(messageOffset(7) + 40, 0x85); },
         "message 7 at byte 3603: byte 40 is not a 7-bit data byte"},
        {"blocks in the wrong order",
         [&](Bytes& b)
         {
             const int size = ImageLayout::blockMessageSize;
             // Copied out before the removal, which moves the later bytes down over it. Put back
             // at byte 9, this message comes first while still carrying block number 1.
             Bytes second(b.getRawDataPointer() + messageOffset(2), size);
             b.removeRange(messageOffset(2), size);
             b.insertArray(messageOffset(1), second.getRawDataPointer(), size);
         },
         "message 1 at byte 9: block number 1, expected 0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto bytes = standIn;
        c.spoil(bytes);
        const auto path = writeRaw("broken.syx", bytes);

        // Filled beforehand so that the empty result below shows that a failed read clears the
        // array.
        Bytes image{1, 2, 3};
        const auto read = ImageFile::read(path, image);
        EXPECT_TRUE(read.failed());
        EXPECT_TRUE(read.getErrorMessage().startsWith(juce::String(path) + ": "))
            << read.getErrorMessage();
        EXPECT_TRUE(read.getErrorMessage().contains(c.fault)) << read.getErrorMessage();
        EXPECT_TRUE(image.isEmpty());
    }
}

TEST_F(ImageFileTest, MissingFileIsNamed)
{
    Bytes image;
    const auto path = pathOf("no-such-image.syx");
    const auto read = ImageFile::read(path, image);
    EXPECT_TRUE(read.failed());
    EXPECT_EQ(read.getErrorMessage(), juce::String(path) + ": cannot be opened");
}

TEST_F(ImageFileTest, LongFileIsRefusedWithoutReadingItAll)
{
    auto bytes = standIn;
    bytes.addArray(standIn);
    Bytes image;
    // The file holds 546324 bytes, yet the text gives 273163: the count stops one byte past the
    // image size, which is enough to tell that the file is too long.
    const auto read = ImageFile::read(writeRaw("two-images.syx", bytes), image);
    EXPECT_TRUE(read.getErrorMessage().contains("image is 273163 bytes, expected 273162"))
        << read.getErrorMessage();
}
