#pragma once
#include <windows.h>

// The program's entry logic; ends the process with exit code 0.
void StartUp();

// The pieces of start-up, each a function of its inputs so it can be tested.
bool IsPalLanguage(unsigned primaryLanguageId);
bool IsGermanLanguage(unsigned primaryLanguageId);
WORD ScaleDialogUnits(WORD units, double scale);
void FillDialogTemplate(double dpiScaleX, double dpiScaleY);
void SetLanguage(LANGID userLanguage);
void SetProgramFilesDirs();
void ComposeAboutText();
// The record's initial values, then steps 1 to 9 of start-up: everything
// before the window.
void PrepareAppState();
