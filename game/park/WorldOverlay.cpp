#include "game/park/WorldOverlay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "board/DynamicObjectSkateboard.h"
#include "engine/Allocation.h"
#include "engine/Collision.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/replay/DemonstrationFile.h"
#include "game/frame/Game.h"
#include "game/frame/Realism.h"
#include "game/replay/ReplayCompressed.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "media/MatrixStack.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "ui/PackedImageCoords.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiFont.h"
#include "ui/UiPoint.h"
#include "world/WorldInfo.h"

int WorldOverlay::s_nDrawCalls = 0;

namespace
{

const unsigned int k_pnOverlayTokens[] = {
	eVertexToken_Position, 3, GL_FLOAT, GL_DYNAMIC_DRAW,
	eVertexToken_TexCoord, 2, GL_FLOAT, GL_DYNAMIC_DRAW,
	eVertexToken_Colour, GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW,
	eVertexToken_End,
};

// Half the square's diagonal, and how far below a corner the ground may lie to take it.
constexpr float k_fCornerReach = 2.0f;
constexpr float k_fGroundReach = 40.0f;
// The physics world's line-test flag of static meshes: only the park's ground counts.
constexpr unsigned k_nLineTestStaticMeshes = 0x2;
constexpr uint8_t k_nSquareAlpha = 96;

// Fading, per second: the whole overlay, a lit marker, its faster rise while the board stands
// (squared speed below 1), and the other markers.
constexpr float k_fFadeRate = 4.0f;
constexpr float k_fLitRise = 0.5f;
constexpr float k_fStandingRise = 3.0f;
constexpr float k_fStandingSpeedSquared = 1.0f;
constexpr float k_fUnlitFall = 2.0f;

// The squares are pulled towards the eye so that they never fight the ground.
constexpr float k_fZOffset = 0.1f;
constexpr float k_fZClamp = 0.1f;
constexpr float k_fMinZOffset = 0.0f;

// Labels: their place beside and above the marker, the spot near the top left of the view a lit
// label flies to, how the facing chases the view per drawn frame, and their scale in the park and
// at that spot.
constexpr float k_fLabelSide = 4.0f;
constexpr float k_fLabelAhead = 8.0f;
constexpr float k_fAnchorRight = -1.2f;
constexpr float k_fAnchorUp = 1.98f;
constexpr float k_fAnchorBack = -2.0f;
constexpr float k_fFacingChase = 0.01f;
constexpr float k_fFacingBehind = 10.0f;
constexpr float k_fFacingSmallest = 0.0001f;
constexpr float k_fLabelScale = 0.015f;
constexpr float k_fLabelScaleLit = 0.012f;    // taken off at alpha 1
constexpr int k_nLabelWrap = 900;
// Visibility falls with distance (gone at about 27 units) and when the label turns its back.
constexpr float k_fNearVisibility = 1.9f;
constexpr float k_fVisibilityPerUnit = 0.07f;
constexpr float k_fLitVisibility = 1.2f;      // only within 10 units may a marker be lit
constexpr float k_fCandidateVisibility = 0.1f;
constexpr float k_fBehindSlope = 0.2f;
constexpr float k_fBehindOffset = 3.0f;
constexpr float k_fSideBrightness = 0.75f;
constexpr float k_fFarAway = 1000000.0f;

// The fixed marker of the first park, and the texts of the markers.
constexpr float k_pfFirstParkMarker[3] = {51.588627f, -15.05074f, 21.158504f};
constexpr int k_nFirstParkMarkerText = 274;
constexpr int k_nMissionMarkerText = 249;
// Missions below a medal (bronze is 4) get a marker, at most this many.
constexpr int32_t k_nHighestUnwonRank = 3;
constexpr int k_nMaxMissionMarkers = 6;
// Where the start of a demonstration's run lies in its replay header.
constexpr size_t k_nHeaderStartPosition = 64;

float Clamp01(float f)
{
	return std::min(1.0f, std::max(0.0f, f));
}

const Camera* CurrentCamera()
{
	return g_pCamera;
}

// The chain of the UI fonts (each font's fallback after it) is readied for labels drawn in the
// park's transform: each batch marked as the UI's and its quads as ours, the first at scale 1.
void PrepareFontsForLabel()
{
	for (UiFont* pFont = g_pUiFont; pFont != nullptr; pFont = pFont->pFallback)
	{
		pFont->bInBatch = 1;
		if (pFont->pQuadBuffer)
			pFont->pQuadBuffer->nFlags |= eVertexBufferFlag_Owner;
	}
	if (g_pUiFont)
	{
		g_pUiFont->fScaleX = 1.0f;
		g_pUiFont->fScaleY = 1.0f;
	}
}

} // namespace

