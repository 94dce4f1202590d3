// Per-entry direction records of the spatial processors (one entry per input channel or per
// band), their listener-rotated copies, the default loudspeaker layouts and small vector helpers.
// Angles are radians inside the record and degrees at the accessors and the rotation input.
#pragma once

#include <cstdint>

struct SpatialMetaData {
    float* azimuth;
    float* elevation;
    float* rotatedAzimuth; // written by rotateDirections / passThroughDirections
    float* rotatedElevation;
    float* x; // rotated direction as a unit vector (rotateDirections only)
    float* y;
    float* z;
    float* ratio; // direct-to-total, 0.83 at creation
    float* distance; // 1.0 at creation
    float* analysisEnergy; // work arrays of the direction analysis
    float** analysisMicEnergy; // eight arrays
    int32_t* shiftIndex1;
    int32_t* shiftIndex2;
    int entries; // N: every index and count is bounded by it
};

// Creates the record for n entries with the default layout for n (null through out on failure).
void initSpatialMetaData(SpatialMetaData** out, int n);
void freeSpatialMetaData(SpatialMetaData* metadata);
// Resets the first n entries (at most the record's) to the default layout for n, ratio 0.83 and
// distance 1.0.
void computeFixedSpatialMetaData(SpatialMetaData* metadata, int n);
// Degrees out, distance as stored; an index outside the record gives 0, 0, 0.
void getChannelPosition(
    const SpatialMetaData* metadata, int index, float* azimuth, float* elevation, float* distance);
// Degrees in; stores radians and the distance; an index outside the record is ignored.
void setChannelPosition(SpatialMetaData* metadata, int index, float azimuth, float elevation, float distance);
// Writes the default layout for count channels, in radians (all 0 for a count without a layout,
// nothing for count <= 0).
void computeDefaultLoudspeakerPositions(float* azimuths, float* elevations, int count);

// Rotates the first n entries (at most the record's) by the listener's yaw, pitch and roll
// (degrees) into the rotated angles and unit vector, and stores the yaw in radians through yawOut.
void rotateDirections(SpatialMetaData* metadata, int n, float* yawOut, double yaw, double pitch, double roll);
// Copies the first n directions unrotated into the rotated angles (the unit vector is not written).
void passThroughDirections(SpatialMetaData* metadata, int n);
// x = r·cos a·cos e, y = r·sin a·cos e, z = r·sin e (radians).
void spherical2Cartesian(float* x, float* y, float* z, float azimuth, float elevation, float radius);

// c[k] = a[k]·b[k] over n complex values in split form (no conjugation); c may alias a or b.
void vexo_sigv_cpxmulvectors(const float* aReal, const float* aImag, const float* bReal, const float* bImag,
    float* cReal, float* cImag, int n);
