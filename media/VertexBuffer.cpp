/*
 * Turns a token list into an interleaved vertex layout, owns its storage and points GL at it for
 * drawing. The constructor parses the tokens, assigns offsets and allocates zeroed client memory,
 * which the caller fills through the attribute pointers. FinishedCreatingArrays then moves a
 * static buffer into GL and drops the client copy, while a dynamic one stays where it is. Enable
 * and Disable bracket the draws and work from either place. An attribute's nonzero nStride is the
 * shared sign that it is present.
 */
#include "media/VertexBuffer.h"

#include <cstdio>
#include <cstring>

int VertexBuffer_ComponentSize(GLenum nType)
{
	switch (nType)
	{
	case GL_BYTE:
	case GL_UNSIGNED_BYTE:
		return 1;
	case GL_SHORT:
	case GL_UNSIGNED_SHORT:
		return 2;
	case GL_FLOAT:
	case GL_FIXED:
		return 4;
	default:
		return 0;
	}
}

static void SetAttribute(VertexBuffer::Attribute& attribute, unsigned int nComponents, unsigned int nType,
	unsigned int nUsage)
{
	// The fields are narrower than the arguments, so the limit below is tested on the argument
	// itself: 257 components would be stored as 1 but still get size 0.
	attribute.nComponents = uint8_t(nComponents);
	attribute.nType = uint16_t(nType);
	attribute.nUsage = uint16_t(nUsage);
	// A component count beyond 4 is no vertex attribute GL can take, so it leaves the attribute out
	// like a type without a size does.
	attribute.nComponentSize = nComponents <= 4 ? uint8_t(VertexBuffer_ComponentSize(nType)) : 0;
}

// Asking for GL_DYNAMIC_DRAW keeps the whole buffer in client memory, even when the attribute that
// asked is left out of the layout.
static void NoteUsage(GLenum& nBufferUsage, unsigned int nUsage)
{
	// Any other usage, GL_STREAM_DRAW included, changes nothing, so without a dynamic attribute
	// the buffer counts as static.
	if (nUsage == GL_DYNAMIC_DRAW)
		nBufferUsage = GL_DYNAMIC_DRAW;
}

static int AttributeSize(const VertexBuffer::Attribute& attribute)
{
	return attribute.nComponents * attribute.nComponentSize;
}

VertexBuffer::VertexBuffer(int nMaxVerticesIn, const unsigned int* pnTokens)
{
	nMaxVertices = nMaxVerticesIn > 0 ? nMaxVerticesIn : 0;

	bool bValid = pnTokens != nullptr;
	for (const unsigned int* p = pnTokens; bValid && *p != eVertexToken_End;)
	{
		// Each case steps over exactly the arguments of its token; a wrong step would read an
		// argument as the next token. A token given twice overwrites the earlier attribute.
		switch (*p++)
		{
		case eVertexToken_Position:
			SetAttribute(position, p[0], p[1], p[2]);
			NoteUsage(nUsage, p[2]);
			p += 3;
			break;
		case eVertexToken_Colour:
			SetAttribute(colour, 4, p[0], p[1]);
			NoteUsage(nUsage, p[1]);
			p += 2;
			break;
		case eVertexToken_TexCoord:
			SetAttribute(texCoord, p[0], p[1], p[2]);
			NoteUsage(nUsage, p[2]);
			p += 3;
			break;
		case eVertexToken_Normal:
			SetAttribute(normal, 3, p[0], p[1]);
			NoteUsage(nUsage, p[1]);
			p += 2;
			break;
		default:
			fprintf(stderr, "VertexBuffer: unknown token %u in a layout\n", p[-1]);
			// The number of arguments after an unknown token is not known, so parsing cannot go
			// on.
			bValid = false;
			break;
		}
	}

	// Interleaved in this order whatever order the tokens came in.
	Attribute* const ppAttributes[4] = {&position, &texCoord, &colour, &normal};
	// Three floats of position, two of texture coordinate and four colour bytes get offsets 0, 12
	// and 20, and a stride of 24.
	int nTotal = 0;
	for (Attribute* pAttribute : ppAttributes)
	{
		if (AttributeSize(*pAttribute) == 0)
			continue;
		pAttribute->nOffset = uint8_t(nTotal);
		nTotal += AttributeSize(*pAttribute);
	}
	if (!bValid || nTotal > 255)
	{
		// nStride is still 0 here, which is what makes IsValid false.
		position = normal = texCoord = colour = Attribute();
		nUsage = GL_STATIC_DRAW;
		return;
	}
	nStride = GLuint(nTotal);
	if (nStride == 0)
		return;

	pVertexData = new uint8_t[size_t(nMaxVertices) * nStride]();
	for (Attribute* pAttribute : ppAttributes)
	{
		if (AttributeSize(*pAttribute) == 0)
			continue;
		pAttribute->nStride = uint8_t(nStride);
		pAttribute->pData = pVertexData + pAttribute->nOffset;
	}
	if (nUsage == GL_STATIC_DRAW)
		nFlags |= eVertexBufferFlag_GLBuffer;
}

