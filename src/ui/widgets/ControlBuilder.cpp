/*
 * Configures widgets from design table rows and keeps their captions readable. applyTexts resolves
 * "#name" entries and places them by control kind. applySettings applies the settings separated by
 * ';' and appends a message to problems for each unknown word, misplaced word or bad value.
 * enableTextFit registers a control in a hash. fitText then shrinks its font one pixel at a time
 * until textFits passes or a floor is reached. wholeTextIfCut and showWholeText show the uncut
 * text as a tooltip when that is still not enough.
 */
#include "ui/widgets/ControlBuilder.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QToolTip>
#include <QWidget>
#include <cmath>

#include "texts/Translations.h"
#include "ui/widgets/BevelButton.h"
#include "ui/widgets/Canvas.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Container.h"
#include "ui/widgets/ControlTable.h"
#include "ui/widgets/GroupBox.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Line.h"
#include "ui/widgets/Listbox.h"
#include "ui/widgets/PagePanel.h"
#include "ui/widgets/PopupMenu.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/PushButton.h"
#include "ui/widgets/Rectangle.h"
#include "ui/widgets/TextArea.h"
#include "ui/widgets/TextField.h"

namespace ControlBuilder {

namespace {

// One parsed setting: the word is lower-cased, and the value is the trimmed rest after the first
// blank, or empty when there is no blank.
struct Setting
{
    QString word;
    QString value;
};

// Example: "size 12; Bold" gives ("size", "12") and ("bold", ""). Only the word is lower-cased;
// values keep their case.
QList<Setting> parseSettings(const char* settings)
{
    QList<Setting> result;
    const QString text = QString::fromUtf8(settings);
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        // A part made only of blanks gets past SkipEmptyParts and is dropped here.
        if (item.isEmpty()) {
            continue;
        }
        const qsizetype blank = item.indexOf(QLatin1Char(' '));
        Setting setting;
        setting.word = (blank < 0 ? item : item.left(blank)).toLower();
        setting.value = blank < 0 ? QString() : item.mid(blank + 1).trimmed();
        result.append(setting);
    }
    return result;
}

/// The named texts by lower-case name, made once.
const QHash<QString, const Translations::NamedText*>& namedTextIndex()
{
    // The index is built on the first call. Names that repeat, ignoring case, keep the last row,
    // because insert replaces the earlier entry.
    static const QHash<QString, const Translations::NamedText*> index = [] {
        QHash<QString, const Translations::NamedText*> byName;
        for (const Translations::NamedText& row : Translations::namedTexts()) {
            // Stores the row's address, not a copy of the row.
            byName.insert(QString::fromLatin1(row.name).toLower(), &row);
        }
        return byName;
    }();
    return index;
}

// Splits on the separator and resolves each piece. Unlike parseSettings, empty pieces are kept, so
// "a\r\rb" gives three entries and the middle one stays empty.
QStringList resolveEntries(const QString& joined, QChar separator, QStringList& problems, const QString& control)
{
    QStringList entries = joined.split(separator);
    for (QString& entry : entries) {
        entry = resolveText(entry, &problems, control);
    }
    return entries;
}

QString controlName(const ControlSpec& designRow)
{
    return QString::fromLatin1(designRow.name);
}

// Only the #RRGGBB form sets ok. "#ff0000" passes; "red" or "#f00" may parse as colours but still
// set ok to false. The parsed colour is returned either way.
QColor colorValue(const QString& value, bool* ok)
{
    const QColor color = QColor::fromString(value);
    *ok = value.startsWith(QLatin1Char('#')) && value.size() == 7 && color.isValid();
    return color;
}

void setTextColor(QWidget& widget, const QColor& color)
{
    // A Label keeps its own text colour rather than its palette.
    if (auto* label = qobject_cast<Label*>(&widget)) {
        label->setTextColor(color);
        return;
    }
    // The designed colour is the enabled look; disabled controls keep the style's grey.
    QPalette colors = widget.palette();
    // All three roles are set, because different widget kinds draw their text with different
    // roles.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::WindowText, color);
        colors.setColor(group, QPalette::ButtonText, color);
        colors.setColor(group, QPalette::Text, color);
    }
    widget.setPalette(colors);
}

