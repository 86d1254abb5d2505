/*
 * Runs the text overlay page and the watermark page of the batch wizard, with the unit
 * conversions, the recent watermark list in the registry and the effects tab they build on.
 * Loading fills the controls from the settings, mostly with signals blocked or under a quiet flag;
 * storing reads the controls back, and a user's edit ends in Changed, which reports it to the
 * host. Placement is worked out in pixels of m_input, the picture as it reaches the overlay; while
 * its size is unknown, numbers are kept instead of converted. Beside each unit or anchor list the
 * page remembers the code its number is written in, because the list already shows the new choice
 * when its signal arrives. That remembered code may be replaced only after the old place has been
 * worked out.
 */
#include "batch/wizard/BatchOverlayPages.h"

#include "ui/edits/CFontComboBox.h"

#include "batch/runners/CBatchFilterOverlay.h"
#include "batch/runners/TextLayer.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchMessageHost.h"
#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/BatchWizardText.h"
#include "core/ProgramKey.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "imaging/CDIB.h"
#include "platform/base/WinMath.h"
#include "platform/registry/Registry.h"
#include "ui/sliders/AngleControl.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QMouseEvent>
#include <QMenu>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace bw = batchwizard;

namespace {

// Sides are numbered left 0, right 1, top 2, bottom 3 wherever offsets are kept in arrays, so side
// < kTop asks whether a side is horizontal and kLeft and kTop mark the near edges.
constexpr int kLeft = 0, kTop = 2;
// The two unit codes stored in a font's sizeType. A relative size counts 1024ths of the picture's
// diagonal; the other one counts pixels.
constexpr std::int32_t kRelative = 11;
constexpr std::int32_t kPixels = 12;
// Upper end of the font size box. Sizes loaded or converted are clamped to 1 to 256 before they go
// in.
constexpr int kLargestSize = 256;

// The cast to double comes before the multiplication, so large sides cannot overflow an int. A 300
// by 400 picture gives 500; an empty size gives 0, which both callers test before dividing.
int Diagonal(SIZE input)
{
    return static_cast<int>(
        std::lround(std::sqrt(static_cast<double>(input.cx) * input.cx + static_cast<double>(input.cy) * input.cy)));
}

int Percent(double value)
{
    return static_cast<int>(value + 0.5);
}

/// A caption for a row whose field is a group of controls: no mnemonic to point at.
QString Caption(UINT id)
{
    return bw::Text(id).remove(QLatin1Char('&'));
}

// The box starts without a parent; the layout it is put into hands it to the page, which then owns
// it.
QSpinBox* Spin(int low, int high)
{
    auto* box = new QSpinBox;
    box->setRange(low, high);
    return box;
}

// For writes made by the code: with the signals blocked, no valueChanged handler runs, so nothing
// is reported and no linked value is recomputed. The box still forces the value into its range, so
// reading it back may give another number than was passed.
void SetQuietly(QSpinBox* box, int value)
{
    const QSignalBlocker block(box);
    box->setValue(value);
}

// A value the list does not have leaves the selection as it was. Callers that must know what is
// really selected therefore read currentData afterwards instead of trusting the value they passed.
void SelectData(QComboBox* box, int value)
{
    const QSignalBlocker block(box);
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Keeps the low eight bits of each part, since QColor turns invalid for parts outside 0 to 255. A
// stored 300 becomes 44.
QColor ColourOf(int red, int green, int blue)
{
    return QColor(red & 0xFF, green & 0xFF, blue & 0xFF);
}

// The item data is the mode's code, counted from base: the effects tabs count from kNormal, the
// watermark page from 0. The captions are found by adding to the first id, so the fifteen text ids
// have to stay consecutive.
void FillBlendModes(QComboBox* box, int base)
{
    for (int mode = 0; mode < 15; ++mode)
        box->addItem(bw::Text(IDS_BW_BLEND_0 + static_cast<UINT>(mode)), mode + base);
}

// Captions with the codes kept in the settings: 1 has no offset, 2 and 3 are pixels from the left
// and right, 4 and 5 per cent from the left and right. The conversion functions switch on these
// numbers.
const std::vector<std::pair<UINT, int>>& HorizontalTypes()
{
    static const std::vector<std::pair<UINT, int>> types = {{IDS_BW_PLACE_AUTOMATIC, 1},
                                                            {IDS_BW_PLACE_PIXELS_LEFT, 2},
                                                            {IDS_BW_PLACE_PIXELS_RIGHT, 3},
                                                            {IDS_BW_PLACE_PERCENT_LEFT, 4},
                                                            {IDS_BW_PLACE_PERCENT_RIGHT, 5}};
    return types;
}

// The vertical codes 6 to 9 are the horizontal codes 2 to 5 plus 4, in the same order. The
// vertical conversions rely on that shift to reuse the horizontal arithmetic.
const std::vector<std::pair<UINT, int>>& VerticalTypes()
{
    static const std::vector<std::pair<UINT, int>> types = {{IDS_BW_PLACE_AUTOMATIC, 1},
                                                            {IDS_BW_PLACE_PIXELS_TOP, 6},
                                                            {IDS_BW_PLACE_PIXELS_BOTTOM, 7},
                                                            {IDS_BW_PLACE_PERCENT_TOP, 8},
                                                            {IDS_BW_PLACE_PERCENT_BOTTOM, 9}};
    return types;
}

/// The settings object's effect by its option (1 dauber .. 11 weave).
CBatchOverlayEffect* EffectOf(CBatchOverlayEffects& effects, int option)
{
    auto members = effects.Members();
    // Members come in declaration order; the options in the artistic order.
    static constexpr int kMemberOfOption[11] = {5, 1, 0, 6, 10, 7, 3, 4, 8, 9, 2};
    // The range is tested before the table is read, so option 0 or 12 gives null. Option 3, for
    // example, reads entry 2 of the table and yields the first declared member. The pointer
    // belongs to the effects object and lives as long as it does.
    return option >= 1 && option <= 11 ? members[static_cast<std::size_t>(kMemberOfOption[option - 1])] : nullptr;
}

/// The caption of an effect's value by the value's name in the profile.
QString FieldCaption(const char16_t* name)
{
    static const std::pair<std::u16string_view, UINT> kCaptions[] = {{u"strength", IDS_BW_FIELD_STRENGTH},
                                                                     {u"size", IDS_BW_FIELD_SIZE},
                                                                     {u"scatter", IDS_BW_FIELD_SCATTER},
                                                                     {u"strip", IDS_BW_FIELD_STRIP},
                                                                     {u"gap", IDS_BW_FIELD_GAP},
                                                                     {u"angle", IDS_BW_FIELD_ANGLE},
                                                                     {u"amount", IDS_BW_FIELD_AMOUNT},
                                                                     {u"width", IDS_BW_FIELD_WIDTH},
                                                                     {u"intensity", IDS_BW_FIELD_INTENSITY},
                                                                     {u"frequency", IDS_BW_FIELD_FREQUENCY},
                                                                     {u"distance", IDS_BW_FIELD_DISTANCE},
                                                                     {u"wavelength", IDS_BW_FIELD_WAVELENGTH},
                                                                     {u"amplitude", IDS_BW_FIELD_AMPLITUDE},
                                                                     {u"opacity", IDS_BW_FIELD_OPACITY},
                                                                     {u"height", IDS_BW_FIELD_HEIGHT},
                                                                     {u"square", IDS_BW_FIELD_SQUARE},
                                                                     {u"length", IDS_BW_FIELD_LENGTH},
                                                                     {u"outline", IDS_BW_FIELD_OUTLINE}};
    // Names are compared exactly. One that is not in the table is shown as it stands, so a new
    // value still gets a readable label before it has a caption.
    for (const auto& [field, caption] : kCaptions)
        if (field == name)
            return bw::Text(caption);
    return QString::fromStdU16String(name);
}

// Copies value by value through the names in each effect's layout. The two member lists are walked
// by the same index, which works because both objects declare their effects in the same order.
void CopyEffects(const CBatchOverlayEffects& from, CBatchOverlayEffects& to)
{
    to.option = from.option;
    to.enabled = from.enabled;
    auto source = from.Members();
    auto target = to.Members();
    for (std::size_t i = 0; i < source.size(); ++i)
        for (const auto& field : source[i]->GetLayout().fields)
            target[i]->Value(field.name) = source[i]->Value(field.name);
}

/// One layer's whole effect set: blend mode, shadow, bevel and every artistic effect.
void CopyEffectSet(const CBatchTextOverlayEffect& from, CBatchTextOverlayEffect& to)
{
    // Each shadow and bevel field is listed by hand. A field added to those settings has to be
    // added here too, or the reset buttons, which rebuild the settings through this copy, would
    // lose its value.
    to.BlendMode = from.BlendMode;
    to.Shadow.enabled = from.Shadow.enabled;
    to.Shadow.distance = from.Shadow.distance;
    to.Shadow.opacity = from.Shadow.opacity;
    to.Shadow.blur = from.Shadow.blur;
    to.Shadow.angle = from.Shadow.angle;
    to.Bevel.enabled = from.Bevel.enabled;
    to.Bevel.bevel = from.Bevel.bevel;
    to.Bevel.elevation = from.Bevel.elevation;
    to.Bevel.strength = from.Bevel.strength;
    to.Bevel.angle = from.Bevel.angle;
    CopyEffects(from.Effects, to.Effects);
}

} // namespace

namespace batchwizard {

// Starts on white and opens the colour dialog when clicked.
ColourButton::ColourButton(const QString& caption) : QPushButton(caption)
{
    SetColour(Qt::white);
    connect(this, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an invalid colour, and picking the present colour again is no
        // change; in both cases onChanged is not called.
        const QColor chosen = QColorDialog::getColor(m_colour, this);
        if (chosen.isValid() && chosen != m_colour) {
            SetColour(chosen);
            if (onChanged)
                onChanged();
        }
    });
}

// Also used when settings are loaded, so it changes the colour and its icon without calling
// onChanged.
void ColourButton::SetColour(const QColor& colour)
{
    m_colour = colour;
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    setIcon(QIcon(swatch));
}

// Turns 1024ths of the diagonal into pixels, rounded by MulDiv and never below 1. In a 300 by 400
// picture the diagonal is 500, so 64 gives 64 * 500 / 1024 = 31. Without a picture size the number
// is passed through, raised to 1 if smaller.
int RelativeToPixels(int value, SIZE input)
{
    const int diagonal = Diagonal(input);
    return diagonal <= 0 ? std::max(value, 1) : std::max(MulDiv(value, diagonal, 1024), 1);
}

// The inverse of RelativeToPixels with the same lower limit. Both round: with a diagonal of 500,
// 64 becomes 31 pixels and 31 pixels become 63, so there and back need not end on the same number.
int PixelsToRelative(int value, SIZE input)
{
    const int diagonal = Diagonal(input);
    return diagonal <= 0 ? std::max(value, 1) : std::max(MulDiv(1024, value, diagonal), 1);
}

// Says the same position in another unit, v being an offset of type from in a picture w wide. With
// w = 800, 200 pixels from the left (2) are 600 from the right (3), 25 per cent from the left (4)
// and 75 per cent from the right (5). Type 1 has no offset, so converting from or to it returns v
// unchanged.
int ConvertHorizontalOffset(int v, int from, int to, int w)
{
    // Also keeps the divisions by w below away from a zero width.
    if (from == to || w <= 0)
        return v;
    switch (from) {
    case 2: return to == 3 ? w - v : to == 4 ? Percent(100.0 * v / w) : to == 5 ? Percent(100.0 * (w - v) / w) : v;
    case 3: return to == 2 ? w - v : to == 5 ? Percent(100.0 * v / w) : to == 4 ? Percent(100.0 * (w - v) / w) : v;
    // Between the two percentages the width plays no part: 30 per cent from the left is 70 from
    // the right. Pixels are worked out from the percentage of w, measured from the side the new
    // type counts from.
    case 4: return to == 5 ? 100 - v : to == 2 ? Percent(v / 100.0 * w) : to == 3 ? Percent((100 - v) / 100.0 * w) : v;
    case 5: return to == 4 ? 100 - v : to == 3 ? Percent(v / 100.0 * w) : to == 2 ? Percent((100 - v) / 100.0 * w) : v;
    default: return v;
    }
}

// Shifts the codes 6 to 9 down to 2 to 5 and lets the horizontal conversion do the work, top
// standing for left and bottom for right. Type 1 stays 1. In a picture 600 high, 150 pixels from
// the top (6) become 75 per cent from the bottom (9).
int ConvertVerticalOffset(int v, int from, int to, int h)
{
    auto horizontal = [](int type) { return type >= 6 && type <= 9 ? type - 4 : type; };
    return ConvertHorizontalOffset(v, horizontal(from), horizontal(to), h);
}

// Gives the offset that makes a box with these edges keep its place under the anchor. Unlike
// ConvertHorizontalOffset it takes both edges, because a right anchor measures from the box's
// right edge. With width 800 and a box from 600 to 760, the anchors 2 to 5 give 600, 40, 75 and 5.
// An anchor without an offset, or an unknown width, returns the current number.
int WriteHorizontalOffset(int anchor, int left, int right, int width, int current)
{
    if (width <= 0)
        return current;
    const double w = width;
    switch (anchor) {
    case 2: return left;
    case 3: return width - right;
    case 4: return static_cast<int>(std::lround(left / w * 100.0));
    case 5: return static_cast<int>(std::lround((width - right) / w * 100.0));
    default: return current;
    }
}

// Top and bottom take the parts of left and right once the anchor is shifted by 4, so a box ending
// 40 pixels above the lower border gives 40 for anchor 7.
int WriteVerticalOffset(int anchor, int top, int bottom, int height, int current)
{
    return anchor >= 6 && anchor <= 9 ? WriteHorizontalOffset(anchor - 4, top, bottom, height, current) : current;
}

// Writes each path as UTF-16 with the low byte first and a NUL behind it, then one more NUL to end
// the list. The paths a and b make ten bytes: two for each letter, two for each of their NULs and
// two for the end. An empty list is just the two closing bytes.
std::vector<std::uint8_t> EncodeRecentWatermarks(const std::vector<std::u16string>& paths)
{
    std::vector<std::uint8_t> bytes;
    auto put = [&bytes](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::u16string& path : paths) {
        // An empty path would leave two NULs in a row, which the reader takes for the end of the
        // list, losing the paths after it.
        if (path.empty())
            continue;
        for (char16_t c : path)
            put(c);
        put(u'\0');
    }
    put(u'\0');
    return bytes;
}

// Reads what EncodeRecentWatermarks writes. The bytes come from the registry, so nothing is
// assumed about them: null data gives an empty list, and reading stops at the closing NUL, at the
// limit or at the end of the data, whichever comes first.
std::vector<std::u16string> DecodeRecentWatermarks(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::u16string> paths;
    if (data == nullptr)
        return paths;
    // Whole characters only; an odd byte at the end is ignored, so the two-byte read in the loop
    // stays inside the data.
    const std::size_t count = size / 2;
    std::u16string current;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (c != u'\0') {
            current.push_back(c);
            continue;
        }
        // A NUL with no characters before it is the end of the list, not an empty path.
        if (current.empty())
            break;
        paths.push_back(std::move(current));
        // A moved-from string has no guaranteed content, so it is emptied before the next path is
        // collected.
        current.clear();
        if (paths.size() >= kRecentWatermarkLimit)
            break;
    }
    // A last path without its NUL was cut short: it is not taken.
    return paths;
}

