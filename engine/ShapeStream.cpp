/*
 * Moves a count through the serialiser and range-checks it on loading; saved counts pass
 * unchecked.
 */
#include "engine/ShapeStream.h"

namespace VL
{

bool ShapeStream_Count(Serialiser& serialiser, int32_t& nCount, int32_t nMax)
{
	if (!ShapeStream_Value(serialiser, nCount))
		return false;
	if (serialiser.IsLoading() && (nCount < 0 || nCount > nMax))
		return false;
	return true;
}

} // namespace VL
