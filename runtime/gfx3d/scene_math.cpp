/*
 * Builds and applies the column-major 4 x 4 matrices of the scene. It covers identity,
 * translation, scale, axis-angle rotation, frustum, orthographic and quarter-turn matrices, plus a
 * product, a double-precision inverse and a vector transform. Each constructor returns a new
 * matrix, and callers chain them with MultiplyMatrix.
 */
#include "runtime/gfx3d/scene_math.h"

#include <cmath>
#include <utility>

Matrix4 IdentityMatrix() { return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Element (row, column) is the dot product of a's row and b's column. In column order,
            // a's row steps by 4 while b's column is contiguous.
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            out.m[column * 4 + row] = sum;
        }
    }
    return out;
}

Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 out = IdentityMatrix();
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    return out;
}

Matrix4 ScaleMatrix(float x, float y, float z) {
    Matrix4 out = IdentityMatrix();
    out.m[0] = x;
    out.m[5] = y;
    out.m[10] = z;
    return out;
}

Matrix4 RotationMatrix(float degrees, float x, float y, float z) {
    const double radians = double{degrees} * M_PI / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    const float t = 1 - c;
    // The values are listed column by column, so the first four are where the x axis goes. For
    // axis (0, 0, 1) at 90 degrees, c = 0, s = 1 and t = 1, so the first column is (0, 1, 0): x
    // turns into y.
    return Matrix4{{t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,   //
                    t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,   //
                    t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,   //
                    0, 0, 0, 1}};
}

Matrix4 FrustumMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Matrix4 out{};
    out.m[0] = 2 * nearPlane / (right - left);
    out.m[5] = 2 * nearPlane / (top - bottom);
    out.m[8] = (right + left) / (right - left);
    out.m[9] = (top + bottom) / (top - bottom);
    out.m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    // The -1 at row 3, column 2 copies -z into w, which gives the perspective divide.
    out.m[11] = -1;
    out.m[14] = -2 * farPlane * nearPlane / (farPlane - nearPlane);
    return out;
}

Matrix4 OrthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Matrix4 out = IdentityMatrix();
    out.m[0] = 2 / (right - left);
    out.m[5] = 2 / (top - bottom);
    out.m[10] = -2 / (farPlane - nearPlane);
    out.m[12] = -(right + left) / (right - left);
    out.m[13] = -(top + bottom) / (top - bottom);
    out.m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return out;
}

Matrix4 OrientationMatrix(int32_t orientation) {
    // Each row holds elements 0, 1, 4 and 5 for one quarter turn. Row 1 sends (x, y) to (y, -x).
    // The mask & 3 keeps any int in range; for example, -1 picks row 3.
    static const float kTurns[4][4] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
    const float* t = kTurns[orientation & 3];
    Matrix4 turn = IdentityMatrix();
    turn.m[0] = t[0];
    turn.m[1] = t[1];
    turn.m[4] = t[2];
    turn.m[5] = t[3];
    return turn;
}

bool InvertMatrix(const Matrix4& matrix, Matrix4& out) {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    // The left half holds the matrix by rows and the right half holds the identity. When
    // elimination has turned the left half into the identity, the right half is the inverse.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = matrix.m[column * 4 + row];
            a[row][column + 4] = row == column ? 1 : 0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
        }
        // The pivot already has the largest magnitude in its column. If it is still zero or not
        // finite, the matrix cannot be inverted, and out is left as it was.
        if (!std::isfinite(a[pivot][column]) || a[pivot][column] == 0) return false;
        if (pivot != column) {
            for (int k = 0; k < 8; ++k) std::swap(a[pivot][k], a[column][k]);
        }
        const double scale = 1 / a[column][column];
        for (int k = 0; k < 8; ++k) a[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column) continue;
            const double factor = a[row][column];
            if (factor == 0) continue;
            for (int k = 0; k < 8; ++k) a[row][k] -= factor * a[column][k];
        }
    }
    Matrix4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const double value = a[row][column + 4];
            // This check runs before out is written, so a failure here also leaves out unchanged.
            if (!std::isfinite(value)) return false;
            result.m[column * 4 + row] = static_cast<float>(value);
        }
    }
    out = result;
    return true;
}

void TransformVector(const Matrix4& matrix, const float in[4], float out[4]) {
    float result[4];
    for (int row = 0; row < 4; ++row) {
        result[row] = matrix.m[row] * in[0] + matrix.m[4 + row] * in[1] + matrix.m[8 + row] * in[2] +
                      matrix.m[12 + row] * in[3];
    }
    // The result is built separately and copied at the end, so in and out may be the same array.
    for (int row = 0; row < 4; ++row) out[row] = result[row];
}

bool MatrixIsFinite(const Matrix4& matrix) {
    for (const float value : matrix.m) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}
