/*
 * Supplies the uniforms of the park shaders and works out how bright the scene is for the camera's
 * place and heading. UpdateShaderForRender sets what holds for a whole pass,
 * UpdatePerMaterialShaderSettigns what changes from mesh to mesh; both write to the current
 * program, so the shader must be in use before either is called. The brightness comes from
 * GetBoardBrightness, which picks a formula by the park's quirk number, and is also left in
 * g_fDurorBoardBrightness for the board drawing.
 */
#include <algorithm>
#include <cmath>

#include "media/MatrixStack.h"
#include "world/ShaderWorld.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/RewindEffect.h"
#include "world/WorldView.h"

WorldView g_worldView;
float g_fDurorBoardBrightness = 1.0f;

namespace
{

// A little brighter the further the camera is into a bright area, never more than half again.
float Up(float fDistance)
{
	// 10 units give 1.2 and from 25 units on the limit of 1.5 holds. A negative distance gives 1,
	// so callers need not test whether the camera is inside an area.
	return std::clamp(1.0f + 0.02f * fDistance, 1.0f, 1.5f);
}

// c is 1.2 on a plane and changes by 0.01 per unit of distance from it; m is a ceiling between 1
// and 2 set by the heading, highest when looking along the plane's normal. The result is the
// smaller of the two, but not below 1.
float BrightnessCentralPark(const VL::Vec3& v3Eye, float fHx, float fHz)
{
	const float x = v3Eye.x, y = v3Eye.y, z = v3Eye.z;
	float c = 1.2f + 0.01f * ((x - 25.943338f) * 0.35568962f + (13.026357f - y) * 0.08964261f +
		(-97.56184f - z) * 0.93029517f);
	float m;
	// c falls to 1 at 20 units behind the first plane. At 30 units behind it is 0.9, so the second
	// plane takes over.
	if (c >= 1.0f)
		m = 1.0f + 0.5f * (1.0f - 0.3571274f * fHx + 0.9340557f * fHz);
	else
	{
		// Behind the first plane the second one lights the other end of the park.
		c = 1.2f + 0.01f * ((x + 31.38946f) * 0.08291863f + (5.845337f - y) * 0.10954222f +
			(z - 145.24443f) * 0.99051756f);
		m = 1.0f + 0.5f * (1.0f - 0.08342064f * fHx - 0.99651444f * fHz);
	}
	return c > m ? m : std::max(c, 1.0f);
}

// Unlike the other formulas this one can darken: the floor of 0.85 is reached 37.5 units below the
// reference z. The ceiling runs from 1.5 to 2 with the heading.
float BrightnessIndoor(const VL::Vec3& v3Eye, float fHz)
{
	const float c = 1.0f + 0.004f * (v3Eye.z - 63.561836f);
	const float m = 1.5f + 0.25f * (1.0f - fHz);
	return c > m ? m : std::max(c, 0.85f);
}

float BrightnessOpenings(const VL::Vec3& v3Eye, const VL::Vec3& v3Axis)
{
	// The point 30 units ahead of the camera decides, so the light changes before the camera is out.
	const float X = v3Eye.x - 30.0f * v3Axis.x;
	// The axis points backwards from the camera, hence the minus.
	const float Z = v3Eye.z - 30.0f * v3Axis.z;
	float b = Z > 203.2293f ? Up(Z - 203.2293f) : 1.0f;
	// The brightest area wins; one the point lies outside of yields 1 and changes nothing.
	auto raise = [&b](float fValue) { b = std::max(b, fValue); };
	if (Z > 153.48125f)
		raise(Up((Z - 153.48125f) + (X < 48.68338f ? X - 48.68338f : 0.0f)));
	if (X < -146.06258f)
		raise(Up(-146.06258f - X));
	if (X > -95.46133f && X < 249.8377f)
	{
		const float A = std::min(X + 95.46133f, 1000.0f);
		// The smallest distance to the four sides is the depth inside the rectangle, negative
		// outside it. X -29.04 and Z 50 lie about 10 units from the nearest side, which gives 1.2.
		raise(Up(std::min({A, -19.044323f - X, Z + 8.6102495f, 141.67009f - Z})));
		if (X > -87.34371f)
			raise(Up(std::min({X + 87.34371f, 1000.0f, 66.04129f - X, 66.52992f - Z})));
		if (X > 157.9395f || Z < 128.16696f)
			raise(Up(std::min({A, 249.8377f - X, 114.66385f - Z, Z + 8.6102495f})));
	}
	return b;
}

// Red is the lowest byte and the top byte is ignored: 0x00FF8040 becomes about 0.25, 0.5, 1.
void SetPackedColour(GLint nLocation, uint32_t nColour)
{
	if (nLocation != -1)
		glUniform3f(nLocation, float(nColour & 0xFF) / 255.0f, float((nColour >> 8) & 0xFF) / 255.0f,
			float((nColour >> 16) & 0xFF) / 255.0f);
}

void SetFloat(GLint nLocation, float fValue)
{
	// Location -1 means the linked program has no such uniform.
	if (nLocation != -1)
		glUniform1f(nLocation, fValue);
}

} // namespace

