/*
 * Builds two parallel string lists, names and values, from what loading stored in a CExifInfo, so
 * the picture has to be loaded first. GetBriefList fetches sixteen summary fields up front, merges
 * related ones into single rows and parts its groups with blank rows. GetFullDump goes through the
 * stored groups section by section, with a flag that tells whether the current section is open. It
 * ends with DumpMakerNote, which runs a second time for Sony notes.
 */
#include "metadata/ExifInfo.h"

#include "metadata/PropertyItems.h"
#include "metadata/TagDictionaries.h"
#include "metadata/TiffTags.h"

#include <algorithm>
#include <array>

// The two lists the metadata dialog shows: the brief property list and the
// full sectioned dump.

namespace {

// Appends to both lists in one step. Only the index links them, so a name without its value would
// shift the rows after it.
void AddRow(QStringList& names, QStringList& values, const QString& name, const QString& value)
{
    names << name;
    values << value;
}

void AddBlankRow(QStringList& names, QStringList& values)
{
    AddRow(names, values, QString(), QString());
}

// Non-empty items joined with ", ".
QString Joined(std::initializer_list<QString> items)
{
    // The separator goes in only once something has been written, so empty items leave no stray
    // comma: "", "A", "B" gives "A, B". If all items are empty the result is empty too, and
    // addIfAny then drops the row.
    QString out;
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u", ";
        out += item;
    }
    return out;
}

