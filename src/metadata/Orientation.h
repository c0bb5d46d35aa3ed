#pragma once

// The eight EXIF orientations as the transforms that stand the stored pixels
// as a reader shows them: a mirror left to right (or none), then a clockwise
// turn. 2 mirrors, 4 mirrors and turns by 180, 5 by 270, 7 by 90; 3, 6 and 8
// only turn. Any two transforms in a row are again one of the eight.
namespace orientation {

constexpr int kUpright = 1;

struct Parts
{
    bool mirrored = false;
    int angle = 0; // clockwise, after the mirror
};

constexpr bool IsValid(int value)
{
    return value >= 1 && value <= 8;
}

constexpr Parts PartsOf(int value)
{
    constexpr Parts kParts[] = {
        {false, 0},  {true, 0},   {false, 180}, {true, 180},
        {true, 270}, {false, 90}, {true, 90},   {false, 270},
    };
    return IsValid(value) ? kParts[value - 1] : Parts{};
}

constexpr int FromParts(bool mirrored, int angle)
{
    angle = ((angle % 360) + 360) % 360;
    for (int value = 1; value <= 8; ++value)
        if (PartsOf(value).mirrored == mirrored && PartsOf(value).angle == angle)
            return value;
    return kUpright;
}

// The transform of a clockwise turn by 0, 90, 180 or 270 degrees.
constexpr int OfTurn(int angle)
{
    return FromParts(false, angle);
}

// first, then second: a turn after a mirror is a mirror, and a mirror after a
// turn mirrors the turn.
constexpr int Then(int first, int second)
{
    const Parts a = PartsOf(first);
    const Parts b = PartsOf(second);
    return FromParts(a.mirrored != b.mirrored, b.mirrored ? b.angle - a.angle : b.angle + a.angle);
}

constexpr int Inverse(int value)
{
    const Parts p = PartsOf(value);
    return p.mirrored ? value : FromParts(false, -p.angle);
}

// Whether the transform puts the picture's sides the other way.
constexpr bool SwapsSides(int value)
{
    return PartsOf(value).angle % 180 != 0;
}

static_assert(Then(6, 6) == 3 && Then(5, 6) == 2 && Then(2, 6) == 7 && Then(7, 8) == 2);
static_assert(Then(4, Inverse(4)) == kUpright && Then(8, Inverse(8)) == kUpright);

} // namespace orientation
