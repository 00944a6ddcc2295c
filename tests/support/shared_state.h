// Every variable the program's parts share, put back to the value it has
// when the program starts, so that each test begins (and leaves) the
// program as a fresh run would have it.
#pragma once

namespace quire::testing {

// All but the devices: ActiveBackend and ActiveSpeaker are the fixture's to
// install, and stay as they are (the screen's reset draws through them).
void ResetSharedState();

}  // namespace quire::testing
