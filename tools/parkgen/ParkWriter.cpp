/*
 * Turns park and octree data into little-endian bytes and saves them to disk. ParkWriter_Write
 * appends to one ByteWriter in file order: magic, version, the visual, collision, edge and volume
 * chunks, then the bodies. BeginChunk leaves a zero size word that EndChunk patches, so the two
 * calls must pair up around a chunk's contents. The version and flags decide which fields are
 * written, while the offsets record where fields landed. OctreeWriter_Write instead walks its tree
 * twice, for child masks and then for lights.
 */
#include "ParkWriter.h"

#include <cstdio>
#include <cstring>

void ByteWriter::U16(uint16_t n)
{
	U8(uint8_t(n));
	U8(uint8_t(n >> 8));
}

void ByteWriter::U32(uint32_t n)
{
	for (int i = 0; i < 4; ++i)
		U8(uint8_t(n >> (8 * i)));
}

void ByteWriter::Float(float f)
{
	uint32_t n;
	// Copies the float's bit pattern into the integer; a plain conversion would write the rounded
	// value instead.
	memcpy(&n, &f, 4);
	U32(n);
}

void ByteWriter::Vec3(const VL::Vec3& v3)
{
	Float(v3.x);
	Float(v3.y);
	Float(v3.z);
}

void ByteWriter::Bytes(const void* p, size_t nCount)
{
	const uint8_t* pBytes = static_cast<const uint8_t*>(p);
	bytes.insert(bytes.end(), pBytes, pBytes + nCount);
}

// The length word leaves out the padding, which depends on the string's own length and not on its
// place in the file. "park1" takes 12 bytes: the word 5, five characters and three zeros.
void ByteWriter::String(const std::string& s)
{
	S32(int32_t(s.size()));
	Bytes(s.data(), s.size());
	for (size_t i = s.size(); i % 4; ++i)
		U8(0);
}

// The four bytes at nOffset must already exist, since this neither grows the vector nor checks the
// range.
void ByteWriter::PatchU32(size_t nOffset, uint32_t n)
{
	for (int i = 0; i < 4; ++i)
		bytes[nOffset + size_t(i)] = uint8_t(n >> (8 * i));
}

namespace
{

// A chunk header whose first word is filled with the chunk's size once the chunk is complete.
size_t BeginChunk(ByteWriter& out, const char* szTag)
{
	// An offset is kept, not a pointer, because later appends may move the vector's storage.
	const size_t nStart = out.bytes.size();
	out.U32(0);
	out.Bytes(szTag, 4);
	return nStart;
}

void EndChunk(ByteWriter& out, size_t nStart)
{
	// Subtracting the header size makes the word count only what follows the header.
	out.PatchU32(nStart, uint32_t(out.bytes.size() - nStart - k_nParkChunkHeaderSize));
}

void WriteChannel(ByteWriter& out, const ParkChannel& c)
{
	out.Float(c.fBlendMult);
	out.Float(c.fBlendOffset);
	out.Float(c.fBlendMode);
	out.U32(c.nShadowColour);
	out.U32(c.nHighlightColour);
	out.Float(c.fIgnoreBaseColour);
	out.Float(c.fSpecular);
}

// The counts, the vertices and the polygons, as the collision chunk and the body's chunk share them.
void WriteCollision(ByteWriter& out, const std::vector<VL::Vec3>& vertices, const std::vector<ParkPolygonData>& polygons,
	size_t* pnFirstPolygon)
{
	size_t nAllIndices = 0;
	for (const ParkPolygonData& polygon : polygons)
		nAllIndices += polygon.indices.size();
	out.S32(int32_t(vertices.size()));
	out.S32(int32_t(polygons.size()));
	out.S32(int32_t(nAllIndices));
	for (const VL::Vec3& v3 : vertices)
		out.Vec3(v3);
	if (pnFirstPolygon)
		*pnFirstPolygon = out.bytes.size();
	for (const ParkPolygonData& polygon : polygons)
	{
		// The corner count is a single byte, so a polygon can have at most 255 indices. A quad's
		// record takes 13 bytes: 1 for the count, 4 for the attribute and 8 for the indices.
		out.U8(uint8_t(polygon.indices.size()));
		out.U32(polygon.nAttribute);
		for (uint16_t nIndex : polygon.indices)
			out.U16(nIndex);
	}
}

// The count and the records, as the edge chunk and a body's edge chunk share them.
void WriteEdges(ByteWriter& out, const std::vector<ParkEdgeData>& edges)
{
	out.U32(uint32_t(edges.size()));
	for (const ParkEdgeData& edge : edges)
	{
		out.U32(edge.nType);
		out.Vec3(edge.v3Start);
		out.Vec3(edge.v3End);
	}
}

} // namespace

