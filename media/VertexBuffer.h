#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

// Vertex data laid out at run time from a token list, interleaved as position, texture coordinate,
// colour, normal whatever the token order. A buffer whose attributes are all GL_STATIC_DRAW moves
// its data into a GL buffer object at FinishedCreatingArrays; any GL_DYNAMIC_DRAW attribute keeps
// the whole buffer in client memory, drawn from there and rewritable between draws.
//
// Token list, zero-terminated: 1 position (components, type, usage); 2 colour (type, usage; 4
// components); 3 texture coordinate (components, type, usage); 4 normal (type, usage; 3
// components). Attributes go to the shader cache's fixed slots: position 0, colour 1, texture
// coordinate 2, normal 3. Colours are not normalised: shaders see 0 to 255.

constexpr GLuint k_nNoGLName = 0xFFFFFFFFu;

enum VertexBufferToken : unsigned int
{
	eVertexToken_End = 0,
	eVertexToken_Position = 1,
	eVertexToken_Colour = 2,
	eVertexToken_TexCoord = 3,
	eVertexToken_Normal = 4,
};

enum VertexBufferFlag : uint8_t
{
	eVertexBufferFlag_Enabled = 1 << 0,
	eVertexBufferFlag_Owner = 1 << 1,   // the owner's own bit; the buffer never reads it
	eVertexBufferFlag_GLBuffer = 1 << 2,
	eVertexBufferFlag_Finished = 1 << 3,
};

// Bytes per component of a GL type; 0 for types a vertex attribute cannot use here.
int VertexBuffer_ComponentSize(GLenum nType);

class VertexBuffer
{
public:
	struct Attribute
	{
		uint8_t nComponents = 0;
		uint8_t nStride = 0;   // the vertex stride; 0 when the attribute is absent
		uint8_t nComponentSize = 0;
		uint8_t nOffset = 0;
		uint16_t nType = 0;
		uint16_t nUsage = 0;
		uint8_t* pData = nullptr;   // vertex i's value at pData + i * stride; null once uploaded
	};

	// A token list with an unknown token, or a layout wider than 255 bytes, is a programming error:
	// the buffer then has no attributes and no storage (IsValid is false) and draws nothing.
	VertexBuffer(int nMaxVertices, const unsigned int* pnTokens);
	~VertexBuffer();
	VertexBuffer(const VertexBuffer&) = delete;
	VertexBuffer& operator=(const VertexBuffer&) = delete;

	bool IsValid() const { return nStride != 0; }

	// Once, after the first vertices are written through the attribute pointers.
	void FinishedCreatingArrays();

	void Enable();
	void Disable();

	uint8_t nFlags = 0;
	int nMaxVertices = 0;
	int nIndexCount = 0;
	uint8_t* pVertexData = nullptr;
	GLuint nGLVertexBuffer = k_nNoGLName;
	GLuint nStride = 0;
	GLenum nUsage = GL_STATIC_DRAW;

	// An index buffer is attached by its owner, who fills these and creates the GL buffers.
	uint8_t nCurrentIndexBuffer = 0;
	uint8_t nBytesPerIndex = 0;
	uint16_t nIndexType = 0;
	uint16_t nIndexUsage = 0;
	GLuint pnGLIndexBuffers[2] = {k_nNoGLName, k_nNoGLName};
	uint16_t* pnIndexData = nullptr;   // new[], freed by the buffer

	Attribute position;
	Attribute normal;
	Attribute texCoord;
	Attribute colour;
};
