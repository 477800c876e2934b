#pragma once

#include <cstdint>

#include "media/Shader.h"

// The record of one park shader variant: the cached program's fields, what the variant was built
// with, and the locations of the park's own uniforms.
struct ShaderWorld : public Shader
{
	// Features: which groups of uniforms the variant has.
	static constexpr uint8_t k_nFeatureComposite = 0x01;    // the green and blue channel uniforms
	static constexpr uint8_t k_nFeatureZOffset = 0x02;
	static constexpr uint8_t k_nFeatureEyeSpecular = 0x04;
	static constexpr uint8_t k_nFeatureRewind = 0x08;
	static constexpr uint8_t k_nFeatureBrightness = 0x10;
	static constexpr uint8_t k_nFeatureGamma = 0x20;

	enum Uniform
	{
		eGamma = 0,
		eEyePosition,
		eRewindEffect,
		eBrightness,
		eSpecularRotation,
		eBlueBlendMode,
		eBlueIgnoreBaseColour,
		eBlueShadowColour,
		eBlueHighlightColour,
		eBlueBlendMult,
		eBlueBlendOffset,
		eBlueSpecular,
		eGreenBlendMode,
		eGreenIgnoreBaseColour,
		eGreenShadowColour,
		eGreenHighlightColour,
		eGreenBlendMult,
		eGreenBlendOffset,
		eGreenSpecular,
		eZOffset,
		eZClamp,
		eMinZOffset,
		eSpecular,
		eAlphaLevel,
		eUniformCount
	};
	// The uniform names, in the order of Uniform.
	static const char* const k_pszUniformNames[eUniformCount];

	// Sampler units every park variant is given.
	static constexpr int k_nUnitBase = 0;
	static constexpr int k_nUnitCubeMap = 1;
	static constexpr int k_nUnitSpecular = 2;
	static constexpr int k_nUnitSignage = 3;
	static constexpr int k_nUnitLightmap = 4;

	uint8_t nFeatures = 0;
	// False when the program did not link: its locations stay -1 and it must never be bound.
	bool bLinked = false;
	int32_t pnUniformLocations[eUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
		-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct WorldInfo;

// What a variant is built from: the two shader files, the defines line (its order matters: it keys
// the shader cache) and the features that decide which uniforms are looked up.
struct ShaderWorldSource
{
	char szVertexFile[256] = {};
	char szFragmentFile[256] = {};
	char szDefines[256] = {};
	uint8_t nFeatures = 0;
};

// The source of the variant of one kind (0 opaque, 1 decals and signage, 2 transparent), rewind
// look and detail level for a park of the given technique and park-table row.
void ShaderWorld_GetSource(int nKind, int nRewind, int nDetail, bool bTechnique2, const WorldInfo& row,
	ShaderWorldSource& source);
