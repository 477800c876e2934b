/*
 * Builds the signage mesh from a scene's signs and turns such data into file bytes.
 * SignageWriter_FromSigns lays every sign into one vertex block and one strip of indices.
 * SignageWriter_Write then puts the names, materials, mesh records, vertex block and indices in
 * file order through a ByteWriter, noting offsets on the way.
 */
#include "SignageWriter.h"

#include "world/SignageMeshFile.h"

namespace
{

// How far a sign stands off its wall, in park units.
constexpr float k_fSignLift = 0.02f;
constexpr uint32_t k_nSignColour = 0xFFFFFFFF;

} // namespace

// The bytes appended here must add up to k_nSignageMeshVertexSize, because SignageWriter_FromSigns
// divides the block's size by it to number the next vertex.
void SignageWriter_Vertex(std::vector<uint8_t>& block, const VL::Vec3& v3Position, float u, float v,
	const VL::Vec3& v3Normal)
{
	ByteWriter writer;
	writer.Vec3(v3Position);
	writer.Float(u);
	writer.Float(v);
	writer.U32(k_nSignColour);
	writer.Vec3(v3Normal);
	block.insert(block.end(), writer.bytes.begin(), writer.bytes.end());
}

std::vector<uint8_t> SignageWriter_Write(const SignageMeshFileData& data, SignageMeshFileOffsets* pOffsets)
{
	SignageMeshFileOffsets offsets;
	ByteWriter w;
	w.Bytes(data.szMagic, 4);
	w.U32(0);
	w.U32(0);
	w.Bytes(data.szTag, 4);
	w.U32(0);
	w.S32(int32_t(data.names.size()));
	for (const std::string& sName : data.names)
		w.String(sName);
	w.S32(int32_t(data.materials.size()));
	for (const std::vector<uint32_t>& values : data.materials)
	{
		w.S32(int32_t(values.size()));
		for (uint32_t n : values)
			w.U32(n);
	}
	w.U32(0);
	offsets.nMeshCount = w.bytes.size();
	w.S32(int32_t(data.meshes.size()));
	offsets.nFirstMesh = w.bytes.size();
	for (const ParkMeshData& mesh : data.meshes)
	{
		w.U32(mesh.nIndexCountOverride >= 0 ? uint32_t(mesh.nIndexCountOverride) : uint32_t(mesh.indices.size()));
		w.U32(uint32_t(mesh.nVertexOffset));
		w.U32(mesh.nFlags);
		w.U8(mesh.nTexCoordSets);
	}
	offsets.nVertexBlockSize = w.bytes.size();
	// An override changes only the size word; the whole block still follows.
	w.S32(data.nVertexBlockSizeOverride >= 0 ? data.nVertexBlockSizeOverride : int32_t(data.vertexBlock.size()));
	w.Bytes(data.vertexBlock.data(), data.vertexBlock.size());
	offsets.nIndexData = w.bytes.size();
	for (const ParkMeshData& mesh : data.meshes)
	{
		for (uint16_t n : mesh.indices)
			w.U16(n);
	}
	offsets.nEnd = w.bytes.size();
	if (pOffsets)
		*pOffsets = offsets;
	return w.bytes;
}

SignageMeshFileData SignageWriter_FromSigns(const std::vector<SceneSign>& signs)
{
	SignageMeshFileData data;
	ParkMeshData mesh;
	mesh.nTexCoordSets = 1;
	for (const SceneSign& sign : signs)
	{
		// Normalising keeps the lift at 0.02 units whatever the length of v3Facing.
		const VL::Vec3 v3Normal = sign.v3Facing.GetNormalised();
		const VL::Vec3 v3Lift = v3Normal * k_fSignLift;
		const float l = sign.pfUv[0], t = sign.pfUv[1], r = sign.pfUv[2], b = sign.pfUv[3];
		// Counts the vertices already in the block, so the third sign starts at 8. Indices have 16
		// bits, which limits the strip to 65536 vertices, or 16384 signs.
		const uint16_t nFirst = uint16_t(data.vertexBlock.size() / k_nSignageMeshVertexSize);
		// Strip order bottom left, bottom right, top left, top right: both triangles turn
		// counter-clockwise seen from the front.
		SignageWriter_Vertex(data.vertexBlock, sign.pv3Corners[0] + v3Lift, l, b, v3Normal);
		SignageWriter_Vertex(data.vertexBlock, sign.pv3Corners[1] + v3Lift, r, b, v3Normal);
		// Corner 3 goes before corner 2 because the corners run round the quad while a strip
		// zigzags across it.
		SignageWriter_Vertex(data.vertexBlock, sign.pv3Corners[3] + v3Lift, l, t, v3Normal);
		SignageWriter_Vertex(data.vertexBlock, sign.pv3Corners[2] + v3Lift, r, t, v3Normal);
		if (!mesh.indices.empty())
		{
			// Two repeated indices join the quads with empty triangles and keep the winding.
			mesh.indices.push_back(mesh.indices.back());
			mesh.indices.push_back(nFirst);
		}
		// Two signs give 0 1 2 3 3 4 4 5 6 7. The two joining indices keep each quad starting at
		// an even place in the strip, on which its winding depends.
		for (uint16_t i = 0; i < 4; ++i)
			mesh.indices.push_back(uint16_t(nFirst + i));
	}
	// Added even when there are no signs, so meshes[0] exists for callers that read it.
	data.meshes.push_back(mesh);
	return data;
}
