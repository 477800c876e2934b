// Park loading, one KeepLoading call per frame: the time of each call by load state and of the whole
// load, for park 0 (as the build made it, with stand-in textures of its sizes), for each
// downloadable park whose files the build makes (its own files, as its pack installs them) and for a large
// generated park (200,000 render triangles, 100,000 collision polygons, 2,000 edges, 200 volumes,
// 40 textures of 1024 x 1024 with their partners). Then the three park queries on park 0.
//
// Park 0's signage as the park change reads it: the signage mesh file (GL buffers made) and the
// universal signage picture with its alpha picture, each timed.
//
// Targets: every park under 1 s in all; no call of any park above 33 ms, shader compiles of states 1
// and 2 and the record's making with its octree file (octree_start_ms) included (each row says
// whether it met that). The park-0 and large-park rows run three times: as the game loads, with each
// resuming state's work in one call (argument 1), and with one texture step, vertex or collision
// share and a fixed share of page warming a call as the tests count them (argument 2), for comparison. The driver's one-off compiler set-up is timed
// apart (compiler_set_up_ms, in the first row that runs), as the game meets it before its first frame. The software PVRTC decoder and the first
// touches of the driver's texture storage are what state 3 spends its time on: each row also reports every state's whole time
// (stateN_sum_ms) and page faults (stateN_faults), and BM_LargeParkTextureFloor the driver's part of the large park's textures alone.
#include "ParkWriter.h"
#include "bench/BenchSupport.h"
#include "bench/support/BenchTarget.h"
#include "engine/AABBTree.h"
#include "engine/Physics.h"
#include "media/File.h"
#include "media/PageWarmer.h"
#include "media/PvrFormat.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "world/ParkFormat.h"
#include "world/ShaderWorld.h"
#include "world/SignageMeshFile.h"
#include "world/SurfaceAttributes.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <lodepng.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string ReadAll(const std::string& sPath)
{
	std::ifstream stream(sPath, std::ios::binary);
	std::ostringstream bytes;
	bytes << stream.rdbuf();
	return bytes.str();
}

void WriteAll(const std::string& sPath, const std::string& sBytes)
{
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
	std::ofstream(sPath, std::ios::binary).write(sBytes.data(), std::streamsize(sBytes.size()));
}

std::string U32(uint32_t n)
{
	std::string s(4, '\0');
	for (int i = 0; i < 4; ++i)
		s[size_t(i)] = char(n >> (8 * i));
	return s;
}

// A PVRTC 4-bit texture with its whole mip chain; the block values do not change the decoding cost.
std::string Pvr(int nSide)
{
	std::string data;
	int nLevels = 0;
	uint32_t nState = 0x2468ACEu;
	for (int w = nSide;; w /= 2)
	{
		for (int i = 0; i < Pvr_LevelSize(w, w, 4) / 4; ++i)
		{
			nState = nState * 1664525u + 1013904223u;
			data += U32(nState);
		}
		++nLevels;
		if (w == 1)
			break;
	}
	return U32(k_nPvrHeaderSize) + U32(uint32_t(nSide)) + U32(uint32_t(nSide)) + U32(uint32_t(nLevels - 1)) +
		U32(k_nPvrFormatPvrtc4 | k_nPvrFlagMipMaps) + U32(uint32_t(data.size())) + U32(4) + U32(0) + U32(0) + U32(0) +
		U32(0) + U32(k_nPvrTag) + U32(1) + data;
}

// Private folders for the benchmark's files, removed at exit.
struct Folders
{
	Folders()
	{
		std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra-bench-XXXXXX").string();
		if (mkdtemp(sTemplate.data()))
			sRoot = sTemplate;
		std::filesystem::create_directories(sRoot + "/bundle/res");
		std::filesystem::create_directories(sRoot + "/documents");
		Folders_Set((sRoot + "/documents").c_str(), (sRoot + "/caches").c_str(), (sRoot + "/bundle").c_str());
	}
	~Folders()
	{
		Folders_Reset();
		std::error_code error;
		std::filesystem::remove_all(sRoot, error);
	}
	std::string sRoot;
};

