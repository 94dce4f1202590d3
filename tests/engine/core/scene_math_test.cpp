// The scene maths: column-major products, transposes, and rotations agreeing between quaternions
// and matrices.
#include <kvr/Matrix44.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

KVR::Vector3 transform(const KVR::Matrix44& m, const KVR::Vector3& v)
{
    return { m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3),
        m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3),
        m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z + m.at(2, 3) };
}

void expectNear(const KVR::Vector3& a, const KVR::Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

TEST(SceneMaths, QuaternionsAndMatricesTurnPointsAlike)
{
    const KVR::Quaternion a = KVR::QuaternionFromAxisAngle({ 0, 1, 0 }, 0.7f);
    const KVR::Quaternion b = KVR::QuaternionFromAxisAngle(KVR::Normalize({ 1, -2, 0.5f }), -1.3f);
    const KVR::Vector3 p { 0.3f, -0.8f, 2.0f };
    // A turn of +90 degrees about y carries front (-z) to the left (-x).
    expectNear(
        KVR::Rotate(KVR::QuaternionFromAxisAngle({ 0, 1, 0 }, 1.5707963f), KVR::Vector3Front), { -1, 0, 0 });
    // (a b) turns by b first, and its matrix is the product of the matrices.
    expectNear(KVR::Rotate(KVR::Multiply(a, b), p), KVR::Rotate(a, KVR::Rotate(b, p)));
    KVR::Matrix44 ab;
    KVR::Multiply(ab, KVR::RotationMatrix(a), KVR::RotationMatrix(b));
    expectNear(transform(ab, p), KVR::Rotate(KVR::Multiply(a, b), p));
    // A rotation's transpose undoes it; products may write over an operand.
    KVR::Matrix44 inverse;
    KVR::Transpose(inverse, ab);
    KVR::Multiply(ab, inverse, ab);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ab.m[i], KVR::Matrix44Identity.m[i], 1e-6) << i;
}

TEST(SceneMaths, ColumnMajorLayoutPutsTranslationInTheLastColumn)
{
    KVR::Matrix44 translate = KVR::Matrix44Identity;
    translate.m[12] = 5.0f; // column 3, row 0
    KVR::Matrix44 scale = KVR::Matrix44Identity;
    scale.at(0, 0) = 2.0f;
    KVR::Matrix44 m;
    KVR::Multiply(m, translate, scale); // scale first, then move
    expectNear(transform(m, { 1, 1, 1 }), { 7, 1, 1 });
    KVR::Multiply(m, scale, translate);
    expectNear(transform(m, { 1, 1, 1 }), { 12, 1, 1 });
}

} // namespace
