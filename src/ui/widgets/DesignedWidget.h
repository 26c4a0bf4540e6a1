#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <span>

#include "ui/widgets/ControlTable.h"

/// A widget whose designed controls come from a control table (see ControlTable.h): a page
/// of the main window, or the window itself. It keeps the registry of its controls by name
/// (and index for a control array), their designed bounds and their edge locks.
///
/// Building is two-phase so that every control of the window exists before any Open handler
/// runs: buildControls() creates, dresses and binds; runOpenHandlers() follows once the
/// window has built all its owners.
class DesignedWidget : public QWidget
{
    Q_OBJECT

public:
    /// The window's designed content size; edge locks keep distances to its edges.
    static constexpr QSize kDesignedWindowSize{1024, 768};

    explicit DesignedWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    /// Silences the controls first: the owner's handlers must not run while its controls die.
    ~DesignedWidget() override;

    virtual std::span<const ControlSpec> controlTable() const = 0;

    /// Creates the table's controls in the order of their creation numbers: each is made,
    /// named (objectName), registered, given its texts, then its settings, bounds and
    /// visibility; then every control's events are bound to this owner's handlers, and the
    /// focus order is set from the tab column per container. No handler runs meanwhile.
    /// `origin` is this widget's top-left in the window's content area (the bounds' frame).
    void buildControls(QPoint origin);

    /// Runs the Open hook of every control that has one, in creation order.
    void runOpenHandlers();

    /// Makes member `index` of a control array as a copy of member 0's design (texts,
    /// settings, bounds, bindings) on the same parent. Returns the existing member when there
    /// is one; null for an unknown array or an index outside 1..49.
    QWidget* createArrayMember(QStringView name, int index);

    /// The control registered under the name (member 0 of an array), or null.
    QWidget* controlByName(QStringView name) const;
    /// Member `index` of a control array (a single control answers only to index 0), or null.
    QWidget* controlByNameIndex(QStringView name, int index) const;
    /// The table row of a control, or null.
    const ControlSpec* specOf(QStringView name) const;
    /// The designed bounds in the window's content area.
    static QRect designedBounds(const ControlSpec& designRow);

    /// Places the edge-locked controls for a window content size. A locked edge keeps its
    /// distance to the window's same edge; two opposite locked edges stretch the control.
    /// A member of a group box locked right or bottom keeps its window distances too; other
    /// members ride with their group box. Controls locked only left and top are not touched,
    /// so what code placed them stays.
    void applyEdgeLocks(QSize windowSize);

    /// What the build could not apply (unknown texts or settings, duplicate names); empty for a
    /// clean table.
    QStringList buildProblems() const
    {
        return m_problems;
    }

    QPoint designedOrigin() const
    {
        return m_origin;
    }

    /// Held while one of this widget's handlers runs. A deletion asked for meanwhile (a window
    /// that deletes itself on close, closed inside a message box's loop its handler opened)
    /// waits until the outermost handler has returned, which would otherwise go on in a freed
    /// object.
    class HandlerScope
    {
    public:
        explicit HandlerScope(DesignedWidget& owner)
            : m_owner(owner)
        {
            ++m_owner.m_handlersRunning;
        }

        ~HandlerScope()
        {
            if (--m_owner.m_handlersRunning == 0 && m_owner.m_deleteWhenIdle) {
                m_owner.m_deleteWhenIdle = false;
                m_owner.deleteLater();
            }
        }

        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        DesignedWidget& m_owner;
    };

protected:
    bool event(QEvent* event) override;

private:
    struct Entry
    {
        const ControlSpec* designRow = nullptr;
        std::array<QWidget*, kControlArraySize> members{};
    };

    QWidget* makeControl(const ControlSpec& designRow, int index);
    QPoint containerOrigin(const ControlSpec& designRow) const;
    void setTabOrder();

    QHash<QString, Entry> m_entries;
    QList<const ControlSpec*> m_order;
    QPoint m_origin;
    QStringList m_problems;
    int m_handlersRunning = 0;
    bool m_deleteWhenIdle = false;
};
