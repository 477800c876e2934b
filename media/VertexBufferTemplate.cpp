/*
 * Streams vertices and 16-bit indices of a fixed layout from client memory through GL buffers used
 * in rotation. Initialise allocates the client array and the vertex buffers, and AddIndexBuffer
 * may follow it to add indices. Each Unlock moves to the next buffer and fills it, and Enable
 * points the attributes at the buffer filled last. Finalise releases everything and is also the
 * first step of Initialise, so an object can be set up again with other sizes.
 */
#include "media/VertexBufferTemplate.h"

#include <cstdio>
#include <cstring>

// Far more than any batch the game draws, and small enough that byte counts stay in 32 bits.
static constexpr int k_nMaxVertices = 1 << 22;
static constexpr int k_nMaxIndices = 1 << 24;
static constexpr unsigned int k_nMaxBuffers = 8;

template <unsigned int nLayoutCode>
bool VertexBufferTemplate<nLayoutCode>::Initialise(int nVertexCount, unsigned int nBufferCountIn)
{
	// This comes before the checks, so a refused call also loses whatever the object held before.
	Finalise();
	if (nVertexCount < 1 || nVertexCount > k_nMaxVertices || nBufferCountIn < 1 || nBufferCountIn > k_nMaxBuffers)
	{
		fprintf(stderr, "VertexBufferTemplate: cannot make %u buffers of %d vertices\n", nBufferCountIn, nVertexCount);
		return false;
	}

	nFlags &= uint8_t(~(eVertexBufferFlag_Enabled | eVertexBufferFlag_Owner | eVertexBufferFlag_GLBuffer));
	nVertexCapacity = nVertexCount;
	nIndexCount = 0;
	nCurrentBuffer = 0;
	nCurrentIndexBuffer = 0;
	nUsage = GL_DYNAMIC_DRAW;
	nBufferCount = nBufferCountIn;
	// At the widest stride, 28, the vertex limit gives 4194304 * 28 = 117440512 bytes, well within
	// 32 bits.
	nVertexBytes = GLuint(nVertexCount) * k_nStride;
	pVertexData = new uint8_t[nVertexBytes]();
	pnGLVertexBuffers = new GLuint[nBufferCount];
	for (unsigned int i = 0; i < nBufferCount; ++i)
	{
		glGenBuffers(1, &pnGLVertexBuffers[i]);
		glBindBuffer(GL_ARRAY_BUFFER, pnGLVertexBuffers[i]);
		// Each buffer gets its full size now, because Unlock only replaces contents with
		// glBufferSubData and cannot enlarge a buffer.
		glBufferData(GL_ARRAY_BUFFER, nVertexBytes, pVertexData, nUsage);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	nFlags |= eVertexBufferFlag_GLBuffer;
	return true;
}

template <unsigned int nLayoutCode>
bool VertexBufferTemplate<nLayoutCode>::AddIndexBuffer(int nIndexCountIn, unsigned int)
{
	// The flag is set at the end of Initialise, and a nonzero nBytesPerIndex means indices were
	// already added; a second call is refused until Finalise.
	if (nIndexCountIn < 1 || nIndexCountIn > k_nMaxIndices || !(nFlags & eVertexBufferFlag_GLBuffer) ||
		nBytesPerIndex != 0)
		return false;

	nBytesPerIndex = 2;
	// From here on nIndexCount is the capacity Unlock checks against, not the number of indices to
	// draw.
	nIndexCount = nIndexCountIn;
	nIndexBufferCount = 2;
	nIndexUsage = GL_DYNAMIC_DRAW;
	// Zeroed so that the first upload, made before anyone writes an index, sends defined bytes.
	pnIndexData = new uint16_t[size_t(nIndexCount)]();
	for (GLuint& nBuffer : pnGLIndexBuffers)
	{
		glGenBuffers(1, &nBuffer);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, nBuffer);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(nIndexCount) * 2, pnIndexData, nIndexUsage);
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	return true;
}

