#include "runtime/score.h"

int32_t Score = 0;
int32_t Lives = -1;
double Health = 100.0;
bool Score_ShowCaption = true;
bool Score_ShowCaptionSet = false;
bool Lives_ShowCaption = false;
bool Health_ShowCaption = false;
RefString* Score_Caption = nullptr;
RefString* Lives_Caption = nullptr;
RefString* Health_Caption = nullptr;

namespace {

void Drop(RefString*& caption)
{
    if (caption != nullptr) caption->dec();
    caption = nullptr;
}

}  // namespace

void Run_ScoreState_Init()
{
    Run_ScoreState_Free();
    Score = 0;
    Lives = -1;
    Health = 100.0;
    Score_ShowCaption = true;
    Score_ShowCaptionSet = false;
    Lives_ShowCaption = false;
    Health_ShowCaption = false;
    Health_Caption = RefString::assign("Health: ");
}

void Run_ScoreState_Free()
{
    Drop(Score_Caption);
    Drop(Lives_Caption);
    Drop(Health_Caption);
}

// The form is drawn by the game itself on this platform: nothing to make.
void Run_Score::Create() {}