WorldOverlay::WorldOverlay() : VertexBuffer(k_nMaxVertices, k_pnOverlayTokens)
{
	pShader = Shader::GetCachedShader("", "shaders/xyz_uv_color_zoffset.vert", "", "shaders/xyz_uv_color.frag");
	shaderBinding.CopyFrom(pShader);
	if (shaderBinding.nProgram != 0)
	{
		nZOffsetLocation = glGetUniformLocation(shaderBinding.nProgram, "u_fZOffset");
		nZClampLocation = glGetUniformLocation(shaderBinding.nProgram, "u_fZClamp");
		nMinZOffsetLocation = glGetUniformLocation(shaderBinding.nProgram, "u_fMinZOffset");
	}
	Texture::Properties properties;
	properties.nMinFilter = GL_LINEAR_MIPMAP_LINEAR;
	iconTexture.Load("hud.png", properties);

	pPool = static_cast<Element*>(VL::Allocate(sizeof(Element) * k_nMaxMarkers));
	for (int i = k_nMaxMarkers - 1; i >= 0; --i)
		PushFront(pFreeList, new (&pPool[i]) Element());
	FinishedCreatingArrays();
	pnIndices = new uint16_t[k_nMaxIndices];
}

WorldOverlay::~WorldOverlay()
{
	delete[] pnIndices;
	for (int i = 0; i < k_nMaxMarkers; ++i)
		pPool[i].~Element();
	VL::Free(pPool);
	shaderBinding.Release();
}

void WorldOverlay::Unlink(Element* pElement)
{
	*pElement->ppLink = pElement->pNext;
	if (pElement->pNext)
		pElement->pNext->ppLink = pElement->ppLink;
	pElement->pNext = nullptr;
	pElement->ppLink = nullptr;
}

void WorldOverlay::PushFront(Element*& pHead, Element* pElement)
{
	pElement->pNext = pHead;
	if (pHead)
		pHead->ppLink = &pElement->pNext;
	pHead = pElement;
	pElement->ppLink = &pHead;
}

void WorldOverlay::Clear()
{
	nIndices = 0;
	nVertices = 0;
	while (pUsedList)
	{
		Element* pElement = pUsedList;
		Unlink(pElement);
		PushFront(pFreeList, pElement);
	}
	bShown = 0;
	fFade = 0.0f;
	pLitMarker = nullptr;
}

