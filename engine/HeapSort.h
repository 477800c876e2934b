#pragma once

namespace VL
{

// Sorts an array of records in place, ascending by their `fKey`, without allocating. Records are
// swapped whole. The order of equal keys is whatever the heap leaves: the box tree's split does not
// depend on it.
template <typename T> class HeapSort
{
public:
	HeapSort(T* pItems, int nCount) : pItems(pItems), nCount(nCount)
	{
		for (int i = nCount / 2 - 1; i >= 0; --i)
			SiftDown(i, nCount);
		int nSize = nCount;
		while (nSize > 1)
		{
			--nSize;
			Swap(0, nSize);
			if (nSize >= 2)
				SiftDown(0, nSize);
		}
	}

	T* pItems;
	int nCount;

private:
	void Swap(int a, int b)
	{
		T tmp = pItems[a];
		pItems[a] = pItems[b];
		pItems[b] = tmp;
	}
	void SiftDown(int i, int nSize)
	{
		int nChild = 2 * i + 1;
		while (nChild < nSize)
		{
			if (nChild + 1 < nSize && pItems[nChild + 1].fKey > pItems[nChild].fKey)
				++nChild;
			if (pItems[i].fKey >= pItems[nChild].fKey)
				return;
			Swap(i, nChild);
			i = nChild;
			nChild = 2 * i + 1;
		}
	}
};

} // namespace VL
