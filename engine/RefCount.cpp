/*
 * Counts references down to self-deletion and draws the objects' memory from the engine's own
 * allocation.
 */
#include "engine/RefCount.h"

#include "engine/Allocation.h"

namespace VL
{

void RefCount::Release()
{
	if (--nRefCount == 0)
		delete this;
}

void* RefCount::operator new(size_t nBytes)
{
	return Allocate(nBytes);
}

void RefCount::operator delete(void* p)
{
	if (p != nullptr)
		Free(p);
}

} // namespace VL
