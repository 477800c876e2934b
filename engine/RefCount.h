#pragma once

#include <cstddef>
#include <cstdint>

namespace VL
{

// Base of every shared engine object (bodies, static objects, shapes, car templates). The creator
// holds the first reference; every further holder calls AddRef and Release, and the last Release
// destroys the object. The memory comes from the counted allocation, so `new` and the final
// Release show up in VL::s_nNumAllocationsUnFreed.
class RefCount
{
public:
	RefCount() = default;
	virtual ~RefCount() = default;
	RefCount(RefCount const&) = delete;
	RefCount& operator=(RefCount const&) = delete;

	void AddRef() { ++nRefCount; }
	// Drops one reference; the last one destroys the object (this must not be used afterwards).
	void Release();
	int32_t GetRefCount() const { return nRefCount; }

	static void* operator new(size_t nBytes);
	static void operator delete(void* p);

private:
	int32_t nRefCount = 1;
};

} // namespace VL
