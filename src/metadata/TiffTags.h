#pragma once

// The numbers of the TIFF, EXIF and GPS tags that the readers, the value
// texts, the RAW walk and the write-back name, each defined once: everywhere
// else a tag is written by its name (tools/check-tag-names.sh refuses a
// number). GPS tags number their own directory's entries, so they overlap the
// small TIFF tag numbers. A maker's own directory numbers its tags its own
// way; its decoder in makernotes/ names them.

#include <cstdint>

// GPS directory.
constexpr std::uint16_t kTagGpsVersionId = 0x0000;
constexpr std::uint16_t kTagGpsLatitudeRef = 0x0001;
constexpr std::uint16_t kTagGpsLatitude = 0x0002;
constexpr std::uint16_t kTagGpsLongitudeRef = 0x0003;
constexpr std::uint16_t kTagGpsLongitude = 0x0004;
constexpr std::uint16_t kTagGpsAltitudeRef = 0x0005;
constexpr std::uint16_t kTagGpsAltitude = 0x0006;
constexpr std::uint16_t kTagGpsTimeStamp = 0x0007;
constexpr std::uint16_t kTagGpsStatus = 0x0009;
constexpr std::uint16_t kTagGpsMeasureMode = 0x000A;
constexpr std::uint16_t kTagGpsSpeedRef = 0x000C;
constexpr std::uint16_t kTagGpsTrackRef = 0x000E;
constexpr std::uint16_t kTagGpsImgDirectionRef = 0x0010;
constexpr std::uint16_t kTagGpsDestLatitudeRef = 0x0013;
constexpr std::uint16_t kTagGpsDestLatitude = 0x0014;
constexpr std::uint16_t kTagGpsDestLongitudeRef = 0x0015;
constexpr std::uint16_t kTagGpsDestLongitude = 0x0016;
constexpr std::uint16_t kTagGpsDestBearingRef = 0x0017;
constexpr std::uint16_t kTagGpsDestDistanceRef = 0x0019;
constexpr std::uint16_t kTagGpsDateStamp = 0x001D;
constexpr std::uint16_t kTagGpsDifferential = 0x001E;
// The last tag of the GPS directory that is read: the property items number
// GPS entries 0 to this, and nothing else.
constexpr std::uint16_t kLastGpsTag = kTagGpsDifferential;

// TIFF (IFD0 and IFD1).
constexpr std::uint16_t kTagNewSubfileType = 0x00FE;
constexpr std::uint16_t kTagSubfileType = 0x00FF;
constexpr std::uint16_t kTagImageWidth = 0x0100;
constexpr std::uint16_t kTagImageLength = 0x0101;
constexpr std::uint16_t kTagBitsPerSample = 0x0102;
constexpr std::uint16_t kTagCompression = 0x0103;
constexpr std::uint16_t kTagPhotometric = 0x0106;
constexpr std::uint16_t kTagFillOrder = 0x010A;
constexpr std::uint16_t kTagImageDescription = 0x010E;
constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagModel = 0x0110;
constexpr std::uint16_t kTagStripOffsets = 0x0111;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagSamplesPerPixel = 0x0115;
constexpr std::uint16_t kTagRowsPerStrip = 0x0116;
constexpr std::uint16_t kTagStripByteCounts = 0x0117;
constexpr std::uint16_t kTagMinSampleValue = 0x0118;
constexpr std::uint16_t kTagMaxSampleValue = 0x0119;
constexpr std::uint16_t kTagXResolution = 0x011A;
constexpr std::uint16_t kTagYResolution = 0x011B;
constexpr std::uint16_t kTagPlanarConfiguration = 0x011C;
constexpr std::uint16_t kTagFreeOffsets = 0x0120;
constexpr std::uint16_t kTagFreeByteCounts = 0x0121;
constexpr std::uint16_t kTagT4Options = 0x0124;
constexpr std::uint16_t kTagT6Options = 0x0125;
constexpr std::uint16_t kTagResolutionUnit = 0x0128;
constexpr std::uint16_t kTagTransferFunction = 0x012D;
constexpr std::uint16_t kTagSoftware = 0x0131;
constexpr std::uint16_t kTagDateTime = 0x0132;
constexpr std::uint16_t kTagArtist = 0x013B;
constexpr std::uint16_t kTagPredictor = 0x013D;
constexpr std::uint16_t kTagWhitePoint = 0x013E;
constexpr std::uint16_t kTagPrimaryChromaticities = 0x013F;
constexpr std::uint16_t kTagColorMap = 0x0140;
constexpr std::uint16_t kTagTileWidth = 0x0142;
constexpr std::uint16_t kTagTileLength = 0x0143;
constexpr std::uint16_t kTagTileOffsets = 0x0144;
constexpr std::uint16_t kTagTileByteCounts = 0x0145;
constexpr std::uint16_t kTagSubIfds = 0x014A;
constexpr std::uint16_t kTagDotRange = 0x0150;
constexpr std::uint16_t kTagExtraSamples = 0x0152;
constexpr std::uint16_t kTagSampleFormat = 0x0153;
constexpr std::uint16_t kTagJpegTables = 0x015B;
constexpr std::uint16_t kTagJpegOffset = 0x0201; // JPEGInterchangeFormat
constexpr std::uint16_t kTagJpegLength = 0x0202; // JPEGInterchangeFormatLength
constexpr std::uint16_t kTagYCbCrCoefficients = 0x0211;
constexpr std::uint16_t kTagYCbCrSubSampling = 0x0212;
constexpr std::uint16_t kTagYCbCrPositioning = 0x0213;
constexpr std::uint16_t kTagReferenceBlackWhite = 0x0214;
constexpr std::uint16_t kTagXmp = 0x02BC;
constexpr std::uint16_t kTagRelatedImageWidth = 0x1001;
constexpr std::uint16_t kTagRelatedImageLength = 0x1002;
constexpr std::uint16_t kTagCopyright = 0x8298;
constexpr std::uint16_t kTagIptc = 0x83BB;
constexpr std::uint16_t kTagPhotoshop = 0x8649;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagIccProfile = 0x8773;
constexpr std::uint16_t kTagGpsIfd = 0x8825;

