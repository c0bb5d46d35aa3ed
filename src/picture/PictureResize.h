#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class CExifInfo;
class CPicture;
class QPainter;

// The signature strip drawn under (or over the bottom of) a resized picture:
// the signature at the left, the shooting parameters at the right.
struct LogoStripParams
{
    QString szLogo;             // signature text drawn at the left of the strip
    bool bBelow = true;         // the strip adds kLogoStripHeight rows under the picture
    bool bSecond = false;       // kept with the others for the dialogs that set it
    CExifInfo* pExif = nullptr; // source of the parameter text; no strip without it
};

inline constexpr int kLogoStripHeight = 15;
// The strip's font; a metric-compatible narrow face installed with the program.
inline constexpr char kLogoStripFont[] = "Liberation Sans Narrow";

// The size a resize makes of a picture. With keepProportions w is the long
// edge and the other side follows (rounded); otherwise w x h as given. An
// invalid size when the picture or the request has a zero side.
QSize ResizeTargetSize(const QSize& picture, int w, int h, bool keepProportions);

// A strip is asked for and its metadata can give the parameter text.
bool WantsLogoStrip(const LogoStripParams* pLogo);

// Draws the strip for a w x h picture on painter (whose device is h + 15
// rows tall when the strip goes below). True; nothing drawn when the strip
// has no loaded metadata.
bool DrawLogoStrip(const LogoStripParams* pLogo, QPainter* painter, int w, int h);

// The picture scaled smoothly to w x h, with the strip when one is asked for.
QImage MakeResizedImage(const QImage& source, const QRect& sourceRect, int w, int h,
                        const LogoStripParams* pLogo);

// Resizes the picture to w x h (plus the strip) and saves it through the
// picture engine: encoded, checked and put in place safely, in place or into
// pszDir with the prefix. pExif keeps the metadata. True when saved. A
// picture decoded reduced (LoadForDisplay) is resized only when it is at
// least w x h.
bool ResizeAndSave(CPicture& picture, int w, int h, CExifInfo* pExif, int nEncoderQuality,
                   std::uint32_t* pdwOld, std::uint32_t* pdwNew, const QString& pszDir,
                   const LogoStripParams* pLogo, const QString& pszPrefix);
// The batch jobs' resize: a failed save is not worth a second try here (the
// picture is decoded whole already), so this is ResizeAndSave.
bool ResizeToSize(CPicture& picture, int w, int h, CExifInfo* pExif, int nEncoderQuality,
                  std::uint32_t* pdwOld, std::uint32_t* pdwNew, const QString& pszDir,
                  const LogoStripParams* pLogo, const QString& pszPrefix);
// Draws the source rectangle of the picture into w x h and saves it.
bool CropAndSave(CPicture& picture, int w, int h, const QRect& source, CExifInfo* pExif,
                 int nEncoderQuality, const QString& pszDir, const LogoStripParams* pLogo);

// The outcomes of ResizeToFileSize.
inline constexpr int kResizeFits = 0;        // the target is within the limit
inline constexpr int kResizeFailed = 1;      // not decoded, not encoded, not written
inline constexpr int kResizeLimitNotMet = 2; // no quality reached the limit: nothing written

// Shrinks the picture until its file is at most dwMaxBytes: the long edge
// becomes nLongEdge (or, with -1, the current one minus nStep) and the
// quality falls from nEncoderQuality one step at a time. Each try is encoded
// in memory; only a result within the limit is written, in place or, with
// pszDir, to pszDir/prefix+name, so a limit that cannot be met (or a cancel)
// leaves the target as it was. A file already small enough is only stripped
// of its metadata (without pExif) into the same target.
int ResizeToFileSize(CPicture& picture, const std::function<bool()>& isCancelled, int nLongEdge,
                     int nStep, std::uint32_t dwMaxBytes, CExifInfo* pExif, int nEncoderQuality,
                     const QString& pszDir, const LogoStripParams* pLogo, const QString& pszPrefix);

// Where a save of the picture with that folder and prefix lands.
QString SaveTargetPath(const CPicture& picture, const QString& pszDir, const QString& pszPrefix);
