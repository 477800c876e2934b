#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/missions/CheckPoint.h"
#include "media/ObjectMesh.h"
#include "media/Shader.h"

namespace
{

// The slowest devices draw the hand with the same program, kept in the low-detail slot.
constexpr int32_t k_nHighDetailClass = 3;
// The first place of the board, before any park is there.
const VL::Vec3 k_v3FirstPlace(0.0f, 5.0f, 0.0f);
constexpr float k_fFirstCameraStep = 1.0f / 60.0f;

}

void Game::CreateHand()
{
	if (pHand)
		return;
	auto* pNew = new Hand();
	// A missing or damaged mesh file leaves the hand without mesh and maps; it is never drawn then,
	// and start-up goes on.
	pNew->Load("hand.bin", "handmapnormal.pvr", "handdiffuse.pvr", "handwearspecaomap.pvr");

	auto* pRecord = new ShaderObject();
	pRecord->CopyFrom(Shader::GetCachedShader("", "shaders/hand.vert", "", "shaders/hand.frag"));
	ObjectMesh::InitialiseShaderUniforms(pRecord);
	if (nPerformanceClass >= k_nHighDetailClass)
		pNew->pShaderFull = pRecord;
	else
		pNew->pShaderFast = pRecord;
	pNew->pShader = pRecord;
	pHand = pNew;
}

void Game::PlaceBoardAtFirstStart()
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	pBody->SetFrame(VL::MFrame(pBody->frame.m33Rotation, k_v3FirstPlace));
	CreateRespawnPointAtStart();
	g_firstCheckPointTransfrom = g_checkPointTransfrom;
	if (g_pCamera)
		g_pCamera->Update(k_fFirstCameraStep, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
}
