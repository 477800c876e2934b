#pragma once

#include <cstdint>

// How a flick on an end of the deck is read when it is too slow for a phone's pop, and the sign a
// flick too slow to pop gives.
//
// The pops were tuned for a phone whose screen is about 50 mm wide: a pop takes when the finger
// crosses a tenth of the screen's width in one 16 ms step, some 30 cm a second, which a relaxed
// thumb flicking the tail a third of the way down the screen in 80 ms reaches. Our view is a window
// on a desktop monitor, about three times a phone's size, and the mouse or finger that flicks a third
// of the way down it at the same relaxed pace crosses a third as much of its width a step: read in
// the view's widths, flicks of 80 to 200 ms never popped. So a finger on an end that travels a
// sixth of the view's height towards the end, or a quarter of it across the board, within 128 ms,
// in steps each slower than a phone's pop, makes a relaxed flick: it pops, and its pop reads the
// finger's motion as the distance the same hand would have carried a finger across a phone's
// screen (the motion times the view's width over a phone's, the view's points taken at a desktop's
// 96 to the inch), never quicker than the quick flick the pops were made for. A slower or shorter
// drag, or a flick quick enough for the phone's pop, does what it always did.

// The view's width in the shell's points; 0 (the start) takes the framebuffer's pixels as points.
void FlickSpeed_SetViewWidth(float fPoints);
// How many times a phone's screen the view is across (never below 1).
float FlickSpeed_ViewToPhone();
// What a step's motion (the board control's dx, dy) is multiplied by in a relaxed flick's pop: the
// phone's reading, but never quicker than the quick flick.
float FlickSpeed_PopFactor(float fDx, float fDy);

// A finger went down in touch slot nSlot: its flick starts afresh.
void FlickSpeed_Pressed(int32_t nSlot);
// Every slot's flick starts afresh (the board control's reset).
void FlickSpeed_Reset();
// One step of a finger on an end of the deck, holding it (bHolding) or popping: fAlong its motion
// towards its end and fAcross its motion across the board, both on the view in its half-widths. A
// hold that has drawn the finger a sixth of the view towards its end too slowly for a relaxed flick
// knocks the tail on the ground, once, a sound that tells the player the flick was seen and was too
// slow. True when the steps within the last 128 ms make a relaxed flick.
bool FlickSpeed_EndStep(int32_t nSlot, float fAlong, float fAcross, bool bHolding);
// One step of a finger on the board in free air: its motion (the board control's dx, dy). The
// flick that lets the board go and flips it is read as the pop's is: steps each slower than a
// phone's flick that together carry the finger a sixth of the view's height, in one direction,
// within 128 ms make a relaxed flick. True from that step until the finger lifts.
bool FlickSpeed_AirStep(int32_t nSlot, float fDx, float fDy);
// A relaxed flick has started a pop: the travel that made it is spent.
void FlickSpeed_RelaxedPopStarted(int32_t nSlot);
// Whether the finger in nSlot has made a relaxed flick since it went down.
bool FlickSpeed_Relaxed(int32_t nSlot);
// Knocks sounded since the program started.
int32_t FlickSpeed_TooSlowCount();
