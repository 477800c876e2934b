// Board drawing: the built-in board over flat ground, drawn into a 256 x 256 target from a camera
// behind and above it, one drawing step per benchmark (the wear pass with 64 and with 200 strokes a
// frame, the shadow, the board, the board with a custom deck picture, the ghost and the hand), each
// with the draws it made per frame.
//
// Targets: exactly 10 draws for the board, 1 for the shadow, 2 for the ghost and 1 for the hand;
// the wear pass makes one reduction draw per stroke frame plus one upload and one draw per 64
// strokes. The times are a baseline on software rendering, tracked as a trend only.
#include "bench/support/BenchTarget.h"
#include "board/BoardCollisionShape.h"
#include "board/BoardMeshFiles.h"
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
#include "platform/Folders.h"
#include "platform/HeadlessGLContext.h"
#include "support/GameWorld.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr int k_nSize = 256;

// The board, its body on the ground, a held hand and the target, made once for the program (the
// shader cache and the context live as long).
struct BoardScene
{
	BoardScene()
	{
		if (!context.Initialise())
			return;
		const std::string sBundle = std::filesystem::current_path().string();
		std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra-bench-XXXXXX").string();
		if (mkdtemp(sTemplate.data()))
			std::filesystem::create_directories(sTemplate + "/documents");
		Folders_Set((sTemplate + "/documents").c_str(), (sTemplate + "/caches").c_str(), sBundle.c_str());
		if (!std::filesystem::exists("res/deck.bin"))
			return;

		glGenFramebuffers(1, &nFramebuffer);
		glGenTextures(1, &nColour);
		glBindTexture(GL_TEXTURE_2D, nColour);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, k_nSize, k_nSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glGenRenderbuffers(1, &nDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, nDepth);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, k_nSize, k_nSize);
		glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nColour, 0);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, nDepth);
		glViewport(0, 0, k_nSize, k_nSize);
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_CULL_FACE);

		BoardGeometry geometry;
		VL::Vec3 points[18];
		if (!BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry)
			|| !BoardCollisionShape_ReadPoints("res/collision.bin", points))
			return;
		VL::Vec3 wheelCentres[4];
		float radii[4];
		for (int i = 0; i < 4; ++i)
		{
			wheelCentres[i] = geometry.wheelFrame[i].v3Translation;
			radii[i] = geometry.pfWheelRadius[i];
		}
		pWorld = GameWorld_Create(nullptr);
		pGround = GameWorld_MakeGround(200.0f);
		pWorld->AddStaticObject(pGround);
		pBody = DynamicObjectSkateboard_Create(wheelCentres, radii, points, 1.0f);
		VL::MFrame frame;
		frame.v3Translation = VL::Vec3(0.0f, radii[0] - wheelCentres[0].y, 0.0f);
		pBody->frame = frame;
		pBoard = new Skateboard(nullptr, 4);
		pBoard->previousFrame = frame;

		// The camera 6 units behind and 3 above the board, looking at it.
		const VL::Vec3 v3Eye(0.0f, 3.0f, -6.0f);
		VL::Vec3 v3Back = v3Eye - frame.v3Translation;
		v3Back.Normalise();
		VL::Vec3 v3Right = VL::Vec3(0.0f, 1.0f, 0.0f).Cross(v3Back);
		v3Right.Normalise();
		const VL::Vec3 v3Up = v3Back.Cross(v3Right);
		inputs.cameraTransform = VL::MFrame(VL::Mat33(v3Right, v3Up, v3Back), v3Eye);
		inputs.pBody = pBody;
		inputs.v3LightDir = VL::Vec3(0.3f, -0.9f, 0.3f);
		inputs.v3AmbientColour = VL::Vec3(0.5f, 0.5f, 0.5f);
		const VL::Mat33& r = inputs.cameraTransform.m33Rotation;
		const float pfView[16] = {r[0].x, r[1].x, r[2].x, 0, r[0].y, r[1].y, r[2].y, 0, r[0].z, r[1].z, r[2].z, 0,
			-v3Eye.Dot(r[0]), -v3Eye.Dot(r[1]), -v3Eye.Dot(r[2]), 1};
		const float f = 1.0f / std::tan(0.5236f);
		const float fNear = 0.1f;
		const float fFar = 200.0f;
		const float pfProjection[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (fFar + fNear) / (fNear - fFar), -1, 0, 0,
			2 * fFar * fNear / (fNear - fFar), 0};
		std::copy(pfView, pfView + 16, MatrixStack_GetTop(eMatrixStack_ModelView));
		std::copy(pfProjection, pfProjection + 16, MatrixStack_GetTop(eMatrixStack_Projection));
		MatrixStack_MatrixMode(k_nMatrixModeModelView);

		MakeHand();
		bReady = pBoard->IsComplete();
	}

	// A hand of one quad with its own maps, held at the rim.
	void MakeHand()
	{
		static const unsigned int k_pnTokens[] = {eVertexToken_Position, 3, GL_FLOAT, GL_STATIC_DRAW,
			eVertexToken_TexCoord, 2, GL_FLOAT, GL_STATIC_DRAW, eVertexToken_End};
		hand.pVertexBuffer = new VertexBuffer(4, k_pnTokens);
		const float pfCorners[4][3] = {{0.0f, 0.0f, -0.4f}, {0.0f, 0.0f, 0.4f}, {0.6f, 0.0f, -0.4f}, {0.6f, 0.0f, 0.4f}};
		for (int i = 0; i < 4; ++i)
		{
			auto* pf = reinterpret_cast<float*>(hand.pVertexBuffer->position.pData + i * hand.pVertexBuffer->position.nStride);
			std::copy(pfCorners[i], pfCorners[i] + 3, pf);
			auto* pt = reinterpret_cast<float*>(hand.pVertexBuffer->texCoord.pData + i * hand.pVertexBuffer->texCoord.nStride);
			pt[0] = pfCorners[i][0];
			pt[1] = pfCorners[i][2];
		}
		hand.pVertexBuffer->FinishedCreatingArrays();
		hand.pIndices = handIndices;
		hand.nIndexCount = 4;
		auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
			auto* pTexture = new Texture();
			uint8_t pixel[4] = {r, g, b, 255};
			pTexture->CreateTexture(Texture::Properties(), GL_RGBA, 1, 1, pixel);
			return pTexture;
		};
		hand.pNormalMap = solid(128, 255, 128);
		hand.pDiffuseMap = solid(220, 170, 140);
		hand.pWearSpecAoMap = solid(0, 60, 255);
		hand.pShader = new ShaderObject();
		hand.pShader->CopyFrom(Shader::GetCachedShader("", "shaders/hand.vert", "", "shaders/hand.frag"));
		ObjectMesh::InitialiseShaderUniforms(hand.pShader);
		hand.v3GrabPoint = VL::Vec3(0.9f, 0.4f, 0.5f);
	}

	HeadlessGLContext context;
	GLuint nFramebuffer = 0;
	GLuint nColour = 0;
	GLuint nDepth = 0;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	Skateboard* pBoard = nullptr;
	BoardDrawInputs inputs;
	Hand hand;
	uint16_t handIndices[4] = {0, 1, 2, 3};
	bool bReady = false;
};

