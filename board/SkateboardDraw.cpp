/*
 * Draws the player's board, its shadow, a ghost copy and the holding hand through GLES2 and the
 * shared matrix stack. The shadow and the board both start from the body's frame, blended in slow
 * motion; the board's then gains lean and the preview's move. The optional depth step and the
 * board step must derive identical frames, and a flag carries the news from one to the other. The
 * board step stores the frame it drew, which the hand step reads afterwards, so that order
 * matters. Small helpers pair each pushed frame with a pop and upload to whichever program is
 * current.
 */
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/BoardSurfaceBake.h"
#include "board/Skateboard.h"
#include "engine/Collision.h"
#include "engine/Physics.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"

// Eased toward the target in DrawnFrame, which is const yet writes this global. The target is only
// read here.
float g_fSkateboardRenderHackAngle = 0.0f;
float g_fSkateboardRenderHackTargetAngle = 0.0f;

namespace
{

// Centres of the two halves of the wear map. Half a deck length spans 0.25 in v under the wear
// scale, so the deck covers v 0 to 0.5 and the grip 0.5 to 1.
constexpr float k_pfWearOffset[2] = {0.5f, 0.25f};
constexpr float k_pfGripWearOffset[2] = {0.5f, 0.75f};
constexpr float k_pfWearColour[3] = {154.0f / 255.0f, 109.0f / 255.0f, 80.0f / 255.0f};
constexpr float k_pfGripWearColour[3] = {0.5f, 0.5f, 0.5f};
constexpr float k_pfTruckWearColour[3] = {1.0f, 1.0f, 1.0f};
// Listed in the order of the shadow's corners: wheels 0, 1, 2, 3, which is also the strip order
// below.
constexpr float k_pfShadowUVs[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
constexpr GLushort k_pnShadowIndices[4] = {0, 1, 2, 3};
// A fixed direction of unit length, so the ghost is lit alike whatever the park's light does.
constexpr float k_pfGhostLightDir[3] = {-0.5909987f, 0.47083998f, 0.655004f};

constexpr float k_fPi = 3.14159f;
// A tenth of a half turn, about 18 degrees to either side.
constexpr float k_fMostLean = 0.314159f;
// The lean turns the board about a line along the deck this far below its middle.
constexpr float k_fLeanAxisDepth = 0.5f;
constexpr float k_fPreviewDistance = 5.0f;
constexpr float k_fPreviewTilt = 1.2675908e-06f;
// RenderDepth and Render both build the turned base plate with this value. Changing it in only one
// of them would make their depths differ.
constexpr float k_fHalfTurnSkew = 2.5351817e-06f;

// The shadow looks this far down from the top of each wheel.
constexpr float k_fShadowReach = 7.5f;
// Only ground whose wheel normals all lie within about 25.8 degrees of the wheel quad's casts one.
constexpr float k_fShadowFlatness = 0.9f;
constexpr float k_fShadowHalfSpan = 0.5f;
constexpr float k_fShadowShowLimit = 0.1f;
constexpr float k_fShadowZOffset = 1.0f;
constexpr float k_fShadowZClamp = 0.1f;
constexpr float k_fShadowMinZOffset = 0.0f;

// Units of the board program's textures.
constexpr GLenum k_nUnitNormal = GL_TEXTURE0;
constexpr GLenum k_nUnitDiffuse = GL_TEXTURE1;
constexpr GLenum k_nUnitCube = GL_TEXTURE2;
// The hand's program uses this same unit for its surface map, so Render binds the wear map anew
// each time it draws.
constexpr GLenum k_nUnitWearMap = GL_TEXTURE3;
constexpr GLenum k_nUnitPicture = GL_TEXTURE4;
constexpr GLenum k_nUnitSurface = GL_TEXTURE6;
// The hand's wear, specular and occlusion map.
constexpr GLenum k_nUnitHandSurface = GL_TEXTURE3;

// The frame's right, up and back rows become the first three columns in GL's column order, and the
// translation fills elements 12 to 14. That is why the uploads pass GL_FALSE for the transpose.
void FrameMatrix(const VL::MFrame& frame, float (&pf)[16])
{
	const VL::Mat33& r = frame.m33Rotation;
	const VL::Vec3& t = frame.v3Translation;
	const float pfMatrix[16] = {r[0].x, r[0].y, r[0].z, 0.0f, r[1].x, r[1].y, r[1].z, 0.0f, r[2].x, r[2].y, r[2].z,
		0.0f, t.x, t.y, t.z, 1.0f};
	std::copy(pfMatrix, pfMatrix + 16, pf);
}

// The same layout without the translation. It serves directly as the normal matrix, which is right
// only while frames carry no scale.
void RotationMatrix(const VL::Mat33& r, float (&pf)[9])
{
	const float pfMatrix[9] = {r[0].x, r[0].y, r[0].z, r[1].x, r[1].y, r[1].z, r[2].x, r[2].y, r[2].z};
	std::copy(pfMatrix, pfMatrix + 9, pf);
}

// The model-view top becomes frame x top: the frame places the model inside the current view.
void PushFrame(const VL::MFrame& frame)
{
	// Each call needs a matching PopFrame. Frames nest: a second push places its part relative to
	// the first, while a push straight onto the view needs a world frame.
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	float pfFrame[16];
	FrameMatrix(frame, pfFrame);
	float* pfTop = MatrixStack_GetTop(eMatrixStack_ModelView);
	float pfOld[16];
	// The product is written into the top itself, so the old top is read from a copy.
	std::copy(pfTop, pfTop + 16, pfOld);
	MatrixStack_Mult(pfTop, pfFrame, pfOld);
}

void PopFrame()
{
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PopMatrix();
}

// Reads the matrix stack as it stands and writes to the current program, so the part's frame must
// be pushed and pShader in use before the call.
void UploadMatrix(const Shader* pShader)
{
	float pfMatrix[16];
	MatrixStack_ModelViewProjection(pfMatrix);
	glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMatrix);
}

// The model, normal and combined matrices of a part placed by frame (model-view already multiplied).
void UploadPlacement(const ShaderObject* pShader, const VL::MFrame& frame)
{
	// The normal and model matrices come from the argument but the combined one from the stack.
	// The frame given must therefore be the world frame that was just pushed onto the view.
	float pfNormal[9];
	RotationMatrix(frame.m33Rotation, pfNormal);
	glUniformMatrix3fv(pShader->nNormalTransformLocation, 1, GL_FALSE, pfNormal);
	float pfModel[16];
	FrameMatrix(frame, pfModel);
	glUniformMatrix4fv(pShader->nModelLocation, 1, GL_FALSE, pfModel);
	UploadMatrix(pShader);
}

void UploadLight(const ShaderObject* pShader, const float (&pfColour)[4], const VL::Vec3& v3LightDir,
	const BoardDrawInputs& inputs)
{
	glUniform4fv(pShader->nColourLocation, 1, pfColour);
	if (pShader->nBrightnessLocation != -1)
		glUniform1f(pShader->nBrightnessLocation, inputs.fBrightness);
	glUniform3f(pShader->nLightDirLocation, v3LightDir.x, v3LightDir.y, v3LightDir.z);
	const VL::Vec3& v3Eye = inputs.cameraTransform.v3Translation;
	glUniform3f(pShader->nEyePositionLocation, v3Eye.x, v3Eye.y, v3Eye.z);
}

// A missing texture, or one hidden by the digest test, binds 0, so the previous part's picture
// cannot stay on the unit. The unit is left active.
void BindTexture(GLenum nUnit, const Texture* pTexture)
{
	glActiveTexture(nUnit);
	glBindTexture(GL_TEXTURE_2D, pTexture && pTexture->nId != Texture::k_nNoTexture ? pTexture->nId : 0);
}

// Unit 2: the park's reflections, or its sky when it has none; left as it is without either.
void BindCubeMap(const BoardDrawInputs& inputs)
{
	// The sky stands in only when there is no reflection record at all; a record without an id
	// leaves the unit untouched.
	const Texture* pCube = inputs.pReflectionCubeMap ? inputs.pReflectionCubeMap : inputs.pSkyCubeMap;
	if (pCube == nullptr || pCube->nId == Texture::k_nNoTexture)
		return;
	glActiveTexture(k_nUnitCube);
	glBindTexture(GL_TEXTURE_CUBE_MAP, pCube->nId);
}

// The record's flag follows the GL state by hand. Switching straight to another program does not
// clear the first one's flag, so the caller has to.
void UseProgram(Shader* pShader)
{
	pShader->bInUse = true;
	glUseProgram(pShader->nProgram);
}

void EndProgram(Shader* pShader)
{
	pShader->bInUse = false;
	glUseProgram(0);
}

// A half-span shorter than the shadow's least (but not vanishing) is lengthened to it.
VL::Vec3 AtLeastHalfSpan(const VL::Vec3& v3)
{
	// A span of almost no length has no direction to scale along, and dividing by its length would
	// blow up, so it is returned as it came.
	const float fLengthSquared = v3.Dot(v3);
	if (fLengthSquared < k_fShadowHalfSpan && fLengthSquared > 1e-5f)
		return v3 * (k_fShadowHalfSpan / std::sqrt(fLengthSquared));
	return v3;
}

float Clamp(float f, float fLow, float fHigh)
{
	return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

}

// Maps z linearly onto the bottom half's v: the middle of the deck gives 0.25, half way to the
// positive end 0.375, the end itself 0.5. A half length of zero, as when no board has set it,
// gives the middle instead of dividing by zero.
void Skateboard::TruckWearOffset(float fZ, float (&pfOut)[2])
{
	const float fHalfLength = s_v3SkateboardWearExtents.z;
	pfOut[0] = 0.5f;
	pfOut[1] = fHalfLength != 0.0f ? 0.25f + 0.25f * fZ / fHalfLength : 0.25f;
}

VL::MFrame Skateboard::InterpolatedFrame(const BoardDrawInputs& inputs) const
{
	// Without a body the last drawn frame stands in.
	VL::MFrame frame = inputs.pBody ? inputs.pBody->frame : renderFrame;
	const float t = inputs.fSlowMoTime;
	// Zero means no slow motion, and the body's frame is used unblended. At 0.25 the board is
	// drawn a quarter of the way from previousFrame to the body's frame.
	if (t != 0.0f)
	{
		const VL::MFrame& from = previousFrame;
		frame.v3Translation = from.v3Translation + (frame.v3Translation - from.v3Translation) * t;
		frame.m33Rotation.Interpolate(from.m33Rotation, frame.m33Rotation, t);
	}
	return frame;
}

// Shared by RenderDepth and Render. The preview part advances a global angle, but RenderDepth
// turns back while the preview shows, so the angle is not eased twice in a frame.
VL::MFrame Skateboard::DrawnFrame(const BoardDrawInputs& inputs, float& fDepthFar) const
{
	VL::MFrame frame = InterpolatedFrame(inputs);
	fDepthFar = 1.0f;

	// The lean rolls the deck about a line along it below its middle.
	const float a = inputs.bShowRequested || inputs.pBody == nullptr
		? 0.0f : Clamp(2.0f * inputs.pBody->fLean, -k_fMostLean, k_fMostLean);
	// The body's lean is doubled before clamping: 0.1 turns the board by 0.2 radians, while 0.2
	// would give 0.4 and is held at 0.314.
	if (a != 0.0f)
	{
		const float s = std::sin(a);
		const float c = std::cos(a);
		// The translation keeps the point (0, -0.5, 0) of the board where it was, which makes it
		// the axis of the roll. Lean stands on the left of the product because it acts in board
		// space, before the board is placed in the world.
		const VL::MFrame lean(VL::Mat33(VL::Vec3(c, s, 0.0f), VL::Vec3(-s, c, 0.0f), VL::Vec3(0.0f, 0.0f, 1.0f)),
			VL::Vec3(-k_fLeanAxisDepth * s, k_fLeanAxisDepth * c - k_fLeanAxisDepth, 0.0f));
		frame = lean * frame;
	}

	// The board preview: the board comes up in front of the camera and turns there.
	const float h = inputs.fShowAmount;
	if (h > 0.0f)
	{
		// A cosine ease of the show amount: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with a soft
		// start and stop.
		const float w = (1.0f - std::cos(k_fPi * h)) * 0.5f;
		float& fAngle = g_fSkateboardRenderHackAngle;
		// Each refresh closes a tenth of the gap, so two refreshes leave 0.81 of it. Counting
		// refreshes rather than drawings keeps the turn's speed the same at any frame rate; a
		// count of zero leaves the angle alone.
		for (int32_t i = 0; i < inputs.nRefreshes; ++i)
			fAngle += (g_fSkateboardRenderHackTargetAngle - fAngle) * 0.1f;
		// Falls from 1 through 0.55 at half show to 0.1 at full show. The board is squeezed into
		// the front of the depth range, ahead of park surfaces that would otherwise cover it.
		fDepthFar = 1.0f - 0.45f * (1.0f - std::cos(k_fPi * h));
		const VL::Mat33& camera = inputs.cameraTransform.m33Rotation;
		// The camera's third row points backward, so subtracting it puts the target 5 units in
		// front of the eye.
		const VL::Vec3 v3Target = inputs.cameraTransform.v3Translation - camera[2] * k_fPreviewDistance;
		// The angle counts half turns: 0 gives about pi, 0.5 a quarter turn and 1 gives 0.
		const float f = k_fPi - k_fPi * g_fSkateboardRenderHackAngle;
		const VL::Vec3 b = camera[1] * k_fPreviewTilt - camera[2];
		VL::Mat33 target;
		target[1] = camera[1] + camera[2] * k_fPreviewTilt;
		target[0] = camera[0] * std::cos(f) + b * std::sin(f);
		target[2] = b * std::cos(f) - camera[0] * std::sin(f);

		frame.v3Translation = frame.v3Translation + (v3Target - frame.v3Translation) * w;
		VL::EulerAngles board;
		board.Initialise(frame.m33Rotation);
		VL::EulerAngles goal;
		goal.Initialise(target);
		// The blend below runs angle by angle from the board's own values to these, so a weight of
		// 0 keeps the board's rotation and a weight of 1 takes this one in full.
		VL::EulerAngles nearest = board;
		nearest.UpdateTo(goal);
		const VL::EulerAngles drawn(board.x + (nearest.x - board.x) * w, board.y + (nearest.y - board.y) * w,
			board.z + (nearest.z - board.z) * w);
		frame.m33Rotation = drawn.GetRotation();
	}
	return frame;
}

void Skateboard::RenderShadow(const BoardDrawInputs& inputs)
{
	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	// The shadow goes once the preview has barely begun, as the board then leaves the ground.
	if (inputs.fShowAmount > k_fShadowShowLimit || inputs.pBody == nullptr || pWorld == nullptr
		|| pShadowShader == nullptr || inputs.pBody->wheels.GetCount() < 4)
		return;
	// The frame without lean is used, so the shadow does not shift when the rider leans.
	const VL::MFrame frame = InterpolatedFrame(inputs);

	VL::Vec3 c[4];
	VL::Vec3 n[4];
	float d = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		const VL::BoardWheel& wheel = inputs.pBody->wheels[i];
		// Starting at the wheel's top rather than its centre keeps the start above the ground even
		// when the wheel has sunk a little into it.
		const VL::Vec3 v3Start = frame.Transform(wheel.v3Centre) + frame.m33Rotation[1] * wheel.fRadius;
		VL::Collision hit;
		pWorld->TestLineForCollision(v3Start, v3Start - VL::Vec3(0.0f, k_fShadowReach, 0.0f), hit, 2);
		// One wheel without ground below it, as over an edge, is enough to drop the whole shadow.
		if (!(hit.nFlags & VL::k_nCollisionLineHit))
			return;
		c[i] = hit.v3Position;
		n[i] = hit.v3Normal;
		// The farthest wheel sets how faint the whole shadow is.
		d = std::max(d, hit.fDistance);
	}

