// Every SQL Server statement of the store, built by its own code, for sentencias_tsql.py.
#include "store/SentenciasComprobantes.h"
#include "support/SentenciasImpresas.h"

#include <QDate>

using store::FiltroProcesadas;

// Builds the store's SQL Server statements with sample values, gathers each one under a name and
// prints them all at the end. No database is opened: the output is meant for the script that
// checks the syntax. The sample values are chosen to reach the variable parts of the texts, such
// as optional conditions, doubled quotes and large numbers. A new statement reaches the script
// only once it is added here.
int main()
{
    const infra::DialectoSqlServer sqlServer;
    const store::SentenciasComprobantes sql(sqlServer);
    testsupport::SentenciasImpresas s;

    // Every condition is filled in, so the filtered statement holds all that the filter can
    // produce at once.
    FiltroProcesadas todos;
    todos.cliente = "000001";
    // The quote checks that the doubled form, 0''2, still parses as one string.
    todos.vendedor = "0'2";
    todos.talonario = 3;
    todos.tipo = "FAC";
    todos.desde = "A000100000001";
    todos.hasta = "A000199999999";
    todos.fechaDesde = QDate(2024, 1, 5);
    todos.fechaHasta = QDate(2024, 12, 31);
    todos.soloSinImprimir = true;
    todos.soloSinCorreo = true;

    s.agregar(QStringLiteral("SentenciasComprobantes.Pendientes"), sql.pendientes(QStringLiteral("COND_IVA")));
    // An empty filter gives the bare statement, the shortest form of the query; the next entry is
    // the longest.
    s.agregar(QStringLiteral("SentenciasComprobantes.Procesadas"), sql.procesadas(sql.filtroProcesadas({})));
    s.agregar(QStringLiteral("SentenciasComprobantes.ProcesadasFiltradas"),
              sql.procesadas(sql.filtroProcesadas(todos)));
    s.agregar(QStringLiteral("SentenciasComprobantes.Talonarios"), sql.talonarios());
    s.agregar(QStringLiteral("SentenciasComprobantes.DatosQr"), sql.datosQr(12));
    s.agregar(QStringLiteral("SentenciasComprobantes.ImagenComprobante"), sql.imagenComprobante(14));
    s.agregar(QStringLiteral("SentenciasComprobantes.Empresa"), sql.empresa());
    s.agregar(QStringLiteral("SentenciasComprobantes.LookupCliente"), sql.lookupCliente());
    s.agregar(QStringLiteral("SentenciasComprobantes.LookupVendedor"), sql.lookupVendedor());
    s.agregar(QStringLiteral("SentenciasComprobantes.LookupTipoComp"), sql.lookupTipoComp());
    s.agregar(QStringLiteral("SentenciasComprobantes.LookupTalonario"), sql.lookupTalonario());
    // The batch number needs 64 bits, so it also shows how a literal beyond the range of int is
    // written.
    s.agregar(QStringLiteral("SentenciasComprobantes.ProcesarComprobante"), sql.procesarComprobante(14, 45123456789));
    s.agregar(QStringLiteral("SentenciasComprobantes.ResultadoGva12de"),
              sql.resultadoGva12de("R", "El CUIT 'X' no existe", "10", 45123456789, 14));
    s.agregar(QStringLiteral("SentenciasComprobantes.ResultadoGva12"),
              sql.resultadoGva12("74182736450118", QDate(2024, 2, 9), 12));
    s.agregar(QStringLiteral("SentenciasComprobantes.BuscarResultados"), sql.buscarResultados("FAC", "A000100000004"));
    s.agregar(QStringLiteral("SentenciasComprobantes.EstadosRango"),
              sql.estadosRango("FAC", "A000100000004", "A000100000006"));
    // This number carries a quote too, since the voucher number is written into the text.
    s.agregar(QStringLiteral("SentenciasComprobantes.ImpLiqRni"), sql.impLiqRni("N/C", "A'000100000004", 5));
    s.agregar(QStringLiteral("SentenciasComprobantes.NumerosSiguientes"), sql.numerosSiguientes(3, "A000100000004"));
    s.agregar(QStringLiteral("SentenciasComprobantes.LineasIva"), sql.lineasIva());
    s.agregar(QStringLiteral("SentenciasComprobantes.TomarBloqueoCae"), sql.tomarBloqueoCae(3));
    s.agregar(QStringLiteral("SentenciasComprobantes.LiberarBloqueoCae"), sql.liberarBloqueoCae(3));
    // Nothing is printed before this call, and its result becomes the exit code of the program.
    return s.imprimir();
}