VertexBuffer::~VertexBuffer()
{
	// The owner creates these index buffers, but they are deleted here, so the owner must not
	// delete them as well.
	for (GLuint& nBuffer : pnGLIndexBuffers)
	{
		if (nBuffer != k_nNoGLName)
			glDeleteBuffers(1, &nBuffer);
		nBuffer = k_nNoGLName;
	}
	delete[] pnIndexData;
	if (nGLVertexBuffer != k_nNoGLName)
		glDeleteBuffers(1, &nGLVertexBuffer);
	delete[] pVertexData;
}

void VertexBuffer::FinishedCreatingArrays()
{
	nFlags |= eVertexBufferFlag_Finished;
	// The name check makes a second call harmless: the data has already moved and is not uploaded
	// again.
	if (!(nFlags & eVertexBufferFlag_GLBuffer) || nGLVertexBuffer != k_nNoGLName || !pVertexData)
		return;

	glGenBuffers(1, &nGLVertexBuffer);
	glBindBuffer(GL_ARRAY_BUFFER, nGLVertexBuffer);
	// The full capacity is uploaded, with zeros for vertices nobody wrote.
	glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(nMaxVertices) * nStride), pVertexData, nUsage);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	delete[] pVertexData;
	pVertexData = nullptr;
	// These pointed into the array just freed; the offsets remain for Enable.
	position.pData = normal.pData = texCoord.pData = colour.pData = nullptr;
}

void VertexBuffer::Enable()
{
	if (!IsValid())
		return;
	if (nBytesPerIndex != 0)
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pnGLIndexBuffers[nCurrentIndexBuffer & 1]);

	const bool bBufferObject = nGLVertexBuffer != k_nNoGLName;
	// Binding 0 matters for client memory: with a buffer bound, GL would take the pointers below
	// as offsets into it.
	glBindBuffer(GL_ARRAY_BUFFER, bBufferObject ? nGLVertexBuffer : 0);
	auto Point = [&](GLuint nSlot, const Attribute& attribute) {
		if (attribute.nStride == 0)
			return;
		const void* pPointer = bBufferObject ? reinterpret_cast<const void*>(uintptr_t(attribute.nOffset))
											 : static_cast<const void*>(attribute.pData);
		glEnableVertexAttribArray(nSlot);
		glVertexAttribPointer(nSlot, attribute.nComponents, attribute.nType, GL_FALSE, attribute.nStride, pPointer);
	};
	Point(0, position);
	Point(1, colour);
	Point(2, texCoord);
	Point(3, normal);
	// Each attribute has already recorded its buffer, so unbinding does not disturb the draw. The
	// index buffer has to stay bound for it.
	if (bBufferObject)
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	nFlags |= eVertexBufferFlag_Enabled;
}

void VertexBuffer::Disable()
{
	if (nBytesPerIndex != 0)
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	if (position.nStride)
		glDisableVertexAttribArray(0);
	if (colour.nStride)
		glDisableVertexAttribArray(1);
	if (texCoord.nStride)
		glDisableVertexAttribArray(2);
	if (normal.nStride)
		glDisableVertexAttribArray(3);
	nFlags &= uint8_t(~eVertexBufferFlag_Enabled);
}