	// A board across a kerb or a step would cast a bent shadow: none is drawn.
	VL::Vec3 N = (c[0] - c[2]).Cross(c[0] - c[1]) + (c[0] - c[3]).Cross(c[0] - c[1]);
	const float fNormalSquared = N.Dot(N);
	// Hits that nearly coincide or lie on one line give no usable normal. The flatness test is
	// then skipped and the shadow still drawn.
	if (fNormalSquared > 1e-8f)
	{
		N = N / std::sqrt(fNormalSquared);
		// The sign of N depends on the order of the wheels, so only the size of the dot product
		// counts.
		for (const VL::Vec3& v3Normal : n)
			if (std::fabs(N.Dot(v3Normal)) < k_fShadowFlatness)
				return;
	}

	// About twice the wheels' rectangle, and never thinner than a board.
	const VL::Vec3 e1 = AtLeastHalfSpan((c[0] - c[1]) * 0.5f);
	const VL::Vec3 e2 = AtLeastHalfSpan((c[2] - c[3]) * 0.5f);
	const VL::Vec3 g = AtLeastHalfSpan(((c[0] + e1) - (c[2] + e2)) * 0.5f);
	const VL::Vec3 h = AtLeastHalfSpan(((c[1] - e1) - (c[3] - e2)) * 0.5f);
	// Hits at x 1 and -1, z 2 and -2 give e1 = e2 = (1, 0, 0) and g = h = (0, 0, 2). The corners
	// land at x 2 and -2, z 4 and -4: a 2 by 4 rectangle becomes 4 by 8.
	const VL::Vec3 pCorners[4] = {c[0] + e1 + g, c[1] - e1 + h, c[2] + e2 - g, c[3] - e2 - h};
	float pfPositions[12];
	for (int i = 0; i < 4; ++i)
	{
		pfPositions[3 * i] = pCorners[i].x;
		pfPositions[3 * i + 1] = pCorners[i].y;
		pfPositions[3 * i + 2] = pCorners[i].z;
	}
	// At d = 0 the colour is 0.76, 0.8, 0.8; at 3.75 it is half that, and at 7.5, the reach of the
	// rays, it is zero. The blend below darkens by this colour, so the shadow fades out before the
	// rays lose the ground.
	const float pfColour[4] = {0.76f - 0.101333342f * d, 0.8f - 0.10666668f * d, 0.8f - 0.10666668f * d, 1.0f};

	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PushMatrix();
	UseProgram(pShadowShader);
	// The corners are already in world space, so no frame is pushed and the view alone places
	// them.
	UploadMatrix(pShadowShader);
	glUniform4fv(pShadowShader->nColourLocation, 1, pfColour);
	glUniform1f(pShadowShader->nZOffsetLocation, k_fShadowZOffset);
	glUniform1f(pShadowShader->nZClampLocation, k_fShadowZClamp);
	glUniform1f(pShadowShader->nMinZOffsetLocation, k_fShadowMinZOffset);
	glDisable(GL_CULL_FACE);
	// The shadow must not write depth, or it could hide things drawn later just above the ground.
	glDepthMask(GL_FALSE);
	glEnable(GL_BLEND);
	// The colour darkens what is under the shadow; the alpha under it stays as it was, so that the
	// frame stays opaque there (a cleared alpha shows as a hole in a saved picture).
	glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE);
	BindTexture(GL_TEXTURE0, pShadowTexture);
	// Positions, coordinates and indices come from client memory. With a buffer bound, GL would
	// read these pointers as offsets into it.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, pfPositions);
	glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, k_pfShadowUVs);
	glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, k_pnShadowIndices);
	++nDrawCalls;
	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(2);
	glBindTexture(GL_TEXTURE_2D, 0);
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_CULL_FACE);
	EndProgram(pShadowShader);
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_Color4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Draws the deck and grip strips with the plain board program, even while a custom picture is on.
// The ghost's frame is taken as given, without lean, slow-motion blend or preview move.
void Skateboard::RenderGhost(const BoardDrawInputs& inputs)
{
	ShaderSkateboard* pShader = pShaderSkateboard;
	if (inputs.pGhostFrame == nullptr || pShader == nullptr || pVertexBuffer == nullptr)
		return;
	const VL::MFrame& ghost = *inputs.pGhostFrame;
	PushFrame(ghost);
	UseProgram(pShader);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// Without depth writes the see-through ghost cannot hide the board drawn after it, and with
	// culling off its far faces show too.
	glDepthMask(GL_FALSE);
	glDisable(GL_CULL_FACE);
	const float pfColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	UploadLight(pShader, pfColour, VL::Vec3(k_pfGhostLightDir[0], k_pfGhostLightDir[1], k_pfGhostLightDir[2]), inputs);
	UploadPlacement(pShader, ghost);
	pVertexBuffer->Enable();
	glActiveTexture(GL_TEXTURE0);
	glDrawElements(GL_TRIANGLE_STRIP, nDeckIndexCount, GL_UNSIGNED_SHORT, pDeckIndices);
	glDrawElements(GL_TRIANGLE_STRIP, nGripIndexCount, GL_UNSIGNED_SHORT, pGripIndices);
	nDrawCalls += 2;
	PopFrame();
	pVertexBuffer->Disable();
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_CULL_FACE);
	EndProgram(pShader);
}

