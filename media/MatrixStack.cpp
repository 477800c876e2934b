/*
 * Holds three stacks of 4 x 4 matrices and one colour in static arrays. MatrixStack_MatrixMode
 * picks a stack, and push, pop, rotate and the orthographic call then work on its top in place. A
 * pointer from MatrixStack_GetTop stays on the same cell: after a push it addresses the saved
 * matrix, not the new top. MatrixStack_ModelViewProjection combines two of the tops without
 * changing them.
 */
#include "media/MatrixStack.h"

#include <cmath>
#include <cstring>

static float s_ppfMatrixStack[eMatrixStack_Count][k_nMatrixStackDepth][16];
static int s_pnMatrixStackPos[eMatrixStack_Count];
static int s_nCurrentStack = eMatrixStack_ModelView;
static float s_pfColor[4];

// Each stack starts at its own index, so a pop below it would hand out a matrix nobody pushed.
static const int k_pnStartingTop[eMatrixStack_Count] = {0, 1, 2};

static const float k_pfIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace
{
// Runs the reset during static initialisation. The tables it reads have constant initialisers, so
// they are filled before any constructor runs.
struct StacksAtStart
{
	StacksAtStart() { MatrixStack_Reset(); }
} s_stacksAtStart;
}

void MatrixStack_Reset()
{
	s_nCurrentStack = eMatrixStack_ModelView;
	for (int nStack = 0; nStack < eMatrixStack_Count; ++nStack)
	{
		s_pnMatrixStackPos[nStack] = k_pnStartingTop[nStack];
		for (int i = 0; i < k_nMatrixStackDepth; ++i)
			memcpy(s_ppfMatrixStack[nStack][i], k_pfIdentity, sizeof(k_pfIdentity));
	}
	s_pfColor[0] = s_pfColor[1] = s_pfColor[2] = s_pfColor[3] = 1.0f;
}

bool MatrixStack_MatrixMode(unsigned int nMode)
{
	// The modes are consecutive, so the offset from the first is the stack index: 0x1701 - 0x1700
	// = 1, projection.
	if (nMode < k_nMatrixModeModelView || nMode > k_nMatrixModeTexture)
		return false;
	s_nCurrentStack = int(nMode - k_nMatrixModeModelView);
	return true;
}

MatrixStackId MatrixStack_GetMode()
{
	return MatrixStackId(s_nCurrentStack);
}

float* MatrixStack_GetTop(MatrixStackId eStack)
{
	return s_ppfMatrixStack[eStack][s_pnMatrixStackPos[eStack]];
}

float* MatrixStack_GetCurrentTop()
{
	return MatrixStack_GetTop(MatrixStackId(s_nCurrentStack));
}

int MatrixStack_GetTopIndex(MatrixStackId eStack)
{
	return s_pnMatrixStackPos[eStack];
}

void MatrixStack_LoadIdentity()
{
	memcpy(MatrixStack_GetCurrentTop(), k_pfIdentity, sizeof(k_pfIdentity));
}

bool MatrixStack_PushMatrix()
{
	int& nPos = s_pnMatrixStackPos[s_nCurrentStack];
	// Index 63 is the last cell: there the test reads 64 >= 64 and refuses, before the copy could
	// write past this stack.
	if (nPos + 1 >= k_nMatrixStackDepth)
		return false;
	memcpy(s_ppfMatrixStack[s_nCurrentStack][nPos + 1], s_ppfMatrixStack[s_nCurrentStack][nPos], 16 * sizeof(float));
	++nPos;
	return true;
}

bool MatrixStack_PopMatrix()
{
	int& nPos = s_pnMatrixStackPos[s_nCurrentStack];
	if (nPos <= k_pnStartingTop[s_nCurrentStack])
		return false;
	--nPos;
	return true;
}

