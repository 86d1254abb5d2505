/*
 * Names the numbers under which the builder fetches its wording from the language bundle, for
 * example with orquil::lang::LoadString(IDS_BUILDER_SECONDS). A number is the key to its text, so
 * changing one here loads a different text unless the bundle changes with it. The constants are
 * grouped by where they are used and not by value, so neighbours can lie far apart.
 */
#pragma once
// Language texts of the slideshow builder's pages and dialogs.

#include "platform/base/WinTypes.h"

namespace orquil::builder {

// Sheet and page headers.
inline constexpr UINT IDS_BUILDER_TITLE = 1555;
// A subtitle cannot be computed from its title, because the distance differs: 1470 goes with 1473,
// but 819 with 820 and 1475 with 1476.
inline constexpr UINT IDS_BUILDER_FILES_TITLE = 1470;
inline constexpr UINT IDS_BUILDER_FILES_SUBTITLE = 1473;
inline constexpr UINT IDS_BUILDER_SLIDES_TITLE = 819;
inline constexpr UINT IDS_BUILDER_SLIDES_SUBTITLE = 820;
inline constexpr UINT IDS_BUILDER_SETTINGS_TITLE = 1471;
inline constexpr UINT IDS_BUILDER_SETTINGS_SUBTITLE = 1474;
inline constexpr UINT IDS_BUILDER_OUTPUT_TITLE = 1475;
inline constexpr UINT IDS_BUILDER_OUTPUT_SUBTITLE = 1476;
inline constexpr UINT IDS_BUILDER_BUILD_TITLE = 1469;
inline constexpr UINT IDS_BUILDER_BUILD_SUBTITLE = 1472;

// Messages.
inline constexpr UINT IDS_BUILDER_DELAY_INVALID = 33;
inline constexpr UINT IDS_BUILDER_PROJECT_UNREADABLE = 57;
inline constexpr UINT IDS_BUILDER_PROJECT_MISSING = 58;
inline constexpr UINT IDS_BUILDER_PROJECT_UNWRITTEN = 59;
inline constexpr UINT IDS_BUILDER_FILES_MISSING = 60;
inline constexpr UINT IDS_BUILDER_PROJECT_FILTER = 61;
inline constexpr UINT IDS_BUILDER_REPLACE_FILE = 68;
// CAudioFileDialog splits its filter text at the bars and needs two non-empty parts, otherwise it
// sets no name filter. "Name|*.wav;*.mp3||" becomes "Name (*.wav *.mp3)" there.
inline constexpr UINT IDS_BUILDER_AUDIO_FILTER = 77;
inline constexpr UINT IDS_BUILDER_BAD_CHARACTERS = 619;
inline constexpr UINT IDS_BUILDER_PROGRAM_FILTER = 649;
inline constexpr UINT IDS_BUILDER_CANNOT_CREATE = 1567;
inline constexpr UINT IDS_BUILDER_NOT_PICTURES = 1468;
// Loaded each time the builder command runs, before it is known whether the frame has a picker at
// all.
inline constexpr UINT IDS_BUILDER_PICK_TITLE = 10671;
inline constexpr UINT IDS_BUILDER_NOT_AUDIO = 10081;
inline constexpr UINT IDS_BUILDER_INSTALLED = 10082;
inline constexpr UINT IDS_BUILDER_NOT_INSTALLED = 10083;
inline constexpr UINT IDS_BUILDER_SAVER_FILTER = 10084;
inline constexpr UINT IDS_BUILDER_FLASH_FILTER = 10085;
inline constexpr UINT IDS_BUILDER_CREATE_FOLDER = 10339;
inline constexpr UINT IDS_BUILDER_SIZE_TOO_SMALL = 10385;
inline constexpr UINT IDS_BUILDER_TRANSITION_TOO_SHORT = 10386;
inline constexpr UINT IDS_BUILDER_DELAY_TOO_SHORT = 10387;
inline constexpr UINT IDS_BUILDER_TIME_RAISED = 28;
inline constexpr UINT IDS_BUILDER_DURATION_RANGE = 3740;

// Default file names.
inline constexpr UINT IDS_BUILDER_FLASH_NAME = 10545;
inline constexpr UINT IDS_BUILDER_SAVER_NAME = 10546;
inline constexpr UINT IDS_BUILDER_PROGRAM_NAME = 10547;
// 10548 is skipped, so the default names cannot be indexed from the first one.
inline constexpr UINT IDS_BUILDER_PROJECT_NAME = 10549;

// The slide list.
inline constexpr UINT IDS_BUILDER_LINK_CAPTION = 1545;
// The slide list measures the link labels and starts all values to the right of the widest, so a
// longer wording of one label narrows the room for every value.
inline constexpr UINT IDS_BUILDER_LINK_AUDIO = 1546;
inline constexpr UINT IDS_BUILDER_LINK_TRANSITION = 1547;
// The slide time is 149 and the transition time 148, the reverse of their order in the list. The
// compact list neither shows nor measures these two.
inline constexpr UINT IDS_BUILDER_LINK_SLIDE_TIME = 149;
inline constexpr UINT IDS_BUILDER_LINK_TRANSITION_TIME = 148;
// Shown in the slide list when the transition is -2 and has no name of its own.
inline constexpr UINT IDS_BUILDER_RANDOM_VALUE = 1548;
// Shown for slides whose audioMode is 1, in place of a file name.
inline constexpr UINT IDS_BUILDER_OWN_AUDIO_VALUE = 1549;
// Only the unit: the list puts the number and a blank in front of it, so the text needs no
// placeholder.
inline constexpr UINT IDS_BUILDER_SECONDS = 1003;

// The transition dialog.
inline constexpr UINT IDS_BUILDER_NO_TRANSITION = 1542;
inline constexpr UINT IDS_BUILDER_RANDOM_ROW = 1543;
inline constexpr UINT IDS_BUILDER_BOX = 1544;
// A separate text from IDS_BUILDER_RANDOM_VALUE, the one the slide list shows; rewording one
// leaves the other as it was.
inline constexpr UINT IDS_BUILDER_RANDOM_NAME = 10371;
inline constexpr UINT IDS_BUILDER_FLASH_FADE = 21618;
inline constexpr UINT IDS_BUILDER_FLASH_SLIDE = 21620;
inline constexpr UINT IDS_BUILDER_FLASH_DOORS = 21689;
inline constexpr UINT IDS_BUILDER_FLASH_STRETCH = 21690;
inline constexpr UINT IDS_BUILDER_FLASH_IRIS = 21691;
// The transition names do not form an unbroken range: 21619 and 21693, for instance, are not named
// here, so a loop from the first to the last would load texts that are not in this list.
inline constexpr UINT IDS_BUILDER_PDF_BLINDS = 21692;
inline constexpr UINT IDS_BUILDER_PDF_BOX = 21694;
inline constexpr UINT IDS_BUILDER_PDF_DISSOLVE = 21695;

// The build page.
inline constexpr UINT IDS_BUILDER_FAILED = 1551;
inline constexpr UINT IDS_BUILDER_DONE = 1552;
inline constexpr UINT IDS_BUILDER_BUILDING = 1553;
inline constexpr UINT IDS_BUILDER_ITEM_DONE = 1554;
// The run from 1551 to 1557 includes 1555, which is the sheet title at the top of this header and
// not a message of the build page.
inline constexpr UINT IDS_BUILDER_SAVER_EXISTS = 1556;
inline constexpr UINT IDS_BUILDER_WRITE_FAILED = 1557;

// Control texts of the pages and dialogs (1601 and on).
inline constexpr UINT IDS_BUILDER_WELCOME = 1601;
inline constexpr UINT IDS_BUILDER_KIND_PROGRAM = 1602;
inline constexpr UINT IDS_BUILDER_KIND_SAVER = 1603;
inline constexpr UINT IDS_BUILDER_KIND_FLASH = 1604;
inline constexpr UINT IDS_BUILDER_NEW_PROJECT = 1605;
inline constexpr UINT IDS_BUILDER_OPEN_PROJECT = 1606;
inline constexpr UINT IDS_BUILDER_BROWSE = 1607;
// Not all of this group lies at 1601 and above. Add and remove are 1464 and 1465, the two move
// texts 10300 and 10301, and the cache texts 152 and 153, so search the whole header before giving
// a number to a new name.
inline constexpr UINT IDS_BUILDER_ADD = 1464;
inline constexpr UINT IDS_BUILDER_REMOVE = 1465;
inline constexpr UINT IDS_BUILDER_MOVE_UP = 10300;
inline constexpr UINT IDS_BUILDER_MOVE_DOWN = 10301;
inline constexpr UINT IDS_BUILDER_SLIDES_HINT = 1608;
inline constexpr UINT IDS_BUILDER_TAB_GENERAL = 1609;
inline constexpr UINT IDS_BUILDER_TAB_TEXT = 1610;
inline constexpr UINT IDS_BUILDER_CACHE = 1611;
inline constexpr UINT IDS_BUILDER_AUTO_HIDE = 1612;
inline constexpr UINT IDS_BUILDER_REPEAT = 1613;
inline constexpr UINT IDS_BUILDER_MUSIC_NONE = 1614;
inline constexpr UINT IDS_BUILDER_MUSIC_LOOP = 1615;
inline constexpr UINT IDS_BUILDER_MUSIC_ONCE = 1616;
inline constexpr UINT IDS_BUILDER_MUSIC_FIT = 1617;
inline constexpr UINT IDS_BUILDER_DELAY = 1618;
inline constexpr UINT IDS_BUILDER_BACKGROUND = 1619;
inline constexpr UINT IDS_BUILDER_AUTOMATIC = 1620;
inline constexpr UINT IDS_BUILDER_MANUAL = 1621;
inline constexpr UINT IDS_BUILDER_DIRECTION = 1622;
inline constexpr UINT IDS_BUILDER_ORDER_FORWARD = 1623;
inline constexpr UINT IDS_BUILDER_ORDER_BACKWARD = 1624;
inline constexpr UINT IDS_BUILDER_ORDER_RANDOM = 1625;
inline constexpr UINT IDS_BUILDER_MUSIC = 1626;
inline constexpr UINT IDS_BUILDER_ADD_MUSIC = 1627;
inline constexpr UINT IDS_BUILDER_REMOVE_MUSIC = 1628;
inline constexpr UINT IDS_BUILDER_CACHE_LESS = 152;
inline constexpr UINT IDS_BUILDER_CACHE_MORE = 153;
inline constexpr UINT IDS_BUILDER_USE_HEADER = 1629;
inline constexpr UINT IDS_BUILDER_USE_FOOTER = 1630;
inline constexpr UINT IDS_BUILDER_CAPTIONS = 1631;
inline constexpr UINT IDS_BUILDER_ALIGN_LEFT = 1632;
inline constexpr UINT IDS_BUILDER_ALIGN_CENTRE = 1633;
inline constexpr UINT IDS_BUILDER_ALIGN_RIGHT = 1634;
inline constexpr UINT IDS_BUILDER_BAND = 1635;
inline constexpr UINT IDS_BUILDER_FONT = 1636;
inline constexpr UINT IDS_BUILDER_INSERT_FIELD = 1637;
inline constexpr UINT IDS_BUILDER_FPS = 1638;
inline constexpr UINT IDS_BUILDER_HIDE_BUTTONS = 1639;
inline constexpr UINT IDS_BUILDER_HTML = 1640;
inline constexpr UINT IDS_BUILDER_STRETCH = 1641;
inline constexpr UINT IDS_BUILDER_WIDTH = 1642;
inline constexpr UINT IDS_BUILDER_HEIGHT = 1643;
inline constexpr UINT IDS_BUILDER_OUTPUT_FILE = 1644;
inline constexpr UINT IDS_BUILDER_SAVE_PROJECT = 1645;
inline constexpr UINT IDS_BUILDER_OUTPUT_SIZE = 1646;
inline constexpr UINT IDS_BUILDER_OWN_SIZE = 1647;
inline constexpr UINT IDS_BUILDER_ESTIMATE = 1648;
inline constexpr UINT IDS_BUILDER_OPEN_OUTPUT = 1649;
inline constexpr UINT IDS_BUILDER_TRY_SAVER = 1650;
inline constexpr UINT IDS_BUILDER_INSTALL_SAVER = 1651;
inline constexpr UINT IDS_BUILDER_MAKE_CURRENT = 1652;
inline constexpr UINT IDS_BUILDER_STOP = 1653;
inline constexpr UINT IDS_BUILDER_APPLY_ALL = 1654;
// 1655 is left out here, as is 1663 further down. A gap in this list does not tell whether the
// bundle holds a text under that number.
inline constexpr UINT IDS_BUILDER_DURATION_TITLE = 1656;
inline constexpr UINT IDS_BUILDER_CAPTION_TITLE = 1657;
inline constexpr UINT IDS_BUILDER_AUDIO_TITLE = 1658;
inline constexpr UINT IDS_BUILDER_TRANSITION_TITLE = 1659;
inline constexpr UINT IDS_BUILDER_NO_AUDIO = 1660;
inline constexpr UINT IDS_BUILDER_AUDIO_FILE = 1661;
inline constexpr UINT IDS_BUILDER_OWN_AUDIO = 1662;
inline constexpr UINT IDS_BUILDER_RECENT = 1664;
inline constexpr UINT IDS_BUILDER_PREVIEW = 1665;

} // namespace orquil::builder
