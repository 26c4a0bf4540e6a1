#pragma once

#include <QList>
#include <QWidget>
#include <functional>

/// A stack of pages of which one shows; it draws no tabs. Every page covers the whole panel,
/// shown or not, so a page's controls keep their places whichever page is in front.
class PagePanel : public QWidget
{
    Q_OBJECT

public:
    explicit PagePanel(QWidget* parent = nullptr);

    /// Appends a page (the panel becomes its parent); returns its number.
    int addPage(QWidget* page);

    int pageCount() const
    {
        return static_cast<int>(m_pages.size());
    }

    /// The page of that number, or null.
    QWidget* page(int number) const;

    /// The page shown now.
    int value() const
    {
        return m_value;
    }

    /// Shows a page; a number outside the pages is ignored. Raises Change when the page changes.
    void setValue(int number);

    /// The shown page changed.
    std::function<void()> onChange;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> m_pages;
    int m_value = 0;
};
