#include "base/ProgressRange.h"

#include <algorithm>
#include <cmath>

namespace {

// A double that may have run far outside the int range (a position far beyond
// the upper bound) is held to a range where the conversion is defined.
int WholePart(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

} // namespace

void CProgressRange::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper * m_scale;
}

int CProgressRange::SetScale(int factor)
{
    const int old = m_scale;
    m_upper *= factor;
    m_scale = factor;
    return old;
}

int CProgressRange::SetPos(int pos)
{
    const int old = m_position;
    m_position = pos;
    return old;
}

double CProgressRange::Fraction() const
{
    if (m_upper == m_lower)
        return 0.0;
    return (static_cast<double>(m_position) - m_lower) / (static_cast<double>(m_upper) - m_lower);
}

int CProgressRange::BarWidth(int fullWidth) const
{
    return WholePart(fullWidth * Fraction());
}

QString CProgressRange::Text() const
{
    // A scale of 0 (a misuse) would divide by zero; count whole sub-steps then.
    const int scale = m_scale != 0 ? m_scale : 1;
    return QStringLiteral("%1%, %2 of %3")
        .arg(WholePart(Fraction() * 100))
        .arg((m_position - m_lower) / scale)
        .arg((m_upper - m_lower) / scale);
}
