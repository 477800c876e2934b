/*
 * Chooses and builds the shader variants a park is drawn with. ShaderWorld_GetSource turns a kind,
 * rewind look, detail level, technique and park-table row into file names, defines and feature
 * bits, without touching GL. World::LoadShader passes the names and defines to the shader cache,
 * copies the cached program into a record of the park's own, and asks only for the uniforms the
 * feature bits call for. Defines and bits are set side by side and have to be changed together.
 */
#include "world/ShaderWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "world/World.h"
#include "world/WorldInfo.h"

// Indexed by ShaderWorld::Uniform and looked up in runs, so a new name goes at the same place here
// and in the enum, with one more -1 among the default locations.
const char* const ShaderWorld::k_pszUniformNames[eUniformCount] = {
	"u_fGamma",
	"u_v3EyePosition",
	"u_fRewindEffect",
	"u_fBrightness",
	"u_m33SpecularRotation",
	"u_fBlueBlendMode",
	"u_fBlueIgnoreBaseColour",
	"u_v3BlueShadowColour",
	"u_v3BlueHighlightColour",
	"u_fBlueBlendMult",
	"u_fBlueBlendOffset",
	"u_fBlueSpecular",
	"u_fGreenBlendMode",
	"u_fGreenIgnoreBaseColour",
	"u_v3GreenShadowColour",
	"u_v3GreenHighlightColour",
	"u_fGreenBlendMult",
	"u_fGreenBlendOffset",
	"u_fGreenSpecular",
	"u_fZOffset",
	"u_fZClamp",
	"u_fMinZOffset",
	"u_fSpecular",
	"u_fAlphaLevel",
};

namespace
{

// 256 is the size of each ShaderWorldSource text buffer; the target must already hold a terminated
// string, and text that does not fit is cut off without a report.
void AppendText(char* szTarget, const char* szText)
{
	const size_t nUsed = strlen(szTarget);
	snprintf(szTarget + nUsed, 256 - nUsed, "%s", szText);
}

} // namespace

void ShaderWorld_GetSource(int nKind, int nRewind, int nDetail, bool bTechnique2, const WorldInfo& row,
	ShaderWorldSource& source)
{
	source = ShaderWorldSource();
	AppendText(source.szVertexFile, "shaders/");
	AppendText(source.szFragmentFile, "shaders/");
	uint8_t nFeatures = ShaderWorld::k_nFeatureEyeSpecular;
	if (nRewind == 1)
		nFeatures |= ShaderWorld::k_nFeatureRewind;

	const char* szBase;
	if (bTechnique2)
	{
		szBase = "skatepark_tech2";
		if (nKind == 1)
		{
			nFeatures |= ShaderWorld::k_nFeatureZOffset;
			AppendText(source.szDefines, "#define Z_OFFSET\n");
		}
		else if (nKind == 0 && nDetail == 2)
		{
			nFeatures |= ShaderWorld::k_nFeatureComposite;
			AppendText(source.szDefines, "#define COMPOSIT_CHANNELS\n");
			if (row.nFlags & k_nWorldFlagFog)
				AppendText(source.szDefines, "#define ENABLE_FOG\n");
		}
		const float fGamma = row.fGamma;
		// A gamma within about 0.02 of 1 counts as none: 1.01 gets no define, 1.1 gets GAMMA and
		// its uniform.
		if (!(fGamma == 1.0f || std::fabs(fGamma - 1.0f) <= 0.02f))
		{
			AppendText(source.szDefines, "#define GAMMA\n");
			nFeatures |= ShaderWorld::k_nFeatureGamma;
		}
	}
	else if (nKind == 0)
	{
		szBase = "skatepark_tec1";
		nFeatures |= ShaderWorld::k_nFeatureBrightness;
	}
	else if (nKind == 1)
	{
		const bool bSignageMesh = row.szSignageMeshFile != nullptr;
		szBase = bSignageMesh ? "signage_old_tech1" : "skatepark_tec1";
		nFeatures |= ShaderWorld::k_nFeatureBrightness | (bSignageMesh ? ShaderWorld::k_nFeatureZOffset : 0);
	}
	else
	{
		szBase = "xyz_uv";
		// The eye, specular and rewind locations stay -1 for this shader, although REWIND still
		// joins the defines below.
		nFeatures &= uint8_t(~(ShaderWorld::k_nFeatureEyeSpecular | ShaderWorld::k_nFeatureRewind));
	}

	static const char* const k_pszDetail[3] = {"#define DETAIL_LOW\n", "#define DETAIL_MEDIUM\n", "#define DETAIL_HIGH\n"};
	if (nDetail >= 0 && nDetail < 3)
		AppendText(source.szDefines, k_pszDetail[nDetail]);
	// Technique 2 with kind 1, rewind 1, detail 0 and gamma 1 gives Z_OFFSET, DETAIL_LOW, SIGNAGE,
	// DECAL, REWIND, in that order.
	if (nKind == 2)
		AppendText(source.szDefines, "#define TRANSPARENT\n");
	else if (nKind == 1)
		AppendText(source.szDefines, "#define SIGNAGE\n#define DECAL\n");
	if (nRewind == 1)
		AppendText(source.szDefines, "#define REWIND\n");
	AppendText(source.szVertexFile, szBase);
	AppendText(source.szVertexFile, ".vert");
	AppendText(source.szFragmentFile, szBase);
	AppendText(source.szFragmentFile, ".frag");
	source.nFeatures = nFeatures;
}

