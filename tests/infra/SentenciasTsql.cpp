// Every SQL Server statement of infra, built by its own code, for sentencias_tsql.py.
#include "infra/CB4DataBaseBR.h"
#include "infra/Dialecto.h"
#include "infra/SentenciasTabla.h"
#include "infra/UseTables.h"
#include "support/SentenciasImpresas.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

using infra::CampoTabla;
using infra::SentenciasTabla;
using infra::TipoCampo;

// Collects the statements under a label each and prints them at the end. It opens no connection:
// the values are samples, chosen so that the different ways of writing a column appear in the
// output.
int main()
{
    const infra::DialectoSqlServer sqlServer;
    testsupport::SentenciasImpresas s;

    // The dialect gives a list, so if it held several statements they would all carry this one
    // label.
    for (const QString& inicio : sqlServer.sentenciasInicio())
        s.agregar(QStringLiteral("Dialecto.Inicio"), inicio);
    s.agregar(QStringLiteral("CB4DataBaseBR.TablasGrandes"), infra::TCB4DataBaseBR::consultaTablasGrandes());
    s.agregar(QStringLiteral("UseTables.Aislamiento"), infra::TUseTables::sentenciaAislamiento());
    s.agregar(QStringLiteral("UseTables.AbrirTabla"), infra::TUseTables::sentenciaAbrirTabla());
    s.agregar(QStringLiteral("UseTables.CerrarTabla"), infra::TUseTables::sentenciaCerrarTabla());

    // A table with a column of every kind, its identity first and a name with a blank.
    const QList<CampoTabla> campos = {
        {"ID_PRUEBA", TipoCampo::Entero}, {"CODIGO", TipoCampo::Texto},  {"FECHA", TipoCampo::FechaHora},
        {"IMPORTE", TipoCampo::Decimal},  {"ACTIVO", TipoCampo::Logico}, {"NOTAS", TipoCampo::Memo},
        {"Fecha Alta", TipoCampo::Fecha}, {"DATOS", TipoCampo::Binario}, {"HORA", TipoCampo::Hora},
        {"RARO", TipoCampo::Otro},
    };
    // The columns are given by hand, so the table need not exist anywhere. The last one, of kind
    // Otro, adds the case with no default to those of the ordinary kinds.
    const SentenciasTabla prueba(sqlServer, QStringLiteral("PRUEBA"), campos);
    // The values follow the order of the columns. The 250 milliseconds make the date-time come out
    // in its longest form.
    const QVariantList leida = {7,
                                "O'Brien",
                                QDateTime(QDate(2024, 1, 15), QTime(10, 30, 5, 250)),
                                "1234.5000000",
                                true,
                                "largo",
                                QDate(2023, 12, 31),
                                QByteArray("\x01\xff", 2),
                                QTime(8, 5),
                                "otro"};
    QVariantList nueva = leida;
    nueva[1] = "Nuevo";
    // Midnight is written as a date alone, so the update sets the short form while its condition
    // looks for the long one of the row read.
    nueva[2] = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    // A double this large is written with an exponent, here with a minus sign in front as well.
    nueva[3] = -1e20;
    nueva[4] = false;
    // A row of invalid values: the statements made from it show the default of each kind, and IS
    // Null where there is none.
    const QVariantList vacia(campos.size());
    s.agregar(QStringLiteral("SentenciasTabla.Actualizar"), prueba.actualizar(leida, nueva));
    // The same empty row serves as old and new, so the defaults appear both in the SET part and in
    // the condition.
    s.agregar(QStringLiteral("SentenciasTabla.ActualizarVacia"), prueba.actualizar(vacia, vacia));
    s.agregar(QStringLiteral("SentenciasTabla.Borrar"), prueba.borrar(leida));
    s.agregar(QStringLiteral("SentenciasTabla.BorrarVacia"), prueba.borrar(vacia));
    s.agregar(QStringLiteral("SentenciasTabla.Insertar"), prueba.insertar(nueva));
    s.agregar(QStringLiteral("SentenciasTabla.InsertarVacia"), prueba.insertar(vacia));
    s.agregar(QStringLiteral("SentenciasTabla.MaximoIdentidad"), prueba.maximoIdentidad());
    // The name with a blank must get its brackets in the ORDER BY too, and the ';' becomes a
    // comma.
    s.agregar(QStringLiteral("SentenciasTabla.AperturaOrdenada"),
              SentenciasTabla::apertura(QStringLiteral("PRUEBA"), {}, QStringLiteral("Fecha Alta;CODIGO")));
    // The two parts show why each is put in parentheses: the first contains an OR, and AND binds
    // tighter, so without them the search conditions would apply only to ACTIVO=0. The second part
    // covers the search form of a text with a quote, dates, a number, a logical value and a time.
    s.agregar(
        QStringLiteral("SentenciasTabla.AperturaBuscada"),
        SentenciasTabla::apertura(
            QStringLiteral("PRUEBA"),
            {SentenciasTabla::traducirFiltro(QStringLiteral("CODIGO<>'' .and. ACTIVO=.T. .or. ACTIVO=.F.")),
             prueba.condicionBusqueda(
                 {QStringLiteral("codigo"), QStringLiteral("FECHA"), QStringLiteral("IMPORTE"),
                  QStringLiteral("ACTIVO"), QStringLiteral("[Fecha Alta]"), QStringLiteral("HORA")},
                 {"a'b", QDate(2024, 1, 15), 2.5, true, QDateTime(QDate(2024, 3, 1), QTime(9, 8, 7)), QTime(23, 59)})},
            QStringLiteral("CODIGO")));

    // The suite's tables that the program opens through its table objects.
    const SentenciasTabla teclas(sqlServer, QStringLiteral("TRA71"),
                                 {{"ID_TRA71", TipoCampo::Entero},
                                  {"ACCION", TipoCampo::Texto},
                                  {"FORM", TipoCampo::Texto},
                                  {"ORDEN", TipoCampo::Entero},
                                  {"TECLAS", TipoCampo::Texto},
                                  {"TECLAS_DEF", TipoCampo::Texto}});
    // One value for each column of TRA71, in the order declared above; the first, 12, is the
    // identity.
    const QVariantList tecla = {12, "actAyuda", "frmFacturaElectronicaAR", 3, "F1", "F1"};
    QVariantList otraTecla = tecla;
    // Only TECLAS differs between the two rows, yet the update writes the other columns again, all
    // but the identity, and looks for the row by its old 'F1'.
    otraTecla[4] = "Ctrl+F5";
    // An empty condition and an empty index add nothing, so this is the plain SELECT, with no
    // WHERE or ORDER BY.
    s.agregar(QStringLiteral("SentenciasTabla.AperturaTeclas"),
              SentenciasTabla::apertura(QStringLiteral("TRA71"), {QString()}, QString()));
    // camposIndice splits "ACCION;FORM" into the names that condicionBusqueda pairs, by position,
    // with the two values. The empty first part leaves no trace.
    s.agregar(QStringLiteral("SentenciasTabla.LocalizarTecla"),
              SentenciasTabla::apertura(
                  QStringLiteral("TRA71"),
                  {QString(), teclas.condicionBusqueda(SentenciasTabla::camposIndice(QStringLiteral("ACCION;FORM")),
                                                       {"actAyuda", "frmFacturaElectronicaAR"})},
                  QString()));
    s.agregar(QStringLiteral("SentenciasTabla.ActualizarTecla"), teclas.actualizar(tecla, otraTecla));
    s.agregar(QStringLiteral("SentenciasTabla.MaximoIdentidadTeclas"), teclas.maximoIdentidad());
    // The row still carries the number 12, because the insert names the identity column and needs
    // a value for it.
    s.agregar(QStringLiteral("SentenciasTabla.InsertarTecla"), teclas.insertar(otraTecla));
    // copia is static and gets the names of both columns directly, so it does not consult the
    // field list of teclas. Its two conditions are empty here; the next statement fills in the
    // second.
    s.agregar(QStringLiteral("SentenciasTabla.RestaurarTeclas"),
              SentenciasTabla::copia(QStringLiteral("TRA71"), QStringLiteral("teclas"), QStringLiteral("teclas_Def"),
                                     {QString(), QString()}));
    // The window's name is quoted by the dialect before it joins the filter, so traducirFiltro
    // gets a complete condition, form='frmFacturaElectronicaAR'.
    s.agregar(QStringLiteral("SentenciasTabla.RestaurarTeclasDeUnaVentana"),
              SentenciasTabla::copia(QStringLiteral("TRA71"), QStringLiteral("teclas"), QStringLiteral("teclas_Def"),
                                     {QString(), SentenciasTabla::traducirFiltro(QStringLiteral("form=") +
                                                                                 infra::Dialecto::texto(QStringLiteral(
                                                                                     "frmFacturaElectronicaAR")))}));
    // Opening a table needs just its name, so Version and BRANUM are given here without a list of
    // columns.
    s.agregar(QStringLiteral("SentenciasTabla.AperturaVersion"),
              SentenciasTabla::apertura(QStringLiteral("Version"), {QString()}, QString()));
    s.agregar(QStringLiteral("SentenciasTabla.AperturaDecimales"),
              SentenciasTabla::apertura(QStringLiteral("BRANUM"), {QString()}, QString()));
    s.agregar(QStringLiteral("SentenciasTabla.Conteo"), SentenciasTabla::conteo(QStringLiteral("BRANUM")));
    // Nothing is printed until this point, and the result of printing becomes the exit code of the
    // program.
    return s.imprimir();
}
