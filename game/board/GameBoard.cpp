#include "game/frame/Game.h"

#include "board/BoardCollisionShape.h"
#include "board/BoardFileBytes.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/Physics.h"
#include "game/frame/GameConfig.h"
#include "game/frame/OptionsFile.h"

bool Game::ReCreateSkateboard(const char* szName)
{
	// The new board is built while the old one still stands: a board change never leaves a moment
	// without one, and the wear globals already describe the new board when the old one goes.
	Skateboard* pNew = new Skateboard(szName, nPerformanceClass);
	const bool bComplete = pNew->IsComplete();
	if (!bComplete)
	{
		delete pNew;
		pNew = new Skateboard(nullptr, nPerformanceClass);
	}
	InstallSkateboard(pNew);
	return bComplete;
}

void Game::InstallSkateboard(Skateboard* pNew)
{
	Skateboard* pOld = g_pSkateboard;
	g_pSkateboard = pNew;
	delete pOld;
	CreateDynamicObjectSkateboard();
}

void Game::CreateDynamicObjectSkateboard()
{
	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	VL::DynamicObjectSkateboard* pOld = g_pDynamicObjectSkateboard;
	VL::MFrame oldFrame;
	VL::Vec3 v3OldVelocity;
	VL::Vec3 v3OldAngularVelocity;
	VL::Mat33 m33OldInertia;
	if (pOld)
	{
		oldFrame = pOld->frame;
		v3OldVelocity = pOld->v3Velocity;
		v3OldAngularVelocity = pOld->v3AngularVelocity;
		// While a finger holds the board its inertia is the tripled one: the new body carries the
		// base, which the next step multiplies again if the finger still holds.
		m33OldInertia = g_bInertialMult ? s_m33Interia : pOld->m33Inertia;
		if (pWorld && pOld->bInWorld)
			pWorld->RemoveDynamicObject(pOld);
	}

	VL::Vec3 wheelCentres[4];
	float wheelRadii[4] = {};
	VL::Vec3 points[k_nBoardCollisionPoints];
	const char* szCollisionPath = nullptr;
	if (g_pSkateboard)
	{
		for (int i = 0; i < 4; ++i)
		{
			wheelCentres[i] = g_pSkateboard->wheelFrame[i].v3Translation;
			wheelRadii[i] = g_pSkateboard->pfWheelRadius[i];
		}
		// A named board's collision file is a download in the documents folder.
		szCollisionPath = BoardFile_FindPath(g_pSkateboard->szCollisionFile);
	}
	BoardCollisionShape_ReadPoints(szCollisionPath, points);

	VL::DynamicObjectSkateboard* pBody =
		DynamicObjectSkateboard_Create(wheelCentres, wheelRadii, points, g_config.fBoardUpdateScale);
	if (pWorld)
		pWorld->AddDynamicObject(pBody, true);
	pBody->fFriction = 0.1f;
	pBody->Clear();
	if (pOld)
	{
		pBody->SetFrame(oldFrame);
		pBody->v3Velocity = v3OldVelocity;
		pBody->v3AngularVelocity = v3OldAngularVelocity;
		pBody->SetInertia(m33OldInertia);
		pOld->Release();
	}
	s_m33Interia = pBody->m33Inertia;
	g_pDynamicObjectSkateboard = pBody;
	HandBoardFlagsToBody();
}

void Game::HandBoardFlagsToBody()
{
	if (VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard)
	{
		pBody->bPumpBoost = g_bPumpBoost;
		pBody->bCheatGlitches = g_bCheatGlitches;
	}
}