// The part behind the last slash of either kind: C:\pics\logo.png gives logo.png. A path without a
// slash, or with its last one among the first two characters, is returned whole.
std::u16string WatermarkDisplayName(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos || slash <= 1 ? path : path.substr(slash + 1);
}

// Returns the position in the list that stands for the path, which callers use to select it in the
// recent box, or -1 for an empty path. New paths go to the end, so the oldest are at the front.
int AddRecentWatermark(std::vector<std::u16string>& paths, const std::u16string& path)
{
    if (path.empty())
        return -1;
    // A full list makes room by dropping its oldest path. The built-in watermark is spared when it
    // stands first; the second entry goes instead, unless it is the sole entry.
    if (paths.size() >= kRecentWatermarkLimit) {
        const std::size_t drop = paths.front() == CBatchImageOverlayImage::kBuiltInLogo && paths.size() > 1 ? 1 : 0;
        paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    const QString name = QString::fromStdU16String(WatermarkDisplayName(path));
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (QString::fromStdU16String(WatermarkDisplayName(paths[i])).startsWith(name, Qt::CaseInsensitive))
            return static_cast<int>(i);
    paths.push_back(path);
    return static_cast<int>(paths.size() - 1);
}

// Any failure on the way, such as a key or value that does not exist, gives an empty list; a new
// user starts that way.
std::vector<std::u16string> ReadRecentWatermarks()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::vector<std::u16string> paths;
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks just for type and size. Values of another type, empty ones and those of
    // a megabyte or more are not read, so a damaged entry cannot ask for a huge buffer.
    if (RegQueryValueExW(key, u"Watermarks", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size > 0 && size < (1u << 20)) {
        std::vector<std::uint8_t> bytes(size);
        // The second call updates size to what it delivered. If the value has grown since the
        // first query, the call fails and the list stays empty; the minimum keeps the decoder
        // inside the buffer.
        if (RegQueryValueExW(key, u"Watermarks", nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS)
            paths = DecodeRecentWatermarks(bytes.data(), std::min<std::size_t>(size, bytes.size()));
    }
    RegCloseKey(key);
    return paths;
}

// Creates the program's key if it does not exist yet and replaces the whole value. If the key
// cannot be opened for writing, the list is dropped without a message.
void WriteRecentWatermarks(const std::vector<std::u16string>& paths)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const std::vector<std::uint8_t> bytes = EncodeRecentWatermarks(paths);
    RegSetValueExW(key, u"Watermarks", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

} // namespace batchwizard

// The effects tabs.

namespace {

/// One artistic effect's controls: its two values (the second may be absent) with their ranges,
/// whether it has an angle, and the name of its flag (the option box) if any.
struct EffectControls {
    // The name of the first value. It is both the key under which the effect stores the value and
    // the key to its caption.
    const char16_t* first;
    int firstLow, firstHigh;
    // Null for an effect with a single value; its range is then unused and the second box is
    // hidden.
    const char16_t* second;
    int secondLow, secondHigh;
    bool angle;
    // Null for an effect without an option box; otherwise the value is stored as 0 or 1.
    const char16_t* flag;
};

// The table is in option order, 1 to 11, and has to agree with the member table in EffectOf: the
// names found here are looked up in the effect found there. Option 5, for example, shows frequency
// and length, an angle and the outline box. Both functions give null for the same options, so
// callers can test either one.
const EffectControls* ControlsOf(int option)
{
    static const EffectControls kControls[11] = {
        {u"intensity", 0, 1000, u"frequency", 0, 1000, false, nullptr},
        {u"size", 1, 1000, u"scatter", 1, 500, false, nullptr},
        {u"strength", 1, 100, nullptr, 0, 0, false, nullptr},
        {u"distance", 1, 1000, nullptr, 0, 0, false, nullptr},
        {u"frequency", 1, 1000, u"length", 1, 1000, true, u"outline"},
        {u"amplitude", 1, 25, u"wavelength", 20, 100, false, nullptr},
        {u"amount", 1, 600, u"width", 1, 100, true, nullptr},
        {u"strength", -150, 150, nullptr, 0, 0, false, nullptr},
        {u"width", 1, 100, u"opacity", 1, 99, true, nullptr},
        {u"width", 1, 30, u"height", 1, 30, false, u"square"},
        {u"strip", 2, 50, u"gap", 2, 1000, false, nullptr}};
    return option >= 1 && option <= 11 ? &kControls[option - 1] : nullptr;
}

/// The program's compass dial beside an angle box, each following the other; the angle is the
/// dial's own (degrees counter-clockwise from east). The dial is returned through `dial`.
QWidget* AngleDialBeside(QWidget* owner, QSpinBox* box, AngleControl*& dial)
{
    RegisterAngleControlClass(nullptr);
    // The host's handler is made before the dial exists, and the dial needs the host to be
    // created. The handler therefore shares a slot that is filled once the dial is ready; a
    // message arriving earlier finds it null and is not handled.
    auto held = std::make_shared<AngleControl*>(nullptr);
    auto* host = new bw::MessageHost(owner, QSize(40, 40), [box, held](UINT message, WPARAM, LPARAM) {
        if (message != ACN_ANGLE || *held == nullptr)
            return false;
        // Setting the box sends its valueChanged, so a turn of the dial goes through the same
        // handlers as typing. The box in turn sets the dial, and since a spin box stays silent for
        // a value it already has, the exchange comes to rest.
        box->setValue(static_cast<int>((*held)->WindowProc(ACM_GETANGLE, 0, 0)));
        return true;
    });
    dial = new AngleControl(host);
    dial->Create(u"AngleControl", RECT{0, 0, 40, 40}, host, 0);
    *held = dial;
    AngleControl* shown = dial;
    // Runs on the box's signal. A value written with the box's signals blocked would not move the
    // dial.
    auto follow = [shown](int value) { shown->WindowProc(ACM_SETANGLE, 0, value); };
    QObject::connect(box, &QSpinBox::valueChanged, host, follow);
    // The box already has a value before the connection is made, so the dial is brought to it once
    // by hand.
    follow(box->value());
    return host;
}

/// A form row of a caption (its mnemonic to the box), the box and what stands beside it.
void AddAngleRow(QFormLayout* form, const QString& caption, QSpinBox* box, QWidget* beside)
{
    // The field of this row is a layout, for which QFormLayout sets no buddy by itself; without
    // setBuddy the caption's mnemonic would lead nowhere.
    auto* label = new QLabel(caption);
    label->setBuddy(box);
    auto* row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(beside);
    form->addRow(label, row);
}

} // namespace

// Used twice by the text page, for the box and for the letters; the flag decides which defaults
// its reset takes. The tab keeps a copy of all eleven artistic effects in m_effects while its
// controls show just the one named by m_shownKind, so values set for one kind survive a look at
// another. Every edit is written to that copy at once.
CDialogBatchProcessTextOverlayEffect::CDialogBatchProcessTextOverlayEffect(std::function<void()> changed,
                                                                           bool letters)
    : m_changed(std::move(changed)), m_effects(std::make_unique<CBatchOverlayEffects>()), m_letters(letters)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    m_blend = new QComboBox;
    FillBlendModes(m_blend, CBatchTextOverlayEffect::kNormal);
    top->addRow(bw::Text(IDS_BW_EFFECT_BLEND), m_blend);
    layout->addLayout(top);

    auto* shadow = new QGroupBox;
    auto* shadowForm = new QFormLayout(shadow);
    m_shadow = new QCheckBox(bw::Text(IDS_BW_EFFECT_SHADOW));
    m_distance = Spin(0, 50);
    m_shadowAngle = Spin(0, 360);
    m_shadowOpacity = Spin(1, 100);
    m_blur = Spin(1, 100);
    shadowForm->addRow(m_shadow);
    shadowForm->addRow(bw::Text(IDS_BW_EFFECT_DISTANCE), m_distance);
    AddAngleRow(shadowForm, bw::Text(IDS_BW_EFFECT_ANGLE), m_shadowAngle,
                AngleDialBeside(this, m_shadowAngle, m_shadowDial));
    shadowForm->addRow(bw::Text(IDS_BW_TEXT_OPACITY), m_shadowOpacity);
    shadowForm->addRow(bw::Text(IDS_BW_EFFECT_BLUR), m_blur);
    layout->addWidget(shadow);

    auto* bevel = new QGroupBox;
    auto* bevelForm = new QFormLayout(bevel);
    m_bevel = new QCheckBox(bw::Text(IDS_BW_EFFECT_BEVEL));
    m_bevelWidth = Spin(1, 50);
    // A full turn is no turn: 360 is kept as 0.
    m_bevelAngle = Spin(0, 360);
    m_elevation = Spin(1, 50);
    m_strength = Spin(1, 20);
    bevelForm->addRow(m_bevel);
    bevelForm->addRow(bw::Text(IDS_BW_EFFECT_WIDTH), m_bevelWidth);
    AddAngleRow(bevelForm, bw::Text(IDS_BW_EFFECT_ANGLE), m_bevelAngle,
                AngleDialBeside(this, m_bevelAngle, m_bevelDial));
    bevelForm->addRow(bw::Text(IDS_BW_EFFECT_ELEVATION), m_elevation);
    bevelForm->addRow(bw::Text(IDS_BW_EFFECT_STRENGTH), m_strength);
    layout->addWidget(bevel);

    auto* artistic = new QGroupBox;
    auto* artForm = new QFormLayout(artistic);
    m_effect = new QCheckBox(bw::Text(IDS_BW_EFFECT_ARTISTIC));
    m_kind = new QComboBox;
    // The item data is the option, 1 to 11; the caption ids are consecutive and begin at 0, hence
    // the minus one.
    for (int option = 1; option <= 11; ++option)
        m_kind->addItem(bw::Text(IDS_BW_ART_0 + static_cast<UINT>(option - 1)), option);
    artForm->addRow(m_effect);
    artForm->addRow(m_kind);
    for (int i = 0; i < 2; ++i) {
        m_labels[i] = new QLabel;
        // A placeholder range: ShowEffectValues sets the range, label and visibility to suit the
        // chosen effect.
        m_values[i] = Spin(0, 1000);
        artForm->addRow(m_labels[i], m_values[i]);
    }
    m_angleLabel = new QLabel(FieldCaption(u"angle"));
    m_effectAngle = Spin(0, 360);
    // The host is kept so that the dial can be hidden together with the angle box.
    m_effectDialHost = AngleDialBeside(this, m_effectAngle, m_effectDial);
    auto* effectAngleRow = new QHBoxLayout;
    effectAngleRow->addWidget(m_effectAngle, 1);
    effectAngleRow->addWidget(m_effectDialHost);
    artForm->addRow(m_angleLabel, effectAngleRow);
    m_flag = new QCheckBox;
    artForm->addRow(m_flag);
    layout->addWidget(artistic);
    auto* reset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    layout->addWidget(reset, 0, Qt::AlignLeft);
    layout->addStretch(1);

    // While the tab is filling its own controls their signals still arrive, and this test is what
    // keeps them from being reported.
    auto report = [this] {
        if (!m_quiet && m_changed)
            m_changed();
    };
    // Touching a part's values switches that part on.
    auto switchOn = [this](QCheckBox* box) {
        // The box is checked with its signals blocked because its toggled signal reports as well;
        // the caller reports next, and one edit should make one report. While quiet nothing is
        // switched on, so loading values does not enable a part.
        if (!m_quiet && !box->isChecked()) {
            const QSignalBlocker block(box);
            box->setChecked(true);
        }
    };
    // The blend mode belongs to no part, so it switches none on.
    connect(m_blend, &QComboBox::currentIndexChanged, this, report);
    for (QCheckBox* box : {m_shadow, m_bevel, m_effect})
        connect(box, &QCheckBox::toggled, this, report);
    for (QSpinBox* box : {m_distance, m_shadowAngle, m_shadowOpacity, m_blur})
        connect(box, &QSpinBox::valueChanged, this, [this, switchOn, report] {
            switchOn(m_shadow);
            report();
        });
    for (QSpinBox* box : {m_bevelWidth, m_bevelAngle, m_elevation, m_strength})
        connect(box, &QSpinBox::valueChanged, this, [this, switchOn, report] {
            switchOn(m_bevel);
            report();
        });
    for (QSpinBox* box : {m_values[0], m_values[1], m_effectAngle})
        connect(box, &QSpinBox::valueChanged, this, [this, switchOn, report] {
            switchOn(m_effect);
            // Saved before the report: Store takes the shown effect's values from m_effects, not
            // from the boxes, and a host that stores during the report would otherwise get the
            // previous number.
            SaveEffectValues();
            report();
        });
    connect(m_flag, &QCheckBox::toggled, this, [this, switchOn, report] {
        switchOn(m_effect);
        SaveEffectValues();
        report();
    });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this, switchOn, report] {
        switchOn(m_effect);
        const int chosen = m_kind->currentData().toInt();
        // Nothing has to be saved for the kind being left, since each of its edits was saved when
        // made. m_shownKind changes first because ShowEffectValues looks up the effect and its
        // controls by it.
        if (chosen != m_shownKind) {
            m_shownKind = chosen;
            ShowEffectValues();
        }
        report();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        // Looked up at the click, not at construction: the text page sets onReset after the tab
        // has been built.
        if (onReset)
            onReset();
    });
    // Fits the labels, ranges and visibility to the first kind shown before any settings are
    // loaded.
    ShowEffectValues();
}

