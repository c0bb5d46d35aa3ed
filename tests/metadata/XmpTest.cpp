/*
 * Follows an XMP packet from its bytes to the summary, the dump rows and the writing back to a
 * JPEG. LoadXmp parses at once, while KeepXmp may put the parse off until the packet is needed.
 * Either way, known properties go into the summary group, and DumpXmp lists properties under
 * translated names. The tests share the XMP toolkit, which works for the whole process, so the
 * test that shuts it down has to start it again. The last test compares both ways of loading on
 * the packets of the test pictures.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegSegments.h"
#include "metadata/XmpDictionaries.h"
#include "metadata/XmpMeta.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string_view>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using testing_support::Bytes;

namespace {

// Wraps the given property elements in a complete packet and declares the prefixes they may use.
// The third prefix, my, belongs to a made-up namespace, to test properties that only share a name
// with a known one.
QByteArray Packet(const QByteArray& description)
{
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about=''"
           " xmlns:exif='http://ns.adobe.com/exif/1.0/'"
           " xmlns:dc='http://purl.org/dc/elements/1.1/'"
           " xmlns:my='http://example.com/my/1.0/'>" +
           description + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// Holds one example of each shape the tests need: a plain value, a number with no known meaning
// (ColorSpace 7), an array, a structure (Flash), a text with a language, and a second FNumber from
// a foreign namespace.
const QByteArray kShootingPacket =
    Packet("<exif:FNumber>28/10</exif:FNumber>"
           "<exif:ColorSpace>7</exif:ColorSpace>"
           "<exif:ISOSpeedRatings><rdf:Seq><rdf:li>400</rdf:li><rdf:li>800</rdf:li></rdf:Seq>"
           "</exif:ISOSpeedRatings>"
           "<exif:Flash rdf:parseType='Resource'><exif:Fired>True</exif:Fired>"
           "<exif:Return>2</exif:Return><exif:Mode>2</exif:Mode></exif:Flash>"
           "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Ein Bild</rdf:li></rdf:Alt></dc:title>"
           "<my:FNumber>5/1</my:FNumber>");

class XmpTest : public ::testing::Test
{
protected:
    // The row names checked below come from the dictionaries, so these are filled before each
    // test.
    void SetUp() override { InitMetadataDictionaries(); }

    // The value of the first dump row with the given name.
    static QString RowValue(const QStringList& names, const QStringList& values,
                            const QString& name)
    {
        // The two lists are parallel, so the index of a name is also that of its value. A missing
        // name gives -1, which must not be used as an index; the marker text then makes the
        // comparison fail.
        const qsizetype i = names.indexOf(name);
        return i < 0 ? QStringLiteral("<missing>") : values[i];
    }
};

// A step into a structure turns the slash into a colon and drops the prefix of the inner name, so
// "exif:Flash/exif:Mode" becomes "exif:Flash:Mode". Array indexes stay as they are. A qualifier
// such as ?xml:lang loses the slash but keeps its prefix.
TEST_F(XmpTest, ToolkitPathsBecomeKeys)
{
    const struct
    {
        const char* path;
        const char* key;
    } cases[] = {
        {"exif:FNumber", "exif:FNumber"},
        {"exif:Flash/exif:Mode", "exif:Flash:Mode"},
        {"xmpMM:DerivedFrom/stRef:instanceID", "xmpMM:DerivedFrom:instanceID"},
        {"dc:subject[1]", "dc:subject[1]"},
        {"dc:title[1]/?xml:lang", "dc:title[1]?xml:lang"},
        {"xmpMM:History[2]/stEvt:action", "xmpMM:History[2]:action"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmpKeyFromPath(c.path), QString::fromUtf8(c.key)) << c.path;
}

// Only the part before an array index is looked up, and the rest is added again unchanged:
// "dc:subject[2]" gives the label of subject followed by "[2]".
TEST_F(XmpTest, RowNamesComeFromTheLabelWithoutThePrefix)
{
    const struct
    {
        const char* key;
        const char* name;
    } cases[] = {
        {"exif:FNumber", "F数"},
        {"my:FNumber", "F数"}, // the label ignores the prefix
        {"exif:Flash:Fired", "闪光灯开启"},
        {"xmpMM:DerivedFrom:instanceID", "沿用实例标识"},
        {"tiff:PhotometricInterpretation", "相片测光解释"},
        {"dc:subject[2]", "主题[2]"},
        {"dc:title[1]?xml:lang", "名称[1]?xml:lang"},
        {"xmpMM:History[1]:action", "历史[1]:action"},
        {"xmpBJ:JobRef[1]:name", "xmpBJ:JobRef[1]:name"}, // no label: the key itself
        {"nocolon", "nocolon"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmpRowName(QString::fromUtf8(c.key)), QString::fromUtf8(c.name)) << c.key;
}

TEST_F(XmpTest, SummaryTakesKnownPropertiesWhateverTheirCase)
{
    // Built from no picture, so what the object holds afterwards comes from the packet loaded
    // next.
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.LoadXmp(Bytes(kShootingPacket)));
    EXPECT_TRUE(info.HasXmp());
    EXPECT_EQ(info.XmpPacket(), kShootingPacket);
    ASSERT_TRUE(info.FindText(GROUP_XMPSUMMARY, 11));
    // The summary keeps the text of the packet, "28/10"; turning it into 2.8 is left to the dump.
    EXPECT_EQ(*info.FindText(GROUP_XMPSUMMARY, 11), u"28/10"); // not my:FNumber's 5/1
    // The first item of an array stands for the array.
    ASSERT_TRUE(info.FindText(GROUP_XMPSUMMARY, 6));
    EXPECT_EQ(*info.FindText(GROUP_XMPSUMMARY, 6), u"400");
    EXPECT_FALSE(info.FindText(GROUP_XMPSUMMARY, 9));
    // Just the F number and the ISO speed arrive here. The title, the colour space, the flash
    // parts and the foreign FNumber add nothing.
    EXPECT_EQ(info.GroupMap(GROUP_XMPSUMMARY)->size(), 2u);
}

TEST_F(XmpTest, DumpNamesRowsAndTurnsKnownValuesIntoWords)
{
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.LoadXmp(Bytes(kShootingPacket)));
    QStringList names, values;
    ASSERT_TRUE(info.DumpXmp(names, values));
    ASSERT_EQ(names.size(), values.size());
    // The dump begins with the section title, which stands in the value column beside an empty
    // name.
    EXPECT_EQ(names[0], QString());
    EXPECT_EQ(values[0], u"*** XMP标记 ***");
    // A schema: a blank row, then the prefix padded to an arrow.
    const qsizetype exif = values.indexOf(u"http://ns.adobe.com/exif/1.0/");
    // indexOf gives -1 for a missing schema, so the test stops here before that index, or the one
    // before it, is used.
    ASSERT_GT(exif, 1);
    // The prefix is written in capitals and filled up to 15 characters: 4 letters and 11 spaces
    // here, 2 letters and 13 spaces for DC below.
    EXPECT_EQ(names[exif], u"EXIF" + QString(11, u' ') + u"-->");
    EXPECT_TRUE(names[exif - 1].isEmpty() && values[exif - 1].isEmpty());
    const qsizetype dc = values.indexOf(u"http://purl.org/dc/elements/1.1/");
    ASSERT_GT(dc, 1);
    EXPECT_EQ(names[dc], u"DC" + QString(13, u' ') + u"-->");

    EXPECT_EQ(RowValue(names, values, u"F数"_qs), u"2.8");
    EXPECT_EQ(RowValue(names, values, u"色彩空间"_qs), u"7"); // unknown to its kind: unchanged
    EXPECT_EQ(RowValue(names, values, u"闪光灯模式"_qs), u"Off");
    EXPECT_EQ(RowValue(names, values, u"闪光灯返回"_qs), u"Return not detected");
    EXPECT_EQ(RowValue(names, values, u"闪光灯开启"_qs), u"True"); // no value kind
    EXPECT_EQ(RowValue(names, values, u"ISO速度[2]"_qs), u"800");
    EXPECT_EQ(RowValue(names, values, u"名称[1]"_qs), u"Ein Bild");
    EXPECT_EQ(RowValue(names, values, u"名称[1]?xml:lang"_qs), u"x-default");
    // Another namespace's FNumber keeps its label but gets no value kind.
    const qsizetype first = names.indexOf(u"F数");
    // The search starts one row after the first match, as both FNumber properties carry the same
    // label.
    const qsizetype second = names.indexOf(u"F数", first + 1);
    ASSERT_GT(second, first);
    // The fraction stays as it came. The label is found by the name alone, but the conversion to a
    // decimal depends on the namespace too.
    EXPECT_EQ(values[second], u"5/1");
}

// After a failed load the object behaves as if there had been no packet: nothing to dump, nothing
// to write, and no bytes to ask for.
TEST_F(XmpTest, RejectedPacketLeavesNoXmp)
{
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_FALSE(info.LoadXmp(Bytes("<x:xmpmeta><rdf:RDF>not closed")));
    EXPECT_FALSE(info.HasXmp());
    EXPECT_TRUE(info.XmpPacket().isEmpty());
    QStringList names, values;
    EXPECT_FALSE(info.DumpXmp(names, values));
    EXPECT_TRUE(names.isEmpty());
    // The smallest frame a writer could be given: the start marker, then a start-of-scan marker
    // with the length 2. The size is passed because the literal holds a zero byte.
    QByteArray jpeg("\xFF\xD8\xFF\xDA\x00\x02", 6);
    // Kept for comparison, since the writer takes the array by reference and could change it.
    const QByteArray before = jpeg;
    EXPECT_EQ(info.WriteXmpToJpeg(jpeg), SegmentWrite::NothingToWrite);
    EXPECT_EQ(jpeg, before);
}

TEST_F(XmpTest, PacketsAStrictParserRejectsAreMended)
{
    // Old cameras and programs left out rdf:about and gave a property twice.
    const QByteArray packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
        "<exif:FNumber>28/10</exif:FNumber>"
        "<exif:ISOSpeedRatings><rdf:Seq><rdf:li>400</rdf:li></rdf:Seq></exif:ISOSpeedRatings>"
        "<exif:FNumber>56/10</exif:FNumber>"
        "</rdf:Description>"
        "<rdf:Description xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
        "<exif:ISOSpeedRatings><rdf:Seq><rdf:li>800</rdf:li></rdf:Seq></exif:ISOSpeedRatings>"
        "<exif:ExposureTime>1/60</exif:ExposureTime>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const QByteArray mended = RepairXmpPacket(Bytes(packet));
    // Both Description elements lacked the attribute, and each gets it once.
    EXPECT_EQ(mended.count("rdf:about=\"\""), 2);
    EXPECT_EQ(mended.count("<exif:FNumber>"), 1);
    // The second ISO list stands in another Description element, so repeats have to be found
    // across elements and not just within one.
    EXPECT_EQ(mended.count("<exif:ISOSpeedRatings>"), 1);
    // A packet that needs nothing stays as it is, byte for byte.
    EXPECT_EQ(RepairXmpPacket(Bytes(kShootingPacket)), kShootingPacket);

    testing::internal::CaptureStderr();
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // The result is stored and checked only after the capture has ended. A failing ASSERT returns
    // at once and would otherwise leave the error output redirected for later tests.
    const bool loaded = info.LoadXmp(Bytes(packet));
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(errors, "");
    // The first of two values counts; the packet is kept as it came.
    EXPECT_EQ((*info.GroupMap(GROUP_XMPSUMMARY))[11], u"28/10");
    EXPECT_EQ((*info.GroupMap(GROUP_XMPSUMMARY))[6], u"400");
    EXPECT_EQ((*info.GroupMap(GROUP_XMPSUMMARY))[12], u"1/60");
    EXPECT_EQ(info.XmpPacket(), packet);
}

TEST_F(XmpTest, ACameraPacketWithRepeatedPropertiesIsRead)
{
    // The capture starts before the object is built, because this constructor already reads the
    // file and its packet.
    testing::internal::CaptureStderr();
    CExifInfo info(testing_support::DataPath(QStringLiteral("32-lens_data.jpeg")), false);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "");
    ASSERT_TRUE(info.HasXmp());
    QStringList names, values;
    ASSERT_TRUE(info.DumpXmp(names, values));
    EXPECT_TRUE(values.contains(QStringLiteral("NIKON D300")));
    // Key 12 holds the exposure time, as in the mended packet of the test before.
    EXPECT_EQ((*info.GroupMap(GROUP_XMPSUMMARY))[12], u"1/500 sec.");
}

TEST_F(XmpTest, WithoutTheToolkitNoPacketIsRead)
{
    // Shuts the toolkit down for the whole process, not just for this test.
    ShutdownXmpToolkit();
    EXPECT_FALSE(IsXmpToolkitReady());
    CExifInfo without(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // Without the toolkit even a good packet is refused, and the object stays as empty as after a
    // broken one.
    EXPECT_FALSE(without.LoadXmp(Bytes(kShootingPacket)));
    EXPECT_FALSE(without.HasXmp());
    EXPECT_TRUE(without.GroupMap(GROUP_XMPSUMMARY)->empty());

    // Later tests in the same process need the toolkit again, so this restart is part of the
    // cleanup as well as of the test.
    ASSERT_TRUE(InitXmpToolkit());
    CExifInfo with(static_cast<const CPropertyItems*>(nullptr), nullptr);
    EXPECT_TRUE(with.LoadXmp(Bytes(kShootingPacket)));
}

// The packet of kShootingPacket in another encoding: each character as a
// code unit of the given width and byte order.
QByteArray Widened(const QByteArray& ascii, int width, bool bigEndian)
{
    QByteArray out;
    for (const char c : ascii) {
        // The unit starts as zeros and the character goes into its lowest byte: with a width of 2,
        // 'F' becomes 00 46 in big-endian and 46 00 in little-endian order. This holds for ASCII
        // input only.
        QByteArray unit(width, '\0');
        unit[bigEndian ? width - 1 : 0] = c;
        out += unit;
    }
    return out;
}

// The search works on the raw bytes without parsing, so it has to recognise words by their
// borders. Letters and digits continue a word, while a colon, a bracket, a space or the end of the
// packet closes it.
TEST_F(XmpTest, ANameIsFoundAsAWholeWordInAnyEncoding)
{
    // The names are given in lower case; the "fnUMBER" row shows that the packet's own case does
    // not matter.
    const std::string_view names[] = {"fnumber", "lens"};
    const struct
    {
        const char* what;
        QByteArray packet;
        bool found;
    } rows[] = {
        {"element", "<exif:FNumber>28/10</exif:FNumber>", true},
        {"attribute", "<rdf:Description exif:FNumber='28/10'/>", true},
        {"another prefix", "<e:FNumber>1</e:FNumber>", true},
        {"default namespace", "<FNumber xmlns='http://ns.adobe.com/exif/1.0/'>1</FNumber>", true},
        {"other case", "<exif:fnUMBER>1</exif:fnUMBER>", true},
        {"last word of the packet", "aux:Lens", true},
        {"part of a longer name", "<aux:LensInfo>1</aux:LensInfo><my:XFNumber/>", false},
        {"digits make a longer word", "<aux:Lens2>1</aux:Lens2>", false},
        {"other names only", "<dc:title>Ein Bild</dc:title>", false},
        {"empty", "", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(XmpMayNameAny(Bytes(row.packet), names), row.found) << row.what;
        // The same text must give the same answer as UTF-16 and UTF-32 in both byte orders,
        // including the rows where nothing is found.
        for (const int width : {2, 4})
            for (const bool big : {false, true})
                EXPECT_EQ(XmpMayNameAny(Bytes(Widened(row.packet, width, big)), names), row.found)
                    << row.what << ", " << width * 8 << " bits, big-endian " << big;
    }
    // A character outside ASCII borders a word like any other non-letter.
    EXPECT_TRUE(XmpMayNameAny(Bytes(QStringLiteral("é:FNumber").toUtf8()), names));
}

TEST_F(XmpTest, PacketWithoutSummaryNamesIsParsedWhenFirstAskedFor)
{
    // This check and the one on the second packet secure the test's own premise: they decide which
    // of the two packets KeepXmp parses at once.
    ASSERT_TRUE(XmpMayHoldSummary(Bytes(kShootingPacket)));
    const QByteArray dcOnly = Packet("<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Ein Bild"
                                     "</rdf:li></rdf:Alt></dc:title>");
    ASSERT_FALSE(XmpMayHoldSummary(Bytes(dcOnly)));

    // A packet that may hold one is parsed at once, as LoadXmp does.
    CExifInfo eager(static_cast<const CPropertyItems*>(nullptr), nullptr);
    eager.KeepXmp(Bytes(kShootingPacket));
    EXPECT_FALSE(eager.IsXmpPending());
    EXPECT_EQ(eager.GroupMap(GROUP_XMPSUMMARY)->size(), 2u);

    CExifInfo later(static_cast<const CPropertyItems*>(nullptr), nullptr);
    later.KeepXmp(Bytes(dcOnly));
    // The packet names no summary property, so the parse is put off. The bytes can already be
    // asked for without causing it.
    EXPECT_TRUE(later.IsXmpPending());
    EXPECT_EQ(later.XmpPacket(), dcOnly);
    QStringList names, values;
    // Asking for the dump makes up for the parse, after which the object reads like one loaded at
    // once.
    ASSERT_TRUE(later.DumpXmp(names, values));
    EXPECT_EQ(RowValue(names, values, u"名称[1]"_qs), u"Ein Bild");
    EXPECT_TRUE(later.HasXmp());
    EXPECT_TRUE(later.GroupMap(GROUP_XMPSUMMARY)->empty());

    // A kept packet the toolkit rejects is dropped when asked for, and is not
    // written back.
    CExifInfo rejected(static_cast<const CPropertyItems*>(nullptr), nullptr);
    // The broken packet names no summary property either, so it is kept unparsed and its fault is
    // not noticed yet.
    rejected.KeepXmp(Bytes("<x:xmpmeta><rdf:RDF>not closed"));
    EXPECT_FALSE(rejected.XmpPacket().isEmpty());
    QByteArray jpeg("\xFF\xD8\xFF\xDA\x00\x02", 6);
    // Writing has to parse the kept packet first. The toolkit rejects it, so it is dropped and the
    // JPEG gets nothing.
    EXPECT_EQ(rejected.WriteXmpToJpeg(jpeg), SegmentWrite::NothingToWrite);
    EXPECT_TRUE(rejected.XmpPacket().isEmpty());
    EXPECT_FALSE(rejected.HasXmp());
    EXPECT_FALSE(rejected.DumpXmp(names, values));
}

// Every packet of the test pictures: a load that kept its packet unparsed
// ends with the summary and the dump a parse at once gives.
TEST_F(XmpTest, KeptPacketsOfTheTestPicturesReadAsParsedOnes)
{
    // A known picture serves only to find the directory, so a picture added there later is tested
    // too.
    const QDir dir = QFileInfo(testing_support::DataPath(QStringLiteral("XMP.jpg"))).dir();
    int kept = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        CExifInfo loaded(file.filePath(), false);
        if (loaded.XmpPacket().isEmpty())
            continue;
        // Counted before the dump below, which would parse a pending packet and clear this state.
        kept += loaded.IsXmpPending() ? 1 : 0;
        // Copied before the dump for the same reason: it shows what the load alone left. If a
        // packet that does hold a summary property had been put off, this copy would lack it and
        // differ from the parsed one.
        const TagTextMap summary = *loaded.GroupMap(GROUP_XMPSUMMARY);
        QStringList names, values;
        loaded.DumpXmp(names, values);

        CExifInfo parsed(static_cast<const CPropertyItems*>(nullptr), nullptr);
        // The second object parses the same packet at once and so supplies the expected summary
        // and rows.
        parsed.LoadXmp(Bytes(loaded.XmpPacket()));
        QStringList parsedNames, parsedValues;
        parsed.DumpXmp(parsedNames, parsedValues);
        EXPECT_EQ(summary, *parsed.GroupMap(GROUP_XMPSUMMARY)) << file.fileName().toStdString();
        EXPECT_EQ(names, parsedNames) << file.fileName().toStdString();
        EXPECT_EQ(values, parsedValues) << file.fileName().toStdString();
    }
    // Without at least one packet that was put off, the comparisons above would only set parsed
    // objects against parsed ones.
    EXPECT_GT(kept, 0); // XMP.jpg's UTF-16 packet names no summary property
}

} // namespace
