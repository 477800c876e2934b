#pragma once

#include "media/Shader.h"
#include "media/Texture.h"

class VertexBuffer;

// The park's sky: the upper half of a box around the camera, five pictures (four sides and the
// top), drawn with the camera's rotation only, so the sky never moves as the camera travels. It is
// drawn after the park's opaque pass, at the far plane with depth writes off, so only the pixels
// the park left uncovered are shaded.
class SkyBox
{
public:
	SkyBox() = default;
	~SkyBox();
	SkyBox(const SkyBox&) = delete;
	SkyBox& operator=(const SkyBox&) = delete;

	static constexpr int k_nHemiCubeFaces = 5;

	// The five pictures of faces 0 (the z = -1 side), 1 (z = +1), 2 (x = -1), 3 (x = +1) and 4 (the
	// top), in that order. A picture that fails to load leaves its face untextured.
	void LoadHemiCube(const char* szFace0, const char* szFace1, const char* szFace2, const char* szFace3, const char* szFace4);
	// The same in steps, for a caller that spreads the pictures' decoding over several frames: the
	// box and its shader with every face untextured, then one face's picture a call (replacing any
	// picture the face had; a face outside 0 to 4 is ignored).
	void Prepare();
	void LoadFace(int nFace, const char* szName);
	// Every one of the five faces has its picture.
	bool IsComplete() const;

	// Draws the sky with the model-view and projection stacks' tops. pfView is the frame's view
	// matrix (16 floats, GL order), of which only the rotation is used; fAngleDegrees turns the sky
	// about the vertical axis before the camera's rotation applies. Afterwards the model-view stack
	// is as it was, and depth writes, the GL_LESS depth test, culling and the full depth range are
	// on: the frame's usual state.
	void Render(const float* pfView, float fAngleDegrees);

	VertexBuffer* pMesh = nullptr;
	Texture faces[6];   // the hemicube uses the first five; the sixth stays empty
	Shader shader;
};

// The sky of the current park; null when the park has none.
extern SkyBox* g_pSkyBox;