CDialogBatchProcessTextOverlayEffect::~CDialogBatchProcessTextOverlayEffect() = default;

// Copies the visible boxes into the tab's own copy of the shown effect. Values the effect does not
// have are left out, so hidden boxes holding another effect's numbers write nothing.
void CDialogBatchProcessTextOverlayEffect::SaveEffectValues()
{
    CBatchOverlayEffect* effect = EffectOf(*m_effects, m_shownKind);
    const EffectControls* controls = ControlsOf(m_shownKind);
    // Quiet means ShowEffectValues or Load is filling the boxes. After the first box has changed,
    // the second still shows the previous effect's value, and saving then would overwrite the
    // right one.
    if (effect == nullptr || controls == nullptr || m_quiet)
        return;
    effect->Value(controls->first) = m_values[0]->value();
    if (controls->second != nullptr)
        effect->Value(controls->second) = m_values[1]->value();
    if (controls->angle)
        effect->Value(u"angle") = m_effectAngle->value();
    if (controls->flag != nullptr)
        effect->Value(controls->flag) = m_flag->isChecked() ? 1 : 0;
}

// The opposite way of SaveEffectValues: brings the boxes in line with m_shownKind and the copy in
// m_effects.
void CDialogBatchProcessTextOverlayEffect::ShowEffectValues()
{
    const CBatchOverlayEffect* effect = EffectOf(*m_effects, m_shownKind);
    const EffectControls* controls = ControlsOf(m_shownKind);
    // The earlier state is restored at the end instead of false, because Load calls this in the
    // middle of its own quiet stretch and has more controls to set afterwards.
    const bool was = m_quiet;
    m_quiet = true;
    const char16_t* names[2] = {controls ? controls->first : nullptr, controls ? controls->second : nullptr};
    const int lows[2] = {controls ? controls->firstLow : 0, controls ? controls->secondLow : 0};
    const int highs[2] = {controls ? controls->firstHigh : 0, controls ? controls->secondHigh : 0};
    for (int i = 0; i < 2; ++i) {
        const bool used = effect != nullptr && names[i] != nullptr;
        m_labels[i]->setVisible(used);
        m_values[i]->setVisible(used);
        if (used) {
            m_labels[i]->setText(FieldCaption(names[i]));
            // The range has to be set before the value. A strength of -100 put into a box still
            // limited to 1 to 100 would be forced to 1, although the new effect allows -150 to
            // 150.
            m_values[i]->setRange(lows[i], highs[i]);
            m_values[i]->setValue(effect->Value(names[i]));
        }
    }
    // The effect and its controls are null for the same options, so testing the effect is enough
    // before controls is used.
    const bool angle = effect != nullptr && controls->angle;
    m_angleLabel->setVisible(angle);
    m_effectAngle->setVisible(angle);
    m_effectDialHost->setVisible(angle);
    if (angle)
        m_effectAngle->setValue(effect->Value(u"angle"));
    const bool flag = effect != nullptr && controls->flag != nullptr;
    m_flag->setVisible(flag);
    if (flag) {
        m_flag->setText(FieldCaption(controls->flag));
        m_flag->setChecked(effect->Value(controls->flag) != 0);
    }
    m_quiet = was;
}

void CDialogBatchProcessTextOverlayEffect::Load(const CBatchTextOverlayEffect& settings)
{
    // The flag is used here instead of blocked signals so that the angle boxes still send
    // valueChanged and their dials follow the loaded angles. Reports, switching on and saving are
    // what the flag holds back.
    m_quiet = true;
    SelectData(m_blend, settings.BlendMode);
    m_distance->setValue(settings.Shadow.distance);
    m_shadowAngle->setValue(settings.Shadow.angle);
    m_shadowOpacity->setValue(settings.Shadow.opacity);
    m_blur->setValue(settings.Shadow.blur);
    m_bevelWidth->setValue(settings.Bevel.bevel);
    m_bevelAngle->setValue(settings.Bevel.angle);
    m_elevation->setValue(settings.Bevel.elevation);
    m_strength->setValue(settings.Bevel.strength);
    // All effects are copied before the boxes are filled, because ShowEffectValues reads from this
    // copy. Kinds not shown are thereby ready when the user turns to them.
    CopyEffects(settings.Effects, *m_effects);
    // An effect the list does not have leaves the one shown, with its controls, as it was.
    if (ControlsOf(settings.Effects.option) != nullptr) {
        m_shownKind = settings.Effects.option;
        SelectData(m_kind, m_shownKind);
        ShowEffectValues();
    }
    m_effect->setChecked(settings.Effects.enabled != 0);
    m_bevel->setChecked(settings.Bevel.enabled != 0);
    m_shadow->setChecked(settings.Shadow.enabled != 0);
    m_quiet = false;
}

