#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace framework {

// Styles and answers, as those of the Windows message box.
constexpr int kMbOk = 0;
constexpr int kMbOkCancel = 1;
constexpr int kMbAbortRetryIgnore = 2;
constexpr int kMbYesNoCancel = 3;
constexpr int kMbYesNo = 4;
constexpr int kMbRetryCancel = 5;
constexpr int kMbIconError = 16;
constexpr int kMbIconQuestion = 32;
constexpr int kMbIconWarning = 48;
constexpr int kMbIconInformation = 64;
constexpr int kMbDefButton2 = 256;
constexpr int kMbDefButton3 = 512;
constexpr int kMbSystemModal = 4096;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Shows a message owned by the application's active window (or by none) and gives the
// button pressed. Never raises; a blank text without the message library shows nothing
// and gives kIdOk.
int BrisaMessageBox(const QString& texto, const QString& titulo, int estilo);
int BrisaMessageBoxWnd(QWidget* propietario, const QString& texto, const QString& titulo, int estilo);

// What shows a message when the message library is missing: it receives the owner
// window, the translated text and caption and the style plus kMbSystemModal, and gives
// the button pressed. The default is MostrarCuadroMensaje; tests put their own.
using MostradorMensajes =
    std::function<int(QWidget* propietario, const QString& texto, const QString& titulo, int estilo)>;
// Installs `mostrador` (an empty one restores the default) and gives the previous one.
MostradorMensajes EstablecerMostradorMensajes(MostradorMensajes mostrador);
// The default: a modal QMessageBox with the buttons, icon and default button of `estilo`.
int MostrarCuadroMensaje(QWidget* propietario, const QString& texto, const QString& titulo, int estilo);

// Releases the message library if it was loaded and makes the next message look up
// `nombre` instead ("bmsg" by default, searched by the system's library search).
void EstablecerBibliotecaMensajes(const QString& nombre);

}  // namespace framework
