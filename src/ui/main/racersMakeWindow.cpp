#include "ui/main/racersMakeWindow.h"

#include <QEvent>
#include <QFocusEvent>
#include <QSignalBlocker>

#include "core/AllowedTextFilter.h"
#include "core/Database.h"
#include "race/MakeModelLists.h"
#include "texts/Translations.h"
#include "ui/widgets/ControlBuilder.h"
#include "ui/widgets/Widgets.h"

namespace {

/// A control at its designed place. The project's controls fit their text again whenever it is
/// set, so the texts set after placing, in any language, are fitted too.
template <typename T> T* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    // A text too long for its control is drawn smaller, as a designed control's text is.
    ControlBuilder::enableTextFit(*control);
    return control;
}

} // namespace

racersMakeWindow::racersMakeWindow(Database* db, ComboBox* formMakeBox, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_db(db)
    , m_formMakeBox(formMakeBox)
{
    setObjectName(QStringLiteral("racersMakeWindow"));
    setWindowTitle(Translations::t_insertmakemodel());
    setFixedSize(300, 312);

    // Positions are the designed window coordinates; the group boxes hold them relative to themselves.
    auto* makeGroup = place<GroupBox>(this, "GroupBox1", 20, 22, 260, 103);
    makeGroup->setTitle(Translations::t_make());
    m_makeField = place<TextField>(makeGroup, "EditField_Make", 11, 24, 80, 22);
    auto* insertMake = place<PushButton>(makeGroup, "PushButton_InsertMake", 113, 24, 121, 20);
    insertMake->setText(Translations::t_insertmake());
    m_deleteMake = place<PopupMenu>(makeGroup, "PopupMenu_DeleteMake", 11, 61, 80, 20);
    auto* deleteMake = place<PushButton>(makeGroup, "PushButton_DeleteMake", 113, 61, 121, 22);
    deleteMake->setText(Translations::t_deletemake());

    auto* modelGroup = place<GroupBox>(this, "GroupBox2", 20, 144, 260, 148);
    modelGroup->setTitle(Translations::t_model());
    m_make = place<PopupMenu>(modelGroup, "PopupMenu_Make", 11, 33, 80, 20);
    auto* label = place<Label>(modelGroup, "StaticText1", 113, 33, 100, 20);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(Translations::t_selectmake());
    m_modelField = place<TextField>(modelGroup, "EditField_Model", 11, 73, 80, 22);
    auto* insertModel = place<PushButton>(modelGroup, "PushButton_InsertModel", 113, 74, 121, 20);
    insertModel->setText(Translations::t_insertmodel());
    m_deleteModel = place<PopupMenu>(modelGroup, "PopupMenu_DeleteModel", 11, 107, 80, 20);
    auto* deleteModel = place<PushButton>(modelGroup, "PushButton_DeleteModel", 113, 106, 121, 22);
    deleteModel->setText(Translations::t_deletemodel());

    for (TextField* field : {m_makeField, m_modelField}) {
        field->onKeyDown = [](const QString& key) { return !AllowedTextFilter::accepts(key); };
    }
    connect(insertMake, &QPushButton::clicked, this, &racersMakeWindow::PushButton_InsertMake_Action);
    connect(deleteMake, &QPushButton::clicked, this, &racersMakeWindow::PushButton_DeleteMake_Action);
    connect(insertModel, &QPushButton::clicked, this, &racersMakeWindow::PushButton_InsertModel_Action);
    connect(deleteModel, &QPushButton::clicked, this, &racersMakeWindow::PushButton_DeleteModel_Action);
    m_make->onChange = [this] { rebuildModelPopup(); };
    m_make->installEventFilter(this);

    fillMakes(m_deleteMake);
    fillMakes(m_make);
    rebuildModelPopup();
}

bool racersMakeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Makes stored in another editor meanwhile show up when the pop-up gets the focus. The focus
    // its own popup gives back is no new focus, and the refill waits until the event is done
    // and keeps the chosen make: the choice being made in the popup must not be emptied.
    if (watched == m_make && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        m_make->replaceRowsLater([this] { return storedMakes(); });
    }
    return QWidget::eventFilter(watched, event);
}

QStringList racersMakeWindow::storedMakes() const
{
    return m_db ? MakeModelLists(*m_db).makes() : QStringList();
}

void racersMakeWindow::fillMakes(PopupMenu* list)
{
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(storedMakes());
    list->setCurrentIndex(-1);
}

void racersMakeWindow::rebuildMakePopup()
{
    // The chosen makes stay chosen while they are listed; the models follow a make that went.
    const QString shownMake = m_make->currentText();
    const QStringList makes = storedMakes();
    m_make->replaceRows(makes);
    m_deleteMake->replaceRows(makes);
    if (m_make->currentText() != shownMake) {
        rebuildModelPopup();
    }
    // The form keeps the make it shows (and so its model): a save must not store another. Its
    // list starts with the empty row that a racer without a make shows, as its own refill does.
    if (m_formMakeBox && m_db) {
        m_formMakeBox->replaceRows(QStringList{QString()} + makes);
    }
}

void racersMakeWindow::rebuildModelPopup()
{
    m_deleteModel->clear();
    if (m_db) {
        m_deleteModel->addItems(MakeModelLists(*m_db).models(m_make->currentText()));
    }
    if (m_deleteModel->count() > 0) {
        m_deleteModel->setCurrentIndex(0);
    }
}

void racersMakeWindow::PushButton_InsertMake_Action()
{
    if (!m_makeField->text().isEmpty() && m_db) {
        MakeModelLists(*m_db).insertMake(m_makeField->text());
        m_makeField->clear();
    }
    rebuildMakePopup();
}

void racersMakeWindow::PushButton_DeleteMake_Action()
{
    const QString make = m_deleteMake->currentText();
    if (MakeModelLists::isReserved(make) || !m_db) {
        return;
    }
    MakeModelLists(*m_db).deleteMake(make);
    rebuildMakePopup();
}

void racersMakeWindow::PushButton_InsertModel_Action()
{
    if (m_db && MakeModelLists(*m_db).makeId(m_make->currentText())) {
        if (!m_modelField->text().isEmpty()) {
            MakeModelLists(*m_db).insertModel(m_make->currentText(), m_modelField->text());
            m_modelField->clear();
        }
    }
    rebuildModelPopup();
}

void racersMakeWindow::PushButton_DeleteModel_Action()
{
    const QString model = m_deleteModel->currentText();
    if (!MakeModelLists::isReserved(model) && m_db) {
        MakeModelLists(*m_db).deleteModel(m_make->currentText(), model);
    }
    rebuildModelPopup();
}
