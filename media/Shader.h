#pragma once

#include <GLES2/gl2.h>

// A linked GL ES 2.0 program with the locations of the three uniforms almost every shader has.
// Programs come only from the process-wide cache (GetCachedShader), keyed by four strings, and
// live, with their shader objects, until the game's shut-down releases the whole cache
// (Shader_ReleaseCache).
//
// Every user keeps its own record that begins with these fields (ShaderObject and the like),
// filled by CopyFrom: a copy remembers the cache record in pCachedFrom and never deletes GL
// objects; only a record of a user's own making (pCachedFrom null) does, in Release.
//
// Drawing with a record: set bInUse, glUseProgram(nProgram), upload u_m44ModelViewProjection
// (MatrixStack_ModelViewProjection) and the other uniforms, draw, clear bInUse, glUseProgram(0).
//
// Attribute slots are fixed for every program and bound before linking: a_v4Position 0, a_v4Color
// 1, a_v3TexCoord / a_v2TexCoord 2, a_v3Normal 3, a_v3MatrixX / a_v2TexCoord3 4, a_v3MatrixY /
// a_v4Color2 5, a_v3MatrixZ / a_fDistanceScaleFade 6, a_v2TexCoord2 7, a_v4Color3 10. A program
// declares at most one name of each slot.
//
// Sources are "shaders/<name>.vert" and ".frag" files, from the documents folder when one is there,
// else from the resources, GLSL ES 1.00 without a #version line: the caller's defines (zero or more
// "#define" lines, each ending in a newline) and one newline are put in front of the text.
// Main thread only, with the GL context current.
class Shader
{
public:
	// Never null. The same four strings give the same record for the whole run; none may be null
	// ("" means no defines). A program that fails to compile or link is cached like a good one
	// (its locations are -1, which uniform calls ignore) and reported once, when it is built.
	static Shader* GetCachedShader(const char* szVertexDefines, const char* szVertexFile,
		const char* szFragmentDefines, const char* szFragmentFile);

	// Copies every field of the cache record pCached and points pCachedFrom at it.
	void CopyFrom(Shader* pCached);

	// Deletes the GL objects when this record made them itself (pCachedFrom null); clears the
	// names either way.
	void Release();

	// False for a null record, one with no program, or one whose program failed to link: a failed
	// program is cached like a good one, and asking it for locations is a GL error.
	static bool IsLinked(const Shader* pShader);

	GLuint nVertexShader = 0;
	GLuint nFragmentShader = 0;
	GLuint nProgram = 0;
	bool bInUse = false;
	GLint nModelViewProjectionLocation = -1;   // u_m44ModelViewProjection
	GLint nTextureMatrixLocation = -1;         // u_m44Texture
	GLint nColourLocation = -1;                // u_v4Color
	Shader* pCachedFrom = nullptr;
};

// Releases a record the caller owns (its GL objects only when it made them itself) and deletes it;
// the pointer becomes null. Nothing happens for a null pointer.
void Shader_DeleteRecord(Shader*& pShader);

// The record of a mesh shader: the Shader fields, then the locations ObjectMesh fills.
struct ShaderObject : public Shader
{
	GLint nLightDirLocation = -1;         // u_v3LightDir
	GLint nEyePositionLocation = -1;      // u_v3EyePosition
	GLint nModelLocation = -1;            // u_m44Model
	GLint nNormalTransformLocation = -1;  // u_m33NormalTransform
	GLint nBrightnessLocation = -1;       // u_fBrightness
};

// How much the cache holds: programs, compiled vertex and fragment shader objects, and the room
// the program table has before it must grow. For diagnostics and tests.
struct ShaderCacheCounts
{
	int nPrograms = 0;
	int nProgramCapacity = 0;
	int nVertexShaders = 0;
	int nFragmentShaders = 0;
};
ShaderCacheCounts Shader_GetCacheCounts();

// Deletes every cached program and shader object and frees the cache's records: the last step of
// the game's shut-down, after every user has released its own copies. Afterwards the cache is
// empty and the next GetCachedShader builds afresh. Records copied from the cache keep their
// (now deleted) names and must not be drawn with.
void Shader_ReleaseCache();

// The exact source text a shader file compiles from (defines, newline, file) in a new[] buffer
// the caller deletes; only the defines and the newline when the file is found nowhere, so that
// the compile fails rather than the game. Exposed for tests.
char* Shader_LoadShaderFileToMemory(const char* szFile, const char* szDefines);
