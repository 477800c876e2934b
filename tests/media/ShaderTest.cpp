/*
 * Tests the shader cache, from finding and joining source text to drawing with the cached
 * programs. A program is keyed by its two files and their defines, its shader objects are shared
 * between programs, and failed builds are cached as well. The cache outlives each test, so the
 * tests compare counts before and after or use keys of their own. Copies refer to a cached program
 * without owning it. The last tests run matrix stacks, vertex buffers and programs together and
 * check the pixels.
 */
#include "media/MatrixStack.h"
#include "media/ObjectMesh.h"
#include "media/Shader.h"
#include "media/VertexBufferTemplate.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <cstring>
#include <string>

// The cache lives for the process, so every test names its own files or defines.
class ShaderCache : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// Our own shaders come from the build's resources; a test's own files go into a private
		// documents folder, which the lookup searches first.
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	}

	// The loader returns an array from new[] that the caller must delete; it is copied into a
	// string first so the tests cannot leak it.
	std::string Source(const char* szFile, const char* szDefines)
	{
		char* szText = Shader_LoadShaderFileToMemory(szFile, szDefines);
		std::string sText = szText;
		delete[] szText;
		return sText;
	}

	TempFolders temp;
};

// With defines the text is the defines, one added newline and the file. Empty or null defines add
// nothing, not even the newline, so the file arrives byte for byte.
TEST_F(ShaderCache, PutsTheDefinesAndOneNewLineInFrontOfTheFile)
{
	ASSERT_TRUE(temp.WriteDocument("shaders/exact.vert", "void main() {}\n"));
	EXPECT_EQ(Source("shaders/exact.vert", ""), "void main() {}\n");
	EXPECT_EQ(Source("shaders/exact.vert", nullptr), "void main() {}\n");
	EXPECT_EQ(Source("shaders/exact.vert", "#define A\n#define B\n"), "#define A\n#define B\n\nvoid main() {}\n");

	// Missing everywhere: the defines alone, which cannot compile.
	EXPECT_EQ(Source("shaders/nowhere.vert", "#define A\n"), "#define A\n\n");
	EXPECT_EQ(Source("shaders/nowhere.vert", ""), "");
}

TEST_F(ShaderCache, ReadsADocumentsCopyBeforeTheResource)
{
	// Read before the documents copy exists, which proves that the resource is there to be
	// overridden. The test loads text only and builds no program, so the process-wide cache never
	// holds the replaced source under a name other tests use.
	const std::string sResource = Source("shaders/xyz_uv.vert", "");
	ASSERT_NE(sResource.find("a_v4Position"), std::string::npos) << "the build copies content/shaders to res/";
	ASSERT_TRUE(temp.WriteDocument("shaders/xyz_uv.vert", "// updated\n"));
	EXPECT_EQ(Source("shaders/xyz_uv.vert", ""), "// updated\n");
}

