// Every SQL Server statement of config, built by its own code, for sentencias_tsql.py.
#include "config/NvSysInfoGW.h"
#include "support/SentenciasImpresas.h"

int main()
{
    testsupport::SentenciasImpresas s;
    s.agregar(QStringLiteral("NvSysInfo.UbicacionesServicio"), config::TNvSysInfo::SentenciaUbicacionesServicio());
    return s.imprimir();
}
