#include "media/ObjectMesh.h"

void ObjectMesh::InitialiseShaderUniforms(ShaderObject* pShader)
{
	if (!pShader)
		return;
	const GLuint nProgram = pShader->nProgram;
	pShader->nEyePositionLocation = glGetUniformLocation(nProgram, "u_v3EyePosition");
	pShader->nLightDirLocation = glGetUniformLocation(nProgram, "u_v3LightDir");
	pShader->nColourLocation = glGetUniformLocation(nProgram, "u_v4Color");
	pShader->nModelLocation = glGetUniformLocation(nProgram, "u_m44Model");
	pShader->nNormalTransformLocation = glGetUniformLocation(nProgram, "u_m33NormalTransform");
	pShader->nBrightnessLocation = glGetUniformLocation(nProgram, "u_fBrightness");
	const GLint nNormalMap = glGetUniformLocation(nProgram, "texNormalMap");
	const GLint nDiffuseMap = glGetUniformLocation(nProgram, "texDiffuseMap");
	const GLint nCubeMap = glGetUniformLocation(nProgram, "texCubeMap");
	const GLint nSpecularWearAoMap = glGetUniformLocation(nProgram, "texSpecularWearAoMap");

	// A program that failed to link cannot be bound; its samplers have nothing to point.
	GLint nLinked = GL_FALSE;
	if (nProgram != 0)
		glGetProgramiv(nProgram, GL_LINK_STATUS, &nLinked);
	if (nLinked != GL_TRUE)
		return;
	pShader->bInUse = true;
	glUseProgram(nProgram);
	glUniform1i(nNormalMap, 0);
	glUniform1i(nDiffuseMap, 1);
	glUniform1i(nCubeMap, 2);
	glUniform1i(nSpecularWearAoMap, 3);
	pShader->bInUse = false;
	glUseProgram(0);
}