// The build's shaders in the private bundle: without them states 1 and 2 fail to compile the park's
// shader variants and are not measured.
bool CopyShaders(const Folders& folders)
{
	std::error_code error;
	std::filesystem::copy("res/shaders", folders.sRoot + "/bundle/res/shaders",
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
	return !error;
}

// Park 0 from the build's res/, its textures as stand-ins of 256 x 256.
bool PreparePark0(const Folders& folders)
{
	const std::string sRes = folders.sRoot + "/bundle/res/";
	if (!CopyShaders(folders))
		return false;
	for (const char* szFile : {"skatepark.bin", "octtree.bin"})
	{
		const std::string sBytes = ReadAll(std::string("res/") + szFile);
		if (sBytes.empty())
			return false;
		WriteAll(sRes + szFile, sBytes);
	}
	const std::string sTexture = Pvr(256);
	for (int i = 1; i <= 6; ++i)
	{
		WriteAll(sRes + "skatepark01_0" + std::to_string(i) + "sd.pvr", sTexture);
		WriteAll(sRes + "skatepark01_0" + std::to_string(i) + "a.pvr", sTexture);
	}
	std::vector<unsigned char> rgba(256 * 256 * 4, 160);
	std::vector<unsigned char> png;
	lodepng::encode(png, rgba, 256, 256);
	WriteAll(sRes + "skatepark01_alpha.png", std::string(png.begin(), png.end()));
	return true;
}

// The large park, for row 3 (a downloaded technique-1 park read from the support folder).
bool PrepareLargePark(const Folders& folders)
{
	if (!CopyShaders(folders))
		return false;
	ParkFileData park;
	for (int i = 0; i < 40; ++i)
	{
		park.textures.push_back("large" + std::to_string(i));
		ParkMaterialData material;
		material.textures = {uint32_t(i)};
		park.materials.push_back(material);
	}
	// 40 meshes of 2,500 quads each, drawn as strips joined by degenerate triangles, laid 8 by 5 so
	// that the park is no wider than a park may be (a park reaching past that has no octree the game
	// takes, and does not load).
	for (int m = 0; m < 40; ++m)
	{
		ParkMeshData mesh;
		mesh.nVertexOffset = int32_t(park.vertexBlock.size());
		for (int q = 0; q < 2500; ++q)
		{
			const float x = float(q % 50) * 2.0f + float(m % 8) * 100.0f, z = float(q / 50) * 2.0f + float(m / 8) * 100.0f;
			const float pfCorners[4][2] = {{x, z}, {x + 2, z}, {x, z + 2}, {x + 2, z + 2}};
			for (const auto& c : pfCorners)
			{
				const float pfVertex[8] = {c[0], 0.0f, c[1], c[0] * 0.1f, c[1] * 0.1f, 0.0f, 1.0f, 0.0f};
				const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pfVertex);
				park.vertexBlock.insert(park.vertexBlock.end(), pBytes, pBytes + sizeof(pfVertex));
			}
			const uint16_t n = uint16_t(q * 4);
			if (q > 0)
			{
				mesh.indices.push_back(mesh.indices.back());
				mesh.indices.push_back(n);
			}
			for (uint16_t k = 0; k < 4; ++k)
				mesh.indices.push_back(uint16_t(n + k));
		}
		park.nVertexCount += 10000;
		park.meshes.push_back(mesh);
	}
	// 100,000 collision triangles on a grid of 225 x 225 vertices (indices are 16-bit).
	const int nSide = 225;
	for (int z = 0; z < nSide; ++z)
		for (int x = 0; x < nSide; ++x)
			park.collisionVertices.push_back(VL::Vec3(float(x) * 3.0f, 0.0f, float(z) * 3.0f));
	for (int z = 0; z + 1 < nSide; ++z)
		for (int x = 0; x + 1 < nSide && park.polygons.size() < 100000; ++x)
		{
			const uint16_t i = uint16_t(z * nSide + x);
			park.polygons.push_back({0, {i, uint16_t(i + 1), uint16_t(i + nSide + 1)}});
			park.polygons.push_back({0, {i, uint16_t(i + nSide + 1), uint16_t(i + nSide)}});
		}
	for (int i = 0; i < 2000; ++i)
		park.edges.push_back({k_nEdgeRail, VL::Vec3(float(i % 40) * 20.0f, 2.0f, float(i / 40) * 15.0f),
			VL::Vec3(float(i % 40) * 20.0f + 10.0f, 2.0f, float(i / 40) * 15.0f)});
	for (int i = 0; i < 200; ++i)
	{
		ParkVolumeData volume;
		volume.sName = "G_Volume" + std::to_string(i);
		volume.v3Position = VL::Vec3(float(i % 20) * 40.0f, 1.0f, float(i / 20) * 40.0f);
		volume.pv3Axes[0] = VL::Vec3(5, 0, 0);
		volume.pv3Axes[1] = VL::Vec3(0, 2, 0);
		volume.pv3Axes[2] = VL::Vec3(0, 0, 5);
		park.volumes.push_back(volume);
	}
	const std::string sDocuments = folders.sRoot + "/documents/";
	const std::vector<uint8_t> bytes = ParkWriter_Write(park);
	WriteAll(sDocuments + g_pWorldInfo[3].szParkFile, std::string(bytes.begin(), bytes.end()));
	OctreeData octree;
	octree.v3Max = VL::Vec3(1000.0f, 50.0f, 1000.0f);
	octree.nodes.resize(1);
	const std::vector<uint8_t> octreeBytes = OctreeWriter_Write(octree);
	WriteAll(sDocuments + g_pWorldInfo[3].szOctreeFile, std::string(octreeBytes.begin(), octreeBytes.end()));
	const std::string sTexture = Pvr(1024);
	for (const std::string& sName : park.textures)
	{
		WriteAll(sDocuments + sName + "sd.pvr", sTexture);
		WriteAll(sDocuments + sName + "a.pvr", sTexture);
	}
	return true;
}

