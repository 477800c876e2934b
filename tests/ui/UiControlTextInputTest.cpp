/*
 * Checks the text input control against the one global text field, g_textBox, that it steers. The
 * fixture builds a manager, a form and a reset field. Each test then adds or constructs an input,
 * drives it through Show, SetText, GetText or Update, and reads the result from g_textBox or from
 * the global keyboard callbacks. The field works in view points and the control in UI units, so
 * expected frames are half the control's numbers. As field and callbacks are shared by all tests,
 * they are reset around each one.
 */
#include "ui/UiControlTextInput.h"

#include "UiTestManager.h"
#include "support/GLTest.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/UiForm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Empty bodies: the tests tell these three apart by address alone.
void CallbackA(void*) {}
void CallbackB(void*) {}
void CallbackC(void*) {}

// A 320 x 480-point view over the 640 x 960 UI of the test manager, with a screen that owns the
// input at (40, 300, 560, 55).
class UiControlTextInputTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		pManager = std::make_unique<UiTestManager>();
		// 320 points over 640 units and 480 over 960 give 0.5 points per unit on both axes.
		Keyboard_SetViewSize(320.0f, 480.0f);
		g_textBox = TextField();
		g_pfnKeyboardOnStartEditingCallback = nullptr;
		g_pfnKeyboardOnEndEditingCallback = nullptr;
		g_pfnKeyboardOnChangeCallback = nullptr;
		pForm = std::make_unique<UiForm>(&factory);
		pForm->nState = UiForm::eState_Open;
	}

	void TearDown() override
	{
		// The form goes first, so that its controls are destroyed while the manager and the text
		// field still exist.
		pForm.reset();
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		pManager.reset();
	}

	UiControlTextInput* AddInput()
	{
		// Handed to the form below and never deleted by the tests; the returned pointer is good
		// only as long as pForm.
		UiControlTextInput* pInput = new UiControlTextInput(pForm.get());
		pInput->SetPosition(40, 300);
		pInput->SetSize(560, 55);
		pForm->AddManagedControl(*pInput);
		return pInput;
	}

	static void ExpectFrame(float x, float y, float w, float h)
	{
		EXPECT_FLOAT_EQ(g_textBox.fX, x);
		EXPECT_FLOAT_EQ(g_textBox.fY, y);
		EXPECT_FLOAT_EQ(g_textBox.fWidth, w);
		EXPECT_FLOAT_EQ(g_textBox.fHeight, h);
	}

	std::unique_ptr<UiTestManager> pManager;
	// Declared before pForm, which is given its address: members are destroyed in reverse order,
	// so the factory outlives the form.
	UiFormFactory factory;
	std::unique_ptr<UiForm> pForm;
};

}

TEST_F(UiControlTextInputTest, ConstructionParksTheFieldOutsideTheUiAndTakesOverTheCallbacks)
{
	g_pfnKeyboardOnStartEditingCallback = CallbackA;
	g_pfnKeyboardOnChangeCallback = CallbackB;
	UiControlTextInput* pInput = AddInput();
	// Half a point beyond the right and bottom edges of the 320 x 480 view.
	ExpectFrame(320.5f, 480.5f, 50.0f, 50.0f);
	EXPECT_EQ(g_bKeyboardAutoClose, 1);
	EXPECT_EQ(g_textBox.nAlignment, TextField::eAlign_Left);
	EXPECT_EQ(pInput->pfnSavedStartEditing, CallbackA);
	EXPECT_EQ(pInput->pfnSavedChange, CallbackB);
	EXPECT_EQ(g_pfnKeyboardOnStartEditingCallback, nullptr);
	EXPECT_EQ(g_pfnKeyboardOnChangeCallback, nullptr);
	EXPECT_TRUE(pInput->bShown && pInput->bMoving && pInput->bOpaque);
}

TEST_F(UiControlTextInputTest, ShowingPlacesTheFieldOverTheControlAndHidingKeepsItsText)
{
	UiControlTextInput* pInput = AddInput();
	pInput->text = L"kept";
	pInput->Show(true);
	ExpectFrame(20.0f, 150.0f, 280.0f, 27.5f);
	EXPECT_EQ(g_textBox.text, U"kept");
	EXPECT_TRUE(g_textBox.bInView);
	EXPECT_TRUE(g_textBox.bBorder && g_textBox.bOpaque);
	EXPECT_EQ(g_textBox.background, UiColour::WHITE);

	// Stands in for the user's typing; hiding copies it back into the control's own text.
	g_textBox.text = U"typed";
	pInput->Show(false);
	EXPECT_EQ(std::wstring(pInput->text.GetChars()), L"typed");
	EXPECT_FALSE(g_textBox.bInView);

	pInput->bOpaque = false;
	pInput->Show(true);
	EXPECT_FALSE(g_textBox.bBorder || g_textBox.bOpaque);
	EXPECT_EQ(g_textBox.background.a, 0.0f);
}