// Writes the controls into the settings. By default just the chosen artistic effect's values go
// along; with everyEffect the whole copy does, which the page's resets need to keep edits made to
// the other kinds.
void CDialogBatchProcessTextOverlayEffect::Store(CBatchTextOverlayEffect& settings, bool everyEffect)
{
    if (everyEffect)
        CopyEffects(*m_effects, settings.Effects);
    settings.BlendMode = m_blend->currentData().toInt();
    settings.Shadow.enabled = m_shadow->isChecked() ? 1 : 0;
    settings.Shadow.distance = m_distance->value();
    settings.Shadow.angle = m_shadowAngle->value();
    settings.Shadow.opacity = m_shadowOpacity->value();
    settings.Shadow.blur = m_blur->value();
    settings.Bevel.enabled = m_bevel->isChecked() ? 1 : 0;
    settings.Bevel.bevel = m_bevelWidth->value();
    settings.Bevel.angle = m_bevelAngle->value() % 360;
    settings.Bevel.elevation = m_elevation->value();
    settings.Bevel.strength = m_strength->value();
    settings.Effects.enabled = m_effect->isChecked() ? 1 : 0;
    // Only the chosen effect's values: the others keep what the settings hold.
    const CBatchOverlayEffect* shown = EffectOf(*m_effects, m_shownKind);
    CBatchOverlayEffect* target = EffectOf(settings.Effects, m_shownKind);
    if (shown == nullptr || target == nullptr)
        return;
    // The option is stored together with its values, and only when both sides know the kind;
    // otherwise the settings keep their former choice.
    settings.Effects.option = m_shownKind;
    for (const auto& field : shown->GetLayout().fields)
        target->Value(field.name) = shown->Value(field.name);
}

std::unique_ptr<CBatchTextOverlayEffect> CDialogBatchProcessTextOverlayEffect::Defaults() const
{
    // The letters' defaults have the drop shadow on; the box's have it off.
    if (m_letters)
        return std::make_unique<CBatchTextOverlayTextEffect>();
    return std::make_unique<CBatchTextOverlayBoxEffect>();
}

// The text overlay page.

