#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/BoardCollisionShape.h"
#include "board/BoardMeshFiles.h"
#include "board/BoardSurfaceBake.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "media/FrameBufferObject.h"
#include "media/Image.h"
#include "media/MatrixStack.h"
#include "media/ObjectMesh.h"
#include "media/Shader.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/HeapCounter.h"

namespace
{

using VL::Vec3;

constexpr float k_fNear = 0.1f;
constexpr float k_fFar = 100.0f;

// The camera above a point looking straight down, or below it looking straight up; the screen's
// up is -z from above.
VL::MFrame CameraAt(const Vec3& v3Eye, bool bFromBelow = false)
{
	if (bFromBelow)
		return VL::MFrame(VL::Mat33(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0)), v3Eye);
	return VL::MFrame(VL::Mat33(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)), v3Eye);
}

// The view and a 60-degree square projection of a camera into the matrix stacks.
void LoadCamera(const VL::MFrame& camera)
{
	const VL::Mat33& r = camera.m33Rotation;
	const Vec3 t = camera.v3Translation;
	const float pfView[16] = {r[0].x, r[1].x, r[2].x, 0, r[0].y, r[1].y, r[2].y, 0, r[0].z, r[1].z, r[2].z, 0,
		-t.Dot(r[0]), -t.Dot(r[1]), -t.Dot(r[2]), 1};
	const float f = 1.0f / std::tan(0.5236f);
	const float pfProjection[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (k_fFar + k_fNear) / (k_fNear - k_fFar), -1, 0, 0,
		2 * k_fFar * k_fNear / (k_fNear - k_fFar), 0};
	std::copy(pfView, pfView + 16, MatrixStack_GetTop(eMatrixStack_ModelView));
	std::copy(pfProjection, pfProjection + 16, MatrixStack_GetTop(eMatrixStack_Projection));
}

// The drawing convention every step must leave behind.
void ExpectDrawingConvention(const char* szStep)
{
	SCOPED_TRACE(szStep);
	GLint n = 0;
	GLboolean b = GL_FALSE;
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	glGetBooleanv(GL_DEPTH_WRITEMASK, &b);
	EXPECT_TRUE(b);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	glGetIntegerv(GL_CULL_FACE_MODE, &n);
	EXPECT_EQ(n, GL_BACK);
	glGetIntegerv(GL_DEPTH_FUNC, &n);
	EXPECT_EQ(n, GL_LESS);
	GLfloat pfRange[2] = {};
	glGetFloatv(GL_DEPTH_RANGE, pfRange);
	EXPECT_EQ(pfRange[0], 0.0f);
	EXPECT_EQ(pfRange[1], 1.0f);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &n);
	EXPECT_EQ(n, GL_TEXTURE0);
	glGetIntegerv(GL_CURRENT_PROGRAM, &n);
	EXPECT_EQ(n, 0);
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &n);
	EXPECT_EQ(n, 0);
	glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &n);
	EXPECT_EQ(n, 0);
	for (GLuint i = 0; i < 8; ++i)
	{
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &n);
		EXPECT_EQ(n, 0) << "attribute " << i;
	}
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_ModelView), 0);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), 1);
}

// A 1 x 1 texture of one colour.
Texture* Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
	auto* pTexture = new Texture();
	uint8_t pixel[4] = {r, g, b, a};
	pTexture->CreateTexture(Texture::Properties(), GL_RGBA, 1, 1, pixel);
	return pTexture;
}

// How far apart two colours' shares of red, green and blue are, whatever their brightness.
float ChromaDistance(const Rgba& a, const Rgba& b)
{
	const float fA = std::max(1.0f, float(a.r + a.g + a.b));
	const float fB = std::max(1.0f, float(b.r + b.g + b.b));
	const float r = a.r / fA - b.r / fB;
	const float g = a.g / fA - b.g / fB;
	const float bl = a.b / fA - b.b / fB;
	return std::sqrt(r * r + g * g + bl * bl);
}

// The pixels in which two pictures of one size differ.
int Differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
	int n = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		n += a[i] == b[i] ? 0 : 1;
	return n;
}

// The shipped board and its body over flat ground 400 units across, seen by a 128 x 128 target
// with the drawing convention set.
class BoardDrawing : public GLTest
{
public:
	BoardDrawing() : GLTest(128, 128) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		BoardGeometry geometry;
		ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
		Vec3 wheelCentres[4];
		float radii[4];
		for (int i = 0; i < 4; ++i)
		{
			wheelCentres[i] = geometry.wheelFrame[i].v3Translation;
			radii[i] = geometry.pfWheelRadius[i];
		}
		Vec3 points[18];
		ASSERT_TRUE(BoardCollisionShape_ReadPoints(BoardFolders::ResPath("collision.bin").c_str(), points));
		pWorld = GameWorld_Create(nullptr);
		ASSERT_NE(pWorld, nullptr);
		pGround = GameWorld_MakeGround(200.0f);
		pWorld->AddStaticObject(pGround);
		pBody = DynamicObjectSkateboard_Create(wheelCentres, radii, points, 1.0f);
		pBoard = new Skateboard(nullptr, nBoardClass);
		ASSERT_TRUE(pBoard->IsComplete());
		fRestHeight = -(wheelCentres[0].y - radii[0]);
		Place(Vec3(0.0f, fRestHeight, 0.0f));
		pBoard->previousFrame = pBody->frame;