void WorldOverlay::AddElement(const VL::Vec3& v3Position, float fAngle, const WString& text, ElementType eKind,
	void* pUser, const PackedImageCoords& icon)
{
	if (pFreeList == nullptr || nIndices + 6 > nIndexCapacity || nVertices + 4 > k_nMaxVertices)
		return;
	Element* pElement = pFreeList;
	if (text.GetLength() >= k_nLongText)
		std::printf("Error!\n");
	Unlink(pElement);
	PushFront(pUsedList, pElement);
	pElement->fAlpha = 0.0f;
	pElement->v3Position = v3Position;
	pElement->text = text;
	pElement->v3Facing = VL::k_v3UnitX;
	pElement->eKind = eKind;
	pElement->pUser = pUser;

	const int b = nVertices;
	const uint16_t pnSquare[6] = {0, 3, 1, 1, 3, 2};
	for (int i = 0; i < 6; ++i)
		pnIndices[nIndices + i] = uint16_t(b + pnSquare[i]);

	const float sn = std::sin(fAngle);
	const float cs = std::cos(fAngle);
	const VL::Vec3 v3Along(cs, 0.0f, sn);
	const VL::Vec3 v3Across(-sn, 0.0f, cs);
	VL::Vec3 pv3Corners[4] = {
		v3Position + v3Along * k_fCornerReach,
		v3Position + v3Across * k_fCornerReach,
		v3Position - v3Along * k_fCornerReach,
		v3Position - v3Across * k_fCornerReach,
	};
	if (VL::Physics* pPhysics = VL::Physics::s_pPhysics)
	{
		for (VL::Vec3& v3Corner : pv3Corners)
		{
			VL::Collision hit;
			hit.fFraction = 1.0f;
			pPhysics->TestLineForCollision(v3Corner, v3Corner - VL::Vec3(0.0f, k_fGroundReach, 0.0f), hit,
				k_nLineTestStaticMeshes);
			if (hit.nFlags & VL::k_nCollisionLineHit)
				v3Corner = hit.v3Position;
		}
	}

	const float fWidth = iconTexture.nWidth > 0 ? float(iconTexture.nWidth) : 1.0f;
	const float fHeight = iconTexture.nHeight > 0 ? float(iconTexture.nHeight) : 1.0f;
	const float fLeft = float(icon.nLeft) / fWidth, fRight = float(icon.nRight) / fWidth;
	const float fTop = float(icon.nTop) / fHeight, fBottom = float(icon.nBottom) / fHeight;
	const float pfUVs[4][2] = {{fLeft, fTop}, {fRight, fTop}, {fRight, fBottom}, {fLeft, fBottom}};
	for (int i = 0; i < 4; ++i)
	{
		const int v = b + i;
		float* pfPosition = reinterpret_cast<float*>(position.pData + v * position.nStride);
		pfPosition[0] = pv3Corners[i].x;
		pfPosition[1] = pv3Corners[i].y;
		pfPosition[2] = pv3Corners[i].z;
		float* pfUV = reinterpret_cast<float*>(texCoord.pData + v * texCoord.nStride);
		pfUV[0] = pfUVs[i][0];
		pfUV[1] = pfUVs[i][1];
		uint8_t* pnColour = colour.pData + v * colour.nStride;
		pnColour[0] = pnColour[1] = pnColour[2] = 255;
		pnColour[3] = k_nSquareAlpha;
	}
	nIndices += 6;
	nVertices += 4;
}

void WorldOverlay::Update(float fDt)
{
	fFade = bShown ? std::min(1.0f, fFade + k_fFadeRate * fDt) : std::max(0.0f, fFade - k_fFadeRate * fDt);
	const VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	const bool bStanding = pBoard != nullptr && pBoard->v3Velocity.LengthSqrd() < k_fStandingSpeedSquared;
	for (Element* pElement = pUsedList; pElement; pElement = pElement->pNext)
	{
		float fAlpha = pElement->fAlpha;
		if (pElement == pLitMarker)
		{
			fAlpha += k_fLitRise * fDt;
			if (bStanding)
				fAlpha += k_fStandingRise * fDt * (1.0f - fAlpha);
		}
		else
		{
			fAlpha -= k_fUnlitFall * fDt;
		}
		pElement->fAlpha = Clamp01(fAlpha);
	}
	for (Element* pElement = pUsedList; pElement; pElement = pElement->pNext)
	{
		if (pElement->eKind != eElementPlain && pElement->fAlpha > fBrightestLevel)
			fBrightestLevel = pElement->fAlpha;
	}
}

void WorldOverlay::RenderGroundOverlay()
{
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PushMatrix();
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glDepthMask(GL_FALSE);
	Enable();
	shaderBinding.bInUse = true;
	glUseProgram(shaderBinding.nProgram);
	float pfMvp[16];
	MatrixStack_ModelViewProjection(pfMvp);
	glUniformMatrix4fv(shaderBinding.nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
	glUniform1f(nZOffsetLocation, k_fZOffset);
	glUniform1f(nZClampLocation, k_fZClamp);
	glUniform1f(nMinZOffsetLocation, k_fMinZOffset);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, iconTexture.nId);
	if (nIndices > 0)
	{
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		glDrawElements(GL_TRIANGLES, nIndices, GL_UNSIGNED_SHORT, pnIndices);
		++s_nDrawCalls;
	}
	shaderBinding.bInUse = false;
	glUseProgram(0);
	Disable();
	glDepthMask(GL_TRUE);
	glDisable(GL_BLEND);
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
}