float World::GetBoardBrightness(int nQuirk, const VL::Vec3& v3Eye, const VL::Vec3& v3Axis)
{
	float fHx = v3Axis.x, fHz = v3Axis.z;
	// Looking almost straight up or down leaves a horizontal part near zero, and dividing by its
	// length could blow up; it is then used as it is.
	if (std::fabs(v3Axis.y) < 0.99f)
	{
		const float fLength = std::sqrt(fHx * fHx + fHz * fHz);
		fHx /= fLength;
		fHz /= fLength;
	}
	switch (nQuirk)
	{
	case 1: return BrightnessCentralPark(v3Eye, fHx, fHz);
	case 2: return BrightnessIndoor(v3Eye, fHz);
	// Takes the axis unnormalised, so the point ahead moves less across the ground when the camera
	// looks steeply down.
	case 3: return BrightnessOpenings(v3Eye, v3Axis);
	default: return 1.0f;
	}
}

// The material argument is ignored. Texture unit 0 is active on return.
void World::UpdateShaderForRender(ShaderWorld* pShader, Material* /*pMaterial*/)
{
	if (pShader == nullptr || !pShader->bLinked)
		return;
	const GLint* pnLocations = pShader->pnUniformLocations;
	float pfMvp[16];
	MatrixStack_ModelViewProjection(pfMvp);
	if (pShader->nModelViewProjectionLocation != -1)
		glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
	if (pnLocations[ShaderWorld::eGamma] != -1 && nParkIndex >= 0 && nParkIndex < k_nNumWorlds)
		glUniform1f(pnLocations[ShaderWorld::eGamma], g_pWorldInfo[nParkIndex].fGamma);

	VL::Vec3 v3Camera, v3Axis(0.0f, 0.0f, 1.0f);
	if (g_worldView.pCameraTransform != nullptr)
	{
		v3Camera = g_worldView.pCameraTransform->v3Translation;
		v3Axis = g_worldView.pCameraTransform->m33Rotation.row[2];
	}
	const float* R = pfSpecularRotation;
	// Each component is the dot product of a row of R with the eye, the same turn the shader's v *
	// R makes once the rows are loaded as columns.
	if (pnLocations[ShaderWorld::eEyePosition] != -1)
		glUniform3f(pnLocations[ShaderWorld::eEyePosition],
			R[0] * v3Camera.x + R[1] * v3Camera.y + R[2] * v3Camera.z,
			R[3] * v3Camera.x + R[4] * v3Camera.y + R[5] * v3Camera.z,
			R[6] * v3Camera.x + R[7] * v3Camera.y + R[8] * v3Camera.z);
	// Row by row, untransposed: the shaders rotate with v * R.
	if (pnLocations[ShaderWorld::eSpecularRotation] != -1)
		glUniformMatrix3fv(pnLocations[ShaderWorld::eSpecularRotation], 1, GL_FALSE, R);
	if (g_fRewindSpecialFx > 0.0f)
		SetFloat(pnLocations[ShaderWorld::eRewindEffect], g_fRewindSpecialFx);

	float fBrightness = 1.0f;
	if (pnLocations[ShaderWorld::eBrightness] != -1)
	{
		fBrightness = GetBoardBrightness(nParkQuirk, v3Camera, v3Axis);
		glUniform1f(pnLocations[ShaderWorld::eBrightness], fBrightness);
	}
	// A shader without the brightness uniform resets this to 1; the last pass updated decides what
	// the board gets.
	g_fDurorBoardBrightness = fBrightness;

	if (pShader->nFeatures & ShaderWorld::k_nFeatureZOffset)
	{
		SetFloat(pnLocations[ShaderWorld::eZOffset], 0.1f);
		SetFloat(pnLocations[ShaderWorld::eZClamp], 2.0f);
		SetFloat(pnLocations[ShaderWorld::eMinZOffset], 0.0f);
	}
	glActiveTexture(GL_TEXTURE0 + ShaderWorld::k_nUnitCubeMap);
	glBindTexture(GL_TEXTURE_CUBE_MAP, g_worldView.nCubeMap);
	glActiveTexture(GL_TEXTURE0);
}

