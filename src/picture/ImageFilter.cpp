/*
 * Applies one of a fixed set of colour, tone, convolution, dither and ripple effects to an image
 * in place. Apply checks the id, has Lock bring the image to non-premultiplied 32-bit rows, and
 * passes it to Run, which picks a helper and its constants; the helpers cast scan lines to QRgb,
 * so none may run before Lock. Point effects build a 256-entry table, from constants or a
 * histogram, and map pixels through it, while effects that read neighbours work from a copy. The
 * one shared state is the failure notifier, kept under a mutex.
 */
#include "picture/ImageFilter.h"

#include "picture/Histogram.h"

#include <QImage>

#include <array>
#include <mutex>
#include <vector>

const QString CImageFilter::kFailureMessage = QStringLiteral("本图片编码格式暂不支持滤镜处理");

namespace {

// Guards g_notifier, which SetFailureNotifier may replace while ShowFailureMessage copies it on
// another thread.
std::mutex g_notifierMutex;
CImageFilter::Notifier g_notifier;

using Table = std::array<std::uint8_t, 256>;

inline int Clamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The channels must already lie in 0..255. They are shifted in without a mask, so 256 in blue
// would set the lowest bit of green, and a negative value would overwrite the alpha.
inline QRgb WithRgb(QRgb original, int r, int g, int b)
{
    return (original & 0xFF000000u) | (static_cast<QRgb>(r) << 16) | (static_cast<QRgb>(g) << 8) |
           static_cast<QRgb>(b);
}

// The picture as rows of 32-bit pixels (non-premultiplied); false when the
// image is empty or cannot be turned into such rows.
bool Lock(QImage* image)
{
    if (!image || image->isNull())
        return false;
    const QImage::Format f = image->format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        return true;
    // The conversion replaces the caller's image, so a palette or premultiplied picture stays in
    // the 32-bit format after the effect. Choosing ARGB32 whenever there is an alpha channel keeps
    // the transparency.
    image->convertTo(image->hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return !image->isNull() &&
           (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32);
}

template <typename F> void ForEachPixel(QImage* image, F&& f)
{
    const int w = image->width();
    const int h = image->height();
    for (int y = 0; y < h; ++y) {
        // scanLine() detaches a shared image first, so other QImage copies of the picture keep
        // their old pixels.
        QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = f(line[x]);
    }
}

struct Yuv
{
    int y, u, v;
};

// Chroma is centred on 128 and the results are cut to whole numbers, so the way back is not exact.
// Pure red (255, 0, 0) gives Y 76, U 85, V 255, and FromYuv turns that into (254, 0, 0).
inline Yuv ToYuv(int r, int g, int b)
{
    const int y = Clamp(static_cast<int>(0.299f * r + 0.587f * g + 0.114f * b));
    const int u = Clamp(static_cast<int>(static_cast<float>(b - y) * 0.565f + 128.0f));
    const int v = Clamp(static_cast<int>(static_cast<float>(r - y) * 0.713f + 128.0f));
    return {y, u, v};
}

// Strong chroma can push a channel outside the byte range, which is why each one is clamped before
// WithRgb packs it. The alpha comes from the original pixel.
inline QRgb FromYuv(QRgb original, int y, int u, int v)
{
    const float fu = static_cast<float>(u - 128);
    const float fv = static_cast<float>(v - 128);
    const float fy = static_cast<float>(y);
    const int r = Clamp(static_cast<int>(fy + 1.403f * fv));
    const int g = Clamp(static_cast<int>(fy - 0.344f * fu - 0.714f * fv));
    const int b = Clamp(static_cast<int>(fy + 1.770f * fu));
    return WithRgb(original, r, g, b);
}

void MapChannels(QImage* image, const Table& table)
{
    ForEachPixel(image, [&](QRgb c) {
        return WithRgb(c, table[qRed(c)], table[qGreen(c)], table[qBlue(c)]);
    });
}

// Replaces each pixel's luminance Y by table[Y], going through YUV.
void MapLuminance(QImage* image, const Table& table)
{
    ForEachPixel(image, [&](QRgb c) {
        // The histograms count levels with RGB2GRAY, while the lookup uses this Y; the two round
        // separately and can differ slightly for the same pixel.
        const Yuv p = ToYuv(qRed(c), qGreen(c), qBlue(c));
        return FromYuv(c, table[p.y], p.u, p.v);
    });
}

std::array<std::uint64_t, 256> GreyCounts(const QImage* image)
{
    std::array<std::uint64_t, 256> counts{};
    const int w = image->width();
    const int h = image->height();
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < w; ++x)
            ++counts[RGB2GRAY(qRed(line[x]), qGreen(line[x]), qBlue(line[x]))];
    }
    return counts;
}

