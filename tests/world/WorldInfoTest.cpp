/*
 * Compares the static table g_pWorldInfo, one row per park, with expectations written out as
 * compact text and number tables. Gap names, slopes and missions are kept as strings joined by ";
 * ", which Split and ParseMissionList take apart so that entries can be compared by position.
 * Further tests check rules that span rows, such as id blocks, thresholds, prices and start
 * frames, and pin totals that would reveal a lost or added entry. The table is only read; three
 * constants copy values from it during static initialisation, to show that it is ready by then.
 * The last test also needs the English text file from the source tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "world/WorldInfo.h"

#include "protocol/BoardKeys.h"

namespace
{

// Indexed by leaderboard slot, so the order must be that of the enum. A park's id is its prefix
// followed by the slot name, for example "LEVEL_02_" and "BEST_FLOW".
const char* const k_pszLeaderboardSlots[eLeaderboardCount] = {"BEST_TRICK", "BEST_FLOW", "BEST_SCORE_IN_15_SECONDS",
	"BEST_SCORE_IN_30_SECONDS", "BEST_SCORE_IN_60_SECONDS", "BEST_SLS_SCORE"};

// Cuts a text at each separator and keeps empty parts, so the result has one part more than there
// are separators and an empty text gives one empty part. Neither pointer may be null, and an empty
// separator would keep the loop from advancing.
std::vector<std::string> Split(const char* szText, const char* szSeparator)
{
	std::vector<std::string> parts;
	std::string text = szText;
	size_t nStart = 0;
	for (;;)
	{
		size_t nAt = text.find(szSeparator, nStart);
		// For "Bowl exit 1; Bowl exit 2" the separator is found at 11, so the first part takes 11
		// characters and the next starts at 13. After the last separator nAt is npos; the length
		// is then huge and substr stops at the end of the text.
		parts.push_back(text.substr(nStart, nAt - nStart));
		if (nAt == std::string::npos)
			return parts;
		nStart = nAt + std::strlen(szSeparator);
	}
}

// Makes a plain string of a mission name for comparison with the literals here. Each character is
// simply cut to a char, which is correct only for ASCII names. It reads up to the terminator and
// ignores the stored length, which NamesAreConstantText checks separately.
std::string Narrow(const WString& name)
{
	std::string text;
	for (const wchar_t* p = name.GetChars(); *p; ++p)
		text += char(*p);
	return text;
}

// A list of picture names written as a prefix, one digit per name, and a suffix.
struct NameList
{
	const char* szPrefix;
	// The order of the digits is the order of the list, not of the numbers: "56213" means that the
	// picture numbered 5 comes first.
	const char* szDigits;
	const char* szSuffix;

	// Builds one name per digit: "skatepark01spec_0", "562134" and "b.jpg" start with
	// "skatepark01spec_05b.jpg". The three pointers must not be null, so the caller has to test
	// szPrefix first for a list that may be absent.
	std::vector<std::string> Expand() const
	{
		std::vector<std::string> names;
		for (const char* d = szDigits; *d; ++d)
			names.push_back(std::string(szPrefix) + *d + szSuffix);
		return names;
	}
};

// Gap names of each park in list order, separated by "; ".
static const char* const s_pszGapNames[k_nNumWorlds] =
{
	"Over the Dip; Up and Over the Dip; Ramp to Hump; Hump to Ramp; Vert to Vert; Over the Roll-in; Back Over the Roll-in; Vert to Bowl; Into Bowl 3; Into Bowl 2; Into Bowl; Out of Bowl; Across bowl; Jump Bowl; Big Bowl Gap; Over Bowl to Rail; Low Rail Gap; Low Rail Gap Reversed; Tall Rail Gap; Tall Rail Gap Reversed; Down Rail Gap; Up Rail Gap; Ledge to Rail",
	"Up the high stairs; Up the low stairs; Jump to drop in; Jump to drop out; Jump to spine; Down stairs rail to corner rail; Corner rail to down stairs rail; Transfer over the stairs; Transfer back over the stairs; Two Quaters 1; Two Quaters 2; Two Quaters 3; Two Quaters 4; Rail to Rail 1; Rail to Rail 2; Over the corner; Back over the corner; Curve to curve; Curve from curve; Vert top over stairs; Rail to rail 3; Rail to rail 4; Rail to rail 5; Bowl exit 1; Bowl exit 2; Bowl exit 3; Bowl exit 4; Bowl enter 1; Bowl enter 2; Bowl enter 3; Bowl enter 4",
	"Drop to stairs rail 1; Upper level to blind rail; Rail to boundary ledge; Chair to chair 1; Chair to chair 2; Chair to chair 3; Chair to chair 4; Up from chair; Down to chair; Over the bush; Chair to concrete; Concrete to chair; Drop to table; Chair in the grass 1; Chair in the grass 2; Over ledge to long rail; Rail to middle chair; Drop to stairs rail 2; Over grass to stairs rail; Table to table 1; Table to table 2; Wood to concrete; Double stairs drop; Corner table; Small double stairs drop; Down to walkway corner; Across the stairs",
	"Transition gap 1a; Transition gap 1b; Transition gap 2a; Transition gap 2b; Transition gap 4a; Transition gap 4b; Transition over the rail A; Transition over the rail B; Transition gap 5a; Transition gap 5b; Downhill gap; Long jump; Up hill; Big drop to transition; Spine over the box 1; Over the box to spine 1; Spine over the box 2; Over the box to spine 2; Spine over the box 3; Over the box to spine 3; Spine rail to rail; Spine gap A; Spine gap B; Spine gap C; Spine gap D; Spine gap E; Spine gap F; Spine gap G; Spine gap H; Transition to Rail A; Transition to Rail B; Transition gap 6a; Transition gap 6b; Transition gap 7a; Transition gap 7b; Transition gap 8a; Transition gap 8b; Transition gap 9a; Transition gap 9b; Corner gap 1a; Corner gap 1b; Mini ramp over box; Box transfer 1a; Box transfer 1b; Box far rail 1; Box far rail 2; Box transfer 2; Stair Rail gap 1; Stair Rail gap 2; Stair Rail gap 3",
	"Triangle to Rail; Rail to Rail 1a; Rail to Rail 1b; Rail to Rail 2a; Rail to Rail 2b; Rail to Rail 3a; Rail to Rail 3b; Rail to Rail 4a; Rail to Rail 4b; Ramp to Rail A; Ramp to Rail B; Ramp to Rail C; Ramp to Ledge; Ledge to Ledge; Bowl Hop A; Bowl Hop B; Bowl Hop C; To Stair Rail; Carve Gap; Hip transfer A; Hip transfer B; Bowl To Rail A; Bowl To Rail B; Bowl To Rail C; Bowl To Rail D; Bowl To Triangle A; Bowl To Triangle B; Top To Triangle; Triangle To  Top; Bowl to Outer Ledge; Top to Top A; Top to Top B; Top to Bowl",
	"Vert Top A; Vert Top B; Vert Rollin A; Vert Rollin B; Vert To Bowl; Bowl to Vert; Insanity; Epic; Big Drop A; Big Drop B; Ramp Gap A; Ramp Gap B; Transition to Rail A; Rail to Transition A; Transition to Rail B; Rail to Transition B; Level Down; Level Up; Up to High Rail; Down form High Rail A; Down form High Rail B; Drop to bowl; Bowl to transition; Long Jump; Short Cut; Detour; Chair to Chair A; Chair to Chair B; Vert Top to Chair; Vert Top to Bowl; Stairs A; Stairs B; Big Drop C; Long Jump Ledge; Up Stairs A; Up Stairs B; Massive",
	"Rail A; Rail B; Rail C; Rail D; Rail E; Rail F; Up Stairs; Rail to Rail A; Rail to Rail B; Ramp to Rail A; Ramp to Rail B",
	"Top hop A; Top hop B; Transition A; Transition B; Cross into transition A; Cross into transition B; Centerpiece A; Centerpiece B; Offcenter A; Offcenter B; Offcenter C; Offcenter D; Hop up; Veggie A; Veggie B; Veggie cross up A; Veggie cross up B; Veggie cross Down A; Veggie cross Down B; Cross hop A; Cross hop B; Ramp to rail B; Ramp to rail A; Ramp to rail C; Top to grind A; Top to grind B; Grind to grind A; Grind to grind B; Transition Big A; Transition Big B; Backfence A; Backfence B; Top to Ramp",
	"Ramp Top Hop A; Ramp Top Hop B; Ramp Top Hop C; Ramp Top Hop D; Transition Big A; Transition Big B; Transition A; Transition B; Transition C; Transition D; Center A1; Center A2; Center B1; Center B2; Center A3; Center B3; Up Stairs; Up to Ledge; Top to Ledge; Too to Ramp A; Too to Ramp B; Scoreboard A; Scoreboard B",
	"Top Hop A; Top Hop B; The Wedge A; The Wedge B; Transition A; Transition B; Center Grind A; Center Grind B; Center Grind C; Center A1; Center A2; Center B1; Center B2; Center C1; Center C2; Center D1; Center D2; Center E1; Center E2; To Ledge A; To Ledge B; To Ledge C; Ramp to Top; Ramp to Top Grind; Top to Ramp; Up; Down; Transition C; Transition D; Top Hop Grind A; Top Hop Grind B; Wall Ride A; Wall Ride B",
	"Ramp Transfer A1; Ramp Transfer A2; Corner Pocket; Corner Return; Center A1; Center A2; Center B; Center to Rail; C Grind; C; D; Down Stairs; Up Stairs; Up A; Up B; Up Grind A; Up Grind B; Cross A; Cross B1; Cross B2; Down Left; Down Right Grind; Cross Top; Back Rail",
	"Canyon A; Canyon B; Arch Transition A; Arch Transition B; Out; In; Chair A; Chair B; Big Stairs; Edge to Stairs Rail; Edge to Rail A; Edge to Rail B; Edge to Rail C; Ramp To Rail; Rail To Ramp; Horse Shoe A; Horse Shoe B; Horse Shoe to Ledge; Over onto Rail; Transition to Rail A; Transition to Rail B; Transition A1; Transition A2; Transition B1; Transition B2; Transition C1; Transition C2; Transition D1; Transition D2; Transition E; Transition F; Transition G; Transition H; Bowl Transition A1; Bowl Transition A2; Bowl Transition B1; Bowl Transition B2; Bowl Transition C1; Bowl Transition C2; Bowl Hop A; Up Bowl Side; Up Out A; Up Out B; Bowl Transition D1; Bowl Transition D2",
	"Drop-in A; Drop-in B; Drop-in C; Drop-in D; Side Drop; Ramp To Rail; Ramp To Ledge; Ramp Up A; Ramp Down A; Ramp Up B; Ramp Down B; Cross Over A; Cross Over B; Cross Over C; Cross Over D; Ramp to Box; Transition A; Transition B",
	"Cross Over A; Cross Over B; Cross Over C; Cross Over D; Center Rail A; Center Rail B; Top Rail A; Top Rail B; Bench Rail to Fence A; Bench Rail to Fence B; Ramp to Ramp A; Ramp to Ramp B; Over the Garden A; Over the Garden B; Over Rail A; Over Rail B; Ramp Up A; Ramp Up B; Ramp to Bench A; Ramp to Bench B; Ramp to Desk; Back Again",
	"Ramp to Ramp A; Ramp to Ramp B; Ramp to Ramp C; Ramp to Ramp D; Ramp top grind A; Ramp top grind B; Corner Drop; Cross Over A; Cross Back A; Cross Over B; Cross Back B Grind; Cross Up A; Cross Up B; Cross Up C; Cross Up D; Cross Down A; Over and Up; Over and Up B; Center to Grind A; Center to Grind B; Center to Grind C; Ramp to Rail",
	"Big Air A; Big Air B; Small Air A; Small Air B; Small Air Cross; Down the Rail A; Down the Rail B; Barrier Grind A; Barrier Grind B; Barrier Grind C; Barrier Grind D; Grandstand A; Grandstand B; Grandstand Rail A; Grandstand Rail B; Drop In; Over the Rail; Grandstand C; Grandstand D",
	"Down Stairs A; Down Stairs B; Up Stairs Grind; Up Stairs; Low Ramp A; Low Ramp B; Low Ramp C; Low Ramp D; Top Ramp Grind A; Top Ramp Grind B; Top Ramp A; Top Ramp B; Back Fence A; Back Fence B; Over Ledge; Over Rail A; Over Rail B; Ramp to Ramp A; Ramp to Ramp B",
	"Ramp to Ramp A; Over Ramp A; Over Ramp B; Ramp to Ramp B; Over the Sign; Top to Rail A; Top to Rail B; Top to Sign; Low Ramp A; Low Ramp B; Low Ramp C; Low Ramp D; Box to Mid; Box to Mid Grind; Up the Top; Over Rail A; Over Rail B; Over the Dark A; Over the Dark B",
	"Over Corner A; Ledge to Table A; Ledge to Table B; Over the Barrels A; Over the Barrels B; Ledge to Ledge A; Ledge to Ledge B; Barrier Rail A; Barrier Rail and Over; Bin to Reels; Reels to Bin",
	"Corner To Mid; Over Mid A; Over Mid B; Over Mid C; Over Mid D; Stairs A; Stairs B; Stairs C; Stairs D; Over the Garden; Center Drop; Over Rail A; Over Rail B; Ledge to Ramp; Top to Rail; Top to Ledge",
	"Tile Over Rail; Tile To Rail; Down The Stairs A; Grind The Stairs A; Down The Stairs B; Grind The Stairs B; Tile Over Bin; Through The Sign; Back Through the Sign; Into The Fountain; Bench To Bench A; Bench To Bench B; High Ledge To Low Ledge; Ramp To Bench; Ramp To Bench Grind; Over The Path; Bench To Bench C; Bench To Bench D; Over The Barrier; Grind The Barrier",
	"Top To Bottom; Grind To Bottom; Ramp To Rail A; Ramp To Rail B; Ramp To Rail C; Down Stairs A; Down Stairs B; Small Ramps A; Small Ramps B; Outside Grind A; Outside Grind B",
	"Big Stairs; Over Fence to Rail; Over the Hip A; Over the Hip B; Over the Hip C; Over the Hip D; Over the Hip E; Over the Hip F; Helmet Grind; Top to Bottom; Rail to Rail A; Rail to Rail B; Ramp to Rail; Hut to Hut A; Hut to Hut B; Bottom to Top",
	"Top To Bottom; Quarter Gap A; Quarter Gap B; Quarter Gap C; Quarter Gap D; Quarter Gap E; Quarter Gap F; Ramp to Box; Ramp to Box Grind; Grind up the Stairs; Mid Ramp A; Mid Ramp B; Mid Ramp C; Mid Ramp D; Mid Ramp E; Mid Ramp F; Long Mid A; Long Mid B; Long Mid C",
	"Stairs A; Stairs B; Stairs C; Long Steps; Outside Stairs; Ramp to Ledge A; Ramp to Ledge B; Ramp to Ledge C; Ramp to Bench Grind A; Ramp to Bench Grind B; Pad to Bench Grind; Bench Grind to Pad; Far Ledge Grind; Grind to Far Ledge Grind",
};

// Gaps of each park with a take-off slope limit of 0.8, or null for a park that has none. They are
// looked up by name, so the spelling must match the gap name list exactly. The lists hold 68 names
// in all, the total that the slope test expects.
static const char* const s_pszSlope08Gaps[k_nNumWorlds] =
{
	nullptr,
	nullptr,
	nullptr,
	"Transition gap 4a; Transition gap 4b; Spine gap A; Spine gap D; Spine gap E; Spine gap H; Transition gap 6a; Transition gap 6b; Transition gap 7a; Transition gap 7b; Transition gap 8a; Transition gap 8b; Transition gap 9a; Transition gap 9b",
	"Carve Gap; Hip transfer A; Hip transfer B",
	"Ramp Gap A; Ramp Gap B",
	nullptr,
	"Transition A; Transition B; Veggie A; Veggie B; Transition Big A; Transition Big B",
	"Transition A; Transition B; Transition C; Transition D",
	"Transition A; Transition B; Transition C; Transition D",
	"Ramp Transfer A1; Ramp Transfer A2",
	"Arch Transition A; Arch Transition B; Bowl Transition A1; Bowl Transition A2; Bowl Transition D1; Bowl Transition D2",
	"Transition A; Transition B",
	"Ramp to Ramp A; Ramp to Ramp B",
	"Ramp to Ramp A; Ramp to Ramp B; Ramp to Ramp C; Ramp to Ramp D",
	nullptr,
	"Ramp to Ramp A; Ramp to Ramp B",
	"Ramp to Ramp A; Ramp to Ramp B; Over the Dark A; Over the Dark B",
	nullptr,
	"Corner To Mid",
	nullptr,
	nullptr,
	"Over the Hip A; Over the Hip B; Over the Hip C; Over the Hip D; Over the Hip E; Over the Hip F",
	"Quarter Gap A; Quarter Gap B; Quarter Gap C; Quarter Gap D; Quarter Gap E; Quarter Gap F",
	nullptr,
};

// The same for the limit 0.5, which just two parks use, with 4 and 2 gaps. A gap named in neither
// slope list is expected to have 2.0.
static const char* const s_pszSlope05Gaps[k_nNumWorlds] =
{
	nullptr,
	nullptr,
	nullptr,
	"Transition gap 1a; Transition gap 1b; Transition gap 2a; Transition gap 2b",
	nullptr,
	"Vert Rollin A; Vert Rollin B",
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
};

// Missions of each park in list order: position, name, [id, type], separated by "; ".
static const char* const s_pszMissionLists[k_nNumWorlds] =
{
	"0 Push With Your \"Feet\" [25, 0]; 1 Touch to Steer [26, 1]; 2 Ollie [27, 2]; 3 Pop Shove-it [28, 3]; 4 Kick Flip [29, 4]; 5 Street League Scoring [30, 10]; 6 Follow the Leader [31, 7]; 7 50 50 Grind [32, 8]; 8 Up the Stairs [33, 8]; 9 Three Tricks [34, 8]; 10 Jump The Rail [35, 8]; 11 Follow the Leader Again [36, 7]; 12 Hard Flip [37, 8]; 13 Board Slide [38, 8]; 14 Heelflip the Corner [39, 8]; 15 Varial Heelflip [40, 8]; 16 Follow this [41, 7]; 17 Ollie Impossible [42, 8]; 18 Feeble [44, 8]; 19 Nollie [45, 8]; 20 Up and Down [46, 8]; 21 Pump [47, 7]; 22 Crooked [49, 8]; 23 30 Seconds to Score [22, 6]; 24 Nollie Pop Shove-it [50, 8]; 25 5 Board Slides [51, 9]; 26 Double Heelflip [52, 8]; 27 Board Slide [38, 8]; 28 Hop it [53, 7]; 29 Heelflip to 50 50 [54, 8]; 30 Salad to Shove-it [55, 8]; 31 Keep Following [56, 7]; 32 Inward Heel & Varial Kick [57, 8]; 33 Shove the Rail [58, 8]; 34 Left Right Left [59, 8]; 35 Nightmare [60, 8]; 36 Smith [61, 8]; 37 5 Varial Kickflips [62, 5]; 38 Nose Slide [63, 8]; 39 Gap [64, 8]; 40 Double Board Slide [65, 8]; 41 360 Flip [66, 8]; 42 Double Laser [67, 8]; 43 Tail Slide [68, 8]; 44 60 Seconds to Score [23, 6]; 45 Nose Slide the Lip [69, 8]; 46 Kickflip Happy [70, 8]; 47 Blunt Slide [71, 8]; 48 Late Kick Flip [72, 8]; 49 Lip Grind [73, 8]; 50 Shove to Flip [74, 8]; 51 Dark 50 50 [75, 8]; 52 Recuring Nightmare [76, 5]; 53 Ollie the Deap End [77, 8]; 54 Nose Blunt [78, 8]; 55 Double Hard [79, 8]; 56 Shove-it 50 50 [80, 8]; 57 Tail Slide The Lip [81, 8]; 58 Big Bowl Jump [82, 7]; 59 Triple Heelflip [83, 8]; 60 Bowl Rail [84, 8]; 61 4 Smith Grinds [85, 9]; 62 Big Nose [86, 8]; 63 Pop Over [87, 8]; 64 Pelko [88, 8]; 65 Grind up the stairs [89, 7]; 66 Big Drop-in [90, 7]; 67 Pop Late Double Heel [91, 8]; 68 Nollie Overcrooked [92, 8]; 69 Varial Double Heel [93, 8]; 70 Feeble to Railslide [94, 8]; 71 50 50 to Big Gap [95, 8]; 72 Pop Heel Tail [96, 8]; 73 In and Out [97, 8]; 74 Rail to Rail [98, 8]; 75 Blind Jump [99, 8]; 76 Nose to Tail [100, 8]; 77 Triple Jump [101, 8]",
	"0 Over the Spine [102, 7]; 1 Blunt Lip [103, 8]; 2 Stair Gap [104, 7]; 3 Up and Over [105, 7]; 4 15 Seconds to Score [21, 6]; 5 Blunt Slide the Ledge [106, 8]; 6 Ollie to Vert Stairs Rail [107, 8]; 7 Coast to Coast [108, 7]; 8 Tail slide down vert stairs [109, 8]; 9 30 Seconds to Score [22, 6]; 10 Tails from the Begining [110, 9]; 11 Three laps to go [111, 7]; 12 Salad to Stairs Rail [112, 8]; 13 Ramp to Ledge to Ramp [113, 8]; 14 60 Seconds to Score [23, 6]; 15 Up, Down and Back [114, 8]; 16 Smith-ereens [115, 8]; 17 Decend into Darkness [116, 8]; 18 Slippery Wall [117, 8]",
	"0 Over the Hedge [118, 7]; 1 Flipping Benches [119, 8]; 2 15 Seconds to Score [21, 6]; 3 Around the Court [120, 8]; 4 Above the Rim [121, 8]; 5 Grind Locker [122, 7]; 6 The Loop [123, 7]; 7 30 Seconds to Score [22, 6]; 8 Wood and Plastic [124, 7]; 9 Wall Ride [125, 8]; 10 Around the Poles [126, 7]; 11 60 Seconds to Score [23, 6]; 12 Down the Middle [127, 7]; 13 Long Jump [128, 7]; 14 Turn the Tables [129, 7]; 15 Blind Benches [130, 7]; 16 Table and Chair [131, 7]; 17 Road Block [132, 7]; 18 Slow and Steady [133, 7]",
	"0 Up and Down [134, 7]; 1 There and Back [135, 7]; 2 Swap Sides [136, 7]; 3 15 Seconds to Score [21, 6]; 4 Up and Off [137, 7]; 5 Catch the Rail [138, 7]; 6 Hidden Feeble [139, 8]; 7 30 Seconds to Score [22, 6]; 8 Use the Stairs [140, 7]; 9 Tripple Bench [141, 7]; 10 Lip to Stairs [142, 7]; 11 60 Seconds to Score [23, 6]; 12 Laser Smith [143, 8]; 13 Late Nightmare [144, 8]; 14 Reverse [145, 8]; 15 Grind Salad [146, 9]; 16 Top Shelf [147, 7]; 17 Ramp it Up [148, 7]; 18 Duror Parkour [149, 7]",
	"0 Raised Inward Heel [150, 8]; 1 In, Around and Out [151, 7]; 2 Second Thought [152, 7]; 3 15 Seconds to Score [21, 6]; 4 The Other Ledge [153, 7]; 5 On the Box [154, 8]; 6 Big Steps [155, 8]; 7 30 Seconds to Score [22, 6]; 8 Bowl to Bowl [156, 7]; 9 Cutting Corners [157, 8]; 10 Gap, Stair and Rail [158, 7]; 11 60 Seconds to Score [23, 6]; 12 The Right Angle [159, 7]; 13 Over the Box [160, 8]; 14 Back to Front [161, 8]; 15 Flatland Fun [162, 8]; 16 Rollercoaster [163, 7]; 17 Crooked Rail [164, 7]; 18 Double Infinity [165, 7]",
	"0 Going Up [166, 8]; 1 Tight Squeeze [167, 8]; 2 Over and Down [168, 7]; 3 15 Seconds to Score [21, 6]; 4 Next Section [169, 7]; 5 The Long Grind [170, 7]; 6 Way Back [171, 7]; 7 30 Seconds to Score [22, 6]; 8 Grind the Gap [172, 7]; 9 Grind It Up [173, 7]; 10 Around the Lip [174, 7]; 11 60 Seconds to Score [23, 6]; 12 A Bit Nosey [175, 9]; 13 Going Down [176, 7]; 14 Half Way Up [177, 7]; 15 Rafter Rider [178, 7]; 16 Vert Flips [179, 7]; 17 What Fence? [180, 7]; 18 Wall Climb [181, 7]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 Flip the Kink [182, 8]; 1 Across the Top [183, 7]; 2 Dive In [184, 7]; 3 15 Seconds to Score [21, 6]; 4 Manual [185, 8]; 5 Ride the Waves [186, 7]; 6 5 0 Ledge [187, 7]; 7 30 Seconds to Score [22, 6]; 8 Over Arched [188, 8]; 9 Over the Rail [189, 7]; 10 Corner and Out [190, 7]; 11 60 Seconds to Score [23, 6]; 12 The Arch Window [191, 7]; 13 Casper [192, 8]; 14 Many Tails [193, 8]; 15 Big Stairs [194, 7]; 16 Grind Gap [195, 7]; 17 Missing Story [196, 8]; 18 Balance Beam [197, 7]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 Over the Rail [198, 7]; 1 15 Seconds to Score [21, 6]; 2 Grind the Rail [199, 7]; 3 30 Seconds to Score [22, 6]; 4 540 the Gap [200, 8]; 5 60 Seconds to Score [23, 6]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 360 Flip the Alley [201, 8]; 1 Barrier Grind [202, 8]; 2 Late Varial Heel [203, 8]; 3 15 Seconds to Score [21, 6]; 4 Manual Flips [204, 8]; 5 Long Grind [205, 8]; 6 Ledge to Ledge [206, 8]; 7 30 Seconds to Score [22, 6]; 8 Manual Ledge [207, 8]; 9 Corner Grind [208, 7]; 10 Grind the Stair Rail [209, 7]; 11 60 Seconds to Score [23, 6]; 12 Double Grind [210, 7]; 13 Triple Grind [211, 7]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 Flip the Benches [212, 8]; 1 3 Flip the Bin [213, 8]; 2 15 Seconds to Score [21, 6]; 3 Bench Line [214, 7]; 4 360 Into Fountain [215, 8]; 5 30 Seconds to Score [22, 6]; 6 5 Nose or Tail Slides [216, 9]; 7 Garden Gap Grind [217, 8]; 8 60 Seconds to Score [23, 6]; 9 Down the Stairs [218, 8]; 10 Bench Over Bin [219, 8]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 Grind Gap [1701, 7]; 1 5 Board Slides [1700, 9]; 2 15 Seconds to Score [21, 6]; 3 Helmet Drop In [1704, 7]; 4 Blind Drop [1702, 7]; 5 30 Seconds to Score [22, 6]; 6 Over Hanging [1706, 7]; 7 Manual Up and Down [1699, 8]; 8 60 Seconds to Score [23, 6]; 9 Three Trick Line [1703, 8]; 10 Fence and In [1705, 7]",
	"0 15 Seconds to Score [21, 6]; 1 30 Seconds to Score [22, 6]; 2 60 Seconds to Score [23, 6]; 3 Street League [24, 10]",
	"0 Stair Line [1734, 8]; 1 Hydrant Varial Heel [1735, 8]; 2 15 Seconds to Score [21, 6]; 3 Manual Pad Shove-Its [1736, 8]; 4 Pelko Gap [1737, 8]; 5 30 Seconds to Score [22, 6]; 6 Manual to Bench [1738, 8]; 7 Flip and Grind [1739, 8]; 8 60 Seconds to Score [23, 6]; 9 The Long Grind [1740, 8]; 10 Wall Ride [1741, 8]",
};

// The expected contents of one table row, as far as single values go. Gaps and missions appear
// only as counts here; their contents are checked by the tests further down. Rows are filled by
// position, so a field must not be moved without changing all of them.
struct ParkRowCase
{
	// Index of the row in g_pWorldInfo. It is stored in the case because a parameterised test
	// receives only the case, not its place in the array.
	int nPark;
	const char* szDisplayName;
	const char* szDescription;
	const char* szParkFile;
	const char* szOctreeFile;
	const char* szLoadScreen;
	// Null for the parks from 19 on, which have no separate tablet picture.
	const char* szTabletLoadScreen;
	// -1 for the first park alone; the ids of the other rows are all different.
	int nPack;
	uint32_t nFlags;
	int nStarts;
	int nGaps;
	// Zero goes together with a null camera path in the row.
	int nCamPathNodes;
	int nMissions;
	int nTutorials;
	float fSkyAngle;
	float fGamma;
	const char* szSignage;
	NameList sky;
	NameList cube;
	NameList cube2;   // all null when the park has no second cube map
	float pfLight[3];
	float pfAmbient[3];
	float pfClear[4];
	// Put in front of the slot names to form the leaderboard ids. It is empty for park 0, whose
	// ids are therefore the bare slot names, apart from one exception handled in the test.
	const char* szLeaderboardPrefix;
};

// One case per park in table order. The array has a fixed size of k_nNumWorlds, so a new park
// needs a row here too; a missing one would be filled with zeros and fail the checks of names and
// pictures.
const ParkRowCase k_pParkRows[k_nNumWorlds] =
{
	ParkRowCase{0, "Skatepark: Underpass", "Underpass skatepark", "skatepark.bin", "octtree.bin", "loadscreen01.jpg", "loadscreenipadretina01.jpg", -1,
		0x05, 18, 23, 9, 78, 5, 90.0f, 1.0f, "skatepark01_signage.bin",
		{"skatepark01sky_0", "56213", ".jpg"},
		{"skatepark01spec_0", "562134", ".jpg"},
		{"skatepark01spec_0", "562134", "b.jpg"},
		{-0.590999f, 0.47084f, 0.655004f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, ""},
	ParkRowCase{1, "Skatepark: Inbound", "Inbound skatepark", "skatepark02.bin", "skatepark02_octree.bin", "loadscreen02.jpg", "loadscreenipadretina02.jpg", 3,
		0x05, 14, 31, 0, 19, 0, 90.0f, 1.0f, "skatepark02_signage.bin",
		{"skatepark02sky_0", "56213", ".jpg"},
		{"skatepark01spec_0", "562134", ".jpg"},
		{"skatepark01spec_0", "562134", "b.jpg"},
		{-0.590999f, 0.47084f, 0.655004f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_02_"},
	ParkRowCase{2, "Skatepark: Schoolyard", "Open schoolyard", "skatepark03.bin", "skatepark03_octree.bin", "loadscreen03.jpg", "loadscreenipadretina03.jpg", 5,
		0x05, 15, 27, 0, 19, 0, 212.0f, 1.0f, "skatepark03_signage.bin",
		{"skatepark03sky_0", "25143", ".jpg"},
		{"skatepark03spec_0", "134265", ".jpg"},
		{"skatepark03spec_0", "134265", "b.jpg"},
		{0.393023f, 0.498455f, 0.772707f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_03_"},
	ParkRowCase{3, "Skatepark: The Warehouse", "Indoor Skatepark", "skatepark04.bin", "skatepark04_octree.bin", "loadscreen04.jpg", "loadscreenipadretina04.jpg", 6,
		0x04, 12, 50, 0, 19, 0, 0.0f, 1.0f, "skatepark04_signage.bin",
		{"skatepark01sky_0", "56213", ".jpg"},
		{"skatepark04spec_0", "134265", ".jpg"},
		{"skatepark04spec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_04_"},
	ParkRowCase{4, "Skatepark: Double Infinity", "Double Infinity Bowls skatepark", "skatepark05.bin", "skatepark05_octree.bin", "loadscreen05.jpg", "loadscreenipadretina05.jpg", 7,
		0x05, 13, 33, 0, 19, 0, -90.0f, 1.0f, "skatepark05_signage.bin",
		{"skatepark05sky_0", "25143", ".jpg"},
		{"skatepark05spec_0", "134265", ".jpg"},
		{"skatepark05spec_0", "134265", "b.jpg"},
		{0.010779f, 0.389636f, -0.920906f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_05_"},
	ParkRowCase{5, "Skatepark: The Factory", "Converted factory Indoor park", "skatepark06.bin", "skatepark06_octree.bin", "loadscreen06.jpg", "loadscreenipadretina06.jpg", 8,
		0x04, 8, 37, 0, 19, 0, 0.0f, 1.0f, "skatepark06_signage.bin",
		{"skatepark01sky_0", "56213", ".jpg"},
		{"skatepark06spec_0", "134265", ".jpg"},
		{"skatepark06spec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.35f, 0.35f, 0.35f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_06_"},
	ParkRowCase{6, "SLS 2013: Kansas City", "Street League 2013 - Kansas City", "sls2013KansasCity.bin", "sls2013KansasCity_octree.bin", "loadscreensls2013kc.jpg", "loadscreenipadretinasls2013kc.jpg", 9,
		0x06, 4, 11, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2013KansasCityspec_0", "134265", ".jpg"},
		{"sls2013KansasCityspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_KC_2013_"},
	ParkRowCase{7, "SLS 2013: Portland", "Street League 2013 - Portland", "sls2013Portland.bin", "sls2013Portland_octree.bin", "loadscreensls2013Portland.jpg", "loadscreenipadretinasls2013Portland.jpg", 11,
		0x06, 7, 33, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2013Portlandspec_0", "134265", ".jpg"},
		{"sls2013Portlandspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_PORTLAND_2013_"},
	ParkRowCase{8, "SLS 2013: Super Crown", "Street League 2013 - Super Crown", "sls2013newark.bin", "sls2013newark_octree.bin", "loadscreensls2013newark.jpg", "loadscreenipadretinasls2013newark.jpg", 12,
		0x06, 8, 23, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2013newarkspec_0", "134265", ".jpg"},
		{"sls2013newarkspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_NEWARK_2013_"},
	ParkRowCase{9, "SLS 2014: Chicago", "Street League 2014 - Chicago", "sls2014chicago.bin", "sls2014chicago_octree.bin", "loadscreensls2014chicago.jpg", "loadscreenipadretinasls2014chicago.jpg", 13,
		0x06, 8, 33, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2014chicagospec_0", "134265", ".jpg"},
		{"sls2014chicagospec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_CHICAGO_2014_"},
	ParkRowCase{10, "SLS 2014: LosAngeles", "Street League 2014 - LosAngeles", "sls2014losangeles.bin", "sls2014losangeles_octree.bin", "loadscreensls2014losangeles.jpg", "loadscreenipadretinasls2014losangeles.jpg", 14,
		0x06, 8, 24, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2014losangelesspec_0", "134265", ".jpg"},
		{"sls2014losangelesspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_LOS_ANGELES_2014_"},
	ParkRowCase{11, "Skatepark: The Valley", "The Valley Skatepark", "skatepark07.bin", "skatepark07_octree.bin", "loadscreen07.jpg", "loadscreenipadretina07.jpg", 16,
		0x05, 7, 45, 0, 19, 0, 180.0f, 1.0f, "skatepark07_signage.bin",
		{"skatepark07skyb_0", "13425", ".jpg"},
		{"skatepark07spec_0", "134265", ".jpg"},
		{"skatepark07spec_0", "134265", "b.jpg"},
		{-0.590999f, 0.47084f, 0.655004f}, {0.0f, 0.0f, 0.0f}, {0.258824f, 0.294118f, 0.333333f, 0.0f}, "LEVEL_07_"},
	ParkRowCase{12, "Skatepark of Tampa", "Skatepark of Tampa", "skateparktampa.bin", "skateparktampa_octree.bin", "loadscreenskateparktampa.jpg", "loadscreenipadretinaskateparktampa.jpg", 17,
		0x04, 8, 18, 0, 3, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"tampaspec_0", "134265", ".jpg"},
		{"tampaspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_TAMPA_"},
	ParkRowCase{13, "SLS 2014: Super Crown", "Street League 2014 - Super Crown", "sls2014newark.bin", "sls2014newark_octree.bin", "loadscreensls2014newark.jpg", "loadscreenipadretinasls2014newark.jpg", 18,
		0x06, 8, 22, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2014newarkspec_0", "134265", ".jpg"},
		{"sls2014newarkspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_NEWARK_2014_"},
	ParkRowCase{14, "SLS 2015: LosAngeles", "Street League 2015 - LosAngeles", "sls2015losangeles.bin", "sls2015losangeles_octree.bin", "loadscreensls2015losangeles.jpg", "loadscreenipadretinasls2015losangeles.jpg", 21,
		0x06, 8, 22, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2015losangelesspec_0", "134265", ".jpg"},
		{"sls2015losangelesspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_LOS_ANGELES_2015_"},
	ParkRowCase{15, "Mondo Ramp", "Mondo Ramp", "skatepark09.bin", "skatepark09_octree.bin", "loadscreen09.jpg", "loadscreenipadretina09.jpg", 22,
		0x05, 4, 19, 0, 6, 0, -81.0f, 1.0f, "skatepark09_signage.bin",
		{"skatepark09sky_0", "13425", ".jpg"},
		{"skatepark09spec_0", "134265", ".jpg"},
		{"skatepark09spec_0", "134265", "b.jpg"},
		{0.644544f, 0.488385f, -0.588253f}, {0.0f, 0.0f, 0.0f}, {0.180392f, 0.211765f, 0.254902f, 0.0f}, "LEVEL_09_"},
	ParkRowCase{16, "SLS 2015: New Jersey", "Street League 2015 - New Jersey", "sls2015newark.bin", "sls2015newark_octree.bin", "loadscreensls2015newark.jpg", "loadscreenipadretinasls2015newark.jpg", 23,
		0x06, 7, 19, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2015newarkspec_0", "134265", ".jpg"},
		{"sls2015newarkspec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_NEWARK_2015_"},
	ParkRowCase{17, "SLS 2015: Super Crown", "Street League 2015 - Super Crown", "sls2015chicago.bin", "sls2015chicago_octree.bin", "loadscreensls2015chicago.jpg", "loadscreenipadretinasls2015chicago.jpg", 24,
		0x06, 7, 19, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2015chicagospec_0", "134265", ".jpg"},
		{"sls2015chicagospec_0", "134265", "b.jpg"},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_CHICAGO_2015_"},
	ParkRowCase{18, "The Alley", "The Alley Skatepark", "skatepark08.bin", "skatepark08_octree.bin", "loadscreen08.jpg", "loadscreenipadretina08.jpg", 25,
		0x05, 7, 11, 0, 14, 0, 72.0f, 1.0f, "skatepark08_signage.bin",
		{"skatepark08sky_0", "13425", ".jpg"},
		{"skatepark08spec_0", "134265", ".jpg"},
		{"skatepark08spec_0", "134265", "b.jpg"},
		{-0.305645f, 0.928457f, 0.211067f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_08_"},
	ParkRowCase{19, "SLS Hangar", "SLS Hangar", "sls2012mega.bin", "sls2012mega_octree.bin", "sls2012mega.jpg", nullptr, 27,
		0x02, 10, 16, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "56213", ".jpg"},
		{"sls2012mega_spec_0", "134265", ".jpg"},
		{nullptr, nullptr, nullptr},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_HANGAR_"},
	ParkRowCase{20, "Love Park", "Love Park", "skatepark10.bin", "skatepark10_octree.bin", "skatepark10.jpg", nullptr, 28,
		0x19, 12, 20, 0, 11, 0, 0.0f, 1.0f, nullptr,
		{"skatepark10sky_0", "13425", ".jpg"},
		{"skatepark10_spec_0", "134265", ".jpg"},
		{nullptr, nullptr, nullptr},
		{0.523669f, 0.488384f, 0.698035f}, {0.2f, 0.2f, 0.2f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_10_"},
	ParkRowCase{21, "SLS 2016 Munich", "SLS 2016 Munich", "sls2016munich.bin", "sls2016munich_octree.bin", "sls2016munich.jpg", nullptr, 33,
		0x03, 6, 11, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"sls2016munichsky_0", "13425", ".jpg"},
		{"sls2016munich_spec_0", "134265", ".jpg"},
		{nullptr, nullptr, nullptr},
		{-0.684182f, 0.6737f, -0.279328f}, {0.2f, 0.2f, 0.2f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_2016_MUNICH_"},
	ParkRowCase{22, "Havasu", "Havasu", "havasu.bin", "havasu_octree.bin", "havasu.jpg", nullptr, 38,
		0x11, 12, 16, 0, 11, 0, 205.0f, 1.0f, nullptr,
		{"havasusky_0", "13425", ".jpg"},
		{"havasu_spec_0", "134265", ".jpg"},
		{nullptr, nullptr, nullptr},
		{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_HAVASU_"},
	ParkRowCase{23, "SLS 2016 Newark", "SLS 2016 Newark", "sls2016newark.bin", "sls2016newark_octree.bin", "sls2016newark.jpg", nullptr, 34,
		0x02, 6, 19, 4, 4, 0, 0.0f, 1.0f, nullptr,
		{"skatepark01sky_0", "13425", ".jpg"},
		{"sls2016newark_spec_0", "134265", ".jpg"},
		{nullptr, nullptr, nullptr},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_SLS_2016_NEWARK_"},
	ParkRowCase{24, "The Quillan", "The Quillan", "quillan.bin", "quillan_octree.bin", "quillan.jpg", nullptr, 35,
		0x21, 8, 14, 0, 11, 0, 0.0f, 2.0f / 3.0f, nullptr,
		{"quillansky_0", "13425", ".jpg"},
		{"quillan_spec_0", "134265", ".jpg"},
		{nullptr, nullptr, nullptr},
		{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}, "LEVEL_quillan_"},
};

// Lets two C strings be compared by content when either may be null. Constructing a std::string
// from null is not allowed, so null becomes the text "(null)", which also shows up readably in a
// failure message.
std::string Str(const char* sz) { return sz ? sz : "(null)"; }

// Read by this file's own static initialisers, which may run before those of the table's file: the
// table must already be complete by then.
const char* const s_szParkNameAtStart = g_pWorldInfo[k_nNumWorlds - 1].szDisplayName;
// Each of these three reaches a different depth of the table: a text pointer in the last row, a
// count in the first row, and a mission name behind the mission list pointer.
const int s_nMissionsAtStart = g_pWorldInfo[0].nNumMissions;
const uint32_t s_nFirstNameWordAtStart = g_pWorldInfo[0].pMissionList[0].name.GetLengthWord();

// Looks at values copied before main began. Reading the table here directly would prove nothing
// about the order of initialisation, since by now everything has been initialised.
TEST(WorldTable, CompleteBeforeAnyStaticInitialiserRuns)
{
	EXPECT_EQ(Str(s_szParkNameAtStart), "The Quillan");
	EXPECT_EQ(s_nMissionsAtStart, 78);
	// The first mission is named Push With Your "Feet", which has 21 characters with its spaces
	// and quotation marks. The flag bit 0x40000000 above the length marks constant text.
	EXPECT_EQ(s_nFirstNameWordAtStart, 0x40000000u | 21u);
}

class ParkRow : public ::testing::TestWithParam<ParkRowCase> {};

// Compares one row with its case, value by value. Floats are compared exactly, which works because
// both sides come from constants and no arithmetic stands between them.
TEST_P(ParkRow, MatchesTheTable)
{
	const ParkRowCase& c = GetParam();
	const WorldInfo& row = g_pWorldInfo[c.nPark];
	EXPECT_EQ(Str(row.szDisplayName), Str(c.szDisplayName));
	EXPECT_EQ(Str(row.szDescription), Str(c.szDescription));
	EXPECT_EQ(Str(row.szParkFile), Str(c.szParkFile));
	EXPECT_EQ(Str(row.szOctreeFile), Str(c.szOctreeFile));
	EXPECT_EQ(Str(row.szLoadScreen), Str(c.szLoadScreen));
	EXPECT_EQ(Str(row.szTabletLoadScreen), Str(c.szTabletLoadScreen));
	EXPECT_EQ(row.nContentPackId, c.nPack);
	EXPECT_EQ(row.nFlags, c.nFlags);
	EXPECT_EQ(row.nNumStartPositions, c.nStarts);
	// The number of gaps is not stored in the row but found by walking the list to its end marker,
	// so a marker that is missing or too early shows here.
	EXPECT_EQ(WorldInfo_CountGaps(row.pGapList), c.nGaps);
	EXPECT_EQ(row.nNumCamPathNodes, c.nCamPathNodes);
	// The pointer and the count must agree: a path exists exactly when there are nodes.
	EXPECT_EQ(row.pCamPath != nullptr, c.nCamPathNodes != 0);
	EXPECT_EQ(row.nNumMissions, c.nMissions);
	EXPECT_EQ(row.nNumTutorialMissions, c.nTutorials);
	EXPECT_EQ(row.fSkyAngle, c.fSkyAngle);
	EXPECT_EQ(row.fGamma, c.fGamma);
	EXPECT_EQ(Str(row.szSignageMeshFile), Str(c.szSignage));

	std::vector<std::string> sky = c.sky.Expand(), cube = c.cube.Expand();
	// The loops below index these vectors up to 5 and 6, so a digit string of the wrong length has
	// to stop the test here.
	ASSERT_EQ(sky.size(), 5u);
	ASSERT_EQ(cube.size(), 6u);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(Str(row.pszSkyImages[i]), sky[i]) << "sky image " << i;
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(Str(row.pszCubeMap[i]), cube[i]) << "cube face " << i;
	// A null prefix says that the park has no second cube map. Expand must not be called then, and
	// instead all six pointers of the row have to be null.
	if (c.cube2.szPrefix)
	{
		std::vector<std::string> cube2 = c.cube2.Expand();
		ASSERT_EQ(cube2.size(), 6u);
		for (int i = 0; i < 6; ++i)
			EXPECT_EQ(Str(row.pszCubeMap2[i]), cube2[i]) << "second cube face " << i;
	}
	else
	{
		for (int i = 0; i < 6; ++i)
			EXPECT_EQ(row.pszCubeMap2[i], nullptr) << "second cube face " << i;
	}

	EXPECT_EQ(row.v3LightDir, VL::Vec3(c.pfLight[0], c.pfLight[1], c.pfLight[2]));
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(row.pfAmbientLight[i], c.pfAmbient[i]);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(row.pfClearColour[i], c.pfClear[i]);

	for (int nSlot = 0; nSlot < eLeaderboardCount; ++nSlot)
	{
		// The regular form of an id: slot 0 of park 1 gives "LEVEL_02_BEST_TRICK".
		std::string expected = std::string(c.szLeaderboardPrefix) + k_pszLeaderboardSlots[nSlot];
		// Two ids break the pattern and are expected as they stand. This one carries an added
		// "_2".
		if (c.nPark == 0 && nSlot == eLeaderboardBestTrick)
			expected = "BEST_TRICK_2";
		// The other exception lacks the underscore after LEVEL and has another one fewer than the
		// regular "LEVEL_07_BEST_FLOW". Both names identify boards, so they must not be brought
		// into line with the rest.
		if (c.nPark == 11 && nSlot == eLeaderboardBestFlow)
			expected = "LEVEL07_BEST_FLOW";
		EXPECT_EQ(Str(row.pszLeaderboardIds[nSlot]), expected) << "slot " << nSlot;
	}
}

// Names the cases Park0, Park1 and so on after the park and not the position in the array.
// GoogleTest requires these names to be unique and free of spaces, which rules out the display
// names.
INSTANTIATE_TEST_SUITE_P(AllParks, ParkRow, ::testing::ValuesIn(k_pParkRows),
	[](const ::testing::TestParamInfo<ParkRowCase>& info) { return "Park" + std::to_string(info.param.nPark); });

// Sums over the whole table, as a second check that does not depend on the per-park lists. The 57
// camera nodes, for instance, are 9 in park 0 and 4 in each of twelve others.
TEST(WorldTable, TotalsOverAllRows)
{
	int nStarts = 0, nGaps = 0, nNodes = 0, nMissions = 0;
	for (const WorldInfo& row : g_pWorldInfo)
	{
		nStarts += row.nNumStartPositions;
		nGaps += WorldInfo_CountGaps(row.pGapList);
		nNodes += row.nNumCamPathNodes;
		nMissions += row.nNumMissions;
	}
	EXPECT_EQ(nStarts, 225);
	EXPECT_EQ(nGaps, 596);
	EXPECT_EQ(nNodes, 57);
	EXPECT_EQ(nMissions, 296);
}

// The server keeps scores only for the boards its wire keys name: they must be this table's.
TEST(WorldTable, BoardKeysNameItsParksAndMissions)
{
	// Must hold before the loop, which uses the same index for both arrays.
	ASSERT_EQ(k_nBoardKeyParks, k_nNumWorlds);
	EXPECT_EQ(k_nBoardKeySlots, static_cast<int>(eLeaderboardCount));
	for (int nPark = 0; nPark < k_nNumWorlds; ++nPark)
		EXPECT_EQ(k_anBoardKeyParkMissions[nPark], g_pWorldInfo[nPark].nNumMissions) << "park " << nPark;
}

// Checks properties that hold between rows or split the table into groups, which comparing rows
// one by one would not state as rules.
TEST(WorldTable, RulesAcrossRows)
{
	std::set<int> packs;
	std::set<std::string> leaderboards;
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const WorldInfo& row = g_pWorldInfo[p];
		SCOPED_TRACE("park " + std::to_string(p));
		// From park 19 on, three things are missing together: the tablet load screen, the second
		// cube map and the flag for the tablet load screen. Each is tested in both directions, so
		// an earlier park must have all three.
		bool bLate = p >= 19;
		EXPECT_EQ(row.szTabletLoadScreen == nullptr, bLate);
		EXPECT_EQ(row.pszCubeMap2[0] == nullptr, bLate);
		EXPECT_EQ((row.nFlags & k_nWorldFlagTabletLoadScreen) == 0, bLate);
		EXPECT_EQ(row.nContentPackId == -1, p == 0);
		packs.insert(row.nContentPackId);
		EXPECT_EQ(row.fGamma, p == 24 ? 2.0f / 3.0f : 1.0f);
		static const float k_pfIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
		// Swaps x and z and negates both while y stays: (1, 2, 3) becomes (-3, 2, -1). The matrix
		// is symmetric, so it gives the same result whether its elements are read by rows or by
		// columns.
		static const float k_pfTurned[9] = {0, 0, -1, 0, 1, 0, -1, 0, 0};
		const float* pfExpected = (p == 0 || p == 1 || p == 18) ? k_pfTurned : k_pfIdentity;
		for (int i = 0; i < 9; ++i)
			EXPECT_EQ(row.pfSpecularRotation[i], pfExpected[i]) << "element " << i;
		// No row may set a bit above the lowest six.
		EXPECT_EQ(row.nFlags & ~0x3Fu, 0u);
		for (const char* szId : row.pszLeaderboardIds)
		{
			ASSERT_NE(szId, nullptr);
			leaderboards.insert(szId);
		}
	}
	// A set drops duplicates, so a size equal to the number of parks proves that no two parks
	// share a content pack id; the -1 of park 0 counts as one of them.
	EXPECT_EQ(packs.size(), size_t(k_nNumWorlds));
	// 25 parks with 6 slots each make 150. A smaller set would mean that two boards share an id
	// and so would mix their scores.
	EXPECT_EQ(leaderboards.size(), 150u);
	EXPECT_EQ(leaderboards.count("BEST_TRICK_2"), 1u);
	EXPECT_EQ(leaderboards.count("LEVEL07_BEST_FLOW"), 1u);
}

struct StartCase { int nPark, nEntry; VL::Vec3 v3Position; float fHeading; VL::Vec3 v3Camera; };
// Entries copied out in full from four parks, from both the front and the end of the table.
const StartCase k_pKnownStarts[] =
{
	{0, 0, {-249.019196f, 10.549131f, -2.392674f}, -0.822685f, {-252.672073f, 16.119766f, -5.782776f}},
	{0, 2, {-177.612137f, 0.949136f, -31.104233f}, 0.965558f, {-181.820404f, 6.519771f, -28.373907f}},
	{15, 0, {497.0f, 0.95f, 117.75f}, 1.570796f, {502.0f, 6.55f, 117.75f}},
	{15, 1, {590.0f, 0.95f, 143.05f}, 1.570796f, {595.0f, 6.55f, 143.05f}},
	{15, 2, {474.5f, 0.95f, 140.95f}, -1.570796f, {469.5f, 6.55f, 140.95f}},
	{15, 3, {391.726074f, 134.502914f, -21.478344f}, -1.578977f, {386.708984f, 140.088516f, -21.436758f}},
	{24, 0, {414.805847f, 31.632936f, 378.130127f}, 2.057017f, {419.206696f, 37.28923f, 380.455597f}},
};

// Exact comparison of the chosen entries. EveryStartKeepsTheCameraRule covers the remaining ones,
// but only within tolerances.
TEST(WorldStarts, KnownRowsAreExact)
{
	for (const StartCase& c : k_pKnownStarts)
	{
		const StartPosition& s = g_pWorldInfo[c.nPark].pStartPositions[c.nEntry];
		SCOPED_TRACE("park " + std::to_string(c.nPark) + " entry " + std::to_string(c.nEntry));
		EXPECT_EQ(s.v3Position, c.v3Position);
		EXPECT_EQ(s.angles.x, 0.0f);
		EXPECT_EQ(s.angles.y, c.fHeading);
		EXPECT_EQ(s.angles.z, 0.0f);
		EXPECT_EQ(s.v3CameraPosition, c.v3Camera);
	}
}

// A rule for all starts: the board is nearly level and the camera stands about 5 away from it
// across the ground and about 5.6 above it.
TEST(WorldStarts, EveryStartKeepsTheCameraRule)
{
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const WorldInfo& row = g_pWorldInfo[p];
		// At least two starts per park are required; this also stops the test if a row has lost
		// its list.
		ASSERT_GE(row.nNumStartPositions, 2);
		for (int i = 0; i < row.nNumStartPositions; ++i)
		{
			const StartPosition& s = row.pStartPositions[i];
			SCOPED_TRACE("park " + std::to_string(p) + " entry " + std::to_string(i));
			// The two tilts may differ slightly from zero, up to 0.08 either way, while the
			// heading y is left free.
			EXPECT_LE(std::fabs(s.angles.x), 0.08f);
			EXPECT_LE(std::fabs(s.angles.z), 0.08f);
			VL::Vec3 v3Offset = s.v3CameraPosition - s.v3Position;
			// Distance across the ground, so the height is left out. For entry 0 of park 15 the
			// camera is at x = 502 and the board at 497, with equal z, which gives exactly 5; the
			// height differs by 6.55 - 0.95 = 5.6.
			float fAcross = std::sqrt(v3Offset.x * v3Offset.x + v3Offset.z * v3Offset.z);
			EXPECT_GE(fAcross, 4.9f);
			EXPECT_LE(fAcross, 5.1f);
			EXPECT_GE(v3Offset.y, 5.5f);
			EXPECT_LE(v3Offset.y, 5.7f);
		}
	}
}

// Checks the four nodes of park 6 exactly, then the node count and the look-at point of every
// park.
TEST(WorldCamPath, ParkSixNodesAndLookAtPoints)
{
	static const CamPathNode k_pPark6[4] =
	{
		{-257.102539f, 48.901291f, -54.042343f, -0.169763f, 1.866737f, 0.0f},
		{-173.584457f, 60.319298f, 75.717438f, 0.080237f, 0.906738f, 0.0f},
		{39.628414f, 30.891966f, 84.499817f, 0.250237f, -0.835864f, 0.0f},
		{183.477249f, 14.79279f, 0.043714f, 0.0f, 4.671082f, 0.0f},
	};
	const WorldInfo& park6 = g_pWorldInfo[6];
	ASSERT_EQ(park6.nNumCamPathNodes, 4);
	for (int i = 0; i < 4; ++i)
	{
		const CamPathNode& n = park6.pCamPath[i];
		const CamPathNode& e = k_pPark6[i];
		EXPECT_EQ(n.fX, e.fX);
		EXPECT_EQ(n.fY, e.fY);
		EXPECT_EQ(n.fZ, e.fZ);
		EXPECT_EQ(n.fAngleX, e.fAngleX);
		EXPECT_EQ(n.fAngleY, e.fAngleY);
		EXPECT_EQ(n.fAngleZ, e.fAngleZ);
	}

	// Three look-at points that several parks share; the remaining ones are written directly into
	// the map.
	const VL::Vec3 v3Far(60.791004f, 26.778976f, 10.625257f);
	const VL::Vec3 v3Low(0.791005f, 0.778976f, -20.625256f);
	const VL::Vec3 v3High(0.791005f, 0.778976f, 8.625257f);
	// The keys are precisely the parks with a four-node path, so membership in this map also
	// decides the node count expected below.
	std::map<int, VL::Vec3> lookAt =
	{
		{6, {20.332855f, 36.217682f, 3.496436f}}, {7, {90.375443f, 27.812231f, -10.353158f}},
		{8, {60.791004f, 26.778976f, -0.625256f}}, {9, v3Far}, {10, v3Far}, {13, v3Far}, {14, v3Low}, {16, v3Low},
		{17, v3High}, {19, v3High}, {21, v3High}, {23, v3High},
	};
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const WorldInfo& row = g_pWorldInfo[p];
		SCOPED_TRACE("park " + std::to_string(p));
		bool bFourNodes = lookAt.count(p) != 0;
		// Park 0 is the odd one out: it has nine nodes but no look-at point of its own, so the
		// zero vector is expected for it as for the parks without a path.
		EXPECT_EQ(row.nNumCamPathNodes, bFourNodes ? 4 : (p == 0 ? 9 : 0));
		// The subscript is evaluated only for parks in the map. Used on any other park it would
		// insert an entry.
		EXPECT_EQ(row.v3CamPathLookAt, bFourNodes ? lookAt[p] : VL::k_v3Zero);
		for (int i = 0; i < row.nNumCamPathNodes; ++i)
			EXPECT_EQ(row.pCamPath[i].fAngleZ, 0.0f) << "node " << i;
	}
}

// Block, first running number and the numbers each park's gap ids skip.
struct GapIdRule { int nBlock; int nFirst; std::vector<int> skipped; };

// Gives the numbering rule of one park's gap ids. An id is the block times 4096 plus a running
// number, and some parks leave out numbers, which have to be listed because they follow no
// pattern. The switch holds the parks with gaps in their numbering, and the lines after it cover
// all others.
GapIdRule GetGapIdRule(int p)
{
	switch (p)
	{
		case 0: return {0, 1, {9, 17}};
		case 2: return {2, 1, {11, 23, 26}};
		case 3: return {3, 1, {16, 32, 48}};
		case 4: return {4, 1, {16, 32}};
		case 5: return {5, 1, {16, 28, 29, 30, 31}};
		case 6: return {6, 1, {10, 11, 12, 13, 14, 15}};
		case 7: return {7, 1, {16, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41}};
		case 9: return {9, 1, {16, 32}};
		// From here on the block is one more than the park, because block 10 is not used.
		case 10: return {11, 1, {9, 16}};
		case 11: return {12, 1, {9, 16, 30}};
		case 12: return {13, 1, {17}};
		default: break;
	}
	if (p < 10)
		return {p, 1, {}};
	// Parks without skipped numbers above 9: park 13 gives block 14 starting at 1, and park 15
	// gives block 16 starting at 0, as do all parks after it with their own blocks.
	return {p + 1, p < 15 ? 1 : 0, {}};
}

// Recomputes each id from the rule and compares it with the table. The ids identify gaps, so
// inserting one in the middle of a list must not renumber those behind it.
TEST(WorldGaps, IdsFollowTheBlockRule)
{
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		SCOPED_TRACE("park " + std::to_string(p));
		GapIdRule rule = GetGapIdRule(p);
		const GapInfo* pGaps = g_pWorldInfo[p].pGapList;
		int nCount = WorldInfo_CountGaps(pGaps);
		int n = rule.nFirst;
		for (int i = 0; i < nCount; ++i, ++n)
		{
			// A loop and not a single test, because skipped numbers can follow one another: park 5
			// goes from 27 straight to 32.
			while (std::find(rule.skipped.begin(), rule.skipped.end(), n) != rule.skipped.end())
				++n;
			// The first gap of park 2 has block 2 and number 1, so its id is 2 * 4096 + 1 = 8193.
			EXPECT_EQ(pGaps[i].nId, (rule.nBlock << 12) + n) << "gap " << i;
			EXPECT_NE(pGaps[i].nId >> 12, 10);
			if (i > 0)
			{
				// Strictly rising ids within a park also mean that none occurs twice there.
				EXPECT_GT(pGaps[i].nId, pGaps[i - 1].nId);
			}
		}
		// The entry behind the last gap ends the list. Its null start marker is what the count
		// stops at, and the id of -1 goes with it.
		EXPECT_EQ(pGaps[nCount].nId, -1);
		EXPECT_EQ(pGaps[nCount].szStartMarker, nullptr);
	}
	// A fixed point for the rule: 23 gaps numbered from 1 with 9 and 17 left out end at 25.
	EXPECT_EQ(g_pWorldInfo[0].pGapList[22].nId, 25);
}

// Compares names by position, then derives the expected slope of each gap from the two lists of
// exceptions.
TEST(WorldGaps, NamesAndSlopesInListOrder)
{
	int n08 = 0, n05 = 0;
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		SCOPED_TRACE("park " + std::to_string(p));
		std::vector<std::string> names = Split(s_pszGapNames[p], "; ");
		std::vector<std::string> slope08, slope05;
		// Split builds a std::string from its argument, so a park without a list has to be kept
		// away from it.
		if (s_pszSlope08Gaps[p])
			slope08 = Split(s_pszSlope08Gaps[p], "; ");
		if (s_pszSlope05Gaps[p])
			slope05 = Split(s_pszSlope05Gaps[p], "; ");
		const GapInfo* pGaps = g_pWorldInfo[p].pGapList;
		// Stops before the loop could read past the end of the gap list.
		ASSERT_EQ(WorldInfo_CountGaps(pGaps), int(names.size()));
		for (size_t i = 0; i < names.size(); ++i)
		{
			EXPECT_EQ(Str(pGaps[i].szName), names[i]);
			ASSERT_NE(pGaps[i].szEndMarker, nullptr);
			// The ordinary limit, replaced below when the name appears in a list. If a name stood
			// in both lists, the 0.5 would win because it is tested last.
			float fExpected = 2.0f;
			if (std::find(slope08.begin(), slope08.end(), names[i]) != slope08.end())
				fExpected = 0.8f;
			if (std::find(slope05.begin(), slope05.end(), names[i]) != slope05.end())
				fExpected = 0.5f;
			EXPECT_EQ(pGaps[i].fMaxTakeOffSlope, fExpected) << names[i];
			// Counts what the table holds, not what is expected, by adding the comparison as 0 or
			// 1. The totals below therefore check the table independently of the lookup by name.
			n08 += pGaps[i].fMaxTakeOffSlope == 0.8f;
			n05 += pGaps[i].fMaxTakeOffSlope == 0.5f;
		}
	}
	EXPECT_EQ(n08, 68);
	EXPECT_EQ(n05, 6);
}

// Complete rows for a few gaps, including the marker names, which the name and slope test does not
// compare.
TEST(WorldGaps, KnownRowsAreExact)
{
	struct KnownGap { int nId; const char* szStart; const char* szEnd; const char* szName; float fSlope; };
	static const KnownGap k_pKnown[] =
	{
		{(0 << 12) + 1, "1_A", "1_B", "Over the Dip", 2.0f},
		{(0 << 12) + 19, "G_Rail1_A", "G_Rail1_B", "Low Rail Gap", 2.0f},
		{(2 << 12) + 1, "_BigStarisTop", "G_BigStarisBottomRail", "Drop to stairs rail 1", 2.0f},
		{(3 << 12) + 1, "_Side2TransitionJ", "_Side2TransitionI", "Transition gap 1a", 0.5f},
		{(16 << 12) + 0, "_RampA", "_RampC", "Big Air A", 2.0f},
		{(25 << 12) + 8, "_RampA", "G_LedgeE", "Ramp to Bench Grind A", 2.0f},
	};
	for (const KnownGap& t : k_pKnown)
	{
		int nBlock = t.nId >> 12;
		// Undoes the block rule. Blocks up to 9 are the park itself, higher ones are one more:
		// block 16 belongs to park 15 and block 25 to park 24.
		int p = nBlock <= 9 ? nBlock : nBlock - 1;
		const GapInfo* pFound = nullptr;
		// Walks to the null start marker, so an id that is absent leaves pFound null and fails by
		// name below.
		for (const GapInfo* g = g_pWorldInfo[p].pGapList; g->szStartMarker; ++g)
		{
			if (g->nId == t.nId)
				pFound = g;
		}
		ASSERT_NE(pFound, nullptr) << t.szName;
		EXPECT_EQ(Str(pFound->szStartMarker), t.szStart);
		EXPECT_EQ(Str(pFound->szEndMarker), t.szEnd);
		EXPECT_EQ(Str(pFound->szName), t.szName);
		EXPECT_EQ(pFound->fMaxTakeOffSlope, t.fSlope);
	}
}

// A gap whose name says the board grinds at one end names a grind marker there: the gap test
// counts a landing in a grind only in a "G_" volume, and a take-off from a grind only from one, so
// a rail landing under a plain marker could never be counted.
struct GrindEndCase
{
	int nPark;
	const char* szName;
	// True if the marker at this end must begin with "G_", and false if it must not, so both
	// directions are tested.
	bool bGrindStart;
	bool bGrindEnd;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a failing case.
// Without it the struct would be printed as raw bytes.
void PrintTo(const GrindEndCase& c, std::ostream* pOut)
{
	*pOut << "park " << c.nPark << " " << c.szName;
}

class GrindEnds : public ::testing::TestWithParam<GrindEndCase>
{
};

TEST_P(GrindEnds, NameTheGrindMarker)
{
	const GrindEndCase& c = GetParam();
	const GapInfo* pFound = nullptr;
	for (const GapInfo* g = g_pWorldInfo[c.nPark].pGapList; g->szStartMarker; ++g)
	{
		// Names are compared by content. If a park had the same name twice, the last one would be
		// taken.
		if (Str(g->szName) == c.szName)
			pFound = g;
	}
	ASSERT_NE(pFound, nullptr);
	// Comparing just two characters accepts any grind marker, so the test says nothing about which
	// one it is. The marker is printed on failure.
	EXPECT_EQ(std::strncmp(pFound->szStartMarker, "G_", 2) == 0, c.bGrindStart) << pFound->szStartMarker;
	EXPECT_EQ(std::strncmp(pFound->szEndMarker, "G_", 2) == 0, c.bGrindEnd) << pFound->szEndMarker;
}

INSTANTIATE_TEST_SUITE_P(Parks, GrindEnds,
	::testing::Values(
		GrindEndCase{20, "Tile To Rail", false, true},
		GrindEndCase{20, "Grind The Stairs B", true, false},
		GrindEndCase{20, "Grind The Barrier", true, true},
		GrindEndCase{22, "Over Fence to Rail", false, true},
		GrindEndCase{22, "Rail to Rail A", true, true},
		GrindEndCase{22, "Rail to Rail B", true, true},
		GrindEndCase{22, "Ramp to Rail", false, true},
		// Landings on wheels stay plain.
		GrindEndCase{20, "Tile Over Rail", false, false},
		GrindEndCase{22, "Big Stairs", false, false}));

// Uses small lists of its own, so that the counting function is tested apart from the table's
// contents.
TEST(WorldGaps, CountStopsAtTheFirstNullStartMarker)
{
	static const GapInfo k_pEmpty[] = {{-1, nullptr, nullptr, nullptr, 0.0f}};
	// The row after the end marker is well formed on purpose: a count that ran over the whole
	// array, or skipped only the marker, would give another result than 2.
	static const GapInfo k_pTwo[] =
	{
		{1, "1_A", "1_B", "One", 2.0f},
		{2, "2_A", "2_B", "Two", 2.0f},
		{-1, nullptr, nullptr, nullptr, 0.0f},
		{3, "3_A", "3_B", "Beyond the end", 2.0f},
	};
	EXPECT_EQ(WorldInfo_CountGaps(k_pEmpty), 0);
	EXPECT_EQ(WorldInfo_CountGaps(k_pTwo), 2);
	// A missing list counts as empty and must not be followed.
	EXPECT_EQ(WorldInfo_CountGaps(nullptr), 0);
}

// One mission of a park's list as its text gives it: position, name, id and type.
struct ListedMission { int nPosition; std::string name; int nId; int nType; };

// Takes one park's text apart into missions. In the item "7 50 50 Grind [32, 8]" the position ends
// at the first space and the name at the last " [", so digits and spaces inside a name do no harm.
// A name must not contain "; ", at which the list is split.
std::vector<ListedMission> ParseMissionList(int p)
{
	std::vector<ListedMission> missions;
	for (const std::string& item : Split(s_pszMissionLists[p], "; "))
	{
		size_t nSpace = item.find(' ');
		size_t nBracket = item.rfind(" [");
		ListedMission m;
		m.nPosition = std::stoi(item.substr(0, nSpace));
		// For that item nSpace is 1 and nBracket is 13, so the name starts at 2 and takes 13 - 1 -
		// 1 = 11 characters, "50 50 Grind".
		m.name = item.substr(nSpace + 1, nBracket - nSpace - 1);
		std::sscanf(item.c_str() + nBracket, " [%d, %d]", &m.nId, &m.nType);
		missions.push_back(m);
	}
	return missions;
}

// Compares each mission with the parsed text by position.
TEST(WorldMissions, NamesIdsAndTypesInListOrder)
{
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		SCOPED_TRACE("park " + std::to_string(p));
		std::vector<ListedMission> listed = ParseMissionList(p);
		const WorldInfo& row = g_pWorldInfo[p];
		ASSERT_EQ(row.nNumMissions, int(listed.size()));
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			const MissionInfo& m = row.pMissionList[i];
			// Tests the text above and not the table: a number that disagrees with its place means
			// that an item was lost or added there.
			EXPECT_EQ(listed[i].nPosition, i);
			EXPECT_EQ(Narrow(m.name), listed[i].name);
			EXPECT_EQ(m.nId, listed[i].nId) << listed[i].name;
			EXPECT_EQ(int(m.eType), listed[i].nType) << listed[i].name;
		}
	}
}

// A name's length word combines the flag 0x40000000 for constant text with the number of
// characters. Both halves are checked, since a stored length that differs from the real one would
// go unnoticed when a name is read up to its terminator.
TEST(WorldMissions, NamesAreConstantText)
{
	for (const WorldInfo& row : g_pWorldInfo)
	{
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			const WString& name = row.pMissionList[i].name;
			EXPECT_NE(name.GetLengthWord() & 0x40000000u, 0u);
			EXPECT_EQ(name.GetLengthWord() & ~0x40000000u, std::wcslen(name.GetChars()));
		}
	}
}

// The missions with ids 21, 22 and 23 have to stand at known places. Park 0 is left out because it
// has no mission 21 and keeps the other two among its own missions.
TEST(WorldMissions, ScoreMissionsSitAtTheirPositions)
{
	// For each park, the positions of ids 21, 22 and 23 in that order.
	std::map<int, std::vector<int>> positions =
	{
		{1, {4, 9, 14}}, {2, {2, 7, 11}}, {15, {1, 3, 5}}, {20, {2, 5, 8}}, {22, {2, 5, 8}}, {24, {2, 5, 8}},
		{3, {3, 7, 11}}, {4, {3, 7, 11}}, {5, {3, 7, 11}}, {11, {3, 7, 11}}, {18, {3, 7, 11}},
	};
	// In these parks the score missions come first, at positions 0, 1 and 2.
	for (int p : {6, 7, 8, 9, 10, 12, 13, 14, 16, 17, 19, 21, 23})
		positions[p] = {0, 1, 2};
	for (auto& [p, at] : positions)
	{
		for (int k = 0; k < 3; ++k)
			EXPECT_EQ(g_pWorldInfo[p].pMissionList[at[k]].nId, 21 + k) << "park " << p;
	}
}

// Checks which ids each park uses. Besides the shared ids from 21 to 24, the parks up to 20 take
// theirs from one continuous run, while 22 and 24 have separate ranges.
TEST(WorldMissions, TitleIdsRunInListOrder)
{
	std::vector<int> park0;
	for (int i = 0; i < g_pWorldInfo[0].nNumMissions; ++i)
		park0.push_back(g_pWorldInfo[0].pMissionList[i].nId);
	// A multiset, because id 38 occurs twice in park 0 and a plain set would hide whether it does.
	std::multiset<int> park0Ids(park0.begin(), park0.end());
	std::multiset<int> expected = {22, 23, 38};
	for (int nId = 25; nId <= 101; ++nId)
	{
		// These two ids belong to the extra texts of missions 42 and 47, not to missions. The 77
		// numbers from 25 to 101 without them leave 75, and with the three added above that makes
		// the 78 missions of park 0.
		if (nId != 43 && nId != 48)
			expected.insert(nId);
	}
	EXPECT_EQ(park0Ids, expected);

	auto ownIds = [](int p) {
		std::vector<int> ids;
		for (int i = 0; i < g_pWorldInfo[p].nNumMissions; ++i)
		{
			int nId = g_pWorldInfo[p].pMissionList[i].nId;
			// Drops the ids that many parks share, so that only a park's own missions remain,
			// still in list order.
			if (nId < 21 || nId > 24)
				ids.push_back(nId);
		}
		return ids;
	};
	// Carried across all the parks below: park 1 uses 102 to 117, and park 2 must continue with
	// 118. The order of the parks in the loop is therefore part of the check.
	int nNext = 102;
	for (int p : {1, 2, 3, 4, 5, 11, 15, 18, 20})
	{
		for (int nId : ownIds(p))
			EXPECT_EQ(nId, nNext++) << "park " << p;
	}
	// The next free number, so the run ends at 219.
	EXPECT_EQ(nNext, 220);
	std::vector<int> park22 = ownIds(22), park24 = ownIds(24);
	// Park 22 does not list its missions by rising id, so only the set of ids is checked there.
	// Those of park 24 must also be in order.
	std::sort(park22.begin(), park22.end());
	EXPECT_EQ(park22, (std::vector<int>{1699, 1700, 1701, 1702, 1703, 1704, 1705, 1706}));
	EXPECT_EQ(ownIds(24), (std::vector<int>{1734, 1735, 1736, 1737, 1738, 1739, 1740, 1741}));
}

// The three medal limits of a mission taken as one value, so that a comparison fails once and
// shows all of them.
struct Thresholds { int nBronze, nSilver, nGold; };
// EXPECT_EQ needs an equality operator for the type.
bool operator==(const Thresholds& a, const Thresholds& b)
{
	return a.nBronze == b.nBronze && a.nSilver == b.nSilver && a.nGold == b.nGold;
}
// Used by GoogleTest to print a failing value as "600 / 1200 / 2400".
std::ostream& operator<<(std::ostream& out, const Thresholds& t)
{
	return out << t.nBronze << " / " << t.nSilver << " / " << t.nGold;
}

// Score thresholds of ids 21, 22, 23 and of the Street League run, per park ({0, 0, 0}: none).
const Thresholds k_pTimedThresholds[k_nNumWorlds][4] =
{
	{{0, 0, 0}, {600, 1200, 2400}, {1200, 2400, 4800}, {5000, 7000, 9000}},
	{{200, 400, 800}, {600, 1200, 2400}, {1200, 2400, 4800}, {0, 0, 0}},
	{{250, 500, 1000}, {1000, 2000, 4000}, {1500, 3000, 6000}, {0, 0, 0}},
	{{325, 650, 1300}, {1000, 2000, 4000}, {1250, 3500, 7000}, {0, 0, 0}},
	{{250, 500, 1000}, {750, 1500, 3000}, {1250, 2500, 5000}, {0, 0, 0}},
	{{750, 1500, 3000}, {1125, 2250, 4500}, {1750, 3500, 7000}, {0, 0, 0}},
	{{375, 750, 1500}, {750, 1500, 3000}, {1375, 2750, 5500}, {15000, 22000, 30000}},
	{{500, 1000, 2000}, {775, 1550, 3100}, {1300, 2600, 5200}, {15000, 22000, 30000}},
	{{500, 1000, 2000}, {775, 1550, 3100}, {1300, 2600, 5200}, {15000, 22000, 30000}},
	{{500, 1000, 2000}, {1000, 2000, 4000}, {1375, 2750, 5500}, {15000, 22000, 30000}},
	{{500, 1000, 2000}, {950, 1900, 3800}, {1375, 2750, 5500}, {15000, 22000, 30000}},
	{{500, 1000, 2000}, {725, 1450, 3900}, {1500, 3000, 6000}, {0, 0, 0}},
	{{550, 1100, 2200}, {950, 1900, 3800}, {1175, 2250, 4500}, {0, 0, 0}},
	{{500, 1000, 2000}, {950, 1900, 3800}, {1375, 2750, 6000}, {15000, 22000, 30000}},
	{{500, 1000, 2000}, {750, 1500, 3000}, {1250, 2500, 5000}, {15000, 22000, 30000}},
	{{375, 750, 1500}, {625, 1250, 2500}, {1125, 2250, 4500}, {0, 0, 0}},
	{{450, 900, 1800}, {750, 1500, 3000}, {1250, 2500, 5000}, {15000, 22000, 30000}},
	{{625, 1250, 2500}, {875, 1750, 3500}, {2000, 4000, 8000}, {15000, 22000, 30000}},
	{{525, 1050, 2100}, {925, 1850, 3700}, {1750, 3500, 7000}, {0, 0, 0}},
	{{625, 1250, 2500}, {1000, 2000, 4000}, {1725, 3500, 7000}, {15000, 22000, 30000}},
	{{625, 1250, 2500}, {1125, 2250, 4500}, {1500, 3000, 6000}, {0, 0, 0}},
	{{625, 1250, 2500}, {1000, 2000, 4000}, {1500, 3000, 6000}, {15000, 22000, 30000}},
	{{600, 1200, 2400}, {950, 1900, 3800}, {1625, 3250, 6500}, {0, 0, 0}},
	{{625, 1250, 2500}, {1000, 2000, 4000}, {1750, 3500, 7000}, {15000, 22000, 30000}},
	{{625, 1250, 2500}, {1000, 2000, 4000}, {1500, 3000, 6000}, {0, 0, 0}},
};

// Derives the time limit and the medal limits of every mission from its type, with the park or the
// id deciding where a type has more than one set.
TEST(WorldMissions, TimeLimitsAndThresholdsByType)
{
	// Missing keys start at 0, so each type can be counted without preparing the map.
	std::map<int, int> typeCounts;
	int nFollowAtHalf = 0;
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const WorldInfo& row = g_pWorldInfo[p];
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			const MissionInfo& m = row.pMissionList[i];
			SCOPED_TRACE("park " + std::to_string(p) + " mission " + std::to_string(i));
			++typeCounts[m.eType];
			Thresholds t = {m.nBronze, m.nSilver, m.nGold};
			switch (m.eType)
			{
				case eMissionScore:
					// The id selects the column of the threshold table below, so a value outside
					// 21 to 23 has to stop the test first.
					ASSERT_TRUE(m.nId >= 21 && m.nId <= 23);
					EXPECT_EQ(m.fTimeLimit, m.nId == 21 ? 15.0f : (m.nId == 22 ? 30.0f : 60.0f));
					// Column 0 is for id 21, the run of 15 seconds, and column 2 for id 23, the
					// run of 60.
					EXPECT_EQ(t, k_pTimedThresholds[p][m.nId - 21]);
					break;
				case eMissionStreetLeague:
					EXPECT_EQ(m.fTimeLimit, 60.0f);
					// The last column. It is chosen by type and not by id, because park 0 has its
					// Street League mission under id 30 where the other parks use 24.
					EXPECT_EQ(t, k_pTimedThresholds[p][3]);
					break;
				case eMissionFollowLeader:
					EXPECT_EQ(m.fTimeLimit, 0.0f);
					// The first three parks ask less for bronze and silver. The parentheses around
					// the argument are needed because the commas inside the braces would otherwise
					// split it into several macro arguments.
					EXPECT_EQ(t, (p <= 2 ? Thresholds{50, 75, 100} : Thresholds{70, 85, 100}));
					nFollowAtHalf += m.nBronze == 50;
					break;
				case eMissionRepeatGhost:
					EXPECT_EQ(m.fTimeLimit, 0.0f);
					// Mission 200 is the single ghost mission with the easier limits.
					EXPECT_EQ(t, (m.nId == 200 ? Thresholds{50, 75, 100} : Thresholds{70, 85, 100}));
					break;
				case eMissionTrickCount:
				case eMissionGrindCount:
					EXPECT_EQ(m.fTimeLimit, 0.0f);
					// These limits fall from bronze to gold, unlike those of the other types, so
					// code that compares results with them has to allow for both directions.
					EXPECT_EQ(t, (Thresholds{60, 40, 20}));
					break;
				default:
					// Only the types up to eMissionKickflip may end up here. A newly added type
					// would fail at this line until it gets a case of its own.
					EXPECT_LE(int(m.eType), int(eMissionKickflip));
					EXPECT_EQ(m.fTimeLimit, 0.0f);
					EXPECT_EQ(t, (Thresholds{0, 0, 0}));
					break;
			}
			// The types that ask for a number of repetitions: the range from eMissionOllie to
			// eMissionTrickCount, and eMissionGrindCount, which lies outside it.
			bool bCounts = (m.eType >= eMissionOllie && m.eType <= eMissionTrickCount) || m.eType == eMissionGrindCount;
			EXPECT_EQ(m.nRequiredCount > 0, bCounts);
			if (!bCounts)
			{
				// The bitwise or is 0 only if both trick numbers are 0.
				EXPECT_EQ(m.nTrickA | m.nTrickB, 0);
			}
		}
	}
	// 81 + 114 + 74 + 13 make 282. The other 14 of the 296 missions are the five tutorials, two
	// trick counts and seven grind counts.
	EXPECT_EQ(typeCounts[eMissionFollowLeader], 81);
	// All the missions of this type in parks 0 to 2, as they are the ones with the limit of 50.
	EXPECT_EQ(nFollowAtHalf, 26);
	EXPECT_EQ(typeCounts[eMissionRepeatGhost], 114);
	// Three in each of 24 parks and two in park 0.
	EXPECT_EQ(typeCounts[eMissionScore], 74);
	EXPECT_EQ(typeCounts[eMissionStreetLeague], 13);
	EXPECT_EQ(g_pWorldInfo[0].pMissionList[5].nId, 30);
}

// The frame a start position's angles give the board (rows X, Y, Z, then the position).
VL::MFrame FrameOfStart(const StartPosition& s)
{
	// With both tilts 0 the rows become (cy, 0, sy), (0, 1, 0) and (-sy, 0, cy). A heading of half
	// pi thus turns X to (0, 0, 1) and Z to (-1, 0, 0).
	float sx = std::sin(s.angles.x), cx = std::cos(s.angles.x);
	float sy = std::sin(s.angles.y), cy = std::cos(s.angles.y);
	float sz = std::sin(s.angles.z), cz = std::cos(s.angles.z);
	VL::Mat33 m33(VL::Vec3(cz * cy - sz * sx * sy, sz * cx, cz * sy + sz * sx * cy),
		VL::Vec3(-cz * sx * sy - cy * sz, cz * cx, cz * sx * cy - sz * sy), VL::Vec3(-cx * sy, -sx, cx * cy));
	return VL::MFrame(m33, s.v3Position);
}

// Compares frames with a tolerance, because one side is calculated with sine and cosine while the
// other is stored as rounded numbers. Rotation rows may differ by 1e-5 and positions by less than
// 1e-4.
bool FramesNear(const VL::MFrame& a, const VL::MFrame& b)
{
	for (int r = 0; r < 3; ++r)
	{
		if (VL::Distance(a.m33Rotation.row[r], b.m33Rotation.row[r]) > 1e-5f)
			return false;
	}
	return VL::Distance(a.v3Translation, b.v3Translation) < 1e-4f;
}

// Checks two things that depend on the type: missions run against the clock have no demonstration
// file and begin at one of the park's start positions, while all others have a file of their own.
TEST(WorldMissions, DemonstrationFilesAndStartFrames)
{
	constexpr int k_nMondoRamp = 15;
	// The beginning of each park's file names. Null stands for the parks whose missions are all
	// timed, so that a file appearing in one of them fails.
	static const char* const k_pszPrefix[k_nNumWorlds] = {"m", "m", "ms_", "tw_", "di_", "tf_", nullptr, nullptr,
		nullptr, nullptr, nullptr, "msps_", nullptr, nullptr, nullptr, "mr_", nullptr, nullptr, "mta_", nullptr, "lp_",
		nullptr, "h_", nullptr, "mb_"};
	std::set<std::string> files;
	int nWithFile = 0;
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const WorldInfo& row = g_pWorldInfo[p];
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			const MissionInfo& m = row.pMissionList[i];
			SCOPED_TRACE("park " + std::to_string(p) + " mission " + std::to_string(i));
			bool bTimed = m.eType == eMissionScore || m.eType == eMissionStreetLeague;
			EXPECT_EQ(m.szDemoFile == nullptr, bTimed);
			if (m.szDemoFile)
			{
				++nWithFile;
				files.insert(m.szDemoFile);
				// Also protects the next line, since rfind must not be given a null pointer.
				ASSERT_NE(k_pszPrefix[p], nullptr);
				// Searching backwards from position 0 can match only at the very start, so this is
				// a test for the prefix.
				EXPECT_EQ(std::string(m.szDemoFile).rfind(k_pszPrefix[p], 0), 0u) << m.szDemoFile;
			}
			if (bTimed)
			{
				// Mondo Ramp's tower start stands on its deck with the board's +z end towards the
				// bank: its timed missions start there turned half round, so that the camera,
				// behind the board along that end, looks down the bank and the first push rolls down it.
				const bool bTurned = p == k_nMondoRamp;
				// Any start of the park will do; which one a mission uses is not laid down here.
				bool bAtAStart = false;
				for (int s = 0; s < row.nNumStartPositions; ++s)
				{
					VL::MFrame start = FrameOfStart(row.pStartPositions[s]);
					if (bTurned)
					{
						// Negating the X and Z rows turns the frame by 180 degrees about its own Y
						// row. Y and the position stay as they were, and with two rows negated the
						// frame keeps its handedness.
						start.m33Rotation.row[0] = -start.m33Rotation.row[0];
						start.m33Rotation.row[2] = -start.m33Rotation.row[2];
					}
					bAtAStart = bAtAStart || FramesNear(m.startFrame, start);
				}
				EXPECT_TRUE(bAtAStart);
			}
		}
	}
	// 296 missions less 74 score runs and 13 Street League runs leave 209.
	EXPECT_EQ(nWithFile, 209);
	EXPECT_EQ(files.size(), size_t(nWithFile)) << "no two missions share a demonstration file";
	EXPECT_EQ(Str(g_pWorldInfo[0].pMissionList[6].szDemoFile), "mftl00.bin");
	EXPECT_EQ(files.count("motsp.bin"), 1u);
	EXPECT_TRUE(FramesNear(g_pWorldInfo[0].pMissionList[0].startFrame, FrameOfStart(g_pWorldInfo[0].pStartPositions[0])));

	// The two Street League frames below are compared exactly, number by number, whereas the loop
	// above accepts any start within the tolerance.
	const VL::MFrame k_park0Frame(VL::Mat33(VL::Vec3(-0.038022f, 0.0f, 0.999277f), VL::Vec3(0.0f, 1.0f, 0.0f),
		VL::Vec3(-0.999277f, 0.0f, -0.038022f)), VL::Vec3(139.924835f, 13.749111f, 106.676193f));
	const VL::MFrame k_park6Frame(VL::Mat33(VL::Vec3(-0.043539f, 0.0f, 0.999052f), VL::Vec3(0.0f, 1.0f, 0.0f),
		VL::Vec3(-0.999052f, 0.0f, -0.043539f)), VL::Vec3(142.812729f, 9.207337f, 11.133781f));
	EXPECT_EQ(g_pWorldInfo[0].pMissionList[5].startFrame, k_park0Frame);
	EXPECT_EQ(g_pWorldInfo[6].pMissionList[3].startFrame, k_park6Frame);
}

// Checks two fields that are zero for all but a few missions.
TEST(WorldMissions, ExtraTextsAndGhostOffsets)
{
	// The offsets in use. Looking floats up in a set is reliable here because whole and half
	// numbers are represented exactly.
	static const std::set<float> k_offsetValues = {-1.0f, -1.5f, -2.0f, -2.5f, 1.0f, 1.5f, 2.0f, 5.0f, 6.0f};
	int nOffsets = 0;
	for (const WorldInfo& row : g_pWorldInfo)
	{
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			const MissionInfo& m = row.pMissionList[i];
			// Only missions 42 and 47 have an extra text, and its id is the one following their
			// own.
			int nExpectedExtra = m.nId == 42 ? 43 : (m.nId == 47 ? 48 : 0);
			EXPECT_EQ(m.nExtraTextId, nExpectedExtra) << m.nId;
			if (m.fGhostDistanceOffset != 0.0f)
			{
				++nOffsets;
				EXPECT_EQ(k_offsetValues.count(m.fGhostDistanceOffset), 1u) << m.nId;
				// An offset has a use only where a ghost is followed, so other types must leave it
				// at 0.
				EXPECT_TRUE(m.eType == eMissionFollowLeader || m.eType == eMissionRepeatGhost) << m.nId;
			}
		}
	}
	EXPECT_EQ(nOffsets, 20);
}

// Finds the modifier list of a mission by its name within one park. The first match counts, so a
// name should be unique in the park. The result is null if there is no such mission, which the
// caller must tell apart from an empty list.
const MissionModifier* ModifiersOf(int p, const char* szName)
{
	const WorldInfo& row = g_pWorldInfo[p];
	for (int i = 0; i < row.nNumMissions; ++i)
	{
		if (Narrow(row.pMissionList[i].name) == szName)
			return row.pMissionList[i].pModifiers;
	}
	return nullptr;
}

// Copies a list without its end marker. A null list gives the same empty result as one that
// consists of the marker alone, so a caller that cares has to test the pointer itself.
std::vector<std::pair<uint32_t, float>> Entries(const MissionModifier* pList)
{
	std::vector<std::pair<uint32_t, float>> entries;
	for (int i = 0; pList && pList[i].nKey != k_nModifierEnd; ++i)
		entries.emplace_back(pList[i].nKey, pList[i].fValue);
	return entries;
}

// Twelve missions have modifiers of their own. Their entries are compared by value and their lists
// by address, since missions may share a list.
TEST(WorldMissions, ModifierLists)
{
	using Entry = std::pair<uint32_t, float>;
	struct ModifierCase { int nPark; const char* szMission; std::vector<Entry> entries; };
	const std::vector<ModifierCase> cases =
	{
		{15, "540 the Gap", {{0x80000168u, 1.0f}, {1u, 5.0f}}},
		{5, "Vert Flips", {{0x80000000u + 0, 1.0f}, {0x80000000u + 40, 1.0f}, {0x80000000u + 35, 1.0f}}},
		{4, "Double Infinity", {{0x80000168u, 1.0f}, {1u, 5.0f}}},
		{4, "The Right Angle", {{0x80000000u + 31, 1.0f}}},
		{4, "Over the Box", {{0x80000000u + 31, 1.0f}}},
		{4, "Cutting Corners", {{0x80000000u + 32, 1.0f}, {1u, 2.0f}}},
		{3, "Reverse", {{0x80000000u + 0, 1.0f}, {0x80000000u + 4, 1.0f}}},
		{24, "Pelko Gap", {{0x80000168u, 0.0f}}},
		{24, "Manual to Bench", {{0x80000168u, 0.0f}}},
		{24, "Flip and Grind", {{0x80000168u, 0.0f}}},
		{24, "The Long Grind", {{0x80000168u, 0.0f}}},
		{24, "Wall Ride", {{0x80000168u, 0.0f}}},
	};
	// Collects addresses, so missions that share a list count once: twelve missions use seven
	// lists.
	std::set<const MissionModifier*> named;
	for (const ModifierCase& c : cases)
	{
		const MissionModifier* pList = ModifiersOf(c.nPark, c.szMission);
		ASSERT_NE(pList, nullptr) << c.szMission;
		// An absence of modifiers is expressed by pointing to the default list and not by null, so
		// the special missions must point elsewhere.
		EXPECT_NE(pList, g_pDefaultMissionModifiers) << c.szMission;
		EXPECT_EQ(Entries(pList), c.entries) << c.szMission;
		named.insert(pList);
	}
	EXPECT_EQ(named.size(), 7u);
	EXPECT_EQ(ModifiersOf(4, "The Right Angle"), ModifiersOf(4, "Over the Box"));
	EXPECT_EQ(ModifiersOf(24, "Pelko Gap"), ModifiersOf(24, "Wall Ride"));
	// The end marker comes first, which makes the default list empty.
	EXPECT_EQ(g_pDefaultMissionModifiers[0].nKey, k_nModifierEnd);

	int nWithDefault = 0;
	for (const WorldInfo& row : g_pWorldInfo)
	{
		for (int i = 0; i < row.nNumMissions; ++i)
			nWithDefault += row.pMissionList[i].pModifiers == g_pDefaultMissionModifiers;
	}
	// Every mission except the twelve above points to the default list itself, not to a copy of
	// it.
	EXPECT_EQ(nWithDefault, 296 - 12);
}

// All the values of one mission, for the rows that are checked completely. The values are given by
// position, so the order of the fields has to stay.
struct KnownMission
{
	int nPark, nPosition, nId;
	const char* szName;
	MissionType eType;
	float fTime;
	Thresholds thresholds;
	int nTrickA, nTrickB, nCount;
	float fOffset;
	int nExtra;
	// Null for the timed missions, which have no demonstration file.
	const char* szFile;
	int nPrice, nReward;
	bool bDefaultModifiers;
};

// A selection that covers every mission type at least once, along with the special cases: ghost
// offsets, extra texts and modifiers other than the default.
const KnownMission k_pKnownMissions[] =
{
	{0, 0, 25, "Push With Your \"Feet\"", eMissionPush, 0, {0, 0, 0}, 0, 0, 0, 0, 0, "m001.bin", 0, 0, true},
	{0, 1, 26, "Touch to Steer", eMissionSteer, 0, {0, 0, 0}, 0, 0, 0, 0, 0, "m002.bin", 0, 0, true},
	{0, 2, 27, "Ollie", eMissionOllie, 0, {0, 0, 0}, 16, 16, 5, 0, 0, "m003.bin", 0, 0, true},
	{0, 3, 28, "Pop Shove-it", eMissionShoveIt, 0, {0, 0, 0}, 8, 9, 5, 0, 0, "m004.bin", 0, 0, true},
	{0, 4, 29, "Kick Flip", eMissionKickflip, 0, {0, 0, 0}, 0, 4, 5, 0, 0, "m005.bin", 0, 24, true},
	{0, 5, 30, "Street League Scoring", eMissionStreetLeague, 60, {5000, 7000, 9000}, 0, 0, 0, 0, 0, nullptr, 0, 27, true},
	{0, 6, 31, "Follow the Leader", eMissionFollowLeader, 0, {50, 75, 100}, 0, 0, 0, 0, 0, "mftl00.bin", 0, 29, true},
	{0, 7, 32, "50 50 Grind", eMissionRepeatGhost, 0, {70, 85, 100}, 0, 0, 0, 0, 0, "mffg.bin", 0, 32, true},
	{0, 17, 42, "Ollie Impossible", eMissionRepeatGhost, 0, {70, 85, 100}, 0, 0, 0, -2, 43, "mimp.bin", 34, 75, true},
	{0, 21, 47, "Pump", eMissionFollowLeader, 0, {50, 75, 100}, 0, 0, 0, 1.5f, 48, "mpump.bin", 48, 106, true},
	{0, 25, 51, "5 Board Slides", eMissionGrindCount, 0, {60, 40, 20}, 4, 3, 5, 0, 0, "m5rs.bin", 68, 149, true},
	{0, 37, 62, "5 Varial Kickflips", eMissionTrickCount, 0, {60, 40, 20}, 31, 37, 5, 0, 0, "m5vkf.bin", 192, 419, true},
	{0, 61, 85, "4 Smith Grinds", eMissionGrindCount, 0, {60, 40, 20}, 10, 10, 4, 0, 0, "msmiths.bin", 1502, 3281, true},
	{3, 14, 145, "Reverse", eMissionRepeatGhost, 0, {70, 85, 100}, 0, 0, 0, 1, 0, "tw_r.bin", 824, 1800, false},
	{4, 18, 165, "Double Infinity", eMissionFollowLeader, 0, {70, 85, 100}, 0, 0, 0, 5, 0, "di_di.bin", 1161, 2537, false},
	{6, 3, 24, "Street League", eMissionStreetLeague, 60, {15000, 22000, 30000}, 0, 0, 0, 0, 0, nullptr, 0, 24, true},
	{12, 0, 21, "15 Seconds to Score", eMissionScore, 15, {550, 1100, 2200}, 0, 0, 0, 0, 0, nullptr, 0, 24, true},
	{15, 4, 200, "540 the Gap", eMissionRepeatGhost, 0, {50, 75, 100}, 0, 0, 0, 6, 0, "mr_ffs.bin", 1378, 3011, false},
	{22, 0, 1701, "Grind Gap", eMissionFollowLeader, 0, {70, 85, 100}, 0, 0, 0, 0, 0, "h_gg.bin", 248, 542, true},
};

// Exact comparison with no rule in between, so it holds even if a rule in another test is wrong in
// the same way as the table.
TEST(WorldMissions, KnownRowsAreExact)
{
	for (const KnownMission& t : k_pKnownMissions)
	{
		SCOPED_TRACE("park " + std::to_string(t.nPark) + " mission " + std::to_string(t.nPosition));
		const MissionInfo& m = g_pWorldInfo[t.nPark].pMissionList[t.nPosition];
		EXPECT_EQ(m.nId, t.nId);
		EXPECT_EQ(Narrow(m.name), t.szName);
		EXPECT_EQ(m.eType, t.eType);
		EXPECT_EQ(m.fTimeLimit, t.fTime);
		EXPECT_EQ((Thresholds{m.nBronze, m.nSilver, m.nGold}), t.thresholds);
		EXPECT_EQ(m.nTrickA, t.nTrickA);
		EXPECT_EQ(m.nTrickB, t.nTrickB);
		EXPECT_EQ(m.nRequiredCount, t.nCount);
		EXPECT_EQ(m.fGhostDistanceOffset, t.fOffset);
		EXPECT_EQ(m.nExtraTextId, t.nExtra);
		EXPECT_EQ(Str(m.szDemoFile), Str(t.szFile));
		EXPECT_EQ(m.nUnlockPrice, t.nPrice);
		EXPECT_EQ(m.nReward, t.nReward);
		EXPECT_EQ(m.pModifiers == g_pDefaultMissionModifiers, t.bDefaultModifiers);
	}
}

// One step of the price list: what a mission costs to unlock and what it pays in full.
struct LadderStep { int nPrice, nReward; };
// As many steps as park 0 has missions. Other parks enter the ladder at a later step. The first
// eight steps cost nothing, and the first four also pay nothing.
const LadderStep k_pLadder[78] =
{
	{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 24}, {0, 27}, {0, 29}, {0, 32},
	{15, 34}, {17, 38}, {18, 41}, {20, 45}, {22, 49}, {24, 53}, {26, 58}, {29, 63}, {31, 69}, {34, 75}, {37, 82},
	{41, 89}, {44, 97}, {48, 106}, {53, 115}, {57, 126}, {63, 137}, {68, 149}, {74, 163}, {81, 177}, {88, 193},
	{96, 211}, {105, 230}, {114, 250}, {125, 273}, {136, 297}, {148, 324}, {161, 353}, {176, 384}, {192, 419},
	{209, 456}, {227, 497}, {248, 542}, {270, 590}, {294, 643}, {321, 701}, {349, 764}, {381, 832}, {415, 907},
	{452, 988}, {492, 1076}, {537, 1173}, {585, 1278}, {637, 1392}, {694, 1517}, {756, 1652}, {824, 1800},
	{898, 1962}, {978, 2137}, {1066, 2329}, {1161, 2537}, {1265, 2764}, {1378, 3011}, {1502, 3281}, {1636, 3575},
	{1783, 3895}, {1942, 4243}, {2116, 4623}, {2305, 5037}, {2512, 5488}, {2737, 5979}, {2982, 6514}, {3249, 7097},
	{3539, 7732}, {3856, 8424}, {4201, 9178}, {4577, 10000}, {4987, 10894}, {5433, 11869}, {5920, 12932},
};

// Gives the ladder step of each mission of park p. Park 0 climbs from the bottom one step at a
// time, and the larger parks start at step 40. Park 15 has only six missions and takes every fifth
// step, from 40 to 65. Parks with at most four missions use step 4 for all, which is free and pays
// 24.
std::vector<int> LadderStepsOf(int p, int nCount)
{
	std::vector<int> steps;
	for (int i = 0; i < nCount; ++i)
	{
		if (p == 0)
			steps.push_back(i);
		else if (p == 15)
			steps.push_back(40 + 5 * i);
		else if (nCount <= 4)
			steps.push_back(4);
		else
			steps.push_back(40 + i);
	}
	if (p == 2)
	{
		// The last two missions of park 2 have their steps exchanged: by the general rule 17 would
		// get 57 and 18 would get 58.
		steps[17] = 58;
		steps[18] = 57;
	}
	return steps;
}

TEST(WorldMissions, PricesAndRewardsFollowTheLadder)
{
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const WorldInfo& row = g_pWorldInfo[p];
		std::vector<int> steps = LadderStepsOf(p, row.nNumMissions);
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			SCOPED_TRACE("park " + std::to_string(p) + " mission " + std::to_string(i));
			// Mission 14 of park 3, for example, is on step 54 and so costs 824 and pays 1800.
			const LadderStep& step = k_pLadder[steps[i]];
			// The first missions of parks 1 and 2 stand on step 40, which costs 248, but are free
			// so that there is a way in. Their reward of 542 is not changed.
			bool bFreeFirst = (p == 1 || p == 2) && i == 0;
			EXPECT_EQ(row.pMissionList[i].nUnlockPrice, bFreeFirst ? 0 : step.nPrice);
			EXPECT_EQ(row.pMissionList[i].nReward, step.nReward);
		}
	}
	// The exchanged pair of park 2 spelled out in numbers, independently of the step calculation:
	// the earlier mission pays more.
	EXPECT_EQ(g_pWorldInfo[2].pMissionList[17].nReward, 2537);
	EXPECT_EQ(g_pWorldInfo[2].pMissionList[18].nReward, 2329);
}

// Bronze pays a third of the reward, silver twice that third and gold the whole.
TEST(WorldMissions, RewardRule)
{
	struct RewardCase { int nReward, nMedal, nPaid; };
	// The cases with 2537 show where rounding happens. A third is cut to 845 and silver pays twice
	// that, 1690, where two thirds of the whole would give 1691. Gold is paid in full and not as 3
	// * 845 = 2535. Below bronze nothing is paid.
	static const RewardCase k_pCases[] =
	{
		{24, k_nMedalPlayed, 0}, {24, k_nMedalBronze, 8}, {24, k_nMedalSilver, 16}, {24, k_nMedalGold, 24},
		{2537, k_nMedalBronze, 845}, {2537, k_nMedalSilver, 1690}, {2537, k_nMedalGold, 2537}, {2537, 0, 0},
	};
	for (const RewardCase& c : k_pCases)
		EXPECT_EQ(WorldInfo_GetMedalReward(c.nReward, c.nMedal), c.nPaid) << c.nReward << " at " << c.nMedal;
	// The difference between two medals, 24 - 8, for a mission that is improved from bronze to
	// gold.
	EXPECT_EQ(WorldInfo_GetMedalReward(24, k_nMedalGold) - WorldInfo_GetMedalReward(24, k_nMedalBronze), 16);
}

// Mission names exist twice, in the table and in the English text file. This test holds the two
// together, and so it needs the source tree at the place it was built from.
TEST(WorldMissions, EveryIdHasAnEnglishText)
{
	std::ifstream file(std::string(ZEMBRA_SOURCE_DIR) + "/content/text/english.txt");
	ASSERT_TRUE(file.is_open());
	std::map<int, std::string> texts;
	std::string line;
	while (std::getline(file, line))
	{
		size_t nTab = line.find('\t');
		// A text line is an id, a tab and the text. Lines that start with # or have no tab, and
		// those with nothing before it, are left out. atoi stops at the tab, and a repeated id
		// keeps its last text.
		if (line[0] != '#' && nTab != std::string::npos && nTab > 0)
			texts[std::atoi(line.c_str())] = line.substr(nTab + 1);
	}
	for (const WorldInfo& row : g_pWorldInfo)
	{
		for (int i = 0; i < row.nNumMissions; ++i)
		{
			const MissionInfo& m = row.pMissionList[i];
			// Asked with count before the subscript is used, because operator[] would add an empty
			// text for an unknown id and the message would no longer say that it is missing.
			ASSERT_TRUE(texts.count(m.nId)) << "mission " << m.nId;
			EXPECT_FALSE(texts[m.nId].empty()) << m.nId;
			EXPECT_EQ(texts[m.nId], Narrow(m.name)) << m.nId;
			if (m.nExtraTextId)
			{
				// An id missing from the file also fails here, since the subscript then creates an
				// empty text.
				EXPECT_FALSE(texts[m.nExtraTextId].empty()) << m.nExtraTextId;
			}
		}
	}
}

} // namespace
