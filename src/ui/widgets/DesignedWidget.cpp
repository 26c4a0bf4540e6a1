/*
 * Builds and keeps the controls of a table-driven widget. buildControls() sorts the rows by
 * creation number, makes each through makeControl() (parent, name, texts, settings, bounds
 * relative to its container, text fitting), and records it in m_entries by name and in m_order.
 * Only after every row is made does it bind events and set the tab order. runOpenHandlers() and
 * applyEdgeLocks() walk m_order and rely on that build having run. Array members 1..49 are made
 * later on demand. The destructor and event() keep handlers from running in, or outliving, a
 * half-destroyed owner.
 */
#include "ui/widgets/DesignedWidget.h"

#include <QEvent>
#include <QSet>
#include <algorithm>

#include "ui/widgets/ControlBuilder.h"
#include "ui/widgets/OpenEvent.h"

DesignedWidget::DesignedWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{}

DesignedWidget::~DesignedWidget()
{
    // By now the owner's own members are gone, while its controls still live: a combo box
    // losing its rows would otherwise call a handler of the half-destroyed owner.
    for (QObject* control : findChildren<QObject*>()) {
        // findChildren() searches recursively by default, so every descendant stops emitting
        // before QWidget's destructor deletes the children.
        control->blockSignals(true);
    }
}

bool DesignedWidget::event(QEvent* event)
{
    // deleteLater() posts DeferredDelete. It is swallowed while a HandlerScope is held, and
    // HandlerScope's destructor calls deleteLater() again once the count drops to zero.
    if (event->type() == QEvent::DeferredDelete && m_handlersRunning > 0) {
        // Deleted once the running handlers have returned (see HandlerScope).
        m_deleteWhenIdle = true;
        return true;
    }
    return QWidget::event(event);
}

QRect DesignedWidget::designedBounds(const ControlSpec& designRow)
{
    return QRect(designRow.left, designRow.top, designRow.width, designRow.height);
}

QPoint DesignedWidget::containerOrigin(const ControlSpec& designRow) const
{
    // An empty container column means the owner itself, whose frame starts at m_origin in the
    // window.
    if (designRow.container[0] == '\0') {
        return m_origin;
    }
    const ControlSpec* container = specOf(QString::fromLatin1(designRow.container));
    // Subtracting this origin from the designed bounds gives parent coordinates. For example, a
    // control at (120,80) inside a group box at (100,50) is placed at (20,30).
    return container ? QPoint(container->left, container->top) : m_origin;
}

QWidget* DesignedWidget::makeControl(const ControlSpec& designRow, int index)
{
    QWidget* parent = this;
    // A container only exists if its creation number is lower. Otherwise the control falls back to
    // the owner and the build records a problem.
    if (designRow.container[0] != '\0') {
        parent = controlByName(QString::fromLatin1(designRow.container));
        if (!parent) {
            m_problems.append(QString::fromLatin1(designRow.name) + QStringLiteral(": no container ") +
                              QString::fromLatin1(designRow.container) + QStringLiteral(" made before it"));
            parent = this;
        }
    }
    QWidget* control = designRow.create(*this, parent, index);
    control->setObjectName(QString::fromLatin1(designRow.name));
    ControlBuilder::applyTexts(*control, designRow, m_problems);
    ControlBuilder::applySettings(*control, designRow, m_problems);
    // Text fitting is switched on last, once the texts, font settings and bounds are in place.
    control->setGeometry(designedBounds(designRow).translated(-containerOrigin(designRow)));
    ControlBuilder::enableTextFit(*control);
    return control;
}

void DesignedWidget::buildControls(QPoint origin)
{
    m_origin = origin;
    QList<const ControlSpec*> order;
    for (const ControlSpec& designRow : controlTable()) {
        order.append(&designRow);
    }
    // Rows with equal numbers keep their table order.
    std::stable_sort(
        order.begin(), order.end(), [](const ControlSpec* a, const ControlSpec* b) { return a->number < b->number; });

    QSet<QString> lowerNames;
    for (const ControlSpec* designRow : std::as_const(order)) {
        const QString name = QString::fromLatin1(designRow->name);
        // Names are compared without letter case, while m_entries is keyed by the exact name. The
        // later clashing row gets no widget and no entry.
        if (lowerNames.contains(name.toLower())) {
            m_problems.append(name + QStringLiteral(": the name is taken (letter case ignored)"));
            continue;
        }
        lowerNames.insert(name.toLower());
        Entry entry;
        entry.designRow = designRow;
        m_entries.insert(name, entry);
        QWidget* control = makeControl(*designRow, 0);
        m_entries[name].members[0] = control;
        m_order.append(designRow);
    }
    // Binding waits until every control exists, so no handler can see a half-built table. Here
    // only member 0 is bound; createArrayMember() binds later members.
    for (const ControlSpec* designRow : std::as_const(m_order)) {
        designRow->bind(*this, m_entries.value(QString::fromLatin1(designRow->name)).members[0]);
    }
    setTabOrder();
}

