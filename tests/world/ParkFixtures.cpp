/*
 * Builds small synthetic parks, textures and octrees, writes them into temporary folders and loads
 * them through the real World code so tests can check loading and drawing. Free functions produce
 * file contents as bytes or plain structs; ParkFolders puts these where a given park index is
 * looked up and owns the physics simulation. ParkLoadTest ties the steps together: write park and
 * octree, create the World, then call KeepLoading until it reports an end. It changes global
 * settings during set-up and puts them back in tear-down, where leftover textures, static objects
 * and GL errors fail the test. ParkDrawTest adds a render target on top.
 */
#include "ParkFixtures.h"

#include "PvrtcEncoder.h"

#include <lodepng.h>

#include <cstring>
#include <filesystem>

#include "engine/StaticObject.h"
#include "engine/WorldTestSupport.h"
#include "media/FilePaths.h"
#include "media/PageWarmer.h"
#include "media/PvrFormat.h"
#include "support/GLTest.h"
#include "support/JpegBytes.h"
#include "world/ShaderWorld.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

namespace
{

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
std::string U32Bytes(uint32_t n)
{
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; ++i)
		bytes[size_t(i)] = char(n >> (8 * i));
	return bytes;
}

} // namespace

// Builds the texel data first, because the header needs its size and level count. With mipmaps
// nSide must be at least 1: the loop ends only when w reaches 1, and 0 halves to 0 for ever.
std::string ParkFixture_Pvr(int nSide, bool bMipMaps)
{
	std::string data;
	int nLevels = 0;
	for (int w = nSide;; w /= 2)
	{
		// Both block colours the same mid grey: every texel decodes to it.
		const std::string block = U32Bytes(0x6C6C6C6Cu) + U32Bytes(0xC210C210u);
		// A block takes 8 bytes, so the level size divided by 8 is the number of copies.
		for (int i = 0; i < Pvr_LevelSize(w, w, 4) / 8; ++i)
			data += block;
		++nLevels;
		if (!bMipMaps || w == 1)
			break;
	}
	// Thirteen 32-bit words, 52 bytes in all. The level count excludes the base picture: side 8
	// with mipmaps has levels 8, 4, 2 and 1, so 3 is stored.
	std::string bytes = U32Bytes(k_nPvrHeaderSize) + U32Bytes(uint32_t(nSide)) + U32Bytes(uint32_t(nSide)) +
		U32Bytes(uint32_t(nLevels - 1)) + U32Bytes(k_nPvrFormatPvrtc4 | (bMipMaps ? k_nPvrFlagMipMaps : 0)) +
		U32Bytes(uint32_t(data.size())) + U32Bytes(4) + U32Bytes(0) + U32Bytes(0) + U32Bytes(0) + U32Bytes(0) +
		U32Bytes(k_nPvrTag) + U32Bytes(1);
	return bytes + data;
}

std::string ParkFixture_Png(int nWidth, int nHeight)
{
	// All four channels are 200, alpha included, so the picture is slightly transparent.
	std::vector<unsigned char> rgba(size_t(nWidth * nHeight) * 4, 200);
	std::vector<unsigned char> png;
	lodepng::encode(png, rgba, unsigned(nWidth), unsigned(nHeight));
	return std::string(png.begin(), png.end());
}

std::string ParkFixture_Jpeg(int nWidth, int nHeight)
{
	const std::vector<unsigned char> rgb(size_t(nWidth * nHeight) * 3, 120);
	return JpegBytes_FromRgb(rgb.data(), nWidth, nHeight, 90);
}

namespace
{

// Takes the colour as 0xRRGGBBAA: 0xFF800040 gives the bytes FF 80 00 40 for each pixel.
std::vector<unsigned char> FlatPixels(int nSide, uint32_t nRgba)
{
	std::vector<unsigned char> rgba;
	rgba.reserve(size_t(nSide * nSide) * 4);
	for (int i = 0; i < nSide * nSide; ++i)
		rgba.insert(rgba.end(), {uint8_t(nRgba >> 24), uint8_t(nRgba >> 16), uint8_t(nRgba >> 8), uint8_t(nRgba)});
	return rgba;
}

} // namespace