// The park record as the game makes it: the octree file read and its root made, the other nodes
// left to the load's last state.
World* MakeWorld(int nParkIndex)
{
	World* pWorld = new World(nParkIndex);
	File file;
	if (file.Load(g_pWorldInfo[nParkIndex].szOctreeFile, File::eModeRead, pWorld->eFileLocation))
		pWorld->StartOctreeFile(file);
	file.Close();
	return pWorld;
}

// The driver sets its shader compiler up on the first compile of a process (0.1-0.5 s in a
// software driver, whatever the shader). The game pays that in its initialisation, compiling its
// interface shaders before the first frame, so no park load meets it there: here a throwaway
// shader takes it, timed on its own, and state 1 times the park's own programs. Milliseconds, 0
// once the process has compiled.
double CompilerSetUpMs()
{
	static bool s_bDone = false;
	if (s_bDone)
		return 0.0;
	s_bDone = true;
	const auto start = std::chrono::steady_clock::now();
	const GLuint nShader = glCreateShader(GL_VERTEX_SHADER);
	const char* szSource = "attribute vec4 a_v4Position;\nvoid main() { gl_Position = a_v4Position; }\n";
	glShaderSource(nShader, 1, &szSource, nullptr);
	glCompileShader(nShader);
	glDeleteShader(nShader);
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// How the resuming states share their work out over calls.
enum class Shares
{
	eGame,  // as the game sets them: texture, vertex and collision steps and page warming go on for a time a call
	eWhole, // each state's work in one call: the reference that shows what the shares buy
	eSteps, // one texture step, vertex or collision share and a fixed warm share a call: counts that do not depend on the machine
};

// The call shares of a row, restored when it goes.
struct CallShares
{
	explicit CallShares(Shares eShares)
	{
		if (eShares == Shares::eSteps)
		{
			PageWarmer::s_nMicrosecondsPerCall = 0;
			World::s_nTextureMicrosecondsPerCall = 0;
			World::s_nLargeParkMicrosecondsPerCall = 0;
		}
		if (eShares != Shares::eWhole)
			return;
		World::s_nOctreeNodesPerCall = 1 << 30;
		World::s_nVertexBytesPerCall = 1 << 30;
		World::s_nCollisionPolygonsPerCall = 1 << 30;
		World::s_nCollisionTreeWorkPerCall = 1 << 30;
		World::s_nTexelsPerTextureStep = 1 << 30;
	}
	~CallShares()
	{
		World::s_nOctreeNodesPerCall = nOctreeNodes;
		World::s_nVertexBytesPerCall = nVertexBytes;
		World::s_nCollisionPolygonsPerCall = nPolygons;
		World::s_nCollisionTreeWorkPerCall = nTreeWork;
		World::s_nTexelsPerTextureStep = nTexels;
		PageWarmer::s_nMicrosecondsPerCall = nWarmTime;
		World::s_nTextureMicrosecondsPerCall = nTextureTime;
		World::s_nLargeParkMicrosecondsPerCall = nLargeParkTime;
	}
	const int nWarmTime = PageWarmer::s_nMicrosecondsPerCall;
	const int nTextureTime = World::s_nTextureMicrosecondsPerCall;
	const int nLargeParkTime = World::s_nLargeParkMicrosecondsPerCall;
	const int nOctreeNodes = World::s_nOctreeNodesPerCall;
	const int nVertexBytes = World::s_nVertexBytesPerCall;
	const int nPolygons = World::s_nCollisionPolygonsPerCall;
	const int nTreeWork = World::s_nCollisionTreeWorkPerCall;
	const int nTexels = World::s_nTexelsPerTextureStep;
};

// The game's frame at 30 a second: a load call is a frame of the load screen, however short.
constexpr double k_fFrameMs = 1000.0 / 30.0;

// Page faults of the calling thread so far: first touches of fresh pages, which a cold load is mostly
// made of where a fault is dear.
long ThreadFaults()
{
	rusage usage{};
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt + usage.ru_majflt;
}

// Loads the park once per iteration and reports the longest call of each state, in milliseconds (wall
// clock, and the thread's CPU time as _cpu_ms), and of the last iteration each state's whole time
// (_sum_ms) and page faults (_faults), and the player's wait on the load screen at 30 frames a second,
// a call a frame (wait_ms): what fewer, fuller calls shorten where the whole time cannot.
void LoadPark(benchmark::State& state, int nParkIndex, Shares eShares = Shares::eGame, const std::string& sLabel = std::string())
{
	if (!BenchSupport_GLContext(state))
		return;
	const CallShares shares(eShares);
	state.counters["compiler_set_up_ms"] = CompilerSetUpMs();
	double pfLongest[10] = {};
	double pfLongestCpu[10] = {};
	int pnCalls[10] = {};
	double pfSum[10] = {};
	long pnFaults[10] = {};
	double fOctreeStart = 0.0;
	double fTotal = 0.0;
	double fWait = 0.0;
	int nCalls = 0;
	for (auto _ : state)
	{
		VL::Physics* pPhysics = new VL::Physics();
		pPhysics->SetupSimulation();
		std::fill(std::begin(pfSum), std::end(pfSum), 0.0);
		std::fill(std::begin(pnFaults), std::end(pnFaults), 0L);
		fWait = 0.0;
		// The game makes the record in the frame that starts the park change.
		const auto start = std::chrono::steady_clock::now();
		World* pWorld = MakeWorld(nParkIndex);
		fOctreeStart = std::max(fOctreeStart,
			std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
		for (;;)
		{
			const int nState = pWorld->nLoadState;
			const auto before = std::chrono::steady_clock::now();
			const double fCpuBefore = BenchSupport_ThreadCpuMs();
			const long nFaultsBefore = ThreadFaults();
			const int nResult = pWorld->KeepLoading();
			const double fMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
			pnFaults[nState] += ThreadFaults() - nFaultsBefore;
			pfSum[nState] += fMs;
			fWait += std::max(fMs, k_fFrameMs);
			pfLongest[nState] = std::max(pfLongest[nState], fMs);
			pfLongestCpu[nState] = std::max(pfLongestCpu[nState], BenchSupport_ThreadCpuMs() - fCpuBefore);
			++pnCalls[nState];
			++nCalls;
			if (nResult != 0)
				break;
		}
		fTotal = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		if (pWorld->nLoadState != World::k_nLoadStateLoaded)
			state.SkipWithError("the park did not load");
		// A variant that did not link was not compiled from its files: states 1 and 2 timed nothing.
		for (const ShaderWorld* pVariant : pWorld->pShaderVariants)
			if (pVariant != nullptr && !pVariant->bLinked)
				state.SkipWithError("a park shader did not compile (is res/shaders in the bundle?)");
		delete pWorld;
		pPhysics->Finalise();
		delete pPhysics;
	}
	double fLongest = fOctreeStart;
	state.counters["octree_start_ms"] = fOctreeStart;
	for (int s = 0; s < 9; ++s)
	{
		state.counters["state" + std::to_string(s) + "_ms"] = pfLongest[s];
		state.counters["state" + std::to_string(s) + "_cpu_ms"] = pfLongestCpu[s];
		// The states that resume take several calls on a large park.
		state.counters["state" + std::to_string(s) + "_calls"] = double(pnCalls[s]) / double(state.iterations());
		state.counters["state" + std::to_string(s) + "_sum_ms"] = pfSum[s];
		state.counters["state" + std::to_string(s) + "_faults"] = double(pnFaults[s]);
		fLongest = std::max(fLongest, pfLongest[s]);
	}
	state.counters["total_ms"] = fTotal;
	state.counters["wait_ms"] = fWait;
	state.counters["calls"] = double(nCalls) / double(state.iterations());
	BenchTarget target;
	target.AtMost("longest KeepLoading ms", fLongest, 33.0);
	target.AtMost("whole load ms", fTotal, 1000.0);
	target.Report(state, sLabel);
}

const char* SharesLabel(const benchmark::State& state)
{
	switch (Shares(state.range(0)))
	{
	case Shares::eWhole:
		return "each state whole (reference)";
	case Shares::eSteps:
		return "one texture step and a fixed warm share a call (the tests')";
	default:
		return "as the game loads";
	}
}

} // namespace

static void BM_LoadPark0(benchmark::State& state)
{
	Folders folders;
	if (!PreparePark0(folders))
	{
		state.SkipWithError("run from the build folder: res/skatepark.bin is missing");
		return;
	}
	LoadPark(state, 0, Shares(state.range(0)), SharesLabel(state));
}
BENCHMARK(BM_LoadPark0)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Park 0's signage step: the mesh file into a fresh record, then the picture pair.
static void BM_LoadPark0Signage(benchmark::State& state)
{
	Folders folders;
	if (!BenchSupport_GLContext(state))
		return;
	const std::string sRes = folders.sRoot + "/bundle/res/";
	for (const char* szFile : {"skatepark01_signage.bin", "signage_universal.jpg", "signage_universal_alpha.jpg"})
	{
		const std::string sBytes = ReadAll(std::string("res/") + szFile);
		if (sBytes.empty())
		{
			state.SkipWithError("run from the build folder: park 0's signage is missing");
			return;
		}
		WriteAll(sRes + szFile, sBytes);
	}
	double fMesh = 0.0, fPicture = 0.0;
	for (auto _ : state)
	{
		World world(0);
		const auto start = std::chrono::steady_clock::now();
		File file;
		bool bRead = file.Load("skatepark01_signage.bin", File::eModeRead, File::eLocationOverride) &&
			SignageMeshFile_Read(file, world);
		file.Close();
		const auto read = std::chrono::steady_clock::now();
		world.pSignageTexture = new Texture();
		world.pSignageTexture->LoadFromJpgWithAlpha("signage_universal.jpg", "signage_universal_alpha.jpg", Texture::Properties());
		const auto loaded = std::chrono::steady_clock::now();
		if (!bRead || world.pSignageTexture->nId == Texture::k_nNoTexture)
		{
			state.SkipWithError("park 0's signage did not load");
			return;
		}
		fMesh += std::chrono::duration<double, std::milli>(read - start).count();
		fPicture += std::chrono::duration<double, std::milli>(loaded - read).count();
	}
	state.counters["mesh_ms"] = fMesh / double(state.iterations());
	state.counters["picture_ms"] = fPicture / double(state.iterations());
}
BENCHMARK(BM_LoadPark0Signage)->Unit(benchmark::kMillisecond)->Iterations(5);

// A downloadable park as its installed pack leaves it: its own files, as the build made them into
// pack_files/, in the documents folder (the row's argument is the park).
static void BM_LoadDownloadedPark(benchmark::State& state)
{
	Folders folders;
	const int nPark = int(state.range(0));
	// An installed pack brings the park's own files only: its shaders come with the game's bundle.
	if (!CopyShaders(folders))
	{
		state.SkipWithError("run from the build folder: res/shaders is missing");
		return;
	}
	std::string sBase = g_pWorldInfo[nPark].szParkFile;
	sBase.resize(sBase.size() - 4);
	int nCopied = 0;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator("pack_files", error))
	{
		const std::string sName = entry.path().filename().string();
		// Some parks' surfaces are named after their pack rather than their park file: every picture
		// comes along, and only this park's own park and octree files.
		const bool bPicture = sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".bin") != 0;
		if (sName.compare(0, sBase.size(), sBase) == 0 || bPicture)
		{
			WriteAll(folders.sRoot + "/documents/" + sName, ReadAll(entry.path().string()));
			++nCopied;
		}
	}
	if (nCopied == 0 || !std::filesystem::exists(folders.sRoot + "/documents/" + g_pWorldInfo[nPark].szParkFile))
	{
		state.SkipWithError("run from the build folder: the park's files are not in pack_files/");
		return;
	}
	LoadPark(state, nPark);
}
// Every downloadable park: each has its scene, and a park the build has not made is skipped, not timed.
BENCHMARK(BM_LoadDownloadedPark)->DenseRange(1, k_nNumWorlds - 1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_LoadLargePark(benchmark::State& state)
{
	Folders folders;
	if (!PrepareLargePark(folders))
	{
		state.SkipWithError("run from the build folder: res/shaders is missing");
		return;
	}
	LoadPark(state, 3, Shares(state.range(0)), SharesLabel(state));
}
BENCHMARK(BM_LoadLargePark)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor under the large park's texture state: the driver's part alone, in a fresh process as
// the cold load meets it. The 80 pictures' two sampled levels, decoded once before the clock starts,
// go up as the park's textures do (storage of the whole chain, then the levels), with no decode, no
// file and no steps: argument 0 leaves the first touches of the driver's storage to the driver, 1
// has PageWarmer touch each texture's pages first as the park load does. total_ms against the park
// load's state3_sum_ms is what the load adds to the driver's own work.
static void BM_LargeParkTextureFloor(benchmark::State& state)
{
	if (!BenchSupport_GLContext(state))
		return;
	const bool bWarm = state.range(0) != 0;
	const int nSide = 1024;
	const std::string sFile = Pvr(nSide);
	const AMTC_BLOCK_STRUCT* pBlocks = reinterpret_cast<const AMTC_BLOCK_STRUCT*>(sFile.data() + k_nPvrHeaderSize);
	std::vector<unsigned char> level0(size_t(nSide) * nSide * 4), level1(size_t(nSide) * nSide);
	Texture::DecompressPVRTC(pBlocks, false, nSide, nSide, level0.data());
	Texture::DecompressPVRTC(pBlocks + Pvr_LevelSize(nSide, nSide, 4) / 8, false, nSide / 2, nSide / 2, level1.data());
	// Packed to RGB, as the park's pictures without alpha are.
	for (std::vector<unsigned char>* pLevel : {&level0, &level1})
		for (size_t i = 0; i < pLevel->size() / 4; ++i)
			for (size_t c = 0; c < 3; ++c)
				(*pLevel)[i * 3 + c] = (*pLevel)[i * 4 + c];
	const int nTextures = 80;
	std::vector<GLuint> names(size_t(nTextures), 0);
	const long nFaultsBefore = ThreadFaults();
	double fTotal = 0.0;
	for (auto _ : state)
	{
		const auto start = std::chrono::steady_clock::now();
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		PageWarmer warmer;
		const size_t nStorage = size_t(nSide) * nSide * 4 * 4 / 3 + (size_t(64) << 10);
		for (GLuint& nName : names)
		{
			while (bWarm && !warmer.Warm(nStorage, nStorage))
			{
			}
			glGenTextures(1, &nName);
			glBindTexture(GL_TEXTURE_2D, nName);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, nSide, nSide, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, nSide, nSide, GL_RGB, GL_UNSIGNED_BYTE, level0.data());
			glTexImage2D(GL_TEXTURE_2D, 1, GL_RGB, nSide / 2, nSide / 2, 0, GL_RGB, GL_UNSIGNED_BYTE, level1.data());
		}
		glFinish();
		fTotal = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		glDeleteTextures(nTextures, names.data());
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	}
	state.counters["total_ms"] = fTotal;
	state.counters["faults"] = double(ThreadFaults() - nFaultsBefore);
	state.SetLabel(bWarm ? "pages touched first" : "the driver's own first touches");
}
BENCHMARK(BM_LargeParkTextureFloor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The three queries the board asks of park 0 several times a step.
struct LoadedPark0
{
	explicit LoadedPark0(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state) || !PreparePark0(folders))
			return;
		pPhysics = new VL::Physics();
		pPhysics->SetupSimulation();
		pWorld = MakeWorld(0);
		while (pWorld->KeepLoading() == 0)
		{
		}
		g_pGapList = g_pWorldInfo[0].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	}
	~LoadedPark0()
	{
		delete pWorld;
		if (pPhysics)
		{
			pPhysics->Finalise();
			delete pPhysics;
		}
	}
	Folders folders;
	VL::Physics* pPhysics = nullptr;
	World* pWorld = nullptr;
};

