// The main window's resources.
#include "res/frame_resources.h"

#include "res/resource_ids.h"

namespace {

// The tables read best one entry, and one row of pixels, per line.
// clang-format off

constexpr MenuItemResource kFileMenu[] = {
    {"&Start exporting\tCtrl+S", ID_START_EXPORTING},
    {"", 0},
    {"&Open job...", ID_OPEN_JOB},
    {"Save &job...", ID_SAVE_JOB},
    {"Copy command &line", ID_COPY_COMMAND_LINE},
    {"", 0},
    {"E&xit", ID_APP_EXIT},
};

constexpr MenuItemResource kEditMenu[] = {
    {"&Undo\tCtrl+Z", ID_EDIT_UNDO},
    {"", 0},
    {"Cu&t\tCtrl+X", ID_EDIT_CUT},
    {"&Copy\tCtrl+C", ID_EDIT_COPY},
    {"&Paste\tCtrl+V", ID_EDIT_PASTE},
};

constexpr MenuItemResource kHelpMenu[] = {
    {"&About ...", ID_APP_ABOUT},
};

constexpr MenuResource kMainMenu[] = {
    {"&File", kFileMenu},
    {"&Edit", kEditMenu},
    {"&Help", kHelpMenu},
};

constexpr int kToolbarButtons[] = {
    ID_START_EXPORTING, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_APP_ABOUT,
};

// Black, the dark colours, light grey, dark grey, the bright colours, white.
constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Start exporting (a table and an arrow out of it), Cut, Copy, Paste, About.
constexpr const char* kToolbarRows[] = {
    "....................08....80....000000000..........000000..............44.......",
    "00000000000.........08....80....0fffffff0..........0ffff0...........44cccc44....",
    "04444044440.........08....80....0f88888f0.......000077770000.......4cccccccc4...",
    "04444044440..........08..80.....0fffffff0.......033000000330......4cccffffccc4..",
    "00000000000..........08..80.....0f88888f0.......033333333330.....4cccffccffccc4.",
    "0ffff0ffff0...........0880......0fffff4444444444033333333330.....4ccccccccffcc4.",
    "0ffff0ffff0...........0..0......0f88884ffffffff40333334444444444.ccccccccffcccc.",
    "000000000002...........00.......0fffff4f444444f40333334ffffffff44cccccccffccccc4",
    "0ffff0ffff022..........00.......0f88884ffffffff40333334f444444f44ccccccffcccccc4",
    "0ffff0ffff02a2.....444.44.444...0fffff4f444444f40333334ffffffff4.ccccccffcccccc.",
    "0ffff022222aaa2...44.44..44.44..0000004ffffffff40333334f444444f4.4cccccccccccc4.",
    "0000002aaaaaaaa2.44...4444...44.......4f444444f40333334ffffffff4.4cccccffccccc4.",
    "......22222aaa2..4.....44.....4.......4ffffffff40333334f444444f4..4ccccffcccc4..",
    "...........2a2...44...4444...44.......4f444444f40333334ffffffff4...4cccccccc4...",
    "...........22.....44.44..44.44........4ffffffff40333334ffffffff4....44cccc44....",
    "...........2.......444....444.........44444444440000004444444444.......44.......",
};

constexpr const char* kIcon32Rows[] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "...0000000000...................",
    "..0eeeeeeeeee0....0000000000000.",
    ".06eeeeeeeeee60...0fffffffffff0.",
    ".06666666666660...0fffffffffff0.",
    ".06666666666660...0f444444444f0.",
    ".06666666666660...0fffffffffff0.",
    ".06666666666660.2.0fffffffffff0.",
    ".06666666666660.220f888888888f0.",
    ".06666666666660.2a2fffffffffff0.",
    ".06666666666660.2aa2ffffffffff0.",
    ".00666666666600.2aaa288888888f0.",
    ".060000002222222aaaaa2ffffffff0.",
    ".066666662aaaaaaaaaaaa2fffffff0.",
    ".066666662222222aaaaa28888888f0.",
    ".06666666666660.2aaa2fffffffff0.",
    ".06666666666660.2aa2ffffffffff0.",
    ".00666666666600.2a2f888888888f0.",
    ".06000000000060.220fffffffffff0.",
    ".06666666666660.2.0fffffffffff0.",
    ".06666666666660...0f888888888f0.",
    "..066666666660....0fffffffffff0.",
    "...0000000000.....0fffffffffff0.",
    "..................0f888888888f0.",
    "..................0fffffffffff0.",
    "..................0fffffffffff0.",
    "..................0000000000000.",
    "................................",
    "................................",
};

constexpr const char* kIcon16Rows[] = {
    "................",
    "................",
    ".000000..0000000",
    ".0eeee0..0fffff0",
    "06eeee60.0fffff0",
    "06666660.2f888f0",
    "06666660.22ffff0",
    "066622222aa2fff0",
    "06662aaaaaaa28f0",
    "066622222aa2fff0",
    "06666660.22ffff0",
    ".066660..2f888f0",
    ".000000..0fffff0",
    ".........0fffff0",
    ".........0fffff0",
    ".........0000000",
};
constexpr PixelArt kIcon[] = {
    {32, 32, kIcon32Rows},
    {16, 16, kIcon16Rows},
};

constexpr std::uint8_t kCtrl = kAccelControl;
constexpr std::uint8_t kShift = kAccelShift;
constexpr std::uint8_t kAlt = kAccelAlt;

constexpr AcceleratorResource kAccelerators[] = {
    {'C', kCtrl, ID_EDIT_COPY},
    {'V', kCtrl, ID_EDIT_PASTE},
    {0x08, kAlt, ID_EDIT_UNDO},
    {0x2E, kShift, ID_EDIT_CUT},
    {0x75, 0, ID_NEXT_PANE},
    {0x75, kShift, ID_PREV_PANE},
    {0x2D, kCtrl, ID_EDIT_COPY},
    {0x2D, kShift, ID_EDIT_PASTE},
    {'X', kCtrl, ID_EDIT_CUT},
    {'Z', kCtrl, ID_EDIT_UNDO},
    // The File menu promises Ctrl+S for "Start exporting".
    {'S', kCtrl, ID_START_EXPORTING},
};

constexpr VersionResource kVersion = {
    "1, 0, 0, 1",
    "1, 0, 0, 1",
    "Quendal",
    "MORLIN MFC Application",
    "MORLIN",
    "Copyright \u00a9 Quendal",
    "MORLIN.EXE",
    "MORLIN Application",
};

// clang-format on

}  // namespace

std::span<const MenuResource> MainMenu() { return kMainMenu; }

std::span<const int> MainToolbarButtons() { return kToolbarButtons; }

std::span<const std::uint32_t> StandardPalette() { return kPalette; }

PixelArt MainToolbarBitmap() { return {5 * kToolbarImageSize, kToolbarImageSize, kToolbarRows}; }

std::span<const PixelArt> MainIcon() { return kIcon; }

std::span<const AcceleratorResource> MainAccelerators() { return kAccelerators; }

const VersionResource& MainVersion() { return kVersion; }
