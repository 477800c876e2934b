#pragma once

struct MissionInfo;

// What a landed combo does for the running mission (Game::OnTrickSucceeded runs these).

// Counting missions: a combo of exactly trick a or b (types 2 to 5), or any entry of trick or
// grind a or b (type 9), adds one to the mission's count.
void Mission_CountCombo(const MissionInfo& mission);
// Follow-the-leader missions (types 7 and 8): every entry of the combo is matched against the
// nearest unmatched event of the ghost of the same kind, and the match values are added to the
// mission's sum; a matched ghost event never matches again.
void FollowTheLeader_MatchCombo(const MissionInfo& mission);