/// What fitText() keeps of a placed control between calls.
struct FitState
{
    /// Set while the control shows a font smaller than `start`.
    bool shrunk = false;
    // The font before any shrinking; a refit starts from it.
    QFont start;
    // The font fitText last set. It is compared with the widget's font to notice a font that code
    // set since.
    QFont shown;
};

/// By control: a hash, not dynamic properties, as the race screen sets hundreds of texts per passing.
QHash<const QObject*, FitState>& fitStates()
{
    // Never freed: a control may die after static objects are destroyed at exit.
    static auto* states = new QHash<const QObject*, FitState>;
    return *states;
}

// The floor for buttons, group titles and any other kind; labels, drop-downs and standalone fields
// use kSmallestReadPixels.
constexpr int kSmallestPixels = 6;
// Labels, drop-downs and fields go no smaller than a list's cells: below it nothing is read at
// a glance. A text that does not fit even so shows whole as a tooltip.
constexpr int kSmallestReadPixels = 8;
// Room kept free on each side of a button caption, so it does not touch the frame.
constexpr int kCaptionInset = 2;

// A font sized in points reports a pixel size of -1, so the resolved font's pixel size is used
// instead.
int pixelsOf(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// Empty text always fits. Otherwise the text is laid out in the room with the given flags, and
// both its width and its height must stay within the room. With word wrap, a long text fails by
// growing taller.
bool sizeFits(const QFontMetrics& metrics, const QRect& room, int flags, const QString& text)
{
    if (text.isEmpty()) {
        return true;
    }
    const QSize need = metrics.boundingRect(room, flags, text).size();
    return need.width() <= room.width() && need.height() <= room.height();
}

// A label that shows a pixmap always fits. The room is the contents rect shrunk by the margin on
// every side.
bool labelFits(const Label& label, const QFont& font)
{
    if (!label.pixmap().isNull()) {
        return true;
    }
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    const QString& text = label.text();
    const QFontMetrics metrics(font);
    // For a single line, the fractional width is rounded up and one line height is compared with
    // the room. Example: an advance of 40.2 px needs 41 px of width.
    if (!label.wordWrap() && !text.contains(QLatin1Char('\n'))) {
        // Fractional advances, as the text is laid out; whole pixels would round "Last Lap" in.
        const QFontMetricsF exact(font);
        return std::ceil(exact.horizontalAdvance(text)) <= room.width() && metrics.height() <= room.height();
    }
    // Wrapped or multi-line text is measured with the label's own alignment and its wrap flag.
    const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    return sizeFits(metrics, room, flags, text);
}

// The style option is built from the button but carries the candidate font's metrics, so the style
// reports the contents area it would use with that font.
bool buttonFits(const QAbstractButton& button, const QFont& font)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    option.text = button.text();
    option.fontMetrics = QFontMetrics(font);
    // For a check box, the room is the text area beside the indicator, and the caption is measured
    // left-aligned there.
    if (qobject_cast<const QCheckBox*>(&button)) {
        const QRect room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
        return sizeFits(option.fontMetrics, room, Qt::AlignLeft | Qt::AlignVCenter, option.text);
    }
    // Any other button uses the style's contents rect less kCaptionInset on the left and right.
    // TextShowMnemonic keeps an '&' marker from being measured as a character.
    const QRect room = button.style()
                           ->subElementRect(QStyle::SE_PushButtonContents, &option, &button)
                           .adjusted(kCaptionInset, 0, -kCaptionInset, 0);
    return sizeFits(option.fontMetrics, room, Qt::AlignCenter | Qt::TextShowMnemonic, option.text);
}

// An empty title always fits. Otherwise the style places the title rect for the candidate font.
// The title fits when that rect stays inside the box horizontally and is at least one text line
// tall.
bool groupTitleFits(const QGroupBox& group, const QFont& font)
{
    if (group.title().isEmpty()) {
        return true;
    }
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.rect = group.rect();
    option.text = group.title();
    option.fontMetrics = QFontMetrics(font);
    option.textAlignment = group.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    if (group.isFlat()) {
        option.features |= QStyleOptionFrame::Flat;
    }
    const QRect title = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    return title.left() >= option.rect.left() && title.right() <= option.rect.right() &&
           title.height() >= option.fontMetrics.height();
}