// Contrast scales the distance from mid level 128, and brightness then shifts the result. With
// contrast 20 and brightness 4, level 200 becomes 72 * 1.2 + 132 = 218, and level 10 falls to -9
// and is clamped to 0.
bool BrightnessContrast(QImage* image, int brightness, int contrast)
{
    const float c = static_cast<float>(contrast + 100) / 100.0f;
    const float b = static_cast<float>(brightness + 128);
    Table table;
    for (int v = 0; v < 256; ++v)
        table[v] =
            static_cast<std::uint8_t>(Clamp(static_cast<int>(static_cast<float>(v - 128) * c + b)));
    MapChannels(image, table);
    return true;
}

// Scales U and V around their neutral 128 and leaves Y alone. The extra 0.5 rounds to the nearest
// level and keeps 128 at 128, so neutral chroma gains no tint; with amount 25, a chroma of 168
// becomes 40 * 1.25 + 128.5, cut to 178.
bool Saturation(QImage* image, int amount)
{
    Table table;
    for (int i = 0; i < 256; ++i) {
        const float t = static_cast<float>((i - 128) * (100 + amount)) / 100.0f + 128.5f;
        table[i] = static_cast<std::uint8_t>(Clamp(static_cast<int>(t)));
    }
    ForEachPixel(image, [&](QRgb c) {
        const Yuv p = ToYuv(qRed(c), qGreen(c), qBlue(c));
        return FromYuv(c, p.y, table[p.u], table[p.v]);
    });
    return true;
}

// Spreads the grey levels so that their running share fills 0..255.
bool EqualizeLuminance(QImage* image)
{
    const auto counts = GreyCounts(image);
    std::array<std::uint64_t, 256> map{};
    std::uint64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += counts[i];
        map[i] = sum;
    }
    // Here the whole picture sits at level 0, and the division below would be by zero.
    if (map[255] == map[0])
        return true;
    Table table;
    // Subtracting the count of level 0 pins the darkest level to 0. Four pixels at levels 0, 100,
    // 100 and 200 have running sums 1, 3 and 4, so 100 maps to 255 * 2 / 3 = 170 and 200 maps to
    // 255.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255 * (map[i] - map[0]) / (map[255] - map[0]));
    MapLuminance(image, table);
    return true;
}

// First level from below and from above whose count exceeds the threshold.
template <typename Counts>
void FindRange(const Counts& counts, double threshold, int& low, int& high)
{
    // The comparison is strict, so a threshold of 0 finds the lowest and highest levels in use. If
    // no level exceeds the threshold, low ends at 255 and high at 0, which callers must catch
    // before they divide by the difference.
    low = 0;
    while (low < 255 && !(static_cast<double>(counts[low]) > threshold))
        ++low;
    high = 255;
    while (high > 0 && !(static_cast<double>(counts[high]) > threshold))
        --high;
}

// Needs high > low, since the difference is the divisor. For the range 50..200, level 125 maps to
// 19125 / 150 = 127, and levels outside the range clamp to 0 or 255.
Table StretchTable(int low, int high)
{
    Table table;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(Clamp((255 * i - 255 * low) / (high - low)));
    return table;
}

// The factor is the share of the largest count that a level must exceed to belong to the range.
bool StretchLuminance(QImage* image, double factor)
{
    const auto counts = GreyCounts(image);
    std::uint64_t largest = 0;
    for (auto c : counts)
        largest = c > largest ? c : largest;
    int low = 0, high = 0;
    FindRange(counts, static_cast<double>(largest) * factor, low, high);
    // A full range would give an identity table, yet the trip through YUV would still alter pixels
    // by rounding. A single level has no range to stretch.
    if ((low == 0 && high == 255) || low >= high)
        return true;
    MapLuminance(image, StretchTable(low, high));
    return true;
}

