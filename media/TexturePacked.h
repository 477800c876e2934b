#pragma once

// One node of the glyph atlas packer: a rectangle of atlas pixels that is either a leaf (free or
// holding one image) or split in two children.
struct UVPackNode
{
	int x0 = 0;
	int y0 = 0;
	int x1 = 0;   // right edge, exclusive
	int y1 = 0;   // bottom edge, exclusive
	bool bUsed = false;
	UVPackNode* pChild[2] = {nullptr, nullptr};
};

// A binary-tree rectangle packer over the free area of an atlas. Each insert finds the first free
// leaf (depth first, child 0 first) the image fits into and cuts it so that the image takes its
// top-left corner. Nodes are never merged again: a full atlas is started over on a new root.
class TexturePacked
{
public:
	// The leaf that now holds a nWidth x nHeight image, or null when it fits nowhere below pNode.
	static UVPackNode* InsertQuad(UVPackNode* pNode, int nWidth, int nHeight);

	// Deletes pNode and its whole subtree; null is allowed.
	static void Free(UVPackNode* pNode);

	// A new free leaf covering (x0, y0) to (x1, y1).
	static UVPackNode* NewRoot(int x0, int y0, int x1, int y1);
};