BoardScene& Scene()
{
	static BoardScene s_scene;
	return s_scene;
}

// Runs one drawing step per iteration (glFinish included) and reports the draws it made a frame.
void DrawLoop(benchmark::State& state, const std::function<void(BoardScene&)>& step,
	const std::function<int(const BoardScene&)>& draws)
{
	BoardScene& scene = Scene();
	if (!scene.bReady)
	{
		state.SkipWithError("no headless GL context or no built board (run from the build folder)");
		return;
	}
	const int nBefore = draws(scene);
	for (auto _ : state)
	{
		step(scene);
		glFinish();
	}
	state.counters["draws"] = benchmark::Counter(static_cast<double>(draws(scene) - nBefore) / state.iterations());
}

int BoardDraws(const BoardScene& scene)
{
	return scene.pBoard->nDrawCalls;
}

void BM_WearPass(benchmark::State& state)
{
	const int nStrokes = static_cast<int>(state.range(0));
	BoardScene& scene = Scene();
	const int nUploadsBefore = scene.bReady ? scene.pBoard->nWearUploads : 0;
	DrawLoop(
		state,
		[nStrokes](BoardScene& s) {
			for (int i = 0; i < nStrokes; ++i)
			{
				const float x = 0.01f * static_cast<float>(i % 50) - 0.25f;
				s.pBoard->AddWear(x, -1.0f, x, 1.0f, (i & 1) == 0, 0, 0x00800000);
			}
			s.pBoard->RenderWear();
		},
		[](const BoardScene& s) { return s.pBoard->nWearDraws; });
	if (scene.bReady && state.iterations() > 0)
		state.counters["uploads"] = benchmark::Counter(
			static_cast<double>(scene.pBoard->nWearUploads - nUploadsBefore) / state.iterations());
}
BENCHMARK(BM_WearPass)->Arg(64)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_Shadow(benchmark::State& state)
{
	DrawLoop(state, [](BoardScene& s) { s.pBoard->RenderShadow(s.inputs); }, BoardDraws);
}
BENCHMARK(BM_Shadow)->Unit(benchmark::kMicrosecond);

