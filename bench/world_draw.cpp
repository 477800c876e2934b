// Park drawing: one frame of park 0 as the build made it (the opaque pass, the sky, the transparent
// pass, glFinish) into a 640 x 960 target from the camera places of starts 0, 2, 12 and 17, with the
// draw calls of a frame; and the transparent sort alone on meshes of 5,000 and 20,000 triangles
// while the camera turns 180 degrees a second, with the median and worst time of a frame.
//
// Target: park 0 draws in at most 12 calls a frame (one per material mesh). The frame time is a
// baseline on software rendering, and the sort has no target (its algorithm is fixed): the worst
// frame is what to watch.
#include "bench/support/BenchTarget.h"
#include "ParkFrame.h"
#include "engine/common/Vec3.h"
#include "media/File.h"
#include "media/SkyBox.h"
#include "platform/HeadlessGLContext.h"
#include "world/ParkFormat.h"
#include "world/World.h"
#include "world/WorldDraw.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

constexpr int k_nWidth = 640, k_nHeight = 960;

// The park, its sky and a target, made once for the whole program (the shader cache and the
// context live as long).
struct ParkZero
{
	ParkZero()
	{
		if (!context.Initialise())
			return;
		glGenFramebuffers(1, &nFramebuffer);
		glGenTextures(1, &nColour);
		glBindTexture(GL_TEXTURE_2D, nColour);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, k_nWidth, k_nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glGenRenderbuffers(1, &nDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, nDepth);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, k_nWidth, k_nHeight);
		glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nColour, 0);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, nDepth);
		glViewport(0, 0, k_nWidth, k_nHeight);

		// Park 0 from the build's res/, as the park switch loads it.
		pWorld = new World(0);
		File file;
		if (file.Load(g_pWorldInfo[0].szOctreeFile, File::eModeRead, pWorld->eFileLocation))
			pWorld->ReadOctreeFile(file);
		file.Close();
		while (pWorld->KeepLoading() == 0)
		{
		}
		const auto& pszSky = g_pWorldInfo[0].pszSkyImages;
		sky.LoadHemiCube(pszSky[0], pszSky[1], pszSky[2], pszSky[3], pszSky[4]);
		bReady = pWorld->nLoadState == World::k_nLoadStateLoaded;
	}

	HeadlessGLContext context;
	GLuint nFramebuffer = 0, nColour = 0, nDepth = 0;
	World* pWorld = nullptr;
	SkyBox sky;
	bool bReady = false;
};

ParkZero& Park()
{
	static ParkZero s_park;
	return s_park;
}

void BM_ParkZeroFrame(benchmark::State& state)
{
	ParkZero& park = Park();
	if (!park.bReady)
	{
		state.SkipWithError("park 0 did not load (build the content first)");
		return;
	}
	const VL::MFrame camera = ParkFrame_StartCamera(0, int(state.range(0)));
	g_worldView.pCameraTransform = &camera;
	float pfView[16], pfProjection[16];
	ParkFrame_View(camera, pfView);
	ParkFrame_Perspective(60.0f, float(k_nWidth) / float(k_nHeight), 1.0f, 5000.0f, pfProjection);
	const float pfClear[3] = {0.5f, 0.6f, 0.7f};
	int nCalls = 0;
	for (auto _ : state)
	{
		World::s_nDrawCalls = 0;
		ParkFrame_Draw(*park.pWorld, &park.sky, pfView, pfProjection, pfClear);
		glFinish();
		nCalls = World::s_nDrawCalls;
	}
	g_worldView = WorldView();
	state.counters["draw_calls"] = nCalls;
	state.counters["target_calls"] = 12;
}
BENCHMARK(BM_ParkZeroFrame)->Arg(0)->Arg(2)->Arg(12)->Arg(17)->Unit(benchmark::kMillisecond);

// A sorted mesh of triangles scattered through a 100-unit cube around the origin.
struct ScatteredMesh
{
	explicit ScatteredMesh(int nTriangles)
	{
		mesh.nIndexCount = 3 * nTriangles;
		mesh.nFlags = k_nMeshFlagSorted;
		mesh.nPrimitive = GL_TRIANGLES;
		indices.resize(size_t(mesh.nIndexCount));
		centroids.resize(size_t(nTriangles) * 3);
		keys.resize(size_t(nTriangles));
		fades.assign(size_t(nTriangles), 1.0f);
		order.resize(size_t(nTriangles));
		sorted.resize(size_t(mesh.nIndexCount));
		uint32_t nState = 12345u;
		auto next = [&nState] {
			nState = nState * 1664525u + 1013904223u;
			return float(nState >> 8) / float(1 << 24) * 100.0f - 50.0f;
		};
		for (int i = 0; i < mesh.nIndexCount; ++i)
			indices[size_t(i)] = uint16_t(i % 65536);
		for (float& f : centroids)
			f = next();
		for (int t = 0; t < nTriangles; ++t)
			order[size_t(t)] = uint16_t(t);
		mesh.pnIndexCopy = indices.data();
		mesh.pfTriangleCentroids = centroids.data();
		mesh.pfSortKeys = keys.data();
		mesh.pfLargestFade = fades.data();
		mesh.pnTriangleOrder = order.data();
		mesh.pnSortedIndices = sorted.data();
	}

	World::Mesh mesh;
	std::vector<uint16_t> indices, order, sorted;
	std::vector<float> centroids, keys, fades;
};

// Frames at 60 a second with the camera 60 units out, turning 180 degrees a second about the mesh.
void BM_TransparentSort(benchmark::State& state)
{
	ScatteredMesh scattered(int(state.range(0)));
	const bool bFull = state.range(1) != 0;
	std::vector<double> frames;
	uint32_t nCounter = 0;
	float fAngle = 0.0f;
	for (auto _ : state)
	{
		const VL::Vec3 v3Camera(60.0f * std::cos(fAngle), 10.0f, 60.0f * std::sin(fAngle));
		const auto start = std::chrono::steady_clock::now();
		const int nDrawn = WorldDraw_SortTriangles(scattered.mesh, v3Camera, bFull, ++nCounter);
		frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
		benchmark::DoNotOptimize(nDrawn);
		fAngle += 3.14159265f / 60.0f;
	}
	std::sort(frames.begin(), frames.end());
	state.counters["median_us"] = frames[frames.size() / 2];
	state.counters["worst_us"] = frames.back();
}
BENCHMARK(BM_TransparentSort)->Args({5000, 1})->Args({20000, 1})->Args({5000, 0})->Args({20000, 0})
	->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"BM_ParkZeroFrame", "draw_calls", BenchRelation::AtMost, 12.0}});
}