void DesignedWidget::setTabOrder()
{
    // Per container, the controls that take the focus by Tab, in the order of their tab index.
    QHash<QString, QList<const ControlSpec*>> byContainer;
    for (const ControlSpec* designRow : std::as_const(m_order)) {
        // A tab of -1 keeps the control out of the focus chain.
        if (designRow->tab >= 0) {
            byContainer[QString::fromLatin1(designRow->container)].append(designRow);
        }
    }
    for (auto it = byContainer.begin(); it != byContainer.end(); ++it) {
        QList<const ControlSpec*>& specs = it.value();
        // Each container is chained separately. For example, tabs 2, 0, 1 give the order tab 0 →
        // tab 1 → tab 2, and a control without TabFocus is skipped without breaking the chain.
        std::stable_sort(
            specs.begin(), specs.end(), [](const ControlSpec* a, const ControlSpec* b) { return a->tab < b->tab; });
        QWidget* previous = nullptr;
        for (const ControlSpec* designRow : std::as_const(specs)) {
            QWidget* control = controlByName(QString::fromLatin1(designRow->name));
            if (!control || !(control->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            if (previous) {
                QWidget::setTabOrder(previous, control);
            }
            previous = control;
        }
    }
}

void DesignedWidget::runOpenHandlers()
{
    for (const ControlSpec* designRow : std::as_const(m_order)) {
        // Unmade array slots are null; dynamic_cast of null yields null, so they are skipped.
        for (QWidget* control : m_entries.value(QString::fromLatin1(designRow->name)).members) {
            auto* open = dynamic_cast<OpenEvent*>(control);
            if (open && open->onOpen) {
                open->onOpen();
            }
        }
    }
    // Open handlers set texts and fonts through the Qt classes, past the widgets' own fitting.
    for (const ControlSpec* designRow : std::as_const(m_order)) {
        for (QWidget* control : m_entries.value(QString::fromLatin1(designRow->name)).members) {
            if (control) {
                ControlBuilder::fitText(*control);
            }
        }
    }
}

QWidget* DesignedWidget::createArrayMember(QStringView name, int index)
{
    auto it = m_entries.find(name.toString());
    // Member 0 comes from buildControls(). Only rows marked as arrays take indices 1..49.
    if (it == m_entries.end() || !it->designRow->array || index < 1 || index >= kControlArraySize) {
        return nullptr;
    }
    auto& member = it->members[static_cast<std::size_t>(index)];
    if (!member) {
        const ControlSpec& designRow = *it->designRow;
        // It gets member 0's parent and designed bounds, so it lies exactly over member 0 until
        // code moves it.
        member = makeControl(designRow, index);
        designRow.bind(*this, member);
    }
    return member;
}

QWidget* DesignedWidget::controlByName(QStringView name) const
{
    return controlByNameIndex(name, 0);
}

QWidget* DesignedWidget::controlByNameIndex(QStringView name, int index) const
{
    const auto it = m_entries.constFind(name.toString());
    // A single control's slots 1..49 stay null, so only index 0 answers.
    if (it == m_entries.constEnd() || index < 0 || index >= kControlArraySize) {
        return nullptr;
    }
    return it->members[static_cast<std::size_t>(index)];
}

const ControlSpec* DesignedWidget::specOf(QStringView name) const
{
    const auto it = m_entries.constFind(name.toString());
    return it == m_entries.constEnd() ? nullptr : it->designRow;
}

void DesignedWidget::applyEdgeLocks(QSize windowSize)
{
    // For example, a 1100×800 content area gives dx 76 and dy 32.
    const int dx = windowSize.width() - kDesignedWindowSize.width();
    const int dy = windowSize.height() - kDesignedWindowSize.height();
    for (const ControlSpec* designRow : std::as_const(m_order)) {
        const QString locks = QString::fromLatin1(designRow->locks).toUpper();
        if (locks.isEmpty()) {
            continue;
        }
        const bool left = locks.contains(QLatin1Char('L'));
        const bool top = locks.contains(QLatin1Char('T'));
        const bool right = locks.contains(QLatin1Char('R'));
        const bool bottom = locks.contains(QLatin1Char('B'));
        // Left and top locks alone never move a control; leaving it alone keeps what code placed
        // (a group box the window moves with its height, and the members that ride with it).
        if (!right && !bottom) {
            continue;
        }
        QRect bounds = designedBounds(*designRow);
        // With both edges locked the control stretches; with only the right edge locked it shifts.
        // Take a row at (900,700) sized 100×30, locked "RB", in a 1100×800 window: it moves to
        // (976,732).
        if (right && left) {
            // The clamp keeps the size from going negative when the window is smaller than the
            // design.
            bounds.setWidth(std::max(0, bounds.width() + dx));
        } else if (right) {
            bounds.translate(dx, 0);
        }
        if (bottom && top) {
            bounds.setHeight(std::max(0, bounds.height() + dy));
        } else if (bottom) {
            bounds.translate(0, dy);
        }
        // A group box may have moved; its members are placed from where it is now.
        QPoint parentOrigin = m_origin;
        if (designRow->container[0] != '\0') {
            if (const QWidget* container = controlByName(QString::fromLatin1(designRow->container))) {
                // The container's pos() is relative to the owner, so adding m_origin turns it into
                // window coordinates, matching the bounds.
                parentOrigin += container->pos();
            }
        }
        // Every made array member gets the same bounds.
        for (QWidget* control : m_entries.value(QString::fromLatin1(designRow->name)).members) {
            if (control) {
                control->setGeometry(bounds.translated(-parentOrigin));
                // The width may have changed, so the text is fitted again.
                ControlBuilder::fitText(*control);
            }
        }
    }
}
