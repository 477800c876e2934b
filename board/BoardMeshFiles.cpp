/*
 * Reads and writes the board's deck, truck and wheel mesh files and joins them into one geometry
 * in game units. Each reader parses the whole file through a cursor whose failure sticks, then
 * checks the strip indices, since the vertex count comes after the strips. The writers put out the
 * same fields in the same order, so a layout change has to be made on both sides. Loading ends
 * with placing, merging and scaling the three meshes.
 */
#include "board/BoardMeshFiles.h"

#include <cmath>

#include "board/BoardFileBytes.h"

namespace
{

// A strip count and its indices; every index must name one of nVertexLimit vertices, which the
// caller checks once the vertex count is known.
bool ReadStrip(BoardFileCursor& cursor, std::vector<uint16_t>& strip)
{
	// A refused count comes back as 0, so the resize is bounded by the file's size: with 10 bytes
	// after the count, 5 indices pass and 6 fail the cursor.
	const int32_t n = cursor.ReadCount(2);
	strip.resize(static_cast<size_t>(n));
	for (int32_t i = 0; i < n; ++i)
		strip[i] = cursor.ReadU16();
	return !cursor.HasFailed();
}

// 12 + 8 bytes a vertex: positions, then texture coordinates.
bool ReadVertices(BoardFileCursor& cursor, BoardMeshVertices& vertices)
{
	// The two kinds are not interleaved: a count of 4 takes 80 bytes, first 12 position floats and
	// then 8 coordinate floats.
	const int32_t n = cursor.ReadCount(20);
	vertices.positions.resize(static_cast<size_t>(n) * 3);
	vertices.texCoords.resize(static_cast<size_t>(n) * 2);
	for (float& f : vertices.positions)
		f = cursor.ReadFloat();
	for (float& f : vertices.texCoords)
		f = cursor.ReadFloat();
	return !cursor.HasFailed();
}

bool IndicesWithin(const std::vector<uint16_t>& strip, int32_t nVertices)
{
	for (uint16_t n : strip)
		if (n >= nVertices)
			return false;
	return true;
}

bool ReadHeader(BoardFileCursor& cursor, const char (&szMagic)[4])
{
	if (!cursor.ReadMagic(szMagic) || cursor.ReadS32() != k_nBoardMeshVersion)
		return false;
	cursor.ReadS32();
	return !cursor.HasFailed();
}

void WriteHeader(BoardFileWriter& writer, const char (&szMagic)[4])
{
	writer.WriteBytes(szMagic, 4);
	writer.WriteS32(k_nBoardMeshVersion);
	writer.WriteS32(0);
}

void WriteStrip(BoardFileWriter& writer, const std::vector<uint16_t>& strip)
{
	writer.WriteS32(static_cast<int32_t>(strip.size()));
	for (uint16_t n : strip)
		writer.WriteU16(n);
}

// The count is taken from the texture coordinates, so the positions must have passed
// VerticesConsistent first; otherwise a reader would split the floats at the wrong place.
void WriteVertices(BoardFileWriter& writer, const BoardMeshVertices& vertices)
{
	writer.WriteS32(vertices.GetCount());
	for (float f : vertices.positions)
		writer.WriteFloat(f);
	for (float f : vertices.texCoords)
		writer.WriteFloat(f);
}

bool VerticesConsistent(const BoardMeshVertices& vertices)
{
	return vertices.positions.size() == static_cast<size_t>(vertices.GetCount()) * 3;
}

// Appends a strip with every index moved by nOffset, in 16-bit arithmetic.
void AppendOffsetStrip(const std::vector<uint16_t>& in, int32_t nOffset, std::vector<uint16_t>& out)
{
	// Earlier content of out is replaced. The cast does not wrap for indices within their own
	// mesh, because MakeGeometry has already limited the merged count: with 100 deck and 50 truck
	// vertices, wheel index 3 becomes 153.
	out.resize(in.size());
	for (size_t i = 0; i < in.size(); ++i)
		out[i] = static_cast<uint16_t>(in[i] + nOffset);
}

// The order of the calls sets where each mesh starts, so it must stay deck, trucks, wheels to
// match the offsets given to the strips.
void AppendVertices(const BoardMeshVertices& in, BoardGeometry& geometry)
{
	geometry.positions.insert(geometry.positions.end(), in.positions.begin(), in.positions.end());
	geometry.texCoords.insert(geometry.texCoords.end(), in.texCoords.begin(), in.texCoords.end());
}

}

