#include "DemonstrationRules.h"

#include "Demonstration.h"
#include "game/replay/Replay.h"

#include <algorithm>
#include <cctype>

namespace
{

using Ids = std::vector<int32_t>;

// Trick ids by the trick table (flips, board spin in half turns), each with its mirror form.
const Ids k_ollie = {16};
const Ids k_nollie = {17};
const Ids k_kickflip = {0, 4};          // one flip either way: kickflip, heelflip
const Ids k_doubleFlip = {1, 5};
const Ids k_tripleFlip = {2, 6};
const Ids k_shoveIt = {8, 9};           // a half turn of board spin
const Ids k_varialFlip = {31, 37};      // one flip and a half turn the same way
const Ids k_hardFlip = {19, 25};        // one flip and a half turn the other way
const Ids k_varialDouble = {32, 38};    // two flips and a half turn the same way (the nightmare)
const Ids k_hardDouble = {20, 26};      // two flips and a half turn the other way
const Ids k_360Flip = {34, 40};         // one flip and a full turn the same way
const Ids k_laserDouble = {23, 29};     // two flips and a full turn the other way
const Ids k_impossible = {18};          // end over end without a flip
const Ids k_wallRide = {93};
const Ids k_anyFlip = {0, 1, 2, 3, 4, 5, 6, 7};   // one to four flips either way
const Ids k_360ShoveOrFlip = {10, 11, 14, 15, 34, 40};   // a full turn of board spin, flipped or not
const Ids k_540 = {44, 45, 48, 49};       // three half turns of board spin, the body with it or not
const Ids k_manual = {126, 127};        // on the back wheels or on the nose

// Grind kinds by the grind table.
const Ids k_5050 = {1};
const Ids k_boardSlide = {3, 4};
const Ids k_tailSlide = {5};
const Ids k_noseSlide = {6};
const Ids k_feeble = {9};
const Ids k_smith = {10};
const Ids k_crooked = {14};
const Ids k_salad = {15};
const Ids k_overcrook = {16};
const Ids k_bluntSlide = {18};
const Ids k_noseBlunt = {19};
const Ids k_noseGrindOrSlide = {13, 6};
const Ids k_noseOrTailSlide = {6, 5};
const Ids k_anyGrind = {};

DemonstrationNeed Need(DemonstrationNeedKind eKind, const Ids& ids, int nCount)
{
	DemonstrationNeed need;
	need.eKind = eKind;
	need.ids = ids;
	need.nCount = nCount;
	return need;
}

DemonstrationNeed Trick(const Ids& ids, int nCount = 1)
{
	return Need(DemonstrationNeedKind::eTrick, ids, nCount);
}

DemonstrationNeed AnyTrick(int nCount = 1)
{
	return Need(DemonstrationNeedKind::eTrick, {}, nCount);
}

DemonstrationNeed Grind(const Ids& ids, int nCount = 1)
{
	return Need(DemonstrationNeedKind::eGrind, ids, nCount);
}

DemonstrationNeed Gap(std::vector<std::string> names = {}, int nCount = 1)
{
	DemonstrationNeed need = Need(DemonstrationNeedKind::eGap, {}, nCount);
	need.gaps = std::move(names);
	return need;
}

// The same need, counted only for what the board did on the named feature's volume.
DemonstrationNeed On(DemonstrationNeed need, std::string sVolume)
{
	need.sVolume = std::move(sVolume);
	return need;
}

// The same need, counted only for one trick or grind that passed through both named volumes.
DemonstrationNeed Across(DemonstrationNeed need, std::string sFrom, std::string sTo)
{
	need.sVolume = std::move(sFrom);
	need.sAlsoVolume = std::move(sTo);
	return need;
}

// The same need, counted only for a trick that landed on its own.
DemonstrationNeed Alone(DemonstrationNeed need)
{
	need.bAlone = true;
	return need;
}

// The same need, counted once for each landed combination that holds it.
DemonstrationNeed PerCombo(DemonstrationNeed need)
{
	need.bPerCombo = true;
	return need;
}

// The same need, counted once a combination and only after the rule's need before it was met
// again: the next feature of a lap.
DemonstrationNeed InTurn(DemonstrationNeed need)
{
	need.bPerCombo = true;
	need.bInTurn = true;
	return need;
}

std::vector<DemonstrationRule> MakeRules()
{
	return {
		// Park 0: the tutorials and the counting missions carry their tricks in the park table;
		// the rule repeats them so that the table alone says what each demonstration shows. A mission
		// named after a place (the stairs, the low rail, the ledge's lip, the rails by the bowl and
		// up the stairs) is done on that feature's volume. The corner to heelflip is the small bowl's
		// north-west one; the lip to nose or tail slide is that bowl's far (south) coping, the board
		// steep on its wall as the game asks of a slide on coping; the deep end is the big bowl's,
		// left over its step; the big drop is the big bowl's east wall, 15 down from the deck; the big
		// bowl jump lands in the bowl east of it.
		{0, "m001.bin", "Push With Your \"Feet\"", {}},
		{0, "m002.bin", "Touch to Steer", {}},
		{0, "m003.bin", "Ollie", {Trick(k_ollie)}},
		{0, "m004.bin", "Pop Shove-it", {Trick(k_shoveIt)}},
		{0, "m005.bin", "Kick Flip", {Trick(k_kickflip)}},
		{0, "mftl00.bin", "Follow the Leader", {Grind(k_anyGrind)}},
		{0, "mffg.bin", "50 50 Grind", {Grind(k_5050)}},
		{0, "muts.bin", "Up the Stairs", {On(AnyTrick(), "F_Stairs")}},
		{0, "mtt.bin", "Three Tricks", {AnyTrick(3)}},
		{0, "mjtr.bin", "Jump The Rail", {On(AnyTrick(), "F_OverLowRail")}},
		{0, "mftla.bin", "Follow the Leader Again", {Grind(k_anyGrind)}},
		{0, "mhf.bin", "Hard Flip", {Trick(k_hardFlip)}},
		{0, "mbs.bin", "Board Slide", {Grind(k_boardSlide)}},
		{0, "mhtc.bin", "Heelflip the Corner", {On(Trick(k_kickflip), "F_Corner")}},
		{0, "mvh.bin", "Varial Heelflip", {Trick(k_varialFlip)}},
		{0, "mft.bin", "Follow this", {Grind(k_anyGrind)}},
		{0, "mimp.bin", "Ollie Impossible", {Trick(k_impossible)}},
		{0, "mf.bin", "Feeble", {Grind(k_feeble)}},
		{0, "mn.bin", "Nollie", {Trick(k_nollie)}},
		{0, "muad.bin", "Up and Down", {AnyTrick()}},
		{0, "mpump.bin", "Pump", {Grind(k_anyGrind)}},
		{0, "mc.bin", "Crooked", {Grind(k_crooked)}},
		{0, "mnpsi.bin", "Nollie Pop Shove-it", {Trick(k_shoveIt)}},
		{0, "m5rs.bin", "5 Board Slides", {Grind(k_boardSlide, 5)}},
		{0, "mdh.bin", "Double Heelflip", {Trick(k_doubleFlip)}},
		{0, "mbs2.bin", "Board Slide", {Grind(k_boardSlide)}},
		{0, "mhi.bin", "Hop it", {Grind(k_anyGrind)}},
		{0, "mht55.bin", "Heelflip to 50 50", {Trick(k_kickflip), Grind(k_5050)}},
		{0, "mstsi.bin", "Salad to Shove-it", {Grind(k_salad), Trick(k_shoveIt)}},
		{0, "mkf.bin", "Keep Following", {Grind(k_anyGrind)}},
		{0, "mihvk.bin", "Inward Heel & Varial Kick", {Trick(k_hardFlip), Trick(k_varialFlip)}},
		{0, "mstr.bin", "Shove the Rail", {On(Trick(k_shoveIt), "F_OverLowRail")}},
		{0, "mlrl.bin", "Left Right Left", {AnyTrick(3)}},
		{0, "mn2.bin", "Nightmare", {Trick(k_varialDouble)}},
		{0, "ms.bin", "Smith", {Grind(k_smith)}},
		{0, "m5vkf.bin", "5 Varial Kickflips", {Trick(k_varialFlip, 5)}},
		{0, "mns.bin", "Nose Slide", {Grind(k_noseSlide)}},
		{0, "mg.bin", "Gap", {Gap()}},
		{0, "mdbs.bin", "Double Board Slide", {Grind(k_boardSlide, 2)}},
		{0, "m3f.bin", "360 Flip", {Trick(k_360Flip)}},
		{0, "mdl.bin", "Double Laser", {Trick(k_laserDouble)}},
		{0, "mts.bin", "Tail Slide", {Grind(k_tailSlide)}},
		{0, "mnstl.bin", "Nose Slide the Lip", {On(Grind(k_noseSlide), "F_Lip")}},
		{0, "mkh.bin", "Kickflip Happy", {Trick(k_kickflip, 2)}},
		{0, "mbs3.bin", "Blunt Slide", {Grind(k_bluntSlide)}},
		{0, "mlkf.bin", "Late Kick Flip", {Trick(k_kickflip)}},
		{0, "mlg.bin", "Lip Grind", {On(Grind(k_anyGrind), "F_Ledge")}},
		{0, "mstf.bin", "Shove to Flip", {Trick(k_shoveIt), Trick(k_kickflip)}},
		{0, "md55.bin", "Dark 50 50", {Grind(k_5050)}},
		{0, "mrn.bin", "Recuring Nightmare", {Trick(k_varialDouble, 3)}},
		{0, "motde.bin", "Ollie the Deap End", {On(Trick(k_ollie), "F_DeepEnd"), Gap({"Out of Bowl"})}},
		{0, "mnb.bin", "Nose Blunt", {Grind(k_noseBlunt)}},
		{0, "mdh2.bin", "Double Hard", {Trick(k_hardDouble)}},
		{0, "msi55.bin", "Shove-it 50 50", {Trick(k_shoveIt), Grind(k_5050)}},
		{0, "mtstl.bin", "Tail Slide The Lip", {On(Grind(k_tailSlide), "F_Lip")}},
		{0, "mbbj.bin", "Big Bowl Jump", {On(Grind(k_anyGrind), "B2_In"), Gap({"Big Bowl Gap"})}},
		{0, "mth.bin", "Triple Heelflip", {Trick(k_tripleFlip)}},
		{0, "mbr.bin", "Bowl Rail", {On(Grind(k_anyGrind), "F_BowlRail")}},
		{0, "msmiths.bin", "4 Smith Grinds", {Grind(k_smith, 4)}},
		{0, "mbn.bin", "Big Nose", {Grind(k_noseSlide)}},
		{0, "mpo.bin", "Pop Over", {AnyTrick(), Gap()}},
		{0, "mp.bin", "Pelko", {AnyTrick()}},
		{0, "mguts.bin", "Grind up the stairs", {On(Grind(k_anyGrind), "F_StairRail")}},
		{0, "mbdi.bin", "Big Drop-in", {On(Grind(k_anyGrind), "F_BigDrop")}},
		{0, "mpldh.bin", "Pop Late Double Heel", {Trick(k_doubleFlip)}},
		{0, "mno.bin", "Nollie Overcrooked", {Grind(k_overcrook)}},
		{0, "mvdh.bin", "Varial Double Heel", {Trick(k_varialDouble)}},
		{0, "mftr.bin", "Feeble to Railslide",
			{On(Grind(k_feeble), "G_Rail1_A"), On(Grind(k_boardSlide), "G_Rail1_B")}},
		{0, "m55tbg.bin", "50 50 to Big Gap", {Grind(k_5050), Gap()}},
		{0, "mpht.bin", "Pop Heel Tail", {Trick(k_kickflip), Grind(k_tailSlide)}},
		{0, "miao.bin", "In and Out", {AnyTrick()}},
		{0, "mrtr.bin", "Rail to Rail",
			{Grind(k_anyGrind, 2), On(Grind(k_anyGrind), "G_Rail2_A"), On(Grind(k_anyGrind), "G_Rail2_B")}},
		{0, "mbj.bin", "Blind Jump", {Gap()}},
		{0, "mntt.bin", "Nose to Tail", {Grind(k_noseSlide), Grind(k_tailSlide)}},
		{0, "mtj.bin", "Triple Jump", {Gap({}, 3)}},

		// Park 1, Inbound. A follow-the-leader ghost is matched on its grinds.
		{1, "motsp.bin", "Over the Spine", {On(Trick(k_ollie), "F_Spine"), On(Grind(k_anyGrind), "F_SpineRail")}},
		{1, "mbl.bin", "Blunt Lip", {On(Grind(k_bluntSlide), "F_Lip")}},
		{1, "msg.bin", "Stair Gap", {On(Grind(k_anyGrind), "F_CornerRail"), Gap({"stairs"})}},
		// Up one bank of the pyramid, over its top and down the far side: the air and the grind on its lip both there.
		{1, "muao.bin", "Up and Over", {On(Trick(k_ollie), "F_Pyramid"), On(Grind(k_anyGrind), "F_Pyramid")}},
		{1, "mbstl.bin", "Blunt Slide the Ledge", {On(Grind(k_bluntSlide), "F_Ledge")}},
		{1, "motvsr.bin", "Ollie to Vert Stairs Rail", {Trick(k_ollie), On(Grind(k_anyGrind), "F_VertStairsRail")}},
		// From the drop-out ledge on the park's south side to the boundary wall at its north edge.
		{1, "mctc.bin", "Coast to Coast", {On(Grind(k_anyGrind), "F_DropLedge"), On(Trick(k_wallRide), "F_NorthWall")}},
		{1, "mtsdvs.bin", "Tail slide down vert stairs", {On(Grind(k_tailSlide), "F_VertStairsRail")}},
		{1, "mtftb.bin", "Tails from the Begining", {Grind(k_tailSlide, 5)}},
		// A lap of the L-ledge and the quarter pipe at its east end: a landed combination with a grind on
		// the ledge, then one with a grind on the quarter's coping, three times round; grinds chained along
		// the ledge in one combination are one visit to it, and the ledge ridden three times before the
		// quarter is one lap.
		{1, "mtltg.bin", "Three laps to go",
			{On(PerCombo(Grind(k_anyGrind, 3)), "F_Ledge"), On(InTurn(Grind(k_anyGrind, 3)), "F_LapQuarter")}},
		{1, "mstsr.bin", "Salad to Stairs Rail", {On(Grind(k_salad), "F_StairsRail")}},
		{1, "mrtltr.bin", "Ramp to Ledge to Ramp", {On(Grind(k_anyGrind), "F_Ledge")}},
		{1, "mudab.bin", "Up, Down and Back", {On(AnyTrick(), "F_UpDown")}},
		{1, "mse.bin", "Smith-ereens", {On(Grind(k_smith), "F_Ledge")}},
		{1, "mdid.bin", "Decend into Darkness", {On(AnyTrick(), "F_Bowl")}},
		{1, "msw.bin", "Slippery Wall", {On(Trick(k_wallRide), "F_Wall")}},

		// Park 2, The Schoolyard. Each mission is done on the feature its name points at, each a volume
		// of the scene: the hedge the ollie clears, the rows of benches, the court and the low hoop's
		// rim, the lockers, the square of rails, the wooden bench and the plastic ledge in line with it,
		// the brick wall, the rail between the flag poles, the stairs' middle rail, the picnic table and
		// its chair, the road block and the long ledge. The long jump leaves the kicker and comes down
		// on the landing ramp across the flat: a trick is named as it lands, so one whose flight took in
		// both the kicker and the landing cleared the flat (a board that comes down short meets the
		// landing ramp's upright back, and two hops name the two ramps on tricks of their own); its
		// ghost is followed on the rail in line beyond.
		{2, "ms_oth.bin", "Over the Hedge", {On(Trick(k_ollie), "F_Hedge"), Gap({"bush"}), Grind(k_anyGrind)}},
		{2, "ms_fb.bin", "Flipping Benches", {On(Trick(k_anyFlip), "F_Benches")}},
		{2, "ms_atc.bin", "Around the Court", {On(AnyTrick(), "F_Court")}},
		{2, "ms_atr.bin", "Above the Rim", {On(AnyTrick(), "F_Rim")}},
		{2, "ms_gl.bin", "Grind Locker", {On(Grind(k_anyGrind), "F_Lockers")}},
		{2, "ms_tl.bin", "The Loop", {On(Grind(k_anyGrind), "F_Loop")}},
		{2, "ms_wap.bin", "Wood and Plastic", {On(Grind(k_anyGrind), "F_Wood"), On(Grind(k_anyGrind), "F_Plastic")}},
		{2, "ms_wr.bin", "Wall Ride", {On(Trick(k_wallRide), "F_Wall")}},
		{2, "ms_atp.bin", "Around the Poles", {On(Grind(k_anyGrind), "F_Poles")}},
		{2, "ms_dtm.bin", "Down the Middle", {On(Grind(k_anyGrind), "F_MiddleRail")}},
		{2, "ms_lj.bin", "Long Jump",
			{Across(AnyTrick(), "F_LongJump", "F_LongJumpLanding"), On(Grind(k_anyGrind), "F_LongJumpRail")}},
		{2, "ms_ttt.bin", "Turn the Tables", {On(Grind(k_anyGrind), "F_Table")}},
		{2, "ms_bb.bin", "Blind Benches", {On(Grind(k_anyGrind), "F_Benches")}},
		{2, "ms_tac.bin", "Table and Chair", {On(Grind(k_anyGrind), "F_Table"), On(Grind(k_anyGrind), "F_Chair")}},
		{2, "ms_rb.bin", "Road Block", {On(Grind(k_anyGrind), "F_RoadBlock")}},
		{2, "ms_sas.bin", "Slow and Steady", {On(Grind(k_anyGrind), "F_LongLedge")}},

		// Park 3, The Warehouse. "Reverse" lets the kickflip and heelflip land at any height; every
		// other mission is done on the feature its name points at, each a volume of the scene.
		{3, "tw_uad.bin", "Up and Down", {On(Grind(k_anyGrind), "F_WestRail")}},
		{3, "tw_tab.bin", "There and Back", {On(Grind(k_anyGrind), "F_PyramidRail2")}},
		{3, "tw_ss.bin", "Swap Sides", {On(Grind(k_anyGrind), "F_SpineRails")}},
		{3, "tw_uao.bin", "Up and Off", {On(Grind(k_anyGrind), "F_UpLedge")}},
		{3, "tw_ctr.bin", "Catch the Rail", {On(Grind(k_anyGrind), "F_Rail")}},
		{3, "tw_hf.bin", "Hidden Feeble", {On(Grind(k_feeble), "F_Ledges")}},
		{3, "tw_uts.bin", "Use the Stairs", {On(Grind(k_anyGrind), "F_StairRailWest")}},
		// Three benches in a row, each ground in turn: one grind on the first alone is not the line.
		{3, "tw_tb.bin", "Tripple Bench",
			{On(Grind(k_anyGrind), "F_Bench1"), On(Grind(k_anyGrind), "F_Bench2"), On(Grind(k_anyGrind), "F_Bench3")}},
		{3, "tw_lts.bin", "Lip to Stairs", {On(Grind(k_anyGrind), "F_StairRail")}},
		{3, "tw_ls.bin", "Laser Smith", {On(Grind(k_smith), "F_LaserRail")}},
		{3, "tw_ln.bin", "Late Nightmare", {Trick(k_varialDouble)}},
		{3, "tw_r.bin", "Reverse", {Trick(k_kickflip)}},
		{3, "tw_gs.bin", "Grind Salad", {On(Grind(k_salad, 3), "F_PyramidRail")}},
		{3, "tw_ts.bin", "Top Shelf", {On(Grind(k_anyGrind), "F_Shelf")}},
		{3, "tw_riu.bin", "Ramp it Up", {On(Grind(k_anyGrind), "F_RampRail")}},
		{3, "tw_dp.bin", "Duror Parkour", {On(Grind(k_anyGrind), "F_NorthLedge")}},

		// Park 4, Double Infinity. An inward heel is the hard flip's heel side; a gap mission lands
		// the gap its name says; a mission named after a feature is done on that feature's volume. The
		// park's own name is its figure-of-eight bowl line: a trick and a coping grind inside the line's
		// two bowls, so a run on the rail pairs or the old square bowls fails (the volume takes in both
		// bowls: it does not tell one bowl from the other). Back to Front turns the board half round
		// under the rider, a shove-it. Flatland Fun counts its two tricks on the flat as the trick-counting
		// missions count them, each a landed combination of that trick alone: one carried on into a grind
		// or a manual there does not count.
		{4, "di_rih.bin", "Raised Inward Heel", {On(Trick(k_hardFlip), "F_Raised")}},
		{4, "di_iaao.bin", "In, Around and Out", {On(Grind(k_anyGrind), "F_EightWestCorner")}},
		{4, "di_st.bin", "Second Thought", {On(Grind(k_boardSlide), "F_RaisedRails")}},
		{4, "di_tol.bin", "The Other Ledge", {On(Grind(k_anyGrind), "F_OtherLedge")}},
		{4, "di_otb.bin", "On the Box", {On(Grind(k_anyGrind), "F_Box")}},
		{4, "di_bs.bin", "Big Steps", {On(AnyTrick(), "F_Stairs")}},
		{4, "di_btb.bin", "Bowl to Bowl", {Gap({"Bowl Hop"})}},
		{4, "di_cc.bin", "Cutting Corners", {On(AnyTrick(), "F_EightCorner")}},
		{4, "di_gsar.bin", "Gap, Stair and Rail", {On(Grind(k_anyGrind), "F_StairRail"), Gap({"To Stair Rail"})}},
		{4, "di_tra.bin", "The Right Angle", {On(Grind(k_anyGrind), "F_RightAngle")}},
		{4, "di_otb2.bin", "Over the Box", {On(AnyTrick(), "F_OverBox")}},
		{4, "di_btf.bin", "Back to Front", {On(Trick(k_shoveIt), "F_FlatEast")}},
		{4, "di_ff.bin", "Flatland Fun", {On(Alone(AnyTrick(2)), "F_Flat")}},
		{4, "di_r.bin", "Rollercoaster", {On(Grind(k_anyGrind), "F_Rollercoaster")}},
		{4, "di_cr.bin", "Crooked Rail", {On(Grind(k_crooked), "F_CrookedRail")}},
		{4, "di_di.bin", "Double Infinity", {On(AnyTrick(), "F_Eight"), On(Grind(k_anyGrind), "F_Eight")}},

		// Park 5, The Factory. "A Bit Nosey" counts nosegrinds and noseslides, as its park row does.
		// "Half Way Up" and "Way Back" share the rail that climbs half way up the north-west bank: the
		// way back comes down it from the bank's top, so its ollie is the one that left the top.
		{5, "tf_gu.bin", "Going Up", {Trick(k_kickflip), Gap({"Up Stairs B"})}},
		{5, "tf_ts.bin", "Tight Squeeze", {On(AnyTrick(), "F_Squeeze")}},
		{5, "tf_oad.bin", "Over and Down", {On(Trick(k_ollie), "F_EastQuarter"), On(Grind(k_anyGrind), "F_MiddleRailEast")}},
		{5, "tf_ns.bin", "Next Section", {On(Grind(k_boardSlide), "F_SouthRailWest")}},
		{5, "tf_tlg.bin", "The Long Grind", {On(Grind(k_anyGrind), "F_HighRail")}},
		{5, "tf_wb.bin", "Way Back", {On(Trick(k_ollie), "F_HalfWayTop"), On(Grind(k_boardSlide), "F_HalfWayUp")}},
		{5, "tf_gtg.bin", "Grind the Gap", {On(Trick(k_ollie), "20_A"), On(Grind(k_anyGrind), "F_HighRail")}},
		{5, "tf_giu.bin", "Grind It Up", {On(Grind(k_anyGrind), "F_HighRail")}},
		{5, "tf_atl.bin", "Around the Lip", {On(Grind(k_anyGrind), "F_VertLip")}},
		{5, "tf_abn.bin", "A Bit Nosey", {On(Grind(k_noseGrindOrSlide, 5), "F_SouthRailEast")}},
		{5, "tf_gd.bin", "Going Down", {On(Grind(k_boardSlide), "F_SouthRailEast")}},
		{5, "tf_hwu.bin", "Half Way Up", {On(Grind(k_boardSlide), "F_HalfWayUp")}},
		{5, "tf_rr.bin", "Rafter Rider", {On(Grind(k_boardSlide), "F_Rafter")}},
		{5, "tf_vf.bin", "Vert Flips", {On(Trick(k_anyFlip), "F_VertRamp")}},
		{5, "tf_wf.bin", "What Fence?", {On(Grind(k_anyGrind), "F_Fence")}},
		{5, "tf_wc.bin", "Wall Climb", {On(Trick(k_wallRide), "F_EastWall")}},

		// Park 11, The Valley. The kink is the free-standing rail north of the bowls, flat, down, flat;
		// grind 2 is the 5-0; the grind gap drops off the horseshoe's closed end onto the ledge beyond;
		// Dive In rolls into the north-west bowl and grinds the rail on its floor. Across the Top lays the
		// board across the top of the first terrace rail: a board slide. The beam is the second terrace
		// ledge; the rail to go over is the one that ends at the low box on the terrace's north side.
		// The waves are the low humps east of the rail by the east quarters, ridden and popped off onto it;
		// the arch stands over the middle of that rail, and The Arch Window grinds through its window.
		// Corner and Out carves into the small bowl's north-east corner and grinds out over its coping.
		// Missing Story's trick is popped off the top of the north-east start's tower, a whole storey
		// above the ground.
		// The trick table has no casper: the flip that rolls the board over on its long axis is the
		// nearest it counts.
		{11, "msps_ftk.bin", "Flip the Kink", {On(Trick(k_anyFlip), "F_Kink")}},
		{11, "msps_att.bin", "Across the Top", {On(Grind(k_boardSlide), "F_TopRail")}},
		{11, "msps_di.bin", "Dive In", {On(Grind(k_anyGrind), "F_Bowl")}},
		{11, "msps_m.bin", "Manual", {Trick(k_manual)}},
		{11, "msps_rtw.bin", "Ride the Waves", {On(Trick(k_ollie), "F_Waves"), On(Grind(k_anyGrind), "F_WaveRail")}},
		{11, "msps_50l.bin", "5 0 Ledge", {On(Grind({2}), "F_Ledge")}},
		{11, "msps_oa.bin", "Over Arched", {On(Trick(k_shoveIt), "F_Arch")}},
		{11, "msps_otr.bin", "Over the Rail", {On(Grind(k_anyGrind), "F_OverRail")}},
		{11, "msps_cao.bin", "Corner and Out", {On(Grind(k_anyGrind), "F_BowlCorner")}},
		{11, "msps_taw.bin", "The Arch Window", {On(Grind(k_anyGrind), "F_ArchWindow")}},
		{11, "msps_c.bin", "Casper", {Trick(k_kickflip)}},
		{11, "msps_mt.bin", "Many Tails", {Grind(k_tailSlide, 2)}},
		{11, "msps_bs.bin", "Big Stairs", {On(Grind(k_anyGrind), "F_BigStairs")}},
		{11, "msps_gg.bin", "Grind Gap", {Gap({"Horse Shoe to Ledge"}), On(Grind(k_anyGrind), "F_HorseshoeLedge")}},
		{11, "msps_ms.bin", "Missing Story", {On(AnyTrick(), "F_TowerEdge")}},
		{11, "msps_bb.bin", "Balance Beam", {On(Grind(k_anyGrind), "F_Beam")}},

		// Park 15, Mondo Ramp. A follow-the-leader ghost is matched on its grinds; a mission named
		// after a gap of the park lands it. The low rail is the one below the drop-in, the flat rail
		// the one beyond it; the rail to grind is the first barrier rail; the 540 is spun in the big
		// quarter's air before the board comes back in over Big Air B.
		{15, "mr_otr.bin", "Over the Rail",
			{On(Trick(k_ollie), "F_LowRail"), Gap({"Over the Rail"}), On(Grind(k_anyGrind), "F_FlatRail")}},
		{15, "mr_gtr.bin", "Grind the Rail", {On(Grind(k_anyGrind), "F_BarrierRail")}},
		{15, "mr_ffs.bin", "540 the Gap", {On(Trick(k_540), "F_BigQuarter"), Gap({"Big Air B"})}},

		// Park 18, The Alley. A manual counts on either end of the board.
		{18, "mta_3fta.bin", "360 Flip the Alley", {On(Trick(k_360Flip), "F_Alley")}},
		{18, "mta_bg.bin", "Barrier Grind", {On(Grind(k_anyGrind), "F_Barrier")}},
		{18, "mta_lvh.bin", "Late Varial Heel", {On(Trick(k_varialFlip), "F_Alley")}},
		{18, "mta_mf.bin", "Manual Flips", {On(Trick(k_manual), "F_ManualPad"), On(Trick(k_anyFlip), "F_ManualPad")}},
		{18, "mta_lg.bin", "Long Grind", {On(Grind(k_anyGrind), "F_LongRail")}},
		{18, "mta_ltl.bin", "Ledge to Ledge", {On(Grind(k_anyGrind), "F_Ledges"), Gap({"Ledge to Ledge"})}},
		{18, "mta_ml.bin", "Manual Ledge", {Trick(k_manual), On(Grind(k_anyGrind), "F_ManualLedge")}},
		{18, "mta_cg.bin", "Corner Grind", {On(Grind(k_anyGrind), "F_CornerLedge")}},
		{18, "mta_gtsr.bin", "Grind the Stair Rail", {On(Grind(k_anyGrind), "F_StairRail")}},
		{18, "mta_dg.bin", "Double Grind", {On(Grind(k_anyGrind, 2), "F_LongRail")}},
		{18, "mta_tg.bin", "Triple Grind", {On(Grind(k_anyGrind, 3), "F_LongRail")}},

		// Park 20, Love Park. "3 Flip" is the 360 flip; "360 Into Fountain" turns the board a full
		// turn, flipped or not, into the fountain. Each run is done on the feature its name points at,
		// a volume of the scene: the two rows of benches, the bin by the stair block, the fountain, the
		// garden's planters, the stairs between the hubbas.
		{20, "lp_ftb.bin", "Flip the Benches", {On(Trick(k_anyFlip), "F_Benches")}},
		{20, "lp_3ftb.bin", "3 Flip the Bin", {On(Trick(k_360Flip), "F_Bin"), Gap({"Bin"})}},
		{20, "lp_bl.bin", "Bench Line", {On(Grind(k_anyGrind), "F_Benches")}},
		{20, "lp_3if.bin", "360 Into Fountain", {On(Trick(k_360ShoveOrFlip), "F_Fountain"), Gap({"Into The Fountain"})}},
		{20, "lp_5nots.bin", "5 Nose or Tail Slides", {Grind(k_noseOrTailSlide, 5)}},
		{20, "lp_ggg.bin", "Garden Gap Grind", {On(Grind(k_anyGrind), "F_Garden")}},
		{20, "lp_dts.bin", "Down the Stairs", {On(AnyTrick(), "F_Stairs"), Gap({"Down The Stairs"})}},
		{20, "lp_bob.bin", "Bench Over Bin", {On(AnyTrick(), "F_Bin")}},

		// Park 22, Havasu. The manual up and down is asked on the pyramid, ridden up one bank and down
		// the other. The three-trick line runs south from the blind drop's deck, off the deck, over the
		// rail pair and off the big stairs: three tricks landed in all and one on each, so that a single
		// trick whose flight crossed two of them still leaves the line short.
		{22, "h_gg.bin", "Grind Gap", {On(Grind(k_anyGrind), "G_1_B"), Gap()}},
		{22, "h_5bs.bin", "5 Board Slides", {Grind(k_boardSlide, 5)}},
		{22, "h_hdi.bin", "Helmet Drop In", {On(Trick(k_ollie), "F_HelmetDropIn"), On(Grind(k_anyGrind), "F_Helmet")}},
		{22, "h_bd.bin", "Blind Drop", {On(Trick(k_ollie), "F_BlindDrop"), Grind(k_anyGrind)}},
		{22, "h_oh.bin", "Over Hanging", {On(Grind(k_anyGrind), "F_Overhang")}},
		{22, "h_muad.bin", "Manual Up and Down", {On(Trick(k_manual), "F_Pyramid")}},
		{22, "h_ttl.bin", "Three Trick Line", {AnyTrick(3), On(AnyTrick(), "F_LineDeck"), On(AnyTrick(), "F_LineRails"),
			On(AnyTrick(), "F_LineStairs")}},
		{22, "h_fai.bin", "Fence and In", {On(Grind(k_anyGrind), "G_1_B")}},

		// Park 24, Quillan. "Shove-Its" are two of them.
		{24, "mb_sl.bin", "Stair Line", {AnyTrick(), Gap({"Stairs", "Steps"})}},
		{24, "mb_hvh.bin", "Hydrant Varial Heel", {On(Trick(k_varialFlip), "F_Hydrant")}},
		{24, "mb_mpsi.bin", "Manual Pad Shove-Its", {On(Trick(k_manual), "F_ManualPad"), Trick(k_shoveIt, 2)}},
		{24, "mb_pg.bin", "Pelko Gap", {AnyTrick(), Gap({"Long Steps"})}},
		{24, "mb_mtb.bin", "Manual to Bench", {Trick(k_manual), On(Grind(k_anyGrind), "F_Bench")}},
		{24, "mb_fag.bin", "Flip and Grind",
			{On(Trick(k_anyFlip), "F_LedgeRunUp"), On(Grind(k_anyGrind), "F_LongLedge")}},
		{24, "mb_tlg.bin", "The Long Grind", {On(Grind(k_anyGrind), "F_LongLedge")}},
		{24, "mb_wr.bin", "Wall Ride", {On(Trick(k_wallRide), "F_EastWall")}},
	};
}

bool Matches(const std::vector<int32_t>& ids, int32_t nId)
{
	return ids.empty() || std::find(ids.begin(), ids.end(), nId) != ids.end();
}

bool GapMatches(const std::vector<std::string>& names, const std::string& sGap)
{
	if (names.empty())
		return true;
	auto lower = [](std::string s) {
		std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
		return s;
	};
	const std::string sLower = lower(sGap);
	for (const std::string& sName : names)
		if (sLower.find(lower(sName)) != std::string::npos)
			return true;
	return false;
}

std::string Describe(const DemonstrationNeed& need)
{
	std::string s;
	switch (need.eKind)
	{
	case DemonstrationNeedKind::eTrick:
		s = "trick";
		break;
	case DemonstrationNeedKind::eGrind:
		s = "grind";
		break;
	case DemonstrationNeedKind::eGap:
		s = "gap";
		break;
	}
	if (need.ids.empty() && need.gaps.empty())
		s = "any " + s;
	for (int32_t nId : need.ids)
		s += " " + std::to_string(nId);
	for (const std::string& sName : need.gaps)
		s += " '" + sName + "'";
	if (!need.sVolume.empty())
		s += " on " + need.sVolume;
	if (!need.sAlsoVolume.empty())
		s += " and " + need.sAlsoVolume;
	if (need.bAlone)
		s += " alone";
	if (need.bPerCombo)
		s += " once a combination";
	if (need.bInTurn)
		s += ", in turn with the need before";
	return s + " x" + std::to_string(need.nCount);
}

}   // namespace

