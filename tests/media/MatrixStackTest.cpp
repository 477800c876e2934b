/*
 * Checks a software version of the fixed-function matrix stacks: model-view, projection and
 * texture, plus a current colour. Calls act on the stack that MatrixStack_MatrixMode selected
 * last, so tests select a mode before they push, pop or load. The state is global and outlives a
 * test, which is why the fixtures reset it. Results are read through pointers into the live stacks
 * or by sending points through a matrix with Transform. The remaining tests cover the finiteness
 * check and make sure that the program does not take over the GL library's names.
 */
#include "media/MatrixStack.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace
{
const float k_pfIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A tolerance of 0 asks for equal values, used where a matrix should have been copied or reset and
// not calculated.
void ExpectMatrixNear(const float* pfActual, const float* pfExpected, float fTolerance = 1e-6f)
{
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR(pfActual[i], pfExpected[i], fTolerance) << "element " << i;
}

// p' = p x M with p a row vector (x, y, z, 1), divided by w.
void Transform(const float* M, float x, float y, float z, float* pfOut)
{
	const float p[4] = {x, y, z, 1.0f};
	float r[4];
	// Element M[row * 4 + column] multiplies from the left, so the translation sits in elements 12
	// to 14.
	for (int j = 0; j < 4; ++j)
		r[j] = p[0] * M[0 * 4 + j] + p[1] * M[1 * 4 + j] + p[2] * M[2 * 4 + j] + p[3] * M[3 * 4 + j];
	for (int j = 0; j < 3; ++j)
		pfOut[j] = r[j] / r[3];
}

// Resets on both sides: before, so that a test does not depend on what ran earlier, and after, so
// that it leaves no selected mode, pushed matrix or colour behind.
class MatrixStacks : public ::testing::Test
{
protected:
	void SetUp() override { MatrixStack_Reset(); }
	void TearDown() override { MatrixStack_Reset(); }
};
}

TEST_F(MatrixStacks, StartAtTheirOwnTopsWithIdentityAndWhite)
{
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);
	// The stacks start at different indices, 0, 1 and 2, which also leaves each a different number
	// of free levels; MatrixStackLimits counts them.
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_ModelView), 0);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), 1);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Texture), 2);
	for (int nStack = 0; nStack < eMatrixStack_Count; ++nStack)
		ExpectMatrixNear(MatrixStack_GetTop(MatrixStackId(nStack)), k_pfIdentity, 0.0f);
	const float* pfColour = MatrixStack_GetColour();
	EXPECT_EQ(pfColour[0] + pfColour[1] + pfColour[2] + pfColour[3], 4.0f);

	MatrixStack_Color4f(0.25f, 0.5f, 0.75f, 0.125f);
	// pfColour was fetched before the change, so it must point at the live colour and not at a
	// snapshot.
	EXPECT_EQ(pfColour[2], 0.75f);
	EXPECT_EQ(pfColour[3], 0.125f);
}

TEST_F(MatrixStacks, RotatingAQuarterTurnAboutZTurnsXOntoY)
{
	MatrixStack_Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
	// The first row is the image of the x axis: (1, 0, 0) becomes (0, 1, 0).
	const float pfExpected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	ExpectMatrixNear(MatrixStack_GetTop(eMatrixStack_ModelView), pfExpected);
}

TEST_F(MatrixStacks, RotationIgnoresTheAxisLengthAndAZeroAxis)
{
	// A zero axis has no direction and cannot be normalised, so the matrix must stay exactly as it
	// was.
	MatrixStack_Rotatef(30.0f, 0.0f, 0.0f, 0.0f);
	ExpectMatrixNear(MatrixStack_GetCurrentTop(), k_pfIdentity, 0.0f);

	MatrixStack_Rotatef(30.0f, 0.0f, 0.0f, 1.0f);
	float pfUnitAxis[16];
	// A copy is needed because the pointer leads into the stack, where LoadIdentity overwrites the
	// matrix.
	memcpy(pfUnitAxis, MatrixStack_GetCurrentTop(), sizeof(pfUnitAxis));
	MatrixStack_LoadIdentity();
	MatrixStack_Rotatef(30.0f, 0.0f, 0.0f, 5.0f);
	ExpectMatrixNear(MatrixStack_GetCurrentTop(), pfUnitAxis);
}

