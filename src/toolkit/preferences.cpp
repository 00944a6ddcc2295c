#include "toolkit/preferences.h"

namespace quire {

ReaderPreferences Preferences;

}  // namespace quire
