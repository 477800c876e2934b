#pragma once

#include <climits>

namespace VL
{

// The heap sort below in steps, for sorts too long for one frame: each Step makes at most nSifts
// sifts (each about log2(nCount) swaps). Steps of any size leave the records in the order one
// whole sort does: the sequence of swaps is the same.
template <typename T> class HeapSortSteps
{
public:
	HeapSortSteps() = default;
	HeapSortSteps(T* pItems, int nCount) : pItems(pItems), nHeapify(nCount / 2 - 1), nSize(nCount) {}

	// Sifts a whole sort still has to make.
	int GetSiftsLeft() const { return (nHeapify + 1) + (nSize > 1 ? nSize - 1 : 0); }

	// True once the records are sorted.
	bool Step(int nSifts)
	{
		for (; nSifts > 0 && nHeapify >= 0; --nSifts, --nHeapify)
			SiftDown(nHeapify, nSize);
		for (; nSifts > 0 && nSize > 1; --nSifts)
		{
			--nSize;
			Swap(0, nSize);
			if (nSize >= 2)
				SiftDown(0, nSize);
		}
		return nHeapify < 0 && nSize <= 1;
	}

private:
	void Swap(int a, int b)
	{
		T tmp = pItems[a];
		pItems[a] = pItems[b];
		pItems[b] = tmp;
	}
	void SiftDown(int i, int nHeapSize)
	{
		int nChild = 2 * i + 1;
		while (nChild < nHeapSize)
		{
			if (nChild + 1 < nHeapSize && pItems[nChild + 1].fKey > pItems[nChild].fKey)
				++nChild;
			if (pItems[i].fKey >= pItems[nChild].fKey)
				return;
			Swap(i, nChild);
			i = nChild;
			nChild = 2 * i + 1;
		}
	}

	T* pItems = nullptr;
	int nHeapify = -1;  // the next record the heap is built from, counting down
	int nSize = 0;      // records still in the heap
};

// Sorts an array of records in place, ascending by their `fKey`, without allocating. Records are
// swapped whole. The order of equal keys is whatever the heap leaves: the box tree's split does not
// depend on it.
template <typename T> class HeapSort
{
public:
	HeapSort(T* pItems, int nCount) : pItems(pItems), nCount(nCount)
	{
		HeapSortSteps<T>(pItems, nCount).Step(INT_MAX);
	}

	T* pItems;
	int nCount;
};

} // namespace VL