static void BM_Park0Queries(benchmark::State& state)
{
	LoadedPark0 park(state);
	if (!park.pWorld || park.pWorld->nLoadState != World::k_nLoadStateLoaded)
	{
		state.SkipWithError("park 0 did not load");
		return;
	}
	World& world = *park.pWorld;
	const VL::Vec3 v3Point(-90.0f, 2.5f, -20.2f);
	int nFound = 0;
	for (auto _ : state)
	{
		switch (state.range(0))
		{
		case 0:
			benchmark::DoNotOptimize(world.GetOctreeRadianceAt(v3Point));
			break;
		case 1:
		{
			ClosestEdgeQuery query;
			query.fBestDistance = 25.0f;
			query.v3Point = v3Point;
			world.pGrindEdgeTree->ParseAABBTree(VL::AABB(v3Point, VL::Vec3(5, 5, 5)), FindClosestEdgeAABBTreeCallBack, &query);
			nFound += query.pBestEdge != nullptr;
			break;
		}
		default:
		{
			GapJumpQuery query;
			query.pVolumeTree = world.pVolumeTree;
			query.pGapList = g_pGapList;
			query.bTakeOffFromGrind = 1;
			query.bGrindingNow = 1;
			query.pv3TakeOffPoints[0] = VL::Vec3(-89.85f, 2.0f, -20.0f);
			query.pv3TakeOffPoints[1] = VL::Vec3(-86.15f, 2.0f, -20.0f);
			query.pv3LandingPoints[0] = VL::Vec3(-75.85f, 2.2f, -20.0f);
			query.pv3LandingPoints[1] = VL::Vec3(-72.15f, 2.2f, -20.0f);
			query.v3TakeOffGroundNormal = VL::Vec3(0, 1, 0);
			world.pVolumeTree->ParseAABBTree(VL::AABB(VL::Vec3(-88.0f, 2.0f, -20.0f), VL::Vec3(2, 2, 2)), WasGapJumpedStartCallBack, &query);
			nFound += query.nResult >= 0;
			break;
		}
		}
	}
	benchmark::DoNotOptimize(nFound);
	state.SetLabel(state.range(0) == 0 ? "light" : state.range(0) == 1 ? "closest edge" : "gap");
}
BENCHMARK(BM_Park0Queries)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_MAIN();