// The fractional width is rounded up, so a text of 99.3 px needs 100 px of room.
bool lineFits(const QFont& font, const QString& text, int room)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) <= room;
}

/// A field inside a drop-down is fitted with its box.
const QLineEdit* ownField(const QWidget& widget)
{
    // A line edit whose parent is a combo box is judged through that box; only other line edits
    // count as fields of their own.
    const auto* field = qobject_cast<const QLineEdit*>(&widget);
    return field && !qobject_cast<const QComboBox*>(field->parentWidget()) ? field : nullptr;
}

/// A drop-down fits when every row fits, so that no choice is cut; an editable one also
/// fits the text typed into it.
bool boxFits(const QComboBox& box, const QFont& font)
{
    // Every row and, for an editable box, the current text are measured against the same room.
    const int room = boxRoom(box);
    for (int row = 0; row < box.count(); ++row) {
        if (!lineFits(font, box.itemText(row), room)) {
            return false;
        }
    }
    return !box.isEditable() || lineFits(font, box.currentText(), room);
}

// Labels, combo boxes and standalone line edits stop at 8 px; every other kind may go down to 6
// px.
int smallestPixels(const QWidget& widget)
{
    return qobject_cast<const Label*>(&widget) || qobject_cast<const QComboBox*>(&widget) || ownField(widget)
               ? kSmallestReadPixels
               : kSmallestPixels;
}

} // namespace

// Gives the width left for text in a line edit. It takes the style's contents rect for a frame of
// the field's own width, removes the text margins, then removes 2 px on each side and 1 px more.
// Example: a contents rect 100 px wide with no text margins gives 95.
int fieldRoom(const QLineEdit& field)
{
    QStyleOptionFrame panel;
    panel.initFrom(&field);
    panel.rect = field.rect();
    panel.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &field) : 0;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &field);
    return contents.marginsRemoved(field.textMargins()).width() - 2 * 2 - 1;
}

// An editable box with a line edit is measured like that field; any other box uses the style's
// edit-field rect less 2 px.
int boxRoom(const QComboBox& box)
{
    if (box.isEditable() && box.lineEdit()) {
        return fieldRoom(*box.lineEdit());
    }
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    const QRect edit = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    return edit.width() - 2; // the style keeps a pixel free on each side of the text
}

// Returns the whole text of a label, combo box or standalone line edit when it does not fit its
// current font, and an empty string otherwise. Every other kind gives an empty string.
QString wholeTextIfCut(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const Label*>(&widget)) {
        return labelFits(*label, label->font()) ? QString() : label->text();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(&widget)) {
        // An editable box's text is drawn by its line edit, so that widget's font is the one
        // measured.
        const QFont font = box->isEditable() && box->lineEdit() ? box->lineEdit()->font() : box->font();
        return lineFits(font, box->currentText(), boxRoom(*box)) ? QString() : box->currentText();
    }
    if (const QLineEdit* field = ownField(widget)) {
        // A password is never shown, not even as a tooltip.
        const bool shown = field->echoMode() == QLineEdit::Normal;
        return !shown || lineFits(field->font(), field->text(), fieldRoom(*field)) ? QString() : field->text();
    }
    return {};
}

// Returns false and shows nothing when no text is cut. Otherwise it shows the whole text at the
// help event's position, with any designed tooltip on the next line.
bool showWholeText(QWidget& widget, const QHelpEvent& help)
{
    const QString whole = wholeTextIfCut(widget);
    if (whole.isEmpty()) {
        return false;
    }
    const QString designed = widget.toolTip();
    QToolTip::showText(help.globalPos(), designed.isEmpty() ? whole : whole + QLatin1Char('\n') + designed, &widget);
    return true;
}