void MatrixStack_Mult(float* pfOut, const float* pfA, const float* pfB)
{
	for (int i = 0; i < 4; ++i)
	{
		for (int j = 0; j < 4; ++j)
		{
			pfOut[i * 4 + j] = pfA[i * 4 + 0] * pfB[0 * 4 + j] + pfA[i * 4 + 1] * pfB[1 * 4 + j] +
				pfA[i * 4 + 2] * pfB[2 * 4 + j] + pfA[i * 4 + 3] * pfB[3 * 4 + j];
		}
	}
}

void MatrixStack_Rotatef(float fDegrees, float x, float y, float z)
{
	const float fLength = sqrtf(x * x + y * y + z * z);
	if (fLength == 0.0f)
		return;

	// Half-angle (quaternion) form: one sine and one cosine.
	const float fHalfAngle = fDegrees * 0.008726646f;
	// Dividing by the length makes the axis unit. 90 degrees about (0, 0, 2) gives s = 0.7071 / 2,
	// so qz = w = 0.7071 and the first row of R is (0, 1, 0): x turns onto y.
	const float s = sinf(fHalfAngle) / fLength;
	const float w = cosf(fHalfAngle);
	const float qx = x * s;
	const float qy = y * s;
	const float qz = z * s;

	const float R[3][3] = {
		{1.0f - 2.0f * (qy * qy + qz * qz), 2.0f * (qx * qy + w * qz), 2.0f * (qx * qz - w * qy)},
		{2.0f * (qx * qy - w * qz), 1.0f - 2.0f * (qx * qx + qz * qz), 2.0f * (qy * qz + w * qx)},
		{2.0f * (qx * qz + w * qy), 2.0f * (qy * qz - w * qx), 1.0f - 2.0f * (qx * qx + qy * qy)},
	};

	// Only the 3 x 3 block changes: the stacks hold affine matrices, whose last column is
	// (0, 0, 0, 1) and whose translation row a rotation applied first leaves alone.
	float* T = MatrixStack_GetCurrentTop();
	// Each new row mixes all three old rows, so they are copied first; otherwise rows 1 and 2
	// would be built from changed values.
	float pfOld[9];
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			pfOld[i * 3 + j] = T[i * 4 + j];
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			T[i * 4 + j] = R[i][0] * pfOld[0 * 3 + j] + R[i][1] * pfOld[1 * 3 + j] + R[i][2] * pfOld[2 * 3 + j];
}

void MatrixStack_Orthof(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar)
{
	const float a = 1.0f / (fRight - fLeft);
	const float b = 1.0f / (fTop - fBottom);
	const float c = 1.0f / (fFar - fNear);
	// Maps each range to -1..1. With left 0 and right 480, O[0] = 2 / 480 and O[12] = -1, so x =
	// 480 lands on 1. The two ends of a range must differ, as their difference is a divisor.
	float O[16] = {};
	O[0] = 2.0f * a;
	O[5] = 2.0f * b;
	O[10] = -2.0f * c;
	O[12] = -(fRight + fLeft) * a;
	O[13] = -(fTop + fBottom) * b;
	O[14] = -(fFar + fNear) * c;
	O[15] = 1.0f;

	float* T = MatrixStack_GetCurrentTop();
	// The product needs its own array because T is also an input. O stands on the left, so it
	// applies to a point before what T already held.
	float pfProduct[16];
	MatrixStack_Mult(pfProduct, O, T);
	memcpy(T, pfProduct, sizeof(pfProduct));
}

void MatrixStack_Color4f(float r, float g, float b, float a)
{
	s_pfColor[0] = r;
	s_pfColor[1] = g;
	s_pfColor[2] = b;
	s_pfColor[3] = a;
}

void MatrixStack_ModelViewProjection(float* pfOut)
{
	MatrixStack_Mult(pfOut, MatrixStack_GetTop(eMatrixStack_ModelView), MatrixStack_GetTop(eMatrixStack_Projection));
}

bool MatrixStack_IsFinite(const float* pfMatrix)
{
	if (pfMatrix == nullptr)
		return false;
	for (int i = 0; i < 16; ++i)
		if (!std::isfinite(pfMatrix[i]))
			return false;
	return true;
}

float* MatrixStack_GetColour()
{
	return s_pfColor;
}
