// The walks forward through the chapter that go on past the window: the End
// command and the search scan. Internal to the viewer.
#pragma once

namespace quire {

// The End command: walks BottomLine to the chapter's last line, sliding the
// window on as it goes.
void EndWalk();
// Scans for the upper-cased InputText from slot 1 on; called by
// SearchCommand once the text is asked for.
void SearchLoop();

}  // namespace quire
