#include "shell/DeviceSettings.h"

#include "platform/GLCapabilities.h"

#include <cctype>
#include <cstring>

double ScreenScale = 1.0;
uint8_t ipad = 0;
uint8_t multisampleFramebufferSupported = 0;
uint8_t discardFramebufferSupported = 0;
int animationFrameInterval = 1;

uint8_t g_bIOSVersion5AndUp = 0;
uint8_t g_bGameCenterShowAuthenticationNotificationOnMultiTask = 0;
uint8_t g_bIsiOS5_1OrLater = 0;
uint8_t g_bIsiOS6OrLater = 0;
uint8_t g_bIsiOS7OrLater = 0;
uint8_t g_bIsiOS9OrLater = 0;

int64_t g_forceTouchCapability = 0;

namespace
{

// How multisampling and the scale are chosen for a row.
enum ModelRule
{
	eRule_Fixed,            // the row's values as they stand
	eRule_MultisampleFrom4, // multisampling only on system 4.0 and later
	eRule_Unknown,          // the last row: scale, multisampling and high-end from the system
};

struct ModelRow
{
	const char* szExactNames[8];   // null-terminated list
	const char* szPrefixes[3];     // null-terminated list; a prefix includes its comma
	bool bTablet;
	double fScale;
	int nPerformanceClass;
	bool bMultisample;
	bool bHighEnd;
	ModelRule eRule;
};

// Tested in this order; the first row that matches wins. Row 10 before row 11 is what gives
// "iPad3,1" to "iPad3,3" their own class.
const ModelRow s_modelRows[] = {
	{{"iPod3,1"}, {"iPod3,"}, false, 1.0, 1, false, false, eRule_MultisampleFrom4},
	{{"iPod4,1"}, {"iPod4,"}, false, 2.0, 1, false, false, eRule_Fixed},
	{{"iPod5,1", "i386"}, {"iPod5,"}, false, 2.0, 3, true, false, eRule_Fixed},
	{{"iPhone2,1"}, {}, false, 1.0, 1, false, false, eRule_MultisampleFrom4},
	{{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, {"iPhone3,"}, false, 2.0, 1, false, false, eRule_Fixed},
	{{"iPhone4,1", "iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4"}, {"iPhone4,", "iPhone5,"}, false, 2.0, 3,
		true, false, eRule_Fixed},
	{{"iPhone6,1", "iPhone6,2"}, {"iPhone6,"}, false, 2.0, 4, true, true, eRule_Fixed},
	{{"iPad1,1", "iPad1,2"}, {}, true, 1.0, 1, false, false, eRule_Fixed},
	{{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4", "iPad2,5", "iPad2,6", "iPad2,7"}, {"iPad2,"}, true, 1.0, 2, true,
		false, eRule_Fixed},
	{{"iPad3,1", "iPad3,2", "iPad3,3"}, {}, true, 2.0, 2, true, false, eRule_Fixed},
	{{"iPad3,4", "iPad3,5", "iPad3,6"}, {"iPad3,"}, true, 2.0, 3, false, false, eRule_Fixed},
	{{"iPad4,1", "iPad4,2", "iPad4,4", "iPad4,5"}, {"iPad4,"}, true, 2.0, 3, true, false, eRule_Fixed},
};

bool RowMatches(const ModelRow& row, const char* szMachine)
{
	for (const char* szName : row.szExactNames)
	{
		if (!szName)
			break;
		if (strcmp(szMachine, szName) == 0)
			return true;
	}
	for (const char* szPrefix : row.szPrefixes)
	{
		if (!szPrefix)
			break;
		if (strncmp(szMachine, szPrefix, strlen(szPrefix)) == 0)
			return true;
	}
	return false;
}

}

void DeviceSettings_ApplyRenderer(DeviceSettings& settings, const char* szRenderer)
{
	if (GLCapabilities_IsSoftwareRenderer(szRenderer))
	{
		settings.nPerformanceClass = 1;
		// Every sample is stored and blended on the CPU there: two samples cost a third of a frame.
		settings.bMultisample = false;
		// Fewer pixels are what makes a frame cheaper there: the scene's geometry costs little.
		settings.fRenderScale = k_fSoftwareRenderScale;
	}
}

bool DeviceSettings_IsVersionAtLeast(const char* szVersion, const char* szAtLeast)
{
	const char* a = szVersion ? szVersion : "";
	const char* b = szAtLeast ? szAtLeast : "";
	for (;;)
	{
		if (*a == '\0' || *b == '\0')
			return *b == '\0';   // equal so far: the one that ends first is the lower
		if (isdigit(static_cast<unsigned char>(*a)) && isdigit(static_cast<unsigned char>(*b)))
		{
			// Compare the digit runs by value: skip leading zeros, then the longer run is bigger,
			// and runs of the same length compare digit by digit.
			while (*a == '0' && isdigit(static_cast<unsigned char>(a[1])))
				++a;
			while (*b == '0' && isdigit(static_cast<unsigned char>(b[1])))
				++b;
			const char* aEnd = a;
			const char* bEnd = b;
			while (isdigit(static_cast<unsigned char>(*aEnd)))
				++aEnd;
			while (isdigit(static_cast<unsigned char>(*bEnd)))
				++bEnd;
			if (aEnd - a != bEnd - b)
				return aEnd - a > bEnd - b;
			const int nOrder = strncmp(a, b, static_cast<size_t>(aEnd - a));
			if (nOrder != 0)
				return nOrder > 0;
			a = aEnd;
			b = bEnd;
			continue;
		}
		if (*a != *b)
			return static_cast<unsigned char>(*a) > static_cast<unsigned char>(*b);
		++a;
		++b;
	}
}

DeviceSettings DeviceSettings_FromModel(const char* szMachine, const char* szSystemVersion, double fNativeScale,
	bool bTabletIdiom)
{
	const char* szName = szMachine ? szMachine : "";
	const bool bFrom4 = DeviceSettings_IsVersionAtLeast(szSystemVersion, "4.0");
	const bool bFrom8 = DeviceSettings_IsVersionAtLeast(szSystemVersion, "8.0");

	DeviceSettings settings;
	settings.bDiscardFramebuffer = bFrom4;

	const ModelRow* pRow = nullptr;
	for (const ModelRow& row : s_modelRows)
	{
		if (RowMatches(row, szName))
		{
			pRow = &row;
			break;
		}
	}

	if (pRow)
	{
		settings.bTablet = pRow->bTablet;
		settings.fScreenScale = pRow->fScale;
		settings.nPerformanceClass = pRow->nPerformanceClass;
		settings.bMultisample = pRow->eRule == eRule_MultisampleFrom4 ? bFrom4 : pRow->bMultisample;
		settings.bHighEnd = pRow->bHighEnd;
	}
	else
	{
		settings.nPerformanceClass = 4;
		if (bFrom4)
		{
			settings.fScreenScale = bFrom8 ? fNativeScale : 2.0;
			settings.bMultisample = true;
			settings.bHighEnd = true;
		}
	}

	if (bTabletIdiom)
		settings.bTablet = true;
	settings.bColourRGBA8 = settings.fScreenScale == 2.0 || settings.bMultisample;
	return settings;
}
