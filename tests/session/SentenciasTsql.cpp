// Every SQL Server statement of session, built by its own code, for sentencias_tsql.py.
#include "session/ConfigureKeys.h"
#include "session/Inicializacion.h"
#include "support/SentenciasImpresas.h"

int main()
{
    testsupport::SentenciasImpresas s;
    s.agregar(QStringLiteral("ConfigureKeys.Ventana"),
              session::SentenciaVentana(QStringLiteral("TRA71"), QStringLiteral("frmFacturaElectronicaAR")));
    s.agregar(QStringLiteral("ConfigureKeys.VentanaConComilla"),
              session::SentenciaVentana(QStringLiteral("TRA71"), QStringLiteral("frm'Otro")));
    s.agregar(QStringLiteral("Inicializacion.Orden"), session::TInicializacion::TextoConsultaOrden());
    return s.imprimir();
}
