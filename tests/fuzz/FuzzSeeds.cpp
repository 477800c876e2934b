// Writes the fuzz targets' seed corpora, made with the game's own code: FuzzSeeds <folder> makes
// <folder>/<target>/ for every target, with good files and the reproducers of faults found
// before (files that once cost far too much or were trusted too far).
#include "FuzzFiles.h"

#include "ServerFuzzRoutes.h"
#include "board/BoardCollisionShape.h"
#include "board/BoardMeshFiles.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/ConvexHull.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/Serialiser.h"
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/SessionFile.h"
#include "game/progress/Stats.h"
#include "game/replay/DemonstrationFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/LanguageFileFormat.h"
#include "media/MemorySerialiser.h"
#include "media/ObjectMesh.h"
#include "media/TextureCache.h"
#include "platform/KeyValueStore.h"
#include "platform/SecureStore.h"
#include "protocol/StorageSignature.h"
#include "protocol/WireWriter.h"
#include "server/ServerRequestBodies.h"
#include "support/JpegBytes.h"
#include "support/ReplayScenes.h"
#include "tools/parkgen/ParkScene.h"
#include "tools/parkgen/ParkWriter.h"
#include "tools/parkgen/SignageWriter.h"
#include "tools/pvrtcenc/PvrtcEncoder.h"
#include "tools/storagegen/ZipWriter.h"

#include <lodepng.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

std::string s_sRoot;

