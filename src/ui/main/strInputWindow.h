#pragma once

#include <QString>
#include <utility>

#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class QEventLoop;

/// The one-line text prompt: a message, a text field, OK and Cancel, shown modally by
/// promptInput. Made for one question. The field is plain: it takes whatever is typed, since
/// the answer reaches SQL bound. Neither button answers Return or Escape.
class strInputWindow final : public DesignedWidget
{
    Q_OBJECT

public:
    explicit strInputWindow(QWidget* parent = nullptr);
    ~strInputWindow() override;

    /// Shows the prompt with the title and message and waits until it has closed. Returns
    /// (confirmed, text): confirmed only by OK with acceptable input; the text is the field's
    /// content at the last click on OK (empty when OK was never clicked), untrimmed. With
    /// requireInput, OK on an empty field shows "Please enter a value or click Cancel" and the
    /// prompt stays open.
    std::pair<bool, QString> promptInput(const QString& title, const QString& message, bool requireInput);

protected:
    /// Closing by the frame works like Cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_requireInput = true;
    bool m_returnState = false;
    QString m_returnValue;
    QEventLoop* m_loop = nullptr;

#define BRENMOOR_CONTROLS "ui/main/strInputWindow.def"
#include "ui/widgets/ControlDeclarations.inc"
};