WorldOverlay::LabelPlacement WorldOverlay::PlaceLabel(const Element& element, const VL::MFrame& camera, bool bShown)
{
	LabelPlacement placement;
	const VL::Vec3& c = camera.v3Translation;
	const VL::Vec3& Xc = camera.m33Rotation[0];
	const VL::Vec3& Yc = camera.m33Rotation[1];
	const VL::Vec3& Zc = camera.m33Rotation[2];
	const VL::Vec3& p = element.v3Position;
	const float fAlpha = Clamp01(element.fAlpha);
	placement.fDistance = (p - c).Length();

	// The label stands beside the marker along its facing, upright; lit, it turns to the view and
	// flies to the spot near the view's top left.
	const VL::Vec3 n = element.v3Facing;
	const VL::Vec3 a = n.Cross(VL::k_v3UnitY).GetNormalised();
	const VL::Vec3 b = n.Cross(a);
	const VL::Vec3 T = p - a * k_fLabelSide + n * k_fLabelAhead;
	const VL::Vec3 W = c + Xc * k_fAnchorRight + Yc * k_fAnchorUp + Zc * k_fAnchorBack;
	const VL::Vec3 X = (a + (Xc - a) * fAlpha).GetNormalised();
	const VL::Vec3 R1 = b + (-Yc - b) * fAlpha;
	const VL::Vec3 Y = X.Cross(R1).Cross(X).GetNormalised();
	const VL::Vec3 Z = X.Cross(Y);

	const float fNear = k_fNearVisibility - k_fVisibilityPerUnit * placement.fDistance;
	const float v = std::max(0.0f, std::min(1.0f, fNear) + std::min(0.0f, k_fBehindSlope * Zc.Dot(c - T) - k_fBehindOffset));
	if (bShown)
	{
		const VL::Vec3 w = c - T;
		const VL::Vec3 q = w - n;
		const float zw = Zc.Dot(w), xw = Xc.Dot(w), yw = Yc.Dot(w);
		const float nq = n.Dot(q), aq = a.Dot(q), bq = b.Dot(q);
		placement.bCandidate = v > k_fCandidateVisibility && fNear >= k_fLitVisibility && zw * zw >= xw * xw + yw * yw &&
			nq * nq - 1.0f >= aq * aq + bq * bq && Z.Dot(Zc) < 0.0f;
	}
	const float k = -k_fSideBrightness * v * Z.Dot(Zc);
	placement.fBrightness = k + (1.0f - k) * fAlpha;

	const VL::Vec3 P = T + (W - T) * fAlpha;
	const float fScale = k_fLabelScale - k_fLabelScaleLit * fAlpha;
	const VL::Vec3 pv3Rows[3] = {X * fScale, Y * fScale, Z * fScale};
	for (int r = 0; r < 3; ++r)
	{
		placement.pfTransform[r * 4 + 0] = pv3Rows[r].x;
		placement.pfTransform[r * 4 + 1] = pv3Rows[r].y;
		placement.pfTransform[r * 4 + 2] = pv3Rows[r].z;
	}
	placement.pfTransform[12] = P.x;
	placement.pfTransform[13] = P.y;
	placement.pfTransform[14] = P.z;
	placement.pfTransform[15] = 1.0f;
	return placement;
}

void WorldOverlay::DrawLabel(const Element& element, const float* pfTransform, float fOpacity)
{
	MatrixStack_PushMatrix();
	float* pfTop = MatrixStack_GetCurrentTop();
	float pfOld[16];
	std::memcpy(pfOld, pfTop, sizeof(pfOld));
	// The scale goes on the top's first three rows, which the label's scaled rows give at once.
	MatrixStack_Mult(pfTop, pfTransform, pfOld);
	if (g_pUiFont)
	{
		PrepareFontsForLabel();
		const int nOpacity = std::min(255, int(fOpacity));
		const unsigned int nColour = 0x00FFFFFFu | (unsigned(nOpacity) << 24);
		g_pUiFont->DrawString(UiPoint(0, 0), element.text.GetChars(), nColour, nullptr, k_nLabelWrap, 0);
		g_pUiFont->End();
		++s_nDrawCalls;
	}
	MatrixStack_PopMatrix();
}