bool BoardMeshFiles_ReadDeck(const char* szPath, BoardDeckFile& deck)
{
	std::vector<uint8_t> bytes;
	if (!BoardFile_ReadWhole(szPath, bytes))
		return false;
	BoardFileCursor cursor(bytes.data(), bytes.size());
	if (!ReadHeader(cursor, k_szBoardDeckMagic))
		return false;
	deck.bounds.v3Centre = cursor.ReadVec3();
	deck.bounds.v3HalfExtent = cursor.ReadVec3();
	deck.v3Mount0 = cursor.ReadVec3();
	deck.v3Mount1 = cursor.ReadVec3();
	if (!ReadStrip(cursor, deck.deckStrip) || !ReadStrip(cursor, deck.gripStrip) || !ReadVertices(cursor, deck.vertices))
		return false;
	const int32_t n = deck.vertices.GetCount();
	return IndicesWithin(deck.deckStrip, n) && IndicesWithin(deck.gripStrip, n);
}

bool BoardMeshFiles_ReadTrucks(const char* szPath, BoardTrucksFile& trucks)
{
	std::vector<uint8_t> bytes;
	if (!BoardFile_ReadWhole(szPath, bytes))
		return false;
	BoardFileCursor cursor(bytes.data(), bytes.size());
	if (!ReadHeader(cursor, k_szBoardTrucksMagic))
		return false;
	trucks.v3WheelA = cursor.ReadVec3();
	trucks.v3WheelB = cursor.ReadVec3();
	trucks.v3Pivot = cursor.ReadVec3();
	if (!ReadStrip(cursor, trucks.strip1) || !ReadStrip(cursor, trucks.strip2) || !ReadVertices(cursor, trucks.vertices))
		return false;
	const int32_t n = trucks.vertices.GetCount();
	return IndicesWithin(trucks.strip1, n) && IndicesWithin(trucks.strip2, n);
}

bool BoardMeshFiles_ReadWheels(const char* szPath, BoardWheelsFile& wheels)
{
	std::vector<uint8_t> bytes;
	if (!BoardFile_ReadWhole(szPath, bytes))
		return false;
	BoardFileCursor cursor(bytes.data(), bytes.size());
	if (!ReadHeader(cursor, k_szBoardWheelsMagic))
		return false;
	wheels.fRadius = cursor.ReadFloat();
	for (float& f : wheels.pfUnused)
		f = cursor.ReadFloat();
	if (!ReadStrip(cursor, wheels.strip) || !ReadVertices(cursor, wheels.vertices))
		return false;
	return IndicesWithin(wheels.strip, wheels.vertices.GetCount());
}

bool BoardMeshFiles_WriteDeck(const char* szPath, const BoardDeckFile& deck)
{
	// Refused before anything is opened, so a file already at szPath is left alone.
	if (!VerticesConsistent(deck.vertices))
		return false;
	BoardFileWriter writer;
	WriteHeader(writer, k_szBoardDeckMagic);
	writer.WriteVec3(deck.bounds.v3Centre);
	writer.WriteVec3(deck.bounds.v3HalfExtent);
	writer.WriteVec3(deck.v3Mount0);
	writer.WriteVec3(deck.v3Mount1);
	WriteStrip(writer, deck.deckStrip);
	WriteStrip(writer, deck.gripStrip);
	WriteVertices(writer, deck.vertices);
	return writer.Save(szPath);
}

bool BoardMeshFiles_WriteTrucks(const char* szPath, const BoardTrucksFile& trucks)
{
	if (!VerticesConsistent(trucks.vertices))
		return false;
	BoardFileWriter writer;
	WriteHeader(writer, k_szBoardTrucksMagic);
	writer.WriteVec3(trucks.v3WheelA);
	writer.WriteVec3(trucks.v3WheelB);
	writer.WriteVec3(trucks.v3Pivot);
	WriteStrip(writer, trucks.strip1);
	WriteStrip(writer, trucks.strip2);
	WriteVertices(writer, trucks.vertices);
	return writer.Save(szPath);
}

bool BoardMeshFiles_WriteWheels(const char* szPath, const BoardWheelsFile& wheels)
{
	if (!VerticesConsistent(wheels.vertices))
		return false;
	BoardFileWriter writer;
	WriteHeader(writer, k_szBoardWheelsMagic);
	writer.WriteFloat(wheels.fRadius);
	for (float f : wheels.pfUnused)
		writer.WriteFloat(f);
	WriteStrip(writer, wheels.strip);
	WriteVertices(writer, wheels.vertices);
	return writer.Save(szPath);
}

VL::Mat33 BoardMeshFiles_HalfTurn()
{
	// 3.14159 as a float is about 3.1415901, short of pi by 2.535e-06, and s is the sine of that
	// angle; its cosine rounds to -1.
	const float s = 2.5351817e-06f;
	return VL::Mat33(VL::Vec3(-1.0f, 0.0f, -s), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(s, 0.0f, -1.0f));
}

