// A downloaded board's files: the first byte picks the deck, trucks, wheels or collision reader.
#include "FuzzFiles.h"

#include "board/BoardCollisionShape.h"
#include "board/BoardMeshFiles.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Every index of a strip names a vertex the file holds.
void CheckStrip(const std::vector<uint16_t>& strip, size_t nVertices)
{
	for (uint16_t nIndex : strip)
	{
		if (nIndex >= nVertices)
			std::abort();
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	if (nSize < 1)
		return 0;
	const std::string sPath = FuzzFiles_Write("fuzz_board.bin", pData + 1, nSize - 1);
	switch (pData[0] & 3)
	{
	case 0:
	{
		BoardDeckFile deck;
		BoardMeshFiles_ReadDeck(sPath.c_str(), deck);
		break;
	}
	case 1:
	{
		BoardTrucksFile trucks;
		BoardMeshFiles_ReadTrucks(sPath.c_str(), trucks);
		break;
	}
	case 2:
	{
		BoardWheelsFile wheels;
		if (BoardMeshFiles_ReadWheels(sPath.c_str(), wheels))
			CheckStrip(wheels.strip, size_t(wheels.vertices.GetCount()));
		break;
	}
	default:
	{
		VL::Vec3 points[k_nBoardCollisionPoints];
		BoardCollisionShape_ReadPoints(sPath.c_str(), points);
		break;
	}
	}
	return 0;
}
