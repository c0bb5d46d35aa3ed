#pragma once

#include <QRect>
#include <QSize>

// Fits a picture rectangle into a box, keeping its proportions and centring
// it. Without enlarge a picture that fits already keeps its size (scale
// 1.0); so does a picture without width or height. Otherwise one side fills
// the box and the scale is returned. out receives the fitted rectangle.
float CalcFitRect(const QRect& box, const QRect& picture, QRect* out, bool enlarge);

// The zoom modes of a picture box.
namespace zoom_mode {
constexpr float kBestFit = -1.0f;    // fitted, shrinking only
constexpr float kFitEnlarge = -2.0f; // fitted, small pictures enlarged
constexpr float kDisplaySize = 1.0f; // the display size, scrolled when larger
} // namespace zoom_mode

// One scroll direction of a picture box: the range, page and position the
// box keeps for its invisible scroll bars.
struct ScrollInfo
{
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

// Scroll requests, as the scroll messages name them.
enum class ScrollCode
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbPosition,
    ThumbTrack,
    Other,
};

// Where a picture box lays its picture out: the zoom mode, the size the
// picture has at zoom 1.0 (its display size, which the zoom steps change), the
// client area and the two scroll positions. The arithmetic of fitting,
// zooming and scrolling lives here, away from the widget.
class CPictureLayout
{
public:
    float GetZoom() const { return m_zoom; }
    // Sets the zoom mode or a pending factor (folded by ApplyZoom).
    void SetZoom(float zoom) { m_zoom = zoom; }
    bool IsFitMode() const;
    float GetEffectiveScale() const { return m_scale; }

    QSize GetPictureSize() const { return m_pictureSize; }
    QSize GetDisplaySize() const { return m_displaySize; }
    // A newly loaded picture: picture and display size; -1, -1 while loading.
    void SetPictureSize(const QSize& size);
    void SetDisplaySize(const QSize& size) { m_displaySize = size; }
    QRect GetClientRect() const { return m_client; }
    void SetClientRect(const QRect& client) { m_client = client; }

    // The rectangle the picture is drawn into, in client coordinates, and the
    // scale it is drawn at (stored as the effective scale).
    QRect CalcDestRect();
    // Folds the zoom into the display size (see the definition) and brings
    // the effective scale up to date for the next zoom step.
    void ApplyZoom();
    // Recomputes both scroll ranges; true when the laid-out picture is at
    // least as wide or as high as the client area.
    bool UpdateScrollBars();
    bool IsWholePictureVisible() const;

    // A scroll request in one direction; returns how far the position moved
    // (0 when the request was refused or changed nothing).
    int Scroll(Qt::Orientation orientation, ScrollCode code, int trackPos = 0);
    const ScrollInfo& GetScroll(Qt::Orientation orientation) const;

    // The zoom steps' limits, measured on the displayed height against the
    // client width: zooming in needs display height x z < 8 x client width,
    // zooming out display height x z > client width / 16.
    bool CanZoomTo(float z, bool zoomIn) const;
    // The zoom as a percentage of the picture's own size.
    float GetZoomPercent() const;

private:
    float m_zoom = zoom_mode::kBestFit;
    float m_scale = 0.0f;
    QSize m_pictureSize;
    QSize m_displaySize;
    QRect m_client;
    ScrollInfo m_horizontal;
    ScrollInfo m_vertical;
};
