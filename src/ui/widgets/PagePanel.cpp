/*
 * Keeps a list of child pages, all sized to the panel, of which only the page numbered m_value is
 * visible. setValue swaps which page shows and raises onChange, and resizeEvent keeps each page
 * covering the panel.
 */
#include "ui/widgets/PagePanel.h"

PagePanel::PagePanel(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

int PagePanel::addPage(QWidget* page)
{
    page->setParent(this);
    page->setGeometry(rect());
    // A page added at the current number shows at once and the others stay hidden; since m_value
    // starts at 0, the first page added is the one shown.
    page->setVisible(m_pages.size() == m_value);
    m_pages.append(page);
    return static_cast<int>(m_pages.size()) - 1;
}

QWidget* PagePanel::page(int number) const
{
    return number >= 0 && number < m_pages.size() ? m_pages[number] : nullptr;
}

void PagePanel::setValue(int number)
{
    if (number < 0 || number >= m_pages.size() || number == m_value) {
        return;
    }
    QWidget* previous = page(m_value);
    m_value = number;
    m_pages[number]->show();
    if (previous) {
        previous->hide();
    }
    if (onChange) {
        onChange();
    }
}

void PagePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QWidget* page : std::as_const(m_pages)) {
        page->setGeometry(rect());
    }
}
