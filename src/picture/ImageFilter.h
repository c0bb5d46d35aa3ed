#pragma once

#include <QString>

#include <functional>

class QImage;

// The nineteen fixed picture effects, applied in place to a picture's image.
// Every effect changes blue, green and red and never alpha.
class CImageFilter
{
public:
    enum FilterId
    {
        ContrastUp = 1,
        ContrastDown,
        BrightnessUp,
        BrightnessDown,
        SaturationUp,
        SaturationDown,
        Equalize,
        AutoContrast,
        AutoColor,
        Normalize,
        Soften,
        Sharpen,
        Blur,
        Emboss,
        Engrave,
        Edge,
        DotMatrix,
        Ripple,
        Grey,
    };
    static constexpr int kFirstFilter = ContrastUp;
    static constexpr int kLastFilter = Grey;

    // Shown (through the notifier) when an effect cannot be applied.
    static const QString kFailureMessage;
    static constexpr int kFailureMessageMs = 1500;
    static constexpr int kFailureMessageAlpha = 255;
    // The viewer installs how a failure is shown: text, duration in ms, alpha.
    using Notifier = std::function<void(const QString&, int, int)>;
    static void SetFailureNotifier(Notifier notifier);
    // Tells the user through the notifier that the picture cannot be filtered.
    static void ShowFailureMessage();

    explicit CImageFilter(QImage* image) : m_image(image) {}

    // Runs one effect; false when the id is outside 1..19 or the image cannot
    // be worked on (then it is unchanged, and the notifier runs when asked).
    bool Apply(int nFilterId, bool bShowMessage);
    static QString GetFilterName(int id);

private:
    bool Run(int id);

    QImage* m_image;
};