void Put(const char* szTarget, const char* szName, const Bytes& bytes)
{
	const std::string sFolder = s_sRoot + "/" + szTarget;
	std::filesystem::create_directories(sFolder);
	std::ofstream out(sFolder + "/" + szName, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Prefixed(uint8_t nFirst, const Bytes& bytes)
{
	Bytes out{nFirst};
	out.insert(out.end(), bytes.begin(), bytes.end());
	return out;
}

// A packed file of one entry as the content tools pack it (the entry's name, then its bytes,
// scrambled and summed from the first byte), written in the documents folder as szFile; its bytes.
Bytes PackedFile(const char* szFile, const char* szEntry, const uint8_t* pData, size_t nSize)
{
	const std::string sPath = FuzzFiles_Documents() + "/" + szFile;
	File file;
	if (!file.LoadFromPath(sPath.c_str(), File::eModeWrite))
		std::exit(1);
	file.bScramble = true;
	file.bCheckSum = true;
	const int nName = int(std::strlen(szEntry)) + 1;
	file.WriteU32(1);
	file.WriteS32(nName);
	file.Write(szEntry, nName);
	file.Write(pData, int(nSize));
	file.WriteCheckSum();
	file.Close();
	std::ifstream packed(sPath, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(packed), {});
}

void PutLe32(Bytes& bytes, size_t nAt, uint32_t n)
{
	for (int i = 0; i < 4; ++i)
		bytes[nAt + size_t(i)] = uint8_t(n >> (8 * i));
}

void AppendLe(Bytes& bytes, uint32_t n, int nBytes)
{
	for (int i = 0; i < nBytes; ++i)
		bytes.push_back(uint8_t(n >> (8 * i)));
}

Bytes Save(VL::CollisionObject& shape)
{
	MemorySerialiser serialiser;
	shape.Serialise(serialiser, VL::Version{VL::k_nShapeStreamVersion});
	return serialiser.GetBytes();
}

void ShapeStreams()
{
	auto* pCombo = new VL::CollisionObjectCombo();
	auto* pSphere = new VL::CollisionObjectSphere();
	pSphere->Set(VL::Vec3(0.0f, 0.5f, 0.0f), 0.5f);
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(1.0f, 0.5f, 0.0f), 0.25f);
	pCombo->AddCollisionObject(pSphere);
	pCombo->AddCollisionObject(pCapsule);
	pSphere->Release();
	pCapsule->Release();
	Bytes combo = Save(*pCombo);
	pCombo->Release();
	Put("shape_stream", "combo", Prefixed(0, combo));
	// Reproducer: the compound's stored box moved 50 m up.
	PutLe32(combo, 4, std::bit_cast<uint32_t>(std::bit_cast<float>(uint32_t(combo[4] | combo[5] << 8 | combo[6] << 16 | uint32_t(combo[7]) << 24)) + 50.0f));
	Put("shape_stream", "combo_box_moved", Prefixed(0, combo));

	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise(9, 4, 16);
	for (int z = 0; z < 3; ++z)
		for (int x = 0; x < 3; ++x)
			pMesh->AddVertex(VL::Vec3(float(x), 0.1f * float(x * z), float(z)));
	for (int z = 0; z < 2; ++z)
		for (int x = 0; x < 2; ++x)
		{
			const int n = z * 3 + x;
			const int quad[4] = {n, n + 1, n + 4, n + 3};
			pMesh->AddPolygon(4, quad, uint32_t(n));
		}
	pMesh->BuildTree();
	Bytes mesh = Save(*pMesh);
	pMesh->Release();
	Put("shape_stream", "mesh", Prefixed(1, mesh));

	// The same mesh in the older layout, which stored every item's box and offset and the tree's
	// inner nodes (read past, the tree is built again): the stream up to its vertices, then the
	// items in place of the tree.
	int32_t nWords = 0;
	std::memcpy(&nWords, mesh.data(), 4);
	const size_t nAfterWords = 4 + size_t(nWords) * 4;
	int32_t nVertices = 0;
	std::memcpy(&nVertices, mesh.data() + nAfterWords, 4);
	const size_t nAfterVertices = nAfterWords + 4 + size_t(nVertices) * sizeof(VL::Vec3);
	int32_t nItems = 0;
	std::memcpy(&nItems, mesh.data() + nAfterVertices + 4, 4);
	Bytes older(mesh.begin(), mesh.begin() + std::ptrdiff_t(nAfterVertices));
	AppendLe(older, uint32_t(nItems), 4);
	AppendLe(older, 0, 4);
	const size_t nOffsets = mesh.size() - size_t(nItems) * 4;
	for (int32_t i = 0; i < nItems; ++i)
	{
		const VL::AABB box = VL::AABB::FromMinMax(VL::Vec3(-1.0f, -1.0f, -1.0f), VL::Vec3(3.0f, 1.0f, 3.0f));
		const uint8_t* pBox = reinterpret_cast<const uint8_t*>(&box);
		older.insert(older.end(), pBox, pBox + sizeof(box));
		older.insert(older.end(), mesh.begin() + std::ptrdiff_t(nOffsets + size_t(i) * 4),
			mesh.begin() + std::ptrdiff_t(nOffsets + size_t(i) * 4 + 4));
	}
	older.insert(older.end(), size_t(nItems - 1) * 40, 0);
	Put("shape_stream", "mesh_older_layout", Prefixed(2, older));

	// A compound of every other kind of part: a box, a hull, a cylinder and a list of lines.
	auto* pParts = new VL::CollisionObjectCombo();
	auto* pBox = new VL::CollisionObjectConvex();
	pBox->InitialiseBox(VL::AABB::FromMinMax(VL::Vec3(-1.0f, 0.0f, -1.0f), VL::Vec3(1.0f, 0.5f, 1.0f)));
	auto* pHull = new VL::CollisionObjectConvex();
	std::vector<VL::Vec3> points;
	for (int i = 0; i < 8; ++i)
		points.push_back(VL::Vec3(i & 1 ? 2.5f : 1.5f, i & 2 ? 1.0f : 0.0f, i & 4 ? 0.5f : -0.5f + 0.25f * float(i & 1)));
	VL::ConvexHull hull;
	if (!hull.InitialiseInternal(points.data(), int(points.size()), 0, 0.0f, 0.125f) || !pHull->InitialiseFromHull(hull))
		std::exit(1);
	auto* pCylinder = new VL::CollisionObjectCylinder();
	pCylinder->Set(VL::Vec3(-2.0f, 0.0f, 0.0f), VL::Vec3(-2.0f, 1.0f, 0.0f), 0.3f);
	auto* pLines = new VL::CollisionObjectLineList();
	pLines->AddLine(VL::Vec3(-1.0f, 0.5f, 0.0f), VL::Vec3(1.0f, 0.5f, 0.0f));
	pLines->AddLine(VL::Vec3(1.0f, 0.5f, 0.0f), VL::Vec3(1.0f, 0.5f, 2.0f));
	for (VL::CollisionObjectSimple* pPart : std::initializer_list<VL::CollisionObjectSimple*>{pBox, pHull, pCylinder, pLines})
	{
		pParts->AddCollisionObject(pPart);
		pPart->Release();
	}
	Put("shape_stream", "combo_every_part", Prefixed(0, Save(*pParts)));
	pParts->Release();
}

// A raw texture: GL format, width and height, then the pixels (a ramp of the given step) and two
// bytes of padding.
Bytes RawTex(uint32_t nFormat, uint32_t nWidth, uint32_t nHeight, uint32_t nBytesPerPixel, int nStep)
{
	Bytes tex;
	AppendLe(tex, nFormat, 4);
	AppendLe(tex, nWidth, 4);
	AppendLe(tex, nHeight, 4);
	for (uint32_t i = 0; i < nWidth * nHeight * nBytesPerPixel; ++i)
		tex.push_back(uint8_t(nStep * int(i)));
	tex.push_back(0);
	tex.push_back(0);
	return tex;
}

void Pictures()
{
	std::vector<unsigned char> rgba(8 * 8 * 4);
	for (size_t i = 0; i < rgba.size(); ++i)
		rgba[i] = uint8_t(i * 37);
	std::vector<unsigned char> png;
	lodepng::encode(png, rgba, 8, 8);
	Put("image", "png", Prefixed(0, Bytes(png.begin(), png.end())));

	std::vector<unsigned char> rgb(16 * 16 * 3);
	for (size_t i = 0; i < rgb.size(); ++i)
		rgb[i] = uint8_t(i * 5);
	for (int nFlags : {0, TJFLAG_PROGRESSIVE})
	{
		const std::string jpeg = JpegBytes_FromRgb(rgb.data(), 16, 16, 80, TJSAMP_420, nFlags);
		if (!jpeg.empty())
			Put("image", nFlags ? "jpeg_progressive" : "jpeg", Prefixed(1, Bytes(jpeg.begin(), jpeg.end())));
	}

	// Pictures the player picked: a photograph wider than the picked size, a PNG with alpha and
	// one without. The photograph is a short strip: resampling a whole screenful took most of a
	// second a run under the fuzzer, and the target ran a few dozen inputs a second.
	std::vector<unsigned char> photo(1200 * 96 * 3);
	for (size_t i = 0; i < photo.size(); ++i)
		photo[i] = uint8_t((i / 3 % 1200) ^ (i / 3600));
	const std::string sPhoto = JpegBytes_FromRgb(photo.data(), 1200, 96, 70, TJSAMP_420, 0);
	if (!sPhoto.empty())
		Put("image", "picked_photo", Prefixed(0x80, Bytes(sPhoto.begin(), sPhoto.end())));
	Put("image", "picked_png_alpha", Prefixed(0x80, Bytes(png.begin(), png.end())));
	std::vector<unsigned char> opaque;
	lodepng::encode(opaque, rgb, 16, 16, LCT_RGB);
	Put("image", "picked_png_opaque", Prefixed(0x80, Bytes(opaque.begin(), opaque.end())));

	// Reproducer: a grey 512 x 512 progressive picture of 1,000 empty DC refinement scans.
	Bytes scans = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
	scans.insert(scans.end(), 64, 1);
	const uint8_t frame[] = {0xFF, 0xC2, 0, 11, 8, 2, 0, 2, 0, 1, 1, 0x11, 0};
	const uint8_t table[] = {0xFF, 0xC4, 0, 20, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	const uint8_t first[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x01};
	const uint8_t refinement[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x10};
	scans.insert(scans.end(), std::begin(frame), std::end(frame));
	scans.insert(scans.end(), std::begin(table), std::end(table));
	scans.insert(scans.end(), std::begin(first), std::end(first));
	scans.insert(scans.end(), 64 * 64 / 8 + 1, 0);
	for (int i = 0; i < 1000; ++i)
		scans.insert(scans.end(), std::begin(refinement), std::end(refinement));
	scans.push_back(0xFF);
	scans.push_back(0xD9);
	Put("image", "jpeg_many_scans", Prefixed(1, scans));

	// The picture cache: flags (0x08 a PNG), cell size, claimed size, band, the mask's length, the
	// mask and the picture. A JPEG with its mask, whole, halved and a band of it; a PNG, one too
	// big for its cell and one that lays a new grid out.
	const auto cacheInput = [](uint8_t nHow, uint8_t nCells, uint8_t nClaim, const std::string& sMask, const Bytes& picture,
								 uint8_t nBand = 0) {
		Bytes input{nHow, nCells, nClaim, nBand, uint8_t(sMask.size()), uint8_t(sMask.size() >> 8)};
		input.insert(input.end(), sMask.begin(), sMask.end());
		input.insert(input.end(), picture.begin(), picture.end());
		return input;
	};
	const std::string sJpeg = JpegBytes_FromRgb(rgb.data(), 16, 16, 80, TJSAMP_420, 0);
	const std::string sMask = JpegBytes_FromRgb(rgb.data(), 8, 5, 80, TJSAMP_444, 0);
	const Bytes jpegPicture(sJpeg.begin(), sJpeg.end());
	std::vector<unsigned char> wide;
	lodepng::encode(wide, std::vector<unsigned char>(48 * 40 * 4, 0x80), 48, 40);
	const Bytes widePicture(wide.begin(), wide.end());
	Put("picture_cache", "jpeg_masked", cacheInput(TextureCache::k_nFlagMask, 0x00, 0, sMask, jpegPicture));
	Put("picture_cache", "jpeg_halved", cacheInput(TextureCache::k_nFlagHalve | TextureCache::k_nFlagMask, 0x11, 0, sMask, jpegPicture));
	Put("picture_cache", "jpeg_band", cacheInput(TextureCache::k_nFlagMask, 0x00, 0, sMask, jpegPicture, 0x12));
	Put("picture_cache", "png", cacheInput(0x08, 0x00, 0, "", Bytes(png.begin(), png.end())));
	Put("picture_cache", "png_too_big", cacheInput(0x08, 0x00, 0, "", widePicture));
	Put("picture_cache", "png_regrid", cacheInput(0x08 | TextureCache::k_nFlagRegrid, 0x00, 1, "", widePicture));

	const Bytes tex = RawTex(0x1907, 3, 2, 3, 10);
	Put("tex", "rgb_3x2", Prefixed(0, tex));
	Put("tex", "rgba_2x2", Prefixed(0, RawTex(0x1908, 2, 2, 4, 16)));

	// Packed under the name the target reads it by.
	Put("tex", "packed_rgb_3x2", Prefixed(1, PackedFile("seed_packed.tex", "fuzz.tex", tex.data(), tex.size() - 2)));
}

// An object mesh: a strip of n indices over m vertices (positions and texture coordinates of
// small whole numbers), with the counts as given.
Bytes MeshFile(int32_t n, int32_t m, int32_t nIndices, int32_t nVertices)
{
	Bytes out(k_szObjectMeshMagic, k_szObjectMeshMagic + 4);
	AppendLe(out, uint32_t(k_nObjectMeshVersion), 4);
	AppendLe(out, 0, 4);
	AppendLe(out, uint32_t(n), 4);
	for (int32_t i = 0; i < nIndices; ++i)
		AppendLe(out, uint32_t(i % nVertices), 2);
	AppendLe(out, uint32_t(m), 4);
	for (int32_t i = 0; i < nVertices * 5; ++i)
		AppendLe(out, std::bit_cast<uint32_t>(float(i % 3)), 4);
	return out;
}

void ObjectMeshes()
{
	Put("object_mesh", "strip_6_over_4", MeshFile(6, 4, 6, 4));
	// Reproducers: counts far past the end of the file, taken on trust they would allocate gigabytes.
	Put("object_mesh", "index_count_2gib", MeshFile(0x7fffffff, 4, 6, 4));
	Put("object_mesh", "vertex_count_1gib", MeshFile(6, 0x40000000, 6, 4));
}

Bytes Wav(uint32_t nDataBytes, size_t nFrames)
{
	Bytes out = {'R', 'I', 'F', 'F'};
	AppendLe(out, uint32_t(36 + nFrames * 2), 4);
	out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
	AppendLe(out, 16, 4);
	AppendLe(out, 1, 2);
	AppendLe(out, 1, 2);
	AppendLe(out, 22050, 4);
	AppendLe(out, 44100, 4);
	AppendLe(out, 2, 2);
	AppendLe(out, 16, 2);
	out.insert(out.end(), {'d', 'a', 't', 'a'});
	AppendLe(out, nDataBytes, 4);
	for (size_t i = 0; i < nFrames; ++i)
		AppendLe(out, uint32_t(int16_t(i * 1000)), 2);
	return out;
}

void Texts()
{
	Put("sample_file", "mono16", Wav(16, 8));
	// Reproducer: 44 bytes announcing 4 GiB of frames.
	Put("sample_file", "data_4gib", Wav(0xFFFE0000u, 0));

	const std::string sLists = "bad\r\nugly\nx\x80y\n\xFF" "badge\nxlol\n";
	Put("word_list", "lists", Bytes(sLists.begin(), sLists.end()));
	const std::string sStraddle = "lol\n\xFFxlol\n";
	Put("word_list", "straddling", Bytes(sStraddle.begin(), sStraddle.end()));

	// Three texts, each unit added to a running sum from the start value.
	Bytes table;
	AppendLe(table, uint32_t(3 + k_nLanguageFileStartValue), 4);
	uint16_t nSum = k_nLanguageFileStartValue;
	for (const char* szText : {"Go", "", "Stop"})
		for (const char* p = szText;; ++p)
		{
			nSum = uint16_t(nSum + uint8_t(*p));
			AppendLe(table, nSum, 2);
			if (*p == 0)
				break;
		}
	Put("language_table", "three_texts", table);

	SecureStore_Add("app_uuid", "any", reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16);
	SecureStore_Add("login", "player", reinterpret_cast<const uint8_t*>("secret"), 6);
	std::ifstream store(SecureStore_GetPath(), std::ios::binary);
	Put("keychain", "two_items", Bytes(std::istreambuf_iterator<char>(store), {}));

	const std::string sPacked = FuzzFiles_Documents() + "/fuzz.dat";
	File file;
	if (file.LoadFromPath(sPacked.c_str(), File::eModeWrite))
	{
		// Scrambled and summed from the first byte, as the content tools pack: the reader takes the
		// header through the same scramble.
		file.bCheckSum = true;
		file.bScramble = true;
		file.WriteU32(1);
		file.WriteS32(9);
		file.Write("fuzz.dat", 9);
		file.Write("packed payload", 14);
		file.WriteCheckSum();
		file.Close();
	}
	std::ifstream packed(sPacked, std::ios::binary);
	Put("packed_file", "payload", Bytes(std::istreambuf_iterator<char>(packed), {}));
}

// Blocks the game writes: a ride with touches, events and grabs, a still board, and the largest
// recording's first frames; each as files and posts carry it (its stored length).
// A recorded ride of the scene as the game compresses it, lasting ten seconds (a block of no time
// decodes but is never played); empty when the recording does not compress.
Bytes RecordedRide(const ReplayScene& scene)
{
	ReplayScenes_Record(scene);
	const ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	if (!pHeader)
		return Bytes();
	const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pHeader);
	Bytes block(pBytes, pBytes + Replay_GetStoredLength(pHeader));
	PutLe32(block, 40, std::bit_cast<uint32_t>(10.0f));
	return block;
}

void ReplayBlocks()
{
	Replay_InitialiseBuffers();
	struct Seed
	{
		const char* szName;
		ReplayScene scene;
	};
	Seed seeds[3];
	seeds[0] = {"ride", ReplayScene{}};
	seeds[0].scene.nFrames = 400;
	seeds[0].scene.bTouches = true;
	seeds[0].scene.bEvents = true;
	seeds[0].scene.nGrabEvery = 90;
	seeds[1] = {"still", ReplayScene{}};
	seeds[1].scene.ePath = ReplayScenePath::Still;
	seeds[1].scene.nFrames = 600;
	seeds[2] = {"largest", ReplayScene{}};
	seeds[2].scene.nFrames = 120;
	seeds[2].scene.bLargest = true;
	for (const Seed& seed : seeds)
	{
		Bytes block = RecordedRide(seed.scene);
		if (block.empty())
			continue;
		Put("replay_block", seed.szName, block);
		// Reproducer: the first key moved 8.8e20 along x, past where any block may start, so the run
		// it decoded to could not be compressed into a block that decodes.
		if (seed.scene.ePath != ReplayScenePath::Still && (block[145] & k_nReplayFlagKey) != 0)
		{
			const uint32_t nFar = std::bit_cast<uint32_t>(8.85e20f);
			block[144 + 6] = uint8_t(nFar);
			block[144 + 7] = uint8_t(nFar >> 8);
			block[144 + 12] = uint8_t(nFar >> 16);
			block[144 + 13] = uint8_t(nFar >> 24);
			Put("replay_block", (std::string(seed.szName) + "_key_beyond_the_parks").c_str(), block);
		}
	}
	Replay_FinaliseBuffers();
}

// The requests of the server's handler tests, each behind the byte that picks its route.
void ServerRequests()
{
	using namespace ServerTest;
	const std::string sA = "userId=1&userSuh=" + k_sCredentialA;
	const std::string sB = "userId=2&userSuh=" + k_sCredentialB;
	const std::string sWrong = "userId=1&userSuh=" + k_sCredentialB;
	const std::string sReplay = ReplayBlobBytes(2);
	const std::string sBoard = "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0";
	const struct { const char* szRoute; const char* szName; std::string sBody; } requests[] = {
		{"addUser", "new", "gameId=0"},
		{"addUser", "token", "facebookAT=" + k_sTokenB + "&gameId=0"},
		{"login", "good", sA + "&gameId=0"},
		{"login", "wrong", sWrong + "&gameId=0"},
		{"updateUser", "name", sA + "&gameId=0&displayName=Zo%EB%20%80"},
		{"updateUser", "token", sA + "&gameId=0&facebookAT=" + k_sTokenB},
		{"getUserInfo", "id", "userId=2&gameId=0"},
		{"getUserInfo", "token", "facebookAT=" + k_sTokenA + "&gameId=0"},
		{"changeFacebook", "good", "facebookAT=" + k_sTokenB + "&gameId=0&" + sA + "&platform=0"},
		{"getServerStatus", "empty", ""},
		{"postHighScore", "good", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800, sReplay)},
		{"postHighScore", "cut", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800, "").substr(0, 30)},
		{"canPostHighScore", "good", "gameId=0&levelId=3074&mode=0&" + sA + "&leaderboard=LEADERBOARD_5&score=650"},
		{"getLeaderboardData", "good", sA + sBoard + "&facebookAT=" + k_sTokenA + "&levelId=3074&mode=0&timeperiod=0"},
		{"getLeaderboardData", "today", sA + sBoard + "&mode=0&timeperiod=3"},
		{"getLeaderboardUserData", "good", "leaderboard=LEADERBOARD_5&gameId=0&scoreId=1"},
		{"sendChallenge", "good", ChallengeBody("1", k_sCredentialA, {{1, "100000002"}, {0, "2"}}, 2, sReplay)},
		{"getChallenges", "good", sB + "&maxNumChallenges=15&gameId=0"},
		{"getChallenge", "good", sB + "&challengeId=1&gameId=0"},
		{"setChallengeResult", "good", sB + "&challengeId=1&challengeResult=-1&gameId=0&unlimitedAttempts=1"},
		{"getNews", "good", sA + "&gameId=0&maxNews=5&skipId=0&platformId=0"},
		{"getAllGifts", "good", "gameId=0&platformId=0&" + sA},
		{"revokeGift", "good", "gameId=0&platformId=0&" + sA + "&response=0123456789abcdef&giftId=1&global=1"},
		{"getAssetInfo", "good", "gameId=0&platformId=0&" + sA + "&asset=signage_texture"},
		{"getVideoChallenges", "good", "gameId=0&level=2&platformId=0"},
		{"postSessionTimes", "good", "userId=1&gameId=0&platform=0&sessionCount=3&sessionTime=600&date=2023-11-14"},
		{"dau", "good", "userId=1&gameId=0&platform=0"},
		{"videoViewed", "good", "gameId=0&platformId=0&" + sA + "&videoId=vid123"},
		{"storage", "signed", StorageSignature_Url("", k_sStorageKeyId, k_sStorageSecret,
			"zembra-raw-files/signage/signage_universal.jpg", k_nNow + 7).substr(1)},
		{"storage", "climb", "zembra-raw-files/a%2F..%2Fb?Expires=1"},
		{"social/login", "good", "identity=dana&name=Dana&secret=" + k_sSocialSecret},
		{"social/friends", "good", "access_token=" + k_sTokenA},
	};
	for (const auto& request : requests)
	{
		uint8_t nRoute = 0;
		while (nRoute < k_nServerFuzzRoutes && std::string(k_aszServerFuzzRoutes[nRoute]) != request.szRoute)
			++nRoute;
		Bytes bytes(1, nRoute);
		bytes.insert(bytes.end(), request.sBody.begin(), request.sBody.end());
		const std::string sName = std::string(request.szRoute) + "_" + request.szName;
		std::string sFile;
		for (char c : sName)
			sFile += c == '/' ? '_' : c;
		Put("server_core", sFile.c_str(), bytes);
	}
}

}   // namespace