bool Skateboard::RenderDepth(const BoardDrawInputs& inputs)
{
	// Cleared before the checks, so that any early return leaves Render on the ordinary depth
	// test.
	bDepthDrawn = false;
	// With colour masked, only the positions this program outputs matter. The match with Render
	// also depends on both vertex shaders computing the position in the same way.
	Shader* pShader = pWearReduceShader;
	if (inputs.fShowAmount > 0.0f || pVertexBuffer == nullptr || pShader == nullptr || pShader->nProgram == 0
		|| inputs.pBody == nullptr || inputs.pBody->wheels.GetCount() < 4)
		return false;
	// The same frames, pushed in the same order, as Render's: its depths must come out equal to these
	// to the last bit, or the board would show holes where it fails its own depth.
	float fDepthFar = 1.0f;
	const VL::MFrame frame = DrawnFrame(inputs, fDepthFar);
	const VL::Mat33& r = frame.m33Rotation;
	UseProgram(pShader);
	glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	pVertexBuffer->Enable();
	PushFrame(frame);
	UploadMatrix(pShader);
	glDrawElements(GL_TRIANGLE_STRIP, nDeckIndexCount, GL_UNSIGNED_SHORT, pDeckIndices);
	glDrawElements(GL_TRIANGLE_STRIP, nGripIndexCount, GL_UNSIGNED_SHORT, pGripIndices);
	// Nested inside the board's frame, as Render does it. Multiplying the two frames together
	// first could round differently.
	PushFrame(VL::MFrame(VL::k_m33Identity, v3TruckMount0));
	UploadMatrix(pShader);
	glDrawElements(GL_TRIANGLE_STRIP, nTrucksIndexCount, GL_UNSIGNED_SHORT, pTrucksIndices);
	PopFrame();
	PopFrame();
	const VL::MFrame turned(VL::Mat33(-r[0] + r[2] * k_fHalfTurnSkew, r[1], -r[2] - r[0] * k_fHalfTurnSkew),
		frame.Transform(v3TruckMount1));
	PushFrame(turned);
	UploadMatrix(pShader);
	glDrawElements(GL_TRIANGLE_STRIP, nTrucksIndexCount, GL_UNSIGNED_SHORT, pTrucksIndices);
	PopFrame();
	for (int i : {1, 0})
	{
		PushFrame(VL::MFrame(truckFrame[i].m33Rotation * r, frame.Transform(truckFrame[i].v3Translation)));
		UploadMatrix(pShader);
		glDrawElements(GL_TRIANGLE_STRIP, nTrucksIndexCount2, GL_UNSIGNED_SHORT, pTrucksIndices2);
		PopFrame();
	}
	for (int i = 0; i < 4; ++i)
	{
		const VL::BoardWheel& wheel = inputs.pBody->wheels[i];
		PushFrame(VL::MFrame(wheelFrame[i].m33Rotation * wheel.m33Spin * r, frame.Transform(wheel.v3Centre)));
		UploadMatrix(pShader);
		glDrawElements(GL_TRIANGLE_STRIP, nWheelIndexCount, GL_UNSIGNED_SHORT, pWheelIndices);
		PopFrame();
	}
	// Deck, grip, two base plates, two hangers and four wheels.
	nDrawCalls += 10;
	pVertexBuffer->Disable();
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	EndProgram(pShader);
	bDepthDrawn = true;
	return true;
}

