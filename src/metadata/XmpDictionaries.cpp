/*
 * Turns XMP property keys into row labels, summary-group numbers and value kinds by looking them
 * up in three constant tables. Each lookup goes through kSortedRows, so the rows here can stand in
 * whatever order reads best. Labels are keyed without the first prefix, the other two tables by
 * the full key. All table keys are lower case, and of the lookups only XmpRowName lower-cases its
 * argument itself. A key without a row comes back as nullopt, or from XmpRowName as the key
 * itself.
 */
#include "metadata/XmpDictionaries.h"

#include "metadata/SortedRows.h"
#include "metadata/XmpMeta.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// A row of the label table. The views point at string literals, which live as long as the program,
// so a row owns nothing and can be constexpr.
struct XmpLabelRow
{
    // Lower case; a structure field keeps the name of its structure, as in "flash:mode".
    std::u16string_view key;
    // XmpRowName treats an empty label like a missing one.
    std::u16string_view label;
};

// A row of either number table; summary keys and value kinds share this shape.
struct XmpNumberRow
{
    // The full key with its prefix, since one name can occur under several prefixes:
    // exif:whitebalance has a summary key and a value kind, while a whitebalance under another
    // prefix has neither, though both share one label.
    std::u16string_view key;
    // A summary-group key or a value kind, depending on the table. As a summary key, 0x100B is
    // 0x1000 + 11: exif:aperturevalue stands behind exif:fnumber, which has 11.
    std::uint32_t value;
};

// clang-format off
// Properties that stand in for missing EXIF values in the shooting summary,
// under the summary group's keys (0x1000 + key: a lower-priority source).
// XmpMayHoldSummary looks for their local names in a packet. None of them is
// the target of one of the toolkit's aliases (those are dc:, xmp: and
// xmpRights: properties); a row that is would need its alias names looked for
// as well.
constexpr XmpNumberRow kXmpSummaryKeys[] = {
    {u"exif:exposuremode", 4},
    {u"exif:whitebalance", 5},
    {u"exif:isospeedratings", 6},
    {u"aux:lens", 7},
    {u"aux:lensinfo", 8},
    {u"exif:meteringmode", 10},
    {u"exif:fnumber", 11},
    {u"exif:exposuretime", 12},
    {u"exif:focallength", 13},
    {u"exif:focallengthin35mmfilm", 14},
    {u"exif:lightsource", 15},
    {u"exif:exposureprogram", 16},
    {u"exif:datetimeoriginal", 17},
    {u"exif:exposurebiasvalue", 18},
    {u"tiff:model", 19},
    {u"exif:isospeed", 20},
    {u"exif:aperturevalue", 0x100B},
    {u"exif:shutterspeedvalue", 0x100C},
};

