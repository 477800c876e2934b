#pragma once

#include <string>
#include <vector>

// One voice of a synthesised sound: a tone (a sine with optional harmonics and glide) or band-
// limited noise, shaped by an envelope and a tremolo, placed in time and optionally repeated.
struct SoundLayer
{
	enum EKind { eTone, eNoise };

	EKind eKind = eTone;
	double fHz = 440.0;          // tone: start frequency
	double fToHz = -1.0;         // tone: end frequency of a glide; -1 = no glide
	int nHarmonics = 1;          // tone: partials 1..n at 1/k amplitude
	double fLowHz = 0.0;         // noise: high-pass corner; 0 = none
	double fHighHz = 11025.0;    // noise: low-pass corner; 11025 = none
	double fAmp = 0.5;           // peak of the layer before its envelope, 0 to 1
	double fStart = 0.0;         // seconds from the sound's start
	double fLength = -1.0;       // seconds; -1 = to the end of the sound
	double fAttack = 0.0;        // seconds of linear rise
	double fDecay = 0.0;         // time constant of an exponential fall, seconds; 0 = none
	double fRelease = 0.0;       // seconds of linear fall at the layer's end
	double fTremoloHz = 0.0;
	double fTremoloDepth = 0.0;  // 0 to 1
	int nRepeat = 1;             // copies of the layer ...
	double fEvery = 0.0;         // ... this many seconds apart
	unsigned nSeed = 0;          // noise: 0 = derived from the file name and the layer's place
};

struct SoundRecipe
{
	std::string sName;           // path under the resource folder, "sound/<name>.wav"
	double fSeconds = 1.0;
	bool bLoop = false;          // made to repeat without a click
	std::vector<SoundLayer> layers;
};

// Reads a recipe file: a line "<file> <seconds> once|loop" starts a sound, indented lines that
// follow add its layers ("tone" or "noise" followed by name=value settings); '#' starts a comment.
// On a mistake returns false with the line and the reason in sError.
bool SoundRecipe_Parse(const std::string& sText, std::vector<SoundRecipe>& recipes, std::string& sError);
