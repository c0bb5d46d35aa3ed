#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// A rectangle with the edges of a window rectangle: right and bottom lie just
// outside it, and while a handle is dragged past the opposite edge it is
// inverted (right < left or bottom < top).
struct CropRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CropRect Normalized() const;
    // The normalised rectangle as Qt counts it.
    QRect ToQRect() const;
    static CropRect FromQRect(const QRect& rect);
    bool operator==(const CropRect&) const = default;
};

// The crop rectangle over the viewer: drawn with its handles in a colour the
// user picks, hit-tested for the cursor, and dragged by a handle or as a whole.
// A drag is a state driven by the viewer's mouse events (BeginTrack, TrackTo,
// EndTrack or CancelTrack); the viewer repaints after each change.
class CCropTracker
{
public:
    // Style bits.
    static constexpr unsigned kSolidLine = 0x01;
    static constexpr unsigned kDottedLine = 0x02;
    static constexpr unsigned kHatchedBorder = 0x04;
    static constexpr unsigned kResizeInside = 0x08;
    static constexpr unsigned kResizeOutside = 0x10;
    static constexpr unsigned kHatchInside = 0x20;
    // Handles straddle the frame (half outside, half inside).
    static constexpr unsigned kStraddle = 0x40;
    // The viewer's style: a solid frame with straddling handles.
    static constexpr unsigned kViewerStyle = 0x51;

    // Hit codes.
    static constexpr int kHitNothing = -1;
    static constexpr int kHitTopLeft = 0;
    static constexpr int kHitTopRight = 1;
    static constexpr int kHitBottomRight = 2;
    static constexpr int kHitBottomLeft = 3;
    static constexpr int kHitTop = 4;
    static constexpr int kHitRight = 5;
    static constexpr int kHitBottom = 6;
    static constexpr int kHitLeft = 7;
    static constexpr int kHitMiddle = 8;

    // The handle size the system default gives.
    static constexpr int kDefaultHandleSize = 4;

    CCropTracker();
    virtual ~CCropTracker() = default;

    void SetColor(const QColor& colour) { m_colour = colour; }
    QColor GetColor() const { return m_colour; }

    unsigned m_nStyle = 0;
    CropRect m_rect;
    QSize m_sizeMin;
    int m_nHandleSize = kDefaultHandleSize;
    bool m_bAllowInvert = false;
    CropRect m_rectLast;
    bool m_bFinalErase = false;
    float m_fAspect = 1.0f;

    int HitTest(const QPoint& point) const;
    // The cursor for a hit code (of the normalised rectangle).
    static Qt::CursorShape CursorForHit(int hit);
    // The hit code of the normalised rectangle that the point is over.
    int NormalizeHit(int hit) const;
    void Draw(QPainter* painter) const;
    virtual unsigned GetHandleMask() const;
    virtual int GetHandleSize(const CropRect* rect = nullptr) const;
    // The handle's square, in the coordinates of the rectangle.
    CropRect GetHandleRect(int handle) const;

    // Starts dragging what the point is over: false when it is over nothing.
    // aspect is height / width, kept with Shift.
    bool BeginTrack(const QPoint& start, float aspect, bool allowInvert);
    // The pointer moved (or the button went up there): the handle's edges
    // follow it; Shift keeps the aspect, Ctrl makes a square. True when the
    // rectangle changed.
    bool TrackTo(const QPoint& point, bool shift, bool ctrl);
    // The button went up: the drag ends; true when the rectangle differs from
    // the one the drag started with.
    bool EndTrack();
    // Escape or the right button during a drag: the starting rectangle comes back.
    void CancelTrack();
    bool IsTracking() const { return m_trackHandle != kHitNothing; }

protected:
    // Keeps the rectangle at least the minimum size, pushing the dragged edge
    // outward on its own side.
    virtual void AdjustRect(int handle);

private:
    CropRect TrueRect() const;

    QColor m_colour = Qt::black;
    int m_trackHandle = kHitNothing;
    CropRect m_trackStart;
    QPoint m_trackOffset;
};

// The frame colour of the viewer's tracker by its colour index 0..5 (red,
// orange, yellow, green, blue, white); indexes outside are clamped.
QColor TrackerColour(int index);

// The first crop rectangle while it is drawn from the anchor to point: with
// Ctrl a square, with Shift the picture's proportions (the smaller extent
// leads either way).
CropRect FirstCropRect(const QPoint& anchor, const QPoint& point, bool shift, bool ctrl,
                       const QSize& picture);
