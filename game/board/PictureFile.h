#pragma once

#include <cstdint>

struct Image;

// The player's own deck and grip pictures, one file per account and board slot in the documents
// folder: width, height and bits per pixel (u32 each), the pixels row after row, then a check
// byte (a fixed start value, one for decks and one for grips, XOR every pixel byte). Plain bytes,
// little-endian.
enum PictureKind : int32_t
{
	ePictureDeck = 0,
	ePictureGrip = 1,
};

constexpr int k_nPictureFileNameSize = 64;
// The sides a picture file may announce.
constexpr int k_nPictureLargestSide = 4096;

// "deckimg_<account>.bin" for slot 0 (and slots above 9), "deckimg_<account>_<slot>.bin" for
// slots 1 to 9; "deckimg.bin" for every slot without an account (nUserId -1). Grips alike.
void PictureFile_Name(PictureKind eKind, int64_t nUserId, int nSlot, char (&szName)[k_nPictureFileNameSize]);
// The file of the account without a slot, which a missing slot file is first copied from.
const char* PictureFile_SharedName(PictureKind eKind);

// The file of the account and slot to read; with an account, a missing slot file is first copied
// from the shared one when that exists.
void PictureFile_NameForReading(PictureKind eKind, int64_t nUserId, int nSlot, char (&szName)[k_nPictureFileNameSize]);

// Writes the picture (24 or 32 bits per pixel); false when the file cannot be written.
bool PictureFile_Write(const char* szName, PictureKind eKind, const Image& image);
// Reads a picture the caller frees with Image_Free; null for a missing file, one whose check byte
// does not match, or one that is not exactly a 24 or 32-bit picture of sides 1 to 4096.
Image* PictureFile_Read(const char* szName, PictureKind eKind);
