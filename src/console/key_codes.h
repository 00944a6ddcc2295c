// Key codes: every key press or pointer gesture reaches the program as one
// byte. A key with a character code is that code; a key without one arrives
// as 0 followed by its PC scan code, and the screens keep the scan code
// after seeing the 0, so one code space holds both. The toolkit adds codes
// for mouse gestures above them.
#pragma once

#include <cstdint>

namespace quire {

using KeyCode = uint8_t;

// Character keys.
constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyEsc = 27;

// Control keys, the letter's code less 64.
constexpr KeyCode KeyCtrlC = 3;
constexpr KeyCode KeyCtrlE = 5;
constexpr KeyCode KeyCtrlF = 6;
constexpr KeyCode KeyCtrlK = 11;
constexpr KeyCode KeyCtrlQ = 17;
constexpr KeyCode KeyCtrlR = 18;
constexpr KeyCode KeyCtrlX = 24;

// PC scan codes of the keys without a character code.
constexpr KeyCode ScanShiftTab = 15;
constexpr KeyCode ScanF1 = 59;
constexpr KeyCode ScanF2 = 60;
constexpr KeyCode ScanF3 = 61;
constexpr KeyCode ScanF4 = 62;
constexpr KeyCode ScanF5 = 63;
constexpr KeyCode ScanF6 = 64;
constexpr KeyCode ScanF7 = 65;
constexpr KeyCode ScanF8 = 66;
constexpr KeyCode ScanF9 = 67;
constexpr KeyCode ScanF10 = 68;
constexpr KeyCode ScanHome = 71;
constexpr KeyCode ScanUp = 72;
constexpr KeyCode ScanPgUp = 73;
constexpr KeyCode ScanLeft = 75;
constexpr KeyCode ScanRight = 77;
constexpr KeyCode ScanEnd = 79;
constexpr KeyCode ScanDown = 80;
constexpr KeyCode ScanPgDn = 81;
constexpr KeyCode ScanIns = 82;
constexpr KeyCode ScanDel = 83;
constexpr KeyCode ScanAlt1 = 120;  // Alt+1 .. Alt+9 follow in order
constexpr KeyCode ScanF11 = 133;
constexpr KeyCode ScanF12 = 134;
// No key of its own: a finished paste, announced to a line editor that
// accepts pastes (the text is fetched apart, see TakePaste).
constexpr KeyCode ScanPaste = 255;
// No key of its own: the terminal changed its size while a fitted view
// asked to hear of it (Backend::ReportResizes).
constexpr KeyCode ScanResize = 254;

// PC scan codes of the letter keys, a to z, which Alt+letter sends.
constexpr KeyCode LetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The toolkit's codes for mouse gestures (the pointer moved one way, the
// left or the right button).
constexpr KeyCode NavRight = 170;
constexpr KeyCode NavLeft = 171;
constexpr KeyCode NavDown = 172;
constexpr KeyCode NavUp = 173;
constexpr KeyCode NavAccept = 174;
constexpr KeyCode NavCancel = 175;

// Stored in CurrentKey to mean that no command is pending (the "~").
constexpr KeyCode NoKey = 126;

}  // namespace quire
