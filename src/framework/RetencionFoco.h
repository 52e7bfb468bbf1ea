#pragma once

#include <functional>

class QLineEdit;

namespace framework {

// Qt widgets never refuse to lose the focus; the suite's validated edits do: leaving one
// whose pending text does not validate keeps the focus in it, and so stops the action that
// asked for the focus first (the commit step of the query windows).
//
// RetenerFoco makes `edit` such an edit. `valido` decides; by default the text is valid
// when the edit's validator and input mask accept it, or when nothing has been typed (an
// empty text, or a masked text that holds only the mask's literals and blanks). Focus
// changes caused by window activation and popups are let through.
void RetenerFoco(QLineEdit* edit, std::function<bool(const QLineEdit*)> valido = {});

// The default rule above.
bool TextoAceptable(const QLineEdit* edit);

}  // namespace framework