		inputs.pBody = pBody;
		inputs.v3LightDir = Vec3(0.0f, -1.0f, 0.0f);
		inputs.v3AmbientColour = Vec3(0.5f, 0.5f, 0.5f);
		inputs.cameraTransform = CameraAt(Vec3(0.0f, 4.0f, 0.0f));
		LoadCamera(inputs.cameraTransform);
		MatrixStack_MatrixMode(k_nMatrixModeModelView);

		glEnable(GL_CULL_FACE);
		glCullFace(GL_BACK);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LESS);
		g_fSkateboardRenderHackAngle = 0.0f;
		g_fSkateboardRenderHackTargetAngle = 0.0f;
	}
	void TearDown() override
	{
		delete pBoard;
		if (pBody)
			pBody->Release();
		if (pWorld && pGround)
			pWorld->RemoveStaticObject(pGround);
		if (pGround)
			pGround->Release();
		GameWorld_Destroy();
		MatrixStack_Reset();
		GLTest::TearDown();
	}

	// The body upright with its wheels' bottoms at the point's height plus fLift.
	void Place(const Vec3& v3Position, float fLift = 0.0f)
	{
		VL::MFrame frame;
		frame.v3Translation = v3Position + Vec3(0.0f, fLift, 0.0f);
		pBody->frame = frame;
		pBoard->previousFrame = frame;
	}

	void SetCamera(const VL::MFrame& camera)
	{
		inputs.cameraTransform = camera;
		LoadCamera(camera);
	}

	int Draws(const std::function<void()>& step)
	{
		const int nBefore = pBoard->nDrawCalls;
		step();
		return pBoard->nDrawCalls - nBefore;
	}

	void ClearTo(float fGrey)
	{
		glClearColor(fGrey, fGrey, fGrey, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	}

	BoardFolders folders;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	Skateboard* pBoard = nullptr;
	BoardDrawInputs inputs;
	float fRestHeight = 0.0f;
	int nBoardClass = 4;   // the performance class the board is built for
};

TEST_F(BoardDrawing, EveryStepDrawsItsPartsAndLeavesTheConvention)
{
	Hand hand;
	EXPECT_EQ(Draws([&] { pBoard->RenderShadow(inputs); }), 1);
	ExpectDrawingConvention("shadow");
	EXPECT_EQ(Draws([&] { pBoard->RenderGhost(inputs); }), 0);
	const VL::MFrame ghost(VL::k_m33Identity, Vec3(1.0f, 0.5f, 0.0f));
	inputs.pGhostFrame = &ghost;
	EXPECT_EQ(Draws([&] { pBoard->RenderGhost(inputs); }), 2);
	ExpectDrawingConvention("ghost");
	EXPECT_EQ(Draws([&] { pBoard->Render(inputs); }), 10);
	ExpectDrawingConvention("board");
	inputs.fShowAmount = 0.5f;
	EXPECT_EQ(Draws([&] { pBoard->Render(inputs); }), 10);
	ExpectDrawingConvention("board preview");
	EXPECT_EQ(Draws([&] { pBoard->RenderHand(&hand, inputs); }), 0);
	EXPECT_EQ(Draws([&] { pBoard->RenderHand(nullptr, inputs); }), 0);
}

// The depth laid down before the park: no colour of its own, and the board drawn over it comes out
// exactly as it does alone, with no pixel failing against its own depth.
TEST_F(BoardDrawing, TheDepthPassLeavesTheColourAndTheBoardOverItIsUnchanged)
{
	SetCamera(CameraAt(Vec3(0.0f, 3.0f, 2.5f)));
	ClearTo(0.5f);
	pBoard->Render(inputs);
	const std::vector<Rgba> alone = ReadPixels();
	ClearTo(0.5f);
	const std::vector<Rgba> cleared = ReadPixels();
	ASSERT_GT(Differing(alone, cleared), 200) << "the board is not in view";

	bool bDrawn = false;
	EXPECT_EQ(Draws([&] { bDrawn = pBoard->RenderDepth(inputs); }), 10);
	EXPECT_TRUE(bDrawn);
	ExpectDrawingConvention("board depth");
	EXPECT_EQ(Differing(ReadPixels(), cleared), 0);
	pBoard->Render(inputs);
	ExpectDrawingConvention("board over its depth");
	EXPECT_EQ(Differing(ReadPixels(), alone), 0);

	// The preview's depth range moves as it comes up: no depth pass for it.
	inputs.fShowAmount = 0.5f;
	EXPECT_EQ(Draws([&] { EXPECT_FALSE(pBoard->RenderDepth(inputs)); }), 0);
}

// The slowest class draws the deck, grip and trucks from their baked maps: the picture must be the
// one the same board drawn from its own maps gives (which is what it falls back to without a bake),
// seen from above (grip), from below (the deck's picture), on a deck of another colour and worn,
// under a sky that the shiny parts show.
struct BakedViewCase
{
	const char* szName;
	bool bFromBelow;
	bool bBlueDeck;
	bool bWorn;
};

