/*
 * Packs rectangles by cutting an area into a binary tree whose leaves are free or used. NewRoot
 * makes the area, InsertQuad finds a free leaf and cuts it to size, and Free deletes a node and
 * all below it. Both walks share one static stack, so they must not overlap.
 */
#include "media/TexturePacked.h"

#include <vector>

// The tree grows one level per cut and a full atlas holds hundreds of glyphs, so both walks keep
// their own stack instead of recursing.
static std::vector<UVPackNode*>& WalkStack()
{
	static std::vector<UVPackNode*> s_stack;
	s_stack.clear();
	return s_stack;
}

UVPackNode* TexturePacked::InsertQuad(UVPackNode* pNode, int nWidth, int nHeight)
{
	if (!pNode || nWidth < 0 || nHeight < 0)
		return nullptr;
	std::vector<UVPackNode*>& stack = WalkStack();
	stack.push_back(pNode);
	while (!stack.empty())
	{
		UVPackNode* pCurrent = stack.back();
		stack.pop_back();
		if (pCurrent->pChild[0])
		{
			// Child 1 is pushed first so that child 0 is searched before it.
			stack.push_back(pCurrent->pChild[1]);
			stack.push_back(pCurrent->pChild[0]);
			continue;
		}
		if (pCurrent->bUsed)
			continue;
		int dw = (pCurrent->x1 - pCurrent->x0) - nWidth;
		int dh = (pCurrent->y1 - pCurrent->y0) - nHeight;
		if (dw < 0 || dh < 0)
			continue;
		// Cut the leaf until child 0 fits exactly: at most one cut each way.
		while (dw != 0 || dh != 0)
		{
			UVPackNode* pA = new UVPackNode;
			UVPackNode* pB = new UVPackNode;
			// The larger spare side is cut first: for 30 x 20 in a 100 x 50 leaf, child 0 becomes
			// 30 x 50, then 30 x 20.
			if (dw > dh)
			{
				*pA = {pCurrent->x0, pCurrent->y0, pCurrent->x0 + nWidth, pCurrent->y1};
				*pB = {pCurrent->x0 + nWidth, pCurrent->y0, pCurrent->x1, pCurrent->y1};
			}
			else
			{
				*pA = {pCurrent->x0, pCurrent->y0, pCurrent->x1, pCurrent->y0 + nHeight};
				*pB = {pCurrent->x0, pCurrent->y0 + nHeight, pCurrent->x1, pCurrent->y1};
			}
			pCurrent->pChild[0] = pA;
			pCurrent->pChild[1] = pB;
			pCurrent = pA;
			dw = (pCurrent->x1 - pCurrent->x0) - nWidth;
			dh = (pCurrent->y1 - pCurrent->y0) - nHeight;
		}
		pCurrent->bUsed = true;
		return pCurrent;
	}
	return nullptr;
}

void TexturePacked::Free(UVPackNode* pNode)
{
	if (!pNode)
		return;
	std::vector<UVPackNode*>& stack = WalkStack();
	stack.push_back(pNode);
	while (!stack.empty())
	{
		UVPackNode* pCurrent = stack.back();
		stack.pop_back();
		// Children are saved before their parent is deleted.
		if (pCurrent->pChild[0])
			stack.push_back(pCurrent->pChild[0]);
		if (pCurrent->pChild[1])
			stack.push_back(pCurrent->pChild[1]);
		delete pCurrent;
	}
}

UVPackNode* TexturePacked::NewRoot(int x0, int y0, int x1, int y1)
{
	UVPackNode* pRoot = new UVPackNode;
	pRoot->x0 = x0;
	pRoot->y0 = y0;
	// Reversed corners give an empty area, not a negative one.
	pRoot->x1 = x1 > x0 ? x1 : x0;
	pRoot->y1 = y1 > y0 ? y1 : y0;
	return pRoot;
}
