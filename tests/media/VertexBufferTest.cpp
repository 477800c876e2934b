/*
 * Checks how vertex attributes are packed, uploaded and bound, for buffers described by a run-time
 * token list and for buffers whose layout is fixed by a template number. The layout and error
 * tests read public fields only, while the VertexBufferGL tests query the GL context to see what a
 * call really set. A token-list buffer is filled through its client pointers, then finished, then
 * enabled. The template buffer is initialised, given indices, written, and unlocked to upload,
 * with each upload going to the next buffer in a rotation.
 */
#include "media/VertexBuffer.h"
#include "media/VertexBufferTemplate.h"
#include "support/GLTest.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <vector>

// Layouts that need no GL: the constructor only lays out and allocates.
struct LayoutCase
{
	const char* szName;
	// Each attribute starts with its token, and 0 ends the list. Tokens 1 (position) and 3
	// (texture coordinate) take a component count, a type and a usage; 2 (colour) and 4 (normal)
	// take only a type and a usage.
	std::vector<unsigned int> tokens;
	int nStride;
	// Byte offsets within one vertex. They follow the order position, texture coordinate, colour,
	// normal, whatever order the tokens came in.
	int nPositionOffset, nTexCoordOffset, nColourOffset, nNormalOffset;   // -1 absent
	GLenum nUsage;
};

// googletest finds this overload by argument lookup, so a failing case is reported by its name
// instead of a dump of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class VertexLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// A negative nOffset means the attribute must be absent, which shows as zero stride and a null
// pointer. Otherwise the attribute shares the stride of the whole buffer, because the data is
// interleaved, and its pointer is the start of the client memory plus its offset.
static void ExpectAttribute(const VertexBuffer& buffer, const VertexBuffer::Attribute& attribute, int nOffset,
	const char* szName)
{
	if (nOffset < 0)
	{
		EXPECT_EQ(attribute.nStride, 0) << szName;
		EXPECT_EQ(attribute.pData, nullptr) << szName;
		return;
	}
	EXPECT_EQ(attribute.nStride, buffer.nStride) << szName;
	EXPECT_EQ(attribute.nOffset, nOffset) << szName;
	EXPECT_EQ(attribute.pData, buffer.pVertexData + nOffset) << szName;
}

TEST_P(VertexLayouts, InterleavePositionTexCoordColourNormal)
{
	const LayoutCase& c = GetParam();
	VertexBuffer buffer(10, c.tokens.data());
	EXPECT_EQ(buffer.nStride, GLuint(c.nStride));
	EXPECT_EQ(buffer.nUsage, c.nUsage);
	ExpectAttribute(buffer, buffer.position, c.nPositionOffset, "position");
	ExpectAttribute(buffer, buffer.texCoord, c.nTexCoordOffset, "texture coordinate");
	ExpectAttribute(buffer, buffer.colour, c.nColourOffset, "colour");
	ExpectAttribute(buffer, buffer.normal, c.nNormalOffset, "normal");
	// The flag is wanted only when there is something to store and no attribute asked for dynamic
	// data; it is set by the constructor, before any GL object exists.
	EXPECT_EQ((buffer.nFlags & eVertexBufferFlag_GLBuffer) != 0, c.nStride != 0 && c.nUsage == GL_STATIC_DRAW);
	ASSERT_NE(buffer.pVertexData, nullptr);
	// Client memory for all 10 vertices must start zeroed.
	for (int i = 0; i < 10 * c.nStride; ++i)
		ASSERT_EQ(buffer.pVertexData[i], 0) << "byte " << i;
}

