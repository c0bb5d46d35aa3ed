#pragma once

#include <QString>

// The arithmetic of the flat progress bar: a position in a range whose upper
// bound counts sub-steps (items x scale), the bar's width and its text.
class CProgressRange
{
public:
    // lower := lower; upper := upper x scale.
    void SetRange(int lower, int upper);
    // upper := upper x factor; returns the scale it had.
    int SetScale(int factor);
    // Returns the old position.
    int SetPos(int pos);

    int GetPos() const { return m_position; }
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    int GetScale() const { return m_scale; }

    // Whether there is anything to paint: lower below upper.
    bool IsPaintable() const { return m_lower < m_upper; }
    // (position - lower) / (upper - lower); 0 for a range with no width.
    double Fraction() const;
    // Whole pixels of a bar of the given full width at the current position.
    // A range whose bounds are equal gives 0 instead of dividing by zero.
    int BarWidth(int fullWidth) const;
    // "%d%%, %d of %d": percentage, items done, items in all.
    QString Text() const;

private:
    int m_position = 0;
    int m_scale = 1;
    int m_upper = 100;
    int m_lower = 0;
};