// Null is no link failure: it means a park index outside the table or a detail level the device
// does not use. World::LoadShaderVariants walks 18 slots, of which 6 match; at level 2, slot 11
// (kind 1, rewind 1, detail 2) is built and slot 10 stays null.
ShaderWorld* World::LoadShader(int nKind, int nRewind, int nDetail)
{
	if (nDetail != GetDetailLevel() || nParkIndex < 0 || nParkIndex >= k_nNumWorlds)
		return nullptr;
	ShaderWorldSource source;
	ShaderWorld_GetSource(nKind, nRewind, nDetail, IsTechnique2(), g_pWorldInfo[nParkIndex], source);

	ShaderWorld* pVariant = new ShaderWorld();
	pVariant->CopyFrom(Shader::GetCachedShader(source.szDefines, source.szVertexFile, source.szDefines,
		source.szFragmentFile));
	pVariant->nFeatures = source.nFeatures;

	// Starts false so that program 0, which GL is not asked about, also counts as not linked.
	GLint nStatus = GL_FALSE;
	if (pVariant->nProgram != 0)
		glGetProgramiv(pVariant->nProgram, GL_LINK_STATUS, &nStatus);
	// Asking an unlinked program for uniforms, or binding it, is a GL error.
	pVariant->bLinked = nStatus == GL_TRUE;
	if (!pVariant->bLinked)
		return pVariant;

	auto lookUp = [pVariant](int nFirst, int nLast) {
		for (int i = nFirst; i <= nLast; ++i)
			pVariant->pnUniformLocations[i] = glGetUniformLocation(pVariant->nProgram, ShaderWorld::k_pszUniformNames[i]);
	};
	const uint8_t nFeatures = source.nFeatures;
	if (nFeatures & ShaderWorld::k_nFeatureEyeSpecular)
	{
		lookUp(ShaderWorld::eEyePosition, ShaderWorld::eEyePosition);
		lookUp(ShaderWorld::eSpecularRotation, ShaderWorld::eSpecularRotation);
		lookUp(ShaderWorld::eSpecular, ShaderWorld::eSpecular);
	}
	if (nFeatures & ShaderWorld::k_nFeatureRewind)
		lookUp(ShaderWorld::eRewindEffect, ShaderWorld::eRewindEffect);
	if (nFeatures & ShaderWorld::k_nFeatureGamma)
		lookUp(ShaderWorld::eGamma, ShaderWorld::eGamma);
	if (nFeatures & ShaderWorld::k_nFeatureBrightness)
		lookUp(ShaderWorld::eBrightness, ShaderWorld::eBrightness);
	lookUp(ShaderWorld::eAlphaLevel, ShaderWorld::eAlphaLevel);
	if (nFeatures & ShaderWorld::k_nFeatureComposite)
		lookUp(ShaderWorld::eBlueBlendMode, ShaderWorld::eGreenSpecular);
	if (nFeatures & ShaderWorld::k_nFeatureZOffset)
		lookUp(ShaderWorld::eZOffset, ShaderWorld::eMinZOffset);

	static const struct { const char* szName; int nUnit; } k_pSamplers[] = {
		{"tex", ShaderWorld::k_nUnitBase},
		{"texCubeMap", ShaderWorld::k_nUnitCubeMap},
		{"texSpecular", ShaderWorld::k_nUnitSpecular},
		{"texSignage", ShaderWorld::k_nUnitSignage},
		{"texLightmap", ShaderWorld::k_nUnitLightmap},
	};
	pVariant->bInUse = true;
	// glUniform1i writes to the program in use, so it has to be bound here; the units then stay
	// stored in the program.
	glUseProgram(pVariant->nProgram);
	for (const auto& sampler : k_pSamplers)
	{
		const GLint nLocation = glGetUniformLocation(pVariant->nProgram, sampler.szName);
		if (nLocation != -1)
			glUniform1i(nLocation, sampler.nUnit);
	}
	pVariant->bInUse = false;
	glUseProgram(0);
	return pVariant;
}