// Server replies: the first byte picks the reply type in the target's table, the rest is the reply.
void PutReply(const char* szName, uint8_t nType, const Bytes& reply)
{
	Put("server_reply", szName, Prefixed(nType, reply));
}

void PutReply(const char* szName, uint8_t nType, const std::string& sReply)
{
	PutReply(szName, nType, Bytes(sReply.begin(), sReply.end()));
}

void ServerReplies()
{
	PutReply("rank", 0, std::string(R"({"rank":12})"));
	PutReply("login", 1, std::string(R"({"userId":"42","userSuh":"cred","displayName":"Zo","newUser":0})"));
	PutReply("add_user", 11, std::string(R"({"userId":"43","userSuh":"fresh","displayName":"","newUser":1})"));
	PutReply("change_facebook", 17, std::string(R"({"success":1})"));
	PutReply("update_user", 8, std::string(R"({"userId":5,"displayName":"New","hasFacebook":0,"hasTwitter":0,"errors":3})"));
	PutReply("server_status", 9, std::string(R"({"info":{"exists":0},"exists":1})"));
	PutReply("user_info", 10, std::string(R"({"userId":9,"exists":1,"displayName":"Zo"})"));
	PutReply("can_post", 12, std::string(R"({"canUpdate":1,"lastPostDate":"2024-3-1 10:00:00",)"
		R"("currentDate":"2024-3-2 9:00:00","topScore":900,"todayScore":500,"levelId":3074})"));

	WireWriter mail;
	mail.WriteI32(1000);
	mail.WriteI32(1);
	mail.WriteI32(2);
	mail.WriteI32(1);
	mail.WriteI32(0);
	for (const char* szText : {"77", "Zo", "123", "456", "title", "message", "eighth", "2026-12-12"})
		mail.WriteTerminatedText(szText);
	mail.WriteI32(-1);
	mail.WriteI32(3);
	PutReply("mail", 2, mail.Bytes());

	WireWriter board;
	board.WriteI32(1000);
	for (int32_t n : {250, 17, 4321, 99})
		board.WriteI32(n);
	for (int nList = 0; nList < 2; ++nList)
	{
		board.WriteI32(2);
		for (int i = 0; i < 2; ++i)
		{
			board.WriteI32(i + 1);
			board.WriteI32(900);
			board.WriteI32(500);
			board.WriteTerminatedText("5000000000");
			board.WriteTerminatedText("Top");
		}
	}
	PutReply("leaderboard", 5, board.Bytes());

	WireWriter news;
	news.WriteI32(1);
	news.WriteI32(11);
	news.WriteTerminatedText("Title");
	news.WriteTerminatedText("2026-12-12");
	news.WriteTerminatedText("Text");
	PutReply("news", 13, news.Bytes());

	WireWriter gifts;
	gifts.WriteI32(1);
	gifts.WriteI32(2);
	gifts.WriteTerminatedText("ok");
	for (int32_t nKind : {0, 3})
	{
		gifts.WriteI32(100 + nKind);
		gifts.WriteI32(1);
		gifts.WriteI32(nKind);
		gifts.WriteI32(nKind == 0 ? 4 : 0);
		if (nKind == 0)
			gifts.WriteI32(250);
	}
	PutReply("gifts", 15, gifts.Bytes());

	WireWriter asset;
	asset.WriteI32(7);
	asset.WriteTerminatedText("signage_texture");
	asset.WriteI32(3);
	asset.WriteTerminatedText("signage_07.png");
	PutReply("asset", 18, asset.Bytes());
	PutReply("asset_error_page", 18, std::string("<!DOCTYPE html><title>400 Bad Request</title>"));

	WireWriter video;
	video.WriteI32(1);
	video.WriteI32(1);
	for (int32_t n : {2, 12345, -500, 0, 1571})
		video.WriteI32(n);
	for (const char* szText : {"Title", "tag", "video"})
		video.WriteTerminatedText(szText);
	PutReply("video", 19, video.Bytes());

	// A fetched challenge: the challenger's recorded run, its header carrying a minute's challenge
	// the challenger finished at ten seconds, no respawns and a score to beat.
	Replay_InitialiseBuffers();
	ReplayScene scene;
	scene.nFrames = 240;
	scene.bTouches = true;
	scene.bEvents = true;
	Bytes block = RecordedRide(scene);
	if (!block.empty())
	{
		PutLe32(block, 36, std::bit_cast<uint32_t>(60.0f));
		PutLe32(block, 44, 0);
		PutLe32(block, 48, 500);
		PutReply("challenge", 4, block);
	}
	Replay_FinaliseBuffers();
}

