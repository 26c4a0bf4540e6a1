/*
 * Shows one page of a list of child widgets at a time through a QTabBar. The bar's current index
 * is the number of the page shown, and its currentChanged signal calls showPage. Pages and tabs
 * are appended together, so the two numberings match.
 */
#include "ui/themeeditor/TabPanel.h"

#include <QPainter>
#include <QTabBar>

TabPanel::TabPanel(QWidget* parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    connect(m_bar, &QTabBar::currentChanged, this, &TabPanel::showPage);
}

int TabPanel::addPage(QWidget* page, const QString& caption)
{
    page->setParent(this);
    page->setGeometry(rect());
    m_pages.append(page);
    const int number = m_bar->addTab(caption);
    // Hides the new page unless it is the current one. The bar is raised because the page covers
    // it.
    showPage(m_bar->currentIndex());
    m_bar->raise();
    return number;
}

QWidget* TabPanel::page(int number) const
{
    return number >= 0 && number < m_pages.size() ? m_pages.at(number) : nullptr;
}

int TabPanel::value() const
{
    return m_bar->currentIndex();
}

void TabPanel::setValue(int number)
{
    if (number >= 0 && number < m_pages.size()) {
        m_bar->setCurrentIndex(number);
    }
}

void TabPanel::showPage(int number)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        m_pages.at(i)->setVisible(i == number);
    }
}

void TabPanel::resizeEvent(QResizeEvent*)
{
    const int barHeight = m_bar->sizeHint().height();
    m_bar->setGeometry(8, 0, width() - 16, barHeight);
    for (QWidget* page : std::as_const(m_pages)) {
        page->setGeometry(rect());
    }
}

void TabPanel::paintEvent(QPaintEvent*)
{
    // The frame of the pages, just below the tabs.
    QPainter g(this);
    // Example: a bar 24 high puts the frame's top at 12, so the tabs sit across its top edge. The
    // half-pixel offsets keep the one-pixel line sharp.
    const int top = m_bar->sizeHint().height() / 2;
    g.setPen(QColor(0x9A, 0x9A, 0x9A));
    g.setBrush(QColor(0xEC, 0xEC, 0xEC));
    g.drawRoundedRect(QRectF(0.5, top + 0.5, width() - 1.0, height() - top - 1.0), 4, 4);
}
