#pragma once

#include <cstdint>

struct Image;

// The hand-over between the picture chooser and the board screens and start-up: a pick or a load
// by address sets bBusy, and whoever waits polls it once per frame; once it is 0 the picked picture
// (or null) and its address can be read. The consumer takes the picture and clears the field.
struct ImagePickerState
{
	uint8_t bBusy = 0;
	Image* pPickedImage = nullptr;
	char szAssetAddress[128] = {};   // the address of the last picture picked, zero-terminated
};

extern ImagePickerState g_imagePicker;

// A picture's address is this prefix and its path relative to the pictures folder.
constexpr const char* k_szPicturesAddressPrefix = "pictures:";
// Picked pictures fit this many units on their longer side.
constexpr int k_nPickedMostSide = 512;

// Opens the in-game chooser over the top screen; false, with nothing shown, when it cannot. The
// screens register it, so that media knows nothing of them.
using ImagePickerPresenter = bool (*)();
void ImagePicker_SetPresenter(ImagePickerPresenter pfnPresent);

// Frees a picture still held, then opens the chooser over the pictures folder: 1 when it is shown
// (busy from now until it closes), 0 when there is no pictures folder or no chooser can be shown.
int Image_StartLoadFromFilePicker();

// Loads the picture of an address ("pictures:" and a relative path without any ".." part) within
// the call: busy 1, decode, deliver (nothing when the file is missing or does not decode), busy 0.
// 1 when the address is well formed, else 0 with nothing changed.
int Image_LoadFromAssetPath(const char* szAddress);

// The picked size of a picture of these sides: the longer side at most 512 (the other side scaled
// and at least 1), then the width cut to a multiple of 4, at least 4.
void ImagePicker_PickedSize(int nWidth, int nHeight, int* pnWidth, int* pnHeight);

// Resamples the picture (24 or 32 bits) to its picked size by area averages, stretched, and
// stores the result as the picked picture (freeing one still held): 24 bits stays RGB, 32 bits
// stays RGBA with straight alpha. Null does nothing; the caller keeps the source.
void CopyImageToImagePicker(const Image* pPicture);

// The chooser's ends, each ignored while nothing is being picked. A picked path (relative to the
// pictures folder) is decoded and delivered with its address; false when it does not decode,
// and then nothing is delivered. Either way busy ends.
bool ImagePicker_FinishPick(const char* szRelativePath);
void ImagePicker_FinishCancel();

// Counts the picks started, so that a chooser ends only its own pick.
uint32_t ImagePicker_GetPickNumber();

// The picture file of a path of the pictures folder decoded at about its picked size (JPEG through
// the scaled decode, PNG through the PNG decoder, told apart by their first bytes), 24 bits or,
// for a PNG that carries transparency, 32; null when it is missing, too large or not a picture.
Image* ImagePicker_DecodeFile(const char* szPath);
