/*
 * Shows messages and returns the button pressed, through an optional external library or, when it
 * is missing or throws, through a replaceable function whose default is a QMessageBox.
 * BrisaMessageBoxWnd drives the sequence: it raises the owner, translates the texts, loads the
 * library on first use and picks who shows the message. The library state and the replacement
 * function are process-wide statics without locking. The library is released when the application
 * object is destroyed or when another name is set.
 */
#include "framework/Mensajes.h"

#include "framework/Internacionalizacion.h"
#include "infra/Trazas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace framework {

namespace {

// The optional message library (libbmsg.so, bmsg.dll). Its assumed C interface:
//   int  BrisaMessage(uintptr_t owner, int reserved, const char* text,
//                     unsigned int style, const char* caption);
//   void FreeBrisaMessage(void);
// `owner` is the native handle of the owner window (0 for none), `reserved` is 0, both
// texts are UTF-8, `style` is a message-box style and the answer the button pressed.
// FreeBrisaMessage is called once before the library is unloaded.
using FnBrisaMessage = int (*)(std::uintptr_t, int, const char*, unsigned int, const char*);
using FnFreeBrisaMessage = void (*)();

// `mensaje` and `liberar` are either both set or both null once cargar returns, so testing
// `mensaje` is enough. `buscada` records that a search was made, whether or not it succeeded.
struct BibliotecaMensajes {
    QString nombre = QStringLiteral("bmsg");
    bool buscada = false;
    QLibrary biblioteca;
    FnBrisaMessage mensaje = nullptr;
    FnFreeBrisaMessage liberar = nullptr;
};

BibliotecaMensajes& biblioteca()
{
    static BibliotecaMensajes b;
    return b;
}

// The library's own release function has to run while its code is still loaded, hence before
// unload. Clearing the pointers prevents calls into unloaded code, and clearing `buscada` lets the
// next message search again.
void descargar()
{
    BibliotecaMensajes& b = biblioteca();
    if (b.mensaje) {
        try {
            b.liberar();
        } catch (...) {
        }
        b.biblioteca.unload();
    }
    b.mensaje = nullptr;
    b.liberar = nullptr;
    b.buscada = false;
}

void finalizar()
{
    infra::EscribirLogDepuracion(QStringLiteral("Umessage Box"), QStringLiteral("Entre"));
    descargar();
    infra::EscribirLogDepuracion(QStringLiteral("Umessage Box"), QStringLiteral("Sali"));
}

void cargar()
{
    BibliotecaMensajes& b = biblioteca();
    if (b.buscada)
        return;
    // Marked before loading, so a missing library is searched for once and not at every message.
    b.buscada = true;
    // The static initializer registers the exit routine a single time, although this point is
    // reached again after each descargar.
    static const bool liberarAlSalir = [] {
        qAddPostRoutine(finalizar);
        return true;
    }();
    (void)liberarAlSalir;

    b.biblioteca.setFileName(b.nombre);
    if (!b.biblioteca.load())
        return;
    b.mensaje = reinterpret_cast<FnBrisaMessage>(b.biblioteca.resolve("BrisaMessage"));
    b.liberar = b.biblioteca.resolve("FreeBrisaMessage");  // QFunctionPointer is already its type
    // A library with only one of the two functions counts as missing.
    if (!b.mensaje || !b.liberar) {
        b.mensaje = nullptr;
        b.liberar = nullptr;
        b.biblioteca.unload();
    }
}

MostradorMensajes& mostrador()
{
    static MostradorMensajes m;
    return m;
}

int mostrar(QWidget* propietario, const QString& texto, const QString& titulo, int estilo)
{
    const MostradorMensajes& m = mostrador();
    return m ? m(propietario, texto, titulo, estilo) : MostrarCuadroMensaje(propietario, texto, titulo, estilo);
}

// Sets an application cursor for its lifetime and puts the previous one back.
class CursorTemporal {
public:
    // Without a GUI application there is no cursor to change; the flag makes the destructor skip
    // the restore as well, keeping both calls paired.
    explicit CursorTemporal(Qt::CursorShape forma)
        : activo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (activo_)
            QGuiApplication::setOverrideCursor(forma);
    }
    ~CursorTemporal()
    {
        if (activo_)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor twice for one change.
    CursorTemporal(const CursorTemporal&) = delete;
    CursorTemporal& operator=(const CursorTemporal&) = delete;

private:
    bool activo_;
};

}  // namespace

MostradorMensajes EstablecerMostradorMensajes(MostradorMensajes nuevo)
{
    MostradorMensajes anterior = std::move(mostrador());
    mostrador() = std::move(nuevo);
    return anterior;
}