// EXIF directory.
constexpr std::uint16_t kTagExposureTime = 0x829A;
constexpr std::uint16_t kTagFNumber = 0x829D;
constexpr std::uint16_t kTagExposureProgram = 0x8822;
constexpr std::uint16_t kTagSpectralSensitivity = 0x8824;
constexpr std::uint16_t kTagIsoSpeed = 0x8827;
constexpr std::uint16_t kTagOecf = 0x8828;
constexpr std::uint16_t kTagSensitivityType = 0x8830;
constexpr std::uint16_t kTagIsoSpeedLatitudeZzz = 0x8835;
constexpr std::uint16_t kTagExifVersion = 0x9000;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
constexpr std::uint16_t kTagDateTimeDigitized = 0x9004;
constexpr std::uint16_t kTagComponentsConfiguration = 0x9101;
constexpr std::uint16_t kTagCompressedBitsPerPixel = 0x9102;
constexpr std::uint16_t kTagShutterSpeedValue = 0x9201;
constexpr std::uint16_t kTagApertureValue = 0x9202;
constexpr std::uint16_t kTagBrightnessValue = 0x9203;
constexpr std::uint16_t kTagExposureBias = 0x9204;
constexpr std::uint16_t kTagMaxApertureValue = 0x9205;
constexpr std::uint16_t kTagSubjectDistance = 0x9206;
constexpr std::uint16_t kTagMeteringMode = 0x9207;
constexpr std::uint16_t kTagLightSource = 0x9208;
constexpr std::uint16_t kTagFlash = 0x9209;
constexpr std::uint16_t kTagFocalLength = 0x920A;
constexpr std::uint16_t kTagSubjectArea = 0x9214;
// TIFF/EP's focal-plane and sensing tags, which EXIF numbers again below.
constexpr std::uint16_t kTagTiffEpFocalPlaneXResolution = 0x920E;
constexpr std::uint16_t kTagTiffEpFocalPlaneYResolution = 0x920F;
constexpr std::uint16_t kTagTiffEpFocalPlaneResolutionUnit = 0x9210;
constexpr std::uint16_t kTagTiffEpSensingMethod = 0x9217;
constexpr std::uint16_t kTagMakerNote = 0x927C;
constexpr std::uint16_t kTagUserComment = 0x9286;
constexpr std::uint16_t kTagSubSecTime = 0x9290;
constexpr std::uint16_t kTagSubSecTimeOriginal = 0x9291;
constexpr std::uint16_t kTagSubSecTimeDigitized = 0x9292;
// Windows' own texts (UCS-2): title, comment, author, keywords, subject.
constexpr std::uint16_t kTagXpTitle = 0x9C9B;
constexpr std::uint16_t kTagXpComment = 0x9C9C;
constexpr std::uint16_t kTagXpAuthor = 0x9C9D;
constexpr std::uint16_t kTagXpKeywords = 0x9C9E;
constexpr std::uint16_t kTagXpSubject = 0x9C9F;
constexpr std::uint16_t kTagFlashpixVersion = 0xA000;
constexpr std::uint16_t kTagColorSpace = 0xA001;
constexpr std::uint16_t kTagPixelXDimension = 0xA002;
constexpr std::uint16_t kTagPixelYDimension = 0xA003;
constexpr std::uint16_t kTagInteropIfd = 0xA005;
constexpr std::uint16_t kTagFocalPlaneXResolution = 0xA20E;
constexpr std::uint16_t kTagFocalPlaneYResolution = 0xA20F;
constexpr std::uint16_t kTagFocalPlaneResolutionUnit = 0xA210;
constexpr std::uint16_t kTagExposureIndex = 0xA215;
constexpr std::uint16_t kTagSensingMethod = 0xA217;
constexpr std::uint16_t kTagFileSource = 0xA300;
constexpr std::uint16_t kTagSceneType = 0xA301;
constexpr std::uint16_t kTagCustomRendered = 0xA401;
constexpr std::uint16_t kTagExposureMode = 0xA402;
constexpr std::uint16_t kTagWhiteBalance = 0xA403;
constexpr std::uint16_t kTagDigitalZoomRatio = 0xA404;
constexpr std::uint16_t kTagFocalLengthIn35mm = 0xA405;
constexpr std::uint16_t kTagSceneCaptureType = 0xA406;
constexpr std::uint16_t kTagGainControl = 0xA407;
constexpr std::uint16_t kTagContrast = 0xA408;
constexpr std::uint16_t kTagSaturation = 0xA409;
constexpr std::uint16_t kTagSharpness = 0xA40A;
constexpr std::uint16_t kTagSubjectDistanceRange = 0xA40C;
constexpr std::uint16_t kTagGamma = 0xA500;