// In NormalBeforeColour, position takes bytes 0 to 11, colour 12 to 15 and three shorts of normal
// 16 to 21, so the stride is 22 with no padding. In the two cases with a GL_INT colour, the colour
// takes no space but its tokens are still consumed: texture coordinates follow at 8, and its usage
// still counts towards the buffer's.
INSTANTIATE_TEST_SUITE_P(Tokens, VertexLayouts,
	::testing::Values(
		LayoutCase{"TexCoordListedFirst", {3, 2, GL_FLOAT, GL_STATIC_DRAW, 1, 3, GL_FLOAT, GL_STATIC_DRAW, 0}, 20, 0,
			12, -1, -1, GL_STATIC_DRAW},
		LayoutCase{"Font",
			{1, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 3, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 2, GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW, 0},
			20, 0, 8, 16, -1, GL_DYNAMIC_DRAW},
		LayoutCase{"Overlay",
			{1, 3, GL_FLOAT, GL_DYNAMIC_DRAW, 3, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 2, GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW, 0},
			24, 0, 12, 20, -1, GL_DYNAMIC_DRAW},
		LayoutCase{"NormalBeforeColour",
			{4, GL_SHORT, GL_STATIC_DRAW, 2, GL_UNSIGNED_BYTE, GL_STATIC_DRAW, 1, 3, GL_FLOAT, GL_STATIC_DRAW, 0}, 22, 0,
			-1, 12, 16, GL_STATIC_DRAW},
		LayoutCase{"OneDynamicAttributeMakesAllDynamic",
			{1, 3, GL_FLOAT, GL_STATIC_DRAW, 3, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 0}, 20, 0, 12, -1, -1, GL_DYNAMIC_DRAW},
		LayoutCase{"IntColourIsLeftOut",
			{1, 2, GL_FLOAT, GL_STATIC_DRAW, 2, GL_INT, GL_STATIC_DRAW, 3, 2, GL_FIXED, GL_STATIC_DRAW, 0}, 16, 0, 8, -1,
			-1, GL_STATIC_DRAW},
		LayoutCase{"LeftOutColourStillAsksForDynamicData",
			{1, 2, GL_FLOAT, GL_STATIC_DRAW, 2, GL_INT, GL_DYNAMIC_DRAW, 3, 2, GL_FLOAT, GL_STATIC_DRAW, 0}, 16, 0, 8, -1,
			-1, GL_DYNAMIC_DRAW}));

TEST(VertexLayoutErrors, AnUnknownTokenLeavesAnEmptyBufferThatDrawsNothing)
{
	// The position before the unknown token 5 is well formed, yet it must not survive: one bad
	// token empties the whole buffer.
	const unsigned int pnTokens[] = {1, 3, GL_FLOAT, GL_STATIC_DRAW, 5, 0};
	VertexBuffer buffer(4, pnTokens);
	EXPECT_FALSE(buffer.IsValid());
	EXPECT_EQ(buffer.pVertexData, nullptr);
	EXPECT_EQ(buffer.position.nStride, 0);
	buffer.Enable();   // no GL call is made, so this runs without a context
	EXPECT_EQ(buffer.nFlags & eVertexBufferFlag_Enabled, 0);

	const unsigned int pnTooManyComponents[] = {1, 300, GL_FLOAT, GL_STATIC_DRAW, 0};
	VertexBuffer wide(4, pnTooManyComponents);
	EXPECT_FALSE(wide.IsValid());
}

class VertexBufferGL : public GLTest
{
};

static GLint AttributeInt(GLuint nSlot, GLenum nName)
{
	GLint nValue = 0;
	glGetVertexAttribiv(nSlot, nName, &nValue);
	return nValue;
}

static void* AttributePointer(GLuint nSlot)
{
	void* pPointer = nullptr;
	glGetVertexAttribPointerv(nSlot, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pPointer);
	return pPointer;
}

