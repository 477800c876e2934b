#pragma once

#include "media/VertexBuffer.h"

#include <GLES2/gl2.h>

#include <cstdint>

// Fixed vertex layouts, chosen by a layout code. All start with two floats of position at 0 and two
// floats of texture coordinate at 8; offsets are -1 for attributes a layout lacks.
template <unsigned int nLayoutCode>
struct VertexLayout;

template <>
struct VertexLayout<305u>   // full-screen and effect quads
{
	static constexpr GLuint nStride = 16;
	static constexpr int nTexCoord2Offset = -1;
	static constexpr int nColourOffset = -1;
};

template <>
struct VertexLayout<8497u>   // the HUD: colour as 4 unsigned bytes
{
	static constexpr GLuint nStride = 20;
	static constexpr int nTexCoord2Offset = -1;
	static constexpr int nColourOffset = 16;
};

template <>
struct VertexLayout<18899249u>   // the UI renderer: a second texture coordinate and colour
{
	static constexpr GLuint nStride = 28;
	static constexpr int nTexCoord2Offset = 16;
	static constexpr int nColourOffset = 24;
};

// Dynamic vertices (and optionally 16-bit indices) streamed through GL buffers used in turn, so
// the buffer drawn in one frame is never the one refilled for the next. Per frame: write into
// pVertexData / pnIndexData, Unlock with the counts written, Enable, draw (glDrawElements over the
// bound index buffer, or glDrawArrays); then the caller unbinds the buffers and disables the
// attribute arrays itself.
template <unsigned int nLayoutCode>
class VertexBufferTemplate
{
public:
	using Layout = VertexLayout<nLayoutCode>;
	static constexpr GLuint k_nStride = Layout::nStride;

	VertexBufferTemplate() = default;
	~VertexBufferTemplate() { Finalise(); }
	VertexBufferTemplate(const VertexBufferTemplate&) = delete;
	VertexBufferTemplate& operator=(const VertexBufferTemplate&) = delete;

	// nVertexCount vertices (zeroed), nBufferCount GL vertex buffers (the game passes 2).
	// False, with nothing allocated, for counts below 1 or a buffer too large for GL.
	bool Initialise(int nVertexCount, unsigned int nBufferCount);

	// Two GL buffers of nIndexCount 16-bit indices, used in turn; nBufferCount is not read (always
	// two). The index data starts zeroed. False for a count below 1 or without Initialise.
	bool AddIndexBuffer(int nIndexCount, unsigned int nBufferCount);

	// Uploads the first nVertexCount vertices into the next vertex buffer of the rotation, and the
	// first nIndexCount indices into the next index buffer; a count of 0 uploads nothing and leaves
	// that rotation where it was. False, uploading nothing, when a count is negative or above the
	// capacity. The last two arguments are not read.
	bool Unlock(int nVertexCount, int nIndexCount, int = 0, int = 0);

	// Binds the current buffers and points the layout's attributes at them: position slot 0,
	// texture coordinate 2, second texture coordinate 7, colour 1 (not normalised).
	void Enable();

	void Finalise();

	uint8_t nFlags = 0;   // eVertexBufferFlag_*; bit 1 is the owner's, cleared by Unlock
	int nVertexCapacity = 0;
	int nIndexCount = 0;
	uint8_t* pVertexData = nullptr;
	unsigned int nBufferCount = 0;
	unsigned int nCurrentBuffer = 0;
	GLuint* pnGLVertexBuffers = nullptr;
	GLuint nVertexBytes = 0;
	GLenum nUsage = GL_DYNAMIC_DRAW;
	unsigned int nIndexBufferCount = 0;
	uint8_t nCurrentIndexBuffer = 0;
	uint8_t nBytesPerIndex = 0;
	GLenum nIndexUsage = GL_DYNAMIC_DRAW;
	GLuint pnGLIndexBuffers[2] = {k_nNoGLName, k_nNoGLName};
	uint16_t* pnIndexData = nullptr;
};

extern template class VertexBufferTemplate<305u>;
extern template class VertexBufferTemplate<8497u>;
extern template class VertexBufferTemplate<18899249u>;