TEST_F(UiControlTextInputTest, AnInputInsideAPanelPlacesTheFieldAtItsAbsoluteRectangle)
{
	UiControl* pPanel = new UiControl;
	pPanel->SetPosition(0, 155);
	pPanel->SetSize(640, 660);
	pForm->AddManagedControl(*pPanel);
	UiControlTextInput* pInput = new UiControlTextInput(pForm.get());
	pInput->SetPosition(40, 100);
	pInput->SetSize(560, 55);
	pPanel->AddManagedControl(*pInput);
	pInput->Show(true);
	// Panel and input offsets add up before scaling: y is (155 + 100) * 0.5 = 127.5.
	ExpectFrame(20.0f, 127.5f, 280.0f, 27.5f);
}

TEST_F(UiControlTextInputTest, SetTextReadsTheGameBytesAndLeavesTheKeptText)
{
	UiControlTextInput* pInput = AddInput();
	pInput->text = L"kept";
	// The literal is split because b is a hex digit and would otherwise be read as part of the
	// \x80 escape.
	pInput->SetText("a\x80" "b\xE9");
	EXPECT_EQ(g_textBox.text, U"a\u20ACb\u00E9");
	EXPECT_EQ(std::wstring(pInput->text.GetChars()), L"kept");
	pInput->SetText(nullptr);
	EXPECT_TRUE(g_textBox.text.empty());
}

struct GetTextCase
{
	const char* szName;
	std::u32string text;
	int nSize;
	std::string expected;   // the whole buffer
};

class UiControlTextInputGetText : public UiControlTextInputTest, public ::testing::WithParamInterface<GetTextCase> {};

TEST_P(UiControlTextInputGetText, WritesTheGameBytesWithinTheBuffer)
{
	const GetTextCase& c = GetParam();
	UiControlTextInput* pInput = AddInput();
	g_textBox.text = c.text;
	char pBuffer[20];
	// The filler shows any write past nSize. With a size of 0 or less, even the first byte must
	// keep it.
	memset(pBuffer, '#', sizeof pBuffer);
	pInput->GetText(pBuffer, c.nSize);
	EXPECT_EQ(std::string(pBuffer, c.expected.size()), c.expected);
	EXPECT_EQ(pBuffer[c.expected.size()], '#') << "nothing beyond the buffer";
}

