#pragma once

#include <string>

// The deck pictures the storage serves for the deck catalogue: for each deck its picture
// ("<itemDownload>.pvr", PVRTC 4 bits a pixel with mips, in a packed data file named after it)
// and, shared by the decks that name it, its thumbnail sheet ("<itemThumbnailDownload>.jpg"), one
// band a deck from the top in the order of "itemThumbnailNumber", as the deck picker cuts it, with
// the sheet's mask ("<itemThumbnailMaskDownload>.jpg") where decks name one.

constexpr int k_nDeckPictureSide = 256;
constexpr int k_nDeckSheetBandWidth = 512;
constexpr int k_nDeckSheetBandHeight = 162;

// Writes every deck's picture and sheet under sStorage (the storage's root folder). The catalogue
// text is our own source's compact form; false, with the reason on stderr, when a deck lacks a
// download path or a picture cannot be written.
bool DeckPictures_Write(const std::string& sCatalogue, const std::string& sStorage);
