#pragma once
// The legacy sound layer's null backend (null_audio.cpp): names once that
// it has no sound output.
void LegacySound_ReportNoOutput();