class SlowestClassBoard : public BoardDrawing
{
public:
	SlowestClassBoard() { nBoardClass = Skateboard::k_nBakedClass; }
};

class BakedBoard : public SlowestClassBoard, public ::testing::WithParamInterface<BakedViewCase>
{
};

TEST_P(BakedBoard, LooksAsTheBoardDrawnFromItsOwnMaps)
{
	const BakedViewCase& c = GetParam();
	ASSERT_NE(pBoard->pSurfaceBake, nullptr);
	ASSERT_NE(pBoard->pShaderSkateboardBaked, nullptr);
	ASSERT_NE(pBoard->pShaderSkateboardBakedUnworn, nullptr);
	if (c.bFromBelow)
	{
		Place(Vec3(0.0f, 3.0f, 0.0f));
		SetCamera(CameraAt(Vec3(0.0f, 0.0f, 0.0f), true));
	}
	else
		SetCamera(CameraAt(Vec3(0.0f, 3.0f, 0.5f)));
	if (c.bBlueDeck)
	{
		delete pBoard->pDeckOutDiffuse;
		pBoard->pDeckOutDiffuse = Solid(0, 0, 255);
	}
	// A bright sky on every face: the highlight shows how shiny each texel is.
	Texture sky;
	GLuint nSky = 0;
	glGenTextures(1, &nSky);
	sky.nId = nSky;
	++Texture::s_nTextureCount;   // as a loader counts its own: the record deletes it
	glBindTexture(GL_TEXTURE_CUBE_MAP, nSky);
	const uint8_t pnSky[4] = {230, 210, 190, 255};
	for (GLenum nFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X; nFace <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++nFace)
		glTexImage2D(nFace, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pnSky);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	inputs.pSkyCubeMap = &sky;
	if (c.bWorn)
		for (int i = 0; i < 40; ++i)
		{
			for (float z : {-0.2f, 0.0f, 0.2f})
				pBoard->AddWear(-0.2f, z, 0.2f, z, true, 0, 0x7FFFFFFF);
			pBoard->RenderWear();
		}
	ClearTo(0.5f);
	const std::vector<Rgba> cleared = ReadPixels();
	pBoard->Render(inputs);
	ExpectDrawingConvention("baked board");
	// A board with no wear at all reads no wear map.
	EXPECT_EQ(pBoard->nDeckProgram,
		(c.bWorn ? pBoard->pShaderSkateboardBaked : pBoard->pShaderSkateboardBakedUnworn)->nProgram);
	const std::vector<Rgba> baked = ReadPixels();
	ASSERT_GT(Differing(baked, cleared), 1000) << "the board is not in view";

	delete pBoard->pSurfaceBake;
	pBoard->pSurfaceBake = nullptr;
	ClearTo(0.5f);
	pBoard->Render(inputs);
	EXPECT_EQ(pBoard->nDeckProgram, pBoard->pShaderSkateboard->nProgram) << "no bake: drawn the old way";
	const std::vector<Rgba> own = ReadPixels();
	int nFar = 0;
	int nWorst = 0;
	for (size_t i = 0; i < own.size(); ++i)
	{
		const int nDifference = std::max({std::abs(own[i].r - baked[i].r), std::abs(own[i].g - baked[i].g),
			std::abs(own[i].b - baked[i].b), std::abs(own[i].a - baked[i].a)});
		nWorst = std::max(nWorst, nDifference);
		nFar += nDifference > 2 ? 1 : 0;
	}
	EXPECT_EQ(nFar, 0) << "largest difference " << nWorst;
	inputs.pSkyCubeMap = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Views, BakedBoard,
	::testing::Values(BakedViewCase{"grip", false, false, false}, BakedViewCase{"deck", true, false, false},
		BakedViewCase{"blue_deck", true, true, false}, BakedViewCase{"worn_deck", true, true, true}),
	[](const ::testing::TestParamInfo<BakedViewCase>& info) { return std::string(info.param.szName); });

// A custom picture is laid on by the board's shape, which a bake of its maps does not know: such a
// board is drawn by the customisable program.
TEST_F(SlowestClassBoard, LeavesACustomPictureToTheCustomProgram)
{
	pBoard->eDeckImage = 2;
	pBoard->Render(inputs);
	EXPECT_EQ(pBoard->nDeckProgram, pBoard->pShaderSkateboardCustom->nProgram);
	ExpectDrawingConvention("custom board");
}

struct ProgramCase
{
	int32_t eDeckImage;
	bool bDefaultGrip;
	bool bCustom;
};

class BoardProgram : public BoardDrawing, public ::testing::WithParamInterface<ProgramCase>
{
};

TEST_P(BoardProgram, IsTheCustomOneOnlyForACustomDeckOrGrip)
{
	const ProgramCase& c = GetParam();
	pBoard->eDeckImage = c.eDeckImage;
	pBoard->bDefaultGrip = c.bDefaultGrip;
	pBoard->Render(inputs);
	const GLuint nExpected = c.bCustom ? pBoard->pShaderSkateboardCustom->nProgram : pBoard->pShaderSkateboard->nProgram;
	EXPECT_EQ(pBoard->nDeckProgram, nExpected);
	EXPECT_NE(pBoard->pShaderSkateboardCustom->nProgram, pBoard->pShaderSkateboard->nProgram);
	ExpectDrawingConvention("board");
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardProgram,
	::testing::Values(ProgramCase{0, true, false}, ProgramCase{1, true, false}, ProgramCase{2, true, true},
		ProgramCase{0, false, true}, ProgramCase{1, false, true}));

