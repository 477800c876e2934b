#pragma once

#include <cstdint>

namespace VL
{

// The version of a shape stream. Shapes read older layouts by it; they always write the current one.
struct Version
{
	uint16_t nVersion = 0;
};

// The shape version this engine writes.
inline constexpr uint16_t k_nShapeStreamVersion = 1015;
inline constexpr Version g_fileVersion{k_nShapeStreamVersion};

// A stream of bytes that shapes write themselves into or read themselves from. The engine has no
// implementation of its own: whoever saves or loads shapes supplies one (a file, a memory block).
class Serialiser
{
public:
	virtual ~Serialiser() = default;

	virtual bool IsLoading() const = 0;
	virtual bool IsSaving() const = 0;
	// Writes nByteCount bytes from pData, or reads nByteCount bytes into pData. Returns false when the
	// bytes could not be transferred (a read past the end of the stream); a failed read leaves zeros.
	virtual bool SerialiseBytes(void* pData, int nByteCount) = 0;
};

} // namespace VL
