#pragma once

#include "media/Shader.h"

// Meshes drawn with the mesh shaders (the hand). So far only their shader set-up.
class ObjectMesh
{
public:
	// Fills the mesh-shader locations of a record whose Shader fields were copied from the cache
	// (u_v4Color looked up again), and points its samplers at texture units: texNormalMap 0,
	// texDiffuseMap 1, texCubeMap 2, texSpecularWearAoMap 3. Leaves program 0 bound.
	static void InitialiseShaderUniforms(ShaderObject* pShader);
};
