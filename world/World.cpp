#include "world/World.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include <sys/mman.h>

#include "engine/AABBTree.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "media/FilePaths.h"
#include "media/Shader.h"
#include "platform/GLCapabilities.h"
#include "platform/HeapPages.h"
#include "world/ParkFormat.h"
#include "world/ShaderWorld.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

World* g_pWorld = nullptr;
int World::s_nPerformanceClass = 4;
int World::s_nOctreeNodesPerCall = 32768;
int World::s_nVertexBytesPerCall = 1 << 20;
int World::s_nCollisionPolygonsPerCall = 25000;
int World::s_nCollisionTreeWorkPerCall = 2000000;
int World::s_nTexelsPerTextureStep = 2 * k_nTexelsPerTextureCall;
int World::s_nTextureMicrosecondsPerCall = 16000;
int World::s_nLargeParkMicrosecondsPerCall = 16000;
void (*World::s_pfnSignageTextureFailed)() = nullptr;

namespace
{

bool EndsWith(const char* szText, const char* szEnd)
{
	const size_t nText = strlen(szText);
	const size_t nEnd = strlen(szEnd);
	return nText >= nEnd && strcmp(szText + nText - nEnd, szEnd) == 0;
}

// "_c" names mark a second, compressed-only version of a picture; the rule asks for at least one
// character before the suffix.
bool EndsWithC(const char* szName)
{
	return strlen(szName) >= 3 && EndsWith(szName, "_c");
}

bool ContainsAlpha(const char* szName)
{
	return strstr(szName, "Alpha") || strstr(szName, "alpha");
}

bool ContainsSignage(const char* szName)
{
	return strstr(szName, "signage") || strstr(szName, "Signage");
}

void Append(char* szTarget, const char* szText)
{
	const size_t nUsed = strlen(szTarget);
	snprintf(szTarget + nUsed, WorldTextureChoice::k_nNameSize - nUsed, "%s", szText);
}

// A name of the park file: at most k_nParkNameMax characters, no NUL inside, within the bytes left.
// Null when it breaks any of that.
char* ReadName(File& file, long nBytesLeft)
{
	const int32_t nLength = file.ReadS32();
	if (file.HasFailed() || nLength < 0 || nLength > k_nParkNameMax || nLength > nBytesLeft - 4)
		return nullptr;
	char* szName = new char[size_t(nLength) + 1];
	file.Read(szName, nLength);
	szName[nLength] = '\0';
	uint8_t pnPadding[4];
	if (nLength % 4)
		file.Read(pnPadding, 4 - nLength % 4);
	if (file.HasFailed() || memchr(szName, '\0', size_t(nLength)))
	{
		delete[] szName;
		return nullptr;
	}
	return szName;
}

VL::Vec3 ReadVec3(File& file, float fScale)
{
	const float x = file.ReadFloat();
	const float y = file.ReadFloat();
	const float z = file.ReadFloat();
	return VL::Vec3(x, y, z) * fScale;
}

// Class-1 devices cap the mip chain of some parks' largest textures, named by a digit at a fixed
// place of the texture name.
bool HasLargeTextureDigit(const char* szName, int nParkIndex)
{
	struct Rule { int nPark; int nPosition; char cLow; };
	static constexpr Rule k_pRules[] = {
		{6, 18, '6'}, {7, 14, '6'}, {8, 12, '5'}, {13, 12, '5'}, {9, 13, '5'}, {10, 16, '5'}, {14, 19, '5'},
	};
	for (const Rule& rule : k_pRules)
	{
		if (rule.nPark != nParkIndex)
			continue;
		if (strlen(szName) <= size_t(rule.nPosition))
			return false;
		const char c = szName[rule.nPosition];
		return c >= rule.cLow && c <= '8';
	}
	return false;
}

float DeviceMaxAnisotropy()
{
	return GLCapabilities_GetMaxAnisotropy();
}

// Collision polygon records read at a time: the block lives on the loading call's stack.
constexpr int k_nPolygonBlockBytes = 16 << 10;

int64_t SteadyMicroseconds()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

World::World(int nIndex) : nParkIndex(nIndex)
{
	if (nIndex >= 0 && nIndex < k_nNumWorlds)
		szParkFileName = g_pWorldInfo[nIndex].szParkFile;
	const char* szName = szParkFileName ? szParkFileName : "";
	eFileLocation = strcmp(szName, "skatepark.bin") == 0 ? File::eLocationOverride : File::eLocationSupport;
	if (strcmp(szName, "skatepark.bin") == 0)
		nParkQuirk = 1;
	else if (strcmp(szName, "skatepark02.bin") == 0)
		nParkQuirk = 2;
	else if (strcmp(szName, "skatepark08.bin") == 0)
		nParkQuirk = 3;
	bFullMipAlphaTextures = strcmp(szName, "skatepark05.bin") == 0;
	nCopingPolygon = strcmp(szName, k_szParkCopingPolygonFile) == 0 ? k_nParkCopingPolygon : -1;
}

World::~World()
{
	delete pPendingPartner;
	pPendingPartner = nullptr;
	delete[] pPendingVertexBlock;
	pPendingVertexBlock = nullptr;
	vertexBufferWarmer.Finalise();
	collisionWarmer.Finalise();
	if (nPendingVertexBuffer != 0xFFFFFFFF)
		glDeleteBuffers(1, &nPendingVertexBuffer);
	delete[] pCollisionVertices;
	pCollisionVertices = nullptr;

	nGrindEdgeCount = 0;
	delete pGrindEdgeTree;
	pGrindEdgeTree = nullptr;
	delete[] pGrindEdges;
	pGrindEdges = nullptr;

	for (int i = 0; i < nVolumeCount; ++i)
		delete[] pVolumes[i].szName;
	delete pVolumeTree;
	pVolumeTree = nullptr;
	delete[] pVolumes;
	pVolumes = nullptr;
	nVolumeCount = 0;

	auto releaseStatic = [](VL::StaticObject*& pObject, VL::CollisionObjectAABBMesh*& pMesh) {
		if (pObject && VL::Physics::s_pPhysics)
			VL::Physics::s_pPhysics->RemoveStaticObject(pObject);
		if (pMesh)
			pMesh->Release();
		if (pObject)
			pObject->Release();
		pMesh = nullptr;
		pObject = nullptr;
	};
	releaseStatic(pCollisionObject, pCollisionMesh);
	for (int i = 0; i < nBodyCount; ++i)
	{
		releaseStatic(ppBodyObjects[i], ppBodyMeshes[i]);
		delete ppBodyEdgeTrees[i];
		delete[] ppBodyEdges[i];
		ppBodyEdgeTrees[i] = nullptr;
		ppBodyEdges[i] = nullptr;
		pnBodyEdgeCounts[i] = 0;
	}
	nBodyCount = 0;

	auto freeMeshes = [](Mesh*& pList, int& nCount) {
		for (int i = 0; i < nCount && pList; ++i)
		{
			Mesh& mesh = pList[i];
			delete[] mesh.pnIndexCopy;
			delete[] mesh.pfTriangleCentroids;
			delete[] mesh.pfSortKeys;
			delete[] mesh.pfLargestFade;
			delete[] mesh.pnTriangleOrder;
			delete[] mesh.pnSortedIndices;
			if (mesh.nIndexBuffer != 0xFFFFFFFF)
				glDeleteBuffers(1, &mesh.nIndexBuffer);
		}
		delete[] pList;
		pList = nullptr;
		nCount = 0;
	};
	freeMeshes(pMeshes, nMeshCount);
	freeMeshes(pSignageMeshes, nSignageMeshCount);

	// Texture's own destructor deletes the GL texture and keeps the live count.
	delete[] pTextures;
	delete[] pPartnerTextures;
	pTextures = nullptr;
	pPartnerTextures = nullptr;
	nTextureCount = 0;
	delete pSignageTexture;
	pSignageTexture = nullptr;

	delete[] pMaterials;
	pMaterials = nullptr;
	nMaterialCount = 0;
	if (nVertexBuffer != 0xFFFFFFFF)
		glDeleteBuffers(1, &nVertexBuffer);
	if (nSignageVertexBlockSize != 0 && nSignageVertexBuffer != 0xFFFFFFFF)
		glDeleteBuffers(1, &nSignageVertexBuffer);
	nVertexBuffer = nSignageVertexBuffer = 0xFFFFFFFF;

	ReleaseOctree();

	for (ShaderWorld*& pVariant : pShaderVariants)
	{
		if (!pVariant)
			continue;
		if (!pVariant->pCachedFrom)
			pVariant->Release();
		delete pVariant;
		pVariant = nullptr;
	}

	// A failed load leaves these behind.
	delete[] pnTextureAlphaFlags;
	delete[] pnTextureSignageFlags;
	pnTextureAlphaFlags = pnTextureSignageFlags = nullptr;
	CloseParkFile();
}

bool World::IsTechnique2() const
{
	return (nParkFlags & k_nParkFlagTechnique2) != 0;
}

int World::GetDetailLevel() const
{
	int nClass = s_nPerformanceClass < 1 ? 1 : s_nPerformanceClass > 4 ? 4 : s_nPerformanceClass;
	if (nClass == 3 && IsTechnique2())
		nClass = 2;
	return (nClass < 3 ? nClass : 3) - 1;
}

void World::CloseParkFile()
{
	if (!pParkFile)
		return;
	pParkFile->Close();
	delete pParkFile;
	pParkFile = nullptr;
}

long World::BytesLeft()
{
	const long nPosition = pParkFile ? pParkFile->Tell() : -1;
	return nPosition < 0 || nPosition > nParkFileSize ? 0 : nParkFileSize - nPosition;
}

bool World::CheckChunckHeader(File& file, const char* szTag)
{
	file.ReadU32();
	char pTag[4];
	file.Read(pTag, 4);
	for (int i = 0; i < 4 && szTag[i]; ++i)
	{
		if (pTag[i] != szTag[i])
		{
			file.Seek(-k_nParkChunkHeaderSize, SEEK_CUR);
			return false;
		}
	}
	return true;
}

int World::KeepLoading()
{
	// A failed step has left the park file somewhere inside a chunk: reading on would misread it.
	if (nErrorCode != 0 || bStopped)
		return 1;
	const int nResult = LoadStep();
	bStopped = nResult != 0 && nLoadState != k_nLoadStateLoaded;
	return nResult;
}

int World::LoadStep()
{
	switch (nLoadState)
	{
	case 0:
		if (!LoadHeader())
			return 1;
		nLoadState = 1;
		return 0;
	case 1:
	case 2:
		if (!bNoTextures && !LoadShaderVariants())
			return 0;
		++nLoadState;
		return 0;
	case 3:
	{
		// Each texture step is bounded, and short next to a frame where page faults and decodes are
		// cheap: a call takes steps for s_nTextureMicrosecondsPerCall.
		BeginTimedCall(s_nTextureMicrosecondsPerCall);
		int nResult = 0;
		do
			nResult = LoadTextureStep();
		while (nResult == 0 && nLoadState == 3 && AnotherStepFits());
		return nResult;
	}
	case 4:
		if (!LoadMaterialsAndMeshes())
			return 1;
		delete[] pnTextureAlphaFlags;
		delete[] pnTextureSignageFlags;
		pnTextureAlphaFlags = pnTextureSignageFlags = nullptr;
		nLoadState = 5;
		return 0;
	case 5:
	case 6:
	{
		// As in state 3: a large park's vertex block and collision go in steps, short next to a
		// frame, and a call takes them until s_nLargeParkMicrosecondsPerCall have passed; untimed, a
		// share a call.
		const bool bTimed = s_nLargeParkMicrosecondsPerCall > 0;
		const int nStepsPerShare = bTimed ? k_nStepsPerShare : 1;
		BeginTimedCall(s_nLargeParkMicrosecondsPerCall);
		const int nState = nLoadState;
		bool bDone = false;
		do
		{
			if (!(nState == 5 ? LoadRenderData(bDone, nStepsPerShare) : LoadCollision(bDone, nStepsPerShare)))
				return 1;
		}
		while (!bDone && AnotherStepFits());
		nLoadState = bDone ? nState + 1 : nState;
		return 0;
	}
	case 7:
		if (!LoadGrindEdges())
			return 1;
		nLoadState = 8;
		return 0;
	case 8:
		// The volumes close the park file; the octree's remaining nodes then take a call per batch.
		if (pParkFile)
		{
			if (!LoadVolumes() || !LoadBodies())
				return 1;
			CloseParkFile();
		}
		else if (!BuildOctreeNodes(s_nOctreeNodesPerCall > 0 ? s_nOctreeNodesPerCall : 1))
		{
			return 0;
		}
		if (IsOctreeBuilding())
			return 0;
		nLoadState = k_nLoadStateLoaded;
		return 1;
	default:
		return 1;
	}
}

int World::LoadTextureStep()
{
	if (pTextureInSteps)
	{
		if (pTextureInSteps->ContinueLoad(s_nTexelsPerTextureStep, WarmMicrosecondsLeft()))
			pTextureInSteps = nullptr;
		return 0;
	}
	if (pPendingPartner)
		return LoadPendingPartner() ? 0 : 1;
	if (nTextureCursor >= nTextureCount)
	{
		nLoadState = 4;
		return 0;
	}
	return LoadNextTexture() ? 0 : 1;
}

bool World::LoadShaderVariants()
{
	// State 1 builds the opaque variants (slots 0 to 5), state 2 the decal and transparent ones (6 to
	// 17), so the cursor runs on from one state into the next. A program the driver has to compile
	// costs tens of milliseconds in a software driver, so a call builds at most one new program;
	// variants the cache already holds come at no cost, which keeps a later park's states at one call
	// each.
	const int nEnd = nLoadState == 1 ? 6 : k_nNumShaderVariants;
	while (nShaderCursor < nEnd)
	{
		const int nSlot = nShaderCursor++;
		const int nProgramsBefore = Shader_GetCacheCounts().nPrograms;
		pShaderVariants[nSlot] = LoadShader(nSlot / 6, nSlot / 3 % 2, nSlot % 3);
		if (Shader_GetCacheCounts().nPrograms != nProgramsBefore && nShaderCursor < nEnd)
			return false;
	}
	return true;
}

bool World::LoadHeader()
{
	if (!pOctreeRoot || !szParkFileName)
		return false;
	if (!pParkFile)
		pParkFile = new File();
	File& file = *pParkFile;
	if (!file.Load(szParkFileName, File::eModeRead, eFileLocation))
		return false;
	nParkFileSize = file.GetSize();

	file.ReadU32();
	nVersion = file.ReadU32();
	if (file.HasFailed() || nVersion < k_nParkVersionOldest || nVersion > k_nParkVersionNewest)
		return false;
	if (!CheckChunckHeader(file, k_szParkTagVisual))
		return false;
	nParkFlags = file.ReadU32();
	const int32_t nCount = file.ReadS32();
	// Every name takes at least its length word.
	if (file.HasFailed() || nCount < 0 || nCount > BytesLeft() / 4)
		return false;

	if (nCount != 0)
	{
		nTextureCount = nCount;
		pTextures = new Texture[nCount];
		if (!IsTechnique2())
			pPartnerTextures = new Texture[nCount];
		pnTextureAlphaFlags = new uint8_t[nCount]();
		pnTextureSignageFlags = new uint8_t[nCount]();
		nTextureCursor = 0;
		return true;
	}

	// A park without textures still draws: with the one plain picture every device has.
	bNoTextures = 1;
	nTextureCount = 1;
	pTextures = new Texture[1];
	pTextures[0].Load("concrete.jpg", Texture::Properties());
	pnTextureAlphaFlags = new uint8_t[1]();
	pnTextureSignageFlags = new uint8_t[1]();
	nTextureCursor = 1;
	return true;
}

void World::ChooseTexture(const char* szName, int nParkIndex, bool bTechnique2, int nParkQuirk, bool bFullMipAlpha,
	int nPerformanceClass, float fMaxAnisotropy, WorldTextureChoice& choice)
{
	choice = WorldTextureChoice();
	if (!szName || !*szName)
		return;
	if (bTechnique2 && nPerformanceClass >= 1 && nPerformanceClass <= 3 && EndsWithC(szName))
		return;

	const bool bSignage = ContainsSignage(szName);
	char* szMain = choice.szFile;
	char* szPartner = choice.szPartnerFile;
	Append(szMain, szName);
	if (bSignage)
	{
		if (EndsWithC(szName))
		{
			choice.eKind = WorldTextureChoice::eDefaultSignage;
			snprintf(szMain, WorldTextureChoice::k_nNameSize, "%s", "singage_default_c.png");
			return;
		}
	}
	else if (!bTechnique2)
	{
		Append(szMain, "sd");
		Append(szPartner, szName);
		const size_t nLast = strlen(szPartner) - 1;
		if (szPartner[nLast] == 'D')
			szPartner[nLast] = 'S';
		else if (szPartner[nLast] == 'd')
			szPartner[nLast] = 'a';
		else
			Append(szPartner, "a");
	}

	const bool bJpeg = strcmp(szName, "quillan_signage") == 0 || strcmp(szName, "sls_signage_universal_tech2") == 0 ||
		strcmp(szName, "signage_universal") == 0;
	const char* szExtension = bJpeg ? ".jpg" : ".pvr";
	Append(szMain, szExtension);
	if (szPartner[0])
		Append(szPartner, szExtension);

	Texture::Properties& p = choice.properties;
	p.nMinFilter = GL_LINEAR_MIPMAP_LINEAR;
	p.nMagFilter = GL_LINEAR;
	p.nMaxLevel = 1;
	p.nLargestLevelWidth = -1;
	p.nFlags = 0;
	p.fMaxAnisotropy = 1.0f;
	const uint32_t nWrap = nParkIndex == 0 || bTechnique2 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
	p.nWrapS = p.nWrapT = nWrap;
	const bool bAlpha = ContainsAlpha(szMain);
	if (!bTechnique2)
	{
		if (bAlpha)
		{
			p.nWrapS = p.nWrapT = GL_REPEAT;
			if (bFullMipAlpha)
				p.nMaxLevel = 1000;
		}
		else if (bSignage)
		{
			p.nWrapS = p.nWrapT = GL_REPEAT;
		}
	}
	else
	{
		p.nMaxLevel = 1000;
		p.nWrapS = p.nWrapT = GL_REPEAT;
	}
	if (fMaxAnisotropy <= 4.0f || nParkQuirk == 2)
	{
		p.fMaxAnisotropy = fMaxAnisotropy;
	}
	else
	{
		p.fMaxAnisotropy = 16.0f;
		p.nMaxLevel = 1000;
	}

	if (bSignage)
	{
		choice.eKind = WorldTextureChoice::eSignage;
		p.nFlags |= Texture::k_nFlagPacked;
		if (bJpeg)
			snprintf(choice.szAlphaFile, WorldTextureChoice::k_nNameSize, "%s_alpha.jpg", szName);
		return;
	}
	if (bAlpha)
	{
		choice.eKind = WorldTextureChoice::eAlpha;
		szPartner[0] = '\0';
		if (strcmp(szName, "Duror_Alpha_01") == 0)
			snprintf(szMain, WorldTextureChoice::k_nNameSize, "%s", "duror_alpha_01.png");
		else
			snprintf(szMain, WorldTextureChoice::k_nNameSize, "%s%s", szName, EndsWithC(szName) ? ".pvr" : ".png");
		return;
	}
	choice.eKind = WorldTextureChoice::eOrdinary;
	if (nPerformanceClass == 1)
	{
		// One level read where the other classes blend two: a software renderer, which gets this
		// class, spends most of a frame reading texels, and the blend doubles the reads. The whole
		// chain is then sampled, so far surfaces read small levels rather than alias. See-through
		// textures keep the blend and their levels: a small level's averaged alpha fills their holes.
		p.nMinFilter = GL_LINEAR_MIPMAP_NEAREST;
		if (HasLargeTextureDigit(szName, nParkIndex))
			p.nLargestLevelWidth = 1024;
		if (bTechnique2)
			p.nFlags |= Texture::k_nFlagHalve;
	}
}

bool World::LoadNextTexture()
{
	const int i = nTextureCursor++;
	char* szName = ReadName(*pParkFile, BytesLeft());
	// Names become paths: one that could leave its folder fails the load like a damaged chunk.
	if (!szName || (szName[0] && !FilePaths_IsSafeName(szName)))
	{
		delete[] szName;
		return false;
	}
	pnTextureSignageFlags[i] = 0;

	WorldTextureChoice* pChoice = new WorldTextureChoice();
	WorldTextureChoice& choice = *pChoice;
	ChooseTexture(szName, nParkIndex, IsTechnique2(), nParkQuirk, bFullMipAlphaTextures, s_nPerformanceClass,
		DeviceMaxAnisotropy(), choice);
	delete[] szName;

	bool bOk = true;
	Texture& texture = pTextures[i];
	// An ordinary texture may hand its choice over to the partner step, which deletes it.
	const WorldTextureChoice::Kind eKind = choice.eKind;
	switch (eKind)
	{
	case WorldTextureChoice::eSkip:
		break;
	case WorldTextureChoice::eDefaultSignage:
	{
		const int nSaved = PathOverRideWithLocation;
		PathOverRideWithLocation = File::eLocationDocuments;
		texture.Load(choice.szFile, choice.properties);
		PathOverRideWithLocation = nSaved;
		break;
	}
	case WorldTextureChoice::eSignage:
	{
		nSignageTextureIndex = i;
		pnTextureSignageFlags[i] = 1;
		pnTextureAlphaFlags[i] = 0;
		PathOverRideWithLocation = eFileLocation;
		Texture::Properties& p = choice.properties;
		for (int nTry = 0; nTry < 2 && texture.nId == Texture::k_nNoTexture; ++nTry)
		{
			// First as a packed file, then plain.
			if (nTry == 1)
				p.nFlags &= uint8_t(~Texture::k_nFlagPacked);
			if (choice.szAlphaFile[0])
				texture.LoadFromJpgWithAlpha(choice.szFile, choice.szAlphaFile, p);
			else
				texture.Load(choice.szFile, p);
		}
		if (texture.nId == Texture::k_nNoTexture)
		{
			if (s_pfnSignageTextureFailed)
				s_pfnSignageTextureFailed();
		}
		else
		{
			fSignageLevel = 0.95f;
		}
		break;
	}
	case WorldTextureChoice::eAlpha:
		pnTextureAlphaFlags[i] = 1;
		PathOverRideWithLocation = eFileLocation;
		texture.Load(choice.szFile, choice.properties);
		if (texture.nId == Texture::k_nNoTexture)
		{
			nErrorCode = k_nErrorAlphaTexture;
			bOk = false;
		}
		break;
	case WorldTextureChoice::eOrdinary:
		pnTextureAlphaFlags[i] = 0;
		PathOverRideWithLocation = eFileLocation;
		StartTexture(texture, choice.szFile, choice.properties);
		if (texture.nId == Texture::k_nNoTexture)
		{
			nErrorCode = k_nErrorTexture;
			bOk = false;
		}
		else if (pPartnerTextures && choice.szPartnerFile[0])
		{
			if (s_nPerformanceClass == 1 || s_nPerformanceClass == 2)
				choice.properties.nLargestLevelWidth = texture.nWidth / 2;
			// A large picture and its partner are two long decodes: the partner waits for the next
			// step. Small pairs stay in one step.
			pPendingPartner = pChoice;
			nPendingPartnerIndex = i;
			pChoice = nullptr;
			if (!pTextureInSteps && int64_t(texture.nWidth) * texture.nHeight <= k_nTexelsPerTextureCall)
				bOk = LoadPendingPartner();
		}
		break;
	}
	if (eKind != WorldTextureChoice::eSkip && eKind != WorldTextureChoice::eDefaultSignage)
		PathOverRideWithLocation = 0;
	delete pChoice;
	return bOk;
}

void World::BeginTimedCall(int nMicroseconds)
{
	nCallStart = SteadyMicroseconds();
	nStepStart = nCallStart;
	nCallMicroseconds = nMicroseconds > 0 ? nMicroseconds : 0;
}

bool World::AnotherStepFits()
{
	if (nCallMicroseconds == 0)
		return false;
	const int64_t nNow = SteadyMicroseconds();
	const int64_t nStep = nNow - nStepStart;
	nStepStart = nNow;
	if (nStepState != nLoadState)
	{
		nStepState = nLoadState;
		nLongestStep = 0;
	}
	return NextStepFits(nNow - nCallStart, nStep, nCallMicroseconds, nLongestStep);
}

bool World::NextStepFits(int64_t nPassed, int64_t nStep, int64_t nCallMicroseconds, int64_t& nLongestStep)
{
	// A short step (a storage made on warm pages) is often followed by a long one (a band of a
	// level's rows), which would run the call past its time by most of its length: the next step is
	// taken only where the longest of the state's recent steps still fits. A step that ran into the
	// call's end was a warm taking the rest of it, or one that began late: neither tells how long the
	// state's steps take. The longest fades, so that one step slowed by the machine does not shorten
	// every call after it.
	nLongestStep -= nLongestStep / 16;
	if (nPassed < nCallMicroseconds)
		nLongestStep = std::max(nLongestStep, nStep);
	return nPassed + nLongestStep < nCallMicroseconds;
}

int World::WarmMicrosecondsLeft() const
{
	const int nTime = nCallMicroseconds > 0 ? nCallMicroseconds : PageWarmer::s_nMicrosecondsPerCall;
	const int64_t nLeft = int64_t(nTime) - (SteadyMicroseconds() - nCallStart);
	return int(std::clamp<int64_t>(nLeft, 0, nTime));
}

void World::StartTexture(Texture& texture, const char* szFile, const Texture::Properties& p)
{
	texture.BeginLoad(szFile, p);
	if (!texture.ContinueLoad(s_nTexelsPerTextureStep, WarmMicrosecondsLeft()))
		pTextureInSteps = &texture;
}

bool World::LoadPendingPartner()
{
	WorldTextureChoice* pChoice = pPendingPartner;
	const int i = nPendingPartnerIndex;
	pPendingPartner = nullptr;
	nPendingPartnerIndex = -1;
	PathOverRideWithLocation = eFileLocation;
	StartTexture(pPartnerTextures[i], pChoice->szPartnerFile, pChoice->properties);
	PathOverRideWithLocation = 0;
	delete pChoice;
	if (pPartnerTextures[i].nId != Texture::k_nNoTexture)
		return true;
	nErrorCode = k_nErrorPartnerTexture;
	return false;
}

bool World::LoadMaterial(Material& material)
{
	File& file = *pParkFile;
	int32_t nCount;
	if (IsTechnique2() && nVersion >= k_nParkVersionNewest)
	{
		material.nType = file.ReadU32();
		const bool bColoured = material.nType == k_nMaterialTypeComposite || material.nType == k_nMaterialTypeTransparent;
		if (bColoured)
		{
			material.nColour = file.ReadU32();
			material.fShine = file.ReadFloat();
		}
		if (material.nType == k_nMaterialTypeComposite)
		{
			material.fGreenBlendMult = file.ReadFloat();
			material.fGreenBlendOffset = file.ReadFloat();
			material.fGreenBlendMode = file.ReadFloat();
			material.nGreenShadowColour = file.ReadU32();
			material.nGreenHighlightColour = file.ReadU32();
			material.fGreenIgnoreBaseColour = file.ReadFloat();
			material.fGreenSpecular = file.ReadFloat();
			material.fBlueBlendMult = file.ReadFloat();
			material.fBlueBlendOffset = file.ReadFloat();
			material.fBlueBlendMode = file.ReadFloat();
			material.nBlueShadowColour = file.ReadU32();
			material.nBlueHighlightColour = file.ReadU32();
			material.fBlueIgnoreBaseColour = file.ReadFloat();
			material.fBlueSpecular = file.ReadFloat();
		}
		nCount = file.ReadS32();
		if (bColoured && nCount != 3)
			return false;
		if (material.nType == k_nMaterialTypeDecal)
		{
			if (nParkIndex == 21 || nParkIndex == 24)
				material.fShine *= 0.5f;
			else if (nParkIndex == 22 || nParkIndex == 23)
				material.fShine *= 0.25f;
		}
	}
	else
	{
		nCount = file.ReadS32();
		if (nCount != 1 && nCount != 2)
			return false;
	}
	if (file.HasFailed() || nCount < 1 || nCount > k_nMaterialMaxTextures)
		return false;
	material.nTextureCount = nCount;
	for (int i = 0; i < nCount; ++i)
	{
		const uint32_t nIndex = file.ReadU32();
		if (nIndex >= uint32_t(nTextureCount))
			return false;
		material.pnTextureIndices[i] = int(nIndex);
	}
	return !file.HasFailed();
}

bool World::LoadMaterialsAndMeshes()
{
	File& file = *pParkFile;
	if (nVersion >= k_nParkVersionMaterials)
	{
		const int32_t nCount = file.ReadS32();
		// The smallest record is a texture count and one index.
		if (file.HasFailed() || nCount < 0 || nCount > BytesLeft() / 8)
			return false;
		pMaterials = new Material[nCount];
		nMaterialCount = nCount;
		for (int i = 0; i < nCount; ++i)
		{
			if (!LoadMaterial(pMaterials[i]))
				return false;
		}
	}
	else
	{
		// Old files have one material per texture.
		pMaterials = new Material[nTextureCount];
		nMaterialCount = nTextureCount;
		for (int i = 0; i < nTextureCount; ++i)
		{
			pMaterials[i].nTextureCount = 1;
			pMaterials[i].pnTextureIndices[0] = i;
		}
	}

	nVertexCount = file.ReadS32();
	const int32_t nCount = file.ReadS32();
	// Every vertex takes at least its position and first texture coordinates.
	if (file.HasFailed() || nVertexCount < 0 || nVertexCount > BytesLeft() / k_nParkVertexBaseSize || nCount < 0 ||
		nCount > nMaterialCount || nCount > BytesLeft() / ParkFormat_MeshRecordSize(nVersion))
		return false;
	pMeshes = new Mesh[nCount];
	nMeshCount = nCount;
	int64_t nAllIndices = 0;
	for (int i = 0; i < nCount; ++i)
	{
		Mesh& mesh = pMeshes[i];
		const Material& material = pMaterials[i];
		mesh.nIndexCount = file.ReadS32();
		if (nVersion >= k_nParkVersionMeshFlags)
		{
			mesh.nVertexOffset = file.ReadS32();
			mesh.nFlags = file.ReadU32();
			if (nVersion >= k_nParkVersionNewest)
			{
				mesh.nColourSets = file.ReadU8();
				mesh.nTexCoordSets = file.ReadU8();
				if (mesh.nFlags & k_nMeshFlagTriangleList)
				{
					mesh.nPrimitive = GL_TRIANGLES;
					mesh.nFlags |= k_nMeshFlagSorted;
				}
			}
			else
			{
				mesh.nTexCoordSets = file.ReadU8();
				mesh.nColourSets = (mesh.nFlags & k_nMeshFlagOneColourSet) ? 1 : 0;
			}
		}
		else if (nVersion >= k_nParkVersionMaterials)
		{
			mesh.nVertexOffset = file.ReadS32();
			mesh.nFlags = 1;
			mesh.nTexCoordSets = material.nTextureCount < 2 ? 1 : 2;
			mesh.nColourSets = material.nTextureCount < 2 ? 0 : 1;
		}
		else
		{
			mesh.nVertexOffset = 0;
			mesh.nFlags = nParkFlags;
			mesh.nTexCoordSets = 1;
			mesh.nColourSets = 0;
		}
		if (file.HasFailed() || mesh.nIndexCount < 0 || mesh.nVertexOffset < 0)
			return false;
		mesh.bAlpha = pnTextureAlphaFlags[material.pnTextureIndices[0]];
		nAllIndices += mesh.nIndexCount;
	}
	if (nAllIndices * 2 > BytesLeft())
		return false;
	for (int i = 0; i < nCount; ++i)
	{
		if (pMeshes[i].nIndexCount != 0)
			pMeshes[i].pnIndexCopy = new uint16_t[size_t(pMeshes[i].nIndexCount)];
	}
	return true;
}

bool World::LoadRenderData(bool& bDone, int nStepsPerShare)
{
	File& file = *pParkFile;
	const float fScale = Scale();
	bDone = false;
	if (bVertexBlockStarted)
		return LoadVertexBlockPart(bDone, nStepsPerShare);
	uint8_t* pBlock = nullptr;
	int32_t nSize;
	if (nVersion >= k_nParkVersionMaterials)
	{
		nSize = file.ReadS32();
		if (file.HasFailed() || nSize < 0 || nSize > BytesLeft())
			return false;
		// A large park's block is megabytes: it is read a share a call and used once whole.
		bVertexBlockStarted = true;
		nPendingVertexBlockSize = nSize;
		nPendingVertexBlockRead = 0;
		return LoadVertexBlockPart(bDone, nStepsPerShare);
	}
	else
	{
		const bool bWord = (nParkFlags & k_nParkFlagOldVertex) != 0;
		const int nFileSize = bWord ? k_nParkOldVertexFileSizeWithWord : k_nParkOldVertexSize;
		if (nVertexCount > BytesLeft() / nFileSize)
			return false;
		nSize = k_nParkOldVertexSize * nVertexCount;
		pBlock = new uint8_t[size_t(nSize)];
		for (int i = 0; i < nVertexCount; ++i)
		{
			float pfVertex[8];
			const VL::Vec3 v3Position = ReadVec3(file, fScale);
			pfVertex[0] = v3Position.x;
			pfVertex[1] = v3Position.y;
			pfVertex[2] = v3Position.z;
			if (bWord)
				file.ReadU32();
			for (int k = 3; k < 8; ++k)
				pfVertex[k] = file.ReadFloat();
			memcpy(pBlock + size_t(i) * k_nParkOldVertexSize, pfVertex, sizeof(pfVertex));
		}
	}
	bDone = true;
	return LoadMeshBuffers(pBlock, nSize);
}

bool World::LoadVertexBlockPart(bool& bDone, int nStepsPerShare)
{
	const int nLeft = nPendingVertexBlockSize - nPendingVertexBlockRead;
	if (nLeft > 0)
	{
		File& file = *pParkFile;
		const bool bFirstPart = nPendingVertexBlockRead == 0;
		const int nPerCall = s_nVertexBytesPerCall > 0 ? s_nVertexBytesPerCall : 1;
		const int nStep = nPerCall / nStepsPerShare > 0 ? nPerCall / nStepsPerShare : 1;
		const bool bInParts = nLeft > nPerCall || !bFirstPart;
		const int nPart = !bInParts ? nLeft : nLeft < nStep ? nLeft : nStep;
		// A software driver clears a new buffer's storage whole, megabytes of fresh pages: the
		// buffer is made in a call of its own, before the first part.
		if (bInParts && nPendingVertexBuffer == 0xFFFFFFFF)
		{
			// Its pages, and those of the block the parts are read into (as dear to touch first
			// in the reads), are touched first, so that the two find them mapped.
			const size_t nBoth = size_t(nPendingVertexBlockSize) * 2;
			const bool bBoth = nBoth <= k_nHeapPagesKeptBlockBytes;
			// Timed, the warm that ends takes the rest of its call, and the driver's clear of the
			// storage is a step of its own; counted, the two share a call as they always have.
			if (!bVertexBufferWarm)
			{
				bVertexBufferWarm = vertexBufferWarmer.Warm(bBoth ? nBoth : nBoth / 2, size_t(nPerCall) * (bBoth ? 4 : 2), WarmMicrosecondsLeft());
				if (!bVertexBufferWarm || nCallMicroseconds > 0)
					return true;
			}
			glGenBuffers(1, &nPendingVertexBuffer);
			glBindBuffer(GL_ARRAY_BUFFER, nPendingVertexBuffer);
			glBufferData(GL_ARRAY_BUFFER, nPendingVertexBlockSize, nullptr, GL_STATIC_DRAW);
			glBindBuffer(GL_ARRAY_BUFFER, 0);
			return true;
		}
		// Made only once its pages are warm.
		if (!pPendingVertexBlock)
			pPendingVertexBlock = new uint8_t[size_t(nPendingVertexBlockSize)];
		file.Read(pPendingVertexBlock + nPendingVertexBlockRead, nPart);
		if (file.HasFailed())
			return false;
		// Each part goes to GL as it is read: one upload of the whole block would take a call of its own.
		if (bInParts)
		{
			glBindBuffer(GL_ARRAY_BUFFER, nPendingVertexBuffer);
			glBufferSubData(GL_ARRAY_BUFFER, nPendingVertexBlockRead, nPart, pPendingVertexBlock + nPendingVertexBlockRead);
			glBindBuffer(GL_ARRAY_BUFFER, 0);
		}
		nPendingVertexBlockRead += nPart;
		// A block read in parts leaves the meshes to a call of their own: their upload copies all of it.
		if (nPendingVertexBlockRead < nPendingVertexBlockSize || !bFirstPart)
			return true;
	}
	uint8_t* pBlock = pPendingVertexBlock ? pPendingVertexBlock : new uint8_t[0];
	pPendingVertexBlock = nullptr;
	bVertexBlockStarted = false;
	bDone = true;
	return LoadMeshBuffers(pBlock, nPendingVertexBlockSize);
}

bool World::LoadMeshBuffers(uint8_t* pBlock, int nSize)
{
	File& file = *pParkFile;
	// Every index must name a whole vertex inside the block, and a sorted mesh's triangles must be
	// countable by its 16-bit order.
	bool bOk = !file.HasFailed();
	for (int m = 0; m < nMeshCount && bOk; ++m)
	{
		Mesh& mesh = pMeshes[m];
		if (!mesh.pnIndexCopy)
			continue;
		file.Read(mesh.pnIndexCopy, mesh.nIndexCount * 2);
		const bool bSorted = (mesh.nFlags & k_nMeshFlagSorted) != 0;
		const int64_t nVertexSize = ParkFormat_VertexSize(int(mesh.nTexCoordSets), int(mesh.nColourSets), bSorted);
		for (int i = 0; i < mesh.nIndexCount && bOk; ++i)
			bOk = mesh.nVertexOffset + (int64_t(mesh.pnIndexCopy[i]) + 1) * nVertexSize <= nSize;
		if (bSorted && mesh.nIndexCount / 3 > 65535)
			bOk = false;
	}
	const uint32_t nUploaded = nPendingVertexBuffer;
	nPendingVertexBuffer = 0xFFFFFFFF;
	if (!bOk || file.HasFailed())
	{
		if (nUploaded != 0xFFFFFFFF)
			glDeleteBuffers(1, &nUploaded);
		delete[] pBlock;
		return false;
	}

	nVertexBlockSize = nSize;
	if (nUploaded != 0xFFFFFFFF)
	{
		nVertexBuffer = nUploaded;
	}
	else
	{
		glGenBuffers(1, &nVertexBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, nVertexBuffer);
		glBufferData(GL_ARRAY_BUFFER, nSize, pBlock, GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	for (int m = 0; m < nMeshCount; ++m)
	{
		Mesh& mesh = pMeshes[m];
		if (!mesh.pnIndexCopy)
			continue;
		glGenBuffers(1, &mesh.nIndexBuffer);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexBuffer);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexCount * 2, mesh.pnIndexCopy, GL_STATIC_DRAW);

		if (!(mesh.nFlags & k_nMeshFlagSorted) || mesh.nIndexCount < 3)
		{
			delete[] mesh.pnIndexCopy;
			mesh.pnIndexCopy = nullptr;
			continue;
		}
		const int nTriangles = mesh.nIndexCount / 3;
		const int nVertexSize = ParkFormat_VertexSize(int(mesh.nTexCoordSets), int(mesh.nColourSets), true);
		mesh.pfTriangleCentroids = new float[size_t(nTriangles) * 3];
		mesh.pfSortKeys = new float[size_t(nTriangles)]();
		mesh.pfLargestFade = new float[size_t(nTriangles)];
		mesh.pnTriangleOrder = new uint16_t[size_t(nTriangles)];
		mesh.pnSortedIndices = new uint16_t[size_t(mesh.nIndexCount)]();
		for (int t = 0; t < nTriangles; ++t)
		{
			float pfSum[3] = {0.0f, 0.0f, 0.0f};
			float fLargestFade = 0.0f;
			for (int k = 0; k < 3; ++k)
			{
				const uint8_t* pVertex = pBlock + mesh.nVertexOffset + size_t(mesh.pnIndexCopy[3 * t + k]) * nVertexSize;
				float pfPosition[3];
				float fFade;
				memcpy(pfPosition, pVertex, sizeof(pfPosition));
				memcpy(&fFade, pVertex + nVertexSize - 4, sizeof(fFade));
				for (int c = 0; c < 3; ++c)
					pfSum[c] += pfPosition[c];
				if (k == 0 || fFade > fLargestFade)
					fLargestFade = fFade;
			}
			for (int c = 0; c < 3; ++c)
				mesh.pfTriangleCentroids[3 * t + c] = pfSum[c] * 0.33333334f;
			mesh.pfLargestFade[t] = fLargestFade;
			mesh.pnTriangleOrder[t] = uint16_t(t);
		}
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	delete[] pBlock;
	return true;
}

bool World::LoadCollision(bool& bDone, int nStepsPerShare)
{
	File& file = *pParkFile;
	bDone = false;
	const int nPolygonShare = s_nCollisionPolygonsPerCall > 0 ? s_nCollisionPolygonsPerCall : 1;
	const int nPolygonStep = nPolygonShare / nStepsPerShare > 0 ? nPolygonShare / nStepsPerShare : 1;
	if (!pCollisionMesh)
	{
		int32_t& nVertices = pnCollisionCounts[0];
		int32_t& nPolygons = pnCollisionCounts[1];
		int32_t& nIndices = pnCollisionCounts[2];
		if (!bCollisionCountsRead)
		{
			if (!CheckChunckHeader(file, k_szParkTagCollision) || !ReadMeshCounts(nVertices, nPolygons, nIndices))
				return false;
			bCollisionCountsRead = true;
		}
		// A large park's mesh arrays, its tree and its polygon cache's copy are megabytes of fresh
		// pages, which the steps after would otherwise each first touch a few thousand times over:
		// mapped first, in steps of what is left of their calls, they are found mapped. The mesh and
		// its copy of the vertices are made in the step after. Counted calls (tests, a run of so many
		// frames) keep the count they always had.
		if (nPolygons > nPolygonShare && nCallMicroseconds > 0 && !bCollisionPagesWarm)
		{
			const size_t nBytes = VL::CollisionObjectAABBMesh::StorageBytes(nVertices, nPolygons, nIndices) +
				sizeof(VL::Vec3) * size_t(nVertices);
			// Under the kept block size: a block of that size the C library would map apart, and unmap when freed.
			const size_t nKept = k_nHeapPagesKeptBlockBytes - (size_t(1) << 20);
			bCollisionPagesWarm = collisionWarmer.Warm(std::min(nBytes, nKept), nKept, WarmMicrosecondsLeft());
			return true;
		}

		pCollisionObject = new VL::StaticObject();
		pCollisionMesh = new VL::CollisionObjectAABBMesh();
		if (!pCollisionMesh->Initialise(nVertices, nPolygons, nIndices))
			return false;
		pCollisionVertices = new VL::Vec3[size_t(nVertices > 0 ? nVertices : 1)];
		nCollisionVertexCount = nVertices;
		nCollisionVertexCursor = 0;
		nCollisionPolygonCount = nPolygons;
		nCollisionPolygonCursor = 0;
		bCollisionTreeWhole = nPolygons <= nPolygonShare;
	}
	// In steps, a large park's vertices take a step's share of polygons' time too; whole, they all
	// come with the first share of polygons.
	if (nCollisionVertexCursor < nCollisionVertexCount)
	{
		const int nLeft = nCollisionVertexCount - nCollisionVertexCursor;
		const int nEnd = nStepsPerShare == 1 || bCollisionTreeWhole || nLeft <= nPolygonStep ? nCollisionVertexCount
																							: nCollisionVertexCursor + nPolygonStep;
		for (int i = nCollisionVertexCursor; i < nEnd; ++i)
		{
			pCollisionVertices[i] = ReadVec3(file, Scale());
			pCollisionMesh->AddVertex(pCollisionVertices[i]);
		}
		if (file.HasFailed())
			return false;
		nCollisionVertexCursor = nEnd;
		if (nEnd < nCollisionVertexCount)
			return true;
	}

	// A large park's polygons take a share a call (a step's share), and its tree, built from all of
	// them, a share of its build a call after that. A park whose polygons fit in one share is read
	// and built whole in one call.
	if (nCollisionPolygonCursor < nCollisionPolygonCount)
	{
		const int nLeft = nCollisionPolygonCount - nCollisionPolygonCursor;
		const int nCount = bCollisionTreeWhole || nLeft < nPolygonStep ? nLeft : nPolygonStep;
		if (!LoadCollisionPolygons(nCollisionPolygonCursor + nCount))
			return false;
		if (!bCollisionTreeWhole)
			return true;
	}
	delete[] pCollisionVertices;
	pCollisionVertices = nullptr;
	if (bCollisionTreeWhole)
	{
		pCollisionMesh->BuildTree();
	}
	else
	{
		const int nTreeShare = s_nCollisionTreeWorkPerCall > 0 ? s_nCollisionTreeWorkPerCall : 1;
		if (!pCollisionMesh->BuildTreeInSteps(nTreeShare / nStepsPerShare > 0 ? nTreeShare / nStepsPerShare : 1))
			return true;
	}

	VL::DynamicObject* pBody = new VL::DynamicObject();
	pBody->Initialise(pCollisionMesh);
	pCollisionObject->SetDynamicObject(pBody);
	pBody->Release();
	if (VL::Physics::s_pPhysics)
		VL::Physics::s_pPhysics->AddStaticObject(pCollisionObject);
	bDone = true;
	return true;
}

bool World::ReadMeshCounts(int32_t& nVertices, int32_t& nPolygons, int32_t& nIndices)
{
	File& file = *pParkFile;
	nVertices = file.ReadS32();
	nPolygons = file.ReadS32();
	nIndices = file.ReadS32();
	return !file.HasFailed() && nVertices >= 0 && nPolygons >= 0 && nIndices >= 0 && nVertices <= BytesLeft() / 12 &&
		   nPolygons <= BytesLeft() / k_nParkPolygonRecordMinSize && nIndices <= BytesLeft() / 2;
}

bool World::LoadCollisionPolygons(int nEnd)
{
	File& file = *pParkFile;
	const VL::Vec3* pVertices = pCollisionVertices;
	const int nVertices = nCollisionVertexCount;
	bool bOk = !file.HasFailed();
	// The records come a block at a time, one read a block rather than one a field. A record's length
	// shows only in its first byte, so a read is never longer than the rest of the share's records
	// can be at the least (the record being read, then the shortest record for each after it): the
	// file is left where the share's last record ends, which the next share and the grind edges
	// after the last one start from.
	uint8_t pBlock[k_nPolygonBlockBytes];
	int nHave = 0;
	int nUsed = 0;
	const auto HaveInBlock = [&](int nBytes, int nRecordsAfter) {
		if (nHave - nUsed >= nBytes)
			return true;
		nHave -= nUsed;
		memmove(pBlock, pBlock + nUsed, size_t(nHave));
		nUsed = 0;
		const int64_t nLeast = int64_t(nBytes) + int64_t(nRecordsAfter) * k_nParkPolygonRecordMinSize;
		const int nWanted = int(std::min<int64_t>(nLeast, k_nPolygonBlockBytes));
		file.Read(pBlock + nHave, nWanted - nHave);
		nHave = nWanted;
		return !file.HasFailed();
	};
	int32_t pnIndices[256];
	for (int k = nCollisionPolygonCursor; k < nEnd && bOk; ++k)
	{
		const int nAfter = nEnd - 1 - k;
		if (!HaveInBlock(k_nParkPolygonRecordMinSize, nAfter))
		{
			bOk = false;
			break;
		}
		const uint8_t* pRecord = pBlock + nUsed;
		const int n = pRecord[0];
		const int nRecordBytes = k_nParkPolygonRecordMinSize + 2 * n;
		if (!HaveInBlock(nRecordBytes, nAfter))
		{
			bOk = false;
			break;
		}
		pRecord = pBlock + nUsed;
		nUsed += nRecordBytes;
		const uint32_t nAttribute = uint32_t(pRecord[1]) | (uint32_t(pRecord[2]) << 8) | (uint32_t(pRecord[3]) << 16) |
			(uint32_t(pRecord[4]) << 24);
		for (int i = 0; i < n; ++i)
		{
			pnIndices[i] = int32_t(pRecord[5 + 2 * i]) | (int32_t(pRecord[6 + 2 * i]) << 8);
			bOk = bOk && pnIndices[i] < nVertices;
		}
		if (!bOk)
			break;
		if (k == nCopingPolygon)
		{
			// The one polygon that stands for a coping edge; without a fourth vertex there is none.
			if (n >= 4)
			{
				v3CopingEdgeStart = pVertices[pnIndices[3]];
				v3CopingEdgeEnd = pVertices[pnIndices[0]];
				bCopingEdgeFound = true;
			}
			continue;
		}
		if (n <= 2)
			continue;
		if (n <= k_nParkPolygonMaxVertices)
		{
			pCollisionMesh->AddPolygon(n, pnIndices, nAttribute);
			continue;
		}
		// Longer polygons become a fan of pieces that share the first vertex, each a polygon of its own.
		int32_t pnPiece[k_nParkPolygonMaxVertices];
		pnPiece[0] = pnIndices[0];
		for (int nStart = 1; nStart < n - 1;)
		{
			const int nCount = n - nStart < k_nParkPolygonMaxVertices - 1 ? n - nStart : k_nParkPolygonMaxVertices - 1;
			memcpy(pnPiece + 1, pnIndices + nStart, sizeof(int32_t) * size_t(nCount));
			pCollisionMesh->AddPolygon(nCount + 1, pnPiece, nAttribute);
			nStart += nCount - 1;
		}
	}
	nCollisionPolygonCursor = nEnd;
	return bOk;
}

bool World::LoadGrindEdges()
{
	File& file = *pParkFile;
	if (!CheckChunckHeader(file, k_szParkTagEdges))
		return false;
	const uint32_t nCount = file.ReadU32();
	if (file.HasFailed() || nCount > uint32_t(BytesLeft() / k_nParkEdgeRecordSize))
		return false;
	const int nAll = int(nCount) + (bCopingEdgeFound ? 1 : 0);
	pGrindEdges = new GrindEdge[size_t(nAll > 0 ? nAll : 1)];
	if (!ReadGrindEdges(pGrindEdges, nCount))
		return false;
	if (bCopingEdgeFound)
	{
		pGrindEdges[nCount].nType = 0;
		pGrindEdges[nCount].v3Start = v3CopingEdgeStart;
		pGrindEdges[nCount].v3End = v3CopingEdgeEnd;
	}
	nGrindEdgeCount = nAll;
	pGrindEdgeTree = BuildGrindEdgeTree(pGrindEdges, nAll);
	return true;
}

bool World::ReadGrindEdges(GrindEdge* pEdges, uint32_t nCount)
{
	File& file = *pParkFile;
	for (uint32_t i = 0; i < nCount; ++i)
	{
		pEdges[i].nType = file.ReadU32();
		pEdges[i].v3Start = ReadVec3(file, Scale());
		pEdges[i].v3End = ReadVec3(file, Scale());
	}
	return !file.HasFailed();
}

VL::AABBTree* World::BuildGrindEdgeTree(GrindEdge* pEdges, int nCount)
{
	VL::AABBTree* pTree = new VL::AABBTree();
	pTree->Initialise(nCount);
	for (int i = 0; i < nCount; ++i)
	{
		const GrindEdge& edge = pEdges[i];
		pTree->AddItem(&pEdges[i], VL::AABB((edge.v3Start + edge.v3End) * 0.5f, VL::Abs(edge.v3End - edge.v3Start) * 0.5f));
	}
	pTree->BuildTree();
	return pTree;
}

bool World::LoadVolumes()
{
	File& file = *pParkFile;
	if (!CheckChunckHeader(file, k_szParkTagVolumes))
		return false;
	const uint32_t nCount = file.ReadU32();
	if (file.HasFailed() || nCount > uint32_t(BytesLeft() / k_nParkVolumeRecordMinSize))
		return false;
	pVolumes = new Volume[size_t(nCount > 0 ? nCount : 1)];
	nVolumeCount = int(nCount);
	VL::AABB* pBoxes = new VL::AABB[size_t(nCount > 0 ? nCount : 1)];
	bool bOk = true;
	for (uint32_t i = 0; i < nCount && bOk; ++i)
	{
		Volume& volume = pVolumes[i];
		volume.szName = ReadName(file, BytesLeft());
		if (!volume.szName)
		{
			bOk = false;
			break;
		}
		if (nParkIndex == 3 && strcmp(volume.szName, "_BoxARail") == 0)
		{
			delete[] volume.szName;
			volume.szName = new char[sizeof("G_BoxARail")];
			memcpy(volume.szName, "G_BoxARail", sizeof("G_BoxARail"));
		}
		if (volume.szName[0] == 'g' && volume.szName[1] == '_')
			volume.szName[0] = 'G';

		const VL::Vec3 v3Position = ReadVec3(file, Scale());
		VL::Mat33 m33Axes;
		for (int a = 0; a < 3; ++a)
			m33Axes[a] = ReadVec3(file, Scale());
		pBoxes[i] = VL::AABB(v3Position, VL::Abs(m33Axes[0]) + VL::Abs(m33Axes[1]) + VL::Abs(m33Axes[2]));
		World_SetVolumeFrame(volume, v3Position, m33Axes);
		bOk = !file.HasFailed();
	}
	if (bOk)
	{
		pVolumeTree = new VL::AABBTree();
		pVolumeTree->Initialise(int(nCount));
		for (uint32_t i = 0; i < nCount; ++i)
			pVolumeTree->AddItem(&pVolumes[i], pBoxes[i]);
		pVolumeTree->BuildTree();
	}
	delete[] pBoxes;
	return bOk;
}

bool World::LoadBodies()
{
	File& file = *pParkFile;
	// Files without the chunks end at the volumes, and bytes after the last were never read.
	while (BytesLeft() >= k_nParkChunkHeaderSize && CheckChunckHeader(file, k_szParkTagBody))
	{
		if (nBodyCount == k_nParkMaxBodies)
			return false;
		const int nBody = nBodyCount++;
		if (!LoadBody(ppBodyMeshes[nBody], ppBodyObjects[nBody]))
			return false;
		if (BytesLeft() >= k_nParkChunkHeaderSize && CheckChunckHeader(file, k_szParkTagBodyEdges) && !LoadBodyEdges(nBody))
			return false;
	}
	return true;
}

bool World::LoadBodyEdges(int nBody)
{
	File& file = *pParkFile;
	const uint32_t nCount = file.ReadU32();
	if (file.HasFailed() || nCount > uint32_t(BytesLeft() / k_nParkEdgeRecordSize))
		return false;
	GrindEdge* pEdges = new GrindEdge[size_t(nCount > 0 ? nCount : 1)];
	ppBodyEdges[nBody] = pEdges;
	if (!ReadGrindEdges(pEdges, nCount))
		return false;
	pnBodyEdgeCounts[nBody] = int(nCount);
	ppBodyEdgeTrees[nBody] = BuildGrindEdgeTree(pEdges, int(nCount));
	return true;
}

void World::ParseGrindEdges(const VL::AABB& box, VL::AABBTree::Callback fnCallback, void* pUser) const
{
	if (pGrindEdgeTree)
		pGrindEdgeTree->ParseAABBTree(box, fnCallback, pUser);
	// The bodies' edges come after the park's: a query that keeps the first of equal answers keeps
	// the park's, as it found them before any body had edges.
	for (int i = 0; i < nBodyCount; ++i)
	{
		if (ppBodyEdgeTrees[i])
			ppBodyEdgeTrees[i]->ParseAABBTree(box, fnCallback, pUser);
	}
}

bool World::LoadBody(VL::CollisionObjectAABBMesh*& pMesh, VL::StaticObject*& pObject)
{
	File& file = *pParkFile;
	int32_t nVertices = 0, nPolygons = 0, nIndices = 0;
	if (!ReadMeshCounts(nVertices, nPolygons, nIndices))
		return false;
	pObject = new VL::StaticObject();
	pMesh = new VL::CollisionObjectAABBMesh();
	if (!pMesh->Initialise(nVertices, nPolygons, nIndices))
		return false;
	for (int i = 0; i < nVertices; ++i)
		pMesh->AddVertex(ReadVec3(file, Scale()));
	if (file.HasFailed())
		return false;
	int32_t pnIndices[256];
	for (int k = 0; k < nPolygons; ++k)
	{
		const int n = file.ReadU8();
		const uint32_t nAttribute = file.ReadU32();
		bool bOk = true;
		for (int i = 0; i < n; ++i)
		{
			pnIndices[i] = file.ReadU16();
			bOk = bOk && pnIndices[i] < nVertices;
		}
		// The mesh takes no polygon this long, and the writer makes none: the chunk is damaged.
		if (!bOk || file.HasFailed() || n > k_nParkPolygonMaxVertices)
			return false;
		if (n > 2)
			pMesh->AddPolygon(n, pnIndices, nAttribute);
	}
	pMesh->BuildTree();

	VL::DynamicObject* pBody = new VL::DynamicObject();
	pBody->Initialise(pMesh);
	pObject->SetDynamicObject(pBody);
	pBody->Release();
	if (VL::Physics::s_pPhysics)
		VL::Physics::s_pPhysics->AddStaticObject(pObject);
	return true;
}

namespace
{

static_assert(std::is_trivially_destructible_v<World::OctreeNode>, "octree nodes are released with their memory");

constexpr size_t k_nLargePage = size_t(2) << 20;

// A park's octree is tens of megabytes of nodes, all written in the one frame that creates the park.
// In fresh 4 KB pages every first write faults, and those faults cost the frame hundreds of
// milliseconds, many times the read itself: the nodes get pages of their own, in 2 MB pages where the
// system has them (the mapping is aligned so that all of it can be).
struct OctreePages
{
	void* pMapping = nullptr;
	size_t nBytes = 0;
};

// The pages of the largest tree released, kept for the next one: a park change then writes its
// nodes into pages that exist already instead of fresh ones. Parks load on the main thread only.
OctreePages s_spareOctreePages;

// The node array's place for nCount nodes and the pages it lies in; null, with nothing mapped, for a
// tree too small to need it or when nothing can be mapped.
World::OctreeNode* MapOctreeNodes(size_t nCount, void*& pMapping, size_t& nMappingBytes)
{
	const size_t nBytes = sizeof(World::OctreeNode) * nCount;
	// A small tree faults a few times at most: the heap serves it.
	if (nBytes < k_nLargePage)
		return nullptr;
	const size_t nLargePages = (nBytes + k_nLargePage - 1) & ~(k_nLargePage - 1);
	const size_t nNeeded = nLargePages + k_nLargePage;
	OctreePages pages;
	if (s_spareOctreePages.nBytes >= nNeeded)
	{
		pages = s_spareOctreePages;
		s_spareOctreePages = OctreePages();
	}
	else
	{
		pages.pMapping = mmap(nullptr, nNeeded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (pages.pMapping == MAP_FAILED)
			return nullptr;
		pages.nBytes = nNeeded;
	}
	const uintptr_t nStart = (reinterpret_cast<uintptr_t>(pages.pMapping) + k_nLargePage - 1) & ~(k_nLargePage - 1);
	// Only advice: without large pages the nodes still go in ordinary ones.
	madvise(reinterpret_cast<void*>(nStart), nLargePages, MADV_HUGEPAGE);
	pMapping = pages.pMapping;
	nMappingBytes = pages.nBytes;
	return reinterpret_cast<World::OctreeNode*>(nStart);
}

// Keeps the larger of the released pages and the spare ones for the next tree.
void ReleaseOctreePages(void* pMapping, size_t nBytes)
{
	if (s_spareOctreePages.nBytes >= nBytes)
	{
		munmap(pMapping, nBytes);
		return;
	}
	if (s_spareOctreePages.pMapping)
		munmap(s_spareOctreePages.pMapping, s_spareOctreePages.nBytes);
	s_spareOctreePages.pMapping = pMapping;
	s_spareOctreePages.nBytes = nBytes;
}

}

// A tree being made: the file's bytes and the walk's place in them, so that the next call goes on
// where the last one stopped, in the file's pre-order.
struct World::OctreeBuild
{
	struct Level
	{
		OctreeNode* pNode;
		uint32_t nDepth;
		uint8_t nMask;
		int nNextChild;
	};

	std::unique_ptr<uint8_t[]> pBytes;
	const uint8_t* pLights = nullptr;
	int nNodes = 0;
	int nNext = 0;        // nodes made
	int nMaskBytes = 0;   // masks read
	int nLevels = 0;
	Level pLevels[k_nOctreeMaxDepth + 1] = {};
};

bool World::ReadOctreeFile(File& file)
{
	if (!StartOctreeFile(file))
		return false;
	BuildOctreeNodes(pOctreeBuild ? pOctreeBuild->nNodes : 0);
	return true;
}

bool World::StartOctreeFile(File& file)
{
	ReleaseOctree();
	const int nSize = file.GetSize();
	file.ReadU32();
	file.ReadU32();
	const uint32_t nDepth = file.ReadU32();
	const VL::Vec3 v3Min = ReadVec3(file, 1.0f);
	const VL::Vec3 v3Max = ReadVec3(file, 1.0f);
	const long nPosition = file.Tell();
	if (file.HasFailed() || nDepth > k_nOctreeMaxDepth || nSize < 0 || nPosition < 0 || nPosition > nSize)
		return false;
	// A downloaded park's file may ask for any number of nodes: what its box can need is known
	// before a byte of them is read, and a node takes at least one byte of the file, and at most two.
	const int64_t nMostNodes = OctreeMostNodes(v3Min, v3Max);
	const int nBytes = int(nSize - nPosition);
	if (nMostNodes == 0 || int64_t(nBytes) > 2 * nMostNodes)
		return false;

	// The node bytes in one read, and the nodes in one array: a park's octree has tens of thousands
	// of nodes, and a read and an allocation each made the load miss its frame.
	std::unique_ptr<OctreeBuild> pBuild(new OctreeBuild());
	pBuild->pBytes.reset(new uint8_t[nBytes > 0 ? nBytes : 1]);
	file.Read(pBuild->pBytes.get(), nBytes);
	if (file.HasFailed())
		return false;

	// Every node needs its light byte (and its mask above depth 0), so the file bounds the nodes.
	nOctreeNodeBudget = nBytes;
	nOctreeNodesAllowed = nMostNodes;
	int nMaskBytes = 0;
	int nNodes = 0;
	if (!CountOctreeNodes(pBuild->pBytes.get(), nDepth, nMaskBytes, nNodes))
		return false;
	pOctreeNodes = MapOctreeNodes(size_t(nNodes), pOctreeMapping, nOctreeMappingBytes);
	if (pOctreeNodes == nullptr)
		pOctreeNodes = static_cast<OctreeNode*>(::operator new[](sizeof(OctreeNode) * size_t(nNodes)));
	// Masks first, in the order of the nodes; then every node's light in the same order.
	pBuild->pLights = pBuild->pBytes.get() + nMaskBytes;
	pBuild->nNodes = nNodes;
	OctreeNode* pRoot = new (&pOctreeNodes[0]) OctreeNode();
	pRoot->nLight = pBuild->pLights[0];
	pBuild->nNext = 1;
	if (nDepth > 0)
		pBuild->pLevels[pBuild->nLevels++] = {pRoot, nDepth, pBuild->pBytes[pBuild->nMaskBytes++], 0};
	pOctreeBuild = pBuild.release();
	pOctreeRoot = pOctreeNodes;
	nOctreeDepth = nDepth;
	v3OctreeMin = v3Min;
	v3OctreeMax = v3Max;
	return true;
}

bool World::CountOctreeNodes(const uint8_t* pBytes, uint32_t nDepth, int& nMaskBytes, int& nNodes)
{
	const int nCost = nDepth >= 1 ? 2 : 1;
	if (nOctreeNodeBudget < nCost || nOctreeNodesAllowed < 1)
		return false;
	nOctreeNodeBudget -= nCost;
	--nOctreeNodesAllowed;
	++nNodes;
	if (nDepth == 0)
		return true;
	const uint8_t nMask = pBytes[nMaskBytes++];
	for (int k = 0; k < 8; ++k)
	{
		if ((nMask & (1 << k)) && !CountOctreeNodes(pBytes, nDepth - 1, nMaskBytes, nNodes))
			return false;
	}
	return true;
}

int64_t World::OctreeMostNodes(const VL::Vec3& v3Min, const VL::Vec3& v3Max)
{
	const float afExtent[3] = {v3Max.x - v3Min.x, v3Max.y - v3Min.y, v3Max.z - v3Min.z};
	for (float fExtent : afExtent)
	{
		// Written so that a NaN fails too.
		if (!(fExtent >= 0.0f && fExtent <= k_fOctreeLargestExtent))
			return 0;
	}
	const int64_t nPlan = int64_t(std::ceil(afExtent[0])) * int64_t(std::ceil(afExtent[2]));
	return std::min(k_nOctreeNodesOfEveryTree + k_nOctreeNodesPerSquareUnit * nPlan, k_nOctreeMostNodesOfAnyPark);
}

bool World::BuildOctreeNodes(int nNodes)
{
	OctreeBuild* pBuild = pOctreeBuild;
	if (!pBuild)
		return true;
	// A node is linked to its parent as it is made, so a tree cut short anywhere is a smaller
	// whole tree; each is written once, whole, where it lies: the array is fresh memory.
	// Finished levels are left before the budget is looked at, so the call that makes the last node
	// also ends the tree.
	for (int nMade = 0; pBuild->nLevels > 0;)
	{
		OctreeBuild::Level& level = pBuild->pLevels[pBuild->nLevels - 1];
		int k = level.nNextChild;
		while (k < 8 && !(level.nMask & (1 << k)))
			++k;
		if (k == 8)
		{
			--pBuild->nLevels;
			continue;
		}
		if (nMade >= nNodes)
			break;
		level.nNextChild = k + 1;
		OctreeNode* pChild = new (&pOctreeNodes[pBuild->nNext]) OctreeNode();
		pChild->nLight = pBuild->pLights[pBuild->nNext];
		++pBuild->nNext;
		++nMade;
		level.pNode->pChildren[k] = pChild;
		if (level.nDepth > 1)
			pBuild->pLevels[pBuild->nLevels++] = {pChild, level.nDepth - 1, pBuild->pBytes[pBuild->nMaskBytes++], 0};
	}
	if (pBuild->nLevels > 0)
		return false;
	delete pOctreeBuild;
	pOctreeBuild = nullptr;
	return true;
}

void World::ReleaseOctree()
{
	delete pOctreeBuild;
	pOctreeBuild = nullptr;
	// A tree read from a file lives in one array (in its own pages, or from the heap when none
	// could be mapped); one put together node by node is deleted so.
	if (pOctreeMapping)
		ReleaseOctreePages(pOctreeMapping, nOctreeMappingBytes);
	else if (pOctreeNodes)
		::operator delete[](pOctreeNodes);
	else
		DeleteOctree(pOctreeRoot);
	pOctreeMapping = nullptr;
	nOctreeMappingBytes = 0;
	pOctreeNodes = nullptr;
	pOctreeRoot = nullptr;
}

void World::DeleteOctree(OctreeNode* pNode)
{
	if (!pNode)
		return;
	for (OctreeNode* pChild : pNode->pChildren)
		DeleteOctree(pChild);
	delete pNode;
}

World::OctreeNode* World::ReadOctreeLayoutRecursive(File& file, uint32_t nDepth)
{
	// The bound the park change's reader keeps: a mutated file otherwise grows eight nodes a byte.
	int64_t nNodesLeft = k_nOctreeMostNodesOfAnyPark;
	return ReadOctreeLayoutBounded(file, nDepth, nNodesLeft);
}

World::OctreeNode* World::ReadOctreeLayoutBounded(File& file, uint32_t nDepth, int64_t& nNodesLeft)
{
	if (nDepth > k_nOctreeMaxDepth || nNodesLeft <= 0)
		return nullptr;
	--nNodesLeft;
	OctreeNode* pNode = new OctreeNode();
	if (nDepth == 0)
		return pNode;
	const uint8_t nMask = file.ReadU8();
	for (int k = 0; k < 8 && !file.HasFailed(); ++k)
	{
		if (nMask & (1 << k))
			pNode->pChildren[k] = ReadOctreeLayoutBounded(file, nDepth - 1, nNodesLeft);
	}
	return pNode;
}

void World::ReadOctreeDataRecursive(File& file, OctreeNode* pNode)
{
	if (!pNode)
		return;
	pNode->nLight = file.ReadU8();
	for (OctreeNode* pChild : pNode->pChildren)
		ReadOctreeDataRecursive(file, pChild);
}