void Skateboard::Render(const BoardDrawInputs& inputs)
{
	// Taken and cleared at once, so a stale flag cannot reach a later frame that had no depth
	// pass.
	const bool bOverDepth = bDepthDrawn;
	bDepthDrawn = false;
	if (pVertexBuffer == nullptr || pShaderSkateboard == nullptr || pShaderWheel == nullptr
		|| pShaderSkateboardCustom == nullptr || inputs.pBody == nullptr || inputs.pBody->wheels.GetCount() < 4)
		return;
	float fDepthFar = 1.0f;
	// Set only after the checks above; when they fail, the hand keeps following the last frame
	// that was drawn.
	renderFrame = DrawnFrame(inputs, fDepthFar);
	const bool bShow = inputs.fShowAmount > 0.0f;
	if (bShow)
		glDepthRangef(0.0f, fDepthFar);
	// The board's own depth is already in the buffer, and equal depths would fail under LESS.
	if (bOverDepth)
		glDepthFunc(GL_LEQUAL);
	PushFrame(renderFrame);

	// One custom picture, on deck or grip, moves deck, grip and trucks all to the custom program.
	const bool bCustom = !bDefaultGrip || eDeckImage == 2;
	// The slowest class draws the parts from their baked maps, made again here when a map changed;
	// a custom picture, laid on by the board's shape rather than its maps, is drawn the old way.
	bool bBaked = !bCustom && pSurfaceBake != nullptr && pShaderSkateboardBaked != nullptr
		&& pShaderSkateboardBakedUnworn != nullptr;
	// The first map set that fails sends all the parts back to their own maps for this frame. The
	// numbers 0, 1 and 2 are the same part numbers used when binding below.
	if (bBaked)
		bBaked = pSurfaceBake->Update(0, pDeckNormalMap, pDeckOutDiffuse, pDeckWearSpecAoMap, nSurfaceRevision)
			&& pSurfaceBake->Update(1, pGripNormalMap, pGripOutDiffuse, pGripWearSpecAoMap, nSurfaceRevision)
			&& pSurfaceBake->Update(2, pTrucksNormalMap, pTrucksOutDiffuse, pTrucksWearSpecAoMap, nSurfaceRevision);
	ShaderSkateboardCustom* pCustom = bCustom ? pShaderSkateboardCustom : nullptr;
	ShaderSkateboard* pBaked = bBottomWear || bTopWear ? pShaderSkateboardBaked : pShaderSkateboardBakedUnworn;
	ShaderSkateboard* pPlain = bCustom ? nullptr : bBaked ? pBaked : pShaderSkateboard;
	ShaderObject* pShader = bCustom ? static_cast<ShaderObject*>(pCustom) : pPlain;
	// The plain and custom records keep these locations in separate fields with no common base, so
	// they are picked once here for the shared code below.
	const GLint nWearColour = bCustom ? pCustom->nWearColourLocation : pPlain->nWearColourLocation;
	const GLint nWearOffset = bCustom ? pCustom->nWearOffsetLocation : pPlain->nWearOffsetLocation;
	const GLint nWearScale = bCustom ? pCustom->nWearScaleLocation : pPlain->nWearScaleLocation;
	UseProgram(pShader);
	nDeckProgram = pShader->nProgram;
	// The default light of 0.75 gives 0.5 per channel.
	const float pfColour[4] = {0.2f + 0.4f * v3LightColour.x, 0.2f + 0.4f * v3LightColour.y,
		0.2f + 0.4f * v3LightColour.z, 1.0f};
	UploadLight(pShader, pfColour, inputs.v3LightDir, inputs);
	UploadPlacement(pShader, renderFrame);
	glUniform2fv(nWearScale, 1, s_pfSkateboardWearScale);

	BindCubeMap(inputs);
	if (pWearMap[0] != nullptr)
	{
		// Bound once for deck, grip and trucks: the part bindings below use other units, and only
		// the wear offset changes between parts.
		glActiveTexture(k_nUnitWearMap);
		glBindTexture(GL_TEXTURE_2D, pWearMap[0]->nTexture);
	}
	auto bindPart = [](const Texture* pNormal, const Texture* pDiffuse, const Texture* pSurface) {
		BindTexture(k_nUnitNormal, pNormal);
		BindTexture(k_nUnitDiffuse, pDiffuse);
		BindTexture(k_nUnitSurface, pSurface);
	};
	const BoardSurfaceBake* pBake = pSurfaceBake;
	auto bindBoardPart = [bBaked, pBake, &bindPart](int nPart, const Texture* pNormal, const Texture* pDiffuse,
							 const Texture* pSurface) {
		if (!bBaked)
		{
			bindPart(pNormal, pDiffuse, pSurface);
			return;
		}
		// Baked parts need two maps instead of three, so the surface unit is left alone.
		glActiveTexture(k_nUnitNormal);
		glBindTexture(GL_TEXTURE_2D, pBake->ShapeMap(nPart));
		glActiveTexture(k_nUnitDiffuse);
		glBindTexture(GL_TEXTURE_2D, pBake->ShadedMap(nPart));
	};
	pVertexBuffer->Enable();

	// Deck.
	glUniform2fv(nWearOffset, 1, k_pfWearOffset);
	glUniform3fv(nWearColour, 1, k_pfWearColour);
	if (bCustom)
	{
		// Tells the custom program which part it draws: 1 deck, 0 grip, 2 trucks.
		glUniform1f(pCustom->nModeLocation, 1.0f);
		if (pCustomDeckImage)
		{
			BindTexture(k_nUnitPicture, pCustomDeckImage);
			glUniformMatrix3fv(pCustom->nProjectionDeckLocation, 1, GL_FALSE, m33DeckProjection);
		}
	}
	bindBoardPart(0, pDeckNormalMap, pDeckOutDiffuse, pDeckWearSpecAoMap);
	glDrawElements(GL_TRIANGLE_STRIP, nDeckIndexCount, GL_UNSIGNED_SHORT, pDeckIndices);

	// Grip.
	glUniform2fv(nWearOffset, 1, k_pfGripWearOffset);
	glUniform3fv(nWearColour, 1, k_pfGripWearColour);
	if (bCustom)
	{
		glUniform1f(pCustom->nModeLocation, 0.0f);
		if (pCustomGripImage)
		{
			BindTexture(k_nUnitPicture, pCustomGripImage);
			glUniformMatrix3fv(pCustom->nProjectionGripLocation, 1, GL_FALSE, m33GripProjection);
		}
	}
	bindBoardPart(1, pGripNormalMap, pGripOutDiffuse, pGripWearSpecAoMap);
	glDrawElements(GL_TRIANGLE_STRIP, nGripIndexCount, GL_UNSIGNED_SHORT, pGripIndices);

	// Trucks: each base plate and hanger reads the wear at its own end of the deck.
	glUniform3fv(nWearColour, 1, k_pfTruckWearColour);
	if (bCustom)
		glUniform1f(pCustom->nModeLocation, 2.0f);
	bindBoardPart(2, pTrucksNormalMap, pTrucksOutDiffuse, pTrucksWearSpecAoMap);
	float pfOffset0[2];
	float pfOffset1[2];
	TruckWearOffset(v3TruckMount0.z, pfOffset0);
	TruckWearOffset(v3TruckMount1.z, pfOffset1);

	glUniform2fv(nWearOffset, 1, pfOffset0);
	// This plate has the deck's rotation, so the normal matrix already uploaded still holds and
	// only the combined matrix is renewed.
	PushFrame(VL::MFrame(VL::k_m33Identity, v3TruckMount0));
	UploadMatrix(pShader);
	glDrawElements(GL_TRIANGLE_STRIP, nTrucksIndexCount, GL_UNSIGNED_SHORT, pTrucksIndices);
	PopFrame();
	// Ends the board's own frame. The parts from here on are pushed straight onto the view and
	// need full world frames.
	PopFrame();

	// The other base plate faces the other way.
	const VL::Mat33& r = renderFrame.m33Rotation;
	// Right and back are negated and up is kept: a half turn about the board's up axis.
	const VL::MFrame turned(VL::Mat33(-r[0] + r[2] * k_fHalfTurnSkew, r[1], -r[2] - r[0] * k_fHalfTurnSkew),
		renderFrame.Transform(v3TruckMount1));
	glUniform2fv(nWearOffset, 1, pfOffset1);
	PushFrame(turned);
	UploadPlacement(pShader, turned);
	glDrawElements(GL_TRIANGLE_STRIP, nTrucksIndexCount, GL_UNSIGNED_SHORT, pTrucksIndices);
	PopFrame();

	for (int i : {1, 0})
	{
		// The hanger's own turn comes first and the board's rotation after it; swapping the
		// factors would steer about world axes.
		const VL::MFrame hanger(truckFrame[i].m33Rotation * r, renderFrame.Transform(truckFrame[i].v3Translation));
		glUniform2fv(nWearOffset, 1, i == 1 ? pfOffset1 : pfOffset0);
		PushFrame(hanger);
		UploadPlacement(pShader, hanger);
		glDrawElements(GL_TRIANGLE_STRIP, nTrucksIndexCount2, GL_UNSIGNED_SHORT, pTrucksIndices2);
		PopFrame();
	}

	// Wheels, each spun and steered as the body has it.
	ShaderWheel* pWheel = pShaderWheel;
	UseProgram(pWheel);
	// The wheels have no baked maps, so all three units are bound here even when the other parts
	// were baked.
	bindPart(pWheelNormalMap, pWheelOutDiffuse, pWheelWearSpecAoMap);
	UploadLight(pWheel, pfColour, inputs.v3LightDir, inputs);
	// Unworn wheels are drawn brighter than their colour and worn ones darker: a channel of 0.9
	// becomes 1.08 and 0.63. The wear byte sets the amount, 51 giving 0.2.
	const VL::Vec3 v3WheelTint = v3WheelColour * 1.2f;
	const VL::Vec3 v3WheelWorn = v3WheelColour * 0.7f;
	glUniform3f(pWheel->nWheelColourLocation, v3WheelTint.x, v3WheelTint.y, v3WheelTint.z);
	glUniform3f(pWheel->nWearColourLocation, v3WheelWorn.x, v3WheelWorn.y, v3WheelWorn.z);
	glUniform1f(pWheel->nWearAmountLocation, static_cast<float>(nWheelWear) / 255.0f);
	for (int i = 0; i < 4; ++i)
	{
		const VL::BoardWheel& wheel = inputs.pBody->wheels[i];
		// Rotation runs from the wheel's fixed frame through its spin to the board. The position
		// comes from the body's wheel, not from wheelFrame.
		const VL::MFrame placed(wheelFrame[i].m33Rotation * wheel.m33Spin * r, renderFrame.Transform(wheel.v3Centre));
		PushFrame(placed);
		UploadPlacement(pWheel, placed);
		glDrawElements(GL_TRIANGLE_STRIP, nWheelIndexCount, GL_UNSIGNED_SHORT, pWheelIndices);
		PopFrame();
	}
	nDrawCalls += 10;

	glActiveTexture(GL_TEXTURE0);
	pVertexBuffer->Disable();
	EndProgram(pWheel);
	// The wheel program replaced this one without EndProgram, so its flag is cleared here.
	pShader->bInUse = false;
	if (bShow)
		glDepthRangef(0.0f, 1.0f);
	if (bOverDepth)
		glDepthFunc(GL_LESS);
}