TEST_F(BoardDrawing, WheelAndTruckUniformsFollowTheBoard)
{
	pBoard->nWheelWear = 51;
	pBoard->v3WheelColour = Vec3(0.5f, 0.25f, 0.75f);
	pBoard->Render(inputs);
	const ShaderWheel* pWheel = pBoard->pShaderWheel;
	GLfloat f = -1.0f;
	glGetUniformfv(pWheel->nProgram, pWheel->nWearAmountLocation, &f);
	EXPECT_FLOAT_EQ(f, 0.2f);
	GLfloat pf[3] = {};
	glGetUniformfv(pWheel->nProgram, pWheel->nWheelColourLocation, pf);
	EXPECT_FLOAT_EQ(pf[0], 0.6f);
	EXPECT_FLOAT_EQ(pf[1], 0.3f);
	EXPECT_FLOAT_EQ(pf[2], 0.9f);
	glGetUniformfv(pWheel->nProgram, pWheel->nWearColourLocation, pf);
	EXPECT_FLOAT_EQ(pf[0], 0.35f);
	EXPECT_FLOAT_EQ(pf[1], 0.175f);
	EXPECT_FLOAT_EQ(pf[2], 0.525f);

	// The last truck part drawn is the hanger of truck 0, at truck 0's end of the wear map.
	const float E = s_v3SkateboardWearExtents.z;
	ASSERT_GT(E, 0.0f);
	for (float z : {-E, 0.0f, 0.5f * E, E})
	{
		float pfOffset[2];
		Skateboard::TruckWearOffset(z, pfOffset);
		EXPECT_FLOAT_EQ(pfOffset[0], 0.5f);
		EXPECT_FLOAT_EQ(pfOffset[1], 0.25f + 0.25f * z / E) << z;
	}
	const ShaderSkateboard* pShader = pBoard->pShaderSkateboard;
	glGetUniformfv(pShader->nProgram, pShader->nWearOffsetLocation, pf);
	EXPECT_FLOAT_EQ(pf[1], 0.25f + 0.25f * pBoard->v3TruckMount0.z / E);
	EXPECT_GT(pBoard->v3TruckMount0.z, 0.0f);
}

TEST_F(BoardDrawing, SlowMotionBlendsFromThePreviousFrame)
{
	VL::Mat33 turned;
	turned.SetRotation(Vec3(0.0f, 1.0f, 0.0f), 1.0f);
	pBoard->previousFrame = VL::MFrame(VL::k_m33Identity, Vec3(0.0f, 1.0f, 0.0f));
	pBody->frame = VL::MFrame(turned, Vec3(2.0f, 1.0f, 4.0f));
	inputs.fSlowMoTime = 0.5f;
	pBoard->Render(inputs);
	const VL::MFrame& f = pBoard->renderFrame;
	EXPECT_NEAR(f.v3Translation.x, 1.0f, 1e-5f);
	EXPECT_NEAR(f.v3Translation.z, 2.0f, 1e-5f);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(f.m33Rotation[i].Length(), 1.0f, 1e-5f);
		EXPECT_NEAR(f.m33Rotation[i].Dot(f.m33Rotation[(i + 1) % 3]), 0.0f, 1e-5f);
	}
	// Halfway round, as near as blending the rows allows.
	EXPECT_NEAR(std::atan2(f.m33Rotation[0].z, f.m33Rotation[0].x), -0.5f, 1e-3f);
	EXPECT_EQ(pBoard->InterpolatedFrame(inputs).v3Translation, f.v3Translation);
}

struct LeanCase
{
	float fLean;
	bool bPreview;
	float fRoll;
};

class BoardLean : public BoardDrawing, public ::testing::WithParamInterface<LeanCase>
{
};

TEST_P(BoardLean, RollsAboutALineBelowTheDeck)
{
	const LeanCase& c = GetParam();
	pBody->fLean = c.fLean;
	inputs.bShowRequested = c.bPreview;
	const VL::MFrame body = pBody->frame;
	pBoard->Render(inputs);
	const VL::MFrame& f = pBoard->renderFrame;
	EXPECT_NEAR(std::atan2(f.m33Rotation[0].y, f.m33Rotation[0].x), c.fRoll, 1e-5f);
	// The point half a unit below the deck's middle stays where it was.
	const Vec3 v3Below = f.Transform(Vec3(0.0f, -0.5f, 0.0f)) - body.Transform(Vec3(0.0f, -0.5f, 0.0f));
	EXPECT_NEAR(v3Below.Length(), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardLean,
	::testing::Values(LeanCase{0.1f, false, 0.2f}, LeanCase{0.2f, false, 0.314159f}, LeanCase{-0.3f, false, -0.314159f},
		LeanCase{0.1f, true, 0.0f}));

// The preview turns as fast at any frame rate: an easing step per 60 Hz refresh of real time since
// the last drawing.
TEST_F(BoardDrawing, PreviewTurnsOncePerRefreshOfRealTime)
{
	SetCamera(VL::MFrame(VL::Mat33(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)), Vec3(3.0f, 2.0f, 1.0f)));
	inputs.fShowAmount = 1.0f;
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	const int32_t pnRefreshes[] = {0, 1, 0, 1, 2};
	const float pfAngles[] = {0.0f, 0.1f, 0.1f, 0.19f, 0.3439f};
	for (int i = 0; i < 5; ++i)
	{
		inputs.nRefreshes = pnRefreshes[i];
		float fDepthFar = 0.0f;
		pBoard->DrawnFrame(inputs, fDepthFar);
		EXPECT_NEAR(g_fSkateboardRenderHackAngle, pfAngles[i], 1e-6f) << "drawing " << i;
	}
}