CDialogBatchProcessTextOverlay::CDialogBatchProcessTextOverlay() : CTabFilterPageEx(bw::Text(IDS_BW_OP_TEXT))
{
    // Controls are built and their lists filled first, and the signals are connected near the end,
    // so that filling a list is not taken for a change made by the user.
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    outer->addWidget(m_tabs);
    auto report = [this] { Changed(); };

    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("overlayText"));
    m_text->setTabChangesFocus(true);
    // Room for three lines; more scroll.
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 3 + 2 * m_text->frameWidth() +
                           static_cast<int>(2 * m_text->document()->documentMargin()));
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_text, 1);
    auto* insert = new QToolButton;
    insert->setText(bw::Text(IDS_BW_TEXT_INSERT));
    insert->setPopupMode(QToolButton::InstantPopup);
    auto* signs = new QMenu(insert);
    // The three signs go in where the cursor stands.
    for (const char16_t sign : {u'\u2122', u'\u00A9', u'\u00AE'})
        signs->addAction(QString(QChar(sign)), this, [this, sign] { InsertSign(sign); });
    signs->addSeparator();
    QAction* fields = signs->addAction(bw::Text(IDS_BW_TEXT_INSERT_FIELDS), this, [this] { InsertMetadataFields(); });
    fields->setObjectName(QStringLiteral("insertFields"));
    // The host may set pickFields at any time after construction, so the entry is enabled or
    // greyed each time the menu opens.
    connect(signs, &QMenu::aboutToShow, this, [this, fields] { fields->setEnabled(static_cast<bool>(pickFields)); });
    insert->setMenu(signs);
    textRow->addWidget(insert);
    auto* textCaption = new QLabel(Caption(IDS_BW_TEXT_TEXT));
    textCaption->setBuddy(m_text); // its mnemonic goes to the text
    form->addRow(textCaption, textRow);
    // The program's font list, not flat, so that it keeps the system's look.
    m_face = new CFontComboBox;
    m_face->SetFlat(FALSE);
    m_face->FillFonts();
    // A starting face by the user's language, for settings that name no font; WriteText replaces
    // it when the settings do.
    SelectLocaleFont(CBatchFont::UserDefaultLanguageId());
    form->addRow(bw::Text(IDS_BW_TEXT_FONT), m_face);
    auto* sizeRow = new QHBoxLayout;
    m_size = Spin(1, kLargestSize);
    m_unit = new QComboBox;
    m_unit->addItem(bw::Text(IDS_BW_TEXT_RELATIVE), kRelative);
    m_unit->addItem(bw::Text(IDS_BW_TEXT_PIXELS), kPixels);
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(m_unit);
    form->addRow(Caption(IDS_BW_TEXT_SIZE), sizeRow);
    auto* styleRow = new QHBoxLayout;
    m_bold = new QCheckBox(bw::Text(IDS_BW_TEXT_BOLD));
    m_italic = new QCheckBox(bw::Text(IDS_BW_TEXT_ITALIC));
    m_underline = new QCheckBox(bw::Text(IDS_BW_TEXT_UNDERLINE));
    styleRow->addWidget(m_bold);
    styleRow->addWidget(m_italic);
    styleRow->addWidget(m_underline);
    form->addRow(styleRow);
    auto* colourRow = new QHBoxLayout;
    m_opacity = Spin(1, 100);
    m_textColour = new bw::ColourButton(bw::Text(IDS_BW_TEXT_COLOUR));
    colourRow->addWidget(m_opacity);
    colourRow->addWidget(m_textColour);
    form->addRow(Caption(IDS_BW_TEXT_OPACITY), colourRow);
    m_rotation = new QComboBox;
    // The item data is the turn in degrees as it is stored, negative to the left.
    m_rotation->addItem(bw::Text(IDS_BW_TEXT_ROTATE_0), 0);
    m_rotation->addItem(bw::Text(IDS_BW_TEXT_ROTATE_LEFT), -90);
    m_rotation->addItem(bw::Text(IDS_BW_TEXT_ROTATE_RIGHT), 90);
    form->addRow(bw::Text(IDS_BW_TEXT_ROTATION), m_rotation);
    m_alignment = new QComboBox;
    // Nine alignments with the codes 2 to 10; the caption ids follow one another in the same
    // order, so code 2 takes the first, top left.
    for (int code = 2; code <= 10; ++code)
        m_alignment->addItem(bw::Text(IDS_BW_ALIGN_TOP_LEFT + static_cast<UINT>(code - 2)), code);
    form->addRow(bw::Text(IDS_BW_TEXT_ALIGNMENT), m_alignment);
    static constexpr UINT kEdgeCaptions[4] = {IDS_BW_EDGE_LEFT, IDS_BW_EDGE_RIGHT, IDS_BW_EDGE_TOP, IDS_BW_EDGE_BOTTOM};
    for (int side = 0; side < 4; ++side) {
        auto* row = new QHBoxLayout;
        m_location[side] = new QComboBox;
        for (const auto& [caption, code] : side < kTop ? HorizontalTypes() : VerticalTypes())
            m_location[side]->addItem(bw::Text(caption), code);
        m_offset[side] = Spin(-32767, 32767);
        row->addWidget(m_location[side]);
        row->addWidget(m_offset[side]);
        form->addRow(bw::Text(kEdgeCaptions[side]), row);
    }
    auto* borderRow = new QHBoxLayout;
    m_border = new QCheckBox(bw::Text(IDS_BW_BOX_BORDER));
    m_borderColour = new bw::ColourButton(bw::Text(IDS_BW_TEXT_COLOUR));
    m_borderOpacity = Spin(1, 100);
    m_thickness = Spin(1, 100);
    borderRow->addWidget(m_border);
    borderRow->addWidget(m_borderColour);
    borderRow->addWidget(m_borderOpacity);
    form->addRow(borderRow);
    form->addRow(bw::Text(IDS_BW_BOX_THICKNESS), m_thickness);
    auto* fillRow = new QHBoxLayout;
    m_fill = new QCheckBox(bw::Text(IDS_BW_BOX_FILL));
    m_fillColour = new bw::ColourButton(bw::Text(IDS_BW_TEXT_COLOUR));
    m_fillOpacity = Spin(1, 100);
    fillRow->addWidget(m_fill);
    fillRow->addWidget(m_fillColour);
    fillRow->addWidget(m_fillOpacity);
    form->addRow(fillRow);
    auto* marginRow = new QHBoxLayout;
    // Margins run left, top, right, bottom, unlike the offsets, which run left, right, top,
    // bottom. Loading and storing both use this order.
    for (QSpinBox*& margin : m_margins) {
        margin = Spin(0, 100);
        marginRow->addWidget(margin);
    }
    form->addRow(Caption(IDS_BW_TEXT_MARGINS), marginRow);
    auto* reset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    form->addRow(reset);
    m_tabs->addTab(general, bw::Text(IDS_BW_TAB_GENERAL));

    // The first tab works on the box around the text, the second on the letters; the flag picks
    // the defaults that go with each. Their edits report through the same call as the general
    // tab's.
    m_boxEffects = new CDialogBatchProcessTextOverlayEffect(report, false);
    m_textEffects = new CDialogBatchProcessTextOverlayEffect(report, true);
    m_boxEffects->onReset = [this] { ResetEffects(*m_boxEffects); };
    m_textEffects->onReset = [this] { ResetEffects(*m_textEffects); };
    m_tabs->addTab(m_boxEffects, bw::Text(IDS_BW_TAB_BOX_EFFECTS));
    m_tabs->addTab(m_textEffects, bw::Text(IDS_BW_TAB_TEXT_EFFECTS));

    connect(m_text, &QPlainTextEdit::textChanged, this, report);
    connect(m_face, &QComboBox::currentIndexChanged, this, report);
    for (QSpinBox* box : {m_size, m_opacity, m_borderOpacity, m_thickness, m_fillOpacity, m_offset[0], m_offset[1],
                          m_offset[2], m_offset[3], m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        connect(box, &QSpinBox::valueChanged, this, report);
    for (QCheckBox* box : {m_bold, m_italic, m_underline, m_border, m_fill})
        connect(box, &QCheckBox::toggled, this, report);
    for (QComboBox* box : {m_rotation, m_alignment})
        connect(box, &QComboBox::currentIndexChanged, this, report);
    for (bw::ColourButton* button : {m_textColour, m_borderColour, m_fillColour})
        button->onChanged = report;
    // The unit and location lists are not connected to the plain report: the number beside them
    // has to be converted first, and the methods called here report when that is done.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { ChooseSizeUnit(m_unit->currentData().toInt()); });
    for (int side = 0; side < 4; ++side)
        connect(m_location[side], &QComboBox::currentIndexChanged, this,
                [this, side] { ChooseLocationType(side, m_location[side]->currentData().toInt()); });
    // The ranges follow each change of a number, but the numbers are corrected only when editing
    // ends. On the way to 150 a user types 1 and 15, and correcting those would take the edit out
    // of the user's hands.
    for (int side = 0; side < 4; ++side) {
        connect(m_offset[side], &QSpinBox::valueChanged, this, [this] { UpdateOffsetRanges(); });
        connect(m_offset[side], &QSpinBox::editingFinished, this, [this, side] { ClampOffsetEdits(side); });
    }
    // The tab shown is part of the settings, so turning to another one is a change.
    connect(m_tabs, &QTabWidget::currentChanged, this, report);
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
}

CDialogBatchProcessTextOverlay::~CDialogBatchProcessTextOverlay() = default;

// Called with a unit code from the list; other codes are ignored. m_currentUnit names the unit of
// the number in the size box, so the conversion runs only when the unit really changes. In a 300
// by 400 picture a relative 64 becomes 31 pixels.
void CDialogBatchProcessTextOverlay::ChooseSizeUnit(int unit)
{
    if (unit != kRelative && unit != kPixels)
        return;
    if (unit != m_currentUnit) {
        const int value = unit == kRelative ? bw::PixelsToRelative(m_size->value(), m_input)
                                            : bw::RelativeToPixels(m_size->value(), m_input);
        // The box keeps the value inside its range.
        SetQuietly(m_size, std::clamp(value, 1, kLargestSize));
        // Set before the report, because StoreSettings stores the size together with this unit.
        m_currentUnit = unit;
    }
    SelectData(m_unit, unit);
    Changed();
}

// Changes how one side is measured without moving the box. When the list's signal calls this, the
// list already shows the new type, so the old one is known only from m_types.
void CDialogBatchProcessTextOverlay::ChooseLocationType(int side, int type)
{
    if (side < 0 || side > 3)
        return;
    SelectData(m_location[side], type);
    const int old = m_types[side];
    m_types[side] = type;
    // An automatic side needs no number, and without a picture size there is nothing to measure
    // against; in both cases the offset stays as it is.
    if (type != 1 && old != type && m_input.cx > 0 && m_input.cy > 0) {
        // The side keeps the edge the box has now, expressed in the new unit; for an automatic
        // side that is where the measured text put it, so the box does not jump.
        const bool horizontal = side < kTop;
        const int whole = horizontal ? m_input.cx : m_input.cy;
        // Measured before the offset is rewritten: the spin box still holds the number of the old
        // type, and the two have to be read together.
        const RECT box = CurrentBox(side, old);
        // Each edge is a pixel position from the left or top, which is what types 2 and 6 mean, so
        // the conversion starts from those. A right edge at 700 in a picture 800 wide gives 100
        // for pixels from the right.
        const int edges[4] = {box.left, box.right, box.top, box.bottom};
        SetQuietly(m_offset[side], horizontal ? bw::ConvertHorizontalOffset(edges[side], 2, type, whole)
                                              : bw::ConvertVerticalOffset(edges[side], 6, type, whole));
    }
    ShowOffsetControls();
    // The limits are kept in each side's own unit, so a new type needs them worked out again.
    UpdateOffsetRanges();
    Changed();
}

// Picks the starting face for a language id of four hexadecimal digits, compared as text, so the
// letters must be lower case as in the table. Languages not listed get Arial and leave the
// character set alone.
void CDialogBatchProcessTextOverlay::SelectLocaleFont(const CString& languageId)
{
    static constexpr std::pair<std::u16string_view, std::u16string_view> kLocaleFaces[] = {
        {u"0404", u"PMingLiU"}, {u"0c04", u"PMingLiU"}, {u"1004", u"PMingLiU"},
        {u"1404", u"PMingLiU"}, {u"0804", u"SimSun"},   {u"0411", u"MS UI Gothic"}};
    const QSignalBlocker block(m_face);
    for (const auto& [language, face] : kLocaleFaces) {
        if (languageId.Str() != language)
            continue;
        m_characterSet = 1;
        // If the face cannot be selected, the first one in the list is taken, so that some font is
        // chosen.
        if (m_face->SelectFace(face) < 0 && m_face->count() > 0)
            m_face->setCurrentIndex(0);
        return;
    }
    m_face->SelectFace(u"Arial");
}

// Where the text box stands in picture pixels if the given side is measured by sideType and the
// others as the controls show.
RECT CDialogBatchProcessTextOverlay::CurrentBox(int side, int sideType)
{
    // Measured as the run places it, in the picture as it reaches the overlay.
    CBatchTextOverlay shown;
    // The controls are written to a temporary settings object, so the real settings are not
    // touched by measuring.
    StoreSettings(&shown);
    // Pointers in side order, so the one side's type can be put back to the old one; the list it
    // was read from already shows the new one.
    int* types[4] = {&shown.Text.leftOffset, &shown.Text.rightOffset, &shown.Text.topOffset, &shown.Text.bottomOffset};
    *types[side] = sideType;
    TextLayerDesc desc;
    InitTextLayerDesc(desc);
    // The preview's file entry is passed along when the host provides one, otherwise an empty
    // pointer. The picture size serves as both sizes here.
    FillTextLayerDesc(shown, desc, m_input, m_input, previewEntry ? previewEntry() : DirEntryRefCountPtr(), options);
    return desc.box;
}

// Replaces the selection or goes in at the cursor. The edit's own textChanged makes the report,
// and the focus returns to the text so that typing can go on.
void CDialogBatchProcessTextOverlay::InsertText(const QString& text)
{
    m_text->insertPlainText(text);
    m_text->setFocus();
}

void CDialogBatchProcessTextOverlay::InsertMetadataFields()
{
    if (!pickFields)
        return;
    // An empty optional means the choice was given up, and the text stays as it is; an empty
    // string is a choice.
    const std::optional<std::u16string> tokens = pickFields(this);
    // No field chosen still replaces the selection, with nothing.
    if (tokens)
        InsertText(QString::fromStdU16String(*tokens));
}

// Works out for each side the lowest and highest offset, in that side's unit, that keep it inside
// the picture and from crossing the opposite edge. Runs after each change of an offset, a type or
// the loaded settings.
void CDialogBatchProcessTextOverlay::UpdateOffsetRanges()
{
    // A pair of zeros stands for no known range, and ClampOffsetEdits skips such a side. Automatic
    // sides, and all sides while the picture size is unknown, keep it.
    for (auto& range : m_ranges)
        range = {0, 0};
    if (m_input.cx <= 0 || m_input.cy <= 0)
        return;
    const int w = m_input.cx;
    const int h = m_input.cy;
    int types[4];
    int edges[4]; // left, right, top, bottom in picture pixels from the left or top
    for (int side = 0; side < 4; ++side) {
        types[side] = m_location[side]->currentData().toInt();
        const int value = m_offset[side]->value();
        // An automatic side counts as lying on the picture's border, so it leaves its opposite
        // side the full extent to move in.
        const bool automatic = types[side] == 1;
        if (side < kTop)
            edges[side] = automatic ? (side == kLeft ? 0 : w) : bw::ConvertHorizontalOffset(value, types[side], 2, w);
        else
            edges[side] = automatic ? (side == kTop ? 0 : h) : bw::ConvertVerticalOffset(value, types[side], 6, h);
    }
    // Each side moves between the picture's border behind it and the box's opposite edge.
    const int spans[4][2] = {{0, edges[1]}, {edges[0], w}, {0, edges[3]}, {edges[2], h}};
    for (int side = 0; side < 4; ++side) {
        if (types[side] == 1)
            continue;
        const bool horizontal = side < kTop;
        const int whole = horizontal ? w : h;
        auto offsetAt = [&](int edge) {
            return horizontal ? bw::ConvertHorizontalOffset(edge, 2, types[side], whole)
                              : bw::ConvertVerticalOffset(edge, 6, types[side], whole);
        };
        // The two ends of the span in the side's unit. In a picture 800 wide with the box's right
        // edge at 700, the left side runs from 0 to 700 pixels or from 0 to 88 per cent.
        const int a = offsetAt(spans[side][0]);
        const int b = offsetAt(spans[side][1]);
        // Offsets from the right or bottom shrink as the edge moves outward, so the ends may come
        // out reversed. With the left edge at 100 of 800, the right side's ends are 700 and 0 and
        // are stored as 0 to 700.
        m_ranges[side] = {std::min(a, b), std::max(a, b)};
    }
}

// Brings the offsets back into their ranges once the user has finished an edit.
void CDialogBatchProcessTextOverlay::ClampOffsetEdits(int edited)
{
    // The side just edited goes first, then the rest, because moving one edge changes what the
    // opposite one may be. The edited side comes round twice, which changes nothing once it is in
    // range.
    const int order[5] = {edited, 0, 1, 2, 3};
    for (const int side : order) {
        if (side < 0 || side > 3)
            continue;
        // Setting a value measures the ranges again.
        const auto [low, high] = m_ranges[side];
        if (low == 0 && high == 0)
            continue; // no range known
        const int value = m_offset[side]->value();
        // The clamp needs low to be no greater than high, which UpdateOffsetRanges ensures by
        // sorting each pair.
        const int clamped = std::clamp(value, low, high);
        if (clamped != value)
            m_offset[side]->setValue(clamped);
    }
}

// Goes by what the lists show, so it has to run after they have been set.
void CDialogBatchProcessTextOverlay::ShowOffsetControls()
{
    // An automatic side has no offset to edit.
    for (int side = 0; side < 4; ++side)
        m_offset[side]->setVisible(m_location[side]->currentData().toInt() != 1);
}

// Fills the general tab from the text part, which must really be a CBatchTextOverlayText, as the
// cast does not check it. Controls whose signals only report may be set openly, since loading is
// not reported; those whose handlers convert numbers must be set with their signals blocked.
void CDialogBatchProcessTextOverlay::WriteText(const CBatchProOperation& part)
{
    const auto& text = static_cast<const CBatchTextOverlayText&>(part);
    const CBatchFont& font = text.Font;
    {
        const QSignalBlocker block(m_text);
        m_text->setPlainText(QString::fromStdU16String(text.value.Str()));
    }
    // Settings without a face name keep the font already selected, at first the one chosen by
    // language.
    if (!font.facename.IsEmpty()) {
        const QSignalBlocker block(m_face);
        m_face->SelectFace(font.facename.Str());
    }
    m_bold->setChecked(font.bold != 0);
    m_italic->setChecked(font.italic != 0);
    m_underline->setChecked(font.underline != 0);
    SetQuietly(m_size, std::clamp<int>(font.size, 1, kLargestSize));
    m_opacity->setValue(font.opacity);
    // Any code other than pixels is read as relative, so m_currentUnit holds one of the two known
    // units.
    m_currentUnit = font.sizeType == kPixels ? kPixels : kRelative;
    SelectData(m_unit, m_currentUnit);
    // The list knows three turns, so only the sign counts: 45 shows as 90 and -10 as -90.
    SelectData(m_rotation, text.angle > 0 ? 90 : text.angle < 0 ? -90 : 0);
    m_textColour->SetColour(ColourOf(font.red, font.green, font.blue));
    m_borderColour->SetColour(ColourOf(text.borderRed, text.borderGreen, text.borderBlue));
    m_fillColour->SetColour(ColourOf(text.fillRed, text.fillGreen, text.fillBlue));
    // There is no control for the character set; it is carried along and written back when
    // storing.
    m_characterSet = font.characterSet;
    SelectData(m_alignment, font.alignment);
    const int types[4] = {text.leftOffset, text.rightOffset, text.topOffset, text.bottomOffset};
    const int values[4] = {text.leftValue, text.rightValue, text.topValue, text.bottomValue};
    for (int side = 0; side < 4; ++side) {
        // Offset and type go in with signals blocked. Otherwise ChooseLocationType would take the
        // loaded type for a new choice and recompute the offset just written.
        SetQuietly(m_offset[side], values[side]);
        SelectData(m_location[side], types[side]);
        // Read back from the list: a type it does not have leaves the old entry selected, and
        // m_types has to match what is shown.
        m_types[side] = m_location[side]->currentData().toInt();
    }
    m_border->setChecked(text.borderEnabled != 0);
    m_fill->setChecked(text.fillEnabled != 0);
    m_borderOpacity->setValue(text.borderOpacity);
    m_fillOpacity->setValue(text.fillOpacity);
    m_thickness->setValue(text.borderThickness);
    const int margins[4] = {text.marginLeft, text.marginTop, text.marginRight, text.marginBottom};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(margins[i]);
    // The allowances have no controls either and are kept just to be stored again unchanged.
    m_allowanceX = text.effectAllowanceX;
    m_allowanceY = text.effectAllowanceY;
    ShowOffsetControls();
    UpdateOffsetRanges();
}

void CDialogBatchProcessTextOverlay::WriteControls(CBatchProOperation* settings)
{
    // The cast is not checked: the host has to pass the settings of a text overlay.
    auto* overlay = static_cast<CBatchTextOverlay*>(settings);
    {
        // Turning the tab sends currentChanged, which is connected to the report.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(overlay->tab == CBatchTextOverlay::TAB_TEXT         ? 0
                                : overlay->tab == CBatchTextOverlay::TAB_BOX_EFFECT ? 1
                                                                                    : 2);
    }
    WriteText(overlay->Text);
    m_textEffects->Load(overlay->TextEffects);
    m_boxEffects->Load(overlay->BoxEffects);
}

