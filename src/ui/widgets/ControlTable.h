#pragma once

#include <functional>
#include <span>
#include <utility>

class QWidget;

// The designed controls of a window or page are data: one .def table per owner, one row per
// control, read through X-macros (like src/texts/NamedTexts.def).
//
//   BRENMOOR_CONTROL(number, name, Kind, "container", left, top, width, height, tab,
//                    "texts", "help", "settings", "locks", (Event, Event, ...))
//   BRENMOOR_CONTROL_ARRAY(...same columns...)   member 0 of a control array of 50
//
// number    creation order (a higher number lies above a lower one);
// name      the control's name: its objectName, its accessor name() and its member;
// Kind      the widget class (src/ui/widgets: Label, PushButton, BevelButton, PopupMenu,
//           ComboBox, TextField, TextArea, CheckBox, Canvas, Listbox, GroupBox, Rectangle,
//           Line, Separator, ProgressBar, PagePanel, Container; or a subclass of one);
// container "" for the owner itself, or the name of a group box of the same table;
// bounds    left, top, width, height in pixels of the window's content area (also inside a
//           group box); tab: place in the focus order among its container's controls, -1 none;
// texts     text, caption, items or list rows: "\r" between entries, "\t" between the
//           columns of a list row, the first row of a list box being its headings; an entry
//           "#name" is the named text of that name (letter case ignored), any other is literal;
// help      the tooltip, literal or "#name";
// settings  "; "-separated words, see ControlBuilder.h (bold, size 15, color #B7B7B7, ...);
// locks     the edges kept at their distance to the window's edges on resize: any of "LTRB";
// events    each Event binds the owner's handler name_Event, declared from the table with the
//           signature of the widget's hook onEvent: (Kind* control, hook arguments...).
//
// At the end of the owner's class body, after an access specifier (the declarations:
// accessors, members, handler declarations):
//   #define BRENMOOR_CONTROLS "ui/main/StartPage.def"
//   #include "ui/widgets/ControlDeclarations.inc"
// and in its source file (the table with its creators and binders):
//   #define BRENMOOR_CONTROLS "ui/main/StartPage.def"
//   #define BRENMOOR_CONTROL_OWNER StartPage
//   #include "ui/widgets/ControlDefinitions.inc"

/// Members per control array (the race screen's rows).
inline constexpr int kControlArraySize = 50;

/// One row of a control table, with the code the table generates for it.
struct ControlSpec
{
    int number;
    const char* name;
    const char* kind;
    const char* container;
    int left;
    int top;
    int width;
    int height;
    int tab;
    const char* texts;
    const char* help;
    const char* settings;
    const char* locks;
    /// The events column as written, e.g. "(MouseDown, Paint)".
    const char* events;
    bool array;
    /// Makes the widget (array member `index`) under parent and stores it in the owner's member.
    QWidget* (*create)(QWidget& owner, QWidget* parent, int index);
    /// Binds the listed events of the widget to the owner's handlers.
    void (*bind)(QWidget& owner, QWidget* control);
    /// Calls the generated accessor: name() or name(index).
    QWidget* (*access)(const QWidget& owner, int index);
};

/// The handler type of a control's event: the control first, then the hook's arguments.
template <class Control, class Hook> struct ControlHandlerOf;

template <class Control, class R, class... A> struct ControlHandlerOf<Control, std::function<R(A...)>>
{
    using type = R(Control*, A...);
};

template <class Control, class Hook> using ControlHandler = typename ControlHandlerOf<Control, Hook>::type;

/// Points a widget's hook at the owner's handler.
template <class Control, class Owner, class R, class... A>
void bindControlHook(std::function<R(A...)>& hook, Control* control, Owner* owner, R (Owner::*handler)(Control*, A...))
{
    hook = [control, owner, handler](A... args) -> R {
        // An owner that can guard its handlers is not deleted while one of them runs.
        if constexpr (requires { typename Owner::HandlerScope; }) {
            const typename Owner::HandlerScope running(*owner);
            return (owner->*handler)(control, std::forward<A>(args)...);
        } else {
            return (owner->*handler)(control, std::forward<A>(args)...);
        }
    };
}

// A for-each over a parenthesised list, with one fixed argument: FOR_EACH_IN(m, x, (a, b))
// gives m(x, a) m(x, b); an empty list () gives nothing.
#define BRENMOOR_PP_PARENS ()
#define BRENMOOR_PP_EXPAND(...) BRENMOOR_PP_EXPAND3(BRENMOOR_PP_EXPAND3(BRENMOOR_PP_EXPAND3(__VA_ARGS__)))
#define BRENMOOR_PP_EXPAND3(...) BRENMOOR_PP_EXPAND2(BRENMOOR_PP_EXPAND2(BRENMOOR_PP_EXPAND2(__VA_ARGS__)))
#define BRENMOOR_PP_EXPAND2(...) BRENMOOR_PP_EXPAND1(BRENMOOR_PP_EXPAND1(BRENMOOR_PP_EXPAND1(__VA_ARGS__)))
#define BRENMOOR_PP_EXPAND1(...) __VA_ARGS__
#define BRENMOOR_PP_UNPAREN(...) __VA_ARGS__
#define BRENMOOR_PP_FOR_EACH(macro, fixed, ...)                                                                        \
    __VA_OPT__(BRENMOOR_PP_EXPAND(BRENMOOR_PP_FOR_EACH_STEP(macro, fixed, __VA_ARGS__)))
#define BRENMOOR_PP_FOR_EACH_STEP(macro, fixed, first, ...)                                                            \
    macro(fixed, first) __VA_OPT__(BRENMOOR_PP_FOR_EACH_AGAIN BRENMOOR_PP_PARENS(macro, fixed, __VA_ARGS__))
#define BRENMOOR_PP_FOR_EACH_AGAIN() BRENMOOR_PP_FOR_EACH_STEP
#define BRENMOOR_PP_FOR_EACH_IN(macro, fixed, list) BRENMOOR_PP_FOR_EACH_IN2(macro, fixed, BRENMOOR_PP_UNPAREN list)
#define BRENMOOR_PP_FOR_EACH_IN2(macro, fixed, ...) BRENMOOR_PP_FOR_EACH(macro, fixed, __VA_ARGS__)
