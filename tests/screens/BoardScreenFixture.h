#pragma once

// The board screens over the game's board (no body: the screens only dress and turn it), a
// private pictures folder, and the picker state, the board preview and the board-customisation
// state put back as they were afterwards.

#include "ScreenFixture.h"

#include "board/Skateboard.h"
#include "game/board/PictureFile.h"
#include "game/frame/GameFrame.h"
#include "media/Image.h"
#include "media/ImagePicker.h"
#include "online/VlServer.h"
#include "platform/PictureFolder.h"
#include "screens/UiFormBoardCustomisation.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"

#include <lodepng.h>

#include <cstring>
#include <string>
#include <vector>

class BoardScreenFixture : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_pSkateboard = new Skateboard(nullptr, 4);
		PictureFolder_Set(sPictures.c_str());
		g_bSkateboardRenderHack = false;
		g_fSkateboardRenderHackTargetAngle = 0.0f;
		g_fSkateboardRenderHackAngle = 0.0f;
	}

	void TearDown() override
	{
		ScreenFixture::TearDown();
		Image_Free(g_imagePicker.pPickedImage);
		g_imagePicker = ImagePickerState();
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		PictureFolder_Set(nullptr);
		g_bSkateboardRenderHack = bHackBefore;
		g_fSkateboardRenderHackTargetAngle = fTargetBefore;
		g_fSkateboardRenderHackAngle = fAngleBefore;
		UiFormBoardCustomisation::s_eImageLoadType = UiFormBoardCustomisation::eLoadNothing;
		UiFormBoardCustomisation::s_bWaitingForFileLoad = false;
		UiFormBoardCustomisation::bBusy = false;
		g_bErrorSavingImage = false;
	}

	// A flat picture (24 or 32 bits) the caller or the picker state owns.
	static Image* NewPicture(int nWidth, int nHeight, int nBits, unsigned char nValue)
	{
		Image* pImage = new Image;
		pImage->nWidth = nWidth;
		pImage->nHeight = nHeight;
		pImage->nBitsPerPixel = nBits;
		const size_t nBytes = size_t(nWidth) * size_t(nHeight) * size_t(nBits / 8 > 0 ? nBits / 8 : 1);
		pImage->pPixels = new unsigned char[nBytes];
		memset(pImage->pPixels, nValue, nBytes);
		return pImage;
	}

	// The picture file of a side for the board slot, as the game writes it.
	static std::string PictureFileName(PictureKind eKind, int nSlot)
	{
		char szName[k_nPictureFileNameSize];
		PictureFile_Name(eKind, VlServer_nUserId, nSlot, szName);
		return szName;
	}

	bool WritePictureFile(PictureKind eKind, int nSlot) const
	{
		Image* pImage = NewPicture(8, 4, 24, 90);
		const bool bWritten = PictureFile_Write(PictureFileName(eKind, nSlot).c_str(), eKind, *pImage);
		Image_Free(pImage);
		return bWritten;
	}

	bool DocumentExists(const std::string& sName) const
	{
		return !TempFolders::ReadFile(temp.sDocuments + "/" + sName).empty();
	}

	// A small PNG in the pictures folder.
	bool WritePicturesPng(const std::string& sRelative, unsigned char nValue = 120) const
	{
		std::vector<unsigned char> png;
		const std::vector<unsigned char> pixels(16 * 8 * 3, nValue);
		if (lodepng::encode(png, pixels, 16, 8, LCT_RGB, 8) != 0)
			return false;
		return TempFolders::WriteFile(sPictures + "/" + sRelative, std::string(png.begin(), png.end()));
	}

	// The open popup's text, or "" when the top screen is no message or question.
	std::wstring PopupText() const
	{
		UiForm* pTop = pManager->GetTopForm();
		if (dynamic_cast<UiFormPopupMessage*>(pTop) == nullptr && dynamic_cast<UiFormPopupYesOrNo*>(pTop) == nullptr)
			return std::wstring();
		return Text(static_cast<UiFormZembra*>(pTop)->title.text);
	}

	std::wstring TextOf(int nTextId) const { return Text(g_localisationManager.GetText(nTextId)); }

	void AnswerTopQuestion(bool bYes)
	{
		auto* pQuestion = dynamic_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
		ASSERT_NE(pQuestion, nullptr);
		Steps(30);
		Tap(bYes ? pQuestion->yesButton : pQuestion->noButton);
	}

	// Closes the open message with its OK button and updates until the screen below is on top again.
	void DismissMessage()
	{
		auto* pMessage = dynamic_cast<UiFormPopupMessage*>(pManager->GetTopForm());
		ASSERT_NE(pMessage, nullptr);
		UiForm* pBelow = static_cast<UiForm*>(pMessage->pParent);
		Steps(30);
		Tap(pMessage->okButton);
		for (int n = 0; n < 120 && pManager->GetTopForm() != pBelow; ++n)
			Steps(1);
		ASSERT_EQ(pManager->GetTopForm(), pBelow);
	}

	// Updates until the top screen is the factory's and open; false when it never is.
	bool TopIs(UiFormFactory* pFactory, int nMostSteps = 120)
	{
		return UpdateUntilOpen(pFactory, nMostSteps) != nullptr;
	}

	const std::string sPictures = temp.sRoot + "/Pictures";
	const bool bHackBefore = g_bSkateboardRenderHack;
	const float fTargetBefore = g_fSkateboardRenderHackTargetAngle;
	const float fAngleBefore = g_fSkateboardRenderHackAngle;
};
