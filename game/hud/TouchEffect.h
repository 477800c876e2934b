#pragma once

#include <cstdint>

#include "media/Texture.h"
#include "media/VertexBufferTemplate.h"

class Shader;
struct TouchPanel;

// The trails drawn behind the player's fingers: for each touch-panel entry a ring of its last
// positions, one point per simulation step, all five rings sharing one write index.
class TouchEffect
{
public:
	static constexpr int k_nTrails = 5;
	static constexpr int k_nTrailPoints = 20;
	static constexpr int k_nMaxVertices = 1024;
	static constexpr int k_nMaxIndices = 1536;

	struct Point
	{
		float fX = 0.0f;      // touch-panel units
		float fY = 0.0f;
		uint8_t bActive = 0;  // the finger was down at that step
	};

	// Advances the ring index, then writes each entry's position (or an inactive point when its
	// finger is up) at the new index.
	void Update(const TouchPanel& panel);

	// The drawing resources: a quad batch of 1024 vertices and 1536 indices in two GL buffers
	// each, the spot picture and the two programs. False when the batch cannot be made.
	bool InitialiseDrawing();
	void FinaliseDrawing();
	// Queues the trails' quads (fading spots, one every 5 units along a moving finger's path) up to
	// the batch's 1024 vertices; the quads queued.
	int QueueTrails();
	// Queues and draws the trails additively through the current matrices: one indexed strip, none
	// for 3 indices or fewer.
	void Render();

	Point trails[k_nTrails][k_nTrailPoints];
	int nRingIndex = 0;
	VertexBufferTemplate<8497u> quadBatch;
	Texture texture;
	Shader* pShader = nullptr;        // the additive trail program
	Shader* pPlainShader = nullptr;   // the textured, vertex-coloured program
	int32_t nVertexCount = 0;         // queued by the last QueueTrails
	int32_t nIndexCount = 0;
	int32_t nDrawCalls = 0;           // by the last Render

private:
	bool AddQuad(float x, float y, float fHalfSize, int nGrey);
};

// The game's touch effect with its drawing resources (start-up), and its release (shut-down),
// which leaves the pointer null.
TouchEffect* TouchEffect_Create();
void TouchEffect_Release(TouchEffect*& pEffect);
