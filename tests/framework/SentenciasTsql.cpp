// Every SQL Server statement of framework, built by its own code, for sentencias_tsql.py.
#include "framework/FrmAncestroInicial.h"
#include "support/SentenciasImpresas.h"

int main()
{
    testsupport::SentenciasImpresas s;
    s.agregar(QStringLiteral("FrmAncestroInicial.Teclas"),
              framework::TFrmAncestroInicial::SentenciaTeclas(QStringLiteral("TRA71"),
                                                              QStringLiteral("frmFacturaElectronicaAR")));
    return s.imprimir();
}