// Finds and stretches the range of each channel by itself, so the balance between the colours can
// shift, unlike in StretchLuminance.
bool StretchChannels(QImage* image, double factor)
{
    std::array<std::array<std::uint64_t, 256>, 3> counts{}; // blue, green, red
    const int w = image->width();
    const int h = image->height();
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < w; ++x) {
            ++counts[0][qBlue(line[x])];
            ++counts[1][qGreen(line[x])];
            ++counts[2][qRed(line[x])];
        }
    }
    std::array<Table, 3> tables;
    bool full = true;
    for (int ch = 0; ch < 3; ++ch) {
        std::uint64_t largest = 0;
        for (auto c : counts[ch])
            largest = c > largest ? c : largest;
        int low = 0, high = 0;
        FindRange(counts[ch], static_cast<double>(largest) * factor, low, high);
        if (!(low == 0 && high == 255))
            full = false;
        // A channel with one value throughout has no range to divide by, so it gets an identity
        // table and the other channels can still be stretched.
        if (high > low) {
            tables[ch] = StretchTable(low, high);
        } else {
            for (int i = 0; i < 256; ++i)
                tables[ch][i] = static_cast<std::uint8_t>(i);
        }
    }
    if (full)
        return true;
    ForEachPixel(image, [&](QRgb c) {
        return WithRgb(c, tables[2][qRed(c)], tables[1][qGreen(c)], tables[0][qBlue(c)]);
    });
    return true;
}

// Ignores up to one percent of the pixels at either end when looking for the range, so a few stray
// dark or bright pixels do not hold the stretch back.
bool NormalizeLuminance(QImage* image)
{
    const auto counts = GreyCounts(image);
    auto search = [&](std::uint64_t threshold, int& low, int& high) {
        std::uint64_t sum = 0;
        for (low = 0; low < 255; ++low) {
            sum += counts[low];
            if (sum > threshold)
                break;
        }
        sum = 0;
        for (high = 255; high > 0; --high) {
            sum += counts[high];
            if (sum > threshold)
                break;
        }
    };
    int low = 0, high = 0;
    // Widened before the multiplication so that a large picture does not overflow int. Below 100
    // pixels the threshold becomes 0.
    search(static_cast<std::uint64_t>(image->width()) * image->height() / 100, low, high);
    // Nearly all pixels share one level, so the search runs again without a tolerance. With 995
    // pixels at level 90 and 5 at 200, the first pass gives 90..90 and the second 90..200.
    if (low == high)
        search(0, low, high);
    if (low >= high)
        return true;
    Table table;
    for (int i = 0; i < 256; ++i) {
        if (i < low)
            table[i] = 0;
        else if (i > high)
            table[i] = 255;
        else
            table[i] = static_cast<std::uint8_t>(254 * (i - low) / (high - low));
    }
    MapLuminance(image, table);
    return true;
}

// A 3 x 3 convolution; border pixels scale their partial sum up to the whole
// kernel's weight so that flat areas stay flat up to the edge.
bool Convolve(QImage* image, const std::array<int, 9>& k, int divisor, int offset)
{
    const int w = image->width();
    const int h = image->height();
    // Neighbours must be read from the untouched picture; reading the image itself would feed
    // already filtered pixels into the next sums.
    const QImage source = image->copy();
    if (source.isNull())
        return false;
    int total = 0;
    for (int v : k)
        total += v;

    // Turns a channel's weighted sum into its value. Kernels whose weights add up to 0 come out
    // with weight 0 away from the border, so they skip the division and their divisor has no
    // effect there.
    auto finish = [&](int sum, int weight) {
        if (divisor == 0 || weight == 0)
            return Clamp(sum + offset);
        // Only border pixels get here, where part of the kernel was left out. Softening a flat
        // area of 100 at a corner sums to 1100 with weight 11, and 1100 * 16 / (11 * 16) is 100
        // again. For a kernel with total 0 this leaves just the offset.
        if (weight != total)
            return Clamp(sum * total / (weight * divisor) + offset);
        return Clamp(sum / divisor + offset);
    };

    for (int y = 0; y < h; ++y) {
        const QRgb* rows[3] = {
            y > 0 ? reinterpret_cast<const QRgb*>(source.constScanLine(y - 1)) : nullptr,
            reinterpret_cast<const QRgb*>(source.constScanLine(y)),
            y + 1 < h ? reinterpret_cast<const QRgb*>(source.constScanLine(y + 1)) : nullptr,
        };
        QRgb* out = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sr = 0, sg = 0, sb = 0, weight = 0;
            for (int dy = 0; dy < 3; ++dy) {
                if (!rows[dy])
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w)
                        continue;
                    const int kv = k[dy * 3 + dx + 1];
                    const QRgb c = rows[dy][xx];
                    sr += kv * qRed(c);
                    sg += kv * qGreen(c);
                    sb += kv * qBlue(c);
                    weight += kv;
                }
            }
            out[x] = WithRgb(out[x], finish(sr, weight), finish(sg, weight), finish(sb, weight));
        }
    }
    return true;
}

