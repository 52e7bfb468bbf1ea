#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QEvent;
class QObject;
class QWidget;

namespace ui {
class TfrmFacturaElectronicaAR;
}

namespace startup {

inline const QString kTituloAplicacion = QStringLiteral("Administración de comprobantes electrónicos");
// The access server this program needs at least, compared as text.
inline const QString kVersionMinimaServidor = QStringLiteral("8.80");
// Major and minor version of the suite release the program belongs to.
inline const QString kVersionSuite = QStringLiteral("8.80");
// The data version the program works on.
inline const QString kVersionDatos = QStringLiteral("8.80.101");

// Position 5 as the runtime reads an integer (leading blanks, a sign, decimal digits or
// "$"/"0x" hexadecimal, nothing after); 0 when it is not one.
int LeerEntero(const QString& texto);
// The process-number table: true with the system identifier, or false with the message.
bool SistemaDeProceso(const QString& posicion5, int& sistema, QString& mensaje);
// "8.80.101" -> "8.80": up to the first dot included, then what lies between it and the second.
QString MayorMenor(const QString& version);

// The three compatibility checks; each raises infra::Exception with its message.
void CheckAccessServerVersion();
void CheckExecutablesVersion();
void CheckDataVersion();

// Application-wide handlers, installed by Start.
void AppException(const std::exception& error);
// Commands 1 and 8 open the guide's page of the help context `datos`, or say that there is none.
bool AppHelp(int comando, int datos, bool& llamarAyuda);
// Enter moves the focus as Tab does (TAplicacion::OnMessage).
void HandleEnterKey(QObject* receptor, QEvent* evento, bool& manejado);
// What opens a page of the guide (true when it opened); the guide's viewer unless a test sets one.
void setAbridorAyuda(std::function<bool(const QString& archivo)> abridor);

// Positions 6 and 7 of the command line are both set: a command-line authorization.
bool AutorizacionPorLineaComandos();

// The start-up sequence; subclasses give the forms and the run.
class TInitApp {
public:
    virtual ~TInitApp();
    // Returns the process's exit status: 0 after a normal run, 2 when start-up stopped.
    int Start(int sistema, const QString& titulo, const QString& proceso);

protected:
    virtual void BeforeCreateForms();
    virtual void CreateForms() = 0;
    virtual void RunApplication();
    virtual void BeforeStart() {}

    int estado_ = 0;
};

// The interactive program: the data module, then the main window.
class Tapp : public TInitApp {
public:
    ~Tapp() override;

protected:
    void CreateForms() override;
    void RunApplication() override;

private:
    std::unique_ptr<ui::TfrmFacturaElectronicaAR> ventana_;
};

// The program's main block (process entry); gives the exit status.
int Ejecutar(int argc, char** argv);

}  // namespace startup
