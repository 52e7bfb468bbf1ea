#include "framework/RetencionFoco.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace framework {

namespace {

class GuardiaFoco : public QObject {
public:
    GuardiaFoco(QLineEdit* edit, std::function<bool(const QLineEdit*)> valido)
        : QObject(edit), edit_(edit), valido_(std::move(valido))
    {}

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto != edit_ || evento->type() != QEvent::FocusOut || retomando_)
            return false;
        const auto razon = static_cast<QFocusEvent*>(evento)->reason();
        if (razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason || razon == Qt::MenuBarFocusReason ||
            razon == Qt::NoFocusReason)
            return false;
        if (!edit_->isEnabled() || !edit_->isVisible() || (valido_ ? valido_(edit_) : TextoAceptable(edit_)))
            return false;
        // Taking the focus back while it is being given away: Qt then does not give it
        // to the control that asked for it, so whoever asked sees it did not arrive.
        retomando_ = true;
        edit_->setFocus(Qt::OtherFocusReason);
        retomando_ = false;
        return false;
    }

private:
    QLineEdit* edit_;
    std::function<bool(const QLineEdit*)> valido_;
    bool retomando_ = false;
};

}  // namespace

bool TextoAceptable(const QLineEdit* edit)
{
    if (edit->hasAcceptableInput())
        return true;
    if (edit->text().isEmpty())
        return true;
    if (edit->inputMask().isEmpty())
        return false;
    // Nothing typed: the text an empty edit with the same mask has (its literals only).
    QLineEdit vacio;
    vacio.setInputMask(edit->inputMask());
    return edit->text() == vacio.text();
}

void RetenerFoco(QLineEdit* edit, std::function<bool(const QLineEdit*)> valido)
{
    if (!edit)
        return;
    edit->installEventFilter(new GuardiaFoco(edit, std::move(valido)));
}

}  // namespace framework
