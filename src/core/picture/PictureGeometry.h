#pragma once

#include <vector>

// The side of the square picture area on the picture page.
inline constexpr int kPictureAreaSide = 300;

struct PictureSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size a width × height picture takes in a square of the given side (the picture area
// unless told): a picture that fits keeps its size; otherwise the longer side becomes the side
// and the other is rounded up, never to 0.
PictureSize FitPictureSize(int width, int height, int side = kPictureAreaSide);

// The source index that target index i takes when count targets sample sourceCount sources:
// floor((i + 1/2) * sourceCount / count), the source pixel under the target pixel's centre.
int CentreSampleIndex(int index, int count, int sourceCount);

// The picture as it is seen: EXIF orientations 5 to 8 swap the stored width and height.
PictureSize UprightSize(PictureSize stored, int orientation);

// Where each target pixel comes from in the picture as it is stored, so that the target shows the
// upright picture sampled with the centre rule. Each stored row that is needed fills one target
// row, or one target column when the orientation transposes the picture.
struct SamplingPlan {
    PictureSize target;
    bool transposed = false;
    std::vector<int> storedRows;     // ascending, each once
    std::vector<int> targetLines;    // the target row (column) that each stored row fills
    std::vector<int> storedColumns;  // for each pixel along a target line, its stored column
};

SamplingPlan PlanSampling(PictureSize stored, int orientation, PictureSize target);
