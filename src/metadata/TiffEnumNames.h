/*
 * Holds constant rows that pair a field's number with its display text, one table per field. Rows
 * stand in ascending order of value with gaps between them, so a value has to be searched for and
 * cannot serve as an index. No row marks the end of a table; its length comes from the array type.
 */
#pragma once

// English names of TIFF Compression (259), PhotometricInterpretation (262)
// and light-source values (LightSource, CalibrationIlluminant), shared by the
// EXIF value texts and the XMP values.

struct TiffEnumName
{
    // Values reach 65535, which a signed 16-bit type could not hold.
    int value;
    const char* name;
};

// Texts are not unique: 7 and 99 both give "JPEG", so a name does not lead back to one number.
inline constexpr TiffEnumName kTiffCompressionNames[] = {
    {1, "Uncompressed"},
    {2, "CCITT 1D"},
    {3, "T4/Group 3 Fax"},
    {4, "T6/Group 4 Fax"},
    {5, "LZW"},
    {6, "JPEG (old-style)"},
    {7, "JPEG"},
    {8, "Adobe Deflate"},
    {9, "JBIG B&W"},
    {10, "JBIG Color"},
    {99, "JPEG"},
    {262, "Kodak 262"},
    {32766, "Next"},
    {32767, "Sony ARW Compressed"},
    {32769, "Epson ERF Compressed"},
    {32771, "CCIRLEW"},
    {32773, "PackBits"},
    {32809, "Thunderscan"},
    {32867, "Kodak KDC Compressed"},
    {32895, "IT8CTPAD"},
    {32896, "IT8LW"},
    {32897, "IT8MP"},
    {32898, "IT8BL"},
    {32908, "PixarFilm"},
    {32909, "PixarLog"},
    {32946, "Deflate"},
    {32947, "DCS"},
    {34661, "JBIG"},
    {34676, "SGILog"},
    {34677, "SGILog24"},
    {34712, "JPEG 2000"},
    {34713, "Nikon NEF Compressed"},
    {65000, "Kodak DCR Compressed"},
    {65535, "Pentax PEF Compressed"},
};

// There is no row for 7, so 8 ("CIELab") stands at index 7.
inline constexpr TiffEnumName kTiffPhotometricNames[] = {
    {0, "WhiteIsZero"},
    {1, "BlackIsZero"},
    {2, "RGB"},
    {3, "RGB Palette"},
    {4, "Transparency Mask"},
    {5, "CMYK"},
    {6, "YCbCr"},
    {8, "CIELab"},
    {9, "ICCLab"},
    {10, "ITULab"},
    {32803, "Color Filter Array"},
    {32844, "Pixar LogL"},
    {32845, "Pixar LogLuv"},
    {34892, "Linear Raw"},
};

// 0 has its own row, so a stored zero gives "Unknown", distinct from 255, "Other".
inline constexpr TiffEnumName kLightSourceNames[] = {
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten"},
    {4, "Flash"},
    {9, "Fine Weather"},
    {10, "Cloudy"},
    {11, "Shade"},
    {12, "Daylight Fluorescent"},
    {13, "Day White Fluorescent"},
    {14, "Cool White Fluorescent"},
    {15, "White Fluorescent"},
    {17, "Standard Light A"},
    {18, "Standard Light B"},
    {19, "Standard Light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO Studio Tungsten"},
    {255, "Other"},
};
