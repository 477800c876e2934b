/*
 * Checks the park's lighting numbers and the shader programs that use them. A table test compares
 * the board brightness formula with fixed results. A second table builds each shader variant and
 * asks GL whether the uniforms its feature bits promise are active. The fixture tests then load a
 * variant through a World, run its update methods and read the uniforms back from the program.
 * Those tests share global state (performance class, world view, rewind effect, GL bindings), so
 * set-up and tear-down must stay paired.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "world/World.h"

namespace
{

struct BrightnessCase
{
	// Becomes the last part of the test's name, so it must be unique in the table and use only
	// characters gtest accepts in names.
	const char* szName;
	int nQuirk;
	VL::Vec3 v3Eye;
	// Need not be of unit length: IndoorCapped passes one of length 4.
	VL::Vec3 v3Axis;
	float fExpected;
};

class BoardBrightness : public ::testing::TestWithParam<BrightnessCase> {};

TEST_P(BoardBrightness, FollowsTheParkFormula)
{
	const BrightnessCase& c = GetParam();
	EXPECT_NEAR(World::GetBoardBrightness(c.nQuirk, c.v3Eye, c.v3Axis), c.fExpected, 2e-5f);
}

const VL::Vec3 k_v3Back(0.0f, 0.0f, 1.0f);

INSTANTIATE_TEST_SUITE_P(Table, BoardBrightness, ::testing::Values(
	// Indoor park: at the reference height c and m meet the floor; far below, the floor holds.
	BrightnessCase{"IndoorAtReference", 2, VL::Vec3(5.0f, 3.0f, 63.561836f), k_v3Back, 1.0f},
	BrightnessCase{"IndoorLow", 2, VL::Vec3(0.0f, 0.0f, 26.0f), k_v3Back, 0.85f},
	BrightnessCase{"IndoorFarBelow", 2, VL::Vec3(0.0f, 0.0f, -500.0f), k_v3Back, 0.85f},
	// Looking away from the light, the limit m caps c.
	BrightnessCase{"IndoorCapped", 2, VL::Vec3(0.0f, 0.0f, 300.0f), VL::Vec3(0.0f, 0.0f, 4.0f), 1.5f},
	BrightnessCase{"CentralAtOrigin", 1, VL::Vec3(25.943338f, 13.026357f, -97.56184f), k_v3Back, 1.2f},
	BrightnessCase{"CentralCapped", 1, VL::Vec3(325.943338f, 13.026357f, -97.56184f), VL::Vec3(1.0f, 0.0f, 0.0f), 1.3214363f},
	BrightnessCase{"CentralSecondPlane", 1, VL::Vec3(-31.38946f, 5.845337f, 145.24443f), k_v3Back, 1.0017428f},
	// Looking almost straight up or down: the horizontal part is used unscaled.
	BrightnessCase{"CentralSteepAxis", 1, VL::Vec3(325.943338f, 13.026357f, -97.56184f), VL::Vec3(0.1f, 0.995f, 0.0f), 1.4821436f},
	BrightnessCase{"OpeningsAhead", 3, VL::Vec3(0.0f, 0.0f, 243.2293f), k_v3Back, 1.2212934f},
	BrightnessCase{"OpeningsInnerBox", 3, VL::Vec3(0.0f, 0.0f, 134.66385f), k_v3Back, 1.2f},
	BrightnessCase{"OpeningsWest", 3, VL::Vec3(-176.06258f, 0.0f, 100.0f), VL::Vec3(0.0f, 0.0f, 1.0f), 1.5f},
	BrightnessCase{"NoFormula", 0, VL::Vec3(1000.0f, 0.0f, 1000.0f), k_v3Back, 1.0f}),
	[](const auto& info) { return std::string(info.param.szName); });

} // namespace

#include <string>

#include "support/GLTest.h"
#include "world/ShaderWorld.h"
#include "world/WorldInfo.h"

namespace
{

struct VariantCase
{
	bool bTechnique2;
	int nKind;
	int nRewind;
	int nDetail;
};

// Declared ahead because PrintTo calls it before its definition.
std::string VariantName(const VariantCase& c);

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of VariantCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const VariantCase& c, std::ostream* pOut)
{
	*pOut << VariantName(c);
}

// Each field goes into the name, which keeps the names unique as gtest requires. For example
// {true, 1, 1, 2} gives "Tech2Kind1RewindDetail2".
std::string VariantName(const VariantCase& c)
{
	return std::string(c.bTechnique2 ? "Tech2" : "Tech1") + "Kind" + std::to_string(c.nKind) +
		(c.nRewind ? "Rewind" : "") + "Detail" + std::to_string(c.nDetail);
}

// The full product of the four fields: 2 techniques x 3 kinds x 2 rewind states x 3 detail levels
// = 36 cases.
std::vector<VariantCase> AllVariants()
{
	std::vector<VariantCase> cases;
	for (int nTechnique = 0; nTechnique < 2; ++nTechnique)
		for (int nKind = 0; nKind < 3; ++nKind)
			for (int nRewind = 0; nRewind < 2; ++nRewind)
				for (int nDetail = 0; nDetail < 3; ++nDetail)
					cases.push_back({nTechnique == 1, nKind, nRewind, nDetail});
	return cases;
}

// WithParamInterface adds only the parameter, because the gtest base class already comes through
// GLTest; TestWithParam would bring in a second one.
class ParkShaderVariant : public GLTest, public ::testing::WithParamInterface<VariantCase> {};

// Every variant links, and every uniform that changes how it looks is active: one the compiler
// dropped would switch its feature off without a word.
TEST_P(ParkShaderVariant, LinksWithItsUniformsActive)
{
	const VariantCase& c = GetParam();
	// Fog, gamma and a signage mesh: the variants with the most defines.
	WorldInfo row = g_pWorldInfo[0];
	// row is a copy, so these changes do not reach the shared table or other tests.
	row.nFlags |= k_nWorldFlagFog;
	row.fGamma = 1.2f;
	row.szSignageMeshFile = "park_signage.bin";
	ShaderWorldSource source;
	ShaderWorld_GetSource(c.nKind, c.nRewind, c.nDetail, c.bTechnique2, row, source);
	Shader* pShader = Shader::GetCachedShader(source.szDefines, source.szVertexFile, source.szDefines,
		source.szFragmentFile);
	ASSERT_NE(pShader->nProgram, 0u);
	GLint nStatus = GL_FALSE;
	glGetProgramiv(pShader->nProgram, GL_LINK_STATUS, &nStatus);
	ASSERT_EQ(nStatus, GL_TRUE);

	// Gathered from two sources: the feature bits that GetSource reported, and, for the alpha
	// level and specular, the case's own technique, kind and detail.
	std::vector<int> expected;
	const uint8_t nFeatures = source.nFeatures;
	if ((nFeatures & ShaderWorld::k_nFeatureEyeSpecular) && c.nDetail > 0)
		expected.insert(expected.end(), {ShaderWorld::eEyePosition, ShaderWorld::eSpecularRotation});
	if (nFeatures & ShaderWorld::k_nFeatureRewind)
		expected.push_back(ShaderWorld::eRewindEffect);
	if (nFeatures & ShaderWorld::k_nFeatureBrightness)
		expected.push_back(ShaderWorld::eBrightness);
	if (nFeatures & ShaderWorld::k_nFeatureGamma)
		expected.push_back(ShaderWorld::eGamma);
	if (nFeatures & ShaderWorld::k_nFeatureZOffset)
		expected.insert(expected.end(), {ShaderWorld::eZOffset, ShaderWorld::eZClamp, ShaderWorld::eMinZOffset});
	// Walks the enum by value, so the composite uniforms must stay contiguous from eBlueBlendMode
	// to eGreenSpecular.
	if (nFeatures & ShaderWorld::k_nFeatureComposite)
		for (int i = ShaderWorld::eBlueBlendMode; i <= ShaderWorld::eGreenSpecular; ++i)
			expected.push_back(i);
	if (!c.bTechnique2 && c.nKind == 1)
		expected.push_back(ShaderWorld::eAlphaLevel);
	// The signage's reflection strength: there is no reflection at low detail.
	if (!c.bTechnique2 && c.nKind == 1 && c.nDetail > 0)
		expected.push_back(ShaderWorld::eSpecular);
	for (int nUniform : expected)
	{
		// GL returns -1 for a name that is not an active uniform. The name table is indexed by
		// enum value, so both must keep the same order.
		EXPECT_NE(glGetUniformLocation(pShader->nProgram, ShaderWorld::k_pszUniformNames[nUniform]), -1)
			<< ShaderWorld::k_pszUniformNames[nUniform];
	}
	if (c.bTechnique2)
	{
		EXPECT_NE(glGetUniformLocation(pShader->nProgram, "texLightmap"), -1);
	}
	else if (c.nKind == 2)
	{
		EXPECT_EQ(glGetUniformLocation(pShader->nProgram, "u_fAlphaLevel"), -1);
	}
}

INSTANTIATE_TEST_SUITE_P(All, ParkShaderVariant, ::testing::ValuesIn(AllVariants()),
	[](const auto& info) { return VariantName(info.param); });

} // namespace

#include "world/ParkFormat.h"
#include "world/RewindEffect.h"
#include "world/WorldView.h"

namespace
{

// The uniform updates on park 0's decal-and-signage variant, which has eye, brightness and z offset.
class ParkShaderUniforms : public GLTest
{
protected:
	// The performance class has to be set before the shader is loaded, since the detail level
	// depends on it: class 4 gives detail 2. A failed ASSERT here skips the test body but still
	// runs TearDown, which copes with the null and zero defaults of the members.
	void SetUp() override
	{
		GLTest::SetUp();
		nClassAtStart = World::s_nPerformanceClass;
		World::s_nPerformanceClass = 4;
		pWorld = new World(0);
		// Maps (x, y, z) to (-z, y, -x). The matrix is symmetric, so reading it by rows or by
		// columns gives the same result.
		const float pfRotation[9] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f};
		std::copy(pfRotation, pfRotation + 9, pWorld->pfSpecularRotation);
		pShader = pWorld->LoadShader(1, 0, pWorld->GetDetailLevel());
		ASSERT_NE(pShader, nullptr);
		ASSERT_TRUE(pShader->bLinked);
		glUseProgram(pShader->nProgram);
		glGenTextures(1, &nCubeMap);
		// A generated name becomes a cube map only when first bound. Unbinding it again means a
		// later binding must come from the update under test.
		glBindTexture(GL_TEXTURE_CUBE_MAP, nCubeMap);
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
		camera.v3Translation = VL::Vec3(1.0f, 2.0f, 3.0f);
		g_worldView.pCameraTransform = &camera;
		g_worldView.nCubeMap = nCubeMap;
		g_fRewindSpecialFx = 0.0f;
	}
	void TearDown() override
	{
		// The view points at this fixture's camera, so it is reset before the fixture is
		// destroyed.
		g_worldView = WorldView();
		g_fRewindSpecialFx = 0.0f;
		glUseProgram(0);
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
		glActiveTexture(GL_TEXTURE0);
		glDeleteTextures(1, &nCubeMap);
		delete pShader;
		delete pWorld;
		World::s_nPerformanceClass = nClassAtStart;
		GLTest::TearDown();
	}
	// Reads a uniform back from the program. The 16 floats hold the largest matrix, so nCount must
	// not exceed 16. If the location is -1, GL writes nothing and the -99 filler shows up in the
	// comparison.
	std::vector<float> Uniform(ShaderWorld::Uniform eUniform, int nCount) const
	{
		std::vector<float> values(16, -99.0f);
		glGetUniformfv(pShader->nProgram, pShader->pnUniformLocations[eUniform], values.data());
		values.resize(nCount);
		return values;
	}

	int nClassAtStart = 0;
	World* pWorld = nullptr;
	ShaderWorld* pShader = nullptr;
	GLuint nCubeMap = 0;
	VL::MFrame camera;
};

TEST_F(ParkShaderUniforms, PerFrameValues)
{
	// Cleared first, so that the check below proves the update wrote it.
	g_fDurorBoardBrightness = 0.0f;
	pWorld->UpdateShaderForRender(pShader, nullptr);
	// The camera position (1, 2, 3) through the fixture's rotation: (-3, 2, -1).
	EXPECT_EQ(Uniform(ShaderWorld::eEyePosition, 3), (std::vector<float>{-3.0f, 2.0f, -1.0f}));
	EXPECT_EQ(Uniform(ShaderWorld::eSpecularRotation, 9),
		(std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f}));
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eZOffset, 1)[0], 0.1f);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eZClamp, 1)[0], 2.0f);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eMinZOffset, 1)[0], 0.0f);
	// Park 0 has the first brightness formula; the board reads what the park got.
	const float fExpected = World::GetBoardBrightness(1, camera.v3Translation, camera.m33Rotation.row[2]);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eBrightness, 1)[0], fExpected);
	EXPECT_FLOAT_EQ(g_fDurorBoardBrightness, fExpected);

	// The update must bind the cube map on unit 1 and still leave unit 0 active.
	GLint nActive = 0, nBound = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &nActive);
	EXPECT_EQ(nActive, GL_TEXTURE0);
	glActiveTexture(GL_TEXTURE1);
	glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &nBound);
	glActiveTexture(GL_TEXTURE0);
	EXPECT_EQ(GLuint(nBound), nCubeMap);
}

TEST_F(ParkShaderUniforms, RewindEffectOnlyWhileShowing)
{
	ShaderWorld* pRewind = pWorld->LoadShader(1, 1, pWorld->GetDetailLevel());
	ASSERT_TRUE(pRewind != nullptr && pRewind->bLinked);
	// Uniform() reads through pShader, so the rewind variant takes its place. The fixture's first
	// shader is then deleted at the end of the test and the rewind variant by TearDown, each once.
	std::swap(pShader, pRewind);
	glUseProgram(pShader->nProgram);
	g_fRewindSpecialFx = 0.6f;
	pWorld->UpdateShaderForRender(pShader, nullptr);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eRewindEffect, 1)[0], 0.6f);
	// Once the effect is over the program keeps its last value.
	g_fRewindSpecialFx = 0.0f;
	pWorld->UpdateShaderForRender(pShader, nullptr);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eRewindEffect, 1)[0], 0.6f);
	glUseProgram(0);
	delete pRewind;
}

TEST_F(ParkShaderUniforms, PerMaterialSignageLevel)
{
	World::Material material;
	pWorld->fSignageLevel = 0.5f;
	// The program is the cache's, shared with every other user: start from a value of our own.
	glUniform1f(pShader->pnUniformLocations[ShaderWorld::eAlphaLevel], 0.25f);
	// Without a material the level is not uploaded, so 0.25 stays; with one, the world's 0.5
	// replaces it.
	pWorld->UpdatePerMaterialShaderSettigns(pShader, nullptr);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eAlphaLevel, 1)[0], 0.25f);
	pWorld->UpdatePerMaterialShaderSettigns(pShader, &material);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eAlphaLevel, 1)[0], 0.5f);
}

// A technique-2 park's composite variant: the material colour and the two paint layers.
TEST_F(ParkShaderUniforms, PerMaterialCompositeValues)
{
	// The flag is set after SetUp loaded its technique-1 shader, so only the variant loaded next
	// is affected.
	pWorld->nParkFlags |= k_nParkFlagTechnique2;
	ShaderWorld* pComposite = pWorld->LoadShader(0, 0, pWorld->GetDetailLevel());
	ASSERT_TRUE(pComposite != nullptr && pComposite->bLinked);
	ASSERT_TRUE(pComposite->nFeatures & ShaderWorld::k_nFeatureComposite);
	std::swap(pShader, pComposite);
	glUseProgram(pShader->nProgram);
	World::Material material;
	// Red is the lowest byte: 0x40 = 64, 0x80 = 128 and 0xFF = 255 give red, green and blue. The
	// top byte is not used; alpha comes from fShine.
	material.nColour = 0xFFFF8040;
	material.fShine = 0.25f;
	material.fGreenBlendMult = 2.0f;
	material.fGreenBlendOffset = 0.25f;
	material.nGreenShadowColour = 0x00FF0033;
	material.fBlueBlendMult = 4.0f;
	material.fBlueBlendOffset = 0.5f;
	material.nBlueHighlightColour = 0x0000FF00;
	pWorld->UpdatePerMaterialShaderSettigns(pShader, &material);
	std::vector<float> colour(4);
	glGetUniformfv(pShader->nProgram, pShader->nColourLocation, colour.data());
	EXPECT_EQ(colour, (std::vector<float>{64.0f / 255.0f, 128.0f / 255.0f, 1.0f, 0.25f}));
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eGreenBlendMult, 1)[0], 2.0f);
	// The offset is uploaded already multiplied by its layer's multiplier: 0.25 x 2 = 0.5 for
	// green, and 0.5 x 4 = 2 for blue.
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eGreenBlendOffset, 1)[0], 0.5f);
	EXPECT_FLOAT_EQ(Uniform(ShaderWorld::eBlueBlendOffset, 1)[0], 2.0f);
	// 0x00FF0033 unpacks from the low byte too: 0x33 = 51, and 51 / 255 = 0.2 for red, then 0 for
	// green and 1 for blue.
	EXPECT_EQ(Uniform(ShaderWorld::eGreenShadowColour, 3), (std::vector<float>{0.2f, 0.0f, 1.0f}));
	EXPECT_EQ(Uniform(ShaderWorld::eBlueHighlightColour, 3), (std::vector<float>{0.0f, 1.0f, 0.0f}));
	glUseProgram(0);
	delete pComposite;
}

} // namespace