void BM_Board(benchmark::State& state)
{
	DrawLoop(state, [](BoardScene& s) { s.pBoard->Render(s.inputs); }, BoardDraws);
}
BENCHMARK(BM_Board)->Unit(benchmark::kMicrosecond);

void BM_BoardWithCustomDeck(benchmark::State& state)
{
	BoardScene& scene = Scene();
	std::vector<unsigned char> pixels(64 * 64 * 4, 200);
	Image image;
	image.nWidth = 64;
	image.nHeight = 64;
	image.nBitsPerPixel = 32;
	image.pPixels = pixels.data();
	if (scene.bReady)
		scene.pBoard->ReplaceDeckImage(&image);
	DrawLoop(state, [](BoardScene& s) { s.pBoard->Render(s.inputs); }, BoardDraws);
	if (scene.bReady)
		scene.pBoard->SetDefaultDeck();
}
BENCHMARK(BM_BoardWithCustomDeck)->Unit(benchmark::kMicrosecond);

void BM_Ghost(benchmark::State& state)
{
	static const VL::MFrame s_ghost(VL::k_m33Identity, VL::Vec3(1.5f, 0.3f, 1.0f));
	DrawLoop(
		state,
		[](BoardScene& s) {
			s.inputs.pGhostFrame = &s_ghost;
			s.pBoard->RenderGhost(s.inputs);
			s.inputs.pGhostFrame = nullptr;
		},
		BoardDraws);
}
BENCHMARK(BM_Ghost)->Unit(benchmark::kMicrosecond);

void BM_BoardWithHand(benchmark::State& state)
{
	DrawLoop(
		state,
		[](BoardScene& s) {
			s.pBoard->Render(s.inputs);
			s.hand.bHolding = 1;
			s.pBoard->RenderHand(&s.hand, s.inputs);
		},
		BoardDraws);
}
BENCHMARK(BM_BoardWithHand)->Unit(benchmark::kMicrosecond);

}

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"BM_WearPass/64", "draws", BenchRelation::Exactly, 2.0},
		{"BM_WearPass/64", "uploads", BenchRelation::Exactly, 1.0},
		{"BM_WearPass/200", "draws", BenchRelation::Exactly, 5.0},
		{"BM_WearPass/200", "uploads", BenchRelation::Exactly, 4.0},
		{"BM_Shadow", "draws", BenchRelation::Exactly, 1.0},
		{"BM_Board", "draws", BenchRelation::Exactly, 10.0},
		{"BM_BoardWithCustomDeck", "draws", BenchRelation::Exactly, 10.0},
		{"BM_Ghost", "draws", BenchRelation::Exactly, 2.0},
		{"BM_BoardWithHand", "draws", BenchRelation::Exactly, 11.0}});
}
