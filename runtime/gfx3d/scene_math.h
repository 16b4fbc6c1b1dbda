// The 4 x 4 matrices of the 3D scene, in OpenGL's column order (element
// [column * 4 + row]), so that they go to the GL as they are. Free of any GL
// call: the scene's transforms, camera, projection, culling and picking are
// all worked out here and tested without a window.
#pragma once

#include <cstdint>

struct Matrix4 {
    float m[16];
};

Matrix4 IdentityMatrix();
// a × b: b is applied first.
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b);
Matrix4 TranslationMatrix(float x, float y, float z);
Matrix4 ScaleMatrix(float x, float y, float z);
// The usual axis-angle rotation (as the GL's rotate); the axis must be unit length.
Matrix4 RotationMatrix(float degrees, float x, float y, float z);
Matrix4 FrustumMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);
Matrix4 OrthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);
// The screen's quarter turns (taken modulo 4) in normalised device
// coordinates: (x, y) goes to (y, -x), (-x, -y) or (-y, x); 2D and 3D
// projections are turned alike.
Matrix4 OrientationMatrix(int32_t orientation);
// The inverse in double precision; false (out untouched) when the matrix is singular or not finite.
bool InvertMatrix(const Matrix4& matrix, Matrix4& out);
// matrix × (x, y, z, w).
void TransformVector(const Matrix4& matrix, const float in[4], float out[4]);
bool MatrixIsFinite(const Matrix4& matrix);