const std::vector<DemonstrationRule>& DemonstrationRules_All()
{
	static const std::vector<DemonstrationRule> s_rules = MakeRules();
	return s_rules;
}

const DemonstrationRule* DemonstrationRules_Find(int nPark, const std::string& sFile)
{
	for (const DemonstrationRule& rule : DemonstrationRules_All())
		if (rule.nPark == nPark && rule.sFile == sFile)
			return &rule;
	return nullptr;
}

bool DemonstrationRule_Holds(const DemonstrationRule& rule, const std::vector<DemonstrationEvent>& events,
	const std::vector<std::vector<std::string>>& eventVolumes, const std::vector<int>& gaps,
	const std::vector<std::string>& gapNames, std::string* pReason)
{
	const auto inVolume = [&](size_t nEvent, const std::string& sVolume) {
		if (sVolume.empty())
			return true;
		if (nEvent >= eventVolumes.size())
			return false;
		const std::vector<std::string>& names = eventVolumes[nEvent];
		return std::find(names.begin(), names.end(), sVolume) != names.end();
	};
	// For the trick or grind need before, how many of its events each combination held (0 for one
	// that was lost or is still running): what a need asked in turn pairs its combinations with.
	std::vector<int> previousHeld;
	for (const DemonstrationNeed& need : rule.needs)
	{
		int n = 0;
		if (need.eKind == DemonstrationNeedKind::eGap)
		{
			for (int nGap : gaps)
				n += nGap >= 0 && nGap < int(gapNames.size()) && GapMatches(need.gaps, gapNames[size_t(nGap)]) ? 1 : 0;
			previousHeld.clear();
		}
		else
		{
			// Only what a landed combination holds counts: a trick the board came down from on its
			// deck, or a wall ride that ended with the board lying on the ground, shows the player
			// nothing the game scores.
			const uint8_t nKind =
				need.eKind == DemonstrationNeedKind::eGrind ? k_nReplayEventGrind : k_nReplayEventTrick;
			std::vector<int> held;
			int nInCombo = 0;
			int nComboEvents = 0;
			for (size_t i = 0; i < events.size(); ++i)
			{
				const DemonstrationEvent& event = events[i];
				if (event.nKind == k_nReplayComboLanded || event.nKind == k_nReplayComboLost)
				{
					const bool bCounts = event.nKind == k_nReplayComboLanded && (!need.bAlone || nComboEvents == 1);
					held.push_back(bCounts ? nInCombo : 0);
					nInCombo = 0;
					nComboEvents = 0;
					continue;
				}
				++nComboEvents;
				nInCombo += event.nKind == nKind && Matches(need.ids, event.nId) && inVolume(i, need.sVolume) &&
						inVolume(i, need.sAlsoVolume)
					? 1
					: 0;
			}
			bool bPreviousMet = false;
			for (size_t c = 0; c < held.size(); ++c)
			{
				bPreviousMet = bPreviousMet || (c < previousHeld.size() && previousHeld[c] > 0);
				if (held[c] == 0 || (need.bInTurn && !bPreviousMet))
					continue;
				n += need.bPerCombo ? 1 : held[c];
				bPreviousMet = false;
			}
			previousHeld = std::move(held);
		}
		if (n < need.nCount)
		{
			*pReason = "\"" + rule.sMission + "\" needs " + Describe(need) + ", the run has " + std::to_string(n);
			return false;
		}
	}
	return true;
}