TEST_F(BoardDrawing, PreviewComesUpInFrontOfTheCameraAndTurnsThere)
{
	SetCamera(VL::MFrame(VL::Mat33(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)), Vec3(3.0f, 2.0f, 1.0f)));
	inputs.fShowAmount = 1.0f;
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	const float pfAngles[] = {0.1f, 0.19f, 0.271f};
	for (float fAngle : pfAngles)
	{
		float fDepthFar = 0.0f;
		const VL::MFrame f = pBoard->DrawnFrame(inputs, fDepthFar);
		EXPECT_NEAR(g_fSkateboardRenderHackAngle, fAngle, 1e-6f);
		EXPECT_NEAR(fDepthFar, 0.1f, 1e-5f);
		EXPECT_NEAR((f.v3Translation - Vec3(-2.0f, 2.0f, 1.0f)).Length(), 0.0f, 1e-4f);
		// Upright to the camera, its long axis turned about the camera's up by the angle (toward the
		// camera at angle 0), as a proper rotation.
		const float fTurn = 3.14159f - 3.14159f * fAngle;
		const Vec3 v3Long = -Vec3(1, 0, 0) * std::cos(fTurn) - Vec3(0, 0, -1) * std::sin(fTurn);
		EXPECT_NEAR(f.m33Rotation[1].Dot(Vec3(0, 1, 0)), 1.0f, 1e-4f);
		EXPECT_NEAR(f.m33Rotation[2].Dot(v3Long), 1.0f, 1e-4f);
		EXPECT_NEAR(f.m33Rotation[0].Cross(f.m33Rotation[1]).Dot(f.m33Rotation[2]), 1.0f, 1e-4f);
	}
	pBoard->Render(inputs);
	ExpectDrawingConvention("preview");
}

TEST_F(BoardDrawing, ShadowDarkensTheFloorByHeight)
{
	// The texel the middle of the shadow samples.
	const Texture* pShadow = pBoard->pShadowTexture;
	const std::vector<Rgba> texels = GLTest_ReadTexture(pShadow->nId, pShadow->nWidth, pShadow->nHeight);
	ASSERT_FALSE(texels.empty());
	const int w = pShadow->nWidth;
	const int h = pShadow->nHeight;
	float fTexel = 0.0f;
	for (int y : {h / 2 - 1, h / 2})
		for (int x : {w / 2 - 1, w / 2})
			fTexel += texels[static_cast<size_t>(y * w + x)].r / 255.0f / 4.0f;
	ASSERT_GT(fTexel, 0.5f);

	const float fWheelTop = 2.0f * pBody->wheels[0].fRadius;
	for (float fLift : {0.0f, 2.0f, 5.0f})
	{
		Place(Vec3(0.0f, fRestHeight, 0.0f), fLift);
		ClearTo(1.0f);
		pBoard->RenderShadow(inputs);
		const float d = fWheelTop + fLift;
		const Rgba p = ReadPixel(64, 64);
		const float fScale = (1.0f - d / 7.5f) * fTexel;
		EXPECT_NEAR(p.r, 255.0f * (1.0f - 0.76f * fScale), 4.0f) << fLift;
		EXPECT_NEAR(p.g, 255.0f * (1.0f - 0.8f * fScale), 4.0f) << fLift;
		EXPECT_NEAR(p.b, 255.0f * (1.0f - 0.8f * fScale), 4.0f) << fLift;
		// Only the colour darkens: the frame stays opaque under the shadow (a cleared alpha is a
		// see-through hole in a saved picture).
		EXPECT_EQ(p.a, 255) << fLift;
	}
	// The shadow spans about twice the wheels: the floor beyond it stays white.
	EXPECT_TRUE(PixelNear(ReadPixel(2, 64), Rgba{255, 255, 255, 255}, 1));
}

// The board covers the middle of its shadow, so what shows is the shadow's outer part: three
// quarters of the way from the middle to a side or an end, the picture still darkens by well over
// a quarter (a spot that fades from its very middle leaves only a trace beside the board).
TEST_F(BoardDrawing, TheShadowStaysDarkBesideTheBoard)
{
	const Texture* pShadow = pBoard->pShadowTexture;
	const std::vector<Rgba> texels = GLTest_ReadTexture(pShadow->nId, pShadow->nWidth, pShadow->nHeight);
	ASSERT_FALSE(texels.empty());
	const int w = pShadow->nWidth;
	const int h = pShadow->nHeight;
	for (const auto& at : {std::pair<int, int>{w * 7 / 8, h / 2}, {w / 8, h / 2}, {w / 2, h * 7 / 8}, {w / 2, h / 8}})
		EXPECT_GT(texels[static_cast<size_t>(at.second * w + at.first)].r, 0.4f * 255.0f) << at.first << ", " << at.second;
	// And it fades out before its edge.
	EXPECT_LT(texels[static_cast<size_t>(h / 2 * w + w - 1)].r, 16);
	EXPECT_LT(texels[0].r, 16);
}

