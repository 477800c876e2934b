#pragma once

// What each mission's demonstration has to show, beyond what its type demands: the mission data
// carries a trick and a count only for the counting types, so a "Board Slide" or a "Gap" mission
// says what it asks for by its name alone. This table turns every demonstrated mission's name into
// needs a recording is checked against: a trick, a grind kind or a gap of the park, each a number
// of times. Tricks and grinds are named by the ids of the trick and grind tables; a trick counts
// in either of its mirror forms (a goofy rider sees a kickflip as a heelflip), as the counting
// missions of the park table list both.

#include <cstdint>
#include <string>
#include <vector>

struct DemonstrationEvent;

enum class DemonstrationNeedKind
{
	eTrick,   // a trick event whose id is one of ids (any trick when ids is empty)
	eGrind,   // a grind event whose kind is one of ids (any grind when ids is empty)
	eGap      // a landed gap whose name holds one of gaps (any gap when gaps is empty)
};

struct DemonstrationNeed
{
	DemonstrationNeedKind eKind = DemonstrationNeedKind::eTrick;
	std::vector<int32_t> ids;
	std::vector<std::string> gaps;
	int nCount = 1;
	// A trick or grind need met only by one done on this feature: the name of the park's volume
	// the board's centre is in when the game records it ("G_3", a grind volume over a rail). Empty:
	// anywhere.
	std::string sVolume;
	// A second volume the same event must have passed through as well (empty: none): a trick
	// named as it lands whose flight took in both the ramp it left and the one it came down on is
	// one jump across, where two hops name each volume on a trick of its own.
	std::string sAlsoVolume;
	// A trick need met only by a combination that landed with that trick alone in it, as a
	// counting mission counts a trick: a trick that carried the board into a grind or a manual
	// shows a line, not the trick.
	bool bAlone = false;
	// A trick or grind need counted once for each landed combination that holds it, however many
	// times it holds it: a lap of a line is a combination on each of its features, not three
	// grinds chained along one of them.
	bool bPerCombo = false;
	// Counted, once a combination, only for a combination that comes after one that held the
	// rule's need before this one, since the last combination this one counted: the features of a
	// line ridden in turn, lap after lap (a combination holding both counts for both). The need
	// before must be a trick or grind need too.
	bool bInTurn = false;
};

struct DemonstrationRule
{
	int nPark = 0;
	std::string sFile;                       // the demonstration file the mission names
	std::string sMission;                    // the mission's name, whose words the needs come from
	std::vector<DemonstrationNeed> needs;
};

// Every demonstrated mission of the parks whose demonstrations are recorded, in list order.
const std::vector<DemonstrationRule>& DemonstrationRules_All();

// The rule of a park's demonstration file; null when the table has none.
const DemonstrationRule* DemonstrationRules_Find(int nPark, const std::string& sFile);

// Whether a run's events and landed gaps (by index into gapNames, the park's gap list) meet every
// need of the rule; false with the first unmet need in *pReason.
// eventVolumes holds, for each event, the names of the volumes it was recorded in (as
// DemonstrationRun::eventVolumes); an event it has no entry for is in none.
bool DemonstrationRule_Holds(const DemonstrationRule& rule, const std::vector<DemonstrationEvent>& events,
	const std::vector<std::vector<std::string>>& eventVolumes, const std::vector<int>& gaps,
	const std::vector<std::string>& gapNames, std::string* pReason);