void WorldOverlay::RenderFloatingTextOverlay(int32_t nRefreshes)
{
	if (!(fFade > 0.0f))
		return;
	fBrightestLevel = 0.0f;
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	float fBest = k_fFarAway;
	Element* pCandidate = nullptr;
	const Camera* pCamera = CurrentCamera();
	const VL::MFrame camera = pCamera ? pCamera->transform : VL::MFrame();
	const VL::Vec3& Zc = camera.m33Rotation[2];
	for (Element* pElement = pUsedList; pElement; pElement = pElement->pNext)
	{
		// The facing chases the view once per 60 Hz refresh of real time, so labels turn as fast
		// at any frame rate.
		const VL::Vec3 d = pElement->v3Position - camera.v3Translation;
		VL::Vec3& f = pElement->v3Facing;
		for (int32_t i = 0; i < nRefreshes; ++i)
		{
			f.x += k_fFacingChase * (d.x - k_fFacingBehind * Zc.x);
			f.z += k_fFacingChase * (d.z - k_fFacingBehind * Zc.z);
			if (f.LengthSqrd() <= k_fFacingSmallest)
				f = VL::k_v3UnitX;
			else
				f = f / f.Length();
		}

		const LabelPlacement placement = PlaceLabel(*pElement, camera, bShown != 0);
		if (placement.bCandidate && placement.fDistance < fBest)
		{
			pCandidate = pElement;
			fBest = placement.fDistance;
		}
		if (!(placement.fBrightness > 0.0f))
			continue;
		DrawLabel(*pElement, placement.pfTransform, float(int(std::min(placement.fBrightness, 1.0f) * 255.0f * fFade)));
	}
	pLitMarker = pCandidate;
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
}

void Game::WorldOverlayInitialise()
{
	WorldOverlay* pOverlay = pWorldOverlay;
	if (pOverlay == nullptr)
		return;
	pOverlay->Clear();
	const int nPark = g_eCurrentWorld;
	if (nPark < 0 || nPark >= k_nNumWorlds)
		return;
	if (nPark == 0)
	{
		pOverlay->AddElement(VL::Vec3(k_pfFirstParkMarker[0], k_pfFirstParkMarker[1], k_pfFirstParkMarker[2]), 0.0f,
			g_localisationManager.GetText(k_nFirstParkMarkerText), WorldOverlay::eElementPlain, nullptr,
			g_packedImageCoords_tag);
	}

	const WorldInfo& row = g_pWorldInfo[nPark];
	const Stats::MissionRecord* pRecords = g_stats.aWorld[nPark].pMissions;
	if (!g_realism.bRealistic && row.pMissionList && pRecords)
	{
		int nAdded = 0;
		for (int m = 0; m < row.nNumMissions && nAdded < k_nMaxMissionMarkers; ++m)
		{
			if (pRecords[m].nRank > k_nHighestUnwonRank)
				continue;
			const MissionInfo& mission = row.pMissionList[m];
			VL::Vec3 v3Position = mission.startFrame.v3Translation;
			if (mission.szDemoFile)
			{
				// A demonstration starts where its run was recorded, and a damaged one leaves the
				// mission's own start. One whose first word is not 0 is no demonstration of ours: the
				// set-up ends there, without the markers after it and without asking for videos.
				DemonstrationFileContent content;
				const DemonstrationReadResult eRead = DemonstrationFile_ReadDownloadedFirst(mission.szDemoFile, content);
				if (eRead == eDemonstrationRead_Ok)
				{
					float pfStart[3];
					std::memcpy(pfStart, content.pBlock + k_nHeaderStartPosition, sizeof(pfStart));
					v3Position = VL::Vec3(pfStart[0], pfStart[1], pfStart[2]);
				}
				delete[] content.pBlock;
				if (eRead == eDemonstrationRead_NotOurs)
					return;
			}
			WString text;
			text += g_localisationManager.GetText(k_nMissionMarkerText);
			text += L":";
			text += g_localisationManager.GetText(mission.nId);
			pOverlay->AddElement(v3Position, 0.0f, text, WorldOverlay::eElementMission,
				reinterpret_cast<void*>(intptr_t(m)), g_packedImageCoords_tag);
			++nAdded;
		}
	}

	g_videoChallengeList.nCount = 0;
	VlServer_PostGetVideoChallenges(nPark);
}