// The index directory of a JPEG's MPF segment.
constexpr std::uint16_t kTagMpEntry = 0xB002;

// DNG.
constexpr std::uint16_t kTagDngVersion = 0xC612;
constexpr std::uint16_t kTagDngBackwardVersion = 0xC613;
constexpr std::uint16_t kTagCfaPlaneColor = 0xC616;
constexpr std::uint16_t kTagCfaLayout = 0xC617;
constexpr std::uint16_t kTagDefaultCropOrigin = 0xC61F;
constexpr std::uint16_t kTagDefaultCropSize = 0xC620;
constexpr std::uint16_t kTagAsShotNeutral = 0xC628;
constexpr std::uint16_t kTagDngPrivateData = 0xC634;
constexpr std::uint16_t kTagCalibrationIlluminant1 = 0xC65A;
constexpr std::uint16_t kTagCalibrationIlluminant2 = 0xC65B;
constexpr std::uint16_t kTagRawDataUniqueId = 0xC65D;
constexpr std::uint16_t kTagAsShotIccProfile = 0xC68F;

// Tags of camera RAW files that the RAW walk follows or keeps, and the
// Panasonic RAW main directory's own tags, which clash with the small TIFF
// and GPS numbers.
constexpr std::uint16_t kTagPanasonicRawVersion = 0x0001;
constexpr std::uint16_t kTagPanasonicSensorWidth = 0x0002;
constexpr std::uint16_t kTagPanasonicSensorHeight = 0x0003;
constexpr std::uint16_t kTagPanasonicSensorTopBorder = 0x0004;
constexpr std::uint16_t kTagPanasonicSensorLeftBorder = 0x0005;
constexpr std::uint16_t kTagPanasonicSensorBottomBorder = 0x0006;
constexpr std::uint16_t kTagPanasonicSensorRightBorder = 0x0007;
constexpr std::uint16_t kTagPanasonicRedBalance = 0x0011;
constexpr std::uint16_t kTagPanasonicBlueBalance = 0x0012;
constexpr std::uint16_t kTagPanasonicIso = 0x0017;
constexpr std::uint16_t kTagPanasonicWbRedLevel = 0x0024;
constexpr std::uint16_t kTagPanasonicWbGreenLevel = 0x0025;
constexpr std::uint16_t kTagPanasonicWbBlueLevel = 0x0026;
// The preview directory of a NIKON maker note (the one maker-note entry the
// RAW walk follows).
constexpr std::uint16_t kTagNikonPreviewIfd = 0x0011;
constexpr std::uint16_t kTagSonyOffset = 0x7200;
constexpr std::uint16_t kTagSonyLength = 0x7201;
constexpr std::uint16_t kTagSonyKey = 0x7221;
constexpr std::uint16_t kTagMrwBlock = 0x7250;
constexpr std::uint16_t kTagLeaf = 0x8606;
constexpr std::uint16_t kTagCfaPattern = 0xA302;
constexpr std::uint16_t kTag50459 = 0xC51B; // a Hasselblad directory of its own
// The raw width in the directory of a Fujifilm RAF file.
constexpr std::uint16_t kTagFujiRawWidth = 0xF001;