void CDialogBatchProcessTextOverlay::StoreSettings(CBatchProOperation* settings)
{
    // The base class comes first, as it deals with switching the operation on; it is also called
    // when there are no settings, and the page's own part then ends here.
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* overlay = static_cast<CBatchTextOverlay*>(settings);
    overlay->tab = m_tabs->currentIndex() == 0   ? CBatchTextOverlay::TAB_TEXT
                   : m_tabs->currentIndex() == 1 ? CBatchTextOverlay::TAB_BOX_EFFECT
                                                 : CBatchTextOverlay::TAB_TEXT_EFFECT;
    CBatchTextOverlayText& text = overlay->Text;
    CBatchFont& font = text.Font;
    text.value = bw::ToCString(m_text->toPlainText());
    font.facename = bw::ToCString(QString::fromStdU16String(m_face->GetSelectedFace()));
    font.red = m_textColour->Colour().red();
    font.green = m_textColour->Colour().green();
    font.blue = m_textColour->Colour().blue();
    font.size = m_size->value();
    font.opacity = m_opacity->value();
    // Taken from m_currentUnit, not from the list, so that the unit is the one the size box's
    // number is written in.
    font.sizeType = m_currentUnit;
    text.angle = m_rotation->currentData().toInt();
    font.bold = m_bold->isChecked() ? 1 : 0;
    font.italic = m_italic->isChecked() ? 1 : 0;
    font.underline = m_underline->isChecked() ? 1 : 0;
    font.characterSet = m_characterSet;
    font.alignment = m_alignment->currentData().toInt();
    // Same side order as in WriteText, so that each list and number returns to the field it came
    // from.
    int* types[4] = {&text.leftOffset, &text.rightOffset, &text.topOffset, &text.bottomOffset};
    int* values[4] = {&text.leftValue, &text.rightValue, &text.topValue, &text.bottomValue};
    for (int side = 0; side < 4; ++side) {
        *types[side] = m_location[side]->currentData().toInt();
        *values[side] = m_offset[side]->value();
    }
    text.borderEnabled = m_border->isChecked() ? 1 : 0;
    text.borderRed = m_borderColour->Colour().red();
    text.borderGreen = m_borderColour->Colour().green();
    text.borderBlue = m_borderColour->Colour().blue();
    text.borderOpacity = m_borderOpacity->value();
    text.borderThickness = m_thickness->value();
    text.fillEnabled = m_fill->isChecked() ? 1 : 0;
    text.fillRed = m_fillColour->Colour().red();
    text.fillGreen = m_fillColour->Colour().green();
    text.fillBlue = m_fillColour->Colour().blue();
    text.fillOpacity = m_fillOpacity->value();
    text.marginLeft = m_margins[0]->value();
    text.marginTop = m_margins[1]->value();
    text.marginRight = m_margins[2]->value();
    text.marginBottom = m_margins[3]->value();
    text.effectAllowanceX = m_allowanceX;
    text.effectAllowanceY = m_allowanceY;
    // Without everyEffect each tab writes just its chosen artistic effect; the values of the
    // others stay as the settings have them.
    m_textEffects->Store(overlay->TextEffects);
    m_boxEffects->Store(overlay->BoxEffects);
}

// StoreSettings alone leaves out the artistic effects not shown. Both resets build a fresh
// settings object and load it again, so without the second pass edits made to those kinds would
// fall back to defaults.
void CDialogBatchProcessTextOverlay::StoreEverything(CBatchTextOverlay& overlay)
{
    StoreSettings(&overlay);
    m_textEffects->Store(overlay.TextEffects, true);
    m_boxEffects->Store(overlay.BoxEffects, true);
}

void CDialogBatchProcessTextOverlay::Reset()
{
    // The text part alone goes back to its defaults; the effects keep theirs.
    CBatchTextOverlay current;
    StoreEverything(current);
    CBatchTextOverlay defaults;
    defaults.Text.SetDefaults();
    // Keeps the tab the user is on; the load would otherwise turn to the defaults' tab.
    defaults.tab = current.tab;
    CopyEffectSet(current.TextEffects, defaults.TextEffects);
    CopyEffectSet(current.BoxEffects, defaults.BoxEffects);
    // Not silent, so one report follows the whole reset.
    LoadSettings(&defaults, false);
}

void CDialogBatchProcessTextOverlay::ResetEffects(CDialogBatchProcessTextOverlayEffect& tab)
{
    // That tab's effects alone go back to its defaults.
    CBatchTextOverlay current;
    StoreEverything(current);
    const std::unique_ptr<CBatchTextOverlayEffect> defaults = tab.Defaults();
    // The tab is recognised by its address: the text effects tab resets the letters' part, the
    // other the box's part. Its defaults are copied into current, which holds everything else as
    // the controls show it.
    CBatchTextOverlayEffect& part = &tab == m_textEffects ? static_cast<CBatchTextOverlayEffect&>(current.TextEffects)
                                                           : static_cast<CBatchTextOverlayEffect&>(current.BoxEffects);
    CopyEffectSet(*defaults, part);
    LoadSettings(&current, false);
}

// The watermark page.

CDialogBatchProcessWaterMarkMain::CDialogBatchProcessWaterMarkMain() : CTabFilterPageEx(bw::Text(IDS_BW_OP_WATERMARK))
{
    // As on the text page, the controls come first and the signals after them; last the recent
    // list is read and the built-in watermark selected. No picture is decoded yet: that waits
    // until settings are loaded or a file is chosen.
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    outer->addWidget(m_tabs);
    auto report = [this] { Changed(); };

    auto* picture = new QWidget;
    auto* form = new QFormLayout(picture);
    auto* recentRow = new QHBoxLayout;
    m_recent = new QComboBox;
    m_browse = new QPushButton(bw::Text(IDS_BW_MARK_BROWSE));
    recentRow->addWidget(m_recent, 1);
    recentRow->addWidget(m_browse);
    form->addRow(Caption(IDS_BW_MARK_RECENT), recentRow);
    m_alpha = new QCheckBox(bw::Text(IDS_BW_MARK_ALPHA));
    m_transparent = new QCheckBox(bw::Text(IDS_BW_MARK_TRANSPARENT));
    form->addRow(m_alpha);
    form->addRow(m_transparent);
    static constexpr UINT kChannels[3] = {IDS_BW_MARK_RED, IDS_BW_MARK_GREEN, IDS_BW_MARK_BLUE};
    for (int i = 0; i < 3; ++i) {
        m_rgb[i] = Spin(0, 255);
        form->addRow(bw::Text(kChannels[i]), m_rgb[i]);
    }
    m_aspect = new QCheckBox(bw::Text(IDS_BW_MARK_ASPECT));
    form->addRow(m_aspect);
    m_thumbnail = new QLabel;
    m_thumbnail->setObjectName(QStringLiteral("watermarkThumbnail"));
    m_thumbnail->setAlignment(Qt::AlignCenter);
    // Four pixels more than the largest thumbnail, which leaves room for the frame around it.
    m_thumbnail->setFixedSize(kThumbnailSide + 4, kThumbnailSide + 4);
    m_thumbnail->setFrameShape(QFrame::Box);
    m_thumbnail->setCursor(Qt::CrossCursor);
    // A label has no click signal, so its mouse presses are caught in eventFilter.
    m_thumbnail->installEventFilter(this);
    form->addRow(m_thumbnail);
    auto* reset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    form->addRow(reset);
    m_tabs->addTab(picture, bw::Text(IDS_BW_MARK_TAB_PICTURE));

    auto* placement = new QWidget;
    auto* place = new QFormLayout(placement);
    auto* horizontalRow = new QHBoxLayout;
    m_horizontal = new QComboBox;
    // The codes are those of the text page, but code 1 means centred here and gets its own
    // caption; the loop skips the shared entry for it.
    m_horizontal->addItem(bw::Text(IDS_BW_MARK_CENTERED), 1);
    for (const auto& [caption, code] : HorizontalTypes())
        if (code != 1)
            m_horizontal->addItem(bw::Text(caption), code);
    m_horizontalValue = Spin(-32767, 32767);
    horizontalRow->addWidget(m_horizontal);
    horizontalRow->addWidget(m_horizontalValue);
    place->addRow(Caption(IDS_BW_MARK_HORIZONTAL), horizontalRow);
    auto* verticalRow = new QHBoxLayout;
    m_vertical = new QComboBox;
    m_vertical->addItem(bw::Text(IDS_BW_MARK_CENTERED), 1);
    for (const auto& [caption, code] : VerticalTypes())
        if (code != 1)
            m_vertical->addItem(bw::Text(caption), code);
    m_verticalValue = Spin(-32767, 32767);
    verticalRow->addWidget(m_vertical);
    verticalRow->addWidget(m_verticalValue);
    place->addRow(Caption(IDS_BW_MARK_VERTICAL), verticalRow);
    m_blend = new QComboBox;
    FillBlendModes(m_blend, 0);
    place->addRow(bw::Text(IDS_BW_EFFECT_BLEND), m_blend);
    m_opacity = Spin(1, 100);
    place->addRow(bw::Text(IDS_BW_TEXT_OPACITY), m_opacity);
    m_width = Spin(1, 30000);
    m_height = Spin(1, 30000);
    place->addRow(bw::Text(IDS_BW_EFFECT_WIDTH), m_width);
    place->addRow(bw::Text(IDS_BW_MARK_HEIGHT), m_height);
    m_centre = new QPushButton(bw::Text(IDS_BW_MARK_CENTRE));
    m_centre->setObjectName(QStringLiteral("watermarkCentre"));
    place->addRow(m_centre);
    m_placementReset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    place->addRow(m_placementReset);
    m_tabs->addTab(placement, bw::Text(IDS_BW_MARK_TAB_PLACEMENT));

    // Each apply box clears the other; both may stay clear.
    connect(m_alpha, &QCheckBox::clicked, this, [this, report] {
        // This runs on clicked, which setChecked does not send, so loading settings or a reset can
        // set either box without clearing the other through here.
        const QSignalBlocker block(m_transparent);
        m_transparent->setChecked(false);
        ArrangeColourControls();
        report();
    });
    connect(m_transparent, &QCheckBox::clicked, this, [this, report] {
        const QSignalBlocker block(m_alpha);
        m_alpha->setChecked(false);
        ArrangeColourControls();
        report();
    });
    connect(m_aspect, &QCheckBox::clicked, this, [this, report] {
        if (m_aspect->isChecked() && m_picture.IsValid() && m_picture->GetWidth() > 0) {
            // The height follows the picture's proportions.
            SetQuietly(m_height, std::max(1, MulDiv(m_width->value(), m_picture->GetHeight(), m_picture->GetWidth())));
        }
        report();
    });
    for (QSpinBox* box : {m_rgb[0], m_rgb[1], m_rgb[2], m_horizontalValue, m_verticalValue, m_opacity, m_height})
        connect(box, &QSpinBox::valueChanged, this, report);
    // With the proportions kept, a new width sets the height quietly, so the pair makes one
    // report. For a picture of 400 by 300, width 200 gives height 150; the result is never below
    // 1.
    connect(m_width, &QSpinBox::valueChanged, this, [this, report] {
        if (m_aspect->isChecked() && m_picture.IsValid() && m_picture->GetWidth() > 0)
            SetQuietly(m_height, std::max(1, MulDiv(m_width->value(), m_picture->GetHeight(), m_picture->GetWidth())));
        report();
    });
    connect(m_blend, &QComboBox::currentIndexChanged, this, report);
    connect(m_horizontal, &QComboBox::currentIndexChanged, this, [this] { ChooseAnchor(true); });
    connect(m_vertical, &QComboBox::currentIndexChanged, this, [this] { ChooseAnchor(false); });
    connect(m_centre, &QPushButton::clicked, this, [this] {
        CenterBox();
        Changed();
    });
    // The position in the box is the position in m_paths, as FillRecentBox builds it. The signal
    // activated comes from the user's choice, not from code that sets the index.
    connect(m_recent, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_paths.size())
            return;
        // A copy, not a reference: the calls below may add to or erase from m_paths while the path
        // is still in use.
        const std::u16string path = m_paths[static_cast<std::size_t>(index)];
        if (path.empty())
            return;
        // The path is already listed, so it is not added again. If it no longer decodes, the user
        // is told, and ChoosePicture then takes it off the list and falls back on the built-in
        // watermark.
        if (!TakePicture(path, false)) {
            bw::Ask(this, bw::Text(IDS_BW_MARK_UNUSABLE), MB_OK | MB_ICONWARNING);
            ChoosePicture(path);
        }
        Changed();
    });
    chooseFiles = [this] {
        ImageOpenDialog dialog;
        dialog.owner = this;
        dialog.title = bw::Text(IDS_BW_MARK_CHOOSE).toStdU16String();
        dialog.multiSelect = true;
        // A cancelled dialog gives an empty list, from which TakeBrowsedFiles takes nothing, so no
        // change is reported.
        return dialog.Run() ? dialog.paths : std::vector<std::u16string>();
    };
    connect(m_browse, &QPushButton::clicked, this, [this] {
        if (chooseFiles && TakeBrowsedFiles(chooseFiles()))
            Changed();
    });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(m_placementReset, &QPushButton::clicked, this, [this] { ResetPlacement(); });

    // The stored list is read once per page and kept in memory; the destructor writes it back.
    m_paths = bw::ReadRecentWatermarks();
    m_path = CBatchImageOverlayImage::kBuiltInLogo;
    FillRecentBox(bw::AddRecentWatermark(m_paths, m_path));
    ArrangeColourControls();
}