TEST_F(ShaderCache, GivesOneRecordPerKeyAndSharesShaderObjects)
{
	// The arguments are vertex defines, vertex file, fragment defines and fragment file. The two
	// calls differ in the vertex defines alone, so they get two programs and two vertex shaders
	// but share one fragment shader.
	Shader* pFirst = Shader::GetCachedShader("#define KEY_ONE\n", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag");
	Shader* pSecond = Shader::GetCachedShader("#define KEY_TWO\n", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag");
	ASSERT_NE(pFirst, nullptr);
	EXPECT_NE(pFirst, pSecond);
	EXPECT_NE(pFirst->nProgram, pSecond->nProgram);
	EXPECT_NE(pFirst->nVertexShader, pSecond->nVertexShader);
	EXPECT_EQ(pFirst->nFragmentShader, pSecond->nFragmentShader) << "same fragment file and defines";
	EXPECT_EQ(Shader::GetCachedShader("#define KEY_ONE\n", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag"), pFirst);

	const ShaderCacheCounts before = Shader_GetCacheCounts();
	// The same vertex key with new fragment defines: one more program, one more fragment shader
	// and no new vertex shader.
	Shader* pThird = Shader::GetCachedShader("#define KEY_ONE\n", "shaders/xyz_uv.vert", "#define F\n", "shaders/xyz_uv.frag");
	EXPECT_EQ(pThird->nVertexShader, pFirst->nVertexShader);
	const ShaderCacheCounts after = Shader_GetCacheCounts();
	EXPECT_EQ(after.nPrograms, before.nPrograms + 1);
	EXPECT_EQ(after.nVertexShaders, before.nVertexShaders);
	EXPECT_EQ(after.nFragmentShaders, before.nFragmentShaders + 1);

	GLint nLinked = GL_FALSE;
	glGetProgramiv(pFirst->nProgram, GL_LINK_STATUS, &nLinked);
	EXPECT_EQ(nLinked, GL_TRUE);
	// Uniforms that the shader does not have are reported as -1, which glUniform calls silently
	// ignore.
	EXPECT_NE(pFirst->nModelViewProjectionLocation, -1);
	EXPECT_EQ(pFirst->nTextureMatrixLocation, -1);
	EXPECT_EQ(pFirst->nColourLocation, -1);
	// The cache's own record has no origin; only copies point back to the record they were made
	// from.
	EXPECT_EQ(pFirst->pCachedFrom, nullptr);
}

TEST_F(ShaderCache, GrowsPastItsFirstCapacityKeepingTheRecords)
{
	// This first request also makes sure that the table has been allocated before its capacity is
	// read.
	Shader* pEarly = Shader::GetCachedShader("", "shaders/xyz_uv.vert", "#define GROW_FIRST\n", "shaders/xyz_uv.frag");
	const ShaderCacheCounts start = Shader_GetCacheCounts();
	ASSERT_GE(start.nProgramCapacity, 32);
	const GLuint nEarlyProgram = pEarly->nProgram;

	// The upper bound is included, so the table ends one past its capacity. With 5 programs and
	// room for 32, i runs from 5 to 32, adds 28 and reaches 33, and the capacity must double to
	// 64.
	for (int i = start.nPrograms; i <= start.nProgramCapacity; ++i)
	{
		const std::string sDefines = "#define GROW_" + std::to_string(i) + "\n";
		Shader::GetCachedShader("", "shaders/xyz_uv.vert", sDefines.c_str(), "shaders/xyz_uv.frag");
	}
	const ShaderCacheCounts grown = Shader_GetCacheCounts();
	EXPECT_EQ(grown.nPrograms, start.nProgramCapacity + 1);
	EXPECT_EQ(grown.nProgramCapacity, 2 * start.nProgramCapacity);
	// The same pointer must come back after growth, since callers keep Shader pointers and a moved
	// record would leave them dangling.
	EXPECT_EQ(Shader::GetCachedShader("", "shaders/xyz_uv.vert", "#define GROW_FIRST\n", "shaders/xyz_uv.frag"), pEarly);
	EXPECT_EQ(pEarly->nProgram, nEarlyProgram);
}

// The file names must not be used by other tests with the same empty defines, or the cache could
// answer before this test has captured the diagnostic. Either text may be null, in which case that
// file is not written.
struct FailureCase
{
	const char* szName;
	const char* szVertexFile;
	const char* szVertexText;   // null: not written
	const char* szFragmentFile;
	const char* szFragmentText;
	const char* szReport;       // a word the one diagnostic contains
};

void PrintTo(const FailureCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ShaderFailures : public ShaderCache, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ShaderFailures, AreCachedAndReportedOnce)
{
	const FailureCase& c = GetParam();
	if (c.szVertexText)
	{
		ASSERT_TRUE(temp.WriteDocument(c.szVertexFile, c.szVertexText));
	}
	if (c.szFragmentText)
	{
		ASSERT_TRUE(temp.WriteDocument(c.szFragmentFile, c.szFragmentText));
	}

	::testing::internal::CaptureStderr();
	// A failed build still yields a record, so callers need no null check. It carries a program
	// that is not linked and uniform locations of -1.
	Shader* pFailed = Shader::GetCachedShader("", c.szVertexFile, "", c.szFragmentFile);
	const std::string sFirstReport = ::testing::internal::GetCapturedStderr();
	ASSERT_NE(pFailed, nullptr);
	EXPECT_NE(sFirstReport.find(c.szReport), std::string::npos) << sFirstReport;
	// Starts at the opposite of the expected value, so a query that writes nothing fails the test.
	GLint nLinked = GL_TRUE;
	glGetProgramiv(pFailed->nProgram, GL_LINK_STATUS, &nLinked);
	EXPECT_EQ(nLinked, GL_FALSE);
	EXPECT_EQ(pFailed->nModelViewProjectionLocation, -1);

	const ShaderCacheCounts before = Shader_GetCacheCounts();
	::testing::internal::CaptureStderr();
	// The second request must hit the cached failure: same record, silent, with no shader or
	// program built again. A caller that asks every frame would otherwise compile and report every
	// frame.
	EXPECT_EQ(Shader::GetCachedShader("", c.szVertexFile, "", c.szFragmentFile), pFailed);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
	const ShaderCacheCounts after = Shader_GetCacheCounts();
	EXPECT_EQ(after.nPrograms, before.nPrograms);
	EXPECT_EQ(after.nVertexShaders, before.nVertexShaders);
	EXPECT_EQ(after.nFragmentShaders, before.nFragmentShaders);
}

// MissingFile names a vertex file found nowhere. SyntaxError lacks the semicolon after vec4(1.0).
// In LinkError each shader compiles alone, but the fragment shader reads a varying that the vertex
// shader never declares, so only linking can fail.
INSTANTIATE_TEST_SUITE_P(Kinds, ShaderFailures,
	::testing::Values(FailureCase{"MissingFile", "shaders/missing_everywhere.vert", nullptr, "shaders/xyz_uv.frag",
						  nullptr, "missing"},
		FailureCase{"SyntaxError", "shaders/xyz_uv.vert", nullptr, "shaders/broken.frag",
			"precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0) }\n", "does not compile"},
		FailureCase{"LinkError", "shaders/no_varying.vert",
			"attribute vec4 a_v4Position;\nvoid main() { gl_Position = a_v4Position; }\n", "shaders/needs_varying.frag",
			"precision mediump float;\nvarying vec2 v_v2Lost;\nvoid main() { gl_FragColor = vec4(v_v2Lost, 0.0, 1.0); }\n",
			"does not link"}),
	[](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.szName); });

// Attribute locations take effect only when a program is linked, so they have to be bound before
// that. Vertex buffers can then rely on the same slot numbers for every program.
TEST_F(ShaderCache, BindsTheFixedAttributeSlotsBeforeLinking)
{
	const char* szFragment = "precision mediump float;\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }\n";
	ASSERT_TRUE(temp.WriteDocument("shaders/slots.frag", szFragment));
	// Every attribute feeds the output, because the linker may drop an unused one and its location
	// would then read -1.
	ASSERT_TRUE(temp.WriteDocument("shaders/slots_a.vert",
		"attribute vec4 a_v4Position; attribute vec4 a_v4Color; attribute vec2 a_v2TexCoord;\n"
		"attribute vec3 a_v3Normal; attribute vec3 a_v3MatrixX; attribute vec3 a_v3MatrixY;\n"
		"attribute vec3 a_v3MatrixZ; attribute vec2 a_v2TexCoord2; attribute vec4 a_v4Color3;\n"
		"varying vec4 v;\n"
		"void main() { v = a_v4Color + vec4(a_v2TexCoord, a_v2TexCoord2) + a_v4Color3\n"
		"  + vec4(a_v3Normal + a_v3MatrixX + a_v3MatrixY + a_v3MatrixZ, 0.0); gl_Position = a_v4Position; }\n"));
	// A second shader is needed because some names share a slot: a_v3TexCoord has slot 2 like
	// a_v2TexCoord, and a_v2TexCoord3, a_v4Color2 and a_fDistanceScaleFade have 4, 5 and 6 like
	// the three matrix rows. One program cannot show both names of a slot.
	ASSERT_TRUE(temp.WriteDocument("shaders/slots_b.vert",
		"attribute vec4 a_v4Position; attribute vec3 a_v3TexCoord; attribute vec2 a_v2TexCoord3;\n"
		"attribute vec4 a_v4Color2; attribute float a_fDistanceScaleFade;\n"
		"varying vec4 v;\n"
		"void main() { v = vec4(a_v3TexCoord, a_fDistanceScaleFade) + vec4(a_v2TexCoord3, 0.0, 0.0) + a_v4Color2;\n"
		"  gl_Position = a_v4Position; }\n"));

	struct Slot
	{
		const char* szName;
		GLint nSlot;
	};
	const GLuint nProgramA = Shader::GetCachedShader("", "shaders/slots_a.vert", "", "shaders/slots.frag")->nProgram;
	for (const Slot& slot : {Slot{"a_v4Position", 0}, Slot{"a_v4Color", 1}, Slot{"a_v2TexCoord", 2},
			 Slot{"a_v3Normal", 3}, Slot{"a_v3MatrixX", 4}, Slot{"a_v3MatrixY", 5}, Slot{"a_v3MatrixZ", 6},
			 Slot{"a_v2TexCoord2", 7}, Slot{"a_v4Color3", 10}})
		EXPECT_EQ(glGetAttribLocation(nProgramA, slot.szName), slot.nSlot) << slot.szName;
	const GLuint nProgramB = Shader::GetCachedShader("", "shaders/slots_b.vert", "", "shaders/slots.frag")->nProgram;
	for (const Slot& slot : {Slot{"a_v4Position", 0}, Slot{"a_v3TexCoord", 2}, Slot{"a_v2TexCoord3", 4},
			 Slot{"a_v4Color2", 5}, Slot{"a_fDistanceScaleFade", 6}})
		EXPECT_EQ(glGetAttribLocation(nProgramB, slot.szName), slot.nSlot) << slot.szName;
}

TEST_F(ShaderCache, UserCopiesKeepTheCacheRecordAlive)
{
	Shader* pCached = Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag");
	Shader copy;
	// CopyFrom takes over the program's number and remembers the record it came from; that link
	// tells Release to forget the program rather than delete it.
	copy.CopyFrom(pCached);
	EXPECT_EQ(copy.pCachedFrom, pCached);
	EXPECT_EQ(copy.nProgram, pCached->nProgram);
	copy.Release();
	EXPECT_EQ(copy.nProgram, 0u);
	EXPECT_TRUE(glIsProgram(pCached->nProgram)) << "a copy never deletes the cache's program";
}

TEST_F(ShaderCache, ReleasingTheCacheDeletesEveryProgramAndShaderObject)
{
	Shader* pFirst = Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag");
	Shader* pSecond = Shader::GetCachedShader("#define RELEASED\n", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag");
	// The object numbers are saved now because the records must not be read once the cache has
	// been released.
	const GLuint nFirstProgram = pFirst->nProgram;
	const GLuint nSecondProgram = pSecond->nProgram;
	// Three shaders, not four: both programs use the same fragment shader.
	const GLuint pnShaders[] = {pFirst->nVertexShader, pFirst->nFragmentShader, pSecond->nVertexShader};
	ASSERT_TRUE(glIsProgram(nFirstProgram));
	ASSERT_GT(Shader_GetCacheCounts().nPrograms, 1);

	// A record of the caller's own that came from the cache goes without its program.
	Shader* pRecord = new Shader;
	pRecord->CopyFrom(pFirst);
	// Takes the pointer by reference and sets it to null, so the second call below receives null
	// and must do nothing.
	Shader_DeleteRecord(pRecord);
	EXPECT_EQ(pRecord, nullptr);
	Shader_DeleteRecord(pRecord);
	EXPECT_TRUE(glIsProgram(nFirstProgram));

	// Still holds the number of the first program when the cache goes, which makes its own later
	// release the risky step.
	Shader copy;
	copy.CopyFrom(pFirst);
	Shader_ReleaseCache();

	const ShaderCacheCounts released = Shader_GetCacheCounts();
	EXPECT_EQ(released.nPrograms, 0);
	EXPECT_EQ(released.nProgramCapacity, 0);
	EXPECT_EQ(released.nVertexShaders, 0);
	EXPECT_EQ(released.nFragmentShaders, 0);
	// GL keeps a deleted program alive while it is current, and a deleted shader while it is
	// attached to a program. These checks therefore also show that nothing still holds the
	// objects.
	EXPECT_FALSE(glIsProgram(nFirstProgram));
	EXPECT_FALSE(glIsProgram(nSecondProgram));
	for (GLuint nShader : pnShaders)
		EXPECT_FALSE(glIsShader(nShader)) << "shader object " << nShader;
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	// A copy made before stays a plain record; releasing it deletes nothing a second time.
	copy.Release();
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	// The cache builds afresh, and a second release of an empty cache does nothing.
	Shader* pAgain = Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag");
	EXPECT_TRUE(glIsProgram(pAgain->nProgram));
	// Exactly 1, as the released cache has forgotten all programs of this and earlier tests.
	EXPECT_EQ(Shader_GetCacheCounts().nPrograms, 1);
	Shader_ReleaseCache();
	Shader_ReleaseCache();
	EXPECT_EQ(Shader_GetCacheCounts().nPrograms, 0);
}

// Follows a mesh shader from the cache into a copy whose extra uniform locations and texture units
// are then filled in by ObjectMesh.
TEST_F(ShaderCache, MeshShaderUniformsAndSamplers)
{
	// Each uniform contributes to the result in both shaders; an unused one could be optimised
	// away and its location would be -1 for the wrong reason.
	ASSERT_TRUE(temp.WriteDocument("shaders/mesh.vert",
		"attribute vec4 a_v4Position; attribute vec3 a_v3Normal; attribute vec2 a_v2TexCoord;\n"
		"uniform mat4 u_m44ModelViewProjection; uniform mat4 u_m44Model; uniform mat3 u_m33NormalTransform;\n"
		"uniform vec3 u_v3LightDir; uniform vec3 u_v3EyePosition;\n"
		"varying vec2 v_uv; varying float v_light;\n"
		"void main() { gl_Position = u_m44ModelViewProjection * a_v4Position; v_uv = a_v2TexCoord;\n"
		"  vec3 n = u_m33NormalTransform * a_v3Normal; vec4 w = u_m44Model * a_v4Position;\n"
		"  v_light = dot(n, u_v3LightDir) + dot(w.xyz, u_v3EyePosition); }\n"));
	ASSERT_TRUE(temp.WriteDocument("shaders/mesh.frag",
		"precision mediump float;\n"
		"uniform sampler2D texNormalMap; uniform sampler2D texDiffuseMap; uniform samplerCube texCubeMap;\n"
		"uniform sampler2D texSpecularWearAoMap; uniform vec4 u_v4Color; uniform float u_fBrightness;\n"
		"varying vec2 v_uv; varying float v_light;\n"
		"void main() { gl_FragColor = texture2D(texNormalMap, v_uv) + texture2D(texDiffuseMap, v_uv)\n"
		"  + textureCube(texCubeMap, vec3(v_uv, 1.0)) + texture2D(texSpecularWearAoMap, v_uv)\n"
		"  + u_v4Color * u_fBrightness * v_light; }\n"));

	ShaderObject mesh;
	// The copy has its own locations, but the program is the cache's, so sampler values set
	// through the copy are stored in the shared program.
	mesh.CopyFrom(Shader::GetCachedShader("", "shaders/mesh.vert", "", "shaders/mesh.frag"));
	ObjectMesh::InitialiseShaderUniforms(&mesh);
	EXPECT_NE(mesh.nLightDirLocation, -1);
	EXPECT_NE(mesh.nEyePositionLocation, -1);
	EXPECT_NE(mesh.nModelLocation, -1);
	EXPECT_NE(mesh.nNormalTransformLocation, -1);
	EXPECT_NE(mesh.nBrightnessLocation, -1);
	EXPECT_NE(mesh.nColourLocation, -1);
	EXPECT_FALSE(mesh.bInUse);
	// Setting a sampler needs the program to be current, so the initialisation has to unbind it
	// again; a program left bound would receive later glUniform calls meant for another.
	GLint nBound = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &nBound);
	EXPECT_EQ(nBound, 0);

	// The order is the expected texture unit, 0 to 3. Uniforms start at 0 after linking, so the
	// first entry would match even if it were never set; the other three show that the units are
	// assigned.
	const char* pszSamplers[] = {"texNormalMap", "texDiffuseMap", "texCubeMap", "texSpecularWearAoMap"};
	for (GLint nUnit = 0; nUnit < 4; ++nUnit)
	{
		GLint nValue = -1;
		glGetUniformiv(mesh.nProgram, glGetUniformLocation(mesh.nProgram, pszSamplers[nUnit]), &nValue);
		EXPECT_EQ(nValue, nUnit) << pszSamplers[nUnit];
	}
}

// The whole path: matrix stacks, a cached program, a streamed vertex buffer, read back.
class QuadDrawing : public ShaderCache
{
protected:
	// The matrix stacks are shared by the whole process, so they are reset before and after each
	// test. The mode is left on model-view, which is the stack the tests then push and rotate.
	void SetUp() override
	{
		ShaderCache::SetUp();
		MatrixStack_Reset();
		MatrixStack_MatrixMode(k_nMatrixModeProjection);
		MatrixStack_Orthof(0.0f, 64.0f, 0.0f, 64.0f, -1.0f, 1.0f);   // one unit per pixel, y up
		MatrixStack_MatrixMode(k_nMatrixModeModelView);
	}
	void TearDown() override
	{
		MatrixStack_Reset();
		// Zero means that the test made no texture.
		if (nTexture)
			glDeleteTextures(1, &nTexture);
		ShaderCache::TearDown();
	}

	// A 2 x 2 texture: red, green at the bottom; blue, white at the top.
	void MakeTexture(bool bWhite)
	{
		const uint8_t pnQuarters[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
		const uint8_t pnWhite[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
		glGenTextures(1, &nTexture);
		// The texture stays bound after this method; Draw does not bind one and relies on it.
		glBindTexture(GL_TEXTURE_2D, nTexture);
		// The default minifying filter wants mipmaps, and with a single level the texture would
		// count as incomplete. Nearest sampling also keeps the texel colours unmixed, so pixels
		// can be compared with exact values.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, bWhite ? pnWhite : pnQuarters);
	}

	// Fills the buffer's mapped vertex and index memory for one quad, so it must run after
	// Initialise and AddIndexBuffer and before Unlock. The buffer needs room for 4 vertices and 6
	// indices.
	template <unsigned int nCode>
	static void WriteQuad(VertexBufferTemplate<nCode>& quad, float x0, float y0, float x1, float y1, uint32_t nColour)
	{
		// Each row is x, y, u, v. The corners run bottom left, bottom right, top left, top right,
		// so the full texture covers the quad upright.
		const float pfCorners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1}, {x1, y1, 1, 1}};
		for (int i = 0; i < 4; ++i)
		{
			uint8_t* pVertex = quad.pVertexData + i * quad.k_nStride;
			memcpy(pVertex, pfCorners[i], sizeof(pfCorners[i]));
			// Decided at compile time: a layout without a colour has a negative offset, and
			// writing there would land in front of the vertex.
			if constexpr (VertexLayout<nCode>::nColourOffset >= 0)
				memcpy(pVertex + VertexLayout<nCode>::nColourOffset, &nColour, 4);
		}
		// Two triangles that share the diagonal between corners 1 and 2, both counter-clockwise
		// when x1 > x0 and y1 > y0.
		const uint16_t pnIndices[6] = {0, 1, 2, 2, 1, 3};
		memcpy(quad.pnIndexData, pnIndices, sizeof(pnIndices));
	}

	// Expects the quad's Enable to have run just before, since it draws from whatever buffers and
	// attributes are bound. Afterwards it unbinds them all, so each draw needs a new Enable.
	static void Draw(Shader* pShader)
	{
		float pfMvp[16];
		MatrixStack_ModelViewProjection(pfMvp);
		pShader->bInUse = true;
		glUseProgram(pShader->nProgram);
		glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
		// With an index buffer bound, the null pointer is a byte offset of 0 into it.
		glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
		pShader->bInUse = false;
		glUseProgram(0);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		// Slots 0, 1 and 2 are position, colour and texture coordinate. Disabling one that the
		// layout never enabled does no harm.
		for (GLuint nSlot : {0u, 1u, 2u})
			glDisableVertexAttribArray(nSlot);
	}

	GLuint nTexture = 0;
};

TEST_F(QuadDrawing, TexturedQuadReadsBackItsTexels)
{
	MakeTexture(false);
	VertexBufferTemplate<305u> quad;
	// The order matters: create both buffers, write them, Unlock with the counts used, then Enable
	// and draw.
	ASSERT_TRUE(quad.Initialise(4, 2));
	ASSERT_TRUE(quad.AddIndexBuffer(6, 2));
	WriteQuad(quad, 0.0f, 0.0f, 64.0f, 64.0f, 0);
	ASSERT_TRUE(quad.Unlock(4, 6));
	quad.Enable();
	Draw(Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag"));

	// The quad fills the 64 x 64 area, so each of the 2 x 2 texels covers 32 x 32 pixels. The four
	// points lie in the middle of these squares, far from any edge between colours; (48, 16) falls
	// in the right half of the bottom row, which is green.
	EXPECT_TRUE(PixelNear(ReadPixel(16, 16), Rgba{255, 0, 0, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(48, 16), Rgba{0, 255, 0, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(16, 48), Rgba{0, 0, 255, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(48, 48), Rgba{255, 255, 255, 255}));
}

TEST_F(QuadDrawing, ColouredQuadFollowsTheModelViewStack)
{
	// With white texels the vertex colour should reach the screen unchanged.
	MakeTexture(true);
	VertexBufferTemplate<8497u> quad;
	ASSERT_TRUE(quad.Initialise(4, 2));
	ASSERT_TRUE(quad.AddIndexBuffer(6, 2));
	// A 16 x 8 quad at the origin, coloured (255, 128, 0, 255) in the vertex bytes.
	WriteQuad(quad, 0.0f, 0.0f, 16.0f, 8.0f, 0xFF0080FFu);
	ASSERT_TRUE(quad.Unlock(4, 6));

	// Turned a quarter turn about z and moved to the middle: it covers x 24..32, y 32..48.
	ASSERT_TRUE(MatrixStack_PushMatrix());
	// The matrix is stored by columns, so elements 12 and 13 are the x and y of the translation.
	// The rotation that follows is applied to the vertices first: corner (16, 8) turns to (-8, 16)
	// and then moves to (24, 48).
	MatrixStack_GetCurrentTop()[12] = 32.0f;
	MatrixStack_GetCurrentTop()[13] = 32.0f;
	MatrixStack_Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
	quad.Enable();
	Draw(Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag"));
	// The pop has to succeed, which shows that push and pop are balanced.
	ASSERT_TRUE(MatrixStack_PopMatrix());

	const Rgba orange{255, 128, 0, 255};
	const Rgba black{0, 0, 0, 255};
	EXPECT_TRUE(PixelNear(ReadPixel(28, 40), orange));
	// This point and the next lie just inside opposite corners of the turned quad, so its size and
	// position are checked along with its centre.
	EXPECT_TRUE(PixelNear(ReadPixel(25, 33), orange));
	EXPECT_TRUE(PixelNear(ReadPixel(31, 47), orange));
	EXPECT_TRUE(PixelNear(ReadPixel(34, 40), black)) << "the unrotated quad would reach here";
	// Just below and just above the quad's range of y 32 to 48.
	EXPECT_TRUE(PixelNear(ReadPixel(28, 30), black));
	EXPECT_TRUE(PixelNear(ReadPixel(28, 50), black));
	// Inside the 16 x 8 area at the origin, where the quad would appear if the model-view matrix
	// were ignored.
	EXPECT_TRUE(PixelNear(ReadPixel(8, 4), black));
}