TEST_F(MatrixStacks, RotationComposesBeforeTheExistingTransform)
{
	// A translation on the top stays where it is: the rotation applies to the object first.
	float* pfTop = MatrixStack_GetCurrentTop();
	// Element 12 is the x translation. The point (1, 0, 0) first turns to (0, 1, 0) and then moves
	// to (5, 1, 0); in the opposite order it would end at (0, 6, 0).
	pfTop[12] = 5.0f;
	MatrixStack_Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
	float p[3];
	Transform(pfTop, 1.0f, 0.0f, 0.0f, p);
	EXPECT_NEAR(p[0], 5.0f, 1e-6f);
	EXPECT_NEAR(p[1], 1.0f, 1e-6f);
	EXPECT_NEAR(p[2], 0.0f, 1e-6f);
}

TEST_F(MatrixStacks, OrthoMapsTheScreenRectangleToClipSpace)
{
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	// Bottom is 960 and top is 0, so y runs down the screen: x' = 2x / 640 - 1 and y' = 1 - 2y /
	// 960. With near -1 and far 1 the depth only changes sign, which turns 0.5 into -0.5 below.
	MatrixStack_Orthof(0.0f, 640.0f, 960.0f, 0.0f, -1.0f, 1.0f);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);

	float pfMvp[16];
	// The model-view matrix is still the identity, so the product shows the projection alone.
	MatrixStack_ModelViewProjection(pfMvp);
	float p[3];
	Transform(pfMvp, 0.0f, 0.0f, 0.0f, p);
	EXPECT_NEAR(p[0], -1.0f, 1e-6f);
	EXPECT_NEAR(p[1], 1.0f, 1e-6f);
	Transform(pfMvp, 640.0f, 960.0f, 0.0f, p);
	EXPECT_NEAR(p[0], 1.0f, 1e-6f);
	EXPECT_NEAR(p[1], -1.0f, 1e-6f);
	Transform(pfMvp, 320.0f, 480.0f, 0.5f, p);
	EXPECT_NEAR(p[0], 0.0f, 1e-6f);
	EXPECT_NEAR(p[1], 0.0f, 1e-6f);
	EXPECT_NEAR(p[2], -0.5f, 1e-6f);
}

TEST_F(MatrixStacks, LoadIdentityResetsOnlyTheSelectedStack)
{
	MatrixStack_Rotatef(45.0f, 1.0f, 0.0f, 0.0f);
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_Orthof(0.0f, 2.0f, 0.0f, 2.0f, -1.0f, 1.0f);
	MatrixStack_LoadIdentity();
	ExpectMatrixNear(MatrixStack_GetTop(eMatrixStack_Projection), k_pfIdentity, 0.0f);
	// Element 5 is the cosine of 45 degrees, about 0.707, after the turn about x. A value of 1
	// would mean that the model-view stack had been reset too.
	EXPECT_NE(MatrixStack_GetTop(eMatrixStack_ModelView)[5], 1.0f);

	// A refused mode returns false and leaves the projection stack selected.
	EXPECT_FALSE(MatrixStack_MatrixMode(0x1703));
	EXPECT_FALSE(MatrixStack_MatrixMode(0x16FF));
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_Projection);
}

TEST_F(MatrixStacks, PopRestoresThePreviousTopAndLeavesThePoppedMemory)
{
	MatrixStack_Rotatef(10.0f, 0.0f, 1.0f, 0.0f);
	float pfBefore[16];
	memcpy(pfBefore, MatrixStack_GetCurrentTop(), sizeof(pfBefore));

	ASSERT_TRUE(MatrixStack_PushMatrix());
	// A push copies the top, so drawing code can go on from the current transform.
	ExpectMatrixNear(MatrixStack_GetCurrentTop(), pfBefore, 0.0f);
	MatrixStack_Rotatef(50.0f, 1.0f, 0.0f, 0.0f);
	float* pfPopped = MatrixStack_GetCurrentTop();
	float pfPushed[16];
	memcpy(pfPushed, pfPopped, sizeof(pfPushed));
	ASSERT_TRUE(MatrixStack_PopMatrix());

	ExpectMatrixNear(MatrixStack_GetCurrentTop(), pfBefore, 0.0f);
	// The pop only moves the top index. A pointer to the popped level still reads the old matrix,
	// until a later push uses that level again.
	ExpectMatrixNear(pfPopped, pfPushed, 0.0f);
}