std::vector<uint8_t> ParkWriter_Write(const ParkFileData& park, ParkFileOffsets* pOffsets)
{
	ParkFileOffsets offsets;
	ByteWriter out;
	// Only an estimate to save reallocations; the vector still grows when the file turns out
	// larger.
	out.bytes.reserve(park.vertexBlock.size() + 64 * (park.polygons.size() + park.textures.size() + park.meshes.size()) + 1024);
	out.U32(park.nMagic);
	offsets.nVersion = out.bytes.size();
	out.U32(park.nVersion);

	offsets.nVisualHeader = out.bytes.size();
	const size_t nVisual = BeginChunk(out, k_szParkTagVisual);
	out.U32(park.nFlags);
	offsets.nTextureCount = out.bytes.size();
	out.S32(int32_t(park.textures.size()));
	for (const std::string& sName : park.textures)
		out.String(sName);

	const bool bTechnique2 = (park.nFlags & k_nParkFlagTechnique2) != 0;
	if (park.nVersion >= k_nParkVersionMaterials)
	{
		offsets.nMaterialCount = out.bytes.size();
		out.S32(int32_t(park.materials.size()));
		for (const ParkMaterialData& material : park.materials)
		{
			// Other files go straight to the texture list. Here the type decides what precedes it:
			// 68 bytes for a composite material (type, colour, shine and two 28-byte channels), 12
			// for a transparent one, 4 for the rest.
			if (bTechnique2 && park.nVersion >= k_nParkVersionNewest)
			{
				out.U32(material.nType);
				if (material.nType == k_nMaterialTypeComposite || material.nType == k_nMaterialTypeTransparent)
				{
					out.U32(material.nColour);
					out.Float(material.fShine);
				}
				if (material.nType == k_nMaterialTypeComposite)
				{
					WriteChannel(out, material.green);
					WriteChannel(out, material.blue);
				}
			}
			out.S32(int32_t(material.textures.size()));
			for (uint32_t nIndex : material.textures)
				out.U32(nIndex);
		}
	}

	offsets.nVertexCount = out.bytes.size();
	out.S32(park.nVertexCount);
	offsets.nMeshCount = out.bytes.size();
	out.S32(int32_t(park.meshes.size()));
	offsets.nFirstMesh = out.bytes.size();
	for (const ParkMeshData& mesh : park.meshes)
	{
		// The override changes only this count; the index data further down still holds every
		// index of the mesh.
		out.S32(mesh.nIndexCountOverride >= 0 ? mesh.nIndexCountOverride : int32_t(mesh.indices.size()));
		if (park.nVersion >= k_nParkVersionMaterials)
			out.S32(mesh.nVertexOffset);
		if (park.nVersion >= k_nParkVersionMeshFlags)
		{
			out.U32(mesh.nFlags);
			if (park.nVersion >= k_nParkVersionNewest)
				out.U8(mesh.nColourSets);
			out.U8(mesh.nTexCoordSets);
		}
	}
	offsets.nVertexBlock = out.bytes.size();
	if (park.nVersion >= k_nParkVersionMaterials)
		out.S32(int32_t(park.vertexBlock.size()));
	out.Bytes(park.vertexBlock.data(), park.vertexBlock.size());
	offsets.nIndexData = out.bytes.size();
	// The meshes' indices follow each other with no separator or padding, so a mesh's start is
	// found by adding up the counts of those before it.
	for (const ParkMeshData& mesh : park.meshes)
	{
		for (uint16_t nIndex : mesh.indices)
			out.U16(nIndex);
	}
	EndChunk(out, nVisual);

	offsets.nCollisionHeader = out.bytes.size();
	const size_t nCollision = BeginChunk(out, k_szParkTagCollision);
	offsets.nCollisionCounts = out.bytes.size();
	WriteCollision(out, park.collisionVertices, park.polygons, &offsets.nFirstPolygon);
	EndChunk(out, nCollision);

	offsets.nEdgeHeader = out.bytes.size();
	const size_t nEdges = BeginChunk(out, k_szParkTagEdges);
	offsets.nEdgeCount = out.bytes.size();
	WriteEdges(out, park.edges);
	EndChunk(out, nEdges);

	offsets.nVolumeHeader = out.bytes.size();
	const size_t nVolumes = BeginChunk(out, k_szParkTagVolumes);
	offsets.nVolumeCount = out.bytes.size();
	out.U32(uint32_t(park.volumes.size()));
	for (const ParkVolumeData& volume : park.volumes)
	{
		out.String(volume.sName);
		out.Vec3(volume.v3Position);
		for (const VL::Vec3& v3Axis : volume.pv3Axes)
			out.Vec3(v3Axis);
	}
	EndChunk(out, nVolumes);
	// Equals nEnd when no body gets written.
	offsets.nBodyHeader = out.bytes.size();
	for (const ParkBodyData& body : park.bodies)
	{
		// The skip also drops the body's edges, even when it has some.
		if (body.polygons.empty())
			continue;
		offsets.bodyHeaders.push_back(out.bytes.size());
		const size_t nBody = BeginChunk(out, k_szParkTagBody);
		WriteCollision(out, body.vertices, body.polygons, nullptr);
		EndChunk(out, nBody);
		if (body.edges.empty())
			continue;
		// Edges come directly after their own body's chunk. Bodies without edges add no entry, so
		// bodyEdgeHeaders can be shorter than bodyHeaders and the two don't pair up by index.
		offsets.bodyEdgeHeaders.push_back(out.bytes.size());
		const size_t nEdges = BeginChunk(out, k_szParkTagBodyEdges);
		WriteEdges(out, body.edges);
		EndChunk(out, nEdges);
	}
	offsets.nEnd = out.bytes.size();
	if (pOffsets)
		*pOffsets = offsets;
	return out.bytes;
}