template <unsigned int nLayoutCode>
bool VertexBufferTemplate<nLayoutCode>::Unlock(int nVertexCount, int nIndexCountToUpload, int, int)
{
	// The owner's bit is cleared even when the counts are refused below.
	nFlags &= uint8_t(~eVertexBufferFlag_Owner);
	// Both counts are checked before any upload, so a bad index count also holds back the
	// vertices. Without AddIndexBuffer nIndexCount is 0 and any positive index count is refused.
	if (nVertexCount < 0 || nVertexCount > nVertexCapacity || nIndexCountToUpload < 0 ||
		(nIndexCountToUpload > 0 && nIndexCountToUpload > nIndexCount))
		return false;

	if (nIndexCountToUpload != 0 && pnIndexData)
	{
		if (nIndexUsage == GL_DYNAMIC_DRAW && nIndexBufferCount > 1)
			nCurrentIndexBuffer ^= 1;
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pnGLIndexBuffers[nCurrentIndexBuffer]);
		glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(nIndexCountToUpload) * 2, pnIndexData);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	}
	if (nVertexCount != 0 && pnGLVertexBuffers)
	{
		// The step comes before the upload, so nCurrentBuffer names the buffer just filled when
		// Enable reads it. With two buffers it goes 0, 1, 0; with one it stays 0.
		if (nUsage == GL_DYNAMIC_DRAW)
			nCurrentBuffer = (nCurrentBuffer + 1) % nBufferCount;
		glBindBuffer(GL_ARRAY_BUFFER, pnGLVertexBuffers[nCurrentBuffer]);
		// Only the written part is sent: 100 vertices of stride 20 are 2000 bytes, and the rest of
		// the buffer keeps older data.
		glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(nVertexCount) * k_nStride, pVertexData);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}
	return true;
}

template <unsigned int nLayoutCode>
void VertexBufferTemplate<nLayoutCode>::Enable()
{
	if (!pnGLVertexBuffers)
		return;
	if (nBytesPerIndex != 0)
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pnGLIndexBuffers[nCurrentIndexBuffer]);
	// The attribute pointers below record the buffer bound here, so Enable is needed again after
	// each Unlock that uploads vertices; otherwise the draw would read the previous buffer.
	glBindBuffer(GL_ARRAY_BUFFER, pnGLVertexBuffers[nCurrentBuffer]);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, k_nStride, reinterpret_cast<const void*>(0));
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, k_nStride, reinterpret_cast<const void*>(8));
	// Decided at compile time, so a layout without this attribute never touches slot 7.
	if constexpr (Layout::nTexCoord2Offset >= 0)
	{
		glEnableVertexAttribArray(7);
		glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, k_nStride,
			reinterpret_cast<const void*>(uintptr_t(Layout::nTexCoord2Offset)));
	}
	if constexpr (Layout::nColourOffset >= 0)
	{
		glEnableVertexAttribArray(1);
		glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_FALSE, k_nStride,
			reinterpret_cast<const void*>(uintptr_t(Layout::nColourOffset)));
	}
	nFlags |= eVertexBufferFlag_Enabled;
}

// Can be called at any time, also twice or before Initialise: unset names are skipped and deleting
// null does nothing. The GL context must be current when there are buffers to delete.
template <unsigned int nLayoutCode>
void VertexBufferTemplate<nLayoutCode>::Finalise()
{
	for (GLuint& nBuffer : pnGLIndexBuffers)
	{
		if (nBuffer != k_nNoGLName)
			glDeleteBuffers(1, &nBuffer);
		nBuffer = k_nNoGLName;
	}
	delete[] pnIndexData;
	pnIndexData = nullptr;
	nBytesPerIndex = 0;
	nIndexCount = 0;
	nIndexBufferCount = 0;
	if (pnGLVertexBuffers)
		glDeleteBuffers(GLsizei(nBufferCount), pnGLVertexBuffers);
	// Reset only after glDeleteBuffers has used it as the length of the name array.
	nBufferCount = 0;
	delete[] pnGLVertexBuffers;
	pnGLVertexBuffers = nullptr;
	delete[] pVertexData;
	pVertexData = nullptr;
	nVertexCapacity = 0;
	nVertexBytes = 0;
	nFlags = 0;
}

// The member definitions are visible only here and the header declares these instantiations
// extern, so a new layout needs its VertexLayout specialisation, an extern line there and a line
// here, or it will not link.
template class VertexBufferTemplate<305u>;
template class VertexBufferTemplate<8497u>;
template class VertexBufferTemplate<18899249u>;
