// Part of a copy of the viewer that links the module Point as well: it
// builds only while the viewer's own reader keeps apart from the module's,
// which comes in with readIntPts.
#include "point/Point.hpp"

PointList readThroughPoint() {
    return readIntPts({});
}