namespace
{

// Writes one byte per node, parent before children, with bit k set when child k exists: children 0
// and 3 give 0x09. Nodes at the full depth get no mask, as nDepth has run down to 0 there.
void WriteMasks(ByteWriter& out, const OctreeData& octree, int32_t nNode, uint32_t nDepth)
{
	if (nDepth == 0)
		return;
	const OctreeData::Node& node = octree.nodes[size_t(nNode)];
	uint8_t nMask = 0;
	for (int k = 0; k < 8; ++k)
	{
		if (node.pnChildren[k] >= 0)
			nMask = uint8_t(nMask | (1 << k));
	}
	out.U8(nMask);
	for (int k = 0; k < 8; ++k)
	{
		if (node.pnChildren[k] >= 0)
			WriteMasks(out, octree, node.pnChildren[k], nDepth - 1);
	}
}

// Visits nodes in the same order as WriteMasks, so the masks tell which node each light belongs
// to. The light goes out before the depth test, so the deepest nodes are included: a root of depth
// 1 with two children gives one mask but three lights.
void WriteLights(ByteWriter& out, const OctreeData& octree, int32_t nNode, uint32_t nDepth)
{
	const OctreeData::Node& node = octree.nodes[size_t(nNode)];
	out.U8(node.nLight);
	if (nDepth == 0)
		return;
	for (int k = 0; k < 8; ++k)
	{
		if (node.pnChildren[k] >= 0)
			WriteLights(out, octree, node.pnChildren[k], nDepth - 1);
	}
}

} // namespace

std::vector<uint8_t> OctreeWriter_Write(const OctreeData& octree)
{
	ByteWriter out;
	out.U32(k_nParkMagic);
	out.U32(k_nParkVersionNewest);
	out.U32(octree.nDepth);
	out.Vec3(octree.v3Min);
	out.Vec3(octree.v3Max);
	// Without nodes there is no root to visit, and the file ends after its 36 bytes of header.
	if (!octree.nodes.empty())
	{
		WriteMasks(out, octree, 0, octree.nDepth);
		WriteLights(out, octree, 0, octree.nDepth);
	}
	return out.bytes;
}

bool ParkWriter_SaveFile(const std::string& sPath, const std::vector<uint8_t>& bytes)
{
	FILE* pFile = fopen(sPath.c_str(), "wb");
	if (!pFile)
		return false;
	const bool bOk = fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
	// fclose runs first so that the file is closed even after a short write. Its result counts
	// too, because buffered bytes may reach the disk only then.
	return fclose(pFile) == 0 && bOk;
}
