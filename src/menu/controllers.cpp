/*
 * Writes controllers.ini from a built-in text when there is none, and turns the text on the
 * clipboard into a room code kept in graphics.ini. For the first, ensure_controllers_file takes
 * the bytes from controllers_template, writes them to a temporary and renames that into place, so
 * a file already there is never overwritten. For the second, paste_room_code has
 * room_code_from_text pick the code out, writes two settings in a fixed order and loads the file
 * again. The two halves share no state.
 */
#include "menu/controllers.h"

#include <SDL3/SDL_clipboard.h>
#include <SDL3/SDL_stdinc.h>

#include <cstdint>

#include "base/ini.h"
#include "base/state.h"
#include "menu/pages.h"
#include "menu/status_line.h"
#include "platform/fs.h"
#include "platform/tree.h"

// [SECTION] controllers.ini

namespace {

// One element is one line of the file, without its line ending. Neighbouring literals with no
// comma between them are joined by the compiler, which is how long lines are wrapped here; a comma
// forgotten at the end of an element would fuse two lines of the INI. An empty literal gives a
// blank line.
constexpr const char* kTemplateLines[] = {
    "; Pads and keyboard for the native build. The game's pad code reads this file and reloads it "
    "within a second after it is saved.",
    "; Lines starting with ; or # are comments. Names are not case sensitive. Delete this file to "
    "get it written again.",
    ";",
    "; Find out what SDL sees:       vesk_native.exe --pad-test       (devices, GUIDs, live button "
    "names)",
    "; Map a pad by pressing keys:   vesk_native.exe --pad-map 1      (player 1; writes a [device "
    "<GUID>] section below)",
    ";",
    "; Buttons of the console's standard pad, as this file names them: A B X Y STICK_L STICK_R L R "
    "ZL ZR PLUS MINUS LEFT UP RIGHT DOWN",
    "; Sources on a pad SDL has a mapping for: south east west north back guide start leftstick "
    "rightstick leftshoulder",
    ";   rightshoulder dpup dpdown dpleft dpright misc1 rightpaddle1 leftpaddle1 rightpaddle2 "
    "leftpaddle2 touchpad misc2..misc6",
    ";   and the axes leftx lefty rightx righty lefttrigger righttrigger (leftx+ / leftx- = the "
    "positive / negative half).",
    "; Sources on any device (the device's own numbers, from 0): button<N>  axis<N>[+|-]  "
    "hat<N>up|right|down|left",
    "",
    "[general]",
    "; Face buttons. positional = the button in Quintor's A position (right) acts as A: right = A, "
    "bottom = B, top = X, left = Y.",
    ";   labels = the printed letter decides (an Xbox pad's A is the console pad's A; PlayStation: "
    "cross = A, circle = B, square = X, triangle = Y).",
    ";   auto = labels for every controller.",
    "layout = auto",
    "; Radial dead zone and outer zone of the sticks (fractions of full travel): inside the dead "
    "zone nothing, beyond the outer",
    "; zone full deflection; the stick is rescaled in between and its length is limited to 1 "
    "(circular gate).",
    "deadzone = 0.10",
    "outer_zone = 0.98",
    "; Trigger travel (0..1) from which ZL / ZR (or any axis mapped to a button) counts as "
    "pressed.",
    "trigger_threshold = 0.33",
    "; Vibration: on / off and a strength factor (0..2)",
    "rumble = on",
    "rumble_strength = 1.0",
    "; Trimo controllers on the console maker's Trimo adapter (also other makers' adapters in "
    "Tessel mode; the adapter needs its WinUSB driver):",
    ";   native = the game sees real Trimo controllers (as on the console); pro = the game sees "
    "the console's standard pads instead.",
    "trimo_style = native",
    "; Devices that must never be used (GUIDs from --pad-test; e.g. a keyboard receiver that "
    "presents itself as a joystick). One line per device:",
    "; ignore = 03000000efbe00006d04000000000000",
    "",
    "[players]",
    "; Which device is player 1..8: auto (first free slot when it connects; a pad that comes back "
    "gets its old slot if free),",
    "; a device GUID (from --pad-test; that slot is kept for that device) or none (nobody uses the "
    "slot).",
    "player1 = auto",
    "player2 = auto",
    "player3 = auto",
    "player4 = auto",
    "player5 = auto",
    "player6 = auto",
    "player7 = auto",
    "player8 = auto",
    "",
    "[keyboard]",
    "; auto = the first free player slot after the pads found at start (so a machine with one pad "
    "has pad = player 1, keyboard = player 2,",
    "; and without any pad the keyboard is player 1); 1..8 = that player (merged with the pad of "
    "that player); none = no keyboard.",
    "; The environment variable VESK_KEYBOARD_PLAYER (0 = none, 1..8) overrides this line. The "
    "keyboard counts only while the game window has the focus.",
    "player = auto",
    "; Keys: a letter or digit, LEFT UP RIGHT DOWN ENTER BACKSPACE SPACE TAB ESC SHIFT CTRL ALT = "
    "- "
    "NUM+ NUM- PAGEUP PAGEDOWN F1..F12,",
    "; NUM0..NUM9, or 0x<virtual key code>; none = unbound; up to three keys with commas. TAB "
    "(fast-forward), F1 (PC settings),",
    "; F11 (full screen) and F12 are taken. The mouse moves the hand (left button A, right button "
    "B, wheel zoom).",
    "scheme = pc",
    "A = ENTER, SPACE",
    "B = ESC, BACKSPACE, B",
    "X = X, M",
    "Y = Y, R",
    "L = Q",
    "R = E",
    "ZL = Z",
    "ZR = C",
    "PLUS = =, NUM+",
    "MINUS = -, NUM-",
    "STICK_L = none",
    "STICK_R = none",
    "LEFT = NUM4",
    "UP = NUM8",
    "RIGHT = NUM6",
    "DOWN = NUM2",
    "LSTICK_LEFT = A, LEFT",
    "LSTICK_UP = W, UP",
    "LSTICK_RIGHT = D, RIGHT",
    "LSTICK_DOWN = S, DOWN",
    "RSTICK_LEFT = J",
    "RSTICK_UP = I",
    "RSTICK_RIGHT = L",
    "RSTICK_DOWN = K",
    "",
    "; Per device (GUID from --pad-test). Every key is optional; what is missing falls back to "
    "[general] and the built-in default:",
    "; [device 03000000de280000ff11000000007801]",
    "; name = Example pad",
    "; layout = labels            ; positional | labels | auto",
    "; deadzone = 0.15",
    "; outer_zone = 0.95",
    "; trigger_threshold = 0.5",
    "; rumble = off",
    "; rumble_strength = 0.6",
    "; map.A = south, button7      ; any source(s) for a button of the console's standard pad; the "
    "button is pressed when any of them is",
    "; map.ZL = leftshoulder",
    "; axis.LX = leftx             ; which axis feeds a stick axis of the console's standard pad "
    "(LX LY RX RY)",
    "; invert.LY = on              ; flip it (up is already handled: SDL's y axis is "
    "down-positive)",
    "; map.LSTICK_LEFT = dpleft    ; a stick direction from its own source(s) (LSTICK_ / RSTICK_ "
    "LEFT UP RIGHT DOWN): a button",
    ";                             ; pushes the stick fully, an axis half as far as it is moved; "
    "the other direction keeps the axis",
    ";",
    "; Per kind of controller, the same keys: [type xbox] [type playstation] [type tessel] [type "
    "trimo] [type generic]",
    "; [type joystick] (a pad without an SDL mapping). Used for every connected controller of that "
    "kind; a [device] section wins.",
    "; The settings menu (F1 or Home, page Controls) writes these sections.",
};

}  // namespace