// nPushes is how many pushes fit between the stack's starting index and the last level: 0 + 63, 1
// + 62 and 2 + 61 all reach 63.
struct StackLimitCase
{
	unsigned int nMode;
	MatrixStackId eStack;
	int nPushes;
};

class MatrixStackLimits : public ::testing::TestWithParam<StackLimitCase>
{
protected:
	void TearDown() override { MatrixStack_Reset(); }
};

TEST_P(MatrixStackLimits, RefusePushesPastTheEndAndPopsBelowTheStart)
{
	const StackLimitCase& c = GetParam();
	// This fixture resets only after a test, so the starting state is set here.
	MatrixStack_Reset();
	MatrixStack_MatrixMode(c.nMode);
	EXPECT_FALSE(MatrixStack_PopMatrix());
	for (int i = 0; i < c.nPushes; ++i)
		ASSERT_TRUE(MatrixStack_PushMatrix()) << "push " << i;
	EXPECT_EQ(MatrixStack_GetTopIndex(c.eStack), k_nMatrixStackDepth - 1);
	EXPECT_FALSE(MatrixStack_PushMatrix());
	// A refused push must leave the index on the last level, or the pops that follow would no
	// longer match the pushes.
	EXPECT_EQ(MatrixStack_GetTopIndex(c.eStack), k_nMatrixStackDepth - 1);
	for (int i = 0; i < c.nPushes; ++i)
		ASSERT_TRUE(MatrixStack_PopMatrix()) << "pop " << i;
	EXPECT_FALSE(MatrixStack_PopMatrix());
	// The refused pop must not move the index either: it is back at the stack's own start, for
	// instance 63 - 62 = 1 for the projection.
	EXPECT_EQ(MatrixStack_GetTopIndex(c.eStack), k_nMatrixStackDepth - 1 - c.nPushes);
}

INSTANTIATE_TEST_SUITE_P(EachStack, MatrixStackLimits,
	::testing::Values(StackLimitCase{k_nMatrixModeModelView, eMatrixStack_ModelView, 63},
		StackLimitCase{k_nMatrixModeProjection, eMatrixStack_Projection, 62},
		StackLimitCase{k_nMatrixModeTexture, eMatrixStack_Texture, 61}));

struct FiniteCase
{
	const char* szName;
	int nIndex;        // the entry changed in an identity; -1 for none
	float fValue;
	bool bFinite;
};