// Unused bytes are zeroed and the last one is kept for the terminator, so ten characters in eight
// bytes leave seven. Byte 0x80 means the euro sign, so the character U+0080 has no byte of its own
// and becomes '?'. The expected strings pass their length because they contain zeros.
INSTANTIATE_TEST_SUITE_P(UiControlTextInput, UiControlTextInputGetText, ::testing::Values(
	GetTextCase{"EuroAndLatin1", U"Zo\u00EB \u20AC!", 16, std::string("Zo\xEB \x80!\0\0\0\0\0\0\0\0\0\0", 16)},
	GetTextCase{"TenCharactersIntoEightBytes", U"0123456789", 8, std::string("0123456\0", 8)},
	GetTextCase{"BeyondLatin1", U"\u6F22", 4, std::string("?\0\0\0", 4)},
	GetTextCase{"ByteEightyIsNotTheEuro", U"\u0080", 2, std::string("?\0", 2)},
	GetTextCase{"SizeZero", U"abc", 0, ""},
	GetTextCase{"SizeNegative", U"abc", -5, ""}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST_F(UiControlTextInputTest, TheOwnersAlphaReachesTheFieldAtTheNextUpdate)
{
	UiControlTextInput* pInput = AddInput();
	pInput->Show(true);
	pForm->fAlpha = 0.5f;
	EXPECT_EQ(g_textBox.fAlpha, 1.0f);
	pForm->Update(0.016f);
	EXPECT_EQ(g_textBox.fAlpha, 0.5f);
}

TEST_F(UiControlTextInputTest, TheFieldFollowsASlideOnlyWhileTheControlMoves)
{
	UiControlTextInput* pInput = AddInput();
	pInput->CreateElasticMoverToCurrentX(1024, 0.25f);
	pInput->Show(false);
	// A marker that no placement here would produce, so any move of the field shows.
	g_textBox.fX = 7.0f;

	// Hidden, on a screen that is not closing: the field is never moved.
	pForm->OnOpen();
	for (int n = 0; n < 20; ++n)
		pForm->Update(0.016f);
	EXPECT_EQ(g_textBox.fX, 7.0f);

	pInput->Show(true);
	pForm->nState = UiForm::eState_Closing;
	pForm->OnClose();
	float fPrevious = g_textBox.fX;
	int nUpdates = 0;
	// The limit of 40 makes a slide that never ends fail the checks below instead of hanging the
	// test.
	while (pForm->IsAnimating() && nUpdates < 40)
	{
		pForm->Update(0.016f);
		++nUpdates;
		// The update that ends the slide is not compared here; the field's final place is checked
		// after the loop.
		if (pForm->IsAnimating())
		{
			EXPECT_FLOAT_EQ(g_textBox.fX, float(pInput->nX) * 0.5f) << "update " << nUpdates;
			EXPECT_GE(g_textBox.fX, fPrevious);
			fPrevious = g_textBox.fX;
		}
	}
	EXPECT_EQ(pInput->nX, 1024);
	// Placed once more where the control came to rest, then left alone.
	pForm->Update(0.016f);
	EXPECT_FLOAT_EQ(g_textBox.fX, 512.0f);
	EXPECT_FALSE(pInput->bMoving);
	g_textBox.fX = 3.0f;
	pForm->Update(0.016f);
	EXPECT_EQ(g_textBox.fX, 3.0f);
}

TEST_F(UiControlTextInputTest, ATurnedUiTurnsTheSlideOffsetAboutTheRestingPlace)
{
	UiControlTextInput* pInput = AddInput();
	pInput->Show(true);
	pManager->fUiRotation = 90.0f;
	// Resting at F (40, 300), sliding from P (540, 300).
	UiMoverElastic* pMover = pInput->CreateElasticMoverToCurrentX(540, 0.25f);
	pMover->nState = UiMoverElastic::eState_Forward;
	pInput->nX = 540;
	// A zero time step places the field without advancing the slide. The rest position is (20,
	// 150) in points and the offset 500 * 0.5 = 250 along x; turned by 90 degrees it points down
	// y, giving (20, 400).
	pInput->Update(0.0f);
	EXPECT_FLOAT_EQ(g_textBox.GetShownX(), 20.0f);
	EXPECT_FLOAT_EQ(g_textBox.GetShownY(), 400.0f);
	EXPECT_NEAR(g_textBox.fRotation, 1.5707963f, 1e-5f);
	pManager->fUiRotation = 0.0f;
}

TEST_F(UiControlTextInputTest, InputsHandTheCallbacksBackInReverseOrder)
{
	g_pfnKeyboardOnStartEditingCallback = CallbackA;
	g_pfnKeyboardOnEndEditingCallback = CallbackB;
	// Not added to the form, so the test owns both inputs and chooses the order of their
	// destruction.
	auto pA = std::make_unique<UiControlTextInput>(pForm.get());
	g_pfnKeyboardOnStartEditingCallback = CallbackC;
	// Saves CallbackC for the start but null for the end, since constructing pA had cleared that
	// one.
	auto pB = std::make_unique<UiControlTextInput>(pForm.get());
	g_pfnKeyboardOnStartEditingCallback = CallbackB;
	// Overwrites the CallbackB set just above with the saved CallbackC. Destroying pA first would
	// leave pB's saved values in place at the end.
	pB.reset();
	EXPECT_EQ(g_pfnKeyboardOnStartEditingCallback, CallbackC);
	EXPECT_EQ(g_pfnKeyboardOnEndEditingCallback, nullptr);
	pA.reset();
	EXPECT_EQ(g_pfnKeyboardOnStartEditingCallback, CallbackA);
	EXPECT_EQ(g_pfnKeyboardOnEndEditingCallback, CallbackB);
	EXPECT_FALSE(g_textBox.bInView);
}

namespace
{
int s_nEndsHeard = 0;
void CountEnd(void*)
{
	++s_nEndsHeard;
}
}

TEST_F(UiControlTextInputTest, DestroyingAnInputWhileEditingTellsTheEarlierCallbacksNotItsScreens)
{
	s_nEndsHeard = 0;
	g_pfnKeyboardOnEndEditingCallback = CountEnd;
	auto pInput = std::make_unique<UiControlTextInput>(pForm.get());
	g_pfnKeyboardOnEndEditingCallback = CallbackC;   // the screen's own
	pInput->Show(true);
	Keyboard_BeginEditing();
	// The saved callbacks must be back before editing ends: in the other order CallbackC would
	// hear the end and the count would stay 0.
	pInput.reset();
	EXPECT_FALSE(g_textBox.bEditing);
	EXPECT_EQ(s_nEndsHeard, 1);
	EXPECT_EQ(g_pfnKeyboardOnEndEditingCallback, CountEnd);
}