struct NoShadowCase
{
	const char* szName;
	Vec3 v3Position;
	float fLift;
	float fKerbTilt;   // a small steep patch under the truck towards +z
	float fShowAmount;
};

class BoardShadowMissing : public BoardDrawing, public ::testing::WithParamInterface<NoShadowCase>
{
};

TEST_P(BoardShadowMissing, WhenAWheelFindsNoFlatGroundBelow)
{
	const NoShadowCase& c = GetParam();
	VL::StaticObject* pKerb = nullptr;
	if (c.fKerbTilt != 0.0f)
	{
		pKerb = GameWorld_MakeGround(1.0f, 1, c.fKerbTilt);
		pWorld->AddStaticObject(pKerb);
	}
	// With truck 0's wheels just past the middle of the patch.
	const float fTruck0 = pBody->wheels[0].v3Centre.z;
	Place(c.v3Position + Vec3(0.0f, fRestHeight, c.fKerbTilt != 0.0f ? 0.1f - fTruck0 : 0.0f), c.fLift);
	inputs.fShowAmount = c.fShowAmount;
	EXPECT_EQ(Draws([&] { pBoard->RenderShadow(inputs); }), 0) << c.szName;
	ExpectDrawingConvention(c.szName);
	if (pKerb)
	{
		pWorld->RemoveStaticObject(pKerb);
		pKerb->Release();
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardShadowMissing,
	::testing::Values(NoShadowCase{"over the edge", Vec3(0.0f, 0.0f, 200.0f), 0.0f, 0.0f, 0.0f},
		NoShadowCase{"too high", Vec3(), 7.6f, 0.0f, 0.0f}, NoShadowCase{"kerb", Vec3(), 0.0f, 1.0f, 0.0f},
		NoShadowCase{"preview", Vec3(), 0.0f, 0.0f, 0.2f}));

TEST_F(BoardDrawing, ShadowOnAGentleSlopeIsDrawn)
{
	pWorld->RemoveStaticObject(pGround);
	pGround->Release();
	pGround = GameWorld_MakeGround(200.0f, 8, 0.3f);
	pWorld->AddStaticObject(pGround);
	Place(Vec3(0.0f, fRestHeight + 1.0f, 0.0f));
	EXPECT_EQ(Draws([&] { pBoard->RenderShadow(inputs); }), 1);
}

// The ghost of a follow mission is drawn with a colour of nothing at all: the player must still
// see it, and see the park through it.
TEST_F(BoardDrawing, TheGhostShowsAndThePlaceUnderItShowsThrough)
{
	Place(Vec3(50.0f, fRestHeight, 0.0f));
	const VL::MFrame ghost(VL::k_m33Identity, Vec3(0.0f, fRestHeight, 0.0f));
	inputs.pGhostFrame = &ghost;
	Rgba over[2];
	for (int i = 0; i < 2; ++i)
	{
		ClearTo(float(i));
		pBoard->RenderGhost(inputs);
		over[i] = ReadPixel(64, 64);
	}
	EXPECT_GT(over[0].r + over[0].g + over[0].b, 120) << "the ghost is not seen over black: " << over[0];
	EXPECT_LT(over[1].r, 245) << "the ghost is not seen over white: " << over[1];
	EXPECT_GT(over[1].r, over[0].r + 60) << "the ghost hides what lies under it: " << over[0] << " " << over[1];
	EXPECT_TRUE(PixelNear(ReadPixel(2, 64), Rgba{255, 255, 255, 255}, 1));
}

TEST_F(BoardDrawing, WearPaintedOnTheBottomTintsTheDeckSeenFromBelow)
{
	// The board a few units up, seen from below, with a blue deck so that the worn wood stands out.
	Place(Vec3(0.0f, 3.0f, 0.0f));
	SetCamera(CameraAt(Vec3(0.0f, 0.0f, 0.0f), true));
	delete pBoard->pDeckOutDiffuse;
	pBoard->pDeckOutDiffuse = Solid(0, 0, 255);
	ClearTo(0.0f);
	pBoard->Render(inputs);
	const Rgba before = ReadPixel(64, 64);
	const Rgba beforeAway = ReadPixel(64, 110);
	ASSERT_GT(before.b, 10);

	// Short strokes across the middle of the bottom, painted over and over; none on the grip.
	for (int i = 0; i < 40; ++i)
	{
		for (float z : {-0.2f, 0.0f, 0.2f})
			pBoard->AddWear(-0.2f, z, 0.2f, z, true, 0, 0x7FFFFFFF);
		pBoard->RenderWear();
	}
	ClearTo(0.0f);
	pBoard->Render(inputs);
	const Rgba after = ReadPixel(64, 64);
	const Rgba worn{154, 109, 80, 255};
	EXPECT_LT(ChromaDistance(after, worn), ChromaDistance(before, worn) - 0.1f) << before << " " << after;
	// Beyond the worn cells the deck is as it was.
	EXPECT_TRUE(PixelNear(ReadPixel(64, 110), beforeAway, 2));
}

TEST_F(BoardDrawing, ACustomDeckPictureShowsOnTheDeckAndNotOnTheGrip)
{
	Place(Vec3(0.0f, 3.0f, 0.0f));
	std::vector<unsigned char> pixels(16 * 16 * 4);
	for (size_t i = 0; i < pixels.size(); i += 4)
	{
		pixels[i] = 255;
		pixels[i + 1] = 0;
		pixels[i + 2] = 0;
		pixels[i + 3] = 255;
	}
	Image image;
	image.nWidth = 16;
	image.nHeight = 16;
	image.nBitsPerPixel = 32;
	image.pPixels = pixels.data();

	auto look = [&](bool bFromBelow) {
		SetCamera(CameraAt(Vec3(0.0f, bFromBelow ? 0.0f : 6.0f, 0.0f), bFromBelow));
		ClearTo(0.0f);
		pBoard->Render(inputs);
		return ReadPixel(64, 64);
	};
	const Rgba deckBefore = look(true);
	const Rgba gripBefore = look(false);
	ASSERT_TRUE(pBoard->ReplaceDeckImage(&image));
	const Rgba deckAfter = look(true);
	const Rgba gripAfter = look(false);
	EXPECT_GT(deckAfter.r, 2 * std::max<int>(deckAfter.g, deckAfter.b) + 10) << deckAfter;
	EXPECT_NE(deckBefore, deckAfter);
	EXPECT_TRUE(PixelNear(gripAfter, gripBefore)) << gripBefore << " " << gripAfter;
}

// A hand of one quad beside the grip point, lying flat and facing up, holding the board.
void BuildQuadHand(Hand& hand, uint16_t*& pnIndices)
{
	static const unsigned int k_pnTokens[] = {eVertexToken_Position, 3, GL_FLOAT, GL_STATIC_DRAW,
		eVertexToken_TexCoord, 2, GL_FLOAT, GL_STATIC_DRAW, eVertexToken_End};
	hand.pVertexBuffer = new VertexBuffer(4, k_pnTokens);
	const float pfCorners[4][3] = {{0.2f, 0.0f, -0.5f}, {0.2f, 0.0f, 0.5f}, {1.2f, 0.0f, -0.5f}, {1.2f, 0.0f, 0.5f}};
	for (int i = 0; i < 4; ++i)
	{
		auto* pf = reinterpret_cast<float*>(hand.pVertexBuffer->position.pData + i * hand.pVertexBuffer->position.nStride);
		std::copy(pfCorners[i], pfCorners[i] + 3, pf);
		auto* pt = reinterpret_cast<float*>(hand.pVertexBuffer->texCoord.pData + i * hand.pVertexBuffer->texCoord.nStride);
		pt[0] = pt[1] = 0.5f;
	}
	hand.pVertexBuffer->FinishedCreatingArrays();
	pnIndices = new uint16_t[4]{0, 1, 2, 3};
	hand.pIndices = pnIndices;
	hand.nIndexCount = 4;
	hand.pNormalMap = Solid(128, 255, 128);
	hand.pDiffuseMap = Solid(255, 255, 255);
	hand.pWearSpecAoMap = Solid(0, 0, 255);
	hand.pShader = new ShaderObject();
	hand.pShader->CopyFrom(Shader::GetCachedShader("", "shaders/hand.vert", "", "shaders/hand.frag"));
	ObjectMesh::InitialiseShaderUniforms(hand.pShader);
	hand.bHolding = 1;
	hand.nHoldTick = 77;
}

void ReleaseQuadHand(Hand& hand, uint16_t* pnIndices)
{
	delete hand.pVertexBuffer;
	delete[] pnIndices;
	delete hand.pNormalMap;
	delete hand.pDiffuseMap;
	delete hand.pWearSpecAoMap;
	hand.pShader->Release();
	delete hand.pShader;
}

class HandDrawing : public BoardDrawing
{
protected:
	void SetUp() override
	{
		BoardDrawing::SetUp();
		BuildQuadHand(hand, pnIndices);
		Place(Vec3(0.0f, 0.0f, 0.0f));
		pBoard->Render(inputs);
		ClearTo(0.0f);
	}
	void TearDown() override
	{
		ReleaseQuadHand(hand, pnIndices);
		BoardDrawing::TearDown();
	}

	Hand hand;
	uint16_t* pnIndices = nullptr;
};

TEST_F(HandDrawing, HoldingHandIsOneDrawOnItsSide)
{
	EXPECT_EQ(Draws([&] { pBoard->RenderHand(&hand, inputs); }), 1);
	ExpectDrawingConvention("hand");
	EXPECT_EQ(hand.nHoldTick, 0);
	EXPECT_FLOAT_EQ(hand.v3GrabPoint.y, 0.4f);
	// On +x (the right of the picture) and not on the other side.
	EXPECT_GT(ReadPixel(80, 64).r, 40);
	EXPECT_EQ(ReadPixel(48, 64).r, 0);

	hand.bHolding = 0;
	EXPECT_EQ(Draws([&] { pBoard->RenderHand(&hand, inputs); }), 0);
}

TEST_F(HandDrawing, LeftHandIsMirroredAndStillFacesTheCamera)
{
	hand.nFlags = 1;
	EXPECT_EQ(Draws([&] { pBoard->RenderHand(&hand, inputs); }), 1);
	ExpectDrawingConvention("left hand");
	EXPECT_EQ(hand.nHoldTick, 0);
	EXPECT_GT(ReadPixel(48, 64).r, 40);
	EXPECT_EQ(ReadPixel(80, 64).r, 0);
}

}
namespace
{

// The volume a closed mesh of strips encloses, counted with the sign of its triangles' winding as
// GL takes it: positive when every face points outwards.
float SignedVolume(const BoardGeometry& g, const std::vector<std::vector<uint16_t>>& strips)
{
	auto at = [&](int i) { return Vec3(g.positions[3 * i], g.positions[3 * i + 1], g.positions[3 * i + 2]); };
	float fVolume = 0.0f;
	for (const auto& strip : strips)
		for (size_t k = 0; k + 2 < strip.size(); ++k)
		{
			Vec3 a = at(strip[k]);
			Vec3 b = at(strip[k + 1]);
			if (k & 1)
				std::swap(a, b);
			fVolume += a.Dot(b.Cross(at(strip[k + 2]))) / 6.0f;
		}
	return fVolume;
}

// The share of a strip's triangles (as GL winds them, degenerate ones left out) that face up.
float ShareFacingUp(const BoardGeometry& g, const std::vector<uint16_t>& strip)
{
	auto at = [&](int i) { return Vec3(g.positions[3 * i], g.positions[3 * i + 1], g.positions[3 * i + 2]); };
	int nUp = 0;
	int nAll = 0;
	for (size_t k = 0; k + 2 < strip.size(); ++k)
	{
		Vec3 a = at(strip[k]);
		Vec3 b = at(strip[k + 1]);
		if (k & 1)
			std::swap(a, b);
		const Vec3 n = (b - a).Cross(at(strip[k + 2]) - a);
		if (n.Dot(n) < 1e-10f)
			continue;
		++nAll;
		nUp += n.y > 0.0f ? 1 : 0;
	}
	return nAll ? static_cast<float>(nUp) / static_cast<float>(nAll) : 0.0f;
}

TEST_F(BoardDrawing, AFrameWithItsWearPassAllocatesNothingOfItsOwn)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "no AddressSanitizer allocation stacks in this build: own allocations cannot be told apart";
	Hand hand;
	uint16_t* pnIndices = nullptr;
	BuildQuadHand(hand, pnIndices);
	const VL::MFrame ghost(VL::k_m33Identity, Vec3(1.0f, 0.5f, 0.0f));
	inputs.pGhostFrame = &ghost;
	// Wear strokes every frame, as the contact callback queues them while the board rides.
	int nDraws = 0;
	auto frame = [&] {
		for (float z : {-0.2f, 0.0f, 0.2f})
			pBoard->AddWear(-0.2f, z, 0.2f, z, true, 0, 0x7FFFFFFF);
		hand.bHolding = 1;
		const int nBefore = pBoard->nDrawCalls;
		pBoard->RenderWear();
		pBoard->RenderShadow(inputs);
		pBoard->RenderGhost(inputs);
		pBoard->Render(inputs);
		pBoard->RenderHand(&hand, inputs);
		nDraws = pBoard->nDrawCalls - nBefore;
	};
	for (int i = 0; i < 10; ++i)
		frame();
	HeapCounter_StartOwn();
	for (int i = 0; i < 100; ++i)
		frame();
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
	// Shadow, ghost, board and hand all drew in the counted frames.
	EXPECT_GE(nDraws, 1 + 2 + 10 + 1);
	ReleaseQuadHand(hand, pnIndices);
}

