// Set-up steps of the triplet method, shared by the VBAP set-up and its look-up table builder.
#pragma once

#include <spac/vbap.h>

namespace vbap_internal {

struct Speaker {
    float x, y, z; // unit vector
    float azimuth, elevation; // degrees
    float weight;
};

// A candidate triplet: indices in ascending order and the matrix that maps a direction to the
// three gains.
struct Triplet {
    int ls[3];
    float inverse[9];
    Triplet* next;
};

// Triple product of k with the unit normal of i and j over the sum of the three side angles.
float vol_p_side_lgth(int i, int j, int k, const Speaker* speakers);
// 1 when the great-circle arcs i-j and k-l cross (within 0.01 rad); arcs touching at an end do not.
int lines_intersect(int i, int j, int k, int l, const Speaker* speakers);
// 1 when a loudspeaker other than the three lies inside the triplet a, b, c.
int any_ls_inside_triplet(int a, int b, int c, const Speaker* speakers, int count);
// The surviving triplets as a list (null when none or out of memory). micSelectMode allows
// triplets across the horizontal plane.
Triplet* choose_ls_triplets(const Speaker* speakers, int count, int micSelectMode);
// Fills each triplet's gain matrix.
void calculate_3x3_matrixes(Triplet* triplets, const Speaker* speakers);
void freeTriplets(Triplet* triplets);
// The pair table of a horizontal left-then-right layout.
void VBAPinitStereo(VBAPData** handle, const float* azimuths, const float* elevations);

} // namespace vbap_internal
