#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

class FrameBufferObject;
class Shader;

// The off-screen buffer the 3-D scene is drawn into when it is drawn at a reduced resolution, or
// bent through the fish-eye lens of the wide camera views, and the two meshes that put it back on
// the screen. One record for the whole run (Game::pSceneTarget).
class SceneTarget
{
public:
	static constexpr int k_nLensSide = 20;                                  // grid vertices per side
	static constexpr int k_nLensVertices = k_nLensSide * k_nLensSide;      // 400
	static constexpr int k_nLensIndices = 19 * 2 * k_nLensSide + 18 * 2;   // 796, one strip
	static constexpr int k_nFloatsPerVertex = 4;                           // x, y, u, v

	SceneTarget() = default;
	~SceneTarget();
	SceneTarget(const SceneTarget&) = delete;
	SceneTarget& operator=(const SceneTarget&) = delete;

	// Builds the buffer for the render scale (no view factor) and the program. False when the
	// buffer cannot be made: the record then stays usable and straight drawing is the fallback.
	bool Initialise(int nFramebufferWidth, int nFramebufferHeight, float fRenderScale, bool bHighEnd);
	void Finalise();

	// Start of the scene on an off-screen path: rebuilds the buffer when the scale has changed, then
	// binds it, sets its viewport and clears it to pfClearColour. False, with nothing bound and
	// fScale unchanged, when no buffer of that size can be had: the caller draws straight.
	bool Begin(int nFramebufferWidth, int nFramebufferHeight, float fRenderScale, int nView, const float* pfClearColour);
	// End of the scene (depth test off): the buffer's picture onto the framebuffer, through the lens
	// or as a plain quad.
	void End(int nFramebufferWidth, int nFramebufferHeight, bool bLens);

	FrameBufferObject* pFrameBuffer = nullptr;
	GLuint pnLensBuffers[2] = {0, 0};   // vertices, indices
	GLuint pnQuadBuffers[2] = {0, 0};
	Shader* pShader = nullptr;
	uint8_t bHighEnd = 0;
	float fScale = 0.0f;

private:
	bool Rebuild(int nFramebufferWidth, int nFramebufferHeight, float s);
	void BuildMeshes();
};

// The wide views 4 to 7 look through the lens.
bool SceneTarget_IsLensView(int nView);

// The buffer's scale for a render scale: reduced scales keep more of the picture than they ask
// for, and views 6 and 7 are drawn at one and a half times that (bent by the lens afterwards).
// nView -1 is the start-up build, without a view.
float SceneTarget_Scale(float fRenderScale, int nView);

// The filter the buffer is read with on its way back to the screen at scale fScale: a buffer of
// exactly half the screen a side put back straight gives each of its pixels a block of 2 x 2 and
// is read nearest (blending neighbours there only blurs, and costs a software renderer four texel
// reads a screen pixel); the lens, and every other scale, blend.
GLint SceneTarget_UpscaleFilter(float fScale, bool bLens);

// The lens grid for a buffer of aspect fAspect (width / height): k_nLensVertices vertices of
// x, y, u, v (a barrel distortion that keeps the corners and magnifies the centre) and its one
// triangle strip of k_nLensIndices indices.
void SceneTarget_BuildLensGrid(float fAspect, float* pfVertices, uint16_t* pnIndices);

struct SceneTargetLensGrid
{
	float pfVertices[SceneTarget::k_nLensVertices * SceneTarget::k_nFloatsPerVertex];
	uint16_t pnIndices[SceneTarget::k_nLensIndices];
};

// The lens grid of the run: its shape is fixed by the aspect of the first buffer it was built for.
const SceneTargetLensGrid& SceneTarget_LensGrid(float fAspect);