// Lets googletest name the case in its output instead of dumping the bytes of the struct.
void PrintTo(const FiniteCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class MatrixFiniteness : public ::testing::TestWithParam<FiniteCase>
{
};

// Changes at most one entry of an identity, so a wrong answer points at that entry.
TEST_P(MatrixFiniteness, HoldsOnlyWhenEveryEntryIsANumber)
{
	const FiniteCase& c = GetParam();
	float pf[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
	if (c.nIndex >= 0)
		pf[c.nIndex] = c.fValue;
	EXPECT_EQ(MatrixStack_IsFinite(pf), c.bFinite);
}

// 3.0e38 lies just below the largest float and 1.0e-40 below the smallest normal one; both are
// still finite. NaN in the first and the last entry shows that the check covers both ends of the
// matrix.
INSTANTIATE_TEST_SUITE_P(Entries, MatrixFiniteness,
	::testing::Values(FiniteCase{"identity", -1, 0.0f, true}, FiniteCase{"huge", 12, 3.0e38f, true},
		FiniteCase{"denormal", 5, 1.0e-40f, true}, FiniteCase{"nan first", 0, std::nanf(""), false},
		FiniteCase{"nan last", 15, std::nanf(""), false},
		FiniteCase{"infinite translation", 13, std::numeric_limits<float>::infinity(), false},
		FiniteCase{"minus infinity", 7, -std::numeric_limits<float>::infinity(), false}));

TEST(MatrixFiniteness, NoMatrixIsNotFinite)
{
	// Null is answered with false and must not be read.
	EXPECT_FALSE(MatrixStack_IsFinite(nullptr));
}

// A capture that saves the projection, draws in screen space with its own colour and restores both
// must leave the game's state as it found it.
TEST_F(MatrixStacks, ASavedAndRestoredScreenSpaceLeavesTheGamesMatricesAsTheyWere)
{
	MatrixStack_Rotatef(20.0f, 0.0f, 0.0f, 1.0f);
	float pfGameModelView[16];
	memcpy(pfGameModelView, MatrixStack_GetTop(eMatrixStack_ModelView), sizeof(pfGameModelView));

	ASSERT_TRUE(MatrixStack_MatrixMode(k_nMatrixModeProjection));
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_Projection);
	ASSERT_TRUE(MatrixStack_PushMatrix());
	// The projection stack starts at index 1, so one push takes it to 2.
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), 2);
	MatrixStack_LoadIdentity();
	MatrixStack_Orthof(0.0f, 640.0f, 960.0f, 0.0f, -1.0f, 1.0f);
	float pfCorner[3];
	Transform(MatrixStack_GetTop(eMatrixStack_Projection), 640.0f, 960.0f, 0.0f, pfCorner);
	EXPECT_NEAR(pfCorner[0], 1.0f, 1e-6f);
	EXPECT_NEAR(pfCorner[1], -1.0f, 1e-6f);

	ASSERT_TRUE(MatrixStack_MatrixMode(k_nMatrixModeModelView));
	ASSERT_TRUE(MatrixStack_PushMatrix());
	MatrixStack_LoadIdentity();
	// The axis length of 3 must not scale the result: the matrix is still a plain quarter turn.
	MatrixStack_Rotatef(90.0f, 0.0f, 0.0f, 3.0f);
	const float pfQuarterTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	ExpectMatrixNear(MatrixStack_GetTop(eMatrixStack_ModelView), pfQuarterTurn);
	MatrixStack_Color4f(0.5f, 0.25f, 1.0f, 0.75f);
	EXPECT_TRUE(MatrixStack_PopMatrix());

	// A pop acts on the selected stack only, so the projection has to be selected again before its
	// own pop.
	ASSERT_TRUE(MatrixStack_MatrixMode(k_nMatrixModeProjection));
	EXPECT_TRUE(MatrixStack_PopMatrix());
	ASSERT_TRUE(MatrixStack_MatrixMode(k_nMatrixModeModelView));
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), 1);
	ExpectMatrixNear(MatrixStack_GetTop(eMatrixStack_Projection), k_pfIdentity, 0.0f);
	ExpectMatrixNear(MatrixStack_GetTop(eMatrixStack_ModelView), pfGameModelView, 0.0f);

	EXPECT_TRUE(MatrixStack_MatrixMode(k_nMatrixModeTexture));
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_Texture);
	EXPECT_FALSE(MatrixStack_MatrixMode(k_nMatrixModeTexture + 1));
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_Texture) << "an unknown mode changes nothing";
}

// The program links the system's GL library, which defines the fixed-function API's names: a name
// that some caller (a driver, an overlay, a capture tool) looks up in the process must find the
// library's entry point, never one of the program's own.
TEST(MatrixStackNames, LeaveTheGLLibrarysEntryPointsToIt)
{
	// The address of a function in this test tells which module is the program; its load base is
	// what the library entries are compared with.
	Dl_info program{};
	ASSERT_NE(dladdr(reinterpret_cast<void*>(&Transform), &program), 0);
	for (const char* szName :
		{"glMatrixMode", "glLoadIdentity", "glPushMatrix", "glPopMatrix", "glRotatef", "glOrthof", "glColor4f"})
	{
		// RTLD_DEFAULT searches in the usual symbol order, where the program comes before its
		// libraries, so an exported function of the same name in the program would be found first.
		void* pEntry = dlsym(RTLD_DEFAULT, szName);
		// A name that no loaded module defines cannot clash, so it is skipped.
		if (pEntry == nullptr)
			continue;
		Dl_info found{};
		ASSERT_NE(dladdr(pEntry, &found), 0) << szName;
		EXPECT_NE(found.dli_fbase, program.dli_fbase) << szName << " resolves to the program's own " << found.dli_fname;
	}
}