const std::string& controllers_template() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Every line ends in CRLF, the last one included.
    static const std::string text = [] {
        std::string all;
        for (const char* line : kTemplateLines)
            all.append(line).append("\r\n");
        return all;
    }();
    return text;
}

// True means that a regular file stands at the path on return, whoever wrote it. One that is
// already there is left alone, with the player's edits.
bool ensure_controllers_file(const std::filesystem::path& file) {
    if (platform::is_file(file)) return true;
    // The result is not looked at: without the folder the temporary cannot be written either, and
    // that is the failure returned below.
    platform::create_directories(file.parent_path());
    const std::string& text = controllers_template();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // The whole text goes into a temporary first, so that a reader of controllers.ini does not
    // meet a half-written file.
    const std::filesystem::path temp = platform::write_temporary_beside(file, {bytes, text.size()});
    if (temp.empty()) return false;
    // Not replacing matters when a file has appeared since the check at the top: that one is kept.
    if (platform::rename_no_replace(temp, file)) return true;
    // The temporary is of no more use. The rename may have failed because another writer was
    // first, which is still a success; a folder in the file's place gives false.
    platform::remove_file(temp);
    return platform::is_file(file);
}

// [SECTION] Room code

namespace {

constexpr size_t kCodeLength = 11;  // five, a hyphen, five

// Upper case only, so the caller raises letters first. The ranges are plain ASCII: bytes of
// accented letters fall outside them.
bool is_letter_or_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// Keeps the first ten ASCII letters and digits, raised to upper case, and drops what stands
// between them: "abcde 12345" and "ABCDE-12345" both give "ABCDE-12345". With fewer the result is
// shorter, so the caller can tell a whole code by its length alone.
std::string room_code_from_text(std::string_view text) {
    std::string code;
    for (char byte : text) {
        if (code.size() >= kCodeLength) break;
        char c = (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
        if (!is_letter_or_digit(c)) continue;
        // The hyphen is added only when a sixth character arrives, so "abcde" alone gives "ABCDE"
        // with no hyphen at its end. One in the text was skipped above and is not doubled.
        if (code.size() == 5) code.push_back('-');
        code.push_back(c);
    }
    return code;
}

void paste_room_code(LauncherState& state) {
    // SDL hands over memory that must go back through SDL_free. The code is a string of its own,
    // so the clipboard text can be freed before the code is used.
    char* clipboard = SDL_GetClipboardText();
    std::string code = room_code_from_text(clipboard ? clipboard : "");
    SDL_free(clipboard);

    // Eleven characters can only be ten letters or digits and the hyphen. Anything shorter leaves
    // graphics.ini unwritten.
    if (code.size() != kCodeLength) {
        set_status(state,
                   "No room code on the clipboard: copy the 10-character code your friend sent "
                   "(XXXXX-XXXXX).",
                   false);
    } else if (IniWrite written = state.graphics_ini.set("online_join", code);
               written != IniWrite::Written ||
               (written = state.graphics_ini.set("online_mode", "join")) != IniWrite::Written) {
        // A file refused when read is left as it was: the reason is that, not the write.
        std::string why = written == IniWrite::NotRead
                              ? ini_refusal(state.graphics_ini.read, "graphics.ini")
                              : std::string("graphics.ini cannot be written");
        // The code is written before the mode, and a failure there skips the mode, so Join is not
        // set without its code. The variable declared in the condition is still in scope here and
        // holds the result of whichever write failed.
        set_status(state, "Room code " + code + " could not be saved: " + why + ".", false);
    } else {
        set_status(state,
                   "Room code " + code +
                       " saved: LOCAL PLAY ONLINE is set to Join. Start the game and open "
                       "Local Play.",
                   true);
    }
    // What the file holds now, hand edits and all: a failed write left the lines it tried.
    state.graphics_ini.load(state.graphics_ini.path);
}