void World::UpdatePerMaterialShaderSettigns(ShaderWorld* pShader, Material* pMaterial)
{
	if (pShader == nullptr || pMaterial == nullptr || !pShader->bLinked)
		return;
	const GLint* pnLocations = pShader->pnUniformLocations;
	const uint32_t nColour = pMaterial->nColour;
	// The fourth component carries the shine, not an opacity.
	if (pShader->nColourLocation != -1)
		glUniform4f(pShader->nColourLocation, float(nColour & 0xFF) / 255.0f, float((nColour >> 8) & 0xFF) / 255.0f,
			float((nColour >> 16) & 0xFF) / 255.0f, pMaterial->fShine);
	SetFloat(pnLocations[ShaderWorld::eAlphaLevel], fSignageLevel);
	if (!(pShader->nFeatures & ShaderWorld::k_nFeatureComposite))
		return;
	SetFloat(pnLocations[ShaderWorld::eGreenBlendMode], pMaterial->fGreenBlendMode);
	SetFloat(pnLocations[ShaderWorld::eGreenIgnoreBaseColour], pMaterial->fGreenIgnoreBaseColour);
	SetPackedColour(pnLocations[ShaderWorld::eGreenShadowColour], pMaterial->nGreenShadowColour);
	SetPackedColour(pnLocations[ShaderWorld::eGreenHighlightColour], pMaterial->nGreenHighlightColour);
	SetFloat(pnLocations[ShaderWorld::eGreenBlendMult], pMaterial->fGreenBlendMult);
	// Sent already scaled: offset 0.25 with multiplier 2 goes out as 0.5, so a new multiplier
	// changes both uniforms. Blue works alike.
	SetFloat(pnLocations[ShaderWorld::eGreenBlendOffset], pMaterial->fGreenBlendOffset * pMaterial->fGreenBlendMult);
	SetFloat(pnLocations[ShaderWorld::eGreenSpecular], pMaterial->fGreenSpecular);
	SetFloat(pnLocations[ShaderWorld::eBlueBlendMode], pMaterial->fBlueBlendMode);
	SetFloat(pnLocations[ShaderWorld::eBlueIgnoreBaseColour], pMaterial->fBlueIgnoreBaseColour);
	SetPackedColour(pnLocations[ShaderWorld::eBlueShadowColour], pMaterial->nBlueShadowColour);
	SetPackedColour(pnLocations[ShaderWorld::eBlueHighlightColour], pMaterial->nBlueHighlightColour);
	SetFloat(pnLocations[ShaderWorld::eBlueBlendMult], pMaterial->fBlueBlendMult);
	SetFloat(pnLocations[ShaderWorld::eBlueBlendOffset], pMaterial->fBlueBlendOffset * pMaterial->fBlueBlendMult);
	SetFloat(pnLocations[ShaderWorld::eBlueSpecular], pMaterial->fBlueSpecular);
}