QString Title(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

void CExifInfo::GetBriefList(QStringList& names, QStringList& values)
{
    std::array<QString, 16> field;
    for (std::size_t i = 0; i < field.size(); ++i)
        GetSummaryField(field.at(i), int(i));
    auto shown = [this](std::uint32_t tag) {
        QString out;
        if (const QString* stored = FindText(GROUP_STANDARD, tag))
            FormatStdExifValue(out, tag, *stored);
        return out;
    };
    auto addIfAny = [&names, &values](const char* name, const QString& value) {
        if (!value.isEmpty())
            AddRow(names, values, QString::fromUtf8(name), value);
    };

    QString date;
    addIfAny("拍摄日期", GetDateTakenText(date, true));
    // Both coordinates are needed: with one missing, its half would be empty, but the ", " would
    // still make the text non-empty and get it past addIfAny.
    if (FindText(GROUP_STANDARD, kTagGpsLatitude) && FindText(GROUP_STANDARD, kTagGpsLongitude))
        addIfAny("拍摄地点", shown(kTagGpsLatitude) + u", " + shown(kTagGpsLongitude));
    // An image without a known size (QSize's -1) shows 0, not 4294967295.
    const unsigned width = m_pImage ? unsigned(std::max(0, m_pImage->Width())) : 0;
    const unsigned height = m_pImage ? unsigned(std::max(0, m_pImage->Height())) : 0;
    AddRow(names, values, QString::fromUtf8("像素"), QString::asprintf("%u×%u", width, height));
    addIfAny("图片质量", field[5]);
    if (const QString* icc = FindText(GROUP_ICC, 0x101))
        addIfAny("ICC配置文件", *icc);
    AddBlankRow(names, values);

    const bool hasFlash = FindText(GROUP_STANDARD, kTagFlash) != nullptr;
    // An empty field has to stay empty here, or Joined would show the bare suffix as an item. With
    // "Manual" in field 8 the result is "Manual曝光".
    auto suffixed = [](const QString& f, const char* suffix) {
        return f.isEmpty() ? QString() : f + QString::fromUtf8(suffix);
    };
    addIfAny("拍摄模式",
             Joined({suffixed(field[6], "对焦"), suffixed(field[8], "曝光"), field[15]}));
    addIfAny("拍摄场景",
             Joined({field[10].isEmpty() ? QString() : QStringLiteral("ISO-") + field[10],
                     suffixed(field[9], "白平衡"),
                     hasFlash ? QString::fromUtf8("闪光(") + shown(kTagFlash) + u')' : QString()}));
    addIfAny("图像稳定", field[7].trimmed());
    QString lens;
    // Field 12 is taken unless it is empty or contains "Unknown"; then fields 13 and 14 stand in.
    // With 12 empty, "24-70mm" in 13 and "F2.8" in 14, the row reads "24-70mm F2.8".
    if (!field[12].isEmpty() && !field[12].contains(u"Unknown")) {
        lens = field[12];
    } else {
        lens = field[13];
        if (!field[14].isEmpty())
            lens += u' ' + field[14];
    }
    addIfAny("镜头型号", lens);
    bool anyShooting = hasFlash;
    for (int i : {6, 7, 8, 9, 10, 12, 13, 15})
        anyShooting = anyShooting || !field.at(i).isEmpty();
    if (anyShooting)
        AddBlankRow(names, values);

    // Field 4 comes before field 3, and field 11 follows in brackets: "F2.8", "1/125s" and "0EV"
    // give "F2.8, 1/125s(0EV)".
    QString exposure = Joined({field[4], field[3]});
    if (!field[11].isEmpty())
        exposure += u'(' + field[11] + u')';
    addIfAny("光圈快门", exposure);
    QString focal = field[1];
    if (!field[2].isEmpty())
        focal += QString::fromUtf8(" (35mm等效焦距: ") + field[2] + u')';
    addIfAny("焦距", focal);
    bool anyExposure = false;
    for (int i : {1, 2, 3, 4, 11})
        anyExposure = anyExposure || !field.at(i).isEmpty();
    if (anyExposure)
        AddBlankRow(names, values);

    QString camera = field[0];
    if (FindText(GROUP_STANDARD, kTagMake))
        camera += QStringLiteral(" (") + shown(kTagMake) + u')';
    addIfAny("相机型号", camera);
    if (FindText(GROUP_STANDARD, kTagSoftware))
        AddRow(names, values, QString::fromUtf8("编辑软件"), shown(kTagSoftware));
}

void CExifInfo::GetFullDump(QStringList& names, QStringList& values)
{
    QString text;

    // File information.
    bool open = false;
    const QString fileTitle = Title("*** 图片文件信息 ***");
    // The title is handed over before each named row rather than once ahead of the loop, so an
    // entry without a name neither opens the section nor adds a row.
    for (const auto& [key, stored] : m_mapFileInfo) {
        if (auto name = FileInfoName(key)) {
            AddDumpSection(&open, &fileTitle, names, values);
            AddRow(names, values, *name, stored);
        }
    }
    AddDumpSection(&open, nullptr, names, values);

    // Standard tags in the display order; each 0 closes a group with a blank row.
    open = false;
    const QString stdTitle = Title("*** 标准EXIF标记 ***");
    // The section opens even when no group writes a row.
    AddDumpSection(&open, &stdTitle, names, values);
    bool groupWrote = false;
    // With A, B, 0, C, 0 in the order and only A stored, the rows are A and one blank: the second
    // 0 adds nothing because the first one cleared the flag.
    for (const std::uint32_t tag : ExifDisplayOrder()) {
        if (tag == 0) {
            // A group that wrote nothing leaves no gap behind it.
            if (groupWrote)
                AddBlankRow(names, values);
            groupWrote = false;
        } else if (const QString* stored = FindText(GROUP_STANDARD, tag)) {
            AddRow(names, values, ExifTagName(tag).value_or(QString()),
                   FormatStdExifValue(text, tag, *stored));
            groupWrote = true;
        }
    }
    AddDumpSection(&open, nullptr, names, values);

    // GPS, only when a GPS version entry was met.
    if (m_bHasGps) {
        open = false;
        const QString gpsTitle = Title("*** GPS标记 ***");
        // GPS entries are kept in the standard group under their low numbers, so they are found by
        // trying each number up to kLastGpsTag.
        for (std::uint32_t tag = 0; tag <= kLastGpsTag; ++tag) {
            const QString* stored = FindText(GROUP_STANDARD, tag);
            if (!stored)
                continue;
            AddDumpSection(&open, &gpsTitle, names, values);
            FormatStdExifValue(text, tag, *stored);
            if (!text.isEmpty())
                AddRow(names, values, ExifTagName(tag).value_or(QString()), text);
        }
        AddDumpSection(&open, nullptr, names, values);
    }

    // Photoshop and ICC groups in key order, named rows only.
    auto namedSection = [&names, &values](const TagTextMap& map, const QString& title,
                                          std::optional<QString> (*nameOf)(std::uint32_t)) {
        bool sectionOpen = false;
        for (const auto& [key, stored] : map) {
            if (auto name = nameOf(key)) {
                AddDumpSection(&sectionOpen, &title, names, values);
                AddRow(names, values, *name, stored);
            }
        }
        AddDumpSection(&sectionOpen, nullptr, names, values);
    };
    namedSection(m_mapPhotoshop, Title("*** PhotoShop标记 ***"), &PhotoshopName);
    namedSection(m_mapIcc, Title("*** ICC标记 ***"), &IccName);

    if (DumpIptc(names, values)) {
        AddBlankRow(names, values);
        AddBlankRow(names, values);
    }
    if (DumpXmp(names, values)) {
        AddBlankRow(names, values);
        AddBlankRow(names, values);
    }

    open = false;
    DumpMakerNote(names, values, m_nMakerCode, &open, Title("厂商标记"));
    // DumpMakerNote clears the flag when it starts, so the first section has to be closed before
    // the second call.
    if (m_nMakerCode == MakerSony) {
        // Sony notes carry Minolta-layout entries that the Minolta names cover.
        AddDumpSection(&open, nullptr, names, values);
        DumpMakerNote(names, values, MakerMinolta, &open, Title("嵌套Minolta标记"));
    }
}

void CExifInfo::DumpMakerNote(QStringList& names, QStringList& values, std::uint32_t makerCode,
                              bool* sectionOpen, const QString& title)
{
    const QString header = QStringLiteral("*** ") + title + QStringLiteral(" ***");
    *sectionOpen = false;
    for (const auto& [key, stored] : m_mapMakerNote) {
        // A label recorded for the picture's own note wins over the name table. Both lookups take
        // the key with the maker code OR-ed in, so one stored entry can be named under Sony in the
        // first call and under Minolta in the second.
        const auto own = m_mapMakerNoteLabels.find(key | makerCode);
        if (auto name =
                own != m_mapMakerNoteLabels.end() ? own->second : MakerNoteName(key | makerCode)) {
            AddDumpSection(sectionOpen, &header, names, values);
            AddRow(names, values, *name, stored);
        }
    }
    // Extra rows bring their own names, so they need no lookup and can open the section even when
    // no map entry was named.
    for (const auto& [name, value] : m_vecExtra) {
        AddDumpSection(sectionOpen, &header, names, values);
        AddRow(names, values, name, value);
    }
}