bool BoardMeshFiles_MakeGeometry(const BoardDeckFile& deck, const BoardTrucksFile& trucks,
	const BoardWheelsFile& wheels, BoardGeometry& geometry)
{
	const int32_t nDeck = deck.vertices.GetCount();
	const int32_t nTrucks = trucks.vertices.GetCount();
	const int32_t nWheels = wheels.vertices.GetCount();
	// Summed in 64 bits so that large counts cannot overflow. The limit itself is refused too, so
	// the highest index that can pass is 65534. On this failure geometry is untouched.
	if (static_cast<int64_t>(nDeck) + nTrucks + nWheels >= k_nBoardMaxMergedVertices)
		return false;

	const VL::Mat33 m33R = BoardMeshFiles_HalfTurn();
	const VL::Mat33 m33I = VL::k_m33Identity;
	const VL::Vec3& m0 = deck.v3Mount0;
	const VL::Vec3& m1 = deck.v3Mount1;
	// Truck 0 faces the other way from truck 1, so offsets from its mount go through the half
	// turn. Using B for wheel 0 and A for wheel 1 keeps the sides alike on both trucks: with A at
	// x 1 and B at x -1, wheels 0 and 2 land at x 1 from their mounts, wheels 1 and 3 at x -1.
	geometry.truckFrame[0] = VL::MFrame(m33R, m0 + trucks.v3Pivot * m33R);
	geometry.truckFrame[1] = VL::MFrame(m33I, m1 + trucks.v3Pivot);
	geometry.wheelFrame[0] = VL::MFrame(m33I, m0 + trucks.v3WheelB * m33R);
	geometry.wheelFrame[1] = VL::MFrame(m33R, m0 + trucks.v3WheelA * m33R);
	geometry.wheelFrame[2] = VL::MFrame(m33I, m1 + trucks.v3WheelA);
	geometry.wheelFrame[3] = VL::MFrame(m33R, m1 + trucks.v3WheelB);

	geometry.deckStrip = deck.deckStrip;
	geometry.gripStrip = deck.gripStrip;
	AppendOffsetStrip(trucks.strip1, nDeck, geometry.trucksStrip1);
	AppendOffsetStrip(trucks.strip2, nDeck, geometry.trucksStrip2);
	AppendOffsetStrip(wheels.strip, nDeck + nTrucks, geometry.wheelStrip);
	geometry.positions.clear();
	geometry.texCoords.clear();
	AppendVertices(deck.vertices, geometry);
	AppendVertices(trucks.vertices, geometry);
	AppendVertices(wheels.vertices, geometry);

	// Everything placed above is still in file units. Wheels 10 file units apart are 4 game units
	// apart, and the z extent below becomes 10 * 0.2 = 2, half of that.
	const float k = k_fBoardFileScale;
	const VL::Vec3& e = deck.bounds.v3HalfExtent;
	geometry.deckBounds.v3Centre = deck.bounds.v3Centre * k;
	// Taken before the wheels are scaled: half the wheel base, in game units.
	geometry.deckBounds.v3HalfExtent = VL::Vec3(e.x * k, e.y * k,
		std::fabs(geometry.wheelFrame[2].v3Translation.z - geometry.wheelFrame[0].v3Translation.z) * 0.2f);
	geometry.v3WearExtents = e * k;
	// e is in file units, so these constants already include the scale: for e.x = 2 the half width
	// is 0.8 game units, and 1.25 / 2 = 0.625 equals 0.5 / 0.8.
	geometry.pfWearScale[0] = 1.25f / e.x;
	geometry.pfWearScale[1] = 0.625f / e.z;
	for (float& f : geometry.positions)
		f *= k;
	for (int i = 0; i < 4; ++i)
	{
		geometry.wheelFrame[i].v3Translation *= k;
		geometry.pfWheelRadius[i] = wheels.fRadius * k;
	}
	geometry.v3TruckMount0 = m0 * k;
	geometry.v3TruckMount1 = m1 * k;
	for (VL::MFrame& frame : geometry.truckFrame)
		frame.v3Translation *= k;
	return true;
}

bool BoardMeshFiles_Load(const char* szDeck, const char* szTrucks, const char* szWheels, BoardGeometry& geometry)
{
	BoardDeckFile deck;
	BoardTrucksFile trucks;
	BoardWheelsFile wheels;
	// The first failure ends the chain, so geometry is written only after all three files have
	// been read. A name without a path gives null, which the reader answers with false.
	return BoardMeshFiles_ReadDeck(BoardFile_FindPath(szDeck), deck)
		&& BoardMeshFiles_ReadTrucks(BoardFile_FindPath(szTrucks), trucks)
		&& BoardMeshFiles_ReadWheels(BoardFile_FindPath(szWheels), wheels)
		&& BoardMeshFiles_MakeGeometry(deck, trucks, wheels, geometry);
}
