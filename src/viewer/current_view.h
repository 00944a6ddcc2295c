// The chapter view under way, as ViewChapter keeps it for the commands that
// need it: the search, which may move it to another entry, and the
// bookmarks. Internal to the viewer.
#pragma once

#include "viewer/viewer.h"

namespace quire {

ChapterView& CurrentView();

}  // namespace quire