// Row labels of the XMP dump, keyed by the property path without its first
// prefix; each key once ("photometricinterpretation" reads "相片测光解释").
constexpr XmpLabelRow kXmpNames[] = {
    {u"version", u"版本"},
    {u"rawfilename", u"原始文件名"},
    {u"whitebalance", u"白平衡"},
    {u"temperature", u"色温"},
    {u"tint", u"色彩"},
    {u"exposure", u"曝光"},
    {u"autoshadows", u"自动阴影"},
    {u"shadows", u"阴影"},
    {u"autobrightness", u"自动亮度"},
    {u"brightness", u"亮度"},
    {u"contrast", u"对比"},
    {u"saturation", u"饱和"},
    {u"sharpness", u"锐度"},
    {u"vignettemidpoint", u"虚光中点"},
    {u"luminancesmoothing", u"光亮模糊"},
    {u"colornoisereduction", u"色彩噪音降低"},
    {u"chromaticaberrationr", u"色彩阻止r"},
    {u"chromaticaberrationb", u"色彩阻止b"},
    {u"shadowtint", u"色彩"},
    {u"redhue", u"红色调"},
    {u"redsaturation", u"红色饱和度"},
    {u"greenhue", u"绿色调"},
    {u"greensaturation", u"绿色饱和度"},
    {u"bluehue", u"蓝色调"},
    {u"bluesaturation", u"蓝色饱和度"},
    {u"tonecurvename", u"色调曲线名称"},
    {u"tonecurve", u"色调曲线"},
    {u"cameraprofile", u"相机配置文件"},
    {u"hassettings", u"是否设置"},
    {u"hascrop", u"是否剪切"},
    {u"alreadyapplied", u"是否已应用"},
    {u"vignetteamount", u"柔化"},
    {u"filllight", u"光填充"},
    {u"vibrance", u"振动"},
    {u"highlightrecovery", u"高光恢复"},
    {u"hueadjustmentred", u"红色调调整"},
    {u"hueadjustmentorange", u"橙色调调整"},
    {u"hueadjustmentyellow", u"黄色调调整"},
    {u"hueadjustmentgreen", u"绿色调调整"},
    {u"hueadjustmentaqua", u"青色调调整"},
    {u"hueadjustmentblue", u"蓝色调调整"},
    {u"hueadjustmentpurple", u"紫色调调整"},
    {u"hueadjustmentmagenta", u"品红色调调整"},
    {u"saturationadjustmentred", u"红饱和度调整"},
    {u"saturationadjustmentorange", u"橙饱和度调整"},
    {u"saturationadjustmentyellow", u"黄饱和度调整"},
    {u"saturationadjustmentgreen", u"绿饱和度调整"},
    {u"saturationadjustmentaqua", u"青饱和度调整"},
    {u"saturationadjustmentblue", u"蓝饱和度调整"},
    {u"saturationadjustmentpurple", u"紫饱和度调整"},
    {u"saturationadjustmentmagenta", u"品红饱和度调整"},
    {u"luminanceadjustmentred", u"红明度调整"},
    {u"luminanceadjustmentorange", u"橙明度调整"},
    {u"luminanceadjustmentyellow", u"黄明度调整"},
    {u"luminanceadjustmentgreen", u"绿明度调整"},
    {u"luminanceadjustmentaqua", u"青明度调整"},
    {u"luminanceadjustmentblue", u"蓝明度调整"},
    {u"luminanceadjustmentpurple", u"紫明度调整"},
    {u"luminanceadjustmentmagenta", u"品红明度调整"},
    {u"splittoningshadowhue", u"分裂色调阴影色调"},
    {u"splittoningshadowsaturation", u"分裂色调阴影饱和度"},
    {u"splittoninghighlighthue", u"分裂色调高光色调"},
    {u"splittoninghighlightsaturation", u"分裂色调高光饱和度"},
    {u"splittoningbalance", u"分裂色调平衡"},
    {u"parametricshadows", u"阴影参量"},
    {u"parametricdarks", u"暗调参量"},
    {u"parametriclights", u"明调参量"},
    {u"parametrichighlights", u"高光参量"},
    {u"parametricshadowsplit", u"分裂阴影参量"},
    {u"parametricmidtonesplit", u"分裂中调参量"},
    {u"parametrichighlightsplit", u"分裂高光参量"},
    {u"converttograyscale", u"光转换比例"},
    {u"clarity", u"明晰"},
    {u"defringe", u"去边"},
    {u"sharpenradius", u"锐化半径"},
    {u"sharpendetail", u"锐化细节"},
    {u"sharpenedgemasking", u"锐化边缘模板"},
    {u"cameraprofiledigest", u"相机配置文集"},
    {u"croptop", u"剪切上部"},
    {u"cropleft", u"剪切左侧"},
    {u"cropbottom", u"剪切下部"},
    {u"cropright", u"剪切右侧"},
    {u"cropangle", u"剪切角度"},
    {u"autoexposure", u"自动曝光"},
    {u"autocontrast", u"自动对比"},
    {u"exifversion", u"exif版本"},
    {u"exposuretime", u"曝光时间"},
    {u"shutterspeedvalue", u"快门速度值"},
    {u"fnumber", u"F数"},
    {u"aperturevalue", u"光圈值"},
    {u"exposureprogram", u"曝光程序"},
    {u"isospeedratings", u"ISO速度"},
    {u"datetimeoriginal", u"原始日期时间"},
    {u"datetimedigitized", u"数码化日期时间"},
    {u"exposurebiasvalue", u"曝光偏移值"},
    {u"maxaperturevalue", u"最大光圈"},
    {u"meteringmode", u"测光模式"},
    {u"lightsource", u"光源"},
    {u"flash:fired", u"闪光灯开启"},
    {u"flash:return", u"闪光灯返回"},
    {u"flash:mode", u"闪光灯模式"},
    {u"flash:function", u"闪光灯功能"},
    {u"flash:redeyemode", u"防红眼闪光"},
    {u"focallength", u"焦距"},
    {u"filesource", u"源文件"},
    {u"customrendered", u"客户定制"},
    {u"exposuremode", u"曝光模式"},
    {u"scenecapturetype", u"场景模式"},
    {u"gaincontrol", u"增益控制"},
    {u"digitalzoomratio", u"数码变焦比例"},
    {u"focalplanexresolution", u"焦平面水平分辩率"},
    {u"focalplaneyresolution", u"焦平面垂直分辩率"},
    {u"focalplaneresolutionunit", u"焦平面分辩率单位"},
    {u"sensingmethod", u"传感方式"},
    {u"focallengthin35mmfilm", u"35毫米胶片等效焦距"},
    {u"subjectdistancerange", u"目标距离范围"},
    {u"pixelxdimension", u"水平纬度像素"},
    {u"pixelydimension", u"垂直纬度像素"},
    {u"colorspace", u"色彩空间"},
    {u"nativedigest", u"本地取样"},
    {u"compressedbitsperpixel", u"每像素压缩比特率"},
    {u"brightnessvalue", u"亮度值"},
    {u"subjectarea", u"目标区域"},
    {u"flashpixversion", u"FlashPix版本"},
    {u"scenetype", u"场景类型"},
    {u"imageuniqueid", u"图像标识"},
    {u"componentsconfiguration", u"组件配置"},
    {u"gpsversionid", u"GPS版本标识"},
    {u"isospeed", u"ISO"},
    {u"programmode", u"程序模式"},
    {u"relatedsoundfile", u"相关声音文件"},
    {u"exposureindex", u"曝光指数"},
    {u"serialnumber", u"序列号"},
    {u"lens", u"镜头"},
    {u"lensinfo", u"镜头信息"},
    {u"lensserialnumber", u"镜头序列号"},
    {u"lensid", u"镜头标识"},
    {u"flashcompensation", u"闪光补偿"},
    {u"imagenumber", u"图像数"},
    {u"ownername", u"机主名"},
    {u"firmware", u"固件"},
    {u"legacyiptcdigest", u"IPTC摘要"},
    {u"colormode", u"颜色模式"},
    {u"iccprofile", u"颜色配置文件"},
    {u"credit", u"信用"},
    {u"datecreated", u"创建日期"},
    {u"authorsposition", u"次要作者"},
    {u"captionwriter", u"主要作者"},
    {u"city", u"城市"},
    {u"state", u"省份"},
    {u"country", u"国家"},
    {u"source", u"源"},
    {u"headline", u"头条"},
    {u"instructions", u"指令"},
    {u"urgency", u"紧急"},
    {u"transmissionreference", u"传送"},
    {u"history", u"历史"},
    {u"sidecarforextension", u"扩展"},
    {u"supplementalcategories", u"补充范畴"},
    {u"category", u"范畴"},
    {u"timecreated", u"创建时间"},
    {u"prefs", u"前缀"},
    {u"make", u"制造商"},
    {u"model", u"型号"},
    {u"software", u"软件"},
    {u"imagewidth", u"图像宽度"},
    {u"imagelength", u"图像高度"},
    {u"bitspersample", u"比特每取样点"},
    {u"photometricinterpretation", u"相片测光解释"},
    {u"xresolution", u"水平分辩率"},
    {u"yresolution", u"垂直分辩率"},
    {u"resolutionunit", u"分辩率单位"},
    {u"samplesperpixel", u"每像素取样数"},
    {u"orientation", u"方向"},
    {u"ycbcrpositioning", u"YCbCr排列"},
    {u"compression", u"压缩"},
    {u"jpeginterchangeformat", u"jpeg内部变化模式"},
    {u"jpeginterchangeformatlength", u"jpeg内部变化模式长度"},
    {u"whitepoint", u"白点"},
    {u"label", u"标号"},
    {u"creatortool", u"创建工具"},
    {u"modifydate", u"修改日期"},
    {u"rating", u"比例"},
    {u"createdate", u"创建日期"},
    {u"metadatadate", u"元数据日期"},
    {u"marked", u"已标记"},
    {u"webstatement", u"web声明"},
    {u"documentid", u"文档标识"},
    {u"instanceid", u"实例标识"},
    {u"derivedfrom:instanceid", u"沿用实例标识"},
    {u"derivedfrom:documentid", u"沿用文档标识"},
    {u"versionid", u"版本标识"},
    {u"description", u"描述"},
    {u"creator", u"生成者"},
    {u"format", u"格式"},
    {u"title", u"名称"},
    {u"subject", u"主题"},
    {u"rights", u"权利"},
    {u"countrycode", u"国家代码"},
    {u"location", u"位置"},
    {u"timeshot", u"时间"},
    {u"personality", u"人物"},
    {u"composition", u"组成"},
};

