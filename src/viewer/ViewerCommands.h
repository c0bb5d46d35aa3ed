#pragma once

// The numbers of the viewer's commands, and the words its command rows
// (viewer/CommandRow.h, the table in CPhotoView::CommandRows) are written
// in: a key with its modifiers, and the guards a command runs before its
// handler.
namespace viewer_cmd {
enum : int
{
    // Top level and frame.
    ID_EXIF_INFO = 32825,
    ID_FILE_PROPERTIES = 32823,
    ID_SHOW_MAIN = 132,
    ID_OPTIONS = 144,
    ID_HELP = 32798,
    ID_EXIT_VIEW = 133,
    // Browse.
    ID_PREV = 135,
    ID_NEXT = 136,
    ID_FIRST = 137,
    ID_LAST = 138,
    ID_SLIDE_START = 139,
    ID_SLIDE_STOP = 140,
    ID_SHOW_BACKUP = 227,
    ID_SWITCH_FONTS = 32888,
    // Jump.
    ID_JUMP_DIALOG = 32773,
    ID_PREV_DAY = 32817,
    ID_NEXT_DAY = 32818,
    ID_PREV_SUMMARY = 32819,
    ID_NEXT_SUMMARY = 32820,
    ID_PREV_DETAIL = 32821,
    ID_NEXT_DETAIL = 32822,
    ID_HISTORY_PREV = 32834,
    ID_HISTORY_NEXT = 32835,
    ID_PREV_FOLDER = 32850,
    ID_NEXT_FOLDER = 32849,
    // Display.
    ID_FORMAT_NAMES = 173,
    ID_TOGGLE_INFO = 32893,
    ID_HISTOGRAM = 32895,
    ID_HISTOGRAM_RGB = 32899,
    ID_PIXEL_COLOUR = 32901,
    ID_REFRESH = 32772,
    ID_AUTO_ROTATE = 32903,
    ID_ZOOM_FIT_ENLARGE = 32784,
    ID_ZOOM_IN = 32781,
    ID_ZOOM_OUT = 32782,
    ID_ZOOM_BEST_FIT = 32783,
    ID_ZOOM_ACTUAL = 32785,
    // Select.
    ID_MARK = 211,
    ID_MARK_ALL = 32862,
    ID_UNMARK_ALL = 32863,
    ID_INVERT_MARKS = 32864,
    ID_COMPLEX_SELECT = 32856,
    ID_RANGE_START = 32858,
    ID_RANGE_END = 32860,
    ID_ARCHIVE = 32868,
    ID_EXPORT_NAMES = 32912,
    ID_PREV_MARKED = 217,
    ID_NEXT_MARKED = 218,
    ID_FIRST_MARKED = 219,
    ID_LAST_MARKED = 220,
    // Rename.
    ID_RENAME = 32771,
    ID_REPEAT_RENAME = 32841,
    ID_NEXT_UNFORMATTED = 146,
    // Edit, mail.
    ID_RESIZE = 32797,
    ID_CROP = 32902,
    ID_COPY = 32796,
    ID_COPY_NAME = 32894,
    ID_MAIL = 213,
    ID_COMBINED = 32853,
    ID_MINIMIZE = 32839,
    ID_UNDO = 32799,
    ID_REDO = 32800,
    ID_EDIT_RAW = 32861,
    ID_EDITOR1 = 32775,
    ID_EDITOR2 = 32779,
    ID_EDITOR3 = 32777,
    ID_EDITOR4 = 32778,
    // Rotate.
    ID_ROTATE90 = 32830,
    ID_ROTATE180 = 32833,
    ID_ROTATE270 = 32832,
    ID_SAVE_UPRIGHT = 32831,
    // Filters, in the order of their effects (1 to 19).
    ID_MORE_CONTRAST = 32900,
    ID_LESS_CONTRAST = 32896,
    ID_MORE_BRIGHTNESS = 32898,
    ID_LESS_BRIGHTNESS = 32897,
    ID_MORE_SATURATION = 32837,
    ID_LESS_SATURATION = 32836,
    ID_EQUALIZE = 32892,
    ID_AUTO_CONTRAST = 32890,
    ID_AUTO_COLOUR = 32885,
    ID_NORMALIZE = 32887,
    ID_SOFTEN = 32906,
    ID_SHARPEN = 32904,
    ID_BLUR = 32907,
    ID_EMBOSS = 32908,
    ID_ENGRAVE = 32910,
    ID_EDGES = 32909,
    ID_DOTS = 32911,
    ID_RIPPLE = 32866,
    ID_GREY = 32905,
    // Wallpaper.
    ID_WALLPAPER_CENTER = 32789,
    ID_WALLPAPER_TILE = 32790,
    ID_WALLPAPER_STRETCH = 32791,
    // File.
    ID_COPY_MOVE = 32792,
    ID_DELETE = 32780,
    ID_DELETE_COMPANIONS = 32851,
    ID_DUPLICATE = 32808,
    ID_REPLACE = 32828,
    ID_INSERT = 32829,
    ID_UNDO_DELETE = 32844,
};
} // namespace viewer_cmd

// Modifier bits of a key.
namespace accel {
constexpr unsigned kNone = 0;
constexpr unsigned kCtrl = 1;
constexpr unsigned kShift = 2;
constexpr unsigned kAlt = 4;
} // namespace accel

// A key (virtual-key code, viewer/VirtualKeys.h) with exactly these modifiers.
struct ViewerKeyChord
{
    unsigned key = 0;
    unsigned modifiers = accel::kNone;

    friend constexpr bool operator==(const ViewerKeyChord&, const ViewerKeyChord&) = default;
};

// The guards a command runs before it does anything, in this order; each
// that fails shows its own message and ends the command. A command that
// changes a file has the modification guard, whether it comes from a key,
// the menu or another window.
namespace viewer_guard {
constexpr unsigned kNone = 0;
constexpr unsigned kRaw = 1;    // not a camera RAW picture (IsEditablePicture)
constexpr unsigned kModify = 2; // the options allow changes, no backup shown (CanModifyPicture)
constexpr unsigned kFile = 4;   // the file is still there (EnsureCurrentFileExists)
// The file at the shown path is still the one decoded (IsShownFileIntact):
// a command that deletes, moves, renames or writes over it by name.
constexpr unsigned kShown = 8;
constexpr unsigned kEdit = kRaw | kModify | kFile;
constexpr unsigned kChange = kModify | kFile | kShown;
} // namespace viewer_guard
