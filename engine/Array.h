#pragma once

#include "engine/Allocation.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace VL
{

// The engine's growable array. With bConstructed false the elements are plain data: they are never
// constructed or destroyed and move byte for byte when the storage grows. With bConstructed true
// every element of the storage is constructed with T's defaults and destroyed with the storage.
// Storage always comes from the counted allocation.
template <class T, bool bConstructed = false> class Array
{
	static_assert(bConstructed || std::is_trivially_copyable_v<T>,
		"a plain-data array moves its elements byte for byte");

public:
	Array() = default;
	~Array() { Destroy(); }
	Array(Array const&) = delete;
	Array& operator=(Array const&) = delete;

	// Frees any old storage and makes room for max(nCount, 1) elements, leaving none in use. A
	// negative grow step doubles the capacity whenever the array is full.
	void Reserve(int32_t nCount, int32_t nNewGrowStep = -1)
	{
		Destroy();
		int32_t nNewCapacity = nCount > 1 ? nCount : 1;
		pData = CreateStorage(nNewCapacity);
		nCapacity = nNewCapacity;
		nGrowStep = nNewGrowStep;
	}

	// Frees the storage.
	void Destroy()
	{
		if (pData != nullptr)
			DestroyStorage(pData, nCapacity);
		pData = nullptr;
		nCount = 0;
		nCapacity = 0;
		nGrowStep = 0;
	}

	void SetGrowStep(int32_t nNewGrowStep) { nGrowStep = nNewGrowStep; }

	// Makes room for one more element at the end and returns it. With bConstructed false its
	// contents are whatever the storage held; the caller fills it.
	T& Append()
	{
		if (nCount == nCapacity)
		{
			int32_t nNewCapacity = nGrowStep < 0 ? 2 * nCount : nCount + nGrowStep;
			// A never-reserved array, or one with a grow step of 0, must still make room.
			if (nNewCapacity <= nCount)
				nNewCapacity = nCount + 1;
			T* pNew = CreateStorage(nNewCapacity);
			if (pData != nullptr)
			{
				if constexpr (bConstructed)
				{
					for (int32_t n = 0; n < nCount; ++n)
						pNew[n] = pData[n];
				}
				else if (nCount > 0)
				{
					std::memcpy((void*)pNew, (void const*)pData, sizeof(T) * (size_t)nCount);
				}
				DestroyStorage(pData, nCapacity);
			}
			pData = pNew;
			nCapacity = nNewCapacity;
		}
		return pData[nCount++];
	}
	void Append(T const& value) { Append() = value; }

	// Forgets every element but keeps the storage.
	void Clear() { nCount = 0; }
	// Forgets the last element (the array must not be empty).
	void RemoveLast() { --nCount; }

	int32_t GetCount() const { return nCount; }
	int32_t GetCapacity() const { return nCapacity; }
	int32_t GetGrowStep() const { return nGrowStep; }
	bool IsEmpty() const { return nCount == 0; }
	T* GetData() { return pData; }
	T const* GetData() const { return pData; }

	T& operator[](int32_t n) { return pData[n]; }
	T const& operator[](int32_t n) const { return pData[n]; }

	T* begin() { return pData; }
	T* end() { return pData + nCount; }
	T const* begin() const { return pData; }
	T const* end() const { return pData + nCount; }

private:
	static T* CreateStorage(int32_t nElements)
	{
		T* p = (T*)Allocate(sizeof(T) * (size_t)nElements);
		if constexpr (bConstructed)
		{
			for (int32_t n = 0; n < nElements; ++n)
				new (p + n) T();
		}
		return p;
	}
	static void DestroyStorage(T* p, int32_t nElements)
	{
		if constexpr (bConstructed)
		{
			for (int32_t n = 0; n < nElements; ++n)
				p[n].~T();
		}
		else
		{
			(void)nElements;
		}
		Free(p);
	}

	int32_t nCount = 0;
	int32_t nCapacity = 0;
	int32_t nGrowStep = 0;   // elements added when full; negative: double
	T* pData = nullptr;
};

} // namespace VL
