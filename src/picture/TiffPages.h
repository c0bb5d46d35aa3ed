#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <vector>

class CPropertyItems;

// Every page of a TIFF file as its samples (decoded from their compression
// but not made colours), so that a turn or an effect writes the whole file
// again with each page in its own coding: compression, bits per sample,
// photometric interpretation, colour map, fill order, predictor, extra
// samples, and the other tags of its directory. YCbCr with sub-sampled
// chroma keeps its photometric interpretation with a chroma sample for every
// pixel (a turn would stand the blocks on their side). The pages are read
// only when every one of them can be written back so: a JPEG page, a
// compression libtiff does not write, or a later page that points to
// directories of its own makes a file that is not read here.
class CTiffPages
{
public:
    CTiffPages();
    ~CTiffPages();
    CTiffPages(CTiffPages&&) noexcept;
    CTiffPages& operator=(CTiffPages&&) noexcept;

    // The pages of a file's bytes; false, and no pages, when one cannot be kept.
    bool Read(const QByteArray& file);
    int Count() const;
    QSize PageSize(int page) const;

    // Turns every page by 90, 180 or 270 degrees clockwise: its samples move
    // and none changes; with a quarter turn the horizontal and vertical
    // resolutions change places. The orientation of the later pages becomes
    // 1 (the first page's is the caller's, in its items).
    void Turn(int angle);
    // The same for any EXIF orientation's transform (a mirror, then a turn).
    void Transform(int transform);
    // Runs effect 1..19 of CImageFilter on every page; false, with every page
    // as it was, when a page's coding cannot hold the result: a bilevel or
    // grey page whose result is no longer in its levels, a palette with too
    // few entries for the new colours, samples of more than 8 bits, or
    // colours that are neither grey, RGB nor a palette.
    bool ApplyEffect(int effect);

    // The file of these pages: the first page's directory holds the items
    // (the picture's tags and metadata as a save stamped them; source is the
    // file they were read from), every later page's its own entries.
    // Empty when a page cannot be coded, or when the file does not read back
    // as these very pages.
    QByteArray Write(const CPropertyItems& items, const QByteArray& source) const;

    // One page: its coding, samples and entries (only this class's own code
    // knows it).
    struct Page;

private:
    std::vector<Page> m_pages;
};