// Error diffusion to pure black and white; the working copy holds grey levels.
bool DotMatrixDither(QImage* image)
{
    const int w = image->width();
    const int h = image->height();
    std::vector<std::uint8_t> work(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        for (int x = 0; x < w; ++x)
            work[static_cast<std::size_t>(y) * w + x] =
                RGB2GRAY(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
    }
    // Adds a share of the error to a grey level not yet visited, dropping shares that fall outside
    // the picture. Clamping to a byte limits how much error can pile up in one place.
    auto spread = [&](int x, int y, int error, int weight) {
        if (x < 0 || x >= w || y >= h)
            return;
        std::uint8_t& g = work[static_cast<std::size_t>(y) * w + x];
        g = static_cast<std::uint8_t>(Clamp(g + error * weight / 42));
    };
    // Weights for the next row and the one after it, for columns x - 2 to x + 2. They add up to 20
    // and 10, and with the 8 and 4 on the current row make the divisor 42.
    static constexpr int kNext[5] = {2, 4, 8, 4, 2};
    static constexpr int kAfter[5] = {1, 2, 4, 2, 1};
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = work[static_cast<std::size_t>(y) * w + x];
            const bool white = g > 128;
            // The error is what the pixel lost or gained by being forced to black or white. Level
            // 200 turns white with error -55, so its right neighbour drops by 10; level 100 turns
            // black and raises its neighbour by 19.
            const int error = white ? g - 255 : g;
            line[x] = white ? WithRgb(line[x], 255, 255, 255) : WithRgb(line[x], 0, 0, 0);
            spread(x + 1, y, error, 8);
            // In the last two columns only the direct right neighbour can receive a share; the
            // rest of the error is dropped.
            if (x + 2 < w) {
                spread(x + 2, y, error, 4);
                for (int i = 0; i < 5; ++i) {
                    spread(x - 2 + i, y + 1, error, kNext[i]);
                    spread(x - 2 + i, y + 2, error, kAfter[i]);
                }
            }
        }
    }
    return true;
}

bool HorizontalRipple(QImage* image)
{
    const int w = image->width();
    const int h = image->height();
    const QImage source = image->copy();
    if (source.isNull())
        return false;
    const long long cx = w / 2;
    const long long cy = h / 2;
    // The radius is the whole part of the distance to the corner (0, 0);
    // d < r for a whole r is the same as d * d < r * r.
    long long radius = static_cast<long long>(std::sqrt(static_cast<double>(cx * cx + cy * cy)));
    // The floating-point root may land on either side of a whole number, so these loops settle the
    // radius exactly. For 100 x 60 pixels the squared distance is 3400 and the radius 58.
    while ((radius + 1) * (radius + 1) <= cx * cx + cy * cy)
        ++radius;
    while (radius * radius > cx * cx + cy * cy)
        --radius;
    for (int y = 0; y < h; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < w; ++x) {
            const long long dx = x - cx;
            const long long dy = y - cy;
            if (dx * dx + dy * dy >= radius * radius)
                continue;
            // Within each band of 32 columns the source moves two columns per step, from 16 to the
            // left up to 15 to the right. Column 40 reads column 32, and column 48 reads itself.
            // Sources outside the row leave the pixel as it was.
            const int from = x + (x % 32) - 16;
            if (from >= 0 && from < w)
                out[x] = WithRgb(out[x], qRed(in[from]), qGreen(in[from]), qBlue(in[from]));
        }
    }
    return true;
}

