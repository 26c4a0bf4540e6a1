#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QFont;
class QHelpEvent;
class QLineEdit;
class QWidget;
struct ControlSpec;

/// Applies a control table row's texts and settings to its new widget. Each function appends
/// a line to `problems` for anything it cannot apply (an unknown named text, an unknown
/// setting, a setting the kind does not have), so a test can require a clean table.
///
/// The settings column holds "; "-separated words, each with its value after a blank:
///   any kind:     bold, italic, underline, font NAME, size N (N points, drawn N pixels high
///                 as on the screens the design was made for), color #RRGGBB (text colour),
///                 hidden, disabled, nofocus
///   label:        center, right, multiline
///   text field:   center, right, noborder, password, mask M, format F
///   text area:    noborder, multiline, vscroll, styled, spellcheck, hideselection
///   pop-up/combo: index N (the selected row)
///   check box:    checked
///   list box:     index N, noheading, columns N, widths W, checkcolumn N, gridh N, gridv N,
///                 resizable, required, hscroll, noborder
///   canvas:       buffered, noerase
///   bevel button: bevel N
///   rectangle:    fill #RRGGBB, border #RRGGBB, borderwidth N
///   line:         line X1,Y1,X2,Y2 (container coordinates), linewidth N, linecolor #RRGGBB
///   progress bar: value N, maximum N
///   page panel:   pages N, value N
///   container:    tabkey
namespace ControlBuilder {

/// The text of a table entry: a "#name" entry is the named text (letter case ignored), any
/// other entry is taken literally.
QString resolveText(const QString& entry, QStringList* problems = nullptr, const QString& control = {});

/// Sets the texts (text, caption, items, list rows and headings) and the help tag.
void applyTexts(QWidget& widget, const ControlSpec& designRow, QStringList& problems);

/// Sets the designed settings other than bounds, locks and tab order.
void applySettings(QWidget& widget, const ControlSpec& designRow, QStringList& problems);

/// True when the settings column holds the word (letter case ignored).
bool hasSetting(const ControlSpec& designRow, const QString& word);

/// True when the control's own text (a label's text, a button's or check box's caption, a
/// group box's title, a field's text, every row of a drop-down and the text typed into it) is
/// drawn whole inside the control with `font`; every line of it, and for a word-wrapped label
/// every line it wraps into. Controls without such a text always fit.
bool textFits(const QWidget& widget, const QFont& font);

/// The width a field lays out its text in without scrolling it: the contents less the text
/// margins, the 2 pixels QLineEdit keeps on each side and one for the caret.
int fieldRoom(const QLineEdit& field);

/// The width a drop-down draws its shown text in (its field's, when it is editable).
int boxRoom(const QComboBox& box);

/// The text a label, drop-down or field shows, when its font draws it cut; empty when it is whole.
QString wholeTextIfCut(const QWidget& widget);

/// Shows a label's, drop-down's or field's cut text whole as the tooltip `help` asks for, followed by
/// the control's own tooltip; false when the text is whole, for the control's own tooltip.
bool showWholeText(QWidget& widget, const QHelpEvent& help);

/// Makes a placed control keep its text whole: from now on fitText() works on it. The
/// designed bounds come from narrower fonts than this platform's, so a text may not fit them.
void enableTextFit(QWidget& widget);

/// Draws the text of a control given to enableTextFit() one pixel smaller at a time until it
/// fits (down to 6 pixels, 8 for labels, drop-downs and fields, which then show their text whole
/// as a tooltip); a text that fits again returns to the font the control had before.
/// A font that code set since the last fit becomes the new starting font. Cheap when the text
/// fits: the widgets call it on every text change and resize.
void fitText(QWidget& widget);

} // namespace ControlBuilder