std::string ParkFixture_FlatPng(int nSide, uint32_t nRgba)
{
	std::vector<unsigned char> png;
	lodepng::encode(png, FlatPixels(nSide, nRgba), unsigned(nSide), unsigned(nSide));
	return std::string(png.begin(), png.end());
}

bool ParkFixture_WriteFlatPvr(const std::string& sPath, int nSide, uint32_t nRgba)
{
	const std::vector<unsigned char> rgba = FlatPixels(nSide, nRgba);
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), error);
	// The last argument is true only when the alpha byte is below 0xFF, so 0x808080FF counts as
	// opaque. The folder error above is not examined; callers see just the encoder's result.
	return PvrtcEncoder_WriteFile(sPath, rgba.data(), nSide, nSide, false, true, (nRgba & 0xFF) != 0xFF);
}

// Depth 0 with one node gives the same light everywhere in the box. The box reaches 20 units from
// the centre in x and z, well past the 10 of ParkFixture_Floor.
OctreeData ParkFixture_FlatOctree(uint8_t nLight)
{
	OctreeData octree;
	octree.nDepth = 0;
	octree.v3Min = VL::Vec3(-20.0f, -5.0f, -20.0f);
	octree.v3Max = VL::Vec3(20.0f, 15.0f, 20.0f);
	octree.nodes.resize(1);
	octree.nodes[0].nLight = nLight;
	return octree;
}

// Makes a 20 by 20 square at y = 0 with one mesh, one collision polygon, one edge and one volume.
// Material i uses texture i, so a test can pick a texture by material index.
ParkFileData ParkFixture_Floor(const std::vector<std::string>& textures, uint32_t nFlags)
{
	ParkFileData park;
	park.nFlags = nFlags;
	park.textures = textures;
	for (size_t i = 0; i < textures.size(); ++i)
	{
		ParkMaterialData material;
		material.textures = {uint32_t(i)};
		park.materials.push_back(material);
	}
	if (park.materials.empty())
	{
		// A park without textures draws with the one default picture, index 0.
		ParkMaterialData material;
		material.textures = {0};
		park.materials.push_back(material);
	}

	const float pfCorners[4][2] = {{-10.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}, {-10.0f, 10.0f}};
	for (const auto& corner : pfCorners)
	{
		// Position, then x and z scaled by 0.1 so they run from -1 to 1, then a unit vector
		// pointing up. That is 32 bytes per vertex; nVertexCount below must match the four written
		// here.
		const float pfVertex[8] = {corner[0], 0.0f, corner[1], corner[0] * 0.1f, corner[1] * 0.1f, 0.0f, 1.0f, 0.0f};
		const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pfVertex);
		park.vertexBlock.insert(park.vertexBlock.end(), pBytes, pBytes + sizeof(pfVertex));
		park.collisionVertices.push_back(VL::Vec3(corner[0], 0.0f, corner[1]));
	}
	park.nVertexCount = 4;
	ParkMeshData mesh;
	// Read as a triangle strip, this order gives 0-1-3 and 1-3-2, which tile the square. The
	// collision polygon instead walks round the corners, 0 to 3.
	mesh.indices = {0, 1, 3, 2};
	park.meshes.push_back(mesh);

	ParkPolygonData floor;
	floor.indices = {0, 1, 2, 3};
	park.polygons.push_back(floor);
	park.edges.push_back({0x1004000u, VL::Vec3(-5.0f, 0.0f, 0.0f), VL::Vec3(5.0f, 0.0f, 0.0f)});
	ParkVolumeData volume;
	volume.sName = "G_Floor";
	volume.v3Position = VL::Vec3(0.0f, 1.0f, 0.0f);
	volume.pv3Axes[0] = VL::Vec3(10.0f, 0.0f, 0.0f);
	volume.pv3Axes[1] = VL::Vec3(0.0f, 1.0f, 0.0f);
	volume.pv3Axes[2] = VL::Vec3(0.0f, 0.0f, 10.0f);
	park.volumes.push_back(volume);
	return park;
}