CDialogBatchProcessWaterMarkMain::~CDialogBatchProcessWaterMarkMain()
{
    // Changes to the list reach the registry here and not when they are made.
    bw::WriteRecentWatermarks(m_paths);
}

// Rebuilds the box so that entry and path share an index. The built-in watermark appears under its
// own caption, the others by file name.
void CDialogBatchProcessWaterMarkMain::FillRecentBox(int selected)
{
    const QSignalBlocker block(m_recent);
    m_recent->clear();
    for (const std::u16string& path : m_paths)
        m_recent->addItem(path == CBatchImageOverlayImage::kBuiltInLogo
                              ? bw::Text(IDS_BW_MARK_BUILT_IN)
                              : QString::fromStdU16String(bw::WatermarkDisplayName(path)));
    if (selected >= 0 && selected < m_recent->count())
        m_recent->setCurrentIndex(selected);
}

// The colour boxes matter only for making a colour transparent, and the alpha box needs a picture
// with an alpha channel. Run this after either check box or m_alphaPicture changes. A greyed alpha
// box keeps its check mark.
void CDialogBatchProcessWaterMarkMain::ArrangeColourControls()
{
    for (QSpinBox* box : m_rgb)
        box->setEnabled(m_transparent->isChecked());
    m_alpha->setEnabled(m_alphaPicture.IsValid());
}

// Decodes m_path into the page's pictures and tells whether that worked. On failure the page is
// left without a picture, unlike TakePicture, which then keeps the current one.
bool CDialogBatchProcessWaterMarkMain::LoadPicture()
{
    CBatchImageOverlayImage loader;
    // A file that does not decode leaves the loader's picture as it was: start from none.
    loader.SetImage(CDIBPtr());
    loader.SetPath(CString(m_path));
    m_picture = loader.GetImage();
    m_alphaPicture = loader.GetAlphaImage();
    ArrangeColourControls();
    UpdateThumbnail();
    return m_picture.IsValid();
}

// Run this after m_picture changes. The image is kept at the size shown, so that a point on the
// label can be looked up in it directly.
void CDialogBatchProcessWaterMarkMain::UpdateThumbnail()
{
    m_thumbnailImage = m_picture.IsValid() ? PreviewImageOf(m_picture) : QImage();
    // Without a usable picture the image is emptied along with the label, because the mouse
    // handling goes by the image.
    if (m_thumbnailImage.isNull() || m_thumbnailImage.width() <= 0 || m_thumbnailImage.height() <= 0) {
        m_thumbnailImage = QImage();
        m_thumbnail->clear();
        m_thumbnail->hide();
        return;
    }
    // Only shrunk, never enlarged.
    if (m_thumbnailImage.width() > kThumbnailSide || m_thumbnailImage.height() > kThumbnailSide)
        m_thumbnailImage = m_thumbnailImage.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation);
    m_thumbnail->setPixmap(QPixmap::fromImage(m_thumbnailImage));
    m_thumbnail->show();
}

// Makes the colour under the point the transparent one. The point counts from the thumbnail's
// upper left corner; one beside the picture is ignored.
void CDialogBatchProcessWaterMarkMain::PickThumbnailColour(const QPoint& point)
{
    if (m_thumbnailImage.isNull() || !m_thumbnailImage.rect().contains(point))
        return;
    const QColor colour = m_thumbnailImage.pixelColor(point);
    {
        const QSignalBlocker blockAlpha(m_alpha);
        const QSignalBlocker blockTransparent(m_transparent);
        // setChecked does not send clicked, so the handlers that keep the two boxes apart do not
        // run; both are set here, and one report at the end covers boxes and colour.
        m_alpha->setChecked(false);
        m_transparent->setChecked(true);
    }
    SetQuietly(m_rgb[0], colour.red());
    SetQuietly(m_rgb[1], colour.green());
    SetQuietly(m_rgb[2], colour.blue());
    ArrangeColourControls();
    Changed();
}

bool CDialogBatchProcessWaterMarkMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_thumbnail && event->type() == QEvent::MouseButtonPress && !m_thumbnailImage.isNull()) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The picture stands centred in the window.
        const QPoint origin((m_thumbnail->width() - m_thumbnailImage.width()) / 2,
                            (m_thumbnail->height() - m_thumbnailImage.height()) / 2);
        // The press is turned from label to image coordinates. Presses on the margin are consumed
        // too, but give no colour.
        PickThumbnailColour(at - origin);
        return true;
    }
    return CTabFilterPageEx::eventFilter(watched, event);
}

// Tries the file in a separate loader and changes the page only once it has decoded, so a failure
// leaves path, picture and size as they were. It makes no report; that is left to the callers, who
// may take several files in a row.
bool CDialogBatchProcessWaterMarkMain::TakePicture(const std::u16string& path, bool addToRecent)
{
    CBatchImageOverlayImage loader;
    loader.SetImage(CDIBPtr());
    loader.SetPath(CString(path));
    if (!loader.GetImage().IsValid())
        return false;
    m_path = path;
    m_picture = loader.GetImage();
    m_alphaPicture = loader.GetAlphaImage();
    // A path added gets its index from the list; one chosen from the list is looked up by its
    // exact text. It stays -1 if the path is not there.
    int index = -1;
    if (addToRecent)
        index = bw::AddRecentWatermark(m_paths, path);
    else
        for (std::size_t i = 0; i < m_paths.size() && index < 0; ++i)
            if (m_paths[i] == path)
                index = static_cast<int>(i);
    FillRecentBox(index);
    const bool builtIn = path == CBatchImageOverlayImage::kBuiltInLogo;
    if (builtIn) {
        // The built-in watermark takes a fifth of the picture's shorter side, and its own alpha.
        const int side = m_input.cx > 0 && m_input.cy > 0
                             ? std::max(1, static_cast<int>(std::min(m_input.cx, m_input.cy) * 0.2))
                             : 128;
        SetQuietly(m_width, side);
        SetQuietly(m_height, side);
        const QSignalBlocker blockAlpha(m_alpha);
        const QSignalBlocker blockTransparent(m_transparent);
        m_alpha->setChecked(true);
        m_transparent->setChecked(false);
    } else {
        // Other pictures start at their own size, as far as the boxes' range allows. The size has
        // to be set before the watermark is centred, which reads it from these boxes.
        SetQuietly(m_width, m_picture->GetWidth());
        SetQuietly(m_height, m_picture->GetHeight());
    }
    ArrangeColourControls();
    UpdateThumbnail();
    // A new picture starts in the middle.
    CenterBox();
    return true;
}

// Takes the path or makes do with the built-in watermark. False means the path itself was not
// usable, even if the replacement was.
bool CDialogBatchProcessWaterMarkMain::ChoosePicture(const std::u16string& path)
{
    if (TakePicture(path, true))
        return true;
    // A picture that does not decode leaves the list; the built-in watermark takes its place.
    const auto listed = std::find(m_paths.begin(), m_paths.end(), path);
    if (listed != m_paths.end())
        m_paths.erase(listed);
    // If the built-in watermark cannot be taken either, m_path is still the earlier one, and its
    // picture is loaded again.
    if (!TakePicture(CBatchImageOverlayImage::kBuiltInLogo, true))
        LoadPicture();
    return false;
}

bool CDialogBatchProcessWaterMarkMain::TakeBrowsedFiles(const std::vector<std::u16string>& paths)
{
    // Every file that decodes enters the list, the last one stays; the others are skipped and
    // the current picture kept.
    bool taken = false;
    for (const std::u16string& path : paths) {
        // An empty path ends the list; what stands behind it is not looked at.
        if (path.empty())
            break;
        // The call stands before the or: the other way round, the first success would keep the
        // remaining files from being tried.
        taken = TakePicture(path, true) || taken;
    }
    return taken;
}

