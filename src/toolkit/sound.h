// The four sound cues; each plays to its end, silent while SoundOn is false.
#pragma once

namespace quire {

void ClickSound();
void FoundSound();
void OpenSound();
void CloseSound();

}  // namespace quire