// Chooses the test by the widget's kind, and kinds it does not know always fit. CheckBox and
// BevelButton are QAbstractButtons, so both go through buttonFits.
bool textFits(const QWidget& widget, const QFont& font)
{
    // So a control that has no size yet keeps its font until it has one.
    if (widget.width() <= 0 || widget.height() <= 0) {
        return true; // nothing to fit into yet
    }
    if (const auto* label = qobject_cast<const Label*>(&widget)) {
        return labelFits(*label, font);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return buttonFits(*button, font);
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        return groupTitleFits(*group, font);
    }
    if (const auto* box = qobject_cast<const QComboBox*>(&widget)) {
        return boxFits(*box, font);
    }
    if (const QLineEdit* field = ownField(widget)) {
        return lineFits(font, field->displayText(), fieldRoom(*field));
    }
    return true;
}

// Registers the control once. The destroyed connection removes its entry, so a later widget at the
// same address starts fresh. Calling this again only refits.
void enableTextFit(QWidget& widget)
{
    if (!fitStates().contains(&widget)) {
        fitStates().insert(&widget, FitState());
        QObject::connect(&widget, &QObject::destroyed, [](QObject* gone) { fitStates().remove(gone); });
    }
    fitText(widget);
}

// Does nothing for a control that was never passed to enableTextFit.
void fitText(QWidget& widget)
{
    const auto found = fitStates().find(&widget);
    if (found == fitStates().end()) {
        return;
    }
    FitState& state = found.value();
    const QFont current = widget.font();
    // A font that code set since the last fit is the new start.
    const QFont start = state.shrunk && state.shown == current ? state.start : current;
    // Example: start 12 px, shrunk to 10 px; if code then sets 11 px, the current font no longer
    // equals shown, so 11 px becomes the start. The early return covers a start font that is
    // already shown and fits.
    if (start == current && textFits(widget, current)) {
        state.shrunk = false;
        return;
    }
    QFont font = start;
    const int smallest = smallestPixels(widget);
    // Steps down one pixel at a time from the start's size and stops at the first size that fits
    // or at the floor. A text that never fits therefore ends at the floor. Example: start 12 px,
    // floor 8, fits at 10: it tries 12, then 11, then 10.
    for (int pixels = pixelsOf(font); !textFits(widget, font) && pixels > smallest;) {
        font.setPixelSize(--pixels);
    }
    // shrunk goes back to false when the start fits at its own size, for instance after the
    // control has grown.
    state.shrunk = font != start;
    state.start = start;
    state.shown = font;
    // The widget's font is set only when it differs, so an unchanged fit causes no font change.
    if (font != current) {
        widget.setFont(font);
    }
}

// An entry of the form "#name" is looked up ignoring case and replaced by its text. Any other
// entry, including a lone "#", comes back unchanged. An unknown name is also returned as typed
// and, when problems is given, recorded under the control's name.
QString resolveText(const QString& entry, QStringList* problems, const QString& control)
{
    if (!entry.startsWith(QLatin1Char('#')) || entry.size() < 2) {
        return entry;
    }
    const auto& index = namedTextIndex();
    const auto found = index.constFind(entry.mid(1).toLower());
    if (found == index.constEnd()) {
        if (problems) {
            problems->append(control + QStringLiteral(": no named text ") + entry);
        }
        return entry;
    }
    return found.value()->text(QString());
}

// Parses the settings again on each call and compares the word ignoring case; the value is not
// looked at.
bool hasSetting(const ControlSpec& designRow, const QString& word)
{
    const QList<Setting> settings = parseSettings(designRow.settings);
    return std::any_of(settings.begin(), settings.end(), [&](const Setting& s) { return s.word == word.toLower(); });
}