void EstablecerBibliotecaMensajes(const QString& nombre)
{
    // Must come first: it frees the library loaded under the old name and makes the next message
    // look for the new one.
    descargar();
    biblioteca().nombre = nombre;
}

int MostrarCuadroMensaje(QWidget* propietario, const QString& texto, const QString& titulo, int estilo)
{
    // Widgets cannot exist without a QApplication, so the message is not shown and counts as
    // accepted.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kIdOk;

    struct Boton {
        QMessageBox::StandardButton boton;
        int respuesta;
    };
    std::vector<Boton> botones;
    // The style packs three values in separate hexadecimal digits. For example kMbYesNo +
    // kMbIconQuestion + kMbDefButton2 is 4 + 32 + 256 = 292, or 0x124: 4 selects Yes and No, 0x20
    // the question icon, and 1 the default button at index 1, which is No.
    switch (estilo & 0x0F) {
    case kMbOkCancel:
        botones = {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
        break;
    case kMbAbortRetryIgnore:
        botones = {{QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
        break;
    case kMbYesNoCancel:
        botones = {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
        break;
    case kMbYesNo:
        botones = {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
        break;
    case kMbRetryCancel:
        botones = {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
        break;
    default:
        botones = {{QMessageBox::Ok, kIdOk}};
        break;
    }

    QMessageBox caja(propietario ? propietario->window() : nullptr);
    caja.setWindowTitle(titulo);
    caja.setText(texto);
    switch (estilo & 0xF0) {
    case kMbIconError:
        caja.setIcon(QMessageBox::Critical);
        break;
    case kMbIconQuestion:
        caja.setIcon(QMessageBox::Question);
        break;
    case kMbIconWarning:
        caja.setIcon(QMessageBox::Warning);
        break;
    case kMbIconInformation:
        caja.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    for (const Boton& b : botones)
        caja.addButton(b.boton);
    const std::size_t porDefecto = static_cast<std::size_t>((estilo & 0xF00) >> 8);
    // The index counts in the order of `botones`, so that order matters. It is limited to the last
    // button: kMbOk with kMbDefButton3 asks for index 2 and gets 0.
    caja.setDefaultButton(botones[std::min(porDefecto, botones.size() - 1)].boton);

    // The box is not a busy window: it gets the normal pointer over a waiting caller.
    CursorTemporal flecha(Qt::ArrowCursor);
    const int pulsado = caja.exec();
    for (const Boton& b : botones)
        if (b.boton == pulsado)
            return b.respuesta;
    // A result that matches none of the buttons counts as a cancel.
    return kIdCancel;
}

int BrisaMessageBox(const QString& texto, const QString& titulo, int estilo)
{
    return BrisaMessageBoxWnd(QApplication::activeWindow(), texto, titulo, estilo);
}

int BrisaMessageBoxWnd(QWidget* propietario, const QString& textoOriginal, const QString& tituloOriginal, int estilo)
{
    try {
        infra::EscribirLogDepuracion(QStringLiteral("BrisaMessageBoxWnd"), textoOriginal);
        // Stays in force until the function returns, also through an exception;
        // MostrarCuadroMensaje puts its arrow on top of it.
        CursorTemporal espera(Qt::WaitCursor);

        QWidget* ventana = propietario ? propietario->window() : nullptr;
        if (ventana) {
            ventana->raise();
            ventana->activateWindow();
            ventana->setFocus();
        }

        QString texto = textoOriginal;
        QString titulo = tituloOriginal;
        TraducirTexto(texto);
        TraducirTexto(titulo);

        cargar();
        // Only the fallback skips a blank text; the library is called with it all the same.
        const bool enBlanco = texto.trimmed().isEmpty();
        // 4096 is 0x1000, above the three digits that MostrarCuadroMensaje reads, so it does not
        // alter the buttons, icon or default.
        const int estiloModal = estilo + kMbSystemModal;
        int resultado = kIdOk;
        if (const FnBrisaMessage mensaje = biblioteca().mensaje) {
            try {
                const std::uintptr_t handle = ventana ? static_cast<std::uintptr_t>(ventana->winId()) : 0;
                // The UTF-8 buffers are temporaries that live only until this call returns.
                resultado = mensaje(handle, 0, texto.toUtf8().constData(), static_cast<unsigned int>(estiloModal),
                                    titulo.toUtf8().constData());
            } catch (...) {
                if (!enBlanco)
                    resultado = mostrar(ventana, texto, titulo, estiloModal);
            }
        } else if (!enBlanco) {
            resultado = mostrar(ventana, texto, titulo, estiloModal);
        }
        return resultado;
    } catch (...) {
        // A failure anywhere above, even in the fallback, is answered as if OK had been pressed,
        // so callers need no handler.
        return kIdOk;
    }
}

}  // namespace framework
