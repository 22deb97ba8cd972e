#pragma once

#include <string>

// The double text of v, for positive zero and every finite v >= 1 (the values
// a tour length can take; no other value is in its domain): the shortest
// decimal digits that lie strictly inside v's rounding interval, the nearer
// to v of the two candidates of that length and the larger on a tie. Written
// as "0.0" for zero, in fixed notation with at least one fraction digit below
// 10^7 ("2.8284271247461903", "12.0") and from 10^7 on as one digit, a point,
// the other digits (at least one), "e" and the decimal exponent ("1.0e7").
// Exact for the whole domain; never throws but for std::bad_alloc.
std::string doubleText(double v);