TEST(ShippedBoardMeshes, FaceOutwardsAsTheyAreDrawn)
{
	BoardFolders folders;
	BoardGeometry g;
	ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", g));
	// Back faces are culled: a face wound the wrong way shows the inside of the board.
	EXPECT_EQ(ShareFacingUp(g, g.gripStrip), 1.0f);
	EXPECT_GT(SignedVolume(g, {g.deckStrip, g.gripStrip}), 0.0f);
	const float fWheel = SignedVolume(g, {g.wheelStrip});
	const float fRadius = g.pfWheelRadius[0];
	EXPECT_GT(fWheel, 0.0f);
	// A wheel is a short cylinder as wide as its mesh: its volume is pi r^2 times that width.
	float fLeft = 1e9f;
	float fRight = -1e9f;
	for (uint16_t i : g.wheelStrip)
	{
		fLeft = std::min(fLeft, g.positions[3 * i]);
		fRight = std::max(fRight, g.positions[3 * i]);
	}
	EXPECT_NEAR(fWheel, 3.14159f * fRadius * fRadius * (fRight - fLeft), 0.1f * fWheel);
	EXPECT_GT(SignedVolume(g, {g.trucksStrip1}), 0.0f);
	EXPECT_GT(SignedVolume(g, {g.trucksStrip2}), 0.0f);
}

}
