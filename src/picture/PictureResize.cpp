/*
 * Scales or crops a decoded picture, optionally adds a text strip, and saves the result through
 * CPicture. All scaling goes through MakeResizedImage, which cuts out the source rectangle, scales
 * it and has DrawLogoStrip paint on the result. ResizeAndSave and CropAndSave make one image and
 * save it once. ResizeToFileSize also scales once, but repeats the save at falling quality, unless
 * the file is small enough to begin with. These three need a picture that is loaded and not RAW,
 * and nothing is remembered here between calls.
 */
#include "picture/PictureResize.h"

#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

constexpr QRgb kStripSignatureColor = 0xFF696969;
// Black with alpha 0x64, 100 of 255, so the picture still shows through a strip laid over it.
constexpr QRgb kStripOverColor = 0x64000000;
// Ten points on a screen of 96 dots per inch, so the strip looks the same on
// every machine whatever the picture's own resolution says.
constexpr int kStripFontPixels = 13;
constexpr int kSignatureGap = 4;

int RoundHalfUp(double v)
{
    // The cast drops the fraction, so this rounds correctly only for values that are not negative;
    // the checks in ResizeTargetSize ensure that.
    return static_cast<int>(v + 0.5);
}

} // namespace

QSize ResizeTargetSize(const QSize& picture, int w, int h, bool keepProportions)
{
    if (picture.width() <= 0 || picture.height() <= 0 || w <= 0)
        return {};
    if (!keepProportions)
        return h > 0 ? QSize(w, h) : QSize();
    const double pw = picture.width();
    const double ph = picture.height();
    // The longer side becomes w and h is ignored: with w = 1500, 6000x4000 gives 1500x1000 and
    // 4000x6000 gives 1000x1500. A square takes the second branch, where both sides come out as w.
    const QSize size = picture.width() > picture.height() ? QSize(w, RoundHalfUp(ph * w / pw))
                                                          : QSize(RoundHalfUp(pw * w / ph), w);
    // A very thin picture can round down to a zero side: 5000x10 with w = 100 gives a height of
    // 0.2, hence 0.
    return size.isEmpty() ? QSize() : size;
}

bool WantsLogoStrip(const LogoStripParams* pLogo)
{
    return pLogo && pLogo->pExif && !pLogo->pExif->IsShootingInfoEmpty();
}

bool DrawLogoStrip(const LogoStripParams* pLogo, QPainter* painter, int w, int h)
{
    // Having no strip to draw counts as success. Past this check pLogo and its pExif are known to
    // be set.
    if (!WantsLogoStrip(pLogo) || !painter)
        return true;
    QFont font(QString::fromLatin1(kLogoStripFont));
    font.setPixelSize(kStripFontPixels);
    font.setStyleStrategy(QFont::PreferAntialias);
    // Paired with the restore at the end, so the caller gets its own font, pen and render hints
    // back.
    painter->save();
    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    const QRect strip(0, pLogo->bBelow ? h + 1 : h - kLogoStripHeight, w, kLogoStripHeight);
    if (pLogo->bBelow) {
        painter->setPen(QPen(Qt::white, 1));
        painter->drawLine(0, h, w, h);
        painter->fillRect(strip, QColor(Qt::black));
    } else {
        painter->fillRect(strip, QColor::fromRgba(kStripOverColor));
    }

    const QFontMetrics metrics(font);
    QRect area = strip;
    if (!pLogo->szLogo.isEmpty()) {
        painter->setPen(QColor::fromRgba(kStripSignatureColor));
        painter->drawText(strip, Qt::AlignLeft | Qt::AlignVCenter, pLogo->szLogo);
        // Moving the left edge keeps the right one, so the area narrows. With w = 800 and a
        // signature 120 pixels wide, left becomes 124 and 676 pixels remain for the parameters.
        area.setLeft(metrics.horizontalAdvance(pLogo->szLogo) + kSignatureGap);
    }

    // The fullest parameter text that fits; the last, shortest form otherwise.
    QString text;
    // Forms 0 to 3 are tried with the flag false, then the same four with it true; form 5 asks for
    // (1, true). The text is stored before it is measured, so the last one stays when none fits.
    for (int form = 0; form < 8; ++form) {
        QString candidate;
        pLogo->pExif->GetParamStripText(form % 4, form >= 4, candidate);
        text = candidate;
        if (metrics.horizontalAdvance(text) <= area.width())
            break;
    }
    painter->setPen(Qt::white);
    painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
    return true;
}