void Skateboard::RenderHand(Hand* pHand, const BoardDrawInputs& inputs)
{
	// These returns leave the hold tick as it was; only a drawn hand clears it.
	if (pHand == nullptr || !pHand->bHolding || pHand->pShader == nullptr || pHand->pVertexBuffer == nullptr)
		return;
	ShaderObject* pShader = pHand->pShader;
	// Written into the hand itself, so the fixed height stays there after drawing.
	pHand->v3GrabPoint.y = 0.4f;
	// Uses the frame Render stored, so Render has to run first for the hand to stay on a leaning
	// or previewed board.
	const VL::MFrame hand(pHand->m33Grab * renderFrame.m33Rotation, renderFrame.Transform(pHand->v3GrabPoint));

	BindCubeMap(inputs);
	UseProgram(pShader);
	pHand->pVertexBuffer->Enable();
	BindTexture(GL_TEXTURE0, pHand->pNormalMap);
	BindTexture(GL_TEXTURE1, pHand->pDiffuseMap);
	BindTexture(k_nUnitHandSurface, pHand->pWearSpecAoMap);
	const VL::Vec3& a = inputs.v3AmbientColour;
	// The ambient is raised by one before scaling: a channel of 0 gives 0.6 and one of -1 gives
	// 0.2.
	const float pfColour[4] = {0.2f + 0.4f * (a.x + 1.0f), 0.2f + 0.4f * (a.y + 1.0f), 0.2f + 0.4f * (a.z + 1.0f), 1.0f};
	UploadLight(pShader, pfColour, inputs.v3LightDir, inputs);

	PushFrame(hand);
	float pfNormal[9];
	RotationMatrix(hand.m33Rotation, pfNormal);
	// The other hand is this one mirrored in its own x: its faces turn inside out.
	const bool bLeft = (pHand->nFlags & 1u) != 0;
	if (bLeft)
	{
		pfNormal[0] = -pfNormal[0];
		pfNormal[3] = -pfNormal[3];
		pfNormal[6] = -pfNormal[6];
		float* pfTop = MatrixStack_GetTop(eMatrixStack_ModelView);
		// The first four elements are where the model's x axis lands, so negating them mirrors the
		// hand. It must happen after PushFrame and before UploadMatrix; PopFrame then discards it.
		for (int i = 0; i < 4; ++i)
			pfTop[i] = -pfTop[i];
		glCullFace(GL_FRONT);
	}
	glUniformMatrix3fv(pShader->nNormalTransformLocation, 1, GL_FALSE, pfNormal);
	float pfModel[16];
	FrameMatrix(hand, pfModel);
	glUniformMatrix4fv(pShader->nModelLocation, 1, GL_FALSE, pfModel);
	UploadMatrix(pShader);
	glDrawElements(GL_TRIANGLE_STRIP, pHand->nIndexCount, GL_UNSIGNED_SHORT, pHand->pIndices);
	++nDrawCalls;
	// Back to culling back faces, which the other drawing steps expect.
	if (bLeft)
		glCullFace(GL_BACK);
	PopFrame();
	glActiveTexture(GL_TEXTURE0);
	pHand->pVertexBuffer->Disable();
	EndProgram(pShader);
	pHand->nHoldTick = 0;
}
