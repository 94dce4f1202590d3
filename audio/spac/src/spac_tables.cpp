// The hand-given tables of the parametric chain (the encoding coefficients are generated).
#include "spac_tables.h"

// Hz of each band's last bin (bin × 46.875, rounded; the last band at bin 511).
const float PROCESSOR_FREQ_BANDS_HZ[kSpacMaxBands]
    = { 47, 94, 141, 188, 234, 328, 422, 516, 609, 750, 891, 1031, 1219, 1453, 1688, 1969, 2297, 2625, 3047,
          3516, 4078, 4688, 5391, 6234, 7125, 8203, 9422, 10828, 12375, 14203, 16266, 23953 };

// "trelk0": a lower and an upper ring of four microphones on the axes.
const int32_t PROCESSOR_MIC_ORDER_TRELK0[kSpacMaxMics] = { 5, 1, 4, 0, 7, 3, 6, 2 };
const float PROCESSOR_MIC_DIRS_X_TRELK0[kSpacMaxMics] = { 1, 0, -1, 0, 1, 0, -1, 0 };
const float PROCESSOR_MIC_DIRS_Y_TRELK0[kSpacMaxMics] = { 0, 1, 0, -1, 0, 1, 0, -1 };
const float PROCESSOR_MIC_DIRS_Z_TRELK0[kSpacMaxMics]
    = { -0.7071f, -0.7071f, -0.7071f, -0.7071f, 0.7071f, 0.7071f, 0.7071f, 0.7071f };

// "trelk1": a cube of eight microphones at the corners.
const int32_t PROCESSOR_MIC_ORDER_TRELK1[kSpacMaxMics] = { 0, 1, 2, 3, 4, 5, 6, 7 };
const float PROCESSOR_MIC_DIRS_X_TRELK1[kSpacMaxMics] = { 1, -1, -1, 1, 1, -1, -1, 1 };
const float PROCESSOR_MIC_DIRS_Y_TRELK1[kSpacMaxMics] = { 1, 1, -1, -1, 1, 1, -1, -1 };
const float PROCESSOR_MIC_DIRS_Z_TRELK1[kSpacMaxMics] = { -1, -1, -1, -1, 1, 1, 1, 1 };

const float PROCESSOR_EQ_DIRECT[kSpacMaxBands]
    = { 0.7013f, 0.6898f, 0.6786f, 0.6675f, 0.6566f, 0.6459f, 0.6354f, 0.6059f, 0.5874f, 0.5695f, 0.5521f,
          0.5353f, 0.5189f, 0.5031f, 0.4877f, 0.4729f, 0.4584f, 0.4444f, 0.4309f, 0.4177f, 0.4129f, 0.4082f,
          0.4035f, 0.3989f, 0.3943f, 0.3898f, 0.3854f, 0.381f, 0.3766f, 0.3723f, 0.3723f, 0.3723f };
const float PROCESSOR_EQ_AMBIENT[kSpacMaxBands]
    = { 1.0292f, 1.025f, 1.0208f, 1.0166f, 1.0124f, 1.0083f, 1.0041f, 0.9923f, 0.9846f, 0.977f, 0.9695f,
          0.962f, 0.9546f, 0.9472f, 0.9399f, 0.9326f, 0.9254f, 0.9183f, 0.9112f, 0.9042f, 0.9016f, 0.899f,
          0.8964f, 0.8938f, 0.8913f, 0.8887f, 0.8861f, 0.8836f, 0.881f, 0.8785f, 0.8785f, 0.8785f };
const float PROCESSOR_EQ_MIC_TRELK0[kSpacMaxBands] = { 1.4125f, 1.3094f, 1.1031f, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 0.9944f, 0.9777f, 0.947f, 0.9076f, 0.869f, 0.839f, 0.8001f, 0.7349f, 0.6348f, 0.5215f, 0.4106f,
    0.3082f, 0.2237f, 0.1772f, 0.1908f, 0.2943f, 0.502f, 0.7895f };
const float PROCESSOR_EQ_MIC_TRELK1[kSpacMaxBands] = { 1.4125f, 1.3094f, 1.1031f, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0.988f, 0.9715f, 0.9446f, 0.9197f, 0.8842f, 0.854f, 0.8226f, 0.7972f, 0.7631f, 0.7358f, 0.7034f, 0.6781f,
    0.6468f, 0.6232f, 0.5949f, 0.5612f, 0.5152f, 0.4636f, 0.4185f, 0.3831f };