QImage MakeResizedImage(const QImage& source, const QRect& sourceRect, int w, int h,
                        const LogoStripParams* pLogo)
{
    if (source.isNull() || w <= 0 || h <= 0 || sourceRect.isEmpty())
        return {};
    // For the whole picture this shares the source's pixels instead of copying them.
    const QImage part = sourceRect == source.rect() ? source : source.copy(sourceRect);
    QImage scaled = part.size() == QSize(w, h)
                        ? part
                        : part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || !WantsLogoStrip(pLogo))
        return scaled;

    const bool below = pLogo->bBelow;
    // A strip below makes the result taller than the h asked for: 800x600 becomes 800x615. A strip
    // laid over keeps h and covers the bottom rows.
    QImage out(w, below ? h + kLogoStripHeight : h, scaled.format());
    if (out.isNull())
        return {};
    out.fill(QColor::fromRgba(0x00FFFFFF));
    QPainter painter(&out);
    painter.drawImage(0, 0, scaled);
    DrawLogoStrip(pLogo, &painter, w, h);
    painter.end();
    return out;
}

QString SaveTargetPath(const CPicture& picture, const QString& pszDir, const QString& pszPrefix)
{
    if (pszDir.isEmpty())
        return picture.GetPath();
    // The picture's own output setting wins over both pszDir and the prefix, but only once a
    // folder was asked for.
    if (!picture.GetFolderOutput().isEmpty())
        return picture.GetFolderOutput();
    return QDir(pszDir).filePath(pszPrefix + QFileInfo(picture.GetPath()).fileName());
}

bool ResizeAndSave(CPicture& picture, int w, int h, CExifInfo* pExif, int nEncoderQuality,
                   std::uint32_t* pdwOld, std::uint32_t* pdwNew, const QString& pszDir,
                   const LogoStripParams* pLogo, const QString& pszPrefix)
{
    const QImage* image = picture.GetImage();
    if (!image || picture.IsRaw() || picture.GetStatus() != CPicture::kLoaded)
        return false;
    // A picture decoded small may only get smaller still: enlarging it
    // would lose what the full decode has.
    if (picture.IsReduced() && (image->width() < w || image->height() < h))
        return false;
    QImage resized = MakeResizedImage(*image, image->rect(), w, h, pLogo);
    if (resized.isNull())
        return false;
    return picture.SaveNewBitmap(pExif, std::move(resized), nEncoderQuality, pdwOld, pdwNew, pszDir,
                                 pszPrefix) == StatusOk;
}

bool ResizeToSize(CPicture& picture, int w, int h, CExifInfo* pExif, int nEncoderQuality,
                  std::uint32_t* pdwOld, std::uint32_t* pdwNew, const QString& pszDir,
                  const LogoStripParams* pLogo, const QString& pszPrefix)
{
    return ResizeAndSave(picture, w, h, pExif, nEncoderQuality, pdwOld, pdwNew, pszDir, pLogo,
                         pszPrefix);
}

bool CropAndSave(CPicture& picture, int w, int h, const QRect& source, CExifInfo* pExif,
                 int nEncoderQuality, const QString& pszDir, const LogoStripParams* pLogo)
{
    const QImage* image = picture.GetImage();
    if (!image || picture.IsRaw() || picture.IsReduced() ||
        picture.GetStatus() != CPicture::kLoaded)
        return false;
    const QRect inside = source.intersected(image->rect());
    // A rectangle reaching outside the picture is refused, not trimmed, since trimming would
    // change its proportions. In a picture 100 wide, x = 90 with width 20 would shrink to 10.
    if (inside != source)
        return false;
    QImage cropped = MakeResizedImage(*image, source, w, h, pLogo);
    if (cropped.isNull())
        return false;
    return picture.SaveNewBitmap(pExif, std::move(cropped), nEncoderQuality, nullptr, nullptr,
                                 pszDir, {}) == StatusOk;
}