Bytes BytesOf(const std::string& s)
{
	return Bytes(s.begin(), s.end());
}

// Content pack archives like the unzip's test archives: a good one, sub-folders and folder entries,
// a deflated entry, and the damaged kinds.
void ZipArchives()
{
	const std::string sA(3000, 'a');
	const std::string sB = "\x89PNG" + std::string(500, 'b');
	const std::string sC(2000, 'c');
	const std::vector<ZipEntry> good = {{"pack/", "", 0}, {"pack/a.bin", sA, 8}, {"pack/b.png", sB, 0},
		{"pack\\c.jpg", sC, 8}};
	Put("zip_archive", "good", BytesOf(Zip_Build(good)));
	Put("zip_archive", "no_central", BytesOf(Zip_Build(good, false)));
	std::vector<ZipEntry> damaged = good;
	damaged[1].nCrc32 = 7;
	damaged[2].nFlags = 8;
	Put("zip_archive", "damaged", BytesOf(Zip_Build(damaged)));
	std::vector<ZipEntry> names = good;
	names.push_back(ZipEntry{"../options.bin", "x", 0});
	names.push_back(ZipEntry{std::string(140, 'n'), "x", 0});
	Put("zip_archive", "names", BytesOf(Zip_Build(names)));
}

void DeckCatalogues()
{
	const std::string sDeck = "{\"itemName\":\"One\",\"itemDescription\":\"A deck\",\"itemBrand\":\"Ours\","
		"\"itemFile\":\"one\",\"itemIdentifier\":\"deck.one\",\"itemDownload\":\"zembra-brand-decks/one\","
		"\"itemThumbnailDownload\":\"zembra-brand-decks/thumbs\",\"itemThumbnail\":\"thumbs\",\"itemCost\":150,"
		"\"packIdentifier\":\"pack.all\",\"itemShape\":\"\",\"previewVideo\":\"abc_123\"}";
	const std::string sPack = "\"deckPack\":{\"itemName\":\"All\",\"itemDescription\":\"Both\",\"itemBrand\":\"Ours\","
		"\"itemIdentifier\":\"pack.all\"}";
	Put("deck_catalogue", "decks", BytesOf("{\"decks\":[" + sDeck + "," + sPack + "]}"));
	Put("deck_catalogue", "escape", BytesOf("{\"decks\":[{\"itemFile\":\"../../options\"," + sDeck.substr(1) + "]}"));
}