// How a property's value is written in the dump: 1 to 25 an EXIF or TIFF
// enumeration, kXmpKindDecimal0/1 a list of rationals as decimals.
constexpr XmpNumberRow kXmpValueKinds[] = {
    {u"exif:colorspace", 1},
    {u"exif:contrast", 2},
    {u"exif:customrendered", 3},
    {u"exif:exposuremode", 4},
    {u"exif:exposureprogram", 5},
    {u"exif:filesource", 6},
    {u"exif:flash:mode", 7},
    {u"exif:flash:return", 8},
    {u"exif:focalplaneresolutionunit", 9},
    {u"exif:gaincontrol", 10},
    {u"exif:lightsource", 11},
    {u"exif:meteringmode", 12},
    {u"exif:saturation", 13},
    {u"exif:scenecapturetype", 14},
    {u"exif:scenetype", 15},
    {u"exif:sensingmethod", 16},
    {u"exif:sharpness", 17},
    {u"exif:subjectdistancerange", 18},
    {u"exif:whitebalance", 19},
    {u"tiff:compression", 20},
    {u"tiff:orientation", 21},
    {u"tiff:photometricinterpretation", 22},
    {u"tiff:planarconfiguration", 23},
    {u"tiff:resolutionunit", 24},
    {u"tiff:ycbcrpositioning", 25},
    {u"exif:focallength", 0xFFFF},
    {u"tiff:xresolution", 0xFFFF},
    {u"tiff:yresolution", 0xFFFF},
    {u"exif:fnumber", 0xFFFE},
    {u"exif:maxaperturevalue", 0xFFFE},
    {u"exif:aperturevalue", 0xFFFE},
    {u"exif:focalplanexresolution", 0xFFFE},
    {u"exif:focalplaneyresolution", 0xFFFE},
};
// clang-format on

