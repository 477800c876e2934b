#pragma once

#include "engine/Array.h"
#include "engine/Serialiser.h"

#include <cstdint>

namespace VL
{

// Shared by the shapes' Serialise: transfers of counts and arrays that check what they read, so a
// damaged or hostile stream fails cleanly instead of steering an allocation or an index.

// The largest element count a shape stream may announce for any one array.
inline constexpr int32_t k_nShapeStreamMaxCount = 1 << 26;

// Transfers one value of plain data.
template <class T> bool ShapeStream_Value(Serialiser& serialiser, T& value)
{
	return serialiser.SerialiseBytes(&value, (int)sizeof(T));
}

// Transfers a count; a loaded count outside [0, nMax] fails.
bool ShapeStream_Count(Serialiser& serialiser, int32_t& nCount, int32_t nMax);

// Reads nCount elements into a freshly reserved array. Storage grows with what the stream really
// holds (in blocks), so a huge count in a short stream costs no more memory than the stream itself.
template <class T> bool ShapeStream_LoadArray(Serialiser& serialiser, Array<T>& array, int32_t nCount)
{
	constexpr int32_t k_nBlockBytes = 64 * 1024;
	constexpr int32_t k_nBlock = k_nBlockBytes / (int32_t)sizeof(T) > 0 ? k_nBlockBytes / (int32_t)sizeof(T) : 1;
	array.Reserve(nCount < k_nBlock ? nCount : k_nBlock);
	while (array.GetCount() < nCount)
	{
		int32_t nFirst = array.GetCount();
		int32_t nThisBlock = nCount - nFirst < k_nBlock ? nCount - nFirst : k_nBlock;
		for (int32_t i = 0; i < nThisBlock; ++i)
			array.Append();
		if (!serialiser.SerialiseBytes(array.GetData() + nFirst, nThisBlock * (int)sizeof(T)))
		{
			array.Destroy();
			return false;
		}
	}
	return true;
}

// Writes every element of the array as it is stored.
template <class T> bool ShapeStream_SaveArray(Serialiser& serialiser, Array<T> const& array)
{
	constexpr int32_t k_nBlock = 64 * 1024 / (int32_t)sizeof(T) > 0 ? 64 * 1024 / (int32_t)sizeof(T) : 1;
	for (int32_t nFirst = 0; nFirst < array.GetCount(); nFirst += k_nBlock)
	{
		int32_t nThisBlock = array.GetCount() - nFirst < k_nBlock ? array.GetCount() - nFirst : k_nBlock;
		if (!serialiser.SerialiseBytes(const_cast<T*>(array.GetData()) + nFirst, nThisBlock * (int)sizeof(T)))
			return false;
	}
	return true;
}

} // namespace VL
