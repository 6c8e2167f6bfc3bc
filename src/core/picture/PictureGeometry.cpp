/*
 * Works out how large a picture is shown and which stored pixels it is made from. PlanSampling
 * picks source positions in upright coordinates with CentreSampleIndex, then maps them back to
 * stored rows and columns by the orientation. The result lists rows in stored order, so a decoder
 * that reads from top to bottom can fill the target in one pass.
 */
#include "PictureGeometry.h"

#include <algorithm>
#include <numeric>

namespace {

bool Transposes(int orientation) {
    // Orientations outside 1 to 8, such as 0, fail this and both tests below, so the picture is
    // taken as stored.
    return orientation >= 5 && orientation <= 8;
}

// Whether the orientation reverses the stored rows or the stored columns relative to the upright
// picture's lines: rows are read along upright y (or x when transposed), columns along the other.
bool ReversesRows(int orientation) {
    return orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
}
bool ReversesColumns(int orientation) {
    return orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
}

}  // namespace

PictureSize FitPictureSize(int width, int height, int side) {
    if (width <= side && height <= side) {
        return {width, height};
    }
    const long long w = width;
    const long long h = height;
    // 1000 × 333 in 300 gives (333 * 300 + 999) / 1000 = 100; long long keeps the product from
    // overflowing.
    if (w >= h) {
        return {side, static_cast<int>((h * side + w - 1) / w)};
    }
    return {static_cast<int>((w * side + h - 1) / h), side};
}

int CentreSampleIndex(int index, int count, int sourceCount) {
    // Three targets over 10 sources take 1, 5 and 8. The result stays below sourceCount for any
    // index below count, which must not be 0.
    return static_cast<int>((2LL * index + 1) * sourceCount / (2LL * count));
}

PictureSize UprightSize(PictureSize stored, int orientation) {
    return Transposes(orientation) ? PictureSize{stored.height, stored.width} : stored;
}

SamplingPlan PlanSampling(PictureSize stored, int orientation, PictureSize target) {
    SamplingPlan plan;
    plan.target = target;
    plan.transposed = Transposes(orientation);
    const PictureSize upright = UprightSize(stored, orientation);
    // Stored rows run along upright y, or along upright x when the picture is transposed.
    const int lines = plan.transposed ? target.width : target.height;
    const int uprightLines = plan.transposed ? upright.width : upright.height;
    const int along = plan.transposed ? target.height : target.width;
    const int uprightAlong = plan.transposed ? upright.height : upright.width;

    plan.storedRows.resize(lines);
    plan.targetLines.resize(lines);
    for (int line = 0; line < lines; ++line) {
        const int source = CentreSampleIndex(line, lines, uprightLines);
        plan.storedRows[line] = ReversesRows(orientation) ? stored.height - 1 - source : source;
        plan.targetLines[line] = line;
    }
    // The mirrored rows came out descending; reversing both lists together restores ascending
    // order and keeps each row with its line.
    if (ReversesRows(orientation)) {
        std::reverse(plan.storedRows.begin(), plan.storedRows.end());
        std::reverse(plan.targetLines.begin(), plan.targetLines.end());
    }
    // Columns stay in target order, so they descend when mirrored.
    plan.storedColumns.resize(along);
    for (int position = 0; position < along; ++position) {
        const int source = CentreSampleIndex(position, along, uprightAlong);
        plan.storedColumns[position] =
            ReversesColumns(orientation) ? stored.width - 1 - source : source;
    }
    return plan;
}
