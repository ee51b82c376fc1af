// The stored forms of the effects' classes: fields and flags of the type
// trees, every class written, read back and written again to the same
// bytes, flare elements from a resource image, and a trail's autodestruct.

#include <gtest/gtest.h>

#include <cstring>

#include "EffectsFixture.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

class EffectsSerializeTest : public EffectsTest
{
protected:
    template <class T> T& Make()
    {
        T* object = Object::Produce<T>();
        // The ID is kept instead of the pointer, so TearDown can tell whether an object still
        // exists and skip one that a test has already deleted.
        m_Made.push_back(object->GetInstanceID());
        object->Reset();
        return *object;
    }

    void TearDown() override
    {
        // Deletion comes before the base TearDown, while the rest of the fixture is still in
        // place.
        for (int id : m_Made)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        EffectsTest::TearDown();
    }

    // Written, read into a fresh object of the class, written again.
    template <class T> T& RoundTrip(T& object)
    {
        // Equal bytes after the second write show that each stored field was also read. That works
        // best with values that differ from those Reset gives, since a field left unread would
        // otherwise match by chance.
        const std::vector<uint8_t> bytes = WriteObject(object);
        T& copy = Make<T>();
        // A fatal check can't be used here, because the function returns a value. If reading
        // fails, the test goes on and the byte comparison reports as well.
        EXPECT_TRUE(ReadObject(copy, bytes)) << T::GetClassStringStatic();
        EXPECT_EQ(WriteObject(copy), bytes) << T::GetClassStringStatic();
        return copy;
    }

private:
    std::vector<int> m_Made;
};

TEST_F(EffectsSerializeTest, TypeTreesNameTheFieldsWithTheirFlags)
{
    TypeTreeNode tree;
    GenerateTypeTree(Make<Projector>(), tree);
    EXPECT_EQ(tree.m_Version, 2);
    // Only the low twelve bits are compared, so flags above them may differ freely. 0x800 must be
    // the only one set among the twelve.
    for (const char* name : {"m_NearClipPlane", "m_FarClipPlane", "m_FieldOfView", "m_Material"})
        EXPECT_EQ(FindTypeTreeChild(tree, name)->m_MetaFlag & 0xFFF, 0x800) << name;
    for (const char* name : {"m_AspectRatio", "m_OrthographicSize", "m_IgnoreLayers"})
        EXPECT_EQ(FindTypeTreeChild(tree, name)->m_MetaFlag & 0xFFF, 0) << name;

    GenerateTypeTree(Make<Flare>(), tree);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Elements")->m_Type, "vector");
    // The dotted path goes through the array node and its data node, which describes one element
    // of the vector.
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Elements.Array.data")->m_Type, "FlareElement");
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Elements.Array.data.m_Color")->m_Type, "ColorRGBA");

    GenerateTypeTree(Make<TrailRenderer>(), tree);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Colors")->m_Type, "Gradient");
    // Finding index 4 means the gradient stores at least five colours as separate fields.
    EXPECT_NE(FindTypeTreeChild(tree, "m_Colors.m_Color[4]"), nullptr);
    GenerateTypeTree(Make<LineRenderer>(), tree);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Parameters")->m_Type, "LineParameters");
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Parameters.startWidth")->m_MetaFlag & 0xFFF, 0x800);
    GenerateTypeTree(Make<WindZone>(), tree);
    // Being last in the tree means it is also last in the order of the fields, so one added after
    // it would fail here.
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_WindPulseFrequency");
}

TEST_F(EffectsSerializeTest, EveryClassReadsBackWhatItWrote)
{
    Projector& projector = Make<Projector>();
    projector.SetOrthographic(true);
    projector.SetOrthographicSize(4);
    projector.SetIgnoreLayers(0x30);
    EXPECT_EQ(RoundTrip(projector).GetIgnoreLayers(), 0x30u);

    Flare& flare = Make<Flare>();
    // The last of three elements is changed, so both the count and the position of each element
    // have to survive.
    flare.GetElements().resize(3);
    flare.GetElements()[2].m_ImageIndex = 7;
    flare.SetTextureLayout(4);
    Flare& flareCopy = RoundTrip(flare);
    ASSERT_EQ(flareCopy.GetElements().size(), 3u);
    EXPECT_EQ(flareCopy.GetElements()[2].m_ImageIndex, 7u);
    EXPECT_EQ(flareCopy.GetTextureLayout(), 4);

    LensFlare& lensFlare = Make<LensFlare>();
    lensFlare.SetBrightness(0.25f);
    EXPECT_EQ(RoundTrip(lensFlare).GetBrightness(), 0.25f);
    Halo& halo = Make<Halo>();
    halo.SetSize(3);
    EXPECT_EQ(RoundTrip(halo).GetSize(), 3.0f);
    // Nothing is set here, so this covers the values from Reset and relies on the byte comparison
    // inside RoundTrip.
    RoundTrip(Make<Skybox>());
    LineRenderer& line = Make<LineRenderer>();
    line.SetWidth(0.5f, 0.25f);
    EXPECT_EQ(RoundTrip(line).GetParameters().endWidth, 0.25f);
    RoundTrip(Make<WindZone>());

    // A trail's autodestruct is stored as a flag; reading it on keeps an armed state.
    TrailRenderer& trail = Make<TrailRenderer>();
    trail.SetAutodestruct(true);
    EXPECT_EQ(RoundTrip(trail).GetAutodestructState(), int(TrailRenderer::kAutodestructOn));
    // The same trail is switched off and stored again, which shows that the flag is written from
    // the current state in both directions.
    trail.SetAutodestruct(false);
    EXPECT_EQ(RoundTrip(trail).GetAutodestructState(), int(TrailRenderer::kAutodestructOff));
}

