#pragma once

#include "board/BoardMeshFiles.h"

// Our board's meshes, in file units (game units / 0.4). The deck comes in two outlines: the shipped
// board's rounded nose and tail and the test board's squarer ends.
enum class DeckOutline
{
	Rounded,
	Square,
};

BoardDeckFile BoardMeshes_MakeDeck(DeckOutline eOutline);
BoardTrucksFile BoardMeshes_MakeTrucks();
BoardWheelsFile BoardMeshes_MakeWheels();
