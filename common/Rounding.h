#pragma once

// Half of N rounded to the nearest integer, a half to the even neighbour (as
// the classic Round does: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The layouts that
// share a width between two columns use it, so both split alike.
constexpr int HalfRoundedToEven(int n)
{
    const int floorHalf = n >= 0 ? n / 2 : -((1 - n) / 2);
    if (n % 2 == 0 || floorHalf % 2 == 0)
        return floorHalf;
    return floorHalf + 1;
}
