#pragma once

#include <QList>
#include <QWidget>

class QTabBar;

/// A panel of pages with a row of tabs along its top. Every page covers the whole panel, tabs
/// included, so the controls on a page keep the places the design gives them in the window.
class TabPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TabPanel(QWidget* parent = nullptr);

    /// Appends a page with its tab caption (the panel becomes its parent); returns its number.
    int addPage(QWidget* page, const QString& caption);

    int pageCount() const
    {
        return static_cast<int>(m_pages.size());
    }

    QWidget* page(int number) const;
    /// The page shown now, -1 before any page is added.
    int value() const;
    /// Shows a page; a number outside the pages is ignored.
    void setValue(int number);

    QTabBar* tabBar() const
    {
        return m_bar;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPage(int number);

    QTabBar* m_bar;
    QList<QWidget*> m_pages;
};