void CDialogBatchProcessWaterMarkMain::WriteControls(CBatchProOperation* settings)
{
    auto* overlay = static_cast<CBatchImageOverlay*>(settings);
    const CBatchImageOverlayImage& image = overlay->Image;
    const CBatchImageOverlayMisc& misc = overlay->Misc;
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(overlay->tab == CBatchImageOverlay::TAB_MISC ? 1 : 0);
    }
    const int channels[3] = {image.red, image.green, image.blue};
    // Set quietly and clamped, since stored channels may lie outside what a colour can have.
    for (int i = 0; i < 3; ++i)
        SetQuietly(m_rgb[i], std::clamp(channels[i], 0, 255));
    m_alpha->setChecked(image.ApplyAlphaChannel != 0);
    // The two ways exclude each other on the page; where the settings have both, alpha wins.
    m_transparent->setChecked(image.ApplyAlphaChannel == 0 && image.ApplyTransparency != 0);
    m_aspect->setChecked(image.MaintainAspectRatio != 0);
    // Settings without a path stand for the built-in watermark.
    m_path = image.GetPath().Str();
    if (m_path.empty())
        m_path = CBatchImageOverlayImage::kBuiltInLogo;
    m_picture = image.GetImage();
    m_alphaPicture = image.GetAlphaImage();
    // A picture already decoded in the settings is used as it is; the file is read only when there
    // is none.
    if (!m_picture.IsValid())
        LoadPicture();
    FillRecentBox(bw::AddRecentWatermark(m_paths, m_path));
    SelectData(m_horizontal, misc.HorizontalOption);
    SelectData(m_vertical, misc.VerticalOption);
    // Read back from the lists, which keep their entry if the settings have a code they do not
    // know.
    m_horizontalAnchor = m_horizontal->currentData().toInt();
    m_verticalAnchor = m_vertical->currentData().toInt();
    // A centred watermark has no offset to set.
    m_horizontalValue->setEnabled(m_horizontalAnchor != 1);
    m_verticalValue->setEnabled(m_verticalAnchor != 1);
    SetQuietly(m_horizontalValue, misc.HorizontalValue);
    SetQuietly(m_verticalValue, misc.VerticalValue);
    SelectData(m_blend, misc.BlendingMode);
    SetQuietly(m_opacity, misc.Opacity);
    // A size of 0 or less means none has been set: the picture's own size is shown, or 128 if
    // there is no picture.
    const int width = misc.Width > 0 ? misc.Width : m_picture.IsValid() ? m_picture->GetWidth() : 128;
    const int height = misc.Height > 0 ? misc.Height : m_picture.IsValid() ? m_picture->GetHeight() : 128;
    // Set quietly, because the width's handler would recompute the height and overwrite the stored
    // one when the proportions are kept.
    SetQuietly(m_width, width);
    SetQuietly(m_height, height);
    ArrangeColourControls();
    if (overlay->FirstUse != 0) {
        // Settings just reset to their defaults: both tabs start as their reset buttons leave
        // them, and the settings take that at once (the load switches nothing on).
        overlay->FirstUse = 0;
        // The placement comes first: it selects the anchors, and Reset then takes the built-in
        // watermark with its size and centres it, writing the offsets for those anchors.
        ResetPlacement();
        Reset();
        StoreSettings(overlay);
    }
}

void CDialogBatchProcessWaterMarkMain::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* overlay = static_cast<CBatchImageOverlay*>(settings);
    CBatchImageOverlayImage& image = overlay->Image;
    CBatchImageOverlayMisc& misc = overlay->Misc;
    overlay->tab = m_tabs->currentIndex() == 1 ? CBatchImageOverlay::TAB_MISC : CBatchImageOverlay::TAB_IMAGE;
    image.red = m_rgb[0]->value();
    image.green = m_rgb[1]->value();
    image.blue = m_rgb[2]->value();
    // Kept as checked, also for a picture without alpha: the run applies only an alpha it has.
    image.ApplyAlphaChannel = m_alpha->isChecked() ? 1 : 0;
    image.ApplyTransparency = m_transparent->isChecked() ? 1 : 0;
    image.MaintainAspectRatio = m_aspect->isChecked() ? 1 : 0;
    // The picture is handed over only when the path has changed or the settings have none, so
    // ordinary edits do not load the file again.
    if (image.GetPath().Str() != m_path || !image.GetImage().IsValid()) {
        image.SetPath(CString(m_path));
        if (m_picture.IsValid()) {
            // After SetPath, so that the settings end up with the pictures the page shows.
            image.SetImage(m_picture);
            image.SetAlphaImage(m_alphaPicture);
        }
    }
    StorePlacement(misc);
    overlay->Modified = 1;
}

// Kept apart from StoreSettings so that the placement can also be written into a temporary
// overlay, as Box and ChooseAnchor do to work out where the watermark stands.
void CDialogBatchProcessWaterMarkMain::StorePlacement(CBatchImageOverlayMisc& misc) const
{
    misc.HorizontalOption = m_horizontal->currentData().toInt();
    misc.VerticalOption = m_vertical->currentData().toInt();
    misc.HorizontalValue = m_horizontalValue->value();
    misc.VerticalValue = m_verticalValue->value();
    misc.BlendingMode = m_blend->currentData().toInt();
    misc.Opacity = m_opacity->value();
    misc.Width = m_width->value();
    misc.Height = m_height->value();
}

// The watermark's rectangle in input pixels as the controls describe it, worked out by
// PlaceImageOverlay on a temporary overlay.
RECT CDialogBatchProcessWaterMarkMain::Box() const
{
    CBatchImageOverlay placed;
    StorePlacement(placed.Misc);
    return PlaceImageOverlay(placed, SIZE{placed.Misc.Width, placed.Misc.Height}, m_input);
}

// Changes the edge and unit one offset is measured by while the watermark stays put. For an input
// 1000 wide and a box from 900 to 980, going from pixels from the left to pixels from the right
// turns 900 into 20.
void CDialogBatchProcessWaterMarkMain::ChooseAnchor(bool horizontal)
{
    QComboBox* list = horizontal ? m_horizontal : m_vertical;
    // The anchor the number in the value box is written for; the list already shows the new one.
    // It is overwritten only after the box has been worked out.
    int& anchor = horizontal ? m_horizontalAnchor : m_verticalAnchor;
    const int chosen = list->currentData().toInt();
    if (chosen != anchor && m_input.cx > 0 && m_input.cy > 0) {
        // The box stays where it stands: its place under the old anchor, said in the new one.
        CBatchImageOverlay placed;
        // This stores the new anchor from the list together with the old number, so the old anchor
        // is put back before the box is placed.
        StorePlacement(placed.Misc);
        (horizontal ? placed.Misc.HorizontalOption : placed.Misc.VerticalOption) = anchor;
        const RECT box = PlaceImageOverlay(placed, SIZE{placed.Misc.Width, placed.Misc.Height}, m_input);
        if (horizontal)
            SetQuietly(m_horizontalValue, bw::WriteHorizontalOffset(chosen, box.left, box.right, m_input.cx,
                                                                    m_horizontalValue->value()));
        else
            SetQuietly(m_verticalValue, bw::WriteVerticalOffset(chosen, box.top, box.bottom, m_input.cy,
                                                                m_verticalValue->value()));
    }
    // For a centred watermark the number stays unchanged and is merely greyed.
    anchor = chosen;
    (horizontal ? m_horizontalValue : m_verticalValue)->setEnabled(chosen != 1);
    Changed();
}

// Writes the offsets that put the watermark in the middle under the present anchors. An input 1000
// wide and a watermark of 200 give a left edge of 400, which is 40 per cent from either side.
// Centred anchors keep their number, an unknown input size changes nothing, and reporting is left
// to the caller.
void CDialogBatchProcessWaterMarkMain::CenterBox()
{
    if (m_input.cx <= 0 || m_input.cy <= 0)
        return;
    const int width = m_width->value();
    const int height = m_height->value();
    const int left = static_cast<int>(std::lround((m_input.cx - width) * 0.5));
    const int top = static_cast<int>(std::lround((m_input.cy - height) * 0.5));
    SetQuietly(m_horizontalValue, bw::WriteHorizontalOffset(m_horizontal->currentData().toInt(), left, left + width,
                                                            m_input.cx, m_horizontalValue->value()));
    SetQuietly(m_verticalValue, bw::WriteVerticalOffset(m_vertical->currentData().toInt(), top, top + height,
                                                        m_input.cy, m_verticalValue->value()));
}

// Height per unit of width, 0.75 for a picture of 400 by 300. 0 means the height is free, either
// by choice or for want of a usable picture.
double CDialogBatchProcessWaterMarkMain::KeptAspect() const
{
    if (!m_aspect->isChecked() || !m_picture.IsValid() || m_picture->GetWidth() <= 0)
        return 0.0;
    return double(m_picture->GetHeight()) / m_picture->GetWidth();
}

// Takes over a rectangle given in input pixels: first the size, then the position, written as
// offsets for the present anchors. With an unknown input size it does nothing.
void CDialogBatchProcessWaterMarkMain::PlaceBox(RECT box)
{
    if (m_input.cx <= 0 || m_input.cy <= 0)
        return;
    SetQuietly(m_width, std::clamp<int>(box.right - box.left, m_width->minimum(), m_width->maximum()));
    // When the proportions are kept, the width decides and the rectangle's own height is ignored.
    if (KeptAspect() > 0.0)
        SetQuietly(m_height, std::max(1, MulDiv(m_width->value(), m_picture->GetHeight(), m_picture->GetWidth())));
    else
        SetQuietly(m_height, std::clamp<int>(box.bottom - box.top, m_height->minimum(), m_height->maximum()));
    // The boxes may have changed the size, so the far edges are set again from what they accepted;
    // offsets from the right or bottom are measured from these edges.
    box.right = box.left + m_width->value();
    box.bottom = box.top + m_height->value();
    // Shifted, not shrunk: a box larger than the picture ends spanning it from its near edge.
    auto keepInside = [](LONG& low, LONG& high, LONG extent) {
        // In an extent of 800, a span from -50 to 150 moves to 0 to 200 and one from 700 to 900
        // moves to 600 to 800. A span of 1000 ends as 0 to 800.
        const LONG size = high - low;
        if (low < 0) {
            low = 0;
            high = size;
        }
        if (high > extent) {
            high = extent;
            low = std::max<LONG>(0, extent - size);
        }
    };
    keepInside(box.left, box.right, m_input.cx);
    keepInside(box.top, box.bottom, m_input.cy);
    SetQuietly(m_horizontalValue, bw::WriteHorizontalOffset(m_horizontal->currentData().toInt(), box.left, box.right,
                                                            m_input.cx, m_horizontalValue->value()));
    SetQuietly(m_verticalValue, bw::WriteVerticalOffset(m_vertical->currentData().toInt(), box.top, box.bottom,
                                                        m_input.cy, m_verticalValue->value()));
    // Everything above was set quietly, so the whole move makes one report.
    Changed();
}

// The size is not reset here; the placement is worked out for the width and height the boxes have.
void CDialogBatchProcessWaterMarkMain::ResetPlacement()
{
    SetQuietly(m_opacity, 100);
    SelectData(m_blend, 0);
    // Per cent from the left and from the bottom, the watermark in the middle.
    SelectData(m_horizontal, 4);
    SelectData(m_vertical, 9);
    // The lists were set with signals blocked, so ChooseAnchor did not run and the remembered
    // anchors are brought up to date by hand.
    m_horizontalAnchor = m_horizontal->currentData().toInt();
    m_verticalAnchor = m_vertical->currentData().toInt();
    m_horizontalValue->setEnabled(true);
    m_verticalValue->setEnabled(true);
    // CenterBox changes nothing while the input size is unknown; the zeros written first are then
    // what remains, instead of numbers meant for the former anchors.
    SetQuietly(m_horizontalValue, 0);
    SetQuietly(m_verticalValue, 0);
    CenterBox();
    Changed();
}

// Resets the picture tab. Opacity, blend mode and anchors stay, but the watermark gets the
// built-in picture's size and is centred again, because taking a picture does both.
void CDialogBatchProcessWaterMarkMain::Reset()
{
    m_alpha->setChecked(true);
    m_transparent->setChecked(false);
    for (QSpinBox* box : m_rgb)
        SetQuietly(box, 0);
    // This also sets the size, the apply boxes and the thumbnail when the picture can be taken;
    // the report follows once at the end.
    ChoosePicture(CBatchImageOverlayImage::kBuiltInLogo);
    ArrangeColourControls();
    Changed();
}
