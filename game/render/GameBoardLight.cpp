/*
 * Samples the park's radiance at four points around the board and steps the board's stored light
 * colour towards their average plus the park's ambient, doing nothing until world, skateboard and
 * body exist.
 */
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/render/BoardLight.h"
#include "world/World.h"
#include "world/WorldInfo.h"

void Game::UpdateSkatebaordLightLevel()
{
	if (!g_pWorld || !g_pSkateboard || !g_pDynamicObjectSkateboard)
		return;
	const int nPark = g_pWorld->nParkIndex;
	if (nPark < 0 || nPark >= k_nNumWorlds)
		return;
	const VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	VL::Vec3 pv3Points[4];
	BoardLight_SamplePoints(body.frame, body.v3GroundNormal, pv3Points);
	uint32_t pnColours[4];
	for (int i = 0; i < 4; ++i)
		pnColours[i] = g_pWorld->GetOctreeRadianceAt(pv3Points[i]);
	const VL::Vec3 v3Target = BoardLight_Target(BoardLight_Average(pnColours), g_pWorldInfo[nPark].pfAmbientLight);
	// nLightLevel serves as the snap counter: while it is 1 or more the target is taken whole.
	BoardLight_Step(g_pSkateboard->nLightLevel, g_pSkateboard->v3LightColour, v3Target, body.v3Velocity.Length());
}