// The tooltip is set first, even for rows with no texts. The texts are split on carriage returns
// and given to the control by its kind. Most kinds join several entries with newlines, a group box
// joins them with blanks, and a popup takes each entry as a row.
void applyTexts(QWidget& widget, const ControlSpec& designRow, QStringList& problems)
{
    const QString name = controlName(designRow);
    const QString texts = QString::fromUtf8(designRow.texts);
    const QString help = QString::fromUtf8(designRow.help);
    if (!help.isEmpty()) {
        widget.setToolTip(resolveText(help, &problems, name));
    }
    if (texts.isEmpty()) {
        return;
    }
    if (auto* list = qobject_cast<Listbox*>(&widget)) {
        // A list's entries are rows of cells: each cell is a text of its own.
        bool headings = !hasSetting(designRow, QStringLiteral("noheading"));
        for (const QString& row : texts.split(QLatin1Char('\r'))) {
            const QStringList cells = resolveEntries(row, QLatin1Char('\t'), problems, name);
            if (headings) {
                list->setHeadings(cells);
                headings = false;
            } else {
                list->addRow(cells);
            }
        }
        return;
    }
    const QStringList entries = resolveEntries(texts, QLatin1Char('\r'), problems, name);
    if (auto* label = qobject_cast<Label*>(&widget)) {
        label->setText(entries.join(QLatin1Char('\n')));
    } else if (auto* popup = qobject_cast<PopupMenu*>(&widget)) {
        popup->addItems(entries);
    } else if (auto* field = qobject_cast<TextField*>(&widget)) {
        field->setText(entries.join(QLatin1Char('\n')));
    } else if (auto* area = qobject_cast<TextArea*>(&widget)) {
        area->setText(entries.join(QLatin1Char('\n')));
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(entries.join(QLatin1Char('\n')));
    } else if (auto* group = qobject_cast<GroupBox*>(&widget)) {
        group->setTitle(entries.join(QLatin1Char(' ')));
    } else {
        // A kind with no place for text reports the texts as a problem instead of dropping them.
        problems.append(name + QStringLiteral(": a ") + QString::fromLatin1(designRow.kind) +
                        QStringLiteral(" has no text"));
    }
}