template <typename Rows> auto* Lookup(const Rows& rows, QStringView key)
{
    // The characters are not copied, as both view types hold 16-bit units. The callers take a null
    // result to mean that no row has the key.
    return FindSortedRow(rows, std::u16string_view(key.utf16(), std::size_t(key.size())));
}

} // namespace

// Only the toolkit needs a start; the tables can be read before this runs and also when the start
// fails.
void InitXmpDictionaries()
{
    // The result can be dropped: a failed start is kept in the toolkit's state, and
    // CXmpMeta::Parse then returns null until an explicit start succeeds.
    InitXmpToolkit();
}

// Searches for the key as given, so the caller strips the prefix and lower-cases the rest first,
// as XmpRowName does: "fnumber" has a row, "exif:fnumber" has none in this table.
std::optional<QString> XmpLabel(QStringView labelKey)
{
    // The length is passed along because a string view does not promise a terminating zero. The
    // characters are copied, so the result stands on its own.
    if (const XmpLabelRow* row = Lookup(kSortedRows<kXmpNames>, labelKey))
        return QString::fromUtf16(row->label.data(), qsizetype(row->label.size()));
    return std::nullopt;
}

// Two properties can feed one summary entry: "exif:exposuretime" gives 12 and
// "exif:shutterspeedvalue" gives 0x100C. The value is returned with the 0x1000 still in it, so the
// caller can tell the lower-priority source.
std::optional<std::uint32_t> XmpSummaryKey(QStringView path)
{
    if (const XmpNumberRow* row = Lookup(kSortedRows<kXmpSummaryKeys>, path))
        return row->value;
    return std::nullopt;
}

