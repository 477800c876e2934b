// boardgen: makes the board's mesh and collision files.
//
//   boardgen <folder>               deck.bin, truck.bin, wheel.bin and collision.bin (the shipped board)
//   boardgen --testboard <folder>   the same four files of the test board "testboard", another outline
//   boardgen --shape <name> <folder>
//                                   the four files of a downloadable board shape "<name>" (the
//                                   second outline), as the content storage serves them
//   boardgen --check <folder>       reads the shipped files back with the game's reader and checks
//                                   the board's measures and its hull
//   boardgen --hand <folder> <normal map.png>
//                                   the hand mesh hand.bin, read back with the game's reader and
//                                   checked, and the picture of its normal map (128 x 128)
//
// The same arguments always give the same bytes.
#include "BoardMeshes.h"
#include "HandMesh.h"

#include "board/BoardCollisionShape.h"
#include "board/Skateboard.h"
#include "engine/CollisionObjectConvex.h"
#include "media/File.h"
#include "media/ObjectMesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The deck's collision points in game units: bottom and top corners of the flat part, the kicks,
// the tips and the middle of the underside.
void MakeCollisionPoints(VL::Vec3 (&points)[k_nBoardCollisionPoints])
{
	int n = 0;
	for (float z : {2.9f, -2.9f})
		for (float x : {1.03f, -1.03f})
		{
			points[n++] = VL::Vec3(x, -0.32f, z);
			points[n++] = VL::Vec3(x, -0.19f, z);
		}
	for (float z : {3.7f, -3.7f})
		for (float x : {0.8f, -0.8f})
			points[n++] = VL::Vec3(x, 0.17f, z);
	for (float z : {4.06f, -4.06f})
	{
		points[n++] = VL::Vec3(0.0f, 0.10f, z);
		points[n++] = VL::Vec3(0.0f, 0.0f, z);
	}
	for (float z : {1.5f, -1.5f})
		points[n++] = VL::Vec3(0.0f, -0.32f, z);
}

bool WriteBoard(const std::string& folder, const std::string& prefix, DeckOutline eOutline, const char* szTrucks,
	const char* szWheels)
{
	VL::Vec3 points[k_nBoardCollisionPoints];
	MakeCollisionPoints(points);
	const bool bOk = BoardMeshFiles_WriteDeck((folder + "/" + prefix + "deck.bin").c_str(), BoardMeshes_MakeDeck(eOutline))
		&& BoardMeshFiles_WriteTrucks((folder + "/" + prefix + szTrucks).c_str(), BoardMeshes_MakeTrucks())
		&& BoardMeshFiles_WriteWheels((folder + "/" + prefix + szWheels).c_str(), BoardMeshes_MakeWheels())
		&& BoardCollisionShape_WritePoints((folder + "/" + prefix + "collision.bin").c_str(), points,
			k_nBoardCollisionPoints);
	if (!bOk)
		fprintf(stderr, "boardgen: cannot write the board files into %s\n", folder.c_str());
	return bOk;
}

bool Near(float a, float b)
{
	return std::fabs(a - b) < 1e-4f;
}