bool GreyPixels(QImage* image)
{
    ForEachPixel(image, [](QRgb c) {
        const int g = RGB2GRAY(qRed(c), qGreen(c), qBlue(c));
        return WithRgb(c, g, g, g);
    });
    return true;
}

} // namespace

// Replaces the earlier notifier; an empty function turns the messages off.
void CImageFilter::SetFailureNotifier(Notifier notifier)
{
    std::lock_guard lock(g_notifierMutex);
    g_notifier = std::move(notifier);
}

void CImageFilter::ShowFailureMessage()
{
    Notifier notifier;
    {
        // Only the copy is made under the lock. Calling the notifier while holding it would
        // deadlock if the notifier installed another one, as the mutex is not recursive.
        std::lock_guard lock(g_notifierMutex);
        notifier = g_notifier;
    }
    if (notifier)
        notifier(kFailureMessage, kFailureMessageMs, kFailureMessageAlpha);
}

bool CImageFilter::Apply(int nFilterId, bool bShowMessage)
{
    // The order matters: an unknown id is turned away before Lock can convert the image. True
    // means the effect ran, not that pixels changed, since an already full range counts as
    // success.
    const bool ok =
        nFilterId >= kFirstFilter && nFilterId <= kLastFilter && Lock(m_image) && Run(nFilterId);
    if (!ok && bShowMessage)
        ShowFailureMessage();
    return ok;
}

// Expects an image that has passed Lock. A new effect needs a case here, an enumerator, and a name
// at the same position in GetFilterName.
bool CImageFilter::Run(int id)
{
    switch (id) {
    case ContrastUp:
        return BrightnessContrast(m_image, 4, 20);
    case ContrastDown:
        return BrightnessContrast(m_image, 4, -20);
    case BrightnessUp:
        return BrightnessContrast(m_image, 20, 0);
    case BrightnessDown:
        return BrightnessContrast(m_image, -20, 0);
    case SaturationUp:
        return Saturation(m_image, 25);
    case SaturationDown:
        return Saturation(m_image, -15);
    case Equalize:
        return EqualizeLuminance(m_image);
    case AutoContrast:
        return StretchLuminance(m_image, 0.0);
    case AutoColor:
        return StretchChannels(m_image, 0.0);
    case Normalize:
        return NormalizeLuminance(m_image);
    case Soften:
        // For this kernel and the next two the divisor equals the sum of the weights, so flat
        // areas keep their level.
        return Convolve(m_image, {1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0);
    case Sharpen:
        return Convolve(m_image, {-1, -1, -1, -1, 25, -1, -1, -1, -1}, 17, 0);
    case Blur:
        return Convolve(m_image, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0);
    case Emboss:
        // The kernel runs row by row from the top left, so this is the lower left neighbour minus
        // the upper right one, around a middle grey of 127.
        return Convolve(m_image, {0, 0, -1, 0, 0, 0, 1, 0, 0}, -1, 127);
    case Engrave:
        return Convolve(m_image, {1, 0, 0, 0, 0, 0, 0, 0, -1}, -1, 127);
    case Edge:
        // Flat areas come out white, and only pixels darker than their surroundings fall below
        // 255.
        return Convolve(m_image, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, -1, 255);
    case DotMatrix:
        return DotMatrixDither(m_image);
    case Ripple:
        return HorizontalRipple(m_image);
    case Grey:
        return GreyPixels(m_image);
    default:
        return false;
    }
}

QString CImageFilter::GetFilterName(int id)
{
    // Must stay in the order of FilterId, as the id less kFirstFilter is the index.
    static const char* const kNames[] = {
        "增加对比度",
        "减小对比度",
        "增加亮度",
        "减小亮度",
        "增加饱和度",
        "减小饱和度",
        "亮度均衡(色阶均衡)",
        "自动对比度(色阶拉伸)",
        "自动颜色(色阶拉伸)",
        "色彩增强(色阶标准化)",
        "柔化",
        "锐化",
        "模糊",
        "浮雕",
        "雕刻",
        "边缘",
        "点阵",
        "水纹",
        "灰度",
    };
    if (id < kFirstFilter || id > kLastFilter)
        return {};
    return QString::fromUtf8(kNames[id - kFirstFilter]);
}