int ResizeToFileSize(CPicture& picture, const std::function<bool()>& isCancelled, int nLongEdge,
                     int nStep, std::uint32_t dwMaxBytes, CExifInfo* pExif, int nEncoderQuality,
                     const QString& pszDir, const LogoStripParams* pLogo, const QString& pszPrefix)
{
    const QImage* image = picture.GetImage();
    if (!image || picture.IsRaw() || picture.GetStatus() != CPicture::kLoaded)
        return kResizeFailed;
    const QString target = SaveTargetPath(picture, pszDir, pszPrefix);
    auto fits = [&] {
        // Measures the file on disk after the work is done; a negative size counts as a failure.
        const qint64 size = platform::FileSize(target);
        return size >= 0 && size <= qint64(dwMaxBytes);
    };

    if (platform::FileSize(picture.GetPath()) <= qint64(dwMaxBytes)) {
        // Small enough already. The output (the file itself, or its copy in
        // the output folder) loses its metadata unless it is to be kept.
        if (picture.IsReduced())
            return kResizeFailed;
        bool ok = true;
        // With pExif set and no folder, nothing needs writing: the file already is the target, and
        // ok stays true.
        if (!pExif) {
            StripAllPropertyItems(&picture.GetPropertyItems());
            ok = picture.Save(0, nullptr, nullptr, nullptr, pszDir, nullptr, pszPrefix) == StatusOk;
        } else if (!pszDir.isEmpty()) {
            // Never over a file of the folder's own.
            ok = platform::CopyFile(picture.GetPath(), target, true);
        }
        return ok && fits() ? kResizeFits : kResizeFailed;
    }

    const QSize full = picture.GetFullSize();
    const int longEdge =
        nLongEdge == -1 ? std::max(full.width(), full.height()) - nStep : nLongEdge;
    if (longEdge <= 0)
        return kResizeFailed;
    // Sized from the full picture, not the decoded image, which may be reduced. The short side is
    // truncated: 6000x4000 with nStep 500 gives 5500x3666. The 64-bit product keeps large sides
    // from overflowing.
    const QSize size = full.width() > full.height()
                           ? QSize(longEdge, int(qint64(full.height()) * longEdge / full.width()))
                           : QSize(int(qint64(full.width()) * longEdge / full.height()), longEdge);
    if (size.isEmpty())
        return kResizeFailed;
    const QImage resized =
        MakeResizedImage(*image, image->rect(), size.width(), size.height(), pLogo);
    if (resized.isNull())
        return kResizeFailed;
    // Without a quality of its own the search starts at the encoder's default.
    int quality = nEncoderQuality >= 1 && nEncoderQuality <= 100 ? nEncoderQuality
                                                                 : jpeg_codec::kDefaultQuality;
    // Each try is only encoded; the one that fits is the one written.
    const CPicture::SaveSizeLimit limit(picture, dwMaxBytes);
    for (;; --quality) {
        const int status =
            picture.SaveNewBitmap(pExif, resized, quality, nullptr, nullptr, pszDir, pszPrefix);
        if (status == StatusOk)
            return fits() ? kResizeFits : kResizeFailed;
        // Only a result that is too large is worth a lower quality; other errors would not be
        // cured by one.
        if (status != StatusTooLarge)
            return kResizeFailed;
        // Quality 1 is the last one tried. This comes before the cancel check, so running out of
        // qualities is reported as such.
        if (quality - 1 < 1)
            return kResizeLimitNotMet;
        if (isCancelled && isCancelled())
            return kResizeFailed;
    }
}