TEST_F(VertexBufferGL, StaticDataMovesIntoABufferObject)
{
	const unsigned int pnTokens[] = {1, 3, GL_FLOAT, GL_STATIC_DRAW, 3, 2, GL_FLOAT, GL_STATIC_DRAW, 0};
	VertexBuffer buffer(4, pnTokens);
	// Second float of vertex 1's texture coordinate: byte 20 + 12 + 4 = 36. The write must come
	// before FinishedCreatingArrays, which uploads the data and clears the client pointers.
	reinterpret_cast<float*>(buffer.texCoord.pData + buffer.nStride)[1] = 0.75f;
	buffer.FinishedCreatingArrays();

	EXPECT_NE(buffer.nFlags & eVertexBufferFlag_Finished, 0);
	EXPECT_NE(buffer.nGLVertexBuffer, k_nNoGLName);
	EXPECT_EQ(buffer.pVertexData, nullptr);
	EXPECT_EQ(buffer.position.pData, nullptr);
	EXPECT_EQ(buffer.texCoord.pData, nullptr);

	buffer.Enable();
	EXPECT_NE(buffer.nFlags & eVertexBufferFlag_Enabled, 0);
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(buffer.nGLVertexBuffer));
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
	EXPECT_EQ(AttributeInt(2, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
	EXPECT_EQ(AttributeInt(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 20);
	// With a buffer object bound, the attribute pointer is a byte offset into it, here the 12
	// bytes of position.
	EXPECT_EQ(AttributePointer(2), reinterpret_cast<void*>(12));
	EXPECT_EQ(AttributeInt(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);

	// The upload carried what was written through the client pointer.
	glBindBuffer(GL_ARRAY_BUFFER, buffer.nGLVertexBuffer);
	const float* pfMapped = static_cast<const float*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 80, GL_MAP_READ_BIT));
	ASSERT_NE(pfMapped, nullptr);
	// Float index (20 + 12) / 4 + 1 = 9, the same byte 36 written above; the 80 mapped bytes are 4
	// vertices of 20.
	EXPECT_EQ(pfMapped[(20 + 12) / 4 + 1], 0.75f);
	glUnmapBuffer(GL_ARRAY_BUFFER);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	buffer.Disable();
	EXPECT_EQ(buffer.nFlags & eVertexBufferFlag_Enabled, 0);
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
	EXPECT_EQ(AttributeInt(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
}

TEST_F(VertexBufferGL, DynamicDataIsDrawnFromClientMemory)
{
	const unsigned int pnTokens[] = {1, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 2, GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW, 0};
	VertexBuffer buffer(4, pnTokens);
	buffer.FinishedCreatingArrays();
	EXPECT_EQ(buffer.nGLVertexBuffer, k_nNoGLName);
	ASSERT_NE(buffer.pVertexData, nullptr);

	buffer.Enable();
	// Binding 0 makes GL read the attribute pointers as client addresses, so they must equal the
	// buffer's own pointers.
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0);
	EXPECT_EQ(AttributePointer(0), buffer.position.pData);
	EXPECT_EQ(AttributePointer(1), buffer.colour.pData);
	EXPECT_EQ(AttributeInt(1, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
	EXPECT_EQ(AttributeInt(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
	buffer.Disable();
}

// Reads back the first nBytes of a GL buffer (the ES 3 context Mesa gives lets a test map it).
static std::vector<uint8_t> BufferBytes(GLenum nTarget, GLuint nBuffer, int nBytes)
{
	// Leaves nTarget unbound on return, so a caller that needs a binding must set it again. If the
	// map fails, the result is all zeros.
	glBindBuffer(nTarget, nBuffer);
	std::vector<uint8_t> bytes(size_t(nBytes), 0);
	const void* pMapped = glMapBufferRange(nTarget, 0, nBytes, GL_MAP_READ_BIT);
	if (pMapped)
		memcpy(bytes.data(), pMapped, bytes.size());
	glUnmapBuffer(nTarget);
	glBindBuffer(nTarget, 0);
	return bytes;
}

TEST_F(VertexBufferGL, TemplateUploadsAlternateBetweenItsBuffers)
{
	VertexBufferTemplate<305u> quads;
	ASSERT_TRUE(quads.Initialise(4, 2));
	ASSERT_TRUE(quads.AddIndexBuffer(6, 2));
	EXPECT_EQ(quads.nVertexBytes, 64u);
	EXPECT_EQ(quads.nCurrentBuffer, 0u);

	// Unlock moves to the next buffer before uploading, so from buffer 0 the first upload lands in
	// 1, the next in 0, and the third reuses 1.
	const unsigned int pnExpected[] = {1, 0, 1};
	for (int nUnlock = 0; nUnlock < 3; ++nUnlock)
	{
		quads.pVertexData[0] = uint8_t(10 + nUnlock);
		quads.pVertexData[16] = uint8_t(20 + nUnlock);   // second vertex: beyond the uploaded prefix
		// The arguments are vertex and index counts. One vertex is 64 / 4 = 16 bytes, so byte 16
		// is the first one not sent.
		ASSERT_TRUE(quads.Unlock(1, 0));
		ASSERT_EQ(quads.nCurrentBuffer, pnExpected[nUnlock]) << "unlock " << nUnlock;
		const std::vector<uint8_t> bytes =
			BufferBytes(GL_ARRAY_BUFFER, quads.pnGLVertexBuffers[quads.nCurrentBuffer], 32);
		EXPECT_EQ(bytes[0], 10 + nUnlock);
		EXPECT_EQ(bytes[16], 0) << "only the written prefix is uploaded";
	}

	// Indices alone: the index rotation moves, the vertex rotation stays.
	quads.pnIndexData[5] = 3;
	const uint8_t nIndexBufferBefore = quads.nCurrentIndexBuffer;
	ASSERT_TRUE(quads.Unlock(0, 6));
	EXPECT_EQ(quads.nCurrentBuffer, 1u);
	EXPECT_NE(quads.nCurrentIndexBuffer, nIndexBufferBefore);
	const std::vector<uint8_t> indices =
		BufferBytes(GL_ELEMENT_ARRAY_BUFFER, quads.pnGLIndexBuffers[quads.nCurrentIndexBuffer], 12);
	// Indices are 16 bits wide, so index 5 starts at byte 10, with its low byte first on a
	// little-endian machine.
	EXPECT_EQ(indices[10], 3);

	// Counts beyond what was allocated upload nothing.
	EXPECT_FALSE(quads.Unlock(5, 0));
	EXPECT_FALSE(quads.Unlock(0, 7));
	EXPECT_FALSE(quads.Unlock(-1, 0));
	EXPECT_EQ(quads.nCurrentBuffer, 1u);

	quads.Enable();
	GLint nBound = 0;
	glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &nBound);
	EXPECT_EQ(GLuint(nBound), quads.pnGLIndexBuffers[quads.nCurrentIndexBuffer]);
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(quads.pnGLVertexBuffers[1]));
	// Enable leaves its buffers bound and its attribute arrays on, so the test undoes both by
	// hand.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(2);

	quads.Finalise();
	EXPECT_EQ(quads.pnGLVertexBuffers, nullptr);
	EXPECT_EQ(quads.pnGLIndexBuffers[0], k_nNoGLName);
	EXPECT_FALSE(quads.Unlock(1, 0));
}

struct TemplateLayoutExpectation
{
	GLuint nStride;
	int nColourOffset;      // -1 absent
	int nTexCoord2Offset;   // -1 absent
};

// Position is always two components at offset 0 and the texture coordinate two at offset 8; only
// colour in slot 1 and the second texture coordinate in slot 7 vary. A failed ASSERT returns from
// this helper alone, so the caller goes on to the next layout.
template <unsigned int nCode>
static void ExpectTemplateLayout(const TemplateLayoutExpectation& expected)
{
	VertexBufferTemplate<nCode> buffer;
	ASSERT_TRUE(buffer.Initialise(3, 2));
	EXPECT_EQ(buffer.nVertexBytes, 3 * expected.nStride);
	buffer.Enable();
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE), GLint(expected.nStride));
	EXPECT_EQ(AttributeInt(0, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
	EXPECT_EQ(AttributePointer(0), nullptr);
	EXPECT_EQ(AttributeInt(2, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
	EXPECT_EQ(AttributePointer(2), reinterpret_cast<void*>(8));
	EXPECT_EQ(AttributeInt(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), expected.nColourOffset >= 0);
	if (expected.nColourOffset >= 0)
	{
		EXPECT_EQ(AttributePointer(1), reinterpret_cast<void*>(uintptr_t(expected.nColourOffset)));
		EXPECT_EQ(AttributeInt(1, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
		EXPECT_EQ(AttributeInt(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
	}
	EXPECT_EQ(AttributeInt(7, GL_VERTEX_ATTRIB_ARRAY_ENABLED), expected.nTexCoord2Offset >= 0);
	if (expected.nTexCoord2Offset >= 0)
	{
		EXPECT_EQ(AttributePointer(7), reinterpret_cast<void*>(uintptr_t(expected.nTexCoord2Offset)));
	}
	// Enabled arrays are context state that outlives the buffer; left on, slot 1 or 7 would look
	// enabled to a later layout that lacks it.
	for (GLuint nSlot : {0u, 1u, 2u, 7u})
		glDisableVertexAttribArray(nSlot);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(VertexBufferGL, TemplatesHaveTheirFixedLayouts)
{
	ExpectTemplateLayout<305u>({16, -1, -1});
	ExpectTemplateLayout<8497u>({20, 16, -1});
	// Position at 0, texture coordinate at 8, the second one at 16 and colour at 24 give 28 bytes,
	// or 84 for the 3 vertices.
	ExpectTemplateLayout<18899249u>({28, 24, 16});
}

TEST(VertexBufferTemplateErrors, RefusesCountsItCannotHold)
{
	VertexBufferTemplate<305u> buffer;
	EXPECT_FALSE(buffer.Initialise(0, 2));
	EXPECT_FALSE(buffer.Initialise(4, 0));
	EXPECT_FALSE(buffer.Initialise(-3, 2));
	// Index buffers can only be added after a successful Initialise, and every call above was
	// refused.
	EXPECT_FALSE(buffer.AddIndexBuffer(6, 2)) << "no vertex buffers yet";
	EXPECT_EQ(buffer.pVertexData, nullptr);
}