// Font words change a copy of the font, which is set once at the end; every other word acts on the
// widget as it is read, in the order written. Each word ends with applies (this kind takes it) and
// ok (its value parsed). A misplaced word is reported rather than a bad value, and an unknown word
// is reported and skipped.
void applySettings(QWidget& widget, const ControlSpec& designRow, QStringList& problems)
{
    const QString name = controlName(designRow);
    QFont font = widget.font();
    bool fontChanged = false;
    // Each cast is null unless the widget is of that kind, and the branches below choose among
    // them.
    auto* label = qobject_cast<Label*>(&widget);
    auto* field = qobject_cast<TextField*>(&widget);
    auto* area = qobject_cast<TextArea*>(&widget);
    auto* popup = qobject_cast<PopupMenu*>(&widget);
    auto* list = qobject_cast<Listbox*>(&widget);
    auto* check = qobject_cast<CheckBox*>(&widget);
    auto* canvas = qobject_cast<Canvas*>(&widget);
    auto* bevel = qobject_cast<BevelButton*>(&widget);
    auto* rectangle = qobject_cast<Rectangle*>(&widget);
    auto* line = qobject_cast<Line*>(&widget);
    auto* progress = qobject_cast<ProgressBar*>(&widget);
    auto* panel = qobject_cast<PagePanel*>(&widget);
    auto* container = qobject_cast<Container*>(&widget);

    for (const Setting& s : parseSettings(designRow.settings)) {
        bool ok = true;
        bool applies = true;
        const QString& w = s.word;
        if (w == QLatin1String("bold")) {
            font.setBold(true);
            fontChanged = true;
        } else if (w == QLatin1String("italic")) {
            font.setItalic(true);
            fontChanged = true;
        } else if (w == QLatin1String("underline")) {
            font.setUnderline(true);
            fontChanged = true;
        } else if (w == QLatin1String("font")) {
            // An empty family is still set, but it is reported as a bad value.
            font.setFamilies({s.value});
            ok = !s.value.isEmpty();
            fontChanged = true;
        } else if (w == QLatin1String("size")) {
            // A value that is not a number, is zero or is negative leaves the font unchanged and
            // is reported as bad.
            const int size = s.value.toInt(&ok);
            ok = ok && size > 0;
            if (ok) {
                font.setPixelSize(size);
                fontChanged = true;
            }
        } else if (w == QLatin1String("color")) {
            const QColor color = colorValue(s.value, &ok);
            if (ok) {
                setTextColor(widget, color);
            }
        } else if (w == QLatin1String("hidden")) {
            // The words hidden, disabled and nofocus apply to every kind.
            widget.setVisible(false);
        } else if (w == QLatin1String("disabled")) {
            widget.setEnabled(false);
        } else if (w == QLatin1String("nofocus")) {
            widget.setFocusPolicy(Qt::NoFocus);
        } else if (w == QLatin1String("center") || w == QLatin1String("right")) {
            // Labels keep the text at the top; fields keep it centred vertically.
            const Qt::Alignment horizontal = w == QLatin1String("center") ? Qt::AlignHCenter : Qt::AlignRight;
            if (label) {
                label->setAlignment(horizontal | Qt::AlignTop);
            } else if (field) {
                field->setAlignment(horizontal | Qt::AlignVCenter);
            } else {
                applies = false;
            }
        } else if (w == QLatin1String("multiline")) {
            if (label) {
                label->setWordWrap(true);
            } else {
                // A text area accepts the word without any change, and other kinds report it.
                applies = area != nullptr;
            }
        } else if (w == QLatin1String("noborder")) {
            if (field) {
                field->setFrame(false);
            } else if (area) {
                area->setFrameStyle(QFrame::NoFrame);
            } else if (list) {
                list->setFrameStyle(QFrame::NoFrame);
            } else {
                applies = false;
            }
        } else if (w == QLatin1String("password")) {
            applies = field != nullptr;
            if (field) {
                field->setEchoMode(QLineEdit::Password);
            }
        } else if (w == QLatin1String("mask")) {
            applies = field != nullptr;
            if (field) {
                field->setMask(s.value);
            }
        } else if (w == QLatin1String("format")) {
            applies = field != nullptr;
            if (field) {
                field->setFormat(s.value);
            }
        } else if (w == QLatin1String("index")) {
            // The range check counts only the rows already in the control, so texts added earlier
            // by applyTexts are included.
            const int index = s.value.toInt(&ok);
            if (popup) {
                ok = ok && index >= 0 && index < popup->count();
                popup->setListIndex(index);
            } else if (list) {
                ok = ok && index >= 0 && index < list->rowCount();
                list->setListIndex(index);
            } else {
                applies = false;
            }
        } else if (w == QLatin1String("checked")) {
            applies = check != nullptr;
            if (check) {
                check->setChecked(true);
            }
        } else if (w == QLatin1String("noheading")) {
            applies = list != nullptr;
            if (list) {
                list->setHasHeading(false);
            }
        } else if (w == QLatin1String("columns")) {
            const int columns = s.value.toInt(&ok);
            ok = ok && columns > 0;
            applies = list != nullptr;
            if (list && ok) {
                list->setColumnCount(columns);
            }
        } else if (w == QLatin1String("widths")) {
            applies = list != nullptr;
            if (list) {
                list->setColumnWidths(s.value);
            }
        } else if (w == QLatin1String("checkcolumn")) {
            const int column = s.value.toInt(&ok);
            applies = list != nullptr;
            if (list && ok) {
                list->setColumnCheckable(column, true);
            }
        } else if (w == QLatin1String("gridh") || w == QLatin1String("gridv")) {
            const int value = s.value.toInt(&ok);
            applies = list != nullptr;
            if (list && ok) {
                if (w == QLatin1String("gridh")) {
                    list->setHorizontalGrid(value);
                } else {
                    list->setVerticalGrid(value);
                }
            }
        } else if (w == QLatin1String("resizable")) {
            applies = list != nullptr;
            if (list) {
                list->setColumnsResizable(true);
            }
        } else if (w == QLatin1String("required")) {
            applies = list != nullptr;
            if (list) {
                list->setSelectionRequired(true);
            }
        } else if (w == QLatin1String("hscroll")) {
            applies = list != nullptr;
            if (list) {
                list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            }
        } else if (w == QLatin1String("buffered")) {
            // Accepted for a canvas; nothing is changed.
            applies = canvas != nullptr;
        } else if (w == QLatin1String("noerase")) {
            applies = canvas != nullptr;
            if (canvas) {
                canvas->setEraseBackground(false);
            }
        } else if (w == QLatin1String("bevel")) {
            const int style = s.value.toInt(&ok);
            applies = bevel != nullptr;
            if (bevel && ok) {
                bevel->setBevelStyle(style);
            }
        } else if (w == QLatin1String("fill") || w == QLatin1String("border")) {
            const QColor color = colorValue(s.value, &ok);
            applies = rectangle != nullptr;
            if (rectangle && ok) {
                if (w == QLatin1String("fill")) {
                    rectangle->setFillColor(color);
                } else {
                    rectangle->setBorderColor(color);
                }
            }
        } else if (w == QLatin1String("borderwidth")) {
            const int width = s.value.toInt(&ok);
            applies = rectangle != nullptr;
            if (rectangle && ok) {
                rectangle->setBorderWidth(width);
            }
        } else if (w == QLatin1String("line")) {
            // Expects four integers separated by commas. Any bad number, or a count other than
            // four, marks the value as bad and leaves the line as it was. Example: "0, 5, 120, 5"
            // gives a line from (0,5) to (120,5).
            const QStringList points = s.value.split(QLatin1Char(','));
            QList<int> values;
            for (const QString& point : points) {
                bool numberOk = false;
                values.append(point.trimmed().toInt(&numberOk));
                ok = ok && numberOk;
            }
            ok = ok && values.size() == 4;
            applies = line != nullptr;
            if (line && ok) {
                line->setEndPoints(QLine(values[0], values[1], values[2], values[3]));
            }
        } else if (w == QLatin1String("linewidth")) {
            const int width = s.value.toInt(&ok);
            applies = line != nullptr;
            if (line && ok) {
                line->setLineWidth(width);
            }
        } else if (w == QLatin1String("linecolor")) {
            const QColor color = colorValue(s.value, &ok);
            applies = line != nullptr;
            if (line && ok) {
                line->setLineColor(color);
            }
        } else if (w == QLatin1String("value") || w == QLatin1String("maximum")) {
            // With a bad number the else branch still marks the word as applying to a progress bar
            // or panel, so the value is reported as bad.
            const int value = s.value.toInt(&ok);
            if (progress && ok) {
                if (w == QLatin1String("value")) {
                    progress->setValue(value);
                } else {
                    progress->setMaximum(value);
                }
            } else if (panel && ok && w == QLatin1String("value")) {
                panel->setValue(value);
            } else {
                applies = progress != nullptr || panel != nullptr;
            }
        } else if (w == QLatin1String("pages")) {
            // Only the number is checked; the value is not used.
            s.value.toInt(&ok);
            applies = panel != nullptr;
        } else if (w == QLatin1String("vscroll") || w == QLatin1String("styled") || w == QLatin1String("spellcheck") ||
                   w == QLatin1String("hideselection")) {
            // The text area scrolls vertically and takes plain text; spelling is the system's.
            applies = area != nullptr;
        } else if (w == QLatin1String("tabkey")) {
            // Accepted only for containers, and nothing is changed.
            applies = container != nullptr;
        } else {
            // An unknown word skips the applies and ok checks below, so it is reported once.
            problems.append(name + QStringLiteral(": unknown setting \"") + w + QLatin1Char('"'));
            continue;
        }
        // A word this kind does not take is reported as misplaced even if its value was also bad,
        // so one word never gives two messages.
        if (!applies) {
            problems.append(name + QStringLiteral(": a ") + QString::fromLatin1(designRow.kind) +
                            QStringLiteral(" has no setting \"") + w + QLatin1Char('"'));
        } else if (!ok) {
            problems.append(name + QStringLiteral(": bad value \"") + s.value + QStringLiteral("\" for ") + w);
        }
    }
    // Example: "bold; size 14" changes the copy twice but sets one bold 14 px font.
    if (fontChanged) {
        widget.setFont(font);
    }
}

} // namespace ControlBuilder