bool NearVec(const VL::Vec3& a, const VL::Vec3& b)
{
	return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// A failed condition of a read-back check: reported, and the check's verdict bOk turns false.
void Require(bool& bOk, bool bCondition, const char* szMode, const char* szWhat)
{
	if (bCondition)
		return;
	fprintf(stderr, "boardgen %s: %s\n", szMode, szWhat);
	bOk = false;
}

bool Check(const std::string& folder)
{
	BoardDeckFile deck;
	BoardTrucksFile trucks;
	BoardWheelsFile wheels;
	BoardGeometry geometry;
	if (!BoardMeshFiles_ReadDeck((folder + "/deck.bin").c_str(), deck)
		|| !BoardMeshFiles_ReadTrucks((folder + "/truck.bin").c_str(), trucks)
		|| !BoardMeshFiles_ReadWheels((folder + "/wheel.bin").c_str(), wheels)
		|| !BoardMeshFiles_MakeGeometry(deck, trucks, wheels, geometry))
	{
		fprintf(stderr, "boardgen --check: the mesh files do not read back\n");
		return false;
	}
	bool bOk = true;
	auto require = [&bOk](bool bCondition, const char* szWhat) { Require(bOk, bCondition, "--check", szWhat); };
	require(Near(geometry.deckBounds.v3HalfExtent.z, 1.85f), "half the wheel base is not 1.85");
	for (float fRadius : geometry.pfWheelRadius)
		require(Near(fRadius, 0.27f), "a wheel radius is not 0.27");
	require(NearVec(geometry.v3WearExtents, VL::Vec3(1.05f, 0.245f, 4.1f)), "the wear extents are not (1.05, 0.245, 4.1)");
	require(geometry.GetVertexCount() < k_nBoardMaxMergedVertices, "too many merged vertices");

	VL::Vec3 points[k_nBoardCollisionPoints];
	require(BoardCollisionShape_ReadPoints((folder + "/collision.bin").c_str(), points), "the collision file does not read back");
	bool bBox = true;
	VL::CollisionObjectConvex* pHull = BoardCollisionShape_CreateHull(points, k_nBoardCollisionPoints, &bBox);
	pHull->Release();
	require(!bBox, "the deck hull fell back to a box");
	return bOk;
}

// The hand's size in the texture, and the vertex count it should stay near.
constexpr int k_nHandMapSize = 128;
constexpr int k_nHandMinVertices = 300;
constexpr int k_nHandMaxVertices = 500;

bool WriteHand(const std::string& folder, const char* szNormalMap)
{
	const HandMesh hand = HandMesh_Make(k_nHandMapSize);
	const std::string path = folder + "/hand.bin";
	if (!HandMesh_WriteFile(path.c_str(), hand) || !HandMesh_WriteNormalMap(szNormalMap, hand))
	{
		fprintf(stderr, "boardgen: cannot write the hand files\n");
		return false;
	}
	bool bOk = true;
	auto require = [&bOk](bool bCondition, const char* szWhat) { Require(bOk, bCondition, "--hand", szWhat); };
	const int nVertices = hand.vertices.GetCount();
	require(nVertices >= k_nHandMinVertices && nVertices <= k_nHandMaxVertices, "the vertex count is far from 400");
	require(HandMesh_CountInwardTriangles(hand) == 0, "a triangle faces inwards");

	File file;
	ObjectMesh mesh;
	float* pfTexCoords = nullptr;
	require(file.LoadFromPath(path.c_str(), File::eModeRead) && mesh.ReadMesh(file, &pfTexCoords),
		"hand.bin does not read back");
	if (mesh.pfVertexPositions)
	{
		require(mesh.nVertexCount == nVertices && mesh.nIndexCount == static_cast<int32_t>(hand.strip.size()),
			"the counts read back differ");
		for (int32_t i = 0; bOk && i < mesh.nVertexCount * 3; ++i)
			require(Near(mesh.pfVertexPositions[i], hand.vertices.positions[i]), "a position reads back elsewhere");
	}
	delete[] pfTexCoords;
	mesh.Release();
	return bOk;
}

int Usage()
{
	fprintf(stderr, "usage: boardgen <folder> | boardgen --testboard <folder> | boardgen --shape <name> <folder> | "
		"boardgen --check <folder> | "
		"boardgen --hand <folder> <normal map.png>\n");
	return 2;
}

}

int main(int nArgs, char** pszArgs)
{
	if (nArgs == 2 && pszArgs[1][0] != '-')
		return WriteBoard(pszArgs[1], "", DeckOutline::Rounded, "truck.bin", "wheel.bin") ? 0 : 1;
	if (nArgs == 3 && strcmp(pszArgs[1], "--testboard") == 0)
		return WriteBoard(pszArgs[2], "testboard_", DeckOutline::Square, "trucks.bin", "wheels.bin") ? 0 : 1;
	// The name becomes the files' prefix in the game's documents folder: only a board's own names.
	if (nArgs == 4 && strcmp(pszArgs[1], "--shape") == 0 && strlen(pszArgs[2]) >= 2 && Skateboard_IsValidName(pszArgs[2]))
		return WriteBoard(pszArgs[3], std::string(pszArgs[2]) + "_", DeckOutline::Square, "trucks.bin", "wheels.bin") ? 0 : 1;
	if (nArgs == 3 && strcmp(pszArgs[1], "--check") == 0)
		return Check(pszArgs[2]) ? 0 : 1;
	if (nArgs == 4 && strcmp(pszArgs[1], "--hand") == 0)
		return WriteHand(pszArgs[2], pszArgs[3]) ? 0 : 1;
	return Usage();
}