// Settings go in before SetupSimulation. Any World using this simulation has to be deleted before
// the destructor finalises it.
ParkFolders::ParkFolders()
{
	pPhysics = new VL::Physics();
	ApplyGameSettings(*pPhysics);
	pPhysics->SetupSimulation();
}

ParkFolders::~ParkFolders()
{
	pPhysics->Finalise();
	delete pPhysics;
}

// Park 0 is read from the bundle's res folder, all others from the documents folder.
std::string ParkFolders::FolderOf(int nParkIndex) const
{
	return nParkIndex == 0 ? folders.sBundle + "/res" : folders.sDocuments;
}

bool ParkFolders::WriteFile(int nParkIndex, const std::string& sName, const std::string& sBytes) const
{
	return TempFolders::WriteFile(FolderOf(nParkIndex) + "/" + sName, sBytes);
}

bool ParkFolders::WritePark(int nParkIndex, const std::vector<uint8_t>& bytes) const
{
	return WriteFile(nParkIndex, g_pWorldInfo[nParkIndex].szParkFile, std::string(bytes.begin(), bytes.end()));
}

bool ParkFolders::WriteOctree(int nParkIndex, const std::vector<uint8_t>& bytes) const
{
	return WriteFile(nParkIndex, g_pWorldInfo[nParkIndex].szOctreeFile, std::string(bytes.begin(), bytes.end()));
}

// Names must not be empty, since back() needs a last character. After the first failed write, the
// && skips all the remaining ones.
bool ParkFolders::WriteTechnique1Textures(int nParkIndex, const std::vector<std::string>& names, int nSide) const
{
	bool bOk = true;
	for (const std::string& sName : names)
	{
		// Leaving out the first letter matches both "Alpha" and "alpha". Such a name gets a single
		// PNG and no partner.
		if (sName.find("lpha") != std::string::npos)
		{
			bOk = bOk && WriteFile(nParkIndex, sName + ".png", ParkFixture_Png(nSide, nSide));
			continue;
		}
		std::string sPartner = sName;
		char& cLast = sPartner.back();
		// Derives the second file's name: "GrassD" gives GrassDsd.pvr and GrassS.pvr, "wood" gives
		// woodsd.pvr and wooa.pvr, "Wall" gives Wallsd.pvr and Walla.pvr.
		if (cLast == 'D')
			cLast = 'S';
		else if (cLast == 'd')
			cLast = 'a';
		else
			sPartner += "a";
		bOk = bOk && WriteFile(nParkIndex, sName + "sd.pvr", ParkFixture_Pvr(nSide, true));
		bOk = bOk && WriteFile(nParkIndex, sPartner + ".pvr", ParkFixture_Pvr(nSide, true));
	}
	return bOk;
}

// The caller owns the returned World. If the octree file can't be loaded, the World is still
// returned, without octree data.
World* ParkFolders::MakeWorld(int nParkIndex) const
{
	World* pWorld = new World(nParkIndex);
	File file;
	if (file.Load(g_pWorldInfo[nParkIndex].szOctreeFile, File::eModeRead, pWorld->eFileLocation))
		pWorld->ReadOctreeFile(file);
	file.Close();
	return pWorld;
}

// Counts the finishing call too: a nonzero result on the third call returns 3. A return of
// nMaxCalls can also mean that loading had not ended.
int ParkFolders::LoadToEnd(World& world, int nMaxCalls)
{
	int nCalls = 0;
	while (nCalls < nMaxCalls)
	{
		++nCalls;
		if (world.KeepLoading() != 0)
			break;
	}
	return nCalls;
}

// Returns -1 when no park uses the file, so check the result before indexing g_pWorldInfo with it.
int ParkFixture_IndexOf(const char* szParkFile)
{
	for (int i = 0; i < k_nNumWorlds; ++i)
	{
		if (strcmp(g_pWorldInfo[i].szParkFile, szParkFile) == 0)
			return i;
	}
	return -1;
}