// Searches the raw bytes for the names of summary properties, without parsing the packet or
// starting the toolkit. Prefixes are left out, because XML lets a packet bind a prefix of its own
// choice to a namespace. A property called "lens" in another schema therefore gives true as well,
// which costs a parse but loses nothing.
bool XmpMayHoldSummary(std::span<const std::byte> packet)
{
    // The local name of each summary property: the key's last step (keys are
    // ASCII).
    struct LocalNames
    {
        // Owns the characters that views points at, so it must not change once views is filled.
        std::vector<std::string> names;
        // The form XmpMayNameAny takes, one view for each entry of names.
        std::vector<std::string_view> views;
    };
    // Built once, on the first call. The language makes other threads wait while it is being
    // built, and later calls only read it.
    static const LocalNames kLocal = [] {
        LocalNames local;
        // The words come from the table itself, so a new summary row is searched for without a
        // change here.
        for (const XmpNumberRow& row : kXmpSummaryKeys) {
            const QString key = QString::fromUtf16(row.key.data(), qsizetype(row.key.size()));
            // In "exif:fnumber" the last colon is at 4, so mid(5) gives "fnumber". A key without a
            // colon would give -1 + 1 = 0 and stay whole.
            local.names.push_back(key.mid(key.lastIndexOf(u':') + 1).toStdString());
        }
        // This has to wait for the last push_back. A growing vector moves its strings, and a short
        // string usually keeps its characters inside the string object, so views taken earlier
        // could dangle.
        local.views.assign(local.names.begin(), local.names.end());
        // Returning the local hands over the vector's storage, so the strings keep their addresses
        // and the views stay valid. A copy of LocalNames would have views into the strings of its
        // source.
        return local;
    }();
    return XmpMayNameAny(packet, kLocal.views);
}

// Structure fields are looked up with their whole path: "exif:flash:mode" gives 7, while
// "exif:flash:fired" has no row and gives nullopt.
std::optional<unsigned> XmpValueKind(QStringView path)
{
    if (const XmpNumberRow* row = Lookup(kSortedRows<kXmpValueKinds>, path))
        return row->value;
    return std::nullopt;
}

// Tries the label of the whole key, then the label of the part before the first '[' or '?', and
// falls back to the key as it came. The lookups use a lower-case copy, but the part appended to a
// label is cut from key and keeps its case.
QString XmpRowName(const QString& key)
{
    // Only the first colon ends the prefix: "exif:Flash:Mode" leaves "flash:mode", which has a row
    // of its own.
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return key;
    const QString labelKey = key.mid(colon + 1).toLower();
    // The key of a schema node is a bare prefix such as "dc:", which leaves nothing to look up.
    if (labelKey.isEmpty())
        return key;
    if (auto label = XmpLabel(labelKey); label && !label->isEmpty())
        return *label;
    // An array item or a qualifier: the label of what it belongs to, then its
    // own part of the key ("dc:subject[2]" -> "主题[2]").
    qsizetype cut = 0;
    // For "subject[2]" this stops at 7, on the bracket. With neither mark in the key it runs to
    // the end.
    while (cut < labelKey.size() && labelKey[cut] != u'[' && labelKey[cut] != u'?')
        ++cut;
    // At 0 there is no name in front of the mark, and at the full size the same text was already
    // looked up above.
    if (cut > 0 && cut < labelKey.size()) {
        // For "dc:subject[2]" the appended part starts at 2 + 1 + 7 = 10, which is "[2]". An
        // offset found in labelKey fits key because lower-casing keeps the length of an ASCII key.
        if (auto label = XmpLabel(QStringView(labelKey).left(cut)); label && !label->isEmpty())
            return *label + key.mid(colon + 1 + cut);
    }
    // A structure field without a row ends here too: the cut does not stop at a colon, so the
    // field is not given the label of its structure.
    return key;
}