// The test builds a stream whose vector is replaced by a size and an offset, and an image holding
// the elements themselves. Reading must then fetch the elements from the image and carry on in the
// stream behind the two words.
TEST_F(EffectsSerializeTest, FlareElementsComeFromTheResourceImage)
{
    Flare& empty = Make<Flare>();
    // With no elements the vector takes up only its count, which makes its place easy to find from
    // the end of the stream.
    empty.GetElements().clear();
    std::vector<uint8_t> bytes = WriteObject(empty);
    // The element count (before m_UseFog and its padding) becomes ri_size, ri_offset.
    const size_t at = bytes.size() - 8;
    auto streamWith = [&](int32_t size, int32_t offset)
    {
        // Everything before the count is kept, the 4 bytes of the count give way to 8 bytes, and
        // the copy resumes at + 4, so the result is 4 bytes longer.
        std::vector<uint8_t> s(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
        const int32_t words[2] = {size, offset};
        s.insert(s.end(), reinterpret_cast<const uint8_t*>(words),
                 reinterpret_cast<const uint8_t*>(words) + 8);
        s.insert(s.end(), bytes.begin() + std::ptrdiff_t(at + 4), bytes.end());
        return s;
    };
    // The image has 8 leading bytes and two records of 32 bytes, 72 in all. Only the second
    // record, from byte 40, is filled: the index at 40, the position at 44, the colour at 52 and
    // the rotate flag at 69.
    std::vector<uint8_t> image(8 + 2 * 32, 0);
    const float position = 2.0f, colour[4] = {1, 0.5f, 0.25f, 1};
    const uint32_t imageIndex = 5;
    std::memcpy(&image[8 + 32], &imageIndex, 4);
    std::memcpy(&image[8 + 32 + 4], &position, 4);
    std::memcpy(&image[8 + 32 + 12], colour, 16);
    image[8 + 32 + 29] = 1; // rotate
    ResourceImage resources(image.data(), image.size());

    auto read = [&](const std::vector<uint8_t>& stream, Flare& into)
    {
        // Each read works on its own copy, so the stream passed in stays unchanged.
        std::vector<uint8_t> copy = stream;
        MemoryCacher store(copy, copy.size());
        BinaryReadTransfer transfer(0);
        transfer.Attach(store, 0, copy.size());
        transfer.SetResourceImages(nullptr, &resources, nullptr);
        // The image has to be selected before the read starts. The transfer is expected to
        // deselect it once it has been used, which the check after the read confirms.
        transfer.SetActiveResourceImage(BinaryReadTransfer::kResourceImage);
        into.VirtualTransferRead(transfer);
        EXPECT_EQ(transfer.GetActiveResourceImage(), nullptr);
    };
    Flare& fromImage = Make<Flare>();
    // The size counts elements and the offset counts bytes, so this asks for two records starting
    // at byte 8.
    read(streamWith(2, 8), fromImage);
    ASSERT_EQ(fromImage.GetElements().size(), 2u);
    // Checking the second element shows that the reader steps by 32 bytes; the first record is all
    // zero.
    const FlareElement& e = fromImage.GetElements()[1];
    EXPECT_EQ(e.m_ImageIndex, 5u);
    EXPECT_EQ(e.m_Position, 2.0f);
    EXPECT_EQ(e.m_Color.g, 0.5f);
    EXPECT_TRUE(e.m_Rotate);
    // The zoom byte was left at 0, so a reader that is off by one among the flags would mix it up
    // with rotate.
    EXPECT_FALSE(e.m_Zoom);
    // This field comes from the stream after the two words, so it shows that reading resumed at
    // the right place.
    EXPECT_TRUE(fromImage.GetUseFog());

    // A range past the image's end gives no elements and an error.
    LogCapture log;
    Flare& outside = Make<Flare>();
    // Three records from byte 8 would end at 8 + 96 = 104, beyond the 72 bytes of the image. The
    // whole range is refused, including the two records that would fit.
    read(streamWith(3, 8), outside);
    EXPECT_TRUE(outside.GetElements().empty());
    EXPECT_EQ(log.Entries().size(), 1u);
}
