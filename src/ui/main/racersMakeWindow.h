#pragma once

#include <QPointer>
#include <QWidget>

class ComboBox;
class Database;
class PopupMenu;
class PushButton;
class TextField;

/// The make and model editor: inserts and deletes the makes of lu_make and the models of a
/// chosen make in lu_model. Every change is committed at once; a change of the makes also
/// refills the racer form's make box. Several editors may be open at once; each refills its
/// own lists after its own changes and its make pop-up when it gets the focus, keeping the
/// chosen makes while they are still stored.
class racersMakeWindow final : public QWidget
{
    Q_OBJECT

public:
    /// `db` holds the makes and models (not owned; null: nothing to edit); `formMakeBox` is the
    /// racer form's make box, refilled after each change of the makes with the shown make kept.
    racersMakeWindow(Database* db, ComboBox* formMakeBox, QWidget* parent = nullptr);

    TextField* EditField_Make() const
    {
        return m_makeField;
    }

    PopupMenu* PopupMenu_DeleteMake() const
    {
        return m_deleteMake;
    }

    PopupMenu* PopupMenu_Make() const
    {
        return m_make;
    }

    TextField* EditField_Model() const
    {
        return m_modelField;
    }

    PopupMenu* PopupMenu_DeleteModel() const
    {
        return m_deleteModel;
    }

    void PushButton_InsertMake_Action();
    void PushButton_DeleteMake_Action();
    void PushButton_InsertModel_Action();
    void PushButton_DeleteModel_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Refills the editor's two make lists and the racer form's make box, each keeping its make.
    void rebuildMakePopup();
    /// Refills the model list with the models of the make shown in PopupMenu_Make.
    void rebuildModelPopup();
    void fillMakes(PopupMenu* list);
    QStringList storedMakes() const;

    Database* m_db = nullptr;
    QPointer<ComboBox> m_formMakeBox;
    TextField* m_makeField = nullptr;
    PopupMenu* m_deleteMake = nullptr;
    PopupMenu* m_make = nullptr;
    TextField* m_modelField = nullptr;
    PopupMenu* m_deleteModel = nullptr;
};