// Requests 2 x 3 x 2 x 3 = 36 combinations for the park, after making the GL context current,
// which shader compilation needs.
void ParkFixture_WarmShaderCache(int nParkIndex)
{
	GLTest_MakeContextCurrent();
	for (bool bTechnique2 : {false, true})
		for (int nKind = 0; nKind < 3; ++nKind)
			for (int nRewind = 0; nRewind < 2; ++nRewind)
				for (int nDetail = 0; nDetail < 3; ++nDetail)
				{
					ShaderWorldSource source;
					ShaderWorld_GetSource(nKind, nRewind, nDetail, bTechnique2, g_pWorldInfo[nParkIndex], source);
					Shader::GetCachedShader(source.szDefines, source.szVertexFile, source.szDefines, source.szFragmentFile);
				}
}

int ParkFixture_CountStaticObjects(const VL::Physics& physics)
{
	int nCount = 0;
	for (const VL::StaticObjectListNode* pNode = physics.GetStaticObjectList(); pNode; pNode = pNode->pNext)
		++nCount;
	return nCount;
}

int ParkFixture_CountVariants(const World& world)
{
	int nCount = 0;
	for (const ShaderWorld* pVariant : world.pShaderVariants)
		nCount += pVariant != nullptr;
	return nCount;
}

void ParkLoadTest::SetUpTestSuite()
{
	for (int i = 0; i < k_nNumWorlds; ++i)
		ParkFixture_WarmShaderCache(i);
}

void ParkLoadTest::SetUp()
{
	GLTest::SetUp();
	World::s_nPerformanceClass = 4;
	World::s_pfnSignageTextureFailed = nullptr;
	PathOverRideWithLocation = 0;
	// Baseline for the leak check in TearDown, taken before the test loads anything.
	nTexturesAtStart = Texture::s_nTextureCount;
	// Shares in bytes and steps, not time: the tests count calls.
	nSavedWarmTime = PageWarmer::s_nMicrosecondsPerCall;
	nSavedTextureTime = World::s_nTextureMicrosecondsPerCall;
	nSavedLargeParkTime = World::s_nLargeParkMicrosecondsPerCall;
	PageWarmer::s_nMicrosecondsPerCall = 0;
	World::s_nTextureMicrosecondsPerCall = 0;
	World::s_nLargeParkMicrosecondsPerCall = 0;
}

// The World must be deleted before the counts are compared, as its own objects and textures would
// otherwise be reported as leaks. EXPECT checks don't return early, so the base tear-down still
// runs.
void ParkLoadTest::TearDown()
{
	PageWarmer::s_nMicrosecondsPerCall = nSavedWarmTime;
	World::s_nTextureMicrosecondsPerCall = nSavedTextureTime;
	World::s_nLargeParkMicrosecondsPerCall = nSavedLargeParkTime;
	delete pWorld;
	pWorld = nullptr;
	EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 0);
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	World::s_nPerformanceClass = 4;
	World::s_pfnSignageTextureFailed = nullptr;
	GLTest::TearDown();
}

int ParkLoadTest::Load(const ParkFileData& data, int nParkIndex, ParkFileOffsets* pOffsets)
{
	return LoadBytes(ParkWriter_Write(data, pOffsets), nParkIndex);
}

// Can be called repeatedly in one test: the previous World is deleted before the next is made.
// Returns the number of KeepLoading calls.
int ParkLoadTest::LoadBytes(const std::vector<uint8_t>& bytes, int nParkIndex)
{
	EXPECT_TRUE(park.WritePark(nParkIndex, bytes));
	EXPECT_TRUE(park.WriteOctree(nParkIndex, OctreeWriter_Write(ParkFixture_FlatOctree())));
	delete pWorld;
	pWorld = park.MakeWorld(nParkIndex);
	return ParkFolders::LoadToEnd(*pWorld);
}

void ParkDrawTest::SetUpTestSuite()
{
	ParkLoadTest::SetUpTestSuite();
	Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag");
}

void ParkDrawTest::SetUp()
{
	ParkLoadTest::SetUp();
	target.Finalise();
	// A failed ASSERT returns from SetUp at once, so an uninitialised target is never bound.
	ASSERT_TRUE(target.Initialise(nTargetWidth, nTargetHeight));
	target.Bind();
}

void ParkDrawTest::TearDown()
{
	// The view is global, so resetting it keeps one test's camera from affecting the next.
	g_worldView = WorldView();
	ParkLoadTest::TearDown();
}