// A file of the documents folder as the game wrote it.
Bytes Document(const char* szName)
{
	std::ifstream in(FuzzFiles_Documents() + "/" + szName, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes FileAt(const std::string& sPath)
{
	std::ifstream in(sPath, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stats files of the game's writer, and the reproducers: a revision at the top, the slot in use
// beyond the slots offered.
void StatsFiles()
{
	Stats::s_pfnStarCreditsNotice = nullptr;
	Stats::s_pfnUpdateCloudStarCredits = nullptr;
	Stats stats;
	stats.Initialise();
	stats.Save("seed_stats.bin");
	Put("stats_file", "defaults", Document("seed_stats.bin"));
	stats.aWorld[0].pMissions[0].nRank = 5;
	stats.aWorld[0].pMissions[0].nScore = 1200;
	stats.nStarCredits = -100;
	stats.nStarCreditsOtherDevices = 300;
	stats.abTrickLanded[3] = 1;
	std::snprintf(stats.szDeckImage, sizeof(stats.szDeckImage), "%s", "3");
	std::snprintf(stats.aBoardSlot[2].szBrandedDeck, sizeof(stats.aBoardSlot[2].szBrandedDeck), "%s", "tidewater.deck.kelp");
	stats.nRevision = 41;
	stats.Save("seed_stats.bin");
	Put("stats_file", "played", Document("seed_stats.bin"));
	stats.nRevision = 0x7FFFFFFF;
	stats.Save("seed_stats.bin");
	Put("stats_file", "top_revision", Document("seed_stats.bin"));
	stats.nBoardSlotCount = 9;
	stats.nCurrentBoardSlot = 9;
	stats.Save("seed_stats.bin");
	Put("stats_file", "tenth_slot", Document("seed_stats.bin"));
	// A revision below -1 with its checksum right: it was taken, saved as a revision the next start
	// refused, and the progress went. (The save's read-back now reads it as 0 and refuses the
	// copy, but the bytes are written.)
	stats.nRevision = -5;
	stats.Save("seed_stats.bin");
	Put("stats_file", "revision_below_minus_one", Document("seed_stats.bin"));
}

void SettingsAndSessions()
{
	OptionsFile_Write();
	Put("options_file", "written", Document(k_szOptionsFileName));
	// A last park beyond the park table and a language below -1 were kept as read.
	{
		const int32_t nLastWorld = g_game.nLastWorld;
		const int32_t nLanguage = g_game.nLanguage;
		g_game.nLastWorld = 99;
		g_game.nLanguage = -64;
		OptionsFile_Write();
		Put("options_file", "park_and_language_out_of_their_tables", Document(k_szOptionsFileName));
		g_game.nLastWorld = nLastWorld;
		g_game.nLanguage = nLanguage;
	}
	g_globalStats.Save();
	Put("global_stats", "written", Document("globalStats.bin"));
	// With two items unlocked on the device and a news item seen: the written file above has no
	// entries, so the entries' reader went unread. The record frees what it holds.
	{
		GlobalStats unlocked;
		unlocked.nLastNewsId = 12;
		unlocked.nEntryCount = 2;
		unlocked.ppszEntries = new char*[2];
		unlocked.pnEntryLengths = new int32_t[2];
		const char* aszItems[2] = {"tidewater.deck.kelp", "pack.all"};
		for (int i = 0; i < 2; ++i)
		{
			unlocked.pnEntryLengths[i] = int32_t(std::strlen(aszItems[i]));
			unlocked.ppszEntries[i] = new char[std::strlen(aszItems[i]) + 1];
			std::memcpy(unlocked.ppszEntries[i], aszItems[i], std::strlen(aszItems[i]) + 1);
		}
		unlocked.Save();
		Put("global_stats", "unlocked", Document("globalStats.bin"));
	}
	SessionFile_AppendSession(1700000000u, 1700000600u);
	SessionFile_AppendSession(1700090000u, 1700090300u);
	Put("session_file", "two_days", Document(k_szSessionFile));
	const uint32_t anPast2038[] = {2147483600u, 2147483700u};
	SessionFile_Write(anPast2038, 2);
	Put("session_file", "past_2038", Document(k_szSessionFile));
}

// Saved scores and demonstrations of a recorded ride, and a demonstration whose start no park has.
void ScoresAndDemonstrations()
{
	Replay_InitialiseBuffers();
	ReplayScene scene;
	scene.nFrames = 300;
	scene.bTouches = true;
	scene.bEvents = true;
	Bytes block = RecordedRide(scene);
	if (!block.empty())
	{
		SavedScoreFileContent content;
		content.nWorld = 1;
		content.nLevel = 3074;
		content.nScore = 800;
		content.nTime = 1700000000;
		content.nUserId = 1;
		content.nReplayLength = int32_t(block.size());
		content.pReplay = block.data();
		char szName[k_nSavedScoreNameSize];
		if (SavedScoreFile_Write(1, content) && SavedScoreFile_RelativeName(1, 1, 3074, 0, szName, sizeof(szName)))
			Put("saved_score", "ride", Document(szName));
		const std::string sDemo = FuzzFiles_Documents() + "/seed_demo.bin";
		if (DemonstrationFile_Write(sDemo.c_str(), block.data(), block.size()))
			Put("demonstration", "ride", FileAt(sDemo));
		PutLe32(block, 64, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()));
		if (DemonstrationFile_Write(sDemo.c_str(), block.data(), block.size()))
			Put("demonstration", "start_nan", FileAt(sDemo));
	}
	Replay_FinaliseBuffers();
}

// A park of one textured triangle, two collision quads, an edge each way along one of them and a
// volume, in the layout of that version (coordinates ten times larger before 1001).
ParkFileData SmallPark(uint32_t nVersion)
{
	const float k = nVersion < k_nParkVersionMaterials ? 10.0f : 1.0f;
	ParkFileData park;
	park.nVersion = nVersion;
	park.textures = {""};
	if (nVersion >= k_nParkVersionMaterials)
	{
		ParkMaterialData material;
		material.nType = k_nMaterialTypeNone;
		material.textures = {0};
		park.materials = {material};
	}
	park.nVertexCount = 3;
	ParkMeshData mesh;
	mesh.indices = {0, 1, 2};
	park.meshes = {mesh};
	const float afCorners[3][2] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}};
	for (const auto& corner : afCorners)
	{
		// Eight words a vertex in every version: the position, then texture coordinates and a normal.
		const float afValues[8] = {corner[0] * k, 0.0f, corner[1] * k, corner[0] / 4.0f, corner[1] / 4.0f, 0.0f, 1.0f, 0.0f};
		for (int i = 0; i < 8; ++i)
			AppendLe(park.vertexBlock, std::bit_cast<uint32_t>(afValues[i]), 4);
	}
	for (const float x : {-10.0f, 0.0f, 10.0f})
		for (const float z : {-10.0f, 10.0f})
			park.collisionVertices.push_back(VL::Vec3(x, 0.0f, z) * k);
	park.polygons = {{0, {0, 1, 3, 2}}, {0x4000, {2, 3, 5, 4}}};
	park.edges = {{0x1020000, VL::Vec3(0.0f, 0.0f, -10.0f) * k, VL::Vec3(0.0f, 0.0f, 10.0f) * k},
		{0x1020000, VL::Vec3(0.0f, 0.0f, 10.0f) * k, VL::Vec3(0.0f, 0.0f, -10.0f) * k}};
	ParkVolumeData volume;
	volume.sName = "G_Rail1_A";
	volume.v3Position = VL::Vec3(0.0f, 1.0f, 0.0f) * k;
	volume.pv3Axes[0] = VL::Vec3(2.0f, 0.0f, 0.0f) * k;
	volume.pv3Axes[1] = VL::Vec3(0.0f, 1.0f, 0.0f) * k;
	volume.pv3Axes[2] = VL::Vec3(0.0f, 0.0f, 10.0f) * k;
	park.volumes = {volume};
	return park;
}

// The park change's files and a downloaded board's, from the content tools' writers.
void ParkAndBoardFiles()
{
	SceneSign sign;
	sign.pv3Corners[0] = VL::Vec3(0.0f, 0.0f, 0.0f);
	sign.pv3Corners[1] = VL::Vec3(4.0f, 0.0f, 0.0f);
	sign.pv3Corners[2] = VL::Vec3(4.0f, 2.0f, 0.0f);
	sign.pv3Corners[3] = VL::Vec3(0.0f, 2.0f, 0.0f);
	sign.v3Facing = VL::Vec3(0.0f, 0.0f, 1.0f);
	SceneSign other = sign;
	for (VL::Vec3& v3 : other.pv3Corners)
		v3.z -= 10.0f;
	Put("signage_mesh", "two_signs", SignageWriter_Write(SignageWriter_FromSigns({sign, other})));

	OctreeData octree;
	octree.nDepth = 1;
	octree.v3Min = VL::Vec3(-100.0f, -10.0f, -100.0f);
	octree.v3Max = VL::Vec3(100.0f, 50.0f, 100.0f);
	octree.nodes.resize(3);
	octree.nodes[0].pnChildren[0] = 1;
	octree.nodes[0].pnChildren[5] = 2;
	octree.nodes[1].nLight = 200;
	octree.nodes[2].nLight = 40;
	Put("octree", "two_cells", OctreeWriter_Write(octree));

	// Parks, their textures without names (the loader skips those, so the fuzzer needs no pictures):
	// a small one of every version by hand, and the park generator's own from a content scene.
	for (const uint32_t nVersion : {k_nParkVersionOldest, k_nParkVersionMaterials, k_nParkVersionMeshFlags, k_nParkVersionNewest})
		Put("park_file", ("small_" + std::to_string(nVersion)).c_str(), ParkWriter_Write(SmallPark(nVersion)));
	std::ifstream scene(ZEMBRA_SOURCE_DIR "/content/parks/skatepark.json");
	const std::string sScene((std::istreambuf_iterator<char>(scene)), std::istreambuf_iterator<char>());
	ParkScene parkScene;
	std::string sError;
	if (!ParkScene_Load(sScene, parkScene, sError))
	{
		std::fprintf(stderr, "FuzzSeeds: the content park: %s\n", sError.c_str());
		std::exit(1);
	}
	ParkFileData generated = ParkScene_Build(parkScene);
	for (std::string& sTexture : generated.textures)
		sTexture.clear();
	Put("park_file", "generated", ParkWriter_Write(generated));

	const std::string sBoard = FuzzFiles_Documents() + "/seed_board.bin";
	BoardMeshVertices vertices;
	for (int i = 0; i < 4; ++i)
	{
		vertices.positions.insert(vertices.positions.end(), {float(i & 1), 0.0f, float(i >> 1)});
		vertices.texCoords.insert(vertices.texCoords.end(), {float(i & 1), float(i >> 1)});
	}
	BoardDeckFile deck;
	deck.deckStrip = {0, 1, 2, 3};
	deck.gripStrip = {2, 3};
	deck.vertices = vertices;
	if (BoardMeshFiles_WriteDeck(sBoard.c_str(), deck))
		Put("board_files", "deck", Prefixed(0, FileAt(sBoard)));
	BoardTrucksFile trucks;
	trucks.strip1 = {0, 1, 2};
	trucks.strip2 = {1, 2, 3};
	trucks.vertices = vertices;
	if (BoardMeshFiles_WriteTrucks(sBoard.c_str(), trucks))
		Put("board_files", "trucks", Prefixed(1, FileAt(sBoard)));
	BoardWheelsFile wheels;
	wheels.fRadius = 0.3f;
	wheels.strip = {0, 1, 2, 3};
	wheels.vertices = vertices;
	if (BoardMeshFiles_WriteWheels(sBoard.c_str(), wheels))
		Put("board_files", "wheels", Prefixed(2, FileAt(sBoard)));
	VL::Vec3 points[k_nBoardCollisionPoints];
	BoardCollisionShape_GetBuiltInPoints(points);
	if (BoardCollisionShape_WritePoints(sBoard.c_str(), points, k_nBoardCollisionPoints))
		Put("board_files", "collision", Prefixed(3, FileAt(sBoard)));
}

// PVR textures of the content tool's encoder, each behind the target's two bytes of how it loads
// (see the target): a chain with alpha, a wide two-bit chain, a single level, one large enough to
// load in several steps, and one packed as the deck pictures are.
void PvrTextures()
{
	constexpr uint8_t k_nTrilinear = 1 << 2;
	constexpr uint8_t k_nInSteps = 0x10;
	const std::string sPlain = FuzzFiles_Documents() + "/seed.pvr";
	struct Seed
	{
		const char* szName;
		int nWidth, nHeight;
		bool bTwoBit, bMipMaps, bAlpha;
		uint8_t nHow, nLevels;
	};
	const Seed seeds[] = {
		{"chain_alpha", 32, 32, false, true, true, k_nTrilinear, 0xF0},
		{"wide_two_bit", 64, 16, true, true, false, k_nTrilinear, 0xF0},
		{"single", 8, 8, false, false, false, 0, 0xF0},
		{"halved", 32, 32, false, true, false, k_nTrilinear | 0x02, 0xF0},
		{"largest_8_sampled_to_1", 32, 32, true, true, true, k_nTrilinear, 0x14},
		{"in_steps", 256, 256, true, true, false, k_nTrilinear | k_nInSteps, 0xF0},
		{"in_steps_dropped", 256, 256, false, true, true, k_nTrilinear | k_nInSteps | 0x80, 0xF0},
		{"cube_face", 16, 16, false, false, true, 0x20, 0xF0},
		{"gpu_pvrtc", 16, 16, false, true, false, k_nTrilinear | 0x40, 0xF0},
	};
	for (const Seed& seed : seeds)
	{
		std::vector<unsigned char> rgba(size_t(seed.nWidth) * size_t(seed.nHeight) * 4);
		for (size_t i = 0; i < rgba.size(); ++i)
			rgba[i] = uint8_t((i * 29) ^ (i >> 7));
		if (!PvrtcEncoder_WriteFile(sPlain, rgba.data(), seed.nWidth, seed.nHeight, seed.bTwoBit, seed.bMipMaps, seed.bAlpha))
			std::exit(1);
		Bytes bytes = {seed.nHow, seed.nLevels};
		const Bytes file = FileAt(sPlain);
		bytes.insert(bytes.end(), file.begin(), file.end());
		Put("pvr", seed.szName, bytes);
	}

	// Packed under the name the target loads it by.
	const Bytes plain = FileAt(sPlain);
	Bytes packed = {k_nTrilinear | 0x01, 0xF0};
	const Bytes packedFile = PackedFile("seed_packed.pvr", "fuzz.pvr", plain.data(), plain.size());
	packed.insert(packed.end(), packedFile.begin(), packedFile.end());
	Put("pvr", "packed", packed);
}

// The texts and values that come from outside: a touch script, a configuration, cloud values and
// server replies for the key finder.
void TextsFromOutside()
{
	Put("touch_script", "flick", BytesOf("# a flick\n160 down 1 320 634\n224 move 1 320 784\n320 up 1 322 940\n"));
	Put("online_config", "embedded", BytesOf("server = embedded\nstorage = local://storage\nstorage_key_id = AKIA\n"
		"# a comment\nsocial = off\n"));
	const KeyValue values[] = {KeyValue(int64_t(-5)), KeyValue(2.5), KeyValue(true), KeyValue(std::string("text")),
		KeyValue(Bytes{1, 2, 3}), KeyValue(KeyValueDictionary{{"-1", int64_t(300)}, {"1234", std::string("x")}})};
	int n = 0;
	for (const KeyValue& value : values)
	{
		Bytes encoded;
		KeyValue_Encode(value, &encoded);
		Put("cloud_value", ("value_" + std::to_string(n++)).c_str(), encoded);
	}
	Put("json_extract", "login", BytesOf("{\"userId\":12,\"userSuh\":\"abc\",\"displayName\":\"Anna\",\"newUser\":0}"));
	Put("json_extract", "rank", BytesOf("{\"rank\":-3,\"data\":{\"a\":1}}"));
}

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: FuzzSeeds <folder>\n");
		return 1;
	}
	s_sRoot = argv[1];
	FuzzFiles_Documents();
	ShapeStreams();
	Pictures();
	Texts();
	ReplayBlocks();
	ServerReplies();
	ServerRequests();
	ObjectMeshes();
	ZipArchives();
	DeckCatalogues();
	StatsFiles();
	SettingsAndSessions();
	ScoresAndDemonstrations();
	ParkAndBoardFiles();
	PvrTextures();
	TextsFromOutside();
	return 0;
}
